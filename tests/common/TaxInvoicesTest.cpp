// Tax invoices of a bill: where an invoice is kept, the parties by side, periods, tax kinds,
// categories, numbers from the books, void and delete, and the bill's work set.
#include <gtest/gtest.h>

#include "Language.h"
#include "Prompt.h"
#include "common/TaxInvoices.h"
#include "TestCompany.h"

using namespace qen;

namespace {
// An odd month, so two-month periods and monthly periods give different results: 202402 against
// 202401.
const QDate kJan(2024, 1, 15);
// Expected messages come from the same language resources as the shown ones, so the checks do not
// depend on their wording.
QString inv(int number) { return LoadFormResourceStr("INV_NO", number); }
}  // namespace

// Tests open a record in one editor, act on it as the window would and look at three places: the
// row being edited, the bill's work set and the INV_NO table. Which of the last two a confirm
// writes to depends on the bill and on whether the number is already stored.
class TaxInvoicesTest : public test::CompanyTest {
protected:
    void SetUp() override {
        CompanyTest::SetUp();
        ctx().record.CompUniNo = "11111111";
        ctx().record.CompName = "Own Company";
        // With "1" two months share a declaration period, named after the even month.
        ctx().record.InvoicePeriod = "1";
        ctx().record.TaxRate = Decimal(5);
        // No decimals in amounts, so a split of 1000 gives the whole numbers 952 and 48.
        ctx().record.AmtPoint = 0;
        // C1 has no invoice title of its own and appears under its name, while S1's separate title
        // takes the place of its name.
        cust("C1", "1", "22222222", "Buyer Ltd", "");
        cust("S1", "2", "33333333", "Seller Ltd", "Seller Invoice Title");
        work = std::make_unique<TaxInvoiceWorkSet>(ctx());
        ed = std::make_unique<TaxInvoiceEditor>(ctx(), *work);
    }
    void TearDown() override {
        // The editor was built on a reference to the work set, so it has to go first.
        ed.reset();
        work.reset();
        CompanyTest::TearDown();
    }
    void cust(const QString& no, const QString& obj, const QString& uni, const QString& name, const QString& fpName) {
        company().exec(Sql("INSERT INTO CUST (CUS_NO, OBJ_ID, UNI_NO, NAME, FP_NAME) VALUES (?, ?, ?, ?, ?)",
                           {no, obj, uni, name, fpName}));
    }
    // Writes straight to the table, past the editor and the work set, as an invoice saved earlier
    // or by someone else would be. The values match those of sales() except for the amount of 100
    // and the tax of 5.
    void stored(const QString& no, const QString& taxId2 = "1") {
        company().exec(Sql("INSERT INTO INV_NO (INV_NO, INV_ID, INV_DD, INV_YM, CUS_NO, AMT, TAX, TAX_ID1, TAX_ID2) "
                           "VALUES (?, '31', ?, 202402, 'C1', 100, 5, '1', ?)",
                           {no, QDateTime(kJan, QTime()), taxId2}));
    }
    // A sales invoice of 1000 with 50 tax, which is the 5 percent rate of SetUp. Without a number
    // the record starts with an empty one, which the tests of book numbers rely on.
    static INV_NO_Rec sales(const QString& billId, const QString& no = {}) {
        INV_NO_Rec r;
        r.InvNo = no;
        r.CusNo = "C1";
        r.Amt = Decimal(1000);
        r.Tax = Decimal(50);
        r.InvDate = kJan;
        r.SalesSide = 1;
        r.TaxKind = 1;
        r.InvFormat = "31";
        r.BillId = billId;
        return r;
    }
    // Differs from the sales record in customer, side and format, so amounts and dates can be
    // compared between the two.
    static INV_NO_Rec purchase(const QString& billId, const QString& no = {}) {
        INV_NO_Rec r = sales(billId, no);
        r.CusNo = "S1";
        r.SalesSide = 0;
        r.InvFormat = "21";
        return r;
    }
    // Takes the editor through the steps of opening its window in order. Tests call it again on
    // the same editor, with or without a close in between.
    void open(const INV_NO_Rec& r) {
        ed->prepare(r);
        ed->show();
        ed->activate();
    }
    // Reads the row being edited, which can differ from what the table holds until a confirm
    // succeeds.
    QString field(const char* name) { return ed->data().asString(name); }
    int invoices() { return company().count("INV_NO"); }

    // Declared before the editor that refers to it, since members are destroyed in reverse order.
    std::unique_ptr<TaxInvoiceWorkSet> work;
    std::unique_ptr<TaxInvoiceEditor> ed;
    ScriptedPrompter prompts;
};

TEST_F(TaxInvoicesTest, DeclarationPeriodByCalendarAndPeriodSetting) {
    // The result is the year times 100 plus the month. Period "1" moves an odd month to the next
    // even one: January gives 202402 and November 202412, while February stays. With calendar 1
    // the year part is 13 for 2024 and 0 for 2011, so December 2011 is just 12.
    struct Case {
        const char* period;
        int calendar;
        QDate date;
        int expected;
    } cases[] = {
        {"1", 0, QDate(2024, 1, 15), 202402}, {"", 0, QDate(2024, 1, 15), 202401},
        {"1", 0, QDate(2024, 2, 29), 202402}, {"1", 0, QDate(2024, 11, 1), 202412},
        {"1", 1, QDate(2024, 1, 15), 1302},   {"0", 1, QDate(2011, 12, 31), 12},
    };
    for (const Case& c : cases) {
        TCompanyRecord rec;
        rec.InvoicePeriod = c.period;
        rec.CalendarMode = c.calendar;
        EXPECT_EQ(DeclarationPeriod(rec, c.date), c.expected) << c.period << " " << c.calendar << " "
                                                               << c.date.toString().toStdString();
    }
}

TEST_F(TaxInvoicesTest, JanuaryInvoiceWithTwoMonthPeriodsIsDeclaredInFebruary) {
    open(sales("ER", "AB00000001"));
    EXPECT_EQ(ed->data().asInteger("INV_YM"), 202402);
    // March is set before entering the field, so it is the date the editor compares with when the
    // field is left. May then counts as a change and moves the period to 202406.
    ed->data().setValue("INV_DD", QDateTime(QDate(2024, 3, 2), QTime()));
    ed->enterDate();
    ed->data().setValue("INV_DD", QDateTime(QDate(2024, 5, 2), QTime()));
    ed->leaveDate();
    EXPECT_EQ(ed->data().asInteger("INV_YM"), 202406);

    // The setting is looked up at opening, so an editor made earlier follows the change.
    ctx().record.InvoicePeriod = "";
    open(sales("ER", "AB00000002"));
    EXPECT_EQ(ed->data().asInteger("INV_YM"), 202401);
}

TEST_F(TaxInvoicesTest, NewInvoicesOfBillsWaitInTheWorkSetUntilTheBillIsSavedOrCancelled) {
    for (const char* bill : {"ER", "EP", "ZC"}) {
        // The number grows with the rows already waiting, AB00000001 to AB00000003, because a
        // number found in the work set would be refused.
        open(sales(bill, "AB0000000" + QString::number(work->data().recordCount() + 1)));
        EXPECT_TRUE(ed->usesWorkSet()) << bill;
        EXPECT_TRUE(ed->confirm()) << bill;
    }
    EXPECT_EQ(work->data().recordCount(), 3);
    EXPECT_EQ(invoices(), 0);

    work->clear();  // the bill was cancelled
    EXPECT_EQ(work->data().recordCount(), 0);
    EXPECT_EQ(invoices(), 0);

    open(sales("ER", "AB00000009"));
    ASSERT_TRUE(ed->confirm());
    // Storing moves the waiting rows into the table and leaves the work set empty.
    work->store();
    EXPECT_EQ(invoices(), 1);
    EXPECT_EQ(work->data().recordCount(), 0);
}

TEST_F(TaxInvoicesTest, StoringTheWorkSetIsAllOrNothing) {
    for (const char* no : {"AB00000001", "AB00000002"}) {
        open(sales("ER", no));
        ASSERT_TRUE(ed->confirm());
    }
    stored("AB00000002");  // another desk took the number meanwhile
    EXPECT_THROW(work->store(), DuplicateKeyError);
    // The one row is the other desk's. AB00000001 had no conflict, yet it must not stay behind
    // when its companion fails.
    EXPECT_EQ(invoices(), 1);
    // Both rows still wait after the failure, so the same call can succeed once the conflict is
    // gone.
    EXPECT_EQ(work->data().recordCount(), 2);

    company().exec(Sql("DELETE FROM INV_NO"));
    work->store();
    EXPECT_EQ(invoices(), 2);
}

TEST_F(TaxInvoicesTest, StoredInvoiceIsEditedInPlaceForEveryBill) {
    // A stored number is edited directly in the table even for ER, whose new invoices wait in the
    // work set. PC and an empty bill write to the table in both situations where they are new.
    struct Case {
        const char* bill;
        bool stored;
        bool workSet;
    } cases[] = {{"EP", true, false}, {"ER", true, false}, {"ER", false, true}, {"PC", false, false}, {"", false, false}};
    for (const Case& c : cases) {
        company().exec(Sql("DELETE FROM INV_NO"));
        if (c.stored) stored("AB00000001");
        open(purchase(c.bill, "AB00000001"));
        EXPECT_EQ(ed->usesWorkSet(), c.workSet) << c.bill << c.stored;
        EXPECT_EQ(ed->data().state(), c.stored ? DataSetState::Edit : DataSetState::Insert) << c.bill;
        EXPECT_EQ(ed->voidEnabled(), c.stored) << c.bill;
        // A stored invoice keeps its number, while a new one may still be renumbered; voiding is
        // offered just for the stored one.
        EXPECT_EQ(ed->numberReadOnly(), c.stored) << c.bill;
        ASSERT_TRUE(ed->confirm());
        EXPECT_EQ(invoices(), c.workSet ? 0 : 1) << c.bill;
        // Drops the row that the new ER invoice left waiting, so the same number is free for the
        // next case.
        work->clear();
    }
    // The table now holds the row of the last case, inserted with the purchase record's customer
    // and not with the C1 that stored() writes.
    EXPECT_EQ(company().scalar(Sql("SELECT CUS_NO FROM INV_NO WHERE INV_NO = ?", {"AB00000001"})).toString(), "S1");
}

TEST_F(TaxInvoicesTest, BuyerAndSellerFollowTheSide) {
    // On the sales side the customer is the buyer and the own company fills the PAY fields; on the
    // purchase side the two change places. An unknown customer leaves its side empty and the own
    // company's side filled.
    struct Case {
        bool salesSide;
        const char* cusNo;
        const char *uniBuy, *titleBuy, *uniPay, *titlePay;
    } cases[] = {
        {true, "C1", "22222222", "Buyer Ltd", "11111111", "Own Company"},
        {false, "S1", "11111111", "Own Company", "33333333", "Seller Invoice Title"},
        {true, "NONE", "", "", "11111111", "Own Company"},
    };
    for (const Case& c : cases) {
        INV_NO_Rec r = c.salesSide ? sales("ER", "AB00000001") : purchase("EP", "AB00000001");
        r.CusNo = c.cusNo;
        open(r);
        EXPECT_EQ(field("UNI_NO_BUY"), c.uniBuy) << c.cusNo;
        EXPECT_EQ(field("TITLE_BUY"), c.titleBuy) << c.cusNo;
        EXPECT_EQ(field("UNI_NO_PAY"), c.uniPay) << c.cusNo;
        EXPECT_EQ(field("TITLE_PAY"), c.titlePay) << c.cusNo;
        ed->close();
    }
}

TEST_F(TaxInvoicesTest, NumberUsedElsewhereIsRefusedOnLeavingTheField) {
    stored("AB00000001");
    open(sales("ER", "AB00000005"));
    ASSERT_TRUE(ed->confirm());  // waits in the work set
    // The first is taken in the table and the second in the work set. The third is the first in
    // lower case, so the comparison has to use the upper-case form.
    for (const char* taken : {"AB00000001", "AB00000005", "ab00000001"}) {
        open(sales("ER", "AB00000007"));
        // Entering the field notes the number to go back to: after the refusal AB00000007 stands
        // there again.
        ed->enterNumber();
        ed->data().setValue("INV_NO", taken);
        // The prompter collects messages over the whole test, so it is emptied for the exact
        // comparison below.
        prompts.shown.clear();
        EXPECT_FALSE(ed->leaveNumber()) << taken;
        EXPECT_EQ(prompts.shown, QStringList{inv(10092)});
        EXPECT_EQ(field("INV_NO"), "AB00000007");
        ed->close();
    }
    open(sales("ER", "AB00000007"));
    ed->enterNumber();
    // A free number typed in lower case is accepted, turned to upper case and given a check code.
    ed->data().setValue("INV_NO", "cd00000008");
    prompts.shown.clear();
    EXPECT_TRUE(ed->leaveNumber()) << prompts.shown.join("|").toStdString();
    EXPECT_EQ(field("INV_NO"), "CD00000008");
    EXPECT_FALSE(field("CHK_CODE").isEmpty());
}

TEST_F(TaxInvoicesTest, ConfirmNeedsNumberAndPeriod) {
    // Neither a number nor automatic numbering, so the first confirm stops at the missing number.
    // Once that is filled in, a period of 0 stops the second. A PC invoice would go straight to
    // the table, so the final count shows that nothing was written.
    open(sales("PC"));
    EXPECT_FALSE(ed->confirm());
    EXPECT_EQ(prompts.shown.last(), inv(10091));
    ed->data().setValue("INV_NO", "AB00000001");
    ed->data().setValue("INV_YM", 0);
    EXPECT_FALSE(ed->confirm());
    EXPECT_EQ(prompts.shown.last(), inv(10093));
    EXPECT_EQ(invoices(), 0);
}

TEST_F(TaxInvoicesTest, ZeroRateAndExemptClearTheTaxAndTaxableRestoresIt) {
    open(sales("PC", "AB00000001"));
    // A tax typed by hand is not what comes back: returning to taxable computes 1000 at 5 percent,
    // which is 50 and not 7.
    ed->data().setValue("TAX", QVariant::fromValue(Decimal(7)));
    for (auto [entry, tax] : {std::pair{1, 0}, std::pair{0, 50}, std::pair{2, 0}, std::pair{0, 50}}) {
        ed->selectTaxKind(entry);
        EXPECT_EQ(ed->data().asDecimal("TAX"), Decimal(tax)) << entry;
        // The list entry is one less than the stored code, so entry 0 is stored as 1.
        EXPECT_EQ(field("TAX_ID1"), QString::number(entry + 1));
    }
    ASSERT_TRUE(ed->confirm());
    EXPECT_EQ(ed->takeRecord().Tax, Decimal(50));
}

TEST_F(TaxInvoicesTest, ReadOnlyInvoiceOfABankDocumentStaysAsItIs) {
    stored("AB00000001");
    INV_NO_Rec r = sales("", "AB00000001");
    r.Editable = false;
    r.AutoNumber = true;
    open(r);
    // With three Yes answers ready, a question would be agreed to and the action carried out. That
    // no message was shown proves that the calls stop before asking.
    prompts.answers = {mbYes, mbYes, mbYes};
    ed->selectTaxKind(1);
    ed->selectFormat(3);
    EXPECT_FALSE(ed->confirm());
    EXPECT_FALSE(ed->voidInvoice());
    EXPECT_FALSE(ed->deleteInvoice());
    EXPECT_TRUE(ed->exit());
    EXPECT_FALSE(ed->result());
    EXPECT_TRUE(prompts.shown.isEmpty());
    // Tax kind 1, format 31 and TAX_ID2 1 joined together, the values stored() wrote, so neither
    // selection reached the table.
    EXPECT_EQ(company().scalar(Sql("SELECT TAX_ID1 || INV_ID || TAX_ID2 FROM INV_NO")).toString(), "1311");

    r.InvNo.clear();  // an empty number takes none from the books
    open(r);
    EXPECT_TRUE(field("INV_NO").isEmpty());
}

TEST_F(TaxInvoicesTest, VoidKeepsTheRowAndDeleteRemovesIt) {
    stored("AB00000001");
    open(sales("ER", "AB00000001"));
    // A refused question leaves the invoice open, so the second call can void it without opening
    // it again.
    prompts.answers = {mbNo};
    EXPECT_FALSE(ed->voidInvoice());
    prompts.answers = {mbYes};
    ASSERT_TRUE(ed->voidInvoice());
    // The record handed back loses its number while the table row stays, marked D, so the number
    // remains used.
    EXPECT_TRUE(ed->takeRecord().InvNo.isEmpty());
    EXPECT_EQ(company().scalar(Sql("SELECT TAX_ID2 FROM INV_NO WHERE INV_NO = 'AB00000001'")).toString(), "D");

    // A voided row can still be opened by its number and deleted.
    open(sales("ER", "AB00000001"));
    prompts.answers = {mbYes};
    ASSERT_TRUE(ed->deleteInvoice());
    EXPECT_TRUE(ed->result());
    EXPECT_TRUE(ed->takeRecord().InvNo.isEmpty());
    EXPECT_EQ(invoices(), 0);
}

TEST_F(TaxInvoicesTest, ExitAsksOnlyAfterAChange) {
    open(sales("PC", "AB00000001"));
    // Leaving an untouched new invoice neither asks nor saves, although its record is already
    // filled in.
    EXPECT_TRUE(ed->exit());
    EXPECT_TRUE(prompts.shown.isEmpty());
    EXPECT_EQ(invoices(), 0);

    // No leaves without saving and Yes confirms first, so the editor closes in both cases. The row
    // count doubles as the expected result: 1 means that the invoice was saved.
    for (auto [answer, rows] : {std::pair{int(mbNo), 0}, std::pair{int(mbYes), 1}}) {
        open(sales("PC", "AB00000001"));
        ed->data().setValue("TITLE_BUY", "Changed");
        prompts.answers = {answer};
        EXPECT_TRUE(ed->exit());
        EXPECT_EQ(prompts.shown.last(), inv(10005));
        EXPECT_EQ(ed->result(), rows == 1);
        EXPECT_EQ(invoices(), rows);
    }
}

TEST_F(TaxInvoicesTest, EmptySalesNumberOfAnOpeningReceivableTakesTheBooksNextNumber) {
    // The book is found by the declaration period, February for a January date, and by the invoice
    // kind, 3 for format 31. The number is the track letters followed by SEQ_NO, the next one to
    // hand out.
    company().exec(Sql("INSERT INTO INV_ID (YYMM, INV_ID, DEP, INV_BOOK, TRACK_ID, F_SEQ_NO, E_SEQ_NO, SEQ_NO, CNT_INV, "
                       "SEQ_RULE) VALUES (?, '3', '0000', 1, 'AB', '00000001', '00000050', '00000007', 50, 'T')",
                       {QDateTime(QDate(2024, 2, 1), QTime())}));
    INV_NO_Rec r = sales("ER");
    r.AutoNumber = true;
    open(r);
    EXPECT_EQ(field("INV_NO"), "AB00000007");
    ASSERT_TRUE(ed->confirm());
    EXPECT_EQ(ed->takeRecord().InvNo, "AB00000007");
    // The book moves on at confirm; opening the invoice merely proposes its number.
    EXPECT_EQ(company().scalar(Sql("SELECT SEQ_NO FROM INV_ID")).toString(), "00000008");
}

TEST_F(TaxInvoicesTest, FormatAndDateChangesTakeBookNumbersWithoutAutomaticNumbering) {
    // Every book stands at 00000003, so the track letters tell which book a number came from.
    const auto book = [this](const QDate& period, const char* kind, const char* track) {
        company().exec(Sql("INSERT INTO INV_ID (YYMM, INV_ID, DEP, INV_BOOK, TRACK_ID, F_SEQ_NO, E_SEQ_NO, SEQ_NO, CNT_INV, "
                           "SEQ_RULE) VALUES (?, ?, '0000', 1, ?, '00000001', '00000050', '00000003', 50, 'T')",
                           {QDateTime(period, QTime()), kind, track}));
    };
    book(QDate(2024, 2, 1), "3", "AB");
    book(QDate(2024, 2, 1), "2", "CD");
    book(QDate(2024, 4, 1), "2", "EF");
    open(sales("ER"));  // other income: no number at opening
    EXPECT_EQ(field("INV_NO"), "");
    ed->selectFormat(1);  // duplicate: book kind 2
    EXPECT_EQ(field("INV_NO"), "CD00000003");
    const auto moveDate = [this](const QDate& d) {
        ed->enterDate();
        ed->data().setValue("INV_DD", QDateTime(d, QTime()));
        ed->leaveDate();
    };
    // 20 February lies in the same period as 15 January, so no new number is taken.
    moveDate(QDate(2024, 2, 20));  // same pair of months: the number stays
    EXPECT_EQ(field("INV_NO"), "CD00000003");
    // The period becomes 202404, and the kind chosen before is kept, so the number comes from the
    // kind 2 book of April.
    moveDate(QDate(2024, 3, 10));  // March and April: the April book
    EXPECT_EQ(field("INV_NO"), "EF00000003");
    EXPECT_EQ(field("INV_YM"), "202404");
}

TEST_F(TaxInvoicesTest, ConfirmRefusesABookNumberAnotherInvoiceHasAndWritesNothing) {
    company().exec(Sql("INSERT INTO INV_ID (YYMM, INV_ID, DEP, INV_BOOK, TRACK_ID, F_SEQ_NO, E_SEQ_NO, SEQ_NO, CNT_INV, "
                       "SEQ_RULE) VALUES (?, '3', '0000', 1, 'AB', '00000001', '00000050', '00000004', 50, 'T')",
                       {QDateTime(QDate(2024, 2, 1), QTime())}));
    stored("AB00000004");  // typed by hand earlier, the book did not move
    INV_NO_Rec r = sales("SB");
    r.AutoNumber = true;
    open(r);
    // Opening proposes the book's number without objecting that an invoice already has it; the
    // conflict is found at confirm.
    EXPECT_EQ(field("INV_NO"), "AB00000004");
    EXPECT_FALSE(ed->confirm());
    EXPECT_EQ(prompts.shown, QStringList{inv(10092)});
    // After the refusal the row is still open for another number, and the book has not moved past
    // 00000004.
    EXPECT_TRUE(ed->data().isEditing());
    EXPECT_EQ(invoices(), 1);
    EXPECT_EQ(company().scalar(Sql("SELECT SEQ_NO FROM INV_ID")).toString(), "00000004");
}

TEST_F(TaxInvoicesTest, ADatabaseErrorAtConfirmIsToldAndKeepsTheRowBeingEdited) {
    // The database refuses every new invoice.
    if (!test::usingPostgres()) {
        // The failure has to come from the insert itself, after the editor's own checks have
        // passed. SQLite raises it inside the trigger, while PostgreSQL needs a function for the
        // trigger to call.
        company().exec(Sql("CREATE TRIGGER refuse BEFORE INSERT ON INV_NO BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    } else {
        company().exec(Sql("CREATE FUNCTION refuse() RETURNS trigger AS $$ BEGIN RAISE EXCEPTION 'refused'; END $$ LANGUAGE plpgsql"));
        company().exec(Sql("CREATE TRIGGER refuse BEFORE INSERT ON INV_NO FOR EACH ROW EXECUTE FUNCTION refuse()"));
    }
    open(sales("SB", "GH00000001"));
    EXPECT_FALSE(ed->confirm());
    ASSERT_EQ(prompts.shown.size(), 1);
    // The database's own text reaches the user, and the row keeps its number for another attempt.
    EXPECT_TRUE(prompts.shown.first().contains("refused"));
    EXPECT_TRUE(ed->data().isEditing());
    EXPECT_EQ(field("INV_NO"), "GH00000001");
    EXPECT_FALSE(ed->result());
    EXPECT_EQ(invoices(), 0);
}

TEST_F(TaxInvoicesTest, AStoredNumberStaysWhenTheFormatChanges) {
    // A kind 2 book that matches the format chosen below, so there is a number, CD00000003, that
    // could wrongly replace the stored one.
    company().exec(Sql("INSERT INTO INV_ID (YYMM, INV_ID, DEP, INV_BOOK, TRACK_ID, F_SEQ_NO, E_SEQ_NO, SEQ_NO, CNT_INV, "
                       "SEQ_RULE) VALUES (?, '2', '0000', 1, 'CD', '00000001', '00000050', '00000003', 50, 'T')",
                       {QDateTime(QDate(2024, 2, 1), QTime())}));
    stored("ZZ00000009");
    INV_NO_Rec r = sales("SB", "ZZ00000009");
    r.AutoNumber = true;
    open(r);
    ed->selectFormat(1);
    EXPECT_EQ(field("INV_NO"), "ZZ00000009");
    EXPECT_EQ(field("INV_ID"), "32");
}

TEST_F(TaxInvoicesTest, AFailedVoidOrDeleteLeavesTheInvoiceAsItWasBeingEdited) {
    stored("AB00000001");
    if (!test::usingPostgres()) {
        // Update and delete are refused separately here because a SQLite trigger handles one kind
        // of statement; PostgreSQL covers both with one.
        company().exec(Sql("CREATE TRIGGER refuse1 BEFORE UPDATE ON INV_NO BEGIN SELECT RAISE(ABORT, 'refused'); END"));
        company().exec(Sql("CREATE TRIGGER refuse2 BEFORE DELETE ON INV_NO BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    } else {
        company().exec(Sql("CREATE FUNCTION refuse() RETURNS trigger AS $$ BEGIN RAISE EXCEPTION 'refused'; END $$ LANGUAGE plpgsql"));
        company().exec(Sql("CREATE TRIGGER refuse BEFORE UPDATE OR DELETE ON INV_NO FOR EACH ROW EXECUTE FUNCTION refuse()"));
    }
    open(sales("SB", "AB00000001"));
    prompts.answers = {mrYes};
    EXPECT_FALSE(ed->voidInvoice());
    EXPECT_EQ(prompts.shown.size(), 2);  // the question, then the error
    EXPECT_TRUE(ed->data().isEditing());
    // The D set for voiding must be taken back in the edited row too, or a later save would void
    // the invoice after all.
    EXPECT_EQ(field("TAX_ID2"), "1");
    EXPECT_EQ(company().scalar(Sql("SELECT TAX_ID2 FROM INV_NO")).toString(), "1");

    // An unsaved change made before the delete must survive its failure: 777 is still in the
    // edited row afterwards.
    ed->data().setValue("AMT", QVariant::fromValue(Decimal(777)));
    prompts.answers = {mrYes};
    EXPECT_FALSE(ed->deleteInvoice());
    EXPECT_TRUE(ed->data().isEditing());
    EXPECT_EQ(ed->data().asDecimal("AMT"), Decimal(777));
    EXPECT_EQ(invoices(), 1);
    EXPECT_FALSE(ed->result());
}

TEST_F(TaxInvoicesTest, CategoryIsDerivedFromBillFormatAndKinds) {
    // The same format can lead to different categories. For PC, entry 0 gives 01 with deduction 0,
    // 19 with deduction 1 and none with deduction 2. The bill matters too: entry 2 gives 03 for PC
    // and 04 for ZC.
    struct Case {
        const char* bill;
        int format;  // entry of the list
        int taxKind, deduction;
        const char* expected;
    } cases[] = {
        {"PC", 0, 0, 0, "01"}, {"PC", 2, 0, 0, "03"}, {"PC", 3, 0, 1, "20"}, {"PC", 0, 0, 1, "19"},
        {"PC", 1, 0, 0, "20"}, {"PC", 1, 1, 1, "16"}, {"PC", 0, 0, 2, ""},   {"SB", 0, 0, 0, "07"},
        {"SB", 1, 0, 0, "08"}, {"PB", 4, 0, 0, "11"}, {"PB", 1, 0, 0, "12"}, {"ZC", 2, 0, 0, "04"},
        {"ZC", 0, 0, 0, "06"}, {"ZC", 0, 0, 2, "02"}, {"ZC", 1, 1, 2, "21"}, {"ZC", 1, 1, 0, "14"},
    };
    for (const Case& c : cases) {
        // Only SB is a sales bill here; the side must fit the bill before the category is derived.
        const bool salesSide = QString(c.bill) == "SB";
        open(salesSide ? sales(c.bill, "AB00000001") : purchase(c.bill, "AB00000001"));
        ed->selectFormat(c.format);
        ed->selectTaxKind(c.taxKind);
        ed->selectDeduction(c.deduction);
        EXPECT_EQ(field("METH_ID"), c.expected) << c.bill << " " << c.format << c.taxKind << c.deduction;
        ed->close();
    }
    INV_NO_Rec r = purchase("EP", "AB00000001");
    // A category given with an EP record is kept when the format changes, instead of being derived
    // again.
    r.MethId = "09";
    open(r);
    ed->selectFormat(2);
    EXPECT_EQ(field("METH_ID"), "09");
}

TEST_F(TaxInvoicesTest, AmountIsSplitByTheDefaultRate) {
    // Format 37 treats 1000 as including tax: 1000 / 1.05 rounds to 952, and the tax takes the
    // remaining 48, so the total stays 1000. It does so with or without a buyer number. For 31 and
    // 32 the result is 1000 plus 50.
    struct Case {
        const char* format;
        const char* buyer;
        int amt, tax;
    } cases[] = {{"37", "22222222", 952, 48}, {"31", "22222222", 1000, 50}, {"37", "", 952, 48}, {"32", "", 1000, 50}};
    for (const Case& c : cases) {
        INV_NO_Rec r = sales("ER", "AB00000001");
        r.InvFormat = c.format;
        open(r);
        // Replaces the number that opening filled in from C1, so the buyer can be empty although
        // the record names a customer.
        ed->data().setValue("UNI_NO_BUY", c.buyer);
        ed->splitAmountForFormat();
        EXPECT_EQ(ed->data().asDecimal("AMT"), Decimal(c.amt)) << c.format << c.buyer;
        EXPECT_EQ(ed->data().asDecimal("TAX"), Decimal(c.tax)) << c.format << c.buyer;
        ed->close();
    }
}

TEST_F(TaxInvoicesTest, HostStatusTextReachesTheHostWhenItHasAStatusWindow) {
    // No status window is registered yet, so the call must pass without effect.
    SetHostStatusText(ctx(), "ignored");
    QString shown;
    ctx().record.HostStatusForm = [&](const QString& t) { shown = t; };
    SetHostStatusText(ctx(), "B001");
    EXPECT_EQ(shown, "B001");
}

TEST(TaxInvoices, AmountTextsOfTheInvoiceWindow) {
    TCompanyRecord rec;
    const struct {
        int places;
        const char* amt;
        QString text;
    } cases[] = {{2, "1234.5", "1234.50"}, {2, "0", ""}, {0, "1234", "1234"}, {3, "-12.25", "-12.250"}};
    // Amounts take their decimals from AmtPoint, have no thousands separator and are blank for
    // zero. Tax texts differ on each point: two decimals, a separator, and 0.00 for zero.
    for (const auto& c : cases) {
        rec.AmtPoint = c.places;
        EXPECT_EQ(InvoiceAmountText(rec, Decimal::fromString(c.amt)), c.text) << c.places << " " << c.amt;
    }
    // Relies on the last case above, which left AmtPoint at 3.
    EXPECT_EQ(InvoiceAmountFormat(rec), "0.000");
    EXPECT_EQ(InvoiceTaxText(Decimal::fromString("1234.5")), "1,234.50");
    EXPECT_EQ(InvoiceTaxText(Decimal(0)), "0.00");
}

// Another desk handed the proposed number out before this confirm: the invoice is saved under the
// book's next number and the user is told which.
TEST_F(TaxInvoicesTest, ConfirmTellsTheNumberTakenInPlaceOfTheProposedOne) {
    company().exec(Sql("INSERT INTO INV_ID (YYMM, INV_ID, DEP, INV_BOOK, TRACK_ID, F_SEQ_NO, E_SEQ_NO, SEQ_NO, CNT_INV, "
                       "SEQ_RULE) VALUES (?, '3', '0000', 1, 'AB', '00000001', '00000050', '00000007', 50, 'T')",
                       {QDateTime(QDate(2024, 2, 1), QTime())}));
    INV_NO_Rec r = sales("SB");
    r.AutoNumber = true;
    open(r);
    ASSERT_EQ(field("INV_NO"), "AB00000007");
    // The book moves on after AB00000007 was proposed but before the confirm, so the editor has to
    // take a fresh number instead of trusting the proposal.
    company().exec(Sql("UPDATE INV_ID SET SEQ_NO = ?", {"00000008"}));  // the other desk's bill keeps it for now
    ASSERT_TRUE(ed->confirm());
    EXPECT_EQ(ed->takeRecord().InvNo, "AB00000008");
    EXPECT_EQ(prompts.shown, QStringList{inv(10094).arg("AB00000007", "AB00000008")});
    // Number 8 went to this invoice, so the book now stands at 9.
    EXPECT_EQ(company().scalar(Sql("SELECT SEQ_NO FROM INV_ID")).toString(), "00000009");
}

// After a confirm that failed in posting, the next format change keeps the number being
// confirmed; once the built-in rule gave a check code, format changes take book numbers again.
TEST_F(TaxInvoicesTest, AFormatChangeAfterAFailedConfirmKeepsTheNumber) {
    // Both books stand at the same number, so AB or CD shows whether the number was kept or taken
    // anew.
    for (const auto& [kind, track] : {std::pair{"3", "AB"}, {"2", "CD"}})
        company().exec(Sql("INSERT INTO INV_ID (YYMM, INV_ID, DEP, INV_BOOK, TRACK_ID, F_SEQ_NO, E_SEQ_NO, SEQ_NO, "
                           "CNT_INV, SEQ_RULE) VALUES (?, ?, '0000', 1, ?, '00000001', '00000050', '00000003', 50, 'T')",
                           {QDateTime(QDate(2024, 2, 1), QTime()), kind, track}));
    if (!test::usingPostgres()) {
        company().exec(Sql("CREATE TRIGGER refuse BEFORE INSERT ON INV_NO BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    } else {
        company().exec(Sql("CREATE FUNCTION refuse() RETURNS trigger AS $$ BEGIN RAISE EXCEPTION 'refused'; END $$ LANGUAGE plpgsql"));
        company().exec(Sql("CREATE TRIGGER refuse BEFORE INSERT ON INV_NO FOR EACH ROW EXECUTE FUNCTION refuse()"));
    }
    INV_NO_Rec r = sales("SB");
    r.AutoNumber = true;
    open(r);
    ASSERT_EQ(field("INV_NO"), "AB00000003");
    EXPECT_FALSE(ed->confirm());
    ed->selectFormat(1);  // duplicate: a kind 2 book
    // The format does change to 32, but the number stays with the kind 3 book for this one change.
    EXPECT_EQ(field("INV_NO"), "AB00000003");
    EXPECT_EQ(field("INV_ID"), "32");
    // Choosing the same entry again is enough to take the number from the kind 2 book.
    ed->selectFormat(1);
    EXPECT_EQ(field("INV_NO"), "CD00000003");
}
