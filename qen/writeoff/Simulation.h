#pragma once
// The payables clearing simulation ("CM", TF_QENML with its lines TF_CLSML, RP_ML_ID "2"): which
// open payable items of one supplier a coming payment is to clear, and by how much. Saving posts
// nothing; the simulation gets its number and its approval record. A payment that takes it over
// writes its number into RP_NO (receipts/SimulatedPayments.h); from then on it is locked here.
//
// The uncleared amount of a line is reckoned by the head's mode (CAL_ID):
//   "1" actual:    AMTN - AMTN_CLSED - AMTN_CLS, plus OLDAMTN_CLS on a taken-over line
//   "2" simulated: AMTN + OLDAMTN_CLS - AMTN_ML_CLSED - AMTN_CLS
// where AMTN_CLSED is the item's received amount, AMTN_ML_CLSED that plus the lines of approved
// simulations no payment has taken, and OLDAMTN_CLS the part of this line already counted in that
// sum: in the approved sums while the simulation is counted there, in the received amount once a
// payment took it over (both modes then show what the payment left). The same formula serves the
// load, the mode change, the amount entry and the print.

#include <QDate>
#include <QString>
#include <QVector>
#include <optional>

#include "CompanyContext.h"
#include "Decimal.h"

namespace qen {

inline constexpr const char* kSimulationBilId = "CM";
inline constexpr const char* kSimulationProgram = "UBP";
inline constexpr const char* kSimulationTexts = "QENBR";

struct SimulationKinds {
    bool cash = false, bank = false, cheque = false, other = false, offset = false, advance = false;
    bool any() const { return cash || bank || cheque || other || offset || advance; }
};

struct SimulationHead {
    QString no;        // the stored number; empty for a new simulation
    QString shownNo;   // of a new one: the number in the number field
    QString peekedNo;  // of a new one: the series' number shown when the date was left
    QDate date;
    QString cusNo, dep, usrNo, batNo, curId, rem;
    Decimal excRto{1};
    QString calId = QStringLiteral("1");
    SimulationKinds kinds;
    // As stored.
    QString usr, chkMan, rpNo, prtSw;
    QDate clsDate;
    bool approved() const { return !chkMan.isEmpty(); }
    bool takenOver() const { return !rpNo.isEmpty(); }
    // Its stored lines are in the approved-simulation sums.
    bool counted() const { return approved() && !takenOver(); }
};

struct SimulationLine {
    QString arpNo, opnId, cusNo, salNo, dep, curId, bilId, bilNo, invNo, batNo, rem;
    QDate bilDd, payDd;
    Decimal excRto{1};
    Decimal amtn, amtnClsed, amtnMlClsed, amtnCls, amtnOld, amtnUncls, amtnUnsh;
    Decimal amt, amtClsed, amtMlClsed, amtCls, amtOld, amtUncls;
};

// The uncleared amounts of the line by the mode.
void ComputeUncleared(SimulationLine& l, const QString& calId, bool takenOver);
// A new amount to clear (rounded by the caller). In a simulation whose lines are counted in the
// approved sums, the simulated cleared amount moves with it.
void SetLineClearing(SimulationLine& l, const Decimal& amtnCls, const Decimal& amtCls, const QString& calId,
                     bool counted, bool takenOver);

// What the open-item list reads.
struct SimulationItemQuery {
    QString cusNo, batNo, curId;
    bool foreign = false;  // the foreign view: items in the head's currency only
    QString sortFld = QStringLiteral("0");
    QString calId = QStringLiteral("1");
};

// The supplier's open payable items not on `skip`, each with the approved-simulation sum, and
// only those whose uncleared amount in the mode is not 0. One statement.
QVector<SimulationLine> LoadSimulationItems(CompanyContext& ctx, const SimulationItemQuery& q,
                                            const QStringList& skip = {});
// An item as a line (amount 0): the payable item of that number (the first by OPN_ID) belonging to
// the supplier; with openOnly it must not be closed. Nothing when it does not qualify.
std::optional<SimulationLine> SimulationItem(CompanyContext& ctx, const QString& arpNo, const QString& cusNo,
                                             bool openOnly, const QString& calId);
// The stored lines of a simulation, filled from their items; lines whose item is gone or belongs to
// another supplier are dropped.
QVector<SimulationLine> LoadStoredSimulationLines(CompanyContext& ctx, const SimulationHead& head);
// AMTN_UNSH of every line (the item's sum over unapproved simulations) while an approval flow
// applies to the maker (empty: the current user); else 0.
void FillUnapprovedSums(CompanyContext& ctx, QVector<SimulationLine>& lines, const QString& maker);

// The company INI file's mode for new simulations ("1" or "2").
QString SimulationModeSetting(CompanyContext& ctx);
void WriteSimulationModeSetting(CompanyContext& ctx, const QString& calId);

class SimulationBill {
public:
    explicit SimulationBill(CompanyContext& ctx) : ctx(ctx) {}
    CompanyContext& ctx;

    std::optional<SimulationHead> load(const QString& no);
    // Saves the head and the lines with an amount (new when head.no is empty; the number is written
    // back). False after a refusal: lastTag()/lastSet() name the message, lastField() the field.
    bool save(SimulationHead& head, const QVector<SimulationLine>& lines);
    bool remove(const QString& no);
    // The lock rule: the close date, a payment that took it over, a finished approval.
    bool isLocked(const SimulationHead& head);
    // After a print.
    void markPrinted(const QString& no);

    int lastTag() const { return lastTag_; }
    QString lastSet() const { return lastSet_; }
    QString lastField() const { return lastField_; }
    QString lastArg() const { return lastArg_; }

private:
    bool refuse(int tag, const QString& field = {}, const QString& set = QString::fromLatin1(kSimulationTexts));
    bool mayChange(const QString& no);
    int lastTag_ = 0;
    QString lastSet_, lastField_, lastArg_;
};

// Message tags of the set QENBR.
inline constexpr int kSimulationTakenMeanwhile = 19009;  // taken over or deleted by another desk
inline constexpr int kSimulationNoRight = 19010;         // the user lacks the right

}  // namespace qen
