// The payment-method dialog driven through its widgets (offscreen): each of the six methods on
// the receipt and on the payment side typed and confirmed, with the captions of its side; the
// memory of methods 3 and 4; the due date that lengthens the note term; the account lookups of
// the line's currency and the checks on leaving the edits; the note opened from its number; the
// methods hidden by the company's option. With QEN_SCREENSHOT_DIR set each method's dialog is
// saved there as a picture.
#include <QAbstractButton>
#include <QButtonGroup>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include "Calendar.h"
#include "Edits.h"
#include "ExpenseBillFixture.h"
#include "HostInterface.h"
#include "MQueryWindow.h"
#include "expense/ui/Pay.h"

using namespace qen;
using namespace qen::test;

namespace {

class PayWindowTest : public ExpenseBillTest {
protected:
    void SetUp() override {
        ExpenseBillTest::SetUp();
        company().exec(Sql("INSERT INTO BACC (BACC_NO, NAME, BACC_TYPE, CURID, ID_CODE) VALUES "
                           "('C2', 'Dollar cash', '2', 'USD', NULL), ('B2', 'Dollar bank', '1', 'USD', '778-02')"));
    }
    void TearDown() override {
        host().RunDLL1 = nullptr;
        host().RunEXE = nullptr;
        ctx().record.ShowExtras = 1;
        ExpenseBillTest::TearDown();
    }
    // A line of 400 due, of a bill dated kBillDate, opened on method 5.
    static PayParams record(bool receivable) {
        PayParams r;
        r.PayMethod = "5";
        r.TermsText = "as agreed";
        r.BillDate = kBillDate;
        r.AmountDue = D("400");
        r.Receivable = receivable;
        r.CusNo = receivable ? "K1" : "S1";
        return r;
    }
    // Runs the dialog on the record, `drive` acting on it once it shows; the dialog's answer.
    bool runDialog(PayParams& rec, const std::function<void(TPay_Form&)>& drive) {
        TPay_Form dlg(ctx(), nullptr);
        bool driven = false;
        QTimer::singleShot(0, &dlg, [&] {
            EXPECT_TRUE(QTest::qWaitForWindowActive(&dlg));
            driven = true;
            drive(dlg);
            if (dlg.isVisible()) dlg.reject();
        });
        const bool ok = dlg.run(rec);
        EXPECT_TRUE(driven);
        return ok;
    }
    // Typing into an edit and leaving it with Enter.
    static void type(QLineEdit* e, const QString& text) {
        e->setFocus();
        e->selectAll();
        QTest::keyClick(e, Qt::Key_Delete);
        QTest::keyClicks(e, text);
        QTest::keyClick(e, Qt::Key_Return);
        QCoreApplication::processEvents();
    }
    static void spin(QSpinBox* b, int value) {
        b->setFocus();
        b->setValue(value);
    }
    static void choose(TPay_Form& d, int method) { QTest::mouseClick(d.Methods->button(method), Qt::LeftButton); }
    static void confirm(TPay_Form& d) { QTest::keyClick(&d, Qt::Key_F8); }
    QString shown(const QDate& d) { return R_ChinaToTWData(ctx(), d); }
    QString invpay(int n) { return LoadFormResourceStr(ctx(), "INVPAY", n); }
    QString orvea(int n) { return LoadFormResourceStr(ctx(), "ORVEA", n); }
    // The rows a lookup offers when F9 is pressed in the edit; the lookup then picks `pick`
    // (nothing: cancelled).
    QStringList offered(QLineEdit* edit, const QString& pick = {}) {
        QStringList rows;
        QTimer::singleShot(0, [&] {
            auto* lookup = qobject_cast<MQueryWindow*>(QApplication::activeModalWidget());
            if (!lookup) return;
            auto* view = lookup->findChild<QTableView*>();
            for (int r = 0; r < view->model()->rowCount(); ++r) {
                rows << view->model()->index(r, 0).data().toString().trimmed();
                if (rows.last() == pick) view->setCurrentIndex(view->model()->index(r, 0));
            }
            if (pick.isEmpty()) lookup->reject();
            else QTest::mouseClick(buttonWith(lookup, LoadFormResourceStr(ctx(), "HOST", 19)), Qt::LeftButton);
        });
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_F9);
        QCoreApplication::processEvents();
        return rows;
    }
    static QPushButton* buttonWith(QWidget* w, const QString& caption) {
        for (QPushButton* b : w->findChildren<QPushButton*>())
            if (b->text() == caption) return b;
        return nullptr;
    }
    static void picture(TPay_Form& d, const QString& name) {
        const QString dir = qEnvironmentVariable("QEN_SCREENSHOT_DIR");
        if (dir.isEmpty()) return;
        QCoreApplication::processEvents();
        d.grab().save(QDir(dir).filePath(name + QStringLiteral(".png")));
    }
};

}  // namespace

TEST_F(PayWindowTest, EachMethodTypedOnEachSide) {
    struct Case {
        int method;
        std::function<void(TPay_Form&, bool receivable)> type;
        bool datesShown;
        std::function<void(const PayParams&, bool receivable)> check;
    };
    const Case cases[] = {
        {1,
         [](TPay_Form& d, bool) {
             spin(d.MSpinEdit4, 5);
             spin(d.MSpinEdit5, 45);
             spin(d.MSpinEdit6, 30);
             EXPECT_EQ(d.MSpinEdit5->value(), 30) << "an interval of 45 from day 5 snaps to 30";
         },
         true,
         [this](const PayParams& r, bool) {
             EXPECT_EQ((std::vector<int>{r.PayDays, r.IntDays, r.ChkDays}), (std::vector<int>{5, 30, 30}));
             EXPECT_EQ(r.PayDate, QDate(2026, 4, 5));
             EXPECT_EQ(r.ChkDate, QDate(2026, 5, 5));
             EXPECT_EQ(r.TermsText, orvea(10610) + shown(QDate(2026, 4, 5)) + "; " + orvea(10611) + shown(QDate(2026, 5, 5)));
         }},
        {2,
         [](TPay_Form& d, bool) {
             spin(d.MSpinEdit1, 10);
             spin(d.MSpinEdit2, 60);
         },
         true,
         [](const PayParams& r, bool) {
             EXPECT_EQ(r.PayDays, 10);
             EXPECT_EQ(r.ChkDays, 60);
             EXPECT_EQ(r.PayDate, QDate(2026, 3, 20));
             EXPECT_EQ(r.ChkDate, QDate(2026, 5, 20));
         }},
        {3,
         [](TPay_Form& d, bool) {
             type(d.Amt_Cash, "100");
             type(d.Cash_Acc, "C1");
             type(d.Amt_Bank, "50");
             type(d.Bank_Acc, "B1");
             EXPECT_EQ(d.CashName->text(), "Cash");
             EXPECT_EQ(d.BankName->text(), "Bank");
             EXPECT_FALSE(d.Amt_Chk->isEnabled());
         },
         false,
         [this](const PayParams& r, bool receivable) {
             EXPECT_EQ(r.CashAmt, D("100"));
             EXPECT_EQ(r.CashAcc, "C1");
             EXPECT_EQ(r.BankAmt, D("50"));
             EXPECT_EQ(r.BankAcc, "B1");
             EXPECT_EQ(r.PayDate, kBillDate);
             EXPECT_EQ(r.TermsText, invpay(receivable ? 11012 : 11003) + " 150.00");
         }},
        {4,
         [this](TPay_Form& d, bool receivable) {
             EXPECT_EQ(d.MSpinEdit3->value(), 31);
             EXPECT_EQ(d.End_DD->text(), shown(QDate(2026, 4, 10))) << "the due date of the note term";
             type(d.Amt_Cash, "100");
             type(d.Cash_Acc, "C1");
             type(d.Amt_Chk, "200");
             type(d.Chk_No, "N1");
             // A received note takes the customer's bank; an issued one is drawn on our account.
             if (receivable) EXPECT_EQ(d.Bank_No->text(), "BK1");
             else type(d.Bank_No, "B2");
             EXPECT_EQ(d.BankNoName->text(), receivable ? "First bank" : "778-02");
         },
         false,
         [this](const PayParams& r, bool receivable) {
             EXPECT_EQ(r.CashAmt, D("100"));
             EXPECT_EQ(r.NoteAmt, D("200"));
             EXPECT_EQ(r.NoteNo, "N1");
             EXPECT_EQ(r.NoteBank, receivable ? "BK1" : "B2");
             EXPECT_EQ(r.NoteDueDate, QDate(2026, 4, 10));
             EXPECT_EQ(r.ChkDate, QDate(2026, 4, 10));
             EXPECT_EQ(r.ChkDays, 31);
             EXPECT_EQ(r.PayDate, kBillDate);
             EXPECT_EQ(r.TermsText, orvea(10611) + shown(QDate(2026, 4, 10)) + " 300.00");
         }},
        {5, [](TPay_Form& d, bool) {
             type(d.Rem_Edit, "Net 45 days");
             EXPECT_EQ(d.MessageLine->text(), "Net 45 days");
         },
         false,
         [](const PayParams& r, bool) {
             EXPECT_EQ(r.TermsText, "Net 45 days");
             EXPECT_EQ(r.PayDate, kBillDate);
         }},
        {6,
         [](TPay_Form& d, bool) {
             const std::pair<QSpinBox*, int> six[] = {{d.PreDD1, 10}, {d.PreDD2, 1}, {d.PreDD3, 20},
                                                      {d.EndDD2, 2},  {d.EndDD3, 5}, {d.ClsCHK_DD, 45}};
             for (const auto& [b, v] : six) spin(b, v);
             EXPECT_EQ(d.EndDD1->value(), 10) << "the before-day shown again";
         },
         true,
         [](const PayParams& r, bool) {
             EXPECT_EQ(r.DaySettings, "10;1;20;2;5;45");
             EXPECT_EQ(r.PayDate, QDate(2026, 4, 20));
             EXPECT_EQ(r.ChkDate, QDate(2026, 6, 4));
         }},
    };
    for (const bool receivable : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(QString("method %1, %2 side").arg(c.method).arg(receivable ? "receipt" : "payment").toStdString());
            PayParams rec = record(receivable);
            const bool ok = runDialog(rec, [&](TPay_Form& d) {
                // The side's captions.
                EXPECT_EQ(d.Methods->button(2)->text(), invpay(receivable ? 11014 : 11005));
                EXPECT_EQ(d.Methods->button(3)->text(), invpay(receivable ? 11012 : 11003));
                EXPECT_EQ(d.Methods->button(4)->text(), invpay(receivable ? 11015 : 11009));
                EXPECT_EQ(d.DaysLabel->text(), invpay(receivable ? 11006 : 11016));
                EXPECT_EQ(d.NoteBankLabel->text(), invpay(receivable ? 14015 : 12006));
                EXPECT_EQ(d.MEdit2->text(), shown(kBillDate));
                EXPECT_FALSE(d.MEdit2->isEnabled() && !d.MEdit2->isReadOnly());
                choose(d, c.method);
                EXPECT_TRUE(d.Methods->button(c.method)->isChecked());
                c.type(d, receivable);
                EXPECT_EQ(d.DateRow->isVisible(), c.datesShown);
                EXPECT_EQ(d.MessageLine->isVisible(), !c.datesShown);
                picture(d, QString("pay-%1-%2").arg(receivable ? "receipt" : "payment").arg(c.method));
                prompts_.shown.clear();
                confirm(d);
                EXPECT_TRUE(prompts_.shown.isEmpty()) << prompts_.shown.join(" / ").toStdString();
            });
            ASSERT_TRUE(ok);
            EXPECT_EQ(rec.PayMethod, QString::number(c.method));
            c.check(rec, receivable);
            if (c.method != 3 && c.method != 4) EXPECT_TRUE(rec.CashAmt.isZero() && rec.CashAcc.isEmpty() && rec.NoteNo.isEmpty());
        }
    }
}

// Switching between the methods of amounts and back gives each its own entries again.
TEST_F(PayWindowTest, MethodsThreeAndFourRememberTheirEntries) {
    PayParams rec = record(true);
    ASSERT_TRUE(runDialog(rec, [&](TPay_Form& d) {
        choose(d, 4);
        type(d.Amt_Cash, "100");
        type(d.Cash_Acc, "C1");
        type(d.Amt_Chk, "200");
        type(d.Chk_No, "N1");
        choose(d, 3);
        EXPECT_TRUE(d.Amt_Cash->text().isEmpty()) << "method 3 had nothing yet";
        type(d.Amt_Cash, "70");
        type(d.Cash_Acc, "C1");
        choose(d, 1);
        EXPECT_TRUE(d.Amt_Cash->text().isEmpty());
        choose(d, 4);
        EXPECT_EQ(d.Amt_Cash->value(), D("100"));
        EXPECT_EQ(d.Amt_Chk->value(), D("200"));
        EXPECT_EQ(d.Chk_No->text(), "N1");
        EXPECT_EQ(d.Bank_No->text(), "BK1");
        choose(d, 3);
        EXPECT_EQ(d.Amt_Cash->value(), D("70"));
        EXPECT_TRUE(d.Amt_Chk->text().isEmpty());
        confirm(d);
    }));
    EXPECT_EQ(rec.PayMethod, "3");
    EXPECT_EQ(rec.CashAmt, D("70"));
    EXPECT_TRUE(rec.NoteAmt.isZero());
    EXPECT_TRUE(rec.NoteNo.isEmpty());
}

// A due date typed over the one of the term lengthens the term by the days it moved.
TEST_F(PayWindowTest, ADueDateTypedLengthensTheNoteTerm) {
    PayParams rec = record(false);
    ASSERT_TRUE(runDialog(rec, [&](TPay_Form& d) {
        choose(d, 4);
        type(d.Amt_Chk, "200");
        type(d.Chk_No, "N7");
        type(d.Bank_No, "B1");
        type(d.End_DD, shown(QDate(2026, 4, 20)));
        EXPECT_EQ(d.MSpinEdit3->value(), 41);
        EXPECT_EQ(d.MessageLine->text(), orvea(10611) + shown(QDate(2026, 4, 20)));
        EXPECT_EQ(d.End_DD->text(), shown(QDate(2026, 4, 20))) << "not worked out again";
        confirm(d);
    }));
    EXPECT_EQ(rec.ChkDays, 41);
    EXPECT_EQ(rec.NoteDueDate, QDate(2026, 4, 20));
    EXPECT_EQ(rec.ChkDate, QDate(2026, 4, 20));
}

// A settlement or note-due date that holds no date is refused at the save with its field named,
// and the dialog stays open; a due date that holds none is refused when it is left and keeps
// the date it had. In both calendars.
TEST_F(PayWindowTest, ADateThatCannotBeReadIsRefusedNamingItsFieldAndNothingIsDropped) {
    for (const int calendar : {0, 1}) {
        ctx().record.CalendarMode = calendar;
        for (const int which : {0, 1}) {
            SCOPED_TRACE(std::to_string(calendar) + (which ? " Chk_DD" : " Pay_DD"));
            PayParams rec = record(false);
            const QDate typedDate(2026, 4, 9);
            ASSERT_TRUE(runDialog(rec, [&](TPay_Form& d) {
                choose(d, 1);
                MDateEdit* e = which ? d.Chk_DD : d.Pay_DD;
                prompts_.shown.clear();
                type(e, "2026/13/45");
                EXPECT_TRUE(prompts_.shown.isEmpty()) << "typing is not refused yet";
                confirm(d);
                EXPECT_TRUE(d.isVisible()) << "the save is refused";
                EXPECT_EQ(prompts_.shown,
                          QStringList{LoadFormResourceStr(ctx(), "COMMON", 10343).arg(orvea(which ? 10611 : 10610), "2026/13/45")});
                EXPECT_EQ(e->text(), "2026/13/45") << "what was typed stays";
                type(e, shown(typedDate));
                confirm(d);
            }));
            EXPECT_EQ(which ? rec.ChkDate : rec.PayDate, typedDate);
        }
        SCOPED_TRACE(std::to_string(calendar) + " End_DD");
        PayParams rec = record(false);
        QDate due;
        ASSERT_TRUE(runDialog(rec, [&](TPay_Form& d) {
            choose(d, 4);
            type(d.Amt_Chk, "200");
            type(d.Chk_No, "N7");
            type(d.Bank_No, "B1");
            const QString before = d.End_DD->text();
            due = d.End_DD->date();
            ASSERT_TRUE(due.isValid());
            QString caption;
            for (QLabel* l : d.findChildren<QLabel*>())
                if (l->buddy() == d.End_DD) caption = l->text();
            prompts_.shown.clear();
            type(d.End_DD, "2026/02/30");
            EXPECT_EQ(prompts_.shown, QStringList{LoadFormResourceStr(ctx(), "COMMON", 10343).arg(caption, "2026/02/30")});
            EXPECT_EQ(d.End_DD->text(), before) << "the due date it had comes back";
            confirm(d);
        }));
        EXPECT_EQ(rec.NoteDueDate, due);
    }
}

// The lookups offer the accounts of the line's type and currency and the side's banks; every
// account, bank and note bank is checked when its edit is left.
TEST_F(PayWindowTest, LookupsOfferTheAccountsOfTheCurrencyAndLeavingAnEditChecksIt) {
    const struct {
        const char* currency;
        QStringList cash, bank, noteBanks;
        bool receivable;
    } cases[] = {
        {"", {"C1"}, {"B1"}, {"BK1"}, true},
        {"USD", {"C2"}, {"B2"}, {"B2"}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.currency);
        PayParams rec = record(c.receivable);
        rec.CurId = c.currency;
        runDialog(rec, [&](TPay_Form& d) {
            choose(d, 4);
            EXPECT_EQ(offered(d.Cash_Acc, c.cash.first()), c.cash);
            EXPECT_EQ(d.Cash_Acc->text(), c.cash.first());
            EXPECT_EQ(offered(d.Bank_Acc), c.bank);
            EXPECT_EQ(offered(d.Bank_No), c.noteBanks);
        });
    }

    // On leaving: a bank account in the cash edit, an unknown bank of a received note, an
    // unknown account of an issued one; the focus goes back each time and the value stays.
    const struct {
        bool receivable;
        QLineEdit* TPay_Form::*edit;
        const char* value;
        int message;
    } leaves[] = {
        {true, &TPay_Form::Cash_Acc, "B1", 15001},
        {true, &TPay_Form::Bank_Acc, "C1", 15002},
        {true, &TPay_Form::Bank_No, "ZZ", 15003},
        {false, &TPay_Form::Bank_No, "ZZ", 15002},
    };
    for (const auto& l : leaves) {
        SCOPED_TRACE(l.message);
        PayParams rec = record(l.receivable);
        runDialog(rec, [&](TPay_Form& d) {
            choose(d, 4);
            prompts_.shown.clear();
            QLineEdit* e = d.*l.edit;
            type(e, l.value);
            EXPECT_EQ(prompts_.shown, QStringList{invpay(l.message)});
            EXPECT_EQ(d.focusWidget(), e);
            EXPECT_EQ(e->text(), l.value);
        });
    }
}

// The edit button of a lookup leaves the dialog for the master program of accounts or banks.
TEST_F(PayWindowTest, TheEditButtonOfALookupCancelsAndOpensTheMasterProgram) {
    QStringList programs;
    host().RunEXE = [&](const QString& code) { programs << code; };
    PayParams rec = record(true);
    rec.PayMethod = "4";
    rec.CashAmt = D("10");
    const bool ok = runDialog(rec, [&](TPay_Form& d) {
        QTimer::singleShot(0, [] {
            auto* lookup = qobject_cast<MQueryWindow*>(QApplication::activeModalWidget());
            if (lookup) QTest::mouseClick(lookup->findChild<QPushButton*>("EditBtn"), Qt::LeftButton);
        });
        d.Bank_No->setFocus();
        QTest::keyClick(d.Bank_No, Qt::Key_F9);
    });
    EXPECT_FALSE(ok);
    EXPECT_EQ(programs, QStringList{"EMA"});
    EXPECT_EQ(rec.CashAmt, D("10")) << "cancelled: the record keeps its amounts";
}

// A double click on the note number opens the note: after asking to keep a change (saved on
// yes, dropped on no), at once without one; a refused save opens nothing.
TEST_F(PayWindowTest, ADoubleClickOnTheNoteNumberOpensTheNote) {
    Database::exec(company().tpl(), Sql("INSERT INTO DATAEX (BIL_ID, MENU_NAME) VALUES ('R0', 'NotesIn'), ('P0', 'NotesOut')"));
    QStringList opened;
    host().RunDLL1 = [&](const QString& menu, const QString& no) { opened << menu + ":" + no; };
    const struct {
        const char* name;
        bool receivable;
        bool change;
        int answer;
        bool confirmed;
        QStringList asked, opened;
    } cases[] = {
        {"kept", true, true, mrYes, true, {invpay(15004)}, {"NotesIn:N1"}},
        {"dropped", true, true, mrNo, false, {invpay(15004)}, {"NotesIn:N1"}},
        {"unchanged", false, false, 0, false, {}, {"NotesOut:N1"}},
        // A note of an issued cheque without its account: the save is refused.
        {"refused", false, true, mrYes, false, {invpay(15004), invpay(16005)}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PayParams rec = record(c.receivable);
        rec.PayMethod = "4";
        rec.ChkDays = 31;
        rec.NoteAmt = D("50");
        rec.NoteNo = "N1";
        rec.NoteDueDate = QDate(2026, 4, 10);
        rec.NoteBank = c.receivable ? "BK1" : "";
        opened.clear();
        prompts_.shown.clear();
        prompts_.answers = {c.answer};
        bool stayed = false;
        const bool ok = runDialog(rec, [&](TPay_Form& d) {
            if (c.change) type(d.Amt_Chk, "60");
            QTest::mouseDClick(d.Chk_No, Qt::LeftButton);
            QCoreApplication::processEvents();
            stayed = d.isVisible();
        });
        EXPECT_EQ(ok, c.confirmed);
        EXPECT_EQ(stayed, c.opened.isEmpty());
        EXPECT_EQ(prompts_.shown, c.asked);
        EXPECT_EQ(opened, c.opened);
        EXPECT_EQ(rec.NoteAmt, D(c.confirmed ? "60" : "50"));
    }
}

// Without the trade-terms controls of the company the methods are hidden, the dialog closes up
// and only the immediate note is used; a bill of kind "EP" or "ER" leaves method 4 alone too.
TEST_F(PayWindowTest, HiddenTradeTermsAndTheBillsOfImmediatePaymentLeaveMethodFour) {
    int fullHeight = 0;
    PayParams rec = record(false);
    rec.BillId = "EP";
    runDialog(rec, [&](TPay_Form& d) {
        fullHeight = d.height();
        EXPECT_TRUE(d.UpperBevel->isVisible());
        for (int m = 1; m <= 6; ++m) EXPECT_EQ(d.Methods->button(m)->isEnabled(), m == 4) << m;
        EXPECT_FALSE(d.MSpinEdit1->isEnabled());
        EXPECT_FALSE(d.Rem_Edit->isEnabled());
        EXPECT_TRUE(d.MSpinEdit3->isEnabled());
        EXPECT_TRUE(d.Methods->button(4)->isChecked());
    });
    ctx().record.ShowExtras = 0;
    rec = record(false);
    rec.PayMethod = "1";
    ASSERT_TRUE(runDialog(rec, [&](TPay_Form& d) {
        EXPECT_FALSE(d.UpperBevel->isVisible());
        EXPECT_FALSE(d.Methods->button(1)->isVisible());
        EXPECT_FALSE(d.MSpinEdit3->isVisible());
        EXPECT_TRUE(d.Amt_Cash->isVisible());
        EXPECT_LT(d.height(), fullHeight);
        picture(d, "pay-no-terms");
        type(d.Amt_Cash, "40");
        type(d.Cash_Acc, "C1");
        confirm(d);
    }));
    EXPECT_EQ(rec.PayMethod, "4");
    EXPECT_EQ(rec.CashAmt, D("40"));
}
