#pragma once
// The report frame: what every report window stands on, without widgets. It holds the report
// types and their captions, the condition dialog's controls (built from F2LabelToolFunctionID),
// the result, group-head and graph tables, the key and sum column lists, heading lines, F12
// column pairs, hidden fields, the user's saved settings and column layout per window and type
// (table REPORTS), sort, sums and the xlsx export; it runs the report and guards the run.
//
// Order of calls: the window sets its properties and events, then loadSettings() hands the saved
// text to LoadUserData before the window is shown; the window's FormShow calls MakeSelectType
// itself. selectType() calls MakeTypeCaption, then MakeSelectType. The condition dialog:
// openDialog() makes the controls and calls F2UserInitValue once per control in list order;
// confirmDialog() calls F2ClickF8 per control (a refusal keeps the dialog open and stops there)
// and F2UserCheck, then F2ReturnUser per control, and stores the settings.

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
    // A combo box's change while the dialog is open (the window may edit other controls then).
    std::function<void(int index)> onChange;

    bool isCombo() const { return controlClass.compare(QLatin1String("TComboBox"), Qt::CaseInsensitive) == 0; }
    bool isCheck() const { return controlClass.compare(QLatin1String("TCheckBox"), Qt::CaseInsensitive) == 0; }
    bool is(const QString& n) const { return name.compare(n, Qt::CaseInsensitive) == 0; }
};

// "1.部門代號,Tedit,BTNDEP,ED_DEP" or "2.部門列示,TComboBox,COMBODEP"; nothing for a line that
// names no control.
std::optional<DialogControl> ParseDialogLine(const QString& line);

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
    QString Rights = QStringLiteral("YYYYY");
    QString GroupFieldName;      // the result column that ties a row to its group-head record
    bool PageGrouping = false;   // a new printed page per group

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
    QStringList columnOrder() const { return columns_; }
    bool isHidden(const QString& field) const;
    // F12 on a column of a pair shows the other column of the pair in its place; false when the
    // column is in no pair.
    bool switchColumn(const QString& field);

    // ---- events of the window
    std::function<void()> OnMakeTable;
    std::function<void(int type)> OnMakeTypeCaption, OnMakeSelectType;
    std::function<void(DialogControl& control, const QString& name)> F2UserInitValue, F2ReturnUser;
    std::function<void()> F2UserCheck;
    std::function<void(const QString& name, bool& refuse)> F2ClickF8;
    std::function<void(QString& settings)> SaveUserData;
    std::function<void(const QString& settings, int type)> LoadUserData;

    // ---- settings per user, window and type
    void loadSettings();  // the saved text of the current type to LoadUserData
    void saveSettings();  // SaveUserData's text, stored for the current type
    QString savedSettings(int type) const;
    void saveColumnLayout(const QString& layout);  // the grid's column layout of the current type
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
    bool incomplete() const { return incomplete_; }
    QString lastError() const { return lastError_; }
    bool mayClose() const { return !running_; }

    // ---- the shown result
    // Sorts the result table by the fields (";"-separated), values compared by type.
    void sortBy(const QString& fields, bool descending = false);
    // Totals of the columns of both sum lists present in the result table.
    QHash<QString, Decimal> columnSums();
    // Writes the headings, captions, rows of the visible columns and the sums to an xlsx file;
    // false with lastError() on failure.
    bool exportXlsx(const QString& path);

signals:
    void runStarted();
    void runFinished(int result);  // a RunResult
    void typeChanged(int type);

private:
    QString storedText(int type, const char* column) const;
    void store(int type, const char* column, const QString& text);

    CompanyContext& ctx_;
    QString formRcId_;
    int type_ = 0;
    MMemTable main_, groupHead_, graph_;
    std::array<QString, 5> headings_;
    QStringList keyColumns_, sum1_, sum2_, columns_;
    QVector<DialogControl> dialog_;
    ProgressSink* progress_ = nullptr;
    bool running_ = false, incomplete_ = false;
    QString lastError_;
};

}  // namespace qen
