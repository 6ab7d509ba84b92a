// The currency and rate dialog: its rules on a real company database, and the window driven
// through SelectBillCurrency and AskCurrencyText.
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

#include "common/CurrencyDialog.h"
#include "Edits.h"
#include "HostInterface.h"
#include "common/ui/InvCURIDForm.h"
#include "Language.h"
#include "common/Lookups.h"
#include "MQueryWindow.h"
#include "Prompt.h"
#include "common/QueryUtils.h"
#include "TestCompany.h"

using namespace qen;

namespace {

// Tests the choice of a currency and its rate at two levels: the CurrencyChoice rules called
// directly, and the dialog driven by keys and clicks. The fixture stores rates dated around this
// day, so that a lookup must pick the row in force, the buying or selling side, or no rate.
// Messages are caught by a ScriptedPrompter, which has to exist before the call that shows them.
// Blocking calls are driven by an action queued beforehand, while one window test shows the form
// without blocking and works on it step by step.
const QDate kDay(2026, 3, 10);

Decimal dec(const char* s) { return Decimal::fromString(QString::fromLatin1(s)); }

// Runs `drive` on the dialog once it is shown; Esc afterwards when it is still open.
void onDialog(std::function<void(TInvCURIDForm&)> drive) {
    // Must be queued before the call that opens the dialog, since that call blocks; the timer then
    // fires in the dialog's event loop.
    QTimer::singleShot(0, [drive] {
        TInvCURIDForm* form = nullptr;
        // The dialog is created inside the function under test, so it can only be reached through
        // the application's top-level windows.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* f = qobject_cast<TInvCURIDForm*>(w); f && f->isVisible()) form = f;
        if (!form) {
            ADD_FAILURE() << "the currency dialog is not shown";
            return;
        }
        drive(*form);
        // A result of 0 means that nothing has closed the dialog yet. Without this the blocking
        // call would never return and the test would hang.
        if (form->ModalResult == 0) form->ESCBtnClick();
    });
}

QString invcurid(int n) { return LoadFormResourceStr("INVCURID", n); }

}  // namespace

// Gives each test the same rate table and builds the two inputs the code under test takes: a
// currency record for CurrencyChoice and a bill head for SelectBillCurrency.
class CurrencyDialogTest : public test::CompanyTest {
protected:
    void SetUp() override {
        CompanyTest::SetUp();
        // Rates are shown with two places unless a test changes this.
        ctx().record.ForeignAmtPoint = 2;
        // code, name, effective from, EXC_RTO, EXC_RTO_I, EXC_RTO_O
        addRate("USD", "US dollar", QDate(2026, 1, 1), "31.5", "31.4", "31.6");
        // Lies after the test day, so on 10 March the January row still applies: 31.5 and not 32.
        addRate("USD", "US dollar", QDate(2026, 4, 1), "32", "32", "32");
        addRate("HKD", "HK dollar", QDate(2026, 3, 10), "4.0525", "4.05", "4.06");
        addRate("JPY", "Yen", QDate(2026, 6, 1), "0.21", "0.21", "0.21");  // none yet on kDay
        addRate("EUR", "Euro", QDate(2026, 1, 1), "-1", "-1", "-1");
        addRate("ZZZ", "Zero", QDate(2026, 1, 1), "0", "0", "0");
    }
    void addRate(const char* code, const char* name, const QDate& from, const char* r, const char* ri,
                 const char* ro) {
        // The date is stored as the start of its day, so a rate dated 10 March already counts on
        // 10 March.
        company().exec(Sql("INSERT INTO CUR_ID (CUR_ID, IJ_DD, NAME, EXC_RTO, EXC_RTO_I, EXC_RTO_O) "
                           "VALUES (?, ?, ?, ?, ?, ?)",
                           {code, from.startOfDay(), name, dec(r).toVariant(), dec(ri).toVariant(),
                            dec(ro).toVariant()}));
    }
    // The rate is left unset; tests that need one put it in themselves.
    InvCurrencyRec rec(const QString& code = {}, const QString& kind = {}) {
        InvCurrencyRec r;
        r.code = code;
        r.rateDate = kDay;
        r.rateKind = kind;
        return r;
    }
    // A bill head with a currency and a rate.
    std::unique_ptr<MMemTable> billHead(const QString& code, const char* rate) {
        auto m = std::make_unique<MMemTable>();
        AddMemField(true, false, "CUR_ID", "ftString", "CUR_ID", 20, 0, *m);
        AddMemField(true, false, "EXC_RTO", "ftFloat", "EXC_RTO", 0, 0, *m);
        m->open();
        m->append();
        m->setValue("CUR_ID", code);
        m->setValue("EXC_RTO", dec(rate).toVariant());
        // Posting takes the head out of editing, so a head found in editing later shows that the
        // call under test wrote to it.
        m->post();
        return m;
    }
};

TEST_F(CurrencyDialogTest, LeavingTheCodeProposesTheRateOfTheDateAndKind) {
    using R = CurrencyChoice::CodeResult;
    // Shows the real message once and keeps its text, so the table below needs no copy of the
    // wording. The prompter ends with the lambda and does not mix with those of the cases.
    auto noRate = [&](const QString& code) {
        ScriptedPrompter p;
        ShowNoExchangeRate(ctx(), code, kDay);
        return p.shown.value(0);
    };
    const QString noJpy = noRate("JPY"), noEur = noRate("EUR");
    // One pass through the code edit: the code shown before, the bill kind, the text typed, and
    // what must then stand in the result, the name, the rate and the messages.
    struct Case {
        const char* from;  // the code shown before
        const char* kind;
        const char* typed;
        R result;
        const char* name;
        std::optional<Decimal> rate;
        QString message;  // the one message shown; empty: none
    } cases[] = {
        {"HKD", "", "USD", R::Found, "US dollar", dec("31.5"), {}},  // the newest row on or before the day
        {"", "P0", "USD", R::Found, "US dollar", dec("31.4"), {}},  // buying side
        {"", "SA", "USD", R::Found, "US dollar", dec("31.6"), {}},  // selling side
        {"USD", "", " HKD ", R::Found, "HK dollar", dec("4.0525"), {}},  // effective on the day itself
        {"USD", "", "ZZZ", R::Found, "Zero", Decimal(1), {}},  // a stored 0 stands for 1
        {"USD", "", "JPY", R::NoRate, "Yen", std::nullopt, noJpy},  // rates only from a later day
        {"USD", "", "EUR", R::NoRate, "Euro", std::nullopt, noEur},  // a rate below zero is none
        {"USD", "", "XXX", R::NotFound, "US dollar", dec("31.5"), invcurid(10024)},  // shown ones stay
        {"USD", "", "", R::Cleared, "", std::nullopt, {}},
        {"USD", "", "USD", R::Unchanged, "US dollar", dec("31.5"), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString("%1 %2 %3").arg(c.from, c.kind, c.typed).toStdString());
        ScriptedPrompter prompts;
        CurrencyChoice choice(ctx(), rec(c.from, c.kind));
        // Gives the choice the rate that belongs to the code shown before. The unknown code XXX
        // must leave exactly this rate, 31.5 for USD, in place.
        if (*c.from) choice.rate = GetExchangeRate(ctx(), c.from, c.kind, kDay);
        // The code on entry is the one the typed text is measured against: in with USD and out
        // with USD is Unchanged.
        choice.enterCode(c.from);
        EXPECT_EQ(choice.leaveCode(c.typed), c.result);
        EXPECT_EQ(choice.name, c.name);
        EXPECT_EQ(choice.rate, c.rate);
        if (c.message.isEmpty()) {
            EXPECT_TRUE(prompts.shown.isEmpty()) << prompts.shown.join("|").toStdString();
        } else {
            // Comparing the whole list also catches a message that is shown twice.
            EXPECT_EQ(prompts.shown, QStringList{c.message});
        }
    }
}

TEST_F(CurrencyDialogTest, TheRecordShownAtFirst) {
    CurrencyChoice usd(ctx(), [&] {
        InvCurrencyRec r = rec("USD");
        r.rate = dec("30.125");
        return r;
    }());
    EXPECT_EQ(usd.name, "US dollar");
    // Two places round the half up: 30.125 shows as 30.13.
    EXPECT_EQ(usd.rateText(), "30.13");
    CurrencyChoice none(ctx(), rec());
    EXPECT_EQ(none.rateText(), "") << "no currency shows no rate";
    CurrencyChoice zero(ctx(), [&] {
        InvCurrencyRec r = rec("USD");
        r.rate = Decimal(0);
        return r;
    }());
    // A rate of 0 handed in with a currency counts as 1, as a stored 0 does.
    EXPECT_EQ(zero.rate, Decimal(1));
}

TEST_F(CurrencyDialogTest, RateTextsThatAreRefused) {
    struct Case {
        const char* text;
        bool accepted;
        std::optional<Decimal> rate;
    } cases[] = {
        {"31.25", true, dec("31.25")},
        {"1,234.5", true, dec("1234.5")},
        {"7.12", true, dec("7.1234")},  // the shown, rounded rate keeps the exact one
        {"7.1", true, dec("7.1")},
        {"", true, std::nullopt},
        {"0", false, dec("7.1234")},
        {"0.00", false, dec("7.1234")},
        {"-3", false, dec("7.1234")},
        {"1.2.3", false, dec("7.1234")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ScriptedPrompter prompts;
        CurrencyChoice choice(ctx(), rec("USD"));
        // With two places this shows as 7.12. Leaving the edit with 7.12 therefore keeps 7.1234,
        // while 7.1 differs from the shown text and replaces it.
        choice.rate = dec("7.1234");
        EXPECT_EQ(choice.leaveRate(c.text), c.accepted);
        EXPECT_EQ(choice.rate, c.rate);
        // A refused text leaves the rate as it was and gives one message.
        EXPECT_EQ(prompts.shown, c.accepted ? QStringList{} : QStringList{invcurid(10026)});
    }
    ScriptedPrompter prompts;
    const CurrencyChoice choice(ctx(), rec("USD"));
    // Backspace and the empty text of keys that type nothing must pass, or editing in the field
    // would be blocked.
    for (const char* ok : {"7", ".", "\b", ""}) EXPECT_TRUE(choice.rateKeyAllowed(ok)) << ok;
    // The comma is refused as a key although leaveRate accepts it in a text such as 1,234.5.
    for (const char* bad : {"a", "-", ",", "\xef\xbc\x91" /* full-width 1 */})
        EXPECT_FALSE(choice.rateKeyAllowed(QString::fromUtf8(bad))) << bad;
    // One message for each of the four refused keys and none for the allowed ones.
    EXPECT_EQ(prompts.shown, QStringList(4, invcurid(10025)));
}

TEST_F(CurrencyDialogTest, ConfirmingTakesACheckedCodeAndARateAboveZero) {
    using C = CurrencyChoice::ConfirmResult;
    {
        SCOPED_TRACE("no code: local currency");
        CurrencyChoice choice(ctx(), rec("USD"));
        // Blanks count as no code. The rate of 9 is then dropped for 1, since the local currency
        // needs no conversion.
        choice.code = "  ";
        choice.rate = dec("9");
        EXPECT_EQ(choice.confirm(), C::Saved);
        EXPECT_TRUE(choice.saved);
        EXPECT_EQ(choice.rec.code, "");
        EXPECT_EQ(choice.rec.name, "");
        EXPECT_EQ(choice.rec.rate, Decimal(1));
    }
    {
        SCOPED_TRACE("typed and confirmed without leaving the code edit");
        ScriptedPrompter prompts;
        CurrencyChoice choice(ctx(), rec("USD", "P0"));
        choice.rate = dec("31.4");
        // The confirmation looks up a changed code by itself. For kind P0 it takes the buying rate
        // of HKD, so 31.4 from USD gives way to 4.05.
        choice.code = " HKD";
        EXPECT_EQ(choice.confirm(), C::Saved);
        EXPECT_EQ(choice.rec.code, "HKD");
        EXPECT_EQ(choice.rec.name, "HK dollar");
        EXPECT_EQ(choice.rec.rate, dec("4.05"));
        EXPECT_TRUE(prompts.shown.isEmpty());
    }
    {
        SCOPED_TRACE("unknown code");
        ScriptedPrompter prompts;
        CurrencyChoice choice(ctx(), rec());
        choice.code = "XXX";
        EXPECT_EQ(choice.confirm(), C::BadCode);
        EXPECT_FALSE(choice.saved);
        EXPECT_EQ(prompts.shown, QStringList{invcurid(10024)});
    }
    {
        SCOPED_TRACE("a currency without a rate on the day");
        ScriptedPrompter prompts;
        CurrencyChoice choice(ctx(), rec());
        choice.code = "JPY";
        // The code is known, so it is the rate that fails. The lookup has already said so, and a
        // second message about the rate would only repeat it.
        EXPECT_EQ(choice.confirm(), C::BadRate);
        EXPECT_FALSE(choice.saved);
        ASSERT_EQ(prompts.shown.size(), 1) << "the no-rate message alone";
        EXPECT_TRUE(prompts.shown[0].contains("JPY"));
        // The code is checked by now and not looked up again, so this time the general message
        // about the rate appears.
        EXPECT_EQ(choice.confirm(), C::BadRate);
        EXPECT_EQ(prompts.shown.last(), invcurid(10026));
        // A typed rate stands in for the missing one and makes the same code acceptable.
        ASSERT_TRUE(choice.leaveRate("0.2"));
        EXPECT_EQ(choice.confirm(), C::Saved);
        EXPECT_EQ(choice.rec.rate, dec("0.2"));
    }
}

TEST_F(CurrencyDialogTest, SelectBillCurrencyWritesTheBillOnlyWhenSaved) {
    // Drives the dialog over a bill and states what must stand in the bill afterwards: the old
    // code and rate after Esc, the new ones after F8.
    struct Case {
        const char* code;
        const char* rate;
        std::function<void(TInvCURIDForm&)> drive;
        bool result;
        const char* newCode;
        const char* newRate;
    } cases[] = {
        {"USD", "30", [](TInvCURIDForm& f) { QTest::keyClick(f.NameEdit, Qt::Key_Escape); }, false, "USD", "30"},
        {"USD", "30",
         [](TInvCURIDForm& f) {
             EXPECT_EQ(f.CUR_IDEdit->text(), "USD");
             EXPECT_EQ(f.NameEdit->text(), "US dollar");
             EXPECT_EQ(f.NCUREdit->text(), "30.00");
             // An emptied code stands for the local currency, so the bill gets no code and the
             // rate 1 in place of 30.
             f.CUR_IDEdit->clear();
             QTest::keyClick(f.NCUREdit, Qt::Key_F8);
         },
         true, "", "1"},
        {"", "0",
         [](TInvCURIDForm& f) {
             EXPECT_EQ(f.NCUREdit->text(), "");
             f.CUR_IDEdit->setText("HKD");
             // Setting the text from code does not move the focus, so the exit handler is called
             // directly to look up the code.
             f.CUR_IDEditExit();
             EXPECT_EQ(f.NameEdit->text(), "HK dollar");
             // The bill kind SA takes the selling side, 4.06, and not the middle rate 4.0525.
             EXPECT_EQ(f.NCUREdit->text(), "4.06");
             QTest::keyClick(f.CUR_IDEdit, Qt::Key_F8);
         },
         true, "HKD", "4.06"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        auto head = billHead(c.code, c.rate);
        // Has to come before SelectBillCurrency, which blocks until the dialog is closed.
        onDialog(c.drive);
        EXPECT_EQ(SelectBillCurrency(ctx(), *head, "SA", kDay), c.result);
        // After a save the head is left in editing, with the post still to be done by the caller;
        // after a cancel it has not been touched.
        EXPECT_EQ(head->isEditing(), c.result);
        EXPECT_EQ(head->asString("CUR_ID"), c.newCode);
        EXPECT_EQ(head->asDecimal("EXC_RTO"), dec(c.newRate));
    }
}

TEST_F(CurrencyDialogTest, AskCurrencyTextGivesCodeAndRate) {
    // Three places give 4.0525 as 4.053, so the text carries the rounded rate and not the stored
    // one.
    ctx().record.ForeignAmtPoint = 3;
    QString text = "old";
    onDialog([](TInvCURIDForm& f) {
        f.CUR_IDEdit->setText("HKD");
        // F8 saves even with the key sent to the Esc button, and the code is looked up although
        // its exit handler never ran.
        QTest::keyClick(f.ESCBtn, Qt::Key_F8);
    });
    AskCurrencyText(ctx(), text);
    EXPECT_EQ(text, "HKD:4.053");

    onDialog([](TInvCURIDForm& f) { QTest::keyClick(f.CUR_IDEdit, Qt::Key_F8); });
    AskCurrencyText(ctx(), text);
    EXPECT_EQ(text, "") << "saved without a code";

    onDialog([](TInvCURIDForm& f) {
        f.CUR_IDEdit->setText("USD");
        f.CUR_IDEditExit();
        f.ESCBtn->click();
    });
    AskCurrencyText(ctx(), text);
    EXPECT_EQ(text, "");
}

TEST_F(CurrencyDialogTest, TheWindowRefusesBadRatesAndUnknownCodes) {
    ScriptedPrompter prompts;
    // The form works on this object by reference, so it has to be declared first and can be
    // checked directly after each step.
    CurrencyChoice choice(ctx(), rec());
    TInvCURIDForm form(choice);
    form.show();

    // Typed key by key, since the check on single characters would not see a text set as a whole.
    QTest::keyClicks(form.NCUREdit, "3a1");
    EXPECT_EQ(form.NCUREdit->text(), "31") << "the letter is dropped";
    EXPECT_EQ(prompts.shown, QStringList{invcurid(10025)});

    form.CUR_IDEdit->setText("JPY");
    form.CUR_IDEditExit();
    EXPECT_EQ(form.NameEdit->text(), "Yen");
    EXPECT_EQ(form.NCUREdit->text(), "") << "no rate instead of a made-up one";
    EXPECT_TRUE(prompts.shown.last().contains("JPY"));

    form.NCUREdit->setText("0");
    QTest::keyClick(form.NCUREdit, Qt::Key_F8);
    // A result of 0 means the dialog is still open after the refusal.
    EXPECT_EQ(form.ModalResult, 0);
    EXPECT_EQ(prompts.shown.last(), invcurid(10026));

    // The rate is valid here, so the message shows that the unknown code alone stops the save.
    form.CUR_IDEdit->setText("XXX");
    form.NCUREdit->setText("0.25");
    QTest::keyClick(form.NCUREdit, Qt::Key_F8);
    EXPECT_EQ(form.ModalResult, 0);
    EXPECT_EQ(prompts.shown.last(), invcurid(10024));
    EXPECT_FALSE(choice.saved);

    // XXX was refused, so JPY is still the last accepted code. Going back to it is no change, and
    // the typed 0.25 is kept instead of being cleared by another lookup that finds no rate.
    form.CUR_IDEdit->setText("JPY");
    QTest::keyClick(form.F8Btn, Qt::Key_F8);
    EXPECT_EQ(form.ModalResult, mrOK);
    EXPECT_TRUE(choice.saved);
    EXPECT_EQ(choice.rec.code, "JPY");
    EXPECT_EQ(choice.rec.rate, dec("0.25"));
}

TEST_F(CurrencyDialogTest, LookupListsEachCurrencyOnceAndItsEditButtonCancels) {
    QStringList opened;
    // Holds a reference to the local list, which is why the hook is reset at the end of the test.
    host().RunEXE = [&](const QString& code) { opened << code; };
    CurrencyChoice choice(ctx(), rec());
    {
        TInvCURIDForm form(choice);
        // An empty search lists everything. USD has two dated rows but must come once, and
        // currencies with a zero, negative or later rate are listed too.
        form.CURQWin->search("");
        QStringList codes;
        for (DataSet& rows = form.CURQWin->rows(); !rows.eof(); rows.next()) codes << rows.asString("CUR_ID");
        EXPECT_EQ(codes, (QStringList{"EUR", "HKD", "JPY", "USD", "ZZZ"}));
        EXPECT_EQ(form.CURQWin->detailOf("USD"), "US dollar");

        // Two steps, because two windows block in turn. The outer timer runs once the dialog is
        // open; it queues the click on the edit button first and then presses F9, whose lookup
        // blocks until that click arrives.
        QTimer::singleShot(0, [&form] {
            QTimer::singleShot(0, [&form] { form.CURQWin->findChild<QPushButton*>("EditBtn")->click(); });
            QTest::keyClick(form.CUR_IDEdit, Qt::Key_F9);
        });
        // The edit button in the lookup ends the dialog behind it as well, as a cancel, so nothing
        // is saved.
        EXPECT_EQ(form.ShowModal(), mrCancel);
        EXPECT_FALSE(form.CURQWin->isVisible());
    }
    EXPECT_FALSE(choice.saved);
    EXPECT_EQ(opened, QStringList{"EH"});
    host() = HostInterface();
}
