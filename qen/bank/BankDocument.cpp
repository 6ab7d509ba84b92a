/*
 * Holds one bank document while it is shown, edited, saved or deleted: a head row of MF_BAC from
 * the shared data object, and lines of TF_BAC in a memory table. The same class serves
 * deposit/withdrawal documents, whose head amounts are summed from the lines, and transfers, whose
 * head amount is entered and compared with the lines. The constructor hangs the save and delete
 * steps on the key object. A save relies on their order: recordCheck drops unusable lines,
 * gridTableCheck fixes number and amounts, dataFlush writes, and a rollback puts the kept lines
 * back. Totals and claims are posted by taking the stored contents out and the new ones in.
 */
#include "bank/BankDocument.h"

#include <algorithm>

#include "AccessRights.h"
#include "Database.h"
#include "Language.h"
#include "Prompt.h"
#include "WindowMessages.h"
#include "bank/ClaimPayments.h"
#include "common/Approval.h"
#include "common/BillChecks.h"
#include "common/BillNumbering.h"
#include "common/Formats.h"
#include "common/Lookups.h"
#include "common/QueryUtils.h"
#include "posting/PostingRows.h"
#include "posting/VoucherEngine.h"

namespace qen {

namespace {

const QString F(const char* s) { return QLatin1String(s); }
// A comparison with SQL NULL matches no row. lockClaims has a null own number for a new document
// and compares it with BB_NO <> ?, so it has to become an empty string first.
QVariant keyText(const QString& s) { return s.isNull() ? QVariant(QStringLiteral("")) : QVariant(s); }
bool exists(CompanyContext& ctx, const Sql& sql) { return !Database::firstRow(ctx.orvData(), sql).isEmpty(); }

// Raises a flag for a scope and puts back the earlier value, not false, so guards can nest:
// leaveAccount holds one while lineCurrencyFollowsHead takes and releases its own, and the flag is
// still up afterwards. Leaving by an exception restores it too.
struct Guard {
    explicit Guard(bool& g) : g_(g), was_(g) { g_ = true; }
    ~Guard() { g_ = was_; }
    bool& g_;
    bool was_;
};

// One list drives the SELECT of loadLines and the INSERT of writeLines. A column added here also
// needs a field in the constructor, because both methods reach the memory table by these names.
// BB_ID, BB_NO and ITM are handled apart.
const char* kLineColumns[] = {"BB_DD", "ADD_ID", "BACC_NO", "DEP",    "CUR_ID",   "EXC_RTO", "AMT",   "AMTN",  "AMTM",
                              "AMT_TF", "ACC_NO", "RCV_MAN", "CUS_NO", "INV_NO",   "REM",     "IMPORTED", "OS_ID", "BX_NO",
                              "BX_ITM"};

}  // namespace

FieldDef BankField(const char* name, FieldType type, int size) {
    FieldDef d;
    d.name = F(name);
    d.type = type;
    d.size = size;
    return d;
}

// Puts ITM in front of the shared columns, as loadLines selects it, while writeLines numbers the
// lines afresh.
QStringList BankLineFields() {
    QStringList out{F("ITM")};
    for (const char* c : kLineColumns) out << F(c);
    return out;
}

// Registers the document under its kind in the shared data, builds the line table and then wires
// the handlers. The handlers capture this, so the object must outlive every key action that can
// call them.
BankDocument::BankDocument(CompanyContext& c, TQenOutBankData& d, const QString& k, QObject* parent)
    : QObject(parent), ctx(c), data(d), kind(k) {
    data.link(kind) = this;
    lines_ = std::make_unique<MMemTable>();
    MMemTable& l = *lines_;
    l.addField(BankField("ITM", FieldType::Integer));
    l.addField(BankField("BB_DD", FieldType::DateTime));
    for (const char* f : {"ADD_ID"}) l.addField(BankField(f, FieldType::String, 1));
    for (const char* f : {"BACC_NO", "DEP", "CUR_ID"}) l.addField(BankField(f, FieldType::String, 20));
    for (const char* f : {"EXC_RTO", "AMT", "AMTN", "AMTM", "AMT_TF"}) {
        FieldDef d = BankField(f, FieldType::Decimal);
        // The loop variable is a const char*, so == alone would compare addresses; string_view
        // compares the characters. AMTN alone is shown with the company's number of decimals.
        if (std::string_view(f) == "AMTN") d.displayFormat = NumberDisplayFormat(ctx.record.AmtPoint);
        l.addField(d);
    }
    for (const char* f : {"ACC_NO", "RCV_MAN", "CUS_NO", "INV_NO"}) l.addField(BankField(f, FieldType::String, 20));
    l.addField(BankField("REM", FieldType::String, 100));
    l.addField(BankField("IMPORTED", FieldType::String, 1));
    l.addField(BankField("OS_ID", FieldType::String, 2));
    l.addField(BankField("BX_NO", FieldType::String, 20));
    l.addField(BankField("BX_ITM", FieldType::Integer));
    l.open();
    data.attachLines(kind, l);
    // A new line: the defaults of the line the cursor was on (deposit/withdrawal), or the first
    // line's; the head's currency and rate.
    l.rowEvents = true;
    // Carries values from beforeInsert, which still sees the old line, to onNewRecord, where the
    // new row is already current. Both lambdas share ownership, so the list lives on after the
    // constructor returns.
    auto previous = std::make_shared<QVariantList>();
    l.beforeInsert = [this, previous](DataSet& ds) {
        // Cleared first, so that an insert into an empty table finds no previous line and takes
        // the first-line defaults instead of those of an earlier insert.
        previous->clear();
        if (!ds.isEmpty() && ds.recNo() >= 0)
            *previous = {ds.value(F("ADD_ID")), ds.value(F("BB_DD")), ds.value(F("DEP"))};
    };
    l.onNewRecord = [this, previous](DataSet& ds) {
        const Guard g(data.syncing);
        MSQLTable& h = head();
        const QVariant date = h.isEmpty() ? QVariant() : h.value(F("BB_DD"));
        if (!transfer() && !previous->isEmpty()) {
            ds.setValue(F("ADD_ID"), previous->at(0));
            ds.setValue(F("BB_DD"), previous->at(1));
            ds.setValue(F("DEP"), previous->at(2));
        } else {
            // A transfer line, or the first line of a deposit/withdrawal document, starts as a
            // withdrawal on the head's date; with an empty head the date stays null.
            ds.setValue(F("ADD_ID"), F("-"));
            ds.setValue(F("BB_DD"), date);
            if (!transfer()) ds.setValue(F("DEP"), F("0000"));
        }
        if (!transfer() && !h.isEmpty()) {
            ds.setValue(F("CUR_ID"), h.value(F("CUR_ID")));
            ds.setValue(F("EXC_RTO"), h.value(F("EXC_RTO")));
        } else {
            // A transfer line has its own receiving account, so it does not inherit the head's
            // currency; rate 1 keeps a multiplication by the rate neutral until another is set.
            ds.setValue(F("EXC_RTO"), Decimal(1).toVariant());
        }
    };
    l.afterDelete = [this](DataSet&) { refreshTotals(); };

    key.head = &head();
    key.context = &ctx;
    key.programCode = transfer() ? F("UDBB") : F("UDBA");
    key.onClick = [this](MHBKey&, int button) {
        if (button == MHBKey::Save) {
            // Taken before the save steps change anything: recordCheck removes lines and
            // gridTableCheck rewrites number, dates and amounts. afterRollback needs the state
            // from before that.
            saveStart_ = head().snapshot();
            keepLines();
            approvedOnPost_ = false;
        }
        if (button == MHBKey::Save || button == MHBKey::Delete) {
            // The document is read again from the database at each save or delete, because the
            // amounts to take out are the stored ones, not those on the screen. For a new document
            // stored_ stays empty and takeOutStored does nothing.
            stored_.reset();
            if (loaded_.exists) {
                stored_ = ReadStoredBankDocument(ctx, kind, loaded_.bbNo);
                if (!stored_) throw DbError(QStringLiteral("The record of MF_BAC was changed or deleted by another user."));
                // A half of a transfer between group companies goes only with its other half.
                if (isGroupTransferHalf(loaded_.bbNo)) refuse(12001, {});
            }
        }
        if (button == MHBKey::Delete) deleteGuard();
    };
    key.recCheck = [this](MHBKey&) { recordCheck(); };
    key.gridTableCheck = [this](MHBKey&) { gridTableCheck(); };
    key.gridDataFlush = [this](MHBKey&) { dataFlush(); };
    key.tableDelete = [this](MHBKey&) { tableDelete(); };
    key.afterRollback = [this](MHBKey&) {
        // A rolled-back save leaves the document as it was being edited.
        flowOfSave_ = false;
        restoreLines();
        MSQLTable& h = head();
        // The save began on a new row, but the head was posted before the failure and no longer
        // counts as new. The snapshot makes it an insert again, so the next save does not try to
        // update a row that was rolled back.
        if (saveStart_.state == DataSetState::Insert && h.state() != DataSetState::Insert) {
            if (h.isEditing()) h.cancel();
            h.restore(saveStart_);
        } else if (approvedOnPost_ && h.state() == DataSetState::Insert) {
            h.restore(saveStart_);  // without the approval stamp of the failed post
        }
    };
    connect(&key, &MHBKey::saved, this, [this] { saved(); });
    connect(&key, &MHBKey::deleted, this, [this] { deleted(); });
}

BankDocument::~BankDocument() {
    // Another document may have registered under the same kind since; its link must not be
    // cleared.
    if (data.link(kind) == this) data.link(kind) = nullptr;
}

// Called before a line is changed, so that a change to the lines alone also puts the head into
// editing. A row being inserted counts as editing already and is left as it is.
void BankDocument::editHead() {
    if (!head().isEmpty() && !head().isEditing()) head().edit();
}

// ---------------------------------------------------------------- moving between documents

bool BankDocument::newDocument() {
    data.loadDocument(kind, {});
    loaded_ = Loaded{};
    {
        const Guard g(data.syncing);
        // The lines of the previous document would otherwise stay under the new head.
        lines_->emptyTable();
    }
    head().append();
    // The number is only looked up, not reserved; gridTableCheck takes the real one at save if the
    // user left this one unchanged. The lookup needs the date of the new row, so append comes
    // first.
    peekedNo = PeekNextBillNo(ctx, kind, 0, head().asDateTime(F("BB_DD")).date());
    head().setValue(F("BB_NO"), peekedNo);
    dateChanged = false;
    afterShown();
    return true;
}

// Head first, then lines, then the remembered values, which afterShown uses to decide on
// read-only. If the head cannot be loaded, the lines and loaded_ stay untouched and the caller
// gets false.
bool BankDocument::showDocument(const QString& bbNo) {
    if (!data.loadDocument(kind, bbNo)) return false;
    loadLines(bbNo);
    rememberLoaded();
    afterShown();
    return true;
}

void BankDocument::loadLines(const QString& bbNo) {
    // Filling the table fires the insert handlers and field changes; the raised flag marks these
    // as the program's own writes.
    const Guard g(data.syncing);
    MMemTable& l = *lines_;
    l.emptyTable();
    QString text = QStringLiteral("SELECT ITM");
    for (const char* c : kLineColumns) text += QStringLiteral(", ") + F(c);
    text += QStringLiteral(" FROM TF_BAC WHERE BB_ID = ? AND BB_NO = ? ORDER BY ITM");
    auto q = posting::select(ctx, Sql(text, {kind, keyText(bbNo)}));
    l.disableControls();
    for (q->first(); !q->eof(); q->next()) {
        l.append();
        // append has already filled in the onNewRecord defaults; setting every field, nulls
        // included, replaces them with the stored values.
        for (const QString& f : BankLineFields()) l.setValue(f, q->value(f));
        l.post();
    }
    l.first();
    l.enableControls();
}

// Keeps the values as stored, since the head can be edited afterwards. The close-date check, the
// rights check and the fallback in leaveDate go by these, not by what is typed.
void BankDocument::rememberLoaded(bool savedHere) {
    MSQLTable& h = head();
    loaded_.exists = true;
    loaded_.bbNo = h.asString(F("BB_NO")).trimmed();
    loaded_.chkMan = h.asString(F("CHK_MAN")).trimmed();
    loaded_.usr = h.asString(F("USR")).trimmed();
    loaded_.bilNo = h.asString(F("BIL_NO")).trimmed();
    loaded_.bbDd = h.asDateTime(F("BB_DD")).date();
    // A half of a transfer between group companies is never saved here (its save is refused).
    loaded_.groupHalf = !savedHere && isGroupTransferHalf(loaded_.bbNo);
}

// A deposit/withdrawal document that the transfer between group companies wrote: its BAC_GRP row
// names the other company's half.
bool BankDocument::isGroupTransferHalf(const QString& bbNo) {
    return !transfer() && exists(ctx, Sql(QStringLiteral("SELECT 1 FROM BAC_GRP WHERE BB_NO = ?"), {bbNo}));
}

// Returns false both when there is no neighbour and when it cannot be loaded; deleted() builds on
// that to try the next document, then the prior one.
bool BankDocument::move(int button) {
    const QString current = head().isEmpty() ? QString() : head().asString(F("BB_NO")).trimmed();
    const QString no = NeighbourBillNo(ctx, Sql(QStringLiteral("SELECT BB_NO FROM MF_BAC WHERE BB_ID = ?"), {kind}),
                                       F("BB_NO"), current, button);
    return !no.isEmpty() && showDocument(no);
}

// Going back means reading a stored document again; one that was never saved has nothing to read
// and becomes a fresh blank document.
bool BankDocument::cancelEdit() {
    if (lines_->isEditing()) lines_->cancel();
    if (invoiceWork) invoiceWork->clear();
    if (loaded_.exists) return showDocument(loaded_.bbNo);
    return newDocument();
}

bool BankDocument::copyDocument() {
    if (head().isEmpty() || !loaded_.exists) return false;
    // Head values and lines must be taken out before loadDocument replaces the head. The copy goes
    // back by field position, which works because source and target are the same table.
    const QVariantList values = head().currentValues();
    keepLines();
    data.loadDocument(kind, {});
    head().append();
    {
        const Guard g(data.syncing);
        for (int i = 0; i < values.size(); ++i) head().setValue(i, values.at(i));
        head().setValue(F("BB_DD"), QDateTime(QDate::currentDate(), QTime(0, 0)));
        // These values tie the row to its source: its number, voucher, approval and user among
        // them. Left in place, the copy would look already approved or already posted to a
        // voucher.
        for (const char* f : {"BB_NO", "VOH_NO", "BIL_NO", "BAT_NO", "CHK_MAN", "CLS_DATE", "USR"})
            head().setValue(F(f), QVariant());
    }
    restoreLines();
    // From here on the document counts as new, so its save inserts a head and looks for no stored
    // contents.
    loaded_ = Loaded{};
    peekedNo = PeekNextBillNo(ctx, kind, 0, QDate::currentDate());
    head().setValue(F("BB_NO"), peekedNo);
    afterShown();
    return true;
}

void BankDocument::afterShown(bool noApprovalRecord) {
    dateChanged = false;
    bool restricted = false;
    if (loaded_.exists) {
        const QDate close = ctx.record.CloseDate;
        // The close date itself is closed: with a close date of 31 March a document of 31 March is
        // read-only and one of 1 April is not. A document with a BIL_NO is locked too, unless it
        // was opened from the voucher side.
        restricted = (close.isValid() && loaded_.bbDd.isValid() && loaded_.bbDd <= close) ||
                     (!loaded_.bilNo.isEmpty() && !fromVoucher) || loaded_.groupHalf ||
                     (noApprovalRecord ? !CanActForUser(ctx, loaded_.usr, kind)
                                       : IsApprovalFinished(ctx, loaded_.usr, loaded_.chkMan, kind, 0, loaded_.bbNo) == 1);
    }
    readOnly_ = restricted;
    key.rightsMask = restricted ? QStringLiteral("YYNYNY") : QString();
    // After a save the flow is the one its transaction found.
    if (!flowOfSave_) approvalFlow = GetApprovalFlow(ctx, kind, loaded_.exists ? loaded_.usr : QString());
    // The flag holds for one showing only. dataFlush sets it, this call uses it up, and moving to
    // another document asks for the flow again.
    flowOfSave_ = false;
    refreshTotals();
    if (onRateShown) onRateShown();
    if (onDocumentShown) onDocumentShown();
}

void BankDocument::keepLines() {
    // Rows are read as posted, so a line still being typed has to be posted first or its latest
    // values would be lost.
    if (lines_->isEditing()) lines_->post();
    keptLines_.clear();
    for (int r = 0; r < lines_->recordCount(); ++r) {
        // Values are kept by field position, in the order the constructor added the fields;
        // restoreLines puts them back the same way.
        QVariantList row;
        for (int i = 0; i < lines_->fieldDefs().size(); ++i) row << lines_->rowValue(r, i);
        keptLines_ << row;
    }
}

void BankDocument::restoreLines() {
    const Guard g(data.syncing);
    MMemTable& l = *lines_;
    // A half-typed line is dropped before the table is emptied; the kept rows already hold what
    // matters.
    if (l.isEditing()) l.cancel();
    l.disableControls();
    l.emptyTable();
    for (const QVariantList& row : keptLines_) {
        l.append();
        for (int i = 0; i < row.size(); ++i) l.setValue(i, row.at(i));
        l.post();
    }
    l.first();
    l.enableControls();
    refreshTotals();
}

// ---------------------------------------------------------------- totals

BankDocument::Totals BankDocument::totals() const {
    Totals t;
    const MMemTable& l = *lines_;
    // The line being edited counts with what it holds now.
    const auto v = [&](int r, const char* f) {
        return l.recNo() == r && l.isEditing() ? l.value(F(f)) : l.rowValue(r, l.fieldIndex(F(f)));
    };
    // Lines of +100, +50 and -30 give an increase of 150 and a decrease of 30. Whatever is not "+"
    // counts as a decrease, a blank direction included.
    for (int r = 0; r < l.recordCount(); ++r) {
        const Decimal amtn = Decimal::fromVariant(v(r, "AMTN"));
        if (transfer()) t.transferredIn += amtn;
        else if (v(r, "ADD_ID").toString().trimmed() == u"+") t.increase += amtn;
        else t.decrease += amtn;
    }
    const MSQLTable& h = data.head(kind);
    // What the head sends out less what the lines receive: 1000 against 600 and 300 leaves 100. A
    // negative result means the lines receive too much, and recordCheck then asks before saving.
    if (transfer() && !h.isEmpty()) t.difference = h.asDecimal(F("AMTN")) - t.transferredIn;
    return t;
}

// Only tells the listener that something changed. No sum is cached; totals() works it out from the
// lines whenever it is asked.
void BankDocument::refreshTotals() {
    if (onTotalsChanged) onTotalsChanged();
}

void BankDocument::balance(Decimal& amtn, Decimal& amt) {
    const QString bacc = head().isEmpty() ? QString() : head().asString(F("BACC_NO")).trimmed();
    BankAccountBalance(ctx, bacc, amtn, amt);
}

void BankDocument::rateShown() {
    if (onRateShown) onRateShown();
}
void BankDocument::linesChanged() { refreshTotals(); }
void BankDocument::headAmountChanged() { refreshTotals(); }
// Makes the next leaveDate look up a new number, because the numbering takes the date into
// account.
void BankDocument::dateValidated() { dateChanged = true; }

// ---------------------------------------------------------------- field exits

bool BankDocument::leaveDate() {
    MSQLTable& h = head();
    if (!h.isEditing()) return true;
    const QDate date = h.asDateTime(F("BB_DD")).date();
    if (!date.isValid()) {
        // An invalid date gives way to the stored one, or to the default for a new document, and
        // false tells the caller that the entry was not accepted.
        const QDate back = loaded_.exists ? loaded_.bbDd : data.defaultDate();
        h.setValue(F("BB_DD"), QDateTime(back, QTime(0, 0)));
        return false;
    }
    // A stored document keeps its number when its date changes; only a new one gets another.
    if (h.state() != DataSetState::Insert) return true;
    if (WarnDateBeforeClose(ctx, date)) return false;
    if (h.asString(F("BB_NO")).trimmed().isEmpty() || dateChanged) {
        // peekedNo and the field are set together: gridTableCheck compares them to tell a
        // suggested number from a typed one.
        peekedNo = PeekNextBillNo(ctx, kind, 0, date);
        h.setValue(F("BB_NO"), peekedNo);
        dateChanged = false;
    }
    return true;
}

// False means that the window now shows another document, so the caller must not go on with the
// entry it was handling.
bool BankDocument::leaveNumber(const QString& numberOnEntry) {
    const QString no = head().asString(F("BB_NO")).trimmed();
    if (no == numberOnEntry.trimmed() || no.isEmpty()) return true;
    if (!exists(ctx, Sql(QStringLiteral("SELECT 1 FROM MF_BAC WHERE BB_ID = ? AND BB_NO = ?"), {kind, no}))) return true;
    // Typing the number of a stored document shows that document.
    head().cancel();
    showDocument(no);
    return false;
}

// The lines follow the head's currency; imported lines lose their amounts and import mark.
void BankDocument::lineCurrencyFollowsHead(bool dropImports) {
    MSQLTable& h = head();
    MMemTable& l = *lines_;
    const QVariant cur = h.value(F("CUR_ID"));
    const bool none = h.asString(F("CUR_ID")).trimmed().isEmpty();
    const Guard g(data.syncing);
    // The loop moves the cursor, so a pending line is posted first.
    if (l.isEditing()) l.post();
    for (l.first(); !l.eof(); l.next()) {
        l.edit();
        l.setValue(F("CUR_ID"), cur);
        l.setValue(F("EXC_RTO"), h.value(F("EXC_RTO")));
        // Without a currency there is no foreign amount; cellReadOnly locks the cell for the same
        // reason.
        if (none) l.setValue(F("AMT"), QVariant());
        if (dropImports && l.asString(F("IMPORTED")).trimmed() == u"T") {
            l.setValue(F("AMT"), QVariant());
            // With AMTN at zero the line is dropped by recordCheck at save unless a new amount is
            // entered. Clearing IMPORTED also opens its locked cells again.
            l.setValue(F("AMTN"), Decimal().toVariant());
            l.setValue(F("IMPORTED"), QVariant());
        }
        l.post();
    }
    l.first();
    refreshTotals();
}

bool BankDocument::leaveAccount(const QString& onEntry) {
    MSQLTable& h = head();
    if (!h.isEditing()) return true;
    const QString acc = h.asString(F("BACC_NO")).trimmed();
    // Leaving the field with the same account must not reset a rate the user has changed or clear
    // imported lines. An empty account goes on, so that currency and rate are cleared.
    if (acc == onEntry.trimmed() && !acc.isEmpty()) return true;
    const Guard g(data.syncing);
    if (acc.isEmpty()) {
        for (const char* f : {"CUR_ID", "DEP", "ACC_NO"}) h.setValue(F(f), QVariant());
        h.setValue(F("EXC_RTO"), Decimal(1).toVariant());
        if (transfer()) h.setValue(F("AMT"), QVariant());
    } else {
        const QVariantList r = Database::firstRow(
            ctx.orvData(), Sql(QStringLiteral("SELECT CURID, DEP, ACC_NO FROM BACC WHERE BACC_NO = ?"), {acc}));
        if (r.isEmpty() || CheckMasterExpired(ctx, 8, acc, h.asDateTime(F("BB_DD")))) {
            // The account from before the entry comes back, and currency, rate and lines have not
            // been touched yet.
            h.setValue(F("BACC_NO"), onEntry.isEmpty() ? QVariant() : QVariant(onEntry));
            if (r.isEmpty()) MessageDlg(LoadFormResourceStr(ctx, textSet(), 18001), MsgDlgType::Error, mbOK);
            return false;
        }
        const QString cur = r.at(0).toString().trimmed();
        h.setValue(F("CUR_ID"), cur.isEmpty() ? QVariant() : QVariant(cur));
        // The rate stays 1 when the account has no currency or no rate is found for the date.
        Decimal rate(1);
        if (!cur.isEmpty())
            if (const auto found = GetExchangeRate(ctx, cur, kind, h.asDateTime(F("BB_DD")).date())) rate = *found;
        h.setValue(F("EXC_RTO"), rate.toVariant());
        h.setValue(F("DEP"), r.at(1));
        h.setValue(F("ACC_NO"), r.at(2));
        if (transfer()) {
            // In a transfer the foreign amount leads and the local one follows: 100.50 at a rate
            // of 7.1234 is 715.9017, or 715.90 with two decimals. Without a currency only the
            // local amount remains.
            if (cur.isEmpty()) h.setValue(F("AMT"), QVariant());
            else h.setValue(F("AMTN"), (h.asDecimal(F("AMT")) * rate).round(ctx.record.AmtPoint).toVariant());
        }
    }
    if (!transfer()) {
        // Claims taken over for the previous account no longer fit: the head's reference goes, and
        // the lines lose their import marks and amounts.
        h.setValue(F("BX_NO"), QVariant());
        lineCurrencyFollowsHead(true);
    }
    rateShown();
    refreshTotals();
    return true;
}

// Shared check for codes of the head: empty or unchanged passes, an unknown or expired code is
// replaced by the earlier value. Table and key column become part of the SQL text, so callers pass
// fixed names; only the code is bound. masterIndex selects the master for the expiry check, tag
// the message.
bool BankDocument::leaveHeadCode(const char* field, const char* table, const char* keyField, int masterIndex, int tag,
                                 const QString& onEntry) {
    MSQLTable& h = head();
    const QString code = h.asString(F(field)).trimmed();
    if (code.isEmpty() || code == onEntry.trimmed()) return true;
    if (exists(ctx, Sql(QStringLiteral("SELECT 1 FROM %1 WHERE %2 = ?").arg(F(table), F(keyField)), {code})) &&
        !CheckMasterExpired(ctx, masterIndex, code, h.asDateTime(F("BB_DD"))))
        return true;
    h.setValue(F(field), onEntry.isEmpty() ? QVariant() : QVariant(onEntry));
    MessageDlg(LoadFormResourceStr(ctx, textSet(), tag), MsgDlgType::Error, mbOK);
    return false;
}

bool BankDocument::leaveDepartment(const QString& onEntry) {
    return leaveHeadCode("DEP", "DEPT", "DEP", 6, 18002, onEntry);
}

bool BankDocument::leaveHandler(const QString& onEntry) {
    return leaveHeadCode("PAY_MAN", "SALM", "SAL_NO", 4, 18004, onEntry);
}

bool BankDocument::leaveExchangeAccount(const QString& onEntry) {
    return leaveHeadCode("ACC_NO_EXCHANGE", "ACCN", "ACC_NO", 7, 18001, onEntry);
}

// The old value goes back before the message opens, so the grid is already right behind the
// dialog. It returns false so that callers can return its result directly; unlike refuse, it does
// not abort.
bool BankDocument::refuseCell(int tag, const QString& field, const QVariant& before) {
    lastTag_ = tag;
    lastTagField_ = field;
    const Guard g(data.syncing);
    lines_->setValue(field, before);
    MessageDlg(LoadFormResourceStr(ctx, textSet(), tag), MsgDlgType::Error, mbOK);
    return false;
}

// before is the cell's value on entry. An unchanged value passes without a query, even if its
// master record has expired in the meantime.
bool BankDocument::leaveLineCell(const QString& field, const QVariant& before) {
    MMemTable& l = *lines_;
    if (l.isEmpty() || !l.isEditing()) return true;
    const QString value = l.asString(field).trimmed();
    if (value == before.toString().trimmed()) return true;
    const QDateTime date = head().isEmpty() ? QDateTime() : head().asDateTime(F("BB_DD"));
    if (field == u"ADD_ID") {
        // Only the two directions.
        if (value == u"+" || value == u"-") return true;
        return refuseCell(18007, field, before);
    }
    // An empty cell is allowed, except for the direction, which is why ADD_ID is handled above
    // this line.
    if (value.isEmpty()) return true;
    if (field == u"DEP") {
        if (!exists(ctx, Sql(QStringLiteral("SELECT 1 FROM DEPT WHERE DEP = ?"), {value})) ||
            CheckMasterExpired(ctx, 6, value, date))
            return refuseCell(18002, field, before);
    } else if (field == u"ACC_NO") {
        const QVariantList r =
            Database::firstRow(ctx.orvData(), Sql(QStringLiteral("SELECT CLS FROM ACCN WHERE ACC_NO = ?"), {value}));
        if (r.isEmpty() || CheckMasterExpired(ctx, 7, value, date)) return refuseCell(18003, field, before);
        if (r.at(0).toString().trimmed() != u"0") {
            lastTag_ = 12003;
            MessageDlg(LoadFormResourceStr(ctx, textSet(), 12003), MsgDlgType::Error, mbOK);
            return false;
        }
    } else if (field == u"RCV_MAN") {
        if (!exists(ctx, Sql(QStringLiteral("SELECT 1 FROM SALM WHERE SAL_NO = ?"), {value})) ||
            CheckMasterExpired(ctx, 4, value, date))
            return refuseCell(18004, field, before);
    } else if (field == u"CUS_NO") {
        if (!exists(ctx, Sql(QStringLiteral("SELECT 1 FROM CUST WHERE CUS_NO = ? AND OBJ_ID IN ('1', '3')"), {value})) ||
            CheckMasterExpired(ctx, 3, value, date))
            return refuseCell(18005, field, before);
    } else if (field == u"BACC_NO" && transfer()) {
        if (!exists(ctx, Sql(QStringLiteral("SELECT 1 FROM BACC WHERE BACC_NO = ?"), {value})))
            return refuseCell(18001, field, before);
        if (CheckMasterExpired(ctx, 8, value, date)) return false;
        // Money cannot be transferred to the account it comes from. recordCheck tests this again
        // at save, because the head's account may change after the line was entered.
        if (value == head().asString(F("BACC_NO")).trimmed()) return refuseCell(18006, field, before);
        if (l.asString(F("CUR_ID")).trimmed().isEmpty()) {
            const Guard g(data.syncing);
            l.setValue(F("AMT"), QVariant());
        }
    } else if (field == u"REM" && value.startsWith(u'.')) {
        // ".." copies the previous line's remark, ".n" line n's.
        int from = -1;
        // On the first line ".." gives -1, so the text stays as typed.
        if (value == u"..") from = l.recNo() - 1;
        else {
            bool ok = false;
            const int n = value.mid(1).toInt(&ok);
            // Line numbers count from 1, rows from 0: ".3" reads row 2. A number outside the
            // table, such as ".9" with three lines, copies nothing.
            if (ok && n >= 1 && n <= l.recordCount()) from = n - 1;
        }
        if (from >= 0) {
            // A line that names itself would only copy its own dot entry, so its remark is emptied
            // instead.
            const QString text = from == l.recNo() ? QString() : l.rowValue(from, l.fieldIndex(F("REM"))).toString();
            l.setValue(F("REM"), text);
        }
    }
    return true;
}

// Goes through cellReadOnly, so the direction of an imported line cannot be turned round. A blank
// direction becomes "+".
void BankDocument::toggleDirection() {
    MMemTable& l = *lines_;
    if (l.isEmpty() || readOnly_ || cellReadOnly(l.recNo(), F("ADD_ID"))) return;
    editHead();
    l.setValue(F("ADD_ID"), l.asString(F("ADD_ID")).trimmed() == u"+" ? F("-") : F("+"));
    l.post();
    refreshTotals();
}

bool BankDocument::cellReadOnly(int row, const QString& field) const {
    const MMemTable& l = *lines_;
    if (field == u"CUR_ID" || field == u"ITM") return true;
    // A row outside the table has no values to judge by, so its cells are open, apart from CUR_ID
    // and ITM.
    if (row < 0 || row >= l.recordCount()) return false;
    const auto v = [&](const char* f) {
        // The current line is judged by what is being typed, the other lines by their posted
        // values.
        return (l.recNo() == row && l.isEditing() ? l.value(F(f)) : l.rowValue(row, l.fieldIndex(F(f)))).toString().trimmed();
    };
    if (field == u"AMT" && v("CUR_ID").isEmpty()) return true;
    // An imported line stands for a claim, so its amount, direction and department are fixed; only
    // the account and the remark can be changed.
    if (!transfer() && v("IMPORTED") == u"T") return field != u"ACC_NO" && field != u"REM";
    return false;
}

// The choice may change the rate but not the currency, which belongs to the bank account. If
// another currency was picked, both old values come back and false is returned.
bool BankDocument::takeCurrencyChoice(const QString& oldCurrency, const Decimal& oldRate) {
    MSQLTable& h = head();
    if (h.asString(F("CUR_ID")).trimmed() == oldCurrency.trimmed()) {
        rateShown();
        return true;
    }
    const Guard g(data.syncing);
    h.setValue(F("CUR_ID"), oldCurrency.isEmpty() ? QVariant() : QVariant(oldCurrency));
    h.setValue(F("EXC_RTO"), oldRate.toVariant());
    MessageDlg(LoadFormResourceStr(ctx, textSet(), 12002), MsgDlgType::Error, mbOK);
    return false;
}

void BankDocument::adjustForeignAmount(const Decimal& adjustment) {
    MMemTable& l = *lines_;
    if (!transfer() || l.isEmpty()) return;
    editHead();
    const Decimal adj = adjustment.round(4);
    // The new adjustment replaces the earlier one instead of adding to it: 100 with an old
    // adjustment of 2 and a new one of 5 gives 103. At a rate of 7 the local amount becomes 721.
    const Decimal amt = (l.asDecimal(F("AMT")) - l.asDecimal(F("AMT_TF")) + adj).round(4);
    const Decimal rate = l.asDecimal(F("EXC_RTO")).isZero() ? Decimal(1) : l.asDecimal(F("EXC_RTO"));
    {
        const Guard g(data.syncing);
        l.setValue(F("AMT"), amt.toVariant());
        l.setValue(F("AMTN"), (amt * rate).round(ctx.record.AmtPoint).toVariant());
        l.setValue(F("AMT_TF"), adj.toVariant());
        l.post();
    }
    refreshTotals();
}

// Only a transfer line in a foreign currency other than the head's can be adjusted; where both are
// the same there is no exchange difference.
bool BankDocument::adjustable(int row) const {
    const MMemTable& l = *lines_;
    if (!transfer() || row < 0 || row >= l.recordCount()) return false;
    const QString cur = l.rowValue(row, l.fieldIndex(F("CUR_ID"))).toString().trimmed();
    const QString headCur = data.head(kind).isEmpty() ? QString() : data.head(kind).asString(F("CUR_ID")).trimmed();
    return !cur.isEmpty() && cur != headCur;
}

// A value picked from a list takes the same path as a typed one: leaveLineCell checks it and puts
// the old value back if it is refused. An empty table first gets a line to hold it.
bool BankDocument::chooseLineValue(const QString& field, const QString& value) {
    MMemTable& l = *lines_;
    if (readOnly_ || head().isEmpty()) return false;
    if (l.isEmpty()) l.append();
    if (cellReadOnly(l.recNo(), field)) return false;
    editHead();
    const QVariant before = l.value(field);
    if (!l.isEditing()) l.edit();
    l.setValue(field, value);
    const bool ok = leaveLineCell(field, before);
    refreshTotals();
    return ok;
}

std::optional<INV_NO_Rec> BankDocument::lineInvoice() {
    MMemTable& l = *lines_;
    if (l.isEmpty()) return std::nullopt;
    INV_NO_Rec rec;
    rec.InvNo = l.asString(F("INV_NO")).trimmed();
    // The direction decides the side of the invoice: "+" gives 1, anything else 0.
    rec.SalesSide = l.asString(F("ADD_ID")).trimmed() == u"+" ? 1 : 0;
    rec.AutoNumber = false;
    rec.Editable = !readOnly_;
    return rec;
}

void BankDocument::takeLineInvoice(const INV_NO_Rec& rec) {
    MMemTable& l = *lines_;
    // An unchanged number returns before editHead, so merely looking at an invoice does not turn
    // the document into an edited one.
    if (l.isEmpty() || readOnly_ || rec.InvNo.trimmed() == l.asString(F("INV_NO")).trimmed()) return;
    editHead();
    if (!l.isEditing()) l.edit();
    l.setValue(F("INV_NO"), rec.InvNo.trimmed().isEmpty() ? QVariant() : QVariant(rec.InvNo.trimmed()));
    l.post();
}

void BankDocument::markPrinted() {
    if (!loaded_.exists) return;
    // NULL needs its own test, because NULL <> 'Y' is not true in SQL. A document already marked
    // is not written again.
    posting::exec(ctx, Sql(QStringLiteral("UPDATE MF_BAC SET PRT_SW = 'Y' WHERE BB_ID = ? AND BB_NO = ? AND "
                                          "(PRT_SW IS NULL OR PRT_SW <> 'Y')"),
                           {kind, loaded_.bbNo}));
    // Reading the document again shows the new mark, but would throw away changes in progress, so
    // it is left out while the head is being edited.
    if (!head().isEditing()) showDocument(loaded_.bbNo);
}

// Replaces the lines already there. Each row must hold one value per name in fields, in the same
// order; fields not named keep the defaults from onNewRecord.
void BankDocument::setImportedLines(const QVector<QVariantList>& rows, const QStringList& fields) {
    editHead();
    const Guard g(data.syncing);
    MMemTable& l = *lines_;
    l.disableControls();
    l.emptyTable();
    for (const QVariantList& row : rows) {
        l.append();
        for (int i = 0; i < fields.size(); ++i) l.setValue(fields.at(i), row.at(i));
        l.post();
    }
    l.first();
    l.enableControls();
    refreshTotals();
}

// ---------------------------------------------------------------- save

[[noreturn]] void BankDocument::refuse(int tag, const QString& field, const QString& set) {
    lastTag_ = tag;
    lastTagField_ = field;
    MessageDlg(LoadFormResourceStr(ctx, set.isEmpty() ? textSet() : set, tag), MsgDlgType::Error, mbOK);
    // The focus has to be set before Abort, which does not return and ends the running save or
    // delete.
    if (onFocusField) onFocusField(field);
    Abort();
}

void BankDocument::recordCheck() {
    lastTag_ = 0;
    lastTagField_.clear();
    MSQLTable& h = head();
    MMemTable& l = *lines_;
    // The checks below, and the sums in gridTableCheck, must include the line still being typed.
    if (l.isEditing()) l.post();
    const bool inserting = h.state() == DataSetState::Insert;
    const QString acc = h.asString(F("BACC_NO")).trimmed();
    if (acc.isEmpty()) refuse(10051, F("BACC_NO"));
    // The close date again: the date may have been typed after the window checked it.
    const QDate date = h.asDateTime(F("BB_DD")).date();
    const QDate close = ctx.record.CloseDate;
    if (!date.isValid()) refuse(10052, F("BB_DD"));
    if (close.isValid() && date <= close) refuse(10810, F("BB_DD"));
    if (transfer() && totals().difference.isNegative()) {
        lastTag_ = 12005;
        // Yes stops the save and returns to the document, No saves in spite of it: a head of 1000
        // with lines of 1100 has a difference of -100 and brings up this question.
        if (MessageDlg(LoadFormResourceStr(ctx, textSet(), 12005), MsgDlgType::Confirmation, mbYes | mbNo) == mrYes) {
            if (onFocusField) onFocusField(F("BB_DD"));
            Abort();
        }
        lastTag_ = 0;
    }
    const QString no = h.asString(F("BB_NO")).trimmed();
    if (inserting) {
        h.setValue(F("USR"), ctx.record.UserName);
        // Only a number typed by the user is checked. The suggested one may be in use by now, but
        // gridTableCheck replaces it with a newly taken number anyway.
        if (!no.isEmpty() && no != peekedNo &&
            exists(ctx, Sql(QStringLiteral("SELECT 1 FROM MF_BAC WHERE BB_ID = ? AND BB_NO = ?"), {kind, no})))
            refuse(10208, F("BB_NO"), F("INVAD"));
    } else {
        CheckMergedVoucher(ctx, F("1"), h.asString(F("VOH_NO")).trimmed(), kind, no, 0);
    }
    // Saved contents differ from any earlier printout, so the mark set by markPrinted is taken
    // back.
    h.setValue(F("PRT_SW"), F("N"));
    if (!transfer() && h.asString(F("OPN_ID")).trimmed() != u"T") h.setValue(F("OPN_ID"), F("F"));
    // Lines without an amount (transfer: or without a receiving account) go; none left: 12004.
    for (int r = l.recordCount() - 1; r >= 0; --r) {
        // Rows are visited from the last to the first, because removing a row shifts only those
        // after it, which have been visited already.
        l.setRecNo(r);
        const bool empty = l.asDecimal(F("AMTN")).isZero() ||
                           (transfer() && l.asString(F("BACC_NO")).trimmed().isEmpty());
        if (empty) {
            l.remove();
            continue;
        }
        const QString add = l.asString(F("ADD_ID")).trimmed();
        if (!transfer() && add != u"+" && add != u"-") refuse(18007, F("GRID"));
        if (transfer() && l.asString(F("BACC_NO")).trimmed() == acc) refuse(18006, F("GRID"));
    }
    if (l.isEmpty()) refuse(12004, F("GRID"));
}

void BankDocument::gridTableCheck() {
    MSQLTable& h = head();
    MMemTable& l = *lines_;
    const QDate date = h.asDateTime(F("BB_DD")).date();
    const QString no = h.asString(F("BB_NO")).trimmed();
    // Only now is a number used up, so abandoned documents leave no gaps. It can differ from the
    // one shown during editing if another user saved in between.
    if (h.state() == DataSetState::Insert && no == peekedNo) h.setValue(F("BB_NO"), TakeNextBillNo(ctx, kind, 0, date));
    peekedNo.clear();
    const Guard g(data.syncing);
    Decimal net, netForeign;
    for (l.first(); !l.eof(); l.next()) {
        l.edit();
        l.setValue(F("BB_DD"), QDateTime(date, QTime(0, 0)));
        l.post();
        const Decimal dir(l.asString(F("ADD_ID")).trimmed() == u"+" ? 1 : -1);
        // Withdrawals count as negative: +100 and -30 give a net of 70, and a document with more
        // going out than coming in has a negative head amount.
        net += dir * l.asDecimal(F("AMTN"));
        netForeign += dir * l.asDecimal(F("AMT"));
    }
    if (transfer()) {
        if (h.asString(F("CUR_ID")).trimmed().isEmpty()) h.setValue(F("AMT"), QVariant());
    } else {
        // The head of a deposit/withdrawal document always follows its lines; a transfer keeps the
        // amount entered in its head.
        h.setValue(F("AMTN"), net.toVariant());
        h.setValue(F("AMT"), h.asString(F("CUR_ID")).trimmed().isEmpty() ? QVariant() : netForeign.toVariant());
        // Claims are checked before dataFlush writes anything, and their row locks must last until
        // the payment is posted there.
        lockClaims();
    }
    // A new document that no approval flow holds goes in approved: its head is written once.
    approvedOnPost_ = h.state() == DataSetState::Insert && ApproveNewBillAtOnce(ctx, kind, QDateTime(date, QTime(0, 0)), h);
}

// The claims the lines pay are locked and read again: a claim that another document pays, or
// that is closed by now, is refused (two desks never both pay one claim).
void BankDocument::lockClaims() {
    QStringList claims = ClaimNumbersOfLines(*lines_);
    // A fixed order keeps two saves that share claims from deadlocking: both wait at the same
    // first claim instead of each holding one the other needs.
    std::sort(claims.begin(), claims.end());
    const QString own = loaded_.exists ? loaded_.bbNo : QString();
    QStringList stored;
    // Collects the claims this document already paid as stored. Its own payment may have closed
    // them, so saving it again must not be refused for that.
    if (stored_)
        for (const BankTotalsLine& l : stored_->lines)
            if (l.osId == u"BX") stored << l.bxNo;
    for (const QString& bx : claims) {
        const auto r = posting::select(ctx, Sql(QStringLiteral("SELECT CLS_ID, CHK_MAN FROM MF_BX WHERE BX_NO = ?") +
                                                    posting::forUpdate(ctx),
                                                {bx}));
        // Looked up after the claim's row is locked, so a save that held the lock before has its
        // lines in place. The document's own number is left out, or every second save would refuse
        // itself.
        const QVariantList other = Database::firstRow(
            ctx.orvData(), Sql(QStringLiteral("SELECT BB_NO FROM TF_BAC WHERE BB_ID = 'BT' AND BX_NO = ? AND BB_NO <> ?"),
                               {bx, keyText(own)}));
        const bool closed = !r->isEmpty() && r->asString(F("CLS_ID")).trimmed() == u"T" && !stored.contains(bx);
        // A claim must exist, carry a CHK_MAN, not be closed by someone else's payment and not
        // stand in another document. The message names that other document if there is one.
        if (r->isEmpty() || r->asString(F("CHK_MAN")).trimmed().isEmpty() || closed || !other.isEmpty()) {
            lastTag_ = 19011;
            lastTagField_ = F("BX_NO");
            MessageDlg(LoadFormResourceStr(ctx, textSet(), 19011).arg(bx, other.isEmpty() ? QString() : other.at(0).toString()),
                       MsgDlgType::Error, mbOK);
            if (onFocusField) onFocusField(F("BX_NO"));
            Abort();
        }
    }
}

// What the stored document posted comes out: its totals and the claims it paid, by its stamp.
void BankDocument::takeOutStored() {
    // Only an approved document was ever posted. The stored amounts come out, not the edited ones:
    // a line changed from 100 to 150 takes out 100 here, and dataFlush then puts in 150.
    if (!stored_ || !stored_->approved()) return;
    for (const BankTotalsLine& l : stored_->lines)
        if (!l.osId.isEmpty()) data.SubtractClaimPaidAmount(l.osId, l.bxNo, l.bxItm, l.amtn);
    PostBankDocumentTotals(ctx, *stored_, -1);
}

// The lines are deleted and inserted anew rather than compared one by one, so removed, added and
// reordered lines need no separate treatment.
void BankDocument::writeLines() {
    MSQLTable& h = head();
    const QString no = h.asString(F("BB_NO")).trimmed();
    // A new document's number has no lines yet.
    if (loaded_.exists) posting::exec(ctx, Sql(QStringLiteral("DELETE FROM TF_BAC WHERE BB_ID = ? AND BB_NO = ?"), {kind, no}));
    QStringList columns{F("BB_ID"), F("BB_NO"), F("ITM")};
    for (const char* c : kLineColumns) columns << F(c);
    const Engine engine = ctx.dialect().engine();
    MMemTable& l = *lines_;
    int itm = 0;
    const Guard g(data.syncing);
    QList<QVariantList> rows;
    for (l.first(); !l.eof(); l.next()) {
        // The line holds what is written: its number, and no foreign amount without a currency.
        l.edit();
        // Numbers run from 1 without gaps: if the second of three lines was removed, the old third
        // is stored as 2. The memory line gets the number too, since saved() may keep it without
        // reading back.
        l.setValue(F("ITM"), ++itm);
        if (l.asString(F("CUR_ID")).trimmed().isEmpty()) l.setValue(F("AMT"), QVariant());
        l.post();
        // The values must stand in the same order as columns above: the three key values, then
        // kLineColumns.
        QVariantList values{kind, no, itm};
        for (const char* c : kLineColumns) values << Database::bindable(l.value(F(c)), engine, F(c));
        rows << values;
    }
    posting::insertRows(ctx, F("TF_BAC"), columns, rows);
}

// Brings head and lines into the form ReadStoredBankDocument returns, so that posting with 1 and
// taking out with -1 work on the same kind of data.
BankTotalsDocument BankDocument::written() {
    MSQLTable& h = head();
    const auto text = [](const DataSet& d, const char* f) { return d.asString(F(f)).trimmed(); };
    BankTotalsDocument d;
    d.bbId = kind;
    d.bbNo = text(h, "BB_NO");
    d.date = h.asDateTime(F("BB_DD")).date();
    d.baccNo = text(h, "BACC_NO");
    d.dep = text(h, "DEP");
    d.opnId = text(h, "OPN_ID");
    d.curId = text(h, "CUR_ID");
    d.chkMan = text(h, "CHK_MAN");
    d.usr = text(h, "USR");
    d.bilNo = text(h, "BIL_NO");
    d.vohNo = text(h, "VOH_NO");
    d.amtn = h.asDecimal(F("AMTN"));
    d.amt = h.asDecimal(F("AMT"));
    MMemTable& l = *lines_;
    for (l.first(); !l.eof(); l.next()) {
        BankTotalsLine line;
        line.addId = text(l, "ADD_ID");
        line.baccNo = text(l, "BACC_NO");
        line.dep = text(l, "DEP");
        line.curId = text(l, "CUR_ID");
        line.date = l.asDateTime(F("BB_DD")).date();
        line.amtn = l.asDecimal(F("AMTN"));
        line.amt = l.asDecimal(F("AMT"));
        line.osId = text(l, "OS_ID");
        line.bxNo = text(l, "BX_NO");
        line.bxItm = l.value(F("BX_ITM")).isNull() ? 0 : l.asInteger(F("BX_ITM"));
        d.lines << line;
    }
    l.first();
    return d;
}

void BankDocument::dataFlush() {
    MSQLTable& h = head();
    const QString no = h.asString(F("BB_NO")).trimmed();
    const QDate date = h.asDateTime(F("BB_DD")).date();
    // Comes first, while claims and totals still reflect the stored contents; putting the new
    // amounts in before would count the document twice for a while.
    takeOutStored();
    writeLines();
    if (invoiceWork) invoiceWork->store();
    // A document approved in gridTableCheck needs no registration. Any other is registered before
    // the head is posted.
    if (!approvedOnPost_) RegisterForApproval(ctx, kind, no, 0, QDateTime(date, QTime(0, 0)), h);
    if (h.isEditing()) h.post();
    // The new contents go in when the document is approved (no approval flow for its maker), as
    // the head and the lines hold them: they were just written.
    if (!h.asString(F("CHK_MAN")).trimmed().isEmpty()) {
        const BankTotalsDocument now = written();
        // Only lines with an OS_ID pay a claim; the others count towards the bank totals alone.
        for (const BankTotalsLine& l : now.lines)
            if (!l.osId.isEmpty()) data.AddClaimPaidAmountAndClose(QStringLiteral("BX"), l.bxNo, l.bxItm, l.amtn);
        PostBankDocumentTotals(ctx, now, 1);
    }
    makeVoucher();
    approvalFlow = GetApprovalFlow(ctx, kind, h.asString(F("USR")).trimmed());
    flowOfSave_ = true;
    // Text for the window that opened this one: kind, number and amount without its sign, as in
    // BT&123;150 for a net of -150.
    savedResult_ = kind + u'&' + no + u';' + h.asDecimal(F("AMTN")).abs().toString();
}

void BankDocument::makeVoucher() {
    MSQLTable& h = head();
    // A document opened from the voucher side already belongs to a voucher, so none is made or
    // removed here.
    if (fromVoucher) return;
    const QString no = h.asString(F("BB_NO")).trimmed();
    const QString voh = h.asString(F("VOH_NO")).trimmed();
    const bool opening = !transfer() && h.asString(F("OPN_ID")).trimmed() == u"T";
    // The head keeps the voucher number as stored (it is shown after the save, not read back).
    const auto storeVoucherNo = [&h](const QString& makNo) {
        h.edit();
        h.setValue(F("VOH_NO"), makNo.isEmpty() ? QVariant() : QVariant(makNo));
        h.post();
    };
    if (opening) {
        // An opening entry has no voucher; one of its earlier regular contents goes.
        if (!voh.isEmpty() && DeleteBillVoucher(ctx, voh)) storeVoucherNo({});
        return;
    }
    // Without automatic vouchers for this user, the number already in the head stays as it is.
    if (!IsAutoVoucher(ctx, kind, h.asString(F("USR")).trimmed())) return;
    QString newMakNo;
    GenerateBillVoucher(ctx, QString(), voh, kind, no, h.asDateTime(F("BB_DD")).date(), 0, newMakNo);
    // The head was posted in dataFlush, so storing the number costs a second write; it is spared
    // when the voucher kept its number.
    if (newMakNo != voh) storeVoucherNo(newMakNo);
}

void BankDocument::saved() {
    saveStart_ = {};
    stored_.reset();
    if (openerHandle) WindowRegistry::send(openerHandle, WM_BILLRESULT, savedResult_);
    // The head and the lines hold what the save wrote: they are kept, not read back.
    const QString no = head().asString(F("BB_NO")).trimmed();
    // If the saved head cannot be kept, the document is read again, which also refreshes loaded_
    // and the read-only state.
    if (!data.keepSavedDocument(kind, no)) {
        showDocument(no);
        return;
    }
    lines_->first();
    // Must come before afterShown, which judges the document by loaded_. A new document would
    // otherwise still count as not stored.
    rememberLoaded(/*savedHere=*/true);
    // A new document approved on its insert has no approval record.
    afterShown(/*noApprovalRecord=*/approvedOnPost_);
}

// ---------------------------------------------------------------- delete

void BankDocument::deleteGuard() {
    MSQLTable& h = head();
    // The stored reference counts before the one on the screen, which may have been edited.
    const QString bil = stored_ ? stored_->bilNo : h.asString(F("BIL_NO")).trimmed();
    // A document that came from another bill has to be removed there; only references beginning
    // with MK do not prevent deletion.
    if (!bil.isEmpty() && !bil.startsWith(F("MK"))) {
        lastTag_ = 12001;
        MessageDlg(LoadFormResourceStr(ctx, textSet(), 12001), MsgDlgType::Information, mbOK);
        Abort();
    }
    const QString voh = h.asString(F("VOH_NO")).trimmed();
    // Any answer other than Yes, closing the dialog included, stops the deletion.
    if (!transfer() && !voh.isEmpty() && !IsVoucherChecked(ctx, voh, h.asString(F("USR")).trimmed()) &&
        MessageDlg(LoadFormResourceStr(ctx, F("COMMON"), 19044), MsgDlgType::Confirmation, mbYes | mbNo) != mrYes)
        Abort();
    CheckMergedVoucher(ctx, F("2"), voh, kind, h.asString(F("BB_NO")).trimmed(), 0);
}

// Clears what hangs on the head: posted totals, paid claims, lines, voucher and approval record.
// The row of MF_BAC itself is not touched here.
void BankDocument::tableDelete() {
    MSQLTable& h = head();
    const QString no = h.asString(F("BB_NO")).trimmed();
    takeOutStored();
    posting::exec(ctx, Sql(QStringLiteral("DELETE FROM TF_BAC WHERE BB_ID = ? AND BB_NO = ?"), {kind, no}));
    RecycleBillNo(ctx, no);
    // The voucher to delete is the one stored with the document, not a number changed on the
    // screen.
    const QString voh = stored_ ? stored_->vohNo : h.asString(F("VOH_NO")).trimmed();
    if (!fromVoucher && !voh.isEmpty()) {
        CheckMergedVoucher(ctx, F("0"), voh, kind, no, 0);
        DeleteBillVoucher(ctx, voh);
    }
    DeleteApprovalRecord(ctx, kind, no, 0);
}

void BankDocument::deleted() {
    stored_.reset();
    if (openerHandle) WindowRegistry::send(openerHandle, WM_BILLRESULT, QStringLiteral("NULL;0"));
    // Shows the next document, else the prior one, and a blank new document when none is left.
    if (!move(MHBKey::Next) && !move(MHBKey::Prior)) newDocument();
}

}  // namespace qen
