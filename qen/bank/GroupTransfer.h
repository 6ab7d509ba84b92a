#pragma once
// A transfer from a bank account of one company of the group to a bank account of another: a
// withdrawal (with its fee line) in the paying company and a deposit in the receiving one, both
// deposit/withdrawal documents ("BT") numbered in their own company, approved at once, posted to
// their monthly account totals and given their vouchers. Each company is reached through a
// context of its own, opened beside the current one; the current company's connections are
// never touched.
//
// Both halves are written in one transaction per company; the second company commits first and
// the first one after it. Should the first commit fail, the second company's half is taken back
// again. Each half keeps a row in BAC_GRP naming the other half, so that the undo finds both, and
// a half left without its other half (a take-back that failed too, a process that ended between
// the two commits) is found there and undone alone.

#include <QDate>
#include <QList>
#include <QString>
#include <array>
#include <functional>
#include <memory>

#include "CompanyContext.h"
#include "Decimal.h"

namespace qen {

class GroupTransfer {
public:
    enum Side { Out = 0, In = 1 };

    explicit GroupTransfer(CompanyContext& ctx);
    ~GroupTransfer();
    GroupTransfer(const GroupTransfer&) = delete;
    GroupTransfer& operator=(const GroupTransfer&) = delete;

    CompanyContext& ctx;  // the current company: its texts and the group's system database

    // Codes of the group's companies (COMP of the system database).
    QStringList companies() const;
    // Opens the side's company (closing what it held); false when its database cannot be opened.
    bool openCompany(Side side, const QString& compNo);
    // The side's company context, null when it is not open.
    CompanyContext* company(Side side) const { return sides_[side].company.get(); }
    QString companyNo(Side side) const { return sides_[side].compNo; }

    // The entry.
    struct SideEntry {
        QString baccNo, dep, salNo, accNo, remark;
        QString bankAccNo;  // the ledger account of the bank account, remembered on its exit
    };
    QDate date;
    QString voucherText;
    Decimal amount, fee;
    QString curId;  // empty: local currency
    QString feeAccNo;
    std::array<SideEntry, 2> entry;
    void clearEntry();

    // A currency both companies know, with its rate in each on the date.
    struct Currency {
        QString curId;
        Decimal rateOut, rateIn;
    };
    QList<Currency> commonCurrencies() const;

    // Field exits: 0 when the code is known in the side's company, else the message number (not
    // shown). An empty department becomes "0000".
    int checkAccount(Side side);
    int checkDepartment(Side side);
    int checkStaff(Side side) const;
    int checkLedgerAccount(Side side, const QString& accNo) const;

    // The numbers both documents would get now; the remarks follow the other side's number.
    void previewNumbers();
    std::array<QString, 2> previewed;

    // The user check: the user's password against its stored hash in the side's company and the
    // user's right there to append (execute) and delete (undo) transfers. 0 when both pass, else
    // the message number; *failed names the side that failed.
    int checkUsers(const QString& outUser, const QString& outPassword, const QString& inUser,
                   const QString& inPassword, Side* failed = nullptr);
    bool usersChecked() const { return !users_[Out].isEmpty() && !users_[In].isEmpty(); }

    // The checks before the user check: 0 or the message number, with the field to focus.
    int checkEntry(QString* field = nullptr);
    // Writes the transfer (after checkEntry and checkUsers); false after the message shown.
    bool execute();
    // The transfer written last, until it is undone.
    struct Written {
        std::array<QString, 2> no, voucher;
        QDate date;
        bool exists() const { return !no[Out].isEmpty() || !no[In].isEmpty(); }
    };
    const Written& written() const { return written_; }
    // Looks for a half of a transfer between the two open companies whose other half is missing
    // (the first by side and number); empty when every half has its other half.
    bool findUnpaired();
    const Written& unpaired() const { return unpaired_; }
    Side unpairedSide() const { return unpairedSide_; }
    // Takes the written transfer back in both companies, or when none was written the unpaired half
    // found last, as long as its other half is still missing (after the question the window asks);
    // false after the message shown.
    bool undo();

    int lastTag() const { return lastTag_; }
    // Runs after the second company has committed, before the first one does (tests make the
    // first commit fail with it).
    std::function<void()> beforeFirstCommit;

private:
    struct SideState {
        QString compNo;
        std::unique_ptr<CompanyContext> company;
    };
    struct Amounts {
        std::array<Decimal, 2> rate, amountn;  // per side, local
        Decimal feen;                          // paying side, local
    };
    // The side whose company code sorts first takes its locks first.
    std::array<Side, 2> lockOrder() const;
    int refuse(int tag, const QString& field, QString* out);
    bool rightOf(Side side, int letter);
    void writeHalf(Side side, const Amounts& a, const Written& w);
    // Takes the side's half of `w` back; false when there is none left to take.
    bool takeBackHalf(Side side, const Written& w);
    // Whether the side's half of `w` stands, also one that another desk is committing just now.
    bool halfStands(Side side, const Written& w);
    bool runOnBoth(const std::function<void(Side first, Side second)>& body, bool* secondCommitted);

    std::array<SideState, 2> sides_;
    std::array<QString, 2> users_;
    Written written_, unpaired_;
    Side unpairedSide_ = Out;
    int lastTag_ = 0;
};

}  // namespace qen
