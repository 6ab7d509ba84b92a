/*
 * Runs the panel of a yearly statistics report whose conditions change with the report type.
 * readPanel moves the edits into report_->conditions and writePanel moves them back, ending in
 * showPanel, which picks the visible edits from the type and rangeShown_. One edit, Dep_Sal_No,
 * serves salesmen, departments and areas, so its picker has to ask for the current type each time.
 * A type change resets rangeShown_ and refills the panel from the conditions. The callbacks are
 * set before the frame's settings are loaded, and firstShow brings columns and panel up to date
 * once more.
 */
#include "statistics/ui/QenBK.h"

#include <QAction>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStyle>
#include <QTableView>
#include <QVBoxLayout>

#include "DataSetModel.h"
#include "FunctionButtonsBar.h"
#include "Language.h"
#include "common/ui/ReportPickers.h"

namespace qen {

namespace {
// Everything but 1 and 2 gives Area, type 0 included; pickCodes, the caller, turns type 0 away
// before asking.
CodeKind kindOf(int type) { return type == 1 ? CodeKind::Salesman : type == 2 ? CodeKind::Department : CodeKind::Area; }
}  // namespace

TQenbkForm::TQenbkForm(CompanyContext& ctx, QWidget* parent) : ReportForm(ctx, parent), report_(new YearlyStatisticsReport(ctx, this)) {
    FormRcID = report_->formRcId();
    FormName = report_->rightsCode();
    setObjectName(QStringLiteral("TQenbkForm"));
    TFunctionButtons& frame = report_->frame();

    LYEARS = new QLabel(LoadFormStr(10002), this);
    BYEARS = new QLineEdit(this);
    BYEARS->setObjectName(QStringLiteral("BYEARS"));
    BYEARS->setMaxLength(4);
    LMONTHS = new QLabel(LoadFormStr(10014), this);
    BMONTHS = new QLineEdit(this);
    BMONTHS->setObjectName(QStringLiteral("BMONTHS"));
    EMONTHS = new QLineEdit(this);
    EMONTHS->setObjectName(QStringLiteral("EMONTHS"));
    // Digits only.
    auto* digits = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), this);
    for (QLineEdit* e : {BYEARS, BMONTHS, EMONTHS}) {
        // The pattern also accepts an empty text. That matters because QLineEdit emits
        // editingFinished only for acceptable input, so an emptied year or month is still
        // normalized on leaving.
        e->setValidator(digits);
        e->setMaximumWidth(60);
    }
    BMONTHS->setMaxLength(2);
    EMONTHS->setMaxLength(2);
    P_C_S_Lab = new QLabel(this);
    BCus_No = new QLineEdit(this);
    BCus_No->setObjectName(QStringLiteral("BCus_No"));
    MLabel2 = new QLabel(QStringLiteral("---"), this);
    ECus_No = new QLineEdit(this);
    ECus_No->setObjectName(QStringLiteral("ECus_No"));
    Dep_Sal_No = new QLineEdit(this);
    Dep_Sal_No->setObjectName(QStringLiteral("Dep_Sal_No"));
    Btn = new QPushButton(QStringLiteral("..."), this);
    Btn->setObjectName(QStringLiteral("Btn"));
    Btn->setToolTip(LoadFormStr(10104));
    for (QLineEdit* e : {BYEARS, BMONTHS, EMONTHS, BCus_No, ECus_No, Dep_Sal_No})
        connect(e, &QLineEdit::textChanged, this, [this] { report_->frame().NeedRebuild = true; });
    // Leaving the year or a month puts a value the report can use into it.
    connect(BYEARS, &QLineEdit::editingFinished, this, [this] { BYEARS->setText(NormalizedYear(this->ctx(), BYEARS->text())); });
    connect(BMONTHS, &QLineEdit::editingFinished, this, [this] { BMONTHS->setText(NormalizedMonth(BMONTHS->text(), false)); });
    connect(EMONTHS, &QLineEdit::editingFinished, this, [this] { EMONTHS->setText(NormalizedMonth(EMONTHS->text(), true)); });
    connect(Btn, &QPushButton::clicked, this, [this] {
        // The other types have one fixed panel, so there is nothing to switch.
        if (report_->conditions.type != 3) return;
        rangeShown_ = !rangeShown_;
        showPanel();
    });
    // The code list's picker by the type; areas none of which is known are emptied on leaving.
    auto* pick = Dep_Sal_No->addAction(style()->standardIcon(QStyle::SP_FileDialogContentsView), QLineEdit::TrailingPosition);
    pick->setObjectName(QStringLiteral("Dep_Sal_NoButton"));
    connect(pick, &QAction::triggered, this, &TQenbkForm::pickCodes);
    Dep_Sal_No->installEventFilter(this);
    connect(Dep_Sal_No, &QLineEdit::editingFinished, this, [this] {
        if (report_->conditions.type != 3 || CodeListHasKnownCode(this->ctx(), CodeKind::Area, Dep_Sal_No->text())) return;
        // The areas are brought back before the focus is set, since a hidden edit cannot take the
        // focus.
        rangeShown_ = false;
        showPanel();
        Dep_Sal_No->clear();
        Dep_Sal_No->setFocus();
    });

    setUpFrame(frame, LoadFormStr(10011));
    pickers_ = new ReportPickers(ctx, *bar_, this);
    pickers_->attachParties(PartySide::Customers, {BCus_No, ECus_No}, LoadFormStr(10008), {LoadFormStr(10009), LoadFormStr(10010)},
                            QStringLiteral("SNM"));
    pickers_->installDialogLookups();

    auto* panel = new QHBoxLayout;
    for (QWidget* w : std::initializer_list<QWidget*>{LYEARS, BYEARS, LMONTHS, BMONTHS, new QLabel(QStringLiteral("---"), this), EMONTHS,
                                                      P_C_S_Lab, BCus_No, MLabel2, ECus_No, Dep_Sal_No, Btn})
        panel->addWidget(w);
    panel->addStretch();
    auto* v = new QVBoxLayout(this);
    v->addWidget(bar_);
    v->addLayout(panel);
    v->addWidget(grid_, 1);

    // Layout changes that arrive while shown_ is false are passed over here; firstShow applies the
    // columns itself, so they are not lost.
    report_->onLayoutChanged = [this] {
        if (shown_) bar_->applyColumns();
    };
    report_->onConditionsChanged = [this] { writePanel(); };
    connect(&frame, &TFunctionButtons::typeChanged, this, [this](int) {
        setWindowTitle(report_->windowCaption());
        // Each type change starts type 3 on its areas, even if the range was up when it was last
        // left. It must precede writePanel, whose showPanel call reads the flag.
        rangeShown_ = false;
        writePanel();
    });

    frame.loadSettings();
    setWindowTitle(report_->windowCaption());
}

TQenbkForm::~TQenbkForm() = default;

QSize TQenbkForm::sizeHint() const { return {1100, 640}; }

void TQenbkForm::firstShow() {
    ReportForm::firstShow();
    report_->show();
    bar_->applyColumns();
    writePanel();
}

// F9 and a double click in the code edit open the picker. Both are swallowed even when pickCodes
// declines, so the edit does not also handle them, for instance by selecting a word.
bool TQenbkForm::eventFilter(QObject* o, QEvent* e) {
    const bool f9 = e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_F9;
    if (o == Dep_Sal_No && (f9 || e->type() == QEvent::MouseButtonDblClick)) {
        pickCodes();
        return true;
    }
    return MForm::eventFilter(o, e);
}

void TQenbkForm::pickCodes() {
    const int type = report_->conditions.type;
    // Type 0 works with the customer range and has no code list, and the conditions are left alone
    // during a run.
    if (type == 0 || report_->frame().running()) return;
    // Leaving the picker without a result keeps the text. A different list set here emits
    // textChanged and so marks the report for rebuilding.
    if (const auto codes = PickCodeList(ctx(), kindOf(type), Dep_Sal_No->text())) Dep_Sal_No->setText(*codes);
}

void TQenbkForm::showPanel() {
    const int type = report_->conditions.type;
    // Range and code list exclude each other on screen: type 0 shows the range, types 1 and 2 the
    // codes, type 3 one or the other by rangeShown_.
    const bool range = type == 0 || (type == 3 && rangeShown_);
    for (QWidget* w : std::initializer_list<QWidget*>{BCus_No, MLabel2, ECus_No}) w->setVisible(range);
    Dep_Sal_No->setVisible(!range);
    Btn->setVisible(type == 3);
    P_C_S_Lab->setText(range       ? LoadFormStr(10001)
                       : type == 1 ? LoadFormStr(10006)
                       : type == 2 ? LoadFormStr(10007)
                                   : LoadFormResourceStr(ctx(), QStringLiteral("INVJF"), 10051));
}

void TQenbkForm::readPanel() {
    YearlyConditions& c = report_->conditions;
    c.year = BYEARS->text();
    c.monthFrom = BMONTHS->text();
    c.monthTo = EMONTHS->text();
    // Type 3 passes both its range and its areas, whichever is visible, so rangeShown_ plays no
    // part here. Types 1 and 2 pass blank range ends, and type 0 passes blank codes.
    const bool range = c.type == 0 || c.type == 3;
    c.customerFrom = range ? BCus_No->text().trimmed() : QString();
    c.customerTo = range ? ECus_No->text().trimmed() : QString();
    c.codes = c.type != 0 ? Dep_Sal_No->text().trimmed() : QString();
}

void TQenbkForm::writePanel() {
    const YearlyConditions& c = report_->conditions;
    // All six edits that set NeedRebuild are blocked, so showing stored conditions does not count
    // as an edit by the user.
    const QSignalBlocker b1(BYEARS), b2(BMONTHS), b3(EMONTHS), b4(BCus_No), b5(ECus_No), b6(Dep_Sal_No);
    BYEARS->setText(c.year);
    BMONTHS->setText(c.monthFrom);
    EMONTHS->setText(c.monthTo);
    BCus_No->setText(c.customerFrom);
    ECus_No->setText(c.customerTo);
    Dep_Sal_No->setText(c.codes);
    showPanel();
}

}  // namespace qen
