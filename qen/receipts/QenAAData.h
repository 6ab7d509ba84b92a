#pragma once
// The data module of the single receipt and payment bills: their head datasets (TF_QEN, one bill
// at a time), the summary rows, the head events (new-record defaults, the renumbering after a
// duplicate key, the amount pairs, the change marks) and the routines the bills call while
// saving, deleting and loading. It never opens a window: events that concern the open bill go to
// the bill registered for the side, and do nothing when none is.

#include <QDate>
#include <QObject>
#include <QString>
#include <utility>

#include "CompanyContext.h"
#include "Decimal.h"
#include "SqlDataSets.h"

namespace qen {

// What the data module asks of the open bill of a side.
class ReceiptBillLink {
public:
    virtual ~ReceiptBillLink() = default;
    virtual void headFieldEdited(const QString& field) = 0;  // RP_DD, CUS_NO, BAT_NO, AMTN_IRP, AMTN_ARP, CUR_ID
    virtual void amountsChanged() = 0;                       // refresh the received total (and distribute)
    virtual void rateShown() = 0;                            // the rate changed
    virtual void rateEdited() = 0;                           // EXC_RTO validated
    virtual bool filterByDepartment() const = 0;             // the FilterByDep option
    virtual bool addedByButton() const { return true; }      // payment: insert started by its add button
    virtual void clearOtherLines() = 0;                      // a new head empties the working lines
    virtual QString loadedRefundFlag() const = 0;            // RT_ID of the bill as loaded
};

class TQenAAData : public QObject {
    Q_OBJECT
public:
    explicit TQenAAData(CompanyContext& ctx, QObject* parent = nullptr);
    ~TQenAAData() override;

    CompanyContext& ctx;
    MSQLTable SRHTable;    // receipt head, TF_QEN
    MSQLTable SPHTable;    // payment head, TF_QEN
    MSQLTable MF_QENTable; // summary rows, by key

    MSQLTable& head(const QString& side) { return side == u"2" ? SPHTable : SRHTable; }
    ReceiptBillLink*& link(const QString& side) { return side == u"2" ? payment_ : receipt_; }

    // Positions the side's head on one bill (false when it does not exist); an empty number
    // empties the dataset.
    bool loadBill(const QString& side, const QString& rpNo);
    // After a save: the head holds the row as written (the table has no defaults the insert could
    // leave to the engine), so it is kept as the loaded bill instead of read back; false as loadBill.
    bool keepSavedBill(const QString& side, const QString& rpNo);

    // Renumbers a head that met a duplicate key: false when the same bill (number, line 1, party)
    // is stored already (message 19100 of "QenAAData"); otherwise the head and every row written
    // for it so far carry the new number.
    bool renumberAfterDuplicate(const QString& side);

    // The bill's department from the user's row of the company (PSWD). Without `write` it tells
    // whether the head's department is that one.
    bool DefaultDepartmentFromUser(DataSet& head, bool optionOn, bool write);
    // Source bill (number, kind) of a bill made by another bill; empty for one entered by hand.
    std::pair<QString, QString> SourceBillOfReceipt(const QString& side, const QString& rpNo);
    // The local amounts of the other-account lines at a new rate (0 counts as 1).
    void RecalcOtherAccountLocalAmounts(const QString& side, const QString& rpNo, const Decimal& rate);
    void RenumberBankBookSource(const QString& side, const QString& oldNo, const QString& newNo);
    void RenumberNotesSource(const QString& chkId, const QString& oldNo, const QString& newNo);
    void RenumberOtherAccountLines(const QString& side, const QString& oldNo, const QString& newNo);
    void RenumberAdvanceBackLink(const QString& side, const QString& advanceNo, const QString& oldNo,
                                 const QString& newNo);
    // The bill's voucher after its head was posted: nothing under an approval flow, or when the
    // bill kind builds no voucher on save, or the window came from the voucher program.
    void GenerateReceiptVoucher(const QString& side, DataSet& head, bool fromVoucher);
    // Offsets, advances used, other-account lines, the voucher and the number of a deleted bill.
    void DeleteBillDependents(const QString& side, DataSet& head, const QString& loadedRtId, bool fromVoucher);

    // Funds total of a head as it is edited: cash, bank, letter of credit, discount, loss,
    // transferred note, the five notes and the stored other-account lines.
    // The head's funds and its other-account lines as stored (none read when withSubLines is off:
    // a new bill whose lines were not edited has none).
    Decimal HeadFundsTotal(DataSet& head, bool withSubLines = true);

private:
    void setUpHead(MSQLTable& head, const QString& side);
    void newRecord(DataSet& head, const QString& side);
    void amountChanged(DataSet& head, const QString& side, const QString& field);
    void rateChanged(DataSet& head, const QString& side);
    void faxChanged(DataSet& head);

    ReceiptBillLink* receipt_ = nullptr;
    ReceiptBillLink* payment_ = nullptr;
    bool amountGuard_ = false;
};

}  // namespace qen
