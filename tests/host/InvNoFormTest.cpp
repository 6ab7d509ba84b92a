// The tax invoice window of a bill: a new sales invoice typed and confirmed, the work set of
// other-income bills, the question on leaving a changed invoice, book numbers typed and picked,
// the formula editor, the category lookup, the print and the read-only invoice of a bank document.
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

#include "Database.h"
#include "Edits.h"
#include "common/ui/InvNo2Form.h"
#include "common/ui/InvNoForm.h"
#include "Language.h"
#include "MHBKey.h"
#include "MQueryWindow.h"
#include "Prompt.h"
#include "TestCompany.h"

using namespace qen;

namespace {
QString inv(int number) { return LoadFormResourceStr("INV_NO", number); }
}  // namespace

class InvNoFormTest : public test::CompanyTest {
protected:
    // The base class sets up first, since the company and context used below come from it. The tax
    // rate of 5 fits the 1000 and 50 of sales(), and customer C1 supplies the buyer number and
    // address that the windows show.
    void SetUp() override {
        CompanyTest::SetUp();
        ctx().record.CompUniNo = "11111111";
        ctx().record.CompName = "Own Company";
        ctx().record.InvoicePeriod = "1";
        ctx().record.TaxRate = Decimal(5);
        ctx().record.AmtPoint = 0;
        company().exec(Sql("INSERT INTO CUST (CUS_NO, OBJ_ID, UNI_NO, NAME, ADR1) VALUES ('C1', '1', '22222222', 'Buyer Ltd', 'Main St 1')"));
    }
    // Builds a sales invoice of customer C1 without a number, so it opens as a new one unless the
    // test sets InvNo. The bill kind decides where it is kept: SB is written to INV_NO on
    // confirming, ER goes to the window's work set.
    static INV_NO_Rec sales(const QString& billId) {
        INV_NO_Rec r;
        r.CusNo = "C1";
        r.Amt = Decimal(1000);
        r.Tax = Decimal(50);
        r.InvDate = QDate(2024, 1, 15);
        r.SalesSide = 1;
        r.TaxKind = 1;
        r.InvFormat = "31";
        r.BillId = billId;
        return r;
    }
    // Opens the invoice of the bill and lets `drive` work the window while it is shown.
    bool open(INV_NO_Rec& rec, DataSet*& used, const std::function<void(TINV_NoForm&)>& drive) {
        // Queued before OpenBillInvoice, because that call blocks until the window closes. The
        // timer is tied to the bill widget and holds its own copy of the driving function. A
        // failed ASSERT in here leaves just the lambda, not the test.
        QTimer::singleShot(0, &bill, [this, drive] {
            TINV_NoForm* form = TINV_NoForm::findFor(&bill);
            ASSERT_NE(form, nullptr);
            drive(*form);
            if (form->isVisible()) form->close();  // a failed step must not hang the test
        });
        return OpenBillInvoice(ctx(), used, &bill, rec);
    }
    // Types into a field that keeps the focus (its leaving check has not run).
    static void typeInPlace(QLineEdit* edit, const QString& text) {
        // Clearing and typing without Return leaves the entry pending, so a test can see what F8
        // does with a value that has not been checked yet.
        edit->setFocus();
        edit->clear();
        QTest::keyClicks(edit, text);
    }
    // Return finishes the entry, so the field's check and the values derived from it are in place
    // before the next step.
    static void type(QLineEdit* edit, const QString& text) {
        edit->clear();
        QTest::keyClicks(edit, text);
        QTest::keyClick(edit, Qt::Key_Return);
    }

    // The invoice window is looked up by its bill widget. Keeping one widget for the whole test
    // lets a second open() find the same window again.
    QWidget bill;
    ScriptedPrompter prompts;
};

TEST_F(InvNoFormTest, NewSalesInvoiceTypedAndConfirmedWithF8IsStored) {
    INV_NO_Rec rec = sales("SB");
    DataSet* used = nullptr;
    const bool ok = open(rec, used, [](TINV_NoForm& f) {
        EXPECT_EQ(f.windowTitle(), inv(10002));
        EXPECT_FALSE(f.MDBEdit1->isReadOnly());
        // There is nothing to void until the invoice has been stored; the second opening below
        // finds this button enabled.
        EXPECT_FALSE(f.VoidBtn->isEnabled());
        // Buyer number and address come from the CUST row of C1, the seller's name from the
        // company record.
        EXPECT_EQ(f.MDBEdit3->text(), "22222222");
        EXPECT_EQ(f.MDBEdit6->text(), "Own Company");
        EXPECT_EQ(f.MMemo1->text(), "Main St 1");
        // The invoice date of 15 January 2024 gives the period 202402, not 202401.
        EXPECT_EQ(f.MDBEdit2->text(), "202402");
        // Typed in lower case on purpose: the number is stored and returned as AB12345678.
        type(f.MDBEdit1, "ab12345678");
        type(f.MDBEdit8, "2000");
        // 100 is 5 percent of 2000, so the typed tax agrees with the company's rate.
        type(f.MDBEdit7, "100");
        QTest::keyClick(&f, Qt::Key_F8);
        EXPECT_FALSE(f.isVisible());
    });
    EXPECT_TRUE(ok);
    // The record is passed by reference and carries the confirmed values back to the bill.
    EXPECT_EQ(rec.InvNo, "AB12345678");
    EXPECT_EQ(rec.Amt, Decimal(2000));
    EXPECT_EQ(rec.Tax, Decimal(100));
    EXPECT_TRUE(prompts.shown.isEmpty()) << prompts.shown.join("|").toStdString();
    EXPECT_EQ(company().count("INV_NO"), 1);
    EXPECT_EQ(Decimal::fromVariant(company().scalar(Sql("SELECT AMT FROM INV_NO WHERE INV_NO = 'AB12345678'"))), Decimal(2000));
    EXPECT_EQ(company().scalar(Sql("SELECT UNI_NO_BUY FROM INV_NO")).toString(), "22222222");

    // The same window is found again and the stored invoice opens for change.
    TINV_NoForm* form = TINV_NoForm::findFor(&bill);
    ASSERT_NE(form, nullptr);
    // The record now holds the stored number, so the same call opens the existing invoice for
    // change instead of starting a new one. Confirming it unchanged still counts as success.
    EXPECT_TRUE(open(rec, used, [form](TINV_NoForm& f) {
        EXPECT_EQ(&f, form);
        EXPECT_EQ(f.MDBEdit1->text(), "AB12345678");
        EXPECT_EQ(f.MDBEdit8->value(), Decimal(2000));
        EXPECT_TRUE(f.VoidBtn->isEnabled());
        f.confirmClick();
    }));
}

TEST_F(InvNoFormTest, NewInvoiceOfAnOtherIncomeBillLandsInTheWorkSet) {
    INV_NO_Rec rec = sales("ER");
    DataSet* used = nullptr;
    EXPECT_TRUE(open(rec, used, [](TINV_NoForm& f) {
        type(f.MDBEdit1, "CD00000001");
        type(f.MDBEdit8, "500");
        f.confirmClick();
    }));
    TINV_NoForm* form = TINV_NoForm::findFor(&bill);
    ASSERT_NE(form, nullptr);
    // For this bill kind the caller gets the window's own data set back, so the invoice can be
    // saved together with the bill. Until store() runs, the row exists in the work set and the
    // INV_NO table stays empty.
    EXPECT_EQ(used, &form->workSet().data());
    EXPECT_EQ(rec.InvNo, "CD00000001");
    EXPECT_EQ(form->workSet().data().recordCount(), 1);
    EXPECT_EQ(company().count("INV_NO"), 0);
    form->workSet().store();
    EXPECT_EQ(company().count("INV_NO"), 1);
}

TEST_F(InvNoFormTest, EscAfterAChangeAsksWhetherToSave) {
    INV_NO_Rec rec = sales("SB");
    // The number is set in advance, though no such row is in the table, so there is nothing to
    // type before leaving. Esc on the untouched window must then close it without asking.
    rec.InvNo = "EF00000001";
    DataSet* used = nullptr;
    EXPECT_FALSE(open(rec, used, [](TINV_NoForm& f) {
        QTest::keyClick(&f, Qt::Key_Escape);  // nothing changed: no question
    }));
    EXPECT_TRUE(prompts.shown.isEmpty());

    // Answering No closes the window, reports failure and leaves the table empty.
    prompts.answers = {mrNo};
    EXPECT_FALSE(open(rec, used, [](TINV_NoForm& f) {
        type(f.MDBEdit8, "900");
        QTest::keyClick(&f, Qt::Key_Escape);
        EXPECT_FALSE(f.isVisible());
    }));
    EXPECT_EQ(prompts.shown, QStringList{inv(10005)});
    EXPECT_EQ(company().count("INV_NO"), 0);

    prompts.shown.clear();
    // Answering Yes takes the same path as confirming: open() returns true and the amount of 900
    // reaches the table.
    prompts.answers = {mrYes};
    EXPECT_TRUE(open(rec, used, [](TINV_NoForm& f) {
        type(f.MDBEdit8, "900");
        QTest::keyClick(&f, Qt::Key_Escape);
    }));
    EXPECT_EQ(prompts.shown, QStringList{inv(10005)});
    EXPECT_EQ(Decimal::fromVariant(company().scalar(Sql("SELECT AMT FROM INV_NO WHERE INV_NO = 'EF00000001'"))), Decimal(900));
}

namespace {
// Adds a book of 50 numbers, 00000001 to 00000050, whose next free number is `next`. The tests
// give rule T to a department's own book and F to a shared one. The date of 1 February 2024
// matches the period 202402 that sales() leads to.
void book(test::TestCompany& c, const QString& dep, int no, const QString& track, const QString& next, const QString& rule) {
    c.exec(Sql("INSERT INTO INV_ID (YYMM, INV_ID, DEP, INV_BOOK, TRACK_ID, F_SEQ_NO, E_SEQ_NO, SEQ_NO, CNT_INV, SEQ_RULE) "
               "VALUES (?, '3', ?, ?, ?, '00000001', '00000050', ?, 50, ?)",
               {QDate(2024, 2, 1), dep, no, track, next, rule}));
}
}  // namespace

TEST_F(InvNoFormTest, BookNumbersTypedAndPickedGiveTheInvoiceNumber) {
    // LEAF sits under TOP, while OTHER stands outside that chain. The three books below therefore
    // cover an own book, one reachable through the upper department and one out of reach.
    company().exec(Sql("INSERT INTO DEPT (DEP, NAME, UP) VALUES ('TOP', 'Top', ''), ('LEAF', 'Leaf', 'TOP'), ('OTHER', 'Other', '')"));
    book(company(), "LEAF", 1, "AB", "00000005", "T");
    book(company(), "TOP", 2, "CD", "00000010", "F");
    book(company(), "OTHER", 3, "EF", "00000001", "F");
    INV_NO_Rec rec = sales("ER");
    rec.Dep = "LEAF";
    rec.AutoNumber = true;
    DataSet* used = nullptr;
    EXPECT_TRUE(open(rec, used, [this](TINV_NoForm& f) {
        EXPECT_EQ(f.MDBEdit1->text(), "AB00000005");  // the department's own book, at once
        EXPECT_EQ(f.Inv_Book->text(), "1");

        type(f.Inv_Book, "3");  // a shared book outside the department's chain
        // A refused book is reported once, and both the book field and the invoice number go back
        // to the last accepted pair.
        EXPECT_EQ(prompts.shown, QStringList{inv(10311)});
        EXPECT_EQ(f.Inv_Book->text(), "1");
        EXPECT_EQ(f.MDBEdit1->text(), "AB00000005");

        type(f.Inv_Book, "2");  // the upper department's shared book
        EXPECT_EQ(f.MDBEdit1->text(), "CD00000010");

        // The book query offers the own book and the chain's shared one; F8 takes the current row.
        QTimer::singleShot(0, &f, [&f] {
            // The query is found as a child of the invoice window. This runs from a timer because
            // bookQuery() does not return until the query is closed.
            auto* q = f.findChild<TINV_NO2Form*>();
            ASSERT_NE(q, nullptr);
            EXPECT_TRUE(q->windowTitle().contains(LoadFormResourceStr("TAXBA", 10430)));
            // Two of the three books are offered: number 1 of LEAF and number 2 of TOP. The book
            // of OTHER is left out.
            EXPECT_EQ(q->books().recordCount(), 2);
            q->Grid->selectRow(0);
            QTest::keyClick(q, Qt::Key_F8);
        });
        f.bookQuery();
        EXPECT_EQ(f.Inv_Book->text(), "1");
        EXPECT_EQ(f.MDBEdit1->text(), "AB00000005");
        QTest::keyClick(&f, Qt::Key_F8);
    }));
    EXPECT_EQ(rec.InvNo, "AB00000005");
    // Just the number that was confirmed is used up: the counter of LEAF moves from 5 to 6. The
    // 00000010 of TOP was shown for a while but not kept, so that counter stays. This happens on
    // confirming, without a call to store().
    EXPECT_EQ(company().scalar(Sql("SELECT SEQ_NO FROM INV_ID WHERE DEP = 'LEAF'")).toString(), "00000006");
    EXPECT_EQ(company().scalar(Sql("SELECT SEQ_NO FROM INV_ID WHERE DEP = 'TOP'")).toString(), "00000010");
}

TEST_F(InvNoFormTest, FormulaSavedWithF5RecomputesTheCheckCode) {
    INV_NO_Rec rec = sales("SB");
    DataSet* used = nullptr;
    EXPECT_TRUE(open(rec, used, [](TINV_NoForm& f) {
        type(f.MDBEdit1, "AA12345678");
        // The code is read before any formula exists, so the later comparison can prove that the 6
        // comes from the saved formula and not from the built-in method.
        const QString builtIn = f.MDBEdit10->text();
        EXPECT_FALSE(builtIn.isEmpty());
        QTimer::singleShot(0, &f, [&f] {
            // Reached from a timer, because the F5 key press below does not return until the
            // editor has closed.
            TInv_No1Form* editor = f.formulaEditor();
            ASSERT_NE(editor, nullptr);
            EXPECT_EQ(editor->invoiceNo, "AA12345678");
            // Index 0 is the method that works with formula 1, the field filled next.
            editor->ChkBox->setCurrentIndex(0);
            editor->MEdit1->clear();
            QTest::keyClicks(editor->MEdit1, "A+B+C");
            editor->confirm();
            if (editor->isVisible()) editor->close();  // a refused formula must not hang the test
        });
        QTest::keyClick(&f, Qt::Key_F5);
        // The digits 1, 2 and 3 of AA12345678 stand for A, B and C, so the check code becomes 6 as
        // soon as the editor closes, without retyping the number.
        EXPECT_EQ(f.MDBEdit10->text(), "6");
        EXPECT_NE(builtIn, "6");
        f.confirmClick();
    }));
    EXPECT_EQ(company().scalar(Sql("SELECT CHK_CODE FROM INV_NO WHERE INV_NO = 'AA12345678'")).toString(), "6");
}

TEST_F(InvNoFormTest, CategoryIsDerivedShownByNameAndPickedFromTheList) {
    INV_NO_Rec rec = sales("PC");
    // Turning the record into a purchase with format 21 is what makes the window show and derive a
    // category.
    rec.SalesSide = 0;
    rec.InvFormat = "21";
    DataSet* used = nullptr;
    const auto names = TaxCategoryList::entries(ctx());
    ASSERT_EQ(names.size(), 23);
    QString connection;
    {
        // The list lives in its own block so that its destructor runs before the check that
        // follows. The connection name is copied out because the list is gone by then.
        TaxCategoryList list(ctx());
        connection = list.connectionName();
        EXPECT_EQ(Database::scalar(QSqlDatabase::database(connection), Sql("SELECT COUNT(*) FROM " + list.tableName())).toInt(), 23);
    }
    EXPECT_FALSE(QSqlDatabase::contains(connection));  // the list's table goes with it
    EXPECT_EQ(names.first().first, "01");
    EXPECT_EQ(names.last().first, "23");
    EXPECT_TRUE(open(rec, used, [&names](TINV_NoForm& f) {
        // isVisibleTo asks whether the field would show along with its window, so it reflects the
        // field's own state.
        EXPECT_TRUE(f.METH_ID_Edit->isVisibleTo(&f));
        EXPECT_EQ(f.METH_ID_Edit->text(), "01");  // deductible purchase
        EXPECT_EQ(f.MethName->text(), names[0].second);
        QTimer::singleShot(0, &f, [&f] {
            MQueryWindow* lookup = f.categoryLookup();
            ASSERT_NE(lookup, nullptr);
            EXPECT_EQ(lookup->rows().recordCount(), 23);
            lookup->findChild<QLineEdit*>()->setText("04");
            // The lookup offers no named button to the test, so the one to press is found by its
            // caption from the language resources.
            for (QPushButton* b : lookup->findChildren<QPushButton*>())
                if (b->text() == LoadFormResourceStr("HOST", 19)) b->click();
        });
        f.METH_ID_Edit->setFocus();
        QTest::keyClick(f.METH_ID_Edit, Qt::Key_F9);
        EXPECT_EQ(f.METH_ID_Edit->text(), "04");
        // The entries run from 01 to 23 in order, so category 04 sits at index 3.
        EXPECT_EQ(f.MethName->text(), names[3].second);
        type(f.MDBEdit1, "PQ00000001");
        f.confirmClick();
    }));
    EXPECT_EQ(rec.MethId, "04");

    // A sales bill of other income keeps no category.
    INV_NO_Rec other = sales("ER");
    QWidget otherBill;
    // The open() helper is tied to the fixture's bill, so this second bill needs its own timer. It
    // also gets its own invoice window, and closing it there lets OpenBillInvoice return.
    QTimer::singleShot(0, &otherBill, [&otherBill] {
        TINV_NoForm* f = TINV_NoForm::findFor(&otherBill);
        ASSERT_NE(f, nullptr);
        EXPECT_FALSE(f->METH_ID_Edit->isVisibleTo(f));
        f->close();
    });
    OpenBillInvoice(ctx(), used, &otherBill, other);
}

TEST_F(InvNoFormTest, PrintCarriesTheInvoiceAndTheBillHead) {
    MHBKey bar(&bill);
    // The CUST table stands in for a bill head here: it has the field ADR1, which the invoice
    // itself lacks. The current record must be C1 before the window reads it.
    MSQLTable head(ctx().orvDataName(), "CUST", "CUS_NO");
    head.open();
    ASSERT_TRUE(head.findKey({"C1"}));
    bar.head = &head;
    INV_NO_Rec rec = sales("SB");
    rec.InvNo = "GH00000001";
    DataSet* used = nullptr;
    QTemporaryDir dir;
    open(rec, used, [&dir](TINV_NoForm& f) {
        EXPECT_TRUE(f.PrintBtn->isEnabled());
        // Fills the print data without showing the print window, so the data can be checked before
        // a page is laid out.
        f.fillPrint();
        MPrintWindow& p = f.printWindow();
        ASSERT_NE(p.data.head, nullptr);
        EXPECT_EQ(p.data.head->recordCount(), 1);
        EXPECT_EQ(p.data.head->asString("ADR1"), "Main St 1");  // a bill field the invoice lacks
        // The print head is a single row joining the bill's fields with those of the invoice,
        // while the lines hold the invoice without the bill's fields.
        EXPECT_EQ(p.data.head->asString("INV_NO"), "GH00000001");
        EXPECT_EQ(p.data.lines->recordCount(), 1);
        EXPECT_FALSE(p.data.lines->hasField("ADR1"));
        const QString pdf = dir.filePath("inv.pdf");
        ASSERT_TRUE(p.renderToPdf(pdf)) << p.errorText().toStdString();
        EXPECT_TRUE(QFile::exists(pdf));
        const QString page = p.pageText(0);
        EXPECT_TRUE(page.contains("GH00000001"));
        EXPECT_TRUE(page.contains(inv(10002)));
        // The amount of 1000 from sales() is printed with a thousands separator.
        EXPECT_TRUE(page.contains("1,000"));
        QTest::keyClick(&f, Qt::Key_Escape);
    });
}

TEST_F(InvNoFormTest, BankDocumentShowsTheInvoiceReadOnly) {
    company().exec(Sql("INSERT INTO DEPT (DEP, NAME, UP) VALUES ('D1', 'Dep', '')"));
    book(company(), "D1", 1, "AB", "00000005", "T");
    INV_NO_Rec rec = sales("");
    rec.Dep = "D1";
    // Not being editable outweighs AutoNumber: both are set here, and the window must still open
    // without taking a number from the book.
    rec.Editable = false;
    rec.AutoNumber = true;
    DataSet* used = nullptr;
    EXPECT_FALSE(open(rec, used, [](TINV_NoForm& f) {
        EXPECT_TRUE(f.MDBEdit1->text().isEmpty());  // no number is taken
        EXPECT_TRUE(f.MDBEdit8->isReadOnly());
        EXPECT_FALSE(f.MComboBox1->isEnabled());
        for (QPushButton* b : {f.DeleteBtn, f.VoidBtn, f.FormulaBtn, f.ConfirmBtn}) EXPECT_FALSE(b->isEnabled());
        EXPECT_TRUE(f.PrintBtn->isEnabled());
        QTest::keyClick(&f, Qt::Key_F5);
        // F5 and F8 must respect the disabled buttons too. F5 creates no editor, and F8 leaves the
        // window open instead of confirming.
        EXPECT_EQ(f.formulaEditor(), nullptr);
        QTest::keyClick(&f, Qt::Key_F8);
        EXPECT_TRUE(f.isVisible());
        QTest::keyClick(&f, Qt::Key_Escape);
    }));
    EXPECT_EQ(company().count("INV_NO"), 0);
    // The next number is still 00000005, so merely viewing the document used up none.
    EXPECT_EQ(company().scalar(Sql("SELECT SEQ_NO FROM INV_ID")).toString(), "00000005");
}

TEST_F(InvNoFormTest, RefusedNumberStopsF8AndTheWindowKeysWorkFromTheLists) {
    // This stored invoice owns the number that the first part tries to reuse and the second part
    // voids.
    company().exec(Sql("INSERT INTO INV_NO (INV_NO, INV_ID, INV_DD, INV_YM, CUS_NO, AMT, TAX, TAX_ID1, TAX_ID2) "
                       "VALUES ('AB00000001', '31', ?, 202402, 'C1', 100, 5, '1', '1')",
                       {QDateTime(QDate(2024, 1, 15), QTime())}));
    INV_NO_Rec rec = sales("SB");
    DataSet* used = nullptr;
    EXPECT_FALSE(open(rec, used, [](TINV_NoForm& f) {
        // The first number is completed with Return and accepted. The second stays pending in the
        // focused field, so F8 itself has to trigger its check.
        type(f.MDBEdit1, "AB00000002");
        typeInPlace(f.MDBEdit1, "AB00000001");  // another invoice's number
        QTest::keyClick(&f, Qt::Key_F8);
        EXPECT_TRUE(f.isVisible());
        // The refused number is replaced by the last accepted one, and F8 does not go on to save.
        EXPECT_EQ(f.MDBEdit1->text(), "AB00000002");
        f.close();
    }));
    // One message in all: the refusal. Closing the window directly, unlike Esc, adds no question
    // about saving.
    EXPECT_EQ(prompts.shown, QStringList{inv(10092)});
    EXPECT_EQ(company().count("INV_NO"), 1);

    // F4 in the format list voids the stored invoice instead of opening the list.
    prompts.shown.clear();
    prompts.answers = {mrYes};
    rec.InvNo = "AB00000001";
    EXPECT_TRUE(open(rec, used, [](TINV_NoForm& f) {
        f.MComboBox1->setFocus();
        // F4 would normally open a combo box's list, so the window has to take the key before the
        // list does.
        QTest::keyClick(f.MComboBox1, Qt::Key_F4);
        EXPECT_FALSE(f.isVisible());
    }));
    EXPECT_EQ(prompts.shown, QStringList{inv(10300)});
    // Voiding clears the number in the bill's record but keeps the row in INV_NO, marked with D in
    // TAX_ID2.
    EXPECT_TRUE(rec.InvNo.isEmpty());
    EXPECT_EQ(company().scalar(Sql("SELECT TAX_ID2 FROM INV_NO WHERE INV_NO = 'AB00000001'")).toString(), "D");
}

namespace {
// Shows every message as a real modal window, as the host does, and records it.
class ModalPrompter : public Prompter {
public:
    // Registers itself on creation, taking over from the fixture's prompter for the rest of the
    // test.
    ModalPrompter() { setPrompter(this); }
    // Clears the prompter instead of putting the previous one back, so create this object where no
    // later step relies on another prompter.
    ~ModalPrompter() override { setPrompter(nullptr); }
    int messageDlg(const QString& text, MsgDlgType, int) override {
        shown << text;
        // A real modal box takes the focus from the invoice window, which can set off a field's
        // leaving check a second time. A prompter that just records text would not bring that
        // about. The timer is queued before exec(), which blocks until the box is accepted.
        QDialog box;
        QTimer::singleShot(0, &box, &QDialog::accept);
        box.exec();
        return mrOK;
    }
    QStringList shown;
};
}  // namespace

TEST_F(InvNoFormTest, ARefusedBookNumberIsToldOnceAndStopsF8) {
    company().exec(Sql("INSERT INTO DEPT (DEP, NAME, UP) VALUES ('D1', 'Dep', '')"));
    book(company(), "D1", 1, "AB", "00000005", "T");
    INV_NO_Rec rec = sales("SB");
    rec.Dep = "D1";
    rec.AutoNumber = true;
    DataSet* used = nullptr;
    ModalPrompter modal;
    EXPECT_FALSE(open(rec, used, [](TINV_NoForm& f) {
        // The book number is still pending when F8 arrives, so the key press runs the check while
        // the message box is moving the focus. The refusal must nevertheless be reported once, and
        // the book goes back to 1.
        typeInPlace(f.Inv_Book, "7");  // no such book
        QTest::keyClick(&f, Qt::Key_F8);
        EXPECT_TRUE(f.isVisible());
        EXPECT_EQ(f.Inv_Book->text(), "1");
        f.close();
    }));
    EXPECT_EQ(modal.shown, QStringList{inv(10311)});
    EXPECT_EQ(company().count("INV_NO"), 0);
}

// The amount shows with the company's decimals and nothing at zero, the tax as "#,##0.00".
TEST_F(InvNoFormTest, AmountAndTaxShowInTheirFormats) {
    ctx().record.AmtPoint = 2;
    DataSet* used = nullptr;
    INV_NO_Rec rec = sales("SB");
    rec.Amt = Decimal::fromString("1234.5");
    rec.Tax = Decimal::fromString("1234.5");
    QString amount, tax;
    open(rec, used, [&](TINV_NoForm& f) {
        // The texts are copied out while the window is open; open() closes it after this function
        // returns.
        amount = f.MDBEdit8->text();
        tax = f.MDBEdit7->text();
    });
    // Both values are 1234.5. The amount gets the company's two decimals and no separator, the tax
    // its fixed format with one.
    EXPECT_EQ(amount, "1234.50");
    EXPECT_EQ(tax, "1,234.50");

    INV_NO_Rec zero = sales("SB");
    zero.Amt = Decimal(0);
    open(zero, used, [&](TINV_NoForm& f) {
        amount = f.MDBEdit8->text();
        // Leaving the blank amount keeps it 0, not empty.
        f.MDBEdit8->setFocus();
        // Moving the focus to the tax field is what runs the leaving check of the amount.
        f.MDBEdit7->setFocus();
        EXPECT_EQ(f.editor().data().asDecimal("AMT"), Decimal(0));
        // Checked apart from the value, so that an empty field read as zero cannot pass for a
        // stored 0.
        EXPECT_FALSE(f.editor().data().value("AMT").isNull());
    });
    EXPECT_EQ(amount, "");
}
