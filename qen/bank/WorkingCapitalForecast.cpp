/*
 * Works out how much money a company can use over a period: the balances of its bank accounts at
 * the start, plus what each day brings in and takes out. The dates are settled first, then one
 * streamed query sums the opening balance per account and a second sums notes, receivables and
 * payables per day. Both queries are built piece by piece as unions whose branches must keep the
 * same column order, since the results are read by position. Cancelling during the first pass
 * skips the second, and the result then carries the cancelled mark with the sums reached so far.
 */
#include "bank/WorkingCapitalForecast.h"

#include <QSqlQuery>

#include "Calendar.h"
#include "ChineseConv.h"
#include "Database.h"
#include "bank/BankReportValues.h"
#include "DataSet.h"
#include "Language.h"
#include "Prompt.h"
#include "bank/AccountMovements.h"

#include <algorithm>

namespace qen {

using namespace bankreport;

namespace {
// A settlement's approval lies on its head A.
Sql approvalOf(int approval) { return ApprovalFilter(approval); }
}  // namespace

// Gives no result when a date is invalid; a cancelled run still returns one, so callers have to
// look at its cancelled mark. The from and to members are changed along the way: blanks are filled
// with the first and last day of the current month, and dates in the wrong order are exchanged.
std::optional<WorkingCapitalResult> WorkingCapitalForecast::run(ProgressSink& progress) {
    const QDate today = QDate::currentDate();
    if (blankDate(from)) from = R_ChinaToTWData(ctx_, QDate(today.year(), today.month(), 1));
    if (blankDate(to)) to = R_ChinaToTWData(ctx_, QDate(today.year(), today.month(), today.daysInMonth()));
    QDate start = R_TWtoChina(ctx_, from.trimmed()), end = R_TWtoChina(ctx_, to.trimmed());
    for (const auto& [date, shown] : {std::pair{start, from}, std::pair{end, to}})
        if (!date.isValid()) {
            MessageDlg(LoadFormStr(ctx_, QStringLiteral("QENDK"), 10013).arg(shown.trimmed()), MsgDlgType::Information, mbOK);
            return std::nullopt;
        }
    if (start > end) {
        // The parsed dates and the entered texts change places together, so that the period shown
        // in the result matches the one queried.
        std::swap(start, end);
        std::swap(from, to);
    }
    const int approval = options.approval;
    const Dialect d = ctx_.dialect();
    WorkingCapitalResult result;
    result.from = from;
    result.to = to;
    const QString progressText = LoadFormResourceStr(ctx_, QStringLiteral("COMMON"), 10014);

    // ---- the balances at the start
    const QString lines = QStringLiteral(" FROM MF_BAC A JOIN TF_BAC B ON B.BB_ID = A.BB_ID AND B.BB_NO = A.BB_NO");
    // Ends inside a WHERE clause, so whatever is appended after it has to continue with AND.
    const QString bank = QStringLiteral(" JOIN BACC G ON G.BACC_NO = %1 WHERE G.BACC_TYPE = '1'");
    Sql pieces;
    // With approval 2 the stored SBAC totals stay out and the balances come from documents alone.
    if (approval != 2) {
        pieces.add(QStringLiteral("SELECT S.BACC_NO AS BACC_NO, S.AMTN AS AMTN FROM SBAC S") + bank.arg(QStringLiteral("S.BACC_NO")));
        pieces.add(OpeningTotalsWindow(start)).add(QStringLiteral(" UNION ALL "));
    }
    // Every line in one pass: deposits and withdrawals on the head account, transfers in on the
    // line's account (a transfer out of a bank account); then the transfers out.
    pieces.add(QStringLiteral("SELECT CASE WHEN A.BB_ID = 'BT' THEN A.BACC_NO ELSE B.BACC_NO END AS BACC_NO, "
                              "CASE WHEN A.BB_ID = 'BT' AND (B.ADD_ID IS NULL OR B.ADD_ID <> '+') THEN (-1) * B.AMTN ELSE B.AMTN END AS AMTN") +
               lines + bank.arg(QStringLiteral("A.BACC_NO")) + QStringLiteral(" AND ((A.BB_ID = 'BT'"));
    // The outer parentheses hold both document kinds together; without them the account type test
    // and the approval filter would each bind to one side of the OR.
    pieces.add(OpeningDocumentWindow(approval, start, false, {})).add(QStringLiteral(") OR (A.BB_ID = 'BM'"));
    pieces.add(OpeningDocumentWindow(approval, start, true, QStringLiteral("B.BB_DD"))).add(QStringLiteral("))"));
    pieces.add(approvalOf(approval));
    // The outgoing amount is read from the head without joining the lines, so a transfer with
    // several lines is deducted once. One of 500 takes 500 from the head's account here, while its
    // lines add to the receiving accounts above.
    pieces.add(QStringLiteral(" UNION ALL SELECT A.BACC_NO, (-1) * A.AMTN FROM MF_BAC A") + bank.arg(QStringLiteral("A.BACC_NO")) +
               QStringLiteral(" AND A.BB_ID = 'BM'"));
    pieces.add(OpeningDocumentWindow(approval, start, true, QStringLiteral("A.BB_DD"))).add(approvalOf(approval));
    Sql balances(QStringLiteral("SELECT X.BACC_NO, N.NAME, ") + d.sum(QStringLiteral("X.AMTN")) + QStringLiteral(" FROM ("));
    balances.add(pieces);
    // The left join keeps an account that has movements but no BACC row; its name is then null and
    // the bare code is shown.
    balances.add(QStringLiteral(") X LEFT JOIN BACC N ON N.BACC_NO = X.BACC_NO GROUP BY X.BACC_NO, N.NAME "
                                "ORDER BY X.BACC_NO NULLS FIRST"));
    {
        QSqlQuery q = Database::stream(ctx_.orvData(), balances);
        ProgressPass pass(progress, 0, 50);
        while (q.next()) {
            const QString code = q.value(0).toString().trimmed();
            // The row at which the user cancels is not added to the accounts or to the balance.
            if (!pass.step(progressText + code)) {
                result.cancelled = true;
                break;
            }
            const Decimal amount = Decimal::fromVariant(q.value(2));
            result.accounts.push_back({q.value(1).isNull() ? code : DisplayText(ctx_, q.value(1).toString().trimmed()) + u'(' + code + u')',
                                       amount});
            result.balances += amount;
        }
    }
    // The query sorted by code; the list is shown by name, and equal names keep their order.
    std::stable_sort(result.accounts.begin(), result.accounts.end(),
                     [](const WorkingCapitalAccount& a, const WorkingCapitalAccount& b) { return a.name < b.name; });

    // ---- the days of the period
    if (!result.cancelled) {
        // The period runs up to but not including the day after the end, so an entry at 15:00 on
        // the last day still counts.
        const QVariant s = at(start), e = at(end.addDays(1));
        // The chosen column serves as both the day a note is listed under and the period test, so
        // the two cannot disagree.
        const QString noteDate = options.noteDate == 1 ? QStringLiteral("A.CAH_DD") : QStringLiteral("A.END_DD");
        const QString itemDate = options.itemDate == 1 ? QStringLiteral("A.PAY_DD") : QStringLiteral("A.BIL_DD");
        const QString period = QStringLiteral(" AND %1 >= ? AND %1 < ?");
        // A typed null gives the amount columns a numeric type in the first branch, where a note
        // has nothing to put; the later branches use plain NULL.
        const QString none = QStringLiteral("CAST(NULL AS NUMERIC(28,8))");
        // Columns: the date, notes in, notes out, receivables due, settled, payables due, settled.
        Sql days(QStringLiteral("SELECT %1 AS BIL_DD, CASE WHEN A.CHK_ID = '0' THEN A.AMTN END AS V_D, "
                                "CASE WHEN A.CHK_ID = '1' THEN A.AMTN END AS V_C, %2 AS V_IY, %2 AS V_IN, %2 AS V_OY, %2 AS V_ON "
                                "FROM MF_CHK A WHERE A.AMTN <> 0 AND ((A.CHK_ID = '0' AND COALESCE(A.CHK_STS, '') NOT IN ('7', '5', 'C')) "
                                "OR (A.CHK_ID = '1' AND COALESCE(A.CHK_STS, '') NOT IN ('7', '9')))")
                     .arg(noteDate, none));
        // A note without a status is kept, because COALESCE turns the null into an empty text; NOT
        // IN on a null would drop the row.
        days.add(period.arg(noteDate), {s, e}).add(approvalOf(approval));
        if (approval != 2) {
            days.add(QStringLiteral(" UNION ALL SELECT %1, NULL, NULL, CASE WHEN A.ARP_ID = '1' THEN A.AMTN END, NULL, "
                                    "CASE WHEN A.ARP_ID = '2' THEN A.AMTN END, NULL FROM MF_ARP A WHERE A.ARP_ID IN ('1', '2') "
                                    "AND A.AMTN <> 0")
                         .arg(itemDate));
            days.add(period.arg(itemDate), {s, e});
        }
        // Settlements: write-off lines and batch write-offs settle their own side, offsets the other.
        const auto settled = [&](const QString& source, const QString& dateColumn, const QString& receivable) {
            // The amount counts on the settlement's date, not on that of the item it settles. A
            // receivable of 1000 on the 5th with 400 settled on the 8th gives +1000 and -400,
            // leaving 600 over the period. The source must name its approval head A, since the
            // approval filter is added to every branch.
            days.add(QStringLiteral(" UNION ALL SELECT %1, NULL, NULL, NULL, CASE WHEN %2 THEN T.AMTN_CLS END, NULL, "
                                    "CASE WHEN %2 THEN NULL ELSE T.AMTN_CLS END FROM %3 WHERE T.RP_ID IN ('1', '2') AND T.AMTN_CLS <> 0")
                         .arg(dateColumn, receivable, source));
            days.add(period.arg(dateColumn), {s, e}).add(approvalOf(approval));
        };
        const QString receiptHead = QStringLiteral(" JOIN TF_QEN A ON A.RP_ID = T.RP_ID AND A.RP_NO = T.RP_NO AND A.ITM = T.ITM");
        settled(QStringLiteral("TC_QEN T") + receiptHead, QStringLiteral("T.RP_DD"), QStringLiteral("T.RP_ID = '1'"));
        // The condition is turned round for offsets: RP_ID '2' lowers the receivables here, and
        // '1' the payables.
        settled(QStringLiteral("TF_QEN2 T") + receiptHead, QStringLiteral("T.RP_DD"), QStringLiteral("T.RP_ID = '2'"));
        settled(QStringLiteral("TF_CLS T JOIN MF_CLS A ON A.RP_ID = T.RP_ID AND A.CLS_NO = T.CLS_NO"), QStringLiteral("A.CLS_DD"),
                QStringLiteral("T.RP_ID = '1'"));
        Sql grouped(QStringLiteral("SELECT X.BIL_DD"));
        for (const char* f : {"V_D", "V_C", "V_IY", "V_IN", "V_OY", "V_ON"})
            grouped.add(QStringLiteral(", ") + d.sum(QStringLiteral("X.") + QLatin1String(f)));
        grouped.add(QStringLiteral(" FROM (")).add(days).add(QStringLiteral(") X GROUP BY X.BIL_DD ORDER BY X.BIL_DD NULLS FIRST"));
        QSqlQuery q = Database::stream(ctx_.orvData(), grouped);
        ProgressPass pass(progress, 0, 200);
        const int places = ctx_.record.AmtPoint;
        while (q.next()) {
            const QDate date = dateValue(q.value(0)).date();
            if (!pass.step(progressText + R_ChinaToTWData(ctx_, date))) {
                result.cancelled = true;
                break;
            }
            const auto n = [&](int i) { return Decimal::fromVariant(q.value(i)); };
            // Columns 3 to 6 are due and settled amounts in pairs, so a day with settlements alone
            // has a negative figure.
            WorkingCapitalDay day{date, n(1), n(2), n(3) - n(4), n(5) - n(6)};
            // Each figure is tested by itself at the company's decimals, so a day with 100 in and
            // 100 out stays listed although its net is zero.
            if (CompareFloat(day.notesIn, Decimal(), places) == 0 && CompareFloat(day.notesOut, Decimal(), places) == 0 &&
                CompareFloat(day.receivables, Decimal(), places) == 0 && CompareFloat(day.payables, Decimal(), places) == 0)
                continue;
            result.days.push_back(day);
        }
    }
    // Balances of 5000, notes of 300 in and 200 out, receivables of 600 and payables of 100 give
    // 5600. Days dropped above add nothing here.
    result.usable = result.balances;
    for (const WorkingCapitalDay& day : result.days) result.usable += day.notesIn - day.notesOut + day.receivables - day.payables;
    return result;
}

}  // namespace qen
