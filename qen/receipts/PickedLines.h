#pragma once
// The lines a single receipt or payment picks from other documents to cover part of its amount:
// advances (bills with IRP_ID "T", kept in TF_QEN1) or offsets (open items of the opposite side,
// kept in TF_QEN2). One piece serves both, configured by its kind: the logic of the dialog and
// the routines the bill calls from its record check, save, renumbering and delete.
//
// The dialog's life: setup() at each showing (it reloads the confirmed choice from the stored
// rows while the bill's lines are not edited), showGrid() when the window opens; the user edits
// the amount cells of grid() or ticks candidates (fillCandidates(), takeCandidates()); confirm()
// on OK checks the rows, copies them into chosen() and writes the head's pair of totals
// (AMTN_IRP/AMT_IRP and RT_ID, or AMTN_ARP/AMT_ARP). At the bill's save SavePickedLines() writes
// chosen().
//
// Amounts are those of the bill's currency mode: bill currency (AMT_...) when the bill window
// works in its currency, local (AMTN_...) otherwise; the other one is derived. On an advance
// refund the dialog lists advances of the opposite side and carries negative amounts; the stored
// rows hold them positive with RT_ID "T". Items of multi-party bills are never offered nor
// written as offsets, and no offset takes an item's received amount below zero or beyond the
// item's amount. The routines run inside the caller's transaction.

#include <QString>
#include <QStringList>
#include <functional>

#include "CompanyContext.h"
#include "DataSet.h"
#include "Decimal.h"
#include "Sql.h"

namespace qen {

enum class PickedKind { Advance, Offset };

// Advances: grid() IRP_NO, ITM, CUS_NO, RP_DD, AMTN_MAX, AMTN_CLS, AMT_MAX, AMT_CLS, EXC_RTO, REM;
// chosen() IRP_NO, AMTN_CLS, AMT_CLS, ITM.
// Offsets: grid() BIL_NO, CUS_NO, BIL_DD, AMTN_MAX, AMTN_CLS, AMT_MAX, AMT_CLS, ARP_NO, BIL_ID,
// EXC_RTO, OPN_ID; chosen() ARP_NO, AMTN_CLS, AMT_CLS, OPN_ID.
class PickedLines {
public:
    PickedLines(const PickedLines&) = delete;
    PickedLines& operator=(const PickedLines&) = delete;

    PickedKind kind() const { return kind_; }
    CompanyContext& ctx() const { return ctx_; }
    DataSet* head() const { return head_; }
    MMemTable& grid() { return grid_; }
    MMemTable& chosen() { return chosen_; }
    QString loadedNumber() const { return rpNo_; }
    bool includeSub() const { return includeSub_; }
    bool currencyMode() const { return currencyMode_; }
    Decimal amountToCover() const { return amount_; }
    Decimal total() const { return total_; }
    QString amountField() const;   // AMT_CLS or AMTN_CLS
    QString balanceField() const;  // AMT_MAX or AMTN_MAX
    QString displayMask() const;
    QString partyNo() const;
    int failedRow() const { return failedRow_; }
    QString keyField() const;  // IRP_NO or ARP_NO

    // side: the bill's side ("1" receipt, "2" payment); rpNo: its number as loaded (empty for a
    // new bill); head: its TF_QEN row in edit or insert state; loadLines: the lines were not
    // edited in the window yet; amount: what is left to cover; currencyMode: the bill window's.
    void setup(const QString& side, const QString& rpNo, DataSet& head, bool loadLines, bool includeSub,
               const Decimal& amount, bool currencyMode);
    // Fills the grid from the confirmed choice with fresh balances; the total starts as the head's.
    void showGrid();
    // Empties both tables (the bill's party changed).
    void clear();
    // The bill's party changed: the choice is emptied, and the next save gives the bill's stored
    // rows back to their documents.
    void partyChanged(const QString& side, const QString& rpNo, DataSet& head, bool currencyMode);

    QString billSide() const { return billSide_; }
    QString side() const { return side_; }        // RP_ID of the stored rows
    QString docSide() const { return docSide_; }  // side of the documents listed
    // The grid's columns shown in the mode, and their headings (the party's by the side).
    QStringList shownColumns() const;
    QString columnLabel(const QString& field) const;

    // Advances only: a refund takes back advances of the opposite side.
    bool refund() const { return refund_; }
    bool refundEditable() const;  // only while the head is a new record
    // Swaps the side of the advances; the grid's rows (of the other side) are dropped.
    void setRefund(bool on);
    // Set when the grid's rows change; cleared at each showing.
    bool modified() const { return modified_; }

    // What is still free of the document (advance line `sub` = ITM, item kind `sub` = OPN_ID),
    // this bill's own earlier use counting as free; negative on a refund; 0 when it is missing.
    Decimal balance(const QString& key, const QVariant& sub);

    // The tick list's candidates: approved single-party advances of the side not used up (in the
    // bill's currency in currency mode), or open items of the opposite side; of the party, with
    // its subordinates when asked.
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

protected:
    PickedLines(CompanyContext& ctx, PickedKind kind);
    ~PickedLines() = default;

private:
    void defineTables();
    void appendGridRow(const QString& key, const QVariant& sub);
    void recomputeTotal();
    // Empties the grid and fills it again with the amount handler quiet, then stands on its first row.
    void refillGrid(const std::function<void()>& fill);
    void amountEdited(DataSet& ds, const QString& field);
    bool rowRefused(int row, const Decimal& amount);
    Decimal secondAmount(int row, const Decimal& amount);

    CompanyContext& ctx_;
    const PickedKind kind_;
    DataSet* head_ = nullptr;
    QString rpNo_;
    bool includeSub_ = false, currencyMode_ = false;
    Decimal amount_, total_;
    MMemTable grid_, chosen_;
    bool writing_ = false;  // the logic writes rows itself: the amount handler stays quiet
    int failedRow_ = -1;
    QString billSide_ = QStringLiteral("1"), side_ = QStringLiteral("1"), docSide_ = QStringLiteral("1");
    bool refund_ = false, modified_ = false;
};

// Record check: false when the bill's first stored row names a document that is missing or
// belongs to another party (not a subordinate with includeSub).
bool CheckPickedLines(CompanyContext& ctx, PickedKind kind, bool includeSub, const QString& side, const QString& rpNo,
                      int itm, const QString& cusNo);
// Writes the confirmed choice for the head (its final number set): drops documents that vanished,
// stopped being advances or belong to another party (or to a multi-party bill), cuts amounts to
// what is free, gives the bill's old rows back, writes the new rows and the documents' used or
// received parts, and sets the head's pair of totals (and RT_ID for advances).
void SavePickedLines(CompanyContext& ctx, PickedLines& logic, DataSet& head, bool includeSub);
// The bill got a new number after a duplicate key: its rows follow. rpId here and in
// DeletePickedLines is the side the rows are stored under (for advances the opposite one on a
// refund).
void RenumberPickedLines(CompanyContext& ctx, PickedKind kind, const QString& rpId, const QString& oldNo,
                         const QString& newNo);
// Gives every row back to its document and deletes it; currencyMode is the bill's, for the
// documents' used-up or closed flag.
void DeletePickedLines(CompanyContext& ctx, PickedKind kind, const QString& rpId, const QString& rpNo, int itm,
                       bool currencyMode);

}  // namespace qen
