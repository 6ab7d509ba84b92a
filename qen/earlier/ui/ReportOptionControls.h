#pragma once
// The earlier edition's extra controls of report windows.

class QBoxLayout;
class QCheckBox;
class QWidget;

namespace qen {
class CompanyContext;
}

namespace qen::earlier {

// The bank reconciliation's check box CHKBB_NO ("1.收支单号相同合并") at the end of the panel;
// nullptr in the later edition.
QCheckBox* AddMergeDocumentsBox(const CompanyContext& ctx, QBoxLayout& panel, QWidget* parent);

}  // namespace qen::earlier
