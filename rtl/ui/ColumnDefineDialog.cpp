/*
 * Lets the user tick and order the columns of a report. The list widget is the only state: each
 * item carries its field name and its tick, the constructor fills it from the frame, moveCurrent()
 * reorders it and chosen() reads it back. Nothing is written to the frame here.
 */
#include "ColumnDefineDialog.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "CompanyContext.h"
#include "FunctionButtons.h"
#include "Language.h"
#include "StandardTexts.h"

namespace qen {

ColumnDefineDialog::ColumnDefineDialog(TFunctionButtons& frame, QWidget* parent) : QDialog(parent), list_(new QListWidget(this)) {
    setObjectName(QStringLiteral("ColumnDefineDialog"));
    const auto text = [&](int n) { return LoadFormResourceStr(frame.ctx(), QStringLiteral("COMMON"), n); };
    setWindowTitle(text(10346));
    list_->setObjectName(QStringLiteral("Columns"));
    // The shown columns first, in their order, then the others in the result's order.
    const QStringList shown = frame.columnOrder(), all = frame.choosableColumns();
    // Shown C, A with choosable A, B, C, D gives C, A, B, D. A shown field that is not choosable
    // is dropped.
    QStringList order;
    for (const QString& f : shown)
        if (all.contains(f)) order << f;
    for (const QString& f : all)
        if (!order.contains(f)) order << f;
    const MMemTable& t = frame.mainTable();
    for (const QString& f : order) {
        // The index is used unchecked: each choosable column must be a field of the main table.
        const FieldDef& def = t.fieldDefs()[t.fieldIndex(f)];
        auto* item = new QListWidgetItem(ColumnCaption(frame.ctx().language(), def.displayLabel, f), list_);
        // The caption is only for display; chosen() needs the field name.
        item->setData(Qt::UserRole, f);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(shown.contains(f) ? Qt::Checked : Qt::Unchecked);
    }
    auto* up = new QPushButton(text(10347), this);
    up->setObjectName(QStringLiteral("Up"));
    auto* down = new QPushButton(text(10348), this);
    down->setObjectName(QStringLiteral("Down"));
    connect(up, &QPushButton::clicked, this, [this] { moveCurrent(-1); });
    connect(down, &QPushButton::clicked, this, [this] { moveCurrent(1); });
    auto* ok = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    CaptionStandardButtons(*ok, frame.ctx().language());
    connect(ok, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(ok, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* side = new QVBoxLayout;
    side->addWidget(up);
    side->addWidget(down);
    side->addStretch();
    auto* h = new QHBoxLayout;
    h->addWidget(list_, 1);
    h->addLayout(side);
    auto* v = new QVBoxLayout(this);
    v->addLayout(h);
    v->addWidget(ok);
}

QStringList ColumnDefineDialog::chosen() const {
    QStringList out;
    for (int i = 0; i < list_->count(); ++i)
        if (list_->item(i)->checkState() == Qt::Checked) out << list_->item(i)->data(Qt::UserRole).toString();
    return out;
}

void ColumnDefineDialog::moveCurrent(int by) {
    const int row = list_->currentRow(), to = row + by;
    // Without a current row, or at either end of the list, nothing moves.
    if (row < 0 || to < 0 || to >= list_->count()) return;
    // takeItem() hands over the item with its tick and field name, and insertItem() gives it back
    // to the list. Selecting it again lets repeated clicks move the same column.
    QListWidgetItem* item = list_->takeItem(row);
    list_->insertItem(to, item);
    list_->setCurrentRow(to);
}

}  // namespace qen
