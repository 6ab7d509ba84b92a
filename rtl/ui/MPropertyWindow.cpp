/*
 * Keeps one form's options for a user and company in USR_OPT and edits them in a dialog built from
 * their declarations. options_ holds what is declared, with defaults, and stored_ mirrors the rows
 * of the table; option() looks in stored_ first. Writes go to the database before stored_, and
 * execute() saves all accepted values in one transaction.
 */
#include "MPropertyWindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QVBoxLayout>

#include "ChineseConv.h"
#include "CompanyContext.h"
#include "Edits.h"
#include "Language.h"

namespace qen {

namespace {
QString boolText(bool v) { return v ? QStringLiteral("True") : QStringLiteral("False"); }
}  // namespace

MPropertyWindow::MPropertyWindow(CompanyContext& ctx, const QString& formName, QObject* parent)
    : QObject(parent), ctx_(ctx), formName_(formName), compNo_(ctx.record.CompNo), user_(ctx.record.UserName) {
    // Company, user and form name select the rows, so they are set before this first read.
    reload();
}

void MPropertyWindow::addOption(const PropertyOption& option) {
    for (auto& o : options_)
        if (o.name == option.name) {
            // A name declared again replaces the earlier declaration and keeps its place in the
            // dialog.
            o = option;
            return;
        }
    options_ << option;
}

void MPropertyWindow::addBoolOption(const QString& name, const QString& caption, bool defaultValue) {
    addOption({.name = name, .caption = caption, .kind = PropertyKind::Boolean, .defaultValue = boolText(defaultValue), .items = {}});
}

void MPropertyWindow::addTextOption(const QString& name, const QString& caption, const QString& defaultValue) {
    addOption({.name = name, .caption = caption, .kind = PropertyKind::Text, .defaultValue = defaultValue, .items = {}});
}

QString MPropertyWindow::option(const QString& name) const {
    const auto it = stored_.constFind(name);
    // A stored value wins even when it is empty. The default serves only names without a row, and
    // an undeclared name without a row gives an empty string.
    if (it != stored_.constEnd()) return *it;
    for (const auto& o : options_)
        if (o.name == name) return o.defaultValue;
    return {};
}

bool MPropertyWindow::boolOption(const QString& name) const {
    // Case and surrounding spaces do not matter, but any other text, such as "1" or an empty
    // string, reads as false.
    return option(name).trimmed().compare(QLatin1String("True"), Qt::CaseInsensitive) == 0;
}

void MPropertyWindow::reload() {
    // Cleared first, so an option whose row has gone falls back to its default.
    stored_.clear();
    QSqlQuery q = Database::exec(
        ctx_.system(), Sql("SELECT OPT_NAME, OPT_VALUE FROM USR_OPT WHERE COMPNO = ? AND USR = ? AND FORM_NAME = ?",
                           {compNo_, user_, formName_}));
    while (q.next()) stored_.insert(q.value(0).toString(), q.value(1).toString());
}

void MPropertyWindow::store(const QString& name, const QString& value) {
    // The first write inserts and later ones replace the value, which needs a unique key over the
    // four conflict columns. stored_ is left to the callers.
    Database::exec(ctx_.system(),
                   Sql("INSERT INTO USR_OPT (COMPNO, USR, FORM_NAME, OPT_NAME, OPT_VALUE) VALUES (?, ?, ?, ?, ?) "
                       "ON CONFLICT (COMPNO, USR, FORM_NAME, OPT_NAME) DO UPDATE SET OPT_VALUE = excluded.OPT_VALUE",
                       {compNo_, user_, formName_, name, value}));
}

void MPropertyWindow::setOption(const QString& name, const QString& value) {
    store(name, value);
    stored_.insert(name, value);
}

void MPropertyWindow::setBoolOption(const QString& name, bool value) { setOption(name, boolText(value)); }

bool MPropertyWindow::execute(QWidget* parent) {
    QDialog dlg(parent);
    setKitKind(&dlg, "MPropertyWindow");
    dlg.setObjectName(formName_ + QStringLiteral("_Properties"));
    dlg.setWindowTitle(InterfaceText(ctx_, caption));
    auto* form = new QFormLayout;
    // Each editor gives back the value it shows.
    QVector<std::function<QString()>> readers;
    // Works on a copy, so the translated caption and items do not replace the declared ones in
    // options_.
    for (auto o : options_) {
        QWidget* editor = nullptr;
        const QString value = option(o.name);
        o.caption = InterfaceText(ctx_, o.caption);
        for (QString& item : o.items) item = InterfaceText(ctx_, item);
        switch (o.kind) {
        case PropertyKind::Boolean: {
            auto* box = new QCheckBox(o.caption, &dlg);
            box->setChecked(value.trimmed().compare(QLatin1String("True"), Qt::CaseInsensitive) == 0);
            form->addRow(box);
            readers << [box] { return boolText(box->isChecked()); };
            editor = box;
            break;
        }
        case PropertyKind::Text: {
            auto* edit = new QLineEdit(value, &dlg);
            form->addRow(o.caption, edit);
            readers << [edit] { return edit->text(); };
            editor = edit;
            break;
        }
        case PropertyKind::Choice: {
            auto* combo = new QComboBox(&dlg);
            combo->addItems(o.items);
            bool ok = false;
            const int index = value.trimmed().toInt(&ok);
            // A choice is stored as its index, which does not depend on the language. With three
            // items "1" selects the second, while "3", "-1" or "abc" selects none.
            combo->setCurrentIndex(ok && index >= 0 && index < o.items.size() ? index : -1);
            form->addRow(o.caption, combo);
            // No selection is saved as an empty string, which is no number and so shows as no
            // selection again.
            readers << [combo] { return combo->currentIndex() < 0 ? QString() : QString::number(combo->currentIndex()); };
            editor = combo;
            break;
        }
        }
        editor->setObjectName(o.name);
        // Called once the editor has its value, name and row, so the handler can adjust it before
        // the dialog appears.
        if (onPropertyLoaded) onPropertyLoaded(o.name, editor);
    }
    auto* buttons = new QDialogButtonBox(&dlg);
    buttons->addButton(LoadFormResourceStr(ctx_, QStringLiteral("COMMON"), 10002), QDialogButtonBox::AcceptRole);
    buttons->addButton(LoadFormResourceStr(ctx_, QStringLiteral("COMMON"), 10003), QDialogButtonBox::RejectRole);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dlg, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
    auto* layout = new QVBoxLayout(&dlg);
    layout->addLayout(form);
    layout->addWidget(buttons);

    if (dlg.exec() != QDialog::Accepted) return false;
    // New values wait here until the commit; if a write throws, stored_ still matches the table.
    QHash<QString, QString> values;
    {
        Transaction tx(ctx_.system());
        for (int i = 0; i < options_.size(); ++i) {
            // Each option added one reader in the same order, so index i fits both lists; options_
            // must not change while the dialog is open.
            const QString v = readers[i]();
            // A value without a row is written even when it equals the default, which fixes it
            // against later changes of that default. A stored value is written only when it
            // differs.
            if (!isStored(options_[i].name) || option(options_[i].name) != v) store(options_[i].name, v);
            values.insert(options_[i].name, v);
        }
        tx.commit();
    }
    for (auto it = values.cbegin(); it != values.cend(); ++it) stored_.insert(it.key(), it.value());
    // Called after stored_ is updated, so option() already gives the new values to the handler.
    if (onSetProperty) onSetProperty();
    return true;
}

}  // namespace qen
