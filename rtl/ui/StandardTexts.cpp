/*
 * Puts Qt's own texts into the interface language by two separate routes. Qt's catalogues are
 * installed as translators on the application and remembered in one static list, so that the next
 * language change can take them out. Standard buttons go through a table from button to text
 * number, and both caption overloads share that lookup.
 */
#include "StandardTexts.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QPointer>
#include <QTranslator>

#include "Language.h"

namespace qen {

namespace {

// Host texts of the standard buttons.
struct ButtonText {
    QDialogButtonBox::StandardButton button;
    int text;
};
const ButtonText kButtonTexts[] = {
    {QDialogButtonBox::Ok, 19},    {QDialogButtonBox::Cancel, 25}, {QDialogButtonBox::Save, 22},
    {QDialogButtonBox::Yes, 29},   {QDialogButtonBox::No, 30},     {QDialogButtonBox::Abort, 31},
    {QDialogButtonBox::Retry, 32}, {QDialogButtonBox::Ignore, 33}, {QDialogButtonBox::Close, 35},
    {QDialogButtonBox::Apply, 36},
};

QList<QPointer<QTranslator>>& installed() {
    static QList<QPointer<QTranslator>> list;
    return list;
}

}  // namespace

bool LoadQtTranslations(int language) {
    // A QPointer turns null once the application object has deleted its child translator, so no
    // translator is deleted twice.
    for (const QPointer<QTranslator>& t : installed())
        if (t) {
            QCoreApplication::removeTranslator(t);
            delete t.data();
        }
    installed().clear();
    // Qt's source texts are English, so other languages need no catalogue once the old ones are
    // out.
    if (language != 0 && language != 1) return true;
    const QString locale = language == 1 ? QStringLiteral("zh_TW") : QStringLiteral("zh_CN");
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    // "qt" gathers the modules' catalogues; "qtbase" alone where it is missing.
    for (const char* catalogue : {"qt", "qtbase"}) {
        auto* t = new QTranslator(QCoreApplication::instance());
        if (!t->load(QLatin1String(catalogue) + u'_' + locale, folder)) {
            delete t;
            continue;
        }
        QCoreApplication::installTranslator(t);
        installed() << t;
        return true;
    }
    return false;
}

QString StandardButtonText(int language, QDialogButtonBox::StandardButton button) {
    for (const ButtonText& b : kButtonTexts)
        if (b.button == button) return LoadFormResourceStr(language, QStringLiteral("HOST"), b.text);
    return {};
}

void CaptionStandardButtons(QDialogButtonBox& box, int language) {
    for (QAbstractButton* b : box.buttons()) {
        const QString text = StandardButtonText(language, box.standardButton(b));
        // A button without a table entry keeps the caption it has.
        if (!text.isEmpty()) b->setText(text);
    }
}

void CaptionStandardButtons(QMessageBox& box, int language) {
    for (QAbstractButton* b : box.buttons()) {
        // The cast holds because Qt gives buttons of the same name the same value in both enums.
        const auto which = QDialogButtonBox::StandardButton(int(box.standardButton(b)));
        const QString text = StandardButtonText(language, which);
        if (!text.isEmpty()) b->setText(text);
    }
}

}  // namespace qen
