/*
 * Reads and writes one text per dialog and job in REPORTS. Both directions cut the key to 40
 * characters so that they meet on the same row; keys that agree in their first 40 characters
 * therefore share one text.
 */
#include "common/JobSettings.h"

#include "Database.h"
#include "Operation.h"

namespace qen {

std::optional<QString> StoredJobText(CompanyContext& ctx, const QString& formRcId, const QString& key) {
    const QVariantList row = Database::firstRow(
        ctx.orvData(),
        Sql(QStringLiteral("SELECT USERDATA FROM REPORTS WHERE FORMRCID = ? AND RTYPE = 0 AND REPORTNAME = ?"), {formRcId, key.left(40)}));
    if (row.isEmpty()) return std::nullopt;
    return row[0].toString();
}

bool StoreJobText(CompanyContext& ctx, const QString& formRcId, const QString& key, const QString& text) {
    UserOperation op(ctx.orvData());
    op.context = &ctx;
    return op.run([&] {
        const Sql update(QStringLiteral("UPDATE REPORTS SET USERDATA = ? WHERE FORMRCID = ? AND RTYPE = 0 AND REPORTNAME = ?"),
                         {text, formRcId, key.left(40)});
        // The insert runs only when the update touched no row, so a repeated save replaces the
        // text instead of adding a row.
        if (Database::exec(ctx.orvData(), update).numRowsAffected() > 0) return;
        Database::exec(ctx.orvData(), Sql(QStringLiteral("INSERT INTO REPORTS (FORMRCID, RTYPE, REPORTNAME, USERDATA) VALUES (?, 0, ?, ?)"),
                                          {formRcId, key.left(40), text}));
    });
}

}  // namespace qen
