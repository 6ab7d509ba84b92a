// The receipt and payment slip windows driven through their widgets (offscreen): a slip typed
// field by field and saved with F8, a stored slip shown as stored, edited and deleted; the
// other-account dialog and the note places of the line panel.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPrintPreviewDialog>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "DataSetModel.h"
#include "HeadPanel.h"
#include "HostInterface.h"
#include "MMemDBGrid.h"
#include "MPrintWindow.h"
#include "MQueryWindow.h"
#include "SlipFixture.h"
#include "WindowMessages.h"
#include "common/ui/InvModelForm.h"
#include "multi/ui/QenAB.h"

using namespace qen;
using namespace qen::test;

namespace {

class SlipWindowTest : public SlipTest {
protected:
    void TearDown() override {
        window_.reset();
        SlipTest::TearDown();
    }
    TQenABForm& open(bool payment = false) {
        window_.reset(payment ? new TQenBBForm(ctx()) : new TQenABForm(ctx()));
        window_->show();
        window_->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window_.get()));
        return *window_;
    }
    TQenABForm& w() { return *window_; }
    SlipBill& slip() { return w().bill(); }
    DataSetModel& model() { return *w().Grid->dataModel(); }
    QModelIndex cell(int row, const char* field) { return model().index(row, model().columnOf(QString::fromLatin1(field))); }
    QLineEdit* edit(const char* name) {
        auto* e = w().findChild<QLineEdit*>(QString::fromLatin1(name));
        EXPECT_NE(e, nullptr) << name;
        return e;
    }
    void type(const char* name, const QString& text) {
        QLineEdit* e = edit(name);
        e->setFocus();
        e->selectAll();
        QTest::keyClicks(e, text);
        QTest::keyClick(e, Qt::Key_Return);
        QCoreApplication::processEvents();
    }
    void click(QPushButton* b) {
        b->click();
        QCoreApplication::processEvents();
    }
    // A new line of the party typed into the grid; the cell is left.
    void typeLine(const QString& cus) {
        MMemDBGrid* g = w().Grid;
        g->setFocus();
        QTest::keyClick(g, Qt::Key_Insert);
        const int row = slip().lines().recordCount() - 1;
        g->setCurrentIndex(cell(row, "CUS_NO"));
        model().setData(cell(row, "CUS_NO"), cus, Qt::EditRole);
        g->setCurrentIndex(cell(row, "REM"));
        QCoreApplication::processEvents();
    }
    QString count(const char* table) { return text(Sql(QString("SELECT COUNT(*) FROM %1").arg(table))); }
    // A stored slip of two lines, D1 and SM1 in the head, a note W1 on the first line.
    QString storedSlip() {
        start();
        head().setValue("DEP", "D1");
        head().setValue("USR_NO", "SM1");
        line(party(1), "100", "200", side_ == "2" ? "P9" : "W1", "30");
        line(party(2), "", "50");
        EXPECT_TRUE(save()) << saveText().toStdString();
        return number();
    }
    // Runs `act` while the next modal window of type T that opens is closed by `close`.
    template <class T>
    void whileModal(const std::function<void()>& act, const std::function<void(T&)>& close) {
        bool seen = false;
        QTimer timer;
        timer.setInterval(20);
        QObject::connect(&timer, &QTimer::timeout, [&] {
            for (QWidget* top : QApplication::topLevelWidgets())
                if (auto* t = qobject_cast<T*>(top); t && t->isVisible()) {
                    seen = true;
                    timer.stop();
                    close(*t);
                    return;
                }
        });
        timer.start();
        act();
        timer.stop();
        EXPECT_TRUE(seen) << "no modal window opened";
    }

    std::unique_ptr<TQenABForm> window_;
};

}  // namespace

TEST_F(SlipWindowTest, ASlipTypedSavedShownEditedAndDeleted) {
    open();
    EXPECT_EQ(w().windowTitle(), LoadFormResourceStr(ctx(), "QENAB", 10000));
    const QString proposed = slip().head().asString("RP_NO").trimmed();
    EXPECT_FALSE(proposed.isEmpty());
    type("REMEdit", "from the window");
    typeLine("K1");
    EXPECT_EQ(slip().lines().asString("CUS_NO"), "K1");
    type("CACC_NOEdit", "C1");
    type("AMTN_BCEdit", "100");
    type("BACC_NOEdit", "B1");
    type("AMTN_BBEdit", "200");
    type("CHK1_NOEdit", "W1");
    EXPECT_EQ(slip().lines().asString("BACC_NO1"), "BK1") << "the note takes the customer's bank";
    type("AMTN_CHK1Edit", "30");
    type("END_DD1Edit", QDate::currentDate().addDays(40).toString("yyyy/MM/dd"));
    type("VOH_IDEdit", "01");
    typeLine("K2");
    type("CACC_NOEdit", "C1");
    type("AMTN_BCEdit", "20.005");
    EXPECT_EQ(slip().lines().asDecimal("AMTN_BC"), D("20.01")) << "rounded as it is entered";
    EXPECT_EQ(slip().head().asDecimal("AMTN"), D("350.01"));
    EXPECT_EQ(edit("TotalAMTN")->text(), "350.01");
    click(w().SaveBtn);
    ASSERT_EQ(count("MF_QEN"), "1") << prompts_.shown.join(" / ").toStdString();
    EXPECT_EQ(text(Sql("SELECT RP_NO FROM MF_QEN")), proposed);
    EXPECT_EQ(count("TF_QEN"), "2");
    EXPECT_EQ(count("MF_BAC"), "3");
    EXPECT_EQ(text(Sql("SELECT RPC_NO FROM MF_CHK WHERE CHK_NO = 'W1'")), proposed);
    EXPECT_EQ(text(Sql("SELECT REM FROM MF_QEN")), "from the window");
    EXPECT_EQ(slip().head().state(), DataSetState::Insert) << "a new slip follows the saved one";

    // Shown again as stored.
    click(w().FirstBtn);
    EXPECT_EQ(slip().head().asString("RP_NO").trimmed(), proposed);
    EXPECT_FALSE(slip().head().isEditing());
    EXPECT_EQ(edit("REMEdit")->text(), "from the window");
    EXPECT_EQ(edit("TotalAMTN")->text(), "350.01");
    EXPECT_EQ(model().data(cell(0, "CUS_NO"), Qt::DisplayRole).toString().trimmed(), "Customer one");
    EXPECT_EQ(model().data(cell(0, "CUS_NO"), Qt::EditRole).toString().trimmed(), "K1");
    EXPECT_EQ(model().data(cell(1, "CUS_NO"), Qt::DisplayRole).toString().trimmed(), "Customer two");
    w().Grid->setCurrentIndex(cell(0, "REM"));
    QCoreApplication::processEvents();
    EXPECT_EQ(edit("AMTN_BCEdit")->text(), "100.00");
    EXPECT_EQ(edit("CHK1_NOEdit")->text(), "W1");
    EXPECT_EQ(w().LineLbl->text(), "1");
    EXPECT_FALSE(slip().head().isEditing()) << "moving between lines changes nothing";

    // An edit of the first line's cash.
    type("AMTN_BCEdit", "120");
    EXPECT_TRUE(slip().head().isEditing());
    click(w().SaveBtn);
    EXPECT_EQ(amount(Sql("SELECT AMTN FROM MF_QEN")), D("370.01")) << prompts_.shown.join(" / ").toStdString();
    EXPECT_EQ(amount(Sql("SELECT AMTN FROM TF_BAC WHERE BB_NO = (SELECT BC_NO FROM TF_QEN WHERE ITM = 1)")), D("120"));
    EXPECT_FALSE(slip().head().isEditing());

    // The delete.
    prompts_.answers = {mrYes, mrYes};
    click(w().DeleteBtn);
    EXPECT_EQ(count("MF_QEN"), "0") << prompts_.shown.join(" / ").toStdString();
    EXPECT_EQ(count("TF_QEN"), "0");
    EXPECT_EQ(count("MF_BAC"), "0");
    EXPECT_EQ(count("MF_CHK"), "0");
}

// The grid shows each line's amount in all, as typed and as stored, in its column.
TEST_F(SlipWindowTest, TheGridShowsEachLinesAmount) {
    open();
    typeLine("K1");
    type("CACC_NOEdit", "C1");
    type("AMTN_BCEdit", "100");
    type("BACC_NOEdit", "B1");
    type("AMTN_BBEdit", "2000");
    type("CHK1_NOEdit", "W1");
    type("AMTN_CHK1Edit", "30");
    type("END_DD1Edit", QDate::currentDate().addDays(40).toString("yyyy/MM/dd"));
    typeLine("K2");
    type("CACC_NOEdit", "C1");
    type("AMTN_BCEdit", "1234567.8");
    const int col = model().columnOf("LINE_AMT");
    ASSERT_GE(col, 0);
    EXPECT_EQ(model().headerData(col, Qt::Horizontal, Qt::DisplayRole).toString(), LoadFormResourceStr(ctx(), "QENAB", 13021));
    const auto shownAmounts = [&] {
        return QStringList{model().data(cell(0, "LINE_AMT"), Qt::DisplayRole).toString(),
                           model().data(cell(1, "LINE_AMT"), Qt::DisplayRole).toString()};
    };
    const QStringList expected{"2,130.00", "1,234,567.80"};
    EXPECT_EQ(shownAmounts(), expected);
    EXPECT_GT(w().Grid->columnWidth(col), w().Grid->fontMetrics().horizontalAdvance(expected[1]));
    EXPECT_FALSE(model().flags(cell(0, "LINE_AMT")) & Qt::ItemIsEditable);
    click(w().SaveBtn);
    ASSERT_EQ(count("MF_QEN"), "1") << prompts_.shown.join(" / ").toStdString();
    click(w().FirstBtn);
    EXPECT_EQ(shownAmounts(), expected) << "as stored";
}

// The payment window: a supplier line with a bank amount and other accounts through the dialog;
// a note place cleared with Ctrl+n; a refused party keeps the grid on its cell.
TEST_F(SlipWindowTest, PaymentSlipWithOtherAccountsAndNotePlaces) {
    side_ = "2";
    open(true);
    EXPECT_EQ(w().objectName(), "TQenBBForm");
    typeLine("K1");
    EXPECT_EQ(w().Grid->currentIndex().column(), model().columnOf("CUS_NO")) << "a customer is refused on a payment";
    slip().lines().setValue("CUS_NO", "S1");
    ASSERT_TRUE(slip().leaveParty());
    type("BACC_NOEdit", "B1");
    type("AMTN_BBEdit", "80");
    type("CHK2_NOEdit", "P77");
    type("AMTN_CHK2Edit", "15");
    EXPECT_EQ(slip().head().asDecimal("AMTN_CHK"), D("15"));
    QTest::keyClick(&w(), Qt::Key_2, Qt::ControlModifier);
    EXPECT_TRUE(slip().lines().asString("CHK2_NO").trimmed().isEmpty());
    EXPECT_EQ(slip().head().asDecimal("AMTN_CHK"), D("0"));

    TQenAB1Form& d = w().otherDialog();
    d.load();
    d.table().append();
    d.table().setValue("ACC_NO", "6605");
    d.table().setValue("AMTN", D("0").toVariant());
    d.table().post();
    EXPECT_FALSE(d.ok()) << "an account without amount blocks OK";
    d.table().edit();
    d.table().setValue("AMTN", D("12.5").toVariant());
    d.table().post();
    EXPECT_EQ(d.TotalLbl->text(), "12.50");
    EXPECT_EQ(d.table().asString("ACC_NAME").trimmed(), "Other");
    ASSERT_TRUE(d.ok());
    EXPECT_EQ(slip().head().asDecimal("AMTN_OTHER"), D("12.5"));
    w().Grid->setCurrentIndex(cell(0, "REM"));
    QCoreApplication::processEvents();
    EXPECT_EQ(w().OthTotal->text(), "12.50");
    click(w().SaveBtn);
    ASSERT_EQ(count("MF_QEN"), "1") << prompts_.shown.join(" / ").toStdString();
    EXPECT_EQ(text(Sql("SELECT ADD_ID FROM TF_BAC")), "-");
    EXPECT_EQ(amount(Sql("SELECT AMTN FROM TF_QEN3 WHERE RP_ID = '2'")), D("12.5"));
}

// The print of F7 (the shown slip with its parties, names and totals, read back from the PDF) and
// the options of F6: a new slip after a saved new one, or the saved one staying.
TEST_F(SlipWindowTest, PrintAndOptionsWindows) {
    const QString no = storedSlip();
    open();
    EXPECT_FALSE(w().PrintBtn->isEnabled()) << "a new slip is not printed";
    click(w().FirstBtn);
    ASSERT_EQ(slip().shownNumber(), no);
    EXPECT_TRUE(w().PrintBtn->isEnabled());
    whileModal<QPrintPreviewDialog>([&] { click(w().PrintBtn); }, [](QPrintPreviewDialog& d) { d.reject(); });
    QTemporaryDir dir;
    const QString pdf = dir.filePath("slip.pdf");
    ASSERT_TRUE(w().MPrintWindow1->renderToPdf(pdf)) << w().MPrintWindow1->errorText().toStdString();
    EXPECT_EQ(w().MPrintWindow1->RptFileName, "QENAB");
    const QString page = w().MPrintWindow1->pageText(0);
    for (const QString& t : {no, QString("Customer one"), QString("Customer two"), QString("Sales"), QString("Seller"),
                             QString("W1"), QString("250.00"), QString("380.00")})
        EXPECT_TRUE(page.contains(t)) << t.toStdString() << "\n" << page.toStdString();
    QProcess p;
    p.start("pdftotext", {"-layout", pdf, "-"});
    if (p.waitForFinished(30000) && p.exitCode() == 0) {
        const QString read = QString::fromUtf8(p.readAllStandardOutput());
        EXPECT_TRUE(read.contains(no) && read.contains("Customer two") && read.contains("380.00")) << read.toStdString();
    }

    // F6: no new slip after a saved new one; the choice is kept for the user.
    EXPECT_TRUE(slip().addAfterAdd) << "without a stored value a new slip follows";
    whileModal<QDialog>([&] { click(w().PropBtn); }, [](QDialog& d) {
        auto* box = d.findChild<QCheckBox*>("AddAfterAdd");
        ASSERT_NE(box, nullptr);
        EXPECT_TRUE(box->isChecked());
        box->setChecked(false);
        d.accept();
    });
    EXPECT_FALSE(slip().addAfterAdd);
    click(w().AddBtn);
    typeLine("K1");
    type("CACC_NOEdit", "C1");
    type("AMTN_BCEdit", "10");
    click(w().SaveBtn);
    ASSERT_EQ(count("MF_QEN"), "2") << saveText().toStdString();
    EXPECT_FALSE(slip().head().isEditing()) << "the saved slip stays shown";
    EXPECT_NE(slip().shownNumber(), no);
    open(true);
    EXPECT_TRUE(slip().addAfterAdd) << "the payment slip keeps its own options";
    open();
    EXPECT_FALSE(slip().addAfterAdd);
}

// The names beside the codes; the template lookup's edit button opens the template editor of
// the slip's kind, one per window; a double click on a note number opens the note's program.
TEST_F(SlipWindowTest, NamesTemplateEditorAndNotePrograms) {
    Database::exec(company().tpl(), Sql("INSERT INTO DATAEX (BIL_ID, MENU_NAME) VALUES ('R0', 'QENR0'), ('P0', 'QENP0')"));
    QStringList opened;
    host().RunDLL1 = [&](const QString& menu, const QString& no) { opened << menu + ":" + no; };
    const QString no = storedSlip();
    open();
    click(w().FirstBtn);
    ASSERT_EQ(slip().shownNumber(), no);
    EXPECT_EQ(edit("DEP_NAME")->text(), "Sales");
    EXPECT_EQ(edit("USR_NO_NAME")->text(), "Seller");
    EXPECT_EQ(edit("CACC_NAME")->text(), "Cash");
    EXPECT_EQ(edit("BACC_NAME")->text(), "Bank");
    EXPECT_EQ(edit("VOH_NAME")->text(), "Receipts");
    w().Grid->setCurrentIndex(cell(1, "REM"));
    QCoreApplication::processEvents();
    EXPECT_EQ(edit("CACC_NAME")->text(), "") << "the second line has no cash account";

    auto* lookup = w().findChild<MQueryWindow*>("MQueryWindow_MF_VHID");
    ASSERT_NE(lookup, nullptr);
    auto* editBtn = lookup->findChild<QPushButton*>("EditBtn");
    whileModal<TINV_MODELForm>([&] { editBtn->click(); }, [](TINV_MODELForm& f) { f.setModalResult(mrCancel); });
    TINV_MODELForm* editor = w().templateEditor();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->editor().head.asString("BIL_ID").trimmed(), "RT") << "the slip's own templates";
    whileModal<TINV_MODELForm>([&] { editBtn->click(); }, [](TINV_MODELForm& f) { f.setModalResult(mrCancel); });
    EXPECT_EQ(w().templateEditor(), editor) << "made once per window";

    w().Grid->setCurrentIndex(cell(0, "REM"));
    QCoreApplication::processEvents();
    QLineEdit* note = edit("CHK1_NOEdit");
    QTest::mouseDClick(note, Qt::LeftButton);
    // The receipt slip's note is the company's payable one when there is such a note.
    company().exec(Sql("INSERT INTO MF_CHK (CHK_ID, CHK_NO) VALUES ('1', 'W1')"));
    QTest::mouseDClick(note, Qt::LeftButton);
    QTest::mouseDClick(edit("CHK2_NOEdit"), Qt::LeftButton);
    EXPECT_EQ(opened, (QStringList{"QENR0:W1", "QENP0:W1"})) << "an empty place opens nothing";
    host().RunDLL1 = nullptr;

    // The payment slip: "R0" only for a receivable note of the number.
    SlipBill pay(ctx(), "2");
    EXPECT_EQ(pay.noteProgram("Q1"), "P0");
    company().exec(Sql("INSERT INTO MF_CHK (CHK_ID, CHK_NO) VALUES ('0', 'W7')"));
    EXPECT_EQ(pay.noteProgram("W7"), "R0");

    type("DEPEdit", "D9");
    EXPECT_EQ(edit("DEP_NAME")->text(), "D9") << "a code without a name shows itself";
}

// Leaving the grid checks the party of the line being entered: a dollar customer gives the line
// its currency, a supplier keeps the focus in the grid. A line whose advance was used is locked
// and drawn teal on light yellow.
TEST_F(SlipWindowTest, GridExitAndLockedLines) {
    ctx().record.ForeignAmtPoint = 3;
    open();
    MMemDBGrid* g = w().Grid;
    g->setFocus();
    QTest::keyClick(g, Qt::Key_Insert);
    g->setCurrentIndex(cell(0, "CUS_NO"));
    model().setData(cell(0, "CUS_NO"), "K3", Qt::EditRole);
    edit("CACC_NOEdit")->setFocus();
    QCoreApplication::processEvents();
    EXPECT_EQ(slip().lines().asString("CUR_ID").trimmed(), "USD");
    EXPECT_EQ(slip().lines().asDecimal("EXC_RTO"), D("7"));
    EXPECT_FALSE(edit("AMTN_BCEdit")->isVisible()) << "a dollar line shows its foreign amounts";
    EXPECT_TRUE(edit("AMT_BCEdit")->isVisible());
    const auto captionShown = [&](const char* name) {
        for (QLabel* c : w().LinePanel->findChildren<QLabel*>())
            if (c->buddy() == edit(name)) return c->isVisible();
        return false;
    };
    EXPECT_FALSE(captionShown("AMTN_BCEdit")) << "with their captions";
    EXPECT_TRUE(captionShown("AMT_BCEdit"));
    EXPECT_TRUE(edit("TotalAMTN")->text().isEmpty()) << "a zero total is empty";
    type("AMT_BCEdit", "1.5");
    EXPECT_EQ(edit("TotalAMTN")->text(), "10.500") << "a foreign line's totals in foreign decimals";
    g->setFocus();
    model().setData(cell(0, "CUS_NO"), "S1", Qt::EditRole);
    edit("CACC_NOEdit")->setFocus();
    QTest::qWait(50);
    QWidget* f = QApplication::focusWidget();
    EXPECT_TRUE(f == g || g->isAncestorOf(f)) << "a supplier on a receipt slip keeps the focus in the grid";
    window_.reset();

    // An advance line of a stored slip that a receipt has used since.
    start();
    line("K1", "100", "");
    lines().edit();
    lines().setValue("IRP_ID", "T");
    lines().post();
    line("K2", "20", "");
    ASSERT_TRUE(save()) << saveText().toStdString();
    const QString no = number();
    company().exec(Sql("INSERT INTO TF_QEN1 (RP_ID, RP_NO, ITM, IRP_NO) VALUES ('1', 'X1', 1, ?)", {no}));
    open();
    click(w().FirstBtn);
    ASSERT_EQ(slip().shownNumber(), no);
    EXPECT_EQ(model().data(cell(0, "CUS_NO"), Qt::BackgroundRole).value<QColor>(), QColor(255, 255, 207));
    EXPECT_EQ(model().data(cell(0, "CUS_NO"), Qt::ForegroundRole).value<QColor>(), QColor(0, 128, 128));
    EXPECT_FALSE(model().data(cell(1, "CUS_NO"), Qt::BackgroundRole).isValid());
    EXPECT_FALSE(model().data(cell(0, "REM"), Qt::BackgroundRole).isValid());
    w().Grid->setCurrentIndex(cell(0, "REM"));
    QCoreApplication::processEvents();
    EXPECT_FALSE(edit("AMTN_BCEdit")->isEnabled()) << "the locked line's panel is closed";
    w().Grid->setCurrentIndex(cell(1, "REM"));
    QCoreApplication::processEvents();
    EXPECT_TRUE(edit("AMTN_BCEdit")->isEnabled());
}

// The parameter of WM_OPENWITHPARAM: a slip number, a number of none, and the voucher program's
// hand-overs (a new slip, a slip, a sender that is no window, the save-and-close flag).
TEST_F(SlipWindowTest, OpenedWithAParameter) {
    const QString no = storedSlip();
    start();
    line("K2", "5", "");
    ASSERT_TRUE(save());
    const QString second = number();
    open();
    const int me = WindowRegistry::handleOf(&w());
    const auto send = [&](const QString& param) {
        prompts_.shown.clear();
        WindowRegistry::send(me, WM_OPENWITHPARAM, param);
        QCoreApplication::processEvents();
    };
    send(no);
    EXPECT_EQ(slip().shownNumber(), no);
    EXPECT_EQ(slip().lines().recordCount(), 2);
    EXPECT_TRUE(prompts_.shown.isEmpty()) << saveText().toStdString();
    send("NONE");
    EXPECT_EQ(prompts_.shown.size(), 1) << "no such slip is told";
    EXPECT_EQ(slip().shownNumber(), no) << "and the slip shown stays";
    EXPECT_EQ(slip().head().asString("RP_NO").trimmed(), no);
    send(QString("FROMMK;%1;%2;").arg(me).arg(second));
    EXPECT_EQ(slip().shownNumber(), second);
    EXPECT_EQ(slip().lines().recordCount(), 1);
    send(QString("FROMMK;%1;NULL;").arg(me));
    EXPECT_EQ(slip().head().state(), DataSetState::Insert);
    EXPECT_FALSE(slip().head().asString("RP_NO").trimmed().isEmpty()) << "a new slip with its proposed number";
    send(QString("FROMMK;987654;%1;").arg(no));
    EXPECT_EQ(prompts_.shown.size(), 1) << "a sender that is no window is refused";
    EXPECT_EQ(slip().head().state(), DataSetState::Insert);
    send(QString("FROMMK;%1;%2;T").arg(me).arg(no));
    EXPECT_FALSE(w().isVisible()) << "the flag closes the window after the save";
    EXPECT_EQ(count("MF_QEN"), "2");
}

namespace {
// The codes an open lookup offers (its first page).
QStringList Offered(MQueryWindow& q) {
    QStringList out;
    DataSet& rows = q.rows();
    for (int i = 0; i < rows.recordCount(); ++i) out << rows.rowValue(i, 0).toString().trimmed();
    return out;
}
// Filters an open lookup and takes its first row with OK.
void Pick(CompanyContext& ctx, MQueryWindow& q, const QString& filter) {
    q.findChild<QLineEdit*>()->setText(filter);
    for (QPushButton* b : q.findChildren<QPushButton*>())
        if (b->text() == LoadFormResourceStr(ctx, "HOST", 19)) b->click();
}
}  // namespace

// F9 on a line's party offers the parties of the slip's side; a note's bank that is no bank and
// the batch open their lookups; the other-account dialog takes accounts from its lookup and
// refuses a stopped one typed into the grid.
TEST_F(SlipWindowTest, LookupsOfLinesNotesAndOtherAccounts) {
    company().exec(Sql("INSERT INTO CASN (CAS_NO, NAME, OPN_DAT) VALUES ('B01', 'Open', NULL), ('B02', 'Done', ?)",
                       {at(QDate(2025, 1, 1))}));
    company().exec(Sql("INSERT INTO ACCN (ACC_NO, NAME, CLS, STOP_DD) VALUES ('6699', 'Stopped', '0', ?)", {at(QDate(2020, 1, 1))}));
    open();
    MMemDBGrid* g = w().Grid;
    g->setFocus();
    QTest::keyClick(g, Qt::Key_Insert);
    g->setCurrentIndex(cell(0, "CUS_NO"));
    whileModal<MQueryWindow>([&] { QTest::keyClick(g, Qt::Key_F9); }, [&](MQueryWindow& q) {
        const QStringList codes = Offered(q);
        EXPECT_TRUE(codes.contains("K1") && codes.contains("K3") && codes.contains("X1")) << codes.join(' ').toStdString();
        EXPECT_FALSE(codes.contains("S1") || codes.contains("S3")) << "no supplier on a receipt slip";
        Pick(ctx(), q, "K3");
    });
    EXPECT_EQ(slip().lines().asString("CUS_NO").trimmed(), "K3");
    EXPECT_EQ(slip().lines().asString("CUR_ID").trimmed(), "USD") << "the party chosen is checked as one typed";

    type("CHK1_NOEdit", "N5");
    EXPECT_TRUE(slip().lines().asString("BACC_NO1").trimmed().isEmpty()) << "K3 has no bank";
    whileModal<MQueryWindow>([&] { type("BACC_NO1Edit", "ZZ"); }, [&](MQueryWindow& q) { Pick(ctx(), q, "BK1"); });
    EXPECT_EQ(slip().lines().asString("BACC_NO1").trimmed(), "BK1");
    EXPECT_EQ(edit("BACC_NO1Edit")->text(), "BK1");
    // The cash box opens and closes the place's cash account.
    auto* cash = w().findChild<QComboBox*>("CASH_ID1Combo");
    ASSERT_NE(cash, nullptr);
    EXPECT_FALSE(edit("CAS_NO1Edit")->isEnabled());
    for (const auto& [item, open] : {std::pair{1, true}, {0, false}}) {
        cash->setCurrentIndex(item);
        emit cash->activated(item);
        QCoreApplication::processEvents();
        EXPECT_EQ(edit("CAS_NO1Edit")->isEnabled(), open) << item;
    }
    whileModal<MQueryWindow>([&] { QTest::keyClick(edit("BAT_NOEdit"), Qt::Key_F9); }, [&](MQueryWindow& q) {
        EXPECT_EQ(Offered(q), QStringList{"B01"}) << "only open batches";
        Pick(ctx(), q, "B01");
    });
    EXPECT_EQ(slip().lines().asString("BAT_NO").trimmed(), "B01");

    // The other accounts of the line.
    whileModal<TQenAB1Form>([&] { click(w().OthBtn); }, [&](TQenAB1Form& d) {
        MMemDBGrid* dg = d.Grid;
        dg->setFocus();
        dg->setCurrentIndex(dg->dataModel()->index(0, 0));
        whileModal<MQueryWindow>([&] { QTest::keyClick(dg, Qt::Key_F9); }, [&](MQueryWindow& q) {
            EXPECT_FALSE(Offered(q).contains("6699")) << "no stopped account";
            Pick(ctx(), q, "6605");
        });
        ASSERT_EQ(d.table().recordCount(), 1);
        EXPECT_EQ(d.table().asString("ACC_NO").trimmed(), "6605");
        EXPECT_EQ(d.table().asString("ACC_NAME").trimmed(), "Other");
        d.table().edit();
        d.table().setValue("AMT", D("2").toVariant());
        d.table().post();
        d.table().append();
        d.table().setValue("ACC_NO", "6699");
        prompts_.shown.clear();
        const QModelIndex bad = dg->dataModel()->index(1, 0);
        dg->setCurrentIndex(bad);
        whileModal<MQueryWindow>([&] { dg->setCurrentIndex(dg->dataModel()->index(1, 3)); },
                                 [](MQueryWindow& q) { q.reject(); });
        EXPECT_EQ(prompts_.shown, QStringList{LoadFormResourceStr(ctx(), "ACCAB", 19005)});
        QCoreApplication::processEvents();
        EXPECT_EQ(dg->currentIndex().column(), 0) << "the bad account keeps its cell";
        d.table().cancel();
        d.OKBtn->click();
    });
    EXPECT_EQ(slip().head().asDecimal("AMTN_OTHER"), D("14")) << "2 dollars at 7";
}

// The find window's visibility (own slips only): a typed number of another user's slip does not
// show it, nor is that slip printed; the user's own slip is shown and printed.
TEST_F(SlipWindowTest, TypedNumberAndPrintFollowTheFindWindowsVisibility) {
    const QString theirs = storedSlip();
    company().exec(Sql("UPDATE MF_QEN SET USR = 'OTHER' WHERE RP_NO = ?", {theirs}));
    start();
    line(party(2), "40", "");
    ASSERT_TRUE(save()) << saveText().toStdString();
    const QString mine = number();
    // Numbers of the series may be typed.
    company().exec(Sql("UPDATE BILN SET XG_ID = 'Y' WHERE BIL_ID = 'RT'"));
    open();
    w().MFindWindow1.tag = 2;
    const QString proposed = slip().head().asString("RP_NO").trimmed();
    prompts_.shown.clear();
    type("RP_NOEdit", theirs);
    EXPECT_TRUE(slip().head().isEditing()) << "the new slip stays";
    EXPECT_EQ(slip().head().asString("RP_NO").trimmed(), theirs);
    EXPECT_EQ(prompts_.shown, QStringList{LoadFormResourceStr(ctx(), "COMMON", 18002)});
    type("RP_NOEdit", mine);
    EXPECT_FALSE(slip().head().isEditing());
    EXPECT_EQ(slip().shownNumber(), mine) << proposed.toStdString();
    whileModal<QPrintPreviewDialog>([&] { click(w().PrintBtn); }, [](QPrintPreviewDialog& d) { d.reject(); });

    // Shown through the move buttons, the other user's slip is not printed.
    click(w().FirstBtn);
    ASSERT_EQ(slip().shownNumber(), theirs);
    prompts_.shown.clear();
    bool previewed = false;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<QPrintPreviewDialog*>(top); d && d->isVisible()) {
                previewed = true;
                d->reject();
            }
    });
    timer.start(20);
    click(w().PrintBtn);
    timer.stop();
    EXPECT_FALSE(previewed);
    EXPECT_EQ(prompts_.shown, QStringList{LoadFormResourceStr(ctx(), "COMMON", 18002)});
    w().MFindWindow1.tag = 1;
    prompts_.shown.clear();
    type("RP_NOEdit", mine);
    EXPECT_EQ(slip().shownNumber(), mine) << "everyone's slips: shown";
}

// The names beside the note places' bank and cash account fields, following the current line
// and what is typed.
TEST_F(SlipWindowTest, NamesBesideTheNotePlaces) {
    const QString no = storedSlip();
    open();
    click(w().FirstBtn);
    ASSERT_EQ(slip().shownNumber(), no);
    EXPECT_EQ(edit("BACC_NAME1")->text(), "First bank");
    EXPECT_EQ(edit("CAS_NAME1")->text(), "");
    EXPECT_EQ(edit("BACC_NAME2")->text(), "");
    type("CHK2_NOEdit", "W2");
    EXPECT_EQ(edit("BACC_NAME2")->text(), "First bank") << "the party's bank filled in";
    SlipTable& l = slip().lines();
    if (!l.isEditing()) l.edit();
    l.setValue("CASH_ID1", "T");
    l.setValue("CAS_NO1", "C1");
    l.post();
    w().Grid->setCurrentIndex(cell(1, "REM"));
    QCoreApplication::processEvents();
    EXPECT_EQ(edit("BACC_NAME1")->text(), "") << "the second line has no note";
    w().Grid->setCurrentIndex(cell(0, "REM"));
    QCoreApplication::processEvents();
    EXPECT_EQ(edit("CAS_NAME1")->text(), "Cash");
    window_.reset();

    // The payment slip's note bank is an own account.
    side_ = "2";
    makeBill();
    const QString pay = storedSlip();
    open(true);
    click(w().FirstBtn);
    ASSERT_EQ(slip().shownNumber(), pay);
    EXPECT_EQ(edit("BACC_NAME1")->text(), "Bank");
}
