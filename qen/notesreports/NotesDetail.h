#pragma once
// The notes receivable and payable detail reports (windows QENCD and QENCG): one row per note
// and history row in eight types (by note number, due date, bank account with received or due
// date, customer with date or due date, received date, transaction date), in one of three views:
// every history row, each note's last row in its current status, or its last movement.
//
// A run is one statement over MF_CHK and TF_CHK with every condition in SQL (the department tree
// through DEPT_CHK, the chosen row of a note by a window function), ordered by the type's group
// field, note and line, plus one per master whose names it shows. With page grouping the rows of
// each group are followed by their subtotal and get one group head. The notes summary opens the
// report with a parameter string (applyParameters) for one customer and period.

#include <QString>
#include <QStringList>
#include <optional>
#include <utility>

#include "CompanyContext.h"
#include "FrameReport.h"
#include "Sql.h"
#include "expense/ReportBasics.h"

namespace qen {

struct NotesDetailConditions : ReportPanelConditions {
    int type = 0;
    QString departments = QStringLiteral("0000");
    int depMode = 1;      // COMBO_DEP: 0 the listed departments, 1 with their sub-departments
    QString statuses;     // ED_CHK_STS: ";"-separated statuses
    int view = 0;         // LIST_STS: 0 every history row, 1 current status, 2 last movement
    bool pageGrouping = true;  // CHKPAGE
    int approval = 0;     // COMBOCHK: 0 all, 1 approved, 2 not approved
    // ReportPanelConditions: the code range of the type (note numbers, bank accounts or
    // customers) and its date pair.
};

// What a parameter string hands over: one customer (empty: the notes without one) and, in mode
// 0, one department (empty: the notes without one).
struct NotesDetailParameters {
    bool active = false;
    int mode = 1;
    QString customer, department;
};

class NotesDetailReport : public FrameReport {
    Q_OBJECT
public:
    enum class Side { Receivable, Payable };
    enum class Panel { None, NoteRange, BankRange, CustomerRange };

    NotesDetailReport(CompanyContext& ctx, Side side, QObject* parent = nullptr);

    Side side() const { return side_; }
    bool receivable() const { return side_ == Side::Receivable; }
    NotesDetailConditions conditions;
    NotesDetailParameters parameters;

    void show();
    Panel panel() const;
    QString panelLabel() const;
    QString dateLabel() const;
    bool hasDates() const { return conditions.type != 0; }
    // The statuses a note of this side can have, code and name, in the picker's order.
    QVector<std::pair<QString, QString>> statusTable() const;
    // Reads a parameter string ("from,to,4,mode,customer,customer,[department,]departments,
    // mode,marker,"): sets the conditions and the parameter run; false for an empty string.
    bool applyParameters(const QString& text);
    // The bill kind and number a double click on `field` of the current row opens.
    std::optional<std::pair<QString, QString>> drillTarget(const QString& field);

    static QString settingsText(const NotesDetailConditions& c);
    static void readSettings(Side side, const QString& text, int type, NotesDetailConditions& c);
    static QString defaultStatuses(Side side) { return side == Side::Receivable ? QStringLiteral("0") : QStringLiteral("D"); }
    // The group field of the page grouping of a type; empty for type 0.
    static QString groupField(int type);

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
    Sql query(const QDate& from, const QDate& to) const;
    void setHeadings();

    Side side_;
    bool parameterLayout_ = false;  // laid out for a parameter string until the type changes
};

}  // namespace qen
