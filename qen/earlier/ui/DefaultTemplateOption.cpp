/*
 * Adds an option for a default voucher template to a bill window's property window and applies the
 * chosen code during the window's record check. The constructor registers the option and chains
 * itself into two callbacks of the property window: one sets up the lookup on the option's editor,
 * the other refreshes value_. The record check hooks read value_ when the check runs, so a changed
 * option takes effect at the next check without hooking again.
 */
#include "earlier/ui/DefaultTemplateOption.h"

#include <QAction>
#include <QLineEdit>
#include <QStyle>
#include <QTimer>

#include "CompanyContext.h"
#include "Edition.h"
#include "Language.h"
#include "MHBKey.h"
#include "MPropertyWindow.h"
#include "MQueryWindow.h"
#include "SqlDataSets.h"
#include "common/LineTable.h"
#include "earlier/DefaultVoucherTemplate.h"

namespace qen::earlier {

DefaultTemplateOption* DefaultTemplateOption::add(CompanyContext& ctx, MPropertyWindow& props, const QString& bilId) {
    if (!IsEarlierEdition()) return nullptr;
    // The property window is the QObject parent and deletes the option with itself.
    return new DefaultTemplateOption(ctx, props, bilId);
}

DefaultTemplateOption::DefaultTemplateOption(CompanyContext& ctx, MPropertyWindow& props, const QString& bilId)
    : QObject(&props), ctx_(ctx), props_(props), bilId_(bilId) {
    setObjectName(QString::fromLatin1(kDefaultTemplateOption));
    props.addTextOption(QString::fromLatin1(kDefaultTemplateOption), LoadFormResourceStr(ctx, QStringLiteral("EARLIER"), 10001));
    value_ = props.option(QString::fromLatin1(kDefaultTemplateOption)).trimmed();
    // A callback set earlier is kept and runs first, so it goes on working beside this one.
    auto loadedBefore = props.onPropertyLoaded;
    props.onPropertyLoaded = [this, loadedBefore](const QString& name, QWidget* editor) {
        if (loadedBefore) loadedBefore(name, editor);
        loaded(name, editor);
    };
    auto setBefore = props.onSetProperty;
    // Here value_ is refreshed before the earlier callback runs, which can therefore read the new
    // code through value().
    props.onSetProperty = [this, setBefore] {
        value_ = props_.option(QString::fromLatin1(kDefaultTemplateOption)).trimmed();
        if (setBefore) setBefore();
    };
}

void DefaultTemplateOption::loaded(const QString& name, QWidget* editor) {
    auto* edit = qobject_cast<QLineEdit*>(editor);
    if (!edit || name != QLatin1String(kDefaultTemplateOption)) return;
    // The lookup of the bill kind's templates, on its button, F9 or a double click.
    auto* lookup = new MQueryWindow(ctx_, ctx_.orvDataName(), QStringLiteral("MF_VHID"), QStringLiteral("VOH_ID"),
                                    QStringLiteral("NAME"), edit);
    lookup->condition = Sql(QStringLiteral("BIL_ID = ?"), {bilId_});
    lookup->caption = LoadFormResourceStr(ctx_, QStringLiteral("EARLIER"), 10002);
    lookup->attachTo(edit);
    QAction* button = edit->addAction(edit->style()->standardIcon(QStyle::SP_FileDialogContentsView), QLineEdit::TrailingPosition);
    button->setObjectName(QStringLiteral("SelVohIDButton"));
    connect(button, &QAction::triggered, edit, [lookup, edit] {
        if (const auto chosen = lookup->choose(edit->text().trimmed())) edit->setText(*chosen);
    });
    // A code the bill kind does not have keeps the clerk in the editor with what was typed.
    connect(edit, &QLineEdit::editingFinished, edit, [this, edit] {
        // An empty code passes unchecked, as it stands for no default template.
        const QString code = edit->text().trimmed();
        // Once the focus has moved on, it comes back.
        if (!code.isEmpty() && !TemplateExists(ctx_, bilId_, code))
            QTimer::singleShot(0, edit, [edit] { edit->setFocus(Qt::OtherFocusReason); });
    });
}

void DefaultTemplateOption::hookRecordCheck(MHBKey& key, std::function<bool()> skip) {
    // The window's own check runs after the template is applied and so sees the result. The hook
    // holds a pointer to this object, which must live as long as key can run the check.
    auto own = key.recCheck;
    key.recCheck = [this, own, skip](MHBKey& k) {
        if (k.head) ApplyDefaultTemplate(*k.head, value_, skip && skip());
        if (own) own(k);
    };
}

}  // namespace qen::earlier

namespace qen::earlier {

void DefaultTemplateOption::hookRecordCheckOnLines(MHBKey& key, LineTable& lines) {
    auto own = key.recCheck;
    // The lines are captured by reference and have to outlive the hook.
    key.recCheck = [this, own, &lines](MHBKey& k) {
        ApplyDefaultTemplateToLines(lines, value_);
        if (own) own(k);
    };
}

}  // namespace qen::earlier
