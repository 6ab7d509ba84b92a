#pragma once
// Lookups by key and language: names of codes, product units and package quantities, remarks of
// bill kinds, range texts of report headings and exchange rates. A missing key is never an error
// (an empty text, the key itself, 1 or false, as each routine says); database errors reach the caller.

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <optional>

#include "CompanyContext.h"
#include "DataSet.h"
#include "Decimal.h"
#include "SqlDataSets.h"

namespace qen {

// ---- records by key

// Looks the key up in the table's key-record history first, then in the table (which fetches and
// remembers a key-record). `found` is the dataset positioned on the record: the history, or the
// table, also when the key is not found.
bool FindKeyCached(MSQLTable& table, const QVariantList& keys, DataSet*& found);
bool FindKeyCached(MSQLTable& table, const QVariantList& keys);

// The field a name is read from: empty means "NAME"; "A;B" gives B for LanguageNo 2, else A.
QString NameFieldFor(int languageNo, const QString& fieldName);

// Display text of the field of the key's record (through FindKeyCached); empty for an empty or
// missing key.
QString LookupName(CompanyContext& ctx, MSQLTable& table, const QString& key, const QString& fieldName = {});
// The field's value of the key's record, read straight from the table; the key itself when it is
// missing. Either is then converted for display by the context's display type (1 GB to Big5,
// 2 Big5 to GB).
QString LookupNameConv(CompanyContext& ctx, MSQLTable& table, const QString& key, const QString& fieldName = {});

// ---- products and customers (shared PRDT and CUST objects)

// The dataset in which the last product lookup of this context found (or sought) its product:
// the shared PRDT object or its key-record history. Null before the first lookup. Read further
// product fields from it right after the lookup.
DataSet* FoundProduct(CompanyContext& ctx);
// FindKeyCached on the shared PRDT object; leaves FoundProduct.
bool FindProduct(CompanyContext& ctx, const QString& productNo);

// Unit name of a unit kind ("1" UT, "2" PK2_UT, "3" PK3_UT, "D" the product's DFU_UT; only the
// first character counts); empty for an unknown product or kind.
QString GetUnitText(CompanyContext& ctx, const QString& unitKind, const QString& productNo);
// Base units in one unit of the kind: PK2_QTY for "2", PK3_QTY for "3" (1 when 0); 1 otherwise,
// for an empty kind and for an unknown product.
Decimal GetPackageFactor(CompanyContext& ctx, const QString& unitKind, const QString& productNo);
// True when the product is kept in batches (CHK_BAT "T").
bool IsBatchProduct(CompanyContext& ctx, const QString& productNo);
// True when the customer's bills are checked by product index (CHK_CUS_IDX "2").
bool IsCustomerIndexChecked(CompanyContext& ctx, const QString& customerNo);

// ---- remarks, headings, rates

// The remark of a bill kind in DATAEX by the context's LanguageNo (REM_GB, REM_BIG5, REM_ENG); the key itself
// when it is missing or the language is another.
QString GetRemarkByLanguage(CompanyContext& ctx, const QString& key);
// The name a clerk reads for a bill kind: its remark in DATAEX, else the module's own name of
// the kind (the voucher templates' kind list); the kind itself when neither knows it.
QString BillKindName(CompanyContext& ctx, const QString& kind);

// "From(name) - To(name)" of a code range for report headings; a code not found stands alone, an
// empty end shows as nothing; both ends blank give COMMON 10010 ("all"). The name is the field
// `fieldName`, or NAME when it is blank.
QString FormatCodeAndName(CompanyContext& ctx, MSQLTable& table, const QString& fieldName, const QString& fromKey,
                          const QString& toKey);

// The rate column a bill kind reads: EXC_RTO_I for the buying side, EXC_RTO_O for the selling
// side, EXC_RTO for any other or an empty bill id.
QString ExchangeRateField(const QString& billId);
// The rate of the newest CUR_ID row of the currency effective on the date (today for a null date),
// from the bill kind's column. 1 for an empty currency; a stored 0 (or NULL) gives 1; no row, or
// a rate below zero, gives no rate.
std::optional<Decimal> GetExchangeRate(CompanyContext& ctx, const QString& currencyId, const QString& billId,
                                       const QDate& date);
// Tells the user that the currency has no rate on the date (COMMON 10180).
void ShowNoExchangeRate(CompanyContext& ctx, const QString& currencyId, const QDate& date);
// GetExchangeRate, showing that message when there is no rate.
std::optional<Decimal> GetExchangeRateOrWarn(CompanyContext& ctx, const QString& currencyId, const QString& billId,
                                             const QDate& date);

// ---- report helpers

// NAME of the first record whose keyField equals keyValue (DataSet::locate); empty for a blank
// key or no match.
QString LocateName(DataSet& dataSet, const QString& keyValue, const QString& keyField);
// The key's name by the context's LanguageNo: NAME for 0 and 1; for 2 ENG_NAME, else NAME_ENG,
// else NAME; empty for an empty or missing key or another language. Nothing is converted.
QString LookupNameByLanguage(CompanyContext& ctx, const QString& key, MSQLTable& table);
// NAME of the key (an empty key is sought too); empty when missing.
QString LookupTableName(const QString& key, MSQLTable& table);
// First line of the key's ADR2, with all its lines in `lines` (left alone when the key is missing).
QString LookupAddress(const QString& key, QStringList& lines, MSQLTable& table);

// Unit name of a unit kind: "0" takes the product's DFU_UT, an empty kind counts as "1"; 1 UT,
// 2 PK2_UT, 3 PK3_UT. An unknown product empties `unitName`; another number leaves it as the
// caller had it. A kind that is no number throws EConvertError.
void GetUnitName(CompanyContext& ctx, const QString& productNo, const QString& unitKind, QString& unitName);
// The same starting from an empty name.
QString GetUnitName(CompanyContext& ctx, const QString& productNo, const QString& unitKind);
// Qty in base units: times PK2_QTY for kind "2", PK3_QTY for "3" (a content of 0 gives 0);
// unchanged for other kinds and unknown products.
Decimal GetPackageQty(CompanyContext& ctx, const QString& productNo, const QString& unitKind, const Decimal& qty);
// Qty of base units shown as third packages, second packages and base units ("2箱10个"), each
// part only when not zero; "-" in front for a negative qty; empty for 0.
QString FormatPackageQty(const DataSet& product, const Decimal& qty);
// The same for the product on which the PRDT key-record history stands (the product just looked
// up); empty when there is none.
QString FormatPackageQty(CompanyContext& ctx, const Decimal& qty);
// IDX1 of the product; empty for an empty or unknown product.
QString GetProductIndex(CompanyContext& ctx, const QString& productNo);
// For a customer checked by product index, the first non-empty IDX1 of the lines' PRD_NO values
// (read for all lines in one batch); else empty. A line being edited is posted first; the lines'
// current record is kept.
QString GetLinesProductIndex(CompanyContext& ctx, const QString& customerNo, DataSet& lines);
// Adds value to the "key=value" entry of key (empty key: "00000") in place, or appends one.
// An entry that is no number throws EConvertError.
void AddToNameValueSum(QStringList& list, const QString& key, const Decimal& value);

}  // namespace qen
