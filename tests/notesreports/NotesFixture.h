/*
 * Fills a fresh company with master rows before each test and turns compact NoteRow literals into
 * stored notes. SetUp writes the parties, departments and bank that the notes refer to; note()
 * then writes one TF_CHK row per history step and a single MF_CHK head. Nothing is inserted as a
 * note until a test calls note() or sharedNotes(), so suites can choose their own set. The small
 * static converters decide what reaches the database as NULL.
 */
#pragma once
// Notes receivable and payable with their history on the engine of the run: customers C1 and C2,
// supplier S1, departments D1 and D2 (D1 under the head office 0000, D2 under D1), a bank and a bank account, the approver BOSS.
// A note is written as its history: the head takes the last row's status and date.

#include <QDate>
#include <QDateTime>
#include <gtest/gtest.h>
#include <initializer_list>
#include <utility>

#include "Calendar.h"
#include "Database.h"
#include "Decimal.h"
#include "Prompt.h"
#include "StoredRows.h"
#include "TestCompany.h"
#include "Edition.h"

namespace qen::test {

// The parse result is dereferenced unchecked, so the text must be a valid decimal literal.
inline Decimal D(const char* text) { return *Decimal::parse(QString::fromLatin1(text)); }

// One note as a literal. The strings are borrowed pointers and history is an initializer_list,
// which does not own its elements, so copying a NoteRow does not copy its history; write the rows
// inline and use them at once. A null cus, dep, bacc or man is stored as NULL.
struct NoteRow {
    const char *id, *no, *cus, *dep, *bacc, *amtn, *man;
    QDate rcv, end;
    std::initializer_list<std::pair<const char*, QDate>> history;
    const char* opn = "T";
    QDate cah = {};
};

class NotesTest : public CompanyTest {
protected:
    // An invalid date becomes NULL, as for N04, which has no END_DD; a valid one is bound as
    // midnight of that day.
    static QVariant day(const QDate& d) { return d.isValid() ? QVariant(QDateTime(d, QTime(0, 0))) : QVariant(); }
    // Only a null pointer gives NULL; an empty string stays an empty string.
    static QVariant text(const char* v) { return v ? QVariant(QString::fromUtf8(v)) : QVariant(); }
    static QVariant money(const char* v) { return QVariant::fromValue(Decimal::fromString(QString::fromLatin1(v))); }

    void SetUp() override {
        CompanyTest::SetUp();
        company().exec(Sql("INSERT INTO CUST (CUS_NO, OBJ_ID, NAME, SNM) VALUES ('C1', '1', 'Customer one', 'Cus one'), "
                           "('C2', '1', 'Customer two', 'Cus two'), ('S1', '2', 'Supplier one', 'Sup one')"));
        company().exec(Sql("INSERT INTO DEPT (DEP, NAME, UP) VALUES ('0000', 'Head office', ''), ('D1', 'Sales', '0000'), "
                           "('D2', 'Sales north', 'D1')"));
        // Holds every ancestor and descendant pair, not just direct parents: 0000 lists D2
        // although D2 hangs under D1. A new department needs a row for each of its ancestors.
        company().exec(Sql("INSERT INTO DEPT_CHK (DEP_UP, DEP_DW) VALUES ('0000', 'D1'), ('0000', 'D2'), ('D1', 'D2')"));
        company().exec(Sql("INSERT INTO BANK (BNK_NO, NAME) VALUES ('BK1', 'First bank')"));
        company().exec(Sql("INSERT INTO BACC (BACC_NO, NAME, BACC_TYPE, BNK_NO, ID_CODE) VALUES ('BA1', 'Current', '1', 'BK1', "
                           "'AC-001')"));
        Database::exec(qen::UsersDatabase(company().ctx()),
                       Sql("INSERT INTO PSWD (COMPNO, USR, NAME) VALUES (?, 'BOSS', 'The boss')", {ctx().record.CompNo}));
    }

    // Rows are numbered from 1. The braced list evaluates left to right, so the voucher expression
    // already sees the incremented itm: the first row gets no voucher, and N01's second and third
    // get VN012 and VN013. The head is written last because it takes the final status and date
    // from the loop.
    void note(const NoteRow& n) {
        int itm = 0;
        QString last;
        QDate lastDate;
        for (const auto& [sts, date] : n.history) {
            company().exec(Sql("INSERT INTO TF_CHK (CHK_ID, CHK_NO, ITM, CHK_STS, TRS_DD, TRS_MAN, CHK_REM, VOH_NO) VALUES "
                               "(?, ?, ?, ?, ?, 'BOSS', 'row', ?)",
                               {text(n.id), text(n.no), ++itm, text(sts), day(date),
                                itm == 1 ? QVariant() : QVariant(QStringLiteral("V%1%2").arg(QLatin1String(n.no)).arg(itm))}));
            last = QString::fromLatin1(sts);
            lastDate = date;
        }
        company().exec(Sql("INSERT INTO MF_CHK (CHK_ID, CHK_NO, RCV_DD, END_DD, CAH_DD, TRS_DD, CHK_KND, OPN_ID, CHK_STS, CUS_NO, DEP, "
                           "BANK_NO, BACC_NO, CUR_ID, EXC_RTO, AMT, AMTN, RPC_NO, CHK_MAN, REM) VALUES "
                           "(?, ?, ?, ?, ?, ?, '1', ?, ?, ?, ?, ?, ?, '', 1, ?, ?, ?, ?, 'note')",
                           {text(n.id), text(n.no), day(n.rcv), day(n.end), day(n.cah), day(lastDate), text(n.opn), last,
                            text(n.cus), text(n.dep), n.bacc ? QVariant(QStringLiteral("BK1")) : QVariant(), text(n.bacc),
                            money(n.amtn), money(n.amtn), QStringLiteral("RT%1").arg(QLatin1String(n.no)), text(n.man)}));
    }

    // The notes most tests share.
    void sharedNotes() {
        // January 5 is both the receipt date and the first history date of N01.
        const QDate j5(2026, 1, 5);
        for (const NoteRow& n : {
                 NoteRow{"0", "N01", "C1", "D1", "BA1", "100", "BOSS", j5, QDate(2026, 3, 10),
                         {{"0", j5}, {"1", QDate(2026, 2, 1)}, {"7", QDate(2026, 3, 10)}}},
                 NoteRow{"0", "N02", "C1", "D2", nullptr, "50.5", "BOSS", QDate(2026, 1, 20), QDate(2026, 2, 28),
                         {{"0", QDate(2026, 1, 20)}}},
                 NoteRow{"0", "N03", "C2", nullptr, "BA1", "200", nullptr, QDate(2026, 2, 3), QDate(2026, 4, 15),
                         {{"0", QDate(2026, 2, 3)}, {"1", QDate(2026, 2, 10)}, {"0", QDate(2026, 2, 20)}}},
                 NoteRow{"0", "N04", nullptr, "D1", nullptr, "30", "BOSS", QDate(2026, 2, 15), QDate(),
                         {{"0", QDate(2026, 2, 15)}, {"3", QDate(2026, 2, 25)}}},
                 NoteRow{"0", "N05", "C2", "D2", "BA1", "75", "BOSS", QDate(2026, 3, 1), QDate(2026, 5, 1),
                         {{"0", QDate(2026, 3, 1)}, {"6", QDate(2026, 3, 5)}}},
                 NoteRow{"1", "P01", "S1", "D1", "BA1", "120", "BOSS", QDate(2026, 1, 10), QDate(2026, 2, 10),
                         {{"D", QDate(2026, 1, 10)}, {"7", QDate(2026, 2, 10)}}},
                 NoteRow{"1", "P02", "S1", nullptr, "BA1", "80", nullptr, QDate(2026, 2, 1), QDate(2026, 3, 1),
                         {{"D", QDate(2026, 2, 1)}}},
             })
            note(n);
    }
    QString shown(const QDate& d) { return R_ChinaToTWData(ctx(), d); }

    ScriptedPrompter prompts_;
};

}  // namespace qen::test
