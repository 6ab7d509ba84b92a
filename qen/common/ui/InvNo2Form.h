#pragma once
// The invoice book query: the books of one period and kind that a department may use, read-only.
// F8 or a double click chooses the current book, Esc cancels.

#include "MForm.h"
#include "Sql.h"
#include "SqlDataSets.h"

class QPushButton;
class QTableView;

namespace qen {

class DataSetModel;

class TINV_NO2Form : public MForm {
    Q_OBJECT
public:
    explicit TINV_NO2Form(CompanyContext& ctx, QWidget* owner = nullptr);

    // Loads the books that meet the condition.
    void load(const Sql& condition);
    // Shows the window until it closes; the chosen book's INV_BOOK, 0 when cancelled or none.
    int chooseBook();

    MQuery& books() { return books_; }
    QTableView* Grid = nullptr;
    QPushButton* ChooseBtn = nullptr;
    QPushButton* CancelBtn = nullptr;

public slots:
    void choose();

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    MQuery books_;
    DataSetModel* model_ = nullptr;
};

}  // namespace qen
