#pragma once
// Advances used by a single receipt or payment: the logic of the advance dialog and the routines
// the bill calls from its record check, save, renumbering and delete.
//
// The dialog's life: setup() at each showing (it reloads the confirmed choice from the stored
// rows while the bill's advances are not edited), showGrid() when the window opens; the user
// edits the amount cells of grid() or ticks candidates (fillCandidates(), takeCandidates());
// confirm() on OK checks the rows, copies them into chosen() and writes the head's AMTN_IRP,
// AMT_IRP and RT_ID. At the bill's save SaveAdvanceLines() writes chosen().
//
// Amounts are those of the bill's currency mode: bill currency (AMT_...) when the bill window
// works in its currency, local (AMTN_...) otherwise; the other one is derived. On a refund the
// dialog lists advances of the opposite side and carries negative amounts; the stored rows hold
// them positive with RT_ID "T". The routines run inside the caller's transaction.

#include <QString>
#include <QStringList>

#include "CompanyContext.h"
#include "DataSet.h"
#include "Decimal.h"
#include "receipts/PickedLines.h"

namespace qen {

// Funds total of a receipt or payment line (TF_QEN): cash, bank, letter of credit, discount,
// loss, transferred note, the five notes and the other-account lines, in the bill currency
// (AMT_...) or in local currency; 0 when the line is missing.
Decimal ReceiptFundsTotal(CompanyContext& ctx, const QString& rpId, const QString& rpNo, int itm, bool billCurrency);

// grid(): IRP_NO, ITM, CUS_NO, RP_DD, AMTN_MAX, AMTN_CLS, AMT_MAX, AMT_CLS, EXC_RTO, REM;
// chosen(): IRP_NO, AMTN_CLS, AMT_CLS, ITM.
class AdvanceWriteOff : public PickedLines {
public:
    explicit AdvanceWriteOff(CompanyContext& ctx);

    // side: the bill's side ("1" receipt, "2" payment); rpNo: its number as loaded (empty for a
    // new bill); head: its TF_QEN row in edit or insert state; loadLines: the advances were not
    // edited in the window yet; amount: what is left to cover; currencyMode: the bill window's.
    void setup(const QString& side, const QString& rpNo, DataSet& head, bool loadLines, bool includeSub,
               const Decimal& amount, bool currencyMode);
    // Fills the grid from the confirmed choice with fresh balances; the total starts as the head's.
    void showGrid();

    QString billSide() const { return billSide_; }
    QString side() const { return side_; }  // side of the listed advances
    // The grid's columns shown in the mode, and their headings (the party's by the side).
    QStringList shownColumns() const;
    QString columnLabel(const QString& field) const;

    bool refund() const { return refund_; }
    bool refundEditable() const;  // only while the head is a new record
    // Swaps the side of the advances; the grid's rows (of the other side) are dropped.
    void setRefund(bool on);

    // What is still free of advance irpNo line itm on the dialog's side, this bill's own earlier
    // use counting as free; negative on a refund.
    Decimal advanceBalance(const QString& irpNo, int itm);

    // The tick list's candidates: approved single-party advances of the side and party (with the
    // subordinates when asked) not used up, in the bill's currency in currency mode.
    Sql candidateQuery() const;
    // Defines the tick list's table and fills it with the candidates.
    void fillCandidates(MMemTable& list);
    // Rebuilds the grid from the ticked rows, spreading the amount to cover over them in order.
    void takeCandidates(const DataSet& list);

    // Re-reads the grid ordered by a field (none for an empty name).
    void sortGrid(const QString& field, bool descending);

    // OK: false after a message when a row or the total is refused (failedRow() is the row, -1
    // for the total); true once the choice and the head are written.
    bool confirm();

private:
    void defineTables();
    void amountEdited(DataSet& ds, const QString& field);
    Decimal localOfChosen(const QString& irpNo, int itm, const Decimal& amount, const Decimal& rowRate);

    QString billSide_ = QStringLiteral("1"), side_ = QStringLiteral("1");
    bool refund_ = false;
};

// Record check: false when the bill's first stored advance row names an advance that is missing
// or belongs to another party (not a subordinate with includeSub).
bool CheckAdvanceLines(CompanyContext& ctx, bool includeSub, const QString& side, const QString& rpNo, int itm,
                       const QString& cusNo);
// Writes the confirmed choice for the head (its final number set): drops advances that vanished,
// stopped being advances or belong to another party, cuts amounts to what is free, gives the
// bill's old rows back, writes the new rows and the advances' used parts, and sets the head's
// AMTN_IRP, AMT_IRP and RT_ID.
void SaveAdvanceLines(CompanyContext& ctx, AdvanceWriteOff& logic, DataSet& head, bool includeSub);
// The bill got a new number after a duplicate key: its rows follow. rpId here and in
// DeleteAdvanceLines is the side the rows are stored under: the opposite one on a refund.
void RenumberAdvanceLines(CompanyContext& ctx, const QString& rpId, const QString& oldNo, const QString& newNo);
// Gives every row back to its advance and deletes it; currencyMode is the bill's, for the
// advances' used-up flag.
void DeleteAdvanceLines(CompanyContext& ctx, const QString& rpId, const QString& rpNo, int itm,
                        bool currencyMode = false);

}  // namespace qen
