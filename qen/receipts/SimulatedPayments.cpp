/*
 * Takes a simulated payment over into a real one: a query lists the free simulations, the chosen
 * row is copied into the payment head and its stored lines into the write-off grid, and guarded
 * UPDATEs keep RP_NO in TF_QENML in step with the payment. Whether a simulation is free is read
 * from the data alone, an empty or NULL RP_NO. Each UPDATE repeats the state it expects in its
 * WHERE clause, so a row that changed in between is not matched. Linking is the one step that
 * checks the number of changed rows and turns a miss into an abort.
 */
#include "receipts/SimulatedPayments.h"

#include "DataSet.h"
#include "Language.h"
#include "Prompt.h"
#include "SqlDataSets.h"
#include "posting/PostingRows.h"

namespace qen {

using posting::exec;
using posting::key;
using posting::select;

namespace {

// Bound as RP_ML_ID in the statements below; FreeSimulatedPaymentCondition() spells the same value
// out in its text, so the two must change together.
const QString kSide = QStringLiteral("2");

// Holds a dataset's bound controls back for a scope.
class ControlsHeld {
public:
    // The destructor also runs when an exception leaves the scope, so a failed open or post does
    // not leave the controls disabled.
    explicit ControlsHeld(DataSet& ds) : ds_(ds) { ds_.disableControls(); }
    ~ControlsHeld() { ds_.enableControls(); }
    ControlsHeld(const ControlsHeld&) = delete;
    ControlsHeld& operator=(const ControlsHeld&) = delete;

private:
    DataSet& ds_;
};

// Compares without trimming or case folding: anything but exactly "T" counts as no.
bool isTrue(const DataSet& row, const char* field) { return row.asString(QString::fromLatin1(field)) == u"T"; }

}  // namespace

// Each OR is wrapped in parentheses, so callers can append further AND terms without changing what
// it covers.
Sql FreeSimulatedPaymentCondition() {
    return Sql(QStringLiteral("(RP_ML_ID = '2') AND ((RP_NO = '') OR (RP_NO IS NULL)) "
                              "AND (CHK_MAN <> '') AND (CHK_MAN IS NOT NULL)"));
}

Sql SimulatedPaymentSearch(const SimulatedPaymentConditions& c) {
    Sql sql(QStringLiteral("SELECT RP_ML_DD, RP_ML_NO, CACC_ID, BACC_ID, CHK_ID, OTH_ID, DF_ID, IRP_ID, DEP, CUS_NO, "
                           "BAT_NO, CUR_ID, EXC_RTO, USR_NO, REM FROM TF_QENML WHERE "));
    sql += FreeSimulatedPaymentCondition();
    if (c.dateFrom.isValid()) sql.add(QStringLiteral(" AND (RP_ML_DD >= ?)"), {c.dateFrom});
    // The whole to-date counts, whatever time of day a date was stored with.
    if (c.dateTo.isValid()) {
        // With a from-date, the >= test already drops rows without a date, so the IS NULL branch
        // is needed only when the to-date stands alone. A to-date of 31 March binds 1 April with
        // "<", which still finds a row stamped 31 March 17:30.
        if (c.dateFrom.isValid())
            sql.add(QStringLiteral(" AND (RP_ML_DD < ?)"), {c.dateTo.addDays(1)});
        else
            sql.add(QStringLiteral(" AND ((RP_ML_DD < ?) OR (RP_ML_DD IS NULL))"), {c.dateTo.addDays(1)});
    }
    if (!c.noFrom.isEmpty()) sql.add(QStringLiteral(" AND (RP_ML_NO >= ?)"), {c.noFrom});
    if (!c.noTo.isEmpty()) sql.add(QStringLiteral(" AND (RP_ML_NO <= ?)"), {c.noTo});
    sql.add(QStringLiteral(" ORDER BY RP_ML_NO"));
    return sql;
}

void SearchSimulatedPayments(CompanyContext& ctx, MQuery& q, const SimulatedPaymentConditions& c) {
    ControlsHeld held(q);
    // A query already tied to a database keeps it.
    if (q.databaseName.isEmpty()) q.databaseName = ctx.orvDataName();
    q.close();
    q.setSql(SimulatedPaymentSearch(c));
    q.open();
    q.first();
}

SuggestedPaymentKinds SuggestedPaymentKindsOf(const DataSet& chosen) {
    SuggestedPaymentKinds k;
    k.cash = isTrue(chosen, "CACC_ID");
    k.bank = isTrue(chosen, "BACC_ID");
    k.note = isTrue(chosen, "CHK_ID");
    k.other = isTrue(chosen, "OTH_ID");
    k.offset = isTrue(chosen, "DF_ID");
    k.advance = isTrue(chosen, "IRP_ID");
    return k;
}

void FillFromSimulatedPayment(DataSet& head, const DataSet& chosen) {
    for (const char* f : {"DEP", "CUS_NO", "BAT_NO", "CUR_ID", "EXC_RTO", "USR_NO", "REM", "RP_ML_NO"}) {
        const QString name = QString::fromLatin1(f);
        head.setValue(name, chosen.value(name));
    }
}

int AppendSimulatedWriteOffLines(CompanyContext& ctx, const QString& rpMlNo, DataSet& grid,
                                 const std::function<bool(const QString& arpNo)>& fillFromItem) {
    auto lines = select(ctx, Sql(QStringLiteral("SELECT ARP_NO, CUR_ID, AMT_CLS, AMTN_CLS FROM TF_CLSML "
                                                "WHERE RP_ML_ID = ? AND RP_ML_NO = ? ORDER BY ITM"),
                                 {kSide, key(rpMlNo)}));
    ControlsHeld held(grid);
    int appended = 0;
    for (lines->first(); !lines->eof(); lines->next()) {
        const QString arpNo = lines->asString(QStringLiteral("ARP_NO"));
        grid.append();
        try {
            // AMT_CLS comes before AMTN_CLS for a reason: in a grid with WriteOffGrid's handlers a
            // change of AMT_CLS can recalculate AMTN_CLS, and the stored local amount must have
            // the last word.
            for (const char* f : {"ARP_NO", "CUR_ID", "AMT_CLS", "AMTN_CLS"}) {
                const QString name = QString::fromLatin1(f);
                grid.setValue(name, lines->value(name));
            }
            if (fillFromItem) fillFromItem(arpNo);
            grid.post();
        } catch (...) {
            // Drops the half-filled row; lines posted in earlier turns stay in the grid.
            if (grid.isEditing()) grid.cancel();
            throw;
        }
        ++appended;
    }
    return appended;
}

void LinkSimulatedPayment(CompanyContext& ctx, const QString& rpMlNo, const QString& rpNo) {
    if (rpMlNo.isEmpty()) return;
    // Only a free simulation is taken: two payments saved from the same pick cannot both link it.
    const int changed = exec(ctx, Sql(QStringLiteral("UPDATE TF_QENML SET RP_NO = ?, ITM = 1 WHERE RP_ML_ID = ? "
                                                     "AND RP_ML_NO = ? AND ((RP_NO = '') OR (RP_NO IS NULL))"),
                                      {key(rpNo), kSide, rpMlNo}));
    // If two saves picked the same simulation, the first UPDATE changes 1 row; the second no
    // longer finds RP_NO empty, changes 0 and ends in the message.
    if (changed == 1) return;
    MessageDlg(LoadFormResourceStr(ctx, QString::fromLatin1(kSimulatedPaymentTexts), kSimulatedPaymentTaken).arg(rpMlNo),
               MsgDlgType::Error, mbOK);
    Abort();
}

void FollowSimulatedPaymentLink(CompanyContext& ctx, const QString& rpMlNo, const QString& oldRpNo,
                                const QString& newRpNo) {
    // An empty old number must not reach the UPDATE: RP_NO = '' would match a free simulation and
    // link it.
    if (rpMlNo.isEmpty() || oldRpNo.isEmpty() || oldRpNo == newRpNo) return;
    exec(ctx, Sql(QStringLiteral("UPDATE TF_QENML SET RP_NO = ? WHERE RP_ML_ID = ? AND RP_ML_NO = ? AND RP_NO = ?"),
                  {key(newRpNo), kSide, rpMlNo, oldRpNo}));
}

void ReleaseSimulatedPayment(CompanyContext& ctx, const QString& rpMlNo, const QString& rpNo) {
    if (rpMlNo.isEmpty() || rpNo.isEmpty()) return;
    exec(ctx, Sql(QStringLiteral("UPDATE TF_QENML SET RP_NO = NULL, ITM = NULL WHERE RP_ML_ID = ? AND RP_ML_NO = ? "
                                 "AND RP_NO = ?"),
                  {kSide, rpMlNo, rpNo}));
}

void ClearSimulatedPaymentOfCopy(DataSet& head) {
    // A head without this column passes through untouched.
    if (head.hasField(QStringLiteral("RP_ML_NO"))) head.setValue(QStringLiteral("RP_ML_NO"), QVariant());
}

}  // namespace qen
