#pragma once
// The monthly account totals (SBAC) of the bank windows' documents: a deposit/withdrawal ("BT")
// moves its head account by every line ('+' in, '-' out) in the row of the head's date, account,
// department and opening flag; a transfer ("BM") takes the head amount out of the paying account
// and puts each line's amount into its receiving account. A change takes out what the stored
// document carries and posts the new one; a take-out skips rows that are gone.

#include <QDate>
#include <QString>
#include <QVector>
#include <optional>

#include "CompanyContext.h"
#include "Decimal.h"

namespace qen {

struct BankTotalsLine {
    QString addId, baccNo, dep, curId;
    QDate date;
    Decimal amtn, amt;
    QString osId, bxNo;  // the claim line an imported line pays
    int bxItm = 0;
};

struct BankTotalsDocument {
    QString bbId, bbNo;
    QDate date;
    QString baccNo, dep, opnId, curId, chkMan, usr, bilNo, vohNo;
    Decimal amtn, amt;
    QVector<BankTotalsLine> lines;
    bool approved() const { return !chkMan.isEmpty(); }
};

// The stored document with its lines, its head row locked until the caller's commit; nothing
// when it does not exist.
std::optional<BankTotalsDocument> ReadStoredBankDocument(CompanyContext& ctx, const QString& bbId, const QString& bbNo);

// Posts the document's movements into SBAC (`sign` 1; missing rows are made) or takes them out
// (`sign` -1; missing rows are left alone).
void PostBankDocumentTotals(CompanyContext& ctx, const BankTotalsDocument& doc, int sign);

// The balance of an account: every SBAC row of it (local total, account-currency total).
void BankAccountBalance(CompanyContext& ctx, const QString& baccNo, Decimal& amtn, Decimal& amt);

}  // namespace qen
