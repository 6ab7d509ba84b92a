#pragma once
// The expected cash date of the note an entry window shows, changed on its own: F8 or the save
// button writes it (a bound date) and closes with OK, Esc closes with Cancel.

#include <QDialog>

#include "CompanyContext.h"

namespace qen {

class MDateEdit;
class NoteEntry;

class TQenCA1Form : public QDialog {
    Q_OBJECT
public:
    TQenCA1Form(CompanyContext& ctx, QWidget* parent = nullptr);
    // Serves the entry window's note; starts from the shown date text.
    int open(NoteEntry& entry, const QString& shownDate);
    MDateEdit* Cah_DD = nullptr;
    void saveDate();

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    CompanyContext& ctx_;
    NoteEntry* entry_ = nullptr;
};

}  // namespace qen
