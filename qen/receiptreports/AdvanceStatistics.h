#pragma once
// The advance receipts statistics (window QenAP) and the advance payments statistics (QenBP): per
// customer (supplier), or per salesman and customer, and per currency when asked, the advance
// money left uncleared before the period, the advances of the period, what of them was cleared in
// it (uses by later bills, returns by bills of the other side, batch write-offs of multi-party
// advances) and what is left at its end; four graph rows per result row. A double click hands the
// row to the advance detail of the same side (a registered message through the host).
//
// A run is one grouped statement over the eight passes, in the order of the keys, and one batch
// of names per master; the members of customer groups keep rows of their own under their head.

#include <QString>
#include <optional>

#include "CompanyContext.h"
#include "FrameReport.h"
#include "expense/ReportBasics.h"
#include "receiptreports/AdvanceHandOver.h"

namespace qen {

class AdvanceStatisticsReport : public FrameReport {
    Q_OBJECT
public:
    AdvanceStatisticsReport(CompanyContext& ctx, ReceiptSide side, QObject* parent = nullptr);

    ReceiptSide side() const { return side_; }
    bool receipt() const { return side_ == ReceiptSide::Receipt; }
    QString rightsCode() const;  // "UAQ" / "UBN"
    AdvanceStatisticsConditions conditions;

    // FormShow: the result and graph tables and the type's layout.
    void show();
    QString windowCaption() const;
    QStringList typeColumns() const;
    QString panelLabel() const;
    // The hand-over text of a result row; nothing without a row.
    std::optional<QString> handOverText(int row) const;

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
    void defineGraphTable();
    void layoutType();
    void writeHeadings();

    ReceiptSide side_;
    int statements_ = 0;
};

}  // namespace qen
