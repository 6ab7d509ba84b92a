#pragma once
// The receipt detail list (window QenAE) and its payment twin (QenBE): the lines of the receipts
// (payments) of a period, one row for each chosen amount kind of a line that is not zero (cash,
// bank, each of the five notes, advance used, offset, other accounts), in the order the kinds
// are chosen; by customer, salesman, date, amount kind, approver, batch and, for receipts, by
// middle category and receipt number. The first row of a line names the bills its write-offs
// took and their invoice numbers. The receipt list writes the totals of the kinds under the
// report.
//
// A run is one statement: the lines with their bank account, voucher, customer and notes, and
// one row per item their write-off lines took (a multi-party line: the lines of its batch
// write-off), in the view's order; the department list is decided in SQL and the names come from
// the master tables, each read once. The list shows its first rows at once.

#include <QString>
#include <QStringList>
#include <QVector>
#include <optional>

#include "CompanyContext.h"
#include "Decimal.h"
#include "FrameReport.h"
#include "expense/ReportBasics.h"

namespace qen {

enum class ReceiptSide { Receipt = 1, Payment = 2 };

struct ReceiptDetailConditions : ReportPanelConditions {
    int type = 0;
    QString departments = QStringLiteral("0000");  // ED_DEP
    int departmentMode = 1;                       // COMBODEP: 0 the listed ones, 1 one with its sub-departments
    QString kinds;                                // ED_AMTN: "1;2;3;6"
    int lineKind = 0;                             // COMBOTYPE: 0 all, 1 no advances, 2 advances only
    bool includeSubordinates = true;              // INCLUDESON (customer view)
    int approval = 0;                             // COMBOCHK: 0 all, 1 approved, 2 not approved
    QString currency;                             // CUR_EDIT: one currency, empty for all
};

// The amount kinds of a list such as "1;2;3": digits 1 to 6, each at most once, blanks and empty
// places ignored; nothing for a list that holds anything else.
std::optional<QVector<int>> AmountKindsOf(const QString& list);
// "1;2;3;4;5;6" when the company shows advances and offsets, else "1;2;3;6".
QString DefaultAmountKinds(const TCompanyRecord& company);

// Eight fields joined by ",": type, approval, departments (in mode 1 cut to the first), mode,
// kinds, line kind, subordinates, currency.
QString ReceiptDetailSettingsText(const ReceiptDetailConditions& c);
// The type comes from the frame. Without "," the defaults (the approval and currency stay); the
// currency is the rest of the text after the seventh ",".
void ReadReceiptDetailSettings(const QString& text, int type, const QString& defaultKinds, ReceiptDetailConditions& c);

// The summary under the receipt list: a rule, the entries of cash, bank and notes, those of
// advances used, offsets and other accounts, a rule. An entry is the kind's name, its separator
// ("    :" for cash and notes, ":" for the others) and its total; a kind not chosen gives an empty
// entry. Each entry is padded with blanks to 24 bytes (a character beyond ASCII counts two).
struct KindTotal {
    QString name;
    std::optional<Decimal> total;  // nothing when the kind was not chosen
};
QStringList ReceiptSummaryLines(const KindTotal (&kinds)[6]);

class ReceiptDetailReport : public FrameReport {
    Q_OBJECT
public:
    // The condition of the panel: a range (with the lookup of its type) or a code list.
    enum class Panel { None, CustomerRange, BatchRange, IndexRange, NumberRange, Salesmen, Approvers };

    ReceiptDetailReport(CompanyContext& ctx, ReceiptSide side, QObject* parent = nullptr);

    ReceiptSide side() const { return side_; }
    bool receipt() const { return side_ == ReceiptSide::Receipt; }
    QString rightsCode() const;  // "UAE" / "UBE"
    int typeCount() const { return receipt() ? 8 : 6; }
    ReceiptDetailConditions conditions;

    // FormShow: the result fields and the type's layout.
    void show();
    QString windowCaption() const;
    Panel panel() const;
    QString panelLabel() const;
    // The name of an amount column ("AMTN_BC" ... "AMTN_OTHER"): its kind's text after the digit.
    QString kindName(int kind) const;
    // The totals of the kinds of the last run, in the order of the kinds (the five notes as one).
    QVector<std::pair<int, Decimal>> kindTotals() const { return totals_; }
    // The summary of the last run (receipts); empty for payments.
    QStringList summaryLines() const;

    // What a double click on `field` of the current row opens: a bill kind and number, or the
    // source bills to choose from ("SA&S0001") when the row names several.
    struct Drill {
        QString kind, number;
        QStringList choices;
    };
    std::optional<Drill> drillTarget(const QString& field) const;

    int statementsOfLastRun() const { return statements_; }

protected:
    void loadUserData(const QString& text, int type) override;
    void saveUserData(QString& text) override;
    void initValue(DialogControl& c, const QString& name) override;
    void returnUser(DialogControl& c, const QString& name) override;
    void checkControl(const QString& name, bool& refuse) override;
    void selectType(int type) override;
    void makeTable() override;

private:
    void defineResultFields();
    void layoutType();
    QString setText(int number) const;  // of QENAE where the payment list shares its texts
    Sql lineQuery(const QDate& from, const QDate& to, const QVector<int>& kinds, const QStringList& members);
    void writeHeadings(const QHash<QString, QString>& users);

    ReceiptSide side_;
    QVector<std::pair<int, Decimal>> totals_;
    int statements_ = 0;
};

}  // namespace qen
