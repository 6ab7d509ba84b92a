// The customer and supplier account movements on real databases: order within a date, signs of
// returns, opening rows, running balances per group, subtotals, totals and page heads, the
// settings text, the bills a cell opens, and closing balances against an independent query.
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "Language.h"
#include "Prompt.h"
#include "ReportFormats.h"
#include "ScopedProgramRights.h"
#include "SqlDataSets.h"
#include "TestCompany.h"
#include "ZipEntries.h"
#include "posting/ArpBalances.h"
#include "statistics/AccountStatement.h"

using namespace qen;

namespace {

// The bill dates are bound as midnight of the day. An invalid QDate gives an invalid QDateTime,
// which is how a test stores an undated item.
QVariant day(const QDate& d) { return QDateTime(d, QTime(0, 0)); }
// Goes from text straight to Decimal, so an amount such as 476.19 does not pass through binary
// floating point.
QVariant money(const QString& v) { return QVariant::fromValue(Decimal::fromString(v)); }
QVariant orNull(const QString& s) { return s.isEmpty() ? QVariant() : QVariant(s); }

// Filled by position, so the order of the members matters: Item{"A3", "C1", "SA", date, "70", "1",
// "2", {}, "USD", "10"} skips the salesman to reach the currency and its amount. Left out, the
// side is 1 (receivable) and the opening flag 2 (no opening item).
struct Item {
    QString no, cus, bilId;
    QDate bil;
    QString amtn;
    QString side = QStringLiteral("1");
    QString opn = QStringLiteral("2");
    QString sal = {};
    QString cur = {};
    QString amt = {};
};

class AccountStatementTest : public test::CompanyTest {
protected:
    // The bill number is the item number with a B in front, so item A1 is looked for in the report
    // as BA1. An empty salesman, currency or foreign amount is stored as NULL, but an empty
    // opening flag goes in as empty text, which some tests rely on.
    void add(const Item& i) {
        company().exec(Sql("INSERT INTO MF_ARP (ARP_ID, OPN_ID, ARP_NO, CUS_NO, BIL_ID, BIL_NO, BIL_DD, SAL_NO, CUR_ID, AMT, AMTN) "
                           "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                           {i.side, i.opn, i.no, i.cus, i.bilId, "B" + i.no, day(i.bil), orNull(i.sal), orNull(i.cur),
                            i.amt.isEmpty() ? QVariant() : money(i.amt), money(i.amtn)}));
    }
    // A receipt (side 1) or payment (side 2) writing off an item.
    void writeOff(const QString& rpId, const QString& rpNo, const QString& arpNo, const QDate& date, const QString& amtn,
                  const QString& cus = "C1", const QString& opn = "2") {
        // The head is written once per receipt number, so a second call with the same number adds
        // another line to it. It carries an approver and the voucher number V plus the receipt
        // number, for example VR1 for R1.
        if (company().count("TF_QEN", Sql("RP_ID = ? AND RP_NO = ?", {rpId, rpNo})) == 0)
            company().exec(Sql("INSERT INTO TF_QEN (RP_ID, RP_NO, ITM, RP_DD, CUS_NO, CHK_MAN, VOH_NO) VALUES (?, ?, 1, ?, ?, 'BOSS', ?)",
                               {rpId, rpNo, day(date), cus, "V" + rpNo}));
        // Numbers the line after those already stored for the receipt: with none the count is 0
        // and the line gets 1.
        const int itm2 = company().count("TC_QEN", Sql("RP_ID = ? AND RP_NO = ?", {rpId, rpNo})) + 1;
        company().exec(Sql("INSERT INTO TC_QEN (RP_ID, RP_NO, ITM, ITM2, ARP_NO, ARP_OPN_ID, CUS_NO, RP_DD, AMTN_CLS) "
                           "VALUES (?, ?, 1, ?, ?, ?, ?, ?, ?)",
                           {rpId, rpNo, itm2, arpNo, opn, cus, day(date), money(amtn)}));
    }
    // An offset clears an item of the other side: rpId 2 goes with a receivable item and rpId 1
    // with a payable one. The head always names C1 and has no voucher, and each call inserts a
    // head, so every call needs its own number.
    void offset(const QString& rpId, const QString& rpNo, const QString& arpNo, const QDate& date, const QString& amtn) {
        company().exec(Sql("INSERT INTO TF_QEN (RP_ID, RP_NO, ITM, RP_DD, CUS_NO, CHK_MAN) VALUES (?, ?, 1, ?, 'C1', 'BOSS')",
                           {rpId, rpNo, day(date)}));
        company().exec(Sql("INSERT INTO TF_QEN2 (RP_ID, RP_NO, ITM, ARP_NO, OPN_ID, RP_DD, AMTN_CLS) VALUES (?, ?, 1, ?, '2', ?, ?)",
                           {rpId, rpNo, arpNo, day(date), money(amtn)}));
    }
    // Here the item is on the same side as the write-off, so rpId fills both RP_ID and ARP_ID. The
    // head is for C1, approved, with the fixed voucher VB.
    void batch(const QString& rpId, const QString& clsNo, const QString& arpNo, const QDate& date, const QString& amtn) {
        company().exec(Sql("INSERT INTO MF_CLS (RP_ID, CLS_NO, CLS_DD, CUS_NO, CHK_MAN, VOH_NO) VALUES (?, ?, ?, 'C1', 'BOSS', 'VB')",
                           {rpId, clsNo, day(date)}));
        company().exec(Sql("INSERT INTO TF_CLS (RP_ID, CLS_NO, ITM, ARP_ID, ARP_OPN_ID, ARP_NO, CLS_DD, AMTN_CLS) "
                           "VALUES (?, ?, 1, ?, '2', ?, ?, ?)",
                           {rpId, clsNo, rpId, arpNo, day(date), money(amtn)}));
    }
    // The receivable balances as the postings keep them: a settlement in the month of the item.
    void post(const QString& cus, const QString& field, const QDate& bil, const QString& amtn) {
        // The date given is the item's bill date even when the amount is a clearing, so both
        // amounts land in the same month of the stored balance.
        AddArpBalanceField(ctx(), QStringLiteral("SA"), QStringLiteral("1"), cus, field, bil, Decimal::fromString(amtn),
                           ctx().record.UserName, QString(), true);
    }
    void customer(const QString& no, const QString& snm, const QString& area = {}) {
        company().exec(Sql("INSERT INTO CUST (CUS_NO, OBJ_ID, NAME, SNM, CUS_ARE) VALUES (?, '3', ?, ?, ?)",
                           {no, snm + " Ltd", snm, orNull(area)}));
    }
    // The base most tests start from: November 2026, one table without pages and without members
    // under their heads. Subtotals stay at their default, which the tests rely on when they look
    // up the subtotal row.
    static AccountStatementConditions plain(int type = 0) {
        AccountStatementConditions c;
        c.type = type;
        c.pagePerGroup = false;
        c.includeSubordinates = false;
        c.periodFrom = QStringLiteral("2026/11/01");
        c.periodTo = QStringLiteral("2026/11/30");
        return c;
    }
    // Replaces the report of the previous call, so a reference or row number from an earlier run
    // must not be used after it. The conditions are assigned after show() and before runReport().
    AccountStatementReport& run(const AccountStatementConditions& c,
                                AccountStatementReport::Side side = AccountStatementReport::Side::Receivable) {
        report_ = std::make_unique<AccountStatementReport>(ctx(), side);
        report_->show();
        report_->conditions = c;
        // An EXPECT, since ASSERT macros need a function returning void; after a failed run the
        // test goes on and its later checks fail as well.
        EXPECT_EQ(report_->frame().runReport(), TFunctionButtons::RunResult::Done) << report_->frame().lastError().toStdString();
        return *report_;
    }
    MMemTable& table() { return report_->frame().mainTable(); }
    // Gives a cell as text so that expectations can be plain strings. NULL becomes empty text, so
    // the two cannot be told apart here, and decimals are formatted by Decimal rather than by
    // QVariant.
    QString val(int row, const QString& field) {
        MMemTable& t = table();
        const int f = t.fieldIndex(field);
        EXPECT_GE(f, 0) << field.toStdString();
        const QVariant v = t.rowValue(row, f);
        if (v.isNull()) return {};
        return t.fieldDefs()[f].type == FieldType::Decimal ? Decimal::fromVariant(v).toString() : v.toString();
    }
    // Returns the first match only. With several groups, looking up the subtotal label finds the
    // first group's subtotal.
    int rowOf(const QString& field, const QString& value) {
        for (int r = 0; r < table().recordCount(); ++r)
            if (val(r, field) == value) return r;
        ADD_FAILURE() << field.toStdString() << "=" << value.toStdString() << " not found";
        return -1;
    }
    QStringList column(const QString& field) {
        QStringList out;
        for (int r = 0; r < table().recordCount(); ++r) out << val(r, field);
        return out;
    }
    // The labels are read from the same resources as the report's, so the tests do not depend on
    // their wording. In the default set 11001 labels the opening row and 11010 a subtotal; 10114
    // of QENAF labels the grand total.
    QString text(int n, const QString& set = "QENAJ") { return LoadFormResourceStr(ctx(), set, n); }
    // Kept after run() returns because table(), val() and the drill checks read from it.
    std::unique_ptr<AccountStatementReport> report_;
};

}  // namespace

TEST(AccountStatementSettings, DefaultsToleranceAndRoundTrip) {
    AccountStatementConditions c;
    // Every value is moved off its default first; otherwise a text that cannot be read could leave
    // them untouched and the check would still pass.
    c.departments = "D1", c.departmentMode = 0, c.pagePerGroup = false, c.subtotals = false, c.includeSubordinates = false;
    c.currency = "USD", c.approval = 2;
    ReadAccountStatementSettings("older", 1, c);
    EXPECT_EQ(c.type, 1);
    // The fields are, in order: type, departments, department mode, page per group, subtotals,
    // subordinates, currency, approval. The approval stays at the 2 set above while the others
    // return to their defaults.
    EXPECT_EQ(AccountStatementSettingsText(c), "1,0000,1,1,1,1,,2") << "defaults, the approval filter kept";

    AccountStatementConditions s;
    s.type = 2, s.departments = "D2", s.departmentMode = 0, s.pagePerGroup = false, s.subtotals = true;
    s.includeSubordinates = false, s.currency = "EUR", s.approval = 1;
    const QString t = AccountStatementSettingsText(s);
    EXPECT_EQ(t, "2,D2,0,0,1,0,EUR,1");
    AccountStatementConditions back;
    ReadAccountStatementSettings(t, 0, back);
    // The text was written with type 2 but is read with 0 passed in, and 0 wins. The other seven
    // fields come back unchanged.
    EXPECT_EQ(AccountStatementSettingsText(back), "0,D2,0,0,1,0,EUR,1") << "the type comes from the frame";

    // Fields that cannot be read keep their defaults; a short text keeps the rest.
    const struct {
        const char* text;
        const char* expect;
    } cases[] = {{"0,D3,x,1,0,1,  USD ,y", "0,D3,1,1,0,1,USD,0"},
                 {"0,,0", "0,0000,0,1,1,1,,0"},
                 {"0,D4,1,0,0,0,,7", "0,D4,1,0,0,0,,2"}};
    // First text: mode x falls back to 1, the currency loses its blanks and approval y becomes 0.
    // Second: the empty department becomes 0000, the mode is read as 0 and the missing fields keep
    // their defaults. Third: approval 7 is out of range and ends as 2.
    for (const auto& k : cases) {
        AccountStatementConditions r;
        ReadAccountStatementSettings(k.text, 0, r);
        EXPECT_EQ(AccountStatementSettingsText(r), k.expect) << k.text;
    }
}

TEST_F(AccountStatementTest, OneDateListsBillsInKindOrderThenTheReceiptWithTheDateOnce) {
    customer("C1", "Acme");
    const QDate d(2026, 11, 10);
    // The LN item is inserted before the SA item of the same day, so the expected order cannot
    // come from the order of insertion.
    add(Item{"A2", "C1", "LN", d, "300"});
    add(Item{"A1", "C1", "SA", d, "200"});
    add(Item{"A0", "C1", "SA", QDate(2026, 10, 1), "1000"});  // before the period
    writeOff("1", "R1", "A1", d, "150");
    writeOff("1", "R0", "A0", QDate(2026, 10, 20), "400");    // lowers the opening
    run(plain());
    const QStringList kinds = column("BIL_ID");
    const int first = rowOf("BIL_NO", "BA1");
    // The row above is read next, so the bill must not be the first row.
    ASSERT_GE(first, 1);
    EXPECT_EQ(val(first - 1, "TYPE"), text(11001)) << "the opening row leads";
    EXPECT_EQ(val(first - 1, "AMTN"), "1000");
    EXPECT_EQ(val(first - 1, "AMTN_RCV"), "400");
    // Opening: 1000 billed before the period less the 400 received on October 20 leaves 600.
    EXPECT_EQ(val(first - 1, "AMTN_SUM"), "600");
    EXPECT_EQ(kinds.mid(first, 3), (QStringList{"SA", "LN", "RT"})) << "SA, then LN, then the receipt";
    EXPECT_FALSE(val(first, "BIL_DD").isEmpty());
    EXPECT_EQ(val(first + 1, "BIL_DD"), "") << "the date is shown once";
    EXPECT_EQ(val(first + 2, "BIL_DD"), "");
    // The running balance goes on from the opening's 600: 600 + 200 = 800, then 800 + 300 = 1100,
    // then 1100 - 150 = 950.
    EXPECT_EQ(val(first, "AMTN_SUM"), "800");
    EXPECT_EQ(val(first + 1, "AMTN_SUM"), "1100");
    EXPECT_EQ(val(first + 2, "AMTN_SUM"), "950");
    // A receipt line shows the receipt's own number, not that of the item it clears.
    EXPECT_EQ(val(first + 2, "BIL_NO"), "R1");
    EXPECT_EQ(val(first + 2, "VOH_NO"), "VR1");
    const int sub = rowOf("BIL_NO", text(11010));
    EXPECT_EQ(val(sub, "AMTN"), "1500") << "the opening's 1000 with the period's 500";
    // The received column also includes the opening: 400 before the period and 150 in it.
    EXPECT_EQ(val(sub, "AMTN_RCV"), "550");
    EXPECT_EQ(val(sub, "AMTN_SUM"), "950");
    // The total carries its label in CUS_SNM, whereas a subtotal carries its label in BIL_NO; each
    // has to be looked up in its own column.
    const int total = rowOf("CUS_SNM", text(10114, "QENAF"));
    EXPECT_EQ(val(total, "AMTN_SUM"), "950");
}

TEST_F(AccountStatementTest, AReturnLineIsNegatedAndLowersTheBalance) {
    customer("C1", "Acme");
    add(Item{"A1", "C1", "SA", QDate(2026, 11, 3), "500"});
    // The item of a return is stored negative, while its bill line below is stored positive. The
    // two views must therefore treat the sign differently to reach the same -105.
    add(Item{"A2", "C1", "SB", QDate(2026, 11, 5), "-105"});
    company().exec(Sql("INSERT INTO MF_PSS (PS_ID, PS_NO, PS_DD, CUS_NO, VOH_NO) VALUES ('SA', 'BA1', ?, 'C1', 'V1'), ('SB', 'BA2', ?, 'C1', 'V2')",
                       {day(QDate(2026, 11, 3)), day(QDate(2026, 11, 5))}));
    // Net and tax add up to the item amounts: 476.19 + 23.81 = 500 for the sale and 100 + 5 = 105
    // for the return.
    company().exec(Sql("INSERT INTO TF_PSS (PS_ID, PS_NO, ITM, PRD_NO, QTY, AMTN_NET, TAX, AMT) VALUES "
                       "('SA', 'BA1', 1, 'P1', 10, 476.19, 23.81, NULL), ('SB', 'BA2', 1, 'P1', 5, 100, 5, NULL)"));
    company().exec(Sql("INSERT INTO PRDT (PRD_NO, NAME, UT) VALUES ('P1', 'Bolt', 'PCS')"));
    run(plain(1));
    const int sb = rowOf("BIL_NO", "BA2");
    // By bill line the stored 100 net and 5 tax are added and negated, and so are the tax and the
    // quantity.
    EXPECT_EQ(val(sb, "AMTN"), "-105");
    EXPECT_EQ(val(sb, "TAX"), "-5");
    EXPECT_EQ(val(sb, "QTY"), "-5");
    EXPECT_EQ(val(sb, "PRD_NAME"), "Bolt");
    EXPECT_EQ(val(sb, "UNIT"), "PCS");
    EXPECT_EQ(val(sb, "VOH_NO"), "V2");
    // The row before is the sale of November 3, so the difference of the two balances is the
    // return alone: 500 - 395 = 105.
    EXPECT_EQ(Decimal::fromString(val(sb - 1, "AMTN_SUM")) - Decimal::fromString(val(sb, "AMTN_SUM")), Decimal::fromString("105"))
        << "lowers the balance by 105";
    // The item view shows the return's stored amount.
    run(plain(0));
    // Already negative in MF_ARP; negating it again here would turn the return into a charge.
    EXPECT_EQ(val(rowOf("BIL_NO", "BA2"), "AMTN"), "-105");
}

TEST_F(AccountStatementTest, ClearingsOfADayComeInKindOrderAndPayablesMirrorTheReceivables) {
    customer("C1", "Acme");
    const QDate d(2026, 11, 12);
    add(Item{"A1", "C1", "SA", d, "900"});
    // All three clearings fall on the item's day, so only the kind can decide their order.
    batch("1", "CL1", "A1", d, "100");
    writeOff("1", "R1", "A1", d, "200");
    offset("2", "P1", "A1", d, "300");
    run(plain());
    const int first = rowOf("BIL_NO", "BA1");
    // The kinds of the clearings come from where they are stored: a batch write-off gives CR, a
    // receipt RT, and an offset with RP_ID 2 gives PT.
    EXPECT_EQ(column("BIL_ID").mid(first, 4), (QStringList{"SA", "CR", "RT", "PT"}));
    EXPECT_EQ(val(first + 3, "TYPE"), text(11002)) << "an offset's own text";
    EXPECT_EQ(val(first + 1, "VOH_NO"), "VB") << "the batch write-off's voucher";
    // 900 - 100 - 200 - 300 = 300.
    EXPECT_EQ(val(first + 3, "AMTN_SUM"), "300");

    // The payable side: a purchase cleared by a payment and offset by a receipt.
    customer("S1", "Supply");
    add(Item{"B1", "S1", "PC", d, "400", "2"});
    writeOff("2", "Q1", "B1", d, "150", "S1");
    // The offset's head names C1 although item B1 belongs to S1. The line still has to appear
    // under S1, because the item decides the party.
    offset("1", "Q2", "B1", d, "50");
    run(plain(), AccountStatementReport::Side::Payable);
    const int pc = rowOf("BIL_NO", "BB1");
    EXPECT_EQ(column("BIL_ID").mid(pc, 3), (QStringList{"PC", "PT", "RT"}));
    // 400 - 150 - 50 = 200; on this side too an item raises the balance and its clearings lower
    // it.
    EXPECT_EQ(val(pc + 2, "AMTN_SUM"), "200");
    EXPECT_EQ(val(rowOf("CUS_SNM", text(10114, "QENAF")), "AMTN_SUM"), "200");
}

TEST_F(AccountStatementTest, GroupsBySalesmanAndAreaSubtotalsPagesAndApproval) {
    customer("C1", "Acme", "N");
    customer("C2", "Beta", "S");
    company().exec(Sql("INSERT INTO AREA (AREA_NO, NAME) VALUES ('N', 'North'), ('S', 'South')"));
    // Salesman S1 has an item with each customer and customer C2 an item with each salesman, so
    // grouping by the wrong one of the two changes the balances.
    add(Item{"A1", "C1", "SA", QDate(2026, 11, 2), "100", "1", "2", "S1"});
    add(Item{"A2", "C2", "SA", QDate(2026, 11, 3), "50", "1", "2", "S1"});
    add(Item{"A3", "C2", "SA", QDate(2026, 11, 4), "70", "1", "2", "S2"});
    // By salesman the customers of one salesman share one running balance.
    run(plain(2));
    // 100 of C1 plus 50 of C2, both sold by S1. The item of S2 then starts a new balance at 70.
    EXPECT_EQ(val(rowOf("BIL_NO", "BA2"), "AMTN_SUM"), "150");
    EXPECT_EQ(val(rowOf("BIL_NO", "BA3"), "AMTN_SUM"), "70");
    // By area, only the chosen area.
    AccountStatementConditions a = plain(3);
    // For type 3 the codes are area numbers. S leaves only C2, whose two bills are the ones
    // counted below.
    a.codes = "S";
    run(a);
    EXPECT_EQ(column("BIL_NO").filter("BA").size(), 2);
    EXPECT_EQ(val(rowOf("BIL_NO", text(11010)), "AREA_NAME"), "South");
    // A page per customer: heads instead of the grand total; without subtotals no heads.
    AccountStatementConditions p = plain(0);
    p.pagePerGroup = true;
    run(p);
    // One head for each of the two customers.
    EXPECT_EQ(report_->frame().groupHeadTable().recordCount(), 2);
    EXPECT_TRUE(column("CUS_SNM").filter(text(10114, "QENAF")).isEmpty());
    EXPECT_EQ(val(rowOf("BIL_NO", "BA1"), "GROUP"), "C1");
    p.subtotals = false;
    run(p);
    EXPECT_EQ(report_->frame().groupHeadTable().recordCount(), 0);
    // Unapproved only: no items, only unapproved clearings (none here): the empty total.
    AccountStatementConditions u = plain(0);
    u.approval = 2;
    run(u);
    // The total row remains even when nothing was found, with a balance of 0 rather than an empty
    // cell.
    ASSERT_EQ(table().recordCount(), 1);
    EXPECT_EQ(val(0, "AMTN_SUM"), "0");
}

TEST_F(AccountStatementTest, TheCurrencyFilterHoldsInEveryPart) {
    customer("C1", "Acme");
    // 100 in the company's currency and 14 in dollars, dated before the period; A2 of the same day
    // has no currency and must stay out of the opening.
    add(Item{"A1", "C1", "SA", QDate(2026, 10, 2), "100", "1", "2", {}, "USD", "14"});
    add(Item{"A2", "C1", "SA", QDate(2026, 10, 2), "900"});
    add(Item{"A3", "C1", "SA", QDate(2026, 11, 2), "70", "1", "2", {}, "USD", "10"});
    add(Item{"A4", "C1", "SA", QDate(2026, 11, 2), "500"});
    writeOff("1", "R1", "A1", QDate(2026, 10, 9), "20");
    writeOff("1", "R2", "A2", QDate(2026, 10, 9), "300");
    writeOff("1", "R3", "A4", QDate(2026, 11, 9), "100");
    AccountStatementConditions c = plain();
    c.currency = "USD";
    run(c);
    // 100 - 20 = 80. R2 clears A2, which has no currency, so its 300 must not be taken off.
    EXPECT_EQ(val(rowOf("TYPE", text(11001)), "AMTN_SUM"), "80") << "only the dollar item and its clearing";
    EXPECT_EQ(val(rowOf("TYPE", text(11001)), "CUR_ID"), "USD");
    // The receipt lines carry no currency of their own here; R3 is left out because its item A4 is
    // no dollar item.
    EXPECT_EQ(column("BIL_NO").filter("R3").size(), 0);
    // The dollar balance is kept apart from the other one. The write-offs are stored without a
    // foreign amount, so R1 leaves the opening's 14 as it is.
    EXPECT_EQ(val(rowOf("BIL_NO", "BA3"), "AMT_SUM"), "24") << "the opening's 14 dollars and the bill's 10";
    EXPECT_EQ(val(rowOf("CUS_SNM", text(10114, "QENAF")), "AMTN_SUM"), "150");
}

// A receipt, offset or batch line whose opening flag is empty (empty text or NULL) is one of the
// item of its side and number: it is listed and counted with that item's salesman and currency.
TEST_F(AccountStatementTest, ALineWithAnEmptyOpeningFlagBelongsToTheItemOfItsSideAndNumber) {
    customer("C1", "Acme");
    add(Item{"A1", "C1", "SA", QDate(2026, 10, 2), "100", "1", "2", "S1", "USD", "14"});
    add(Item{"A2", "C1", "SA", QDate(2026, 11, 2), "70", "1", "2", "S1", "USD", "10"});
    // Without the side in the match, a line for A2 could pick up this item's salesman S9 and its
    // missing currency.
    add(Item{"A2", "C1", "PC", QDate(2026, 11, 2), "500", "2", "2", "S9"});  // the same number, payable
    writeOff("1", "R1", "A1", QDate(2026, 10, 9), "20", "C1", "");
    writeOff("1", "R2", "A2", QDate(2026, 11, 9), "30", "C1", "");
    offset("2", "P1", "A2", QDate(2026, 11, 10), "5");
    batch("1", "K1", "A2", QDate(2026, 11, 11), "4");
    // The helpers store the flag 2, so it is emptied afterwards: NULL for the offset and empty
    // text for the batch line. The receipt lines got empty text when they were written.
    company().exec(Sql("UPDATE TF_QEN2 SET OPN_ID = NULL"));
    company().exec(Sql("UPDATE TF_CLS SET ARP_OPN_ID = ''"));
    AccountStatementConditions bySalesman = plain(2);
    bySalesman.codes = "S1";
    AccountStatementConditions byCurrency = plain(0);
    byCurrency.currency = "USD";
    // The two filters reach the item in different ways, by its salesman and by its currency; a
    // line not matched to its item would drop out of either run.
    for (const AccountStatementConditions& c : {bySalesman, byCurrency}) {
        SCOPED_TRACE(c.type);
        run(c);
        // The anchors make the pattern match these whole numbers only, so each of the three lines
        // must appear exactly once.
        EXPECT_EQ(column("BIL_NO").filter(QRegularExpression("^(R2|P1|K1)$")).size(), 3) << column("BIL_NO").join(' ').toStdString();
        EXPECT_EQ(val(rowOf("BIL_NO", "R2"), "SAL_NO"), "S1");
        // Opening 100 - 20 = 80, then 80 + 70 - 30 - 5 - 4 = 111.
        EXPECT_EQ(val(rowOf("BIL_NO", text(11010)), "AMTN_SUM"), "111") << "80 brought in, 70 billed, 39 received";
    }
}

TEST_F(AccountStatementTest, ACellOpensItsBillItsVoucherOrNothing) {
    customer("C1", "Acme");
    add(Item{"A1", "C1", "SA", QDate(2026, 11, 2), "100"});
    writeOff("1", "R1", "A1", QDate(2026, 11, 3), "40");
    run(plain());
    const int sa = rowOf("BIL_NO", "BA1"), rt = rowOf("BIL_NO", "R1"), sub = rowOf("BIL_NO", text(11010));
    EXPECT_EQ(report_->drillAt(sa, "BIL_NO").kind, "SA");
    EXPECT_EQ(report_->drillAt(sa, "BIL_NO").number, "BA1");
    // The field name is given in lower case on purpose: the lookup does not depend on case.
    EXPECT_EQ(report_->drillAt(rt, "bil_no").kind, "RT");
    EXPECT_EQ(report_->drillAt(rt, "VOH_NO").number, "VR1");
    // Only the item was stored, without a bill head to take a voucher number from.
    EXPECT_TRUE(report_->drillAt(sa, "VOH_NO").isEmpty()) << "no voucher, nothing to open";
    // The subtotal's label sits in BIL_NO, so text in the cell alone must not be enough to open a
    // bill.
    EXPECT_TRUE(report_->drillAt(sub, "BIL_NO").isEmpty()) << "a subtotal has no bill kind";
    EXPECT_TRUE(report_->drillAt(sa, "AMTN").isEmpty());
}

TEST_F(AccountStatementTest, TheClosingBalancesAgreeWithAnIndependentQuery) {
    // Customers with items before and in the period, cleared before, in and after it.
    for (int k = 1; k <= 4; ++k) customer(QStringLiteral("C%1").arg(k), QStringLiteral("Cust%1").arg(k));
    // Counts on across the customers, giving the items A1 to A24. The numbers must be unique
    // because the query below joins the receipt lines by item number alone.
    int n = 0;
    for (int k = 1; k <= 4; ++k)
        for (int m = 0; m < 6; ++m) {
            const QString no = QStringLiteral("A%1").arg(++n);
            // m picks the month: 0 and 4 give September, 1 and 5 October, 2 November and 3
            // December. The day is 5 + k, so customer C1's fall on the 6th.
            const QDate bil(2026, 9 + (m % 4), 5 + k);
            const QString kind = m % 3 == 0 ? "LN" : m % 3 == 1 ? "SA" : "ER";
            const QString cus = QStringLiteral("C%1").arg(k);
            // The item with m = 5 is flagged as an opening item and gets no clearing at all; its
            // October date does not matter to the query below.
            add(Item{no, cus, kind, bil, QString::number(100 * k + 7 * m), "1", m == 5 ? "1" : "2"});
            // Every item and clearing is also posted to the stored balances, which the second
            // comparison reads. Leaving one out would break that comparison, not the first.
            post(cus, "AMTN_ARP", bil, QString::number(100 * k + 7 * m));
            // Write-offs, offsets and batch write-offs before, in and after the period.
            const auto cleared = [&](const QString& amtn) { post(cus, "AMTN_CLS", bil, amtn); };
            // The items with an even m get a receipt 12 days later. For k = 1 and m = 4 the item
            // is 128, and 14 is received, 9 offset and 7 written off by batch.
            if (m % 2 == 0) {
                writeOff("1", "R" + no, no, bil.addDays(12), QString::number(10 * k + m), cus);
                cleared(QString::number(10 * k + m));
            }
            // Thirty days move the clearing into another month: for C1 the October item is offset
            // on November 5, so it was open at the start of the period.
            if (m == 1 || m == 4) {
                offset("2", "P" + no, no, bil.addDays(30), QString::number(5 * k + m));
                cleared(QString::number(5 * k + m));
            }
            // The December item (m = 3) is cleared ten days later, still in December. Item and
            // clearing both lie after the first period and must stay out of its closing balance.
            if (m != 1 && m != 5) {
                batch("1", "K" + no, no, bil.addDays(10), QString::number(3 * k + m));
                cleared(QString::number(3 * k + m));
            }
        }
    run(plain());
    // Compares each customer's subtotal with the expected balance and the total row with their
    // sum. An ASSERT in here leaves only the lambda; the test goes on after it.
    const auto checkClosing = [&](const QMap<QString, Decimal>& expected, const char* against) {
        Decimal all;
        for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
            int sub = -1;
            // Both the label and the customer must match, since each customer has a subtotal with
            // the same label.
            for (int r = 0; r < table().recordCount(); ++r)
                if (val(r, "BIL_NO") == text(11010) && val(r, "CUS_UP") == it.key()) sub = r;
            ASSERT_GE(sub, 0) << it.key().toStdString();
            EXPECT_EQ(Decimal::fromString(val(sub, "AMTN_SUM")), it.value()) << it.key().toStdString() << " against " << against;
            all += it.value();
        }
        EXPECT_EQ(Decimal::fromString(val(rowOf("CUS_SNM", text(10114, "QENAF")), "AMTN_SUM")), all) << against;
    };
    // The day after the period, used with "less than", so that November 30 is included.
    const QDate end(2026, 12, 1);
    QMap<QString, Decimal> expected;
    MQuery q(ctx().orvDataName());
    const Dialect d = ctx().dialect();
    // Works from the items outwards, taking the three kinds of clearings by subquery, without
    // using the report's code. Items flagged as opening items count whatever their date; the
    // others only when dated before the end.
    q.setSql(Sql(QStringLiteral("SELECT A.CUS_NO, A.AMTN, "
                                "(SELECT %1 FROM TC_QEN L WHERE L.ARP_NO = A.ARP_NO AND L.RP_DD < ?) AS C, "
                                "(SELECT %2 FROM TF_QEN2 O WHERE O.RP_ID = '2' AND O.OPN_ID = A.OPN_ID AND O.ARP_NO = A.ARP_NO "
                                "AND O.RP_DD < ?) AS F, "
                                "(SELECT %3 FROM TF_CLS K WHERE K.ARP_ID = '1' AND K.ARP_OPN_ID = A.OPN_ID AND K.ARP_NO = A.ARP_NO "
                                "AND K.CLS_DD < ?) AS K "
                                "FROM MF_ARP A WHERE A.ARP_ID = '1' AND (A.OPN_ID = '1' OR A.BIL_DD < ?)")
                     .arg(d.sum("L.AMTN_CLS"), d.sum("O.AMTN_CLS"), d.sum("K.AMTN_CLS")),
                 {day(end), day(end), day(end), day(end)}));
    for (const char* f : {"AMTN", "C", "F", "K"}) q.setFieldType(f, FieldType::Decimal);
    q.forEachRow([&](const DataSet& r) {
        // Item amount less receipts, offsets and batch write-offs, added up per customer.
        expected[r.value(0).toString()] += Decimal::fromVariant(r.value(1)) - Decimal::fromVariant(r.value(2)) -
                                           Decimal::fromVariant(r.value(3)) - Decimal::fromVariant(r.value(4));
    });
    checkClosing(expected, "the items and their clearings");

    // Over a period that ends after every movement the closing balances are the stored balances.
    AccountStatementConditions wide = plain();
    // The last movement is the batch write-off of December 19 for C4. The stored balances know
    // only the item's month and not the clearing's date, so they can be compared only once the
    // period covers every clearing.
    wide.periodTo = QStringLiteral("2027/01/31");
    run(wide);
    QMap<QString, Decimal> stored;
    MQuery b(ctx().orvDataName());
    b.setSql(Sql("SELECT CUS_NO, AMTN_ARP, AMTN_CLS FROM SARP WHERE ARP_ID = '1'"));
    b.setFieldType("AMTN_ARP", FieldType::Decimal);
    b.setFieldType("AMTN_CLS", FieldType::Decimal);
    b.forEachRow([&](const DataSet& r) {
        // Added up, since a customer can have several rows, one for each month posted.
        stored[r.value(0).toString()] += Decimal::fromVariant(r.value(1)) - Decimal::fromVariant(r.value(2));
    });
    checkClosing(stored, "SARP");

    // The spreadsheet carries the same rows.
    const test::ScopedProgramRights rights([](const QString&) { return QStringLiteral("YYYYYYYY"); });
    QTemporaryDir dir;
    const QString path = dir.filePath("movements.xlsx");
    ASSERT_TRUE(report_->frame().exportXlsx(path)) << report_->frame().lastError().toStdString();
    const test::ZipEntries zip(path);
    ASSERT_TRUE(zip.ok());
    // An xlsx file is a zip archive and its texts are usually kept in this entry, so finding the
    // subtotal label there shows that the report's own rows were exported.
    EXPECT_TRUE(QString::fromUtf8(zip.read("xl/sharedStrings.xml")).contains(text(11010)));
}

TEST_F(AccountStatementTest, ADateThatCannotBeReadIsRefused) {
    AccountStatementConditions c = plain();
    c.periodFrom = "2026/13/45";
    // Built by hand instead of with run(), which expects the report to succeed.
    report_ = std::make_unique<AccountStatementReport>(ctx(), AccountStatementReport::Side::Receivable);
    report_->show();
    report_->conditions = c;
    // Must exist before the run so that it receives the message the report shows.
    ScriptedPrompter prompts;
    EXPECT_NE(report_->frame().runReport(), TFunctionButtons::RunResult::Done);
    ASSERT_EQ(prompts.shown.size(), 1);
    EXPECT_EQ(prompts.shown[0], text(19001).arg("2026/13/45"));
    // The refusal comes before any row is written, not even an empty total.
    EXPECT_EQ(table().recordCount(), 0);
}

TEST_F(AccountStatementTest, TheUsersVisibilityHoldsInEveryPartAndEveryType) {
    customer("C1", "Acme");
    const QString me = ctx().record.UserName;
    const struct {
        const char* no;
        QDate date;
        const char* amtn;
        bool mine;
    } bills[] = {{"A0", QDate(2026, 10, 2), "1000", false}, {"A9", QDate(2026, 10, 3), "300", true},
                 {"A1", QDate(2026, 11, 2), "200", true},   {"A2", QDate(2026, 11, 3), "50", false}};
    // Each bill gets a head with its maker and one line whose amount equals the item's, so the
    // view by bill line adds up to the same figures as the view by item.
    for (const auto& b : bills) {
        add(Item{b.no, "C1", "SA", b.date, b.amtn});
        const QString bilNo = QStringLiteral("B") + b.no;
        company().exec(Sql("INSERT INTO MF_PSS (PS_ID, PS_NO, PS_DD, CUS_NO, USR) VALUES ('SA', ?, ?, 'C1', ?)",
                           {bilNo, day(b.date), b.mine ? me : QStringLiteral("OTHER")}));
        company().exec(Sql("INSERT INTO TF_PSS (PS_ID, PS_NO, ITM, PRD_NO, QTY, AMTN_NET, TAX) VALUES ('SA', ?, 1, 'P1', 1, ?, 0)",
                           {bilNo, money(b.amtn)}));
    }
    // An opening item has no source bill; it is cleared before and in the period.
    add(Item{"O1", "C1", "", QDate(2026, 1, 1), "400", "1", "1"});
    writeOff("1", "R1", "A9", QDate(2026, 10, 20), "100");
    writeOff("1", "R4", "O1", QDate(2026, 10, 21), "150", "C1", "1");
    writeOff("1", "R2", "A1", QDate(2026, 11, 20), "20");
    writeOff("1", "R3", "A0", QDate(2026, 11, 21), "500");
    writeOff("1", "R5", "O1", QDate(2026, 11, 22), "30", "C1", "1");
    // The receipts get a maker too: R3 is someone else's, the others are the user's own.
    company().exec(Sql("UPDATE TF_QEN SET USR = CASE WHEN RP_NO = 'R3' THEN 'OTHER' ELSE ? END", {me}));
    // The balance brought in is the whole one, as the ledgers show it (1000 + 300 + 400 - 100 - 150),
    // whoever made the bills; the period shows only the user's own bills and clearings.
    const struct {
        // The frame's Tag decides what is visible: with 0 the bills of other users are listed too,
        // with 2 only the user's own.
        int tag;
        const char* closing;
        bool others;
    } modes[] = {{0, "1150", true}, {2, "1600", false}};
    for (const auto& m : modes)
        for (int type : {0, 1, 2, 3}) {
            // The Tag has to be on the frame before the report runs, which run() leaves no room
            // for.
            report_ = std::make_unique<AccountStatementReport>(ctx(), AccountStatementReport::Side::Receivable);
            report_->show();
            report_->frame().Tag = m.tag;
            report_->conditions = plain(type);
            ASSERT_EQ(report_->frame().runReport(), TFunctionButtons::RunResult::Done) << report_->frame().lastError().toStdString();
            const std::string where = "mode " + std::to_string(m.tag) + ", type " + std::to_string(type);
            // The same in both modes, although the 1000 of A0 was billed by another user.
            EXPECT_EQ(val(rowOf("TYPE", text(11001)), "AMTN_SUM"), "1450") << where;
            EXPECT_EQ(column("BIL_NO").filter("BA2").isEmpty(), !m.others) << where;
            EXPECT_EQ(column("BIL_NO").filter("R3").isEmpty(), !m.others) << where;
            EXPECT_EQ(column("BIL_NO").filter("R5").size(), 1) << where << ": the opening item's own clearing";
            // Tag 0: 1450 + 200 + 50 - 20 - 500 - 30 = 1150. Tag 2 leaves out BA2 and R3: 1450 +
            // 200 - 20 - 30 = 1600.
            EXPECT_EQ(val(rowOf("BIL_NO", text(11010)), "AMTN_SUM"), m.closing) << where;
        }
}

TEST_F(AccountStatementTest, MembersAreListedUnderTheirHeadExceptBySalesman) {
    customer("H1", "Head");
    customer("M1", "Member");
    // Makes M1 a member of H1.
    company().exec(Sql("INSERT INTO CUST_CHK (CUST_UP, CUST_DW) VALUES ('H1', 'M1')"));
    add(Item{"A0", "M1", "SA", QDate(2026, 10, 5), "60"});
    add(Item{"A1", "H1", "SA", QDate(2026, 11, 2), "100", "1", "2", "S1"});
    add(Item{"A2", "M1", "SA", QDate(2026, 11, 3), "40", "1", "2", "S1"});
    AccountStatementConditions c = plain(0);
    c.includeSubordinates = true;
    // The range names only the head; the member has to come in through it although M1 lies outside
    // the range.
    c.customerFrom = c.customerTo = "H1";
    run(c);
    const int member = rowOf("BIL_NO", "BA2");
    EXPECT_EQ(val(member, "CUS_UP"), "H1");
    EXPECT_EQ(val(member, "CUS_DW"), "M1");
    EXPECT_EQ(val(member, "CUS_DW_SNM"), "Member");
    EXPECT_EQ(val(rowOf("TYPE", text(11001)), "AMTN_SUM"), "60") << "the member's opening under its head";
    // 60 brought in by the member, 100 billed to the head and 40 to the member, in one running
    // balance.
    EXPECT_EQ(val(rowOf("BIL_NO", text(11010)), "AMTN_SUM"), "200");
    EXPECT_EQ(column("BIL_NO").filter(text(11010)).size(), 1) << "one group";

    // The subordinate's name is the third column of both views by customer.
    for (int type : {0, 1}) {
        // c still asks for members under their heads, on which the subordinate's column depends.
        c.type = type;
        run(c);
        EXPECT_EQ(report_->frame().columnOrder().mid(0, 3), (QStringList{"CUS_SNM", "BIL_DD", "CUS_DW_SNM"})) << type;
    }

    AccountStatementConditions s = plain(2);
    s.includeSubordinates = true;
    run(s);
    EXPECT_EQ(val(rowOf("BIL_NO", "BA2"), "CUS_UP"), "M1") << "by salesman rows keep their own customer";
    // 100 + 40 = 140 for salesman S1. The opening of 60 has no salesman and so belongs to another
    // group.
    EXPECT_EQ(val(rowOf("BIL_NO", "BA2"), "AMTN_SUM"), "140");
}

TEST_F(AccountStatementTest, TheLinesOfEveryBillFamilyWithTheirSigns) {
    customer("C1", "Acme");
    const QDate d(2026, 11, 6);
    add(Item{"A1", "C1", "LN", d, "210"});
    add(Item{"A2", "C1", "LZ", d, "33"});
    add(Item{"A3", "C1", "ER", d, "80"});
    // An expense item refers to one line of its bill, and add() does not fill that column.
    company().exec(Sql("UPDATE MF_ARP SET BIL_ITM = 1 WHERE ARP_NO = 'A3'"));
    // Each family keeps its lines in its own table with its own column names; here the rent net of
    // 200 and its tax of 10 make up the item's 210.
    company().exec(Sql("INSERT INTO TF_BLN (BL_ID, BL_NO, ITM, PRD_NO, QTY, UP, AMTN_RNT_NET, TAX_RNT) VALUES ('LN', 'BA1', 1, 'P1', 2, 100, 200, 10)"));
    company().exec(Sql("INSERT INTO TF_LZ (LZ_NO, ITM, CK_NO, AMTN_NET, TAX) VALUES ('BA2', 1, 'CK9', 30, 3)"));
    company().exec(Sql("INSERT INTO MF_LZ (LZ_NO, LZ_DD, CUS_NO, VOH_NO, REM) VALUES ('BA2', ?, 'C1', 'VL', 'lz head')", {day(d)}));
    company().exec(Sql("INSERT INTO TF_EXP (EP_ID, EP_NO, ITM, IDX_NO, CUS_NO, AMTN_NET, TAX) VALUES ('ER', 'BA3', 1, 'I1', 'C1', 80, 0)"));
    company().exec(Sql("INSERT INTO INDX (IDX_NO, NAME) VALUES ('I1', 'Rent')"));
    run(plain(1));
    const int ln = rowOf("BIL_NO", "BA1"), lz = rowOf("BIL_NO", "BA2"), er = rowOf("BIL_NO", "BA3");
    EXPECT_EQ(val(ln, "AMTN"), "210");
    EXPECT_EQ(val(ln, "QTY"), "2") << "a loan line keeps its sign";
    EXPECT_EQ(val(lz, "AMTN"), "33");
    EXPECT_EQ(val(lz, "CK_NO"), "CK9");
    // The LZ line has no remark of its own; the one shown is from the bill's head.
    EXPECT_EQ(val(lz, "REM"), "lz head");
    EXPECT_EQ(report_->drillAt(lz, "CK_NO").kind, "CK");
    // An expense line has no product, so its IDX_NO is shown in the product column and the name is
    // taken from INDX.
    EXPECT_EQ(val(er, "PRD_NO"), "I1");
    EXPECT_EQ(val(er, "PRD_NAME"), "Rent");
    // 210 + 33 + 80 = 323.
    EXPECT_EQ(val(rowOf("BIL_NO", text(11010)), "AMTN_SUM"), "323");

    // The payable side: a TC line is negated, a TB line is not.
    customer("S1", "Supply");
    add(Item{"B1", "S1", "TC", d, "-55", "2"});
    add(Item{"B2", "S1", "TB", d, "70", "2"});
    // Stored positive like the other lines: 50 + 5 is shown as -55 and the quantity 2 as -2.
    company().exec(Sql("INSERT INTO TF_TC (TC_NO, ITM, PRD_NO, QTY, AMTN_NET, TAX) VALUES ('BB1', 1, 'P1', 2, 50, 5)"));
    company().exec(Sql("INSERT INTO TF_TB (TB_NO, ITM, PRD_NO, QTY, AMTN_NET, TAX) VALUES ('BB2', 1, 'P1', 1, 70, 0)"));
    run(plain(1), AccountStatementReport::Side::Payable);
    const int tb = rowOf("BIL_NO", "BB2"), tc = rowOf("BIL_NO", "BB1");
    EXPECT_EQ(val(tc, "AMTN"), "-55");
    EXPECT_EQ(val(tc, "QTY"), "-2");
    EXPECT_EQ(val(tb, "AMTN"), "70");
    EXPECT_LT(tb, tc) << "TB before TC on one day";
    // TB comes first with 70, then TC takes off 55, although TC was inserted first.
    EXPECT_EQ(val(tc, "AMTN_SUM"), "15");
}

namespace {
// Reports a cancellation from the first time it is asked, so the run is stopped without depending
// on timing.
class CancelAtOnce : public ProgressSink {
public:
    void setMaximum(int) override {}
    void setPosition(int) override {}
    void setText(const QString&) override {}
    bool cancelled() const override { return true; }
};
}  // namespace

TEST_F(AccountStatementTest, ACancelledRunShowsNothingAFailedOneIsShownAndMarked) {
    customer("C1", "Acme");
    add(Item{"A1", "C1", "SA", QDate(2026, 11, 2), "100"});
    // A complete run first, so that there are rows the cancelled run has to clear away.
    run(plain());
    ASSERT_GT(table().recordCount(), 0);
    CancelAtOnce cancel;
    report_->frame().setProgress(&cancel);
    EXPECT_EQ(report_->frame().runReport(), TFunctionButtons::RunResult::Cancelled);
    EXPECT_EQ(table().recordCount(), 0) << "no part of a stopped run, and no total, is shown";
    // Taken off before the next run, which would otherwise be cancelled as well, and before the
    // local sink goes out of scope while report_ still lives.
    report_->frame().setProgress(nullptr);

    ScriptedPrompter prompts;
    // The report reads the batch write-offs from this table, so the next run fails on a database
    // error.
    company().exec(Sql("DROP TABLE TF_CLS"));
    EXPECT_EQ(report_->frame().runReport(), TFunctionButtons::RunResult::Failed);
    EXPECT_TRUE(report_->frame().incomplete());
    EXPECT_EQ(prompts.shown.size(), 1) << "the error is shown";
}

// A run that shows its first rows: they are the whole result's first rows (running balances and
// subtotals of whole groups alike), nothing of a group it cut off and no total; the rest follows.
TEST_F(AccountStatementTest, TheFirstRowsAreTheWholeResultsFirstRows) {
    for (const auto& [no, snm, area] : {std::tuple{"A1", "Alpha", "N"}, std::tuple{"B1", "Beta", "S"}, std::tuple{"C1", "Gamma", "N"},
                                        std::tuple{"D1", "Delta", "S"}, std::tuple{"Z9", "Zeta", "S"}})
        customer(no, snm, area);
    company().exec(Sql("INSERT INTO AREA (AREA_NO, NAME) VALUES ('N', 'North'), ('S', 'South')"));
    // Z9 is a member of A1: with members under their heads its rows come in A1's group.
    company().exec(Sql("INSERT INTO CUST_CHK (CUST_UP, CUST_DW) VALUES ('A1', 'Z9')"));
    // The items mix openings, missing salesmen, both salesmen and both areas, so that every type
    // below has several groups and the cut falls between or inside them.
    add(Item{"I01", "A1", "SA", QDate(2026, 10, 10), "100"});
    add(Item{"I02", "A1", "SA", QDate(2026, 11, 3), "50", "1", "2", "S1"});
    add(Item{"I03", "A1", "SA", QDate(2026, 11, 5), "30", "1", "2", "S2"});
    add(Item{"I04", "Z9", "SA", QDate(2026, 11, 4), "20", "1", "2", "S1"});
    add(Item{"I05", "B1", "SA", QDate(2026, 10, 1), "70"});
    add(Item{"I06", "B1", "SA", QDate(2026, 11, 2), "40", "1", "2", "S2"});
    add(Item{"I07", "B1", "SA", QDate(2026, 11, 9), "10", "1", "2", "S1"});
    add(Item{"I08", "C1", "SA", QDate(2026, 11, 6), "60", "1", "2", "S1"});
    add(Item{"I09", "D1", "SA", QDate(2026, 10, 7), "5"});
    add(Item{"I10", "D1", "SA", QDate(2026, 11, 7), "15", "1", "2", "S2"});
    writeOff("1", "R1", "I02", QDate(2026, 11, 10), "20", "A1");
    writeOff("1", "R2", "I05", QDate(2026, 10, 20), "30", "B1");
    writeOff("1", "R3", "I08", QDate(2026, 11, 8), "25", "C1");
    writeOff("1", "R4", "I04", QDate(2026, 11, 12), "5", "Z9");
    // A line of no item is its own party's; one of another party's item that party's.
    writeOff("1", "R5", "GONE", QDate(2026, 11, 15), "7", "A1");
    // Receipt of A1 for an item of B1: it must be listed with B1, in the first part as well as in
    // the whole.
    writeOff("1", "R6", "I06", QDate(2026, 11, 16), "4", "A1");
    writeOff("1", "R8", "I10", QDate(2026, 11, 17), "2", "D1", "");  // its opening flag empty
    // Unapproved receipts of two customers, for the run of unapproved clearings only.
    for (const auto& [rp, arp, cus] : {std::tuple{"U1", "I03", "A1"}, std::tuple{"U2", "I10", "D1"}, std::tuple{"U3", "GONE", "A1"}}) {
        // No CHK_MAN is given, which makes these receipts unapproved. U3 has no item either, so it
        // can be placed only by its own customer.
        company().exec(Sql("INSERT INTO TF_QEN (RP_ID, RP_NO, ITM, RP_DD, CUS_NO) VALUES ('1', ?, 1, ?, ?)", {rp, day(QDate(2026, 11, 20)), cus}));
        company().exec(Sql("INSERT INTO TC_QEN (RP_ID, RP_NO, ITM, ITM2, ARP_NO, ARP_OPN_ID, CUS_NO, RP_DD, AMTN_CLS) "
                           "VALUES ('1', ?, 1, 1, ?, '2', ?, ?, ?)",
                           {rp, arp, cus, day(QDate(2026, 11, 20)), money("3")}));
    }
    // Takes every field of every row, with NULL written as <null>. Unlike val() it therefore tells
    // NULL from empty text, and the two results must agree in that too.
    const auto rows = [&](AccountStatementReport& r) {
        QVector<QStringList> out;
        MMemTable& t = r.frame().mainTable();
        for (int i = 0; i < t.recordCount(); ++i) {
            QStringList row;
            for (int f = 0; f < t.fieldDefs().size(); ++f) {
                const QVariant v = t.rowValue(i, f);
                row << (v.isNull() ? QStringLiteral("<null>")
                        : t.fieldDefs()[f].type == FieldType::Decimal ? Decimal::fromVariant(v).toString()
                                                                       : v.toString());
            }
            out << row;
        }
        return out;
    };
    const QString total = text(10114, "QENAF");
    const struct {
        // firstRows is smaller than every whole result here, so a run stops early; approval 2
        // covers the run that lists clearings without items.
        int type, firstRows, approval;
        bool subordinates;
    } cases[] = {{0, 2, 0, false}, {0, 3, 0, true}, {0, 3, 2, false}, {1, 2, 0, true}, {2, 3, 0, false}, {3, 2, 0, true}};
    for (const auto& k : cases) {
        SCOPED_TRACE(testing::Message() << "type " << k.type << ", first rows " << k.firstRows << ", approval " << k.approval
                                        << ", members under heads " << k.subordinates);
        AccountStatementConditions c = plain(k.type);
        c.includeSubordinates = k.subordinates;
        c.approval = k.approval;
        AccountStatementReport whole(ctx(), AccountStatementReport::Side::Receivable);
        whole.show();
        whole.conditions = c;
        // The reference: with 0 the report is built in one go and has nothing left to fetch.
        whole.frame().FirstRows = 0;
        ASSERT_EQ(whole.frame().runReport(), TFunctionButtons::RunResult::Done);
        EXPECT_FALSE(whole.frame().hasMoreRows());
        const QVector<QStringList> all = rows(whole);

        AccountStatementReport first(ctx(), AccountStatementReport::Side::Receivable);
        first.show();
        first.conditions = c;
        first.frame().FirstRows = k.firstRows;
        ASSERT_EQ(first.frame().runReport(), TFunctionButtons::RunResult::Done);
        EXPECT_TRUE(first.frame().hasMoreRows());
        const QVector<QStringList> head = rows(first);
        // Must be strictly shorter, or the comparison below would prove nothing about a cut. The
        // exact length is not checked against firstRows.
        ASSERT_LT(head.size(), all.size());
        EXPECT_EQ(head, all.mid(0, head.size()));
        // The total's label stands in the column of the group's name, which changes with the type:
        // salesman for 2, area for 3, otherwise customer.
        const int label = first.frame().mainTable().fieldIndex(k.type == 2 ? "SALM" : k.type == 3 ? "AREA_NAME" : "CUS_SNM");
        for (int i = 0; i < first.frame().mainTable().recordCount(); ++i)
            EXPECT_NE(first.frame().mainTable().rowValue(i, label).toString(), total) << "no total in row " << i;

        ASSERT_TRUE(first.frame().completeResult());
        EXPECT_FALSE(first.frame().hasMoreRows());
        // Completing fills the same table up to the whole result, without repeating or losing rows
        // where the first part ended.
        EXPECT_EQ(rows(first), all);
    }
}

// An item whose opening flag is empty is no opening item: dated before the period or undated it
// adds nothing to the opening balance, on either side.
TEST_F(AccountStatementTest, AnItemWithoutOpeningFlagAddsNothingToTheOpening) {
    customer("C1", "Acme");
    for (const auto side : {AccountStatementReport::Side::Receivable, AccountStatementReport::Side::Payable}) {
        // Both the side stored with the item and a suffix to its number: both rounds share one
        // database, so A01 and A02 keep them apart.
        const QString s = side == AccountStatementReport::Side::Receivable ? "1" : "2";
        SCOPED_TRACE(s.toStdString());
        add(Item{"A0" + s, "C1", "SA", QDate(2026, 10, 1), "1000", s});
        // The empty flag is passed explicitly because the default would be 2. X1 is dated before
        // the period, while X2 has no date at all.
        add(Item{"X1" + s, "C1", "SA", QDate(2026, 10, 10), "70", s, ""});
        add(Item{"X2" + s, "C1", "SA", QDate(), "9", s, ""});
        run(plain(), side);
        const int opening = rowOf("TYPE", text(11001));
        // The payable side's opening row shows only its balance.
        EXPECT_EQ(val(opening, "AMTN"), side == AccountStatementReport::Side::Receivable ? "1000" : "");
        // Only A0 counts. With X1 the balance would be 1070, with X2 1009 and with both 1079.
        EXPECT_EQ(val(opening, "AMTN_SUM"), "1000");
        EXPECT_EQ(val(rowOf("CUS_SNM", text(10114, "QENAF")), "AMTN_SUM"), "1000");
    }
}
