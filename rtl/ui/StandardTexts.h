#pragma once
// Qt's own texts in the interface's language: the translations of Qt's dialogs (the file
// dialog, the context menus of edits) and the captions of standard buttons from the language
// store.

#include <QDialogButtonBox>

class QMessageBox;

namespace qen {

// Installs Qt's translations for an interface language (0 Simplified, 1 Traditional), replacing
// those installed before; English removes them. false when the language's files are missing.
bool LoadQtTranslations(int language);

// The caption of a standard button in `language`; empty for a button the store has no text for.
QString StandardButtonText(int language, QDialogButtonBox::StandardButton button);
// Captions every standard button of a button box or a message box from the language store.
void CaptionStandardButtons(QDialogButtonBox& box, int language);
void CaptionStandardButtons(QMessageBox& box, int language);

}  // namespace qen
