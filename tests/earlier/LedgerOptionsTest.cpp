// The earlier edition's ledger options, driven through the windows: bill kinds picked in the
// condition dialog limit the type by bill number (with its range), the bill-number lookup offers
// the items of the kinds, approved advance receipts are listed with their amounts apart, and a
// cancel during the summary's bill pass stops it with the progress window hidden.
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QToolButton>

#include "Calendar.h"
#include "DataSetModel.h"
#include "Edits.h"
#include "EarlierEdition.h"
#include "FunctionButtonsBar.h"
#include "Language.h"
#include "MProgressForm.h"
#include "MQueryWindow.h"
#include "Prompt.h"
#include "ReportWindowDriving.h"
#include "TestCompany.h"
#include "WindowMessages.h"
#include "ledgers/ui/QenAF.h"
#include "ledgers/ui/QenAG.h"

namespace qen::test {
namespace {

// A day of March 2026 at midnight, the month that period() sets in the windows.
QVariant day(int d) { return QDateTime(QDate(2026, 3, d), QTime(0, 0)); }
QVariant money(const char* v) { return Decimal::fromString(QString::fromLatin1(v)).toVariant(); }

// One party, C01, with three receivable items and one payable, plus receipts and a payment of
// which only RT100 and PT100 are approved advances. The static helpers work the windows as a clerk
// would.
class LedgerOptionsTest : public CompanyTest {
protected:
    void SetUp() override {
        CompanyTest::SetUp();
        // Which database holds the users depends on the edition. earlier_ is a member and so
        // already in force here, which puts the row where the windows will look for it.
        Database::exec(UsersDatabase(company().ctx()), Sql("INSERT INTO PSWD (COMPNO, USR, COMP_BOSS) VALUES (?, ?, 'T')",
                                                           {ctx().record.CompNo, ctx().record.UserName}));
        company().exec(Sql("INSERT INTO CUST (CUS_NO, OBJ_ID, NAME, SNM) VALUES ('C01', '3', 'Pacific Lighting', 'Pacific')"));
        // Items without stored bill lines are listed with their own amounts.
        const struct {
            const char *side, *no, *kind, *bill, *amtn;
            int dd;
        } items[] = {{"1", "A1", "SA", "SA001", "1370", 5}, {"1", "A2", "SA", "SA002", "80", 9},
                     {"1", "A3", "LN", "LN001", "500", 8},  {"2", "P1", "PC", "PC001", "400", 6}};
        for (const auto& i : items)
            company().exec(Sql("INSERT INTO MF_ARP (ARP_ID, OPN_ID, ARP_NO, CUS_NO, BIL_ID, BIL_NO, BIL_DD, PAY_DD, AMTN) "
                               "VALUES (?, '2', ?, 'C01', ?, ?, ?, ?, ?)",
                               {i.side, i.no, i.kind, i.bill, day(i.dd), day(i.dd), money(i.amtn)}));
        // Advance receipts: RT100 approved (cash, bank and an other-account line, in dollars), RT101
        // not approved; RT102 is an approved receipt that is no advance.
        company().exec(Sql("INSERT INTO MF_QEN (RP_ID, RP_NO, RP_DD, USR_NO) VALUES ('1', 'RT100', ?, 'S1'), ('1', 'RT101', ?, 'S1'), "
                           "('1', 'RT102', ?, 'S1')",
                           {day(12), day(13), day(14)}));
        // RT100 is at rate 5: cash of 60 dollars is 300 in local money and bank money of 40 is
        // 200. The line in TF_QEN3 adds 10 dollars, or 50. The other two differ from it in one
        // condition each: RT101 has no CHK_MAN and RT102 has IRP_ID F.
        company().exec(Sql("INSERT INTO TF_QEN (RP_ID, RP_NO, ITM, RP_DD, CUS_NO, CUR_ID, EXC_RTO, AMTN_BC, AMT_BC, AMTN_BB, AMT_BB, "
                           "IRP_ID, CHK_MAN) VALUES ('1', 'RT100', 1, ?, 'C01', 'USD', 5, 300, 60, 200, 40, 'T', 'BOSS'), "
                           "('1', 'RT101', 1, ?, 'C01', NULL, 1, 90, NULL, NULL, NULL, 'T', NULL), "
                           "('1', 'RT102', 1, ?, 'C01', NULL, 1, 70, NULL, NULL, NULL, 'F', 'BOSS')",
                           {day(12), day(13), day(14)}));
        company().exec(Sql("INSERT INTO TF_QEN3 (RP_ID, RP_NO, ITM, ITM2, ACC_NO, AMTN, AMT) VALUES ('1', 'RT100', 1, 1, '1002', 50, 10)"));
        // An approved advance payment to the same party.
        company().exec(Sql("INSERT INTO MF_QEN (RP_ID, RP_NO, RP_DD, USR_NO) VALUES ('2', 'PT100', ?, 'S1')", {day(15)}));
        // The payment has no currency. Its local amounts are 120 and 30, which the listing should
        // show as 150.
        company().exec(Sql("INSERT INTO TF_QEN (RP_ID, RP_NO, ITM, RP_DD, CUS_NO, EXC_RTO, AMTN_BC, AMTN_CHK1, IRP_ID, CHK_MAN) "
                           "VALUES ('2', 'PT100', 1, ?, 'C01', 1, 120, 30, 'T', 'BOSS')",
                           {day(15)}));
        Database::exec(company().tpl(), Sql("INSERT INTO DATAEX (BIL_ID, MENU_NAME, REM_GB, REM_BIG5, REM_ENG) VALUES "
                                            "('SA', 'QenSA', '销货', '銷貨', 'Sales'), ('LN', 'QenLN', '借出', '借出', 'Loans'), "
                                            "('RT', 'QenAA', '收款', '收款', 'Receipt')"));
    }
    static void open(QWidget& w) {
        w.show();
        for (int i = 0; i < 5; ++i) QApplication::processEvents();
    }
    // The bill numbers of the detail rows (no subtotals or totals).
    static QStringList bills(MMemTable& t) {
        // Rows with an empty kind or the kind XJ are the subtotals and totals. They are skipped,
        // so that only bills are compared.
        QStringList out;
        for (int r = 0; r < t.recordCount(); ++r) {
            const QString kind = t.rowValue(r, t.fieldIndex("Bil_ID")).toString();
            if (!kind.isEmpty() && kind != u"XJ") out << t.rowValue(r, t.fieldIndex("BIL_NO")).toString();
        }
        return out;
    }
    // Gives the first row with this bill number, or -1 if there is none; the tests use -1 to prove
    // that a bill is absent.
    static int rowOf(MMemTable& t, const QString& bill) {
        for (int r = 0; r < t.recordCount(); ++r)
            if (t.rowValue(r, t.fieldIndex("BIL_NO")).toString() == bill) return r;
        return -1;
    }
    // The condition dialog: the bill kinds picked through its button (none: left as they are),
    // and the receipts listed or not.
    static void conditions(TQenLedgerForm& w, const QStringList& kinds, bool receipts) {
        // Builds the condition dialog without running it modally, sets its editors by name and
        // confirms it. The bar's dialog buttons have to be handed over before build().
        ConditionDialog dlg(w.report().frame(), &w);
        dlg.buttons = w.bar().dialogButtons;
        dlg.build();
        auto* edit = qobject_cast<QLineEdit*>(dlg.widgetOf("ED_DATAEX"));
        ASSERT_NE(edit, nullptr);
        if (!kinds.isEmpty()) {
            // The picker's button is not inside the edit but beside it, so it is looked for under
            // their common parent.
            auto* button = edit->parentWidget()->findChild<QToolButton*>();
            ASSERT_NE(button, nullptr);
            edit->clear();
            QString title;
            // Answers the picker in place of a clerk. The outer loop goes over the wanted kinds,
            // so they are included in the order given and the edit can be compared with the joined
            // list, such as SA;LN.
            SetSelectItemsRunner([&](ItemSelection& s) {
                title = s.caption;
                for (const QString& k : kinds)
                    for (int i = 0; i < s.available.size(); ++i)
                        if (DisplayItemCode(s.available[i]) == k) s.include(i);
                return true;
            });
            button->click();
            // The runner refers to the local title and must not outlive it, so it is removed once
            // the button has done its work.
            SetSelectItemsRunner(nullptr);
            EXPECT_EQ(edit->text(), kinds.join(';'));
            EXPECT_EQ(title, LoadFormResourceStr(w.ctx(), "COMMON", w.report().receivable() ? 10171 : 10172));
        }
        auto* box = qobject_cast<QCheckBox*>(dlg.widgetOf("CHKAMTN_RCV"));
        ASSERT_NE(box, nullptr);
        box->setChecked(receipts);
        EXPECT_TRUE(dlg.confirm());
    }
    void period(TQenLedgerForm& w) {
        w.B_DD->setDate(QDate(2026, 3, 1));
        w.E_DD->setDate(QDate(2026, 3, 31));
    }
    ScopedEdition earlier_{Edition::Earlier};
};

TEST_F(LedgerOptionsTest, BillKindsAndRangeLimitTheTypeByBillNumber) {
    ScriptedPrompter prompts;
    TQenAFForm w(ctx());
    open(w);
    TFunctionButtons& frame = w.report().frame();
    ChooseReportType(w.bar(), 3);
    period(w);
    struct Case {
        QStringList kinds;
        const char *from, *to;
        QStringList rows;
    };
    // Kinds and range apply together, and the range compares the numbers as text. From SA002
    // leaves SA001 out. Up to SA001 with both kinds keeps LN001, which sorts before it, and drops
    // SA002.
    for (const Case& c : {Case{{}, "", "", {"LN001", "SA001", "SA002"}}, Case{{"LN"}, "", "", {"LN001"}},
                          Case{{"SA"}, "SA002", "", {"SA002"}}, Case{{"SA", "LN"}, "", "SA001", {"LN001", "SA001"}}}) {
        // conditions() leaves the kinds alone when it is given none, so those of the case before
        // are cleared here.
        w.report().conditions.billKinds.clear();
        conditions(w, c.kinds, false);
        w.B_Condition->setText(c.from);
        w.E_Condition->setText(c.to);
        ClickButton(w, "btF3");
        QStringList rows = bills(frame.mainTable());
        // The order of the rows is not the point of this test, so they are sorted before the
        // comparison.
        rows.sort();
        EXPECT_EQ(rows, c.rows) << c.kinds.join(';').toStdString() << frame.lastError().toStdString();
        // The kinds are the last field of the saved settings.
        EXPECT_TRUE(frame.savedSettings(3).endsWith(u',' + c.kinds.join(';'))) << frame.savedSettings(3).toStdString();
    }
}

TEST_F(LedgerOptionsTest, BillNumberLookupOffersTheItemsOfTheKinds) {
    TQenAFForm w(ctx());
    open(w);
    ChooseReportType(w.bar(), 3);
    for (const auto& [kinds, offered] : {std::pair{QString(), QStringList{"LN001", "SA001", "SA002"}},
                                         std::pair{QString("SA"), QStringList{"SA001", "SA002"}}}) {
        // Set directly and not through the dialog: the lookup has to follow the kinds now in the
        // conditions, and none means that the bills of all kinds are offered.
        w.report().conditions.billKinds = kinds;
        QStringList seen;
        // Has to be set up before F9 is pressed. The lookup is modal, so PressF9 comes back only
        // after it closes, and this call runs meanwhile in the lookup's own event loop.
        QTimer::singleShot(0, [&] {
            auto* lookup = qobject_cast<MQueryWindow*>(QApplication::activeModalWidget());
            ASSERT_NE(lookup, nullptr) << "no lookup window";
            EXPECT_EQ(lookup->objectName(), "Bil_No_Win");
            auto* view = lookup->findChild<QTableView*>();
            for (int r = 0; r < view->model()->rowCount(); ++r) seen << view->model()->index(r, 0).data().toString();
            const QModelIndex last = view->model()->index(view->model()->rowCount() - 1, 0);
            view->setCurrentIndex(last);
            // A double click takes the row and closes the lookup. Without it the test would wait
            // in PressF9.
            emit view->doubleClicked(last);
        });
        PressF9(w.E_Condition);
        seen.sort();
        EXPECT_EQ(seen, offered) << kinds.toStdString();
        // Which number comes last depends on the lookup's order, so it is enough that the edit
        // received one of those offered.
        EXPECT_TRUE(offered.contains(w.E_Condition->text())) << w.E_Condition->text().toStdString();
    }
}

TEST_F(LedgerOptionsTest, ApprovedAdvancesListedWithTheirAmountsApart) {
    ScriptedPrompter prompts;
    struct Case {
        bool receivable;
        const char *bill, *kind, *local, *foreign, *item;
        int dd;
        QStringList absent;
    };
    // RT100 counts 300 + 200 + 50 = 550 local and 60 + 40 + 10 = 110 dollars. PT100 counts 120 +
    // 30 = 150 and has no foreign amount. The absent bills are those not approved, not an advance,
    // or of the other side.
    for (const Case& c : {Case{true, "RT100", "RT", "550", "110", "SA001", 12, {"RT101", "RT102", "PT100"}},
                          Case{false, "PT100", "PT", "150", "", "PC001", 15, {"RT100"}}}) {
        std::unique_ptr<TQenLedgerForm> w;
        if (c.receivable) w = std::make_unique<TQenAFForm>(ctx());
        else w = std::make_unique<TQenBFForm>(ctx());
        open(*w);
        TFunctionButtons& frame = w->report().frame();
        w->report().conditions.pagePerGroup = false;
        period(*w);
        conditions(*w, {}, true);
        ClickButton(*w, "btF3");
        MMemTable& t = frame.mainTable();
        const int advance = rowOf(t, c.bill);
        ASSERT_GE(advance, 0) << c.bill << frame.lastError().toStdString();
        EXPECT_EQ(CellText(t, advance, "Bil_ID"), c.kind);
        EXPECT_EQ(CellText(t, advance, "Amtn_Irp"), c.local);
        EXPECT_EQ(CellText(t, advance, "Amt_Irp"), c.foreign);
        // An advance stands only in its own two columns. With the amounts here too, it would
        // appear both as an advance and as an ordinary receipt.
        EXPECT_EQ(CellText(t, advance, "Amtn_Rcv"), "");
        EXPECT_EQ(CellText(t, advance, "Amt_Rcv"), "");
        EXPECT_EQ(t.rowValue(advance, t.fieldIndex("BIL_DD")).toDateTime().date(), QDate(2026, 3, c.dd));
        for (const QString& other : c.absent) EXPECT_EQ(rowOf(t, other), -1) << other.toStdString();
        EXPECT_GE(GridColumnOf(w->grid().model(), "AMTN_IRP"), 0);
        // Without the receipts listed the advance row goes with them.
        conditions(*w, {}, false);
        ClickButton(*w, "btF3");
        EXPECT_EQ(rowOf(t, c.bill), -1);
        // The ordinary item is still listed, which shows that the search ran and the advance is
        // not missing merely because the table is empty.
        EXPECT_GE(rowOf(t, c.item), 0);
    }
}

// A drill-in from the statistics for one salesman keeps the advances of that salesman only (the
// salesman of an advance is its receipt's).
TEST_F(LedgerOptionsTest, DrillInForASalesmanKeepsItsAdvancesOnly) {
    ScriptedPrompter prompts;
    // The main row of RT100 carries S1 as its user. The run for S2 differs in nothing but the
    // salesman, so the advance must vanish for that reason alone.
    for (const auto& [salesman, listed] : {std::pair{"S1", true}, std::pair{"S2", false}}) {
        TQenAFForm w(ctx());
        open(w);
        // Has to be set before the message is sent, because the message itself starts the search
        // and no F3 follows.
        w.report().conditions.showReceipts = true;
        // The first two fields are the period in the company's date form, C01 twice is the party
        // range, and the seventh field is the salesman.
        const QString param = QStringLiteral("%1,%2,0,2,C01,C01,%3,0000,1,1,0,1,0,0,RUNQenAF,")
                                  .arg(R_ChinaToTWData(ctx(), QDate(2026, 3, 1)), R_ChinaToTWData(ctx(), QDate(2026, 3, 31)),
                                       QString::fromLatin1(salesman));
        QenMessageEvent drillIn(WM_OPENWITHPARAM, param);
        QApplication::sendEvent(&w, &drillIn);
        for (int i = 0; i < 5; ++i) QApplication::processEvents();
        MMemTable& t = w.report().frame().mainTable();
        EXPECT_EQ(rowOf(t, "RT100") >= 0, listed) << salesman << w.report().frame().lastError().toStdString();
    }
}

// The cancel has to come from inside the run, so a timer presses the button while the search is
// still working through the bills.
TEST_F(LedgerOptionsTest, CancelDuringTheSummarysBillPassStopsWithTheProgressHidden) {
    ScriptedPrompter prompts;
    TQenAGForm w(ctx());
    open(w);
    w.B_DD->setText(R_ChinaToTWData(ctx(), QDate(2026, 3, 1)));
    w.E_DD->setText(R_ChinaToTWData(ctx(), QDate(2026, 3, 31)));
    auto* progress = w.findChild<MProgressForm*>();
    ASSERT_NE(progress, nullptr);
    const QString working = LoadFormResourceStr(ctx(), "COMMON", 10014);
    const QStringList items{"SA001", "SA002", "LN001"};
    QString shown;
    int maximum = -1;
    QTimer poll;
    // With an interval of 0 the timer fires whenever events are processed, so it can catch a
    // progress text that stands for a moment only.
    poll.setInterval(0);
    QObject::connect(&poll, &QTimer::timeout, &w, [&] {
        // Presses cancel once only: after the first bill has been seen, or while the window is
        // hidden, there is nothing to do.
        if (!shown.isEmpty() || !progress->isVisible()) return;
        // Waits for the text that names a bill. Other progress texts of the run do not match, so
        // the cancel falls into the bill pass and not before it.
        for (const QString& bill : items)
            if (progress->text() == working + bill) {
                shown = bill;
                maximum = progress->maximum();
                progress->cancelButton()->click();
            }
    });
    poll.start();
    int result = -1;
    // Connected before F3 is pressed, so that the end of the run is not missed. The -1 remains if
    // the signal never comes.
    QObject::connect(&w.report().frame(), &TFunctionButtons::runFinished, &w, [&](int r) { result = r; });
    ClickButton(w, "btF3");
    poll.stop();
    EXPECT_FALSE(shown.isEmpty()) << "the bill pass showed no bill";
    // The pass counts one step for each receivable bill, three here. The payable PC001 is not
    // among them.
    EXPECT_EQ(maximum, int(items.size()));
    EXPECT_EQ(result, int(TFunctionButtons::RunResult::Cancelled));
    EXPECT_FALSE(progress->isVisible());
    // A cancelled run leaves no part of its rows behind, not even those of bills already worked
    // through.
    EXPECT_EQ(w.report().frame().mainTable().recordCount(), 0);
}

}  // namespace
}  // namespace qen::test
