/*
 * Runs the entry of one side's notes: it shows and moves between them, checks fields as they are
 * left, and saves or deletes the head in MF_CHK with its history in TF_CHK. The save and delete
 * steps are hooks hung on the key object. A click locks the stored note and refreshes loaded_, the
 * checks fill the head and the first history row, and the flush writes history, balances and
 * vouchers. The steps hand results on through members such as storedBbNo_, inserting_ and
 * approvedOnPost_, so their order matters. Most display rules derive from loaded_, which must be
 * filled before afterShown runs.
 */
#include "notes/NoteEntry.h"

#include "Calendar.h"
#include "ChineseConv.h"
#include "Database.h"
#include "Language.h"
#include "Operation.h"
#include "Prompt.h"
#include "WindowMessages.h"
#include "common/QueryUtils.h"
#include "common/SharedTables.h"
#include "common/Approval.h"
#include "common/BillChecks.h"
#include "common/BillNumbering.h"
#include "common/CurrencyDialog.h"
#include "common/Formats.h"
#include "common/Lookups.h"
#include "notes/NoteCodes.h"
#include "posting/ArpBalances.h"
#include "posting/BankBook.h"
#include "posting/PostingRows.h"
#include "posting/Takes.h"

namespace qen {

namespace {
const QString F(const char* s) { return QLatin1String(s); }

// An invalid date becomes a null value, so the field or parameter is stored as NULL; a valid one
// gets midnight as its time.
QVariant at(const QDate& d) { return d.isValid() ? QVariant(QDateTime(d, QTime(0, 0))) : QVariant(); }

// What a note that may no longer be changed keeps (its remark, bank, kind and expected cash
// date stay free).
const char* kKeptFields[] = {"CHK_NO", "RCV_DD", "END_DD", "CUS_NO", "DEP",     "SAL_NO",  "BACC_NO", "CUR_ID",
                             "EXC_RTO", "AMT",   "AMTN",   "CASH_ID", "OPN_ID", "INT_STS", "CHK_STS"};

// The same value of a field of the head, as the dataset holds it and as it was shown.
bool sameValue(const DataSet& d, const QString& field, const QVariant& shown) {
    // The field's type decides the comparison: amounts as decimals, dates without their time, the
    // rest as trimmed text. Otherwise a mere difference of format would count as a change of a
    // locked note. The field must exist in the head.
    const FieldDef& f = d.fieldDefs()[d.fieldIndex(field)];
    const QVariant now = d.value(field);
    if (f.type == FieldType::Decimal) return Decimal::fromVariant(now) == Decimal::fromVariant(shown);
    if (f.type == FieldType::DateTime) return now.toDateTime().date() == shown.toDateTime().date();
    return now.toString().trimmed() == shown.toString().trimmed();
}
}  // namespace

NoteEntry::NoteEntry(CompanyContext& c, TQENOUTDATA& d, const QString& side, QObject* parent)
    : QObject(parent), ctx(c), data(d), chkId(side), textSet(NoteTextSet(side)) {
    // Registers this entry with the data module under its side; the destructor takes it out again.
    data.entry(chkId) = this;
    key.head = &head();
    key.context = &ctx;
    key.programCode = receivable() ? F("UCA") : F("UCB");
    key.onClick = [this](MHBKey&, int button) {
        if (button == MHBKey::Save) {
            // Taken before the save changes anything, so that afterRollback can put the head back.
            // The flags are reset because they may still hold the outcome of an earlier save.
            saveStart_ = head().snapshot();
            approvedOnPost_ = false;
            numberTaken_ = false;
            vouchersMade_ = false;
            historyStart_ = history().isEmpty() ? QVariantList() : history().currentValues();
        }
        // The lock comes before the delete guard, since it refreshes loaded_ from the stored row
        // and the guard decides by those values.
        if (button == MHBKey::Save || button == MHBKey::Delete) lockStoredNote(button == MHBKey::Save);
        if (button == MHBKey::Delete) deleteGuard();
    };
    key.recCheck = [this](MHBKey&) { recordCheck(); };
    key.gridTableCheck = [this](MHBKey&) { gridTableCheck(); };
    key.gridDataFlush = [this](MHBKey&) { dataFlush(); };
    key.tableDelete = [this](MHBKey&) { tableDelete(); };
    key.afterRollback = [this](MHBKey&) {
        MMemTable& h = history();
        if (h.isEditing()) h.cancel();
        // The head had already left the insert state when the save failed, but the rollback
        // removed its row. Restoring the snapshot makes it a new note again; otherwise the next
        // save would try to update a row that does not exist.
        if (saveStart_.state == DataSetState::Insert && head().state() != DataSetState::Insert) {
            if (head().isEditing()) head().cancel();
            head().restore(saveStart_);
        } else if (approvedOnPost_ && head().state() == DataSetState::Insert) {
            head().restore(saveStart_);  // without the approval stamp of the failed post
        }
        // The grid's first row as it was before the save.
        if (!historyStart_.isEmpty() && !h.isEmpty()) {
            h.first();
            h.edit();
            for (int i = 0; i < historyStart_.size(); ++i) h.setValue(i, historyStart_.at(i));
            h.post();
        }
        if (numberTaken_) {
            numberTaken_ = false;
            MessageDlg(LoadFormResourceStr(ctx, textSet, 15005), MsgDlgType::Error, mbOK);
        }
    };
    // Two desks typing the same new number: the second is told, nothing is written (the key in
    // use is found without a failed statement).
    head().postRetriesDuplicatesOnly = true;
    head().onPostError = [this](DataSet& ds, const DbError& e, DataAction& action) {
        // Handles just a duplicate key on insert. Any other error keeps the action it came with.
        if (ds.state() != DataSetState::Insert || !dynamic_cast<const DuplicateKeyError*>(&e)) return;
        // Told after the rollback: no dialog waits while the transaction holds its locks.
        lastTag_ = 15005;
        lastTagField_ = F("CHK_NO");
        numberTaken_ = true;
        action = DataAction::Abort;
    };
    connect(&key, &MHBKey::saved, this, [this] { saved(); });
    connect(&key, &MHBKey::deleted, this, [this] { deleted(); });
}

NoteEntry::~NoteEntry() {
    // Another entry of the same side may have registered since, and its registration must stay.
    if (data.entry(chkId) == this) data.entry(chkId) = nullptr;
    // The handler captures this object, so it must not remain on the head after the entry is gone.
    head().onPostError = nullptr;
}

// ---------------------------------------------------------------- lists

int NoteEntry::kindIndex() const {
    const MSQLTable& h = data.head(chkId);
    const QString k = h.isEmpty() ? QString() : h.asString(F("CHK_KND")).trimmed();
    // The first character is the code: "3" gives 3. An empty kind, or one outside 0 to 6 such as
    // "9", counts as 0.
    const int i = k.isEmpty() ? 0 : k.at(0).unicode() - u'0';
    return i >= 0 && i <= 6 ? i : 0;
}

QStringList NoteEntry::statusTexts() { return NoteInitialStatusTexts(ctx, chkId, opening_); }

QString NoteEntry::statusOfIndex() const {
    const QStringList s = NoteInitialStatuses(chkId, opening_);
    // The index has a meaning only together with side and opening_: index 1 is "7" for a regular
    // note, "1" for an opening receivable and "4" for an opening payable one. An index beyond the
    // list gives the first status.
    return s.value(statusIndex_, s.first());
}

QString NoteEntry::statusLabel() {
    MSQLTable& h = head();
    // A stored note shows its status; a new one the chosen initial status.
    if (loaded_.exists && !h.isEmpty()) {
        const QString sts = h.asString(F("CHK_STS")).trimmed();
        const QString name = NoteStatusName(ctx, chkId, sts);
        if (!name.isEmpty()) return name;
    }
    // The list texts begin with a two-character prefix; the label skips it and takes at most four
    // characters.
    return statusTexts().value(statusIndex_).mid(2, 4);
}

void NoteEntry::editHead() {
    if (!head().isEmpty() && !head().isEditing()) head().edit();
}

// Writes one field of the first history row, the one the note was entered with, and posts it at
// once. It does nothing on an empty history and otherwise leaves the cursor on the first row.
void NoteEntry::setRow1(const QString& field, const QVariant& value) {
    MMemTable& h = history();
    if (h.isEmpty()) return;
    h.first();
    h.edit();
    h.setValue(field, value);
    h.post();
}

// Puts the chosen status and the current user into the first history row. The head's INT_STS and
// CHK_STS follow later, in recordCheck.
void NoteEntry::applyStatus() {
    setRow1(F("TRS_MAN"), ctx.record.UserName);
    setRow1(F("CHK_STS"), statusOfIndex());
}

void NoteEntry::setOpening(bool opening) {
    editHead();
    opening_ = opening;
    const bool cash = head().asString(F("CASH_ID")).trimmed() == u"T";
    // A regular cash note belongs to index 1, status "7"; all others start at index 0. For an
    // opening note chooseStatus then clears the cash mark, as opening notes cannot be cash.
    statusIndex_ = !opening && cash ? 1 : 0;
    chooseStatus(statusIndex_);
}

bool NoteEntry::chooseStatus(int index) {
    editHead();
    const bool cash = head().asString(F("CASH_ID")).trimmed() == u"T";
    // In a regular note the second status is for cash notes. Without the cash mark the choice
    // falls back to index 0, the row is rewritten to match, and the user is told.
    if (!opening_ && index == 1 && !cash) {
        statusIndex_ = 0;
        applyStatus();
        lastTag_ = receivable() ? 18009 : 15014;
        MessageDlg(LoadFormResourceStr(ctx, textSet, lastTag_), MsgDlgType::Information, mbOK);
        return false;
    }
    // Keeps the index inside the list, which has three entries for an opening receivable note and
    // two otherwise; -1 becomes 0.
    statusIndex_ = qBound(0, index, int(NoteInitialStatuses(chkId, opening_).size()) - 1);
    // Cash goes only with the second status of a regular note, and recordCheck refuses other
    // pairings, so the mark is dropped here.
    if (cash && (opening_ || statusIndex_ == 0)) head().setValue(F("CASH_ID"), F("F"));
    applyStatus();
    return true;
}

// Changes the mark alone and leaves the status where it is. A cash note still on index 0 is
// refused by recordCheck until chooseStatus(1) is called.
void NoteEntry::setCash(bool cash) {
    editHead();
    head().setValue(F("CASH_ID"), cash ? F("T") : F("F"));
}

void NoteEntry::chooseKind(int index) {
    editHead();
    // Stored as one digit, which kindIndex reads back.
    head().setValue(F("CHK_KND"), QString::number(qBound(0, index, 6)));
}

// ---------------------------------------------------------------- moving between notes

bool NoteEntry::newNote() {
    // Loading with an empty number clears the note shown before; loaded_ is reset with it, so that
    // later steps treat the note as not yet stored.
    data.loadNote(chkId, {});
    loaded_ = Loaded{};
    MSQLTable& h = head();
    h.append();
    h.setValue(F("CHK_KND"), F("0"));
    MMemTable& t = history();
    t.append();
    t.setValue(F("CHK_ID"), chkId);
    // Item 1 is the entry row. setRow1, lockStoredNote and writeHistory treat it apart from the
    // later rows.
    t.setValue(F("ITM"), 1);
    t.setValue(F("TRS_DD"), h.value(F("TRS_DD")));
    t.post();
    opening_ = false;
    statusIndex_ = 0;
    // Must follow the append of the history row, because setRow1 writes nothing while the history
    // is empty.
    applyStatus();
    rcvDateChanged = false;
    afterShown();
    return true;
}

bool NoteEntry::showNote(const QString& chkNo) {
    // An unknown number ends here, before opening_, statusIndex_ and loaded_ are touched.
    if (!data.loadNote(chkId, chkNo)) return false;
    MSQLTable& h = head();
    // The mark reads the other way round from what one may expect: "F" is an opening note, "T" a
    // regular one, as recordCheck writes it.
    opening_ = h.asString(F("OPN_ID")).trimmed() == u"F";
    // Finds the list position of the initial status: "2" of an opening receivable note gives 2,
    // "7" of a regular one gives 1. A status not on the list gives -1, which is raised to 0.
    statusIndex_ = std::max(0, int(NoteInitialStatuses(chkId, opening_).indexOf(h.asString(F("INT_STS")).trimmed())));
    rememberLoaded();
    rcvDateChanged = false;
    afterShown();
    return true;
}

bool NoteEntry::move(int button) {
    const QString current = head().isEmpty() ? QString() : head().asString(F("CHK_NO")).trimmed();
    // The search for a neighbour stays within this side. An empty result means there is none in
    // that direction, and the shown note remains.
    const QString no = NeighbourBillNo(ctx, Sql(QStringLiteral("SELECT CHK_NO FROM MF_CHK WHERE CHK_ID = ?"), {chkId}),
                                       F("CHK_NO"), current, button);
    return !no.isEmpty() && showNote(no);
}

bool NoteEntry::cancelEdit() {
    // A stored note is loaded again, which drops what was typed; a note not yet stored starts
    // afresh.
    if (loaded_.exists) return showNote(loaded_.chkNo);
    return newNote();
}

bool NoteEntry::copyNote() {
    // Copies a stored note that is not being edited, so the values taken over are those last shown
    // from storage.
    if (head().isEmpty() || !loaded_.exists || head().isEditing()) return false;
    // Values, first row, opening mark and status index are all collected before newNote, which
    // empties the datasets and resets both members.
    const QVariantList values = head().currentValues();
    const QVariantList row1 = history().isEmpty() ? QVariantList() : (history().first(), history().currentValues());
    const bool opening = opening_;
    const int index = statusIndex_;
    newNote();
    MSQLTable& h = head();
    // Copied by position, which fits because source and target are the same dataset.
    for (int i = 0; i < values.size(); ++i) h.setValue(i, values.at(i));
    // The copy gets no number, no link to a bill and no approval; these belong to the original.
    for (const char* f : {"CHK_NO", "RPC_NO", "CHK_MAN", "CLS_DATE"}) h.setValue(F(f), QVariant());
    // Only the row the note is entered with: the changes of the original stay its own.
    MMemTable& t = history();
    t.first();
    t.edit();
    for (int i = 0; i < row1.size(); ++i) t.setValue(i, row1.at(i));
    // The row's voucher, bank entry and approval are the original's. Were BB_NO or VOH_NO kept,
    // two notes would point to one document.
    for (const char* f : {"CHK_NO", "VOH_ID", "VOH_NO", "PZ_NO", "CHK_MAN", "CLS_DATE", "BB_NO"}) t.setValue(F(f), QVariant());
    t.setValue(F("ITM"), 1);
    t.post();
    opening_ = opening;
    statusIndex_ = index;
    // Replaces the status and user copied with the row: the copy starts at its initial status
    // under the current user, even if the original has moved on.
    applyStatus();
    afterShown();
    return true;
}

void NoteEntry::rememberLoaded() {
    MSQLTable& h = head();
    loaded_.exists = true;
    loaded_.chkNo = h.asString(F("CHK_NO")).trimmed();
    rememberFrom([&](const char* f) { return h.value(F(f)); });
    // lockStoredNote compares this count with the stored one to notice a change added by another
    // desk.
    loaded_.historyRows = history().recordCount();
    lockedValues_.clear();
    // Kept in the order of kKeptFields, because recordCheck pairs the two by index.
    for (const char* f : kKeptFields) lockedValues_ << h.value(F(f));
}

// Takes a getter so that the shown head and the row read under lock fill the same fields. The
// number, the row count and lockedValues_ are not part of it.
void NoteEntry::rememberFrom(const std::function<QVariant(const char*)>& v) {
    const auto t = [&](const char* f) { return v(f).toString().trimmed(); };
    loaded_.cusNo = t("CUS_NO");
    loaded_.chkSts = t("CHK_STS");
    loaded_.intSts = t("INT_STS");
    loaded_.cashId = t("CASH_ID");
    loaded_.chkMan = t("CHK_MAN");
    loaded_.usr = t("USR");
    loaded_.rpcNo = t("RPC_NO");
    loaded_.rcvDd = v("RCV_DD").toDateTime().date();
    loaded_.trsDd = v("TRS_DD").toDateTime().date();
    loaded_.amtn = Decimal::fromVariant(v("AMTN"));
}

QString NoteEntry::entryBillId() {
    MSQLTable& h = head();
    // While the initial status can still be chosen, the choice counts and not the field, which
    // recordCheck sets only on saving. A regular payable note on index 1 gives "7" and so P2.
    const QString intSts = h.state() == DataSetState::Insert || statusListEnabled() ? statusOfIndex()
                                                                                    : h.asString(F("INT_STS")).trimmed();
    return NoteEntryBillId(chkId, intSts);
}

// Works out from loaded_ what may be changed in the note now shown. A new note has no locks. With
// noApprovalRecord the caller vouches that no record exists, and only the user's right is checked.
void NoteEntry::afterShown(bool noApprovalRecord) {
    locked_ = closedLock_ = approvalLock_ = kindFree_ = cashDateButton_ = false;
    afterClose_ = true;
    if (loaded_.exists) {
        const QDate close = ctx.record.CloseDate;
        // The closing date itself is closed: with the close on the 31st, a note dated the 31st is
        // locked and one dated the 1st after it is not.
        closedLock_ = close.isValid() && loaded_.trsDd.isValid() && loaded_.trsDd <= close;
        afterClose_ = !closedLock_;
        // A note with RPC_NO came from a bill and is locked here, unless the window was opened
        // from the voucher program.
        const bool registered = !fromVoucher && !loaded_.rpcNo.isEmpty();
        const QString bilId = NoteEntryBillId(chkId, loaded_.intSts);
        approvalLock_ = noApprovalRecord ? !CanActForUser(ctx, loaded_.usr, bilId)
                                         : IsApprovalFinished(ctx, loaded_.usr, loaded_.chkMan, bilId, 1, loaded_.chkNo) == 1;
        // Both statuses are written equal on entry, so a difference shows that a later operation
        // has moved the note on.
        locked_ = closedLock_ || registered || approvalLock_ || loaded_.intSts != loaded_.chkSts;
        cashDateButton_ = registered && !closedLock_;
        // A note from a bill is otherwise locked, yet its kind stays free while it is still in the
        // side's first status.
        kindFree_ = registered && loaded_.chkSts == (receivable() ? F("0") : F("D"));
    }
    // In the closed period nothing may be changed; a note under approval or another user's keeps
    // its free fields and is not deleted. A note that moved on or came from a bill is refused by
    // the delete with its own message.
    key.rightsMask = closedLock_ ? QStringLiteral("YYNYNY") : approvalLock_ ? QStringLiteral("YYYYNY") : QString();
    if (onNoteShown) onNoteShown();
}

// ---------------------------------------------------------------- field exits

bool NoteEntry::refuseField(int tag, const QString& field, const QString& onEntry) {
    // Puts back the value the field had on entry, NULL if it was empty. The false it returns is
    // passed on by the field exits as their own refusal.
    head().setValue(field, onEntry.isEmpty() ? QVariant() : QVariant(onEntry));
    lastTag_ = tag;
    lastTagField_ = field;
    MessageDlg(LoadFormResourceStr(ctx, textSet, tag), MsgDlgType::Information, mbOK);
    return false;
}

bool NoteEntry::leaveNumber(const QString& onEntry) {
    MSQLTable& h = head();
    const QString no = h.asString(F("CHK_NO")).trimmed();
    // Looks the number up only if it was changed, since a stored note would otherwise find itself
    // on every exit.
    if (!no.isEmpty() && no != onEntry.trimmed() &&
        !Database::firstRow(ctx.orvData(), Sql(QStringLiteral("SELECT 1 FROM MF_CHK WHERE CHK_ID = ? AND CHK_NO = ?"),
                                               {chkId, no}))
             .isEmpty()) {
        // Typing the number of a stored note shows that note.
        h.cancel();
        showNote(no);
        return false;
    }
    if (h.state() == DataSetState::Insert) {
        if (h.fieldByName(F("RCV_DD")).isNull()) h.setValue(F("RCV_DD"), at(QDate::currentDate()));
        applyStatus();
    }
    return true;
}

bool NoteEntry::leaveReceiptDate() {
    MSQLTable& h = head();
    if (!h.isEditing()) return true;
    // The number has to be entered before the date, so the focus goes back to it.
    if (h.asString(F("CHK_NO")).trimmed().isEmpty()) {
        lastTag_ = 15004;
        MessageDlg(LoadFormResourceStr(ctx, textSet, 15004), MsgDlgType::Information, mbOK);
        if (onFocusField) onFocusField(F("CHK_NO"));
        return false;
    }
    QDate date = h.asDateTime(F("RCV_DD")).date();
    if (!date.isValid()) {
        date = QDate::currentDate();
        h.setValue(F("RCV_DD"), at(date));
    }
    if (WarnDateBeforeClose(ctx, date)) return false;
    // The transaction date follows the receipt date only after that date was changed in the
    // window; merely passing through the field leaves TRS_DD alone. The first history row follows
    // while the initial status may still be chosen.
    if (rcvDateChanged) {
        h.setValue(F("TRS_DD"), at(date));
        if (statusListEnabled()) setRow1(F("TRS_DD"), at(date));
    }
    return true;
}

void NoteEntry::leaveDueDate() {
    MSQLTable& h = head();
    // A missing due date becomes the receipt date.
    if (h.isEditing() && h.fieldByName(F("END_DD")).isNull()) h.setValue(F("END_DD"), h.value(F("RCV_DD")));
}

bool NoteEntry::leaveCustomer(const QString& onEntry) {
    MSQLTable& h = head();
    const QString cus = h.asString(F("CUS_NO")).trimmed();
    // An unchanged customer is not looked up again, so a bank or currency corrected by hand is not
    // overwritten when the field is merely passed.
    if (cus.isEmpty() || cus == onEntry.trimmed()) return true;
    const QVariantList r = Database::firstRow(
        ctx.orvData(), Sql(QStringLiteral("SELECT OBJ_ID, BANK_NO, ID_CODE, CUR FROM CUST WHERE CUS_NO = ?"), {cus}));
    const QString obj = r.isEmpty() ? QString() : r.at(0).toString().trimmed();
    // OBJ_ID "3" fits both sides, "1" only receivable and "2" only payable notes. An unknown
    // customer gives an empty code and is refused too, so from here on the row exists.
    const bool fits = receivable() ? (obj == u"1" || obj == u"3") : (obj == u"2" || obj == u"3");
    if (!fits) return refuseField(18001, F("CUS_NO"), onEntry);
    if (CheckMasterExpired(ctx, receivable() ? 3 : 5, cus, h.asDateTime(F("RCV_DD")))) {
        h.setValue(F("CUS_NO"), onEntry.isEmpty() ? QVariant() : QVariant(onEntry));
        return false;
    }
    if (receivable()) {
        // The customer's bank and id code belong to a receivable note only; a payable note takes
        // its bank from the account in leaveAccount.
        h.setValue(F("BANK_NO"), r.at(1));
        h.setValue(F("ID_CODE"), r.at(2));
    }
    const QString cur = r.at(3).toString().trimmed();
    if (cur != h.asString(F("CUR_ID")).trimmed()) {
        // A currency missing from CUR_ID is not taken over: the field becomes NULL and the rate 1.
        // A known currency without a rate also gets 1.
        const bool known = !cur.isEmpty() &&
                           !Database::firstRow(ctx.orvData(), Sql(QStringLiteral("SELECT 1 FROM CUR_ID WHERE CUR_ID = ?"), {cur}))
                                .isEmpty();
        h.setValue(F("CUR_ID"), known ? QVariant(cur) : QVariant());
        const Decimal rate = known ? GetExchangeRateOrWarn(ctx, cur, receivable() ? F("R0") : F("P0"),
                                                           h.asDateTime(F("RCV_DD")).date())
                                         .value_or(Decimal(1))
                                   : Decimal(1);
        h.setValue(F("EXC_RTO"), rate.toVariant());
    }
    if (onCurrencyChanged) onCurrencyChanged();
    return true;
}

bool NoteEntry::leaveBank(const QString& onEntry) {
    MSQLTable& h = head();
    const QString bank = h.asString(F("BANK_NO")).trimmed();
    // Only receivable notes have a bank of their own to check.
    if (!receivable() || bank.isEmpty() || bank == onEntry.trimmed()) return true;
    if (Database::firstRow(ctx.orvData(), Sql(QStringLiteral("SELECT 1 FROM BANK WHERE BNK_NO = ?"), {bank})).isEmpty())
        return refuseField(18003, F("BANK_NO"), onEntry);
    return true;
}

void NoteEntry::enterDepartment() {
    MSQLTable& h = head();
    // Offers "0000" when the field is entered on a new note. gridTableCheck fills in the same
    // value if the department is still empty at saving.
    if (h.state() == DataSetState::Insert && h.asString(F("DEP")).trimmed().isEmpty()) h.setValue(F("DEP"), F("0000"));
}

bool NoteEntry::leaveDepartment(const QString& onEntry) {
    MSQLTable& h = head();
    const QString dep = h.asString(F("DEP")).trimmed();
    // An empty or unchanged department passes. One that is unknown or expired gets its earlier
    // value back.
    if (dep.isEmpty() || dep == onEntry.trimmed()) return true;
    if (Database::firstRow(ctx.orvData(), Sql(QStringLiteral("SELECT 1 FROM DEPT WHERE DEP = ?"), {dep})).isEmpty())
        return refuseField(18002, F("DEP"), onEntry);
    if (CheckMasterExpired(ctx, 6, dep, h.asDateTime(F("RCV_DD")))) {
        h.setValue(F("DEP"), onEntry.isEmpty() ? QVariant() : QVariant(onEntry));
        return false;
    }
    return true;
}

bool NoteEntry::leaveAccount(const QString& onEntry) {
    MSQLTable& h = head();
    const QString acc = h.asString(F("BACC_NO")).trimmed();
    if (acc.isEmpty() || acc == onEntry.trimmed()) return true;
    Sql sql(QStringLiteral("SELECT BNK_NO, CURID FROM BACC WHERE BACC_NO = ?"), {acc});
    // A payable note accepts only accounts of BACC_TYPE '1'; any other is refused as if it did not
    // exist.
    if (!receivable()) sql.add(QStringLiteral(" AND BACC_TYPE = '1'"));
    const QVariantList r = Database::firstRow(ctx.orvData(), sql);
    if (r.isEmpty()) return refuseField(18004, F("BACC_NO"), onEntry);
    if (CheckMasterExpired(ctx, 8, acc, h.asDateTime(F("RCV_DD")))) {
        h.setValue(F("BACC_NO"), onEntry.isEmpty() ? QVariant() : QVariant(onEntry));
        return false;
    }
    if (!receivable()) h.setValue(F("BANK_NO"), r.at(0));
    const QString cur = r.at(1).toString().trimmed();
    // A payable note takes the account's currency and rate each time the account changes. A
    // receivable note does so only when the currency differs, which keeps a rate typed by hand for
    // the same currency.
    if (!receivable() || cur != h.asString(F("CUR_ID")).trimmed()) {
        h.setValue(F("CUR_ID"), cur.isEmpty() ? QVariant() : QVariant(cur));
        const Decimal rate = cur.isEmpty() ? Decimal(1)
                                           : GetExchangeRateOrWarn(ctx, cur, receivable() ? F("R0") : F("P0"),
                                                                   h.asDateTime(F("RCV_DD")).date())
                                                 .value_or(Decimal(1));
        h.setValue(F("EXC_RTO"), rate.toVariant());
        if (onCurrencyChanged) onCurrencyChanged();
    }
    return true;
}

// Unlike the other exits this one neither restores the old value nor sets lastTag_; the caller
// gets false with the typed value still in the field.
bool NoteEntry::leaveSalesman() {
    MSQLTable& h = head();
    const QString sal = h.asString(F("SAL_NO")).trimmed();
    if (sal.isEmpty()) return true;
    if (Database::firstRow(ctx.orvData(), Sql(QStringLiteral("SELECT 1 FROM SALM WHERE SAL_NO = ?"), {sal})).isEmpty())
        return false;
    return !CheckMasterExpired(ctx, 4, sal, h.asDateTime(F("RCV_DD")));
}

bool NoteEntry::chooseCurrency() {
    MSQLTable& h = head();
    editHead();
    // False means no currency was chosen, and the window's amounts need no refresh. The bill id
    // tells the dialog which side's rate to take.
    if (!SelectBillCurrency(ctx, h, receivable() ? F("R0") : F("P0"), h.asDateTime(F("RCV_DD")).date())) return false;
    if (onCurrencyChanged) onCurrencyChanged();
    return true;
}

// ---------------------------------------------------------------- history grid

bool NoteEntry::templateEditable(int row) {
    MMemTable& t = history();
    MSQLTable& h = head();
    if (row < 0 || row >= t.recordCount() || h.isEmpty()) return false;
    // Opening notes and notes that came from a bill take no templates. opening_ is tested beside
    // the stored mark because recordCheck writes the mark only at saving.
    if (h.asString(F("OPN_ID")).trimmed() == u"F" || opening_ || !h.asString(F("RPC_NO")).trimmed().isEmpty()) return false;
    const QString sts = t.rowValue(row, t.fieldIndex(F("CHK_STS"))).toString().trimmed();
    const QString pz = t.rowValue(row, t.fieldIndex(F("PZ_NO"))).toString().trimmed();
    // Limits the choice to rows whose voucher is rebuilt; a template on any other row would have
    // no effect there.
    if (!NoteVoucherStatuses(chkId).contains(sts)) return false;
    if (receivable() && sts == u"1" && pz.startsWith(F("AT"))) return false;
    if (sts == u"7" && pz.startsWith(F("AD"))) return false;
    return true;
}

QString NoteEntry::templateBillId(int row) {
    MMemTable& t = history();
    if (row < 0 || row >= t.recordCount()) return receivable() ? F("R0") : F("P0");
    // Depends on the row's status, not on the note's entry: a receivable row in "3" looks for R2
    // templates. An invalid row falls back to the side's R0 or P0.
    return NoteVoucherBillId(chkId, t.rowValue(row, t.fieldIndex(F("CHK_STS"))).toString().trimmed());
}

bool NoteEntry::leaveTemplate(int row, const QString& onEntry) {
    MMemTable& t = history();
    if (row < 0 || row >= t.recordCount()) return true;
    const QString voh = t.rowValue(row, t.fieldIndex(F("VOH_ID"))).toString().trimmed();
    // Writes to the given row and leaves the cursor on it; an empty template is stored as NULL.
    const auto put = [&](const QString& v) {
        t.setRecNo(row);
        t.edit();
        t.setValue(F("VOH_ID"), v.isEmpty() ? QVariant() : QVariant(v));
        t.post();
    };
    // A window of the voucher program assigns no templates.
    if (fromVoucher) {
        if (!voh.isEmpty()) put({});
        return true;
    }
    if (voh.isEmpty() || voh == onEntry.trimmed()) return true;
    // A template is known by its bill id and number together, so one made for another kind of bill
    // is refused here and the earlier value comes back.
    if (Database::firstRow(ctx.orvData(), Sql(QStringLiteral("SELECT 1 FROM MF_VHID WHERE BIL_ID = ? AND VOH_ID = ?"),
                                              {templateBillId(row), voh}))
            .isEmpty()) {
        put(onEntry.trimmed());
        lastTag_ = 15010;
        MessageDlg(LoadFormResourceStr(ctx, textSet, 15010), MsgDlgType::Information, mbOK);
        return false;
    }
    // So far only the history row was touched; the head goes into edit too, so that the note
    // counts as changed.
    editHead();
    return true;
}

// ---------------------------------------------------------------- expected cash date, print

bool NoteEntry::setCashDate(const QDate& date) {
    if (!loaded_.exists || !date.isValid()) return false;
    // Written directly in an operation of its own, outside the normal save, so recordCheck does
    // not run. The note is loaded again whether or not this succeeded, so the window shows what is
    // stored.
    UserOperation op(ctx.orvData());
    op.context = &ctx;
    const bool ok = op.run([&] {
        posting::exec(ctx, Sql(QStringLiteral("UPDATE MF_CHK SET CAH_DD = ? WHERE CHK_ID = ? AND CHK_NO = ?"),
                               {at(date), chkId, loaded_.chkNo}));
    });
    showNote(loaded_.chkNo);
    return ok;
}

void NoteEntry::markPrinted() {
    if (!loaded_.exists) return;
    // Sets the printed mark directly; recordCheck puts it back to "N" at the next save.
    posting::exec(ctx, Sql(QStringLiteral("UPDATE MF_CHK SET PRT_SW = 'Y' WHERE CHK_ID = ? AND CHK_NO = ?"),
                           {chkId, loaded_.chkNo}));
    showNote(loaded_.chkNo);
}

// ---------------------------------------------------------------- save

[[noreturn]] void NoteEntry::refuse(int tag, const QString& field) {
    lastTag_ = tag;
    lastTagField_ = field;
    MessageDlg(LoadFormResourceStr(ctx, textSet, tag), MsgDlgType::Error, mbOK);
    if (onFocusField) onFocusField(field);
    // Ends the running save or delete, so callers need no return after refuse. Contrast
    // refuseField, which returns and lets editing go on.
    Abort();
}

// At the start of a save or delete of a stored note: the note (through the take service) and its
// history are locked and read again, so that the take-backs give back what is stored now, a
// second desk waits for this one, and a note another desk moved on or removed meanwhile is refused.
void NoteEntry::lockStoredNote(bool saving) {
    // Cleared before the early return, so a new note cannot inherit the bank entry number of the
    // note handled before, which postCashBankEntry would then remove.
    storedBbNo_.clear();
    lastTag_ = 0;
    if (!loaded_.exists) return;
    TakeSet takes(ctx);
    takes.addNote(chkId, loaded_.chkNo);
    // The lock must come before the reads below; values read earlier could be changed by another
    // desk before this save writes.
    takes.lock();
    const auto row = posting::select(
        ctx, Sql(QStringLiteral("SELECT CUS_NO, CHK_STS, INT_STS, CASH_ID, CHK_MAN, USR, RPC_NO, RCV_DD, TRS_DD, AMTN "
                                "FROM MF_CHK WHERE CHK_ID = ? AND CHK_NO = ?"),
                 {chkId, loaded_.chkNo}));
    if (!takes.note(chkId, loaded_.chkNo).found || row->isEmpty())
        throw DbError(QStringLiteral("The record of MF_CHK was changed or deleted by another user."));
    const auto history = posting::select(
        ctx, Sql(QStringLiteral("SELECT ITM, BB_NO FROM TF_CHK WHERE CHK_ID = ? AND CHK_NO = ? ORDER BY ITM"),
                 {chkId, loaded_.chkNo}));
    // An added history row counts as moved on even if both statuses still agree.
    const bool movedOn = row->asString(F("CHK_STS")).trimmed() != loaded_.chkSts ||
                         row->asString(F("INT_STS")).trimmed() != loaded_.intSts ||
                         history->recordCount() != loaded_.historyRows;
    if (movedOn) refuse(15009, F("CHK_STS"));
    // From here loaded_ holds the stored values read under the lock, and moveNotesBalance takes
    // exactly these out. The number and the row count need no refresh, as they were the search key
    // and were just compared.
    rememberFrom([&](const char* f) { return row->value(F(f)); });
    // Only item 1 carries the bank entry of the note's own entry. Entries of later rows are left
    // alone.
    if (!history->isEmpty() && history->asInteger(F("ITM")) == 1) storedBbNo_ = history->asString(F("BB_NO")).trimmed();
    Q_UNUSED(saving);
}

bool NoteEntry::accountCurrencyDiffers() {
    MSQLTable& h = head();
    const QString acc = h.asString(F("BACC_NO")).trimmed();
    if (acc.isEmpty()) return false;
    const QVariantList r =
        Database::firstRow(ctx.orvData(), Sql(QStringLiteral("SELECT CURID FROM BACC WHERE BACC_NO = ?"), {acc}));
    // An account that is not found counts as differing. No account at all passes here; whether one
    // is needed is decided in recordCheck.
    return r.isEmpty() || r.at(0).toString().trimmed() != h.asString(F("CUR_ID")).trimmed();
}

// Checks and completes the head before it is written. Closing date, changed number and changed
// locked fields stop at once; the other faults are collected so that the remaining fields are
// filled first, and the refusal comes last.
void NoteEntry::recordCheck() {
    MSQLTable& h = head();
    const bool inserting = h.state() == DataSetState::Insert;
    if (WarnDateBeforeClose(ctx, h.asDateTime(F("TRS_DD")).date())) Abort();
    // A stored note keeps its number: its history, bank document and vouchers hang on it.
    if (!inserting && h.asString(F("CHK_NO")).trimmed() != loaded_.chkNo) refuse(15009, F("CHK_NO"));
    // A note that may no longer be changed keeps all but its free fields.
    if (locked_ && !inserting)
        for (int i = 0; i < int(std::size(kKeptFields)); ++i)
            if (!sameValue(h, F(kKeptFields[i]), lockedValues_.value(i))) refuse(15009, F(kKeptFields[i]));
    if (h.fieldByName(F("RCV_DD")).isNull()) h.setValue(F("RCV_DD"), at(QDate::currentDate()));
    if (h.fieldByName(F("END_DD")).isNull()) h.setValue(F("END_DD"), h.value(F("RCV_DD")));
    // Comes after the due date is filled, since the expected cash date is worked out from due date
    // and bank.
    if (h.fieldByName(F("CAH_DD")).isNull())
        h.setValue(F("CAH_DD"), at(data.ExpectedCashDate(h.asDateTime(F("END_DD")).date(), h.asString(F("BANK_NO")).trimmed())));

    int tag = 0;
    QString field;
    const auto fail = [&](int t, const char* f) {
        // Keeps the first fault only, so an earlier check has priority over a later one.
        if (!tag) {
            tag = t;
            field = F(f);
        }
    };
    const bool cash = h.asString(F("CASH_ID")).trimmed() == u"T";
    const bool first = statusIndex_ == 0, second = statusIndex_ == 1;
    const bool hasAccount = !h.asString(F("BACC_NO")).trimmed().isEmpty();
    const QString cus = h.asString(F("CUS_NO")).trimmed();
    if (h.asString(F("CHK_NO")).trimmed().isEmpty()) fail(15004, "CHK_NO");
    else if (h.asDateTime(F("END_DD")).date() > h.asDateTime(F("CAH_DD")).date()) fail(15007, "CAH_DD");
    else if (h.asDecimal(F("AMT")).isZero()) fail(15008, "AMT");
    else if (receivable()) {
        // A cash note must be regular, on the second status and have an account. The reverse holds
        // as well: the second status of a regular note needs the cash mark. An opening receivable
        // note needs an account only on its second status.
        if (cash && opening_) fail(15016, "CASH_ID");
        else if (cash && first) fail(15012, "CASH_ID");
        else if (!cash && !opening_ && second) fail(18009, "CASH_ID");
        else if (cash && !hasAccount) fail(15013, "BACC_NO");
        else if (opening_ && second && !hasAccount) fail(15014, "BACC_NO");
        else if (accountCurrencyDiffers()) fail(15015, "BACC_NO");
    } else {
        // A payable note needs an account in every case. The text numbers belong to this side's
        // set: 15013 is about the cash mark here but about the account above.
        if (!hasAccount) fail(15011, "BACC_NO");
        else if (cash && opening_) fail(15017, "CASH_ID");
        else if (cash && first) fail(15013, "CASH_ID");
        else if (!cash && !opening_ && second) fail(15014, "CASH_ID");
        else if (accountCurrencyDiffers()) fail(15016, "BACC_NO");
    }
    // The customer once, through the shared key-record cache: its side and the short name of the remark.
    QVariantList party;
    MSQLTable& customers = sharedTables(ctx).table(F("CUST"));
    if (customers.findKey({cus})) party = {customers.value(F("OBJ_ID")), customers.value(F("SNM"))};
    // A note belongs to a party of its side: the balances of notes are kept by party.
    if (!tag) {
        const QString o = party.value(0).toString().trimmed();
        // An unknown customer, one without OBJ_ID and one of the other side are all refused. This
        // runs only if nothing failed before, so the earlier message stays.
        if (party.isEmpty() || party.at(0).isNull() || !(receivable() ? (o == u"1" || o == u"3") : (o == u"2" || o == u"3")))
            fail(18001, "CUS_NO");
    }
    const QString shortName = party.value(1).toString().trimmed();
    // Without a short name the remark shows the customer number; without a customer it shows
    // nothing.
    const QString customerName = cus.isEmpty() ? QString() : shortName.isEmpty() ? cus : DisplayText(ctx, shortName);

    // Always, also after a failed check.
    if (inserting) h.setValue(F("USR"), ctx.record.UserName);
    // Drops the code in front of the kind, so "0-支票" becomes "支票".
    const QString kind = NoteKindTexts(ctx).value(kindIndex()).mid(2, 30).trimmed();
    // At most 10 bytes of the bank name, which is five Chinese characters.
    const QString bank = LeftBytes(data.BankName(h.asString(F("BANK_NO")).trimmed()), 10).trimmed();
    if (statusListEnabled() || inserting)
        setRow1(F("CHK_REM"), LoadFormResourceStr(ctx, textSet, 13020) + u'(' + customerName + QStringLiteral("):") +
                                  R_ChinaToTWData(ctx, h.asDateTime(F("RCV_DD")).date()) + u',' + kind + u',' + bank + u',' +
                                  R_ChinaToTWData(ctx, h.asDateTime(F("END_DD")).date()));
    h.setValue(F("PC_FLAG"), F("F"));
    h.setValue(F("CHK_KND"), QString::number(kindIndex()));
    if (statusListEnabled() || inserting) {
        // Head and first row get the same status here. Later code reads a difference between
        // INT_STS and CHK_STS as a note that has moved on, so the fields must be written together.
        h.setValue(F("INT_STS"), statusOfIndex());
        h.setValue(F("CHK_STS"), statusOfIndex());
        setRow1(F("CHK_STS"), statusOfIndex());
    }
    h.setValue(F("OPN_ID"), opening_ ? F("F") : F("T"));
    h.setValue(F("PRT_SW"), F("N"));
    if (tag) refuse(tag, field);
}

void NoteEntry::gridTableCheck() {
    MSQLTable& h = head();
    // Noted before the head is written, because afterwards its state no longer tells a new note.
    // writeHistory and keepSaved depend on it.
    inserting_ = h.state() == DataSetState::Insert;
    const QString chkNo = h.asString(F("CHK_NO")).trimmed();
    // With the approval flow, in one read: a number another desk has taken meanwhile (the head's
    // insert finds one taken after this read), and whether an approval record of the note's entry
    // waits.
    QVariantList found;
    const QString flow = GetApprovalFlowReading(
        ctx, entryBillId(), h.asString(F("USR")).trimmed(),
        {Sql(QStringLiteral("SELECT CHK_NO FROM MF_CHK WHERE CHK_ID = ? AND CHK_NO = ?"), {chkId, chkNo}),
         Sql(QStringLiteral("SELECT BIL_NO FROM SH_DJ WHERE BIL_ID = ? AND BIL_NO = ? AND BIL_ITM = 1"), {entryBillId(), chkNo})},
        found);
    // The results stand in the order of the statements: position 0 is the number already taken,
    // position 1 the waiting approval record.
    if (inserting_ && !found.value(0).isNull()) refuse(15005, F("CHK_NO"));
    if (h.asString(F("DEP")).trimmed().isEmpty()) h.setValue(F("DEP"), F("0000"));
    // The first row is approved with the note: not while an approval record of its entry waits.
    const bool pending = !found.value(1).isNull();
    // The first row is stamped with the current user and the receipt date only if no flow applies,
    // no record waits and the initial status may still be chosen.
    if (flow.isEmpty() && !pending && statusListEnabled()) {
        setRow1(F("CHK_MAN"), ctx.record.UserName);
        setRow1(F("CLS_DATE"), h.value(F("RCV_DD")));
    }
    // A new note that no approval flow holds (and no record of its entry waits for) goes in
    // approved: its head is written once.
    approvedOnPost_ = inserting_ && !pending && ApproveNewBillAtOnce(ctx, entryBillId(), h.value(F("RCV_DD")).toDateTime(), h);
    postCashBankEntry();
}

// A cash note moves its money at once: into the account (receivable) or out of it (payable).
// The stored entry of the first row goes first; its number is the stored one, not the grid's.
void NoteEntry::postCashBankEntry() {
    MSQLTable& h = head();
    const QString usr = h.asString(F("USR")).trimmed();
    // The old entry is removed whenever there was one, even if the note is no longer cash. A
    // changed account or amount is thus a removal and a fresh entry, not a correction.
    if (!storedBbNo_.isEmpty()) {
        TParaRec2 del;
        del.BB_NO = storedBbNo_;
        del.Action = 1;
        del.FLOW_BIL_ID = cashBillId();
        del.USR = usr;
        QString result;
        PostBankBookEntry(ctx, del, result);
    }
    QString no;
    const QString acc = h.asString(F("BACC_NO")).trimmed();
    // Without the cash mark or an account nothing is posted and the number stays empty, so BB_NO
    // becomes NULL below.
    if (h.asString(F("CASH_ID")).trimmed() == u"T" && !acc.isEmpty()) {
        TParaRec2 rec;
        rec.Action = 0;
        rec.ADD_ID = receivable() ? F("+") : F("-");
        rec.BIL_ID = cashBillId();
        rec.FLOW_BIL_ID = entryBillId();
        rec.BB_DD = h.asDateTime(F("TRS_DD")).date();
        rec.BIL_NO = h.asString(F("CHK_NO")).trimmed();
        rec.USR = usr;
        rec.DEP = h.asString(F("DEP")).trimmed();
        rec.CUS_NO = h.asString(F("CUS_NO")).trimmed();
        rec.CUR_ID = h.asString(F("CUR_ID")).trimmed();
        rec.EXC_RTO = h.asDecimal(F("EXC_RTO"));
        rec.PAY_MAN = h.asString(F("SAL_NO")).trimmed();
        rec.REM = h.asString(F("REM")).trimmed();
        rec.BACC_NO = acc;
        rec.AMT = h.asDecimal(F("AMT"));
        rec.AMTN = h.asDecimal(F("AMTN"));
        PostBankBookEntry(ctx, rec, no);
    }
    // Set in the grid row before dataFlush writes the history, so the number is stored with the
    // row. The next save or delete finds the bank entry by it.
    setRow1(F("BB_NO"), no.isEmpty() ? QVariant() : QVariant(no));
}

// The history rows as the grid holds them: a new note's rows are written; of a stored note the
// first row, and the template of each later row (their other fields are the operations').
void NoteEntry::writeHistory() {
    MSQLTable& h = head();
    MMemTable& t = history();
    const QString chkNo = h.asString(F("CHK_NO")).trimmed();
    const Engine engine = ctx.dialect().engine();
    for (int r = 0; r < t.recordCount(); ++r) {
        // Reads a field of row r without moving the cursor, in the form the database engine can
        // bind.
        const auto v = [&](const char* f) { return Database::bindable(t.rowValue(r, t.fieldIndex(F(f))), engine, F(f)); };
        const int itm = t.rowValue(r, t.fieldIndex(F("ITM"))).toInt();
        if (itm > 1) {
            posting::exec(ctx, Sql(QStringLiteral("UPDATE TF_CHK SET VOH_ID = ? WHERE CHK_ID = ? AND CHK_NO = ? AND ITM = ?"),
                                   {v("VOH_ID"), chkId, chkNo, itm}));
            continue;
        }
        const QVariantList values{v("CHK_STS"), v("TRS_DD"), v("TRS_MAN"), v("CHK_REM"), v("VOH_ID"),
                                  v("PZ_NO"),   v("BB_NO"),  v("CHK_MAN"), v("CLS_DATE")};
        QVariantList update = values;
        // The key values follow the nine fields, in the order of the placeholders in the
        // statement.
        update << chkId << chkNo << itm;
        // A new note has no history yet: its first row goes in.
        if (!inserting_ && posting::exec(ctx, Sql(QStringLiteral("UPDATE TF_CHK SET CHK_STS = ?, TRS_DD = ?, TRS_MAN = ?, CHK_REM = ?, "
                                                  "VOH_ID = ?, PZ_NO = ?, BB_NO = ?, CHK_MAN = ?, CLS_DATE = ? WHERE "
                                                  "CHK_ID = ? AND CHK_NO = ? AND ITM = ?"),
                                   update)) > 0)
            continue;
        QVariantList insert{chkId, chkNo, itm};
        insert += values;
        posting::exec(ctx, Sql(QStringLiteral("INSERT INTO TF_CHK (CHK_ID, CHK_NO, ITM, CHK_STS, TRS_DD, TRS_MAN, CHK_REM, "
                                              "VOH_ID, PZ_NO, BB_NO, CHK_MAN, CLS_DATE) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
                                              "?, ?)"),
                               insert));
    }
}

// Notes receivable in the customer's hand (SARP.AMTN_CHK): what the stored note put in comes
// out by its own customer, month and approval stamp; the saved note goes in by its own. A
// pledged note and a cash note hold nothing.
void NoteEntry::moveNotesBalance(bool add) {
    if (!receivable()) return;
    MSQLTable& h = head();
    const QString usr = h.asString(F("USR")).trimmed();
    // Works with the values read under lock, not with the edited head. If a note of 1000 for
    // customer A is saved as 1200 for B, A loses 1000 here and B gains 1200 below.
    if (loaded_.exists && loaded_.chkSts != u"2" && loaded_.cashId != u"T")
        SubArpBalanceField(ctx, F("R0"), F("1"), loaded_.cusNo, F("AMTN_CHK"), loaded_.rcvDd, loaded_.amtn, usr, QString(),
                           !loaded_.chkMan.isEmpty());
    // A delete only takes the stored amount out.
    if (!add) return;
    if (h.asString(F("CHK_STS")).trimmed() == u"2" || h.asString(F("CASH_ID")).trimmed() == u"T") return;
    // The stamp as stored: the head holds it when it went in with the insert.
    const QString chkMan = approvedOnPost_ ? h.asString(F("CHK_MAN")).trimmed()
                                           : Database::scalar(ctx.orvData(), Sql(QStringLiteral("SELECT CHK_MAN FROM MF_CHK WHERE "
                                                                                                "CHK_ID = ? AND CHK_NO = ?"),
                                                                                 {chkId, h.asString(F("CHK_NO")).trimmed()}))
                                                 .toString()
                                                 .trimmed();
    AddArpBalanceField(ctx, F("R0"), F("1"), h.asString(F("CUS_NO")).trimmed(), F("AMTN_CHK"),
                       h.asDateTime(F("RCV_DD")).date(), h.asDecimal(F("AMTN")), usr, QString(), !chkMan.isEmpty());
}

void NoteEntry::dataFlush() {
    MSQLTable& h = head();
    const QString chkNo = h.asString(F("CHK_NO")).trimmed();
    MMemTable& t = history();
    // Gives each row the final number: a new note's row was appended before the number was typed.
    for (int r = 0; r < t.recordCount(); ++r) {
        t.setRecNo(r);
        t.edit();
        t.setValue(F("CHK_ID"), chkId);
        t.setValue(F("CHK_NO"), chkNo);
        t.post();
    }
    writeHistory();
    // A note entered under another initial status leaves no approval record of its old kind.
    if (loaded_.exists && NoteEntryBillId(chkId, loaded_.intSts) != entryBillId())
        DeleteApprovalRecord(ctx, NoteEntryBillId(chkId, loaded_.intSts), chkNo, 1);
    // The head is looked up again in the note table, and the registration works on that record. A
    // note approved on its insert needs none.
    if (!approvedOnPost_ && data.Mf_Chk.findKey({chkId, chkNo}))
        RegisterForApproval(ctx, entryBillId(), chkNo, 1, h.value(F("RCV_DD")).toDateTime(), data.Mf_Chk);
    moveNotesBalance(true);
    vouchersMade_ = data.RebuildHistoryVouchers(chkId, fromVoucher);
    // Put together while the head still holds the saved values: the side's id, "&", the number,
    // ";" and the amount. saved() sends it to the window that opened this one.
    savedResult_ = (receivable() ? QStringLiteral("R0&") : QStringLiteral("P0&")) + chkNo + u';' +
                   h.asDecimal(F("AMTN")).toString();
}

void NoteEntry::saved() {
    // Dropped after success. afterRollback tests the snapshots whichever button failed, and only a
    // save renews them, so an old one could return after a failed delete.
    saveStart_ = {};
    historyStart_.clear();
    if (openerHandle) WindowRegistry::send(openerHandle, WM_BILLRESULT, savedResult_);
    const QString chkNo = head().asString(F("CHK_NO")).trimmed();
    if (!keepSaved(chkNo)) showNote(chkNo);
}

// A new note approved on its insert, without vouchers made for it: the head and its one history
// row hold what the save wrote and are kept as a fresh load shows them, not read back.
bool NoteEntry::keepSaved(const QString& chkNo) {
    MMemTable& t = history();
    // Vouchers made in this save rule this path out, since the rows shown would lack what was
    // stored for them. keepSavedNote stands last and is asked only when the other conditions hold.
    if (!inserting_ || !approvedOnPost_ || vouchersMade_ || t.recordCount() != 1 || !data.keepSavedNote(chkId, chkNo))
        return false;
    MSQLTable& h = head();
    t.first();
    // (a new note's row is inserted without a voucher number)
    if (!t.fieldByName(F("VOH_NO")).isNull()) {
        t.edit();
        t.setValue(F("VOH_NO"), QVariant());
        t.post();
    }
    // The same steps as in showNote, taken from the head in memory. A change to one of the two
    // belongs in the other as well.
    opening_ = h.asString(F("OPN_ID")).trimmed() == u"F";
    statusIndex_ = std::max(0, int(NoteInitialStatuses(chkId, opening_).indexOf(h.asString(F("INT_STS")).trimmed())));
    rememberLoaded();
    rcvDateChanged = false;
    // A new note approved on its insert has no approval record.
    afterShown(/*noApprovalRecord=*/true);
    return true;
}

// ---------------------------------------------------------------- delete

void NoteEntry::deleteGuard() {
    // Tests the stored transaction date, because the head may hold an edited one.
    if (WarnDateBeforeClose(ctx, loaded_.trsDd)) Abort();
    if (!fromVoucher && !loaded_.rpcNo.isEmpty()) refuse(receivable() ? 15011 : 15012, F("RPC_NO"));
    // More than one history row also refuses, even if the note has returned to its initial status:
    // the later rows have effects of their own that this delete does not undo.
    if (loaded_.intSts != loaded_.chkSts || loaded_.historyRows > 1) refuse(15009, F("CHK_STS"));
}

void NoteEntry::tableDelete() {
    MSQLTable& h = head();
    // Uses the stored number, under which the history and documents were written, rather than the
    // head's field.
    const QString chkNo = loaded_.chkNo;
    // Takes back what the saves produced: vouchers, the balance share, the approval record and the
    // bank entry. The history rows go last, as they are what links the note to its documents.
    data.DeleteHistoryVouchers(chkId, fromVoucher);
    moveNotesBalance(false);
    DeleteApprovalRecord(ctx, NoteEntryBillId(chkId, loaded_.intSts), chkNo, 1);
    if (!storedBbNo_.isEmpty()) {
        TParaRec2 del;
        del.BB_NO = storedBbNo_;
        del.Action = 1;
        del.FLOW_BIL_ID = cashBillId();
        // Balance and bank entry are taken back under the note's own user, as they were posted.
        del.USR = h.asString(F("USR")).trimmed();
        QString result;
        PostBankBookEntry(ctx, del, result);
    }
    posting::exec(ctx, Sql(QStringLiteral("DELETE FROM TF_CHK WHERE CHK_ID = ? AND CHK_NO = ?"), {chkId, chkNo}));
}

void NoteEntry::deleted() {
    if (openerHandle) WindowRegistry::send(openerHandle, WM_BILLRESULT, QStringLiteral("NULL;0"));
    loaded_ = Loaded{};
    // Shows the following note, else the one before, and starts a new one when the side has none
    // left. loaded_ is emptied first, so nothing refers to the deleted note any more.
    if (!move(MHBKey::Next) && !move(MHBKey::Prior)) newNote();
}

}  // namespace qen
