// Note operations saved through the hub's change service on a company with 100,000 notes stored:
// a note receivable of 100 in hand (customer K1, received in February) cashed into bank account
// B1, which leaves the customer's notes in hand and makes a bank document. Against the bare
// statements that write the same rows, prepared and run in one transaction. Each save cashes a
// note of its own; only the save is timed.
#include "BenchSupport.h"
#include "Database.h"
#include "Prompt.h"
#include "SaveSupport.h"
#include "TestCompany.h"
#include "notes/NoteChanges.h"
#include "posting/NoteReaders.h"

using namespace qen;

namespace {

// Also the border in fill: row indexes below it become stored notes, those from it on become notes
// to cash.
constexpr int kStored = 100000;
// The SQL below repeats these dates as literals: year 2026, months 2 and 3, BT2603NNNN and
// 2026/03/10. A changed date has to be changed there too.
const QDate kDay(2026, 3, 10), kReceived(2026, 2, 2), kDue(2026, 3, 5);

QDateTime at(const QDate& d) { return QDateTime(d, QTime(0, 0)); }
// Pads to six digits, so 7 gives N000007. Stored notes start with S, so the two sets of numbers
// cannot collide.
QString noteNo(int k) { return QStringLiteral("N%1").arg(k, 6, 10, QChar(u'0')); }

// `notes` notes in hand to cash, besides the stored ones.
void fill(test::TestCompany& c, int notes) {
    // Registered before any note is stored or cashed.
    RegisterNoteReaders();
    Database::exec(c.sys(), Sql("INSERT INTO PSWD (COMPNO, USR, NAME, COMP_BOSS) VALUES (?, ?, 'Administrator', 'T')",
                                {c.ctx().record.CompNo, c.ctx().record.UserName}));
    c.exec(Sql("INSERT INTO ACCN (ACC_NO, NAME, CLS) VALUES ('1002', 'Bank', '0'), ('1121', 'Notes receivable', '0')"));
    c.exec(Sql("INSERT INTO DEPT (DEP, NAME) VALUES ('D1', 'Sales')"));
    c.exec(Sql("INSERT INTO BACC (BACC_NO, NAME, BACC_TYPE, DEP, ACC_NO) VALUES ('B1', 'Bank', '1', 'D1', '1002')"));
    c.exec(Sql("INSERT INTO CUST (CUS_NO, OBJ_ID, NAME, SNM) VALUES ('K1', '1', 'Customer one', 'Cus1')"));
    c.exec(Sql("INSERT INTO BILN (BIL_ID, PAT, DEL_ID, XG_ID) VALUES ('BT', 'BTYYMMNNNN', 'N', 'N')"));
    // The counter row carries the same PAT text that Baseline::save passes to number(), for bank
    // documents of March 2026.
    c.exec(Sql("INSERT INTO BILN1 (PAT, SQ) VALUES ('BT2603NNNN', 0)"));
    // One run of indexes makes both sets: with kStored at 100000, index 99999 is the last stored
    // note, S00099999, and index 100000 is N000000, the first one to cash.
    bench::StoreRows(c.orv(), kStored + notes, QStringLiteral("MF_CHK"), [notes](bench::BareStatements& bare, int i) {
        const bool stored = i < kStored;
        const QString no = stored ? QStringLiteral("S%1").arg(i, 8, 10, QChar(u'0')) : noteNo(i - kStored);
        // Stored notes spread over 800 days, from 2024-01-01 to 2026-03-10, and fall due on the
        // day they came in. Their amounts run from 10 to 99.
        const QVariant day = stored ? at(QDate(2024, 1, 1).addDays(i % 800)) : at(kReceived);
        const QVariant due = stored ? day : at(kDue);
        const QVariant amount = stored ? Decimal(10 + i % 90).toVariant() : Decimal(100).toVariant();
        bare.run(QStringLiteral("INSERT INTO MF_CHK (CHK_ID, CHK_NO, RCV_DD, END_DD, CAH_DD, TRS_DD, CHK_KND, OPN_ID, INT_STS, "
                                "CHK_STS, CASH_ID, CUS_NO, DEP, EXC_RTO, AMT, AMTN, PC_FLAG, USR, CHK_MAN, CLS_DATE) VALUES "
                                "('0', ?, ?, ?, ?, ?, '0', 'T', '0', '0', 'F', 'K1', '0000', 1, ?, ?, 'F', 'ADMIN', 'ADMIN', ?)"),
                 {no, day, due, due, day, amount, amount, day});
        // History row 1, the receipt; the cash-in adds row 2.
        bare.run(QStringLiteral("INSERT INTO TF_CHK (CHK_ID, CHK_NO, ITM, CHK_STS, TRS_DD, TRS_MAN, CHK_MAN, CLS_DATE) VALUES "
                                "('0', ?, 1, '0', ?, 'ADMIN', 'ADMIN', ?)"),
                 {no, day, day});
        // The customer's notes in hand of the month they came in.
        if (i == kStored + notes - 1)
            bare.run(QStringLiteral("INSERT INTO SARP (ARP_ID, YEARS, CUS_NO, MONTHS, IDX_NO, AMTN_CHK) VALUES ('1', 2026, "
                                    "'K1', 2, '', ?)"),
                     {Decimal(100 * notes).toVariant()});
    });
}

// The statements of one cash-in, written straight.
class Baseline {
public:
    explicit Baseline(QSqlDatabase db) : bare_(db) {}
    // Expects a note made by fill that is still in hand, since its history row is always number 2.
    void save(const QString& no) {
        const QVariant date = at(kDay);
        // The remark the cash-in writes on its history row and its bank document.
        const QString remark = QStringLiteral(u"\u5151\u73b0(Cus1):2026/03/10,\u5151\u73b0\u4f20\u7968: ,\u7968\u53f7:") + no;
        Transaction tx(bare_.db());
        // Taken inside the transaction and before the inserts, because the history row and both
        // bank document rows carry this number.
        const QString bbNo = bare_.number(QStringLiteral("BT2603NNNN"));
        bare_.run(QStringLiteral("UPDATE MF_CHK SET CHK_STS = '7', TRS_DD = ?, BACC_NO = 'B1' WHERE CHK_ID = '0' AND CHK_NO = ?"),
                  {date, no});
        bare_.run(QStringLiteral("INSERT INTO TF_CHK (CHK_ID, CHK_NO, ITM, CHK_STS, TRS_DD, TRS_MAN, VOH_ID, CHK_REM, BB_NO, "
                                 "CHK_MAN, CLS_DATE) VALUES ('0', ?, 2, '7', ?, 'ADMIN', '01', ?, ?, 'ADMIN', ?)"),
                  {no, date, remark, bbNo, date});
        // The header has the department of the account, D1, while its line below has that of the
        // note, 0000.
        bare_.run(QStringLiteral("INSERT INTO MF_BAC (BB_ID, BB_NO, BB_DD, BIL_NO, USR, OPN_ID, BACC_NO, DEP, ACC_NO, EXC_RTO, "
                                 "AMTN, PRT_SW, CHK_MAN, CLS_DATE) VALUES ('BT', ?, ?, ?, 'ADMIN', 'F', 'B1', 'D1', '1002', 1, "
                                 "100, 'N', 'ADMIN', ?)"),
                  {bbNo, date, QStringLiteral("R0") + no, date});
        bare_.run(QStringLiteral("INSERT INTO TF_BAC (BB_ID, BB_NO, ITM, ADD_ID, BB_DD, EXC_RTO, AMTN, DEP, CUS_NO, REM) VALUES "
                                 "('BT', ?, 1, '+', ?, 1, 100, '0000', 'K1', ?)"),
                  {bbNo, date, remark});
        // The first cash-in of the month inserts 100 and later ones add to it, so the second
        // leaves 200.
        bare_.run(QStringLiteral("INSERT INTO SBAC (YEARS, BACC_NO, DEP, MONTHS, OPN_ID, AMTN) VALUES (2026, 'B1', 'D1', 3, "
                                 "'F', 100) ON CONFLICT (YEARS, BACC_NO, DEP, MONTHS, OPN_ID) DO UPDATE SET AMTN = ") +
                  bare_.dialect().plus(QStringLiteral("SBAC.AMTN"), QStringLiteral("excluded.AMTN")));
        // A plain update with no insert to fall back on: it relies on the February row fill wrote,
        // and takes 100 off it for each note.
        bare_.run(QStringLiteral("UPDATE SARP SET AMTN_CHK = ") +
                      bare_.dialect().plus(QStringLiteral("AMTN_CHK"), QStringLiteral("?")) +
                      QStringLiteral(" WHERE ARP_ID = '1' AND YEARS = 2026 AND CUS_NO = 'K1' AND MONTHS = 2 AND IDX_NO = ''"),
                  {Decimal(-100).toVariant()});
        tx.commit();
    }
private:
    bench::BareStatements bare_;
};

// Sizes both the notes made and the iterations. It has to stand above the BENCHMARK line, which
// reads it during static initialisation in the order of definition.
const int saves = bench::SaveCount("QEN_NOTE_CHANGE_SAVES", 300);

void CashNotes(benchmark::State& state) {
    test::TestCompany c;
    // Two notes a turn, one for each side, and two to spare: 300 saves make 602 notes, N000000 to
    // N000601.
    fill(c, 2 * saves + 2);
    Baseline baseline(c.orv());
    ScriptedPrompter prompts;
    int k = 0;
    bool checking = true;
    NoteChangeInput in;
    NoteChangeResult out;
    // Prepares the input outside the timed save. Only this step moves k, so it has to run before
    // each pair of saves; otherwise both sides would meet notes already cashed.
    const auto type = [&] {
        // Stays on one note while checking, so that both sides write the same rows; afterwards the
        // service takes the even numbers and the baseline the odd ones.
        if (!checking) k += 2;
        in = {};
        in.op = NoteOperation::CashIn;
        in.chkId = QStringLiteral("0");
        in.chkNo = noteNo(k);
        in.listStatus = QStringLiteral("0");
        in.pcFlag = QStringLiteral("F");
        in.partyName = QStringLiteral("Cus1");
        in.date = kDay;
        in.dateText = QStringLiteral("2026/03/10");
        in.account = QStringLiteral("B1");
    };
    // A refusal throws, so a save that wrote nothing cannot pass as a fast one; the message holds
    // the refusal and the prompts shown.
    const auto save = [&] {
        if (!ChangeNoteStatus(c.ctx(), in, out))
            throw std::runtime_error(
                QStringLiteral("the note was not cashed: %1 %2").arg(out.refusal).arg(prompts.shown.join(" / ")).toStdString());
    };
    // The last function ends the checking phase. Setting k to -2 makes the next call of type land
    // on 0, so the first pair after it is N000000 for the service and N000001 for the baseline.
    bench::TimeSave(state, c.orv(), type, save, [&] { baseline.save(noteNo(checking ? k : k + 1)); }, [&] {
        checking = false;
        k = -2;
    });
}

}  // namespace

// The count is fixed because each turn uses up two notes of a limited supply. A repetition starts
// again with a new company.
BENCHMARK(CashNotes)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(saves);
