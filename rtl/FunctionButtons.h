#pragma once
// The report frame: what every report window stands on, without widgets. It holds the report
// types and their captions, the condition dialog's controls (built from F2LabelToolFunctionID),
// the result, group-head and graph tables, the key and sum column lists, heading lines, F12
// column pairs, hidden fields, the user's saved settings and column layout per window and type
// (table REPORTS), sort, sums and the xlsx export; it runs the report and guards the run.
//
// Order of calls: the window sets its properties and events, then loadSettings() hands the saved
// text to LoadUserData before the window is shown; the window's FormShow calls MakeSelectType
// itself. selectType() calls MakeTypeCaption, then hands the new type's saved text to
// LoadUserData, then calls MakeSelectType. The condition dialog: openDialog() makes the controls
// and calls F2UserInitValue once per control in list order; confirmDialog() refuses a date it
// cannot read, calls F2ClickF8 per control (a refusal keeps the dialog open and stops there) and
// F2UserCheck, then F2ReturnUser per control, and stores the settings.
//
// A type change and a confirmed dialog empty the result: print and export refuse a result made
// under other conditions (NeedRebuild), one the user has no right to, and one that is running.

#include <QDate>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVector>
#include <array>
#include <functional>
#include <memory>
#include <optional>

#include "DataSet.h"
#include "Progress.h"
#include "ReportGroups.h"

namespace qen {

class CompanyContext;

// One control of the condition dialog as its handlers see it. The window layer shows it as a
// widget and copies the user's input back before the checks run.
struct DialogControl {
    QString key, label;  // "1", "部門代號"
    QString controlClass;  // "Tedit", "TComboBox", "TCheckBox", "MDateEdit"
    QString linked;      // the linked component ("BTNDEP", "CurIDQWin"), may be empty
    QString name;        // "ED_DEP"
    QString text;
    QStringList items;   // of a combo box
    int itemIndex = -1;
    bool checked = false;
    QDate date;          // of a date control, once confirmed (null: left empty)
    // A combo box's change while the dialog is open (the window may edit other controls then).
    std::function<void(int index)> onChange;

    bool isCombo() const { return controlClass.compare(QLatin1String("TComboBox"), Qt::CaseInsensitive) == 0; }
    bool isCheck() const { return controlClass.compare(QLatin1String("TCheckBox"), Qt::CaseInsensitive) == 0; }
    bool isDate() const { return controlClass.compare(QLatin1String("MDateEdit"), Qt::CaseInsensitive) == 0; }
    bool is(const QString& n) const { return name.compare(n, Qt::CaseInsensitive) == 0; }
};

// "1.部門代號,Tedit,BTNDEP,ED_DEP" or "2.部門列示,TComboBox,COMBODEP"; nothing for a line that
// names no control.
std::optional<DialogControl> ParseDialogLine(const QString& line);

// The frame's buttons by the numbers its Click event hands the window.
enum FrameButton {
    fbConditions = 1,  // F2
    fbColumns = 2,     // F5 column definition
    fbSort = 3,        // F6
    fbSums = 4,        // F7
    fbMail = 6,        // the window's own action; shown only when listed in VisibleButtons
    fbExport = 7,      // spreadsheet
    fbPreview = 8,
    fbPrint = 9,       // to a printer or a PDF file
    fbRun = 10,        // F3, and F8 posted to the frame
    fbClose = 11,
    fbFirst = 12,
    fbPrior = 13,
    fbNext = 14,
    fbLast = 15,
};

class TFunctionButtons : public QObject {
    Q_OBJECT
public:
    // The frame of a window with the resource set `formRcId`, on `ctx`'s company and user.
    TFunctionButtons(CompanyContext& ctx, const QString& formRcId, QObject* parent = nullptr);
    ~TFunctionButtons() override;

    CompanyContext& ctx() const { return ctx_; }
    QString formRcId() const { return formRcId_; }

    // ---- properties
    int ReportTypeID = 0;     // text number of the first type's caption
    int ReportTypeCount = 1;
    int F2LabelsID = 0;
    QStringList F2LabelToolFunctionID;
    QStringList F12SwitchTable;  // "SAL_NO;SAL_NAME"
    QString InVisibleFlds;       // ";"-separated fields the grid never shows
    bool UseGrphTable = false;
    bool SaveGridCol = true;
    // Display, append, update, print, delete: print and export need the print letter here, in
    // GridRights (export) and in the user's rights on ProgramCode. A missing letter is an N.
    QString Rights = QStringLiteral("YYYYY");
    QString GridRights = QStringLiteral("YYYYY");
    QString ProgramCode;         // the window's program code ("UAJ")
    QString GroupFieldName;      // the result column that ties a row to its group-head record
    // Both on for a continuous list; the windows with page groups set both to the opposite of
    // their one-page-per-group box. Either off, or PageGrouping: a new printed page per group.
    quint8 PageSwitch1 = 1, PageSwitch2 = 1;
    bool PageGrouping = false;
    bool pageGrouping() const { return PageGrouping || !PageSwitch1 || !PageSwitch2; }
    int Tag = 0;                 // the user's visibility level, for UserFilterSql
    bool CanRunF5Define = true, CanRunF6Sort = true, CanRunF7Sum = true;
    bool RemoveCaption = true;   // the buttons show their keys, the captions become hints
    int HasCaptionWidth = 86;    // width of a button that shows its caption
    int HasNoCaptionWidth = 40;  // width of a button that shows only its key
    // User-field tables, "ORVDATA,TF_QEN_Z": their columns other than the primary key.
    QStringList AddToFldInfoTable;
    // What print and export add to the result: footer lines, column-heading groups, the PrintSum
    // event, the report's own total rows.
    ReportPrintExtras PrintExtras;
    // A report that can show its first rows before the rest: the rows a run reads first (0: the
    // whole result at once). The rest is read by completeResult(): when the grid scrolls to its
    // end, and before print, export, sort, sums and the move to the last row.
    int FirstRows = 0;
    static constexpr int kFirstRows = 1000;
    // A report that reads in completeResult() only what its first-rows run left: it keeps the
    // rows shown and appends the rest (readingRest()). Without it the rest is read as a whole run.
    bool ReadsRest = false;
    // A report whose stopped run keeps the whole groups it wrote: a cancel leaves them shown,
    // marked incomplete (print and export refuse them), in place of emptying the result.
    bool KeepsStoppedRows = false;

    QString typeCaption(int type) const;
    int reportType() const { return type_; }

    // ---- tables (owned by the frame)
    MMemTable& mainTable() { return main_; }
    MMemTable& groupHeadTable() { return groupHead_; }
    MMemTable& graphTable() { return graph_; }

    // ---- state the window writes
    bool NeedRebuild = false;   // the result no longer matches the conditions
    bool TableDefined = false;  // the window has defined the result fields
    static constexpr int kListSize = 30, kNameLength = 30, kHeadingLength = 50;
    void setHeading(int line, const QString& text);  // lines 1..5, cut to 50 characters
    QString heading(int line) const;
    // Entries 1..30, each cut to 30 characters; setting a list replaces it whole.
    void setKeyColumns(const QStringList& fields);
    void setSumColumns(int list, const QStringList& fields);  // list 1 or 2
    QStringList keyColumns() const { return keyColumns_; }
    QStringList sumColumns(int list) const { return list == 1 ? sum1_ : sum2_; }
    // The visible result columns in order (the window's layout); the grid and the print follow it.
    void setColumnOrder(const QStringList& visibleFields);
    // The shown columns: the user's choice (F5) for this type when there is one, else the window's.
    QStringList columnOrder() const { return userColumns_ ? *userColumns_ : columns_; }
    // F5: the user's columns in order (fields of the result, never InVisibleFlds), kept per type.
    // A user field that the result does not hold yet sets NeedRebuild.
    void defineColumns(const QStringList& fields);
    bool userDefinedColumns() const { return userColumns_.has_value(); }
    // Columns the user may choose from: every result field but InVisibleFlds.
    QStringList choosableColumns() const;
    bool isHidden(const QString& field) const;
    // F12 on a column of a pair shows the other column of the pair in its place; false when the
    // column is in no pair.
    bool switchColumn(const QString& field);

    // ---- buttons
    // The shown buttons; the window may change them at any time (buttonsChanged).
    QList<int> visibleButtons() const { return visible_; }
    void setVisibleButtons(const QList<int>& buttons);
    bool isButtonVisible(int button) const;
    // A caption of the window's own for a button; empty gives the frame's.
    void setButtonCaption(int button, const QString& caption);
    QString buttonCaption(int button) const;
    // Click event of the window before the button's own action: false when it aborted that.
    bool click(int button);

    // ---- events of the window
    std::function<void(int button)> OnClick;  // Abort() skips the button's action
    std::function<void()> OnMakeTable;
    std::function<void(int type)> OnMakeTypeCaption, OnMakeSelectType;
    std::function<void(DialogControl& control, const QString& name)> F2UserInitValue, F2ReturnUser;
    std::function<void()> F2UserCheck;
    std::function<void(const QString& name, bool& refuse)> F2ClickF8;
    std::function<void(QString& settings)> SaveUserData;
    std::function<void(const QString& settings, int type)> LoadUserData;

    // ---- settings per user, window and type
    void loadSettings();  // the saved text of the current type to LoadUserData
    // SaveUserData's text, stored for the current type; a database error is shown, false then.
    bool saveSettings();
    QString savedSettings(int type) const;
    // The grid's column layout of the current type; a database error is shown, false then.
    bool saveColumnLayout(const QString& layout);
    QString savedColumnLayout() const;

    // ---- report types
    void selectType(int type);

    // ---- condition dialog
    QVector<DialogControl>& openDialog();
    QVector<DialogControl>& dialogControls() { return dialog_; }
    DialogControl* dialogControl(const QString& name);
    // false when a check refused; the dialog stays open then.
    bool confirmDialog();

    // ---- the run (F3, or F8 posted to the frame)
    // The sink the window's computation reports to; its cancel state is read after the run.
    void setProgress(ProgressSink* sink) { progress_ = sink; }
    ProgressSink& progress() const { return progress_ ? *progress_ : nullProgress(); }
    enum class RunResult { Done, Cancelled, Failed, Refused };
    // Runs OnMakeTable. Refused while a run is going on. An error is shown and leaves the result
    // marked incomplete; a cancelled run leaves the result empty.
    RunResult runReport();
    bool running() const { return running_; }
    // The last run failed: what the result holds is only part of it.
    bool incomplete() const { return incomplete_; }
    QString lastError() const { return lastError_; }
    bool mayClose() const { return !running_; }
    // While OnMakeTable runs: the rows to stop after (0: all). The report's ordered statement
    // reads one row past them (LIMIT rowLimit() + 1) and pastRowLimit() tells it when to stop; a
    // run that stopped writes no subtotal of the group it stopped in and no totals.
    int rowLimit() const { return limit_; }
    // True, and the result marked as having more rows, once `rowsRead` exceed rowLimit().
    bool pastRowLimit(qint64 rowsRead);
    // Marks the result of a run with a row limit as having more rows (a run that read only the
    // groups its first rows need); false, and nothing marked, in a run without a limit.
    bool setMoreRows() { return pastRowLimit(qint64(limit_) + 1); }
    // The last run stopped after its first rows.
    bool hasMoreRows() const { return more_; }
    // While OnMakeTable runs: the run is completeResult()'s of a report that ReadsRest; the result
    // still holds the rows of the first-rows run before it.
    bool readingRest() const { return rest_; }
    // Reads the whole result of a run that stopped after its first rows, under the same
    // conditions (only the rest when the report ReadsRest); the current row stays where it was. True when the result is
    // whole; false (shown like any run's failure, or cancelled; told when the conditions changed
    // since the run) otherwise.
    bool completeResult();

    // ---- outputs
    enum class Output { Print, Export };
    // False, after telling the user, while running, when the conditions changed since the run
    // (or it failed), or without the rights for it. A result that has more rows is read whole.
    bool mayOutput(Output kind);
    // The same without a message: the refusal's text, empty when allowed.
    QString outputRefusal(Output kind) const;
    bool hasRightFor(Output kind) const;

    // ---- user-defined fields of the AddToFldInfoTable tables
    // The select-list continuation (", T.F AS F ...") of the shown user fields of the tables the
    // condition names ("TABLE='TF_QEN_Z' OR Table='TC_QEN_Z'"); empty when none.
    QString AddSQLString(const QString& condition);
    // Adds the user fields to a closed table (the window's own fields of the same name stay).
    void TableAddFields(DataSet& table, const QString& condition = {}, int flag = 0);
    // Copies the user fields of the named tables from the source's current row into the
    // destination's record being edited.
    void DataMove(const QString& condition, const DataSet& source, DataSet& destination, int flag = 0);
    struct UserField {
        QString table;  // upper case
        FieldDef def;
    };
    const QVector<UserField>& userFields();

    // ---- the shown result
    // F6: sorts the result by the fields (";"-separated), keeping the rows of a group together.
    void sortBy(const QString& fields, bool descending = false);
    // Totals of the columns of both sum lists present in the result table.
    QHash<QString, Decimal> columnSums();
    // The result as a spreadsheet (WriteReportXlsx); false with lastError() when refused
    // (mayOutput) or not written.
    bool exportXlsx(const QString& path);

signals:
    void runStarted();
    void runFinished(int result);  // a RunResult
    void typeChanged(int type);
    void buttonsChanged();
    void resultCleared();

private:
    QString storedText(int type, const char* column) const;
    bool store(int type, const char* column, const QString& text);
    void clearResult();
    void loadUserColumns();
    bool refuseUnreadableDates();
    RunResult run(int limit);

    CompanyContext& ctx_;
    QString formRcId_;
    int type_ = 0;
    MMemTable main_, groupHead_, graph_;
    std::array<QString, 5> headings_;
    QStringList keyColumns_, sum1_, sum2_, columns_;
    QVector<DialogControl> dialog_;
    ProgressSink* progress_ = nullptr;
    bool running_ = false, incomplete_ = false, more_ = false, rest_ = false;
    int limit_ = 0;
    QString lastError_;
    QList<int> visible_;
    QHash<int, QString> captions_;
    std::optional<QStringList> userColumns_;
    std::optional<QVector<UserField>> userFields_;
};

}  // namespace qen
