/*
 * Gives a ledger window two pickers, one for bill kinds and one for bill numbers. install()
 * registers the handler of the kinds button and puts an event filter on the range edits; the
 * filter turns F9 or a double click into the bill-number lookup as long as byBillNumber_ says so.
 * The kinds reach the condition of that lookup through kinds_, which is asked anew at each
 * opening.
 */
#include "earlier/ui/LedgerLookups.h"

#include <QKeyEvent>
#include <QLineEdit>

#include "Edition.h"
#include "FunctionButtonsBar.h"
#include "Language.h"
#include "MQueryWindow.h"
#include "earlier/LedgerOptions.h"

namespace qen::earlier {

LedgerLookups::LedgerLookups(CompanyContext& ctx, FunctionButtonsBar& bar, QWidget* window, bool receivable)
    : QObject(window), ctx_(ctx), bar_(bar), receivable_(receivable) {
    bills_ = new MQueryWindow(ctx, ctx.orvDataName(), QStringLiteral("MF_ARP"), QStringLiteral("BIL_NO"), QStringLiteral("BIL_DD"), window);
    bills_->setObjectName(QStringLiteral("Bil_No_Win"));
    bills_->caption = LoadFormResourceStr(ctx, QStringLiteral("EARLIER"), 10052);
    bills_->columnCaptions = {LoadFormResourceStr(ctx, QStringLiteral("EARLIER"), 10053),
                              LoadFormResourceStr(ctx, QStringLiteral("EARLIER"), 10054)};
}

LedgerLookups* LedgerLookups::install(CompanyContext& ctx, FunctionButtonsBar& bar, QWidget* window, bool receivable,
                                      const QList<QLineEdit*>& rangeEdits, std::function<bool()> byBillNumber,
                                      std::function<QString()> kinds) {
    if (!IsEarlierEdition()) return nullptr;
    auto* l = new LedgerLookups(ctx, bar, window, receivable);
    l->byBillNumber_ = std::move(byBillNumber);
    l->kinds_ = std::move(kinds);
    bar.dialogButtons.insert(QString::fromLatin1(kBillKindsButton), [l](DialogControl& c) {
        if (l->bar_.frame().running()) return;
        // The picker works on a copy, so the dialog's text changes only when it reports a choice.
        QString codes = c.text;
        if (PickBillKinds(l->ctx_, l->receivable_, codes)) c.text = codes;
    });
    // (Installed after the window's party lookup, so these edits ask here first.)
    for (QLineEdit* e : rangeEdits) {
        l->edits_ << e;
        e->installEventFilter(l);
    }
    return l;
}

MQueryWindow* LedgerLookups::billNumberWindow() const { return bills_; }

bool LedgerLookups::eventFilter(QObject* o, QEvent* e) {
    auto* edit = qobject_cast<QLineEdit*>(o);
    const bool f9 = e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_F9;
    // byBillNumber_ is asked last, so it is called only for a matching event on a range edit.
    if (edit && edits_.contains(edit) && (f9 || e->type() == QEvent::MouseButtonDblClick) && byBillNumber_()) {
        if (bills_ && !bar_.frame().running()) {
            bills_->condition = BillNumberLookupCondition(receivable_, kinds_());
            if (const auto chosen = bills_->choose()) edit->setText(*chosen);
        }
        // The event is consumed even when the lookup stays shut or nothing is chosen, so filters
        // installed earlier on the edit do not see it.
        return true;
    }
    return QObject::eventFilter(o, e);
}

}  // namespace qen::earlier
