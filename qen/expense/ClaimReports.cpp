/*
 * Runs two expense claim reports, a list of claim lines and a ranked summary with a graph table.
 * show() defines the fields and layoutView() picks columns, grouping and sums for conditions.view.
 * makeTable() then checks the period, empties the tables, writes the headings and calls
 * makeDetail() or makeSummary(), which share the filter of claimConditionsSql(). The condition
 * dialog and the saved settings meet in conditions, which the next run reads. The view tables,
 * panel() and claimConditionsSql() number the views alike and must change together.
 */
#include "expense/ClaimReports.h"

#include <QDateTime>
#include <QSqlQuery>
#include <QSqlRecord>
#include <algorithm>

#include "Database.h"
#include "Language.h"
#include "ReportFormats.h"
#include "common/ConditionBuilders.h"
#include "common/ConditionLists.h"
#include "common/Formats.h"
#include "common/ReportLookups.h"
#include "expense/ReportBasics.h"

namespace qen {

namespace {

struct Field {
    const char* name;
    FieldType type;
    int size;
};
// The order matters: defineDetailFields() takes the caption of entry i from text 13000 + i, so DEP
// has 13000 and BX_DD, the seventh, 13006. A field put in the middle shifts the captions of those
// after it.
const Field kDetailFields[] = {
    {"DEP", FieldType::String, 4},          {"DEP_NAME", FieldType::String, 20},  {"USR_NO", FieldType::String, 12},
    {"USR_NAME", FieldType::String, 40},    {"ACC_NO", FieldType::String, 20},    {"ACC_NAME", FieldType::String, 40},
    {"BX_DD", FieldType::DateTime, 0},      {"BX_NO", FieldType::String, 10},     {"PAY_ID", FieldType::String, 20},
    {"CUR_NAME", FieldType::String, 20},    {"EXC_RTO", FieldType::Decimal, 0},   {"AMT", FieldType::Decimal, 0},
    {"AMTN", FieldType::Decimal, 0},        {"AMTN_SH", FieldType::Decimal, 0},   {"M_REM", FieldType::String, 80},
    {"REM", FieldType::String, 60},         {"CHK_MAN", FieldType::String, 8},    {"CHK_MAN_NAME", FieldType::String, 10},
    {"AMT_SH", FieldType::Decimal, 0},      {"AMTN_UNSH", FieldType::Decimal, 0}, {"AMT_UNSH", FieldType::Decimal, 0},
};
// Captions go by position here too, from 12000 on. AMTN, at index 8, has 12008, which the graph
// table also uses for its amount.
const Field kSummaryFields[] = {
    {"LINE", FieldType::Integer, 0},        {"USR_NO", FieldType::String, 12},     {"USR_NAME", FieldType::String, 40},
    {"PAY_ID", FieldType::String, 20},      {"CHK_MAN", FieldType::String, 8},     {"CHK_MAN_NAME", FieldType::String, 10},
    {"ACC_NO", FieldType::String, 20},      {"ACC_NAME", FieldType::String, 40},   {"AMTN", FieldType::Decimal, 0},
    {"AMTN_SH", FieldType::Decimal, 0},     {"AMTN_UNSH", FieldType::Decimal, 0},
};

struct View {
    QStringList columns, groups;
    // Has to end in ", B.ITM", which makeDetail() cuts off to sort the claims alone. It may start
    // with "B." only where the lines and not the claims lead the order, since makeDetail() tests
    // for that.
    const char* order;  // of the detail's rows
};
const QStringList kLineColumns{"ACC_NAME", "PAY_ID", "AMTN", "AMTN_SH", "AMTN_UNSH", "USR_NAME", "REM"};
// The index is clamped, so a view above 5 gives the account view and one below 0 the view by date.
const View& detailView(int v) {
    static const View views[] = {
        {{"BX_DD", "BX_NO", "ACC_NAME", "PAY_ID", "AMTN", "AMTN_SH", "AMTN_UNSH", "USR_NAME", "REM"}, {"BX_DD", "BX_NO"},
         "A.BX_DD NULLS FIRST, A.BX_NO, B.ITM"},
        {{"BX_NO", "BX_DD", "ACC_NAME", "PAY_ID", "AMTN", "AMTN_SH", "AMTN_UNSH", "USR_NAME", "REM"}, {"BX_NO", "BX_DD"},
         "A.BX_NO, B.ITM"},
        {{"USR_NAME", "BX_DD", "BX_NO", "ACC_NAME", "PAY_ID", "AMTN", "AMTN_SH", "AMTN_UNSH", "REM"}, {"USR_NO", "USR_NAME"},
         "A.USR_NO NULLS FIRST, A.BX_DD NULLS FIRST, A.BX_NO, B.ITM"},
        {{"PAY_ID", "BX_DD", "BX_NO", "ACC_NAME", "AMTN", "AMTN_SH", "AMTN_UNSH", "USR_NAME", "REM"}, {"PAY_ID"},
         "A.PAY_ID NULLS FIRST, A.BX_DD NULLS FIRST, A.BX_NO, B.ITM"},
        {{"CHK_MAN_NAME", "BX_DD", "BX_NO", "ACC_NAME", "PAY_ID", "AMTN", "AMTN_SH", "AMTN_UNSH", "USR_NAME", "REM"},
         {"CHK_MAN", "CHK_MAN_NAME"},
         "A.CHK_MAN NULLS FIRST, A.BX_DD NULLS FIRST, A.BX_NO, B.ITM"},
        {{"ACC_NAME", "BX_DD", "BX_NO", "PAY_ID", "AMTN", "AMTN_SH", "AMTN_UNSH", "USR_NAME", "REM"}, {"ACC_NO", "ACC_NAME"},
         "B.ACC_NO, A.BX_DD NULLS FIRST, A.BX_NO, B.ITM"},
    };
    return views[qBound(0, v, 5)];
}
// The summary's views: shown columns after LINE, group fields after LINE, the grouping columns.
struct SummaryView {
    QStringList columns, groups;
    // They are used as SQL grouping terms with the aliases of makeSummary(). Their number, one or
    // two, also decides where the sums stand in its result.
    QStringList keys;  // columns of MF_BX A / TF_BX B
};
// Views outside 0 to 4 are clamped, as in detailView().
const SummaryView& summaryView(int v) {
    static const SummaryView views[] = {
        {{"USR_NAME", "AMTN", "AMTN_SH"}, {"USR_NO", "USR_NAME"}, {"A.USR_NO"}},
        {{"PAY_ID", "AMTN", "AMTN_SH"}, {"PAY_ID"}, {"A.PAY_ID"}},
        {{"CHK_MAN_NAME", "AMTN", "AMTN_SH"}, {"CHK_MAN", "CHK_MAN_NAME"}, {"A.CHK_MAN"}},
        {{"USR_NAME", "PAY_ID", "AMTN", "AMTN_SH"}, {"USR_NO", "USR_NAME", "PAY_ID"}, {"A.USR_NO", "A.PAY_ID"}},
        {{"ACC_NAME", "AMTN", "AMTN_SH"}, {"ACC_NO", "ACC_NAME"}, {"B.ACC_NO"}},
    };
    return views[qBound(0, v, 4)];
}

QVariant dec(const Decimal& d) { return QVariant::fromValue(d); }
// An overpayment shows as nothing open: 100 claimed and 120 paid gives 0, not -20.
Decimal notBelowZero(const Decimal& d) { return d.isNegative() ? Decimal() : d; }
// Midnight at the start of the day, the form in which the date bounds go into the query.
QVariant at(const QDate& d) { return QDateTime(d, QTime(0, 0)); }

}  // namespace

ClaimReport::ClaimReport(CompanyContext& ctx, Kind kind, QObject* parent)
    : FrameReport(ctx, kind == Kind::Detail ? "QENDN" : "QENDO", parent), kind_(kind) {
    // rightsCode() depends on kind_, which the initializer list has set by now.
    frame_.ProgramCode = rightsCode();
    if (kind == Kind::Detail) {
        frame_.ReportTypeID = 10001;
        // One report type for each entry of detailView().
        frame_.ReportTypeCount = 6;
        frame_.F2LabelsID = 12000;
        frame_.FirstRows = TFunctionButtons::kFirstRows;
        frame_.F12SwitchTable = {QStringLiteral("DEP;DEP_NAME"), QStringLiteral("USR_NO;USR_NAME"), QStringLiteral("ACC_NO;ACC_NAME"),
                                 QStringLiteral("CHK_MAN;CHK_MAN_NAME")};
        // The last name in each entry is the control that initValue() and returnUser() recognise,
        // so a name changed here has to change there too.
        frame_.F2LabelToolFunctionID = {QStringLiteral("1.部門,Tedit,BTNDEP,ED_DEP"), QStringLiteral("2.部門列示,TComboBox,COMBODEP"),
                                        QStringLiteral("3.幣別,Tedit,CurIDQWin,ED_CUR"), QStringLiteral("4.審核,TComboBox,COMBOCHK"),
                                        QStringLiteral("5.結案,TComboBox,COMBOCLS_ID")};
    } else {
        frame_.ReportTypeID = 10001;
        // One report type for each entry of summaryView().
        frame_.ReportTypeCount = 5;
        frame_.F2LabelsID = 11000;
        frame_.UseGrphTable = true;
        frame_.F12SwitchTable = {QStringLiteral("USR_NO;USR_NAME"), QStringLiteral("CHK_MAN;CHK_MAN_NAME"), QStringLiteral("ACC_NO;ACC_NAME")};
        frame_.F2LabelToolFunctionID = {QStringLiteral("1.部門,Tedit,BTNDEP,ED_DEP"), QStringLiteral("2.部門列示,TComboBox,COMBODEP"),
                                        QStringLiteral("3.審核,TComboBox,COMBOCHK"), QStringLiteral("4.結案,TComboBox,COMBOCLS_ID"),
                                        QStringLiteral("5.排名,TComboBox,COMBOLIN")};
    }
    frame_.setVisibleButtons({fbConditions, fbRun, fbColumns, fbSort, fbSums, fbExport, fbPreview, fbPrint, fbFirst, fbPrior,
                              fbNext, fbLast, fbClose});
}

QString ClaimReport::rightsCode() const { return kind_ == Kind::Detail ? QStringLiteral("UDAB") : QStringLiteral("UDAC"); }
void ClaimReport::loadUserData(const QString& text, int type) { readSettings(kind_, text, type, conditions); }
void ClaimReport::saveUserData(QString& text) { text = settingsText(kind_, conditions); }
// Reads the detail's text set for both kinds, so the summary takes its panel labels and list items
// from there as well.
QString ClaimReport::claimText(int number) const { return LoadFormStr(ctx_, QStringLiteral("QENDN"), number); }

// ---------------------------------------------------------------- settings

QString ClaimReport::settingsText(Kind kind, const ClaimConditions& c) {
    // The departments pass through DepartmentsForMode() so that the saved text goes with the saved
    // mode.
    const QString deps = DepartmentsForMode(c.departments.trimmed(), c.departmentMode);
    // Six parts in a fixed order, which readSettings() reads by position. A summary saved as
    // 2,1,0,0000,1,0 has view 2, approved claims only, open and closed ones, departments 0000 in
    // mode 1, and ranking 0.
    return QStringList{QString::number(c.view), QString::number(c.approval), QString::number(c.closed), deps,
                       QString::number(c.departmentMode),
                       kind == Kind::Detail ? c.currency.trimmed() : QString::number(c.ranking)}
        .join(u',');
}

void ClaimReport::readSettings(Kind kind, const QString& text, int type, ClaimConditions& c) {
    // The view comes from the caller; the first part of the text is not read back.
    c.view = type;
    // A text without a comma, the empty one included, holds no settings, so the defaults for
    // departments, mode, approval, closing state and ranking are set.
    if (!text.contains(u',')) {
        c.departments = QStringLiteral("0000");
        c.departmentMode = 1;
        c.approval = 0;
        c.closed = 0;
        c.ranking = 0;
        return;
    }
    const QStringList f = text.split(u',');
    const auto at = [&](int i) { return i < f.size() ? f[i].trimmed() : QString(); };
    // A part that is missing, not a number or outside lo to hi yields the fallback: an approval of
    // 7 becomes 0.
    const auto number = [&](int i, int lo, int hi, int otherwise) {
        bool ok = false;
        const int v = at(i).toInt(&ok);
        return ok && v >= lo && v <= hi ? v : otherwise;
    };
    c.approval = number(1, 0, 2, 0);
    c.closed = number(2, 0, 2, 0);
    c.departments = at(3).isEmpty() ? QStringLiteral("0000") : at(3);
    c.departmentMode = number(4, 0, 1, 1);
    // The detail's currency is the rest of the text.
    if (kind == Kind::Detail) c.currency = f.size() > 5 ? QStringList(f.mid(5)).join(u',').trimmed() : QString();
    else c.ranking = number(5, 0, 1, 0);
}

// ---------------------------------------------------------------- tables and views

void ClaimReport::show() {
    if (kind_ == Kind::Detail) {
        defineDetailFields();
    } else {
        defineSummaryFields();
        defineGraphTable();
    }
    // Comes after the fields are defined, as the layout refers to them by name.
    layoutView();
}

void ClaimReport::defineDetailFields() {
    MMemTable& t = frame_.mainTable();
    // The fields are replaced while the table is closed, and it opens only after the last one is
    // added.
    t.close();
    t.clearFields();
    for (int i = 0; i < int(std::size(kDetailFields)); ++i) {
        FieldDef f{QLatin1String(kDetailFields[i].name), kDetailFields[i].type, kDetailFields[i].size, text(13000 + i)};
        // Text columns get their size, but at least 8 and at most 20: DEP with 4 gets 8, M_REM
        // with 80 gets 20. The date, whose size is 0, gets 8.
        f.displayWidth = f.type == FieldType::Decimal ? 14 : qBound(8, f.size, 20);
        // The rate and the three amounts in the claim's currency get their own number formats
        // before ReportField() receives the field.
        if (f.name == u"EXC_RTO") f.displayFormat = KindNumberFormat(ctx_.record, ColumnKind::Rate);
        if (f.name == u"AMT" || f.name == u"AMT_SH" || f.name == u"AMT_UNSH")
            f.displayFormat = KindNumberFormat(ctx_.record, ColumnKind::CurrencyAmount);
        t.addField(ReportField(ctx_.record, f));
    }
    // Called before open(), while the field list can still grow; the summary has no such step.
    frame_.TableAddFields(t);
    t.open();
    frame_.TableDefined = true;
    frame_.NeedRebuild = true;
}

void ClaimReport::defineSummaryFields() {
    MMemTable& t = frame_.mainTable();
    t.close();
    t.clearFields();
    for (int i = 0; i < int(std::size(kSummaryFields)); ++i) {
        FieldDef f{QLatin1String(kSummaryFields[i].name), kSummaryFields[i].type, kSummaryFields[i].size, text(12000 + i)};
        f.displayWidth = f.name == u"LINE" ? 4 : f.type == FieldType::Decimal ? 14 : qBound(8, f.size, 20);
        t.addField(ReportField(ctx_.record, f));
    }
    t.open();
    frame_.TableDefined = true;
    frame_.NeedRebuild = true;
}

void ClaimReport::defineGraphTable() {
    MMemTable& g = frame_.graphTable();
    g.close();
    g.clearFields();
    // Caption numbers from the summary's field list, one per view. View 3 groups by staff and
    // payment method, so its first caption is the staff name's and ITEM2 gets the one of PAY_ID.
    static const int label[] = {12002, 12003, 12005, 12002, 12007};
    g.addField(FieldDef{QStringLiteral("ITEM"), FieldType::String, 30, text(label[qBound(0, conditions.view, 4)])});
    g.addField(FieldDef{QStringLiteral("ITEM2"), FieldType::String, 30, conditions.view == 3 ? text(12003) : QString()});
    g.addField(FieldDef{QStringLiteral("AMOUNT"), FieldType::Decimal, 0, text(12008)});
    g.open();
}

// Period, range and list belong to the view left behind and are cleared; approval, closing state,
// departments, currency and ranking stay. The layout is renewed before onConditionsChanged runs,
// so a listener finds the new columns.
void ClaimReport::selectType(int type) {
    // Compared before the next line overwrites the old view.
    if (kind_ == Kind::Detail && type != conditions.view) frame_.NeedRebuild = true;
    conditions.view = type;
    conditions.from.clear();
    conditions.to.clear();
    conditions.rangeFrom.clear();
    conditions.rangeTo.clear();
    conditions.list.clear();
    conditions.listHoldsPayMethods = false;
    layoutView();
    if (onConditionsChanged) onConditionsChanged();
}

void ClaimReport::layoutView() {
    QStringList columns, groups;
    if (kind_ == Kind::Detail) {
        const View& v = detailView(conditions.view);
        columns = v.columns;
        groups = v.groups;
        // Both sum levels add the same amounts. AMT, AMT_SH and AMT_UNSH are among them although
        // none of the views lists these columns itself.
        const QStringList sums{QStringLiteral("AMTN"), QStringLiteral("AMT"), QStringLiteral("AMTN_SH"), QStringLiteral("AMT_SH"),
                               QStringLiteral("AMTN_UNSH"), QStringLiteral("AMT_UNSH")};
        frame_.setSumColumns(1, sums);
        frame_.setSumColumns(2, sums);
    } else {
        const SummaryView& v = summaryView(conditions.view);
        // Ranking 1 stands for the unranked summary: LINE is left out and makeSummary() keeps the
        // key order. Any other value puts LINE in front of the columns and the key columns.
        const bool ranked = conditions.ranking != 1;
        columns = v.columns;
        groups = v.groups;
        if (ranked) {
            columns.prepend(QStringLiteral("LINE"));
            groups.prepend(QStringLiteral("LINE"));
        }
        const QStringList sums{QStringLiteral("AMTN"), QStringLiteral("AMTN_SH"), QStringLiteral("AMTN_UNSH")};
        frame_.setSumColumns(1, sums);
        frame_.setSumColumns(2, sums);
    }
    frame_.setColumnOrder(columns);
    frame_.setKeyColumns(groups);
    if (onLayoutChanged) onLayoutChanged();
}

// Tells which selection the current view offers. The label, the second heading and the list filter
// all go by this answer, so a view added here needs its case in those as well.
ClaimReport::Panel ClaimReport::panel() const {
    const int v = conditions.view;
    // Approval 2 lists only claims without an approver, so there is nobody to choose and the
    // approver views have no panel.
    const bool approvers = conditions.approval != 2;
    if (kind_ == Kind::Detail) {
        switch (v) {
        case 1: return Panel::ClaimRange;
        case 2: return Panel::Staff;
        case 3: return Panel::PayMethods;
        case 4: return approvers ? Panel::Users : Panel::None;
        case 5: return Panel::AccountRange;
        default: return Panel::None;
        }
    }
    switch (v) {
    case 0: return Panel::Staff;
    case 1: return Panel::PayMethods;
    case 2: return approvers ? Panel::Users : Panel::None;
    case 3: return conditions.listHoldsPayMethods ? Panel::PayMethods : Panel::Staff;
    case 4: return Panel::AccountRange;
    default: return Panel::None;
    }
}

QString ClaimReport::panelLabel() const {
    switch (panel()) {
    case Panel::ClaimRange: return claimText(13501);
    case Panel::Staff: return claimText(13502);
    case Panel::PayMethods: return claimText(13503);
    case Panel::AccountRange: return claimText(13504);
    case Panel::Users: return claimText(13505);
    case Panel::None: break;
    }
    return {};
}

// Only the summary by staff and payment method has two lists to switch between; in other views the
// call does nothing.
void ClaimReport::switchList() {
    if (kind_ != Kind::Summary || conditions.view != 3) return;
    conditions.listHoldsPayMethods = !conditions.listHoldsPayMethods;
    frame_.NeedRebuild = true;
}

std::optional<QString> ClaimReport::drillTarget(const QString& field) {
    MMemTable& t = frame_.mainTable();
    // A target exists only for the claim number column of a filled detail table, and the number is
    // taken from the table's current row.
    if (kind_ != Kind::Detail || t.isEmpty() || field.compare(QLatin1String("BX_NO"), Qt::CaseInsensitive) != 0) return std::nullopt;
    const QString no = t.asString("BX_NO").trimmed();
    if (no.isEmpty()) return std::nullopt;
    return no;
}

// ---------------------------------------------------------------- the condition dialog

void ClaimReport::initValue(DialogControl& c, const QString&) {
    // Reads count consecutive texts from first on, so the order of the texts fixes what each item
    // index means.
    const auto items = [&](int first, int count) {
        QStringList out;
        for (int i = 0; i < count; ++i) out << claimText(first + i);
        return out;
    };
    if (c.is(QStringLiteral("ED_DEP"))) {
        c.text = conditions.departments;
    } else if (c.is(QStringLiteral("COMBODEP"))) {
        c.items = items(12500, 2);
        c.itemIndex = conditions.departmentMode;
        // A changed mode rewrites the department text in the dialog at once; conditions stays as
        // it was until returnUser().
        c.onChange = [this](int index) {
            if (DialogControl* dep = frame_.dialogControl(QStringLiteral("ED_DEP"))) dep->text = DepartmentsForMode(dep->text, index);
        };
    } else if (c.is(QStringLiteral("ED_CUR"))) {
        c.text = conditions.currency;
    } else if (c.is(QStringLiteral("COMBOCHK"))) {
        c.items = items(12502, 3);
        c.itemIndex = conditions.approval;
    } else if (c.is(QStringLiteral("COMBOCLS_ID"))) {
        c.items = items(12505, 3);
        c.itemIndex = conditions.closed;
    } else if (c.is(QStringLiteral("COMBOLIN"))) {
        c.items = QStringList{text(11500), text(11501)};
        c.itemIndex = conditions.ranking;
    }
}

void ClaimReport::returnUser(DialogControl& c, const QString&) {
    if (c.is(QStringLiteral("ED_DEP"))) {
        // An empty entry is stored as 0000, the value that readSettings() falls back on too.
        conditions.departments = c.text.trimmed().isEmpty() ? QStringLiteral("0000") : c.text.trimmed();
    } else if (c.is(QStringLiteral("COMBODEP"))) {
        // No selection (-1) counts as 1, the default mode. The departments are adapted to the mode
        // afterwards, so ED_DEP has to be returned before this control, as it stands in the label
        // lists.
        conditions.departmentMode = c.itemIndex == 0 ? 0 : 1;
        conditions.departments = DepartmentsForMode(conditions.departments, conditions.departmentMode);
    } else if (c.is(QStringLiteral("ED_CUR"))) {
        conditions.currency = c.text.trimmed();
    } else if (c.is(QStringLiteral("COMBOCHK"))) {
        // No selection (-1) becomes 0, which sets no condition on approval.
        conditions.approval = qBound(0, c.itemIndex, 2);
        if (onLayoutChanged) onLayoutChanged();  // the approver list shows only for 0 and 1
    } else if (c.is(QStringLiteral("COMBOCLS_ID"))) {
        conditions.closed = qBound(0, c.itemIndex, 2);
    } else if (c.is(QStringLiteral("COMBOLIN"))) {
        conditions.ranking = c.itemIndex == 1 ? 1 : 0;
        // Whether LINE is shown depends on the ranking, so the layout is built again.
        layoutView();
    }
}

// ---------------------------------------------------------------- the run

Sql ClaimReport::claimConditionsSql(const QDate& from, const QDate& to) const {
    // Each piece starts with AND, so the caller needs a WHERE before it. Only the account range
    // names the lines' alias B; the other conditions are on A, which lets makeDetail() apply them
    // to MF_BX alone in the other views.
    const ClaimConditions& c = conditions;
    Sql sql;
    // A start date also shuts out undated claims, since a comparison with null is not true.
    if (from.isValid()) sql.add(QStringLiteral(" AND A.BX_DD >= ?"), {at(from)});
    // The end is taken as the next midnight, exclusive: a period up to the 31st takes everything
    // before the 1st, whatever the time of day.
    if (to.isValid()) {
        // Without a from-date the claims without a date are listed too.
        sql.add(from.isValid() ? QStringLiteral(" AND A.BX_DD < ?") : QStringLiteral(" AND (A.BX_DD < ? OR A.BX_DD IS NULL)"),
                {at(to.addDays(1))});
    }
    const Panel p = panel();
    const bool detail = kind_ == Kind::Detail;
    const bool claimRange = detail && c.view == 1, accountRange = (detail && c.view == 5) || (!detail && c.view == 4);
    if (claimRange || accountRange) {
        const QString field = claimRange ? QStringLiteral("A.BX_NO") : QStringLiteral("B.ACC_NO");
        // Rows without a number drop out of a range view even when both ends of the range are
        // open.
        sql.add(QStringLiteral(" AND %1 IS NOT NULL AND %1 <> ''").arg(field));
        if (!c.rangeFrom.isEmpty()) sql.add(QStringLiteral(" AND %1 >= ?").arg(field), {c.rangeFrom});
        if (!c.rangeTo.isEmpty()) sql.add(QStringLiteral(" AND %1 <= ?").arg(field), {c.rangeTo});
    }
    const bool approverView = (detail && c.view == 4) || (!detail && c.view == 2);
    // The approver list counts only for approval 1 in an approver view. With 0 it is left aside
    // here, and makeTable() then writes no heading for it.
    if (c.approval == 1) {
        if (approverView && !c.list.trimmed().isEmpty()) sql.add(AddInListCondition(QStringLiteral("A.CHK_MAN"), c.list));
        else sql.add(QStringLiteral(" AND A.CHK_MAN IS NOT NULL AND A.CHK_MAN <> ''"));
    } else if (c.approval == 2) {
        sql.add(QStringLiteral(" AND (A.CHK_MAN IS NULL OR A.CHK_MAN = '')"));
    }
    // T in CLS_ID marks a closed claim; a null counts as open, just like F.
    if (c.closed == 1) sql.add(QStringLiteral(" AND A.CLS_ID = 'T'"));
    else if (c.closed == 2) sql.add(QStringLiteral(" AND (A.CLS_ID IS NULL OR A.CLS_ID = 'F')"));
    // The panel decides which column the list filters, so in summary view 3 it follows
    // listHoldsPayMethods.
    if (!c.list.trimmed().isEmpty()) {
        if (p == Panel::Staff) sql.add(AddEqualsAnyCondition(QStringLiteral("A.USR_NO"), SplitCodeList(c.list.trimmed())));
        else if (p == Panel::PayMethods) sql.add(AddEqualsAnyCondition(QStringLiteral("A.PAY_ID"), SplitCodeList(c.list.trimmed())));
    }
    if (detail && !c.currency.trimmed().isEmpty()) sql.add(QStringLiteral(" AND A.CUR_ID = ?"), {c.currency.trimmed()});
    sql.add(DepartmentListSql(QStringLiteral("A.DEP"), c.departments, c.departmentMode));
    return sql;
}

QString ClaimReport::listHeading() const {
    switch (panel()) {
    case Panel::Staff: return CodeListHeading(ctx_, CodeKind::Salesman, conditions.list);
    case Panel::PayMethods:
    case Panel::Users:
        // An empty list is named by a general text; otherwise the codes are joined by commas in
        // place of semicolons.
        return conditions.list.trimmed().isEmpty() ? LoadFormResourceStr(ctx_, QStringLiteral("COMMON"), 10010)
                                                   : NormalizeCodeList(conditions.list).replace(u';', u',');
    case Panel::ClaimRange:
    case Panel::AccountRange: return RangeHeading(ctx_, conditions.rangeFrom, conditions.rangeTo);
    case Panel::None: break;
    }
    return {};
}

void ClaimReport::makeTable() {
    ClaimConditions& c = conditions;
    const std::optional<ReportPeriod> period = ReadReportPeriod(ctx_, c.from, c.to, claimText(13500));
    // The period is dereferenced further down, so this relies on Abort() not returning.
    if (!period) Abort();
    // The range is trimmed and ordered before anything reads it, so the listeners, the heading and
    // the query get the same two ends.
    c.rangeFrom = c.rangeFrom.trimmed();
    c.rangeTo = c.rangeTo.trimmed();
    OrderRange(c.rangeFrom, c.rangeTo);
    if (onConditionsChanged) onConditionsChanged();
    // Emptied before the headings change and the query runs, so rows of an earlier run do not
    // stand under new headings if this one is aborted.
    frame_.mainTable().emptyTable();
    if (kind_ == Kind::Summary) frame_.graphTable().emptyTable();

    frame_.setHeading(1, claimText(13500) + u':' + PeriodHeading(c.from, c.to));
    const Panel p = panel();
    QString second;
    const bool approverView = (kind_ == Kind::Detail && c.view == 4) || (kind_ == Kind::Summary && c.view == 2);
    if (p != Panel::None && (!approverView || c.approval == 1)) second = panelLabel() + u':' + listHeading();
    frame_.setHeading(2, second);

    if (kind_ == Kind::Detail) makeDetail(period->from, period->to);
    else makeSummary(period->from, period->to);
}

void ClaimReport::makeDetail(const QDate& from, const QDate& to) {
    const Dialect d = ctx_.dialect();
    MMemTable& report = frame_.mainTable();
    const QString order = QStringLiteral(" ORDER BY ") + QLatin1String(detailView(conditions.view).order);
    // Zero or less means no limit, and the query is then built without one.
    const int limit = frame_.rowLimit();
    // Every view but the account's orders the claims, each with its lines in line order, and
    // filters only the claims: its first rows are those of its first claims.
    const bool claimsFirst = limit > 0 && !order.startsWith(QLatin1String(" ORDER BY B."));
    // The loop below reads the columns by position: BX_DD_TEXT is 0, BX_NO 1, BX_AMT 9 and ITM 16.
    // A column added in the middle shifts these numbers. The date arrives as text and is parsed
    // there.
    Sql sql(QStringLiteral("SELECT %1 AS BX_DD_TEXT, A.BX_NO, A.DEP, A.USR_NO, A.PAY_ID, B.AMTN, B.AMTN_SH, B.AMT_SH, B.AMT, "
                           "B.BX_AMT, A.REM AS M_REM, B.REM, A.CUR_ID, A.EXC_RTO, A.CHK_MAN, B.ACC_NO, B.ITM")
                .arg(d.castText(QStringLiteral("A.BX_DD"))));
    if (claimsFirst) {
        // The first claims (one past them) and their lines; a claim without lines gives one row
        // without a line, so that the claims read are counted.
        Sql claims(QStringLiteral(" FROM MF_BX A WHERE 1 = 1"));
        claims.add(claimConditionsSql(from, to));
        // The order loses its last term here, because this inner query reads the claims alone and
        // has no alias B.
        sql.add(FirstRowKeys(QStringLiteral("A.BX_NO"), claims, order.chopped(int(qstrlen(", B.ITM"))), limit));
        sql.add(QStringLiteral(" JOIN MF_BX A ON A.BX_NO = FK.BX_NO LEFT JOIN TF_BX B ON B.BX_NO = A.BX_NO"));
        // With a limit of 100, at most 101 claims come in, and each one without lines uses up one
        // row. Of 202 rows at least 101 are then real lines, if there are so many, which is enough
        // to notice that more exist.
        sql.add(order + QStringLiteral(" LIMIT ?"), {2 * (limit + 1)});
    } else {
        // This branch serves the unlimited run and the account view, whose range and order need
        // the lines. With the inner join, claims without lines do not appear at all.
        Sql lines(QStringLiteral(" FROM MF_BX A JOIN TF_BX B ON B.BX_NO = A.BX_NO WHERE 1 = 1"));
        lines.add(claimConditionsSql(from, to));
        if (limit > 0) {
            // The first rows: their keys sorted alone, then their heads and lines.
            sql.add(FirstRowKeys(QStringLiteral("A.BX_NO, B.ITM"), lines, order, limit));
            sql.add(QStringLiteral(" JOIN MF_BX A ON A.BX_NO = FK.BX_NO JOIN TF_BX B ON B.BX_NO = FK.BX_NO AND B.ITM = FK.ITM"));
        } else {
            sql.add(lines);
        }
        // The order is stated again outside, as a join does not promise to keep the order of the
        // keys.
        sql.add(order);
    }

    // Names of the masters, each read once.
    const QHash<QString, QString> deps = MasterNames(ctx_, QStringLiteral("DEPT"), QStringLiteral("DEP")),
                                  staff = MasterNames(ctx_, QStringLiteral("SALM"), QStringLiteral("SAL_NO")),
                                  accounts = MasterNames(ctx_, QStringLiteral("ACCN"), QStringLiteral("ACC_NO")),
                                  currencies = MasterNames(ctx_, QStringLiteral("CUR_ID"), QStringLiteral("CUR_ID"), false),
                                  users = CompanyUserNames(ctx_);

    QSqlQuery q = Database::stream(ctx_.orvData(), sql);
    // The field positions are looked up once before the loop instead of by name for each row.
    const auto out = [&](const char* f) { return report.fieldIndex(QLatin1String(f)); };
    const int rDep = out("DEP"), rDepName = out("DEP_NAME"), rUsr = out("USR_NO"), rUsrName = out("USR_NAME"), rAcc = out("ACC_NO"),
              rAccName = out("ACC_NAME"), rDate = out("BX_DD"), rNo = out("BX_NO"), rPay = out("PAY_ID"), rCur = out("CUR_NAME"),
              rRate = out("EXC_RTO"), rAmt = out("AMT"), rAmtn = out("AMTN"), rAmtnSh = out("AMTN_SH"), rMRem = out("M_REM"),
              rRem = out("REM"), rChk = out("CHK_MAN"), rChkName = out("CHK_MAN_NAME"), rAmtSh = out("AMT_SH"),
              rUnsh = out("AMTN_UNSH"), rAmtUnsh = out("AMT_UNSH");
    const int width = int(report.fieldDefs().size());
    const auto s = [&](int i) { return q.value(i).toString().trimmed(); };
    const auto n = [&](int i) { return Decimal::fromVariant(q.value(i)); };
    // Parsed dates by their text, so that a date shared by many lines is parsed once.
    QHash<QString, QDateTime> dates;
    const int places = ctx_.record.ForeignAmtPoint;
    const QString progressText = LoadFormResourceStr(ctx_, QStringLiteral("COMMON"), 10014);
    ProgressPass pass(frame_.progress(), 0, 200);

    qint64 read = 0, claimsRead = 0;
    bool stopped = false;
    QString lastNo;
    report.disableControls();
    while (q.next()) {
        const QString no = s(1);
        // A changed number marks a new claim, which holds where a claim's rows follow one another;
        // the count is used only then. Claims without lines are counted before they are skipped.
        // With a limit of 2, a claim without lines and two with one line each make claimsRead 3
        // while read stays at 2, so the check after the loop reports more rows.
        if (claimsRead == 0 || no != lastNo) ++claimsRead;
        lastNo = no;
        if (q.value(16).isNull()) continue;  // a claim without lines
        // Only rows with a line are numbered here. The first one past the limit ends the loop and
        // is not added.
        if ((stopped = frame_.pastRowLimit(++read))) break;
        if (!pass.step(progressText + no)) Abort();
        // Cells not assigned below stay null, such as the date of an undated claim or the currency
        // amounts of a claim without a currency.
        QVariantList row(width);
        const QString dep = s(2), usr = s(3), acc = s(15), cur = s(12), chk = s(14);
        const QString dateText = q.value(0).toString();
        if (!dateText.isEmpty()) {
            auto it = dates.constFind(dateText);
            if (it == dates.constEnd()) it = dates.insert(dateText, parseDateTimeText(dateText));
            row[rDate] = *it;
        }
        row[rNo] = no;
        row[rDep] = dep;
        row[rDepName] = deps.value(dep);
        row[rUsr] = usr;
        row[rUsrName] = staff.value(usr);
        row[rAcc] = acc;
        row[rAccName] = accounts.value(acc);
        row[rPay] = s(4);
        const Decimal amtn = n(5), paid = n(9);
        row[rAmtn] = dec(amtn);
        row[rAmtnSh] = dec(n(6));
        // The open amount is the claimed amount less BX_AMT, the column that makeSummary() adds up
        // as PAID; AMTN_SH plays no part in it.
        row[rUnsh] = dec(notBelowZero(amtn - paid));
        row[rMRem] = s(10);
        row[rRem] = s(11);
        const Decimal rate = n(13);
        if (!q.value(13).isNull()) row[rRate] = dec(rate);
        if (!cur.isEmpty()) {
            row[rCur] = currencies.value(cur, cur);
            const Decimal amt = n(8);
            row[rAmt] = dec(amt);
            row[rAmtSh] = dec(n(7));
            // The paid amount is converted at the claim's rate: 700 paid at a rate of 7 is 100, so
            // a line of 150 leaves 50 open. A zero or missing rate cannot divide, so the paid
            // amount is then taken unconverted.
            const Decimal paidAmt = rate.isZero() ? paid : RoundDigits(paid / rate, places);
            row[rAmtUnsh] = dec(notBelowZero(amt - paidAmt));
        }
        row[rChk] = chk;
        // A user not found leaves the name null, while the department, staff and account names
        // above become empty texts.
        if (const auto it = users.constFind(chk); it != users.constEnd()) row[rChkName] = *it;
        report.appendRow(std::move(row));
    }
    // Claims past the first ones may hold more lines.
    if (claimsFirst && !stopped && claimsRead > limit) frame_.setMoreRows();
    report.first();
    report.enableControls();
}

void ClaimReport::makeSummary(const QDate& from, const QDate& to) {
    const Dialect d = ctx_.dialect();
    MMemTable& report = frame_.mainTable();
    MMemTable& graph = frame_.graphTable();
    const SummaryView& v = summaryView(conditions.view);
    QStringList keys;
    // COALESCE puts null and empty keys into one group. The same terms serve SELECT, GROUP BY and
    // ORDER BY.
    for (const QString& k : v.keys) keys << QStringLiteral("COALESCE(%1, '')").arg(k);
    // Lines with a claimed amount of zero are left out before the sums are made, together with
    // anything paid on them.
    Sql sql(QStringLiteral("SELECT %1, %2 AS AMTN, %3 AS AMTN_SH, %4 AS PAID FROM MF_BX A JOIN TF_BX B ON B.BX_NO = A.BX_NO "
                           "WHERE B.AMTN <> 0")
                .arg(keys.join(QStringLiteral(", ")), d.sum(QStringLiteral("B.AMTN")), d.sum(QStringLiteral("B.AMTN_SH")),
                     d.sum(QStringLiteral("B.BX_AMT"))));
    sql.add(claimConditionsSql(from, to));
    sql.add(QStringLiteral(" GROUP BY %1 ORDER BY %1").arg(keys.join(QStringLiteral(", "))));

    struct Group {
        // key2 is filled only in view 3, the one that groups by two columns.
        QString key1, key2;
        Decimal amtn, amtnSh, paid;
    };
    QVector<Group> groups;
    {
        QSqlQuery q = Database::exec(ctx_.orvData(), sql);
        // The sums follow the keys in the result: with one key they stand at 1, 2 and 3, with two
        // keys at 2, 3 and 4.
        const int k = int(keys.size());
        const QString progressText = LoadFormResourceStr(ctx_, QStringLiteral("COMMON"), 10015);
        ProgressPass pass(frame_.progress(), 0, 200);
        while (q.next()) {
            Group g;
            g.key1 = q.value(0).toString().trimmed();
            if (k > 1) g.key2 = q.value(1).toString().trimmed();
            g.amtn = Decimal::fromVariant(q.value(k));
            g.amtnSh = Decimal::fromVariant(q.value(k + 1));
            g.paid = Decimal::fromVariant(q.value(k + 2));
            if (!pass.step(progressText + g.key1)) Abort();
            // A group whose claimed amounts add up to nothing gets no row and no rank.
            if (!g.amtn.isZero()) groups << g;
        }
    }
    // The largest amount comes first. The sort is stable, so equal amounts keep the key order of
    // the query: 50, 80 and 80 for the keys 1, 2 and 3 come out as 2, 3, 1.
    if (conditions.ranking != 1)
        std::stable_sort(groups.begin(), groups.end(), [](const Group& a, const Group& b) { return a.amtn > b.amtn; });

    QHash<QString, QString> names;
    const int view = conditions.view;
    // Only views that show a name load a list of names; payment methods appear as their own code.
    if (view == 0 || view == 3) names = MasterNames(ctx_, QStringLiteral("SALM"), QStringLiteral("SAL_NO"));
    else if (view == 2) names = CompanyUserNames(ctx_);
    else if (view == 4) names = MasterNames(ctx_, QStringLiteral("ACCN"), QStringLiteral("ACC_NO"));

    const auto out = [&](const char* f) { return report.fieldIndex(QLatin1String(f)); };
    const int rLine = out("LINE"), rAmtn = out("AMTN"), rAmtnSh = out("AMTN_SH"), rUnsh = out("AMTN_UNSH");
    const int width = int(report.fieldDefs().size());
    report.disableControls();
    int line = 0;
    for (const Group& g : groups) {
        QVariantList row(width);
        // The number is written in an unranked run too, where layoutView() merely leaves the
        // column out.
        row[rLine] = ++line;
        switch (view) {
        case 0:
        case 3:
            row[out("USR_NO")] = g.key1;
            row[out("USR_NAME")] = names.value(g.key1);
            if (view == 3) row[out("PAY_ID")] = g.key2;
            break;
        case 1: row[out("PAY_ID")] = g.key1; break;
        case 2:
            row[out("CHK_MAN")] = g.key1;
            row[out("CHK_MAN_NAME")] = names.value(g.key1);
            break;
        default:
            row[out("ACC_NO")] = g.key1;
            row[out("ACC_NAME")] = names.value(g.key1);
        }
        row[rAmtn] = dec(g.amtn);
        row[rAmtnSh] = dec(g.amtnSh);
        // The floor at zero applies to the group's totals and not to each line: 150 claimed and 80
        // paid gives 70.
        row[rUnsh] = dec(notBelowZero(g.amtn - g.paid));
        report.appendRow(std::move(row));
    }
    report.first();
    report.enableControls();

    // The graph: each group's key and its claimed amount, labelled for the current view.
    static const int label[] = {13502, 13503, 13505, 13502, 13504};
    // The fields are set up anew on each run, because their captions go with the view, which may
    // have changed since show().
    graph.close();
    graph.clearFields();
    graph.addField(FieldDef{QStringLiteral("ITEM"), FieldType::String, 30, text(label[qBound(0, view, 4)])});
    graph.addField(FieldDef{QStringLiteral("ITEM2"), FieldType::String, 30, view == 3 ? text(13503) : QString()});
    graph.addField(FieldDef{QStringLiteral("AMOUNT"), FieldType::Decimal, 0, text(12008)});
    graph.open();
    graph.disableControls();
    // The groups are taken in the order of the report, so the graph shows the same ranking.
    for (const Group& g : groups) {
        // The three cells are ITEM, ITEM2 and AMOUNT, in the order the fields were added. ITEM2
        // stays null except in view 3.
        QVariantList row(3);
        row[0] = g.key1;
        if (view == 3) row[1] = g.key2;
        row[2] = dec(g.amtn);
        graph.appendRow(std::move(row));
    }
    graph.first();
    graph.enableControls();
}

}  // namespace qen
