#pragma once
// The reports of issued notes payable: the batch-issued notes (window QENCN, one row per note of
// a batch issue bill MF_KP/TF_KP, seven types) and the cheques of the cheque-issuing worksheets
// (window QENCK, one row per cheque of MF_CHK1/TF_CHK1 with the payable it settles, six types).
// The types order and group by bank account, date, issuer, bill number (batch only), supplier,
// approver or note number.
//
// A run is one statement with every condition in SQL, ordered by the type's group field, bill
// and line: the batch note's status joined from MF_CHK on its side and number, the cheque's
// open item from MF_ARP; plus one per master whose names it shows. With a page per group each
// group ends with its subtotal and gets one head.

#include <QString>
#include <optional>
#include <utility>

#include "CompanyContext.h"
#include "FrameReport.h"
#include "expense/ReportBasics.h"
#include "notesreports/NotesReportBasics.h"

namespace qen {

struct IssuedNotesConditions : ReportPanelConditions {
    int type = 0;
    QString departments = QStringLiteral("0000");
    int depMode = 1;           // COMBODEP: 0 the listed departments, 1 with their sub-departments
    int approval = 0;          // COMBOCHK: 0 all, 1 approved, 2 not approved
    int authorisation = 0;     // COMBOCHK_SW: 0 all, 1 authorised, 2 not authorised
    bool pageGrouping = true;  // CHKPAGE
    // ReportPanelConditions: the dates, the code range (or the note-number range of the number
    // type) and, in the approver type, the approvers.
};

class IssuedNotesReport : public FrameReport {
    Q_OBJECT
public:
    enum class Kind { Batch, Worksheet };
    enum class Panel { None, Range, Approvers };

    IssuedNotesReport(CompanyContext& ctx, Kind kind, QObject* parent = nullptr);
    Kind kind() const { return kind_; }
    IssuedNotesConditions conditions;

    void show();
    Panel panel() const;
    QString panelLabel() const;
    // The number type (note or cheque numbers) has no dates.
    bool hasDates() const { return conditions.type != numberType(); }
    int numberType() const { return kind_ == Kind::Batch ? 6 : 5; }
    std::optional<std::pair<QString, QString>> drillTarget(const QString& field);

    static QString settingsText(const IssuedNotesConditions& c);
    static void readSettings(const QString& text, int type, IssuedNotesConditions& c);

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
    Sql query(const NotesDates& dates) const;

    Kind kind_;
};

}  // namespace qen
