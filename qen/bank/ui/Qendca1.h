#pragma once
// The tick list of the unpaid claim lines a pick offers a withdrawal: a double click ticks or
// unticks a line, the check box all of them; F8 takes the ticked lines (refused with 16035 when
// none is ticked), Esc leaves the document as it was.

#include <QDialog>

class QCheckBox;

namespace qen {

class ClaimImport;
class CompanyContext;
class MMemDBGrid;

class TQendca1Form : public QDialog {
    Q_OBJECT
public:
    TQendca1Form(CompanyContext& ctx, ClaimImport& pick, QWidget* parent = nullptr);
    MMemDBGrid* Grid = nullptr;
    QCheckBox* AllBox = nullptr;
    void confirm();

protected:
    void keyPressEvent(class QKeyEvent* e) override;

private:
    ClaimImport& pick_;
};

}  // namespace qen
