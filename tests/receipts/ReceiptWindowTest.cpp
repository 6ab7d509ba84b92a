// The receipt and payment windows driven through their widgets (offscreen): a bill typed and
// saved with F5 and F8, a stored bill shown as stored, edited and deleted, hand entry on the
// write-off grid, the amount rights, the fax remittances of the customer and the head's entries.
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include "../posting/PostingFixture.h"
#include "DataSetModel.h"
#include "HostInterface.h"
#include "Language.h"
#include "MMemDBGrid.h"
#include "MPropertyWindow.h"
#include "MQueryWindow.h"
#include "Prompt.h"
#include "WindowMessages.h"
#include "receipts/QenAAData.h"
#include "receipts/ReceiptBill.h"
#include "receipts/ui/QenAA.h"
#include "Edition.h"

using namespace qen;
using namespace qen::test;

namespace {

class ReceiptWindowTest : public PostingTest {
protected:
    void SetUp() override {
        PostingTest::SetUp();
        Database::exec(qen::UsersDatabase(company().ctx()), Sql("INSERT INTO PSWD (COMPNO, USR, COMP_BOSS) VALUES (?, ?, 'T')",
                                            {ctx().record.CompNo, ctx().record.UserName}));
        company().exec(Sql("INSERT INTO MF_VHID (BIL_ID, VOH_ID, NAME) VALUES ('RT', '01', 'Receipts'), "
                           "('PT', '01', 'Payments')"));
        addItem("1", "A1", "K1", "150");
        addItem("1", "A2", "K1", "150");
        addItem("1", "A9", "K2", "40");
        addItem("2", "P1", "S1", "150");
        addItem("2", "P2", "S1", "150");
        data_ = std::make_unique<TQenAAData>(ctx());
    }
    void TearDown() override {
        window_.reset();
        data_.reset();
        PostingTest::TearDown();
    }

    TQenAAForm& open(bool payment = false) {
        window_.reset();
        window_.reset(payment ? new TQenBAForm(ctx(), *data_) : new TQenAAForm(ctx(), *data_));
        window_->show();
        window_->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window_.get()));
        return *window_;
    }
    TQenAAForm& w() { return *window_; }
    MSQLTable& head() { return w().bill().head(); }
    DataSet& grid() { return w().bill().gridTable(); }
    DataSetModel& model() { return *w().Grid->dataModel(); }
    QLineEdit* edit(const char* name) {
        auto* e = w().findChild<QLineEdit*>(QString::fromLatin1(name));
        EXPECT_NE(e, nullptr) << name;
        return e;
    }
    // Types a field and leaves it.
    void type(const char* name, const QString& text) {
        QLineEdit* e = edit(name);
        e->setFocus();
        e->selectAll();
        QTest::keyClicks(e, text);
        QTest::keyClick(e, Qt::Key_Return);
    }
    // A key pressed in the field that has the focus; a button's key clicks it a moment later.
    void key(int k, Qt::KeyboardModifiers m = Qt::NoModifier) {
        w().activateWindow();
        QTest::qWaitForWindowActive(&w());
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &w(), Qt::Key(k), m);
        QTest::qWait(150);
    }
    QString label(const char* name) { return w().findChild<QLabel*>(QString::fromLatin1(name))->text(); }
    QModelIndex cell(int row, const char* field) { return model().index(row, model().columnOf(QString::fromLatin1(field))); }
    // The rows of the grid as "ARP_NO AMTN_CLS".
    QStringList lines() {
        QStringList out;
        for (int r = 0; r < grid().recordCount(); ++r)
            out << grid().rowValue(r, grid().fieldIndex("ARP_NO")).toString().trimmed() + " " +
                       Decimal::fromVariant(grid().rowValue(r, grid().fieldIndex("AMTN_CLS"))).toString();
        return out;
    }
    // The condition a head lookup takes when it opens on F9 (the lookup is closed at once).
    Sql lookupCondition(const char* edit, const char* result) {
        QTimer::singleShot(0, [] {
            if (QWidget* m = QApplication::activeModalWidget()) m->close();
        });
        this->edit(edit)->setFocus();
        QTest::keyClick(this->edit(edit), Qt::Key_F9);
        for (MQueryWindow* q : w().findChildren<MQueryWindow*>())
            if (q->resultField() == QLatin1String(result)) return q->condition;
        return {};
    }
    // A receipt of K1 typed in the window: cash 150, distributed and saved; its number.
    QString typeAndSave(const char* cash = "150") {
        type("CUS_NOEdit", "K1");
        type("CACC_NOEdit", "C1");
        type("AMTN_BC", cash);
        key(Qt::Key_F5);
        const QString no = head().asString("RP_NO").trimmed();
        key(Qt::Key_F8);
        return no;
    }

    ScriptedPrompter prompts_;
    std::unique_ptr<TQenAAData> data_;
    std::unique_ptr<TQenAAForm> window_;
};

}  // namespace

// A new receipt and a new payment typed field by field, distributed with F5 and saved with F8;
// the next bill of the continuous add shows no names of the last one.
TEST_F(ReceiptWindowTest, ANewBillIsTypedDistributedAndSaved) {
    struct Case {
        bool payment;
        const char* party;
        const char* items[2];
    };
    for (const Case& c : {Case{false, "K1", {"A1", "A2"}}, Case{true, "S1", {"P1", "P2"}}}) {
        SCOPED_TRACE(c.party);
        open(c.payment);
        ASSERT_EQ(head().state(), DataSetState::Insert);
        type("CUS_NOEdit", c.party);
        EXPECT_FALSE(edit("CUS_NAME")->text().isEmpty());
        EXPECT_EQ(grid().recordCount(), 2) << "the party's open items";
        type("CACC_NOEdit", "C1");
        type("AMTN_BC", "100");
        type("BACC_NOEdit", "B1");
        type("AMTN_BB", "200");
        key(Qt::Key_F5);
        EXPECT_EQ(lines(), (QStringList{QString(c.items[0]) + " 150", QString(c.items[1]) + " 150"}));
        EXPECT_EQ(label("Amtn_ClsTotal"), "300.00");
        const QString no = head().asString("RP_NO").trimmed();
        key(Qt::Key_F8);
        ASSERT_TRUE(prompts_.shown.isEmpty()) << prompts_.shown.join(" / ").toStdString();
        const char* side = c.payment ? "2" : "1";
        EXPECT_EQ(count("TC_QEN", Sql("RP_ID = ? AND RP_NO = ?", {side, no})), 2);
        EXPECT_EQ(received(side, c.items[0]), D("150"));
        EXPECT_EQ(received(side, c.items[1]), D("150"));
        EXPECT_EQ(head().state(), DataSetState::Insert) << "the next bill";
        EXPECT_TRUE(edit("CUS_NAME")->text().isEmpty()) << "no name of the last customer";
    }
}

// A stored receipt shows its own lines, currency and rate in browse state with its customer's
// name, though the customer has another open item and a default currency now; an edit saves
// without 10628 and a delete gives every amount back.
TEST_F(ReceiptWindowTest, AStoredBillIsShownAsStoredThenEditedAndDeleted) {
    open();
    const QString no = typeAndSave();
    ASSERT_TRUE(prompts_.shown.isEmpty()) << prompts_.shown.join(" / ").toStdString();
    ASSERT_EQ(received("1", "A1"), D("150"));
    addItem("1", "A3", "K1", "70");
    company().exec(Sql("INSERT INTO CUR_ID (CUR_ID, IJ_DD, EXC_RTO, EXC_RTO_I, EXC_RTO_O) VALUES ('USD', ?, 7, 7, 7)",
                       {QDate(2026, 1, 1)}));
    company().exec(Sql("UPDATE CUST SET CUR = 'USD' WHERE CUS_NO = 'K1'"));

    // Handed over as the host hands a bill number to the window it opens.
    WindowRegistry::post(WindowRegistry::add(&w()), WM_OPENWITHPARAM, no);
    QCoreApplication::processEvents();
    ASSERT_EQ(head().asString("RP_NO").trimmed(), no);
    EXPECT_EQ(head().state(), DataSetState::Browse);
    EXPECT_EQ(lines(), QStringList{"A1 150"}) << "only the bill's own line";
    EXPECT_EQ(grid().asDecimal("AMTN_OTHERCLS"), D("0")) << "its own write-off is not another's";
    EXPECT_TRUE(head().asString("CUR_ID").trimmed().isEmpty());
    EXPECT_EQ(edit("CUS_NAME")->text(), "Customer one");
    EXPECT_EQ(label("Amtn_ClsTotal"), "150.00");
    EXPECT_FALSE(w().SaveBtn->isEnabled());

    type("REMEdit", "second look");
    EXPECT_EQ(head().state(), DataSetState::Edit);
    key(Qt::Key_F8);
    ASSERT_TRUE(prompts_.shown.isEmpty()) << prompts_.shown.join(" / ").toStdString();
    EXPECT_EQ(text(Sql("SELECT REM FROM TF_QEN WHERE RP_NO = ?", {no})), "second look");
    EXPECT_EQ(received("1", "A1"), D("150"));
    EXPECT_EQ(received("1", "A3"), D("0"));

    QTest::mouseClick(w().FirstBtn, Qt::LeftButton);
    prompts_.answers = {mrYes};
    QTest::mouseClick(w().DeleteBtn, Qt::LeftButton);
    EXPECT_EQ(count("TF_QEN"), 0);
    EXPECT_EQ(count("TC_QEN"), 0);
    EXPECT_EQ(received("1", "A1"), D("0"));
}

// Items typed into the grid: another customer's and a listed one are refused at the cell exit, a
// new one of the customer is filled in and counted; colours, Ctrl+C, the footer after a deleted
// line and the double click on a line.
TEST_F(ReceiptWindowTest, HandEntryOnTheGrid) {
    Database::exec(company().tpl(), Sql("INSERT INTO DATAEX (BIL_ID, MENU_NAME) VALUES ('ER', 'QENEXR')"));
    QStringList opened;
    host().RunDLL1 = [&](const QString& menu, const QString& no) { opened << menu + ":" + no; };
    open();
    type("CUS_NOEdit", "K1");
    addItem("1", "A4", "K1", "80");
    MMemDBGrid* g = w().Grid;
    g->setFocus();
    // An item number typed into a new line, then the cell is left.
    const auto typeItem = [&](const char* arpNo) {
        g->setCurrentIndex(cell(0, "BIL_DD"));
        QTest::keyClick(g, Qt::Key_Insert);
        const int row = grid().recordCount() - 1;
        g->setCurrentIndex(cell(row, "ARP_NO"));
        model().setData(cell(row, "ARP_NO"), QString::fromLatin1(arpNo), Qt::EditRole);
        g->setCurrentIndex(cell(row, "BIL_DD"));
        QCoreApplication::processEvents();
    };
    typeItem("A9");
    EXPECT_TRUE(grid().asDecimal("AMTN").isZero()) << "another customer's item is not filled in";
    grid().cancel();
    typeItem("A1");
    EXPECT_EQ(grid().recordCount(), 2) << "an item listed already is refused";
    typeItem("A4");
    EXPECT_EQ(grid().recordCount(), 3);
    EXPECT_EQ(grid().asDecimal("AMTN"), D("80"));
    EXPECT_EQ(label("AmtnTotal"), "380.00");

    EXPECT_EQ(model().data(cell(0, "AMTN"), Qt::BackgroundRole).value<QColor>(), QColor(202, 223, 247));
    EXPECT_FALSE(model().data(cell(0, "AMTN_CLS"), Qt::BackgroundRole).isValid());
    grid().setRecNo(0);
    grid().edit();
    grid().setValue("AMTN_CLS", D("-5").toVariant());
    grid().post();
    EXPECT_EQ(model().data(cell(0, "AMTN_CLS"), Qt::ForegroundRole).value<QColor>(), QColor(Qt::red));

    QApplication::clipboard()->setText("before");
    g->setCurrentIndex(cell(0, "REM"));
    QTest::keyClick(g, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), "before");

    g->setCurrentIndex(cell(2, "BIL_DD"));
    QTest::keyClick(g, Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(grid().recordCount(), 2);
    EXPECT_EQ(label("AmtnTotal"), "300.00") << "the footer follows the deleted line";

    const QRect r = g->visualRect(cell(1, "BIL_DD"));
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, r.center());
    QTest::mouseDClick(g->viewport(), Qt::LeftButton, {}, r.center());
    EXPECT_EQ(opened, QStringList{"QENEXR:E001"});
    host().RunDLL1 = nullptr;
}

// Without the amount right the amounts are hidden; the fax lookup offers the customer's own
// remittances in the bill's currency and the save refuses another customer's (10811).
TEST_F(ReceiptWindowTest, AmountRightsAndTheCustomersRemittances) {
    open();
    EXPECT_FALSE(edit("AMTN_BC")->isHidden());
    const QString boss = ctx().record.UserName;
    ctx().record.UserName = "CLERK";
    Database::exec(qen::UsersDatabase(company().ctx()), Sql("INSERT INTO PSWD1 (COMPNO, USR, PGM, DSP, APD, UPD, PRT, DEL, R_AMT) VALUES "
                                        "(?, 'CLERK', 'UAA', 'T', 'T', 'T', 'T', 'T', 'F')",
                                        {ctx().record.CompNo}));
    open();
    EXPECT_TRUE(edit("AMTN_BC")->isHidden());
    EXPECT_TRUE(w().RcvTotal->isHidden());
    EXPECT_FALSE(edit("CACC_NOEdit")->isHidden());
    ctx().record.UserName = boss;

    company().exec(Sql("INSERT INTO FAX_DATA (FAX_ID, CUS_NO, AMTN, CHK_MAN, CLS_ID) VALUES "
                       "('F1', 'K2', 150, 'BOSS', 'F'), ('F2', 'K1', 150, 'BOSS', 'F')"));
    open();
    type("CUS_NOEdit", "K1");
    type("CACC_NOEdit", "C1");
    type("AMTN_BC", "150");
    key(Qt::Key_F5);
    head().setValue("FAX_ID", "F1");
    key(Qt::Key_F8);
    EXPECT_EQ(w().bill().lastTag(), 10811) << prompts_.shown.join(" / ").toStdString();
    EXPECT_EQ(count("TF_QEN"), 0);
    head().setValue("FAX_ID", "F2");
    key(Qt::Key_F8);
    EXPECT_EQ(count("TF_QEN"), 1) << prompts_.shown.join(" / ").toStdString();
    type("CUS_NOEdit", "K1");
    const Sql cond = lookupCondition("FAX_IDEdit", "FAX_ID");
    EXPECT_TRUE(cond.values.contains(QVariant("K1"))) << cond.text.toStdString();
    EXPECT_TRUE(cond.text.contains("CUR_ID")) << cond.text.toStdString();
}

// The head's entries: the department's "0000", the default template, lookups dated by the bill
// date, a typed number of a stored bill, the copy, F10 without a customer and the payment's
// item labels.
TEST_F(ReceiptWindowTest, HeadEntriesLookupsCopyAndFilter) {
    open();
    edit("DEPEdit")->setFocus();
    EXPECT_EQ(edit("DEPEdit")->text(), "0000");
    edit("VOH_IDEdit")->setFocus();
    EXPECT_EQ(edit("VOH_IDEdit")->text(), "01");
    prompts_.shown.clear();
    key(Qt::Key_F10);
    EXPECT_EQ(prompts_.shown, QStringList{LoadFormResourceStr(ctx(), "ORVECA", 13023)});
    prompts_.shown.clear();

    const QString no = typeAndSave();
    ASSERT_EQ(count("TF_QEN"), 1) << prompts_.shown.join(" / ").toStdString();
    ASSERT_EQ(head().state(), DataSetState::Insert);
    type("RP_NOEdit", no);
    EXPECT_EQ(head().asString("RP_NO").trimmed(), no) << "the typed number shows its bill";
    EXPECT_EQ(head().state(), DataSetState::Browse);
    EXPECT_EQ(lines(), QStringList{"A1 150"});

    QTest::mouseClick(w().CopyBtn, Qt::LeftButton);
    EXPECT_EQ(head().state(), DataSetState::Insert);
    EXPECT_NE(head().asString("RP_NO").trimmed(), no);
    EXPECT_EQ(head().asString("CUS_NO").trimmed(), "K1");
    EXPECT_EQ(head().asDateTime("RP_DD").date(), QDate::currentDate());

    const QDate billDate(2026, 3, 10);
    head().setValue("RP_DD", QDateTime(billDate, QTime(0, 0)));
    for (auto [field, result] : {std::pair{"DEPEdit", "DEP"}, {"CUS_NOEdit", "CUS_NO"}, {"USR_NOEdit", "SAL_NO"}}) {
        const Sql cond = lookupCondition(field, result);
        ASSERT_FALSE(cond.values.isEmpty()) << field;
        EXPECT_EQ(cond.values.last().toDateTime().date(), billDate) << field;
    }

    open(true);
    EXPECT_EQ(model().headerData(model().columnOf("AMTN"), Qt::Horizontal, Qt::DisplayRole).toString(),
              LoadFormResourceStr(ctx(), "QenAAData", 11002));
    // Payments only from simulated payments keep the batch; switched off, it is editable again.
    for (const bool onlySimulated : {true, false}) {
        w().PropWin->setBoolOption("IsML_NO", onlySimulated);
        w().PropWin->onSetProperty();
        EXPECT_EQ(edit("BAT_NOEdit")->isReadOnly(), onlySimulated);
    }
}

// A customer settled in its own currency: the grid shows and edits the bill-currency amounts in
// the places of the local ones, and shows the local ones again for a customer settled locally.
TEST_F(ReceiptWindowTest, TheGridShowsTheAmountsOfTheCurrencyMode) {
    company().exec(Sql("INSERT INTO CUR_ID (CUR_ID, IJ_DD, EXC_RTO, EXC_RTO_I, EXC_RTO_O) VALUES ('USD', ?, 7, 7, 7)",
                       {QDate(2026, 1, 1)}));
    company().exec(Sql("UPDATE CUST SET CUR = 'USD', ID2_TAX = 'T' WHERE CUS_NO = 'K1'"));
    addItem("1", "U1", "K1", "140", "USD", "20");
    open();
    const auto shown = [&](const char* f) { return !w().Grid->isColumnHidden(model().columnOf(QString::fromLatin1(f))); };
    EXPECT_TRUE(shown("AMTN_CLS"));
    EXPECT_FALSE(shown("AMT_CLS"));
    type("CUS_NOEdit", "K1");
    ASSERT_TRUE(w().bill().billCurrencyMode);
    for (const char* f : {"AMT", "AMT_OTHERCLS", "AMT_CLS", "AMT_UNCLS"}) EXPECT_TRUE(shown(f)) << f;
    for (const char* f : {"AMTN", "AMTN_OTHERCLS", "AMTN_CLS", "AMTN_UNCLS"}) EXPECT_FALSE(shown(f)) << f;
    EXPECT_LT(model().columnOf("AMT_CLS"), model().columnOf("REM")) << "in the place of the local column";
    int row = -1;
    for (int r = 0; r < grid().recordCount(); ++r)
        if (grid().rowValue(r, grid().fieldIndex("ARP_NO")).toString().trimmed() == u"U1") row = r;
    ASSERT_GE(row, 0);
    w().Grid->setCurrentIndex(cell(row, "AMT_CLS"));
    ASSERT_TRUE(model().setData(cell(row, "AMT_CLS"), QStringLiteral("10"), Qt::EditRole));
    EXPECT_EQ(Decimal::fromVariant(grid().rowValue(row, grid().fieldIndex("AMT_CLS"))), D("10"));
    EXPECT_EQ(label("Amtn_ClsTotal"), "10.00") << "the footer counts the bill currency";

    // Another customer, settled locally: the local columns again.
    type("CUS_NOEdit", "K2");
    ASSERT_FALSE(w().bill().billCurrencyMode);
    EXPECT_TRUE(shown("AMTN_CLS"));
    EXPECT_FALSE(shown("AMT_CLS"));
}
