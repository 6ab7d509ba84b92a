/*
 * Builds the detail and the summary report of the advices, one class serving both by kind_. show
 * defines the result tables and then layoutType sets columns, groups and sums for the chosen type;
 * it must run before makeTable, which writes into those tables. makeTable normalises the
 * conditions, turns them into one WHERE text and passes it to makeDetail or makeSummary. The
 * dialog reaches the same conditions through initValue and returnUser, and settingsText and
 * readSettings carry them to and from a stored string.
 */
#include "fax/FaxReports.h"

#include <QDateTime>
#include <QSet>
#include <QSqlQuery>
#include <QSqlRecord>
#include <algorithm>
#include <string>
#include <string_view>
#include <unordered_map>

#include "Calendar.h"
#include "Database.h"
#include "Language.h"
#include "ReportFormats.h"
#include "StreamedRows.h"
#include "common/ConditionBuilders.h"
#include "common/Formats.h"
#include "common/Lookups.h"
#include "common/SharedTables.h"

namespace qen {

namespace {

// One result column; for text fields size is the length and also the basis of the display width.
struct ReportColumn {
    const char* name;
    FieldType type;
    int size;
    int label;  // QENAT; 0: named below
};
// The order counts: makeDetail writes its packed rows by position in this order, so a column added
// or moved here has to be added or moved there as well.
const ReportColumn kDetailFields[] = {
    {"FAX_DD", FieldType::DateTime, 0, 12000},   {"FAX_ID", FieldType::String, 10, 12001},
    {"CUS_NO", FieldType::String, 12, 12002},    {"CUS_NAME", FieldType::String, 50, 12003},
    {"RT_KND", FieldType::String, 6, 12004},     {"CUR_NAME", FieldType::String, 20, 12005},
    {"EXC_RTO", FieldType::Decimal, 0, 12006},   {"AMT", FieldType::Decimal, 0, 12007},
    {"AMTN", FieldType::Decimal, 0, 12008},      {"BACC_NO", FieldType::String, 30, 12009},
    {"IDX_NO", FieldType::String, 20, 12010},    {"IDX_NAME", FieldType::String, 50, 12011},
    {"CLS_ID", FieldType::String, 1, 12012},     {"CHK_MAN", FieldType::String, 8, 12013},
    {"CHK_MAN_NAME", FieldType::String, 10, 12014}, {"REM", FieldType::String, 60, 12015},
    {"GROUP", FieldType::String, 30, 0},         {"CUS_DW", FieldType::String, 12, 12016},
    {"CUS_DW_SNM", FieldType::String, 30, 12017}, {"BACC_NAME", FieldType::String, 40, 12009},
};
// These columns are found by name in makeSummary, so their order here is free.
const ReportColumn kSummaryFields[] = {
    {"FAX_DD", FieldType::DateTime, 0, 12000},  {"CUS_NO", FieldType::String, 12, 12002},
    {"CUS_NAME", FieldType::String, 50, 12003}, {"CUR_ID", FieldType::String, 4, 12019},
    {"CUR_NAME", FieldType::String, 20, 12005}, {"AMT", FieldType::Decimal, 0, 12007},
    {"AMTN", FieldType::Decimal, 0, 12008},     {"BACC_NO", FieldType::String, 30, 12009},
    {"IDX_NO", FieldType::String, 20, 12010},   {"IDX_NAME", FieldType::String, 50, 12011},
    {"BACC_NAME", FieldType::String, 40, 12009},
};

// What one type of the detail report shows, what it groups by, and the ORDER BY that goes with it.
// The order starts with the grouping code, so that the rows of a group come one after another.
struct DetailType {
    QStringList columns, groups;
    const char* order;
};
const DetailType& detailType(int t) {
    static const DetailType types[] = {
        {{"CUS_NAME", "FAX_DD", "CUS_DW_SNM", "FAX_ID", "RT_KND", "AMTN", "BACC_NAME", "REM"}, {"CUS_NO", "CUS_NAME"},
         "A.CUS_NO NULLS FIRST, A.FAX_DD NULLS FIRST, A.FAX_ID"},
        {{"FAX_DD", "CUS_NAME", "FAX_ID", "RT_KND", "AMTN", "BACC_NAME", "REM"}, {"FAX_DD"}, "A.FAX_DD NULLS FIRST, A.FAX_ID"},
        {{"FAX_ID", "FAX_DD", "CUS_NAME", "RT_KND", "AMTN", "BACC_NAME", "REM"}, {"FAX_ID"}, "A.FAX_ID"},
        {{"IDX_NO", "CUS_NAME", "FAX_DD", "FAX_ID", "RT_KND", "AMTN", "BACC_NAME", "REM"}, {"IDX_NO", "IDX_NAME"},
         "A.IDX_NO NULLS FIRST, A.FAX_DD NULLS FIRST, A.FAX_ID"},
        {{"CHK_MAN", "CUS_NAME", "FAX_DD", "FAX_ID", "RT_KND", "AMTN", "BACC_NAME", "REM"}, {"CHK_MAN", "CHK_MAN_NAME"},
         "A.CHK_MAN NULLS FIRST, A.FAX_DD NULLS FIRST, A.FAX_ID"},
        {{"BACC_NAME", "CUS_NAME", "FAX_DD", "FAX_ID", "RT_KND", "AMTN", "REM"}, {"BACC_NO", "BACC_NAME"},
         "A.BACC_NO NULLS FIRST, A.FAX_DD NULLS FIRST, A.FAX_ID"},
    };
    // A type outside 0 to 5 takes the nearest end: 7 gives type 5, and -1 gives type 0.
    return types[qBound(0, t, 5)];
}
// The summary's key by type: its column of FAX_DATA A and its result field and name field.
struct SummaryType {
    const char* key;
    const char* field;
    // Empty when the key has no name of its own, as for the date.
    const char* nameField;
};
// COALESCE puts advices with a null code and those with an empty one into the same group; without
// it they would come out as two rows without a code.
const SummaryType kSummaryTypes[] = {{"COALESCE(A.CUS_NO, '')", "CUS_NO", "CUS_NAME"},
                                     {"A.FAX_DD", "FAX_DD", ""},
                                     {"COALESCE(A.IDX_NO, '')", "IDX_NO", "IDX_NAME"},
                                     {"COALESCE(A.BACC_NO, '')", "BACC_NO", "BACC_NAME"}};

QVariant dec(const Decimal& d) { return QVariant::fromValue(d); }
// Midnight at the start of the day, which makes the day after the period usable as an open upper
// end.
QVariant at(const QDate& d) { return QDateTime(d, QTime(0, 0)); }

// " AND F <> '' AND F >= ? AND F <= ?" for the ends given.
void addCodeRange(Sql& sql, const QString& field, const QString& from, const QString& to) {
    // Stands even when no end is given: a report by some code leaves out the advices without one,
    // null ones included, as null <> '' is not true in SQL. From "B" with no upper end gives F <>
    // '' AND F >= 'B'.
    sql.add(QStringLiteral(" AND %1 <> ''").arg(field));
    if (!from.isEmpty()) sql.add(QStringLiteral(" AND %1 >= ?").arg(field), {from});
    if (!to.isEmpty()) sql.add(QStringLiteral(" AND %1 <= ?").arg(field), {to});
}

// The group's customer of a member, when sub-customers go with their group.
QHash<QString, QString> parentOf(const QStringList& members, const QStringList& parents) {
    // The two lists run side by side. A member listed twice keeps its first parent, and entries of
    // the longer list without a partner are ignored.
    QHash<QString, QString> out;
    for (int i = 0; i < members.size() && i < parents.size(); ++i)
        if (!out.contains(members[i])) out.insert(members[i], parents[i]);
    return out;
}

// A text value trimmed as QString::trimmed() trims it: its bytes as the engine holds them where
// they are ASCII, else its text.
struct Trimmed {
    // A view, not a copy: it holds only while the bytes it points at stay, that is until the
    // streamed query moves on or the buffer of held rows changes.
    QByteArrayView ascii;
    QString text;
    bool isAscii = false;

    QString toString() const { return isAscii ? QString::fromLatin1(ascii) : text; }
    void write(PackedRows::Writer& w) const {
        // ASCII bytes are the same in Latin-1, so they can be written without making a QString
        // first.
        if (isAscii) w.latin1(ascii.data(), ascii.size());
        else w.text(text);
    }
};

Trimmed trimmedOf(const QVariant& v) { return Trimmed{{}, v.toString().trimmed(), false}; }

// ASCII bytes without the spaces QString::trimmed() drops at their ends; false for any other bytes.
bool trimmedAscii(QByteArrayView b, QByteArrayView* out) {
    // Bytes from 0x80 up belong to longer UTF-8 characters, among them spaces that
    // QString::trimmed() would drop, such as U+3000. Such a value is left to the text path; out is
    // not set then.
    for (char ch : b)
        if (uchar(ch) >= 0x80) return false;
    // The blank and the codes from tab to carriage return, so " A1\t" becomes "A1".
    const auto space = [](char ch) { return ch == ' ' || (ch >= '\t' && ch <= '\r'); };
    qsizetype from = 0, to = b.size();
    while (from < to && space(b[from])) ++from;
    while (to > from && space(b[to - 1])) --to;
    *out = b.sliced(from, to - from);
    return true;
}

// Values made once for each distinct code, found by its bytes.
template <typename T>
class BytesMemo {
public:
    // make runs only when the key is met for the first time. The reference returned stays good
    // while the memo lives, because the nodes of an unordered_map do not move when it grows.
    template <typename Make>
    const T& get(QByteArrayView key, const Make& make) {
        const std::string_view k(key.data(), size_t(key.size()));
        auto it = at_.find(k);
        if (it == at_.end()) it = at_.emplace(std::string(k), make()).first;
        return it->second;
    }

private:
    struct Hash {
        using is_transparent = void;
        // With is_transparent above, find takes the string_view as it is; a std::string is built
        // only for a key that is inserted.
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    std::unordered_map<std::string, T, Hash, std::equal_to<>> at_;
};

// The names of a master by code, each ASCII code looked up once.
class NamesByCode {
public:
    // Keeps a reference, so the hash of names has to outlive this object.
    explicit NamesByCode(const QHash<QString, QString>& names) : names_(names) {}
    // Valid until the next look-up.
    const QString& of(const Trimmed& code) {
        // A code with other characters is looked up anew and its name held in other_, which the
        // next such code overwrites. An unknown code gives an empty name.
        if (!code.isAscii) return other_ = names_.value(code.text);
        return memo_.get(code.ascii, [&] { return names_.value(QString::fromLatin1(code.ascii)); });
    }

private:
    const QHash<QString, QString>& names_;
    BytesMemo<QString> memo_;
    QString other_;
};

// Reads the whole customer table once, so makeDetail asks for it only when members are put under
// their group's customer.
QHash<QString, QString> shortNames(CompanyContext& ctx) {
    QHash<QString, QString> out;
    QSqlQuery q = Database::exec(ctx.orvData(), Sql(QStringLiteral("SELECT CUS_NO, SNM FROM CUST")));
    while (q.next()) out.insert(q.value(0).toString().trimmed(), q.value(1).toString().trimmed());
    return out;
}

}  // namespace

// Sets the frame up by kind. ReportTypeCount has to agree with the tables above: 6 types in
// detailType, 4 in kSummaryTypes. The last part of each dialog label, such as COMBOKUAN or
// CURID_EDIT, is the control name that initValue and returnUser compare with, so a renamed one
// must change in both places.
FaxReport::FaxReport(CompanyContext& ctx, Kind kind, QObject* parent)
    : FrameReport(ctx, kind == Kind::Detail ? "QENAT" : "QENAU", parent), kind_(kind) {
    frame_.ProgramCode = kind == Kind::Detail ? QStringLiteral("UAU") : QStringLiteral("UAV");
    frame_.ReportTypeID = 10001;
    frame_.F2LabelsID = 11000;
    if (kind == Kind::Detail) {
        frame_.ReportTypeCount = 6;
        frame_.FirstRows = TFunctionButtons::kFirstRows;
        frame_.F12SwitchTable = {QStringLiteral("PRD_NO;PRD_NAME"), QStringLiteral("CUS_NO;CUS_NAME"),
                                 QStringLiteral("CHK_MAN;CHK_MAN_NAME"), QStringLiteral("BACC_NO;BACC_NAME")};
        frame_.F2LabelToolFunctionID = {QStringLiteral("1.收款方式,TComboBox,COMBOKUAN"),
                                        QStringLiteral("2.含下屬客戶,TCheckBox,CHKCUS"),
                                        QStringLiteral("3.按客戶分頁,TCheckBox,CHKCUSF"),
                                        QStringLiteral("4.審核,TComboBox,COMBOCHK"),
                                        QStringLiteral("5.結案,TComboBox,COMBOJIE")};
    } else {
        frame_.ReportTypeCount = 4;
        frame_.UseGrphTable = true;
        frame_.F12SwitchTable = {QStringLiteral("IDX_NO;IDX_NAME"), QStringLiteral("CUS_NO;CUS_NAME"),
                                 QStringLiteral("BACC_NO;BACC_NAME")};
        frame_.F2LabelToolFunctionID = {QStringLiteral("1.收款方式,TComboBox,COMBOKUAN"),
                                        QStringLiteral("2.含下屬客戶,TCheckBox,CHKCUS"),
                                        QStringLiteral("3.審核,TComboBox,COMBOCHK"),
                                        QStringLiteral("4.結案,TComboBox,COMBOJIE"),
                                        QStringLiteral("5.幣別,Tedit,CurIDQWin,CURID_EDIT"),
                                        QStringLiteral("6.分幣別合計,TCheckBox,CHK_CURID")};
    }
    frame_.setVisibleButtons({fbConditions, fbRun, fbColumns, fbSort, fbSums, fbExport, fbPreview, fbPrint, fbFirst, fbPrior,
                              fbNext, fbLast, fbClose});
}

void FaxReport::loadUserData(const QString& text, int type) { readSettings(kind_, text, type, conditions); }
void FaxReport::saveUserData(QString& text) { text = settingsText(kind_, conditions); }

// ---------------------------------------------------------------- settings

QString FaxReport::settingsText(Kind kind, const FaxConditions& c) {
    // Switches are stored as 1 and 0, which readSettings reads back as numbers.
    const auto sw = [](bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); };
    // The positions are the format: type, approval, kind index, closed, sub-customers, then the
    // fields of the kind of report. A detail report with default settings gives "0,1,0,0,1,1,".
    QStringList f{QString::number(c.type), QString::number(c.approval), QString::number(c.kindIndex),
                  QString::number(c.closed), sw(c.subCustomers)};
    if (kind == Kind::Detail) f << sw(c.pagePerCustomer);
    else f << c.currency.trimmed() << sw(c.splitByCurrency);
    // Comes last because it is free text and may itself hold commas.
    f << c.kind;
    return f.join(u',');
}

// Reads what settingsText wrote. The type is taken from the argument and the first field is passed
// over. A text without a comma holds no settings, and the defaults are set instead.
void FaxReport::readSettings(Kind kind, const QString& text, int type, FaxConditions& c) {
    c.type = type;
    if (!text.contains(u',')) {
        c.approval = 1;
        c.kindIndex = 0;
        c.closed = 0;
        c.subCustomers = true;
        c.pagePerCustomer = true;
        c.currency.clear();
        c.splitByCurrency = false;
        return;
    }
    const QStringList f = text.split(u',');
    const auto at = [&](int i) { return i < f.size() ? f[i].trimmed() : QString(); };
    // The number at position i, or otherwise when it is missing, is not a number or lies outside
    // lo to hi: an approval of 7 is read as 1.
    const auto number = [&](int i, int lo, int hi, int otherwise) {
        bool ok = false;
        const int v = at(i).toInt(&ok);
        return ok && v >= lo && v <= hi ? v : otherwise;
    };
    c.approval = number(1, 0, 2, 1);
    // The upper bound is merely wide, since the number of kinds is known only when initValue fills
    // the list and clamps the index.
    c.kindIndex = number(2, 0, 1 << 20, 0);
    c.closed = number(3, 0, 2, 0);
    c.subCustomers = at(4).toInt() != 0;
    // Where the text of the kind begins: at 6 after the one extra field of the detail report, at 7
    // after the two of the summary.
    int rest = 6;
    if (kind == Kind::Detail) {
        c.pagePerCustomer = at(5).toInt() != 0;
    } else {
        c.currency = at(5);
        c.splitByCurrency = at(6).toInt() != 0;
        rest = 7;
    }
    // The kind's text is the rest of the string.
    c.kind = f.size() > rest ? QStringList(f.mid(rest)).join(u',').trimmed() : QString();
}

// ---------------------------------------------------------------- tables and types

void FaxReport::show() {
    // Fields come first, because layoutType names columns that have to exist by then.
    defineFields();
    if (kind_ == Kind::Summary) defineGraphTable();
    layoutType();
}

void FaxReport::defineFields() {
    MMemTable& t = frame_.mainTable();
    // Closed and emptied before the fields are added, so that a second show does not double them.
    t.close();
    t.clearFields();
    const auto add = [&](const ReportColumn& def) {
        QString label = def.label ? LoadFormStr(ctx_, QStringLiteral("QENAT"), def.label) : QString();  // no caption of its own: the field catalogue's
        // Number and name of the bank account share label 12009 in the lists above; the number
        // takes another caption here so the two columns can be told apart.
        if (def.name == std::string_view("BACC_NO")) label = LoadFormStr(ctx_, QStringLiteral("QENAR"), 11023);
        FieldDef f{QLatin1String(def.name), def.type, def.size, label};
        // Text widths are kept between 2 and 20: CLS_ID with size 1 gets 2, CUS_NAME with size 50
        // gets 20. Amounts and rates get 14.
        f.displayWidth = f.type == FieldType::Decimal ? 14 : qBound(2, f.size, 20);
        if (f.name == u"EXC_RTO") f.displayFormat = KindNumberFormat(ctx_.record, ColumnKind::Rate);
        if (f.name == u"AMT") f.displayFormat = KindNumberFormat(ctx_.record, ColumnKind::CurrencyAmount);
        t.addField(ReportField(ctx_.record, f));
    };
    if (kind_ == Kind::Detail)
        for (const ReportColumn& f : kDetailFields) add(f);
    else
        for (const ReportColumn& f : kSummaryFields) add(f);
    // Added after the report's own fields, which therefore keep the positions they have in
    // kDetailFields.
    if (kind_ == Kind::Detail) frame_.TableAddFields(t);
    t.open();
    frame_.TableDefined = true;
    frame_.NeedRebuild = true;
    if (kind_ != Kind::Detail) return;
    // The heads of the pages per customer, by GROUP.
    MMemTable& g = frame_.groupHeadTable();
    // closeRun in makeDetail adds one row here for each customer's page; the summary has no such
    // pages and returned above.
    g.close();
    g.clearFields();
    g.addField(FieldDef{QStringLiteral("GROUP"), FieldType::String, 30, QString()});
    for (const char* f : {"TableHead1", "TableHead2", "TableHead3", "TableHead4", "GroupTableName"})
        g.addField(FieldDef{QLatin1String(f), FieldType::String, 60, QString()});
    g.open();
}

void FaxReport::defineGraphTable() {
    MMemTable& g = frame_.graphTable();
    g.close();
    g.clearFields();
    // The caption of ITEM by type: customer, date, item class, bank account. It depends on the
    // type, which is why selectType defines this table again.
    static const int label[] = {12003, 12000, 12011, 12009};
    g.addField(FieldDef{QStringLiteral("ITEM"), FieldType::String, 50,
                        LoadFormStr(ctx_, QStringLiteral("QENAT"), label[qBound(0, conditions.type, 3)])});
    g.addField(FieldDef{QStringLiteral("NULL"), FieldType::String, 10, QString()});
    g.addField(FieldDef{QStringLiteral("AMOUNT"), FieldType::Decimal, 0, LoadFormStr(ctx_, QStringLiteral("QENAT"), 12008)});
    g.open();
}

void FaxReport::selectType(int type) {
    // Compared before the new type is stored; after the assignment the two would be equal.
    if (type != conditions.type) frame_.NeedRebuild = true;
    conditions.type = type;
    // Period and code range start empty again: a range of customer codes would make no sense as a
    // range of item classes.
    conditions.from.clear();
    conditions.to.clear();
    conditions.rangeFrom.clear();
    conditions.rangeTo.clear();
    // Fields are present only once show has run; before that there is no graph table to bring up
    // to date.
    if (kind_ == Kind::Summary && frame_.graphTable().fieldDefs().size() > 0) defineGraphTable();
    layoutType();
}

// Derives columns, groups and sums from the conditions alone, so it can be called again whenever
// one of them changes.
void FaxReport::layoutType() {
    const FaxConditions& c = conditions;
    QStringList columns, groups;
    const QStringList sums{QStringLiteral("AMTN"), QStringLiteral("AMT")};
    if (kind_ == Kind::Detail) {
        const DetailType& t = detailType(c.type);
        columns = t.columns;
        groups = t.groups;
        // The short name of the sub-customer is filled only where members are moved under their
        // group's customer, which needs type 0 and the switch.
        if (c.type != 0 || !c.subCustomers) columns.removeAll(QStringLiteral("CUS_DW_SNM"));
        const bool pages = c.type == 0 && c.pagePerCustomer;
        // With a page per customer makeDetail writes subtotal rows of its own into the table. The
        // frame therefore gets no groups and no sum columns, as its sums would take those rows in
        // a second time.
        if (pages) groups.clear();
        frame_.setSumColumns(1, pages ? QStringList() : sums);
        frame_.setSumColumns(2, pages ? QStringList() : sums);
    } else {
        const SummaryType& t = kSummaryTypes[qBound(0, c.type, 3)];
        // The name is shown where there is one, yet the code leads the groups below, so two
        // customers of the same name stay apart.
        const QString shown = *t.nameField ? QLatin1String(t.nameField) : QLatin1String(t.field);
        columns << shown;
        if (c.splitByCurrency) columns << QStringLiteral("CUR_NAME");
        columns << QStringLiteral("AMT") << QStringLiteral("AMTN");
        groups << QLatin1String(t.field);
        if (*t.nameField) groups << QLatin1String(t.nameField);
        frame_.setSumColumns(1, sums);
        frame_.setSumColumns(2, sums);
    }
    frame_.setColumnOrder(columns);
    frame_.setKeyColumns(groups);
    if (onLayoutChanged) onLayoutChanged();
}

FaxReport::Panel FaxReport::panel() const {
    const int t = conditions.type;
    if (kind_ == Kind::Summary) {
        static const Panel p[] = {Panel::CustomerRange, Panel::None, Panel::ItemRange, Panel::BankRange};
        return p[qBound(0, t, 3)];
    }
    static const Panel p[] = {Panel::CustomerRange, Panel::None, Panel::NumberRange, Panel::ItemRange, Panel::Approvers,
                              Panel::BankRange};
    // Advices not approved have no approver to pick, so the panel is left out for them.
    if (t == 4 && conditions.approval == 2) return Panel::None;
    return p[qBound(0, t, 5)];
}

QString FaxReport::panelLabel() const {
    switch (panel()) {
    case Panel::CustomerRange: return LoadFormStr(ctx_, QStringLiteral("QENAT"), 12003);
    case Panel::NumberRange: return LoadFormStr(ctx_, QStringLiteral("QENAT"), 12001);
    case Panel::ItemRange: return LoadFormStr(ctx_, QStringLiteral("QENAT"), 12501);
    case Panel::Approvers: return LoadFormStr(ctx_, QStringLiteral("QENAT"), 12013);
    case Panel::BankRange: return LoadFormStr(ctx_, QStringLiteral("QENAT"), 12009);
    default: return {};
    }
}

// Gives the number of the advice to open, for the FAX_ID column of the detail report alone; a
// summary row stands for many advices.
std::optional<QString> FaxReport::drillTarget(const QString& field) {
    MMemTable& t = frame_.mainTable();
    if (kind_ != Kind::Detail || field.compare(QLatin1String("FAX_ID"), Qt::CaseInsensitive) != 0 || t.isEmpty())
        return std::nullopt;
    const QString no = t.asString(QStringLiteral("FAX_ID")).trimmed();
    if (no.isEmpty()) return std::nullopt;  // a subtotal row
    return no;
}

void FaxReport::initValue(DialogControl& c, const QString&) {
    const auto items = [&](int first, int count) {
        QStringList out;
        for (int i = 0; i < count; ++i) out << LoadFormStr(ctx_, QStringLiteral("QENAT"), first + i);
        return out;
    };
    if (c.is(QStringLiteral("COMBOKUAN"))) {
        // Entry 0 stands for no restriction and the stored kinds follow from 1, which is why a
        // kindIndex of 0 sets no condition.
        c.items = QStringList{LoadFormStr(ctx_, QStringLiteral("QENAT"), 11500)};
        QSqlQuery q = Database::exec(ctx_.orvData(), Sql(QStringLiteral("SELECT DISTINCT RT_KND FROM FAX_DATA")));
        while (q.next())
            if (!q.value(0).toString().trimmed().isEmpty()) c.items << q.value(0).toString().trimmed();
        c.itemIndex = qBound(0, conditions.kindIndex, int(c.items.size()) - 1);
        // The list is read from the table each time, so a kind can stand elsewhere than when it
        // was chosen. It is found by its text: index 3 moves to 2 if the kind now stands there,
        // and a kind no longer stored gives -1 and so falls back to 0.
        if (conditions.kindIndex > 0) c.itemIndex = std::max<int>(0, int(c.items.indexOf(conditions.kind)));
    } else if (c.is(QStringLiteral("CHKCUS"))) {
        c.checked = conditions.subCustomers;
    } else if (c.is(QStringLiteral("CHKCUSF"))) {
        c.checked = conditions.pagePerCustomer;
    } else if (c.is(QStringLiteral("COMBOCHK"))) {
        c.items = items(11500, 3);
        c.itemIndex = conditions.approval;
    } else if (c.is(QStringLiteral("COMBOJIE"))) {
        c.items = items(11503, 3);
        c.itemIndex = conditions.closed;
    } else if (c.is(QStringLiteral("CURID_EDIT"))) {
        c.text = conditions.currency;
    } else if (c.is(QStringLiteral("CHK_CURID"))) {
        c.checked = conditions.splitByCurrency;
    }
}

// Takes a control's value into the conditions. Where the value changes the columns, layoutType
// follows at once, so the list agrees with the dialog before the next run.
void FaxReport::returnUser(DialogControl& c, const QString&) {
    if (c.is(QStringLiteral("COMBOKUAN"))) {
        // No selection, -1, counts as entry 0. The text is kept beside the index, because the
        // index alone would not survive a changed list.
        conditions.kindIndex = std::max(0, c.itemIndex);
        conditions.kind = conditions.kindIndex > 0 && conditions.kindIndex < c.items.size() ? c.items[conditions.kindIndex] : QString();
    } else if (c.is(QStringLiteral("CHKCUS"))) {
        conditions.subCustomers = c.checked;
        layoutType();
    } else if (c.is(QStringLiteral("CHKCUSF"))) {
        conditions.pagePerCustomer = c.checked;
        layoutType();
    } else if (c.is(QStringLiteral("COMBOCHK"))) {
        conditions.approval = qBound(0, c.itemIndex, 2);
        // Approval changes no column, but for the type by approver it shows or hides the panel, so
        // only the window is told.
        if (onLayoutChanged) onLayoutChanged();
    } else if (c.is(QStringLiteral("COMBOJIE"))) {
        conditions.closed = qBound(0, c.itemIndex, 2);
    } else if (c.is(QStringLiteral("CURID_EDIT"))) {
        conditions.currency = c.text.trimmed();
    } else if (c.is(QStringLiteral("CHK_CURID"))) {
        conditions.splitByCurrency = c.checked;
        layoutType();
    }
}

// ---------------------------------------------------------------- the run

Sql FaxReport::conditionsSql(const QStringList& members) const {
    // Returns the part of the WHERE text that follows the period, with each piece starting with
    // AND. The panel decides which range applies; members matters only for the customer range.
    const FaxConditions& c = conditions;
    Sql sql;
    const Panel p = kind_ == Kind::Detail && c.type == 4 ? Panel::Approvers : panel();
    if (p == Panel::CustomerRange) {
        AddRangeCondition(sql, members, QStringLiteral("A.CUS_NO"), c.rangeFrom, c.rangeTo, c.subCustomers);
    } else if (p == Panel::NumberRange) {
        addCodeRange(sql, QStringLiteral("A.FAX_ID"), c.rangeFrom, c.rangeTo);
    } else if (p == Panel::ItemRange) {
        addCodeRange(sql, QStringLiteral("A.IDX_NO"), c.rangeFrom, c.rangeTo);
    } else if (p == Panel::BankRange) {
        addCodeRange(sql, QStringLiteral("A.BACC_NO"), c.rangeFrom, c.rangeTo);
    }
    const QString approved = QStringLiteral(" AND A.CHK_MAN IS NOT NULL AND A.CHK_MAN <> ''");
    if (c.approval == 1) {
        // A list such as "U1;U2" takes the place of the general test for an approver, since a
        // match with a name already means approved. Without a list, or for another type, the
        // general test stands.
        const QStringList approvers = c.list.split(u';', Qt::SkipEmptyParts);
        if (p == Panel::Approvers && !approvers.isEmpty()) sql.add(AddEqualsAnyCondition(QStringLiteral("A.CHK_MAN"), approvers));
        else sql.add(approved);
    } else if (c.approval == 2) {
        // Null and the empty text both mean not approved, the counterpart of the test above.
        sql.add(QStringLiteral(" AND (A.CHK_MAN IS NULL OR A.CHK_MAN = '')"));
    }
    if (c.closed == 1) sql.add(QStringLiteral(" AND A.CLS_ID = 'T'"));
    else if (c.closed == 2) sql.add(QStringLiteral(" AND A.CLS_ID = 'F'"));
    if (c.kindIndex != 0) sql.add(QStringLiteral(" AND A.RT_KND = ?"), {c.kind});
    // The detail report has no currency control, so a currency left in its conditions is not
    // applied.
    if (kind_ == Kind::Summary && !c.currency.trimmed().isEmpty())
        sql.add(QStringLiteral(" AND A.CUR_ID = ?"), {c.currency.trimmed()});
    return sql;
}

QString FaxReport::rangeHeading() const {
    const FaxConditions& c = conditions;
    switch (panel()) {
    case Panel::CustomerRange:
    case Panel::NumberRange:
    case Panel::ItemRange:
    case Panel::BankRange: return panelLabel() + u':' + RangeHeading(ctx_, c.rangeFrom, c.rangeTo);
    // The approvers are named only for approval 1, the one case in which conditionsSql uses the
    // list.
    case Panel::Approvers: return c.approval == 1 ? panelLabel() + u':' + c.list : QString();
    default: return {};
    }
}

void FaxReport::makeTable() {
    // A reference on purpose: the period and the range are tidied in place, and the dialog then
    // shows the values the run really used.
    FaxConditions& c = conditions;
    const std::optional<ReportPeriod> period = ReadReportPeriod(ctx_, c.from, c.to, LoadFormStr(ctx_, QStringLiteral("QENAT"), 10201));
    // Without a usable period the run ends here, before the old result is emptied.
    if (!period) Abort();
    c.rangeFrom = c.rangeFrom.trimmed();
    c.rangeTo = c.rangeTo.trimmed();
    // Both ends are trimmed first, so that leading or trailing blanks play no part in their order.
    OrderRange(c.rangeFrom, c.rangeTo);
    if (onConditionsChanged) onConditionsChanged();
    // Which tables are open depends on the kind; a closed one is passed over.
    for (MMemTable* t : {&frame_.mainTable(), &frame_.groupHeadTable(), &frame_.graphTable()})
        if (t->isOpen()) t->emptyTable();
    frame_.setHeading(1, LoadFormStr(ctx_, QStringLiteral("QENAT"), 10201) + u':' + PeriodHeading(c.from, c.to));
    frame_.setHeading(3, rangeHeading());

    QStringList members, parents;
    // Type 0 is the customer type in both reports. In the other cases the lists stay empty and no
    // member is moved.
    if (c.type == 0 && c.subCustomers) ListCustomerGroupMembers(ctx_, members, parents, c.rangeFrom, c.rangeTo);
    Sql where;
    if (period->from.isValid()) where.add(QStringLiteral(" AND A.FAX_DD >= ?"), {at(period->from)});
    // The end is the start of the following day: up to 31 January becomes < 1 February, so an
    // advice with a time on the 31st is still in. With no start given, advices without a date are
    // let in too; with a start they drop out, as null meets no comparison.
    if (period->to.isValid())
        where.add(period->from.isValid() ? QStringLiteral(" AND A.FAX_DD < ?")
                                         : QStringLiteral(" AND (A.FAX_DD < ? OR A.FAX_DD IS NULL)"),
                  {at(period->to.addDays(1))});
    where.add(conditionsSql(members));
    if (kind_ == Kind::Detail) makeDetail(where, members, parents);
    else makeSummary(where, members, parents);
}

// Reads the advices in one statement and writes a row for each. With a row limit the rows are held
// first and names fetched for their codes only; without one they are streamed and whole masters
// are read. take handles both sources alike. Rows go out packed when the fields are in order, else
// by put, and mapped rows wait in moved until they are sorted.
void FaxReport::makeDetail(const Sql& where, const QStringList& members, const QStringList& parents) {
    const FaxConditions& c = conditions;
    MMemTable& report = frame_.mainTable();
    Sql sql(QStringLiteral("SELECT A.FAX_DD, A.FAX_ID, A.CUS_NO, A.RT_KND, A.CUR_ID, A.AMTN, A.AMT, A.REM, A.EXC_RTO, "
                           "A.BACC_NO, A.CLS_ID, A.IDX_NO, A.CHK_MAN FROM FAX_DATA A WHERE 1 = 1"));
    sql.add(where);
    sql.add(QStringLiteral(" ORDER BY ") + QLatin1String(detailType(c.type).order));
    // Needs actual members: with an empty list no row would move, and the quicker path with its
    // limit stays open.
    const bool mapped = c.type == 0 && c.subCustomers && !members.isEmpty();
    // The first rows are the statement's first ones, one read past them to tell that more follow;
    // members sorted in under their group's customer need the whole statement.
    const int limit = mapped ? 0 : frame_.rowLimit();
    // For a limit of 50 this asks for 51 rows; the last serves as the sign that there are more.
    if (limit > 0) sql.add(QStringLiteral(" LIMIT ?"), {limit + 1});

    // A value read straight from the engine, a null one as Qt's driver gives it (a null text).
    const auto read = [](const StreamedRows& q, int i) {
        QVariant v = q.value(i);
        return v.isValid() ? v : QVariant(QMetaType::fromType<QString>());
    };
    const auto out = [&](const char* f) { return report.fieldIndex(QLatin1String(f)); };
    const int width = int(report.fieldDefs().size());
    // Positions in the result, not in the statement; they are looked up once rather than for each
    // row. The source columns below are numbered by the SELECT list: 0 is the date, 5 AMTN, 6 AMT,
    // 8 the rate.
    const int rDd = out("FAX_DD"), rId = out("FAX_ID"), rCus = out("CUS_NO"), rName = out("CUS_NAME"), rKnd = out("RT_KND"),
              rCur = out("CUR_NAME"), rRto = out("EXC_RTO"), rAmt = out("AMT"), rAmtn = out("AMTN"), rBacc = out("BACC_NO"),
              rIdx = out("IDX_NO"), rIdxName = out("IDX_NAME"), rCls = out("CLS_ID"), rChk = out("CHK_MAN"),
              rChkName = out("CHK_MAN_NAME"), rRem = out("REM"), rGroup = out("GROUP"), rDw = out("CUS_DW"),
              rDwSnm = out("CUS_DW_SNM"), rBaccName = out("BACC_NAME");
    // The type is compared as well, because == on QVariant may convert and find values of
    // different types equal.
    const auto same = [](const QVariant& a, const QVariant& b) { return a.typeId() == b.typeId() && a == b; };
    // Dates repeat: a value read as the one before it shares what it came to.
    QVariant ddRead, dd;
    const auto dayOf = [&](const QVariant& read) -> const QVariant& {
        // Converts only when the value differs from the one before. The result is a reference to
        // dd, so the next call may change it; whoever keeps it has to copy.
        if (!same(read, ddRead)) ddRead = read, dd = read.isNull() ? read : report.toField(rDd, read);
        return dd;
    };
    // The rows read straight from the engine: a date by the engine's text of it, once a day.
    BytesMemo<QVariant> days;
    // A source for take with text, decimal and date, the same three calls Held offers below, so
    // that one generic lambda reads either.
    struct Streamed {
        const StreamedRows& q;
        decltype(dayOf)& day;
        decltype(read)& value;
        BytesMemo<QVariant>& days;
        Trimmed text(int i) const {
            QByteArrayView b;
            // Where the engine offers no UTF-8 bytes for the column, the value goes through
            // QVariant and is trimmed as text.
            if (!q.utf8(i, &b)) return trimmedOf(value(q, i));
            Trimmed t;
            t.isAscii = trimmedAscii(b, &t.ascii);
            if (!t.isAscii) t.text = QString::fromUtf8(b).trimmed();
            return t;
        }
        Decimal decimal(int i) const { return q.decimal(i); }
        const QVariant& date() const {
            QByteArrayView b;
            if (!q.engineText(0, &b)) return day(value(q, 0));
            // Copied into a new QVariant, since day gives a reference to a value that the next
            // date overwrites, while the memo has to keep this one.
            return days.get(b, [&] { return QVariant(day(value(q, 0))); });
        }
    };
    // The first rows are read before the names, which are then read for their codes alone: each
    // as its values, its ASCII texts' bytes in one buffer.
    struct HeldText {
        // An offset and not a pointer: heldBytes grows while the rows are read, and its memory may
        // move with it.
        qsizetype at = -1, size = 0;  // in `heldBytes`; -1: `text`
        QString text;
    };
    struct HeldRow {
        QVariant date;
        Decimal amtn, amt, rate;
        // Indexed by the column number of the statement, so the places of the date and the
        // decimals stay unused.
        HeldText texts[13];  // by column, of the text columns
    };
    // Has to name the columns take reads through text(); one left out would come back empty from
    // Held while the streamed path still showed it.
    static constexpr int kTextColumns[] = {1, 2, 3, 4, 7, 9, 10, 11, 12};
    std::vector<HeldRow> firstRows;
    QByteArray heldBytes;
    if (limit > 0) {
        QSqlQuery query = Database::stream(ctx_.orvData(), sql);
        StreamedRows q(query, sql.text);
        const Streamed src{q, dayOf, read, days};
        // Room for the limit and the one row read past it.
        firstRows.reserve(size_t(limit) + 1);
        while (q.next()) {
            HeldRow& r = firstRows.emplace_back();
            r.date = src.date();
            r.amtn = src.decimal(5);
            r.amt = src.decimal(6);
            r.rate = src.decimal(8);
            for (int i : kTextColumns) {
                const Trimmed t = src.text(i);
                if (!t.isAscii) {
                    r.texts[i].text = t.text;
                    continue;
                }
                // The offset is noted before the bytes are added, so it points at the first of
                // them.
                r.texts[i].at = heldBytes.size();
                r.texts[i].size = t.ascii.size();
                heldBytes.append(t.ascii.data(), t.ascii.size());
            }
        }
    }
    // The first rows as held.
    struct Held {
        // Refers to the row and the buffer without copying; heldBytes is complete by the time this
        // is used, so the views into it stay good.
        const HeldRow& r;
        const QByteArray& bytes;
        Trimmed text(int i) const {
            const HeldText& t = r.texts[i];
            if (t.at < 0) return Trimmed{{}, t.text, false};
            return Trimmed{QByteArrayView(bytes.constData() + t.at, t.size), {}, true};
        }
        // Column 5 is AMTN and 6 is AMT; anything else gives the rate, which take asks for as
        // column 8.
        Decimal decimal(int i) const { return i == 5 ? r.amtn : i == 6 ? r.amt : r.rate; }
        const QVariant& date() const { return r.date; }
    };
    // The names of the whole masters, or of the first rows' codes alone in one statement.
    QVector<MasterCodes> lookups{{QStringLiteral("CUST"), QStringLiteral("CUS_NO"), {}, true},
                                 {QStringLiteral("INDX"), QStringLiteral("IDX_NO"), {}, false},
                                 {QStringLiteral("BACC"), QStringLiteral("BACC_NO"), {}, false},
                                 {QStringLiteral("CUR_ID"), QStringLiteral("CUR_ID"), {}, false}};
    // Filled in the order of lookups: customers, item classes, bank accounts, currencies. The
    // references further down pick them by that order.
    QVector<QHash<QString, QString>> named;
    if (limit > 0) {
        // The statement columns that hold those codes, in the same order: CUS_NO, IDX_NO, BACC_NO,
        // CUR_ID.
        const int columns[] = {2, 11, 9, 4};
        for (int k = 0; k < 4; ++k) {
            // Each code is asked for once, and empty ones not at all.
            QSet<QString> seen;
            for (const HeldRow& r : firstRows) {
                const QString code = Held{r, heldBytes}.text(columns[k]).toString();
                if (!code.isEmpty() && !seen.contains(code)) seen.insert(code), lookups[k].codes << code;
            }
        }
        named = MasterNames(ctx_, lookups);
    } else {
        for (const MasterCodes& m : lookups) named << MasterNames(ctx_, m.table, m.key, m.english);
    }
    const QHash<QString, QString>&customers = named[0], &items = named[1], &banks = named[2], &currencies = named[3];
    const QHash<QString, QString> users = CompanyUserNames(ctx_);
    const QHash<QString, QString> parent = mapped ? parentOf(members, parents) : QHash<QString, QString>();
    const QHash<QString, QString> snm = mapped ? shortNames(ctx_) : QHash<QString, QString>();

    const bool pages = c.type == 0 && c.pagePerCustomer;
    const QString subtotal = LoadFormStr(ctx_, QStringLiteral("QENAT"), 12018);
    MMemTable& heads = frame_.groupHeadTable();
    QString runCustomer;
    Decimal runAmtn, runAmt;  // of the customer's rows so far
    // A page per customer: its rows, then its subtotal and its group head.
    const auto closeRun = [&] {
        // Empty before the first row and for advices without a customer; such a run gets neither a
        // subtotal nor a head.
        if (!runCustomer.isEmpty()) {
            QVariantList sum(width);
            // The subtotal row leaves FAX_ID unset, which is how drillTarget knows it from an
            // advice.
            sum[rCus] = runCustomer + subtotal;
            sum[rName] = customers.value(runCustomer) + subtotal;
            sum[rAmtn] = dec(runAmtn);
            sum[rAmt] = dec(runAmt);
            sum[rGroup] = runCustomer;
            report.appendRow(std::move(sum));
            // A customer that already has a head keeps it, so GROUP stays unique in this table.
            if (heads.isOpen() && heads.hasField(QStringLiteral("GROUP")) && !heads.locate(QStringLiteral("GROUP"), {runCustomer})) {
                heads.append();
                heads.setValue(QStringLiteral("GROUP"), runCustomer);
                heads.setValue(QStringLiteral("TableHead1"), frame_.heading(1));
                heads.setValue(QStringLiteral("TableHead3"), frame_.heading(3));
                heads.setValue(QStringLiteral("GroupTableName"), customers.value(runCustomer));
                heads.post();
            }
        }
        runAmtn = Decimal();
        runAmt = Decimal();
    };
    // A page per customer: a new customer closes the run of the one before.
    const auto startRow = [&](const QString& cus, const Decimal& amtn, const Decimal& amt) {
        if (!pages) return;
        // Rows C1 100, C1 50, C2 30: the third row closes C1 with 150, after which the sums start
        // again at 0 and take in the 30. The row itself must be appended after this call, or it
        // would stand above the subtotal of the customer before.
        if (cus != runCustomer) {
            closeRun();
            runCustomer = cus;
        }
        runAmtn = runAmtn + amtn;
        runAmt = runAmt + amt;
    };
    const auto put = [&](QVariantList&& row) {
        // The customer is read from the finished row, so a member moved to its group's customer
        // counts in that customer's subtotal.
        startRow(row[rCus].toString(), Decimal::fromVariant(row[rAmtn]), Decimal::fromVariant(row[rAmt]));
        if (pages) row[rGroup] = row[rCus];
        report.appendRow(std::move(row));
    };
    // Rows other than members' are written straight into the result, in field order.
    bool inOrder = !mapped;
    // Packed rows are written by position, so one field standing elsewhere than in kDetailFields
    // sends the rows through put, which goes by index.
    for (int i = 0; inOrder && i < int(std::size(kDetailFields)); ++i)
        inOrder = report.fieldIndex(QLatin1String(kDetailFields[i].name)) == i;
    // Members stand under their group's customer: their rows wait until the end, sorted in.
    QVector<QVariantList> moved;
    qint64 rowsRead = 0;
    bool stopped = false;
    report.disableControls();
    {
        const QString progressText = LoadFormResourceStr(ctx_, QStringLiteral("COMMON"), 10014);
        ProgressPass pass(frame_.progress(), 0, 200);
        NamesByCode customerNames(customers), itemNames(items), bankNames(banks), currencyNames(currencies), userNames(users);
        // One advice of the statement; false once reading stops.
        const auto take = [&](const auto& src) {
            // The row past the limit is counted but not written; stopped remembers that the last
            // customer's run may be incomplete.
            if (limit > 0 && (stopped = frame_.pastRowLimit(++rowsRead))) return false;
            const Trimmed cus = src.text(2), id = src.text(1);
            // The text only where the pass shows it.
            if (!pass.stepWith([&] { return progressText + id.toString(); })) return false;
            const QVariant& day = src.date();
            const Decimal amtn = src.decimal(5), amt = src.decimal(6), rate = src.decimal(8);
            const Trimmed knd = src.text(3), cur = src.text(4), rem = src.text(7), bacc = src.text(9), cls = src.text(10),
                          idx = src.text(11), chk = src.text(12);
            if (inOrder) {
                // Run before the row is appended, for the order explained at startRow; without
                // pages the text of the customer is not even made.
                if (pages) startRow(cus.toString(), amtn, amt);
                report.appendPackedRow([&](PackedRows::Writer& w) {
                    // The calls must follow kDetailFields one by one, from FAX_DD to BACC_NAME;
                    // two swapped calls would put values under the wrong headings.
                    w.value(day);
                    id.write(w);
                    cus.write(w);
                    w.text(customerNames.of(cus));
                    knd.write(w);
                    w.text(currencyNames.of(cur));
                    w.decimal(rate);
                    w.decimal(amt);
                    w.decimal(amtn);
                    bacc.write(w);
                    idx.write(w);
                    w.text(itemNames.of(idx));
                    cls.write(w);
                    chk.write(w);
                    w.text(userNames.of(chk));
                    rem.write(w);
                    // GROUP ties the row to its page and is filled only when there are pages.
                    if (pages) cus.write(w);
                    else w.null();
                    // The two sub-customer columns: no member is moved on this path, so both stay
                    // null.
                    w.null();
                    w.null();
                    w.text(bankNames.of(bacc));
                });
                return true;
            }
            QVariantList row(width);
            row[rDd] = day;
            row[rId] = id.toString();
            row[rCus] = cus.toString();
            row[rName] = customerNames.of(cus);
            // The advice goes under the customer of its group, and its own customer's code and
            // short name move to the sub-customer columns.
            if (mapped && parent.contains(row[rCus].toString())) {
                row[rCus] = parent.value(row[rCus].toString());
                row[rDw] = cus.toString();
                row[rDwSnm] = snm.value(cus.toString());
            }
            row[rKnd] = knd.toString();
            row[rCur] = currencyNames.of(cur);
            row[rAmtn] = dec(amtn);
            row[rAmt] = dec(amt);
            row[rRem] = rem.toString();
            row[rRto] = dec(rate);
            row[rBacc] = bacc.toString();
            row[rBaccName] = bankNames.of(bacc);
            row[rCls] = cls.toString();
            row[rIdx] = idx.toString();
            row[rIdxName] = itemNames.of(idx);
            row[rChk] = chk.toString();
            row[rChkName] = userNames.of(chk);
            if (mapped) moved << std::move(row);
            else put(std::move(row));
            return true;
        };
        if (limit > 0) {
            for (const HeldRow& r : firstRows)
                if (!take(Held{r, heldBytes})) break;
        } else {
            // Streamed, as without a limit the statement may give the whole table and is not held
            // in memory first.
            QSqlQuery query = Database::stream(ctx_.orvData(), sql);
            StreamedRows q(query, sql.text);
            while (q.next())
                if (!take(Streamed{q, dayOf, read, days})) break;
        }
    }
    if (mapped) {
        // Has to come before put, which closes a run whenever the customer changes: unsorted, a
        // group would fall into several runs. Being stable, the sort keeps the statement's order
        // inside a group, member by member and each by date and number.
        std::stable_sort(moved.begin(), moved.end(),
                         [&](const QVariantList& a, const QVariantList& b) { return a[rCus].toString() < b[rCus].toString(); });
        for (QVariantList& row : moved) put(std::move(row));
    }
    // A run stopped after its first rows writes no subtotal of the customer it stopped in.
    if (pages && !stopped) closeRun();
    report.first();
    report.enableControls();
}

// Lets the database add up the amounts by key, then merges members into their group's customer,
// drops empty groups, sorts by AMTN and writes the rows and the graph. The names are read after
// the sums and looked up by code.
void FaxReport::makeSummary(const Sql& where, const QStringList& members, const QStringList& parents) {
    const FaxConditions& c = conditions;
    const Dialect d = ctx_.dialect();
    MMemTable& report = frame_.mainTable();
    const SummaryType& t = kSummaryTypes[qBound(0, c.type, 3)];
    QString keys = QLatin1String(t.key);
    // The same text serves SELECT, GROUP BY and ORDER BY, so the currency has to be added to all
    // three at once here.
    if (c.splitByCurrency) keys += QStringLiteral(", COALESCE(A.CUR_ID, '')");
    // An advice whose amounts are both 0 adds nothing to its group's sums, and a group whose sums
    // are both 0 is left out below: such advices need no test of their own on every row.
    Sql sql(QStringLiteral("SELECT %1, %2 AS AMT, %3 AS AMTN FROM FAX_DATA A WHERE 1 = 1")
                .arg(keys, d.sum(QStringLiteral("A.AMT")), d.sum(QStringLiteral("A.AMTN"))));
    sql.add(where);
    sql.add(QStringLiteral(" GROUP BY %1 ORDER BY %1").arg(keys));

    struct Group {
        // A date-time for the type by date, a trimmed text for the others.
        QVariant key;
        QString curId;
        Decimal amt, amtn;
    };
    QVector<Group> groups;
    const bool mapped = c.type == 0 && c.subCustomers && !members.isEmpty();
    const QHash<QString, QString> parent = mapped ? parentOf(members, parents) : QHash<QString, QString>();
    QHash<QString, int> at;  // a group's customer and currency: its index, when members are merged
    {
        QSqlQuery q = Database::exec(ctx_.orvData(), sql);
        const QString progressText = LoadFormResourceStr(ctx_, QStringLiteral("COMMON"), 10015);
        ProgressPass pass(frame_.progress(), 0, 200);
        // Where the sums begin: behind one key column, or behind two when the currency is a key as
        // well.
        const int s = c.splitByCurrency ? 2 : 1;
        while (q.next()) {
            Group g;
            // The date keeps its own type, since it is written to a date field and formatted from
            // it below.
            g.key = c.type == 1 ? q.value(0) : QVariant(q.value(0).toString().trimmed());
            if (c.splitByCurrency) g.curId = q.value(1).toString().trimmed();
            g.amt = Decimal::fromVariant(q.value(s));
            g.amtn = Decimal::fromVariant(q.value(s + 1));
            if (!pass.step(progressText + g.key.toString())) break;
            if (mapped) {
                // A member's sums go to its group's customer.
                const QString cus = parent.value(g.key.toString(), g.key.toString());
                g.key = cus;
                // The separator keeps different pairs apart: "AB" with "C" and "A" with "BC" would
                // otherwise give the same key. When the currency is not split, curId is empty and
                // the customer alone decides.
                const QString k = cus + u'\x1f' + g.curId;
                if (at.contains(k)) {
                    // Members M1 with 100 and M2 with 50 under customer P end as one group P with
                    // 150; the later one adds to the entry and is not appended itself.
                    Group& into = groups[at.value(k)];
                    into.amt = into.amt + g.amt;
                    into.amtn = into.amtn + g.amtn;
                    continue;
                }
                // The size before the append below is the index the group is about to get.
                at.insert(k, int(groups.size()));
            }
            groups << g;
        }
    }
    // Done after the merging, so members whose sums cancel out, such as 50 and -50, leave no empty
    // row for their customer.
    groups.erase(std::remove_if(groups.begin(), groups.end(), [](const Group& g) { return g.amt.isZero() && g.amtn.isZero(); }),
                 groups.end());
    // Largest local amount first; groups with equal amounts keep the order in which they were
    // built.
    std::stable_sort(groups.begin(), groups.end(), [](const Group& a, const Group& b) { return a.amtn > b.amtn; });

    // Stays empty for the type by date, which has no name column.
    QHash<QString, QString> names;
    if (c.type == 0) names = MasterNames(ctx_, QStringLiteral("CUST"), QStringLiteral("CUS_NO"));
    else if (c.type == 2) names = MasterNames(ctx_, QStringLiteral("INDX"), QStringLiteral("IDX_NO"), false);
    else if (c.type == 3) names = MasterNames(ctx_, QStringLiteral("BACC"), QStringLiteral("BACC_NO"), false);
    const QHash<QString, QString> currencies =
        c.splitByCurrency ? MasterNames(ctx_, QStringLiteral("CUR_ID"), QStringLiteral("CUR_ID"), false) : QHash<QString, QString>();

    const auto out = [&](const char* f) { return report.fieldIndex(QLatin1String(f)); };
    const int width = int(report.fieldDefs().size());
    // -1 marks a type without a name field and is tested before it is used as an index.
    const int rKey = out(t.field), rName = *t.nameField ? out(t.nameField) : -1, rCurId = out("CUR_ID"),
              rCur = out("CUR_NAME"), rAmt = out("AMT"), rAmtn = out("AMTN");
    MMemTable& graph = frame_.graphTable();
    QSet<QString> charted;
    report.disableControls();
    for (const Group& g : groups) {
        QVariantList row(width);
        row[rKey] = g.key;
        // The label for the graph: a date as formatted text, otherwise the code, which the name
        // replaces below when the type has one.
        QString shown = c.type == 1 ? R_ChinaToTWData(ctx_, g.key.toDateTime().date()) : g.key.toString();
        if (rName >= 0) {
            row[rName] = names.value(g.key.toString());
            shown = row[rName].toString();
        }
        if (c.splitByCurrency) {
            row[rCurId] = g.curId;
            row[rCur] = currencies.value(g.curId);
        }
        row[rAmt] = dec(g.amt);
        row[rAmtn] = dec(g.amtn);
        report.appendRow(std::move(row));
        // The graph's keys are unique: a second currency of a key is told by its code, a name
        // that two keys share by the key.
        if (!graph.isOpen()) continue;
        QString label = shown;
        // If C1 and C2 are both named "Star", the first is charted as "Star" and the second as "C2
        // Star". The currency is part of the test, so the same name in two currencies keeps its
        // label.
        if (charted.contains(label + u'\x1f' + g.curId)) label = g.key.toString() + u' ' + shown;
        charted.insert(label + u'\x1f' + g.curId);
        // In the order of defineGraphTable: the label in ITEM, the currency code in NULL, the
        // local amount in AMOUNT.
        graph.appendRow(QVariantList{label, c.splitByCurrency ? QVariant(g.curId) : QVariant(), dec(g.amtn)});
    }
    report.first();
    report.enableControls();
}

}  // namespace qen
