/*
 * Splits the open receivable or payable items of each party into age buckets counted from a base
 * date, and fills a result table and a graph table with the sums. Settings text or the condition
 * dialog sets the shared conditions; makeTable() turns them into SQL, folds the rows into groups
 * and writes them out. The columns depend on the number of intervals, so show() has to build the
 * tables before a run, and again when that number changes. The count and the list of day lengths
 * must agree, because the columns come from the first and the buckets from the second.
 */
#include "statistics/Ageing.h"

#include <QAtomicInt>
#include <QDateTime>
#include <map>

#include "BatchLookup.h"
#include "Calendar.h"
#include "ChineseConv.h"
#include "Database.h"
#include "Language.h"
#include "Prompt.h"
#include "SqlDataSets.h"
#include "common/BillChecks.h"
#include "common/ConditionBuilders.h"
#include "common/ConditionLists.h"
#include "common/Formats.h"
#include "common/Lookups.h"
#include "common/ReportLookups.h"
#include "common/SharedTables.h"
#include "earlier/AreaAgeing.h"
#include "statistics/ClearedItem.h"

namespace qen {

// ---------------------------------------------------------------- buckets and checks

QVector<AgeingBucket> AgeingBuckets(const QList<int>& lengths) {
    // Each bucket starts one day after the previous one ends, so no age falls in two. Lengths
    // 30;30 give 0 to 30, 31 to 60 and an open bucket from 61. The first length is itself the
    // upper bound, which is why that bucket starts at 0 and spans 31 days. A later length of 0
    // gives an empty bucket (lo above hi) that still keeps its column.
    QVector<AgeingBucket> out;
    int hi = -1;
    for (int i = 0; i < lengths.size(); ++i) {
        AgeingBucket b;
        b.lo = hi + 1;
        hi = i == 0 ? lengths[0] : hi + lengths[i];
        b.hi = hi;
        out << b;
    }
    // The last bucket has no upper bound, so there is one bucket more than there are lengths; with
    // no lengths at all it is the sole one and starts at 0.
    AgeingBucket last;
    last.lo = hi + 1;
    out << last;
    return out;
}

// Gives the index of the first bucket that holds the age, or -1 when none does.
int BucketOf(const QVector<AgeingBucket>& buckets, int age) {
    for (int i = 0; i < buckets.size(); ++i)
        if (buckets[i].holds(age)) return i;
    return -1;
}

namespace {
// Shared by the dialog check and returnUser(), so that a count which passes the one is kept by the
// other.
constexpr int kMaxIntervals = 12;

// Spaces around the number are accepted. Blank text, a fraction such as 3.5 or a number too large
// for int gives no value, while a signed number is read, so callers test the range themselves.
std::optional<int> wholeNumber(const QString& text) {
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    return ok ? std::optional<int>(v) : std::nullopt;
}
}  // namespace

// Message 0 means accepted. Blank passes because returnUser() puts 4 in its place.
AgeingCheck CheckIntervalCount(const QString& countText) {
    if (countText.trimmed().isEmpty()) return {};
    const auto n = wholeNumber(countText);
    if (!n || *n < 1 || *n > kMaxIntervals) return {19001, 0};
    return {};
}

// Blank passes because returnUser() fills in the default lengths. The position reported with 19002
// counts from 1: in "30;x;30" it is 2. An ending semicolon leaves an empty last item, which is
// refused as well.
AgeingCheck CheckIntervalDays(const QString& daysText, const QString& countText) {
    if (daysText.trimmed().isEmpty()) return {};
    const QStringList items = daysText.split(u';');
    for (int i = 0; i < items.size(); ++i) {
        const auto d = wholeNumber(items[i]);
        // A negative length would make buckets overlap and count an item twice.
        if (!d || *d < 0) return {19002, i + 1};
    }
    // A blank count stands for 4, the value returnUser() will give it, so the lengths are measured
    // against the count that will really apply.
    const auto n = wholeNumber(countText.trimmed().isEmpty() ? QStringLiteral("4") : countText);
    if (!n || items.size() != *n) return {19003, 0};
    return {};
}

// A count of 3 gives "30;30;30".
QString AgeingConditions::defaultDays(int count) {
    QStringList d;
    for (int i = 0; i < count; ++i) d << QStringLiteral("30");
    return d.join(u';');
}

// A part that is not a number becomes 0 here without notice; the refusal has to happen earlier, in
// CheckIntervalDays().
QList<int> AgeingConditions::lengths() const {
    QList<int> out;
    for (const QString& s : days.split(u';')) out << s.trimmed().toInt();
    return out;
}

// The position of a field is its meaning: ReadAgeingSettings() reads by index, so a new field
// cannot be put in between without breaking saved texts. The cut-off date stands last because the
// reader joins everything from index 8 on, which lets its text contain commas.
QString AgeingSettingsText(const AgeingConditions& c) {
    return QStringList{QString::number(c.type),   c.departments.trimmed(),
                       QString::number(c.departmentMode), QString::number(c.overdue),
                       QString::number(c.count),  c.days.trimmed(),
                       c.includeSubordinates ? QStringLiteral("1") : QStringLiteral("0"),
                       c.currency.trimmed(),      c.cutOff.trimmed()}
        .join(u',');
}

// The type comes from the argument; the saved one at index 0 is not read. The settings are first
// put back to their defaults, so nothing of an earlier setting survives a short text. The party
// range, the code lists and the base date are not touched.
void ReadAgeingSettings(const QString& text, int type, AgeingConditions& c) {
    const AgeingConditions defaults;
    c.type = type;
    c.departments = defaults.departments;
    c.departmentMode = defaults.departmentMode;
    c.overdue = defaults.overdue;
    c.count = defaults.count;
    c.days = defaults.days;
    c.includeSubordinates = defaults.includeSubordinates;
    c.currency.clear();
    c.cutOff.clear();
    if (!text.contains(u',')) return;
    const QStringList f = text.split(u',');
    // A missing field reads as empty. With a text that has a comma, that means department mode 1,
    // the overdue choice off and subordinates off.
    const auto at = [&](int i) { return i < f.size() ? f[i].trimmed() : QString(); };
    c.departments = at(1).isEmpty() ? defaults.departments : at(1);
    c.departmentMode = at(2) == u"0" ? 0 : 1;
    c.overdue = at(3) == u"1" ? 1 : 0;
    c.includeSubordinates = at(6) == u"1";
    c.currency = at(7);
    c.cutOff = f.size() > 8 ? QStringList(f.mid(8)).join(u',').trimmed() : QString();
    // A count and lengths that do not agree (or do not pass the dialog's check) fall back together.
    const QString n = at(4), days = at(5);
    // "3" with "30;60;90" is taken over. "3" with "30;60" leaves both defaults standing, since
    // taking just one of them would make the table's columns and the buckets differ in number.
    if (!n.isEmpty() && !days.isEmpty() && CheckIntervalCount(n).message == 0 && CheckIntervalDays(days, n).message == 0) {
        c.count = n.toInt();
        c.days = days;
    }
}

// ---------------------------------------------------------------- the window's logic

namespace {
// The order is tied to the text resources: the field at index i takes its caption from 10050 + i,
// so AMTN at index 5 gets 10055. Inserting or moving a name shifts the captions of those after it.
// CUS_ENG_NAME, the last one, has a number of its own.
const char* const kFixedFields[] = {"SAL_NO", "SAL_NAME", "CUS_NO",  "CUS_SNM", "CUS_NAME", "AMTN",
                                    "AMTN_SUM", "CUR_ID", "AMT",   "AMT_SUM", "PAYMODE",  "CUS_ENG_NAME"};
QString amtn(int i) { return QStringLiteral("AMTN%1").arg(i); }
QString amt(int i) { return QStringLiteral("AMT%1").arg(i); }
QVariant dec(const Decimal& d) { return QVariant::fromValue(d); }
}  // namespace

AgeingReport::AgeingReport(CompanyContext& ctx, Side side, QObject* parent)
    : FrameReport(ctx, side == Side::Receivable ? "QENAI" : "QENBI", parent), side_(side) {
    frame_.ReportTypeID = 10010;
    frame_.ReportTypeCount = 2;
    frame_.F2LabelsID = 10021;
    frame_.UseGrphTable = true;
    // The entries stand in pairs of a code field and a name field, one pair for the salesman and
    // one for the party.
    frame_.F12SwitchTable = {QStringLiteral("SAL_NO;SAL_NAME"), QStringLiteral("CUS_NO;CUS_SNM")};
    const QString son = side == Side::Receivable ? QStringLiteral("6.含下屬客戶") : QStringLiteral("6.含下屬廠商");
    frame_.F2LabelToolFunctionID = {
        QStringLiteral("1.部門代號,Tedit,BTNDEP,ED_DEP"),       QStringLiteral("2.部門列示,TComboBox,COMBODEP"),
        QStringLiteral("3.推算方式,TComboBox,COMBOYJ"),         QStringLiteral("4.間隔數目,Tedit,BtnNum,ED_NUM"),
        QStringLiteral("5.間隔天數(分號隔開),Tedit,BtnDays,ED_DAYS"), son + QStringLiteral(",TCheckBox,INCLUDESON"),
        QStringLiteral("7.幣別,Tedit,CurIDQWin,CURID_EDIT"),    QStringLiteral("8.截止日期,MDateEdit,ED_DATE")};
    // The result is kept because it decides later whether the area fields are added and which key
    // and sum lists the layout uses.
    areaType_ = earlier::OfferAreaType(frame_);
}

AgeingReport::~AgeingReport() = default;

QString AgeingReport::rightsCode() const { return side_ == Side::Receivable ? QStringLiteral("UAJ") : QStringLiteral("UBJ"); }

// The order matters: layoutType() names the bucket columns, which defineResultFields() must have
// created for the current count.
void AgeingReport::show() {
    defineResultFields();
    defineGraphTable();
    layoutType();
}

// Builds the result table anew, which drops its rows. The fixed fields come first, then a pair
// AMTNi and AMTi for each bucket; makeTable() fills them by these names.
void AgeingReport::defineResultFields() {
    MMemTable& t = frame_.mainTable();
    t.close();
    t.clearFields();
    for (int i = 0; i < int(std::size(kFixedFields)); ++i) {
        FieldDef f;
        f.name = QLatin1String(kFixedFields[i]);
        f.displayLabel = text(f.name == u"CUS_ENG_NAME" ? 10074 : 10050 + i);
        if (f.name == u"AMTN") f.displayLabel = unagedCaption();
        if (f.name == u"AMT") f.displayLabel = text(conditions.overdue ? 10083 : 10058);
        // The prefix also covers AMTN, AMTN_SUM and AMT_SUM, so a new text field must not begin
        // with AMT.
        const bool money = f.name.startsWith(u"AMT");
        f.type = money ? FieldType::Decimal : FieldType::String;
        f.size = f.name == u"CUR_ID" ? 4 : 60;
        f.displayWidth = money ? 14 : f.name == u"CUR_ID" ? 4 : f.name.endsWith(u"NAME") || f.name == u"PAYMODE" ? 20 : 12;
        if (money) f.displayFormat = QStringLiteral(",0.00");
        t.addField(f);
    }
    if (areaType_) earlier::AddAreaFields(ctx_, t);
    const QStringList caps = bucketCaptions(), twins = bucketCaptions(true);
    // The loop includes the count itself, for the open last bucket: 4 intervals give AMTN0 to
    // AMTN4 and AMT0 to AMT4.
    for (int i = 0; i <= conditions.count; ++i)
        for (const QString& name : {amtn(i), amt(i)}) {
            FieldDef f;
            f.name = name;
            f.type = FieldType::Decimal;
            f.displayWidth = 14;
            f.displayFormat = QStringLiteral(",0.00");
            f.displayLabel = (name == amtn(i) ? caps : twins).value(i);
            t.addField(f);
        }
    t.open();
    // Remembers the count the columns were made for. A value of 0 or more also tells selectType(),
    // loadUserData() and returnUser() that the table exists and may be laid out.
    builtCount_ = conditions.count;
    frame_.TableDefined = true;
    frame_.NeedRebuild = true;
}

void AgeingReport::defineGraphTable() {
    MMemTable& g = frame_.graphTable();
    g.close();
    g.clearFields();
    FieldDef cat{QStringLiteral("ITEM"), FieldType::String, 30, text(12001)};
    FieldDef none{QStringLiteral("NULL"), FieldType::String, 10};
    FieldDef value{QStringLiteral("AMOUNT"), FieldType::Decimal, 0, text(10075)};
    g.addField(cat);
    g.addField(none);
    g.addField(value);
    g.open();
}

// Gives one caption per bucket, with s as the sum of the lengths so far. Lengths 30;60 give
// "01=>30", "31=>90" and, for the open bucket, "90", each followed by a text that depends on the
// kind of amount. The result has one entry more than there are lengths, in bucket order.
QStringList AgeingReport::bucketCaptions(bool billCurrency) const {
    const QList<int> d = conditions.lengths();
    QStringList out;
    int s = 0;
    for (int i = 0; i < d.size(); ++i) {
        out << (i == 0 ? QStringLiteral("01=>%1").arg(d[0]) : QStringLiteral("%1=>%2").arg(s + 1).arg(s + d[i])) +
                   text(billCurrency ? 10080 : 10070);
        s += d[i];
    }
    out << QString::number(s) + text(billCurrency ? (conditions.overdue ? 10082 : 10081) : (conditions.overdue ? 10072 : 10071));
    return out;
}

QString AgeingReport::unagedCaption() const { return text(conditions.overdue ? 10073 : 10055); }
QString AgeingReport::sideLabel() const { return text(conditions.overdue ? 10004 : 10003); }

// Sets columns, keys and sums for the current type without touching the fields or the rows, so it
// can run again on each choice of type. The bill-currency columns AMTi are summed but not put in
// the column order of types 0 and 1.
void AgeingReport::layoutType() {
    QStringList cols = conditions.type == 0
                           ? QStringList{QStringLiteral("CUS_SNM"), QStringLiteral("CUR_ID"), QStringLiteral("PAYMODE"),
                                         QStringLiteral("AMTN_SUM")}
                           : QStringList{QStringLiteral("SAL_NAME"), QStringLiteral("CUS_SNM"), QStringLiteral("PAYMODE"),
                                         QStringLiteral("AMTN_SUM")};
    QStringList sums{QStringLiteral("AMTN"), QStringLiteral("AMT"), QStringLiteral("AMTN_SUM"), QStringLiteral("AMT_SUM")};
    for (int i = 0; i <= conditions.count; ++i) {
        cols << amtn(i);
        sums << amtn(i) << amt(i);
    }
    cols << QStringLiteral("AMTN");
    if (conditions.type == earlier::kAgeingAreaType) cols = earlier::AgeingAreaColumns(conditions.count + 1);
    frame_.setColumnOrder(cols);
    if (areaType_) {
        // The earlier edition sums in both lists whatever the type.
        frame_.setKeyColumns(conditions.type == 0   ? QStringList{QStringLiteral("CUS_NO"), QStringLiteral("CUS_SNM")}
                             : conditions.type == 1 ? QStringList{QStringLiteral("SAL_NO"), QStringLiteral("SAL_NAME"), QStringLiteral("CUS_SNM")}
                                                    : earlier::AgeingAreaKeys());
        earlier::SetAgeingSumLists(frame_, conditions.count + 1);
    } else if (conditions.type == 0) {
        // Type 0 has its sums in list 2 and type 1 in list 1. The other list is set to empty on
        // purpose, or the sums of the previously chosen type would remain in it.
        frame_.setKeyColumns({QStringLiteral("CUS_NO"), QStringLiteral("CUS_SNM")});
        frame_.setSumColumns(1, {});
        frame_.setSumColumns(2, sums);
    } else {
        frame_.setKeyColumns({QStringLiteral("SAL_NO"), QStringLiteral("SAL_NAME"), QStringLiteral("CUS_SNM")});
        frame_.setSumColumns(2, {});
        frame_.setSumColumns(1, sums);
    }
    if (onLayoutChanged) onLayoutChanged();
}

// Choosing the same type again asks for no new run but still renews the layout. Before the first
// show() there are no columns to arrange, so the type is just noted.
void AgeingReport::selectType(int type) {
    if (type != conditions.type) frame_.NeedRebuild = true;
    conditions.type = type;
    if (builtCount_ >= 0) layoutType();
}

// Another interval count needs another set of bucket columns, hence the full rebuild. Before the
// first show() the loaded conditions simply wait for it.
void AgeingReport::loadUserData(const QString& text, int type) {
    ReadAgeingSettings(text, type, conditions);
    if (builtCount_ >= 0 && builtCount_ != conditions.count) show();
}

// The adjusted departments are also written back to the conditions, so the saved text and the live
// conditions agree.
void AgeingReport::saveUserData(QString& text) {
    conditions.departments = DepartmentsForMode(conditions.departments, conditions.departmentMode);
    text = AgeingSettingsText(conditions);
}

// ---------------------------------------------------------------- condition dialog

void AgeingReport::initValue(DialogControl& c, const QString& name) {
    // The department controls are handled by the shared helper, which returns true when the
    // control was one of them.
    if (InitDepartmentControl(frame_, c, conditions.departments, conditions.departmentMode)) return;
    if (c.is(QStringLiteral("COMBOYJ"))) {
        c.items = {text(10036), text(10037)};
        c.itemIndex = conditions.overdue;
        // The values shown at the start are remembered here and below, so that returnUser() can
        // tell at the end whether captions or columns have changed.
        overdueBefore_ = conditions.overdue;
    } else if (c.is(QStringLiteral("ED_NUM"))) {
        c.text = QString::number(conditions.count);
        countBefore_ = conditions.count;
    } else if (c.is(QStringLiteral("ED_DAYS"))) {
        c.text = conditions.days;
        daysBefore_ = conditions.days;
    } else if (c.is(QStringLiteral("INCLUDESON"))) {
        c.checked = conditions.includeSubordinates;
    } else if (c.is(QStringLiteral("CURID_EDIT"))) {
        c.text = conditions.currency;
    } else if (c.is(QStringLiteral("ED_DATE"))) {
        c.text = conditions.cutOff;
    }
}

// Checks the texts standing in the dialog, not the conditions, because returnUser() has not yet
// taken them over. The lengths are therefore compared with the count as typed, and a missing count
// control is treated like a blank one.
void AgeingReport::checkControl(const QString& name, bool& refuse) {
    const DialogControl* num = frame_.dialogControl(QStringLiteral("ED_NUM"));
    AgeingCheck check;
    if (name.compare(QLatin1String("ED_NUM"), Qt::CaseInsensitive) == 0 && num) {
        check = CheckIntervalCount(num->text);
    } else if (name.compare(QLatin1String("ED_DAYS"), Qt::CaseInsensitive) == 0) {
        const DialogControl* days = frame_.dialogControl(QStringLiteral("ED_DAYS"));
        if (days) check = CheckIntervalDays(days->text, num ? num->text : QString());
    } else if (name.compare(QLatin1String("ED_DATE"), Qt::CaseInsensitive) == 0) {
        const DialogControl* date = frame_.dialogControl(QStringLiteral("ED_DATE"));
        // readDate() has already shown its message when it gives no value, so this branch just
        // refuses and returns. A blank date is a value and passes.
        if (date && !readDate(date->text, 19005)) refuse = true;
        return;
    }
    if (check.message == 0) return;
    refuse = true;
    // Both ageing windows show the receivable window's messages.
    QString msg = LoadFormResourceStr(ctx_, QStringLiteral("QENAI"), check.message);
    // This message alone has a place for the position of the wrong length.
    if (check.message == 19002) msg = msg.arg(check.position);
    MessageDlg(msg, MsgDlgType::Information, mbOK);
}

void AgeingReport::returnUser(DialogControl& c, const QString& name) {
    if (ReturnDepartmentControl(c, conditions.departments, conditions.departmentMode)) {
        // ED_DEP or COMBODEP
    } else if (c.is(QStringLiteral("COMBOYJ"))) {
        conditions.overdue = c.itemIndex == 1 ? 1 : 0;
    } else if (c.is(QStringLiteral("ED_NUM"))) {
        // The count has to be returned before the lengths, since blank lengths are filled for
        // conditions.count: a count of 3 with blank lengths gives "30;30;30". A blank or unusable
        // count becomes 4.
        const auto n = wholeNumber(c.text);
        conditions.count = n && *n >= 1 && *n <= kMaxIntervals ? *n : 4;
    } else if (c.is(QStringLiteral("ED_DAYS"))) {
        // Blank: thirty days for each of the N intervals.
        conditions.days = c.text.trimmed().isEmpty() ? AgeingConditions::defaultDays(conditions.count) : c.text.trimmed();
    } else if (c.is(QStringLiteral("INCLUDESON"))) {
        conditions.includeSubordinates = c.checked;
    } else if (c.is(QStringLiteral("CURID_EDIT"))) {
        conditions.currency = c.text.trimmed();
    } else if (c.is(QStringLiteral("ED_DATE"))) {
        conditions.cutOff = IsBlankDateText(c.text) ? QString() : c.text.trimmed();
    }
    // The rebuild waits for the last control, when all conditions are in place. Rebuilding after
    // the count alone would pair the new columns with the old lengths.
    if (&c != &frame_.dialogControls().last() || builtCount_ < 0) return;
    // New lengths with the same count still need a rebuild, because the bucket captions contain
    // the days.
    if (conditions.count != builtCount_ || conditions.days != daysBefore_ || conditions.count != countBefore_) {
        show();
    } else if (conditions.overdue != overdueBefore_) {
        show();  // captions of the unaged and the last bucket
    }
}

// ---------------------------------------------------------------- the run

namespace {

struct Group {
    // In the area type sal holds the area code, and in type 0 it stays empty; cur is filled in
    // type 0 alone.
    QString sal, cus, cur;
    Decimal amtn, amt;
    // Tells a bill-currency amount of zero from none at all: the second is left unset in the
    // result row. hasBa does the same for each bucket.
    bool hasAmt = false;
    QVector<Decimal> bn, ba;
    QVector<bool> hasBa;
};

// The temporary table of one run, dropped when the run ends however it ends.
class RunTable {
public:
    RunTable(QSqlDatabase db, const QString& name) : db_(db), name_(name) {}
    // A destructor must not let an exception out, least of all while another one is unwinding the
    // run, so a failed drop is swallowed.
    ~RunTable() {
        try {
            Database::exec(db_, Sql(Database::dialectOf(db_).dropTempTableIfExists(name_)));
        } catch (const std::exception&) {
            // The table goes with the connection.
        }
    }

private:
    QSqlDatabase db_;
    QString name_;
};

// Counts the runs of the whole process, so that two runs get different table names. It is atomic,
// so this holds across threads too.
QAtomicInt g_runTables;

}  // namespace

// A date mask without digits, such as "  /  /  ", counts as blank, because separators and spaces
// are neither letters nor numbers.
bool IsBlankDateText(const QString& text) {
    for (QChar ch : text)
        if (ch.isLetterOrNumber()) return false;
    return true;
}

// There are three outcomes: a valid date, an invalid QDate for blank text, and no value for
// unreadable text after the message was shown. Callers must test the optional first and then
// isValid(), since blank is a permitted answer.
std::optional<QDate> AgeingReport::readDate(const QString& text, int message) const {
    if (IsBlankDateText(text)) return QDate();
    const QDate d = R_TWtoChina(ctx_, text.trimmed());
    if (d.isValid()) return d;
    // Both windows show the receivable window's messages.
    MessageDlg(LoadFormResourceStr(ctx_, QStringLiteral("QENAI"), message).arg(text.trimmed()), MsgDlgType::Information, mbOK);
    return std::nullopt;
}

// Runs in three steps: sum the clearings per item into a temporary table, sum items and clearings
// per group and bucket in one statement, then fold the rows and write the result and graph tables.
// The bucket columns must already exist for the current count.
void AgeingReport::makeTable() {
    QSqlDatabase db = ctx_.orvData();
    const Dialect d = ctx_.dialect();
    MMemTable& report = frame_.mainTable();
    MMemTable& graph = frame_.graphTable();
    AgeingConditions& c = conditions;
    // A date that cannot be read is refused: neither today nor "no cut-off" stands in for it.
    const std::optional<QDate> readCutOff = readDate(c.cutOff, 19005);
    if (!readCutOff) Abort();
    const QDate cutOff = *readCutOff;
    // A blank text leaves c.baseDate as it is; today comes in further down if that is not valid
    // either.
    if (!IsBlankDateText(c.baseDateText)) {
        const std::optional<QDate> typed = readDate(c.baseDateText, 19004);
        if (!typed) Abort();
        c.baseDate = *typed;
    }
    // The tables are emptied after both dates have been read, so a refused date leaves the
    // previous result standing.
    graph.emptyTable();
    report.emptyTable();

    // A range typed backwards is turned round, compared byte by byte in UTF-8: C9 to C1 becomes C1
    // to C9. An empty upper code sorts before any other and would always cause a swap, so it is
    // left alone.
    if (QByteArray(c.customerFrom.toUtf8()) > QByteArray(c.customerTo.toUtf8()) && !c.customerTo.isEmpty())
        std::swap(c.customerFrom, c.customerTo);
    if (!c.baseDate.isValid()) c.baseDate = QDate::currentDate();
    // Called after the range and the base date are settled, so a listener sees the values the run
    // will use.
    if (onConditionsChanged) onConditionsChanged();
    const QDate base = c.baseDate;
    // Days are bound as midnight. Upper limits are therefore written as "before the next day",
    // which keeps a row that carries a time of day on the last day itself.
    const auto at = [](const QDate& day) { return QVariant(QDateTime(day, QTime(0, 0))); };
    const QString sideText = QString::number(int(side_));
    const QString other = side_ == Side::Receivable ? QStringLiteral("2") : QStringLiteral("1");
    const QVector<AgeingBucket> buckets = AgeingBuckets(c.lengths());
    const int nb = int(buckets.size());

    QStringList members, parents;
    // Amounts are moved to the parent in type 0 alone. The member list is still filled for the
    // other types, where it serves the range condition.
    const bool rollUp = c.type == 0 && c.includeSubordinates;
    if (c.includeSubordinates) ListCustomerGroupMembers(ctx_, members, parents, c.customerFrom, c.customerTo);

    // 1. What the write-off lines cleared of each item of the side, up to the cut-off date.
    const QString cleared = QStringLiteral("QAGE_CLS%1").arg(g_runTables.fetchAndAddRelaxed(1) + 1);
    // A table of this name left on the connection would make the creation fail.
    Database::exec(db, Sql(d.dropTempTableIfExists(cleared)));
    // SQLite joins through the key; PostgreSQL hashes the table and needs only its statistics.
    const bool sqlite = d.engine() == Engine::SQLite;
    Database::exec(db, Sql(d.createTempTable(cleared) +
                           QStringLiteral(" (OPN_ID VARCHAR(1) NOT NULL, ARP_NO VARCHAR(10) NOT NULL, "
                                          "AMTN_CLS NUMERIC(28,8), AMT_CLS NUMERIC(28,8)%1)")
                               .arg(sqlite ? QStringLiteral(", PRIMARY KEY (OPN_ID, ARP_NO)") : QString())));
    // Needs a name, since an unnamed object would drop the table at once. It is declared before
    // the query that reads the table and is thus destroyed after it.
    RunTable dropAtEnd(db, cleared);
    {
        Sql lines;
        const auto part = [&](const QString& select, const QString& sideField, const QString& side, const QString& dateField) {
            // UNION ALL keeps equal lines; a plain UNION would merge two clearings of the same
            // amount on one item into one.
            if (!lines.text.isEmpty()) lines.add(QStringLiteral(" UNION ALL "));
            lines.add(select + QStringLiteral(" WHERE T.%1 = ? AND T.ARP_NO IS NOT NULL").arg(sideField), {side});
            // Clearings on the cut-off day itself still count, as do the items further down, so
            // both sides of the balance stop at the same moment.
            if (cutOff.isValid()) lines.add(QStringLiteral(" AND T.%1 < ?").arg(dateField), {at(cutOff.addDays(1))});
        };
        const auto from = [&](const QString& table, const QString& lineFlag) {
            const ClearedItem item = ClearedItemOf(QStringLiteral("T.") + lineFlag, u'\'' + sideText + u'\'', QStringLiteral("T.ARP_NO"),
                                                   QStringLiteral("OI"));
            // Ends before the WHERE, which part() adds, so that the join of the cleared item can
            // follow the table.
            return QStringLiteral("SELECT %1 AS OPN_ID, T.ARP_NO, T.AMTN_CLS, T.AMT_CLS FROM %2 T").arg(item.flag, table) + item.join;
        };
        // The clearings come from three tables. The first and the third are selected by the side
        // of this window, TF_QEN2 by the opposite side; the date and side fields differ as well.
        part(from(QStringLiteral("TC_QEN"), QStringLiteral("ARP_OPN_ID")), QStringLiteral("RP_ID"), sideText, QStringLiteral("RP_DD"));
        part(from(QStringLiteral("TF_QEN2"), QStringLiteral("OPN_ID")), QStringLiteral("RP_ID"), other, QStringLiteral("RP_DD"));
        part(from(QStringLiteral("TF_CLS"), QStringLiteral("ARP_OPN_ID")), QStringLiteral("ARP_ID"), sideText, QStringLiteral("CLS_DD"));
        // Grouping leaves one row per OPN_ID and ARP_NO. The join to the items depends on it: with
        // two rows for an item its own amount would be added twice.
        Sql insert(QStringLiteral("INSERT INTO %1 (OPN_ID, ARP_NO, AMTN_CLS, AMT_CLS) SELECT L.OPN_ID, L.ARP_NO, %2, %3 FROM (")
                       .arg(cleared, d.sum(QStringLiteral("L.AMTN_CLS")), d.sum(QStringLiteral("L.AMT_CLS"))));
        insert.add(lines).add(QStringLiteral(") L GROUP BY L.OPN_ID, L.ARP_NO"));
        Database::exec(db, insert);
        // Comes after the insert, because statistics taken from the empty table would mislead the
        // planner.
        if (!sqlite) Database::exec(db, Sql(QStringLiteral("ANALYZE ") + cleared));
    }
    if (frame_.progress().cancelled()) Abort();

    // 2. The amounts of each group, unaged and per bucket, with what was cleared of them.
    // The area type groups by the party's area (CUS_ARE) as the salesman type does by SAL_NO.
    const bool byArea = c.type == earlier::kAgeingAreaType;
    // The two leading columns are read by position when the rows are folded, and they must be the
    // same as those in GROUP BY.
    Sql sql(c.type == 0 ? QStringLiteral("SELECT A.CUS_NO, A.CUR_ID")
            : byArea    ? QStringLiteral("SELECT U.CUS_ARE, A.CUS_NO")
                        : QStringLiteral("SELECT A.SAL_NO, A.CUS_NO"));
    // Bill-currency amounts count only where the item names a currency. The CASE has no ELSE, so
    // other items give NULL, which a sum skips.
    const QString hasCur = QStringLiteral(" AND A.CUR_ID <> ''");
    // Adds four columns for one condition: N and NC for the local amount and what was cleared of
    // it, A and AC for the same in bill currency. Suffix 0 gives N0, NC0, A0 and AC0. The
    // condition's text appears in all four, so its values are appended four times, in the order of
    // the placeholders.
    const auto sums = [&](const Sql& cond, const QString& as) {
        for (const auto& [value, name] : {std::pair{QStringLiteral("A.AMTN"), QStringLiteral("N")},
                                          std::pair{QStringLiteral("K.AMTN_CLS"), QStringLiteral("NC")}}) {
            sql.add(QStringLiteral(", %1 AS %2%3").arg(d.sum(QStringLiteral("CASE WHEN ") + cond.text + QStringLiteral(" THEN ") + value + QStringLiteral(" END")), name, as));
            sql.values += cond.values;
        }
        for (const auto& [value, name] : {std::pair{QStringLiteral("A.AMT"), QStringLiteral("A")},
                                          std::pair{QStringLiteral("K.AMT_CLS"), QStringLiteral("AC")}}) {
            sql.add(QStringLiteral(", %1 AS %2%3").arg(d.sum(QStringLiteral("CASE WHEN ") + cond.text + hasCur + QStringLiteral(" THEN ") + value + QStringLiteral(" END")), name, as));
            sql.values += cond.values;
        }
    };
    // Undated items are never aged: they stay with the unaged amount whichever side is aged.
    if (c.overdue == 0) {
        sums(Sql(QStringLiteral("(A.PAY_DD < ? OR A.PAY_DD IS NULL)"), {at(base)}), QStringLiteral("U"));
        // An age is the number of days from the base date to PAY_DD. The bucket 31 to 60 takes
        // dates from base + 31 up to, but not including, base + 61; the open bucket has no upper
        // limit.
        for (int i = 0; i < nb; ++i) {
            Sql b(QStringLiteral("(A.PAY_DD >= ?"), {at(base.addDays(buckets[i].lo))});
            if (buckets[i].hi) b.add(QStringLiteral(" AND A.PAY_DD < ?"), {at(base.addDays(*buckets[i].hi + 1))});
            b.add(QStringLiteral(")"));
            sums(b, QString::number(i));
        }
    } else {
        sums(Sql(QStringLiteral("(A.PAY_DD >= ? OR A.PAY_DD IS NULL)"), {at(base)}), QStringLiteral("U"));
        // The bucket 31 to 60 takes dates before base - 30 and from base - 60 on. The extra test
        // against the base date matters for the bucket starting at 0, whose own limit is base + 1:
        // without it an item due on the base date would count there and in the unaged amount.
        for (int i = 0; i < nb; ++i) {
            // Overdue by `age` days: due on base - age.
            Sql b(QStringLiteral("(A.PAY_DD < ? AND A.PAY_DD < ?"), {at(base), at(base.addDays(1 - buckets[i].lo))});
            if (buckets[i].hi) b.add(QStringLiteral(" AND A.PAY_DD >= ?"), {at(base.addDays(-*buckets[i].hi))});
            b.add(QStringLiteral(")"));
            sums(b, QString::number(i));
        }
    }
    // The left join keeps items of which nothing has been cleared. The join to CUST is a left one
    // too, so an item whose party is not found there stays in, under an empty area, unless areas
    // were chosen.
    sql.add(QStringLiteral(" FROM MF_ARP A LEFT JOIN %1 K ON K.OPN_ID = A.OPN_ID AND K.ARP_NO = A.ARP_NO%2 WHERE A.ARP_ID = ?")
                .arg(cleared, byArea ? QStringLiteral(" LEFT JOIN CUST U ON U.CUS_NO = A.CUS_NO") : QString()),
            {sideText});
    if (cutOff.isValid()) sql.add(QStringLiteral(" AND A.BIL_DD < ?"), {at(cutOff.addDays(1))});
    AddRangeCondition(sql, members, QStringLiteral("A.CUS_NO"), c.customerFrom, c.customerTo, c.includeSubordinates);
    if (c.type == 1 && !c.salesmen.trimmed().isEmpty())
        sql.add(AddEqualsAnyCondition(QStringLiteral("A.SAL_NO"), SplitCodeList(c.salesmen)));
    if (byArea && !c.areas.trimmed().isEmpty()) sql.add(AddEqualsAnyCondition(QStringLiteral("U.CUS_ARE"), SplitCodeList(c.areas)));
    if (!c.currency.trimmed().isEmpty()) sql.add(QStringLiteral(" AND A.CUR_ID = ?"), {c.currency.trimmed()});
    sql.add(DepartmentConditionSql(ctx_, QStringLiteral("A.DEP"), c.departments, c.departmentMode));
    sql.add(c.type == 0 ? QStringLiteral(" GROUP BY A.CUS_NO, A.CUR_ID")
            : byArea    ? QStringLiteral(" GROUP BY U.CUS_ARE, A.CUS_NO")
                        : QStringLiteral(" GROUP BY A.SAL_NO, A.CUS_NO"));

    MQuery q(ctx_.orvDataName());
    q.setSql(sql);
    // These names must follow the columns made by sums(): U for the unaged amount and the bucket
    // numbers for the rest.
    QStringList suffixes{QStringLiteral("U")};
    for (int i = 0; i < nb; ++i) suffixes << QString::number(i);
    for (const QString& a : suffixes)
        for (const char* p : {"N", "NC", "A", "AC"}) q.setFieldType(QLatin1String(p) + a, FieldType::Decimal);

    std::map<QString, Group> groups;  // in the order of the codes
    ProgressPass pass(frame_.progress(), 0, 200);
    const QString progressText = LoadFormResourceStr(ctx_, QStringLiteral("COMMON"), 10014);
    const auto dv = [](const DataSet& r, const QString& f) { return Decimal::fromVariant(r.value(f)); };
    q.forEachRow([&](const DataSet& r) {
        QString sal, cus, cur;
        if (c.type == 0) {
            cus = r.value(0).toString();
            cur = r.value(1).toString();
            if (rollUp) {
                // members and parents run in parallel, so the index of a member gives its parent.
                // A party that is not in the list keeps its own code.
                const int m = members.indexOf(cus);
                if (m >= 0) cus = parents[m];
            }
        } else {
            sal = r.value(0).toString();
            cus = r.value(1).toString();
        }
        if (!pass.step(progressText + cus)) Abort();
        // The separator keeps different pairs apart: "A" with "BC" and "AB" with "C" would
        // otherwise share a key. It also sorts before printable characters, so party C1 comes
        // before C10 whatever follows.
        const QString key = (c.type == 0 ? cus + QChar(0x1f) + cur : sal + QChar(0x1f) + cus);
        Group& g = groups[key];
        // The first row of a group sets its codes and sizes its vectors. Later rows with the same
        // key, as when several members roll up into one parent, add to it.
        if (g.bn.isEmpty()) {
            g.sal = sal, g.cus = cus, g.cur = cur;
            g.bn.resize(nb), g.ba.resize(nb), g.hasBa.resize(nb);
        }
        g.amtn += dv(r, "NU") - dv(r, "NCU");
        // A NULL sum means that no item had a bill-currency amount here, so the flag stays off.
        if (!r.value("AU").isNull()) {
            g.amt += dv(r, "AU") - dv(r, "ACU");
            g.hasAmt = true;
        }
        for (int i = 0; i < nb; ++i) {
            const QString s = QString::number(i);
            g.bn[i] += dv(r, "N" + s) - dv(r, "NC" + s);
            if (!r.value("A" + s).isNull()) {
                g.ba[i] += dv(r, "A" + s) - dv(r, "AC" + s);
                g.hasBa[i] = true;
            }
        }
    });

    // 3. The rows: groups whose local amounts add up to something, with their names.
    QStringList customers, salesmen, areas;
    for (const auto& [key, g] : groups) {
        // The codes are gathered first, so the names can be fetched by list and not row by row. In
        // type 0 a party is listed once for each of its currencies.
        customers << g.cus;
        if (!g.sal.isEmpty()) (byArea ? areas : salesmen) << g.sal;
    }
    // The names are read back by position, n[0] to n[6], so this order must match the uses below.
    BatchLookup cust(db, QStringLiteral("CUST"), QStringLiteral("CUS_NO"),
                     {QStringLiteral("SNM"), QStringLiteral("NAME"), QStringLiteral("NM_ENG"), QStringLiteral("CLS_MTH"),
                      QStringLiteral("CLS_DD"), QStringLiteral("MM_END"), QStringLiteral("CHK_DD")});
    const QHash<QString, QVariantList> names = cust.fetch(customers);
    BatchLookup salm(db, QStringLiteral("SALM"), QStringLiteral("SAL_NO"), {QStringLiteral("NAME")});
    const QHash<QString, QString> salNames = salm.fetchText(salesmen);
    BatchLookup area(db, QStringLiteral("AREA"), QStringLiteral("AREA_NO"), {QStringLiteral("NAME")});
    const QHash<QString, QString> areaNames = byArea ? area.fetchText(areas) : QHash<QString, QString>();

    // Entry 0 is the unaged amount and entry i + 1 is bucket i, the order in which the graph rows
    // are written.
    QVector<Decimal> totals(nb + 1);
    report.disableControls();
    for (const auto& [key, g] : groups) {
        Decimal s = g.amtn, sa = g.hasAmt ? g.amt : Decimal();
        for (int i = 0; i < nb; ++i) {
            s += g.bn[i];
            if (g.hasBa[i]) sa += g.ba[i];
        }
        // The test is on the sum in local currency: 100 unaged and -100 in a bucket cancel out,
        // and the group gets no row. It is skipped before the totals as well, so the graph covers
        // exactly the groups shown.
        if (s.isZero()) continue;
        report.append();
        if (c.type == 1) {
            report.setValue("SAL_NO", g.sal);
            // A salesman without a name record is shown by his code.
            report.setValue("SAL_NAME", DisplayText(ctx_, salNames.value(g.sal, g.sal)));
        } else if (byArea) {
            report.setValue("AREA_NO", g.sal);
            report.setValue("AREA_NAME", DisplayText(ctx_, areaNames.value(g.sal, g.sal)));
        }
        report.setValue("CUS_NO", g.cus);
        // For a party that is not found the name and pay-term fields stay unset; its amounts are
        // still shown.
        if (const auto it = names.constFind(g.cus); it != names.constEnd()) {
            const QVariantList& n = *it;
            report.setValue("CUS_SNM", DisplayText(ctx_, n[0].toString()));
            report.setValue("CUS_NAME", DisplayText(ctx_, n[1].toString()));
            report.setValue("CUS_ENG_NAME", ReplaceLineBreaks(n[2].toString(), QStringLiteral(" | ")));
            report.setValue("PAYMODE", DescribePayTerms(ctx_, side_ == Side::Receivable ? QStringLiteral("1") : QStringLiteral("2"),
                                                        n[3].toString(), n[4].toString(), n[5].toString(), n[6].toString()));
        }
        if (c.type == 0) report.setValue("CUR_ID", g.cur);
        report.setValue("AMTN", dec(g.amtn));
        // AMT and the AMTi columns stay unset without a bill-currency amount, while AMT_SUM is
        // written in any case, as zero if there was none.
        if (g.hasAmt) report.setValue("AMT", dec(g.amt));
        report.setValue("AMTN_SUM", dec(s));
        report.setValue("AMT_SUM", dec(sa));
        for (int i = 0; i < nb; ++i) {
            report.setValue(amtn(i), dec(g.bn[i]));
            if (g.hasBa[i]) report.setValue(amt(i), dec(g.ba[i]));
            totals[i + 1] += g.bn[i];
        }
        totals[0] += g.amtn;
        report.post();
    }
    report.first();
    report.enableControls();

    graph.disableControls();
    const QStringList caps = bucketCaptions();
    // One graph row for the unaged amount, then one per bucket, which is why the captions lie one
    // index behind the totals.
    for (int i = 0; i <= nb; ++i) {
        graph.append();
        graph.setValue("ITEM", i == 0 ? unagedCaption() : caps.value(i - 1));
        graph.setValue("AMOUNT", dec(totals[i]));
        graph.post();
    }
    graph.enableControls();

    // Headings: the party range or the salesmen, then the base date.
    SharedTables& shared = sharedTables(ctx_);
    QString line1;
    if (c.type == 0) {
        line1 = text(13001) + u':' + FormatCodeAndName(ctx_, shared.table(QStringLiteral("CUST")), QStringLiteral("SNM"),
                                                      c.customerFrom, c.customerTo);
    } else if (byArea) {
        line1 = text(13003) + u':' + CodeListHeading(ctx_, CodeKind::Area, c.areas);
    } else {
        line1 = text(13002) + u':' + CodeListHeading(ctx_, CodeKind::Salesman, c.salesmen);
    }
    frame_.setHeading(1, line1);
    // Shows the date the run really used, which is today when none was given.
    frame_.setHeading(2, text(10002) + u':' + R_ChinaToTWData(ctx_, base));
}

}  // namespace qen
