#pragma once
// The bank funds forecast (window QenDF): for every bank account its book balance at the end of
// the period, the notes receivable in collection and notes payable issued that fell due before
// the period and are still open, then each such note falling due in the period day by day with
// a running expected balance; a total per account, a grand total and a graph of each account's
// expected balance. Local amounts only; cash accounts never appear.
//
// The book balance follows the movement reports' rules (opening totals, documents before the
// start, documents of the period; a transfer's amount leaves its account once, from its head).
// A run is one statement read forward, ordered by account, kind and date.

#include "bank/AccountMovements.h"

namespace qen {

// "departments,mode,date basis,approval"; a text without "," gives "0000", mode 1 and date
// basis 0 and keeps the approval setting.
QString FundsSettingsText(const MovementConditions& c, int dateBasis);
void ReadFundsSettings(const QString& text, MovementConditions& c, int& dateBasis);

class BankFundsForecast : public AccountMovementReport {
    Q_OBJECT
public:
    explicit BankFundsForecast(CompanyContext& ctx, QObject* parent = nullptr);
    // FormShow: the graph and result fields.
    void show();
    int dateBasis = 0;  // COMBO_DATE: 0 due date END_DD, 1 cash date CAH_DD
    // The note a double click on `field` of the current row opens: ("R0"/"P0", CHK_NO).
    std::optional<std::pair<QString, QString>> drillTarget(const QString& field);

protected:
    void loadUserData(const QString& text, int type) override;
    void saveUserData(QString& text) override;
    void initValue(DialogControl& c, const QString& name) override;
    void returnUser(DialogControl& c, const QString& name) override;
    void makeTable() override;
};

}  // namespace qen
