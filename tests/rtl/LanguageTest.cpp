/*
 * Checks how interface texts are found by set name, number and language, and how field captions
 * are chosen. Language 0 is Simplified Chinese, 1 Traditional Chinese and 2 English. Lookups read
 * tab-separated files from a text folder that is shared by the whole process; most tests use the
 * built-in folder, and one points it at a temporary folder to try the file format. Two further
 * tests read the built-in files directly and check each row, so a faulty translation fails here
 * with its file name and line.
 */
#include "ChineseConv.h"
#include "CompanyContext.h"
#include "Language.h"
#include "ScriptCheck.h"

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
    // The folder is global, so a test that redirects it would otherwise leave later tests reading
    // from a temporary directory that has been deleted.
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
        // The overload that takes the language number directly must agree with the one that reads
        // it from the context.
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
    // The marker is the set name in upper case, '#' and the number, whether the set or just the
    // number is missing. An empty set name leaves only "#1".
    EXPECT_EQ(LoadFormResourceStr(ctx, "nosuchset", 10001), "NOSUCHSET#10001");
    EXPECT_EQ(LoadFormResourceStr(ctx, "", 1), "#1");
}

TEST_F(LanguageTest, FileFormat)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The lookups below ask for QENTEST, qentest and QenTest, so the file has to be found whatever
    // the case, even on a case-sensitive file system.
    QFile file(dir.filePath("QenTest.tsv"));  // file name in mixed case
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Mixes CRLF and LF line ends, a comment, a blank line, an empty cell, a key that is not a
    // number and a row with missing cells. None of these may stop the rows after them from
    // loading.
    file.write("# comment\r\n"
               "\r\n"
               "1\t第一行\\n第二行\t第一行\\n第二行\tA\\tB\\\\n\r\n"
               "2\t应收账款\t\tReceivables\n"
               "x\tbad number\tbad\tbad\n"
               "3\t只有中文\n");
    file.close();
    SetLanguageTextFolder(dir.path());

    EXPECT_EQ(LoadFormResourceStr(0, "QENTEST", 1), QString::fromUtf8("第一行\n第二行"));
    // The file holds A\tB\\n here. Escapes must be read from left to right: the double backslash
    // becomes one backslash and the n after it stays a letter. Replacing \n first would wrongly
    // produce a line break.
    EXPECT_EQ(LoadFormResourceStr(2, "qentest", 1), "A\tB\\n");
    // Empty cells fall back to another language, Chinese converted.
    EXPECT_EQ(LoadFormResourceStr(1, "QenTest", 2), QString::fromUtf8("應收賬款"));
    // Row 3 has only the Simplified cell, so English falls back to it unchanged.
    EXPECT_EQ(LoadFormResourceStr(2, "QenTest", 3), QString::fromUtf8("只有中文"));
    EXPECT_EQ(LoadFormResourceStr(2, "QenTest", 4), "QENTEST#4");
    // A replaced folder takes over completely: the built-in COMMON set is no longer consulted,
    // even though this text was found in the other tests.
    EXPECT_EQ(LoadFormResourceStr(2, "COMMON", 10001), "COMMON#10001");  // not in this folder
}

// Every built-in text has all three languages and the same placeholders in each.
TEST_F(LanguageTest, BuiltInCatalogueIsComplete)
{
    static const QRegularExpression placeholder(QStringLiteral("%\\d"));
    const QDir dir(QStringLiteral(":/texts"));
    const QStringList files = dir.entryList({"*.tsv"}, QDir::Files);
    // Without these two checks an empty or unregistered resource folder would let the loop below
    // pass without testing anything.
    ASSERT_TRUE(files.contains("COMMON.tsv"));
    ASSERT_TRUE(files.contains("QEN.tsv"));
    for (const QString& name : files) {
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
        QSet<int> numbers;
        QSet<QString> fields;  // FIELDS.tsv is keyed by field names
        // This file has field names in its first column where the others have numbers, so its keys
        // need a different format check and their own set for finding duplicates.
        const bool byField = name == QLatin1String("FIELDS.tsv");
        for (const QString& line : QString::fromUtf8(file.readAll()).split('\n')) {
            if (line.trimmed().isEmpty() || line.startsWith('#'))
                continue;
            const QStringList f = line.split('\t');
            const std::string where = (name + ": " + line).toStdString();
            // Stops the test instead of carrying on, because the code below indexes f[0] to f[3].
            ASSERT_EQ(f.size(), 4) << where;
            if (byField) {
                static const QRegularExpression fieldName(QStringLiteral("^[A-Z][A-Z0-9_]*$"));
                EXPECT_TRUE(fieldName.match(f[0]).hasMatch()) << where;
                EXPECT_FALSE(fields.contains(f[0])) << "duplicate " << where;
                fields.insert(f[0]);
            } else {
                bool ok = false;
                const int number = f[0].toInt(&ok);
                EXPECT_TRUE(ok) << where;
                EXPECT_FALSE(numbers.contains(number)) << "duplicate " << where;
                numbers.insert(number);
            }
            QStringList marks[3];
            for (int i = 0; i < 3; ++i) {
                EXPECT_FALSE(f[i + 1].trimmed().isEmpty()) << where;
                for (const auto& m : placeholder.globalMatch(f[i + 1]))
                    marks[i] << m.captured();
                // Word order differs between languages, so "%1 of %2" may become "%2 ... %1".
                // Sorting compares which placeholders occur and how often, but not their order.
                marks[i].sort();
            }
            EXPECT_EQ(marks[0], marks[1]) << where;
            EXPECT_EQ(marks[0], marks[2]) << where;
        }
    }
}

// The column captions of fields: in each language, the label a window gave in the interface's
// script, the field name only when the store has no caption.
TEST_F(LanguageTest, ColumnsAreCaptionedInTheInterfacesLanguage)
{
    // A given label wins over the stored caption and is converted to the script of languages 0 and
    // 1; for English it stays as given. Without a label the field name is looked up regardless of
    // case, as cus_snm shows.
    struct Case {
        int language;
        const char *label, *field, *expected;
    } cases[] = {
        {0, "", "CUS_SNM", "客户/厂商简称"},  {1, "", "CUS_SNM", "客戶/廠商簡稱"}, {2, "", "cus_snm", "Short name"},
        {0, "費用項目", "IDX_NO", "费用项目"}, {1, "费用项目", "IDX_NO", "費用項目"}, {2, "費用項目", "IDX_NO", "費用項目"},
        {0, "", "NO_SUCH_FIELD", "NO_SUCH_FIELD"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ColumnCaption(c.language, QString::fromUtf8(c.label), QString::fromLatin1(c.field)),
                  QString::fromUtf8(c.expected))
            << c.field << " language " << c.language;
    // The store itself reports a missing caption as empty; falling back to the field name is left
    // to ColumnCaption.
    EXPECT_TRUE(FieldCaption(0, QStringLiteral("NO_SUCH_FIELD")).isEmpty());
}

// Each script's column of the catalogue is written in that script.
TEST_F(LanguageTest, CatalogueTextsAreInTheirLanguagesScript)
{
    const QDir dir(QStringLiteral(":/texts"));
    for (const QString& name : dir.entryList({"*.tsv"}, QDir::Files)) {
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
        for (const QString& line : QString::fromUtf8(file.readAll()).split('\n')) {
            if (line.trimmed().isEmpty() || line.startsWith('#'))
                continue;
            const QStringList f = line.split('\t');
            // Short rows are passed over because the completeness test already reports them; the
            // guard keeps f[2] in range.
            if (f.size() < 3)
                continue;
            // The helper returns the characters that belong to the other script, so a failure
            // prints exactly the ones to correct. The English column is not checked.
            EXPECT_EQ(test::OtherScriptCharacters(0, f[1]), QString()) << (name + ": " + line).toStdString();
            EXPECT_EQ(test::OtherScriptCharacters(1, f[2]), QString()) << (name + ": " + line).toStdString();
        }
    }
}

}  // namespace
