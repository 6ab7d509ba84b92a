#pragma once
// The credit check of a customer before an other income bill is stored: an ended customer is
// refused, and what stays open after the bill must stay within the customer's credit limit.
// Reads only.

#include <QDate>
#include <QString>

#include "CompanyContext.h"
#include "Decimal.h"

namespace qen {

struct Trust_Rec {
    QString CreditCusNo;
    QDate CreditDate;
    Decimal OldAmount;  // what the stored bill put into the balances for the customer
    Decimal NewAmount;  // what the bill as saved puts there
    Decimal CreditLeft;
    int CreditState = 0;  // 0 passed, 1 over the limit (warning), 2 over the limit (refused), 3 ended
    QString CreditMsg;
    QString CreditIdxNo;
    QString CreditLimitKind;  // "1": the limit is the sum of the customer's credit plans
};

// False, leaving the record as it was, when the customer does not exist.
bool CheckCustomerCredit(CompanyContext& ctx, Trust_Rec& rec);

}  // namespace qen
