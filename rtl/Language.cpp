/*
 * Looks up interface texts and field captions in three languages from tab-separated catalogue
 * files, reading a file when one of its texts is first asked for and keeping the result in memory.
 * The loaded data sits in one catalogue object behind one mutex: the public functions take the
 * lock, and the helpers that receive the catalogue expect it to be held already. A lookup goes
 * from the upper-cased set name to a file path, to the parsed set, to the number and last to a
 * language cell with its fallbacks. Overloads without a language take it from a company context.
 */
#include "Language.h"

#include "ChineseConv.h"
#include "CompanyContext.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>

#include <array>

namespace qen {

int LanguageID = 0;

namespace {

using Texts = std::array<QString, 3>;  // Simplified, Traditional, English
using TextSet = QHash<int, Texts>;

struct Catalogue {
    QMutex mutex;
    QString folder = QStringLiteral(":/texts");
    bool indexed = false;
    QHash<QString, QString> files;  // upper-case set name -> file path
    QHash<QString, TextSet> sets;   // upper-case set name -> texts (loaded on first use)
    bool fieldsLoaded = false;
    QHash<QString, Texts> fields;   // upper-case field name -> its captions (FIELDS.tsv)
};

// Built on the first call, so it exists whenever a lookup needs it, even during static
// initialisation.
Catalogue& catalogue()
{
    static Catalogue c;
    return c;
}

QString unescape(QStringView s)
{
    QString out;
    out.reserve(s.size());
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar ch = s[i];
        if (ch == u'\\' && i + 1 < s.size()) {
            const QChar next = s[i + 1];
            if (next == u'n') { out += u'\n'; ++i; continue; }
            if (next == u't') { out += u'\t'; ++i; continue; }
            if (next == u'\\') { out += u'\\'; ++i; continue; }
        }
        out += ch;
    }
    return out;
}

// Calls `row` with the key and the three texts of every line of a catalogue file.
template <typename Row>
void readCatalogueFile(const QString& path, Row row)
{
    QFile file(path);
    // A file that cannot be opened yields no rows, so its texts count as not in the catalogue.
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QString content = QString::fromUtf8(file.readAll());
    for (QStringView line : QStringView(content).split(u'\n')) {
        if (line.endsWith(u'\r'))
            line.chop(1);
        if (line.trimmed().isEmpty() || line.startsWith(u'#'))
            continue;
        const auto fields = line.split(u'\t');
        Texts texts;
        // Column 0 is the key, so cell i+1 holds language i. A line with fewer cells leaves the
        // remaining texts empty for pick() to fill in.
        for (int i = 0; i < 3 && i + 1 < fields.size(); ++i)
            texts[i] = unescape(fields[i + 1]);
        row(fields[0].trimmed(), texts);
    }
}

// Lines whose key is not a whole number are skipped; of two lines with the same number the later
// one stands.
TextSet parseSet(const QString& path)
{
    TextSet set;
    readCatalogueFile(path, [&](QStringView key, const Texts& texts) {
        bool ok = false;
        const int number = key.toInt(&ok);
        if (ok)
            set.insert(number, texts);
    });
    return set;
}

void indexFolder(Catalogue& c)
{
    if (c.indexed)
        return;
    // Set before the listing, so a folder without catalogue files is not listed again on each
    // lookup.
    c.indexed = true;
    c.files.clear();
    const QDir dir(c.folder);
    // Dropping the four characters of ".tsv" gives the set name: "Common.tsv" is found as COMMON.
    for (const QString& name : dir.entryList({QStringLiteral("*.tsv")}, QDir::Files))
        c.files.insert(name.chopped(4).toUpper(), dir.filePath(name));
}

// A set without a file is stored as an empty set, so it is not searched for again. The reference
// points into the shared hash and must not be used after the lock is released.
const TextSet& loadSet(Catalogue& c, const QString& key)
{
    auto it = c.sets.find(key);
    if (it == c.sets.end()) {
        indexFolder(c);
        const QString path = c.files.value(key);
        it = c.sets.insert(key, path.isEmpty() ? TextSet() : parseSet(path));
    }
    return *it;
}

// An empty cell falls back to another language's text (Chinese converted).
QString pick(const Texts& t, int language)
{
    if (!t[language].isEmpty())
        return t[language];
    // Simplified and Traditional stand in for each other first, then English; English falls back
    // to Simplified, then to converted Traditional. With only the English cell filled, all three
    // languages show it.
    switch (language) {
    case 1:
        return !t[0].isEmpty() ? GBtoBIG5(t[0]) : t[2];
    case 2:
        return !t[0].isEmpty() ? t[0] : BIG5toGB(t[1]);
    default:
        return !t[1].isEmpty() ? BIG5toGB(t[1]) : t[2];
    }
}

}  // namespace

QString FieldCaption(int language, const QString& field)
{
    if (language < 0 || language > 2)
        language = 0;
    Catalogue& c = catalogue();
    QMutexLocker lock(&c.mutex);
    if (!c.fieldsLoaded) {
        // Set even when the file turns out to be missing, so the read is tried once until the
        // folder changes.
        c.fieldsLoaded = true;
        readCatalogueFile(QDir(c.folder).filePath(QStringLiteral("FIELDS.tsv")),
                          [&](QStringView key, const Texts& texts) { c.fields.insert(key.toString().toUpper(), texts); });
    }
    const auto it = c.fields.constFind(field.trimmed().toUpper());
    return it == c.fields.constEnd() ? QString() : pick(*it, language);
}

QString FieldCaption(const QString& field)
{
    const CompanyContext* ctx = CompanyContext::current();
    return FieldCaption(ctx ? ctx->language() : 0, field);
}

QString ColumnCaption(int language, const QString& label, const QString& field)
{
    if (!label.isEmpty())
        return InterfaceText(language, label);
    const QString caption = FieldCaption(language, field);
    return caption.isEmpty() ? field : caption;
}

QString ColumnCaption(const QString& label, const QString& field)
{
    const CompanyContext* ctx = CompanyContext::current();
    return ColumnCaption(ctx ? ctx->language() : 0, label, field);
}

void InitLanguage()
{
    Catalogue& c = catalogue();
    QMutexLocker lock(&c.mutex);
    loadSet(c, QStringLiteral("COMMON"));
}

QString LoadFormResourceStr(int language, const QString& set, int number)
{
    const QString key = set.trimmed().toUpper();
    if (language < 0 || language > 2)
        language = 0;
    Catalogue& c = catalogue();
    QString text;
    {
        // The lock covers pick() too, because the found entry lives in the shared hash.
        QMutexLocker lock(&c.mutex);
        const TextSet& texts = loadSet(c, key);
        auto it = texts.constFind(number);
        if (it != texts.constEnd())
            text = pick(*it, language);
    }
    // Reached for an unknown number and for a line whose three cells are all empty; number 12 of
    // set common then shows as COMMON#12.
    if (text.isEmpty())
        return key + u'#' + QString::number(number);
    return text;
}

QString LoadFormResourceStr(const CompanyContext& ctx, const QString& set, int number)
{
    return LoadFormResourceStr(ctx.language(), set, number);
}

QString LoadFormResourceStr(const QString& set, int number)
{
    const CompanyContext* ctx = CompanyContext::current();
    return LoadFormResourceStr(ctx ? ctx->language() : 0, set, number);
}

QString LoadFormStr(const CompanyContext& ctx, const QString& formRcId, int number)
{
    return LoadFormResourceStr(ctx, formRcId, number);
}

QString LoadFormStr(const QString& formRcId, int number)
{
    return LoadFormResourceStr(formRcId, number);
}

void SetLanguageTextFolder(const QString& folder)
{
    Catalogue& c = catalogue();
    QMutexLocker lock(&c.mutex);
    // Everything derived from the old folder is dropped under the same lock, so no lookup can mix
    // texts of two folders.
    c.folder = folder;
    c.indexed = false;
    c.files.clear();
    c.sets.clear();
    c.fieldsLoaded = false;
    c.fields.clear();
}

}  // namespace qen
