#pragma once
// The expense claim ("BX") as a plain object that the claim window drives: the head (MF_BX), its
// lines in a memory table (TF_BX), the field reactions, the approved amounts, the spreading of
// a typed total, the user's limit, the department budget check, closing by hand, and the save and
// delete sequences in the events of the bill tool bar (one transaction each).
//
// The bank documents that pay a claim write only the paid amount of its lines (BX_AMT) and its
// closed flag (CLS_ID). A save locks the stored claim and reads both again: the paid amounts are
// kept as stored, a paid line is never dropped nor lowered below what was paid, and a claim
// closed or approved meanwhile is not overwritten. A claim that stays closed takes no change; a
// save recomputes no local amount.

#include <QDate>
#include <QObject>
#include <QString>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "CompanyContext.h"
#include "DataSet.h"
#include "Decimal.h"
#include "MHBKey.h"
#include "SqlDataSets.h"
#include "common/LineTable.h"
#include "common/Rights.h"

namespace qen {

// Shares of a typed total over the lines' amounts (grid order): each line but the last gets
// total x its share of the old total (equal shares when the old total is 0), rounded half away
// from zero to `places`; the remainder goes to the last line when the shares were equal or the
// last line is not 0, else to the nearest earlier line that is not 0 (none: dropped).
std::vector<Decimal> SpreadTotalOverLines(const std::vector<Decimal>& amounts, const Decimal& newTotal,
                                          const Decimal& oldTotal, int places);

// What is still to pay on a claim line: its local amount less what was paid, never below 0.
Decimal ClaimLineOutstanding(const Decimal& amtn, const Decimal& paid);

// The first account of the lines (account, local amount) whose department budget for the month
// of `date` the actual balance plus the claim exceeds; none when every account fits or has no
// budget rows.
struct BudgetExcess {
    QString account, name;
    Decimal budget, actual, claim;
};
std::optional<BudgetExcess> FindAccountOverBudget(CompanyContext& ctx, const QString& dep, const QDate& date,
                                                  const std::vector<std::pair<QString, Decimal>>& lines);

class ExpenseClaim : public QObject {
    Q_OBJECT
public:
    explicit ExpenseClaim(CompanyContext& ctx, QObject* parent = nullptr);
    ~ExpenseClaim() override;

    CompanyContext& ctx;
    MHBKey key;
    // Options of the property window.
    bool addAfterAdd = true, printAfterAdd = false;
    int budgetMode = 0;  // 0 warn and ask, 1 refuse, 2 no check

    MSQLTable& head() { return head_; }
    LineTable& lines() { return lines_; }

    bool newClaim();
    bool showClaim(const QString& bxNo);
    bool move(int button);
    bool cancelEdit();
    bool save() { return key.save(); }
    bool remove() { return key.remove(); }
    bool copyClaim();
    void editHead();

    // Head field exits; false: refused (the focus stays).
    void enterDate();
    bool leaveDate();
    bool leaveNumber(const QString& numberOnEntry, const VisibilityScope& visible = {});
    bool leaveClaimant();
    void enterDepartment();
    bool leaveDepartment();
    // The head's currency and rate were chosen: every line's local amounts follow.
    void currencyChosen();
    // The rate of the head (1 when 0).
    Decimal rate() const;
    // Decimals of the claim's amounts: the foreign ones for a claim in a currency.
    int places() const;

    // Lines.
    void appendLine();
    void rememberLine();
    // The account of the current line was left; false: refused (the account is put back when it
    // is not on file or stopped).
    bool leaveAccount();
    bool cellReadOnly(int row, const QString& field) const;

    // Approved amounts: only with the approve right.
    bool canApprove() const { return approveRight_ == u"T"; }
    // The approved amount of the current line (the dialog's result); false without the right.
    bool setApprovedAmount(const Decimal& amount);

    // Claim total (sum of AMT) and the spreading of a typed total over the lines.
    Decimal total() const;
    void spreadTotal(const Decimal& newTotal);

    // Closing and reopening by hand (the close button): needs the update right and an unlocked,
    // stored claim in browse state.
    bool closeButtonShown() const { return !flow_.isEmpty() && !head_.isEmpty() && !head_.asString(QStringLiteral("CHK_MAN")).trimmed().isEmpty(); }
    bool toggleClosed();
    // The printed claim is marked printed.
    void markPrinted();

    bool readOnly() const { return readOnly_; }  // locked: closed period, approval or maker
    bool closed() const;                          // the closed box as it stands
    bool isStored() const { return !loadedNo_.isEmpty(); }
    QString storedNo() const { return loadedNo_; }
    QString proposedNumber() const { return proposedNo_; }
    int lastTag() const { return lastTag_; }
    QString lastTagField() const { return lastTagField_; }

    std::function<void()> onShown;
    std::function<void()> onTotalChanged;
    // The earlier edition: a line's local amount changed from the one it had when it became
    // current (the window refreshes its currency texts; the total follows).
    std::function<void()> onLocalAmountChanged;
    std::function<void(const QString& field)> onFocusField;

private:
    void defineLines();
    void setUpEvents();
    void loadLines(const QString& bxNo);
    void afterShown(bool noApprovalRecord = false);
    // The head and lines as they stand are the stored claim.
    void shown(bool noApprovalRecord = false);
    void lineAmountChanged(const char* field, const char* local);
    void localAmountChanged();
    void roundEntered(const char* field);
    bool changedWhileClosed() const;
    [[noreturn]] void refuse(int tag, const QString& field, const QString& text = {});

    // The events of the tool bar.
    void lockStoredClaim();
    void recordCheck();
    void checkBudget();
    void gridTableCheck();
    void writeLines();
    void dataFlush();
    void deleteGuard();
    void tableDelete();

    MSQLTable head_;
    LineTable lines_;
    QString loadedNo_, proposedNo_, proposedAtStart_, loadedClsId_, loadedChkMan_;
    QString approveRight_, limitText_, flow_;
    QDateTime dateOnEntry_;
    struct StoredLine {
        Decimal paid, amtSh;
    };
    std::map<int, StoredLine> stored_;  // BX_ITM: what the locked stored line says
    int storedMaxItm_ = 0;
    QVariantList remembered_;
    bool guard_ = false, loading_ = false, readOnly_ = false, localBusy_ = false;
    int lastTag_ = 0;
    QString lastTagField_;
    DataSet::EditSnapshot saveStart_;
    bool approvedOnPost_ = false;  // this save stamped the new head approved before its insert
    bool flowOfSave_ = false;      // flow_ is the one the save's transaction found
    QVector<QVariantList> linesAtStart_;
    QVariantList loadedHead_;          // the shown claim as stored
    QVector<QVariantList> loadedLines_;
};

}  // namespace qen
