/*
 * Carries a report from condition dialog to output without widgets: text lines become dialog
 * controls, confirmed controls are handed to the window as conditions, and a run fills the
 * in-memory tables through OnMakeTable. Three flags link the steps: NeedRebuild marks rows that no
 * longer match the conditions, incomplete_ marks what a failed or a kept stopped run left, and
 * more_ marks a run that ended at its row limit. Sort, sums, print and export go through
 * completeResult() first, so they work on the whole result. Settings and column layouts live in
 * REPORTS, keyed by form, report type and user name.
 */
#include "FunctionButtons.h"

#include <QSqlQuery>

#include "AccessRights.h"
#include "Calendar.h"
#include "ChineseConv.h"
#include "CompanyContext.h"
#include "Database.h"
#include "DisabledControls.h"
#include "Language.h"
#include "Operation.h"
#include "Prompt.h"
#include "ReportXlsx.h"

namespace qen {

std::optional<DialogControl> ParseDialogLine(const QString& line) {
    const QStringList parts = line.split(u',');
    if (parts.size() < 3) return std::nullopt;
    DialogControl c;
    const QString head = parts[0].trimmed();
    // Only the first dot separates, so "1.A.B" gives key "1" and label "A.B". Without a dot the
    // whole part is the key and the label stays empty.
    const int dot = head.indexOf(u'.');
    c.key = dot < 0 ? head : head.left(dot);
    c.label = dot < 0 ? QString() : head.mid(dot + 1);
    c.controlClass = parts[1].trimmed();
    // With three parts the third is already the name and linked stays empty:
    // "2.X,TComboBox,COMBODEP" names COMBODEP. With four, the third is the linked component and
    // the name moves to the fourth. A comma inside the label would shift these positions.
    if (parts.size() >= 4) {
        c.linked = parts[2].trimmed();
        c.name = parts[3].trimmed();
    } else {
        c.name = parts[2].trimmed();
    }
    if (c.name.isEmpty()) return std::nullopt;
    return c;
}

namespace {
QString common(const CompanyContext& ctx, int n) { return LoadFormResourceStr(ctx, QStringLiteral("COMMON"), n); }
}  // namespace

// The form id is upper-cased once here, so the REPORTS key and the text lookups use one spelling
// whatever case the caller passes.
TFunctionButtons::TFunctionButtons(CompanyContext& ctx, const QString& formRcId, QObject* parent)
    : QObject(parent),
      ctx_(ctx),
      formRcId_(formRcId.toUpper()),
      visible_{fbConditions, fbRun, fbColumns, fbSort, fbSums, fbClose, fbFirst, fbPrior, fbNext, fbLast} {
    // A result may hold millions of rows.
    for (MMemTable* t : {&main_, &groupHead_, &graph_}) t->setPackedRows(true);
}

TFunctionButtons::~TFunctionButtons() = default;

QString TFunctionButtons::typeCaption(int type) const { return LoadFormStr(ctx_, formRcId_, ReportTypeID + type); }

void TFunctionButtons::setHeading(int line, const QString& text) {
    // Lines count from 1 and the array from 0; a line outside the range is ignored here and read
    // back as empty.
    if (line >= 1 && line <= int(headings_.size())) headings_[line - 1] = text.left(kHeadingLength);
}

QString TFunctionButtons::heading(int line) const {
    return line >= 1 && line <= int(headings_.size()) ? headings_[line - 1] : QString();
}

namespace {
QStringList capped(const QStringList& in) {
    QStringList out;
    for (const QString& s : in) {
        // The limit counts the entries kept, not those read: 31 names of which one is blank still
        // give 30.
        if (out.size() == TFunctionButtons::kListSize) break;
        if (!s.trimmed().isEmpty()) out << s.trimmed().left(TFunctionButtons::kNameLength);
    }
    return out;
}
}  // namespace

void TFunctionButtons::setKeyColumns(const QStringList& fields) { keyColumns_ = capped(fields); }

void TFunctionButtons::setSumColumns(int list, const QStringList& fields) {
    (list == 1 ? sum1_ : sum2_) = capped(fields);
}

// Names are stored in upper case because switchColumn() and defineColumns() look them up by exact
// match.
void TFunctionButtons::setColumnOrder(const QStringList& visibleFields) {
    columns_.clear();
    for (const QString& f : visibleFields)
        if (!isHidden(f)) columns_ << f.toUpper();
}

QStringList TFunctionButtons::choosableColumns() const {
    QStringList out;
    for (const FieldDef& f : main_.fieldDefs())
        if (!isHidden(f.name)) out << f.name.toUpper();
    return out;
}

void TFunctionButtons::defineColumns(const QStringList& fields) {
    // Taken before userColumns_ is replaced, since columnOrder() reads it. The comparison below
    // needs the old list to find user fields that are newly shown; dropping one asks for no
    // rebuild.
    const QStringList before = columnOrder();
    QStringList chosen;
    for (const QString& f : fields)
        if (main_.hasField(f) && !isHidden(f) && !chosen.contains(f.toUpper())) chosen << f.toUpper();
    userColumns_ = chosen;
    // A user field is selected only while it is shown: the result made without it lacks it.
    for (const UserField& u : userFields())
        if (chosen.contains(u.def.name) && !before.contains(u.def.name)) NeedRebuild = true;
}

bool TFunctionButtons::isHidden(const QString& field) const {
    for (const QString& f : InVisibleFlds.split(u';', Qt::SkipEmptyParts))
        if (f.trimmed().compare(field, Qt::CaseInsensitive) == 0) return true;
    return false;
}

bool TFunctionButtons::switchColumn(const QString& field) {
    // The first pair holding the field decides, in either direction; later pairs are not tried. If
    // the partner is not in the result, or the field is not among the shown columns, nothing
    // changes.
    for (const QString& pair : F12SwitchTable) {
        const QStringList two = pair.split(u';');
        if (two.size() != 2) continue;
        QString other;
        if (two[0].trimmed().compare(field, Qt::CaseInsensitive) == 0) other = two[1].trimmed();
        else if (two[1].trimmed().compare(field, Qt::CaseInsensitive) == 0) other = two[0].trimmed();
        else continue;
        if (!main_.hasField(other)) return false;
        // Must be the same list columnOrder() returns, otherwise the swap would not be seen.
        QStringList& cols = userColumns_ ? *userColumns_ : columns_;
        const int at = cols.indexOf(field.toUpper());
        if (at < 0) return false;
        // The partner may already be shown elsewhere, so it is removed first to avoid a duplicate.
        // That can shift the field, hence the second lookup: in SAL_NAME, QTY, SAL_NO a switch of
        // SAL_NO leaves QTY, SAL_NO and ends as QTY, SAL_NAME.
        cols.removeAll(other.toUpper());
        cols[cols.indexOf(field.toUpper())] = other.toUpper();
        return true;
    }
    return false;
}

// ---------------------------------------------------------------- settings

QString TFunctionButtons::storedText(int type, const char* column) const {
    // A column name cannot be a bound parameter, so it is put into the SQL text; callers pass only
    // the literals USERDATA and GRIDCOL. The values are bound.
    const QVariant v = Database::scalar(
        ctx_.orvData(), Sql(QStringLiteral("SELECT %1 FROM REPORTS WHERE FORMRCID = ? AND RTYPE = ? AND REPORTNAME = ?")
                                .arg(QLatin1String(column)),
                            {formRcId_, type, ctx_.record.UserName}));
    return v.isNull() ? QString() : v.toString();
}

bool TFunctionButtons::store(int type, const char* column, const QString& text) {
    // A user's action (OK of the dialog, closing the window): its error is shown, not thrown.
    UserOperation op(ctx_.orvData());
    op.context = &ctx_;
    return op.run([&] {
        // The upsert needs a unique key over the three conflict columns. It updates only the named
        // column, so saving the settings leaves the grid layout in the same row alone, and the
        // other way round.
        Database::exec(ctx_.orvData(),
                       Sql(QStringLiteral("INSERT INTO REPORTS (FORMRCID, RTYPE, REPORTNAME, %1) VALUES (?, ?, ?, ?) "
                                          "ON CONFLICT (FORMRCID, RTYPE, REPORTNAME) DO UPDATE SET %1 = excluded.%1")
                               .arg(QLatin1String(column)),
                           {formRcId_, type, ctx_.record.UserName, text}));
    });
}

QString TFunctionButtons::savedSettings(int type) const { return storedText(type, "USERDATA"); }

void TFunctionButtons::loadSettings() {
    QString text;
    UserOperation op(ctx_.orvData());
    op.context = &ctx_;
    op.transaction = false;
    // Settings that cannot be read leave the window's defaults, after telling the user.
    op.run([&] {
        text = savedSettings(type_);
        loadUserColumns();
    });
    // Runs even when nothing was saved or the read failed, so the handler must accept an empty
    // text.
    if (LoadUserData) LoadUserData(text, type_);
}

bool TFunctionButtons::saveSettings() {
    if (!SaveUserData) return true;
    QString text;
    SaveUserData(text);
    return store(type_, "USERDATA", text);
}

bool TFunctionButtons::saveColumnLayout(const QString& layout) { return !SaveGridCol || store(type_, "GRIDCOL", layout); }

void TFunctionButtons::loadUserColumns() {
    // Cleared first, so that a type without a saved choice does not inherit the columns of the
    // type before it.
    userColumns_.reset();
    const QStringList saved = savedColumnLayout().split(u';', Qt::SkipEmptyParts);
    // "*" first: the entries are the user's own columns (F5), in order.
    if (saved.isEmpty() || saved.first() != u"*") return;
    QStringList cols;
    // Starts after the "*" marker and keeps what stands before the colon: "*;sal_no:80;qty:60"
    // gives SAL_NO, QTY.
    for (int i = 1; i < saved.size(); ++i) cols << saved[i].section(u':', 0, 0).trimmed().toUpper();
    userColumns_ = cols;
}

QString TFunctionButtons::savedColumnLayout() const { return SaveGridCol ? storedText(type_, "GRIDCOL") : QString(); }

// ---------------------------------------------------------------- types and dialog

void TFunctionButtons::selectType(int type) {
    if (type < 0 || type >= ReportTypeCount || running_) return;
    // Called before type_ changes, so a handler that asks reportType() still gets the old type and
    // must use its argument for the new one.
    if (OnMakeTypeCaption) OnMakeTypeCaption(type);
    const bool changed = type != type_;
    type_ = type;
    if (changed) {
        // The rows were made for the other type's columns and conditions.
        NeedRebuild = true;
        clearResult();
        // Must follow the assignment of type_, which selects the stored row. Choosing the current
        // type again skips this block and keeps the rows, but the events below still fire.
        loadSettings();
    }
    if (OnMakeSelectType) OnMakeSelectType(type);
    emit typeChanged(type);
}

void TFunctionButtons::clearResult() {
    // A table not yet opened is skipped. NeedRebuild is left alone here: the callers set it
    // themselves.
    for (MMemTable* t : {&main_, &groupHead_, &graph_})
        if (t->isOpen()) t->emptyTable();
    incomplete_ = false;
    more_ = false;
    emit resultCleared();
}

// ---------------------------------------------------------------- buttons

void TFunctionButtons::setVisibleButtons(const QList<int>& buttons) {
    visible_ = buttons;
    emit buttonsChanged();
}

bool TFunctionButtons::isButtonVisible(int button) const {
    switch (button) {
    case fbExport:
    case fbPreview:
    case fbPrint: return true;  // the rights decide whether they can be used
    case fbColumns: return CanRunF5Define && visible_.contains(button);
    case fbSort: return CanRunF6Sort && visible_.contains(button);
    case fbSums: return CanRunF7Sum && visible_.contains(button);
    default: return visible_.contains(button);
    }
}

void TFunctionButtons::setButtonCaption(int button, const QString& caption) {
    if (caption.isEmpty())
        captions_.remove(button);
    else
        captions_.insert(button, caption);
    emit buttonsChanged();
}

QString TFunctionButtons::buttonCaption(int button) const {
    if (captions_.contains(button)) return captions_.value(button);
    static const QHash<int, int> texts{{fbConditions, 10301}, {fbRun, 10302}, {fbSort, 10303},  {fbSums, 10304},
                                       {fbPreview, 10305},    {fbPrint, 10306}, {fbExport, 10308}, {fbColumns, 10309},
                                       {fbClose, 10310},      {fbMail, 10311},  {fbFirst, 10245},  {fbPrior, 10246},
                                       {fbNext, 10247},       {fbLast, 10248}};
    return texts.contains(button) ? common(ctx_, texts.value(button)) : QString();
}

bool TFunctionButtons::click(int button) {
    if (!OnClick) return true;
    // No exception from the handler gets past this point: EAbort cancels the button's action
    // silently, any other error cancels it after a message.
    try {
        OnClick(button);
        return true;
    } catch (const EAbort&) {
        return false;
    } catch (...) {
        MessageDlg(ExceptionText(std::current_exception(), ctx_.language()), MsgDlgType::Error, mbOK);
        return false;
    }
}

// ---------------------------------------------------------------- outputs

bool TFunctionButtons::hasRightFor(Output kind) const {
    // The print letter is the fourth: "YYYNY" refuses, and so does "YYY", which is too short to
    // hold one.
    const auto mayPrint = [](const QString& letters) { return letters.size() > 3 && letters.at(3).toUpper() == u'Y'; };
    if (!mayPrint(Rights) || !mayPrint(ProgramRightsOf(&ctx_, ProgramCode))) return false;
    return kind == Output::Print || mayPrint(GridRights);
}

QString TFunctionButtons::outputRefusal(Output kind) const {
    // Tested first because during a run the flags below do not yet describe its outcome. A result
    // with more rows is no ground for refusal; the caller has to complete it.
    if (running_) return common(ctx_, 10344);
    if (!hasRightFor(kind)) return common(ctx_, kind == Output::Print ? 10341 : 10342);
    if (NeedRebuild || incomplete_) return common(ctx_, 10340);
    return {};
}

bool TFunctionButtons::mayOutput(Output kind) {
    const QString why = outputRefusal(kind);
    if (why.isEmpty()) return completeResult();
    MessageDlg(why, MsgDlgType::Information, mbOK);
    return false;
}

QVector<DialogControl>& TFunctionButtons::openDialog() {
    // The controls are rebuilt at each opening, so earlier input returns only if F2UserInitValue
    // puts it back. Pointers from dialogControl() do not outlive this call.
    dialog_.clear();
    for (const QString& line : F2LabelToolFunctionID)
        if (auto c = ParseDialogLine(line)) dialog_ << *c;
    for (int i = 0; i < dialog_.size(); ++i) {
        // The label text comes from the frame's set when one is numbered, else from the line.
        if (F2LabelsID > 0) {
            // The index counts parsed controls, so a line that was dropped takes no number: with
            // F2LabelsID 200 the second control reads text 201.
            const QString t = LoadFormStr(ctx_, formRcId_, F2LabelsID + i);
            if (!t.contains(u'#')) dialog_[i].label = t;
        }
        dialog_[i].label = InterfaceText(ctx_, dialog_[i].label);
        // Comes after the label is final, so the handler sees the shown text and its own change to
        // it is kept.
        if (F2UserInitValue) F2UserInitValue(dialog_[i], dialog_[i].name);
    }
    return dialog_;
}

DialogControl* TFunctionButtons::dialogControl(const QString& name) {
    for (DialogControl& c : dialog_)
        if (c.is(name)) return &c;
    return nullptr;
}

bool TFunctionButtons::refuseUnreadableDates() {
    for (DialogControl& c : dialog_) {
        if (!c.isDate()) continue;
        // Reset before the text is read, so a field emptied since the last confirmation does not
        // keep its old date.
        c.date = QDate();
        if (DateIsEmpty(c.text)) continue;
        const QDate d = R_TWtoChina(ctx_, c.text.trimmed());
        if (!d.isValid()) {
            MessageDlg(common(ctx_, 10343).arg(c.label.isEmpty() ? c.name : c.label, c.text.trimmed()), MsgDlgType::Information,
                       mbOK);
            return true;
        }
        c.date = d;
        // The text is rewritten from the parsed date, so handlers that read text and handlers that
        // read date agree.
        c.text = R_ChinaToTWData(ctx_, d);
    }
    return false;
}

bool TFunctionButtons::confirmDialog() {
    // A date that cannot be read is refused here: taken as no date it would widen the report.
    if (refuseUnreadableDates()) return false;
    for (const DialogControl& c : dialog_) {
        bool refuse = false;
        if (F2ClickF8) F2ClickF8(c.name, refuse);
        if (refuse) return false;
    }
    // This event has no refuse argument; it can stop the confirmation only by throwing.
    if (F2UserCheck) F2UserCheck();
    // Conditions are handed over only after all controls passed, so a refusal never leaves some
    // new and some old. The settings are saved later still, because SaveUserData should see the
    // new conditions.
    for (DialogControl& c : dialog_)
        if (F2ReturnUser) F2ReturnUser(c, c.name);
    NeedRebuild = true;
    clearResult();
    // The conditions hold for this window even when they could not be stored (the error is shown).
    saveSettings();
    return true;
}

// ---------------------------------------------------------------- run

TFunctionButtons::RunResult TFunctionButtons::runReport() { return run(FirstRows); }

bool TFunctionButtons::pastRowLimit(qint64 rowsRead) {
    // With a limit of 1000 the 1000th row still returns false and the 1001st returns true, which
    // proves that more rows exist. Without a limit nothing is ever marked.
    if (limit_ <= 0 || rowsRead <= limit_) return false;
    more_ = true;
    return true;
}

bool TFunctionButtons::completeResult() {
    if (!more_) return true;
    if (running_) return false;
    if (NeedRebuild) {
        // The rest would be read under other conditions than the rows shown.
        MessageDlg(common(ctx_, 10340), MsgDlgType::Information, mbOK);
        return false;
    }
    // Remembered because the run may rebuild the table; -1 stands for a closed one.
    const int row = main_.isOpen() ? main_.recNo() : -1;
    // Set only around this run. run() turns exceptions from OnMakeTable into a result, so the
    // reset below is reached after a failure too.
    rest_ = ReadsRest;
    // Zero lifts the row limit, so pastRowLimit() cannot mark the result as partial again.
    const RunResult result = run(0);
    rest_ = false;
    if (result != RunResult::Done) return false;
    if (row > 0 && row < main_.recordCount()) main_.setRecNo(row);
    return true;
}

TFunctionButtons::RunResult TFunctionButtons::run(int limit) {
    // The running_ test keeps a handler from starting a second run inside the first, which would
    // fill the same tables.
    if (running_ || !OnMakeTable) return RunResult::Refused;
    running_ = true;
    incomplete_ = false;
    more_ = false;
    limit_ = std::max(limit, 0);
    lastError_.clear();
    RunResult result = RunResult::Done;
    {
        // The grids wait for the finished result, and get it back whatever the run leaves.
        DisabledControls holdMain(main_), holdHeads(groupHead_), holdGraph(graph_);
        // Errors are caught here so that the flags below are settled and running_ is cleared
        // however OnMakeTable ends.
        try {
            emit runStarted();
            OnMakeTable();
            // A handler may notice the cancel and simply return early, so a normal return alone
            // does not prove a complete result.
            if (progress().cancelled()) result = RunResult::Cancelled;
        } catch (const EAbort&) {
            result = RunResult::Cancelled;
        } catch (...) {
            lastError_ = ExceptionText(std::current_exception(), ctx_.language());
            result = RunResult::Failed;
        }
        if (result == RunResult::Cancelled && KeepsStoppedRows) {
            incomplete_ = true;
            NeedRebuild = true;
            more_ = false;
        } else if (result == RunResult::Cancelled) {
            // Part of a result would read as the whole: a stopped run shows nothing.
            for (MMemTable* t : {&main_, &graph_, &groupHead_})
                if (t->isOpen()) t->emptyTable();
            NeedRebuild = true;
            // OnMakeTable may have marked more rows before it was stopped; left set, the flag
            // would promise a continuation of a result that was just emptied.
            more_ = false;
        } else if (result == RunResult::Failed) {
            // The rows written before the error stay in the tables; the two flags make print and
            // export refuse them.
            incomplete_ = true;
            NeedRebuild = true;
            more_ = false;
        } else {
            // Also cleared for a run that stopped at its row limit: its rows match the conditions,
            // and completeResult() depends on that to read the rest.
            NeedRebuild = false;
        }
    }
    limit_ = 0;
    // Reset before the message and the signal, so that a slot of runFinished finds the frame idle
    // and can start another run.
    running_ = false;
    if (result == RunResult::Failed) MessageDlg(lastError_, MsgDlgType::Error, mbOK);
    emit runFinished(int(result));
    return result;
}

// ---------------------------------------------------------------- shown result

void TFunctionButtons::sortBy(const QString& fields, bool descending) {
    // The rest is read first, since sorting only the first rows would miss later ones that belong
    // at the top.
    if (!main_.isOpen() || running_ || !completeResult()) return;
    DisabledControls hold(main_);
    SortKeepingGroups(main_, fields, descending, FrameOutput(*this, PrintExtras).breakFields, PrintExtras.isTotalRow);
}

QHash<QString, Decimal> TFunctionButtons::columnSums() {
    // An empty hash here means the rest could not be read, not that the columns add up to zero.
    if (!completeResult()) return {};
    return ResultSums(main_, FrameOutput(*this, PrintExtras).totalFields, PrintExtras.isTotalRow);
}

bool TFunctionButtons::exportXlsx(const QString& path) {
    lastError_ = outputRefusal(Output::Export);
    if (!lastError_.isEmpty()) return false;
    if (!completeResult()) {
        // A failed read has already set lastError_. A cancelled one leaves it empty but sets
        // NeedRebuild, so asking again now yields the refusal text for the caller.
        if (lastError_.isEmpty()) lastError_ = outputRefusal(Output::Export);
        return false;
    }
    return WriteReportXlsx(ctx_.record, main_, FrameOutput(*this, PrintExtras), path, &lastError_);
}

}  // namespace qen
