#pragma once
// The notes receivable and payable summaries (windows QENCE and QENCH): per customer (supplier),
// in type 0 also per department, the notes held at the start of a period, received (issued) in
// it, disposed of in it, and held at its end, from the notes' history rows; a double click opens
// the notes detail report of the row's party and period through its parameter string.
//
// A run is one grouped statement over MF_CHK and TF_CHK: each amount is the exact sum of the
// note's amount over the history rows of its class, the department tree decided in SQL; plus one
// per master whose names it shows.

#include <QString>
#include <optional>

#include "CompanyContext.h"
#include "FrameReport.h"
#include "expense/ReportBasics.h"

namespace qen {

struct NotesSummaryConditions : ReportPanelConditions {
    int type = 0;  // 0 per customer and department, 1 per customer
    QString departments = QStringLiteral("0000");
    int depMode = 1;              // COMBO_DEP
    bool pagePerCustomer = true;  // CUSTPAGE
    int approval = 0;             // COMBOCHK
    bool zeroRows = false;        // ZEROCHK (receivable): also rows that end at 0
    // ReportPanelConditions: the customer range and the period.
};

class NotesSummaryReport : public FrameReport {
    Q_OBJECT
public:
    enum class Side { Receivable, Payable };

    NotesSummaryReport(CompanyContext& ctx, Side side, QObject* parent = nullptr);
    bool receivable() const { return side_ == Side::Receivable; }
    NotesSummaryConditions conditions;

    void show();
    // The period column of this side: AMTN_SP (received) or AMTN_FP (issued).
    QString periodColumn() const { return receivable() ? QStringLiteral("AMTN_SP") : QStringLiteral("AMTN_FP"); }
    // The detail report's program and parameter string for the current row; nothing on the
    // total row.
    std::optional<std::pair<QString, QString>> drillTarget();

    static QString settingsText(Side side, const NotesSummaryConditions& c);
    static void readSettings(Side side, const QString& text, int type, NotesSummaryConditions& c);

protected:
    void loadUserData(const QString& text, int type) override;
    void saveUserData(QString& text) override;
    void initValue(DialogControl& c, const QString& name) override;
    void returnUser(DialogControl& c, const QString& name) override;
    void selectType(int type) override;
    void makeTable() override;

private:
    void defineFields();
    void layoutType();

    Side side_;
};

}  // namespace qen
