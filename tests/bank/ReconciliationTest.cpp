// The bank reconciliation of account B1 over a month of documents: the worksheet lists its
// deposits, withdrawals and transfers (a transfer to itself both ways, a line of no direction
// without type and amounts, repeated dates and types blank), the statement of ticked, unticked and
// bank-only rows gives opening X+P and closing X+P-Y+Z in both views with the balance of each
// view, and saved worksheets come back with their order, ticks, blanks and bank items; a name
// taken on another account is replaced only after asking, and a failed save changes nothing. The
// accounts and periods against stored rows.
#include "Calendar.h"
#include "MovementFixture.h"
#include "StoredRows.h"
#include "bank/BankReconciliation.h"

using namespace qen;
using namespace qen::test;

namespace {

class ReconciliationTest : public MovementTest {
protected:
    void SetUp() override {
        MovementTest::SetUp();
        doc("BT", "A", QDate(2026, 3, 5), "B1", true, {{"+", "100"}, {"-", "30"}});
        doc("BT", "B", QDate(2026, 3, 5), "B1", false, {{"+", "20"}});
        doc("BM", "C", QDate(2026, 3, 10), "B1", true, {{"B1", "15"}});
        doc("BM", "D", QDate(2026, 3, 12), "B3", true, {{"B1", "40", "6"}}, "F", "USD");
        doc("BT", "E", QDate(2026, 3, 12), "B1", true, {{"?", "5"}});
        doc("BT", "F", QDate(2026, 4, 2), "B1", true, {{"+", "999"}});
        doc("BT", "G", QDate(2026, 3, 6), "C1", true, {{"+", "77"}});
        company().exec(Sql("UPDATE MF_BAC SET BIL_NO = 'RT0042' WHERE BB_NO = 'A'"));
        rec_ = std::make_unique<BankReconciliation>(ctx());
        rec_->show();
    }
    void query(const char* account, const QDate& from = QDate(2026, 3, 1), const QDate& to = QDate(2026, 3, 31)) {
        rec_->conditions.account = account;
        rec_->conditions.from = R_ChinaToTWData(ctx(), from);
        rec_->conditions.to = R_ChinaToTWData(ctx(), to);
        ASSERT_EQ(rec_->frame().runReport(), TFunctionButtons::RunResult::Done) << rec_->frame().lastError().toStdString();
    }
    static QString cell(DataSet& t, const char* f) {
        if (t.fieldByName(f).isNull()) return "-";
        if (t.fieldDefs().at(t.fieldIndex(f)).type == FieldType::Decimal) return t.asDecimal(f).round(2).toString();
        if (t.fieldDefs().at(t.fieldIndex(f)).type == FieldType::DateTime) return t.asDateTime(f).date().toString("MM-dd");
        return t.asString(f).trimmed().isEmpty() ? QString("-") : t.asString(f).trimmed();
    }
    // Rows of a table as "f1 f2 ..." of the fields.
    static QStringList rows(DataSet& t, std::initializer_list<const char*> fields) {
        QStringList out;
        for (t.first(); !t.eof(); t.next()) {
            QStringList r;
            for (const char* f : fields) r << cell(t, f);
            out << r.join(' ');
        }
        return out;
    }
    QStringList worksheet() { return rows(rec_->worksheet(), {"CHECK1", "BB_DD", "TYPE_ID_NAME", "AMTN_D", "AMTN_C", "BB_NO", "BANK"}); }
    QStringList statement() { return rows(rec_->statement(), {"REM", "BB_DD", "AMTN_D", "AMTN_C", "AMTN_DC", "AMT_DC", "BIL_NO"}); }
    QString t(int n) { return rec_->text(n); }
    void tick(std::initializer_list<int> rowsToTick) {
        for (int r : rowsToTick) ASSERT_TRUE(rec_->toggleTick(r));
    }
    // The clerk's two bank items: a charge and interest.
    void addBankItems() {
        MMemTable& w = rec_->worksheet();
        rec_->addBankItem();
        w.edit();
        w.setValue("REM", "charge");
        w.setValue("AMTN_C", D("5").toVariant());
        w.setValue("AMT_C", D("1").toVariant());
        w.post();
        rec_->addBankItem();
        w.edit();
        w.setValue("BB_DD", at(QDate(2026, 3, 31)));
        w.setValue("AMTN_D", D("2").toVariant());
        w.post();
    }
    ScriptedPrompter prompts_;
    std::unique_ptr<BankReconciliation> rec_;
};

}  // namespace

TEST_F(ReconciliationTest, TheWorksheetListsTheAccountsMovementsWithRepeatedDatesAndTypesBlank) {
    query("B1");
    EXPECT_EQ(worksheet(), (QStringList{
                               "- 03-05 " + t(10031) + " 100 - A -",
                               "- - - 20 - B -",
                               "- - " + t(10032) + " - 30 A -",
                               "- 03-10 " + t(10034) + " 15 - C -",
                               "- - " + t(10035) + " - 15 C -",
                               "- 03-12 - - - E -",
                               "- - " + t(10034) + " 40 - D -",
                           }));
    MMemTable& w = rec_->worksheet();
    w.first();
    EXPECT_EQ(w.asString("BACC_NAME"), "B1") << "the account's ID code, or its code";
    w.next();
    EXPECT_EQ(w.asString("BACC_NAME"), "");
    // A cash account cannot be reconciled: nothing runs.
    prompts_.shown.clear();
    rec_->conditions.account = "C1";
    EXPECT_NE(rec_->frame().runReport(), TFunctionButtons::RunResult::Done);
    EXPECT_EQ(prompts_.shown, QStringList{t(10215)});
    EXPECT_EQ(w.recordCount(), 7) << "the worksheet stays";
    // A date that cannot be read is refused.
    prompts_.shown.clear();
    rec_->conditions.account = "B1";
    rec_->conditions.to = "2026/02/30";
    EXPECT_NE(rec_->frame().runReport(), TFunctionButtons::RunResult::Done);
    EXPECT_EQ(prompts_.shown, QStringList{t(10216).arg("2026/02/30")});
}

// X = ticked in - out, P the balance, Y = unticked book items' out - in, Z = bank items' in - out;
// in the currency view the balance entered there.
TEST_F(ReconciliationTest, TheStatementGivesOpeningXPlusPAndClosingXPlusPMinusYPlusZ) {
    query("B1");
    tick({0, 2, 6});
    addBankItems();
    rec_->conditions.balance = D("1000");
    rec_->setAmountView(1);
    rec_->setEnteredBalance(D("7"));
    EXPECT_EQ(rec_->conditions.balance, D("1000")) << "the local balance stays";
    rec_->buildStatement();
    EXPECT_EQ(statement(), (QStringList{
                               t(10201) + " - - - 1110 13 -",
                               t(10202) + " - 20 - - - -",
                               "- 03-10 15 - - - -",
                               "- - - 15 - - -",
                               "- 03-12 - - -20 0 -",
                               t(10204) + " - - 5 - - -",
                               "- 03-31 2 - -3 -1 -",
                               t(10203) + " - - - 1127 12 -",
                           }));
    // A tick taken back moves its row among the open items; bank items are never ticked.
    EXPECT_FALSE(rec_->toggleTick(7));
    tick({0});
    rec_->buildStatement();
    EXPECT_EQ(statement().first(), t(10201) + " - - - 1010 13 -");
    EXPECT_EQ(statement().last(), t(10203) + " - - - 1127 12 -") << "the closing balance does not depend on the ticks";
    rec_->statement().locate("BB_DD", {QVariant(at(QDate(2026, 3, 5)))});
    EXPECT_EQ(rec_->statement().asString("BIL_NO"), "0042");
    EXPECT_EQ(rec_->statement().asString("BIL_ID"), "RT");

    // Nothing ticked and no balance: no opening row; the closing row is always there.
    tick({2, 6});
    rec_->conditions.balance = Decimal();
    rec_->conditions.balanceInCurrency = Decimal();
    rec_->buildStatement();
    EXPECT_EQ(statement().first(), t(10202) + " 03-05 100 - - - 0042");
    EXPECT_EQ(statement().last(), t(10203) + " - - - 127 5 -");
    // Without the bank items the closing balance is the month's movement: the monthly totals of
    // the approved documents, the unapproved deposit B, less E's line of no direction, which the
    // totals count as money out and the worksheet lists without an amount.
    rebuildTotals();
    const Decimal march = amount(Sql("SELECT SUM(AMTN) FROM SBAC WHERE BACC_NO = 'B1' AND YEARS = 2026 AND MONTHS = 3"));
    EXPECT_EQ(march, D("105"));
    rec_->worksheet().last();
    ASSERT_TRUE(rec_->deleteBankItem());
    rec_->worksheet().last();
    ASSERT_TRUE(rec_->deleteBankItem());
    rec_->buildStatement();
    rec_->statement().last();
    EXPECT_EQ(rec_->statement().asDecimal("AMTN_DC"), march + D("20") + D("5"));
    addBankItems();
    // Only bank items are deleted.
    rec_->worksheet().first();
    EXPECT_FALSE(rec_->deleteBankItem());
    rec_->worksheet().last();
    EXPECT_TRUE(rec_->deleteBankItem());
    EXPECT_EQ(rec_->worksheet().recordCount(), 8);
    EXPECT_TRUE(rec_->cellEditable(7, "AMTN_C"));
    EXPECT_FALSE(rec_->cellEditable(7, "BB_NO"));
    EXPECT_FALSE(rec_->cellEditable(0, "AMTN_D"));
}

TEST_F(ReconciliationTest, ASavedWorksheetComesBackWithItsOrderTicksBlanksAndBankItems) {
    query("B1");
    tick({1, 4});
    addBankItems();
    rec_->conditions.balance = D("250.5");
    rec_->conditions.balanceInCurrency = D("3");
    rec_->buildStatement();
    const QStringList sheet = worksheet(), stated = statement();
    EXPECT_EQ(rec_->proposedSaveName(), "B1" + R_ChinaToTWData(ctx(), QDate(2026, 3, 1)));
    ASSERT_TRUE(rec_->saveWorksheet("March"));
    EXPECT_EQ(prompts_.shown.last(), t(10071));
    EXPECT_EQ(Database::scalar(company().tpl(), Sql("SELECT COUNT(*) FROM DH_WORKSHEET")).toInt(), 9)
        << "kept in the shared database, a row for each row of the worksheet";

    // Another run refills the worksheet and drops what was not saved.
    query("B1", QDate(2026, 2, 1), QDate(2026, 4, 30));
    rec_->conditions.balance = Decimal();
    ASSERT_NE(worksheet(), sheet);
    const QVector<SavedWorksheet> listing = rec_->savedWorksheets("B1");
    ASSERT_EQ(listing.size(), 1);
    EXPECT_EQ(listing[0].name, "March");
    EXPECT_EQ(listing[0].from, QDate(2026, 3, 1));
    EXPECT_TRUE(rec_->savedWorksheets("B3").isEmpty());
    ASSERT_TRUE(rec_->loadWorksheet("March"));
    EXPECT_EQ(worksheet(), sheet);
    EXPECT_EQ(rec_->conditions.from, R_ChinaToTWData(ctx(), QDate(2026, 3, 1)));
    EXPECT_EQ(rec_->conditions.balance, D("250.5"));
    EXPECT_EQ(rec_->conditions.balanceInCurrency, D("3"));
    rec_->buildStatement();
    EXPECT_EQ(statement(), stated);

    // A name without rows empties the worksheet and keeps the rest; an empty name is refused.
    rec_->conditions.account = "B3";
    ASSERT_TRUE(rec_->loadWorksheet("nothing"));
    EXPECT_EQ(rec_->worksheet().recordCount(), 0);
    EXPECT_EQ(rec_->conditions.account, "B3");
    prompts_.shown.clear();
    EXPECT_FALSE(rec_->loadWorksheet(" "));
    EXPECT_FALSE(rec_->saveWorksheet("empty"));
    EXPECT_EQ(prompts_.shown, (QStringList{t(10060), t(10059)}));
}

TEST_F(ReconciliationTest, TheSameNameOnAnotherAccountIsReplacedOnlyAfterAsking) {
    query("B1");
    tick({0});
    ASSERT_TRUE(rec_->saveWorksheet("Shared"));
    query("B3");
    ASSERT_EQ(rec_->worksheet().recordCount(), 1) << "the transfer out of B3";
    prompts_.shown.clear();
    prompts_.answers = {mrNo};
    EXPECT_FALSE(rec_->saveWorksheet("Shared"));
    EXPECT_EQ(prompts_.shown, QStringList{t(10070) + t(10067) + "Shared" + t(10069)});
    ASSERT_EQ(rec_->savedWorksheets({}).size(), 1);
    EXPECT_EQ(rec_->savedWorksheets({})[0].account, "B1");
    prompts_.answers = {mrYes};
    ASSERT_TRUE(rec_->saveWorksheet("Shared"));
    const QVector<SavedWorksheet> all = rec_->savedWorksheets({});
    ASSERT_EQ(all.size(), 1);
    EXPECT_EQ(all[0].account, "B3");
    ASSERT_TRUE(rec_->loadWorksheet("Shared"));
    EXPECT_EQ(worksheet(), QStringList{"- 03-12 " + t(10035) + " - 40 D -"});

    // Another company of the suite keeps its own worksheets under the same name.
    const QString own = ctx().record.CompNo;
    ctx().record.CompNo = "OTHER";
    EXPECT_TRUE(rec_->savedWorksheets({}).isEmpty());
    ctx().record.CompNo = own;

    // Clearing asks too.
    prompts_.answers = {mrNo, mrYes};
    EXPECT_FALSE(rec_->removeSavedWorksheet("Shared"));
    EXPECT_EQ(rec_->savedWorksheets({}).size(), 1);
    EXPECT_TRUE(rec_->removeSavedWorksheet("Shared"));
    EXPECT_TRUE(rec_->savedWorksheets({}).isEmpty());
}

// A row the database refuses stops the save: the worksheet saved before under that name stays whole.
TEST_F(ReconciliationTest, AFailedSaveLeavesTheWorksheetSavedBefore) {
    query("B1");
    tick({3});
    ASSERT_TRUE(rec_->saveWorksheet("Safe"));
    tick({5});
    MMemTable& w = rec_->worksheet();
    w.setRecNo(6);
    w.edit();
    w.setValue("AMTN_D", D("123456789012345678901.5").toVariant());
    w.post();
    prompts_.answers = {mrYes};
    prompts_.shown.clear();
    EXPECT_FALSE(rec_->saveWorksheet("Safe"));
    EXPECT_EQ(prompts_.shown.size(), 2) << "the question, then the error";
    query("B1");
    ASSERT_TRUE(rec_->loadWorksheet("Safe"));
    ASSERT_EQ(w.recordCount(), 7);
    w.setRecNo(3);
    EXPECT_EQ(w.asString("CHECK1"), "V");
    w.setRecNo(5);
    EXPECT_NE(w.asString("CHECK1"), "V");
    w.setRecNo(6);
    EXPECT_EQ(w.asDecimal("AMTN_D"), D("40"));
}

// The worksheet of each account and period, and the statement of ticks, bank items and the
// balances of both views, against the stored rows.
TEST_F(ReconciliationTest, EachAccountPeriodAndViewGivesTheStoredRows) {
    const QStringList sheetFields{"CHECK1", "BACC_NO", "BB_DD", "TYPE_ID_NAME", "AMTN_D", "AMT_D", "AMTN_C", "AMT_C",
                                  "REM",    "DEP",     "BB_NO", "BIL_NO",       "BANK"};
    const struct {
        const char* name;
        const char* account;
        QDate from, to;
    } sheets[] = {
        {"reconciliation-worksheet", "B1", QDate(2026, 3, 1), QDate(2026, 3, 31)},
        {"reconciliation-worksheet-days", "B1", QDate(2026, 3, 6), QDate(2026, 3, 11)},
        {"reconciliation-worksheet-dollar", "B3", QDate(2026, 3, 1), QDate(2026, 4, 30)},
    };
    for (const auto& k : sheets) {
        SCOPED_TRACE(k.name);
        query(k.account, k.from, k.to);
        EXPECT_TRUE(MatchesStoredRows("bank", k.name, rec_->worksheet(), sheetFields));
    }
    query("B1");
    tick({0, 3});
    addBankItems();
    rec_->conditions.balance = D("1000.10");
    rec_->conditions.balanceInCurrency = D("7.30");
    rec_->buildStatement();
    EXPECT_TRUE(MatchesStoredRows("bank", "reconciliation-statement", rec_->statement(),
                                  {"BB_DD", "TYPE_ID_NAME", "AMTN_D", "AMT_D", "AMTN_C", "AMT_C", "AMTN_DC", "AMT_DC", "REM", "BIL_NO"}));
}

// A name longer than the saved field is cut the same way by the save, the load and the clear.
TEST_F(ReconciliationTest, ALongNameSavesLoadsAndClearsTheSameWorksheet) {
    const QString typed = "March reconciliation B1";  // 23 characters
    query("B1");
    tick({1});
    const QStringList sheet = worksheet();
    ASSERT_TRUE(rec_->saveWorksheet(typed));
    ASSERT_EQ(rec_->savedWorksheets("B1").size(), 1);
    EXPECT_EQ(rec_->savedWorksheets("B1")[0].name, typed.left(20).trimmed());
    query("B1", QDate(2026, 2, 1), QDate(2026, 4, 30));
    ASSERT_TRUE(rec_->loadWorksheet(typed));
    EXPECT_EQ(worksheet(), sheet) << "the worksheet saved under the name typed";
    prompts_.answers = {mrYes};
    EXPECT_TRUE(rec_->removeSavedWorksheet(typed));
    EXPECT_TRUE(rec_->savedWorksheets({}).isEmpty());
}
