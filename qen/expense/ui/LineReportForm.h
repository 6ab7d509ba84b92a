#pragma once
// What the claim report windows and the income and expense detail windows share: the period, the
// range edits (their lookup opens with F9 or a double click) and the list edit (its button opens
// the list's picker), and the drill-down of the result grid; the bar, the grid, the progress
// window and the run's set-up are those of every report window (ReportForm).

#include <optional>
#include <utility>

#include "ReportForm.h"
#include "expense/ReportBasics.h"

class QAction;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QTableView;

namespace qen {

class MDateEdit;
class MQueryWindow;
class ReportPickers;
class TFunctionButtons;

class TQenLineReportForm : public ReportForm {
    Q_OBJECT
public:
    ~TQenLineReportForm() override;
    QSize sizeHint() const override { return {1060, 700}; }
    // What the last double click on the grid opened.
    std::optional<std::pair<QString, QString>> lastOpened;

    MDateEdit* B_DD = nullptr;
    MDateEdit* E_DD = nullptr;
    QLineEdit* B_Condition = nullptr;
    QLineEdit* E_Condition = nullptr;
    QLineEdit* Single_Condition = nullptr;
    QAction* ListButton = nullptr;  // the list edit's picker

protected:
    enum class PanelKind { None, Range, List };
    // The window of `frame` whose panel is `panel`; the caption is text 10000 with the caption
    // of the current type (text typeCaptions + type).
    TQenLineReportForm(CompanyContext& ctx, TFunctionButtons& frame, ReportPanelConditions& panel, const QString& periodLabel,
                       int progressCaption, int typeCaptions, QWidget* parent);
    // The window's own widgets after the panel's, and the graph under the grid (may be null).
    void layOut(const QList<QWidget*>& extra, QWidget* graph);

    virtual PanelKind panelKind() const = 0;
    virtual QString panelLabel() const = 0;
    virtual int currentType() const = 0;
    // The lookup of the range edits in the current type; null for none.
    virtual MQueryWindow* rangeWindow() const = 0;
    // The list's picker: the new list, nothing when cancelled.
    virtual std::optional<QString> pickList(const QString& codes) = 0;
    // The bill kind and number a double click on the field of the current row opens.
    virtual std::optional<std::pair<QString, QString>> drillTarget(const QString& field) = 0;
    // FormShow: the result tables and the current type's layout.
    virtual void showReport() = 0;
    // The report laid its columns out again.
    void layoutChanged();
    void writePanel();
    virtual void showPanel();

    void firstShow() override;
    void readPanel() override;
    void afterRun(int result) override;
    bool eventFilter(QObject* o, QEvent* e) override;

    ReportPanelConditions& panel_;
    ReportPickers* pickers_;
    QLabel *Lbl_Period, *Lbl_Display, *Lbl_Bridge;
    QWidget* graph_ = nullptr;

private:
    void setCaption();

    int typeCaptions_;
};

}  // namespace qen
