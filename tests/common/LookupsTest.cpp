/*
 * Checks the functions that turn keys into names, units, package quantities, remarks, addresses
 * and exchange rates. Most tests insert rows into a test company, fetch a shared table and compare
 * the looked-up text, with the language and storage settings in ctx().record deciding the field
 * and the conversion. Shared tables remember the keys they have found, so a repeated key is
 * answered without the server, and a product lookup leaves its row for FoundProduct and
 * FormatPackageQty. Rows therefore have to be inserted before their key is first looked up. The
 * last two tests need no company and work on a memory table and a string list.
 */
#include <gtest/gtest.h>

#include "ChineseConv.h"
#include "CompanyRecord.h"
#include "common/Formats.h"
#include "Language.h"
#include "common/Lookups.h"
#include "Prompt.h"
#include "common/SharedTables.h"
#include "TestCompany.h"

using namespace qen;

namespace {

// The text must be a valid decimal, because the parsed result is dereferenced without a check.
Decimal dec(const char* s) { return *Decimal::parse(QString::fromLatin1(s)); }

FieldDef textField(const char* name, int size) {
    FieldDef f;
    f.name = QString::fromLatin1(name);
    f.size = size;
    return f;
}

}  // namespace

class LookupsTest : public test::CompanyTest {
protected:
    // The unit names are the same for each product: 个 is the base unit, 打 holds pk2Qty of them and
    // 箱 holds pk3Qty. A size of 0 means that the product has no such package. dfu names the
    // default unit by its kind, 1 to 3, or is empty.
    void addProduct(const QString& no, const QString& dfu, const char* pk2Qty, const char* pk3Qty,
                    const QString& chkBat = {}, const QString& idx = {}) {
        company().exec(Sql("INSERT INTO PRDT (PRD_NO, NAME, NAME_ENG, UT, PK2_UT, PK2_QTY, PK3_UT, PK3_QTY, DFU_UT, "
                           "CHK_BAT, IDX1) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                           {no, "品名" + no, "Product " + no, "个", "打", QString::fromLatin1(pk2Qty), "箱",
                            QString::fromLatin1(pk3Qty), dfu, chkBat, idx}));
    }
    void addCustomer(const QString& no, const QString& name, const QString& shortName, const QString& chkIdx,
                     const QVariant& address = {}) {
        company().exec(Sql("INSERT INTO CUST (CUS_NO, NAME, SNM, CHK_CUS_IDX, ADR2) VALUES (?, ?, ?, ?, ?)",
                           {no, name, shortName, chkIdx, address}));
    }
    // The three rates go to the general column, the one for incoming kinds such as PT and the one
    // for outgoing kinds such as RT.
    void addRate(const QString& cur, const QDate& day, const char* rto, const char* in, const char* out) {
        company().exec(Sql("INSERT INTO CUR_ID (CUR_ID, IJ_DD, EXC_RTO, EXC_RTO_I, EXC_RTO_O) VALUES (?, ?, ?, ?, ?)",
                           {cur, day, QString::fromLatin1(rto), QString::fromLatin1(in), QString::fromLatin1(out)}));
    }
    // Returns the shared object itself, so repeated calls see the same history and fetch count.
    // which tells apart several shared tables of one name, as with CUST 0 and 1.
    MSQLTable& table(const char* name, int which = 0) { return sharedTables(ctx()).table(name, which); }
};

// ---------------------------------------------------------------- names by key

TEST_F(LookupsTest, MissingKeysGiveEmptyTextOrTheKeyConvertedForDisplay) {
    // For an unknown key LookupName gives nothing, while LookupNameConv hands back the key so that
    // the user still sees what was entered.
    MSQLTable& salm = table("SALM");
    EXPECT_EQ(LookupName(ctx(), salm, "S404", "NAME"), "");
    EXPECT_EQ(LookupName(ctx(), salm, "", "NAME"), "");
    EXPECT_EQ(LookupNameConv(ctx(), salm, "S404", "NAME"), "S404");
    EXPECT_EQ(LookupNameConv(ctx(), salm, "", "NAME"), "");

    const QString gbKey = QStringLiteral("业务员");
    // If the conversion returned its input unchanged, the comparisons below could not tell a
    // converted key from an unconverted one.
    ASSERT_NE(GBtoBIG5(gbKey), gbKey) << "the GB/Big5 conversion is not available";
    TCompanyRecord& r = ctx().record;
    r.StoreChType = 0;  // stored GB shown in Traditional Chinese
    r.LanguageNo = 1;
    EXPECT_EQ(LookupNameConv(ctx(), salm, gbKey, "NAME"), GBtoBIG5(gbKey));
    r.StoreChType = 1;  // stored Big5 shown in Simplified Chinese
    r.LanguageNo = 0;
    EXPECT_EQ(LookupNameConv(ctx(), salm, GBtoBIG5(gbKey), "NAME"), gbKey);
    r.StoreChType = 0;
    EXPECT_EQ(LookupNameConv(ctx(), salm, gbKey, "NAME"), gbKey);
}

// Of a field pair the first is used for languages 0 and 1 and the second for language 2. A single
// field is used whatever the language, and an empty field name means NAME.
TEST_F(LookupsTest, NamePairIsChosenByTheCompanyLanguage) {
    company().exec(Sql("INSERT INTO SALM (SAL_NO, NAME, ENG_NAME) VALUES (?, ?, ?)", {"S1", "张三", "Zhang San"}));
    MSQLTable& salm = table("SALM");
    const struct {
        int languageNo;
        const char* field;
        QString expected;
    } cases[] = {
        {2, "NAME;ENG_NAME", "Zhang San"}, {0, "NAME;ENG_NAME", "张三"}, {1, "NAME;ENG_NAME", "张三"},
        {2, "NAME", "张三"},               {2, "", "张三"},              {0, "ENG_NAME", "Zhang San"},
    };
    for (const auto& c : cases) {
        ctx().record.LanguageNo = c.languageNo;
        EXPECT_EQ(LookupName(ctx(), salm, "S1", c.field), c.expected) << c.languageNo << " " << c.field;
        // Traditional Chinese shows the stored GB converted.
        const QString shown = c.languageNo == 1 ? GBtoBIG5(c.expected) : c.expected;
        EXPECT_EQ(LookupNameConv(ctx(), salm, "S1", c.field), shown) << c.languageNo << " " << c.field;
    }
    ctx().record.LanguageNo = 1;  // stored GB shown in Traditional Chinese
    EXPECT_EQ(LookupNameConv(ctx(), salm, "S1", "NAME;ENG_NAME"), GBtoBIG5("张三"));
    EXPECT_EQ(LookupName(ctx(), salm, "S1", "NAME;ENG_NAME"), "张三");  // no conversion here
}

// A first find sets found to the table itself, a repeated one to the table's history data set.
// Callers must therefore read the row through found, because the table may still stand on another
// key: here it was last moved to P2 when P1 is asked for again.
TEST_F(LookupsTest, FindKeyCachedAnswersRepeatedKeysFromTheHistory) {
    addProduct("P1", "1", "12", "120");
    addProduct("P2", "1", "0", "0");
    MSQLTable& prdt = table("PRDT");
    DataSet* found = nullptr;
    ASSERT_TRUE(FindKeyCached(prdt, {"P1"}, found));
    EXPECT_EQ(found, &prdt);
    ASSERT_TRUE(FindKeyCached(prdt, {"P2"}, found));
    const int fetches = prdt.serverFetches();
    ASSERT_TRUE(FindKeyCached(prdt, {"P1"}, found));
    EXPECT_EQ(found, prdt.keyRecordHistoryDataSet());
    EXPECT_EQ(found->asString("NAME"), "品名P1");
    EXPECT_EQ(LookupName(ctx(), prdt, "P2", "NAME"), "品名P2");
    EXPECT_EQ(prdt.serverFetches(), fetches);

    EXPECT_FALSE(FindKeyCached(prdt, {"P9"}, found));
    // After a miss found points to the table, so the return value has to be checked before a field
    // is read.
    EXPECT_EQ(found, &prdt);
    EXPECT_FALSE(FindKeyCached(table("SALM"), {"S9"}));  // a table without history
}

// ---------------------------------------------------------------- products and customers

TEST_F(LookupsTest, UnitTextAndUnitNameByUnitKind) {
    addProduct("P1", "2", "12", "120");
    addProduct("P0", "", "12", "120");
    // Only the first character of the kind counts, so 2X means 2. D takes the product's default
    // unit, which for P1 is kind 2 and for P0 is blank and gives no text.
    const struct {
        const char* kind;
        const char* product;
        QString text;  // GetUnitText
    } unitText[] = {
        {"1", "P1", "个"}, {"2", "P1", "打"}, {"3", "P1", "箱"}, {"D", "P1", "打"}, {"2X", "P1", "打"},
        {"4", "P1", ""},   {"", "P1", ""},    {"1", "P404", ""}, {"1", "", ""},     {"D", "P0", ""},
    };
    for (const auto& c : unitText) EXPECT_EQ(GetUnitText(ctx(), c.kind, c.product), c.text) << c.kind << " " << c.product;

    // GetUnitName takes the product first and the kind second, the reverse of GetUnitText. Its
    // kind is a number, with 0 for the default unit; an empty kind, or 0 on a product without a
    // default, means the base unit.
    const struct {
        const char* product;
        const char* kind;
        QString name;  // GetUnitName
    } unitName[] = {
        {"P1", "1", "个"}, {"P1", "2", "打"}, {"P1", "3", "箱"},  {"P1", "0", "打"},
        {"P0", "0", "个"}, {"P1", "", "个"},  {"P1", "7", ""},    {"P404", "2", ""},
    };
    for (const auto& c : unitName) EXPECT_EQ(GetUnitName(ctx(), c.product, c.kind), c.name) << c.product << " " << c.kind;
    // D is valid for GetUnitText but cannot be converted to a number here.
    EXPECT_THROW(GetUnitName(ctx(), "P1", "D"), EConvertError);

    // Into the caller's name: a kind other than 1 to 3 leaves it, an unknown product empties it.
    QString name = "kept";
    GetUnitName(ctx(), "P1", "7", name);
    EXPECT_EQ(name, "kept");
    GetUnitName(ctx(), "P1", "3", name);
    EXPECT_EQ(name, "箱");
    GetUnitName(ctx(), "P404", "1", name);
    EXPECT_EQ(name, "");
}

TEST_F(LookupsTest, PackageFactorAndPackageQuantity) {
    addProduct("P1", "1", "0", "120");
    addProduct("P2", "1", "12", "0");
    // The factor is never 0: a package size of 0, an unknown product and an unknown kind all give
    // 1.
    const struct {
        const char* kind;
        const char* product;
        const char* factor;
    } factors[] = {
        {"2", "P1", "1"}, {"3", "P1", "120"}, {"2", "P2", "12"}, {"3", "P2", "1"},
        {"1", "P2", "1"}, {"", "P2", "1"},    {"2", "P404", "1"}, {"9", "P2", "1"},
    };
    for (const auto& c : factors)
        EXPECT_EQ(GetPackageFactor(ctx(), c.kind, c.product), dec(c.factor)) << c.kind << " " << c.product;

    // Unlike the factor above, a package size of 0 is multiplied as it stands, so 3 箱 of P2 make 0
    // base units. For P1, 1.5 箱 of 120 make 180. An unknown product leaves the quantity unchanged.
    const struct {
        const char* product;
        const char* kind;
        const char* qty;
        const char* base;
    } quantities[] = {
        {"P2", "2", "3", "36"},  {"P2", "3", "3", "0"},     {"P1", "3", "1.5", "180"},
        {"P1", "1", "7", "7"},   {"P404", "2", "4", "4"},   {"P2", "", "5", "5"},
    };
    for (const auto& c : quantities)
        EXPECT_EQ(GetPackageQty(ctx(), c.product, c.kind, dec(c.qty)), dec(c.base)) << c.product << " " << c.kind;
}

TEST_F(LookupsTest, ProductTestsLeaveTheFoundProduct) {
    addProduct("P1", "1", "12", "120", "T", "I1");
    addProduct("P2", "1", "12", "120", "F");
    // Nothing has been looked up yet, so there is no found product and the pointer must be tested
    // before use.
    EXPECT_EQ(FoundProduct(ctx()), nullptr);
    EXPECT_TRUE(IsBatchProduct(ctx(), "P1"));
    ASSERT_NE(FoundProduct(ctx()), nullptr);
    EXPECT_EQ(FoundProduct(ctx())->asString("PRD_NO"), "P1");
    EXPECT_FALSE(IsBatchProduct(ctx(), "P2"));
    EXPECT_FALSE(IsBatchProduct(ctx(), "P404"));
    GetPackageFactor(ctx(), "2", "P1");  // from the history now
    // P1 was fetched by the first batch test, so this time the found product is the history data
    // set and no longer the table.
    EXPECT_EQ(FoundProduct(ctx()), table("PRDT").keyRecordHistoryDataSet());
    EXPECT_EQ(FoundProduct(ctx())->asString("IDX1"), "I1");

    EXPECT_EQ(GetProductIndex(ctx(), "P1"), "I1");
    EXPECT_EQ(GetProductIndex(ctx(), "P2"), "");
    EXPECT_EQ(GetProductIndex(ctx(), "P404"), "");
    EXPECT_EQ(GetProductIndex(ctx(), ""), "");
}

// The largest package is taken out first, then the next, and the rest stays in base units: 250 is
// 2 * 120 + 10, and 10 is too little for a 打 of 12. A negative quantity is split by its size and
// gets one leading minus, so -30 becomes -2打6个. Zero parts are left out, which makes the text for
// 0 empty.
TEST_F(LookupsTest, PackageQuantityTextSplitsIntoPackagesAndBaseUnits) {
    addProduct("P1", "1", "12", "120");
    addProduct("P5", "1", "0", "0");
    const struct {
        const char* product;
        const char* qty;
        QString text;
    } cases[] = {
        {"P1", "250", "2箱10个"},   {"P1", "24", "2打"},        {"P1", "144", "1箱2打"},    {"P1", "120", "1箱"},
        {"P1", "250.5", "2箱10.5个"}, {"P1", "-30", "-2打6个"}, {"P1", "0", ""},            {"P1", "11", "11个"},
        {"P5", "-5", "-5个"},        {"P5", "0", ""},
    };
    for (const auto& c : cases) {
        // The lookup has to succeed first, because the next line dereferences FoundProduct.
        ASSERT_TRUE(FindProduct(ctx(), c.product));
        EXPECT_EQ(FormatPackageQty(*FoundProduct(ctx()), dec(c.qty)), c.text) << c.product << " " << c.qty;
    }
    // Without a product argument: the product the history stands on, here P1 after P5.
    ASSERT_TRUE(FindProduct(ctx(), "P1"));
    EXPECT_EQ(FormatPackageQty(ctx(), dec("250")), "2箱10个");
}

TEST_F(LookupsTest, PackageQuantityTextIsEmptyBeforeAnyProductLookup) {
    // No product has been looked up in this test, and the call must cope with that instead of
    // reading a row.
    EXPECT_EQ(FormatPackageQty(ctx(), dec("250")), "");
}

TEST_F(LookupsTest, CustomerIndexCheckAndTheFirstProductIndexOfTheLines) {
    addCustomer("C1", "甲公司", "甲", "2");
    addCustomer("C2", "乙公司", "乙", "1");
    addProduct("P1", "1", "0", "0", {}, "I1");
    addProduct("P2", "1", "0", "0", {}, "");
    addProduct("P3", "1", "0", "0", {}, "I3");
    // Only the value 2 in CHK_CUS_IDX switches the check on.
    EXPECT_TRUE(IsCustomerIndexChecked(ctx(), "C1"));
    EXPECT_FALSE(IsCustomerIndexChecked(ctx(), "C2"));
    EXPECT_FALSE(IsCustomerIndexChecked(ctx(), "C404"));
    EXPECT_FALSE(IsCustomerIndexChecked(ctx(), ""));

    MMemTable lines;
    lines.addField(textField("PRD_NO", 20));
    lines.open();
    EXPECT_EQ(GetLinesProductIndex(ctx(), "C1", lines), "");
    // The first three lines yield no index: an empty number, an unknown product and a product
    // without one. P3 is the first that has an index, so I3 wins over the later I1.
    for (const char* p : {"", "P404", "P2", "P3", "P1"}) {
        lines.append();
        lines.setValue("PRD_NO", p);
        lines.post();
    }
    lines.setRecNo(1);
    EXPECT_EQ(GetLinesProductIndex(ctx(), "C1", lines), "I3");
    // The scan moves through the lines, so it must return to the row where the user stood and
    // enable the controls again.
    EXPECT_EQ(lines.recNo(), 1);
    EXPECT_FALSE(lines.controlsDisabled());
    // This customer's index is not checked, so the result is empty although the lines do contain
    // indexes.
    EXPECT_EQ(GetLinesProductIndex(ctx(), "C2", lines), "");
    EXPECT_EQ(lines.recNo(), 1);
}

// ---------------------------------------------------------------- remarks and headings

TEST_F(LookupsTest, RemarkOfABillKindInTheCurrentLanguage) {
    Database::exec(company().tpl(), Sql("INSERT INTO DATAEX (BIL_ID, REM_GB, REM_BIG5, REM_ENG) VALUES (?, ?, ?, ?)",
                                        {"RT", "收款单", "收款單", "Receipt"}));
    // Languages 0, 1 and 2 read REM_GB, REM_BIG5 and REM_ENG. Another language or an unknown kind
    // gives back the key itself.
    const struct {
        int language;
        const char* key;
        QString remark;
    } cases[] = {
        {0, "RT", "收款单"}, {1, "RT", "收款單"}, {2, "RT", "Receipt"}, {3, "RT", "RT"}, {1, "ZZ", "ZZ"}, {0, "", ""},
    };
    for (const auto& c : cases) {
        ctx().record.LanguageNo = c.language;
        EXPECT_EQ(GetRemarkByLanguage(ctx(), c.key), c.remark) << c.language << " " << c.key;
    }
}

TEST_F(LookupsTest, CodeRangeTextForReportHeadings) {
    addCustomer("C1", "甲公司", "甲", "1");
    addCustomer("C2", "乙公司", "乙", "1");
    MSQLTable& cust = table("CUST", 1);
    const QString all = LoadFormResourceStr("COMMON", 10010);
    // Each end is looked up on its own and shows the bare code when no customer is found. If one
    // end is blank the dash stays, which keeps an open range recognizable, and a blank field name
    // means NAME.
    const struct {
        const char* field;
        const char* from;
        const char* to;
        QString text;
    } cases[] = {
        {"SNM", "", "", all},
        {"SNM", "  ", " ", all},
        {"SNM", "C1", "", "C1(甲) - "},
        {"SNM", "", "C2", " - C2(乙)"},
        {"SNM", "C1", "C2", "C1(甲) - C2(乙)"},
        {"SNM", "C0", "C2", "C0 - C2(乙)"},
        {"", "C1", "C9", "C1(甲公司) - C9"},
        {" ", "C2", "C2", "C2(乙公司) - C2(乙公司)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatCodeAndName(ctx(), cust, c.field, c.from, c.to), c.text) << c.from << ".." << c.to;
}

// ---------------------------------------------------------------- exchange rates

TEST_F(LookupsTest, ExchangeRateOfTheNewestRowOnOrBeforeTheDate) {
    addRate("USD", QDate(2024, 1, 1), "7.1", "7.0", "7.2");
    addRate("USD", QDate(2024, 3, 1), "7.3", "7.25", "7.35");
    addRate("JPY", QDate(2024, 1, 1), "0", "0", "0");
    addRate("EUR", QDate(2024, 1, 1), "-7.8", "7.7", "7.9");
    const QDate feb(2024, 2, 15);
    // On 15 February the newest USD row is that of 1 January, so PT gets 7.0, RT 7.2 and other
    // kinds 7.1. The empty currency and a stored rate of 0 both count as 1, whereas a missing row
    // gives no rate. Only the chosen column matters: EUR fails for XX with -7.8 but gives 7.7 for
    // PT.
    const struct {
        const char* cur;
        const char* bill;
        QDate date;
        std::optional<Decimal> rate;
    } cases[] = {
        {"USD", "XX", feb, dec("7.1")},
        {"USD", "PT", feb, dec("7.0")},
        {"USD", "pt", feb, dec("7.0")},
        {"USD", "RT", feb, dec("7.2")},
        {"USD", "CZ", feb, dec("7.2")},
        {"USD", "AD", feb, dec("7.1")},
        {"USD", "", feb, dec("7.1")},
        {"USD", "XX", QDate(2024, 3, 1), dec("7.3")},  // effective on the date itself
        {"USD", "XX", QDate(2024, 2, 29), dec("7.1")},
        {"USD", "XX", QDate(), dec("7.3")},            // today
        {"USD", "XX", QDate(2023, 12, 31), std::nullopt},
        {"GBP", "XX", feb, std::nullopt},
        {"", "PT", feb, dec("1")},
        {"JPY", "RT", feb, dec("1")},
        {"EUR", "XX", feb, std::nullopt},  // a negative rate is no rate
        {"EUR", "PT", feb, dec("7.7")},
    };
    for (const auto& c : cases) {
        const std::optional<Decimal> r = GetExchangeRate(ctx(), c.cur, c.bill, c.date);
        // Stops on a mismatch, so that the expected rate is dereferenced only when there is one.
        ASSERT_EQ(r.has_value(), c.rate.has_value()) << c.cur << " " << c.bill;
        if (r) {
            EXPECT_EQ(*r, *c.rate) << c.cur << " " << c.bill << " gives " << r->toString().toStdString();
        }
    }
}

TEST_F(LookupsTest, RateColumnByBillKind) {
    for (const char* b : {"PC", "BM", "P0", "PT", "E2", "EP", "DP", "YF"}) EXPECT_EQ(ExchangeRateField(b), "EXC_RTO_I") << b;
    for (const char* b : {"SA", "BT", "R0", "RT", "E1", "ER", "DR", "CZ", "BX"}) EXPECT_EQ(ExchangeRateField(b), "EXC_RTO_O") << b;
    // P and "C,B" must not match by accident: a plain substring search in a joined list such as
    // PC,BM would find both.
    for (const char* b : {"", "XX", "AD", "FD", "CM", "P", "C,B"}) EXPECT_EQ(ExchangeRateField(b), "EXC_RTO") << b;
}

TEST_F(LookupsTest, MissingRateIsToldWithCurrencyAndDate) {
    addRate("USD", QDate(2024, 1, 1), "7.1", "7.0", "7.2");
    ScriptedPrompter prompts;
    EXPECT_FALSE(GetExchangeRateOrWarn(ctx(), "USD", "RT", QDate(2023, 6, 30)).has_value());
    ASSERT_EQ(prompts.shown.size(), 1);
    EXPECT_EQ(prompts.shown[0], LoadFormResourceStr("COMMON", 10180).arg("USD", "2023/06/30"));
    // Both sides of the comparison above come from the same loader, so this makes sure that a real
    // text was found and not just the resource name and number.
    EXPECT_NE(prompts.shown[0], "COMMON#10180");
    EXPECT_EQ(GetExchangeRateOrWarn(ctx(), "USD", "RT", QDate(2024, 6, 30)), dec("7.2"));
    EXPECT_EQ(prompts.shown.size(), 1);
}

// ---------------------------------------------------------------- report helpers

TEST_F(LookupsTest, NameByTheRuntimeLanguageTriesTheEnglishFieldsInTurn) {
    company().exec(Sql("INSERT INTO DEPT (DEP, NAME, ENG_NAME) VALUES (?, ?, ?)", {"D1", "财务部", "Finance"}));
    company().exec(Sql("INSERT INTO INDX (IDX_NO, NAME) VALUES (?, ?)", {"I1", "五金"}));
    addProduct("P1", "1", "0", "0");
    // Language 2 finds ENG_NAME in DEPT and NAME_ENG in PRDT, and falls back to NAME for INDX,
    // where only that is filled. Languages 0 and 1 read NAME, and an unknown language gives
    // nothing.
    const struct {
        int language;
        const char* table;
        const char* key;
        QString name;
    } cases[] = {
        {2, "DEPT", "D1", "Finance"}, {2, "PRDT", "P1", "Product P1"}, {2, "INDX", "I1", "五金"},
        {0, "DEPT", "D1", "财务部"},  {1, "PRDT", "P1", "品名P1"},     {3, "DEPT", "D1", ""},
        {2, "DEPT", "D9", ""},
    };
    for (const auto& c : cases) {
        ctx().record.LanguageNo = c.language;
        EXPECT_EQ(LookupNameByLanguage(ctx(), c.key, table(c.table)), c.name) << c.language << " " << c.table;
    }
    MSQLTable& indx = table("INDX");
    const int fetches = indx.serverFetches();
    // An empty key must be answered without asking the server.
    EXPECT_EQ(LookupNameByLanguage(ctx(), "", indx), "");
    EXPECT_EQ(indx.serverFetches(), fetches);

    EXPECT_EQ(LookupTableName("I1", indx), "五金");
    EXPECT_EQ(LookupTableName("I9", indx), "");
    EXPECT_EQ(LookupTableName("", indx), "");
}

TEST_F(LookupsTest, AddressIsTheFirstLineOfTheAddressMemo) {
    addCustomer("C1", "甲公司", "甲", "1", QStringLiteral("No. 1 Main Road\r\nTaipei\r\n"));
    addCustomer("C2", "乙公司", "乙", "1");
    MSQLTable& cust = table("CUST", 0);
    // The list starts with old content to show what each call does to it. A found customer
    // replaces it, even with nothing when there is no address, but an unknown customer leaves it
    // untouched.
    QStringList lines{"old"};
    EXPECT_EQ(LookupAddress("C1", lines, cust), "No. 1 Main Road");
    EXPECT_EQ(lines, QStringList({"No. 1 Main Road", "Taipei"}));
    EXPECT_EQ(LookupAddress("C2", lines, cust), "");
    EXPECT_TRUE(lines.isEmpty());
    lines = {"kept"};
    EXPECT_EQ(LookupAddress("C9", lines, cust), "");
    EXPECT_EQ(lines, QStringList({"kept"}));
}

TEST(Lookups, LocateNameFindsByAnyField) {
    MMemTable users;
    users.addField(textField("USR", 20));
    users.addField(textField("NAME", 40));
    users.open();
    for (auto [usr, name] : {std::pair{"U1", "王五"}, std::pair{"U2", "赵六"}}) {
        users.append();
        users.setValue("USR", usr);
        users.setValue("NAME", name);
        users.post();
    }
    // The last argument names the field to search, and the result is always taken from NAME.
    EXPECT_EQ(LocateName(users, "U2", "USR"), "赵六");
    EXPECT_EQ(LocateName(users, "U9", "USR"), "");
    EXPECT_EQ(LocateName(users, "  ", "USR"), "");
}

TEST(Lookups, NameValueSumsKeepTheirPlaces) {
    QStringList list;
    AddToNameValueSum(list, "USD", dec("10.5"));
    AddToNameValueSum(list, "", dec("3"));
    AddToNameValueSum(list, "EUR", dec("0.1"));
    AddToNameValueSum(list, "USD", dec("0.25"));
    AddToNameValueSum(list, "00000", dec("-1"));
    AddToNameValueSum(list, "usd", dec("1"));  // keys compare exactly
    EXPECT_EQ(list, QStringList({"USD=10.75", "00000=2", "EUR=0.1", "usd=1"}));
    list << "BAD=x";
    // The old sum has to be read back from the text before adding, and x is not a number.
    EXPECT_THROW(AddToNameValueSum(list, "BAD", dec("1")), EConvertError);
}
