/*
 * Builds one SELECT over MF_ARP from the caller's settings and the user's conditions and copies
 * its rows into an in-memory table. Each setting adds its own AND term with its values bound,
 * while kind lists, table names and the sort field go in as text from fixed lists. Product
 * conditions are gathered apart and repeated inside an EXISTS test for each table of source lines.
 * The caller sets settings, and lockCategory where it applies, before run, and reads the result
 * afterwards.
 */
#include "receipts/OpenItemFilter.h"

#include <utility>

#include "Database.h"
#include "Language.h"
#include "Prompt.h"
#include "SqlDataSets.h"
#include "common/ConditionBuilders.h"

namespace qen {

namespace {

// Spliced straight into IN (...), so each kind carries its own quotes. 'ER' here and 'EP' below
// have no entry in kLineSources and can pass only through the last branch of the product test.
const char* const kReceivableKinds = "'SA','SB','SD','LN','LB','LZ','ER'";
const char* const kPayableKinds = "'PC','PB','PD','BN','BB','TB','TC','EP'";

// Where the product lines of a source bill are: kinds, table and the link to the item.
struct LineSource {
    const char* kinds;
    const char* table;
    // Joins the line table, under the alias A, to the outer MF_ARP row; the query in run depends
    // on both names.
    const char* link;
};
const LineSource kLineSources[] = {
    {"'SA','SB','SD','PC','PB','PD'", "TF_PSS", "A.PS_ID = MF_ARP.BIL_ID AND A.PS_NO = MF_ARP.BIL_NO"},
    {"'LN','LB','BN','BB'", "TF_BLN", "A.BL_ID = MF_ARP.BIL_ID AND A.BL_NO = MF_ARP.BIL_NO"},
    {"'LZ'", "TF_LZ", "A.LZ_NO = MF_ARP.BIL_NO"},
    {"'TB'", "TF_TB", "A.TB_NO = MF_ARP.BIL_NO"},
    {"'TC'", "TF_TC", "A.TC_NO = MF_ARP.BIL_NO"},
};

// `field` holds `text` as the mode says: the text with the mode's wildcards around it, so that a
// "%" or "_" typed stands for any characters or any one character, letter case counting on both
// engines (GLOB on SQLite, LIKE without escape character on PostgreSQL). The text is bound.
Sql textMatch(const Dialect& dialect, const QString& field, const QString& text, TextMatch mode) {
    // For example "A_1*" with BeginsWith becomes "A_1*%" and, on SQLite, the GLOB pattern
    // "A?1[*]*": the typed star is bracketed to stay a plain character, the added "%" turns into
    // the wildcard.
    const QString pattern = mode == TextMatch::BeginsWith ? text + u'%'
                            : mode == TextMatch::EndsWith ? u'%' + text
                                                          : u'%' + text + u'%';
    if (dialect.engine() == Engine::SQLite) {
        QString glob;
        for (const QChar c : pattern) {
            if (c == u'%') glob += u'*';
            else if (c == u'_') glob += u'?';
            else if (c == u'*' || c == u'?' || c == u'[') glob += u'[' + QString(c) + u']';
            else glob += c;
        }
        return Sql(QStringLiteral(" AND (%1 GLOB ?)").arg(field), {glob});
    }
    return Sql(QStringLiteral(" AND (%1 LIKE ? ESCAPE '')").arg(field), {pattern});
}

template <typename T>
void swapReversed(T& from, T& to, bool (*filled)(const T&)) {
    // An empty end means an open range, so it must not be swapped: from "P5" to nothing stays as
    // it is, while "P9" to "P1" becomes "P1" to "P9".
    if (filled(from) && filled(to) && to < from) std::swap(from, to);
}

bool textFilled(const QString& s) { return !s.isEmpty(); }
bool dateFilled(const QDate& d) { return d.isValid(); }

}  // namespace

OpenItemFilter::OpenItemFilter(CompanyContext& ctx) : ctx_(ctx) {
    for (const QString& c : ResultColumns()) {
        FieldDef f;
        f.name = c;
        // Columns that match neither test keep the default type of FieldDef. The "AMT" prefix
        // takes in the AMTN columns too.
        if (c == u"BIL_DD" || c == u"PAY_DD")
            f.type = FieldType::DateTime;
        else if (c.startsWith(u"AMT") || c == u"EXC_RTO")
            f.type = FieldType::Decimal;
        result_.addField(f);
    }
    result_.open();
}

const QStringList& OpenItemFilter::ResultColumns() {
    // This order serves the SELECT list, the fields of result_ and the copy by position in run, so
    // a column added here reaches all three.
    static const QStringList columns = {"OPN_ID", "ARP_ID", "ARP_NO",   "BIL_NO",  "BIL_DD", "CUS_NO", "PAY_DD",
                                        "BAT_NO", "INV_NO", "SAL_NO",   "DEP",     "AMTN",   "AMT",    "AMTN_RCV",
                                        "AMT_RCV", "CUR_ID", "EXC_RTO", "REM",     "BIL_ID"};
    return columns;
}

const QStringList& OpenItemFilter::SortFields() {
    static const QStringList fields = {"BIL_DD", "ARP_NO", "INV_NO", "BIL_NO", "PAY_DD", "CUS_NO"};
    return fields;
}

QString OpenItemFilter::SortFieldOf(const QString& sortFld) {
    // An empty text counts as 0 and a character that is no digit gives -1, so "4" yields PAY_DD
    // while "x" and "9" fall back to BIL_DD.
    const int n = sortFld.isEmpty() ? 0 : sortFld.at(0).digitValue();
    return n >= 0 && n < SortFields().size() ? SortFields().at(n) : SortFields().at(0);
}

void OpenItemFilter::lockCategory(const QString& category) {
    categoryLocked_ = !category.trimmed().isEmpty();
    // An empty category only lifts the lock; the conditions keep their present values.
    if (!categoryLocked_) return;
    conditions.productRange = conditions.productName = conditions.productModel = false;
    conditions.categoryRange = true;
    conditions.fromCategory = conditions.toCategory = category.trimmed();
}

// Reversed ranges are swapped in conditions itself, and before the party test, so the caller sees
// them in order even when the run is refused.
bool OpenItemFilter::run() {
    OpenItemConditions& c = conditions;
    const OpenItemFilterSettings& s = settings;
    if (c.productRange) swapReversed(c.fromProduct, c.toProduct, &textFilled);
    if (c.categoryRange) swapReversed(c.fromCategory, c.toCategory, &textFilled);
    if (c.dateRange) swapReversed(c.fromDate, c.toDate, &dateFilled);

    if (s.party.trimmed().isEmpty()) {
        MessageDlg(LoadFormStr(ctx_, QStringLiteral("ORVECA"), 13023), MsgDlgType::Warning, mbOK);
        return false;
    }

    // The IS NULL half is needed because a comparison with NULL is never true in SQL and would
    // drop items whose CLOSE_ID was not set.
    Sql sql(QStringLiteral("SELECT ") + ResultColumns().join(u", ") +
            QStringLiteral(" FROM MF_ARP WHERE ((CLOSE_ID <> 'T') OR (CLOSE_ID IS NULL))"));
    if (s.includeSub)
        sql.add(QStringLiteral(" AND (CUS_NO = ? OR CUS_NO IN (SELECT CUST_DW FROM CUST_CHK WHERE CUST_UP = ?))"),
                {s.party, s.party});
    else
        sql.add(QStringLiteral(" AND (CUS_NO = ?)"), {s.party});

    // Any side other than "1" takes the payable kinds, yet ARP_ID is still compared with the side
    // as given.
    if (s.bothSides)
        sql.add(QStringLiteral(" AND (BIL_ID IN (%1,%2))").arg(QString::fromLatin1(kReceivableKinds), QString::fromLatin1(kPayableKinds)));
    else
        sql.add(QStringLiteral(" AND (ARP_ID = ?) AND (BIL_ID IN (%1))").arg(QString::fromLatin1(s.side == u"1" ? kReceivableKinds : kPayableKinds)),
                {s.side});

    if (s.byDept && !s.dept.isEmpty()) {
        if (s.includeSubDept) {
            sql.add(QStringLiteral(" AND (("));
            sql.add(AddDeptCondition(ctx_, QStringLiteral("DEP"), s.dept));
            sql.add(QStringLiteral(") OR (DEP IS NULL) OR (DEP = ''))"));
        } else {
            sql.add(QStringLiteral(" AND (DEP = ?)"), {s.dept});
        }
    }

    if (c.dateRange) {
        if (c.fromDate.isValid()) sql.add(QStringLiteral(" AND (BIL_DD >= ?)"), {QDateTime(c.fromDate, QTime(0, 0))});
        if (c.toDate.isValid()) {
            // The upper bound is the start of the next day: up to 31 March means before 1 April
            // 00:00, which keeps items with a time of day on the 31st. Undated items pass only
            // when no start date is given.
            const QVariant next = QDateTime(c.toDate.addDays(1), QTime(0, 0));
            if (c.fromDate.isValid())
                sql.add(QStringLiteral(" AND (BIL_DD < ?)"), {next});
            else
                sql.add(QStringLiteral(" AND ((BIL_DD < ?) OR (BIL_DD IS NULL))"), {next});
        }
    }

    // Batch "B1" matches "B1" and longer numbers such as "B12". Comparing the leading characters
    // instead of using LIKE keeps a "%" or "_" in the number literal.
    if (!s.batchNo.isEmpty())
        sql.add(QStringLiteral(" AND ((BAT_NO = ?) OR (LENGTH(BAT_NO) > ? AND SUBSTR(BAT_NO, 1, ?) = ?))"),
                {s.batchNo, int(s.batchNo.size()), int(s.batchNo.size()), s.batchNo});

    if (s.currencyOn && !s.currency.isEmpty()) sql.add(QStringLiteral(" AND (CUR_ID = ?)"), {s.currency});

    if (s.singleBillOwner)
        sql.add(QStringLiteral(" AND ((ISMULTCUS <> 'T') OR (ISMULTCUS IS NULL))"));
    else
        sql.add(QStringLiteral(" AND ((ISMULTCUS = 'T') OR (AMTN_RCV = 0) OR (AMTN_RCV IS NULL))"));

    // Product conditions, tested on the lines of each item's source bill.
    Sql product;
    // Collected once and added to each EXISTS below, so a single line of the bill must meet all
    // the conditions together. A line whose product is missing from PRDT has null G columns and
    // fails the name, model and category tests.
    if (c.productRange) {
        if (!c.fromProduct.isEmpty()) product.add(QStringLiteral(" AND (A.PRD_NO >= ?)"), {c.fromProduct});
        if (!c.toProduct.isEmpty()) product.add(QStringLiteral(" AND (A.PRD_NO <= ?)"), {c.toProduct});
    }
    if (c.productName && !c.name.isEmpty())
        product.add(textMatch(ctx_.dialect(), QStringLiteral("G.NAME"), c.name, c.nameMode));
    if (c.productModel && !c.model.trimmed().isEmpty())
        product.add(textMatch(ctx_.dialect(), QStringLiteral("G.SPC"), c.model, c.modelMode));
    if (c.categoryRange) {
        if (!c.fromCategory.isEmpty()) product.add(QStringLiteral(" AND (G.IDX1 >= ?)"), {c.fromCategory});
        if (!c.toCategory.isEmpty()) product.add(QStringLiteral(" AND (G.IDX1 <= ?)"), {c.toCategory});
    }
    // A ticked box counts even with empty fields: it adds no condition but still shuts out the
    // kinds without product lines.
    const bool anyProductBox = c.productRange || c.productName || c.productModel || c.categoryRange;

    sql.add(QStringLiteral(" AND ("));
    QStringList allKinds;
    // Each branch ends in OR, which the term after the loop completes. EXISTS also applies with no
    // box ticked, so an item of these kinds needs at least one line in its source table.
    for (const LineSource& src : kLineSources) {
        allKinds << QString::fromLatin1(src.kinds);
        sql.add(QStringLiteral("(BIL_ID IN (%1) AND EXISTS (SELECT 1 FROM %2 A LEFT OUTER JOIN PRDT G ON G.PRD_NO = A.PRD_NO "
                               "WHERE %3")
                    .arg(QString::fromLatin1(src.kinds), QString::fromLatin1(src.table), QString::fromLatin1(src.link)));
        sql.add(product);
        sql.add(QStringLiteral(")) OR "));
    }
    // A kind without product lines passes only when no product box is ticked.
    sql.add(anyProductBox ? QStringLiteral("(1 = 0))")
                          : QStringLiteral("(BIL_ID NOT IN (%1)))").arg(allKinds.join(u',')));

    // The name goes into the SQL unbound, so only a listed field is let through.
    const QString sortField = SortFields().contains(s.sortField) ? s.sortField : SortFields().at(0);
    // NULLS FIRST gives both engines the same order, as PostgreSQL would otherwise put nulls last.
    // ARP_NO and OPN_ID settle ties.
    sql.add(QStringLiteral(" ORDER BY %1 NULLS FIRST, ARP_NO, OPN_ID").arg(sortField));

    MQuery q(ctx_.orvDataName());
    q.setSql(sql);
    // Controls stay off while rows are loaded and must come back on both ways out. After a failed
    // read the former items are gone and result_ holds just the rows copied so far.
    result_.disableControls();
    result_.emptyTable();
    try {
        const int n = ResultColumns().size();
        q.forEachRow([&](const DataSet& row) {
            result_.append();
            for (int i = 0; i < n; ++i) result_.setValue(i, row.value(i));
            result_.post();
        });
    } catch (...) {
        result_.enableControls();
        throw;
    }
    result_.first();
    result_.enableControls();
    return true;
}

}  // namespace qen
