// Notes received saved through the entry object on a company with 100,000 notes stored: a note
// of 100 from customer K1, due in eight days, with no account and no voucher. Against the bare
// statements that write the same rows, prepared and run in one transaction. Only the save is
// timed; typing the note in is not.
#include "BenchSupport.h"
#include "Database.h"
#include "Prompt.h"
#include "SaveSupport.h"
#include "TestCompany.h"
#include "notes/NoteEntry.h"
#include "notes/Qenoutdm.h"
#include "posting/NoteReaders.h"

using namespace qen;

namespace {

constexpr int kStored = 100000;
const QDate kReceived(2026, 3, 2), kDue(2026, 3, 10);

QDateTime at(const QDate& d) { return QDateTime(d, QTime(0, 0)); }

void fill(test::TestCompany& c) {
    RegisterNoteReaders();
    Database::exec(c.sys(), Sql("INSERT INTO PSWD (COMPNO, USR, NAME, COMP_BOSS) VALUES (?, ?, 'Administrator', 'T')",
                                {c.ctx().record.CompNo, c.ctx().record.UserName}));
    c.exec(Sql("INSERT INTO ACCN (ACC_NO, NAME, CLS) VALUES ('1121', 'Notes receivable', '0'), ('1122', 'Receivable', "
               "'0')"));
    c.exec(Sql("INSERT INTO DEPT (DEP, NAME) VALUES ('D1', 'Sales')"));
    c.exec(Sql("INSERT INTO CUST (CUS_NO, OBJ_ID, NAME, SNM) VALUES ('K1', '1', 'Customer one', 'Cus1')"));
    QSqlDatabase db = c.orv();
    const Engine engine = Database::engineOf(db);
    Transaction t(db);
    bench::BareStatements bare(db);
    for (int i = 0; i < kStored; ++i) {
        const QString no = QStringLiteral("S%1").arg(i, 8, 10, QChar(u'0'));
        const QVariant day = at(QDate(2024, 1, 1).addDays(i % 800));
        bare.run(QStringLiteral("INSERT INTO MF_CHK (CHK_ID, CHK_NO, RCV_DD, END_DD, CUS_NO, AMTN) VALUES ('0', ?, ?, ?, "
                                "'K1', ?)"),
                 {no, day, day, Decimal(10 + i % 90).toVariant()});
        bare.run(QStringLiteral("INSERT INTO TF_CHK (CHK_ID, CHK_NO, ITM, CHK_STS, TRS_DD) VALUES ('0', ?, 1, '0', ?)"),
                 {no, day});
    }
    t.commit();
    Database::exec(db, Sql(engine == Engine::SQLite ? "ANALYZE" : "ANALYZE MF_CHK"));
}

// The statements of one note's save, written straight.
class Baseline {
public:
    explicit Baseline(QSqlDatabase db) : bare_(db) {}
    void save(const QString& no) {
        const QVariant received = at(kReceived), due = at(kDue);
        Transaction tx(bare_.db());
        bare_.run(QStringLiteral("INSERT INTO MF_CHK (CHK_ID, CHK_NO, RCV_DD, END_DD, CAH_DD, TRS_DD, CHK_KND, OPN_ID, "
                                 "INT_STS, CHK_STS, CASH_ID, CUS_NO, DEP, EXC_RTO, AMT, AMTN, PC_FLAG, USR, PRT_SW, CHK_MAN, "
                                 "CLS_DATE) VALUES ('0', ?, ?, ?, ?, ?, '0', 'T', '0', '0', 'F', 'K1', '0000', 1, 100, 100, "
                                 "'F', 'ADMIN', 'N', 'ADMIN', ?)"),
                  {no, received, due, due, received, received});
        // The receipt step of the note's history, with the remark the entry writes.
        bare_.run(QStringLiteral("INSERT INTO TF_CHK (CHK_ID, CHK_NO, ITM, CHK_STS, TRS_DD, TRS_MAN, CHK_REM, CHK_MAN, "
                                 "CLS_DATE) VALUES ('0', ?, 1, '0', ?, 'ADMIN', ?, 'ADMIN', ?)"),
                  {no, received, QStringLiteral(u"\u6536\u7968(Cus1):2026/03/02,\u652f\u7968,,2026/03/10"), received});
        // The customer's notes of the month.
        bare_.run(QStringLiteral("INSERT INTO SARP (ARP_ID, YEARS, CUS_NO, MONTHS, IDX_NO, AMTN_CHK) VALUES ('1', 2026, "
                                 "'K1', 3, '', 100) ON CONFLICT (ARP_ID, YEARS, CUS_NO, MONTHS, IDX_NO) DO UPDATE SET "
                                 "AMTN_CHK = ") +
                  bare_.dialect().plus(QStringLiteral("SARP.AMTN_CHK"), QStringLiteral("excluded.AMTN_CHK")));
        tx.commit();
    }

private:
    bench::BareStatements bare_;
};

void SaveNotes(benchmark::State& state) {
    test::TestCompany c;
    fill(c);
    TQENOUTDATA data(c.ctx());
    NoteEntry entry(c.ctx(), data, QStringLiteral("0"));
    Baseline baseline(c.orv());
    ScriptedPrompter prompts;
    // The check of the written rows has both sides write one note; in the timed turns each side
    // stores a note of its own (the baseline's number ends in "B").
    int k = 0;
    bool checking = true;
    QString no;
    const auto type = [&] {
        if (!checking) ++k;
        no = QStringLiteral("N%1").arg(k, 6, 10, QChar(u'0'));
        MSQLTable& h = entry.head();
        entry.newNote();
        h.setValue(QStringLiteral("CHK_NO"), no);
        entry.leaveNumber({});
        h.setValue(QStringLiteral("RCV_DD"), at(kReceived));
        entry.leaveReceiptDate();
        h.setValue(QStringLiteral("END_DD"), at(kDue));
        entry.leaveDueDate();
        h.setValue(QStringLiteral("CUS_NO"), QStringLiteral("K1"));
        entry.leaveCustomer({});
        h.setValue(QStringLiteral("AMT"), Decimal(100).toVariant());
    };
    const auto save = [&] {
        if (!entry.save()) throw std::runtime_error(("the note was not saved: " + prompts.shown.join(" / ")).toStdString());
    };
    const auto bare = [&] { baseline.save(checking ? no : no + u'B'); };
    if (!bench::SameWrites(state, c.orv(), type, save, bare)) return;
    checking = false;
    bench::PairedSaves(state, c.orv(), save, bare, type);
}

const int saves = bench::SaveCount("QEN_NOTE_SAVES", 300);

}  // namespace

BENCHMARK(SaveNotes)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(saves);
