#pragma once
// Offsets of a single receipt or payment against open items of the opposite side (a receipt
// offsets the party's payables, a payment its receivables): the logic of the offset dialog and
// the routines the bill calls from its record check, save, date change, renumbering and delete.
//
// The dialog's life is that of the advance dialog: setup() at each showing, showGrid(), edits of
// the amount cells or the tick list (fillCandidates(), takeCandidates()), confirm() on OK, which
// writes the head's AMTN_ARP and AMT_ARP; SaveOffsetLines() writes the confirmed choice at the
// bill's save. Items of multi-party bills (ISMULTCUS "T") are never offered nor written, and no
// offset takes an item's received amount below zero or beyond the item's amount. The routines
// run inside the caller's transaction.

#include <QString>
#include <QStringList>

#include "CompanyContext.h"
#include "DataSet.h"
#include "Decimal.h"
#include "receipts/PickedLines.h"

namespace qen {

// grid(): BIL_NO, CUS_NO, BIL_DD, AMTN_MAX, AMTN_CLS, AMT_MAX, AMT_CLS, ARP_NO, BIL_ID, EXC_RTO,
// OPN_ID; chosen(): ARP_NO, AMTN_CLS, AMT_CLS, OPN_ID.
class OffsetWriteOff : public PickedLines {
public:
    explicit OffsetWriteOff(CompanyContext& ctx);

    // As AdvanceWriteOff::setup: the bill's side, its number as loaded, its head, whether to
    // reload the stored rows, the include-subordinates choice, the amount to cover and the bill
    // window's currency mode.
    void setup(const QString& side, const QString& rpNo, DataSet& head, bool loadLines, bool includeSub,
               const Decimal& amount, bool currencyMode);
    void showGrid();

    QString side() const { return side_; }
    QString itemSide() const { return itemSide_; }
    // The grid's columns shown in the mode, and their headings (the party's by the side).
    QStringList shownColumns() const;
    QString columnLabel(const QString& field) const;

    // The item's open part (this bill's own stored offset counting as open); 0 when it is missing.
    Decimal offsetBalance(const QString& arpNo, const QString& opnId = {});

    Sql candidateQuery() const;
    // Defines the tick list's table and fills it with the candidates.
    void fillCandidates(MMemTable& list);
    void takeCandidates(const DataSet& list);

    // Set when the grid's rows change; cleared at each showing.
    bool modified() const { return modified_; }

    bool confirm();

private:
    void defineTables();
    void amountEdited(DataSet& ds, const QString& field);

    QString side_ = QStringLiteral("1"), itemSide_ = QStringLiteral("2");
    bool modified_ = false;
};

bool CheckOffsetLines(CompanyContext& ctx, bool includeSub, const QString& side, const QString& rpNo, int itm,
                      const QString& cusNo);
// Drops items that vanished, belong to another party or to a multi-party bill, keeps every amount
// within what the item allows, gives the bill's old rows back to their items, writes the new rows
// and the items' received amounts, and sets the head's AMTN_ARP and AMT_ARP.
void SaveOffsetLines(CompanyContext& ctx, OffsetWriteOff& logic, DataSet& head, bool includeSub);
void SetOffsetLinesDate(CompanyContext& ctx, const QString& rpId, const QString& rpNo, int itm, const QDate& date);
void RenumberOffsetLines(CompanyContext& ctx, const QString& rpId, const QString& oldNo, const QString& newNo);
// Takes every row of the bill (its own side) back off its item and deletes it; currencyMode is
// the bill's, for the items' closed flag.
void DeleteOffsetLines(CompanyContext& ctx, const QString& rpId, const QString& rpNo, int itm,
                       bool currencyMode = false);

}  // namespace qen
