// Two companies side by side (as the transfer between group companies has them): each context's
// texts, dates and display conversion come from its own record, whichever one is current.
#include <gtest/gtest.h>
#include <algorithm>
#include <iterator>

#include "Calendar.h"
#include "ChineseConv.h"
#include "CompanyContext.h"
#include "Language.h"

using namespace qen;

namespace {

const QString kSimplified = QString::fromUtf8("应收账款");
const QString kTraditional = QString::fromUtf8("應收賬款");

struct Company {
    int language, calendar, store;
    const char* billNotFound;  // COMMON 10001 in its language
    const char* shownDate;     // 2004-03-15
    QDate typed93;             // "93/3/15" typed
    QString storedName;        // a name as stored
    QString shownName;         // ... as shown
};

const Company kCompanies[] = {
    // Simplified, Western calendar, names stored in Big5: shown converted to GB.
    {0, 0, 1, "找不到该单据！", "2004/03/15", QDate(2093, 3, 15), kTraditional, kSimplified},
    // Traditional, ROC calendar, names stored in GB: shown converted to Big5.
    {1, 1, 0, "找不到該單據！", "093/03/15", QDate(2004, 3, 15), kSimplified, kTraditional},
    // English, ROC calendar, GB names shown as stored.
    {2, 1, 0, "Bill not found.", "093/03/15", QDate(2004, 3, 15), kSimplified, kSimplified},
};

void expectOwnSettings(const CompanyContext& ctx, const Company& c) {
    SCOPED_TRACE(QStringLiteral("language %1").arg(c.language).toStdString());
    EXPECT_EQ(LoadFormResourceStr(ctx, "COMMON", 10001), QString::fromUtf8(c.billNotFound));
    EXPECT_EQ(R_ChinaToTWData(ctx, QDate(2004, 3, 15)), c.shownDate);
    EXPECT_EQ(R_ChinaToTW(ctx, "2004-03-15"), c.shownDate);
    EXPECT_EQ(R_TWtoChina(ctx, "93/3/15"), c.typed93);
    EXPECT_EQ(DisplayText(ctx, c.storedName), c.shownName);
}

}  // namespace

TEST(CompanyContext, ContextsSideBySideEachKeepTheirOwnLanguageCalendarAndConversion) {
    ASSERT_NE(GBtoBIG5(kSimplified), kSimplified) << "the GB/Big5 conversion is not available";
    CompanyContext first, second(QStringLiteral("_2")), third(QStringLiteral("_3"));
    CompanyContext* contexts[] = {&first, &second, &third};
    for (int i = 0; i < 3; ++i) {
        contexts[i]->record.LanguageNo = kCompanies[i].language;
        contexts[i]->record.CalendarMode = kCompanies[i].calendar;
        contexts[i]->record.StoreChType = quint8(kCompanies[i].store);
    }
    for (CompanyContext* current : contexts) {
        CompanyContext::setCurrent(current);
        for (int i = 0; i < 3; ++i) expectOwnSettings(*contexts[i], kCompanies[i]);
        // Code with no company at hand follows the current one.
        const int at = int(std::find(std::begin(contexts), std::end(contexts), current) - std::begin(contexts));
        EXPECT_EQ(LoadFormResourceStr("COMMON", 10001), QString::fromUtf8(kCompanies[at].billNotFound));
        EXPECT_EQ(R_ChinaToTWData(QDate(2004, 3, 15)), kCompanies[at].shownDate);
        EXPECT_EQ(DisplayText(kCompanies[at].storedName), kCompanies[at].shownName);
        EXPECT_EQ(cData, &current->record) << "cData points at the current context's record";
    }
    CompanyContext::setCurrent(nullptr);
    EXPECT_EQ(cData, nullptr);
    EXPECT_EQ(LoadFormResourceStr("COMMON", 10001), QString::fromUtf8("找不到该单据！"));
    EXPECT_EQ(DisplayText(kTraditional), kTraditional);
}

TEST(CompanyContext, TheCurrentContextGoingAwayLeavesNoRecordBehind) {
    {
        CompanyContext ctx;
        CompanyContext::setCurrent(&ctx);
        EXPECT_EQ(cData, &ctx.record);
    }
    EXPECT_EQ(CompanyContext::current(), nullptr);
    EXPECT_EQ(cData, nullptr);
}
