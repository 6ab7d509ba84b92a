#pragma once
// The balances of a company in which every kind of bill has posted, rebuilt from the stored bills
// with plain SQL: the shared posting tables of the round-trip check with parts from every bill
// that posts there (receipts and payments with their automatic and advance bills, multi-party
// slips, batch write-offs, notes and their changes and batch slips, bank documents, other income
// and expense, opening bills, the suite's sales and purchase bills).

#include <algorithm>
#include <tuple>

#include "RoundTrip.h"

namespace qen::test {

inline RoundTripTables DemoRoundTripTables() {
    RoundTripTables t = PostingRoundTripTables();
    // Bank documents of the bank window have many lines; vouchers come from every kind of bill.
    std::erase_if(t.rules,
                  [](const RoundTripRule& r) { return r.name.startsWith("a bank document has its one line"); });
    t.rebuilds.clear();
    const QString approved = QStringLiteral("COALESCE(T.CHK_MAN, '') <> ''");
    const QString lineHead =
        QStringLiteral(" JOIN TF_QEN T ON T.RP_ID = C.RP_ID AND T.RP_NO = C.RP_NO AND T.ITM = C.ITM WHERE ");
    const QString automatic = QStringLiteral(
        "EXISTS (SELECT 1 FROM MF_QEN M WHERE M.RP_ID = T.RP_ID AND M.RP_NO = T.RP_NO "
        "AND M.BIL_ID IN ('ER', 'EP', 'KL'))");

    // SARP: billed by every item in the month of its bill date (an opening payable bill posts no
    // monthly total); settled by the write-off lines in the month of their item, by automatic bills
    // in their own month, by batch write-offs on the bill's side (offsets negative) in the month of
    // the item; notes held while a receivable note is in the customer's hand, in the month it was
    // received, until a change that takes it out of the hand; fax amounts in the receipt's month.
    RoundTripRebuild sarp = PostingRoundTripTables().rebuild("SARP");
    sarp.parts = {
        Sql("SELECT A.ARP_ID, A.BIL_DD, A.CUS_NO, '', A.AMTN, 0, 0, 0 FROM MF_ARP A WHERE NOT (A.OPN_ID = '1' AND "
            "A.ARP_ID = '2')"),
        Sql("SELECT C.RP_ID, C.BIL_DD, C.CUS_NO, T.IDX_NO, 0, C.AMTN_CLS, 0, 0 FROM TC_QEN C" + lineHead + approved +
            " AND NOT " + automatic),
        Sql("SELECT T.RP_ID, T.RP_DD, T.CUS_NO, T.IDX_NO, 0, COALESCE(T.AMTN_BC, 0) + COALESCE(T.AMTN_BB, 0) + "
            "COALESCE(T.AMTN_CHK1, 0) + COALESCE(T.AMTN_IRP, 0), 0, 0 FROM TF_QEN T WHERE " +
            approved + " AND " + automatic),
        Sql("SELECT L.RP_ID, L.BIL_DD, L.CUS_NO, '', 0, L.AMTN_CLS, 0, 0 FROM TF_CLS L JOIN MF_CLS H ON H.RP_ID = L.RP_ID "
            "AND H.CLS_NO = L.CLS_NO WHERE COALESCE(H.CHK_MAN, '') <> ''"),
        Sql("SELECT '1', N.RCV_DD, N.CUS_NO, '', 0, 0, N.AMTN, 0 FROM MF_CHK N WHERE N.CHK_ID = '0' AND "
            "COALESCE(N.CHK_MAN, '') <> '' AND COALESCE(N.CASH_ID, 'F') <> 'T' AND NOT EXISTS (SELECT 1 FROM TF_CHK H WHERE "
            "H.CHK_ID = N.CHK_ID AND H.CHK_NO = N.CHK_NO AND H.CHK_STS IN ('3', '5', '6', '7', 'A', 'C') AND "
            "COALESCE(H.CHK_MAN, '') <> '')"),
        Sql("SELECT T.RP_ID, T.RP_DD, T.CUS_NO, T.IDX_NO, 0, 0, 0, -COALESCE(T.AMTN_FAX, 0) FROM TF_QEN T WHERE "
            "T.RP_ID = '1' AND " +
            approved),
    };

    // MF_ARP: what approved write-off lines, offsets and batch write-offs settled on each item.
    RoundTripRebuild received = PostingRoundTripTables().rebuild("MF_ARP received");
    received.parts = {
        Sql("SELECT C.RP_ID, COALESCE(NULLIF(C.ARP_OPN_ID, ''), '2'), C.ARP_NO, C.AMTN_CLS FROM TC_QEN C" + lineHead +
            approved),
        Sql("SELECT CASE WHEN C.RP_ID = '1' THEN '2' ELSE '1' END, C.OPN_ID, C.ARP_NO, C.AMTN_CLS FROM TF_QEN2 C" +
            lineHead + approved),
        Sql("SELECT L.ARP_ID, L.ARP_OPN_ID, L.ARP_NO, CASE WHEN L.ARP_ID = L.RP_ID THEN L.AMTN_CLS ELSE -L.AMTN_CLS END "
            "FROM TF_CLS L JOIN MF_CLS H ON H.RP_ID = L.RP_ID AND H.CLS_NO = L.CLS_NO WHERE COALESCE(H.CHK_MAN, '') <> ''"),
    };

    // SBAC: every approved document moves its accounts in the month of its date.
    const QString docLines = QStringLiteral(
        " FROM TF_BAC L JOIN MF_BAC M ON M.BB_ID = L.BB_ID AND M.BB_NO = L.BB_NO WHERE "
        "COALESCE(M.CHK_MAN, '') <> '' AND ");
    RoundTripRebuild sbac{"SBAC", Sql("SELECT BACC_NO, DEP, OPN_ID, YEARS, MONTHS, AMTN, AMT FROM SBAC"), 5, {3}, {}};
    sbac.parts = {
        Sql("SELECT M.BACC_NO, M.DEP, CASE WHEN M.OPN_ID = 'T' THEN 'T' ELSE 'F' END, M.BB_DD, "
            "CASE WHEN L.ADD_ID = '+' THEN L.AMTN ELSE -L.AMTN END, "
            "CASE WHEN COALESCE(M.CUR_ID, '') = '' THEN 0 WHEN L.ADD_ID = '+' THEN L.AMT ELSE -L.AMT END" +
            docLines + "M.BB_ID = 'BT'"),
        Sql("SELECT M.BACC_NO, M.DEP, 'F', M.BB_DD, -M.AMTN, CASE WHEN COALESCE(M.CUR_ID, '') = '' THEN 0 ELSE -M.AMT END "
            "FROM MF_BAC M WHERE M.BB_ID = 'BM' AND COALESCE(M.CHK_MAN, '') <> ''"),
        Sql("SELECT L.BACC_NO, L.DEP, 'F', L.BB_DD, L.AMTN, CASE WHEN COALESCE(L.CUR_ID, '') = '' THEN 0 ELSE L.AMT END" +
            docLines + "M.BB_ID = 'BM' AND COALESCE(L.BACC_NO, '') <> ''"),
    };

    // MF_BAC: the document of every cash or bank amount of a receipt, payment or slip line, of a
    // single note change and of a batch slip, named after its bill.
    RoundTripRebuild documents{
        "MF_BAC",
        Sql("SELECT BB_NO, BIL_NO, BACC_NO, AMTN FROM MF_BAC WHERE BB_ID = 'BT' AND COALESCE(BIL_NO, '') <> ''"),
        3,
        {},
        {}};
    const QString slip = QStringLiteral(
        "EXISTS (SELECT 1 FROM MF_QEN M WHERE M.RP_ID = T.RP_ID AND M.RP_NO = T.RP_NO AND "
        "M.ISMULTCUS = 'T')");
    for (const auto& [no, acc, amtn] :
         {std::tuple{"BC_NO", "CACC_NO", "AMTN_BC"}, std::tuple{"BB_NO", "BACC_NO", "AMTN_BB"}}) {
        const QString signedAmount = QStringLiteral("CASE WHEN T.RP_ID = '1' THEN T.%1 ELSE -T.%1 END").arg(amtn);
        documents.parts.push_back(
            Sql(QStringLiteral("SELECT T.%1, CASE WHEN %4 THEN CASE WHEN T.RP_ID = '1' THEN 'DR' ELSE "
                               "'DP' END ELSE CASE WHEN T.RP_ID = '1' THEN 'RT' ELSE 'PT' END END || "
                               "T.RP_NO, T.%2, %3 FROM TF_QEN T WHERE COALESCE(T.%1, '') <> ''")
                    .arg(no, acc, signedAmount, slip)));
    }
    documents.parts.push_back(Sql(
        "SELECT H.BB_NO, CASE WHEN N.CHK_ID = '0' THEN 'R0' ELSE 'P0' END || N.CHK_NO, N.BACC_NO, CASE WHEN H.CHK_STS = '3' "
        "THEN N.AMTN_CAS WHEN (H.CHK_STS = '7' AND N.CHK_ID = '0') OR (H.CHK_STS = '8' AND N.CHK_ID = '1') THEN N.AMTN ELSE "
        "-N.AMTN END FROM TF_CHK H JOIN MF_CHK N ON N.CHK_ID = H.CHK_ID AND N.CHK_NO = H.CHK_NO WHERE COALESCE(H.BB_NO, '') "
        "<> '' AND COALESCE(H.PZ_NO, '') = ''"));
    const QString slipNotes = QStringLiteral(
        "(SELECT SUM(N.AMTN) FROM TF_TCHK L JOIN MF_CHK N ON N.CHK_ID = CASE WHEN "
        "L.PC_ID = 'P2' THEN '1' ELSE '0' END AND N.CHK_NO = L.CHK_NO WHERE L.PC_ID = S.PC_ID "
        "AND L.PC_NO = S.PC_NO)");
    documents.parts.push_back(
        Sql("SELECT S.BB_NO, CASE S.PC_ID WHEN 'R2' THEN 'AD' WHEN 'R8' THEN 'TX' ELSE 'FD' END || "
            "S.PC_NO, S.BACC_NO, CASE S.PC_ID WHEN 'R8' THEN S.AMTN_CAS WHEN 'R2' THEN " +
            slipNotes + " ELSE -" + slipNotes + " END FROM MF_TCHK S WHERE S.PC_ID <> 'R1'"));

    // MF_CHK: every note of a receipt, payment, slip or automatic bill is registered to it; a note
    // entered on its own belongs to no bill.
    RoundTripRebuild notes = PostingRoundTripTables().rebuild("MF_CHK");
    notes.parts = {
        Sql("SELECT N.CHK_ID, N.CHK_NO, N.RPC_NO, N.CUS_NO, N.AMTN FROM MF_CHK N JOIN TF_CHK H ON "
            "H.CHK_ID = N.CHK_ID AND H.CHK_NO = N.CHK_NO AND H.ITM = 1 WHERE COALESCE(N.RPC_NO, '') = ''")};
    for (int i = 1; i <= 5; ++i)
        notes.parts.push_back(
            Sql(QStringLiteral("SELECT CASE WHEN T.RP_ID = '1' THEN '0' ELSE '1' END, T.CHK%1_NO, T.RP_NO, "
                               "T.CUS_NO, T.AMTN_CHK%1 FROM TF_QEN T WHERE COALESCE(T.CHK%1_NO, '') <> '' "
                               "AND COALESCE(T.AMTN_CHK%1, 0) > 0")
                    .arg(i)));
    t.rebuilds = {sarp, received, sbac, documents, notes};
    for (const RoundTripRebuild& r : ReceiptRoundTripTables().rebuilds)
        if (r.name == u"advance bills") t.rebuilds.push_back(r);

    // Every voucher belongs to a bill, and every bill's voucher exists.
    const struct {
        const char *table, *field;
    } vouchered[] = {{"TF_QEN", "VOH_NO"},  {"MF_QEN", "VOH_NO"}, {"MF_EXP", "VOH_NO"}, {"TF_CHK", "VOH_NO"},
                     {"MF_TCHK", "VOH_NO"}, {"MF_BAC", "VOH_NO"}, {"MF_PSS", "VOH_NO"}, {"MF_CLS", "VOH_NO"}};
    QString owners;
    for (const auto& v : vouchered) {
        owners += QStringLiteral(" AND NOT EXISTS (SELECT 1 FROM %1 B WHERE B.%2 = V.MAK_NO)")
                      .arg(QLatin1String(v.table), QLatin1String(v.field));
        t.rules.push_back({QStringLiteral("a voucher of %1 exists").arg(QLatin1String(v.table)),
                           Sql(QStringLiteral("SELECT B.%2 FROM %1 B LEFT JOIN VHED V ON V.MAK_NO = B.%2 WHERE "
                                              "COALESCE(B.%2, '') <> '' AND V.MAK_NO IS NULL")
                                   .arg(QLatin1String(v.table), QLatin1String(v.field))),
                           {}});
    }
    t.rules.push_back({QStringLiteral("a voucher has its bill"),
                       Sql(QStringLiteral("SELECT V.MAK_NO FROM VHED V WHERE 1 = 1") + owners),
                       {}});
    for (const RoundTripRule& r : ReceiptRoundTripTables().rules)
        if (r.name.startsWith(u"a summary row") || r.name.startsWith(u"a write-off line")) t.rules.push_back(r);
    return t;
}

}  // namespace qen::test
