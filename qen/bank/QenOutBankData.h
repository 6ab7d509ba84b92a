#pragma once
// The bank and claim half of the notes and bank data module (TQENOUTDATA): the heads of the
// deposit/withdrawal ("BT") and transfer ("BM") documents on MF_BAC, one document at a time, the
// monthly totals, batches and claims it reads, the head and line events (new-record defaults,
// the renumbering after a duplicate key, the amount and rate pairs) and the claim helpers. It
// never opens a window: events go to the document registered for the kind and do nothing when
// none is.

#include <QDate>
#include <QObject>
#include <QString>

#include "CompanyContext.h"
#include "Decimal.h"
#include "SqlDataSets.h"

namespace qen {

// What the data module asks of the open document of a kind.
class BankDocumentLink {
public:
    virtual ~BankDocumentLink() = default;
    virtual void rateShown() = 0;      // the head rate text changed
    virtual void linesChanged() = 0;   // a line amount or rate changed: the totals again
    virtual void headAmountChanged() = 0;  // transfer: the head amount changed
    virtual void dateValidated() = 0;  // BB_DD was set
    virtual DataSet& lines() = 0;      // the document's lines grid
};

class TQenOutBankData : public QObject {
    Q_OBJECT
public:
    explicit TQenOutBankData(CompanyContext& ctx, QObject* parent = nullptr);
    ~TQenOutBankData() override;

    CompanyContext& ctx;
    MSQLTable Mf_Bac_Tbl;   // deposit/withdrawal head
    MSQLTable Mf_Bac1_Tbl;  // transfer head
    MSQLTable Sbac_Tbl;
    MSQLTable CASN_Tbl;
    MSQLTable Mf_BX_Tbl;
    MSQLTable Tf_BX_Tbl;

    static bool isTransfer(const QString& kind) { return kind == u"BM"; }
    MSQLTable& head(const QString& kind) { return isTransfer(kind) ? Mf_Bac1_Tbl : Mf_Bac_Tbl; }
    BankDocumentLink*& link(const QString& kind) { return isTransfer(kind) ? transfer_ : deposit_; }

    // Positions the kind's head on one document (false when there is none); an empty number
    // empties it.
    bool loadDocument(const QString& kind, const QString& bbNo);
    // After a save: the head keeps the document it posted (not read back); false, with nothing
    // done, when it holds another.
    bool keepSavedDocument(const QString& kind, const QString& bbNo);
    // The amount and rate events of a document's lines grid.
    void attachLines(const QString& kind, DataSet& lines);
    // Guard of the amount, rate and currency recomputations (the window's Syncing).
    bool syncing = false;

    // The new-record default date: today, or the day after the close date.
    QDate defaultDate() const;

    // Claim helpers of the deposit/withdrawal document.
    void SubtractClaimPaidAmount(const QString& kind, const QString& bxNo, int bxItm, const Decimal& amount);
    void AddClaimPaidAmountAndClose(const QString& kind, const QString& bxNo, int bxItm, const Decimal& amount);

private:
    void setUpHead(MSQLTable& head, const QString& kind);
    void headRateChanged(DataSet& head, const QString& kind);
    void transferHeadAmount(DataSet& head, const QString& field);
    void lineAmount(DataSet& line, const QString& kind, const QString& field);
    void transferAccountChosen(DataSet& line);

    BankDocumentLink* deposit_ = nullptr;
    BankDocumentLink* transfer_ = nullptr;
};

}  // namespace qen
