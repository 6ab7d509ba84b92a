// The other expense and income windows driven through their widgets (offscreen): a bill typed
// field by field and saved, a stored bill shown as stored, an edit, a delete, the hand-over of
// a bill that does not exist; the find, print, property and other-information windows; the
// template and item editors opened from their lookups; the grid's lookups and cell buttons with
// the invoice dialog; the template of a bill handed over from a "TB" bill and the batch shown;
// the item editor's rights from its lookup, the focus after a lookup pick, the source lookup.
#include <QCheckBox>
#include <QComboBox>
#include <QRegularExpression>
#include <QPrintPreviewDialog>
#include <QTemporaryDir>

#include "ExpenseWindowFixture.h"
#include "Language.h"
#include "ScriptCheck.h"
#include "MFindWindow.h"
#include "MPrintWindow.h"
#include "common/ui/ChkManForm.h"
#include "common/ui/InvModelForm.h"
#include "common/ui/InvNoForm.h"
#include "expense/ui/Pay.h"
#include "expense/ui/QenExp1.h"

using namespace qen;
using namespace qen::test;

namespace {

// Drives the windows through real key and mouse events over the bill fixture's test data. Modal
// windows block the call that opens them, so a test arms its handler first and then presses the
// key or button; the handler runs inside the modal window's own event loop.
class ExpenseWindowTest : public ExpenseWindowFixture<ExpenseBillTest> {
protected:
    TQENEXPForm& open(bool income = false) {
        // The fixture takes ownership of the new window. The argument is built before the fixture
        // drops the window it holds, so on a second call the new window is constructed while the
        // old one still exists.
        return show(income ? new TQENEXRForm(ctx(), *data_) : new TQENEXPForm(ctx(), *data_));
    }
    // A bill of one line saved through the window's save button; its number.
    QString saveOneLine(const char* item, const char* amt, const char* batch = "") {
        // The line goes in through the bill object rather than the grid, to keep the helper short;
        // the save still runs through the window's button.
        start(w().bill());
        line(w().bill(), item, "S1", "3", amt, "", batch);
        QTest::mouseClick(w().SaveBtn, Qt::LeftButton);
        // The number is read from the table because the window may already have moved on to a new
        // bill after the save. This relies on the bill just saved having the highest EP number.
        const QString no = text(Sql("SELECT MAX(EP_NO) FROM MF_EXP WHERE EP_ID = 'EP'"));
        // EXPECT and not ASSERT, since a function that returns a value cannot use the fatal form.
        // The prompts shown so far are printed because a refused save explains itself there.
        EXPECT_EQ(count("TF_EXP", Sql("EP_NO = ?", {no})), 1) << prompts_.shown.join(" / ").toStdString();
        return no;
    }
};

}  // namespace

// Walks one bill through its whole life in a single window, so each step starts from the state the
// one before left behind: typed, saved, shown again, edited and deleted.
TEST_F(ExpenseWindowTest, ABillTypedSavedShownEditedAndDeleted) {
    open();
    type("EP_DDEdit", "2026/03/10");
    type("DEPEdit", "D1");
    type("USR_NOEdit", "SM1");
    type("VOH_IDEdit", "01");
    typeLine({"IDX_NO", "E1", "CUS_NO", "S1", "TAX_ID", "3", "AMT", "200"});
    // Tax kind 3 adds the tax on top of the amount: 5% of 200 is 10.
    EXPECT_EQ(lines().asDecimal("TAX"), D("10"));
    EXPECT_EQ(lines().asString("ACC_NO").trimmed(), "6602") << "the item's account";
    // Tax kind 1 adds nothing, so this line's net amount is purely the conversion: 10 dollars at
    // the rate of 30 give 300.
    typeLine({"IDX_NO", "E2", "CUS_NO", "S3", "TAX_ID", "1", "AMT", "10"});
    EXPECT_EQ(lines().asDecimal("AMTN_NET"), D("300")) << "the dollar supplier's rate";
    // A supplier that is a customer only is refused and the cell keeps what it had.
    typeLine({"IDX_NO", "E1"});
    EXPECT_FALSE(model().setData(cell(2, "CUS_NO"), "K1", Qt::EditRole));
    EXPECT_EQ(lines().asString("CUS_NO").trimmed(), "");
    // Ctrl+Delete works on the current row, so the unfinished third line is made current first. It
    // has to go before the save, as the counts below expect two stored lines.
    w().BodyGrid->setCurrentIndex(cell(2, "IDX_NO"));
    QTest::keyClick(w().BodyGrid, Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(lines().recordCount(), 2) << "Ctrl+Delete removes the current line";
    // Taken before the save, because afterwards the head already belongs to the next new bill.
    const QString no = w().bill().head().asString("EP_NO").trimmed();
    prompts_.shown.clear();
    QTest::mouseClick(w().SaveBtn, Qt::LeftButton);
    ASSERT_EQ(count("MF_EXP", Sql("EP_NO = ?", {no})), 1) << prompts_.shown.join(" / ").toStdString();
    EXPECT_EQ(count("TF_EXP", Sql("EP_NO = ?", {no})), 2);
    // The two lines have different suppliers, so the save posts two open items and not one for the
    // bill.
    EXPECT_EQ(count("MF_ARP", Sql("BIL_NO = ?", {no})), 2);
    EXPECT_EQ(text(Sql("SELECT DEP FROM MF_EXP WHERE EP_NO = ?", {no})), "D1");
    EXPECT_EQ(w().bill().head().state(), DataSetState::Insert) << "a new bill follows";

    // Shown again the bill is as stored, though the supplier's terms changed since.
    company().exec(Sql("UPDATE CUST SET ID1_TAX = '2' WHERE CUS_NO = 'S1'"));
    // Had the window converted again on loading, the second line would show 10 x 31 = 310 instead
    // of the stored 300.
    company().exec(Sql("UPDATE CUR_ID SET EXC_RTO_I = 31"));
    // This is the single stored bill, so the first one is the bill just saved.
    QTest::mouseClick(w().FirstBtn, Qt::LeftButton);
    EXPECT_EQ(w().bill().head().asString("EP_NO").trimmed(), no);
    // Head and lines must both be in Browse: a load that recalculated a field would leave one of
    // them in Edit and the bill would look changed.
    EXPECT_EQ(w().bill().head().state(), DataSetState::Browse);
    EXPECT_EQ(lines().state(), DataSetState::Browse);
    EXPECT_EQ(model().data(cell(0, "TAX_ID"), Qt::EditRole).toString().trimmed(), "3");
    EXPECT_EQ(Decimal::fromVariant(model().data(cell(1, "AMTN_NET"), Qt::EditRole)), D("300"));
    EXPECT_FALSE(w().bill().readOnly());

    // An edit of one amount.
    w().BodyGrid->setCurrentIndex(cell(0, "AMT"));
    ASSERT_TRUE(model().setData(cell(0, "AMT"), "100", Qt::EditRole));
    // Changing a line puts the head into Edit as well, so the window knows there is something to
    // save.
    EXPECT_EQ(w().bill().head().state(), DataSetState::Edit);
    QTest::mouseClick(w().SaveBtn, Qt::LeftButton);
    EXPECT_EQ(Decimal::fromStored(company().scalar(Sql("SELECT TAX FROM TF_EXP WHERE EP_NO = ? AND ITM = 1", {no}))), D("5"));
    // The first line now owes 100 + 5 tax and the second still 300, together 405. A save that
    // added the new amounts without taking back the old 210 would give 615.
    EXPECT_EQ(amount(Sql("SELECT SUM(AMTN_ARP) FROM SARP WHERE ARP_ID = '2'")), D("405"));

    // And the delete, confirmed.
    prompts_.answers = {mrYes};
    QTest::mouseClick(w().DeleteBtn, Qt::LeftButton);
    EXPECT_EQ(count("MF_EXP"), 0);
    EXPECT_EQ(count("MF_ARP"), 0);
    // The balances are checked by their sum and not by counting rows, so a balance row that stays
    // behind at zero is accepted.
    EXPECT_EQ(amount(Sql("SELECT SUM(AMTN_ARP) FROM SARP")), D("0"));
}

// The grid and the lookup F9 opens in it are headed in the interface's language and script: the
// window's own labels converted, the others from the caption store, never a field name.
TEST_F(ExpenseWindowTest, ColumnsAndLookupsAreCaptionedInTheInterfacesLanguage) {
    // Matches a heading made up wholly of capitals, digits and underscores, such as IDX_NO or ITM,
    // which is what a column without a caption would show. A heading with a lower-case letter, a
    // space or a Chinese character does not match.
    static const QRegularExpression raw(QStringLiteral("^[A-Z][A-Z0-9_]*$"));
    for (int language : {0, 1}) {
        // Set before the window is opened, so that each round builds its grid and lookups under
        // the language being tested: 0 for simplified, 1 for traditional script.
        ctx().record.LanguageNo = language;
        open();
        const auto check = [&](const QAbstractItemModel& m, const char* where) {
            for (int c = 0; c < m.columnCount(); ++c) {
                const QString h = m.headerData(c, Qt::Horizontal).toString();
                EXPECT_FALSE(raw.match(h).hasMatch()) << where << " " << h.toStdString();
                // An empty result means the heading has no character that belongs to the other
                // script; when it fails, the offending characters are printed.
                EXPECT_EQ(OtherScriptCharacters(language, h), QString()) << where << " " << h.toStdString();
            }
        };
        check(model(), "grid");
        EXPECT_EQ(model().headerData(model().columnOf("IDX_NO"), Qt::Horizontal, Qt::DisplayRole).toString(),
                  language == 0 ? QString::fromUtf8("费用项目") : QString::fromUtf8("費用項目"));
        EXPECT_EQ(model().headerData(model().columnOf("ITM"), Qt::Horizontal, Qt::DisplayRole).toString(), FieldCaption(language, "ITM"));
        typeLine({"IDX_NO", "E1"});
        w().BodyGrid->setCurrentIndex(cell(0, "CUS_NO"));
        // An ASSERT inside the handler leaves only the handler, and the handler gets a null
        // pointer if no window opened. The flag proves that the lookup came up and was looked at.
        bool looked = false;
        onModal([&](QWidget* m) {
            auto* lookup = qobject_cast<MQueryWindow*>(m);
            ASSERT_NE(lookup, nullptr);
            looked = true;
            check(*lookup->findChild<QTableView*>()->model(), "lookup");
            QTest::keyClick(lookup, Qt::Key_Escape);
        });
        QTest::keyClick(w().BodyGrid, Qt::Key_F9);
        EXPECT_TRUE(looked) << language;
    }
}

// The opener is waiting for an answer, so a bill number that cannot be found must still be replied
// to, with the income window's own message.
TEST_F(ExpenseWindowTest, IncomeWindowAnswersAHandOverOfAMissingBill) {
    ReplyCatcher opener;
    open(true);
    EXPECT_EQ(w().windowTitle(), LoadFormResourceStr(ctx(), "QENEXR", 10000));
    // The handed-over text is split by semicolons: the bill number, the handle to reply to, then
    // the number and kind of the source bill. The event is sent and not posted, so it has been
    // handled when the call returns.
    QCoreApplication::sendEvent(&w(), new QenMessageEvent(WM_OPENWITHPARAM,
                                                          QString("NOSUCH;%1;P1;SA;D1;0").arg(opener.handle())));
    EXPECT_EQ(opener.replies, QStringList{QString("%1:;0").arg(WM_INCOMEBILLDONE)});
}

TEST_F(ExpenseWindowTest, PaymentDialogTypedFromTheLine) {
    open();
    type("EP_DDEdit", "2026/03/10");
    // With tax kind 1 the line owes exactly 400, which is the sum the payments below have to meet.
    typeLine({"IDX_NO", "E1", "CUS_NO", "S1", "TAX_ID", "1", "AMT", "400"});
    QStringList steps;
    // The dialog: 300 cash and 200 transfer are refused, 200 and 200 taken.
    QTimer::singleShot(0, [&] {
        auto* dlg = qobject_cast<TPay_Form*>(QApplication::activeModalWidget());
        if (!dlg) {
            steps << "no dialog";
            return;
        }
        const auto fill = [&](QLineEdit* e, const char* t) {
            e->setFocus();
            e->selectAll();
            QTest::keyClicks(e, QString::fromLatin1(t));
            QTest::keyClick(e, Qt::Key_Return);
        };
        fill(dlg->Amt_Cash, "300");
        fill(dlg->Cash_Acc, "C1");
        fill(dlg->Amt_Bank, "200");
        fill(dlg->Bank_Acc, "B1");
        auto* ok = dlg->findChild<QPushButton*>("OkBtn");
        // 300 + 200 = 500 is more than the 400 owed, so the dialog complains and stays open.
        QTest::mouseClick(ok, Qt::LeftButton);
        steps << (dlg->isVisible() ? "open" : "closed");
        // Only the cash is retyped; the transfer of 200 and both accounts stay from the first try,
        // and 200 + 200 = 400 is accepted.
        fill(dlg->Amt_Cash, "200");
        QTest::mouseClick(ok, Qt::LeftButton);
        steps << (dlg->isVisible() ? "open" : "closed");
        // If the second try is refused as well, the dialog is closed here; otherwise the press of
        // the cell button would never return and the test would hang instead of failing.
        if (dlg->isVisible()) dlg->reject();
    });
    prompts_.shown.clear();
    pressCellButton(0, "AMT_RP");
    EXPECT_EQ(steps, (QStringList{"open", "closed"}));
    // The list was cleared just before the press, so its first entry is the refusal, which ends
    // with the amount the line owes.
    EXPECT_EQ(prompts_.shown.value(0), LoadFormResourceStr(ctx(), "INVPAY", 14006) + "400.00!");
    EXPECT_EQ(lines().asDecimal("AMT_RP"), D("400"));
    QTest::mouseClick(w().SaveBtn, Qt::LeftButton);
    // The payment typed on the line is posted as a payment voucher of its own when the bill is
    // saved, and the open item below counts as received in full.
    EXPECT_EQ(count("MF_QEN", Sql("RP_ID = '2' AND BIL_ID = 'EP'")), 1) << prompts_.shown.join(" / ").toStdString();
    EXPECT_EQ(amount(Sql("SELECT AMTN_RCV FROM MF_ARP WHERE BIL_ID = 'EP'")), D("400"));
}

// Amounts show in the company's format, the paid amount whole beside its cell button, and the
// total with its caption.
TEST_F(ExpenseWindowTest, AmountsInTheirFormatAndWideEnough) {
    open();
    type("EP_DDEdit", "2026/03/10");
    typeLine({"IDX_NO", "E1", "CUS_NO", "S1", "TAX_ID", "1", "AMT", "5000000"});
    onModal([&](QWidget* m) {
        auto* dlg = qobject_cast<TPay_Form*>(m);
        ASSERT_NE(dlg, nullptr);
        const auto fill = [&](QLineEdit* e, const char* t) {
            e->setFocus();
            e->selectAll();
            QTest::keyClicks(e, QString::fromLatin1(t));
            QTest::keyClick(e, Qt::Key_Return);
        };
        fill(dlg->Amt_Cash, "5000000");
        fill(dlg->Cash_Acc, "C1");
        QTest::mouseClick(dlg->findChild<QPushButton*>("OkBtn"), Qt::LeftButton);
    });
    pressCellButton(0, "AMT_RP");
    // Fatal, because the width checks below mean nothing unless the large paid amount really got
    // into the cell.
    ASSERT_EQ(lines().asDecimal("AMT_RP"), D("5000000")) << prompts_.shown.join(" / ").toStdString();
    w().BodyGrid->setCurrentIndex(cell(0, "AMT_RP"));
    const QString shown = "5,000,000.00";
    const int buttonWidth = 18;
    for (const char* field : {"AMT", "AMT_RP"}) {
        EXPECT_EQ(model().data(cell(0, field), Qt::DisplayRole).toString(), shown) << field;
        // The cell button covers the right end of the paid amount, so its width is taken off that
        // column only. The std::string makes this a comparison of the text; two plain char
        // pointers would compare addresses.
        const int room = w().BodyGrid->columnWidth(cell(0, field).column()) - (field == std::string("AMT_RP") ? buttonWidth : 0);
        EXPECT_GT(room, w().BodyGrid->fontMetrics().horizontalAdvance(shown)) << field;
    }
    // Tax kind 1 adds nothing, so the total equals the amount of the one line.
    EXPECT_EQ(w().TotalLabel->text(), shown);
    auto* caption = w().findChild<QLabel*>("TotalCaption");
    ASSERT_NE(caption, nullptr);
    EXPECT_EQ(caption->text(), LoadFormResourceStr(ctx(), "MRPBF", 10022));
}

TEST_F(ExpenseWindowTest, FindPrintAndOtherInformationOfAStoredBill) {
    // An income bill the expense window's find does not offer.
    start(er());
    line(er(), "R1", "K1", "1", "50");
    ASSERT_EQ(saveOrWhy(er()), "");
    open();
    const QString first = saveOneLine("E1", "100");
    const QString second = saveOneLine("E2", "200");
    ASSERT_NE(first, second);

    // The find window lists the expense bills and shows the one picked.
    int listed = -1;
    onModal([&](QWidget* m) {
        auto* f = qobject_cast<MFindWindow*>(m);
        ASSERT_NE(f, nullptr);
        // Counted before the search narrows the list. Three bills are stored by now, but the
        // income bill must not be among them, which leaves 2.
        listed = f->findChild<QTableView*>()->model()->rowCount();
        f->findChildren<QComboBox*>().at(0)->setCurrentText("EP_NO");
        auto* value = f->findChild<QLineEdit*>();
        value->setText(first);
        // Return in the value field runs the search, after which one row is left to pick.
        QTest::keyClick(value, Qt::Key_Return);
        auto* view = f->findChild<QTableView*>();
        ASSERT_EQ(view->model()->rowCount(), 1);
        view->setCurrentIndex(view->model()->index(0, 0));
        QTest::mouseClick(buttonOf(f, LoadFormResourceStr(ctx(), "HOST", 19)), Qt::LeftButton);
    });
    QTest::mouseClick(w().FindBtn, Qt::LeftButton);
    EXPECT_EQ(listed, 2);
    EXPECT_EQ(w().bill().head().asString("EP_NO").trimmed(), first);
    EXPECT_EQ(w().bill().head().state(), DataSetState::Browse);
    EXPECT_EQ(lines().asString("IDX_NO").trimmed(), "E1");

    // Printed from the preview, the bill is marked printed; its pages carry the head and lines.
    onModal([](QWidget* m) {
        auto* p = qobject_cast<QPrintPreviewDialog*>(m);
        ASSERT_NE(p, nullptr);
        // Accepting the preview is what counts as printed; the mark is then expected both in the
        // table and in the bill on screen, so a later save does not carry an old value.
        p->accept();
    });
    QTest::mouseClick(w().PrintBtn, Qt::LeftButton);
    EXPECT_EQ(text(Sql("SELECT PRT_SW FROM MF_EXP WHERE EP_NO = ?", {first})), "Y");
    EXPECT_EQ(w().bill().head().asString("PRT_SW").trimmed(), "Y");
    QTemporaryDir dir;
    const QString pdf = dir.filePath("expense.pdf");
    ASSERT_TRUE(w().MPrintWindow1->renderToPdf(pdf)) << w().MPrintWindow1->errorText().toStdString();
    const QString printed = pdfText(pdf);
    // Where pdftotext is not installed the text comes back empty and these checks are skipped;
    // that the pages render without error is still checked above.
    if (!printed.isEmpty()) {
        EXPECT_TRUE(printed.contains(first)) << printed.toStdString();
        EXPECT_TRUE(printed.contains("E1"));
        EXPECT_TRUE(printed.contains("100.00"));
        EXPECT_TRUE(printed.contains("5.00")) << "the added tax";
        // The other stored bill must not slip into the printout.
        EXPECT_FALSE(printed.contains(second));
    }

    // The other information shows the maker and the print mark.
    QString maker, mark;
    onModal([&](QWidget* m) {
        auto* f = qobject_cast<TChk_ManForm*>(m);
        ASSERT_NE(f, nullptr);
        // The texts are copied out while the window is up, because it is closed as soon as the
        // handler ends.
        maker = f->Usr_Lbl->text();
        mark = f->Prt_Sw_Lbl->text();
    });
    QTest::mouseClick(w().Chk_ManBtn, Qt::LeftButton);
    EXPECT_EQ(maker, ctx().record.UserName);
    EXPECT_EQ(mark, "Y");
    // Dated on the close date, the bill only warns.
    ctx().record.CloseDate = kBillDate;
    prompts_.shown.clear();
    // Starts as true, so the check passes only if the handler ran and found no modal window.
    bool opened = true;
    onModal([&](QWidget* m) { opened = m != nullptr; });
    QTest::mouseClick(w().Chk_ManBtn, Qt::LeftButton);
    // With no window opened there is no nested event loop to run the armed handler, so it is still
    // pending after the click. It has to run here, while the flag it writes to exists.
    QCoreApplication::processEvents();
    EXPECT_FALSE(opened);
    EXPECT_EQ(prompts_.shown.size(), 1);
}

TEST_F(ExpenseWindowTest, PropertyWindowKeepsItsOptions) {
    open();
    // The headings of the tax kind and the tax carry their hints, the tax's with the company rate.
    const auto hint = [&](const char* f) {
        return model().headerData(model().columnOf(f), Qt::Horizontal, Qt::ToolTipRole).toString();
    };
    EXPECT_EQ(hint("TAX_ID"), LoadFormResourceStr(ctx(), "QENEXP", 10030));
    // The hint is the stored text followed by the rate with two decimals.
    EXPECT_EQ(hint("TAX"), LoadFormResourceStr(ctx(), "QENEXP", 10031) + "5.00%");
    EXPECT_EQ(hint("AMT"), "");
    // Under a company other than Traditional Chinese the invoice proposal is off and disabled.
    ASSERT_NE(ctx().language(), 1);
    bool invEnabled = true;
    onModal([&](QWidget* m) {
        ASSERT_NE(m, nullptr);
        invEnabled = m->findChild<QCheckBox*>("ChkInv_No")->isEnabled();
        auto* add = m->findChild<QCheckBox*>("AddAfterAdd");
        EXPECT_TRUE(add->isChecked());
        add->setChecked(false);
        // Accepted explicitly, because the close that follows a handler would count as a cancel.
        static_cast<QDialog*>(m)->accept();
    });
    QTest::mouseClick(w().PropBtn, Qt::LeftButton);
    EXPECT_FALSE(invEnabled);
    EXPECT_FALSE(w().bill().chkInvNo);
    EXPECT_FALSE(w().bill().addAfterAdd);
    // A saved new bill stays shown, and a window opened later reads the option again.
    const QString no = saveOneLine("E1", "100");
    // With the option off, the window stays on the bill it saved; with it on, as in the first
    // test, an empty new bill takes its place.
    EXPECT_EQ(w().bill().head().state(), DataSetState::Browse);
    EXPECT_EQ(w().bill().head().asString("EP_NO").trimmed(), no);
    // The new window is built before the old one is dropped, so the option must have been kept
    // when the property window was accepted and not when its owner closed.
    open();
    EXPECT_FALSE(w().bill().addAfterAdd);
}

TEST_F(ExpenseWindowTest, TemplateAndItemEditorsOpenFromTheirLookups) {
    open();
    type("EP_DDEdit", "2026/03/10");
    // The template lookup's edit button closes it and opens the template editor of the kind,
    // one for the window.
    auto* voh = w().findChild<QLineEdit*>("VOH_IDEdit");
    QStringList seen;
    const auto editTemplates = [&] {
        onModal([&](QWidget* m) {
            auto* lookup = qobject_cast<MQueryWindow*>(m);
            if (!lookup) {
                seen << "no lookup";
                return;
            }
            // Armed from inside the lookup's handler, because the edit button opens the editor
            // before its click returns. That is why the editor's entry comes before the lookup's
            // in the list of steps.
            onModal([&](QWidget* e) {
                auto* editor = qobject_cast<TINV_MODELForm*>(e);
                seen << (editor ? editor->editor().head.asString("BIL_ID").trimmed() : QString("no editor"));
            });
            QTest::mouseClick(lookup->findChild<QPushButton*>("EditBtn"), Qt::LeftButton);
            seen << (lookup->isVisible() ? "lookup open" : "lookup closed");
        });
        voh->setFocus();
        QTest::keyClick(voh, Qt::Key_F9);
    };
    editTemplates();
    TINV_MODELForm* editor = w().templateEditor();
    ASSERT_NE(editor, nullptr);
    editTemplates();
    // The same pointer the second time: the window keeps its editor and shows it again instead of
    // building another.
    EXPECT_EQ(w().templateEditor(), editor);
    EXPECT_EQ(seen, (QStringList{"EP", "lookup closed", "EP", "lookup closed"}));

    // The item lookup of the grid hands its highlighted item to the item editor.
    typeLine({"IDX_NO", "E1"});
    w().BodyGrid->setCurrentIndex(cell(0, "IDX_NO"));
    QString shown;
    onModal([&](QWidget* m) {
        auto* lookup = qobject_cast<MQueryWindow*>(m);
        ASSERT_NE(lookup, nullptr);
        auto* view = lookup->findChild<QTableView*>();
        ASSERT_EQ(view->model()->rowCount(), 3);
        // The second row is E2 while the cell holds E1, so the test can tell the highlighted item
        // from the one already on the line.
        view->setCurrentIndex(view->model()->index(1, 0));
        onModal([&](QWidget* e) {
            auto* items = qobject_cast<TQenExp1Form*>(e);
            if (items) shown = items->items().table.asString("IDX1").trimmed();
        });
        QTest::mouseClick(lookup->findChild<QPushButton*>("EditBtn"), Qt::LeftButton);
    });
    QTest::keyClick(w().BodyGrid, Qt::Key_F9);
    EXPECT_EQ(shown, "E2");
    // A hand-over left lying would be picked up by the next editor to open, which would then start
    // on the wrong item.
    EXPECT_FALSE(TakeEditHandOver().has_value()) << "the editor took the hand-over";
    EXPECT_EQ(lines().asString("IDX_NO").trimmed(), "E1") << "the line keeps its item";

    // A lookup pick goes into the cell as typed: the supplier brings its defaults.
    w().BodyGrid->setCurrentIndex(cell(0, "CUS_NO"));
    onModal([&](QWidget* m) {
        auto* lookup = qobject_cast<MQueryWindow*>(m);
        ASSERT_NE(lookup, nullptr);
        auto* view = lookup->findChild<QTableView*>();
        const QStringList offered = [&] {
            QStringList l;
            for (int r = 0; r < view->model()->rowCount(); ++r) l << view->model()->index(r, 0).data().toString().trimmed();
            return l;
        }();
        EXPECT_FALSE(offered.contains("K1")) << "customers are not offered";
        const int s3 = offered.indexOf("S3");
        // indexOf gives -1 when the supplier is missing, and the pick below would then choose no
        // row.
        ASSERT_GE(s3, 0);
        view->setCurrentIndex(view->model()->index(s3, 0));
        QTest::mouseClick(buttonOf(lookup, LoadFormResourceStr(ctx(), "HOST", 19)), Qt::LeftButton);
    });
    QTest::keyClick(w().BodyGrid, Qt::Key_F9);
    EXPECT_EQ(lines().asString("CUS_NO").trimmed(), "S3");
    // The currency was not typed: it comes with S3, the dollar supplier, which shows that the pick
    // ran the same rules as typing into the cell.
    EXPECT_EQ(lines().asString("CUR_ID").trimmed(), "USD");
}

TEST_F(ExpenseWindowTest, CellButtonsOpenTheInvoicePaymentAndTermsDialogs) {
    ctx().record.CompUniNo = "11111111";
    ctx().record.CompName = "Own Company";
    ctx().record.InvoicePeriod = "1";
    open();
    type("EP_DDEdit", "2026/03/10");
    typeLine({"IDX_NO", "E1", "CUS_NO", "S1", "TAX_ID", "3", "AMT", "100"});
    typeLine({"IDX_NO", "E2", "CUS_NO", "S1", "TAX_ID", "3", "AMT", "60"});

    // The invoice cell's button: a new invoice typed and confirmed waits for the save.
    QString proposed;
    onModal([&](QWidget* m) {
        auto* f = qobject_cast<TINV_NoForm*>(m);
        ASSERT_NE(f, nullptr);
        proposed = f->MDBEdit8->text();
        f->MDBEdit1->setFocus();
        // Cleared first, since typed keys would otherwise be added to whatever number the dialog
        // proposed.
        f->MDBEdit1->clear();
        QTest::keyClicks(f->MDBEdit1, "AB12345678");
        QTest::keyClick(f->MDBEdit1, Qt::Key_Return);
        f->confirmClick();
    });
    pressCellButton(0, "INV_NO");
    EXPECT_TRUE(proposed.contains("100")) << proposed.toStdString();
    // Read by row number, so the result does not depend on which line is current after the dialog.
    EXPECT_EQ(lines().rowValue(0, lines().fieldIndex("INV_NO")).toString().trimmed(), "AB12345678");
    EXPECT_EQ(count("INV_NO"), 0) << "not before the save";
    // The second line takes the same invoice through its cell.
    w().BodyGrid->setCurrentIndex(cell(1, "INV_NO"));
    // Both lines are from the same supplier and now name the same invoice, which makes the save
    // join them into one open item.
    ASSERT_TRUE(model().setData(cell(1, "INV_NO"), "AB12345678", Qt::EditRole));

    // The payment cell's button opens the payment dialog of its line, the terms cell's the terms.
    QStringList dialogs;
    // Only notes what opened and answers nothing; onModal then closes the dialog.
    const auto note = [&](QWidget* m) {
        auto* p = qobject_cast<TPay_Form*>(m);
        dialogs << (p ? p->windowTitle() : QString("none"));
    };
    onModal(note);
    pressCellButton(1, "AMT_RP");
    onModal(note);
    pressCellButton(1, "PAY_REM");
    // Fatal, because the two entries are read by index next.
    ASSERT_EQ(dialogs.size(), 2);
    EXPECT_NE(dialogs[0], "none");
    EXPECT_NE(dialogs[1], "none");
    // Typing into the payment cell does nothing.
    EXPECT_FALSE(model().setData(cell(1, "AMT_RP"), "5", Qt::EditRole));

    prompts_.shown.clear();
    QTest::mouseClick(w().SaveBtn, Qt::LeftButton);
    const QString no = text(Sql("SELECT MAX(EP_NO) FROM MF_EXP"));
    ASSERT_EQ(count("TF_EXP", Sql("EP_NO = ?", {no})), 2) << prompts_.shown.join(" / ").toStdString();
    EXPECT_EQ(count("INV_NO", Sql("INV_NO = 'AB12345678'")), 1);
    EXPECT_EQ(count("MF_ARP", Sql("BIL_NO = ?", {no})), 1) << "one item for the invoice";
    // Both lines with their 5% tax: 100 + 5 + 60 + 3 = 168.
    EXPECT_EQ(amount(Sql("SELECT AMTN FROM MF_ARP WHERE BIL_NO = ?", {no})), D("168"));
    // The invoice window outlives its dialog and is looked up by the window it belongs to. Its
    // work set must be empty after the save, or the next bill would start with this bill's
    // invoices.
    TINV_NoForm* form = TINV_NoForm::findFor(&w());
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->workSet().data().recordCount(), 0) << "the work set is emptied at save";
}

TEST_F(ExpenseWindowTest, ABillHandedOverFromATBBillGetsItsTemplateOnceShown) {
    QStringList status;
    ctx().record.HostStatusForm = [&](const QString& t) { status << t; };
    open();
    const QString no = saveOneLine("E1", "100", "B01");
    // The saved bill is turned into one that stems from a TB bill directly in the table; the
    // window learns of it when the hand-over loads the bill.
    company().exec(Sql("UPDATE MF_EXP SET BIL_ID = 'TB', PC_NO = 'T1' WHERE EP_NO = ?", {no}));
    ReplyCatcher opener;
    auto* voh = w().findChild<QLineEdit*>("VOH_IDEdit");
    // The send itself loads the bill but leaves the template field off. Enabling it waits in the
    // event queue, so it takes the processEvents below to see the change.
    QCoreApplication::sendEvent(&w(), new QenMessageEvent(WM_OPENWITHPARAM, QString("%1;%2;T1;TB;D1;0").arg(no).arg(opener.handle())));
    EXPECT_FALSE(voh->isEnabled()) << "not before the bill is shown";
    QCoreApplication::processEvents();
    EXPECT_TRUE(voh->isEnabled());
    EXPECT_FALSE(w().bill().tbPending);
    // value() gives an empty text when no status was reported, where an index would crash.
    EXPECT_EQ(status.value(status.size() - 1), "B01") << "the current line's batch";

    // Handed over from another kind of bill the template stays off.
    company().exec(Sql("UPDATE MF_EXP SET BIL_ID = 'SA' WHERE EP_NO = ?", {no}));
    // A fresh window, so that the template field enabled by the first hand-over cannot influence
    // the second.
    open();
    QCoreApplication::sendEvent(&w(), new QenMessageEvent(WM_OPENWITHPARAM, QString("%1;%2;T1;SA;D1;0").arg(no).arg(opener.handle())));
    QCoreApplication::processEvents();
    EXPECT_FALSE(w().findChild<QLineEdit*>("VOH_IDEdit")->isEnabled());
    // The window goes before the hook is cleared and while the list still exists. Left to
    // TearDown, it could report to a list that ended with the test body.
    window_.reset();
    ctx().record.HostStatusForm = nullptr;
}

TEST_F(ExpenseWindowTest, ItemEditorKeepsItsItemsThroughItsBar) {
    // Written before the editor is built, so that it is there to be taken when the editor opens.
    WriteEditHandOver("IDX1", "E2");
    TQenExp1Form editor(ctx(), nullptr);
    editor.items().billDate = kBillDate;
    editor.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor));
    DataSet& t = editor.items().table;
    DataSetModel& m = *editor.MDBGrid->dataModel();
    EXPECT_EQ(t.asString("IDX1").trimmed(), "E2") << "opened on the handed-over item";

    // F2 starts an item; an account not in the chart opens the lookup, whose pick the row takes.
    QTest::mouseClick(editor.AddBtn, Qt::LeftButton);
    ASSERT_EQ(t.state(), DataSetState::Insert);
    const int row = t.recNo();
    // Code, name and account in that order. Account 9999 is still accepted by the cell, since it
    // is checked on leaving the cell and not on typing.
    for (const auto& [col, value] : {std::pair{0, "E9"}, {1, "Postage"}, {2, "9999"}}) {
        editor.MDBGrid->setCurrentIndex(m.index(row, col));
        ASSERT_TRUE(m.setData(m.index(row, col), value, Qt::EditRole)) << col;
    }
    QString picked;
    onModal([&](QWidget* w) {
        auto* lookup = qobject_cast<MQueryWindow*>(w);
        ASSERT_NE(lookup, nullptr);
        auto* view = lookup->findChild<QTableView*>();
        for (int r = 0; r < view->model()->rowCount(); ++r)
            if (view->model()->index(r, 0).data().toString().trimmed() == "6602") view->setCurrentIndex(view->model()->index(r, 0));
        picked = lookup->highlighted();
        QTest::mouseClick(buttonOf(lookup, LoadFormResourceStr(ctx(), "HOST", 19)), Qt::LeftButton);
    });
    // Leaving the account cell triggers the check, which opens the lookup the handler above is
    // waiting for.
    editor.MDBGrid->setCurrentIndex(m.index(row, 1));
    QCoreApplication::processEvents();  // the refused cell takes the focus back
    EXPECT_EQ(picked, "6602");
    EXPECT_EQ(t.asString("ACC_NO").trimmed(), "6602");
    QTest::mouseClick(editor.SaveBtn, Qt::LeftButton);
    EXPECT_EQ(text(Sql("SELECT ACC_NO FROM INDX1 WHERE IDX1 = 'E9'")), "6602") << prompts_.shown.join(" / ").toStdString();

    // Another item's code typed over a stored key moves to that item and changes no code.
    QTest::mouseClick(editor.FirstBtn, Qt::LeftButton);
    QTest::mouseClick(editor.NextBtn, Qt::LeftButton);
    ASSERT_EQ(t.asString("IDX1").trimmed(), "E2");
    const int e2 = t.recNo();
    // The current cell is moved away and back, so that the key cell is really entered and the move
    // after the typing really leaves it.
    editor.MDBGrid->setCurrentIndex(m.index(e2, 1));
    editor.MDBGrid->setCurrentIndex(m.index(e2, 0));
    ASSERT_TRUE(m.setData(m.index(e2, 0), "E1", Qt::EditRole));
    editor.MDBGrid->setCurrentIndex(m.index(e2, 1));
    // Lets the steps queued by leaving the key cell run before the current item is read.
    QCoreApplication::processEvents();
    EXPECT_EQ(t.asString("IDX1").trimmed(), "E1");
    EXPECT_EQ(t.asString("NAME").trimmed(), "Freight");
    EXPECT_EQ(text(Sql("SELECT NAME FROM INDX1 WHERE IDX1 = 'E2'")), "Rent");

    // F3 finds an item, F4 deletes it when confirmed.
    onModal([&](QWidget* w) {
        auto* lookup = qobject_cast<MQueryWindow*>(w);
        ASSERT_NE(lookup, nullptr);
        auto* view = lookup->findChild<QTableView*>();
        for (int r = 0; r < view->model()->rowCount(); ++r)
            if (view->model()->index(r, 0).data().toString().trimmed() == "E9") view->setCurrentIndex(view->model()->index(r, 0));
        QTest::mouseClick(buttonOf(lookup, LoadFormResourceStr(ctx(), "HOST", 19)), Qt::LeftButton);
    });
    QTest::mouseClick(editor.FindBtn, Qt::LeftButton);
    ASSERT_EQ(t.asString("IDX1").trimmed(), "E9");
    prompts_.answers = {mrYes};
    QTest::mouseClick(editor.DeleteBtn, Qt::LeftButton);
    EXPECT_EQ(count("INDX1", Sql("IDX1 = 'E9'")), 0);
    // Back to the three items of the start: E9 was added and removed, and the code typed over E2
    // created nothing.
    EXPECT_EQ(count("INDX1"), 3);
}

// The key cell's exit comes after the save: a code typed over a stored item and saved at once
// with F8 goes back to the item's own code, and the bill lines naming the item keep it.
TEST_F(ExpenseWindowTest, ItemEditorSavedAtOnceKeepsTheItemsCode) {
    // A stored bill line names E2, so a renamed code would leave that line pointing at an item
    // that no longer exists.
    start(ep());
    line(ep(), "E2", "S1", "3", "100");
    ASSERT_EQ(saveOrWhy(ep()), "");
    WriteEditHandOver("IDX1", "E2");
    TQenExp1Form editor(ctx(), nullptr);
    editor.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor));
    DataSet& t = editor.items().table;
    DataSetModel& m = *editor.MDBGrid->dataModel();
    const int e2 = t.recNo();
    editor.MDBGrid->setFocus();
    editor.MDBGrid->setCurrentIndex(m.index(e2, 1));
    // A real change beside the key, so the save has something to write and the test can see that
    // undoing the code does not lose the new name.
    ASSERT_TRUE(m.setData(m.index(e2, 1), "Rent hall", Qt::EditRole));
    editor.MDBGrid->setCurrentIndex(m.index(e2, 0));
    ASSERT_TRUE(m.setData(m.index(e2, 0), "E7", Qt::EditRole));
    // The key cell has not been left yet, so its exit check has not run when the save starts.
    QTest::mouseClick(editor.SaveBtn, Qt::LeftButton);  // F8
    QCoreApplication::processEvents();
    EXPECT_EQ(count("INDX1", Sql("IDX1 = 'E7'")), 0) << prompts_.shown.join(" / ").toStdString();
    EXPECT_EQ(text(Sql("SELECT NAME FROM INDX1 WHERE IDX1 = 'E2'")), "Rent hall");
    EXPECT_EQ(count("TF_EXP", Sql("IDX_NO = 'E2'")), 1);
    EXPECT_EQ(count("TF_EXP", Sql("IDX_NO NOT IN (SELECT IDX1 FROM INDX1)")), 0) << "no line lost its item";
}

TEST_F(ExpenseWindowTest, ItemEditorTakesTheRightsOfItsLookup) {
    open();
    MQueryWindow* items = w().columnLookups.at("IDX_NO");
    // A lookup that lets the editor neither add, nor change, nor delete.
    items->allowAdd = items->allowEdit = items->allowDelete = false;
    typeLine({"IDX_NO", "E1"});
    w().BodyGrid->setCurrentIndex(cell(0, "IDX_NO"));
    QStringList seen;
    onModal([&](QWidget* m) {
        auto* lookup = qobject_cast<MQueryWindow*>(m);
        ASSERT_NE(lookup, nullptr);
        onModal([&](QWidget* e) {
            auto* editor = qobject_cast<TQenExp1Form*>(e);
            if (!editor) {
                seen << "no editor";
                return;
            }
            DataSet& t = editor->items().table;
            const int rows = t.recordCount();
            QTest::mouseClick(editor->AddBtn, Qt::LeftButton);
            editor->MDBGrid->setFocus();
            // Insert is pressed on the last row, so both ways of adding are tried: the button and
            // the key in the grid.
            editor->MDBGrid->setCurrentIndex(editor->MDBGrid->dataModel()->index(rows - 1, 0));
            QTest::keyClick(editor->MDBGrid, Qt::Key_Insert);
            seen << (t.state() == DataSetState::Insert || t.recordCount() != rows ? "added" : "no new row");
            DataSetModel& m2 = *editor->MDBGrid->dataModel();
            seen << (m2.setData(m2.index(0, 1), "Changed", Qt::EditRole) ? "changed" : "read-only");
            seen << (editor->items().key.hasRight(4) ? "may delete" : "no delete");
            seen << (editor->DeleteBtn->isEnabled() ? "delete button" : "no delete button");
        });
        QTest::mouseClick(lookup->findChild<QPushButton*>("EditBtn"), Qt::LeftButton);
    });
    QTest::keyClick(w().BodyGrid, Qt::Key_F9);
    EXPECT_EQ(seen, (QStringList{"no new row", "read-only", "no delete", "no delete button"}));
    EXPECT_EQ(count("INDX1"), 3);
    EXPECT_EQ(text(Sql("SELECT NAME FROM INDX1 WHERE IDX1 = 'E1'")), "Freight");

    // A lookup that allows all: the editor adds and changes rows.
    items->allowAdd = items->allowEdit = items->allowDelete = true;
    seen.clear();
    onModal([&](QWidget* m) {
        auto* lookup = qobject_cast<MQueryWindow*>(m);
        ASSERT_NE(lookup, nullptr);
        onModal([&](QWidget* e) {
            auto* editor = qobject_cast<TQenExp1Form*>(e);
            ASSERT_NE(editor, nullptr);
            QTest::mouseClick(editor->AddBtn, Qt::LeftButton);
            seen << (editor->items().table.state() == DataSetState::Insert ? "added" : "no new row");
            seen << (editor->items().key.hasRight(4) ? "may delete" : "no delete");
            // Drops the row just started, so that the editor closes with nothing unsaved.
            editor->items().table.cancel();
        });
        QTest::mouseClick(lookup->findChild<QPushButton*>("EditBtn"), Qt::LeftButton);
    });
    QTest::keyClick(w().BodyGrid, Qt::Key_F9);
    EXPECT_EQ(seen, (QStringList{"added", "may delete"}));
}

TEST_F(ExpenseWindowTest, ALookupPickMovesTheFocusOn) {
    open();
    type("EP_DDEdit", "2026/03/10");
    // The department chosen in its lookup: the focus leaves the department.
    const auto pick = [&](const char* value) {
        onModal([this, value](QWidget* m) {
            auto* lookup = qobject_cast<MQueryWindow*>(m);
            ASSERT_NE(lookup, nullptr);
            auto* view = lookup->findChild<QTableView*>();
            for (int r = 0; r < view->model()->rowCount(); ++r)
                if (view->model()->index(r, 0).data().toString().trimmed() == value)
                    view->setCurrentIndex(view->model()->index(r, 0));
            QTest::mouseClick(buttonOf(lookup, LoadFormResourceStr(ctx(), "HOST", 19)), Qt::LeftButton);
        });
    };
    for (const char* name : {"DEPEdit", "VOH_IDEdit"}) {
        auto* edit = w().findChild<QLineEdit*>(name);
        QApplication::setActiveWindow(&w());  // back from the last lookup
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w()));
        edit->setFocus();
        // Without the focus there to begin with, the check that it has left would pass for
        // nothing.
        ASSERT_TRUE(edit->hasFocus()) << name;
        pick(QString(name) == "DEPEdit" ? "D1" : "01");
        QTest::keyClick(edit, Qt::Key_F9);
        QCoreApplication::processEvents();
        EXPECT_FALSE(edit->hasFocus()) << name;
    }
    EXPECT_EQ(w().bill().head().asString("DEP").trimmed(), "D1");
    EXPECT_EQ(w().bill().head().asString("VOH_ID").trimmed(), "01");

    // A currency chosen in the grid moves to the next column; an item does not.
    typeLine({"IDX_NO", "E1", "CUS_NO", "S1"});
    w().BodyGrid->setFocus();
    w().BodyGrid->setCurrentIndex(cell(0, "CUR_ID"));
    pick("USD");
    QTest::keyClick(w().BodyGrid, Qt::Key_F9);
    EXPECT_EQ(lines().asString("CUR_ID").trimmed(), "USD");
    // The rate stands right after the currency, so this shows a move of exactly one column.
    EXPECT_EQ(model().fieldAt(w().BodyGrid->currentIndex().column()), "EXC_RTO");
    w().BodyGrid->setCurrentIndex(cell(0, "IDX_NO"));
    pick("E2");
    QTest::keyClick(w().BodyGrid, Qt::Key_F9);
    EXPECT_EQ(lines().asString("IDX_NO").trimmed(), "E2");
    EXPECT_EQ(model().fieldAt(w().BodyGrid->currentIndex().column()), "IDX_NO");
}

TEST_F(ExpenseWindowTest, TheSourceLookupOffersPurchaseBillsOfTheExpenseWindowOnly) {
    // One purchase bill and one of another kind, so the lookup has something it must leave out.
    company().exec(Sql("INSERT INTO MF_PSS (PS_ID, PS_NO, PS_DD) VALUES ('PC', 'PC001', ?), ('SA', 'SA001', ?)",
                       {QDateTime(kBillDate, QTime(0, 0)), QDateTime(kBillDate, QTime(0, 0))}));
    open();
    ASSERT_NE(w().QueryWinPC_NO, nullptr);
    // Searched without conditions, so the result shows what the lookup filters by itself.
    w().QueryWinPC_NO->search({});
    QStringList offered;
    for (int r = 0; r < w().QueryWinPC_NO->rows().recordCount(); ++r)
        offered << w().QueryWinPC_NO->rows().rowValue(r, 0).toString().trimmed();
    EXPECT_EQ(offered, QStringList{"PC001"});
    // Nothing of the window shows the lookup; the old line buttons above the grid are gone.
    for (const char* gone : {"LineAddBtn", "LineDeleteBtn", "InvoiceBtn", "PaymentBtn", "TermsBtn", "ItemsBtn"})
        EXPECT_EQ(w().findChild<QPushButton*>(gone), nullptr) << gone;
    open(true);
    // The income window has no source lookup at all, so code shared by both windows must allow for
    // a null pointer here.
    EXPECT_EQ(w().QueryWinPC_NO, nullptr);
}
