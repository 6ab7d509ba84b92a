#pragma once
// The customer and supplier account movements (windows QenAJ and QenBJ): per customer (supplier),
// per salesman, or (receivable side) per area, the balance at the start of a period, every
// movement of the period in date order with the balance after it, a subtotal per group and a
// grand total.
//
// The run is set-based: one statement gives, in report order, the opening balance of every group
// (the opening items less the clearings before the period, grouped) and every movement of the
// period (the items or, in type 1, the lines of their bills, and the clearing lines), with the
// names joined. The running balances are kept while the rows are read forward. A run that shows
// its first rows by party reads, after one look-up of the bound on the items' party index, only
// the groups up to that party.

#include <QDate>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

#include "CompanyContext.h"
#include "FrameReport.h"

namespace qen {

struct AccountStatementConditions {
    int type = 0;  // 0 by party, 1 party with bill lines, 2 salesman and party, 3 area and party (receivable)
    QString departments = QStringLiteral("0000");  // "0000": every department
    int departmentMode = 1;
    bool pagePerGroup = true;         // CHKPAGE: a page per party (types 0, 1); no total row
    bool subtotals = true;            // CHKSUM
    bool includeSubordinates = true;  // INCLUDESON
    QString currency;                 // CURID_EDIT
    int approval = 0;                 // COMBOCHK: 0 all, 1 approved only, 2 unapproved only

    // Panel values (not saved).
    QString periodFrom, periodTo;      // date texts as typed
    QString customerFrom, customerTo;  // types 0, 1 and 3
    QString codes;                     // SalmEdit: salesmen (type 2) or areas (type 3)
};

// type, departments, department mode, page, subtotals, subordinates, currency, approval.
QString AccountStatementSettingsText(const AccountStatementConditions& c);
// The type comes from the frame; a text without "," gives the defaults (the approval filter
// keeps its value); a field that is missing or cannot be read keeps its default.
void ReadAccountStatementSettings(const QString& text, int type, AccountStatementConditions& c);

// What a double click on a result cell opens: a bill of a kind by its number; empty: nothing.
struct MovementDrill {
    QString kind, number;
    bool isEmpty() const { return kind.trimmed().isEmpty() || number.trimmed().isEmpty(); }
};

class AccountStatementReport : public FrameReport {
    Q_OBJECT
public:
    enum class Side { Receivable = 1, Payable = 2 };
    AccountStatementReport(CompanyContext& ctx, Side side, QObject* parent = nullptr);
    ~AccountStatementReport() override;

    Side side() const { return side_; }
    bool receivable() const { return side_ == Side::Receivable; }
    QString rightsCode() const;  // "UAK" / "UBK"
    AccountStatementConditions conditions;

    // FormShow: the result and page-head tables and the type's layout.
    void show();
    // The result column holding a row's group ("CUS_UP", "SAL_NO", "AREA_NO").
    QString groupField() const;
    // The bill behind a result cell: BIL_NO its bill, VOH_NO the voucher ("MK"), CK_NO the CK bill.
    MovementDrill drillAt(int row, const QString& field) const;

    // Called when a type is chosen, the same one again too, before its layout.
    std::function<void()> onTypeSelected;

protected:
    void loadUserData(const QString& text, int type) override;
    void saveUserData(QString& text) override;
    void initValue(DialogControl& c, const QString& name) override;
    void returnUser(DialogControl& c, const QString& name) override;
    void selectType(int type) override;
    void makeTable() override;

private:
    void defineResultFields();
    void layoutType();

    Side side_;
    bool defined_ = false;
};

}  // namespace qen
