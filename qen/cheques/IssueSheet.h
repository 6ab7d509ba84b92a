#pragma once
// What the cheque issuing worksheet ("KL", MF_CHK1/TF_CHK1) and the batch issue of notes payable
// ("KM", MF_KP/TF_KP) share, as a plain object the window drives: a head (issue date, paying
// bank account, due date, issuer, department, voucher template) and one line per cheque
// (supplier, amount, due date, cheque number, approval and print marks) in a memory table; the
// field exits; the numbering of the approved lines from the current one; the status of each
// line's note; and the save and delete sequences in the events of the bill tool bar, one
// transaction each. The two kinds add their own checks and postings.

#include <QDate>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "CompanyContext.h"
#include "DataSet.h"
#include "Decimal.h"
#include "MHBKey.h"
#include "SqlDataSets.h"
#include "common/LineTable.h"
#include "posting/Takes.h"

namespace qen {

// A memory table whose rows may be rewritten in place.
class IssueLines : public LineTable {
    Q_OBJECT
public:
    using LineTable::LineTable;
    QVariant rowValueOf(int row, const QString& field) const { return rowValue(row, fieldIndex(field)); }
    QString textOf(int row, const QString& field) const { return rowValueOf(row, field).toString().trimmed(); }
    void relayout() { emitLayout(); }
};

// The names and message numbers of one kind.
struct IssueSheetKind {
    QString series;      // number series, voucher and approval kind: "KL", "KM"
    QString headTable, lineTable, keyField, dateField, manField;
    QString textSet;     // "QENCJ", "QENCL"
    QString programCode; // "UCK", "UCM"
    QStringList storedLineFields;  // the columns of the line table, in order
    // Messages of the record check, in the order the checks run.
    int noNumber, noAccount, noDue, closed, badMan, badAccount, badTemplate;
    // Messages of the line checks; 0 where the kind has no such check.
    int lineSupplier, lineAmount, lineNumber, lineDue, noLines, numberTwice, twoNumbers, numberTaken;
    int lineMoved;  // a line whose note moved on changed or gone (formatted with the line)
};

// Numbers the approved lines after `start` from the number on line `start` (the F11 and F5
// keys): each takes the next number of the last one drawn, or, with `sameSupplierAndDue`, the
// number already given to its supplier and due date. The count of lines numbered.
int NumberIssueLines(IssueLines& lines, int start, bool sameSupplierAndDue);

class IssueSheet : public QObject {
    Q_OBJECT
public:
    IssueSheet(CompanyContext& ctx, const IssueSheetKind& kind, QObject* parent = nullptr);
    ~IssueSheet() override;

    CompanyContext& ctx;
    const IssueSheetKind kind;
    MHBKey key;
    bool addAfterAdd = true;       // AddAfterAdd
    bool sameSupplierAndDue = true;  // SameCusEnd_DD
    QString noteKind;              // Chk_Knd: "0" .. "6", empty for "0"

    MSQLTable& head() { return head_; }
    IssueLines& lines() { return *lines_; }

    bool newSheet();
    bool showSheet(const QString& no);
    bool move(int button);
    bool save() { return key.save(); }
    bool remove() { return key.remove(); }
    bool cancelEdit();
    bool copySheet();
    void editHead();

    // Field exits; false: refused (the focus goes back).
    void enterDate();
    bool leaveDate();
    bool leaveNumber(const QString& numberOnEntry);
    bool leaveDueDate();
    void enterIssuer();
    bool leaveIssuer();
    void enterDepartment();
    bool leaveDepartment();
    bool leaveAccount();
    void enterTemplate();
    bool leaveTemplate();
    bool leaveSupplier();  // the current line's

    // The numbering keys from the current line; false (19032 of "QENCJ") when nothing was numbered.
    bool numberFromCurrent();
    // The approval right of the lines (QENCJ_CHK_SW "T").
    bool mayApprove() const { return mayApprove_; }
    // Double click on CHK_SW (refused with 19033 without the right) and on PRT_SW.
    bool toggleApproval(int row);
    void togglePrinted(int row);
    void approveAll(bool on);

    // The line's note has moved on: the line may not be changed.
    bool lineLocked(int row) const;
    bool readOnly() const { return readOnly_; }
    bool isStored() const { return !loadedNo_.isEmpty(); }
    QString shownNumber() const { return loadedNo_; }
    QString proposedNumber() const { return proposedNo_; }
    Decimal total() const;
    QDate sheetDate() const;
    // The program that opens a line's note: "R0" for a received note of that number, else "P0".
    QString noteProgram(const QString& chkNo);
    // Recomputes names, note statuses and CHG_FLAG of every line.
    void refreshLines();

    int lastTag() const { return lastTag_; }
    QString lastTagField() const { return lastTagField_; }

    std::function<void()> onShown;
    std::function<void()> onTotalsChanged;
    std::function<void(const QString& field)> onFocusField;

protected:
    [[noreturn]] void refuse(int tag, const QString& field, const QString& text = {});
    void setLastTag(int tag, const QString& field) {
        lastTag_ = tag;
        lastTagField_ = field;
    }
    QString text(int n) const;
    QString number() const;
    // The moved-on test of the line's note (NoteMovedOn of the payable side): a note payable that
    // left its registration, or a received note of the number no longer passed on.
    bool noteMovedOn(const QString& chkNo);
    // The kinds' own steps.
    virtual void defineExtraFields(IssueLines&) {}
    virtual void completeLine(int) {}
    virtual void checkLines() {}
    virtual void flush() {}
    virtual void deleteSheet() {}
    virtual void newHeadDefaults(DataSet&) {}
    virtual void copiedLine(int) {}
    // Whether stored line `row` stands for its note (registered by the sheet or its payment).
    virtual bool holdsNote(int /*row*/) const { return true; }
    // What the kind's save or delete takes from or gives back to besides the lines' notes.
    virtual void addTakes(TakeSet&, bool /*saving*/) {}
    // The sheet's voucher from its template, when the kind builds vouchers on save.
    void buildVoucher();
    QString storedVoucher();  // the head's VOH_NO as stored
    QString storedUsr_;
    std::optional<QString> accountCurrency_;  // of the bank account last entered in the window
    std::unique_ptr<IssueLines> stored_;  // the stored lines, read under a lock at the save's start
    QVector<QVariantList> loaded_;        // the stored lines as the sheet was shown (stored fields)

private:
    void defineLines();
    void setUpEvents();
    void loadLines(const QString& no);
    void afterShown();
    void lockStored(bool saving);
    void recordCheck();
    void gridTableCheck();
    void keepMovedLines();
    void writeLines();
    void dataFlush();
    void deleteGuard();
    void tableDelete();
    void renumber();
    bool exists(const Sql& sql);
    bool issuerValid(bool onExit);

    MSQLTable head_;
    std::unique_ptr<IssueLines> lines_;
    QString loadedNo_, proposedNo_, proposedAtStart_;
    QDateTime dateOnEntry_;
    bool readOnly_ = false;
    bool mayApprove_ = false;
    bool loading_ = false;
    int lastTag_ = 0;
    QString lastTagField_;
    DataSet::EditSnapshot saveStart_;
    QVector<QVariantList> linesAtStart_;
};

}  // namespace qen
