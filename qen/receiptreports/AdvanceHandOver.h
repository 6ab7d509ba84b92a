#pragma once
// What the advance statistics (windows QenAP and QenBP) keep of their conditions and hand to the
// advance details of the same side: the settings text of each side, and the text that a double
// click on a row sends, by a registered message through the host, to the advance detail.

#include <QString>

#include "Database.h"

#include "expense/ReportBasics.h"
#include "receiptreports/ReceiptDetail.h"

namespace qen {

struct AdvanceStatisticsConditions : ReportPanelConditions {
    int type = 0;                                  // 0 by customer, 1 by salesman and customer
    QString departments = QStringLiteral("0000");  // ED_DEP
    int departmentMode = 1;                        // COMBODEP
    bool includeSubordinates = true;               // INCLUDESON
    QString currency;                              // CUR_EDIT
    int approval = 0;                              // COMBOCHK
    bool includeOpening = true;                    // PRE_CLS_ID: what was left uncleared before the period
    bool perCurrency = true;                       // CHK_CURID
    // The panel: the customer range of type 0 (rangeFrom, rangeTo), the salesmen of type 1 (list).
};

// The settings of the receivable window: type, departments, mode, subordinates, the currency and
// " ,", approval, opening, per currency; of the payable window: type, departments, mode, opening,
// subordinates, currency, approval, per currency. The currency is read trimmed.
QString AdvanceStatisticsSettingsText(ReceiptSide side, const AdvanceStatisticsConditions& c);
void ReadAdvanceStatisticsSettings(ReceiptSide side, const QString& text, int type, AdvanceStatisticsConditions& c);

// The keys of a result row as the hand-over sends them.
struct AdvanceRowKeys {
    QString customer, salesman, currency;
};
// The text that hands a row to the advance detail (every field followed by ","): the period as
// the statistics show it, the type, the row's party or salesman and party, the departments and
// their mode, the subordinates switch, the currency when grouping by it, the marker.
QString AdvanceHandOverText(ReceiptSide side, const AdvanceStatisticsConditions& c, const AdvanceRowKeys& row);
// The registered message of the hand-over: "KTRQENAO" / "KTRQENBO".
QString AdvanceHandOverMessage(ReceiptSide side);

// The whole of a party line B in local ("AMTN") or bill currency ("AMT"): every payment kind and
// its other-account lines O (OtherAccountsJoin), a null counting as nothing.
QString WholeOfLine(const Dialect& d, const QString& prefix);
// " LEFT JOIN (...) O ON ...": the sums AMTN and AMT of the other-account lines of the line B
// (nothing on SQLite, where WholeOfLine sums them itself).
QString OtherAccountsJoin(const Dialect& d);

}  // namespace qen
