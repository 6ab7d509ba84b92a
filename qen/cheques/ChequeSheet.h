#pragma once
// The cheque issuing worksheet ("KL"): the lines come from the supplier's open payables or are
// typed; once saved, F12 turns each cheque (the lines of one supplier, cheque number and due
// date) into a single-supplier payment through the automatic-receipt service, with its note
// payable and one write-off line per worksheet line, and settles the paid items. The whole
// generation is one transaction: a failure leaves nothing of it behind. Generating again first
// removes the sheet's payments whose cheque has not moved on.

#include <QDate>
#include <functional>

#include "cheques/IssueSheet.h"

namespace qen {

extern const IssueSheetKind kChequeSheetKind;

class ChequeSheet : public IssueSheet {
    Q_OBJECT
public:
    explicit ChequeSheet(CompanyContext& ctx, QObject* parent = nullptr);

    bool dueFromSourceBill = false;  // Chk_End_DD "1"

    // The payables query (its dialog's conditions; empty texts leave a bound open).
    struct PayablesQuery {
        QDate fromBillDate, toBillDate, fromPayDate, toPayDate;
        QString fromSupplier, toSupplier;
        bool kindPB = true, kindPD = true, kindTC = true;
    };
    // False with 19002 when the sheet has no bank account.
    bool canQueryPayables();
    // Replaces the lines by the open items found; false (15008, the lines kept) when none.
    bool queryPayables(const PayablesQuery& q);

    // F12: asks first (19027); false when refused, declined or failed (shown).
    bool generate();
    // Called after each payment made by a generation, with its number (a test's fault goes here).
    std::function<void(const QString& paymentNo)> afterPayment;

protected:
    void defineExtraFields(IssueLines& l) override;
    void completeLine(int row) override;
    void checkLines() override;
    void flush() override;
    void deleteSheet() override;
    void newHeadDefaults(DataSet& head) override;
    void copiedLine(int row) override;
    void addTakes(TakeSet& set, bool saving) override;
    // A line's cheque is its payment's.
    bool holdsNote(int row) const override { return !stored_->textOf(row, QStringLiteral("PT_NO")).isEmpty(); }

private:
    struct GenerationResult {
        QStringList payments;
    };
    GenerationResult generateInTransaction();
    // The notes and items the sheet's lines and payments take from: locked with the lines'.
    void addSheetTakes(TakeSet& set, const QString& sheetNo, bool withLineItems);
    void keepStoredPayments();
    // What a take-back gave back to each item (by its opening flag and number).
    using GivenBack = QHash<QString, Decimal>;
    // Removes the sheet's payments whose cheque has not moved on; the lines that keep theirs.
    QSet<int> undoIssuePayments(const QString& sheetNo, GivenBack* givenBack = nullptr);
    void deleteIssuePayment(const QString& paymentNo, GivenBack* givenBack);
    QDate sourceChequeDate(const QString& bilId, const QString& bilNo);
};

}  // namespace qen
