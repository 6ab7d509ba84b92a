#pragma once
// The advance receipts detail (window QenAO) and the advance payments detail (QenBO): for a
// period, the advance lines of the receipts (payments), the lines that used an advance, the lines
// of the other side that returned one, and after an advance line taken over by a batch write-off
// the write-off itself; by customer (supplier), salesman, date or bill number. Advances cleared in
// full within the period can be left out with the lines that used them. The advance statistics
// open it on one of their rows (AdvanceHandOverText): it takes the row's conditions and runs, with
// a total row under each group.
//
// A run is one statement: the lines with their other-account sums, their note, the batch
// write-off of the line and, when cleared advances are left out, the amounts cleared of every
// advance in one grouped sub-select; the names come in one batch per master. Leaving out the
// uses of cleared advances reads their advance numbers in one more statement. The list shows
// its first rows at once unless cleared advances are left out.

#include <QSet>
#include <QString>
#include <optional>

#include "CompanyContext.h"
#include "Decimal.h"
#include "FrameReport.h"
#include "expense/ReportBasics.h"
#include "receiptreports/ReceiptDetail.h"

namespace qen {

struct AdvanceDetailConditions : ReportPanelConditions {
    int type = 0;                                  // 0 customer, 1 salesman, 2 date, 3 bill number
    QString departments = QStringLiteral("0000");  // ED_DEP
    int departmentMode = 1;                        // COMBODEP
    int lineKind = 0;                              // COMBOTYPE: 0 all, 1 uses and returns, 2 advances
    bool includeSubordinates = true;               // INCLUDESON
    QString currency;                              // CUR_EDIT
    bool pageGroups = true;                        // CHKPAGE: a group (and page) per party, salesman, date or number
    int approval = 0;                              // COMBOCHK
    bool listCleared = true;                       // CHK_CLS: also the advances cleared in full
    // The panel: the customer range (type 0) or the bill-number range (type 3) in rangeFrom and
    // rangeTo, the salesmen (type 1) in list.
};

// What a hand-over from the advance statistics set for the one run it starts.
struct AdvanceDrill {
    bool pending = false;
    QString customer;          // type 0: the row's party
    QString salesman;          // type 1: the row's salesman
    QString salesmanCustomer;  // type 1: the row's party
    bool currencyGiven = false;
    QString currency;
};

// Nine fields joined by ",": type, departments (in mode 1 the first), mode, line kind,
// subordinates, page groups, currency, approval, cleared. Read back without "," as the defaults;
// while a hand-over is pending only the line kind (the payable side keeps it, 2 without ","),
// the page groups and the cleared switch are read.
QString AdvanceDetailSettingsText(const AdvanceDetailConditions& c);
void ReadAdvanceDetailSettings(ReceiptSide side, const QString& text, int type, bool drillPending, AdvanceDetailConditions& c);

// Takes the hand-over text of the advance statistics of `side` (AdvanceHandOverText) into the
// conditions; false, and nothing changed, for a text that names no type 0 or 1 or whose dates
// cannot be read. The dates become the receiver's own date texts.
bool ReadAdvanceHandOver(CompanyContext& ctx, ReceiptSide side, const QString& text, AdvanceDetailConditions& c, AdvanceDrill& drill);

class AdvanceDetailReport : public FrameReport {
    Q_OBJECT
public:
    enum class Panel { None, CustomerRange, Salesmen, NumberRange };

    AdvanceDetailReport(CompanyContext& ctx, ReceiptSide side, QObject* parent = nullptr);

    ReceiptSide side() const { return side_; }
    bool receipt() const { return side_ == ReceiptSide::Receipt; }
    QString rightsCode() const;  // "UAP" / "UBM"
    AdvanceDetailConditions conditions;
    const AdvanceDrill& drill() const { return drill_; }

    // FormShow: the result and group-head fields and the type's layout.
    void show();
    QString windowCaption() const;
    Panel panel() const;
    QString panelLabel() const;
    // The bill kind and number a double click on `field` of the current row opens.
    std::optional<std::pair<QString, QString>> drillTarget(const QString& field) const;
    // A hand-over of the advance statistics: its conditions, the layout of its type; the caller
    // runs the report then (the hand-over stays pending for that one run). False for a text
    // that cannot be read.
    bool takeHandOver(const QString& text);

    int statementsOfLastRun() const { return statements_; }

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
    Sql rowQuery(const QDate& from, const QDate& to, const QStringList& members, int limit);
    void writeHeadings();

    ReceiptSide side_;
    AdvanceDrill drill_;
    int statements_ = 0;
};

}  // namespace qen
