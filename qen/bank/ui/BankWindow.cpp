/*
 * Builds and runs the entry window for bank documents in one of two layouts, chosen once by the
 * document's transfer flag: deposits and withdrawals, or transfers. The document object holds the
 * head and lines; the window passes it every finished field or cell, and it answers through
 * callbacks that make the window redraw its state, totals, rate or focus. Those callbacks use
 * nearly all the widgets, so they are wired after the widgets exist and before the first document
 * is opened. Save, cancel and navigation go by the head's edit state, so a line change must first
 * put the head into edit. Names shown beside codes are display only and are read from the master
 * tables.
 */
#include "bank/ui/BankWindow.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStyleOptionButton>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QVBoxLayout>

#include "DataSetModel.h"
#include "Database.h"
#include "Edits.h"
#include "HeadPanel.h"
#include "Language.h"
#include "MFindWindow.h"
#include "MMemDBGrid.h"
#include "MPrintWindow.h"
#include "MPropertyWindow.h"
#include "MQueryWindow.h"
#include "Prompt.h"
#include "WindowMessages.h"
#include "bank/ClaimImport.h"
#include "bank/ui/QenDcb1.h"
#include "bank/ui/Qendca1.h"
#include "common/BillChecks.h"
#include "common/CurrencyDialog.h"
#include "common/Launching.h"
#include "common/Rights.h"
#include "common/Formats.h"
#include "common/Lookups.h"
#include "common/ui/CellExitGrid.h"
#include "common/ui/ChkManForm.h"
#include "common/ui/EditHook.h"
#include "common/ui/InvBA3Form.h"
#include "common/ui/InvNoForm.h"

namespace qen {

namespace {
// Goes through QLatin1String, so it suits field names, object names and other plain literals; text
// for the user comes from the string resources instead.
const QString F(const char* s) { return QLatin1String(s); }

QString amountText(const Decimal& d, int places) {
    return FormatNumber(d, NumberDisplayFormat(places));
}

// The caption beside a head field.
QLabel* captionOf(HeadPanel* head, QWidget* edit) {
    // The match is by buddy, so a label that is not tied to the editor is passed over and the
    // result can be null; callers test it before use.
    for (QLabel* l : head->findChildren<QLabel*>())
        if (l->buddy() == edit) return l;
    return nullptr;
}

}  // namespace

// The lines grid: "+" and "-" typed on the direction set it; the current cell may show a button
// (pressed with the mouse or F9).
class BankLinesView : public CellExitGrid {
public:
    using CellExitGrid::CellExitGrid;
    // All three are set by the window after construction. onDirectionKey is tested before use, but
    // onButton is called as soon as hasButton has answered true, so those two must be set
    // together: calling an empty std::function throws.
    std::function<void(const QString& direction)> onDirectionKey;
    std::function<bool(int row, const QString& field)> hasButton;
    std::function<void(int row, const QString& field)> onButton;

    // The order of the tests matters: an invalid index has no row or column to ask about, and
    // hasButton is empty until the window has set it.
    bool buttonAt(const QModelIndex& i) const {
        return i.isValid() && hasButton && hasButton(i.row(), dataModel()->fieldAt(i.column()));
    }
    // The button sits at the right end of the cell, as wide as the row is high but at most 20
    // pixels. QRect::right() is the last pixel inside, hence the + 1: a cell 80 wide at x 100 ends
    // at 179, so a 20 pixel button starts at 160 and covers 160 to 179.
    QRect buttonRect(const QModelIndex& i) const {
        const QRect r = visualRect(i);
        const int w = qMin(r.height(), 20);
        return QRect(r.right() - w + 1, r.top(), w, r.height());
    }

protected:
    // Keys handled here return without reaching the base class, so a "+" on the direction column
    // is not also treated as typed text, and F9 does nothing further once the button has taken it.
    void keyPressEvent(QKeyEvent* e) override {
        const QModelIndex current = currentIndex();
        const QString field = dataModel()->fieldAt(current.column());
        if (field == u"ADD_ID" && (e->key() == Qt::Key_Plus || e->key() == Qt::Key_Minus) && onDirectionKey) {
            onDirectionKey(e->key() == Qt::Key_Plus ? F("+") : F("-"));
            return;
        }
        if (e->key() == Qt::Key_F9 && buttonAt(current)) {
            onButton(current.row(), field);
            return;
        }
        // Insert and Delete can change the set of lines, so the hand-edit callback runs first: the
        // head is then already in edit when the base class acts on the key.
        if ((e->key() == Qt::Key_Insert || e->key() == Qt::Key_Delete) && onHandEdit) onHandEdit();
        MMemDBGrid::keyPressEvent(e);
    }
    void mousePressEvent(QMouseEvent* e) override {
        const QPoint at = e->position().toPoint();
        const QModelIndex i = indexAt(at);
        // The click counts only when the cell was current before it, because the button is drawn
        // on the current cell alone. The first click on another cell therefore just selects it,
        // and a second one on the button presses it.
        if (e->button() == Qt::LeftButton && i == currentIndex() && buttonAt(i) && buttonRect(i).contains(at)) {
            e->accept();
            onButton(i.row(), dataModel()->fieldAt(i.column()));
            return;
        }
        CellExitGrid::mousePressEvent(e);
    }
};

namespace {

// Draws the current cell's button; amounts wider than their cell show as a row of "*".
class BankCellDelegate : public QStyledItemDelegate {
public:
    BankCellDelegate(BankLinesView* view, bool starred) : QStyledItemDelegate(view), view_(view), starred_(starred) {}
    // The base class paints the cell first and the button goes on top; the other way round the
    // cell's background and text would cover it. The rectangle comes from the view, so the drawn
    // area and the area that takes clicks are the same.
    void paint(QPainter* p, const QStyleOptionViewItem& o, const QModelIndex& i) const override {
        QStyledItemDelegate::paint(p, o, i);
        if (i != view_->currentIndex() || !view_->buttonAt(i)) return;
        QStyleOptionButton b;
        b.rect = view_->buttonRect(i);
        b.text = QStringLiteral("…");
        b.state = QStyle::State_Enabled | QStyle::State_Raised;
        view_->style()->drawControl(QStyle::CE_PushButton, &b, p, view_);
    }

protected:
    // Qt calls this while preparing a cell for drawing, so only the drawn text is replaced and the
    // stored amount stays as it is. Eight pixels are kept free: a cell 100 wide leaves 92 for the
    // text.
    void initStyleOption(QStyleOptionViewItem* o, const QModelIndex& i) const override {
        QStyledItemDelegate::initStyleOption(o, i);
        const QString field = view_->dataModel()->fieldAt(i.column());
        if (!starred_ || (field != u"AMT" && field != u"AMTN")) return;
        o->text = FittedAmountText(o->text, o->fontMetrics, o->rect.width() - 8);
    }

private:
    BankLinesView* view_;
    bool starred_;
};

}  // namespace

// One star replaces each character, so "1,234.50" becomes eight stars instead of a cut-off number
// that could be read as a smaller amount. A text exactly as wide as the room still counts as
// fitting.
QString FittedAmountText(const QString& text, const QFontMetrics& metrics, int room) {
    return metrics.horizontalAdvance(text) > room ? QString(text.size(), u'*') : text;
}

namespace {

// F9 on the claim-number field and a double click on it.
class ClaimFieldHook : public QObject {
public:
    // The edit is the hook's parent, so the hook lives exactly as long as the field and nobody
    // else has to delete it.
    ClaimFieldHook(QWidget* edit, std::function<void()> lookup, std::function<void()> open)
        : QObject(edit), lookup_(std::move(lookup)), open_(std::move(open)) {
        edit->installEventFilter(this);
    }

protected:
    // Returning true swallows the event, so the field itself never sees F9 or the double click;
    // every other event goes on to it unchanged.
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_F9) {
            lookup_();
            return true;
        }
        if (e->type() == QEvent::MouseButtonDblClick) {
            open_();
            return true;
        }
        return false;
    }

private:
    std::function<void()> lookup_, open_;
};

// The lookups of the line cells: table, result and name fields, master program.
struct CellLookup {
    const char* field;
    const char* table;
    const char* keyField;
    const char* nameField;
    const char* program;
};
// Keyed by the grid column. The constructor makes a lookup window only for columns its layout has,
// so BACC_NO serves transfers and CUS_NO deposits and withdrawals. The row filters are not kept
// here because they depend on the document date; lookUpCell sets them at each use.
const CellLookup kCellLookups[] = {
    {"BACC_NO", "BACC", "BACC_NO", "NAME", "EMB"}, {"DEP", "DEPT", "DEP", "NAME", "ED"},
    {"ACC_NO", "ACCN", "ACC_NO", "NAME", "EE"},    {"RCV_MAN", "SALM", "SAL_NO", "NAME", "EB"},
    {"CUS_NO", "CUST", "CUS_NO", "SNM", "EA"},
};

}  // namespace

TQenBankForm::TQenBankForm(CompanyContext& ctx, TQenOutBankData& data, const QString& kind, QWidget* parent)
    : MForm(ctx, parent), doc_(std::make_unique<BankDocument>(ctx, data, kind)), data_(data) {
    BankDocument& d = *doc_;
    const bool transfer = d.transfer();
    setObjectName(transfer ? F("TQenDcbForm") : F("TQenDcaForm"));
    // The same identifier later names the report file and the print layout, while FormName is what
    // the field rights are applied under at the end of the constructor.
    FormRcID = d.textSet();
    FormName = transfer ? F("UDBB") : F("UDBA");
    RptFileName = FormRcID;
    setWindowTitle(LoadFormStr(10000));
    MSQLTable& head = d.head();

    auto* main = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout;
    AddBillBarButtons(ctx, this, bar,
                      {&AddBtn, &FindBtn, &DeleteBtn, &SaveBtn, &CancelBtn, &FirstBtn, &PriorBtn, &NextBtn, &LastBtn});
    CopyBtn = BarButton(this, LoadFormResourceStr(ctx, F("QENAA"), 10540), {}, bar, "CopyBtn");
    PrintBtn = BarButton(this, LoadFormResourceStr(ctx, F("QENAA"), 10530), QKeySequence(Qt::Key_F7), bar, "PrintBtn");
    PropBtn = BarButton(this, LoadFormResourceStr(ctx, F("QENAA"), 10531), QKeySequence(Qt::Key_F6), bar, "PropBtn");
    bar->addStretch();
    main->addLayout(bar);

    // Each code with its name beside it, two to a row.
    Head = new HeadPanel(ctx, &head, 4, this);
    // Adds a display field without a caption and enters it in headNames_ under the code's field.
    // showHeadNames fills whatever is in that map, and showState leaves those fields out when it
    // switches editors between read-only and editable.
    const auto nameShow = [this](const char* field) {
        QLineEdit* e = Head->display(QString());
        e->setObjectName(F(field) + QStringLiteral("_SHOW"));
        headNames_.insert(F(field), e);
    };
    Head->date(F("BB_DD"), LoadFormStr(11021));
    QLineEdit* number = Head->text(F("BB_NO"), LoadFormStr(11022));
    QLineEdit* bacc = Head->text(F("BACC_NO"), LoadFormStr(11023));
    nameShow("BACC_NO");
    QLineEdit* pay = Head->text(F("PAY_MAN"), LoadFormStr(11025));
    nameShow("PAY_MAN");
    QLineEdit* dep = Head->text(F("DEP"), LoadFormStr(11026));
    nameShow("DEP");
    QLineEdit* bat = Head->text(F("BAT_NO"), LoadFormStr(11024));
    bat->setMaxLength(11);
    nameShow("BAT_NO");
    accName_ = Head->display(LoadFormStr(transfer ? 11033 : 11030));
    accName_->setObjectName(F("ACC_NAME"));
    // Each pointer stays null in the layout without that field, and the code below tests it before
    // adding lookups, exit checks or visibility rules.
    QLineEdit* exchange = nullptr;
    QLineEdit* claim = nullptr;
    if (transfer) {
        exchange = Head->text(F("ACC_NO_EXCHANGE"), LoadFormStr(11029));
        Head->amount(F("AMT"), LoadFormStr(11027), F("AMT_WB"))->setObjectName(F("AMT"));
        Head->amount(F("AMTN"), LoadFormStr(11028))->setObjectName(F("AMTN"));
        Head->text(F("REM"), LoadFormStr(11030), 2);
    } else {
        // The order of the choices matters: showState selects index 1 for "T" and index 0 for
        // everything else, an empty head included.
        OPN_IDCombo = Head->choice(F("OPN_ID"), LoadFormStr(11027), {{F("F"), LoadFormStr(14001)}, {F("T"), LoadFormStr(14002)}});
        claim = Head->text(F("BX_NO"), LoadFormStr(11029));
        Head->text(F("REM"), LoadFormStr(11028), 3);
    }
    const QString orv = ctx.orvDataName();
    // The date that lookups compare closing and leaving dates with, at midnight, or today when
    // there is no head or no valid date. The filters use "greater than": with both dates at
    // midnight, an account closed on 31 March is offered for a document of 30 March but not for
    // one of 31 March.
    const auto docDate = [this] {
        const QDate dt = doc_->head().isEmpty() ? QDate() : doc_->head().asDateTime(F("BB_DD")).date();
        return QVariant(QDateTime(dt.isValid() ? dt : QDate::currentDate(), QTime(0, 0)));
    };
    // Ties a lookup window to a head field. The outer lambda captures by reference because it is
    // used only inside the constructor; the hook outlives it and so copies the window pointer and
    // the condition. The condition is a function because the document date can change after the
    // window is built, and a filter fixed here would go stale.
    const auto lookup = [&](QLineEdit* edit, const char* table, const char* keyField, const char* name,
                            std::function<Sql()> cond, const char* program, QLineEdit* detail = nullptr) {
        auto* w = new MQueryWindow(ctx, orv, F(table), F(keyField), F(name), this);
        w->editProgram = F(program);
        w->condition = cond();
        Head->lookup(edit, w, detail);
        new EditHook(edit, {}, [w, cond] { w->condition = cond(); });
        return w;
    };
    lookup(bacc, "BACC", "BACC_NO", "NAME", [=] { return Sql(QStringLiteral("(CLS_DD IS NULL OR CLS_DD > ?)"), {docDate()}); },
           "EMB");
    // An account chosen in the lookup moves the focus on.
    auto accountPicked = std::make_shared<bool>(false);
    // The flag is shared through a shared_ptr because this hook and the exit handler of BACC_NO
    // both outlive the constructor. The first callback clears it, the second sets it, and the exit
    // handler reads it and clears it again.
    new EditHook(bacc, [accountPicked] { *accountPicked = false; }, [accountPicked] { *accountPicked = true; });
    lookup(bat, "CASN", "CAS_NO", "NAME", [] { return Sql(QStringLiteral("OPN_DAT IS NULL")); }, "");
    lookup(pay, "SALM", "SAL_NO", "NAME", [=] { return Sql(QStringLiteral("(DUT_OT_D IS NULL OR DUT_OT_D > ?)"), {docDate()}); },
           "EB");
    lookup(dep, "DEPT", "DEP", "NAME", [=] { return Sql(QStringLiteral("(STOP_DD IS NULL OR STOP_DD > ?)"), {docDate()}); }, "ED");
    if (exchange)
        lookup(exchange, "ACCN", "ACC_NO", "NAME", [=] {
            return Sql(QStringLiteral("CLS = '0' AND (STOP_DD IS NULL OR STOP_DD > ?)"), {docDate()});
        }, "EE");
    if (claim) {
        // The claims are picked by the window itself: a lookup and then the tick list.
        claimLookup_ = new MQueryWindow(ctx, orv, F("MF_BX"), F("BX_NO"), F("BX_DD"), this);
        claimLookup_->caption = LoadFormResourceStr(ctx, F("QENDA"), 10001);
        claimLookup_->columnCaptions = {LoadFormResourceStr(ctx, F("QENDA"), 11001), LoadFormResourceStr(ctx, F("QENDA"), 11002)};
        claimLookup_->searchCaption = LoadFormResourceStr(ctx, F("QENDA"), 11002);
        // Read-only, so the claim number cannot be typed and comes from the pick. Both hook
        // actions run from a zero timer, after the key or mouse event is finished, because they
        // open other windows and should not do so from inside the field's event filter.
        claim->setReadOnly(true);
        // F9 picks claims; a double click opens the claim or claims the document pays.
        new ClaimFieldHook(claim, [this] { QTimer::singleShot(0, this, [this] { pickClaims(); }); },
                           [this] { QTimer::singleShot(0, this, [this] { openClaims(); }); });
    }
    number->setReadOnly(IsBillKindEditable(ctx, kind));
    main->addWidget(Head);

    auto* info = new QHBoxLayout;
    RateText = new QLabel(this);
    RateText->setObjectName(F("RateText"));
    CurName = new QLabel(this);
    CurName->setObjectName(F("CurName"));
    info->addWidget(CurName);
    info->addWidget(RateText);
    Cur_IDBtn = BarButton(this, LoadFormResourceStr(ctx, F("QENDCA"), 11033), {}, info, "Cur_IDBtn");
    ToTal_KY_Amt_Lab = BarButton(this, QString(), {}, info, "ToTal_KY_Amt_Lab");
    ToTal_KY_Amt_Lab->setToolTip(LoadFormStr(10118));
    // These two buttons serve as display and link at once: showState puts the voucher number and
    // the source bill number on them and hides each one that is empty, and a click opens the
    // record named.
    Voh_No_Edit = BarButton(this, QString(), {}, info, "Voh_No_Edit");
    Bil_No_Edit = BarButton(this, QString(), {}, info, "Bil_No_Edit");
    Chk_ManBtn = BarButton(this, LoadFormResourceStr(ctx, F("QENAA"), 10537), {}, info, "Chk_ManBtn");
    Chk_ManBtn->setVisible(ctx.record.ShowExtras);
    info->addStretch();
    main->addLayout(info);

    view_ = new BankLinesView(this);
    // view_ and BodyGrid point to the same widget, once as its own class for the callbacks and
    // once as the general grid. It must therefore be deleted through only one of them.
    BodyGrid = view_;
    BodyGrid->setObjectName(F("BodyGrid"));
    QStringList columns;
    QStringList captions;
    if (transfer) {
        columns = {F("ITM"),  F("BACC_NO"), F("DEP"),     F("CUR_ID"), F("EXC_RTO"), F("AMT"),
                   F("AMTN"), F("RCV_MAN"), F("ACC_NO"), F("REM"),    F("INV_NO")};
        // Captions go by position: column 0, ITM, takes text 12100 and column 10, INV_NO, takes
        // 12110. Positions 5 and 6 are AMT and AMTN and are then replaced, so inserting or moving
        // a column means adjusting the texts and these two indexes together.
        for (int i = 0; i < columns.size(); ++i) captions << LoadFormStr(12100 + i);
        captions[5] = LoadFormStr(13001);
        captions[6] = localCaption();
    } else {
        columns = {F("ITM"), F("ADD_ID"), F("DEP"), F("AMT"), F("AMTN"), F("RCV_MAN"), F("ACC_NO"), F("REM"), F("CUS_NO"), F("INV_NO")};
        for (int i = 0; i < columns.size(); ++i) captions << LoadFormStr(11000 + (i < 3 ? i : i));
        // Here AMT and AMTN are columns 3 and 4. The local-amount column keeps its resource text
        // unless the company has a name for its local currency.
        captions[3] = LoadFormStr(13001);
        if (!ctx.record.LocalCurName.isEmpty()) captions[4] = ctx.record.LocalCurName;
    }
    BodyGrid->setDataSet(&d.lines(), columns);
    BodyGrid->dataModel()->headerCaptions = captions;
    BodyGrid->setCellReadOnly([this](int row, const QString& field) { return doc_->cellReadOnly(row, field); });
    BodyGrid->horizontalHeader()->setStretchLastSection(true);
    BodyGrid->setItemDelegate(new BankCellDelegate(view_, !transfer));
    {
        // Display widths in characters.
        const QHash<QString, int> widths = transfer
            ? QHash<QString, int>{{F("ITM"), 4}, {F("BACC_NO"), 16}, {F("DEP"), 8}, {F("CUR_ID"), 6}, {F("EXC_RTO"), 6},
                                  {F("AMT"), 10}, {F("AMTN"), 10}, {F("RCV_MAN"), 6}, {F("ACC_NO"), 6}, {F("REM"), 10},
                                  {F("INV_NO"), 10}}
            : QHash<QString, int>{{F("ITM"), 4}, {F("ADD_ID"), 2}, {F("DEP"), 8}, {F("AMT"), 10}, {F("AMTN"), 10},
                                  {F("RCV_MAN"), 6}, {F("ACC_NO"), 6}, {F("REM"), 10}, {F("CUS_NO"), 8}, {F("INV_NO"), 10}};
        const int ch = BodyGrid->fontMetrics().averageCharWidth();
        // Characters times the average character width, plus 24 pixels: at 7 pixels a character
        // ITM gets 4 * 7 + 24 = 52 and REM 10 * 7 + 24 = 94. A column without an entry counts as 8
        // characters.
        for (int c = 0; c < columns.size(); ++c) BodyGrid->setColumnWidth(c, widths.value(columns.at(c), 8) * ch + 24);
    }
    {
        // Directions and codes show their texts and names (the code while edited); imported
        // amounts are drawn in red; the direction and the remark have hints.
        const QString in = LoadFormStr(10020), out = LoadFormStr(10021);
        const QString addHint = LoadFormStr(11001), remHint = LoadFormStr(transfer ? 12006 : 12005);
        // Answers only the tooltip, display and foreground roles and gives an invalid variant
        // otherwise, which includes the edit role. The texts are captured by value because the
        // function stays in use long after the constructor, and loading them once avoids doing so
        // for each cell drawn.
        BodyGrid->dataModel()->cellData = [this, in, out, addHint, remHint](int row, const QString& field,
                                                                             int role) -> QVariant {
            DataSet& l = doc_->lines();
            // A view may still ask about a row that has just been removed, so the row is checked
            // before anything is read from it.
            if (row >= l.recordCount()) return {};
            const auto v = [&](const QString& f) { return l.rowValue(row, l.fieldIndex(f)).toString().trimmed(); };
            if (role == Qt::ToolTipRole) {
                if (field == u"ADD_ID") return addHint;
                if (field == u"REM") return remHint;
                // The account shows its number; its code is the hint.
                if (field == u"BACC_NO" && !v(field).isEmpty()) return v(field);
                return {};
            }
            if (role == Qt::DisplayRole) {
                if (field == u"ADD_ID") return v(field) == u"+" ? in : v(field) == u"-" ? out : v(field);
                const QString name = lineName(field, v(field));
                return name.isEmpty() ? QVariant() : QVariant(name);
            }
            if (role == Qt::ForegroundRole && (field == u"AMT" || field == u"AMTN") && v(F("IMPORTED")) == u"T")
                return QColor(Qt::red);
            return {};
        };
    }
    // Remembers the value the cell had on entry; the exit handler below passes it to
    // leaveLineCell, which needs it beside the new value. A move to another line can also change
    // the currency in the column title, so that is refreshed here.
    BodyGrid->onCellEnter = [this](int, const QString& field) {
        DataSet& l = doc_->lines();
        cellOnEntry_ = l.isEmpty() ? QVariant() : l.value(field);
        showLineCaption();
    };
    // With no lines there is nothing to check and the cell may be left. Otherwise the document's
    // answer is passed back as it is, and the totals are redrawn in either case because the check
    // may have changed amounts.
    view_->onCellExit = [this](const QString& field) {
        if (doc_->lines().isEmpty()) return true;
        const bool ok = doc_->leaveLineCell(field, cellOnEntry_);
        showTotals();
        return ok;
    };
    view_->onHandEdit = [this] {
        if (!doc_->head().isEmpty() && !doc_->readOnly()) doc_->editHead();
    };
    view_->onDirectionKey = [this](const QString& dir) {
        DataSet& l = doc_->lines();
        // The key bypasses the cell editor, so the checks that an editor would meet are made here:
        // a line must exist, and neither the document nor the cell may be read-only.
        if (l.isEmpty() || doc_->readOnly() || doc_->cellReadOnly(l.recNo(), F("ADD_ID"))) return;
        // The head goes into edit before the line changes. Saving is enabled, and cancelling
        // possible, only while the head is in edit, so a change made without this could be neither
        // saved nor cancelled from the window.
        doc_->editHead();
        l.setValue(F("ADD_ID"), dir);
        showTotals();
    };
    connect(BodyGrid, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& i) {
        if (BodyGrid->dataModel()->fieldAt(i.column()) == u"ADD_ID") doc_->toggleDirection();
    });
    view_->hasButton = [this](int row, const QString& field) { return hasCellButton(row, field); };
    view_->onButton = [this](int row, const QString& field) { pressCellButton(row, field); };
    for (const CellLookup& c : kCellLookups) {
        if (!columns.contains(F(c.field))) continue;
        auto* w = new MQueryWindow(ctx, orv, F(c.table), F(c.keyField), F(c.nameField), this);
        w->editProgram = F(c.program);
        cellLookups_.insert(F(c.field), w);
    }
    main->addWidget(BodyGrid, 1);

    auto* footer = new QHBoxLayout;
    Total_Inc_lab = new QLabel(this);
    Total_Dec_lab = new QLabel(this);
    Dec_Amtn_Lab = new QLabel(this);
    // All three labels exist in both layouts so that the pointers are valid, and the one a layout
    // does not use is hidden. A transfer shows its incoming total in Total_Dec_lab and the
    // difference in Dec_Amtn_Lab.
    const std::pair<QLabel*, const char*> labels[] = {{Total_Inc_lab, "Total_Inc_lab"}, {Total_Dec_lab, "Total_Dec_lab"},
                                                      {Dec_Amtn_Lab, "Dec_Amtn_Lab"}};
    for (const auto& [label, name] : labels) {
        label->setObjectName(F(name));
        setKitKind(label, "MLabel");
    }
    if (transfer) {
        footer->addWidget(new QLabel(LoadFormStr(11031), this));
        footer->addWidget(Total_Dec_lab);
        MLabel16 = new QLabel(localCaption(), this);
        MLabel16->setObjectName(F("MLabel16"));
        footer->addWidget(MLabel16);
        footer->addWidget(new QLabel(LoadFormStr(11032), this));
        footer->addWidget(Dec_Amtn_Lab);
        Total_Inc_lab->hide();
    } else {
        footer->addWidget(new QLabel(LoadFormStr(11031), this));
        footer->addWidget(Total_Inc_lab);
        footer->addWidget(new QLabel(LoadFormStr(11032), this));
        footer->addWidget(Total_Dec_lab);
        Dec_Amtn_Lab->hide();
    }
    footer->addStretch();
    main->addLayout(footer);

    d.onTotalsChanged = [this] { showTotals(); };
    d.onDocumentShown = [this] { showState(); };
    // Shows the currency code and its rate, such as "USD : 7.1", and clears the text for a
    // document without a currency code.
    d.onRateShown = [this] {
        MSQLTable& h = doc_->head();
        const QString cur = h.isEmpty() ? QString() : h.asString(F("CUR_ID")).trimmed();
        RateText->setText(cur.isEmpty() ? QString()
                                        : cur + QStringLiteral(" : ") + h.asDecimal(F("EXC_RTO")).toString());
    };
    d.onFocusField = [this](const QString& f) { focusField(f); };

    connectExit(F("BB_DD"), [this](const QString&) { return doc_->leaveDate(); });
    connectExit(F("BB_NO"), [this](const QString& e) { return doc_->leaveNumber(e); });
    // An accepted account can change what the whole head shows, so the full state is redrawn
    // rather than the field alone. The picked flag is cleared whatever the outcome; otherwise a
    // later exit would move the focus without a new choice.
    connectExit(F("BACC_NO"), [this, bacc, accountPicked](const QString& e) {
        const bool ok = doc_->leaveAccount(e);
        if (ok) showState();
        if (ok && *accountPicked)
            QTimer::singleShot(0, bacc, [bacc] {
                // The Tab is sent only after the exit handling has finished, and only if the field
                // still has the focus. If the user has already clicked elsewhere, it would
                // otherwise move the focus away from there.
                if (!bacc->hasFocus()) return;
                QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
                QCoreApplication::sendEvent(bacc, &tab);
            });
        *accountPicked = false;
        return ok;
    });
    if (transfer)
        if (QWidget* amtn = Head->editOf(F("AMTN")))
            if (auto* cap = captionOf(Head, amtn)) cap->setText(localCaption());
    connectExit(F("DEP"), [this](const QString& e) { return doc_->leaveDepartment(e); });
    connectExit(F("PAY_MAN"), [this](const QString& e) { return doc_->leaveHandler(e); });
    if (exchange) connectExit(F("ACC_NO_EXCHANGE"), [this](const QString& e) { return doc_->leaveExchangeAccount(e); });

    connect(AddBtn, &QPushButton::clicked, this, &TQenBankForm::add);
    connect(SaveBtn, &QPushButton::clicked, this, &TQenBankForm::save);
    connect(DeleteBtn, &QPushButton::clicked, this, &TQenBankForm::remove);
    connect(CancelBtn, &QPushButton::clicked, this, &TQenBankForm::escape);
    connect(FindBtn, &QPushButton::clicked, this, &TQenBankForm::find);
    connect(CopyBtn, &QPushButton::clicked, this, &TQenBankForm::copy);
    connect(PrintBtn, &QPushButton::clicked, this, &TQenBankForm::print);
    connect(PropBtn, &QPushButton::clicked, this, &TQenBankForm::properties);
    connect(ToTal_KY_Amt_Lab, &QPushButton::clicked, this, [this] { showBalance(true); });
    // Written this->ctx() because the plain name ctx is the constructor's parameter here, which
    // the lambda does not capture.
    connect(Voh_No_Edit, &QPushButton::clicked, this,
            [this] { RunMenuProgram(this->ctx(), F("MK"), doc_->head().asString(F("VOH_NO")).trimmed()); });
    connect(Bil_No_Edit, &QPushButton::clicked, this, [this] {
        const QString bil = doc_->head().asString(F("BIL_NO")).trimmed();
        // The source bill number starts with a two-character kind: "BX12345678" opens program "BX"
        // with the number "12345678".
        RunMenuProgram(this->ctx(), bil.left(2), bil.mid(2, 10));
    });
    // Who made and approved the document, unless its date is in the closed period.
    connect(Chk_ManBtn, &QPushButton::clicked, this, [this] {
        MSQLTable& h = doc_->head();
        if (h.isEmpty() || WarnDateBeforeClose(this->ctx(), h.asDateTime(F("BB_DD")).date())) return;
        ShowBillOtherInfo(this->ctx(), this, doc_->key, F("BIL_NO"), QString());
    });
    connect(Cur_IDBtn, &QPushButton::clicked, this, [this] {
        BankDocument& b = *doc_;
        MSQLTable& h = b.head();
        if (h.isEmpty() || b.readOnly()) return;
        b.editHead();
        // The old currency and rate are read before the dialog, because it is given the head
        // itself and may overwrite them. takeCurrencyChoice receives the old values and finds the
        // new ones in the head.
        const QString cur = h.asString(F("CUR_ID")).trimmed();
        const Decimal rate = h.asDecimal(F("EXC_RTO"));
        if (SelectBillCurrency(this->ctx(), h, b.kind, h.asDateTime(F("BB_DD")).date())) b.takeCurrencyChoice(cur, rate);
        Head->refresh();
    });
    const std::pair<QPushButton*, int> moves[] = {
        {FirstBtn, MHBKey::First}, {PriorBtn, MHBKey::Prior}, {NextBtn, MHBKey::Next}, {LastBtn, MHBKey::Last}};
    // The init capture code = code is needed because C++17 does not let a lambda capture a
    // structured binding directly.
    for (const auto& [btn, code] : moves)
        connect(btn, &QPushButton::clicked, this, [this, code = code] {
            // Moving first gives up an edit in progress; if cancelEdit returns false, the window
            // stays on the present document.
            if (doc_->head().isEditing() && !doc_->cancelEdit()) return;
            doc_->move(code);
        });
    connect(&head, &DataSet::stateChanged, this, [this] { showState(); });

    MPrintWindow1 = new MPrintWindow(ctx, this);
    MPrintWindow1->RptFileName = FormRcID;
    MPrintWindow1->caption = windowTitle();
    // The print data is built just before each print or preview, so it matches the document as it
    // is then and not as it was when the window opened.
    MPrintWindow1->beforePrint = [this](MPrintWindow&) { fillPrint(); };
    MPrintWindow1->afterPrint = [this](MPrintWindow&) {
        doc_->markPrinted();
        showState();
    };
    MPropertyWindow1 = new MPropertyWindow(ctx, objectName(), this);
    MPropertyWindow1->caption = windowTitle();
    MPropertyWindow1->addBoolOption(F("AddAfterAdd"), LoadFormStr(15001), true);
    MPropertyWindow1->addBoolOption(F("PrintAfterAdd"), LoadFormStr(15002), false);
    // Used twice: as the callback when the properties are changed, and once directly so that the
    // two flags are set before the first save. Without the direct call they would not follow the
    // stored options until the dialog had been used.
    const auto readOptions = [this] {
        AddAfterAdd = MPropertyWindow1->boolOption(F("AddAfterAdd"));
        PrintAfterAdd = MPropertyWindow1->boolOption(F("PrintAfterAdd"));
    };
    MPropertyWindow1->onSetProperty = readOptions;
    readOptions();

    // Opening the first document fires the callbacks set above, and these reach the head, grid,
    // labels and buttons, so this call has to stay below the wiring.
    d.newDocument();
    ApplyFieldRights(ctx, this, FormName, transfer ? F("AMT,AMTN,Total_Dec_lab") : F("Total_Inc_lab,Total_Dec_lab"));
    if (!ctx.record.ShowExtras && claim) {
        claim->setVisible(false);
        if (QLabel* cap = captionOf(Head, claim)) cap->setVisible(false);
    }
    resize(1000, 600);
}

TQenBankForm::~TQenBankForm() {
    // The head panel and the grid refer to tables held by doc_. Left to Qt they would be deleted
    // by the QWidget destructor, which runs after the members, doc_ among them, are gone; deleting
    // them here removes them while their data still exists.
    delete Head;
    delete BodyGrid;
}

void TQenBankForm::connectExit(const QString& field, std::function<bool(const QString&)> exit) {
    // Only line edits get an exit check; for a field with another kind of editor, or with none in
    // this layout, the call does nothing.
    auto* edit = qobject_cast<QLineEdit*>(Head->editOf(field));
    if (!edit) return;
    // Entry hook and exit handler share this value through a shared_ptr. On entry it takes the
    // field's value from the head. After an accepted exit it takes the new text, so a second
    // editingFinished, as when Enter is followed by a loss of focus, compares with the accepted
    // value and not with the first one.
    auto onEntry = std::make_shared<QString>();
    new EditHook(edit, [this, field, onEntry] {
        *onEntry = doc_->head().isEmpty() ? QString() : doc_->head().asString(field).trimmed();
    });
    connect(edit, &QLineEdit::editingFinished, this, [this, edit, onEntry, exit = std::move(exit)] {
        // editingFinished also comes when the user merely passes through a field; without an edit
        // in progress there is nothing to check.
        if (!doc_->head().isEditing()) return;
        try {
            // A refusal redraws the head from the document and puts the cursor back in the field.
            // An EAbort also returns the cursor, but the names and totals below are still redrawn.
            if (!exit(*onEntry)) {
                Head->refresh();
                edit->setFocus();
                return;
            }
            *onEntry = edit->text().trimmed();
        } catch (const EAbort&) {
            edit->setFocus();
        }
        Head->refresh(false);
        showHeadNames();
        showTotals();
    });
}

// The names of the head's codes: the account's number (else its name), batch, handler and
// department.
void TQenBankForm::showHeadNames() {
    MSQLTable& h = doc_->head();
    for (auto it = headNames_.cbegin(); it != headNames_.cend(); ++it) {
        const QString code = h.isEmpty() ? QString() : h.asString(it.key()).trimmed();
        QString name;
        if (!code.isEmpty()) {
            const int lang = ctx().language();
            QString sql;
            // The account query returns two columns and the loop below keeps the first that is not
            // blank, so the account number wins and the name stands in for it. The last branch
            // takes every code not named above it, so a new field in headNames_ needs its own
            // branch or it is looked up as a department.
            if (it.key() == u"BACC_NO") sql = QStringLiteral("SELECT ID_CODE, NAME FROM BACC WHERE BACC_NO = ?");
            else if (it.key() == u"BAT_NO") sql = QStringLiteral("SELECT NAME FROM CASN WHERE CAS_NO = ?");
            else if (it.key() == u"PAY_MAN") sql = QStringLiteral("SELECT %1 FROM SALM WHERE SAL_NO = ?").arg(NameFieldFor(lang, F("NAME;ENG_NAME")));
            else sql = QStringLiteral("SELECT %1 FROM DEPT WHERE DEP = ?").arg(NameFieldFor(lang, F("NAME;ENG_NAME")));
            const QVariantList r = Database::firstRow(ctx().orvData(), Sql(sql, {code}));
            for (const QVariant& v : r)
                if (name.isEmpty()) name = v.toString().trimmed();
        }
        it.value()->setText(name);
    }
}

void TQenBankForm::focusField(const QString& field) {
    // "GRID" is not a field but stands for the lines grid. A field without an editor in this
    // layout is ignored.
    if (field == u"GRID") {
        BodyGrid->setFocus();
        return;
    }
    if (QWidget* w = Head->editOf(field)) w->setFocus();
}

void TQenBankForm::showTotals() {
    const BankDocument::Totals t = doc_->totals();
    const int p = ctx().record.AmtPoint;
    if (doc_->transfer()) {
        Total_Dec_lab->setText(amountText(t.transferredIn, p));
        Dec_Amtn_Lab->setText(amountText(t.difference, 2));
    } else {
        Total_Inc_lab->setText(amountText(t.increase, p));
        Total_Dec_lab->setText(amountText(t.decrease, p));
    }
}

void TQenBankForm::showBalance(bool evenZero) {
    MSQLTable& h = doc_->head();
    // The old figure is cleared first, so a document without an account does not keep showing the
    // balance of the previous one.
    ToTal_KY_Amt_Lab->setText(QString());
    if (h.isEmpty() || h.asString(F("BACC_NO")).trimmed().isEmpty()) return;
    Decimal amtn, amt;
    doc_->balance(amtn, amt);
    // An account in a foreign currency shows the foreign balance with its own number of decimals,
    // any other the local one. A zero balance stays blank on a normal redraw and appears only when
    // the user clicks the button, so the click always gets a visible answer.
    const bool foreign = !h.asString(F("CUR_ID")).trimmed().isEmpty();
    const Decimal shown = foreign ? amt : amtn;
    if (shown.isZero() && !evenZero) return;
    ToTal_KY_Amt_Lab->setText(amountText(shown, foreign ? ctx().record.ForeignAmtPoint : ctx().record.AmtPoint));
}

void TQenBankForm::showState() {
    BankDocument& d = *doc_;
    MSQLTable& h = d.head();
    // Brings the whole window in line with the document. It runs after a document is shown, after
    // a change of the head's state and after steps such as printing, and it must cope with an
    // empty head, hence the test before each field is read.
    Head->refresh();
    const QString voh = h.isEmpty() ? QString() : h.asString(F("VOH_NO")).trimmed();
    Voh_No_Edit->setText(voh);
    Voh_No_Edit->setVisible(!voh.isEmpty());
    const QString bil = h.isEmpty() ? QString() : h.asString(F("BIL_NO")).trimmed();
    Bil_No_Edit->setText(bil.mid(2, 10));
    Bil_No_Edit->setVisible(!bil.isEmpty());
    const QString acc = h.isEmpty() ? QString() : h.asString(F("ACC_NO")).trimmed();
    accName_->setText(acc.isEmpty() ? QString()
                                    : Database::scalar(ctx().orvData(), Sql(QStringLiteral("SELECT NAME FROM ACCN WHERE ACC_NO = ?"), {acc}))
                                          .toString());
    if (OPN_IDCombo) {
        // Signals are blocked so that showing the stored value is not taken for a choice by the
        // user and written back to the document.
        const QSignalBlocker b(OPN_IDCombo);
        OPN_IDCombo->setCurrentIndex(!h.isEmpty() && h.asString(F("OPN_ID")).trimmed() == u"T" ? 1 : 0);
    }
    if (QWidget* claim = Head->editOf(F("BX_NO")))
        claim->setEnabled(!h.isEmpty() && !h.asString(F("BACC_NO")).trimmed().isEmpty());
    // A document still being inserted is not stored yet, so there is no bill whose maker and
    // approver could be shown.
    Chk_ManBtn->setEnabled(!h.isEmpty() && h.state() != DataSetState::Insert);
    Chk_ManBtn->setText(LoadFormResourceStr(ctx(), F("QENAA"), 10537) +
                        (h.isEmpty() || h.asString(F("CHK_MAN")).trimmed().isEmpty() ? QStringLiteral(" ✗")
                                                                                      : QStringLiteral(" ✓")));
    // The foreign amount of a transfer can be entered only when the head has a currency code; a
    // local transfer uses AMTN alone.
    if (d.transfer())
        if (QWidget* amt = Head->editOf(F("AMT"))) amt->setEnabled(!h.isEmpty() && !h.asString(F("CUR_ID")).trimmed().isEmpty());
    BodyGrid->setReadOnly(d.readOnly());
    // Display fields are skipped, as are the claim and document numbers: their read-only setting
    // is made in the constructor, and a document open for editing would otherwise make them
    // writable here.
    for (auto* e : Head->findChildren<QLineEdit*>())
        if (e != accName_ && !headNames_.values().contains(e) && e->objectName() != u"BX_NOEdit" &&
            e->objectName() != u"BB_NOEdit")
            e->setReadOnly(d.readOnly());
    const bool editing = h.isEditing();
    SaveBtn->setEnabled(editing);
    // Deleting and printing are barred during an edit, and printing also needs a stored document.
    // Each further depends on a right held in the document's key.
    DeleteBtn->setEnabled(!editing && !h.isEmpty() && d.key.hasRight(4));
    PrintBtn->setEnabled(!editing && d.loaded().exists && d.key.hasRight(3));
    if (d.onRateShown) d.onRateShown();
    // Dropping the cached names makes the grid read them again at the repaint below, so a name
    // changed in a master program appears the next time the state is shown.
    names_.clear();
    showHeadNames();
    showCaptions();
    showTotals();
    showBalance(false);
    BodyGrid->viewport()->update();
}

QString TQenBankForm::localCaption() const {
    const QString name = ctx().record.LocalCurName;
    return !name.isEmpty() ? name : LoadFormStr(doc_->transfer() ? 10023 : 10024);
}

QString TQenBankForm::currencyName(const QString& cur, bool* found) const {
    // A currency can have several rows by date; sorted with the latest IJ_DD first, the first row
    // gives the current name. found tells an unknown currency from one whose name is blank, as
    // both return an empty string.
    const QVariantList r = cur.isEmpty() ? QVariantList()
                                         : Database::firstRow(ctx().orvData(),
                                                              Sql(QStringLiteral("SELECT NAME FROM CUR_ID WHERE CUR_ID = ? "
                                                                                 "ORDER BY IJ_DD DESC"),
                                                                  {cur}));
    if (found) *found = !r.isEmpty();
    return r.isEmpty() ? QString() : r.at(0).toString().trimmed();
}

QString TQenBankForm::amountCaption() const {
    const QString fallback = LoadFormStr(13001);
    QString cur;
    // In a transfer each line has its own currency, so the title follows the current line;
    // otherwise one currency in the head covers all lines.
    if (doc_->transfer()) {
        DataSet& l = doc_->lines();
        if (!l.isEmpty()) cur = l.asString(F("CUR_ID")).trimmed();
    } else if (!doc_->head().isEmpty()) {
        cur = doc_->head().asString(F("CUR_ID")).trimmed();
    }
    const QString name = currencyName(cur);
    return name.isEmpty() ? fallback : name;
}

// The currency captions of the head and the foreign-amount column title.
void TQenBankForm::showCaptions() {
    BankDocument& d = *doc_;
    MSQLTable& h = d.head();
    const QString cur = h.isEmpty() ? QString() : h.asString(F("CUR_ID")).trimmed();
    bool found = false;
    const QString name = currencyName(cur, &found);
    // Three cases: no currency code gives the local caption, a known currency its name, and a code
    // without a name a fixed text from the resources.
    CurName->setText(cur.isEmpty() ? localCaption() : !name.isEmpty() ? name : LoadFormStr(d.transfer() ? 10021 : 10023));
    if (d.transfer()) {
        if (QWidget* amt = Head->editOf(F("AMT")))
            if (QLabel* cap = captionOf(Head, amt)) cap->setText(name.isEmpty() ? LoadFormStr(13001) : name);
        showLineCaption();
        return;
    }
    DataSetModel* m = BodyGrid->dataModel();
    const int c = m->columnOf(F("AMT"));
    if (c < 0) return;
    m->headerCaptions[c] = amountCaption();
    // headerCaptions is assigned directly, which by itself tells the view nothing; without this
    // signal the old title would stay until the header happened to be repainted.
    emit m->headerDataChanged(Qt::Horizontal, c, c);
}

// Transfer: the foreign-amount column is titled with the current line's currency.
void TQenBankForm::showLineCaption() {
    if (!doc_->transfer()) return;
    DataSetModel* m = BodyGrid->dataModel();
    const int c = m->columnOf(F("AMT"));
    if (c < 0) return;
    const QString caption = amountCaption();
    // This runs at every cell entry, so an unchanged title returns early and the header is
    // repainted only when the currency differs.
    if (m->headerCaptions.value(c) == caption) return;
    m->headerCaptions[c] = caption;
    emit m->headerDataChanged(Qt::Horizontal, c, c);
}

// The name a line code shows in the grid: empty when the field shows its code.
QString TQenBankForm::lineName(const QString& field, const QString& code) const {
    if (code.isEmpty()) return {};
    const int lang = ctx().language();
    QString sql;
    if (field == u"DEP") sql = QStringLiteral("SELECT %1 FROM DEPT WHERE DEP = ?").arg(NameFieldFor(lang, F("NAME;ENG_NAME")));
    else if (field == u"ACC_NO") sql = QStringLiteral("SELECT %1 FROM ACCN WHERE ACC_NO = ?").arg(NameFieldFor(lang, F("NAME;ENG_NAME")));
    else if (field == u"RCV_MAN") sql = QStringLiteral("SELECT %1 FROM SALM WHERE SAL_NO = ?").arg(NameFieldFor(lang, F("NAME;ENG_NAME")));
    else if (field == u"CUS_NO") sql = QStringLiteral("SELECT SNM FROM CUST WHERE CUS_NO = ?");
    else if (field == u"CUR_ID") sql = QStringLiteral("SELECT NAME FROM CUR_ID WHERE CUR_ID = ? ORDER BY IJ_DD DESC");
    else if (field == u"BACC_NO") sql = QStringLiteral("SELECT ID_CODE FROM BACC WHERE BACC_NO = ?");
    else return {};
    // The field is part of the key because one code can exist in several tables: "DEP|100" and
    // "ACC_NO|100" are different names. An empty result is cached too, so an unknown code costs
    // one query and not one for each time the cell is drawn.
    const QString key = field + u'|' + code;
    if (const auto it = names_.constFind(key); it != names_.constEnd()) return *it;
    const QVariantList r = Database::firstRow(ctx().orvData(), Sql(sql, {code}));
    const QString name = r.isEmpty() ? QString() : r.at(0).toString().trimmed();
    names_.insert(key, name);
    return name;
}

bool TQenBankForm::hasCellButton(int row, const QString& field) const {
    BankDocument& d = *doc_;
    if (d.head().isEmpty() || row < 0 || row >= d.lines().recordCount()) return false;
    // The invoice button comes before the read-only test, so the invoice of a transfer line can be
    // opened even when the document cannot be changed. All other buttons lead to a change and need
    // a writable cell; for the foreign amount the line must also be adjustable.
    if (d.transfer() && field == u"INV_NO") return true;
    if (d.readOnly() || d.cellReadOnly(row, field)) return false;
    if (d.transfer() && field == u"AMT") return d.adjustable(row);
    return cellLookups_.contains(field);
}

TQenDcb1Form* TQenBankForm::adjustDialog() const { return adjust_; }

QRect TQenBankForm::cellButtonRect(const QModelIndex& index) const { return view_->buttonRect(index); }

void TQenBankForm::pressCellButton(int row, const QString& field) {
    // Asked again here because the press can arrive by key or mouse, and the actions below rely on
    // the row existing and the cell having a button.
    if (!hasCellButton(row, field)) return;
    DataSet& l = doc_->lines();
    if (l.recNo() != row) {
        // The actions work on the current line, so the record is moved to the pressed row. An open
        // line edit is posted first so that the move does not happen in the middle of it.
        if (l.isEditing()) l.post();
        l.setRecNo(row);
    }
    if (field == u"AMT" && doc_->transfer()) adjustLine();
    else if (field == u"INV_NO") openLineInvoice();
    else lookUpCell(field);
    BodyGrid->viewport()->update();
}

void TQenBankForm::lookUpCell(const QString& field) {
    MQueryWindow* w = cellLookups_.value(field);
    if (!w) return;
    const QDate dt = doc_->head().asDateTime(F("BB_DD")).date();
    const QVariant date = QDateTime(dt.isValid() ? dt : QDate::currentDate(), QTime(0, 0));
    // Each filter leaves out entries closed, stopped or gone by the document date, and is set at
    // every press because that date may have changed since the last one.
    if (field == u"BACC_NO") w->condition = Sql(QStringLiteral("(CLS_DD IS NULL OR CLS_DD > ?)"), {date});
    else if (field == u"DEP") w->condition = Sql(QStringLiteral("(STOP_DD IS NULL OR STOP_DD > ?)"), {date});
    else if (field == u"ACC_NO") w->condition = Sql(QStringLiteral("CLS = '0' AND (STOP_DD IS NULL OR STOP_DD > ?)"), {date});
    else if (field == u"RCV_MAN") w->condition = Sql(QStringLiteral("(DUT_OT_D IS NULL OR DUT_OT_D > ?)"), {date});
    else if (field == u"CUS_NO")
        w->condition = doc_->transfer() ? Sql(QStringLiteral("(END_DD IS NULL OR END_DD > ?)"), {date})
                                        : Sql(QStringLiteral("OBJ_ID IN ('1', '3') AND (END_DD IS NULL OR END_DD > ?)"), {date});
    const auto chosen = w->choose();
    // Closing the lookup without a choice, or choosing a blank code, leaves the line as it was.
    if (!chosen || chosen->trimmed().isEmpty()) return;
    doc_->chooseLineValue(field, chosen->trimmed());
    showLineCaption();
    showTotals();
}

// Transfer: the foreign amount of a line in another currency than the head's, fine-tuned.
void TQenBankForm::adjustLine() {
    // Created at the first use and kept for the life of the window, so adjustDialog returns null
    // until then. prepare runs before each showing because line and currency may differ from the
    // last time.
    if (!adjust_) adjust_ = new TQenDcb1Form(*doc_, this);
    adjust_->prepare(amountCaption());
    adjust_->exec();
    showTotals();
}

void TQenBankForm::openLineInvoice() {
    auto rec = doc_->lineInvoice();
    if (!rec) return;
    DataSet* dataset = nullptr;
    const bool ok = OpenBillInvoice(ctx(), dataset, this, *rec);
    // The document keeps a pointer to the invoice form's own work set, not a copy, so it is valid
    // only as long as that form exists. It is set even when the invoice was not confirmed; the
    // line itself takes the invoice data only on success.
    if (TINV_NoForm* form = TINV_NoForm::findFor(this)) doc_->invoiceWork = &form->workSet();
    if (ok) doc_->takeLineInvoice(*rec);
    showState();
}

void TQenBankForm::properties() { MPropertyWindow1->execute(this); }

void TQenBankForm::fillPrint() {
    BankDocument& d = *doc_;
    MSQLTable& h = d.head();
    const QString name = NameFieldFor(ctx().language(), F("NAME;ENG_NAME"));
    // An empty staff number gives a null value without a query.
    const auto staff = [&](const QString& no) {
        return no.isEmpty() ? QVariant()
                            : Database::scalar(ctx().orvData(),
                                               Sql(QStringLiteral("SELECT %1 FROM SALM WHERE SAL_NO = ?").arg(name), {no}));
    };
    // The report gets its own one-row copy of the head because it needs fields the document lacks:
    // the handler's name and the two totals. The copy is a member, since the print window keeps
    // plain pointers to it after this method returns.
    printHead_ = std::make_unique<MMemTable>();
    for (const FieldDef& f : h.fieldDefs()) printHead_->addField(f);
    printHead_->addField(BankField("PAY_MAN_NAME", FieldType::String, 30));
    printHead_->addField(BankField("TOTAL_IN", FieldType::Decimal));
    printHead_->addField(BankField("TOTAL_OUT", FieldType::Decimal));
    printHead_->open();
    printHead_->append();
    for (const FieldDef& f : h.fieldDefs()) printHead_->setValue(f.name, h.value(f.name));
    printHead_->setValue(F("PAY_MAN_NAME"), staff(h.asString(F("PAY_MAN")).trimmed()));
    const BankDocument::Totals totals = d.totals();
    // One pair of fields serves both kinds: total in and total out for deposits and withdrawals,
    // incoming total and difference for transfers, in step with the footer labels of the window.
    printHead_->setValue(F("TOTAL_IN"), (d.transfer() ? totals.transferredIn : totals.increase).toVariant());
    printHead_->setValue(F("TOTAL_OUT"), (d.transfer() ? totals.difference : totals.decrease).toVariant());
    printHead_->post();
    DataSet& l = d.lines();
    printLines_ = std::make_unique<MMemTable>();
    for (const FieldDef& f : l.fieldDefs()) printLines_->addField(f);
    printLines_->addField(BankField("RCV_MAN_NAME", FieldType::String, 30));
    printLines_->open();
    for (int r = 0; r < l.recordCount(); ++r) {
        printLines_->append();
        // Copying by index works because the fields were added in the order of the lines' own
        // definitions, with RCV_MAN_NAME after them. Rows are read by number, so the current line
        // in the grid does not move.
        for (int c = 0; c < l.fieldDefs().size(); ++c) printLines_->setValue(c, l.rowValue(r, c));
        printLines_->setValue(F("RCV_MAN_NAME"), staff(l.rowValue(r, l.fieldIndex(F("RCV_MAN"))).toString().trimmed()));
        printLines_->post();
    }

    // Report headings are taken from the grid and so follow its currency titles; a column the grid
    // lacks gives an empty heading.
    const auto grid = [&](const char* field) {
        const int c = BodyGrid->dataModel()->columnOf(F(field));
        return c < 0 ? QString() : BodyGrid->dataModel()->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
    };
    const QString money = NumberDisplayFormat(ctx().record.AmtPoint);
    const QString foreign = NumberDisplayFormat(ctx().record.ForeignAmtPoint);
    ReportLayout lay;
    lay.name = FormRcID;
    lay.pageHeader = ReportBand({ReportItem::text(windowTitle()).bolded(14).aligned(Qt::AlignHCenter)});
    QVector<ReportItem> items{ReportItem::value(LoadFormStr(11021), F("BB_DD")),
                              ReportItem::value(LoadFormStr(11022), F("BB_NO")),
                              ReportItem::value(LoadFormStr(11023), F("BACC_NO")),
                              ReportItem::value(LoadFormStr(11024), F("BAT_NO")),
                              ReportItem::value(LoadFormStr(11025), F("PAY_MAN_NAME")),
                              ReportItem::value(LoadFormStr(11026), F("DEP")),
                              ReportItem::value(CurName->text() + QStringLiteral(" "), F("EXC_RTO"))};
    if (d.transfer()) {
        items << ReportItem::value(LoadFormStr(11027), F("AMT"), foreign) << ReportItem::value(LoadFormStr(11028), F("AMTN"), money)
              << ReportItem::value(LoadFormStr(11029), F("ACC_NO_EXCHANGE"))
              << ReportItem::value(LoadFormStr(11030), F("REM")).spanning(3);
    } else {
        items << ReportItem::value(LoadFormStr(11029), F("BX_NO")) << ReportItem::value(LoadFormStr(11028), F("REM")).spanning(3);
    }
    // Three items to a row; the remark spans all three and so has a row to itself.
    lay.groupHeader = ReportBand(items, 3);
    const ReportColumn requester = ReportColumn::text(grid("RCV_MAN"), F("RCV_MAN_NAME"), 10);
    if (d.transfer()) {
        // The foreign-amount heading is the general text and not the grid's title, because that
        // title names only the current line's currency while the report lists lines in several.
        lay.columns = {ReportColumn::text(grid("ITM"), F("ITM"), 4),        ReportColumn::text(grid("BACC_NO"), F("BACC_NO"), 8),
                       ReportColumn::text(grid("DEP"), F("DEP"), 6),        ReportColumn::text(grid("CUR_ID"), F("CUR_ID"), 5),
                       ReportColumn::number(grid("EXC_RTO"), F("EXC_RTO"), 6, QStringLiteral(",0.0000")),
                       ReportColumn::number(LoadFormStr(13001), F("AMT"), 10, foreign),
                       ReportColumn::number(grid("AMTN"), F("AMTN"), 10, money),
                       requester,
                       ReportColumn::text(grid("ACC_NO"), F("ACC_NO"), 8),  ReportColumn::text(grid("REM"), F("REM"), 14)};
    } else {
        lay.columns = {ReportColumn::text(grid("ITM"), F("ITM"), 4),        ReportColumn::text(grid("ADD_ID"), F("ADD_ID"), 3),
                       ReportColumn::text(grid("DEP"), F("DEP"), 6),        ReportColumn::text(grid("ACC_NO"), F("ACC_NO"), 8),
                       ReportColumn::number(grid("AMT"), F("AMT"), 10, foreign),
                       ReportColumn::number(grid("AMTN"), F("AMTN"), 10, money),
                       requester,                                           ReportColumn::text(grid("REM"), F("REM"), 14),
                       ReportColumn::text(grid("CUS_NO"), F("CUS_NO"), 8),  ReportColumn::text(grid("INV_NO"), F("INV_NO"), 8)};
    }
    // Deposit/withdrawal: the totals in and out; transfer: the total in and the difference.
    lay.groupFooter = ReportBand({ReportItem::value(LoadFormStr(11031) + QStringLiteral(" "), F("TOTAL_IN"), money),
                                  ReportItem::value(LoadFormStr(11032) + QStringLiteral(" "), F("TOTAL_OUT"), money)},
                                 3);
    MPrintWindow1->setLayout(lay);
    // Only plain pointers are handed over. Both tables must stay alive until printing is done, and
    // the next call of fillPrint replaces them.
    MPrintWindow1->data = ReportData{printHead_.get(), printLines_.get(), {}, {}, {}};
}

void TQenBankForm::print() {
    // Printing works from the stored document, so one that is new or being edited is refused.
    if (!doc_->loaded().exists || doc_->head().isEditing()) return;
    MPrintWindow1->preview();
}

bool TQenBankForm::add() {
    if (doc_->head().isEditing() && !doc_->cancelEdit()) return false;
    // The order matters: an open edit is given up first, then the right to add is checked, and
    // only then is the present document replaced.
    if (!doc_->key.click(MHBKey::Add)) return false;
    return doc_->newDocument();
}

bool TQenBankForm::save() {
    // Text still in the editors and an open line edit are settled before the document is saved, so
    // that what is on the screen is what gets stored.
    Head->refresh(false);
    if (doc_->lines().isEditing()) doc_->lines().post();
    // Noted before saving, because afterwards the head is no longer in the insert state and a new
    // document could not be told from a changed one.
    const bool inserting = doc_->head().state() == DataSetState::Insert;
    if (!doc_->save()) return false;
    // The approval registered by the save is shown once the window has the document again.
    WindowRegistry::post(WindowRegistry::add(this), WM_REFRESHAPPROVAL, QString());
    // Printing comes before the next new document, which replaces the one just saved and would
    // leave nothing to print.
    if (inserting && PrintAfterAdd) print();
    if (inserting && AddAfterAdd) doc_->newDocument();
    return true;
}

bool TQenBankForm::remove() {
    if (MessageDlg(LoadFormResourceStr(ctx(), F("QENAA"), 10539), MsgDlgType::Confirmation, mbYes | mbNo) != mrYes) return false;
    return doc_->remove();
}

void TQenBankForm::escape() {
    // The first press only gives up the edit; the window closes on a press with no edit open.
    if (doc_->head().isEditing()) doc_->cancelEdit();
    else close();
}

bool TQenBankForm::find() {
    if (doc_->head().isEditing() && !doc_->cancelEdit()) return false;
    // The search runs on a table of its own, so the document on screen stays untouched until a
    // choice is made. MF_BAC holds both kinds of document under BB_ID and BB_NO, which is why the
    // filter on this window's kind is needed.
    MSQLTable found(ctx().orvDataName(), F("MF_BAC"), F("BB_ID;BB_NO"));
    found.keyRecordOnly = true;
    found.open();
    MFindWindow w(ctx(), &found, {F("BB_NO"), F("BB_DD"), F("USR"), F("BB_ID")}, this);
    w.setWindowTitle(windowTitle());
    w.UsrField = F("USR");
    w.baseFilter = Sql(QStringLiteral("BB_ID = ?"), {doc_->kind});
    // Listed by date (the transfer's is the date it went out) and user.
    w.fieldCaptions = {{F("BB_NO"), LoadFormStr(11022)}, {F("BB_DD"), LoadFormStr(11021)}};
    if (!w.execute() || found.isEmpty()) return false;
    return doc_->showDocument(found.asString(F("BB_NO")).trimmed());
}

bool TQenBankForm::copy() {
    if (doc_->head().isEditing()) return false;
    return doc_->copyDocument();
}

void TQenBankForm::pickClaims() {
    BankDocument& d = *doc_;
    MSQLTable& h = d.head();
    // The same condition as for enabling the claim field, plus a writable document: the claims can
    // be picked only once an account is given.
    if (!claimLookup_ || h.isEmpty() || d.readOnly() || h.asString(F("BACC_NO")).trimmed().isEmpty()) return;
    ClaimImport pick(d);
    claimLookup_->condition = pick.condition();
    claimLookup_->multiSelect = pick.allowsSeveral();
    const auto chosen = claimLookup_->choose();
    if (!chosen || chosen->trimmed().isEmpty()) return;
    QStringList claims;
    for (const QString& c : claimLookup_->chosenList())
        if (!c.trimmed().isEmpty()) claims << c.trimmed();
    // The steps build on one another: the chosen numbers are loaded, the dialog lets the user tick
    // what to take, and apply passes it to the document. Leaving at the lookup or the dialog skips
    // apply.
    if (!pick.fill(claims)) return;
    TQendca1Form dialog(ctx(), pick, this);
    if (dialog.exec() != QDialog::Accepted) return;
    pick.apply();
    Head->refresh();
    showTotals();
}

void TQenBankForm::openClaims() {
    BankDocument& d = *doc_;
    MSQLTable& h = d.head();
    const QString current = h.isEmpty() ? QString() : h.asString(F("BX_NO")).trimmed();
    if (current.isEmpty()) return;
    // A "-" in the field marks more than one claim. A single number, such as "BX0001", is opened
    // at once; otherwise the field does not hold the full list and the numbers are collected from
    // the lines.
    if (!current.contains(u'-')) {
        RunMenuProgram(ctx(), F("BX"), current);
        return;
    }
    // Several claims: the distinct claim numbers of the lines, one of them opened.
    DataSet& l = d.lines();
    // Posted first so that the rows read below include the line being edited. The position is
    // noted and restored before the controls are enabled again, so the grid comes back to the same
    // line.
    if (l.isEditing()) l.post();
    const int at = l.recNo();
    QStringList claims;
    l.disableControls();
    for (int r = 0; r < l.recordCount(); ++r) {
        const QString no = l.rowValue(r, l.fieldIndex(F("BX_NO"))).toString().trimmed();
        if (!no.isEmpty() && (claims.isEmpty() || claims.last() != no)) claims << no;
    }
    TInvBA3Form* w = TInvBA3Form::instance(ctx(), this);
    w->billKind = F("BX");
    w->setBills(claims);
    w->exec();
    if (at >= 0 && at < l.recordCount()) l.setRecNo(at);
    l.enableControls();
}

void TQenBankForm::windowMessage(int message, const QString& text, int sender) {
    BankDocument& d = *doc_;
    if (message == WM_OPENWITHPARAM) {
        if (text.isEmpty()) return;
        // Set before the document is loaded, so that the document already knows it was opened from
        // a voucher while it is being shown.
        if (text.startsWith(F("FROMMK"))) d.fromVoucher = true;
        BillWindowHooks hooks;
        hooks.closeForm = [this] { close(); };
        // The text is either the bill number itself or a voucher hand-over from which the number
        // is parsed; a hand-over that cannot be parsed leaves the number empty. The text "NULL"
        // names no bill, so nothing is loaded for it.
        QString no = text;
        if (text.startsWith(F("FROMMK"))) {
            const auto handOver = ParseVoucherHandOver(text);
            no = handOver ? handOver->billNo : QString();
        }
        if (no != u"NULL") data_.loadDocument(d.kind, no.trimmed());
        const int opener = LocateBillFromParam(ctx(), d.kind, text, d.head(), 0, hooks);
        // Locating the bill ends in one of three ways: the head is in insert, so a proper new
        // document is started; nothing was found, so the edit is cancelled; or a record was found,
        // and it is shown again through the document so that its lines and state come with it.
        if (d.head().state() == DataSetState::Insert) d.newDocument();
        else if (d.head().isEmpty()) d.cancelEdit();
        else d.showDocument(d.head().asString(F("BB_NO")).trimmed());
        // A handle found in the parameter names the real opener; with 0 the sender of the message
        // is taken instead.
        d.openerHandle = opener ? opener : sender;
    } else if (message == WM_REFRESHAPPROVAL) {
        // save posts this message to the window itself, so by the time it arrives another document
        // may be open or being edited; a refresh would then discard typed data.
        if (!d.loaded().exists || d.head().isEditing()) return;
        const QString stored =
            Database::scalar(ctx().orvData(), Sql(QStringLiteral("SELECT CHK_MAN FROM MF_BAC WHERE BB_ID = ? AND BB_NO = ?"),
                                                  {d.kind, d.loaded().bbNo}))
                .toString()
                .trimmed();
        // The document is read again only if the stored approver differs from the one shown, which
        // spares a full reload after most saves that change no approval.
        if (stored != d.head().asString(F("CHK_MAN")).trimmed()) d.showDocument(d.loaded().bbNo);
    }
}

}  // namespace qen
