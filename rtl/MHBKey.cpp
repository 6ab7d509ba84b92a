#include "MHBKey.h"

#include "Database.h"
#include "Language.h"
#include "Prompt.h"
#include "SqlDataSets.h"

namespace qen {

bool MHBKey::click(int button) {
    try {
        if (onClick) onClick(*this, button);
        return true;
    } catch (const EAbort&) {
        return false;
    }
}

bool MHBKey::runGuarded(int button, const std::function<void()>& body) {
    if (!head) throw DataSetError(QStringLiteral("The tool bar has no head dataset"));
    const DataSet::EditSnapshot before = head->snapshot();
    try {
        Transaction tx(head->database());
        if (onClick) onClick(*this, button);
        body();
        tx.commit();
        return true;
    } catch (const EAbort&) {
    } catch (const DbError& e) {
        MessageDlg(e.userText(), MsgDlgType::Error, mbOK);
    } catch (const DataSetError& e) {
        MessageDlg(QString::fromUtf8(e.what()), MsgDlgType::Error, mbOK);
    }
    // The transaction is rolled back: bring the head back to the record being edited.
    head->restore(before);
    if (afterRollback) afterRollback(*this);
    return false;
}

bool MHBKey::save() {
    if (!head || !head->isEditing()) return false;
    const bool inserting = head->state() == DataSetState::Insert;
    if (!hasRight(inserting ? 1 : 2)) {
        MessageDlg(LoadFormResourceStr(QStringLiteral("QEN"), inserting ? 11 : 12), MsgDlgType::Warning, mbOK);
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
        MessageDlg(LoadFormResourceStr(QStringLiteral("QEN"), 13), MsgDlgType::Warning, mbOK);
        return false;
    }
    QVariantList keys;
    for (const QString& k : head->keyFields()) keys << head->value(k);
    const bool ok = runGuarded(Delete, [&] {
        if (tableDelete) tableDelete(*this);
        head->remove();
        if (afterDelete) afterDelete(*this);
    });
    if (!ok && !keys.isEmpty()) {
        // The rolled-back delete left the bill in the database: show it again.
        if (!head->keyRecordOnly) head->refresh();
        head->findKey(keys);
    }
    if (ok) emit deleted();
    return ok;
}

}  // namespace qen
