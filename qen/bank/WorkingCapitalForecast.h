#pragma once
// The working-capital forecast (dialog QenDK): the balances of the bank accounts at the start of
// a period and, day by day over the period, the notes receivable and payable falling due (or
// cashed) and the receivables and payables falling due less what receipts, payments, offsets and
// batch write-offs settled; the usable funds are the balances plus the notes' and the items'
// net over the period. Local amounts only.
//
// An offset line settles an item of the side opposite to its bill: a receipt's offsets reduce
// the payables, a payment's the receivables. Two statements per forecast, read forward.

#include <QDate>
#include <QString>
#include <QVector>
#include <optional>

#include "CompanyContext.h"
#include "Decimal.h"
#include "Progress.h"

namespace qen {

struct WorkingCapitalOptions {
    int noteDate = 0;  // Inv_Date_Box: 0 due date END_DD, 1 cash date CAH_DD
    int itemDate = 0;  // Chk_Date_Box: 0 bill date BIL_DD, 1 due date PAY_DD
    int approval = 0;  // Chk_Man_Box: 0 all, 1 approved only, 2 unapproved only
};

struct WorkingCapitalAccount {
    QString name;  // "Name(code)", the bare code for an account not in BACC
    Decimal amount;
};

struct WorkingCapitalDay {
    QDate date;
    Decimal notesIn, notesOut;  // notes receivable and payable not yet cashed
    Decimal receivables, payables;  // falling due less settled
};

struct WorkingCapitalResult {
    QString from, to;  // the period as displayed
    QVector<WorkingCapitalAccount> accounts;  // in name order
    QVector<WorkingCapitalDay> days;          // in date order, no day whose four amounts are zero
    Decimal balances, usable;
    bool cancelled = false;
};

class WorkingCapitalForecast {
public:
    explicit WorkingCapitalForecast(CompanyContext& ctx) : ctx_(ctx) {}
    QString from, to;  // B_DD, E_DD as displayed
    WorkingCapitalOptions options;

    // The forecast; nothing, after a message, when a date cannot be read. A cancel keeps what
    // was gathered (cancelled set).
    std::optional<WorkingCapitalResult> run(ProgressSink& progress);

    // The host INI section of the company's options.
    QString settingsSection() const { return ctx_.record.CompNo.trimmed() + QStringLiteral("_QenDK"); }

private:
    CompanyContext& ctx_;
};

}  // namespace qen
