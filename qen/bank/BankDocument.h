#pragma once
// A deposit/withdrawal ("BT") or transfer ("BM") document of the bank book as a plain object that
// the window drives: its head on the data module, its lines, the state the window keeps between
// events, the field and cell exits, and the save and delete sequences in the events of the bill
// tool bar (one transaction each). Tests save and delete documents through it without a screen.

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "CompanyContext.h"
#include "DataSet.h"
#include "Decimal.h"
#include "MHBKey.h"
#include "bank/BankTotals.h"
#include "bank/QenOutBankData.h"
#include "common/TaxInvoices.h"

namespace qen {

class BankDocument : public QObject, public BankDocumentLink {
    Q_OBJECT
public:
    BankDocument(CompanyContext& ctx, TQenOutBankData& data, const QString& kind, QObject* parent = nullptr);
    ~BankDocument() override;

    CompanyContext& ctx;
    TQenOutBankData& data;
    const QString kind;  // "BT", "BM"
    MHBKey key;

    bool transfer() const { return kind == u"BM"; }
    MSQLTable& head() { return data.head(kind); }
    DataSet& lines() override { return *lines_; }
    // The message set of the window ("QENDCA", "QENDCB").
    QString textSet() const { return transfer() ? QStringLiteral("QENDCB") : QStringLiteral("QENDCA"); }

    struct Loaded {
        bool exists = false;
        QString bbNo, chkMan, usr, bilNo;
        QDate bbDd;
        bool groupHalf = false;  // a half of a transfer between group companies: read-only here
    };
    const Loaded& loaded() const { return loaded_; }

    // Window state.
    bool fromVoucher = false;
    int openerHandle = 0;
    QString peekedNo;
    bool dateChanged = false;
    QString approvalFlow;  // of the document's maker, fixed when it is shown

    // Moving between documents. False when there is none or the move was refused.
    bool newDocument();
    bool showDocument(const QString& bbNo);
    bool move(int button);  // MHBKey::First, Prior, Next, Last
    bool cancelEdit();
    bool copyDocument();
    bool save() { return key.save(); }
    bool remove() { return key.remove(); }
    void editHead();

    // Field exits; false: refused (the old value is back, the field gets the focus).
    bool leaveDate();
    bool leaveNumber(const QString& numberOnEntry);
    bool leaveAccount(const QString& onEntry);
    bool leaveDepartment(const QString& onEntry);
    bool leaveHandler(const QString& onEntry);
    bool leaveExchangeAccount(const QString& onEntry);
    // A line cell left with `before` as its value on entry; false: refused and put back.
    bool leaveLineCell(const QString& field, const QVariant& before);
    void toggleDirection();  // a double click on ADD_ID
    bool cellReadOnly(int row, const QString& field) const;
    // The head account with a currency: the rate dialog's choice; another currency is refused.
    bool takeCurrencyChoice(const QString& oldCurrency, const Decimal& oldRate);

    // Totals of the lines: deposit/withdrawal increase and decrease, transfer total in and the
    // difference head AMTN minus that total.
    struct Totals {
        Decimal increase, decrease, transferredIn, difference;
    };
    Totals totals() const;
    void refreshTotals();
    void balance(Decimal& amtn, Decimal& amt);

    // Transfer: the current line's foreign amount fine-tuned by a manual adjustment that replaces
    // the one it had (AMT_TF); AMTN follows at the line's rate.
    void adjustForeignAmount(const Decimal& adjustment);
    // Transfer: the line's currency is not the head's (the adjustment is offered).
    bool adjustable(int row) const;

    // A value chosen in a line cell's lookup, then the cell's exit check; false: refused.
    bool chooseLineValue(const QString& field, const QString& value);
    // Transfer: the invoice of the current line for the shared invoice window, and its number
    // taken back; the invoices it made are written with the document.
    std::optional<INV_NO_Rec> lineInvoice();
    void takeLineInvoice(const INV_NO_Rec& rec);
    TaxInvoiceWorkSet* invoiceWork = nullptr;
    // After a print: the stored document is marked printed and shown again.
    void markPrinted();

    // The claim number text of imported lines, and the lines from a claim pick (replace all).
    void setImportedLines(const QVector<QVariantList>& rows, const QStringList& fields);

    bool readOnly() const { return readOnly_; }
    int lastTag() const { return lastTag_; }
    QString lastTagField() const { return lastTagField_; }
    QString savedResult() const { return savedResult_; }

    // The window's hooks.
    std::function<void()> onTotalsChanged;
    std::function<void()> onDocumentShown;
    std::function<void()> onRateShown;
    std::function<void(const QString& field)> onFocusField;

    // BankDocumentLink
    void rateShown() override;
    void linesChanged() override;
    void headAmountChanged() override;
    void dateValidated() override;

private:
    void afterShown(bool noApprovalRecord = false);
    void loadLines(const QString& bbNo);
    void rememberLoaded(bool savedHere = false);
    void keepLines();
    void restoreLines();
    void lineCurrencyFollowsHead(bool dropImports);
    [[noreturn]] void refuse(int tag, const QString& field, const QString& set = {});
    bool refuseCell(int tag, const QString& field, const QVariant& before);
    // A head code left changed: it must exist in its master and not be ended on the date.
    bool leaveHeadCode(const char* field, const char* table, const char* keyField, int masterIndex, int tag,
                       const QString& onEntry);
    void lockClaims();
    bool isGroupTransferHalf(const QString& bbNo);

    void recordCheck();
    void gridTableCheck();
    void dataFlush();
    void writeLines();
    // The document as the head and the lines hold it (after writeLines: as written).
    BankTotalsDocument written();
    void makeVoucher();
    void deleteGuard();
    void tableDelete();
    void takeOutStored();
    void saved();
    void deleted();

    std::unique_ptr<MMemTable> lines_;
    Loaded loaded_;
    std::optional<BankTotalsDocument> stored_;  // read under a lock at the start of a save or delete
    QVector<QVariantList> keptLines_;
    DataSet::EditSnapshot saveStart_;
    bool approvedOnPost_ = false;  // this save stamped the new head approved before its insert
    bool flowOfSave_ = false;      // approvalFlow is the one the save's transaction found
    bool readOnly_ = false;
    int lastTag_ = 0;
    QString lastTagField_;
    QString savedResult_;
};

// The fields of a document's lines grid.
QStringList BankLineFields();
// A field of the memory tables of the bank documents.
FieldDef BankField(const char* name, FieldType type, int size = 0);

}  // namespace qen
