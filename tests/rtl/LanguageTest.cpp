#include "CompanyContext.h"
#include "Language.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace qen;

namespace {

class LanguageTest : public ::testing::Test {
protected:
    void TearDown() override { SetLanguageTextFolder(QStringLiteral(":/texts")); }
};

TEST_F(LanguageTest, BuiltInTextsInEachLanguage)
{
    struct Case {
        int language;
        const char* set;
        int number;
        const char* expected;
    } cases[] = {
        {0, "COMMON", 10001, "找不到该单据！"},
        {1, "COMMON", 10001, "找不到該單據！"},
        {2, "COMMON", 10001, "Bill not found."},
        {2, "COMMON", 10010, "All"},
        {2, "QEN", 7, "Please Refresh the Data Structure !"},
        {1, "QEN", 7, "請更新資料結構！"},
    };
    CompanyContext ctx;
    for (const Case& c : cases) {
        ctx.record.LanguageNo = c.language;
        EXPECT_EQ(LoadFormResourceStr(ctx, QString::fromLatin1(c.set), c.number), QString::fromUtf8(c.expected))
            << c.set << " " << c.number << " language " << c.language;
        EXPECT_EQ(LoadFormResourceStr(c.language, QString::fromLatin1(c.set), c.number), QString::fromUtf8(c.expected));
    }
    ctx.record.LanguageNo = 7;
    EXPECT_EQ(LoadFormResourceStr(ctx, "COMMON", 10001), QString::fromUtf8("找不到该单据！")) << "another number: Simplified";
}

TEST_F(LanguageTest, SetNamesIgnoreCaseAndMissingTextsGiveMarker)
{
    CompanyContext ctx;
    ctx.record.LanguageNo = 2;
    EXPECT_EQ(LoadFormResourceStr(ctx, "common", 10001), "Bill not found.");
    EXPECT_EQ(LoadFormStr(ctx, "Common", 10001), "Bill not found.");
    EXPECT_EQ(LoadFormResourceStr(ctx, "COMMON", 99999), "COMMON#99999");
    EXPECT_EQ(LoadFormResourceStr(ctx, "nosuchset", 10001), "NOSUCHSET#10001");
    EXPECT_EQ(LoadFormResourceStr(ctx, "", 1), "#1");
}

TEST_F(LanguageTest, FileFormat)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile file(dir.filePath("QenTest.tsv"));  // file name in mixed case
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("# comment\r\n"
               "\r\n"
               "1\t第一行\\n第二行\t第一行\\n第二行\tA\\tB\\\\n\r\n"
               "2\t应收账款\t\tReceivables\n"
               "x\tbad number\tbad\tbad\n"
               "3\t只有中文\n");
    file.close();
    SetLanguageTextFolder(dir.path());

    EXPECT_EQ(LoadFormResourceStr(0, "QENTEST", 1), QString::fromUtf8("第一行\n第二行"));
    EXPECT_EQ(LoadFormResourceStr(2, "qentest", 1), "A\tB\\n");
    // Empty cells fall back to another language, Chinese converted.
    EXPECT_EQ(LoadFormResourceStr(1, "QenTest", 2), QString::fromUtf8("應收賬款"));
    EXPECT_EQ(LoadFormResourceStr(2, "QenTest", 3), QString::fromUtf8("只有中文"));
    EXPECT_EQ(LoadFormResourceStr(2, "QenTest", 4), "QENTEST#4");
    EXPECT_EQ(LoadFormResourceStr(2, "COMMON", 10001), "COMMON#10001");  // not in this folder
}

// Every built-in text has all three languages and the same placeholders in each.
TEST_F(LanguageTest, BuiltInCatalogueIsComplete)
{
    static const QRegularExpression placeholder(QStringLiteral("%\\d"));
    const QDir dir(QStringLiteral(":/texts"));
    const QStringList files = dir.entryList({"*.tsv"}, QDir::Files);
    ASSERT_TRUE(files.contains("COMMON.tsv"));
    ASSERT_TRUE(files.contains("QEN.tsv"));
    for (const QString& name : files) {
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
        QSet<int> numbers;
        for (const QString& line : QString::fromUtf8(file.readAll()).split('\n')) {
            if (line.trimmed().isEmpty() || line.startsWith('#'))
                continue;
            const QStringList f = line.split('\t');
            const std::string where = (name + ": " + line).toStdString();
            ASSERT_EQ(f.size(), 4) << where;
            bool ok = false;
            const int number = f[0].toInt(&ok);
            EXPECT_TRUE(ok) << where;
            EXPECT_FALSE(numbers.contains(number)) << "duplicate " << where;
            numbers.insert(number);
            QStringList marks[3];
            for (int i = 0; i < 3; ++i) {
                EXPECT_FALSE(f[i + 1].trimmed().isEmpty()) << where;
                for (const auto& m : placeholder.globalMatch(f[i + 1]))
                    marks[i] << m.captured();
                marks[i].sort();
            }
            EXPECT_EQ(marks[0], marks[1]) << where;
            EXPECT_EQ(marks[0], marks[2]) << where;
        }
    }
}

}  // namespace
