#pragma once
// The earlier edition's template print dialog (ORVED2) and the note hub's print menu: the table
// print as before, or the hub's list printed through a spreadsheet template chosen by number,
// one page per note (label mode) or all notes on one (full-page mode).

#include <QDialog>
#include <functional>

#include "MExcelPrinter.h"

class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace qen {
class CompanyContext;
class MMemTable;
}  // namespace qen

namespace qen::earlier {

class TORVED2Form : public QDialog {
    Q_OBJECT
public:
    // The one dialog of the module, made on first use and kept (with its template number,
    // printer and mode) until the module unloads.
    static TORVED2Form& instance(CompanyContext& ctx);
    static TORVED2Form* existing();

    // Shows the dialog modally on the list as it is now.
    void showFor(const MMemTable& list);
    // F8: the preview of the template print; false when it could not be made (told to the clerk).
    bool print();

    QLineEdit* MODAL_NO = nullptr;
    QComboBox* PRINT_SET = nullptr;
    QRadioButton *LabelMode = nullptr, *PageMode = nullptr;
    QPushButton *F8Btn = nullptr, *ESCBtn = nullptr;
    MExcelPrinter ExcelPrt;

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    explicit TORVED2Form(CompanyContext& ctx);
    CompanyContext& ctx_;
    const MMemTable* list_ = nullptr;
};

// The hub's print button in the earlier edition: a menu of the table print (`tablePrint`) and
// the template print of `list`, at the mouse. False in the later edition (nothing shown).
bool PopUpNotePrintMenu(CompanyContext& ctx, QWidget* owner, const MMemTable& list, std::function<void()> tablePrint);

}  // namespace qen::earlier
