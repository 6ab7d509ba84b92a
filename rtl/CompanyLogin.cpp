/*
 * Checks a user's login against the PSWD table and loads a company's COMP row into the context's
 * record. The two steps are separate: the loader takes the user as given and checks no password,
 * so a caller needing both runs the check first. The record is built in a local variable and moved
 * in at the end, so an unknown company leaves the previous record as it was.
 */
#include "CompanyLogin.h"

#include <QDateTime>
#include <QSqlQuery>

#include "Password.h"
#include "SqlDataSets.h"
#include "Edition.h"

namespace qen {

bool CheckCompanyLogin(CompanyContext& ctx, const QString& compNo, const QString& user, const QString& password,
                       QString* why) {
    QSqlQuery q = Database::exec(UsersDatabase(ctx), Sql(QStringLiteral("SELECT PWD, E_DAT FROM PSWD WHERE COMPNO = ? AND USR = ?"),
                                                   {compNo.trimmed(), user.trimmed()}));
    // An unknown user and a wrong password give the same message. Company and user are trimmed for
    // the query, while the password is passed on as typed.
    if (!q.next() || !VerifyPassword(q.value(0).toString(), password)) {
        if (why) *why = QStringLiteral("The user or the password is wrong.");
        return false;
    }
    // The value may arrive as text or as a native timestamp. Nineteen characters cover "2004-03-15
    // 10:00:00" and drop any fraction; when that form does not parse, as with the "T" in a
    // timestamp's text, the variant's own conversion is used.
    const QDateTime expires = QDateTime::fromString(q.value(1).toString().left(19), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    const QDateTime expiresPg = q.value(1).toDateTime();
    const QDateTime e = expires.isValid() ? expires : expiresPg;
    // Only dates are compared: an account ending 2004-03-15 08:00 works all that day and is
    // refused from the 16th. Without a valid date there is no limit.
    if (e.isValid() && e.date() < QDate::currentDate()) {
        if (why) *why = QStringLiteral("The account of this user has expired.");
        return false;
    }
    return true;
}

void LoadCompanyRecord(CompanyContext& ctx, const QString& compNo, const QString& user) {
    MQuery q(ctx.systemName());
    q.setSql(Sql(QStringLiteral("SELECT * FROM COMP WHERE COMPNO = ?"), {compNo.trimmed()}));
    q.open();
    if (q.isEmpty()) throw DbError(QStringLiteral("The company \"%1\" is not in the system database.").arg(compNo));
    TCompanyRecord r;
    // These helpers tolerate a COMP table that lacks a column, giving empty text, the default or a
    // null date; i also uses its default for NULL.
    auto s = [&](const char* f) { return q.hasField(QLatin1String(f)) ? q.asString(QLatin1String(f)) : QString(); };
    auto i = [&](const char* f, int def) {
        return q.hasField(QLatin1String(f)) && !q.value(QLatin1String(f)).isNull() ? q.asInteger(QLatin1String(f)) : def;
    };
    auto d = [&](const char* f) {
        return q.hasField(QLatin1String(f)) ? q.asDateTime(QLatin1String(f)).date() : QDate();
    };
    r.UserName = user.trimmed();
    r.CompNo = s("COMPNO");
    r.CompName = s("NAME");
    r.CompTitle = s("TITLE");
    r.CompUniNo = s("UNI_NO");
    r.StoreChType = quint8(i("STORE_CH_TYPE", 0));
    r.LanguageNo = i("LANGUAGE_NO", 0);
    r.AmtPoint = i("AMT_POINT", 2);
    r.UpPoint = i("UP_POINT", 4);
    r.QtyPoint = i("QTY_POINT", 2);
    r.TaxPoint = i("TAX_POINT", 2);
    r.ForeignAmtPoint = i("FOREIGN_AMT_POINT", 2);
    // A missing or NULL rate keeps the record's default of 5 percent, while a stored 0 stays 0.
    if (q.hasField(QStringLiteral("TAX_RATE")) && !q.value(QStringLiteral("TAX_RATE")).isNull())
        r.TaxRate = q.asDecimal(QStringLiteral("TAX_RATE"));
    r.CalendarMode = i("CALENDAR_MODE", 0);
    r.NumberLetter = i("NUMBER_LETTER", 0);
    r.InvoicePeriod = s("INVOICE_PERIOD");
    r.LocalCurName = s("LOCAL_CUR_NAME");
    r.RemarkToVoucher = s("REMARK_TO_VOUCHER");
    r.VoucherOnSave = s("VOUCHER_ON_SAVE");
    r.StockVoucherMode = s("STOCK_VOUCHER_MODE");
    r.RegionMode = s("REGION_MODE");
    r.FiscalStart = s("FISCAL_START");
    r.FiscalYearName = s("FISCAL_YEAR_NAME");
    r.ChangeCheckedVoucher = s("CHANGE_CHECKED_VOUCHER");
    r.AccountCloseDate = d("ACCOUNT_CLOSE_DD");
    r.ClaimCloseDate = d("CLAIM_CLOSE_DD");
    r.CloseDate = d("CLOSE_DD");
    r.VoucherLineOption = s("VOUCHER_LINE_OPTION");
    r.RebuildOption = s("REBUILD_OPTION");
    r.PrdMarkIsNum = s("PRD_MARK_IS_NUM");
    r.ShowExtras = quint8(i("SHOW_EXTRAS", 1));
    r.VoucherNoByKind = quint8(i("VOUCHER_NO_BY_KIND", 0));
    r.VoucherTemplateRequired = s("VOUCHER_TEMPLATE_REQUIRED");
    // Empty entries are skipped, so "10,,20" fills places 0 and 1. Entries beyond the array are
    // ignored, and places not reached stay 0.
    const QStringList widths = s("COLUMN_WIDTHS").split(u',', Qt::SkipEmptyParts);
    for (int k = 0; k < widths.size() && k < int(r.ColumnWidths.size()); ++k) r.ColumnWidths[k] = widths[k].trimmed().toInt();
    // The status hook comes from the host, not from COMP, so it is carried over. ReconnectData and
    // RefreshName are not read here and return to their defaults.
    r.HostStatusForm = std::move(ctx.record.HostStatusForm);
    // Assigning in place keeps the record's address, so cData stays valid if this context is
    // current.
    ctx.record = std::move(r);
}

}  // namespace qen
