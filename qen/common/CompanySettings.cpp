/*
 * Reads and writes named settings in QEN_SETTING and turns their text into booleans. A single read
 * goes through ReadCompanySetting, whose empty optional means that no row was found; the boolean
 * reads pass the text to boolOf and use the caller's default when it knows no answer. Names are
 * checked before they are bound, on reads and writes alike. WriteCompanySetting asks IsCompanyBoss
 * first, TakeOverCompanySettings does not, and both drop the kSettingsDerivedCache entry once
 * their statements have run, so that answers drawn from older values are not used again.
 */
#include "common/CompanySettings.h"

#include <QHash>
#include <QSqlQuery>
#include <stdexcept>

#include "Language.h"
#include "Prompt.h"
#include "Edition.h"

namespace qen {

namespace {

// Hands back the reference it was given, so the check can stand inside a bind list. The blank test
// trims, but the name is used untrimmed.
const QString& checkedName(const QString& name) {
    if (name.trimmed().isEmpty() || name.size() > 80)
        throw std::invalid_argument("a company setting needs a name of 1 to 80 characters");
    return name;
}

// Words are tried before numbers, trimmed and in upper case: " yes " and "-1" are true, "0" is
// false, while "", "1.5" and "ON" give nothing.
std::optional<bool> boolOf(const QString& text) {
    const QString t = text.trimmed().toUpper();
    if (t == u"T" || t == u"Y" || t == u"TRUE" || t == u"YES") return true;
    if (t == u"F" || t == u"N" || t == u"FALSE" || t == u"NO") return false;
    bool ok = false;
    const long long n = t.toLongLong(&ok);
    if (ok) return n != 0;
    return std::nullopt;
}

}  // namespace

std::optional<QString> ReadCompanySetting(CompanyContext& ctx, const QString& name) {
    QSqlQuery q = Database::exec(ctx.orvData(),
                                 Sql(QStringLiteral("SELECT VALUE FROM QEN_SETTING WHERE NAME = ?"), {checkedName(name)}));
    if (!q.next()) return std::nullopt;
    // A stored NULL comes back as an empty text, not as nothing, so CompanySettingText does not
    // replace it with the default.
    return q.value(0).toString();
}

QString CompanySettingText(CompanyContext& ctx, const QString& name, const QString& defaultValue) {
    return ReadCompanySetting(ctx, name).value_or(defaultValue);
}

bool CompanySettingBool(CompanyContext& ctx, const QString& name, bool defaultValue) {
    const auto v = ReadCompanySetting(ctx, name);
    if (!v) return defaultValue;
    return boolOf(*v).value_or(defaultValue);
}

QList<bool> CompanySettingBools(CompanyContext& ctx, const QStringList& names, bool defaultValue) {
    QVariantList none;
    return CompanySettingBools(ctx, names, defaultValue, {}, none);
}

QList<bool> CompanySettingBools(CompanyContext& ctx, const QStringList& names, bool defaultValue,
                                const QList<Sql>& alsoReads, QVariantList& alsoValues) {
    QList<bool> out;
    // Sized up front, because each value is placed by its number and not by the order in which the
    // rows arrive.
    alsoValues = QVariantList(alsoReads.size());
    if (names.isEmpty()) return out;
    // The third column numbers the rows of the other reads.
    Sql sql(QStringLiteral("SELECT NAME, VALUE, NULL FROM QEN_SETTING WHERE NAME IN ("));
    for (int i = 0; i < names.size(); ++i) sql.add(i ? QStringLiteral(", ?") : QStringLiteral("?"), {checkedName(names[i])});
    sql.add(QStringLiteral(")"));
    // Two names and one other read give "... IN (?, ?) UNION ALL SELECT NULL, (read), 0". As a
    // subquery in the column list, a read that finds no row still yields one, with NULL as its
    // value.
    for (int i = 0; i < alsoReads.size(); ++i) {
        sql.add(QStringLiteral(" UNION ALL SELECT NULL, ("));
        sql.add(alsoReads[i]);
        sql.add(QStringLiteral("), %1").arg(i));
    }
    QHash<QString, QString> values;
    QSqlQuery q = Database::exec(ctx.orvData(), sql);
    while (q.next()) {
        // A NULL name can't come from QEN_SETTING here, since NULL never matches the IN list; it
        // marks a row of the other reads.
        if (q.isNull(0)) {
            const int i = q.value(2).toInt();
            if (i >= 0 && i < alsoValues.size()) alsoValues[i] = q.value(1);
            continue;
        }
        values.insert(q.value(0).toString(), q.value(1).toString());
    }
    for (const QString& n : names) {
        const auto it = values.constFind(n);
        out << (it == values.constEnd() ? defaultValue : boolOf(*it).value_or(defaultValue));
    }
    return out;
}

QString BoolSettingText(bool on) { return on ? QStringLiteral("T") : QStringLiteral("F"); }

bool IsCompanyBoss(CompanyContext& ctx) {
    const QVariant v = Database::scalar(
        UsersDatabase(ctx), Sql(QStringLiteral("SELECT COMP_BOSS FROM PSWD WHERE COMPNO = ? AND USR = ?"),
                          {ctx.record.CompNo.trimmed(), ctx.record.UserName.trimmed()}));
    return v.toString().trimmed() == u"T";
}

const char* const kSettingsDerivedCache = "SettingsDerived";

bool WriteCompanySetting(CompanyContext& ctx, const QString& name, const QString& value) {
    // Comes before the boss check, so a bad name throws whoever the user is.
    checkedName(name);
    if (!IsCompanyBoss(ctx)) {
        MessageDlg(LoadFormResourceStr(ctx, QStringLiteral("COMMON"), 18101), MsgDlgType::Warning, mbOK);
        return false;
    }
    Database::exec(ctx.orvData(), Sql(QStringLiteral("INSERT INTO QEN_SETTING (NAME, VALUE) VALUES (?, ?) "
                                                     "ON CONFLICT (NAME) DO UPDATE SET VALUE = excluded.VALUE"),
                                      {name, value}));
    ctx.dropCache(kSettingsDerivedCache);
    return true;
}

bool TakeOverCompanySettings(CompanyContext& ctx, const QList<QPair<QString, QString>>& values) {
    if (values.isEmpty()) return false;
    QSqlDatabase db = ctx.orvData();
    Transaction tx(db);
    Sql present(QStringLiteral("SELECT COUNT(*) FROM QEN_SETTING WHERE NAME IN ("));
    for (int i = 0; i < values.size(); ++i) present.add(i ? QStringLiteral(", ?") : QStringLiteral("?"), {checkedName(values[i].first)});
    present.add(QStringLiteral(")"));
    // One stored name stops the whole takeover: of three names with one stored, the other two stay
    // unwritten.
    if (Database::scalar(db, present).toInt() > 0) return false;
    // Another desk taking over at the same moment writes the same values; its rows win.
    for (const auto& [name, value] : values)
        Database::exec(db, Sql(QStringLiteral("INSERT INTO QEN_SETTING (NAME, VALUE) VALUES (?, ?) "
                                              "ON CONFLICT (NAME) DO NOTHING"),
                               {name, value}));
    ctx.dropCache(kSettingsDerivedCache);
    tx.commit();
    return true;
}

}  // namespace qen
