/*
 * Wraps a bill's save and delete so that they take effect as a whole or not at all. Both first
 * check that there is something to act on and that the user has the right, then pass their steps
 * to runGuarded, which runs them in a UserOperation on the head's database. The signals go out
 * after that operation has reported success, so listeners hear nothing of a bill that was rolled
 * back.
 */
#include "MHBKey.h"

#include "AccessRights.h"
#include "CompanyContext.h"
#include "Database.h"
#include "Language.h"
#include "Operation.h"
#include "Prompt.h"
#include "SqlDataSets.h"

namespace qen {

// The mask can take a right away but not grant one, and letters past its end stay as they are:
// rights "YYYNYY" with mask "YYN" give "YYNNYY".
QString MHBKey::rights() const {
    QString r = ProgramRightsOf(context, programCode);
    for (int i = 0; i < r.size() && i < rightsMask.size(); ++i)
        if (rightsMask[i] == u'N') r[i] = u'N';
    return r;
}

bool MHBKey::hasRight(int index) const {
    const QString r = rights();
    return index < r.size() && r[index] == u'Y';
}

namespace {
QString text(const CompanyContext* ctx, int number) {
    return ctx ? LoadFormResourceStr(*ctx, QStringLiteral("QEN"), number) : LoadFormResourceStr(QStringLiteral("QEN"), number);
}
}  // namespace

bool MHBKey::click(int button) {
    UserOperation op(head ? head->database() : QSqlDatabase());
    op.context = context;
    op.transaction = false;
    return op.run([&] {
        if (onClick) onClick(*this, button);
    });
}

bool MHBKey::runGuarded(int button, const std::function<void()>& body) {
    if (!head) throw DataSetError(QStringLiteral("The tool bar has no head dataset"));
    UserOperation op(head->database());
    op.context = context;
    op.datasets = {head};
    op.afterRollback = [this] {
        if (afterRollback) afterRollback(*this);
    };
    return op.run([&] {
        if (onClick) onClick(*this, button);
        body();
    });
}

bool MHBKey::save() {
    if (!head || !head->isEditing()) return false;
    const bool inserting = head->state() == DataSetState::Insert;
    // A new bill needs letter 1 (append), an existing one letter 2 (update).
    if (!hasRight(inserting ? 1 : 2)) {
        MessageDlg(text(context, inserting ? 11 : 12), MsgDlgType::Warning, mbOK);
        return false;
    }
    const bool ok = runGuarded(Save, [&] {
        if (recCheck) recCheck(*this);
        if (gridTableCheck) gridTableCheck(*this);
        head->post();
        if (afterPost) afterPost(*this);
        if (gridDataFlush) gridDataFlush(*this);
    });
    if (ok) emit saved();
    return ok;
}

bool MHBKey::remove() {
    if (!head || head->isEmpty()) return false;
    if (!hasRight(4)) {
        MessageDlg(text(context, 13), MsgDlgType::Warning, mbOK);
        return false;
    }
    // The key values are copied first, since the head no longer stands on this row once it is
    // removed.
    QVariantList keys;
    for (const QString& k : head->keyFields()) keys << head->value(k);
    const bool ok = runGuarded(Delete, [&] {
        if (tableDelete) tableDelete(*this);
        head->remove();
        if (afterDelete) afterDelete(*this);
    });
    if (!ok && !keys.isEmpty()) {
        // The rolled-back delete left the bill in the database: show it again.
        try {
            // Reading again comes before the search, so that findKey can meet the restored row.
            if (!head->keyRecordOnly) head->refresh();
            head->findKey(keys);
        } catch (...) {
            MessageDlg(ExceptionText(std::current_exception(), context ? context->language() : -1), MsgDlgType::Error, mbOK);
        }
    }
    if (ok) emit deleted();
    return ok;
}

}  // namespace qen
