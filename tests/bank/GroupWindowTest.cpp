// The transfer window driven through its widgets, offscreen: the company lists, a company that
// cannot be opened, a transfer typed field by field, the user check, the undo with F4.
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <memory>

#include "Edits.h"
#include "GroupFixture.h"
#include "bank/ui/QenDI.h"

using namespace qen;
using namespace qen::test;

namespace {

class GroupWindowTest : public GroupTest {
protected:
    static QStringList items(QComboBox* c) {
        QStringList out;
        for (int i = 0; i < c->count(); ++i) out << c->itemText(i);
        return out;
    }
    static void type(QLineEdit* e, const QString& text) {
        e->setText(text);
        emit e->editingFinished();
    }
    void typeSide(TQENDIForm& w, Side s, const char* bacc, const char* dep, const char* sal, const char* acc) {
        type(w.Side[s].bacc, bacc);
        type(w.Side[s].dep, dep);
        type(w.Side[s].sal, sal);
        type(w.Side[s].acc, acc);
    }
    // Answers the user check with these passwords; true when it closed with OK.
    static std::function<bool(TQENDI1Form&)> answer(const char* outPw, const char* inPw, int inUser = 0) {
        return [=](TQENDI1Form& check) {
            check.UserCombo[kIn]->setCurrentIndex(inUser);
            check.PasswordEdit[kOut]->setText(outPw);
            check.PasswordEdit[kIn]->setText(inPw);
            check.OkBtn->click();
            return check.ModalResult == mrOK;
        };
    }
};

}  // namespace

TEST_F(GroupWindowTest, ATransferTypedSavedAndUndone) {
    TQENDIForm w(ctx());
    w.show();
    QApplication::processEvents();
    // Paying from any company, into any other; a company that cannot be opened greys the entry.
    EXPECT_EQ(items(w.Side[kOut].company), (QStringList{"01", "02", "03"}));
    EXPECT_EQ(items(w.Side[kIn].company), (QStringList{"02", "03"}));
    w.Side[kOut].company->setCurrentIndex(1);
    EXPECT_EQ(items(w.Side[kIn].company), (QStringList{"01", "03"}));
    w.Side[kOut].company->setCurrentIndex(0);
    EXPECT_EQ(items(w.Side[kIn].company), (QStringList{"02", "03"}));
    prompts_.shown.clear();
    w.Side[kIn].company->setCurrentIndex(1);
    EXPECT_EQ(prompts_.shown.size(), 1);
    EXPECT_FALSE(w.SaveBtn->isEnabled());
    EXPECT_FALSE(w.AmountEdit->isEnabled());
    w.Side[kIn].company->setCurrentIndex(0);
    EXPECT_TRUE(w.SaveBtn->isEnabled());
    EXPECT_FALSE(w.DeleteBtn->isEnabled());
    // The currencies of both companies, the blank one (local) chosen.
    EXPECT_EQ(items(w.CurrencyCombo), (QStringList{"    ", "USD"}));

    w.DateEdit->setDate(kMar);
    emit w.DateEdit->editingFinished();
    type(w.VoucherEdit, "GX-1");
    w.CurrencyCombo->setCurrentIndex(1);
    EXPECT_EQ(w.AmountLabel->text(), "USD");
    type(w.AmountEdit, "1000.004");
    EXPECT_EQ(w.AmountEdit->value().toString(), "1000") << "rounded to the dollar's decimals on entry";
    typeSide(w, kOut, "B1", "D2", "SM1", "1221");
    // A code of the other company is refused and emptied.
    prompts_.shown.clear();
    type(w.Side[kIn].bacc, "B1");
    EXPECT_EQ(prompts_.shown.size(), 1);
    EXPECT_TRUE(w.Side[kIn].bacc->text().isEmpty());
    typeSide(w, kIn, "G1", "", "S9", "2241");
    EXPECT_EQ(w.Side[kIn].dep->text(), "0000") << "an empty department is the company's";
    type(w.Side[kIn].dep, "D9");
    const QString previewedOut = w.Side[kOut].number->text();
    EXPECT_FALSE(previewedOut.isEmpty());
    EXPECT_EQ(w.Side[kIn].remark->text(), previewedOut);

    // A wrong password keeps the check open and writes nothing.
    w.runUserCheck = answer("pa", "nope");
    prompts_.shown.clear();
    w.SaveBtn->click();
    EXPECT_EQ(prompts_.shown.size(), 1);
    EXPECT_TRUE(book(company().orv()).isEmpty());
    EXPECT_TRUE(book(bctx().orvData()).isEmpty());
    EXPECT_TRUE(w.SaveBtn->isEnabled());

    w.runUserCheck = answer("pa", "pb");
    QTest::keyClick(&w, Qt::Key_F8);
    ASSERT_FALSE(w.SaveBtn->isEnabled()) << prompts_.shown.join(" / ").toStdString();
    EXPECT_TRUE(w.DeleteBtn->isEnabled());
    const QString noOut = w.Side[kOut].number->text(), noIn = w.Side[kIn].number->text();
    EXPECT_EQ(rows(company().orv(), Sql("SELECT BB_NO, AMTN, AMT, REM FROM MF_BAC")),
              QStringList{noOut + " -7800.00 -1000.00 GX-1"});
    EXPECT_EQ(rows(bctx().orvData(), Sql("SELECT BB_NO, AMTN, AMT, REM FROM MF_BAC")), QStringList{noIn + " 7850.00 1000.00 GX-1"});
    EXPECT_EQ(rows(bctx().orvData(), Sql("SELECT REM FROM TF_BAC")), QStringList{noOut});
    EXPECT_EQ(w.Side[kIn].remark->text(), noOut);
    EXPECT_EQ(w.Side[kOut].remark->text(), noIn);
    // F8 stays off after the execute; F4 takes the transfer back after the question.
    QTest::keyClick(&w, Qt::Key_F8);
    EXPECT_EQ(rows(company().orv(), Sql("SELECT COUNT(*) FROM MF_BAC")), QStringList{"1"});
    prompts_.answers = {mrCancel};
    QTest::keyClick(&w, Qt::Key_F4);
    EXPECT_EQ(rows(company().orv(), Sql("SELECT COUNT(*) FROM MF_BAC")), QStringList{"1"});
    prompts_.answers = {mrOK};
    QTest::keyClick(&w, Qt::Key_F4);
    EXPECT_TRUE(book(company().orv()).isEmpty());
    EXPECT_TRUE(book(bctx().orvData()).isEmpty());
    // The entry is new again.
    EXPECT_TRUE(w.SaveBtn->isEnabled());
    EXPECT_FALSE(w.DeleteBtn->isEnabled());
    EXPECT_TRUE(w.Side[kOut].bacc->text().isEmpty());
    EXPECT_TRUE(w.AmountEdit->value().isZero());
    EXPECT_EQ(w.Side[kOut].number->text(), w.transfer().previewed[kOut]);
    QTest::keyClick(&w, Qt::Key_Escape);
    EXPECT_FALSE(w.isVisible());
}

// F8 with the entry incomplete names the first gap and asks for no user.
TEST_F(GroupWindowTest, AnIncompleteEntryAsksForNoUser) {
    TQENDIForm w(ctx());
    w.show();
    QApplication::processEvents();
    bool asked = false;
    w.runUserCheck = [&](TQENDI1Form&) { return asked = true; };
    typeSide(w, kOut, "B1", "D2", "SM1", "1221");
    prompts_.shown.clear();
    w.SaveBtn->click();
    EXPECT_FALSE(asked);
    ASSERT_EQ(prompts_.shown.size(), 1);
    EXPECT_EQ(prompts_.shown[0], LoadFormResourceStr(ctx(), "QENDI", 10034));
    EXPECT_TRUE(book(company().orv()).isEmpty());
}

// A half that a failed commit left alone: the window finds it when the companies are chosen,
// shows its number and takes it back with F4 after the question and the user check.
TEST_F(GroupWindowTest, AHalfLeftAloneIsOfferedToF4) {
    fill(gt(), "100");
    gt().beforeFirstCommit = [this] {
        b(Sql("ALTER TABLE TF_BAC RENAME TO TF_BAC_AWAY"));
        throw DbError("commit refused");
    };
    EXPECT_FALSE(run(gt()));
    b(Sql("ALTER TABLE TF_BAC_AWAY RENAME TO TF_BAC"));
    const QStringList half = rows(bctx().orvData(), Sql("SELECT BB_NO FROM MF_BAC"));
    ASSERT_EQ(half.size(), 1);

    TQENDIForm w(ctx());
    w.show();
    QApplication::processEvents();
    EXPECT_TRUE(w.DeleteBtn->isEnabled());
    EXPECT_TRUE(w.SaveBtn->isEnabled()) << "a new transfer may still be entered";
    EXPECT_EQ(w.Side[kIn].number->text(), half[0]);
    // Chosen again, the companies name the half in a message.
    prompts_.shown.clear();
    w.Side[kIn].company->setCurrentIndex(1);
    w.Side[kIn].company->setCurrentIndex(0);
    ASSERT_FALSE(prompts_.shown.isEmpty());
    EXPECT_EQ(prompts_.shown.last(), LoadFormResourceStr(ctx(), "QENDI", 10069).arg(half[0], "02"));
    bool asked = false;
    const auto check = answer("pa", "pb");
    w.runUserCheck = [&](TQENDI1Form& c) {
        asked = true;
        return check(c);
    };
    prompts_.answers = {mrOK};
    QTest::keyClick(&w, Qt::Key_F4);
    EXPECT_TRUE(asked) << "the users of both companies are checked";
    EXPECT_TRUE(book(bctx().orvData()).isEmpty()) << prompts_.shown.join(" / ").toStdString();
    EXPECT_TRUE(book(company().orv()).isEmpty());
    EXPECT_FALSE(w.DeleteBtn->isEnabled());
}

// The window going while a code of the other company is typed and not yet left: hiding the window
// finishes the edit's editing, and nothing of the window runs then (no check, no message).
TEST_F(GroupWindowTest, NothingOfTheWindowRunsWhileItGoes) {
    auto w = std::make_unique<TQENDIForm>(ctx());
    w->show();
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    QLineEdit* bacc = w->Side[kIn].bacc;
    bacc->setFocus();
    QTest::keyClicks(bacc, "B1");
    ASSERT_TRUE(bacc->hasFocus());
    prompts_.shown.clear();
    w.reset();
    EXPECT_EQ(prompts_.shown, QStringList{});
}
