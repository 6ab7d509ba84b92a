/*
 * Stamps a bill line's new date, at midnight, on its rows in TF_QEN2; a blank bill number leaves
 * the table untouched.
 */
#include "receipts/Offsets.h"

#include "Database.h"

namespace qen {

void SetOffsetLinesDate(CompanyContext& ctx, const QString& rpId, const QString& rpNo, int itm, const QDate& date) {
    if (rpNo.trimmed().isEmpty()) return;
    Database::exec(ctx.orvData(), Sql(QStringLiteral("UPDATE TF_QEN2 SET RP_DD = ? WHERE RP_ID = ? AND RP_NO = ? AND ITM = ?"),
                                      {QDateTime(date, QTime(0, 0)), rpId, rpNo, itm}));
}

}  // namespace qen
