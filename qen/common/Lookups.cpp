/*
 * Answers lookups by key: names, units, package sizes, exchange rates and texts for reports.
 * Product functions first call FindProduct, which tries the key history of the shared PRDT table
 * before the table itself and remembers which of the two holds the row; they then read the fields
 * through FoundProduct. That remembered place is shared through the company context, so the next
 * product lookup replaces it. Functions that call findKey or locate directly work on the cursor of
 * the dataset itself.
 */
#include "common/Lookups.h"

#include <QPointer>
#include <QSqlQuery>

#include "BatchLookup.h"
#include "Calendar.h"
#include "ChineseConv.h"
#include "Database.h"
#include "common/Formats.h"
#include "Language.h"
#include "Prompt.h"
#include "common/SharedTables.h"
#include "common/VoucherTemplates.h"

namespace qen {

namespace {

// Bill kinds of the buying and of the selling side, by their rate column.
const QStringList& buyingSideBills() {
    // Entries must be in capitals, because ExchangeRateField() compares the upper-cased kind. No
    // kind stands in both lists, so the order of its tests does not matter.
    static const QStringList ids = QStringLiteral("PC,BM,BN,LB,P0,CP,PO,SR,SB,PD,QS,TB,TC,TW,WT,E2,EP,PT,DP,VF,YF").split(u',');
    return ids;
}
const QStringList& sellingSideBills() {
    static const QStringList ids = QStringLiteral("SA,BT,LN,BB,R0,CK,CR,LZ,SO,PR,PB,SD,QC,E1,ER,RT,DR,YS,VS,CZ,BX").split(u',');
    return ids;
}

struct FoundProductRef {
    QPointer<DataSet> dataSet;  // a shared object, never owned; null once the shared objects go
};

FoundProductRef& foundProductRef(CompanyContext& ctx) {
    return ctx.cache<FoundProductRef>("FoundProduct", [] { return new FoundProductRef; });
}

MSQLTable& productTable(CompanyContext& ctx) { return sharedTables(ctx).table(QStringLiteral("PRDT")); }

// An empty name stands for a kind outside 1 to 3, including the -1 that digitValue() gives for a
// character that is no digit; callers must test for it.
QString unitFieldOf(int kind) {
    switch (kind) {
    case 1:
        return QStringLiteral("UT");
    case 2:
        return QStringLiteral("PK2_UT");
    case 3:
        return QStringLiteral("PK3_UT");
    default:
        return {};
    }
}

// The lines of a memo as a string list takes them: CR LF, LF or CR end a line; a break at the
// end adds no empty line.
QStringList memoLines(const QString& text) {
    if (text.isEmpty()) return {};
    QString t = text;
    // CR LF goes first, or the next replacement would turn it into two breaks.
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(u'\r', u'\n');
    QStringList lines = t.split(u'\n');
    if (t.endsWith(u'\n')) lines.removeLast();
    return lines;
}

}  // namespace

// ---------------------------------------------------------------- records by key

bool FindKeyCached(MSQLTable& table, const QVariantList& keys, DataSet*& found) {
    // On a hit in the history the row is in the history dataset, so its fields must be read
    // through `found` and not from the table. On a miss `found` still points to the table, and
    // only the result tells that there is no row.
    if (table.locateInHistory(keys)) {
        found = table.keyRecordHistoryDataSet();
        return true;
    }
    found = &table;
    return table.findKey(keys);
}

bool FindKeyCached(MSQLTable& table, const QVariantList& keys) {
    DataSet* found = nullptr;
    return FindKeyCached(table, keys, found);
}

// "NAME;ENG_NAME" gives ENG_NAME for language 2 and NAME for the others; a single name serves
// every language.
QString NameFieldFor(int languageNo, const QString& fieldName) {
    if (fieldName.isEmpty()) return QStringLiteral("NAME");
    const qsizetype sep = fieldName.indexOf(u';');
    if (sep < 0) return fieldName;
    return languageNo == 2 ? fieldName.mid(sep + 1) : fieldName.left(sep);
}

QString LookupName(CompanyContext& ctx, MSQLTable& table, const QString& key, const QString& fieldName) {
    if (key.isEmpty()) return {};
    DataSet* found = nullptr;
    if (!FindKeyCached(table, {key}, found)) return {};
    return found->fieldByName(NameFieldFor(ctx.record.LanguageNo, fieldName)).displayText();
}

QString LookupNameConv(CompanyContext& ctx, MSQLTable& table, const QString& key, const QString& fieldName) {
    if (key.isEmpty()) return key;
    const QString field = NameFieldFor(ctx.record.LanguageNo, fieldName);
    QString name = key;
    if (table.findKey({key})) name = table.asString(field);
    return DisplayText(ctx, name);
}

// ---------------------------------------------------------------- products and customers

DataSet* FoundProduct(CompanyContext& ctx) { return foundProductRef(ctx).dataSet.data(); }

bool FindProduct(CompanyContext& ctx, const QString& productNo) {
    DataSet* found = nullptr;
    const bool ok = FindKeyCached(productTable(ctx), {productNo}, found);
    // Stored even after a miss, when it points to the product table without a matching row.
    // FoundProduct() is therefore meaningful only after a true result.
    foundProductRef(ctx).dataSet = found;
    return ok;
}

QString GetUnitText(CompanyContext& ctx, const QString& unitKind, const QString& productNo) {
    if (productNo.isEmpty() || !FindProduct(ctx, productNo)) return {};
    QString kind = unitKind;
    if (kind == u"D") {
        const QString dfu = FoundProduct(ctx)->asString(QStringLiteral("DFU_UT")).trimmed();
        bool ok = false;
        const int n = dfu.toInt(&ok);
        // A default kind stored as "02" becomes "2"; otherwise its first character, 0, would be
        // looked at below and give no unit.
        kind = ok ? QString::number(n) : dfu;
    }
    if (kind.isEmpty()) return {};
    const QString field = unitFieldOf(kind.at(0).digitValue());
    return field.isEmpty() ? QString() : FoundProduct(ctx)->asString(field);
}

Decimal GetPackageFactor(CompanyContext& ctx, const QString& unitKind, const QString& productNo) {
    const Decimal one(1);
    if (unitKind.isEmpty() || !FindProduct(ctx, productNo)) return one;
    QString field;
    if (unitKind.at(0) == u'2') field = QStringLiteral("PK2_QTY");
    else if (unitKind.at(0) == u'3') field = QStringLiteral("PK3_QTY");
    else return one;
    const Decimal content = FoundProduct(ctx)->asDecimal(field);
    // A content of zero counts as 1, so the factor returned is not zero.
    return content.isZero() ? one : content;
}

bool IsBatchProduct(CompanyContext& ctx, const QString& productNo) {
    return FindProduct(ctx, productNo) && FoundProduct(ctx)->asString(QStringLiteral("CHK_BAT")) == u"T";
}

bool IsCustomerIndexChecked(CompanyContext& ctx, const QString& customerNo) {
    if (customerNo.isEmpty()) return false;
    MSQLTable& cust = sharedTables(ctx).table(QStringLiteral("CUST"), 0);
    return cust.findKey({customerNo}) && cust.asString(QStringLiteral("CHK_CUS_IDX")) == u"2";
}

// ---------------------------------------------------------------- remarks, headings, rates

QString GetRemarkByLanguage(CompanyContext& ctx, const QString& key) {
    MSQLTable& launcher = sharedTables(ctx).LauncherTable;
    if (!launcher.isOpen()) launcher.open();
    // An unknown kind gives back the key itself, as a language outside 0 to 2 does below;
    // BillKindName() takes that as a sign that there is no remark.
    if (!launcher.locate(QStringLiteral("BIL_ID"), {key})) return key;
    switch (ctx.record.LanguageNo) {
    case 0:
        return launcher.asString(QStringLiteral("REM_GB"));
    case 1:
        return launcher.asString(QStringLiteral("REM_BIG5"));
    case 2:
        return launcher.asString(QStringLiteral("REM_ENG"));
    default:
        return key;
    }
}

QString BillKindName(CompanyContext& ctx, const QString& kind) {
    const QString remark = GetRemarkByLanguage(ctx, kind);
    // A remark equal to the kind means none was found; the template's name for the kind comes next
    // and the kind itself last.
    if (remark != kind && !remark.trimmed().isEmpty()) return remark;
    const int position = TemplateBillKindPosition(kind);
    return position < 0 ? kind : TemplateBillKindName(ctx, position);
}

QString FormatCodeAndName(CompanyContext& ctx, MSQLTable& table, const QString& fieldName, const QString& fromKey,
                          const QString& toKey) {
    if (fromKey.trimmed().isEmpty() && toKey.trimmed().isEmpty())
        return LoadFormResourceStr(ctx, QStringLiteral("COMMON"), 10010);
    const QString field = fieldName.trimmed().isEmpty() ? QStringLiteral("NAME") : fieldName.trimmed();
    auto withName = [&](const QString& key) {
        // The result reads "C01(name) - C09(name)"; an unknown key stays without parentheses and
        // one empty end stays empty.
        if (key.isEmpty() || !table.findKey({key})) return key;
        return key + u'(' + table.asString(field) + u')';
    };
    return withName(fromKey) + QStringLiteral(" - ") + withName(toKey);
}

QString ExchangeRateField(const QString& billId) {
    const QString id = billId.toUpper();
    if (!id.isEmpty()) {
        if (buyingSideBills().contains(id)) return QStringLiteral("EXC_RTO_I");
        if (sellingSideBills().contains(id)) return QStringLiteral("EXC_RTO_O");
    }
    return QStringLiteral("EXC_RTO");
}

std::optional<Decimal> GetExchangeRate(CompanyContext& ctx, const QString& currencyId, const QString& billId,
                                       const QDate& date) {
    if (currencyId.isEmpty()) return Decimal(1);
    // An invalid date means today. The bound used below is the start of the next day, exclusive:
    // for 5 March a row of 5 March 23:59 counts and one of 6 March 00:00 does not.
    const QDate day = date.isValid() ? date : QDate::currentDate();
    // Rows effective at any time of that day count; the newest comes first.
    const Sql sql(QStringLiteral("SELECT %1 FROM CUR_ID WHERE CUR_ID = ? AND IJ_DD < ? ORDER BY IJ_DD DESC")
                          .arg(ExchangeRateField(billId)) +
                      ctx.dialect().limit(1),
                  {currencyId, day.addDays(1).startOfDay()});
    QSqlQuery q = Database::exec(ctx.orvData(), sql);
    if (!q.next()) return std::nullopt;
    const Decimal rate = Decimal::fromVariant(q.value(0));
    // A rate of zero counts as 1, while a missing row or a negative rate gives nothing and lets
    // the caller warn.
    if (rate.isZero()) return Decimal(1);
    if (rate.isNegative()) return std::nullopt;
    return rate;
}

void ShowNoExchangeRate(CompanyContext& ctx, const QString& currencyId, const QDate& date) {
    const QDate day = date.isValid() ? date : QDate::currentDate();
    MessageDlg(LoadFormResourceStr(ctx, QStringLiteral("COMMON"), 10180).arg(currencyId, R_ChinaToTWData(ctx, day)),
               MsgDlgType::Warning, mbOK);
}

std::optional<Decimal> GetExchangeRateOrWarn(CompanyContext& ctx, const QString& currencyId, const QString& billId,
                                             const QDate& date) {
    std::optional<Decimal> rate = GetExchangeRate(ctx, currencyId, billId, date);
    if (!rate) ShowNoExchangeRate(ctx, currencyId, date);
    return rate;
}

// ---------------------------------------------------------------- report helpers

QString LocateName(DataSet& dataSet, const QString& keyValue, const QString& keyField) {
    if (keyValue.trimmed().isEmpty() || !dataSet.locate(keyField, {keyValue})) return {};
    return dataSet.asString(QStringLiteral("NAME"));
}

QString LookupNameByLanguage(CompanyContext& ctx, const QString& key, MSQLTable& table) {
    if (key.isEmpty() || !table.findKey({key})) return {};
    switch (ctx.record.LanguageNo) {
    case 0:
    case 1:
        return table.asString(QStringLiteral("NAME"));
    case 2:
        // The first of these fields that the table has is taken even if its text is empty; an
        // empty ENG_NAME does not lead on to NAME.
        for (const char* f : {"ENG_NAME", "NAME_ENG", "NAME"})
            if (table.hasField(QLatin1String(f))) return table.asString(QLatin1String(f));
        return {};
    default:
        return {};
    }
}

QString LookupTableName(const QString& key, MSQLTable& table) {
    return table.findKey({key}) ? table.asString(QStringLiteral("NAME")) : QString();
}

QString LookupAddress(const QString& key, QStringList& lines, MSQLTable& table) {
    // An unknown key leaves `lines` as it was; a found one replaces it, with an empty list if ADR2
    // is empty.
    if (!table.findKey({key})) return {};
    lines = memoLines(table.asString(QStringLiteral("ADR2")));
    return lines.isEmpty() ? QString() : lines.first();
}

void GetUnitName(CompanyContext& ctx, const QString& productNo, const QString& unitKind, QString& unitName) {
    if (!FindProduct(ctx, productNo)) {
        unitName.clear();
        return;
    }
    // Kind 0 asks for the product's default unit, and an empty kind, given or stored there, falls
    // back to 1.
    QString kind = unitKind == u"0" ? FoundProduct(ctx)->asString(QStringLiteral("DFU_UT")) : unitKind;
    if (kind.isEmpty()) kind = QStringLiteral("1");
    bool ok = false;
    const int n = kind.trimmed().toInt(&ok);
    if (!ok) throw EConvertError(QStringLiteral("'%1' is not a unit kind").arg(kind));
    const QString field = unitFieldOf(n);
    // A number outside 1 to 3 leaves `unitName` unchanged, so the caller's earlier text stays; the
    // form that returns the name starts from an empty text and returns that.
    if (!field.isEmpty()) unitName = FoundProduct(ctx)->asString(field);
}

QString GetUnitName(CompanyContext& ctx, const QString& productNo, const QString& unitKind) {
    QString name;
    GetUnitName(ctx, productNo, unitKind, name);
    return name;
}

Decimal GetPackageQty(CompanyContext& ctx, const QString& productNo, const QString& unitKind, const Decimal& qty) {
    if (!FindProduct(ctx, productNo)) return qty;
    // The stored content is used as it is, so a content of zero gives zero here, where
    // GetPackageFactor() would use 1.
    if (unitKind == u"2") return qty * FoundProduct(ctx)->asDecimal(QStringLiteral("PK2_QTY"));
    if (unitKind == u"3") return qty * FoundProduct(ctx)->asDecimal(QStringLiteral("PK3_QTY"));
    return qty;
}

QString FormatPackageQty(const DataSet& product, const Decimal& qty) {
    if (qty.isZero()) return {};
    // Works on the absolute value and puts the sign in front at the end. With contents of 100 and
    // 12, a quantity of 230 gives 2 of PK3_UT, leaving 30, then 2 of PK2_UT, leaving 6 of UT.
    Decimal rest = qty.abs();
    // Whole packages of `content` base units taken out of the rest.
    auto takePackages = [&rest](const Decimal& content) {
        if (content < Decimal(1) || content > rest) return Decimal();
        const Decimal n = rest / content;
        // A quotient without a decimal point has used up the whole rest, which is then set to zero
        // directly.
        if (!n.toString().contains(u'.')) {
            rest = Decimal();
            return n;
        }
        const Decimal whole(n.toLongLong());
        rest -= whole * content;
        return whole;
    };
    // The order matters: each call takes from what the one before it left, so PK3 packages are
    // filled first.
    const Decimal n3 = takePackages(product.asDecimal(QStringLiteral("PK3_QTY")));
    const Decimal n2 = takePackages(product.asDecimal(QStringLiteral("PK2_QTY")));
    QString s;
    if (n3.sign() > 0) s += n3.toString() + product.asString(QStringLiteral("PK3_UT"));
    if (n2.sign() > 0) s += n2.toString() + product.asString(QStringLiteral("PK2_UT"));
    if (rest.sign() > 0) s += rest.toString() + product.asString(QStringLiteral("UT"));
    return qty.isNegative() ? u'-' + s : s;
}

QString FormatPackageQty(CompanyContext& ctx, const Decimal& qty) {
    const MMemTable* history = productTable(ctx).keyRecordHistoryDataSet();
    // The product is the row on which the key history stands, so it must have been looked up
    // before; without such a row the text is empty.
    if (!history || !history->isOpen() || history->recNo() < 0) return {};
    return FormatPackageQty(*history, qty);
}

QString GetProductIndex(CompanyContext& ctx, const QString& productNo) {
    if (productNo.isEmpty() || !FindProduct(ctx, productNo)) return {};
    return FoundProduct(ctx)->asString(QStringLiteral("IDX1"));
}

QString GetLinesProductIndex(CompanyContext& ctx, const QString& customerNo, DataSet& lines) {
    if (!IsCustomerIndexChecked(ctx, customerNo)) return {};
    // A line still being edited is posted first so that the rows read below hold its product
    // number.
    if (lines.isEditing()) lines.post();
    const int prd = lines.fieldByName(QStringLiteral("PRD_NO")).index();
    QStringList products;
    for (int r = 0; r < lines.recordCount(); ++r) {
        const QString p = lines.rowValue(r, prd).toString();
        if (!p.isEmpty()) products << p;
    }
    if (products.isEmpty()) return {};
    // The products are fetched in one call. The hash has no order of its own, so the loop after it
    // follows the order of the lines to return the first non-empty index.
    const QHash<QString, QString> index =
        BatchLookup(ctx.orvData(), QStringLiteral("PRDT"), QStringLiteral("PRD_NO"), {QStringLiteral("IDX1")})
            .fetchText(products);
    for (const QString& p : products)
        if (!index.value(p).isEmpty()) return index.value(p);
    return {};
}

void AddToNameValueSum(QStringList& list, const QString& key, const Decimal& value) {
    const QString name = key.isEmpty() ? QStringLiteral("00000") : key;
    for (QString& entry : list) {
        const qsizetype eq = entry.indexOf(u'=');
        // The name ends at the first "=", so a key must not contain one. Adding 2.5 to "A01=5"
        // leaves "A01=7.5"; the comparison is exact, and entries without a name are passed over.
        if (eq <= 0 || QStringView(entry).left(eq) != name) continue;
        const std::optional<Decimal> old = Decimal::parse(entry.mid(eq + 1));
        if (!old) throw EConvertError(QStringLiteral("'%1' is not a number").arg(entry.mid(eq + 1)));
        entry = name + u'=' + (*old + value).toString();
        return;
    }
    list << name + u'=' + value.toString();
}

}  // namespace qen
