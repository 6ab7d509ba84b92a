#include "common/BillChecks.h"

#include <QSqlQuery>

#include "Calendar.h"
#include "Language.h"
#include "Prompt.h"
#include "common/SharedTables.h"

namespace qen {

namespace {

QString common(const CompanyContext& ctx, int n) { return LoadFormResourceStr(ctx, QStringLiteral("COMMON"), n); }
QString invpay(const CompanyContext& ctx, int n) { return LoadFormResourceStr(ctx, QStringLiteral("INVPAY"), n); }

const MasterExpiry kMasterExpiries[] = {
    {3, "CUST", "CUS_NO", "END_DD"},  {4, "SALM", "SAL_NO", "DUT_OT_D"}, {5, "CUST", "CUS_NO", "END_DD"},
    {6, "DEPT", "DEP", "STOP_DD"},    {7, "ACCN", "ACC_NO", "STOP_DD"},  {8, "BACC", "BACC_NO", "CLS_DD"},
};

// In the order they are tried.
const BillKindList kBillKindLists[] = {
    {9, "R0,R1,R2,R3,R4,R5,R6,R7,R8,R9,P0,P2,P3,P4", "MF_CHK", nullptr, "CHK_ID", "R", "0", "1", "CHK_NO"},
    {10, "FX,F1,F2,F3,F4,F5,F6,F7,FZ", "MF_FX", "MF_BD", nullptr, nullptr, nullptr, nullptr, "FX_NO"},
    {4, "SA,SB,SD,PC,PB,PD", "MF_PSS", nullptr, "PS_ID", nullptr, nullptr, nullptr, "PS_NO"},
    {5, "SO,SR,PO,PR", "MF_POS", nullptr, "OS_ID", nullptr, nullptr, nullptr, "OS_NO"},
    {6, "BN,BB,LN,LB", "MF_BLN", nullptr, "BL_ID", nullptr, nullptr, nullptr, "BL_NO"},
    {7, "RT,PT", "TF_QEN", nullptr, "RP_ID", "R", "1", "2", "RP_NO"},
    {12, "EP,ER", "MF_EXP", nullptr, "EP_ID", nullptr, nullptr, nullptr, "EP_NO"},
    {11, "BT,BM", "MF_BAC", nullptr, "BB_ID", nullptr, nullptr, nullptr, "BB_NO"},
    {13, "IJ", "MF_IJ", nullptr, nullptr, nullptr, nullptr, nullptr, "IJ_NO"},
    {14, "IC", "MF_IC", nullptr, nullptr, nullptr, nullptr, nullptr, "IC_NO"},
    {15, "TW", "MF_TW", nullptr, nullptr, nullptr, nullptr, nullptr, "TW_NO"},
    {16, "TB", "MF_TB", nullptr, nullptr, nullptr, nullptr, nullptr, "TB_NO"},
    {17, "MB,MD", "MF_MB", nullptr, "MB_ID", nullptr, nullptr, nullptr, "MB_NO"},
    {18, "MM", "MF_MM", nullptr, nullptr, nullptr, nullptr, nullptr, "MM_NO"},
    {19, "ML,M2,M3,M4,M5,M6", "MF_ML", nullptr, nullptr, nullptr, nullptr, nullptr, "ML_NO"},
    {20, "LZ", "MF_LZ", nullptr, nullptr, nullptr, nullptr, nullptr, "LZ_NO"},
    {21, "MC", "MF_MC", nullptr, nullptr, nullptr, nullptr, nullptr, "MC_NO"},
    {22, "TC", "MF_TC", nullptr, nullptr, nullptr, nullptr, nullptr, "TC_NO"},
    {23, "KL", "MF_CHK1", nullptr, nullptr, nullptr, nullptr, nullptr, "OPN_NO"},
    {24, "KM", "MF_KP", nullptr, nullptr, nullptr, nullptr, nullptr, "KP_NO"},
    {25, "CR,CP", "MF_CLS", nullptr, "RP_ID", "CR", "1", "2", "CLS_NO"},
};

}  // namespace

const char* const kExpenseIndexMovedSetting = "ExpenseIndexMoved";

bool IsVoucherChecked(CompanyContext& ctx, const QString& makNo, const QString& usr) {
    if (makNo.trimmed().isEmpty() || ctx.record.ChangeCheckedVoucher == u"T") return true;
    const QString chkMan =
        Database::scalar(ctx.orvData(), Sql(QStringLiteral("SELECT CHK_MAN FROM VHED WHERE MAK_NO = ?"), {makNo}))
            .toString()
            .trimmed();
    return chkMan.isEmpty() || chkMan == usr.trimmed();
}

std::span<const MasterExpiry> masterExpiries() { return kMasterExpiries; }

bool CheckMasterExpired(CompanyContext& ctx, MSQLTable& table, const QVariantList& keys, const QString& fieldName,
                        const QDateTime& billDate, int msgIndex) {
    if (!table.findKey(keys)) return false;
    const QDateTime end = table.asDateTime(fieldName);
    if (!end.isValid() || end.date().isNull()) return false;
    if (end.date() > billDate.date()) return false;
    MessageDlg(common(ctx, 10060 + msgIndex) + u'\n' + LoadFormResourceStr(ctx, QStringLiteral("ORVECA"), 11007) +
                   QStringLiteral(" : ") + R_ChinaToTWData(ctx, end.date()),
               MsgDlgType::Information, mbOK);
    return true;
}

bool CheckMasterExpired(CompanyContext& ctx, int msgIndex, const QString& code, const QDateTime& billDate) {
    for (const MasterExpiry& m : kMasterExpiries)
        if (m.msgIndex == msgIndex)
            return CheckMasterExpired(ctx, sharedTables(ctx).table(QString::fromLatin1(m.table)), {code},
                                      QString::fromLatin1(m.dateField), billDate, msgIndex);
    return false;
}

bool IsBillKindEditable(CompanyContext& ctx, const QString& bilId) {
    QSqlQuery q = Database::exec(ctx.orvData(), Sql(QStringLiteral("SELECT XG_ID FROM BILN WHERE BIL_ID = ?"), {bilId}));
    if (!q.next()) return false;
    const QString xg = q.value(0).toString().trimmed();
    return xg.isEmpty() || xg.at(0).toUpper() != u'Y';
}

void SumReceiptSubLines(CompanyContext& ctx, const QString& rpId, const QString& rpNo, int itm, Decimal& amtn,
                        Decimal& amt) {
    amtn = Decimal();
    amt = Decimal();
    if (rpNo.trimmed().isEmpty()) return;
    const Dialect d = ctx.dialect();
    QSqlQuery q = Database::exec(
        ctx.orvData(), Sql(QStringLiteral("SELECT %1, %2 FROM TF_QEN3 WHERE RP_ID = ? AND RP_NO = ? AND ITM = ?")
                               .arg(d.sum(QStringLiteral("AMTN")), d.sum(QStringLiteral("AMT"))),
                           {rpId, rpNo, itm}));
    if (!q.next()) return;
    amtn = Decimal::fromVariant(q.value(0));
    amt = Decimal::fromVariant(q.value(1));
}

QString DescribePayTerms(CompanyContext& ctx, const QString& kind, const QString& cusNo) {
    QSqlQuery q = Database::exec(
        ctx.orvData(),
        Sql(QStringLiteral("SELECT CLS_MTH, CLS_DD, MM_END, CHK_DD FROM CUST WHERE CUS_NO = ?"), {cusNo}));
    if (!q.next()) return {};
    return DescribePayTerms(ctx, kind, q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                            q.value(3).toString());
}

QString DescribePayTerms(CompanyContext& ctx, const QString& kind, const QString& method, const QString& clsDd,
                         const QString& mmEnd, const QString& chkDd) {
    const QString mth = method.trimmed();
    const bool customer = kind == u"1";
    const QChar k = mth.isEmpty() ? QChar() : mth.at(0);
    if (k == u'1')
        return invpay(ctx, 11001) + u':' + invpay(ctx, 14019) + clsDd + u';' + invpay(ctx, 14020) + mmEnd + u';' + invpay(ctx, 14021) +
               chkDd;
    if (k == u'2')
        return customer ? invpay(ctx, 11014) + u':' + invpay(ctx, 11006) + clsDd + invpay(ctx, 11007) + chkDd + invpay(ctx, 11008)
                        : invpay(ctx, 11005) + u':' + invpay(ctx, 11016) + clsDd + invpay(ctx, 11007) + chkDd + invpay(ctx, 11008);
    if (k == u'3') return invpay(ctx, customer ? 11012 : 11003);
    if (k == u'4') return invpay(ctx, customer ? 11015 : 11009) + u':' + invpay(ctx, 11010) + chkDd + invpay(ctx, 11008);
    if (k == u'5') return invpay(ctx, 11011);
    if (k == u'6') return invpay(ctx, 11021);
    return {};
}

bool ClaimOncePerCompany(CompanyContext& ctx, const QString& setting) {
    // The setting row is the claim: a second desk waits for it and then finds it taken.
    QSqlQuery claim = Database::exec(ctx.orvData(), Sql(QStringLiteral("INSERT INTO QEN_SETTING (NAME, VALUE) VALUES (?, 'T') "
                                                                       "ON CONFLICT (NAME) DO NOTHING"),
                                                        {setting}));
    return claim.numRowsAffected() > 0;
}

bool CleanUnusedExpenseIndex(CompanyContext& ctx) {
    QSqlDatabase db = ctx.orvData();
    const QString setting = QString::fromLatin1(kExpenseIndexMovedSetting);
    if (Database::scalar(db, Sql(QStringLiteral("SELECT COUNT(*) FROM QEN_SETTING WHERE NAME = ?"), {setting})).toInt())
        return false;
    Transaction tx(db);
    if (!ClaimOncePerCompany(ctx, setting)) return false;
    bool moved = false;
    if (Database::scalar(db, Sql("SELECT COUNT(*) FROM INDX1")).toInt() == 0) {
        Database::exec(db, Sql("INSERT INTO INDX1 (IDX1, NAME) SELECT A.IDX_NO, A.NAME FROM INDX A "
                               "WHERE A.IDX_NO IN (SELECT B.IDX_NO FROM TF_EXP B)"));
        Database::exec(db, Sql("DELETE FROM INDX WHERE IDX_NO IN (SELECT IDX_NO FROM TF_EXP) "
                               "AND IDX_NO NOT IN (SELECT IDX1 FROM PRDT WHERE IDX1 IS NOT NULL)"));
        moved = true;
    }
    tx.commit();
    if (moved) {
        SharedTables& shared = sharedTables(ctx);
        shared.table(QStringLiteral("INDX")).refresh();
        shared.table(QStringLiteral("INDX1")).refresh();
    }
    return moved;
}

void SetBillNoOfArpItem(CompanyContext& ctx, const QString& arpId, const QString& arpNo, const QString& oldBilNo,
                        const QString& newBilNo) {
    if (oldBilNo == newBilNo || arpNo.isEmpty()) return;
    Database::exec(ctx.orvData(),
                   Sql(QStringLiteral("UPDATE MF_ARP SET BIL_NO = ? WHERE ARP_ID = ? AND OPN_ID = '2' AND ARP_NO = ?"),
                       {newBilNo, arpId, arpNo}));
}

void SetBillNoOfArpItems(CompanyContext& ctx, DataSet& rows, const QString& arpId, const QString& oldBilNo,
                         const QString& newBilNo) {
    rows.disableControls();
    try {
        for (rows.first(); !rows.eof(); rows.next())
            SetBillNoOfArpItem(ctx, arpId, rows.asString(QStringLiteral("ARP_NO")), oldBilNo, newBilNo);
        rows.first();
    } catch (...) {
        rows.enableControls();
        throw;
    }
    rows.enableControls();
}

std::span<const BillKindList> billKindLists() { return kBillKindLists; }

const BillKindList* FindBillKindList(const QString& bilId) {
    const QString id = bilId.trimmed();
    if (id.isEmpty()) return nullptr;
    for (const BillKindList& l : kBillKindLists)
        if (QString::fromLatin1(l.billIds).split(u',').contains(id)) return &l;
    return nullptr;
}

void CheckMergedVoucher(CompanyContext& ctx, const QString& mode, const QString& makNo, const QString& bilId,
                        const QString& bilNo, int itm) {
    if (makNo.trimmed().isEmpty()) return;
    QSqlDatabase db = ctx.orvData();
    const QVariant line = Database::scalar(
        db, Sql(QStringLiteral("SELECT 1 FROM TF_AC1 WHERE MAK_NO = ? AND BIL_ID = ? AND BIL_NO = ? AND BIL_ITM = ?"),
                {makNo, bilId, bilNo, itm}));
    if (line.isNull()) return;
    const QString acNo =
        Database::scalar(db, Sql(QStringLiteral("SELECT AC_NO FROM TF_AC WHERE MAK_NO = ?"), {makNo})).toString().trimmed();
    if (acNo.isEmpty()) return;
    if (mode == u"1") {
        MessageDlg(common(ctx, 19034).arg(acNo), MsgDlgType::Information, mbOK);
        return;
    }
    if (mode == u"2") {
        if (MessageDlg(common(ctx, 19035).arg(acNo), MsgDlgType::Confirmation, mbYes | mbNo) != mrYes) Abort();
        return;
    }
    QSqlQuery ac = Database::exec(db, Sql(QStringLiteral("SELECT AC_TYPE FROM MF_AC WHERE AC_NO = ?"), {acNo}));
    if (ac.next() && ac.value(0).toString().trimmed() == u"1") return;
    const BillKindList* list = FindBillKindList(bilId);
    if (!list) return;
    const QString table = QString::fromLatin1(itm <= 0 && list->tableNoLine ? list->tableNoLine : list->table);
    const QString number = QString::fromLatin1(list->numberField);
    Sql sql(QStringLiteral("UPDATE %1 SET VOH_NO = NULL WHERE ").arg(table));
    if (list->idField) {
        QString idValue = bilId.trimmed();
        if (list->idPrefix)
            idValue = QString::fromLatin1(idValue.startsWith(QLatin1String(list->idPrefix)) ? list->idMatch
                                                                                            : list->idOther);
        sql.add(QStringLiteral("%1 = ? AND ").arg(QString::fromLatin1(list->idField)), {idValue});
    }
    sql.add(QStringLiteral("%1 <> ? AND VOH_NO = ?").arg(number), {bilNo, makNo});
    Database::exec(db, sql);
}

}  // namespace qen
