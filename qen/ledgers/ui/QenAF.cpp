/*
 * Puts a period, a condition panel, the tool bar and a grid around a LedgerReport and moves values
 * between the line edits and the report's conditions. readPanel takes the edits into the
 * conditions; writePanel goes the other way and ends in showTypeConditions, which picks the
 * controls the type needs. B_Condition and E_Condition serve as party, batch or category range by
 * type, so both methods must choose the fields alike. A drill-in fills the conditions first, then
 * the panel, and starts the run from the event loop.
 */
#include "ledgers/ui/QenAF.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "Calendar.h"
#include "DataSetModel.h"
#include "Edits.h"
#include "FunctionButtonsBar.h"
#include "Language.h"
#include "Prompt.h"
#include "WindowMessages.h"
#include "common/CurrencyDialog.h"
#include "common/ui/ReportPickers.h"
#include "earlier/ui/LedgerLookups.h"
#include "mail/ui/PEMail.h"

namespace qen {

TQenLedgerForm::TQenLedgerForm(CompanyContext& ctx, LedgerSide side, QWidget* parent)
    : ReportForm(ctx, parent), report_(new LedgerReport(ctx, side, this)) {
    FormRcID = report_->formRcId();
    FormName = report_->rightsCode();
    const bool receivable = side == LedgerSide::Receivable;
    setObjectName(receivable ? QStringLiteral("TQenAFForm") : QStringLiteral("TQenBFForm"));
    TFunctionButtons& frame = report_->frame();
    setWindowTitle(LoadFormStr(10000) + u'(' + frame.typeCaption(0) + u')');

    Lbl_Period = new QLabel(this);
    B_DD = new MDateEdit(ctx, this);
    B_DD->setObjectName(QStringLiteral("B_DD"));
    E_DD = new MDateEdit(ctx, this);
    E_DD->setObjectName(QStringLiteral("E_DD"));
    Lbl_Display = new QLabel(this);
    B_Condition = new QLineEdit(this);
    B_Condition->setObjectName(QStringLiteral("B_Condition"));
    Lbl_Bridge = new QLabel(QStringLiteral("---"), this);
    E_Condition = new QLineEdit(this);
    E_Condition->setObjectName(QStringLiteral("E_Condition"));
    EditPRD_DSC = new QLineEdit(this);
    EditPRD_DSC->setObjectName(QStringLiteral("EditPRD_DSC"));
    Btn = new QPushButton(QStringLiteral("..."), this);
    Btn->setObjectName(QStringLiteral("Btn"));
    Btn->setToolTip(receivable ? LoadFormStr(11020) : LoadFormStr(16001));
    // Typing in a condition edit marks the result as out of date. The casts give the braced list
    // one element type, since the date edits are MDateEdit pointers and a mixed list would not
    // compile.
    for (QLineEdit* e : {static_cast<QLineEdit*>(B_DD), static_cast<QLineEdit*>(E_DD), B_Condition, E_Condition, EditPRD_DSC})
        connect(e, &QLineEdit::textChanged, this, [this] { report_->frame().NeedRebuild = true; });
    // The area view switches between its area list and the party range.
    connect(Btn, &QPushButton::clicked, this, [this] {
        // Ctrl+1 clicks Btn even while it is hidden, so the handler tests for the area view
        // itself; without the test the shortcut would flip listMode_ in other types.
        if (!report_->areaView()) return;
        listMode_ = !listMode_;
        showTypeConditions();
    });
    auto* ctrl1 = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_1), this);
    ctrl1->setContext(Qt::WidgetWithChildrenShortcut);
    connect(ctrl1, &QShortcut::activated, Btn, &QPushButton::click);
    if (receivable) {
        Cur_IDBtn = new QPushButton(QStringLiteral("$"), this);
        Cur_IDBtn->setObjectName(QStringLiteral("Cur_IDBtn"));
        Cur_IDBtn->setToolTip(LoadFormStr(11021));
        connect(Cur_IDBtn, &QPushButton::clicked, this, [this] {
            LedgerConditions& c = report_->conditions;
            c.revalCurrency.clear();
            c.revalRate = Decimal(1);
            QString text;
            AskCurrencyText(this->ctx(), text);
            const int colon = text.indexOf(u':');
            if (colon < 0) return;
            // The text is split at its first colon: "USD: 1,250.5" gives the currency "USD" and,
            // once the comma is removed, the rate 1250.5.
            c.revalCurrency = text.left(colon).trimmed();
            QString rate = text.mid(colon + 1).trimmed();
            rate.remove(u',');
            c.revalRate = Decimal::fromString(rate);
            report_->frame().NeedRebuild = true;
        });
        auto* ctrl2 = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_2), this);
        ctrl2->setContext(Qt::WidgetWithChildrenShortcut);
        connect(ctrl2, &QShortcut::activated, Cur_IDBtn, &QPushButton::click);
    }

    if (receivable) {
        // The receivable ledger mails its rows to the parties they belong to.
        QList<int> shown = frame.visibleButtons();
        shown << fbMail;
        frame.setVisibleButtons(shown);
        frame.OnClick = [this](int button) {
            // The mail goes to every party of the result, so the whole is read first.
            if (button == fbMail && report_->frame().completeResult())
                ShowLedgerMail(*this, report_->frame().mainTable(), report_->conditions.type);
        };
    }
    setUpFrame(frame, LoadFormStr(10200));
    if (QToolButton* mail = bar_->button(QStringLiteral("btMail"))) {
        mail->setText(LoadFormResourceStr(ctx, QStringLiteral("COMMON"), 19010));
        mail->setToolTip(LoadFormResourceStr(ctx, QStringLiteral("COMMON"), 19011));
    }
    pickers_ = new ReportPickers(ctx, *bar_, this);
    pickers_->attachParties(receivable ? PartySide::Customers : PartySide::Suppliers, {B_Condition, E_Condition},
                            LoadFormStr(10003), {LoadFormStr(10050), LoadFormStr(10052)});
    pickers_->installDialogLookups();
    earlier::LedgerLookups::install(ctx, *bar_, this, receivable, {B_Condition, E_Condition},
                                    [this] { return report_->conditions.type == 3; }, [this] { return report_->conditions.billKinds; });

    connect(grid_, &QTableView::doubleClicked, this, &TQenLedgerForm::drillOut);

    auto* panel = new QHBoxLayout;
    for (QWidget* w : std::initializer_list<QWidget*>{Lbl_Period, B_DD, new QLabel(QStringLiteral("--"), this), E_DD, Lbl_Display,
                                                      B_Condition, Lbl_Bridge, E_Condition, EditPRD_DSC, Btn})
        panel->addWidget(w);
    if (Cur_IDBtn) panel->addWidget(Cur_IDBtn);
    panel->addStretch();
    auto* v = new QVBoxLayout(this);
    v->addWidget(bar_);
    v->addLayout(panel);
    v->addWidget(grid_, 1);

    report_->onLayoutChanged = [this] {
        bar_->applyColumns();
        showTypeConditions();
    };
    // A new type starts in list mode, and writePanel refills the shared edits from that type's own
    // fields; otherwise a batch number could stay behind as a party range.
    connect(&frame, &TFunctionButtons::typeChanged, this, [this](int t) {
        setWindowTitle(LoadFormStr(10000) + u'(' + report_->frame().typeCaption(t) + u')');
        listMode_ = true;
        writePanel();
    });
    // Comes last so that a change of type or layout reported while the settings load finds the
    // handlers connected and the widgets made.
    frame.loadSettings();
}

TQenLedgerForm::~TQenLedgerForm() = default;

QSize TQenLedgerForm::sizeHint() const { return {1100, 680}; }

void TQenLedgerForm::firstShow() {
    ReportForm::firstShow();
    report_->show();
    writePanel();
}

void TQenLedgerForm::afterRun(int result) {
    ReportForm::afterRun(result);
    // Done for every result, so the edits show the conditions as they stand after the run. The
    // dates come from other fields (from, to) than those readPanel fills (fromText, toText).
    writePanel();
}

void TQenLedgerForm::showTypeConditions() {
    const LedgerConditions& c = report_->conditions;
    const int t = c.type;
    Lbl_Period->setText(report_->receivable() ? LoadFormStr(c.dateBasis == 1 ? 10002 : 10001) : LoadFormStr(12001));
    const bool area = report_->areaView(t);
    // Type 1 uses the list edit and type 2 has no range; in the area view listMode_ chooses, true
    // for the list and false for the range.
    const bool list = t == 1 || (area && listMode_);
    const bool range = !list && t != 2;
    Lbl_Display->setVisible(t != 2);
    int label = 10003;
    if (t == 1) label = 10004;
    else if (t == 3) label = 10005;
    else if (t == 4) label = 10006;
    else if (t == 5 && report_->receivable()) label = 10007;
    // Label 10006 comes from the QENAF resource on both sides. The qen:: prefix reaches the free
    // function, which the form's one-argument member of the same name would hide.
    Lbl_Display->setText(area && listMode_ ? qen::LoadFormStr(ctx(), QStringLiteral("INVCG"), 10137)
                                           : qen::LoadFormStr(ctx(), label == 10006 ? QStringLiteral("QENAF") : FormRcID, label));
    for (QWidget* w : std::initializer_list<QWidget*>{B_Condition, Lbl_Bridge, E_Condition}) w->setVisible(range);
    EditPRD_DSC->setVisible(list);
    Btn->setVisible(area);
}

void TQenLedgerForm::readPanel() {
    LedgerConditions& c = report_->conditions;
    c.fromText = B_DD->text();
    c.toText = E_DD->text();
    const QString a = B_Condition->text().trimmed(), b = E_Condition->text().trimmed();
    // Just the pair of the current type is written, so a batch range typed in type 4 is kept while
    // type 0 stores its own rangeFrom and rangeTo.
    if (c.type == 4) {
        c.batchFrom = a, c.batchTo = b;
    } else if (c.type == 5 && report_->receivable()) {
        c.categoryFrom = a, c.categoryTo = b;
    } else if (c.type == 0 || c.type == 3 || report_->areaView()) {
        c.rangeFrom = a, c.rangeTo = b;
        // The range edits are hidden in list mode but may still hold text; clearing the pair keeps
        // an unseen range out of the area list.
        if (report_->areaView() && listMode_) c.rangeFrom.clear(), c.rangeTo.clear();
    }
    c.list = c.type == 1 || report_->areaView() ? EditPRD_DSC->text().trimmed() : QString();
}

void TQenLedgerForm::writePanel() {
    const LedgerConditions& c = report_->conditions;
    // Filling the edits would otherwise fire textChanged and set NeedRebuild, marking a result
    // that has just been made as out of date. The blockers hold until the method returns.
    const QSignalBlocker b1(B_DD), b2(E_DD), b3(B_Condition), b4(E_Condition), b5(EditPRD_DSC);
    // An invalid date leaves the edit as it is, so a text the user typed is not wiped.
    if (c.from.isValid()) B_DD->setDate(c.from);
    if (c.to.isValid()) E_DD->setDate(c.to);
    if (c.type == 4) {
        B_Condition->setText(c.batchFrom), E_Condition->setText(c.batchTo);
    } else if (c.type == 5 && report_->receivable()) {
        B_Condition->setText(c.categoryFrom), E_Condition->setText(c.categoryTo);
    } else {
        B_Condition->setText(c.rangeFrom), E_Condition->setText(c.rangeTo);
    }
    EditPRD_DSC->setText(c.list);
    showTypeConditions();
}

void TQenLedgerForm::drillOut(const QModelIndex& index) {
    if (!index.isValid()) return;
    report_->drillOut(index.row(), model_->fieldAt(index.column()));
}

void TQenLedgerForm::windowMessage(int message, const QString& text, int sender) {
    Q_UNUSED(sender);
    if (message != WM_OPENWITHPARAM) return;
    try {
        report_->applyDrillIn(text);
    } catch (const LedgerDrillInError& e) {
        MessageDlg(QString::fromStdString(e.what()), MsgDlgType::Error, mbOK);
        return;
    }
    if (!report_->drill.arrived) return;
    listMode_ = report_->conditions.list.isEmpty() ? false : true;
    // Has to come before the run, since readPanel would otherwise put the old panel texts over the
    // conditions just received.
    writePanel();
    setWindowTitle(LoadFormStr(10000) + u'(' + report_->frame().typeCaption(report_->conditions.type) + u')');
    // The payable ledger makes the report only when the string carries its marker.
    if (!report_->receivable() && report_->drill.marker.isEmpty()) return;
    // The run waits until this message has been handled. arrived is tested again and cleared in
    // the timer, so two drill-ins that queue two timers give one run: the second finds it false.
    // With the form as context, the timer is dropped if the form is destroyed first.
    QTimer::singleShot(0, this, [this] {
        if (!report_->drill.arrived) return;
        report_->drill.arrived = false;
        bar_->run();
    });
}

TQenAFForm::TQenAFForm(CompanyContext& ctx, QWidget* parent) : TQenLedgerForm(ctx, LedgerSide::Receivable, parent) {}

}  // namespace qen
