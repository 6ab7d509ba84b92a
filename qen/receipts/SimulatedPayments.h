#pragma once
// Taking over a simulated payment (TF_QENML, RP_ML_ID "2", with its lines TF_CLSML) into a new
// single-supplier payment: the pick's search, the fill of the payment head, the lines for the
// write-off grid, and the link that marks the simulation as taken by the payment.
//
// Order of calls on the payment: SearchSimulatedPayments (the pick) -> the date exit step of the
// head (the caller's) -> FillFromSimulatedPayment -> AppendSimulatedWriteOffLines; at the first
// save LinkSimulatedPayment (before the head is posted), FollowSimulatedPaymentLink when the
// payment is renumbered after a duplicate key; ReleaseSimulatedPayment when it is deleted. A
// copied payment head goes through ClearSimulatedPaymentOfCopy.
// Everything runs inside the caller's transaction; none is started here.

#include <QDate>
#include <QString>
#include <functional>

#include "CompanyContext.h"
#include "Sql.h"

namespace qen {

class DataSet;
class MQuery;

// Message set of the pick and the link.
inline constexpr const char* kSimulatedPaymentTexts = "QENAA";
inline constexpr int kNoSimulatedPaymentChosen = 19012;  // OK with nothing found
inline constexpr int kSimulatedPaymentTaken = 19021;     // the link found the simulation taken or gone

// What the pick's condition fields hold; a null date or an empty number does not limit.
struct SimulatedPaymentConditions {
    QDate dateFrom, dateTo;
    QString noFrom, noTo;
};

// Approved simulated payments that no payment has taken yet (no values).
Sql FreeSimulatedPaymentCondition();

// The pick's statement: RP_ML_DD, RP_ML_NO, the six kinds, DEP, CUS_NO, BAT_NO, CUR_ID, EXC_RTO,
// USR_NO, REM of the free simulated payments within the conditions, by date and number. With a
// to-date and no from-date, simulations without a date are included.
Sql SimulatedPaymentSearch(const SimulatedPaymentConditions& c);

// Runs the search into `q` (closed first, opened on the first row, its controls held back meanwhile).
void SearchSimulatedPayments(CompanyContext& ctx, MQuery& q, const SimulatedPaymentConditions& c);

// The payment kinds the simulation suggests ("T" in CACC_ID ... IRP_ID of the chosen row).
struct SuggestedPaymentKinds {
    bool cash = false, bank = false, note = false, other = false, offset = false, advance = false;
};
SuggestedPaymentKinds SuggestedPaymentKindsOf(const DataSet& chosen);

// Copies DEP, CUS_NO, BAT_NO, CUR_ID, EXC_RTO, USR_NO, REM and RP_ML_NO of the chosen row into the
// payment head, which must be in edit or insert state. Amounts of the payment kinds are not taken.
void FillFromSimulatedPayment(DataSet& head, const DataSet& chosen);

// Appends one line to `grid` per TF_CLSML line of simulation `rpMlNo` (by ITM): ARP_NO, CUR_ID,
// AMT_CLS and AMTN_CLS are copied, then fillFromItem(ARP_NO) completes the line from the open item
// (it returns false when the item is gone; the line then keeps the four values), then the line is
// posted. The grid is not emptied first. Returns the number of lines appended. A line that fails
// is cancelled before the error goes on.
int AppendSimulatedWriteOffLines(CompanyContext& ctx, const QString& rpMlNo, DataSet& grid,
                                 const std::function<bool(const QString& arpNo)>& fillFromItem);

// Marks simulation rpMlNo as taken by payment rpNo (RP_NO, ITM 1), only while it is still free.
// When it is not (another payment linked it meanwhile, or it was deleted), shows message 19021 and
// aborts the caller's save (Abort()). Nothing for an empty rpMlNo.
void LinkSimulatedPayment(CompanyContext& ctx, const QString& rpMlNo, const QString& rpNo);

// The link follows the payment from oldRpNo to newRpNo; nothing when the simulation does not name
// oldRpNo.
void FollowSimulatedPaymentLink(CompanyContext& ctx, const QString& rpMlNo, const QString& oldRpNo,
                                const QString& newRpNo);

// Frees simulation rpMlNo again (RP_NO and ITM NULL) when it names payment rpNo; a simulation
// taken by another payment, or gone, is left as it is. Nothing for an empty rpMlNo.
void ReleaseSimulatedPayment(CompanyContext& ctx, const QString& rpMlNo, const QString& rpNo);

// A copy of a payment does not take over the original's simulation: clears RP_ML_NO of the copied
// head (in edit or insert state).
void ClearSimulatedPaymentOfCopy(DataSet& head);

}  // namespace qen
