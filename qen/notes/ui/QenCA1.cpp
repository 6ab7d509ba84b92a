/*
 * Asks for one date in a modal dialog and hands it to the NoteEntry that open() was given. open()
 * has to come first, because saveDate() does nothing without an entry, and the dialog closes with
 * OK only after the entry has accepted the date.
 */
#include "notes/ui/QenCA1.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "Edits.h"
#include "Language.h"
#include "notes/NoteEntry.h"
#include "notes/ui/DialogKeys.h"

namespace qen {

TQenCA1Form::TQenCA1Form(CompanyContext& ctx, QWidget* parent) : QDialog(parent), ctx_(ctx) {
    setObjectName(QStringLiteral("TQenCA1Form"));
    setWindowTitle(LoadFormResourceStr(ctx, QStringLiteral("QENCA"), 10041));
    auto* main = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(LoadFormResourceStr(ctx, QStringLiteral("QENCA"), 10004), this));
    Cah_DD = new MDateEdit(ctx, this);
    Cah_DD->setObjectName(QStringLiteral("Cah_DD"));
    row->addWidget(Cah_DD);
    main->addLayout(row);
    auto* buttons = new QHBoxLayout;
    auto* save = new QPushButton(LoadFormResourceStr(ctx, QStringLiteral("COMMON"), 10244), this);
    save->setObjectName(QStringLiteral("SaveBtn"));
    auto* cancel = new QPushButton(LoadFormResourceStr(ctx, QStringLiteral("COMMON"), 10003), this);
    cancel->setObjectName(QStringLiteral("CancelBtn"));
    buttons->addStretch();
    buttons->addWidget(save);
    buttons->addWidget(cancel);
    main->addLayout(buttons);
    connect(save, &QPushButton::clicked, this, &TQenCA1Form::saveDate);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

int TQenCA1Form::open(NoteEntry& entry, const QString& shownDate) {
    // The pointer is borrowed and stays set after exec() returns, so the entry has to outlive
    // every later saveDate().
    entry_ = &entry;
    Cah_DD->setText(shownDate);
    Cah_DD->setFocus();
    return exec();
}

void TQenCA1Form::saveDate() {
    // The date goes into the statement as a value, never as text of a date format.
    QDate date;
    // The tests stop at the first failure: setCashDate() sees only a date that readDate()
    // accepted, and a refusal by either leaves the dialog open.
    if (!entry_ || !Cah_DD->readDate(LoadFormResourceStr(ctx_, QStringLiteral("QENCA"), 10004), &date) ||
        !entry_->setCashDate(date))
        return;
    accept();
}

void TQenCA1Form::keyPressEvent(QKeyEvent* e) {
    // The third action moves the focus on; keys the helper does not take go to QDialog.
    if (!HandleNoteDialogKey(e, [this] { saveDate(); }, [this] { reject(); }, [this] { focusNextChild(); })) QDialog::keyPressEvent(e);
}

}  // namespace qen
