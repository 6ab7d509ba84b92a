/*
 * Describes in plain SQL what each kind of bill should have posted, so that the round-trip check
 * can compare it with the posting tables. The description functions run no SQL themselves: they
 * return the tables to snapshot, the rebuilds that recompute postings from stored bills, and the
 * rules whose selects list offending rows. They are made to be added together with +=, so a
 * rebuild with an empty `posted` and 0 keys only contributes parts to the rebuild of the same name
 * that has them. Its parts must therefore keep that rebuild's column order and signs. The last two
 * functions do write to the database: they create and fill RT_CONFIRMED, which the item limit rule
 * reads.
 */
#include "RoundTripTables.h"

#include <tuple>

#include "Database.h"

namespace qen::test {

namespace {

// The five notes of a TF_QEN row T.
QString lineNotes() {
    // Builds "COALESCE(T.AMTN_CHK1, 0) + COALESCE(T.AMTN_CHK2, 0) + ..." up to 5. Without the
    // COALESCE one NULL note would turn the whole sum into NULL. The text has no parentheses
    // around it and needs the alias T in the select that uses it.
    QString notes;
    for (int i = 1; i <= 5; ++i) notes += QStringLiteral("%1COALESCE(T.AMTN_CHK%2, 0)").arg(i > 1 ? " + " : "").arg(i);
    return notes;
}

// The vouchers a kind's tables own: one joint rule of every kind.
RoundTripRule voucherOwners(const QString& notExists) {
    // The final true makes the rule joint: a voucher is reported only when the select of every
    // kind returns it. So each kind just says that none of its own rows names V.MAK_NO, and all of
    // them must share this rule name to be merged.
    return {QStringLiteral("a voucher has its bill"), Sql(QStringLiteral("SELECT V.MAK_NO FROM VHED V WHERE ") + notExists), {},
            true};
}

// The kinds whose single changes of a note make open items (their BIL_ID, the note's number in BIL_NO).
const QString kNoteItems = QStringLiteral(
    "A.BIL_ID IN ('R1', 'R2', 'R3', 'R4', 'R5', 'R6', 'R7', 'R8', 'R9', 'RA', 'P2', 'P3', 'P4', 'P5') AND EXISTS (SELECT 1 "
    "FROM MF_CHK N WHERE N.CHK_NO = A.BIL_NO)");

}  // namespace

// TF_QEN is shared with other receipts and payments, so the rebuilds here keep to the rows with
// ISMULTCUS 'T'.
RoundTripTables SlipRoundTripTables() {
    RoundTripTables t;
    for (const char* name : {"MF_QEN", "TF_QEN", "TF_QEN3", "BILD"}) t.tables.push_back({name, false, {}, {}});
    const QString slip = QStringLiteral("T.ISMULTCUS = 'T'");
    // NULL and empty text both mean not approved; the COALESCE keeps a NULL from making the
    // comparison unknown.
    const QString approved = QStringLiteral("COALESCE(T.CHK_MAN, '') <> ''");
    const QString notes = lineNotes();
    // Month key 1 is the second column, counted from 0: a date of 15 March 2024 stands for the
    // keys 2024 and 3. The select's first four columns are thus five keys, and the last four are
    // amounts.
    RoundTripRebuild sarp{"SARP", {}, 0, {1}, {}};
    // Only receipts (RP_ID '1') count here, with their notes in the third amount. A line with
    // notes of 100 and 50 adds 150 to its customer's month; a payment's notes add nothing.
    sarp.parts.push_back(Sql("SELECT T.RP_ID, T.RP_DD, T.CUS_NO, T.IDX_NO, 0, 0, " + notes +
                             ", 0 FROM TF_QEN T WHERE T.RP_ID = '1' AND " + slip + " AND " + approved));
    // The date is the third column here, after the account and DEP, hence month key 2.
    RoundTripRebuild sbac{"SBAC", {}, 0, {2}, {}};
    RoundTripRebuild documents{"MF_BAC", {}, 0, {}, {}};
    AddCashAndBankRebuilds(sbac, documents, QStringLiteral("DR"), QStringLiteral("DP"), slip, approved);
    RoundTripRebuild register_{"MF_CHK", {}, 0, {}, {}};
    // One part for each note column, so a line with numbers in CHK1_NO and CHK3_NO yields two
    // notes. Approval is not asked for: an unapproved line's notes must be in the register too. A
    // receipt's notes have CHK_ID '0', a payment's '1'.
    for (int i = 1; i <= 5; ++i)
        register_.parts.push_back(Sql(QStringLiteral("SELECT CASE WHEN T.RP_ID = '1' THEN '0' ELSE '1' END, T.CHK%1_NO, T.RP_NO, "
                                                     "T.CUS_NO, T.AMTN_CHK%1 FROM TF_QEN T WHERE COALESCE(T.CHK%1_NO, '') <> '' AND ")
                                          .arg(i) +
                                      slip));
    // A slip's head holds the sums of its lines and rows.
    RoundTripRebuild totals{"MF_QEN totals",
                            Sql("SELECT RP_ID, RP_NO, AMTN, AMTN_BC, AMTN_BB, AMTN_CHK, AMTN_OTHER FROM MF_QEN WHERE ISMULTCUS = 'T'"),
                            2,
                            {},
                            {Sql("SELECT T.RP_ID, T.RP_NO, COALESCE(T.AMTN_BC, 0) + COALESCE(T.AMTN_BB, 0) + " + notes +
                                 ", T.AMTN_BC, T.AMTN_BB, " + notes + ", 0 FROM TF_QEN T WHERE " + slip),
                             Sql("SELECT L.RP_ID, L.RP_NO, L.AMTN, 0, 0, 0, L.AMTN FROM TF_QEN3 L JOIN TF_QEN T ON T.RP_ID = "
                                 "L.RP_ID AND T.RP_NO = L.RP_NO AND T.ITM = L.ITM WHERE " + slip)}};
    // Only `totals` brings its own `posted` and key count. A line with 30 in AMTN_BC, 20 in
    // AMTN_BB and a note of 50 gives 100, 30, 20, 50, 0; an other-account row of 10 gives 10, 0,
    // 0, 0, 10. The head must then hold 110, 30, 20, 50, 10, approved or not.
    t.rebuilds = {sarp, sbac, documents, register_, totals};
    // The LEFT JOIN rules find the rows whose partner is missing. The last rule compares two
    // yes-or-no values, so it reports an approved line with an unapproved entry as well as the
    // reverse.
    t.rules = {
        {"a line's voucher exists",
         Sql("SELECT T.RP_NO, T.ITM FROM TF_QEN T LEFT JOIN VHED V ON V.MAK_NO = T.VOH_NO WHERE COALESCE(T.VOH_NO, '') <> '' "
             "AND V.MAK_NO IS NULL")},
        voucherOwners("NOT EXISTS (SELECT 1 FROM TF_QEN T WHERE T.VOH_NO = V.MAK_NO)"),
        {"a line has its head",
         Sql("SELECT T.RP_NO FROM TF_QEN T LEFT JOIN MF_QEN M ON M.RP_ID = T.RP_ID AND M.RP_NO = T.RP_NO WHERE " + slip +
             " AND M.RP_NO IS NULL")},
        {"an other-account row has its line",
         Sql("SELECT L.RP_NO, L.ITM FROM TF_QEN3 L LEFT JOIN TF_QEN T ON T.RP_ID = L.RP_ID AND T.RP_NO = L.RP_NO AND "
             "T.ITM = L.ITM WHERE T.RP_NO IS NULL")},
        {"an approved line's bank entry is approved",
         Sql("SELECT T.RP_NO FROM TF_QEN T JOIN MF_BAC B ON B.BB_NO IN (T.BC_NO, T.BB_NO) WHERE "
             "(COALESCE(T.CHK_MAN, '') = '') <> (COALESCE(B.CHK_MAN, '') = '')")},
    };
    return t;
}

RoundTripTables WriteOffRoundTripTables() {
    RoundTripTables t;
    t.tables = {{"MF_CLS", false, {}, {}}, {"TF_CLS", false, {}, {}},
                // A take-back to nothing marks the item "F" (not multi-party), where it was NULL before.
                {"MF_ARP", false, {}, {"ISMULTCUS"}}};
    // Approval sits on the head, so the lines of an unapproved write-off post nothing. The text
    // starts at FROM so that both rebuilds can put their own columns before it.
    const QString approved = QStringLiteral(" FROM TF_CLS L JOIN MF_CLS H ON H.RP_ID = L.RP_ID AND H.CLS_NO = L.CLS_NO "
                                            "WHERE COALESCE(H.CHK_MAN, '') <> ''");
    // An item on the write-off's own side counts as received with a plus, one on the other side
    // with a minus: lines of 100 and 30 give 100 and -30. SARP takes AMTN_CLS as stored, under the
    // write-off's RP_ID, in the second amount.
    t.rebuilds = {{"SARP", {}, 0, {1}, {Sql("SELECT L.RP_ID, L.BIL_DD, L.CUS_NO, '', 0, L.AMTN_CLS, 0, 0" + approved)}},
                  {"MF_ARP received",
                   {},
                   0,
                   {},
                   {Sql("SELECT L.ARP_ID, L.ARP_OPN_ID, L.ARP_NO, CASE WHEN L.ARP_ID = L.RP_ID THEN L.AMTN_CLS ELSE "
                        "-L.AMTN_CLS END" + approved)}}};
    t.rules = {
        voucherOwners("NOT EXISTS (SELECT 1 FROM MF_CLS H WHERE H.VOH_NO = V.MAK_NO)"),
        {"a receipt line taken by a write-off names a stored write-off",
         Sql("SELECT T.RP_NO, T.ITM FROM TF_QEN T WHERE T.ISMULTCUS = 'T' AND T.CLS_ID = 'T' AND NOT EXISTS (SELECT 1 FROM "
             "MF_CLS H WHERE H.RP_ID = T.RP_ID AND H.CLS_NO = T.CLS_NO)")},
    };
    return t;
}

RoundTripTables NoteSlipRoundTripTables() {
    RoundTripTables t;
    t.tables = {{"MF_TCHK", false, {}, {}}, {"TF_TCHK", false, {}, {}}};
    // A note receivable is in the customer's hand until a change that takes it out (a cash-in, a
    // discount, a void, an endorsement, a bad debt, a return; by a slip or singly) was approved at
    // once: its history row carries the stamp. A note typed by hand came in with its own row; a
    // bill's note came in with its bill, and goes out here.
    const QString out = QStringLiteral("EXISTS (SELECT 1 FROM TF_CHK H WHERE H.CHK_ID = N.CHK_ID AND H.CHK_NO = N.CHK_NO AND "
                                       "H.CHK_STS IN ('3', '5', '6', '7', 'A', 'C') AND COALESCE(H.CHK_MAN, '') <> '')");
    // Limits both parts below to approved notes receivable. It ends in AND, so whoever uses it
    // must add a condition.
    const QString held = QStringLiteral(" FROM MF_CHK N WHERE N.CHK_ID = '0' AND COALESCE(N.CHK_MAN, '') <> '' AND ");
    RoundTripRebuild sarp{"SARP", {}, 0, {1}, {}};
    // A note without RPC_NO has no bill to count it, so it is added here for as long as it is not
    // out, and simply drops away afterwards.
    sarp.parts.push_back(Sql("SELECT '1', N.RCV_DD, N.CUS_NO, '', 0, 0, N.AMTN, 0" + held +
                             "COALESCE(N.RPC_NO, '') = '' AND NOT " + out));
    // A bill's own part already counts its note, so this one only takes it back: 500 from the bill
    // and -500 here leave 0 once the note is out. They cancel only when customer, year and month
    // agree.
    sarp.parts.push_back(Sql("SELECT '1', N.RCV_DD, N.CUS_NO, '', 0, 0, -N.AMTN, 0" + held +
                             "COALESCE(N.RPC_NO, '') <> '' AND " + out));
    // Every open item a single change made, in the month of its date.
    sarp.parts.push_back(Sql("SELECT A.ARP_ID, A.BIL_DD, A.CUS_NO, '', A.AMTN, 0, 0, 0 FROM MF_ARP A WHERE " + kNoteItems));
    // The approved documents of the slips and of the single changes move their accounts.
    RoundTripRebuild sbac{"SBAC", {}, 0, {2}, {}};
    // EXISTS instead of a join keeps a document counted once when several history rows name it.
    // ITM > 1 passes over a note's first history row, so a document named only there is not
    // counted by this part.
    sbac.parts.push_back(Sql("SELECT M.BACC_NO, M.DEP, M.BB_DD, CASE WHEN L.ADD_ID = '+' THEN L.AMTN ELSE -L.AMTN END FROM "
                             "MF_BAC M JOIN TF_BAC L ON L.BB_ID = M.BB_ID AND L.BB_NO = M.BB_NO WHERE COALESCE(M.CHK_MAN, '') "
                             "<> '' AND (EXISTS (SELECT 1 FROM MF_TCHK S WHERE S.BB_NO = M.BB_NO) OR EXISTS (SELECT 1 FROM "
                             "TF_CHK H WHERE H.BB_NO = M.BB_NO AND H.ITM > 1))"));
    // Each slip with money has its document: the proceeds, or its notes' local amounts in or out.
    const QString notes = QStringLiteral("(SELECT SUM(N.AMTN) FROM TF_TCHK L JOIN MF_CHK N ON N.CHK_ID = CASE WHEN "
                                         "L.PC_ID = 'P2' THEN '1' ELSE '0' END AND N.CHK_NO = L.CHK_NO WHERE L.PC_ID = S.PC_ID "
                                         "AND L.PC_NO = S.PC_NO)");
    RoundTripRebuild documents{"MF_BAC", {}, 0, {}, {}};
    // An R1 slip has no document. With notes of 100 and 200, an R2 slip's document is 300 and a P2
    // slip's is -300, while R8 takes the slip's AMTN_CAS instead of the notes. P2 looks up its
    // notes under CHK_ID '1', the others under '0'.
    documents.parts.push_back(Sql("SELECT S.BB_NO, CASE S.PC_ID WHEN 'R2' THEN 'AD' WHEN 'R8' THEN 'TX' ELSE 'FD' END || "
                                  "S.PC_NO, S.BACC_NO, CASE S.PC_ID WHEN 'R8' THEN S.AMTN_CAS WHEN 'R2' THEN " + notes +
                                  " ELSE -" + notes + " END FROM MF_TCHK S WHERE S.PC_ID <> 'R1'"));
    // The documents of the single cash-ins, discounts and bounces, by their history rows.
    documents.parts.push_back(Sql(
        "SELECT H.BB_NO, CASE WHEN N.CHK_ID = '0' THEN 'R0' ELSE 'P0' END || N.CHK_NO, N.BACC_NO, CASE WHEN H.CHK_STS = '3' "
        "THEN N.AMTN_CAS WHEN (H.CHK_STS = '7' AND N.CHK_ID = '0') OR (H.CHK_STS = '8' AND N.CHK_ID = '1') THEN N.AMTN ELSE "
        "-N.AMTN END FROM TF_CHK H JOIN MF_CHK N ON N.CHK_ID = H.CHK_ID AND N.CHK_NO = H.CHK_NO WHERE COALESCE(H.BB_NO, '') "
        "<> '' AND H.ITM > 1"));
    RoundTripRebuild register_{"MF_CHK", {}, 0, {}, {}};
    // Notes without RPC_NO are read from MF_CHK itself, since no bill accounts for them. Without
    // this part they would show up as postings that nothing explains.
    register_.parts.push_back(
        Sql("SELECT N.CHK_ID, N.CHK_NO, N.RPC_NO, N.CUS_NO, N.AMTN FROM MF_CHK N WHERE COALESCE(N.RPC_NO, '') = ''"));
    t.rebuilds = {sarp, sbac, documents, register_};
    // The newest history row is the one with the greatest ITM. The numbering rule compares that
    // with the row count: rows 1, 2 and 4 give 4 against 3 and break it. A slip's note must have
    // exactly one matching history row, so a doubled row is reported like a missing one. The item
    // rule joins both directions with UNION: a row naming no item, and an item named by no row.
    t.rules = {
        {"a note is in the status of its newest history row",
         Sql("SELECT N.CHK_NO FROM MF_CHK N JOIN TF_CHK H ON H.CHK_ID = N.CHK_ID AND H.CHK_NO = N.CHK_NO AND H.ITM = "
             "(SELECT MAX(L.ITM) FROM TF_CHK L WHERE L.CHK_ID = N.CHK_ID AND L.CHK_NO = N.CHK_NO) WHERE H.CHK_STS <> "
             "N.CHK_STS")},
        {"history rows are numbered from 1 without a gap",
         Sql("SELECT CHK_NO FROM TF_CHK GROUP BY CHK_ID, CHK_NO HAVING MAX(ITM) <> COUNT(*)")},
        {"every note of a slip has the slip's one history row",
         Sql("SELECT L.CHK_NO FROM TF_TCHK L WHERE (SELECT COUNT(*) FROM TF_CHK H WHERE H.CHK_ID = CASE WHEN L.PC_ID = 'P2' "
             "THEN '1' ELSE '0' END AND H.CHK_NO = L.CHK_NO AND H.PZ_NO = L.PC_NO AND H.CHK_STS = CASE L.PC_ID WHEN 'R1' "
             "THEN '1' WHEN 'R8' THEN '3' ELSE '7' END) <> 1")},
        {"a note on no slip is free",
         Sql("SELECT N.CHK_NO FROM MF_CHK N WHERE COALESCE(N.PC_FLAG, 'F') NOT IN ('F', '') AND NOT EXISTS (SELECT 1 FROM "
             "TF_TCHK L WHERE L.CHK_NO = N.CHK_NO AND L.PC_ID = N.PC_FLAG)")},
        voucherOwners("NOT EXISTS (SELECT 1 FROM MF_TCHK S WHERE S.VOH_NO = V.MAK_NO) AND NOT EXISTS (SELECT 1 FROM TF_CHK H "
                      "WHERE H.VOH_NO = V.MAK_NO)"),
        {"a history row's voucher exists",
         Sql("SELECT H.CHK_NO FROM TF_CHK H LEFT JOIN VHED V ON V.MAK_NO = H.VOH_NO WHERE COALESCE(H.VOH_NO, '') <> '' "
             "AND V.MAK_NO IS NULL")},
        {"a history row's item exists and an item has its row",
         Sql("SELECT H.ARP_NO FROM TF_CHK H LEFT JOIN MF_ARP A ON A.ARP_NO = H.ARP_NO WHERE COALESCE(H.ARP_NO, '') <> '' "
             "AND A.ARP_NO IS NULL UNION SELECT A.ARP_NO FROM MF_ARP A WHERE " + kNoteItems +
             " AND NOT EXISTS (SELECT 1 FROM TF_CHK H WHERE H.ARP_NO = A.ARP_NO)")},
        {"a slip's voucher exists",
         Sql("SELECT S.PC_NO FROM MF_TCHK S LEFT JOIN VHED V ON V.MAK_NO = S.VOH_NO WHERE COALESCE(S.VOH_NO, '') <> '' AND "
             "V.MAK_NO IS NULL")},
    };
    return t;
}

// Lines of a batch that share a note number are summed: 60 and 40 make one note of 100 under
// CHK_ID '1'. KP_NO and CUS_NO are keys too, so lines of one note with different customers would
// not add up to a single note.
RoundTripTables IssueRoundTripTables() {
    RoundTripTables t;
    for (const char* name : {"MF_CHK1", "TF_CHK1", "MF_KP", "TF_KP"}) t.tables.push_back({name, false, {}, {}});
    // A batch's notes: one per number, of its lines' sum.
    t.rebuilds.push_back({"MF_CHK", {}, 0, {}, {Sql("SELECT '1', CHK_NO, KP_NO, CUS_NO, AMTN FROM TF_KP")}});
    // Two kinds of head carry vouchers here, MF_CHK1 and MF_KP. The voucher rule therefore checks
    // both, and a voucher is without owner only when neither names it.
    t.rules = {
        {"a sheet's voucher exists",
         Sql("SELECT H.OPN_NO FROM MF_CHK1 H LEFT JOIN VHED V ON V.MAK_NO = H.VOH_NO WHERE COALESCE(H.VOH_NO, '') <> '' "
             "AND V.MAK_NO IS NULL UNION ALL SELECT H.KP_NO FROM MF_KP H LEFT JOIN VHED V ON V.MAK_NO = H.VOH_NO "
             "WHERE COALESCE(H.VOH_NO, '') <> '' AND V.MAK_NO IS NULL")},
        {"a generated line's payment exists",
         Sql("SELECT L.OPN_NO, L.ITM FROM TF_CHK1 L LEFT JOIN MF_QEN M ON M.RP_ID = '2' AND M.RP_NO = L.PT_NO "
             "WHERE COALESCE(L.PT_NO, '') <> '' AND M.RP_NO IS NULL")},
        voucherOwners("NOT EXISTS (SELECT 1 FROM MF_CHK1 H WHERE H.VOH_NO = V.MAK_NO) AND NOT EXISTS (SELECT 1 FROM MF_KP H "
                      "WHERE H.VOH_NO = V.MAK_NO)"),
    };
    return t;
}

RoundTripTables IncomeExpenseRoundTripTables() {
    RoundTripTables t;
    // Bat_Rec1 is compared as a balance table: a batch row whose amounts have gone back to zero
    // equals a row that was never there.
    t.tables = {{"MF_EXP", false, {}, {}},
                {"TF_EXP", false, {}, {}},
                {"INV_NO", false, {}, {}},
                {"Bat_Rec1", true, {"BAT_NO", "PRD_NO", "WH", "PRD_MARK"}, {}}};
    const QString approved = QStringLiteral(" FROM TF_EXP L JOIN MF_EXP M ON M.EP_ID = L.EP_ID AND M.EP_NO = L.EP_NO "
                                            "WHERE COALESCE(M.CHK_MAN, '') <> ''");
    // 'ER' bills go to side '1' and the rest to side '2', the values that ARP_ID holds.
    const QString side = QStringLiteral("CASE WHEN M.EP_ID = 'ER' THEN '1' ELSE '2' END");
    // The billed amount of every line in its party's month; its item holds the sum of its lines.
    RoundTripRebuild billed{"SARP", {}, 0, {1}, {}};
    // A line of 100 net with 5 tax adds 105 to the first amount; a NULL tax counts as 0 instead of
    // wiping out the net amount.
    billed.parts.push_back(Sql("SELECT " + side + ", M.EP_DD, L.CUS_NO, '', COALESCE(L.AMTN_NET, 0) + COALESCE(L.TAX, 0), "
                               "0, 0, 0" + approved));
    // Several lines may share one ARP_NO, and their sums must then equal that item's AMTN. Since
    // the customer is a key as well, an item under the wrong customer shows up as a difference.
    RoundTripRebuild items{"items of the bills",
                           Sql("SELECT ARP_ID, ARP_NO, BIL_NO, CUS_NO, AMTN FROM MF_ARP WHERE BIL_ID IN ('EP', 'ER')"),
                           4,
                           {},
                           {Sql("SELECT " + side + ", L.ARP_NO, L.EP_NO, L.CUS_NO, COALESCE(L.AMTN_NET, 0) + COALESCE(L.TAX, 0)" +
                                approved)}};
    // Only approved EP lines with a batch number, on bills without PC_NO, make batch cost, and it
    // is the net amount without tax.
    RoundTripRebuild batches{"batch costs", Sql("SELECT BAT_NO, CST FROM Bat_Rec1 WHERE PRD_NO = ''"), 1, {},
                             {Sql("SELECT L.BAT_NO, L.AMTN_NET" + approved +
                                  " AND M.EP_ID = 'EP' AND COALESCE(M.PC_NO, '') = '' AND COALESCE(L.BAT_NO, '') <> ''")}};
    // What each automatic bill pays is what its line says it pays; a dollar line paid in full
    // with cash or bank in it pays its local amount.
    const QString inFull = QStringLiteral(
        "COALESCE(L.CUR_ID, '') <> '' AND COALESCE(T.AMT_BC, 0) + COALESCE(T.AMT_BB, 0) <> 0 AND ABS(L.AMT_RP - L.AMT - "
        "CASE WHEN L.TAX_ID = '3' THEN ROUND(L.TAX / L.EXC_RTO, 2) ELSE 0 END) < 0.005");
    // Take AMT and AMT_RP of 10.03 at a rate of 30.7, with 308 stored as AMTN_NET and no tax. Paid
    // in full with cash or bank, the bill must be 308, not the converted 307.92. A part payment,
    // or one with neither cash nor bank, is converted at the rate. The LEFT JOIN keeps a line
    // whose payment row is missing, so that it still shows up as a difference.
    RoundTripRebuild paid{"automatic bills",
                          Sql("SELECT M.BIL_ID, M.BIL_NO, M.RP_NO, M.AMTN FROM MF_QEN M WHERE M.BIL_ID IN ('EP', 'ER')"),
                          3,
                          {},
                          {Sql("SELECT L.EP_ID, L.EP_NO, L.RP_NO, CASE WHEN " + inFull +
                               " THEN COALESCE(L.AMTN_NET, 0) + COALESCE(L.TAX, 0) ELSE ROUND(L.AMT_RP * L.EXC_RTO, 2) END "
                               "FROM TF_EXP L LEFT JOIN TF_QEN T ON T.RP_ID = CASE WHEN L.EP_ID = 'EP' THEN '2' ELSE '1' END "
                               "AND T.RP_NO = L.RP_NO AND T.ITM = 1 WHERE COALESCE(L.RP_NO, '') <> ''")}};
    t.rebuilds = {billed, items, batches, paid};
    // The first rule reports items whose bill is not approved, which means that items may stand
    // only while the approval does. Its inner join passes over items whose bill is gone; the
    // second rule catches those.
    t.rules = {
        {"a bill under approval has no item",
         Sql("SELECT A.ARP_NO FROM MF_ARP A JOIN MF_EXP M ON M.EP_ID = A.BIL_ID AND M.EP_NO = A.BIL_NO "
             "WHERE COALESCE(M.CHK_MAN, '') = ''")},
        {"an item of a bill has its line",
         Sql("SELECT A.ARP_NO FROM MF_ARP A WHERE A.BIL_ID IN ('EP', 'ER') AND NOT EXISTS (SELECT 1 FROM TF_EXP L "
             "WHERE L.EP_ID = A.BIL_ID AND L.EP_NO = A.BIL_NO AND L.ARP_NO = A.ARP_NO)")},
        {"a bill's voucher exists",
         Sql("SELECT M.EP_NO FROM MF_EXP M LEFT JOIN VHED V ON V.MAK_NO = M.VOH_NO WHERE COALESCE(M.VOH_NO, '') <> '' "
             "AND V.MAK_NO IS NULL")},
        voucherOwners("NOT EXISTS (SELECT 1 FROM MF_EXP M WHERE M.VOH_NO = V.MAK_NO)"),
    };
    return t;
}

RoundTripTables BankDocumentRoundTripTables() {
    RoundTripTables t;
    // The documents of the bank windows are bills of their own: no BIL_NO.
    const QString own = QStringLiteral("M.BB_ID = 'BT' AND COALESCE(M.BIL_NO, '') = ''");
    // SBAC is rebuilt from the lines of approved documents: '+' 100 and another sign with 30 move
    // the account by 70. The MF_BAC part asks for no approval, because an unapproved document is
    // stored as well and has to be accounted for.
    t.rebuilds = {{"SBAC", {}, 0, {2},
                   {Sql("SELECT M.BACC_NO, M.DEP, M.BB_DD, CASE WHEN L.ADD_ID = '+' THEN L.AMTN ELSE -L.AMTN END FROM TF_BAC L "
                        "JOIN MF_BAC M ON M.BB_ID = L.BB_ID AND M.BB_NO = L.BB_NO WHERE COALESCE(M.CHK_MAN, '') <> '' AND " +
                        own)}},
                  {"MF_BAC", {}, 0, {}, {Sql("SELECT M.BB_NO, '', M.BACC_NO, M.AMTN FROM MF_BAC M WHERE " + own)}}};
    // The `own` filter is left out here, so a voucher named by any MF_BAC row has its owner.
    t.rules = {voucherOwners("NOT EXISTS (SELECT 1 FROM MF_BAC M WHERE M.VOH_NO = V.MAK_NO)")};
    return t;
}

// The rule reads RT_CONFIRMED, so CreateConfirmations must have run on the database before the
// rules are checked.
RoundTripTables ItemLimitRoundTripTables() {
    RoundTripTables t;
    // ABS lets negative items follow the same limit: -120 received on -100 breaks it. The 0.005
    // lets rounding pass, so 100.004 on 100 is fine and 100.01 is not. A confirmed item is exempt
    // whatever the amount.
    t.rules = {{"an item is received beyond its amount only where the clerk confirmed it",
                Sql("SELECT A.ARP_ID, A.ARP_NO, A.AMTN, A.AMTN_RCV FROM MF_ARP A WHERE ABS(COALESCE(A.AMTN_RCV, 0)) > "
                    "ABS(A.AMTN) + 0.005 AND NOT EXISTS (SELECT 1 FROM RT_CONFIRMED C WHERE C.ARP_ID = A.ARP_ID AND "
                    "C.ARP_NO = A.ARP_NO)")}};
    return t;
}

// Call it once per database: a second CREATE fails while the table exists.
void CreateConfirmations(QSqlDatabase db) {
    Database::exec(db, Sql(QStringLiteral("CREATE TABLE RT_CONFIRMED (ARP_ID VARCHAR(2), ARP_NO VARCHAR(40))")));
}

// Recording the same item twice does no harm, as the table has no unique key and the rule only
// asks whether a row exists. Both values must match the item's ARP_ID and ARP_NO for the exemption
// to apply.
void RecordConfirmation(QSqlDatabase db, const QString& arpId, const QString& arpNo) {
    Database::exec(db, Sql(QStringLiteral("INSERT INTO RT_CONFIRMED (ARP_ID, ARP_NO) VALUES (?, ?)"), {arpId, arpNo}));
}

}  // namespace qen::test
