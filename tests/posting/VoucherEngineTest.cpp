// The voucher engine on receipts and payments: building, numbering, posting balances, removal,
// rebuilds, refusals that leave everything as it was, and questions asked outside transactions.
#include <gtest/gtest.h>

#include <QSqlQuery>
#include <QSqlRecord>
#include <functional>

#include "Language.h"
#include "Operation.h"
#include "Prompt.h"
#include "TestCompany.h"
#include "common/BillNumbering.h"
#include "common/CompanyData.h"
#include "posting/BillKinds.h"
#include "posting/VoucherEngine.h"
#include "posting/VoucherNumbers.h"

using namespace qen;

namespace {

// Bill tables of the receipts subsystem, which no schema step creates yet.
const char* const kBillTables[] = {
    "CREATE TABLE IF NOT EXISTS MF_QEN (RP_ID VARCHAR(1) NOT NULL, RP_NO VARCHAR(40) NOT NULL, VOH_ID VARCHAR(2), "
    "VOH_NO VARCHAR(20), PRIMARY KEY (RP_ID, RP_NO))",
    "CREATE TABLE IF NOT EXISTS TF_QEN (RP_ID VARCHAR(1) NOT NULL, RP_NO VARCHAR(40) NOT NULL, ITM INTEGER NOT NULL, "
    "VOH_NO VARCHAR(20), PRIMARY KEY (RP_ID, RP_NO, ITM))",
};

// The balance checks lean on this date: balance() asks for YEARS = 2024, and the tests read the
// columns AMTN_D5 and AMTN_C5. Moving it to another month or year means changing those too. The
// closing-date tests count their days from it as well.
const QDate kDate(2024, 5, 15);  // period 5 of 2024 with the fiscal year from January

// Expected messages are loaded by set and number, so a change of wording in the resources does not
// break the tests.
QString text(const char* set, int n) { return LoadFormResourceStr(QString::fromLatin1(set), n); }

// Records the open transaction depth at each question or message.
class DepthPrompter : public Prompter {
public:
    // Installs itself as the prompter for its lifetime. The destructor sets none instead of
    // putting an earlier one back, so two prompters must not overlap: the previous one has to be
    // gone before this one is made.
    explicit DepthPrompter(QSqlDatabase db) : db_(std::move(db)) { setPrompter(this); }
    ~DepthPrompter() override { setPrompter(nullptr); }
    // The depth is read while the question is being put, which is the moment that matters;
    // afterwards the transaction could already be closed. A message with only an OK button returns
    // mrOK, so `answer` decides real questions only.
    int messageDlg(const QString& t, MsgDlgType, int buttons) override {
        shown << t;
        depths << Transaction::depth(db_);
        return buttons == mbOK ? mrOK : answer;
    }
    QStringList shown;
    QList<int> depths;
    int answer = mrYes;

private:
    QSqlDatabase db_;
};

}  // namespace

// Runs the engine against a small company of five accounts, one till, one bank account, one
// customer and a template '01' for each bill kind. A test sets `fill` to the amounts it wants and
// calls generate(); the engine then calls the registered reader, which fills in the customer and
// accounts and hands over to `fill`. The helpers read back the stored rows, so the checks look at
// what reached the tables and not only at what the engine returned.
class VoucherEngineTest : public test::CompanyTest {
protected:
    void SetUp() override {
        CompanyTest::SetUp();
        for (const char* s : kBillTables) exec(s);
        // SW_OBJ decides the object written on a line: with '4' the cash account 1001 gets the
        // till C01, with '2' account 1122 gets the customer C001, and the bank account 1002
        // without one gets none. Account 1000 with CLS '1' is the control account that a voucher
        // line may not use.
        exec("INSERT INTO ACCN (ACC_NO, NAME, CLS, SW_OBJ, CURID) VALUES ('1001', 'Cash', '0', '4', NULL), "
             "('1002', 'Bank', '0', NULL, NULL), ('1122', 'Receivable', '0', '2', NULL), "
             "('2202', 'Payable', '0', '2', NULL), ('1000', 'Assets', '1', NULL, NULL)");
        // Ties the till C01 to ledger account 1001 and the bank account B01 to 1002. The reader
        // names these same two, so the codes here and there must stay in step.
        exec("INSERT INTO BACC (BACC_NO, NAME, BACC_TYPE, ACC_NO, ID_CODE) VALUES ('C01', 'Till', '2', '1001', NULL), "
             "('B01', 'Main bank', '1', '1002', '6222-01')");
        exec("INSERT INTO CUST (CUS_NO, NAME, SNM) VALUES ('C001', 'Acme Ltd', 'Acme')");
        // RT: 1 cash, 2 bank (debits), 9 receivable (credit); PT: 1 payable (debit), 5 cash, 6 bank.
        templateLines("RT", {{"D", "1001", "100101"}, {"D", "1002", ""}, {"D", "", ""}, {"D", "", ""}, {"D", "", ""},
                             {"D", "", ""}, {"D", "", ""}, {"D", "", ""}, {"C", "1122", ""}, {"C", "", ""}, {"C", "", ""},
                             {"C", "", ""}});
        templateLines("PT", {{"D", "2202", ""}, {"D", "", ""}, {"D", "", ""}, {"D", "", ""}, {"C", "1001", ""},
                             {"C", "1002", ""}});
        // The bills start without a VOH_NO, so billVohNo() is empty until a voucher has been made.
        // RP_ID is '1' for the RT bills and '2' for the PT bill.
        exec("INSERT INTO MF_QEN (RP_ID, RP_NO, VOH_ID) VALUES ('1', 'RT001', '01'), ('1', 'RT002', '01'), "
             "('2', 'PT001', '01')");
        // Receipts and payments both go through this one reader. It captures the fixture, so it
        // must not stay registered once the fixture is gone; TearDown takes it out.
        RegisterBillReader("ReadReceiptPayment", [this](VoucherGeneration& g) {
            TVohVar& v = g.var;
            v.CusNo = "C001";
            v.CusSnm = "Acme";
            v.CaccNo = "C01";
            v.BaccNo = "B01";
            v.BankIdCode = "6222-01";
            // Comes after the defaults, so that a test can override any of them. With no `fill`
            // the amounts stay unset, which is the "all zero" case of the refused rebuilds.
            if (fill) fill(g);
            return readerOk;
        });
    }
    void TearDown() override {
        RegisterBillReader("ReadReceiptPayment", nullptr);
        CompanyTest::TearDown();
    }

    struct TemplateLine {
        const char *dc, *acc, *cashFlow;
    };
    // Writes template '01' with its lines numbered from 1 in the order given. The place in the
    // list is what ties a line to its amount, so unused places are kept as lines without an
    // account: the receivable of RT has to be the ninth. An empty account is stored as NULL, and
    // the cash-flow item goes into ACC_EXP.
    void templateLines(const char* bilId, std::initializer_list<TemplateLine> lines) {
        exec(Sql("INSERT INTO MF_VHID (BIL_ID, VOH_ID, NAME) VALUES (?, '01', 'T')", {bilId}));
        int itm = 0;
        for (const TemplateLine& l : lines)
            exec(Sql("INSERT INTO TF_VHID (BIL_ID, VOH_ID, ITM, DC, ACC_NO, ACC_EXP) VALUES (?, '01', ?, ?, ?, ?)",
                     {bilId, ++itm, l.dc, *l.acc ? QVariant(l.acc) : QVariant(), l.cashFlow}));
    }

    // A receipt of `cash` and `bank` credited to the customer.
    static std::function<void(VoucherGeneration&)> receipt(int cash, int bank) {
        // Captures the two amounts by value, since the function is called long after receipt() has
        // returned. The total is their sum, so the voucher balances: receipt(100, 50) gives debits
        // of 100 and 50 against a credit of 150. On a payment the same fields fill the opposite
        // sides.
        return [=](VoucherGeneration& g) {
            g.var.AmtnBc = Decimal(cash);
            g.var.AmtnBb = Decimal(bank);
            g.var.AmtnTotal = Decimal(cash + bank);
        };
    }

    // Makes the voucher for the bill as a whole (item 0) from template '01' on kDate. `old` is the
    // number of the voucher to replace, empty for a first one. The result is empty when the engine
    // made none.
    QString generate(const QString& old = {}, const QString& bilNo = "RT001", const QString& bilId = "RT") {
        QString made;
        GenerateBillVoucher(ctx(), "01", old, bilId, bilNo, kDate, 0, made);
        return made;
    }
    // The voucher of a receipt of 100 in cash, and every row as it then is.
    QString cashReceiptVoucher(QStringList& rows) {
        fill = receipt(100, 0);
        const QString mak = generate();
        // EXPECT and not ASSERT, because gtest's ASSERT macros return without a value and only
        // compile in void functions. The callers therefore assert on the result themselves.
        EXPECT_FALSE(mak.isEmpty());
        rows = everything();
        return mak;
    }
    // Reads the number on the bill's head only; vouchers of single items are stored in TF_QEN. A
    // NULL and an empty VOH_NO both come back as "".
    QString billVohNo(const QString& bilNo = "RT001") {
        return company().scalar(Sql("SELECT VOH_NO FROM MF_QEN WHERE RP_NO = ?", {bilNo})).toString();
    }
    // The column is pasted into the statement because a bound parameter can stand for a value but
    // not for a column name. Pass literals only.
    QString head(const QString& makNo, const char* column) {
        return company()
            .scalar(Sql(QStringLiteral("SELECT %1 FROM VHED WHERE MAK_NO = ?").arg(QLatin1String(column)), {makNo}))
            .toString();
    }
    // `table` is SDEP for the balance of an account or SOBJ for that of one object on it. Give
    // `obj` with SOBJ, or the rows of several objects may match. The digit at the end of the
    // column is the period, with D for debit and C for credit.
    Decimal balance(const char* table, const QString& acc, const char* column, const QString& obj = {}) {
        Sql sql(QStringLiteral("SELECT %1 FROM %2 WHERE YEARS = 2024 AND DEP = '0000' AND ACC_NO = ?")
                    .arg(QLatin1String(column), QLatin1String(table)),
                {acc});
        if (!obj.isEmpty()) sql.add(" AND OBJ = ?", {obj});
        return Decimal::fromStored(company().scalar(sql));
    }
    // VDTL lines of a voucher as "DC ACC_NO AMTN OBJ CSH_FRO POS", in ITM order.
    QStringList lines(const QString& makNo) {
        // Empty fields keep their separators, so a line without object and cash-flow item reads "D
        // 1002 50   F" with three spaces. The last field is F before posting and T after it.
        QSqlQuery q = Database::exec(orv(), Sql("SELECT DC, ACC_NO, AMTN, OBJ, CSH_FRO, POS FROM VDTL WHERE MAK_NO = ? "
                                                "ORDER BY ITM",
                                                {makNo}));
        QStringList out;
        while (q.next())
            out << QStringList{q.value(0).toString(), q.value(1).toString(), Decimal::fromStored(q.value(2)).toString(),
                               q.value(3).toString(), q.value(4).toString(), q.value(5).toString()}
                       .join(u' ');
        return out;
    }
    // Every row of the tables a generation touches, to compare before and after.
    QStringList everything() {
        // The rows are read without an ORDER BY, so each table's rows are sorted here; otherwise
        // two equal states could compare as different. NULL and empty text look the same in the
        // result.
        QStringList out;
        for (const char* t : {"VHED", "VDTL", "SDEP", "SOBJ", "BILD", "BILN1", "MF_QEN", "SH_DJ"}) {
            QSqlQuery q = Database::exec(orv(), Sql(QStringLiteral("SELECT * FROM %1").arg(QLatin1String(t))));
            QStringList rows;
            while (q.next()) {
                QStringList row;
                for (int i = 0; i < q.record().count(); ++i) row << q.value(i).toString();
                rows << row.join(u'|');
            }
            rows.sort();
            out << QString::fromLatin1(t) + u':' + rows.join(u';');
        }
        return out;
    }
    QSqlDatabase orv() { return company().orv(); }
    void exec(const Sql& s) { company().exec(s); }

    // Called by the reader at each generation, so a test replaces it between calls to change the
    // bill's amounts. It stays set until then.
    std::function<void(VoucherGeneration&)> fill;
    // What the reader returns after filling in its values; false makes it refuse the bill.
    bool readerOk = true;
};

// The template has twelve places but only three carry an account and an amount, and only those
// become lines. Without ChangeCheckedVoucher the voucher gets its MAK_NO but no VOH_NO, and
// nothing is posted.
TEST_F(VoucherEngineTest, ReceiptWritesHeadLinesAndObjects) {
    ScriptedPrompter p;
    fill = receipt(100, 50);
    const QString mak = generate();
    ASSERT_FALSE(mak.isEmpty()) << p.shown.join("\n").toStdString();
    EXPECT_EQ(billVohNo(), mak);
    // The cash line keeps its six-character cash-flow item and its bank-or-cash object.
    EXPECT_EQ(lines(mak), (QStringList{"D 1001 100 C01 100101 F", "D 1002 50   F", "C 1122 150 C001  F"}));
    EXPECT_EQ(head(mak, "VOH_NO"), "") << "not numbered: ChangeCheckedVoucher is not T";
    EXPECT_EQ(head(mak, "VOH_ID"), "3") << "cash and bank together: a transfer voucher";
    EXPECT_EQ(head(mak, "REM"), QString::fromUtf8("单张切制:RT&RT001"));
    // The head's amount is the total of one side: 100 + 50 = 150, not the 300 of both sides
    // together.
    EXPECT_EQ(Decimal::fromStored(company().scalar(Sql("SELECT AMT FROM VHED WHERE MAK_NO = ?", {mak}))), Decimal(150));
    EXPECT_EQ(company().count("SDEP"), 0) << "an unnumbered voucher posts no balances";
    EXPECT_TRUE(p.shown.isEmpty());
}

// Both sides are negative here: cash is a debit of -100 and the receivable a credit of -100. Each
// changes sides with its sign dropped. The receivable now comes first although it is ninth in the
// template, as debits are written before credits, and the cash line keeps its object and cash-flow
// item.
TEST_F(VoucherEngineTest, NegativeDebitIsWrittenAsCredit) {
    ScriptedPrompter p;
    fill = receipt(-100, 0);
    const QString mak = generate();
    ASSERT_FALSE(mak.isEmpty()) << p.shown.join("\n").toStdString();
    EXPECT_EQ(lines(mak), (QStringList{"D 1122 100 C001  F", "C 1001 100 C01 100101 F"}));
}

// For receipts, cash alone gives kind 2 and bank alone 6; for payments they give 4 and 7. Region
// "2" has no separate bank kinds, so bank alone becomes 3 there, the same kind as cash and bank
// mixed.
TEST_F(VoucherEngineTest, VoucherKindFollowsCashAndBankLedgerAccounts) {
    struct Case {
        const char* bilId;
        const char* bilNo;
        int cash, bank;
        const char* region;
        const char* kind;
    } cases[] = {
        {"RT", "RT001", 100, 0, "", "2"}, {"RT", "RT001", 0, 100, "", "6"}, {"RT", "RT001", 0, 100, "2", "3"},
        {"RT", "RT001", 60, 40, "", "3"}, {"PT", "PT001", 100, 0, "", "4"}, {"PT", "PT001", 0, 100, "", "7"},
        {"PT", "PT001", 0, 100, "2", "3"},
    };
    ScriptedPrompter p;
    for (const Case& c : cases) {
        // Each case needs a bill that has no voucher yet, so the vouchers of the case before and
        // the number on the bill are cleared by hand.
        exec("DELETE FROM VDTL");
        exec("DELETE FROM VHED");
        exec("UPDATE MF_QEN SET VOH_NO = NULL");
        ctx().record.RegionMode = c.region;
        fill = receipt(c.cash, c.bank);
        const QString mak = generate({}, c.bilNo, c.bilId);
        ASSERT_FALSE(mak.isEmpty()) << c.bilId << " " << p.shown.join("\n").toStdString();
        EXPECT_EQ(head(mak, "VOH_ID"), c.kind) << c.bilId << " cash " << c.cash << " bank " << c.bank << " region " << c.region;
    }
}

TEST_F(VoucherEngineTest, CheckedVoucherPostsBalancesRemovalTakesThemBackRebuildKeepsNumbers) {
    // With this setting the voucher is numbered, checked and posted as soon as it is made, which
    // is what puts amounts into SDEP and SOBJ.
    ctx().record.ChangeCheckedVoucher = "T";
    ScriptedPrompter p;
    fill = receipt(100, 50);
    const QString mak = generate();
    ASSERT_FALSE(mak.isEmpty()) << p.shown.join("\n").toStdString();
    const QString voh = head(mak, "VOH_NO");
    EXPECT_FALSE(voh.isEmpty());
    for (const char* col : {"USR", "CHK_MAN", "POS_MAN"}) EXPECT_EQ(head(mak, col), "ADMIN") << col;
    // The filter finds the posting flag at the end of each line; no other field in these lines
    // contains " T".
    EXPECT_EQ(lines(mak).filter(" T").size(), 3) << "posted lines";
    EXPECT_EQ(balance("SDEP", "1001", "AMTN_D5"), Decimal(100));
    EXPECT_EQ(balance("SDEP", "1002", "AMTN_D5"), Decimal(50));
    EXPECT_EQ(balance("SDEP", "1122", "AMTN_C5"), Decimal(150));
    EXPECT_EQ(balance("SOBJ", "1122", "AMTN_C5", "C001"), Decimal(150));
    EXPECT_EQ(balance("SOBJ", "1001", "AMTN_D5", "C01"), Decimal(100));

    // A second bill adds to the same balance rows.
    fill = receipt(30, 0);
    const QString mak2 = generate({}, "RT002");
    ASSERT_FALSE(mak2.isEmpty());
    EXPECT_EQ(balance("SDEP", "1001", "AMTN_D5"), Decimal(130));
    EXPECT_EQ(balance("SOBJ", "1122", "AMTN_C5", "C001"), Decimal(180));

    // The rebuild of the first takes its amounts back, posts the new ones and keeps both numbers.
    p.answers = {mrYes};
    // Cash goes from 100 to 70 while RT002 still holds 30, so account 1001 moves 130 - 100 + 70 =
    // 100, and 1122 moves 180 - 150 + 120 = 150. If the old amounts were not taken back, they
    // would end at 200 and 300.
    fill = receipt(70, 50);
    EXPECT_EQ(generate(mak), mak);
    EXPECT_EQ(head(mak, "VOH_NO"), voh);
    EXPECT_EQ(p.shown.value(0), text("COMMON", 19004));
    EXPECT_EQ(balance("SDEP", "1001", "AMTN_D5"), Decimal(100));
    EXPECT_EQ(balance("SDEP", "1122", "AMTN_C5"), Decimal(150));

    // Removing both brings every balance back to zero and frees the numbers.
    EXPECT_TRUE(DeleteBillVoucher(ctx(), mak));
    EXPECT_TRUE(DeleteBillVoucher(ctx(), mak2));
    for (const char* acc : {"1001", "1002"}) EXPECT_EQ(balance("SDEP", acc, "AMTN_D5"), Decimal(0)) << acc;
    EXPECT_EQ(balance("SDEP", "1122", "AMTN_C5"), Decimal(0));
    EXPECT_EQ(balance("SOBJ", "1122", "AMTN_C5", "C001"), Decimal(0));
    EXPECT_EQ(company().count("VHED") + company().count("VDTL"), 0);
    // Freed numbers are put into BILD. The two rows are the first voucher's MAK_NO and its VOH_NO,
    // so both series get their number back.
    EXPECT_EQ(company().count("BILD", Sql("SQNO IN (?, ?)", {mak, voh})), 2);
}

TEST_F(VoucherEngineTest, TakenMakNoRenumbersHeadAndLines) {
    ScriptedPrompter p;
    // The number the series would give next is put on a head first, so the generation is bound to
    // run into it.
    const QString next = PeekNextBillNo(ctx(), "MK", 0, kDate);
    exec(Sql("INSERT INTO VHED (MAK_NO, MAK_DAT, USR) VALUES (?, ?, 'OTHER')", {next, kDate}));  // another desk's
    fill = receipt(100, 0);
    const QString mak = generate();
    ASSERT_FALSE(mak.isEmpty()) << p.shown.join("\n").toStdString();
    EXPECT_NE(mak, next);
    EXPECT_EQ(billVohNo(), mak);
    EXPECT_EQ(lines(mak).size(), 2);
    // Lines still carrying the number tried first would hang on the other desk's voucher; none may
    // be left there.
    EXPECT_EQ(lines(next).size(), 0);
    EXPECT_EQ(head(next, "USR"), "OTHER") << "the other desk's voucher is untouched";
}

// A refusal does not bring the old voucher back. Its amounts are taken out of the balances, its
// number is freed and the bill is left without one, because the old voucher no longer fits the
// saved bill. Only an exception leaves all rows as they were.
TEST_F(VoucherEngineTest, RefusedRebuildRemovesTheOldVoucherAndClearsTheBills) {
    ctx().record.ChangeCheckedVoucher = "T";
    ScriptedPrompter p;
    // Adds a debit line of the reader's own to a receipt that balances; ReaderLineCount must match
    // the number of lines added. The extra 5 also puts the voucher out of balance, 105 against
    // 100, yet the expected message names the account: the bad account is what the clerk is told.
    const auto readerLine = [](const char* acc) {
        return [acc](VoucherGeneration& g) {
            receipt(100, 0)(g);
            VoucherLine l;
            l.Dc = "D";
            l.AccNo = acc;
            l.Amtn = Decimal(5);
            g.tables.Lines.push_back(l);
            g.var.ReaderLineCount = 1;
        };
    };
    struct Case {
        const char* what;
        std::function<void(VoucherGeneration&)> fill;
        bool readerOk;
        QString message;  // empty: none; "throw": the reader throws
    } cases[] = {
        {"unbalanced", [](VoucherGeneration& g) { g.var.AmtnBc = Decimal(100); }, true, text("QENVOH", 2)},
        {"all zero", nullptr, true, text("QENVOH", 2)},
        {"control account", readerLine("1000"), true, text("QENVOH", 1).arg("1000")},
        {"account not in ACCN", readerLine("9999"), true, text("QENVOH", 3).arg("9999")},
        {"reader refuses", receipt(10, 0), false, {}},
        {"reader throws", [](VoucherGeneration&) { throw DbError("reader failed"); }, true, "throw"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case first gets a good, posted voucher, so that there is something to take back
        // when the rebuild is refused.
        fill = receipt(100, 50);
        readerOk = true;
        const QString mak = generate(billVohNo());
        ASSERT_FALSE(mak.isEmpty());
        ASSERT_EQ(billVohNo(), mak);
        const QStringList before = everything();

        p.shown.clear();
        p.answers = {mrYes};
        fill = c.fill;
        readerOk = c.readerOk;
        // Starts with a value the engine would not return, to prove that it writes an empty number
        // itself and does not just leave the variable alone.
        QString made = "unset";
        if (c.message == u"throw") {
            // The bill's save fails as a whole: everything stays as it was.
            EXPECT_THROW(GenerateBillVoucher(ctx(), "01", mak, "RT", "RT001", kDate, 0, made), DbError);
            EXPECT_EQ(everything(), before);
            continue;
        }
        GenerateBillVoucher(ctx(), "01", mak, "RT", "RT001", kDate, 0, made);
        EXPECT_EQ(made, "") << "the bill has no voucher any more";
        EXPECT_EQ(billVohNo(), "");
        // The first entry is the question whether to replace the voucher, so mid(1) leaves what
        // was told about the refusal. A reader that refuses by returning false adds no message.
        EXPECT_EQ(p.shown.mid(1), c.message.isEmpty() ? QStringList() : QStringList{c.message});
        EXPECT_EQ(company().count("VHED") + company().count("VDTL"), 0);
        for (const char* acc : {"1001", "1002"}) EXPECT_EQ(balance("SDEP", acc, "AMTN_D5"), Decimal(0)) << acc;
        EXPECT_EQ(balance("SOBJ", "1122", "AMTN_C5", "C001"), Decimal(0));
        EXPECT_EQ(company().count("BILD", Sql("SQNO = ?", {mak})), 1) << "its number is free again";
    }
}

// Amounts are rounded half up to two decimals, and the voucher passes if its sides then agree, or
// if their exact totals do. In the second case 33.335 and 66.665 become 33.34 and 66.67, which is
// 100.01; the cent too many comes off the larger line, giving 66.66. In the dollar case 210.00 +
// 280.00 is a cent short of 490.01, so the larger line becomes 280.01.
TEST_F(VoucherEngineTest, LinesAreWrittenAtTheCompanysDecimalsAndBalancedAsWritten) {
    ScriptedPrompter p;
    struct Case {
        const char* what;
        const char *cash, *bank, *total;
        QStringList lines;  // empty: refused
    } cases[] = {
        {"a third decimal is rounded off", "100.004", "0", "100", {"D 1001 100 C01 100101 F", "C 1122 100 C001  F"}},
        // The rounding of a side's lines goes to its largest line (the first of equal ones).
        {"balanced before rounding", "33.335", "66.665", "100",
         {"D 1001 33.34 C01 100101 F", "D 1002 66.66   F", "C 1122 100 C001  F"}},
        {"a dollar receipt at 7.0001", "210.003", "280.004", "490.007",
         {"D 1001 210 C01 100101 F", "D 1002 280.01   F", "C 1122 490.01 C001  F"}},
        {"equal lines", "10.005", "10.005", "20.01", {"D 1001 10 C01 100101 F", "D 1002 10.01   F", "C 1122 20.01 C001  F"}},
        {"balanced after rounding", "33.334", "66.664", "99.99",
         {"D 1001 33.33 C01 100101 F", "D 1002 66.66   F", "C 1122 99.99 C001  F"}},
        {"a cent apart", "100", "0", "100.01", {}},
        {"exact totals a cent apart at the company's decimals", "100.004", "0", "100.006", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        exec("DELETE FROM VDTL");
        exec("DELETE FROM VHED");
        exec("UPDATE MF_QEN SET VOH_NO = NULL");
        fill = [&c](VoucherGeneration& g) {
            // Parsed from text so that values such as 33.335 are exact; as a double it would lie
            // slightly off the half and could round the other way.
            g.var.AmtnBc = *Decimal::parse(c.cash);
            g.var.AmtnBb = *Decimal::parse(c.bank);
            g.var.AmtnTotal = *Decimal::parse(c.total);
        };
        p.shown.clear();
        const QString mak = generate();
        // A refused voucher has an empty number, for which no lines are found, so the empty list
        // in the case matches.
        EXPECT_EQ(lines(mak), c.lines);
        EXPECT_EQ(p.shown, c.lines.isEmpty() ? QStringList{text("QENVOH", 2)} : QStringList());
    }
}

// A dialog waits for as long as the clerk takes, and a transaction open during that time would
// keep its rows locked for the other desks.
TEST_F(VoucherEngineTest, QuestionsAreAskedWithNoTransactionOpen) {
    fill = receipt(100, 0);
    QString mak;
    {
        // Held in a block of its own so that it is gone before the DepthPrompter below is
        // installed.
        ScriptedPrompter p;
        mak = generate();
    }
    ASSERT_FALSE(mak.isEmpty());
    for (int answer : {mrNo, mrYes}) {
        DepthPrompter p(orv());
        p.answer = answer;
        QString made;
        UserOperation op(orv());
        EXPECT_TRUE(op.run([&] { GenerateBillVoucher(ctx(), "01", mak, "RT", "RT001", kDate, 0, made); }));
        EXPECT_EQ(p.shown, QStringList{text("COMMON", 19004)});
        // One entry of 0 says two things: there was a single question, and no transaction was open
        // when it came, although the generation runs inside an operation.
        EXPECT_EQ(p.depths, QList<int>{0});
        EXPECT_EQ(made, mak) << "declined keeps it, a rebuild takes the freed number again";
        EXPECT_EQ(lines(mak).size(), 2);
    }

    // A checked voucher is kept when checked vouchers may not change.
    exec(Sql("UPDATE VHED SET VOH_NO = 'V1' WHERE MAK_NO = ?", {mak}));
    ScriptedPrompter p;
    p.answers = {mrYes};
    EXPECT_EQ(generate(mak), mak);
    EXPECT_EQ(p.shown, (QStringList{text("COMMON", 19004), text("COMMON", 19006)}));
    EXPECT_EQ(head(mak, "VOH_NO"), "V1");
}

TEST_F(VoucherEngineTest, ClosedPeriodIsCheckedOnTheDateTheVoucherGets) {
    ScriptedPrompter p;
    QStringList before;
    const QString mak = cashReceiptVoucher(before);
    ASSERT_FALSE(mak.isEmpty());
    // The books are closed up to and including 14 May, so the bill on 15 May is just outside the
    // closed period.
    const QDate close = kDate.addDays(-1);
    ctx().record.AccountCloseDate = close;

    // The bill is dated after the close, but its part (the voucher's date) before: kept.
    fill = [&](VoucherGeneration& g) {
        receipt(70, 0)(g);
        g.var.BilDate = close.addDays(-3);
    };
    p.answers = {mrYes};
    EXPECT_EQ(generate(mak), mak);
    // The first check goes by the bill's date, 15 May, and passes, so the clerk is asked. Only the
    // reader then yields the voucher's date, 11 May, and the second check refuses it. That is why
    // the message comes after the question.
    ASSERT_EQ(p.shown.size(), 2);
    EXPECT_TRUE(p.shown[1].startsWith(text("COMMON", 10143)));
    EXPECT_EQ(everything(), before) << "the old voucher stays as it was";

    // The bill is dated within the closed period: kept before anything is asked, whatever later
    // date its part would give the voucher.
    fill = [&](VoucherGeneration& g) {
        receipt(70, 0)(g);
        g.var.BilDate = kDate;
    };
    p.shown.clear();
    p.answers = {mrYes};
    QString made;
    GenerateBillVoucher(ctx(), "01", mak, "RT", "RT001", close.addDays(-3), 0, made);
    ASSERT_EQ(made, mak);
    // A single entry, the closed-period message: the yes prepared above was never called for.
    ASSERT_EQ(p.shown.size(), 1);
    EXPECT_TRUE(p.shown[0].startsWith(text("COMMON", 10143)));
    EXPECT_EQ(everything(), before);

    // A bill that lost its template keeps its voucher within the closed period.
    p.shown.clear();
    GenerateBillVoucher(ctx(), "", mak, "RT", "RT001", close, 0, made);
    EXPECT_EQ(made, mak);
    ASSERT_EQ(p.shown.size(), 1);
    EXPECT_TRUE(p.shown[0].startsWith(text("COMMON", 10143)));
    EXPECT_EQ(billVohNo(), mak);
}

TEST_F(VoucherEngineTest, ABillDatedOnOrBeforeTheCloseDateIsToldSoAndAskedNothing) {
    ScriptedPrompter p;
    QStringList before;
    const QString mak = cashReceiptVoucher(before);
    ASSERT_FALSE(mak.isEmpty());
    // `old` is also the expected result: whatever the bill had before, a number or none, must come
    // back unchanged. The close date itself counts as closed.
    struct Case {
        const char* what;
        QDate close;
        const char* vohId;
        QString old, bilNo;
    } cases[] = {
        {"rebuilt, dated on the close date", kDate, "01", mak, "RT001"},
        {"rebuilt, dated before the close date", kDate.addDays(3), "01", mak, "RT001"},
        {"its template removed", kDate, "", mak, "RT001"},
        {"a first voucher", kDate, "01", "", "RT002"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ctx().record.AccountCloseDate = c.close;
        p.shown.clear();
        p.answers = {mrYes};
        QString made = "unset";
        GenerateBillVoucher(ctx(), c.vohId, c.old, "RT", c.bilNo, kDate, 0, made);
        EXPECT_EQ(made, c.old);
        ASSERT_EQ(p.shown.size(), 1) << p.shown.join(" / ").toStdString();
        EXPECT_TRUE(p.shown[0].startsWith(text("COMMON", 10143)));
        EXPECT_EQ(everything(), before);
    }
}

// With IsMultCus set and item 1 given, the number goes to that row of TF_QEN, and the note on the
// voucher head says DR or DP instead of RT or PT.
TEST_F(VoucherEngineTest, MultiPartySlipKeepsItsVoucherNumberOnItsPart) {
    ScriptedPrompter p;
    exec("INSERT INTO TF_QEN (RP_ID, RP_NO, ITM) VALUES ('1', 'RT001', 1), ('2', 'PT001', 1)");
    for (const char* bilId : {"RT", "PT"}) {
        SCOPED_TRACE(bilId);
        const QString bilNo = bilId == QLatin1String("RT") ? "RT001" : "PT001";
        const QString part = QString("SELECT VOH_NO FROM TF_QEN WHERE RP_NO = '%1' AND ITM = 1").arg(bilNo);
        fill = [](VoucherGeneration& g) {
            receipt(100, 0)(g);
            g.var.IsMultCus = "T";
        };
        QString made;
        GenerateBillVoucher(ctx(), "01", {}, bilId, bilNo, kDate, 1, made);
        ASSERT_FALSE(made.isEmpty()) << p.shown.join("\n").toStdString();
        EXPECT_EQ(company().scalar(Sql(part)).toString(), made);
        EXPECT_EQ(head(made, "REM"), QString::fromUtf8("单张切制:") + (bilId == QLatin1String("RT") ? "DR&" : "DP&") + bilNo);

        // A re-save replaces it, and the number stored lets the delete find it.
        p.answers = {mrYes};
        QString again;
        GenerateBillVoucher(ctx(), "01", company().scalar(Sql(part)).toString(), bilId, bilNo, kDate, 1, again);
        EXPECT_EQ(again, made);
        // The note ends in "&" and the bill number, so this finds the bill's vouchers whatever
        // their own number is. One row shows that the re-save replaced the voucher instead of
        // adding a second.
        EXPECT_EQ(company().count("VHED", Sql("REM LIKE ?", {"%&" + bilNo})), 1);
        EXPECT_TRUE(DeleteBillVoucher(ctx(), company().scalar(Sql(part)).toString()));
        EXPECT_EQ(company().count("VHED", Sql("REM LIKE ?", {"%&" + bilNo})), 0);
    }
}

// An empty template number means that the bill is to have no voucher any more. The old one is
// removed and its number freed.
TEST_F(VoucherEngineTest, TemplateRemovedClearsTheBillsVoucher) {
    ScriptedPrompter p;
    fill = receipt(100, 0);
    const QString mak = generate();
    ASSERT_FALSE(mak.isEmpty());
    QString made = "unset";
    GenerateBillVoucher(ctx(), "", mak, "RT", "RT001", kDate, 0, made);
    EXPECT_EQ(made, "");
    EXPECT_EQ(billVohNo(), "");
    EXPECT_EQ(company().count("VHED"), 0);
    EXPECT_TRUE(p.shown.isEmpty()) << "no question when nothing replaces the voucher";
    EXPECT_EQ(company().count("BILD", Sql("SQNO = ?", {mak})), 1);
}

TEST_F(VoucherEngineTest, DeleteRemovesAHeadWithoutLinesAndFreesItsNumbers) {
    ScriptedPrompter p;
    // Only a head is inserted, without lines or balances, so the removal must not depend on
    // finding lines.
    exec(Sql("INSERT INTO VHED (MAK_NO, MAK_DAT, VOH_NO, VOH_ID) VALUES ('MK0001', ?, 'VZ0001', '3')", {kDate}));
    EXPECT_TRUE(DeleteBillVoucher(ctx(), "MK0001"));
    EXPECT_EQ(company().count("VHED"), 0);
    EXPECT_EQ(company().count("BILD", Sql("SQNO IN ('MK0001', 'VZ0001')")), 2);
    EXPECT_FALSE(DeleteBillVoucher(ctx(), "MK0001")) << "gone";
    EXPECT_FALSE(DeleteBillVoucher(ctx(), ""));

    // Within the closed period the clerk is asked first.
    exec(Sql("INSERT INTO VHED (MAK_NO, MAK_DAT) VALUES ('MK0002', ?)", {kDate}));
    // The voucher is dated on the close date, which counts as closed. Unlike a rebuild, which is
    // refused outright there, a removal is left to the clerk: no keeps the voucher, yes removes
    // it.
    ctx().record.AccountCloseDate = kDate;
    p.answers = {mrNo};
    EXPECT_FALSE(DeleteBillVoucher(ctx(), "MK0002"));
    EXPECT_EQ(company().count("VHED"), 1);
    p.answers = {mrYes};
    EXPECT_TRUE(DeleteBillVoucher(ctx(), "MK0002"));
    EXPECT_EQ(company().count("VHED"), 0);
}

// With a year starting in April and naming "1", March 2024 is the twelfth period of 2023 and April
// the first of 2024. The start may be a month or a month with its day, so "4", "401" and "0401"
// all mean April. Spaces around it are ignored, and "0" and "13" count as January.
TEST_F(VoucherEngineTest, FiscalPeriods) {
    struct Case {
        const char* start;
        const char* naming;
        QDate date;
        int year, period;
    } cases[] = {
        {"4", "1", {2024, 3, 15}, 2023, 12}, {"4", "1", {2024, 4, 15}, 2024, 1},  {"4", "2", {2024, 5, 15}, 2025, 2},
        {"4", "2", {2024, 4, 15}, 2024, 1},  {"4", "2", {2024, 3, 15}, 2024, 12}, {"0401", "1", {2024, 4, 1}, 2024, 1},
        {"401", "", {2024, 3, 1}, 2023, 12}, {"13", "1", {2024, 1, 9}, 2024, 1},  {"0", "1", {2024, 12, 9}, 2024, 12},
        {" 1 ", "1", {2024, 2, 9}, 2024, 2}, {"1", "2", {2024, 2, 9}, 2025, 2},   {"1", "2", {2024, 1, 9}, 2024, 1},
    };
    for (const Case& c : cases) {
        ctx().record.FiscalStart = c.start;
        ctx().record.FiscalYearName = c.naming;
        const FiscalPeriod p = FiscalYearAndPeriod(ctx(), c.date);
        EXPECT_EQ(p.year, c.year) << c.start << " " << c.naming << " " << c.date.toString().toStdString();
        EXPECT_EQ(p.period, c.period) << c.start << " " << c.naming << " " << c.date.toString().toStdString();
    }
    // A start that is no number has no fallback: the problem is reported as text, and asking for a
    // period throws.
    ctx().record.FiscalStart = "Apr";
    EXPECT_FALSE(FiscalStartProblem(ctx()).isEmpty());
    EXPECT_ANY_THROW(FiscalYearAndPeriod(ctx(), kDate));
    // 1900 divides by four but is no leap year, while 2000 is one; a plain test for four would
    // give both the same index.
    EXPECT_EQ(LeapYearIndex(QDate(1900, 5, 1)), 1);
    EXPECT_EQ(LeapYearIndex(QDate(2000, 5, 1)), 2);
    EXPECT_EQ(LastDayOfMonth(QDate(2024, 2, 3)), QDate(2024, 2, 29));
}

// Without VoucherNoByKind the vouchers share the series VH. With it each kind has its own, and an
// empty kind counts as a transfer, kind 3. An unknown kind has no series, so no number is taken
// for it and the result is empty.
TEST_F(VoucherEngineTest, VoucherSeriesByKind) {
    EXPECT_EQ(VoucherNumberSeries(ctx(), "6"), "VH");
    ctx().record.VoucherNoByKind = 1;
    struct Case {
        const char *kind, *series;
    } cases[] = {{"1", "VK"}, {"2", "VS"}, {"3", "VZ"}, {"", "VZ"}, {"4", "VF"}, {"5", "VG"},
                 {"6", "YS"}, {"7", "YF"}, {"8", ""},   {"X", ""}};
    for (const Case& c : cases) EXPECT_EQ(VoucherNumberSeries(ctx(), c.kind), c.series) << c.kind;
    EXPECT_EQ(TakeNextVoucherNo(ctx(), "9", 0, kDate), "");
}

TEST_F(VoucherEngineTest, FiscalStartThatIsNoNumberIsToldWhenTheRecordIsLoaded) {
    struct Case {
        const char* start;
        bool told;
    } cases[] = {{"4", false}, {" 401", false}, {"", false}, {"Apr", true}, {"4.5", true}};
    for (const Case& c : cases) {
        // A new prompter for each case, so that messages of the case before do not count.
        ScriptedPrompter p;
        // Works on a copy, so the context's own record keeps its valid start.
        TCompanyRecord r = ctx().record;
        r.FiscalStart = c.start;
        ApplyCompanyData(&r);
        EXPECT_EQ(p.shown, c.told ? QStringList{text("QENVOH", 4).arg(c.start)} : QStringList()) << c.start;
    }
}

// The item number decides where the voucher number is stored: 0 means the bill's head, any other
// the row of TF_QEN with that ITM. Item 2 is used so that a number written to the first row or to
// all rows would show.
TEST_F(VoucherEngineTest, LineVoucherIsStoredOnTheLine) {
    ScriptedPrompter p;
    exec("INSERT INTO TF_QEN (RP_ID, RP_NO, ITM) VALUES ('1', 'RT001', 1), ('1', 'RT001', 2)");
    fill = receipt(100, 0);
    QString made;
    GenerateBillVoucher(ctx(), "01", {}, "RT", "RT001", kDate, 2, made);
    ASSERT_FALSE(made.isEmpty()) << p.shown.join("\n").toStdString();
    EXPECT_EQ(company().scalar(Sql("SELECT VOH_NO FROM TF_QEN WHERE ITM = 2")).toString(), made);
    EXPECT_EQ(company().scalar(Sql("SELECT VOH_NO FROM TF_QEN WHERE ITM = 1")).toString(), "");
    EXPECT_EQ(billVohNo(), "") << "the head keeps none";
}

TEST_F(VoucherEngineTest, RemovalTakesBackWhatWasPostedEvenOnAnAccountSinceRemoved) {
    ctx().record.ChangeCheckedVoucher = "T";
    ScriptedPrompter p;
    fill = receipt(100, 50);
    const QString mak = generate();
    ASSERT_FALSE(mak.isEmpty());
    // The account goes after the posting, so its balance of 50 can only be cleared if the removal
    // works from the voucher's own lines and does not need the account to be in ACCN still.
    exec("DELETE FROM ACCN WHERE ACC_NO = '1002'");
    EXPECT_TRUE(DeleteBillVoucher(ctx(), mak));
    EXPECT_EQ(balance("SDEP", "1002", "AMTN_D5"), Decimal(0));
    EXPECT_EQ(balance("SDEP", "1001", "AMTN_D5"), Decimal(0));
}
