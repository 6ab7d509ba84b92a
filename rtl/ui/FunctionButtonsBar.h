#pragma once
// The report frame's window parts: the tool bar over a TFunctionButtons (report type, F2
// conditions, F3 or F8 run, F5 columns, F6 sort, F7 sums, F12 column switch, print preview,
// print, PDF, spreadsheet, the record moves and close, the incomplete-result mark), its
// condition dialog built from the frame's controls (date controls are date edits), and the
// print layout of the result. Each button runs the frame's Click event before its own action;
// print and export ask the frame first.

#include <QDialog>
#include <QHash>
#include <QPointer>
#include <QWidget>
#include <functional>

#include "FunctionButtons.h"
#include "ReportGraphView.h"
#include "ReportLayout.h"

class QComboBox;
class QLabel;
class QTableView;
class QToolButton;

namespace qen {

class DataSetModel;

// The print layout of the frame's result: heading lines on top, the visible columns in order,
// the sum-list columns summed; with a group field and group-head records, one group (and with
// pageGrouping() one page) per head.
ReportLayout FrameReportLayout(TFunctionButtons& frame, const QString& title);
ReportData FrameReportData(TFunctionButtons& frame);
// Writes the result as PDF; false with *error set when it could not.
bool FramePrintToPdf(TFunctionButtons& frame, const QString& title, const QString& path, QString* error = nullptr);

// The condition dialog (F2) over frame.openDialog(); OK runs frame.confirmDialog() and stays open
// on a refusal. A linked component (BTNDEP ...) with a handler gets a button beside its edit.
class ConditionDialog : public QDialog {
    Q_OBJECT
public:
    ConditionDialog(TFunctionButtons& frame, QWidget* parent = nullptr);
    // Handlers by linked component name (upper case): they may edit the controls.
    QHash<QString, std::function<void(DialogControl&)>> buttons;
    void build();
    // Copies the widgets into the controls and confirms; true when the frame accepted.
    bool confirm();
    QWidget* widgetOf(const QString& name) const;

private:
    void refresh();
    TFunctionButtons& frame_;
    QHash<QString, QWidget*> widgets_;
};

class FunctionButtonsBar : public QWidget {
    Q_OBJECT
public:
    FunctionButtonsBar(TFunctionButtons& frame, QWidget* parent = nullptr);
    TFunctionButtons& frame() { return frame_; }
    // The grid that shows the result (sort, F12 and the column layout act on it).
    void setGrid(QTableView* grid, DataSetModel* model);
    QString title;  // of printouts and exports
    // Handlers of the condition dialog's linked buttons.
    QHash<QString, std::function<void(DialogControl&)>> dialogButtons;

    void showConditions();
    void run();
    void defineColumns();  // F5
    void move(int button);  // fbFirst, fbPrior, fbNext, fbLast
    void closeWindow();
    QToolButton* button(const QString& objectName) const;
    void sortByCurrentColumn();
    void showSums();
    void switchCurrentColumn();
    void preview();
    void print();
    void exportPdf(const QString& path = {});
    void exportXlsx(const QString& path = {});
    // The grid's columns as the frame orders them, with the user's saved widths.
    void applyColumns();
    QString columnLayout() const;

protected:
    // F8 posted to the bar runs the report like F3.
    void keyPressEvent(QKeyEvent* e) override;

private:
    void updateButtons();
    struct Button {
        QToolButton* widget;
        int number;
        QString key;
    };
    TFunctionButtons& frame_;
    QComboBox* types_;
    QList<Button> buttons_;
    QLabel* incomplete_ = nullptr;
    QPointer<QTableView> grid_;
    DataSetModel* model_ = nullptr;
    bool descending_ = false;
};

}  // namespace qen
