/*
 * Runs one receipt or payment bill from showing it through saving and deleting it, over the head
 * dataset of its side, the grid of open items and the lists of advances, offsets and other-account
 * lines. Two copies of the bill drive a save: `loaded_` and `storedLines_` hold what is stored and
 * are taken back, the head and the grid hold what is put on in its place. The constructor hangs
 * the steps on the bill's key. A save locks the stored bill, checks the head, then locks the takes
 * and writes the dependent documents before the head is posted; the summary row, the lines, the
 * balances and the voucher follow. These steps hand values on through members such as
 * `savedFunds_`, `inserting_` and `approvedOnPost_`, so their order matters.
 */
#include "receipts/ReceiptBill.h"

#include <algorithm>
#include <tuple>

#include "AccessRights.h"
#include "Database.h"
#include "Language.h"
#include "Prompt.h"
#include "WindowMessages.h"
#include "common/Approval.h"
#include "common/BillChecks.h"
#include "common/BillNumbering.h"
#include "common/QueryUtils.h"
#include "common/SharedTables.h"
#include "posting/AdvanceBills.h"
#include "posting/ArpBalances.h"
#include "posting/BankBook.h"
#include "posting/NotesRegister.h"
#include "posting/PostingRows.h"
#include "posting/Takes.h"
#include "posting/VoucherEngine.h"
#include "receipts/AdvanceWriteOff.h"
#include "receipts/Offsets.h"
#include "receipts/OtherAccounts.h"
#include "receipts/SimulatedPayments.h"
#include "receipts/WriteOffGrid.h"

namespace qen {

namespace {
const QString F(const char* s) { return QLatin1String(s); }


// A null QString would be bound as SQL NULL, and a comparison with NULL matches no row, so a null
// key goes in as an empty string.
QVariant keyText(const QString& s) { return s.isNull() ? QVariant(QStringLiteral("")) : QVariant(s); }

bool exists(CompanyContext& ctx, const Sql& sql) { return !Database::firstRow(ctx.orvData(), sql).isEmpty(); }

// Written-off lines of a bill in the order of their line numbers.
void defineLineFields(MMemTable& t) {
    // The order of these fields is part of the contract: loadStoredLines and storedLinesFromGrid
    // fill the table by position. Positions 0 to 3 are the key, positions 4 to 13 follow
    // `kLineColumns`, and 9 and 10 are the two amounts. A field inserted in the middle must be
    // matched in the SELECT of loadStoredLines and in `kLineColumns`.
    const auto text = [&](const char* n, int size) { t.addField(FieldOf(F(n), FieldType::String, size)); };
    const auto money = [&](const char* n) { t.addField(FieldOf(F(n), FieldType::Decimal)); };
    text("RP_ID", 1);
    text("RP_NO", 20);
    t.addField(FieldOf(F("ITM"), FieldType::Integer));
    t.addField(FieldOf(F("ITM2"), FieldType::Integer));
    text("ARP_NO", 10);
    text("ARP_OPN_ID", 1);
    text("CUS_NO", 20);
    t.addField(FieldOf(F("BIL_DD"), FieldType::DateTime));
    text("CUR_ID", 20);
    money("AMTN_CLS");
    money("AMT_CLS");
    t.addField(FieldOf(F("RP_DD"), FieldType::DateTime));
    text("SAL_NO", 20);
    text("DEP", 20);
}

// The line columns after the four key columns, in the order of positions 4 to 13 of
// defineLineFields. writeLines stores them by name and storedLinesFromGrid copies them by
// position, so the same order has to hold in both places.
const char* kLineColumns[] = {"ARP_NO", "ARP_OPN_ID", "CUS_NO", "BIL_DD", "CUR_ID", "AMTN_CLS", "AMT_CLS",
                              "RP_DD",  "SAL_NO",     "DEP"};
}  // namespace

// Registers the bill with the data module, builds the grid and the table of stored lines, and ties
// the steps of the save and delete key to this object. The lambdas capture `this`, so the key and
// the grid must not call them once the bill is gone.
ReceiptBill::ReceiptBill(CompanyContext& c, TQenAAData& d, const QString& s, QObject* parent)
    : QObject(parent), ctx(c), data(d), side(s), bilId(BillIdOfSide(s)), noteSide(NoteSideOfBill(s)) {
    data.link(side) = this;
    grid_ = std::make_unique<WriteOffGrid>(ctx, side, head(), options);
    grid_->onTotalsRequested = [this] { refreshTotals(); };
    grid_->onBillCurrencyModeDecided = [this](bool on) { billCurrencyMode = on; };
    storedLines_ = std::make_unique<MMemTable>();
    defineLineFields(*storedLines_);
    storedLines_->open();

    key.head = &head();
    key.context = &ctx;
    key.programCode = side == u"2" ? QStringLiteral("UBA") : QStringLiteral("UAA");
    // The snapshot is taken before the checks change the head, so that a rolled-back insert can go
    // back to exactly this state. The stored bill is locked next, and deleteGuard runs only after
    // that lock. Clicks on other buttons drop an older snapshot.
    key.onClick = [this](MHBKey&, int button) {
        saveStart_ = button == MHBKey::Save ? head().snapshot() : DataSet::EditSnapshot{};
        if (button == MHBKey::Save) approvedOnPost_ = false;
        if (button == MHBKey::Save || button == MHBKey::Delete) lockStoredBill(button == MHBKey::Save);
        if (button == MHBKey::Delete) deleteGuard();
    };
    key.recCheck = [this](MHBKey&) { recordCheck(); };
    key.gridTableCheck = [this](MHBKey&) { gridTableCheck(); };
    key.afterPost = [this](MHBKey&) { afterPost(); };
    key.gridDataFlush = [this](MHBKey&) { dataFlush(); };
    key.tableDelete = [this](MHBKey&) { tableDelete(); };
    // An open grid edit is dropped first, then the head of a new bill is put back as it was at the
    // click.
    key.afterRollback = [this](MHBKey&) {
        gridTable().cancel();
        restoreInsertAfterRollback();
    };
    connect(&key, &MHBKey::saved, this, [this] { saved(); });
    connect(&key, &MHBKey::deleted, this, [this] { deleted(); });
}

ReceiptBill::~ReceiptBill() {
    // A newer bill of the same side may have registered itself meanwhile; its link must survive
    // the end of this one.
    if (data.link(side) == this) data.link(side) = nullptr;
}

DataSet& ReceiptBill::gridTable() { return grid_->table(); }

// Created at first use. The save tests the pointer together with `advancesEdited`, because the
// flag can be set by an edit of AMTN_IRP without the list ever having been opened. The offsets and
// the other accounts work the same way.
AdvanceWriteOff& ReceiptBill::advances() {
    if (!advances_) advances_ = std::make_unique<AdvanceWriteOff>(ctx);
    return *advances_;
}

OffsetWriteOff& ReceiptBill::offsets() {
    if (!offsets_) offsets_ = std::make_unique<OffsetWriteOff>(ctx);
    return *offsets_;
}

OtherAccounts& ReceiptBill::otherAccounts() {
    if (!otherAccounts_) otherAccounts_ = std::make_unique<OtherAccounts>(ctx);
    return *otherAccounts_;
}

// A fresh copy of the head's values at the moment of the call. It must be built again after the
// number, rate or party changes, so callers pass it straight on and do not keep it.
OtherAccountsBill ReceiptBill::otherAccountsBill() {
    MSQLTable& h = head();
    OtherAccountsBill b;
    b.side = side;
    b.number = h.asString(F("RP_NO")).trimmed();
    b.date = h.asDateTime(F("RP_DD")).date();
    b.currency = h.asString(F("CUR_ID")).trimmed();
    // A rate of zero counts as 1, so that local and bill-currency amounts are the same for a bill
    // without a rate.
    b.rate = h.asDecimal(F("EXC_RTO")).isZero() ? Decimal(1) : h.asDecimal(F("EXC_RTO"));
    b.party = h.asString(F("CUS_NO")).trimmed();
    return b;
}

// ---------------------------------------------------------------- moving between bills

bool ReceiptBill::newBill() {
    // The dataset and the remembered bill are emptied before the append, because the rest of the
    // class takes `loaded_.exists` as the sign that there is something stored to lock and take
    // back.
    data.loadBill(side, {});
    loaded_ = Loaded{};
    storedLines_->emptyTable();
    head().append();
    notes = {};
    gridTable().close();
    gridTable().open();
    grid_->state.noStoredOtherLines = true;
    // The number is only looked at here, not used up. gridTableCheck takes the real one at the
    // save, and it compares the head with `shownBillNo` to tell a proposed number from one typed
    // by the clerk.
    shownBillNo = PeekNextBillNo(ctx, bilId, 0, head().asDateTime(F("RP_DD")).date());
    head().setValue(F("RP_NO"), shownBillNo);
    dateEdited = false;
    afterShown();
    return true;
}

// Returns false, with the grid and the remembered bill untouched, when the head cannot be loaded.
// Otherwise the order counts: the stored lines feed the grid, the note details feed the notes
// total kept by rememberLoaded, and afterShown judges the rights from what rememberLoaded kept.
bool ReceiptBill::showBill(const QString& rpNo) {
    if (!data.loadBill(side, rpNo)) return false;
    if (otherAccounts_) otherAccounts_->billLoaded();  // the lines of the bill shown from now on
    grid_->state.noStoredOtherLines = false;
    loadStoredLines(head().asString(F("RP_NO")).trimmed());
    // A stored bill shows its own lines, currency and rate as they were stored; the party's other
    // items come in only when the clerk changes what selects them.
    grid_->state.currencyDefaultAllowed = true;
    grid_->ShowBillLines(*storedLines_);
    loadNoteDetails();
    rememberLoaded();
    afterShown();
    return true;
}

// Returns false both when there is no neighbour and when the neighbour cannot be shown. deleted()
// relies on that to try the other direction.
bool ReceiptBill::move(int button) {
    const QString current = head().isEmpty() ? QString() : head().asString(F("RP_NO")).trimmed();
    // Single-party bills only: a multi-party bill is marked on its summary row.
    const QString no = NeighbourBillNo(
        ctx, Sql(QStringLiteral("SELECT RP_NO FROM TF_QEN T WHERE RP_ID = ? AND ITM = 1 AND NOT EXISTS (SELECT 1 FROM "
                                "MF_QEN M WHERE M.RP_ID = T.RP_ID AND M.RP_NO = T.RP_NO AND M.ISMULTCUS = 'T')"),
                 {side}),
        F("RP_NO"), current, button);
    return !no.isEmpty() && showBill(no);
}

// A stored bill is read again from the database, which also drops the edits of its lists; a new
// one is started afresh.
bool ReceiptBill::cancelEdit() {
    if (loaded_.exists) return showBill(loaded_.rpNo);
    return startOrEmpty();
}

bool ReceiptBill::startOrEmpty() {
    // A payment made only from simulated payments starts no bill by itself.
    if (!addedByButton()) {
        data.loadBill(side, {});
        loaded_ = Loaded{};
        storedLines_->emptyTable();
        gridTable().close();
        gridTable().open();
        afterShown();
        return false;
    }
    return newBill();
}

bool ReceiptBill::copyBill() {
    if (head().isEmpty() || !loaded_.exists) return false;
    // The values and the number are saved first, because loadBill with an empty number empties the
    // dataset they come from.
    const QVariantList values = head().currentValues();
    const QString original = loaded_.rpNo;
    data.loadBill(side, {});
    try {
        head().append();
    } catch (const EAbort&) {
        showBill(original);
        return false;
    }
    // The values are copied by position, so the copy first receives everything, including the
    // original's number and the documents made for it. The loop over the names further down takes
    // those out again.
    for (int i = 0; i < values.size(); ++i) head().setValue(i, values.at(i));
    const QDate today = QDate::currentDate();
    head().setValue(F("RP_DD"), QDateTime(today, QTime(0, 0)));
    // These fields tie the head to documents of the original. With BC_NO or BB_NO left in, the
    // first save of the copy would delete the original's bank entries; with IRP_NO left in, it
    // would remake or delete the original's advance; with CHK_MAN left in, the copy would be
    // posted to the balances as approved.
    for (const char* f : {"RP_NO", "BAT_NO", "VOH_ID", "VOH_NO", "CHK_MAN", "CLS_DATE", "BC_NO", "BB_NO", "IRP_NO"})
        head().setValue(F(f), QVariant());
    if (side == u"2") ClearSimulatedPaymentOfCopy(head());
    // The copy has no stored lines of its own: its lines are new ones.
    loaded_ = Loaded{};
    storedLines_->emptyTable();
    grid_->state.noStoredOtherLines = true;
    shownBillNo = PeekNextBillNo(ctx, bilId, 0, today);
    head().setValue(F("RP_NO"), shownBillNo);
    afterShown();
    return true;
}

// Fills a payment from a chosen simulated payment. The date is settled first because that may
// renew the number, then the head is filled, the grid emptied and the write-off lines appended,
// and the totals are worked out once at the end.
void ReceiptBill::takeOverSimulation(const DataSet& chosen) {
    leaveDate();
    FillFromSimulatedPayment(head(), chosen);
    // Filling the head may mark party and batch as edited. Left set, the next exit from either
    // field would reload the grid and lose the lines appended below.
    partyEdited = batchEdited = false;
    DataSet& g = gridTable();
    g.close();
    g.open();
    // While this flag is set amountsChanged does not distribute the money over the grid. It has to
    // be cleared on the error path as well, or automatic distribution would stay off for this
    // bill.
    grid_->state.gridLoading = true;
    try {
        AppendSimulatedWriteOffLines(ctx, chosen.asString(F("RP_ML_NO")).trimmed(), g,
                                     [this](const QString& arpNo) { return grid_->FillGridRowFromOpenItem(arpNo, false); });
    } catch (...) {
        grid_->state.gridLoading = false;
        throw;
    }
    grid_->state.gridLoading = false;
    billCurrencyMode = WriteOffGrid::BillCurrencyModeOf(ctx, head());
    grid_->state.billCurrencyMode = billCurrencyMode;
    refreshTotals();
    if (onBillShown) onBillShown();
}

bool ReceiptBill::simulationLocked() {
    if (side != u"2") return false;
    return options.IsML_NO || (!head().isEmpty() && !head().asString(F("RP_ML_NO")).trimmed().isEmpty());
}

// Reads the bill's write-off lines into `storedLines_`, replacing what was there. With `lock` the
// rows are selected for update, which is how a save or delete makes sure it takes back the current
// lines.
void ReceiptBill::loadStoredLines(const QString& rpNo, bool lock) {
    storedLines_->emptyTable();
    QSqlQuery q = Database::exec(
        ctx.orvData(), Sql(QStringLiteral("SELECT RP_ID, RP_NO, ITM, ITM2, ARP_NO, ARP_OPN_ID, CUS_NO, BIL_DD, CUR_ID, "
                                          "AMTN_CLS, AMT_CLS, RP_DD, SAL_NO, DEP FROM TC_QEN WHERE RP_ID = ? AND "
                                          "RP_NO = ? AND ITM = 1 ORDER BY ITM2") +
                               (lock ? posting::forUpdate(ctx) : QString()),
                           {side, rpNo}));
    QList<QVariantList> rows;
    while (q.next()) {
        QVariantList r;
        for (int i = 0; i < 14; ++i) r << q.value(i);
        rows << r;
    }
    q.finish();
    for (const QVariantList& r : rows) {
        storedLines_->append();
        for (int i = 0; i < r.size(); ++i) {
            QVariant v = r.at(i);
            // Positions 9 and 10 are AMTN_CLS and AMT_CLS. They are turned into Decimal values, so
            // that the sums of the take-backs are not made with the type the driver happens to
            // return.
            if (i == 9 || i == 10) v = Decimal::fromStored(v).toVariant();
            storedLines_->setValue(i, v);
        }
        storedLines_->post();
    }
}

// Fills the five note slots from the register. A place without a number gets an empty slot, and a
// number without a register row keeps nothing but that number.
void ReceiptBill::loadNoteDetails() {
    for (int i = 0; i < 5; ++i) {
        NoteSlot slot;
        slot.number = head().asString(QStringLiteral("CHK%1_NO").arg(i + 1)).trimmed();
        if (!slot.number.isEmpty()) {
            // The note is looked up on the bill's own side first and then on the other, since a
            // bill can hold a note that is registered there. The first row found wins.
            for (const QString& chkId : {noteSide, noteSide == u"0" ? F("1") : F("0")}) {
                const QVariantList r = Database::firstRow(
                    ctx.orvData(), Sql(QStringLiteral("SELECT CASH_ID, CHK_KND, BACC_NO, BANK_NO, END_DD FROM MF_CHK "
                                                      "WHERE CHK_ID = ? AND CHK_NO = ?"),
                                       {chkId, slot.number}));
                if (r.isEmpty()) continue;
                slot.cash = r.at(0).toString().trimmed() == u"T";
                slot.kind = r.at(1).toString().trimmed();
                if (slot.kind.isEmpty()) slot.kind = F("0");
                slot.account = slot.cash ? r.at(2).toString().trimmed() : QString();
                // The meaning of `bank` depends on the side: for a payment it is the account the
                // note is drawn on, which noteAccountsFit checks later, and for a receipt it is
                // the bank number of the note.
                slot.bank = side == u"2" ? r.at(2).toString().trimmed() : r.at(3).toString().trimmed();
                slot.due = r.at(4).toDateTime().date();
                break;
            }
        }
        notes[i] = slot;
    }
}

// The notes total counts the places whose slot is not cash, so loadNoteDetails must have filled
// `notes` for this bill before.
void ReceiptBill::rememberLoaded() {
    MSQLTable& h = head();
    loaded_.exists = true;
    loaded_.rpNo = h.asString(F("RP_NO")).trimmed();
    rememberStored([&](const char* f) { return h.value(F(f)); });
    std::tie(loaded_.sourceNo, loaded_.sourceKind) = data.SourceBillOfReceipt(side, loaded_.rpNo);
    loaded_.notesTotal = nonCashNotesTotal();
}

// What the take-backs read of the stored head.
void ReceiptBill::rememberStored(const std::function<QVariant(const char*)>& v) {
    // The values come through a reader, so the same fields can be taken from the head dataset
    // after showing or saving, or from the locked row at the start of a save. The number, the
    // source bill and the notes total are not set here; the caller sets them. The names of the
    // notes are temporary strings, so a reader must not keep the pointer.
    const auto t = [&](const char* f) { return v(f).toString().trimmed(); };
    loaded_.rtId = t("RT_ID");
    loaded_.rpDd = v("RP_DD").toDateTime().date();
    loaded_.cusNo = t("CUS_NO");
    loaded_.faxId = t("FAX_ID");
    loaded_.amtnFax = Decimal::fromVariant(v("AMTN_FAX"));
    loaded_.idxNo = t("IDX_NO");
    loaded_.chkMan = t("CHK_MAN");
    loaded_.usr = t("USR");
    loaded_.writtenOff = Decimal::fromVariant(v("AMTN_CLS"));
    for (int i = 0; i < 5; ++i) loaded_.noteNo[i] = v(qPrintable(QStringLiteral("CHK%1_NO").arg(i + 1))).toString().trimmed();
}

// At the start of a save or delete of a stored bill: its head and write-off lines are locked and
// read again, so that the take-backs give back what is stored now (another desk may have saved
// the bill since it was shown) and a second desk waits for this one.
void ReceiptBill::lockStoredBill(bool saving) {
    // A new bill has no row to lock and nothing to take back.
    if (!loaded_.exists) return;
    // Must contain every field that rememberStored asks for, plus the note amounts summed below
    // and the four numbers copied into the head at the end. A field added to rememberStored has to
    // be added here too.
    static const char* kColumns[] = {"RT_ID",   "RP_DD",   "CUS_NO",  "FAX_ID",  "AMTN_FAX", "IDX_NO", "CHK_MAN",
                                     "USR",     "AMTN_CLS", "CHK1_NO", "CHK2_NO", "CHK3_NO",  "CHK4_NO", "CHK5_NO",
                                     "AMTN_CHK1", "AMTN_CHK2", "AMTN_CHK3", "AMTN_CHK4", "AMTN_CHK5",
                                     "BC_NO",   "BB_NO",   "IRP_NO",  "VOH_NO"};
    QStringList names;
    for (const char* c : kColumns) names << F(c);
    MSQLTable& h = head();
    // Read typed by the columns (dates as dates on both engines).
    const auto row = posting::select(ctx, Sql(QStringLiteral("SELECT ") + names.join(QStringLiteral(", ")) +
                                                  QStringLiteral(" FROM TF_QEN WHERE RP_ID = ? AND RP_NO = ? AND ITM = 1") +
                                                  posting::forUpdate(ctx),
                                              {side, loaded_.rpNo}));
    // The row was there when the bill was shown. Going on without it would take back amounts that
    // another desk has already taken back.
    if (row->isEmpty()) throw DbError(QStringLiteral("The record of TF_QEN was changed or deleted by another user."));
    const auto v = [&](const char* f) { return row->value(F(f)); };
    rememberStored(v);
    // The notes of the stored head that are not cash notes.
    Decimal notesTotal;
    for (int i = 0; i < 5; ++i) {
        const QString no = loaded_.noteNo[i];
        // Whether a note is cash is read from the register again and not from `notes`, because
        // takeNotes may have put the details of newly chosen notes there while this total is about
        // the stored ones. A note without a register row counts as not cash.
        bool cash = false;
        for (const QString& chkId : {noteSide, noteSide == u"0" ? F("1") : F("0")}) {
            if (no.isEmpty()) break;
            const QVariantList r = Database::firstRow(
                ctx.orvData(), Sql(QStringLiteral("SELECT CASH_ID FROM MF_CHK WHERE CHK_ID = ? AND CHK_NO = ?"), {chkId, no}));
            if (r.isEmpty()) continue;
            cash = r.at(0).toString().trimmed() == u"T";
            break;
        }
        if (!cash) notesTotal += Decimal::fromVariant(v(qPrintable(QStringLiteral("AMTN_CHK%1").arg(i + 1))));
    }
    loaded_.notesTotal = notesTotal;
    loadStoredLines(loaded_.rpNo, true);
    // The numbers the save replaces are the stored ones.
    if (saving && h.isEditing())
        for (const char* f : {"BC_NO", "BB_NO", "IRP_NO", "VOH_NO"}) h.setValue(F(f), v(f));
}

// Common end of showing, starting, copying and saving a bill: settles the currency mode, clears
// the edit marks, decides whether the bill may still be changed and refreshes the totals. It must
// run after `loaded_` is set, and after the head has been filled, because filling fields sets some
// of the marks cleared here.
void ReceiptBill::afterShown(bool noApprovalRecord) {
    MSQLTable& h = head();
    billCurrencyMode = WriteOffGrid::BillCurrencyModeOf(ctx, h);
    grid_->state.billCurrencyMode = billCurrencyMode;
    dateEdited = partyEdited = batchEdited = gridEdited = false;
    advancesEdited = offsetsEdited = otherLinesEdited = rateEdited_ = false;
    boxClicked = false;
    templateDefaultAllowed = true;
    grid_->state.otherLinesEdited = false;
    grid_->state.rateEdited = false;
    // A bill that may no longer be changed loses the update and delete rights.
    bool restricted = false;
    if (loaded_.exists) {
        const QDate close = ctx.record.CloseDate;
        const QString rpNo = loaded_.rpNo;
        // Any one reason is enough: the date is not after the closing date, the approval state
        // does not allow it, another bill made this one, or it is an advance that some bill
        // already uses. The closing day itself is closed: with a closing date of 31 March a bill
        // of 31 March is restricted and one of 1 April is not. `noApprovalRecord` asks about the
        // user alone, since there is no approval record to look at.
        restricted = (close.isValid() && loaded_.rpDd <= close) ||
                     (noApprovalRecord ? !CanActForUser(ctx, loaded_.usr, bilId)
                                       : IsApprovalFinished(ctx, loaded_.usr, loaded_.chkMan, bilId, 0, rpNo) == 1) ||
                     (!loaded_.sourceNo.isEmpty() && !fromVoucher) ||
                     (h.asString(F("IRP_ID")).trimmed() == u"T" &&
                      exists(ctx, Sql(QStringLiteral("SELECT 1 FROM TF_QEN1 WHERE RP_ID = ? AND IRP_NO = ?"), {side, rpNo})));
    }
    setRestricted(restricted);
    refreshTotals();
    if (onBillShown) onBillShown();
}

void ReceiptBill::setRestricted(bool restricted) {
    readOnly_ = restricted;
    key.rightsMask = restricted ? QStringLiteral("YYNYNY") : QString();
}

// A new bill is open. A bill made by another bill keeps its head locked even when it was opened
// from the voucher program, although afterShown does not restrict it for that reason there.
bool ReceiptBill::headLocked() {
    if (!loaded_.exists) return false;
    if (!loaded_.sourceNo.isEmpty()) return true;
    return !key.hasRight(2);
}

// ---------------------------------------------------------------- totals

Decimal ReceiptBill::notesTotal(bool billCurrency) { return grid_->NotesTotal(billCurrency); }

Decimal ReceiptBill::otherAccountsTotal(bool overReceiptOnly, bool billCurrency) {
    return grid_->OtherAccountsTotal(overReceiptOnly, billCurrency);
}

Decimal ReceiptBill::receivedTotal() { return grid_->ReceivedTotal(); }

Decimal ReceiptBill::availableAdvances() { return grid_->availableAdvances(); }

// The grid works with its own copies of the edit marks, so they are handed over before the
// recalculation. It gets the working other-account lines only while they are edited; otherwise the
// pointer is null. Code that changes an amount or a mark without calling this leaves old totals on
// the screen.
void ReceiptBill::refreshTotals() {
    otherLinesEdited = otherAccounts_ && otherAccounts_->edited;
    grid_->state.otherLinesEdited = otherLinesEdited;
    grid_->otherLines = otherLinesEdited ? &otherAccounts_->workingCopy() : nullptr;
    grid_->state.rateEdited = rateEdited_;
    grid_->RecalcWriteOffTotals();
    if (onTotalsChanged) onTotalsChanged();
}

// What is still to be covered by advances or by offsets: the open total less cash, bank, notes,
// other accounts and the other one of the two. The kind asked about is left out, so its present
// amount does not reduce its own limit. With 1000 open, 300 cash, 200 in notes and 100 in offsets,
// 400 is left for advances. The result can be negative.
Decimal ReceiptBill::amountLeftFor(bool forAdvances) {
    MSQLTable& h = head();
    const bool bc = billCurrencyMode;
    const auto f = [&](const char* local, const char* foreign) { return h.asDecimal(bc ? F(foreign) : F(local)); };
    Decimal left = grid_->totals().openBefore - f("AMTN_BC", "AMT_BC") - f("AMTN_BB", "AMT_BB") - notesTotal(bc) -
                   otherAccountsTotal(false, bc);
    left = left - (forAdvances ? f("AMTN_ARP", "AMT_ARP") : f("AMTN_IRP", "AMT_IRP"));
    return left;
}

void ReceiptBill::editHead() {
    if (!head().isEditing()) head().edit();
}

void ReceiptBill::takeNotes(const std::array<QString, 5>& numbers, const std::array<Decimal, 5>& amounts,
                            const std::array<NoteSlot, 5>& details, bool billCurrency) {
    // The writes are bundled, so the totals are refreshed and the money distributed once for the
    // five notes and not after each field.
    writeAmounts([&] {
        MSQLTable& h = head();
        editHead();
        const bool foreign = !h.asString(F("CUR_ID")).trimmed().isEmpty();
        for (int i = 0; i < 5; ++i) {
            const QString n = QString::number(i + 1);
            h.setValue(QStringLiteral("CHK%1_NO").arg(n), numbers[i].isEmpty() ? QVariant() : QVariant(numbers[i]));
            // Read again for each note, because an earlier note in this same loop may have set a
            // new rate.
            const Decimal rate = h.asDecimal(F("EXC_RTO"));
            // Amounts given in the bill currency fix the local ones: 100 at a rate of 7.25 gives
            // 725 in AMTN_CHK, rounded to the local places.
            if (foreign && billCurrency) {
                h.setValue(QStringLiteral("AMT_CHK") + n, amounts[i].toVariant());
                h.setValue(QStringLiteral("AMTN_CHK") + n, (amounts[i] * rate).round(ctx.record.AmtPoint).toVariant());
            } else if (foreign) {
                h.setValue(QStringLiteral("AMTN_CHK") + n, amounts[i].toVariant());
                const Decimal amt = h.asDecimal(QStringLiteral("AMT_CHK") + n);
                // Local amounts were given for a bill in a foreign currency. If the note already
                // has a foreign amount, the two together define the rate: 730 local for 100
                // foreign sets EXC_RTO to 7.3. If it has none, the foreign amount is worked out
                // from the rate, and a rate of zero leaves it alone to avoid the division.
                if (!amt.isZero() && !amounts[i].isZero()) {
                    h.setValue(F("EXC_RTO"), (amounts[i] / amt).round(8).toVariant());
                } else if (amt.isZero() && !rate.isZero()) {
                    h.setValue(QStringLiteral("AMT_CHK") + n, (amounts[i] / rate).round(ctx.record.ForeignAmtPoint).toVariant());
                }
            } else {
                h.setValue(QStringLiteral("AMTN_CHK") + n, amounts[i].toVariant());
            }
            // The number the note had when the bill was loaded stays: the save unregisters that one.
            const QString loadedNo = notes[i].number;
            notes[i] = details[i];
            notes[i].number = loadedNo;
        }
        amountsChanged();
    });
}

// The marks set here are used later: `dateEdited` renews the number or moves the date of the
// offset lines, `partyEdited` and `batchEdited` make the field exit reload the grid, and
// `advancesEdited` and `offsetsEdited` make the save write those lists.
void ReceiptBill::headFieldEdited(const QString& field) {
    if (field == u"RP_DD") dateEdited = true;
    else if (field == u"CUS_NO") partyEdited = true;
    else if (field == u"BAT_NO") batchEdited = true;
    else if (field == u"AMTN_IRP") advancesEdited = true;
    else if (field == u"AMTN_ARP") offsetsEdited = true;
    if (onHeadEdited) onHeadEdited(field);
}

// Runs a group of amount writes and reacts to them once at the end. Calls may be nested: the
// counter goes to 2 and back to 1 for an inner group, and only the outermost one, on reaching 0,
// calls amountsChanged, and only if something asked for it meanwhile.
void ReceiptBill::writeAmounts(const std::function<void()>& write) {
    ++amountWrites_;
    try {
        write();
    } catch (...) {
        // A failed group must still lower the counter, or every later change would merely be noted
        // as pending. The outermost one also forgets the pending request, so it does not leak into
        // the next group.
        if (--amountWrites_ == 0) amountsPending_ = false;
        throw;
    }
    if (--amountWrites_ > 0 || !amountsPending_) return;
    amountsPending_ = false;
    amountsChanged();
}

void ReceiptBill::amountsChanged() {
    if (amountWrites_ > 0) {
        amountsPending_ = true;
        return;
    }
    refreshTotals();
    // With the ClearNow option the money is spread over the items after every change, except while
    // the grid is being loaded, when its lines are not complete yet.
    if (options.ClearNow && !grid_->state.gridLoading) distribute();
}

void ReceiptBill::rateShown() {
    if (onHeadEdited) onHeadEdited(F("EXC_RTO"));
}

// The mark is also what makes the save of a stored bill work out the local amounts of its
// other-account lines anew when those lines were not edited themselves.
void ReceiptBill::rateEdited() {
    rateEdited_ = true;
    grid_->state.rateEdited = true;
}

void ReceiptBill::clearOtherLines() {
    if (otherAccounts_) otherAccounts_->startNewBill();
    otherLinesEdited = false;
}

// Spreads the received money over the grid. The clerk is asked only when the grid says the
// currency is in doubt; without the question the answer counts as no.
void ReceiptBill::distribute() {
    if (grid_->NeedsCurrencyQuestion()) {
        const int answer = MessageDlg(LoadFormStr(ctx, F("QENAA"), 19009), MsgDlgType::Confirmation, mbYes | mbNo);
        grid_->DistributeReceipt(answer == mrYes);
    } else {
        grid_->DistributeReceipt(false);
    }
    gridEdited = true;
    refreshTotals();
}

// Records what happens to money received beyond the write-off. A choice of 0 or less clears CS_ID
// and adds no line.
void ReceiptBill::chooseOverReceipt(int choice) {
    MSQLTable& h = head();
    h.setValue(F("CS_ID"), choice > 0 ? QVariant(QString::number(choice)) : QVariant());
    if (choice <= 0) return;
    refreshTotals();
    // Taken after the refresh so that both sides are current. With 1200 received and 1000 written
    // off, a line of 200 goes to the account of the choice; an excess of zero or below adds
    // nothing.
    const Decimal excess = receivedTotal() - grid_->totals().writtenOff;
    if (!excess.isNegative() && !excess.isZero()) {
        otherAccounts().appendOverReceiptLine(otherAccountsBill(), OverReceiptAccount(options, QString::number(choice)),
                                              excess, billCurrencyMode);
    }
    refreshTotals();
}

// Loads the party's open items again and hands over the bill's stored lines with them. Without a
// party it does nothing, not even a refresh of the totals.
void ReceiptBill::reloadGrid() {
    const QString customer = head().asString(F("CUS_NO")).trimmed();
    if (customer.isEmpty()) return;
    grid_->LoadWriteOffGrid(customer, storedLines_.get());
    refreshTotals();
}

void ReceiptBill::setIncludeSubordinates(bool on) {
    head().setValue(F("INCLUDESON"), on ? F("T") : F("F"));
    reloadGrid();
    // Needed for a bill without a party, where reloadGrid returns before it refreshes.
    refreshTotals();
}

// Switches between an ordinary bill and an advance. An advance writes nothing off, so the
// over-receipt choice, the advances and offsets used and the grid are emptied; switching back
// loads the party's items again.
void ReceiptBill::setAdvanceReceipt(bool on) {
    MSQLTable& h = head();
    h.setValue(F("IRP_ID"), on ? F("T") : F("F"));
    const QString customer = h.asString(F("CUS_NO")).trimmed();
    if (!on) {
        if (!customer.isEmpty()) grid_->LoadWriteOffGrid(customer, storedLines_.get());
    } else {
        h.setValue(F("CS_ID"), QVariant());
        for (const char* f : {"AMTN_ARP", "AMTN_IRP", "AMT_ARP", "AMT_IRP"}) h.setValue(F(f), QVariant());
        gridTable().close();
        gridTable().open();
    }
    refreshTotals();
}

// ---------------------------------------------------------------- field exits

bool ReceiptBill::leaveDate() {
    // Settles the date and, for a new bill, the number that depends on it. False tells the caller
    // that the date was not accepted: an invalid one has already been replaced by the stored date
    // or by today.
    MSQLTable& h = head();
    if (!h.isEditing()) return true;
    const QDate date = h.asDateTime(F("RP_DD")).date();
    if (!date.isValid()) {
        h.setValue(F("RP_DD"), loaded_.exists ? QVariant(QDateTime(loaded_.rpDd, QTime(0, 0))) : QVariant(QDateTime(QDate::currentDate(), QTime(0, 0))));
        return false;
    }
    // Only a new bill gets another number, and only when it has none or its date changed. For a
    // stored bill `dateEdited` stays set, and writeDependents uses it to move the date of the
    // offset lines. A refused closing date leaves the mark set too, so the next exit checks again.
    if (h.state() == DataSetState::Insert && (h.asString(F("RP_NO")).trimmed().isEmpty() || dateEdited)) {
        const QDate close = ctx.record.CloseDate;
        if (close.isValid() && date <= close) {
            MessageDlg(LoadFormStr(ctx, F("QENAA"), 10810), MsgDlgType::Error, mbOK);
            return false;
        }
        dateEdited = false;
        shownBillNo = PeekNextBillNo(ctx, bilId, 0, date);
        h.setValue(F("RP_NO"), shownBillNo);
    }
    return true;
}

// True means that the number can stay: unchanged, empty or not in use. False means that the typed
// number belongs to a stored bill, the edit was cancelled and that bill is shown instead.
bool ReceiptBill::leaveNumber(const QString& numberOnEntry) {
    const QString no = head().asString(F("RP_NO")).trimmed();
    if (no == numberOnEntry.trimmed() || no.isEmpty()) return true;
    if (!exists(ctx, Sql(QStringLiteral("SELECT 1 FROM TF_QEN WHERE RP_ID = ? AND RP_NO = ? AND ITM = 1"), {side, no})))
        return true;
    // Typing the number of a stored bill shows that bill.
    head().cancel();
    showBill(no);
    return false;
}

void ReceiptBill::enterDepartment() {
    if (head().isEditing() && head().asString(F("DEP")).trimmed().isEmpty()) head().setValue(F("DEP"), F("0000"));
}

// An unchanged department passes at once, which also spares the grid: a reload replaces its lines,
// so it is made only after a real change that passed the checks.
bool ReceiptBill::leaveDepartment(const QString& onEntry) {
    MSQLTable& h = head();
    const QString dep = h.asString(F("DEP")).trimmed();
    if (dep.isEmpty() || dep == onEntry.trimmed()) return true;
    if (!exists(ctx, Sql(QStringLiteral("SELECT 1 FROM DEPT WHERE DEP = ?"), {dep}))) return false;
    if (CheckMasterExpired(ctx, 6, dep, h.asDateTime(F("RP_DD")))) return false;
    reloadGrid();
    return true;
}

// Checks the party and, when it was edited, drops the advances of the old one and loads the open
// items of the new one. An unedited party returns before that, so that tabbing through the field
// keeps the grid.
bool ReceiptBill::leaveCustomer() {
    MSQLTable& h = head();
    const QString customer = h.asString(F("CUS_NO")).trimmed();
    if (customer.isEmpty() || h.asString(F("RP_NO")).trimmed().isEmpty()) return true;
    if (CheckMasterExpired(ctx, side == u"2" ? 5 : 3, customer, h.asDateTime(F("RP_DD")))) return false;
    if (!partyEdited) return true;
    partyEdited = false;
    // The save gives the old party's advances back.
    advances().partyChanged(side, loaded_.rpNo, h, billCurrencyMode);
    h.setValue(F("AMTN_IRP"), QVariant());
    h.setValue(F("AMT_IRP"), QVariant());
    // Clearing the amounts may itself have set the mark. For a stored bill it has to be set, so
    // that the save writes the changed list; a new bill has no stored advances to give back.
    advancesEdited = loaded_.exists;
    const QVariantList r = Database::firstRow(
        ctx.orvData(), Sql(QStringLiteral("SELECT OBJ_ID, SAL FROM CUST WHERE CUS_NO = ?"), {customer}));
    const QString obj = r.isEmpty() ? QString() : r.at(0).toString().trimmed();
    // A payment takes parties with OBJ_ID 2 or 3, a receipt those with 1 or 3, so 3 fits both
    // sides. A party that is not found has an empty kind and fits neither.
    const bool fits = side == u"2" ? (obj == u"2" || obj == u"3") : (obj == u"1" || obj == u"3");
    if (!fits) return false;
    h.setValue(F("USR_NO"), r.at(1));
    grid_->LoadWriteOffGrid(customer, storedLines_.get());
    refreshTotals();
    return true;
}

bool ReceiptBill::leaveSalesman() {
    const QString sal = head().asString(F("USR_NO")).trimmed();
    if (sal.isEmpty()) return true;
    if (!exists(ctx, Sql(QStringLiteral("SELECT 1 FROM SALM WHERE SAL_NO = ?"), {sal}))) return false;
    return !CheckMasterExpired(ctx, 4, sal, head().asDateTime(F("RP_DD")));
}

bool ReceiptBill::leaveAccount(bool bank) {
    MSQLTable& h = head();
    const QString acc = h.asString(bank ? F("BACC_NO") : F("CACC_NO")).trimmed();
    if (acc.isEmpty()) return true;
    const QString cur = h.asString(F("CUR_ID")).trimmed();
    if (!accountFits(acc, bank ? F("1") : F("2"), cur)) return false;
    return !CheckMasterExpired(ctx, 8, acc, h.asDateTime(F("RP_DD")));
}

// Proposes the first voucher template of the bill kind, in the order of the template numbers, when
// the clerk enters an empty field. Nothing is proposed in a window opened from the voucher
// program.
void ReceiptBill::enterTemplate() {
    MSQLTable& h = head();
    if (!h.isEditing() || !templateDefaultAllowed || fromVoucher || !h.asString(F("VOH_ID")).trimmed().isEmpty()) return;
    const QVariantList r = Database::firstRow(
        ctx.orvData(), Sql(QStringLiteral("SELECT VOH_ID FROM MF_VHID WHERE BIL_ID = ? ORDER BY VOH_ID") +
                               ctx.dialect().limit(1),
                           {bilId}));
    if (!r.isEmpty()) h.setValue(F("VOH_ID"), r.at(0));
}

bool ReceiptBill::leaveTemplate() {
    MSQLTable& h = head();
    if (fromVoucher) {
        h.setValue(F("VOH_ID"), QVariant());
        return true;
    }
    // Leaving the field empty is taken as a decision: the proposal does not come back until
    // another bill is shown or this one is saved.
    if (h.asString(F("VOH_ID")).trimmed().isEmpty()) templateDefaultAllowed = false;
    return true;
}

bool ReceiptBill::leaveBatch() {
    if (!batchEdited) return true;
    batchEdited = false;
    if (!head().asString(F("RP_NO")).trimmed().isEmpty()) reloadGrid();
    return true;
}

// Takes the IDX_NO of the remittance into the head. The fuller checks, on approval, currency,
// party and earlier use, wait for recordCheck.
bool ReceiptBill::leaveFax() {
    MSQLTable& h = head();
    const QString id = h.asString(F("FAX_ID")).trimmed();
    if (id.isEmpty()) return true;
    const QVariantList r =
        Database::firstRow(ctx.orvData(), Sql(QStringLiteral("SELECT IDX_NO FROM FAX_DATA WHERE FAX_ID = ?"), {id}));
    if (r.isEmpty()) return false;
    h.setValue(F("IDX_NO"), r.at(0));
    return true;
}

// ---------------------------------------------------------------- save

[[noreturn]] void ReceiptBill::refuse(int tag, const QString& field, const QString& set) {
    refuseText(tag, field, LoadFormResourceStr(ctx, set.isEmpty() ? F("QENAA") : set, tag));
}

// Never returns, so callers need no branch after it. The tag and the field are kept before the
// message opens, and the focus is moved before the abort leaves the save.
[[noreturn]] void ReceiptBill::refuseText(int tag, const QString& field, const QString& text) {
    lastTag_ = tag;
    lastTagField_ = field;
    MessageDlg(text, MsgDlgType::Error, mbOK);
    if (onFocusField) onFocusField(field);
    Abort();
}

// The notes of the head that are not cash notes (what the party holds in notes).
Decimal ReceiptBill::nonCashNotesTotal() {
    Decimal t;
    for (int i = 0; i < 5; ++i)
        if (!notes[i].cash) t = t + head().asDecimal(QStringLiteral("AMTN_CHK%1").arg(i + 1));
    return t;
}

// A cash ("2") or bank ("1") account kept in the currency.
bool ReceiptBill::accountFits(const QString& account, const QString& type, const QString& currency) {
    const BankAccount& a = BankAccountOf(ctx, account);
    return a.found && a.type == type && a.currency == currency;  // NULL and empty alike
}

// Each note of a payment is drawn on a bank account kept in the bill's currency.
bool ReceiptBill::noteAccountsFit() {
    MSQLTable& h = head();
    const QString cur = h.asString(F("CUR_ID")).trimmed();
    for (int i = 0; i < 5; ++i) {
        if (h.asString(QStringLiteral("CHK%1_NO").arg(i + 1)).trimmed().isEmpty()) continue;
        // For a payment `bank` holds the account number of the note. Places without a note number
        // are skipped, so an empty place cannot fail the check.
        if (!accountFits(notes[i].bank, F("1"), cur)) {
            MessageDlg(LoadFormResourceStr(ctx, F("Qencheck"), 10032), MsgDlgType::Error, mbOK);
            return false;
        }
    }
    return true;
}

// On the amounts the mode edits: the bill-currency columns in billCurrencyMode.
bool ReceiptBill::isWriteOffEmpty() {
    // Tells whether the bill writes off nothing at all. A total of zero is not enough: lines of
    // 100 and -100 add up to zero and are still write-offs, so the lines are looked at one by one.
    if (!grid_->totals().writtenOff.isZero()) return false;
    DataSet& g = gridTable();
    const bool bc = grid_->state.billCurrencyMode;
    const int iCls = g.fieldIndex(bc ? F("AMT_CLS") : F("AMTN_CLS")), iAmt = g.fieldIndex(bc ? F("AMT") : F("AMTN"));
    for (int r = 0; r < g.recordCount(); ++r) {
        if (!Decimal::fromVariant(g.rowValue(r, iCls)).isZero()) return false;
        // With IsBackAmtn a line whose own amount is zero also counts as content, even if nothing
        // is written off on it.
        if (options.IsBackAmtn && Decimal::fromVariant(g.rowValue(r, iAmt)).isZero()) return false;
    }
    return true;
}

// Checks the head before a save. Some failures refuse at once; the others go through a list that
// keeps the first failure, which is reported at the very end, after the steps that have to run in
// either case. lastTag_ and lastTagField_ name the failure afterwards.
void ReceiptBill::recordCheck() {
    lastTag_ = 0;
    lastTagField_.clear();
    MSQLTable& h = head();
    const bool inserting = h.state() == DataSetState::Insert;
    const bool refund = h.asString(F("RT_ID")).trimmed() == u"T";
    const bool advanceBill = h.asString(F("IRP_ID")).trimmed() == u"T";
    // A line still being typed is posted first; otherwise its amount would be missing from the
    // totals compared below.
    if (gridTable().isEditing()) gridTable().post();
    refreshTotals();
    const Decimal writtenOff = grid_->totals().writtenOff;
    const Decimal received = receivedTotal();
    const int places = billCurrencyMode ? ctx.record.ForeignAmtPoint : ctx.record.AmtPoint;
    const bool nothingWrittenOff = isWriteOffEmpty();

    if (!refund && !advanceBill && nothingWrittenOff) refuse(19001, F("RP_DD"));
    const bool payment = side == u"2";
    // A refund must balance to zero: what it hands back is covered by the other funds, so any
    // received total left at the shown number of places is refused.
    if (refund && CompareFloat(received, Decimal(), places) != 0) refuse(payment ? 19011 : 19010, F("RP_DD"));
    if (ctx.record.VoucherTemplateRequired == u"T" && h.asString(F("VOH_ID")).trimmed().isEmpty()) {
        lastTag_ = 19000;
        lastTagField_ = F("VOH_ID");
        MessageDlg(LoadFormResourceStr(ctx, F("COMMON"), 19000), MsgDlgType::Information, mbOK);
        if (onFocusField) onFocusField(F("VOH_ID"));
        Abort();
    }
    // postBillBankEntries makes an entry whenever an account is filled in, so an account without
    // an amount is cleared here to keep an empty entry out of the bank book.
    if (h.asDecimal(F("AMTN_BC")).isZero()) h.setValue(F("CACC_NO"), QVariant());
    if (h.asDecimal(F("AMTN_BB")).isZero()) h.setValue(F("BACC_NO"), QVariant());

    // The list: the first failing check names its message and field.
    int tag = 0;
    QString field;
    // The first failure wins. Later calls are ignored, which lets the checks after the list use
    // the same function without hiding an earlier message.
    const auto fail = [&](int t, const char* f) {
        if (!tag) {
            tag = t;
            field = F(f);
        }
    };
    const QString rpNo = h.asString(F("RP_NO")).trimmed();
    const QString cusNo = h.asString(F("CUS_NO")).trimmed();
    const QString curId = h.asString(F("CUR_ID")).trimmed();
    const QDate date = h.asDateTime(F("RP_DD")).date();
    const QDate close = ctx.record.CloseDate;
    const bool includeSubs = h.asString(F("INCLUDESON")).trimmed() == u"T";
    if (rpNo.isEmpty()) fail(10602, "RP_NO");
    else if (!date.isValid()) fail(19022, "RP_DD");
    else if (close.isValid() && date.isValid() && date <= close) fail(10810, "RP_DD");
    // The party through the shared key-record cache (the balances' posting reads it there too).
    else if (cusNo.isEmpty() || !sharedTables(ctx).table(F("CUST")).findKey({cusNo})) fail(10606, "CUS_NO");
    else {
        const QString dep = h.asString(F("DEP")).trimmed();
        const QString sal = h.asString(F("USR_NO")).trimmed();
        const QString fax = side == u"1" ? h.asString(F("FAX_ID")).trimmed() : QString();
        const QString voh = h.asString(F("VOH_ID")).trimmed();
        const auto account = [&](const char* accField, const char* type) {
            return accountFits(h.asString(F(accField)).trimmed(), F(type), curId);
        };
        // The cash and bank accounts the checks ask for, read at once.
        QStringList accounts;
        if (!h.asDecimal(F("AMTN_BC")).isZero()) accounts << h.asString(F("CACC_NO")).trimmed();
        if (!h.asDecimal(F("AMTN_BB")).isZero()) accounts << h.asString(F("BACC_NO")).trimmed();
        ReadBankAccounts(ctx, accounts);
        // A remittance fits when it is approved, in the bill's currency and from this party.
        const auto faxFits = [&] {
            const QVariantList r = Database::firstRow(
                ctx.orvData(), Sql(QStringLiteral("SELECT CHK_MAN, CUR_ID, CLS_ID, CUS_NO FROM FAX_DATA WHERE FAX_ID = ?"), {fax}));
            if (r.isEmpty() || r.at(0).toString().trimmed().isEmpty()) return false;
            // The remittance of this customer, in the bill's currency.
            if (r.at(1).toString().trimmed() != curId || r.at(3).toString().trimmed() != cusNo) return false;
            // CLS_ID T marks a remittance as used. The one this bill held when stored carries the
            // mark from the bill's own save, so it is let through.
            return fax == loaded_.faxId || r.at(2).toString().trimmed() != u"T";
        };
        // The order of this chain decides which message the clerk sees. The stored offsets and
        // advances are checked against the party only while they were not edited. Then the money:
        // with 1000 written off, 1200 received asks for a choice of what to do with the rest if
        // CS_ID is empty, and any difference still left is refused. Comparisons use the places of
        // the currency mode.
        if (!curId.isEmpty() && !exists(ctx, Sql(QStringLiteral("SELECT 1 FROM CUR_ID WHERE CUR_ID = ?"), {curId})))
            fail(10608, "CUR_ID");
        else if (!dep.isEmpty() && dep != u"0000" &&
                 !exists(ctx, Sql(QStringLiteral("SELECT 1 FROM DEPT WHERE DEP = ?"), {dep})))
            fail(10610, "DEP");
        else if (!sal.isEmpty() && !exists(ctx, Sql(QStringLiteral("SELECT 1 FROM SALM WHERE SAL_NO = ?"), {sal})))
            fail(10612, "USR_NO");
        else if (!fax.isEmpty() && !faxFits())
            fail(10811, "FAX_ID");
        else if (!voh.isEmpty() &&
                 !exists(ctx, Sql(QStringLiteral("SELECT 1 FROM MF_VHID WHERE BIL_ID = ? AND VOH_ID = ?"), {bilId, voh})))
            fail(10616, "VOH_ID");
        else if (!h.asDecimal(F("AMTN_BC")).isZero() && !account("CACC_NO", "2"))
            fail(10618, "CACC_NO");
        else if (!h.asDecimal(F("AMTN_BB")).isZero() && !account("BACC_NO", "1"))
            fail(10620, "BACC_NO");
        else if (!offsetsEdited && !CheckOffsetLines(ctx, includeSubs, side, loaded_.rpNo, 1, cusNo))
            fail(10624, "AMTN_ARP");
        else if (!advancesEdited && !CheckAdvanceLines(ctx, includeSubs, loaded_.rtId == u"T" ? OppositeSide(side) : side,
                                                       loaded_.rpNo, 1, cusNo))
            fail(10626, "AMTN_IRP");
        else if (!refund && CompareFloat(received, Decimal(), places) == 0 && nothingWrittenOff)
            fail(10627, "AMTN_BC");
        else if (h.asString(F("CS_ID")).trimmed().isEmpty() && !writtenOff.isZero() &&
                 CompareFloat(received, writtenOff, places) > 0)
            fail(payment ? 19008 : 19007, "CS_ID");
        else if (!writtenOff.isZero() && CompareFloat(writtenOff, received, places) != 0)
            fail(payment ? 10630 : 10628, "AMTN_IRP");
        else if (!writtenOff.isZero() && !fax.isEmpty() &&
                 exists(ctx, Sql(QStringLiteral("SELECT 1 FROM CUST WHERE CUS_NO = ? AND CHK_FAX = 'T'"), {cusNo})) &&
                 CompareFloat(h.asDecimal(billCurrencyMode ? F("AMT_FAX") : F("AMTN_FAX")), writtenOff, places) != 0)
            fail(10812, "AMTN_IRP");
        else if (payment && !noteAccountsFit())
            fail(10629, "CUR_ID");
    }

    // Always, also after a failed check.
    if (inserting) {
        h.setValue(F("USR"), ctx.record.UserName);
        // A number typed by the clerk must be free. The proposed one is not checked here, because
        // gridTableCheck takes a number from the counter for it.
        if (!rpNo.isEmpty() && rpNo != shownBillNo &&
            exists(ctx, Sql(QStringLiteral("SELECT 1 FROM TF_QEN WHERE RP_ID = ? AND RP_NO = ? AND ITM = 1"), {side, rpNo}))) {
            lastTag_ = 10208;
            lastTagField_ = F("RP_NO");
            MessageDlg(LoadFormResourceStr(ctx, F("INVAD"), 10208), MsgDlgType::Information, mbOK);
            if (onFocusField) onFocusField(F("RP_NO"));
            Abort();
        }
    } else {
        // A stored bill whose notes have moved on in the register cannot be saved. The stored
        // numbers are asked about, not those now in the head, because they are the ones the save
        // has to unregister.
        for (int i = 0; i < 5 && !tag; ++i)
            if (NoteMovedOn(ctx, noteSide, loaded_.noteNo[i])) fail(19003, "AMTN_CHK1");
        CheckMergedVoucher(ctx, F("1"), h.asString(F("VOH_NO")).trimmed(), bilId, rpNo, 1);
    }
    h.setValue(F("PRT_SW"), F("N"));
    if (tag) refuse(tag, field);
}

// The last checks and the first writes of a save, while the head is not yet posted. The takes are
// locked before the lines are checked, and the number is fixed before anything is written under
// it.
void ReceiptBill::gridTableCheck() {
    MSQLTable& h = head();
    DataSet& g = gridTable();
    const bool includeSubs = h.asString(F("INCLUDESON")).trimmed() == u"T";
    const QString cusNo = h.asString(F("CUS_NO")).trimmed();
    // An advance receipt writes nothing off: its grid is disabled.
    if (h.asString(F("IRP_ID")).trimmed() == u"T") grid_->table().emptyTable();
    grid_->PackWriteOffGrid(options.IsBackAmtn);
    // From here to the end of the save no other bill that locks the same rows can change what was
    // checked. The advances are included only if their list was opened and edited.
    const QHash<QString, QString> itemParties = lockTakes(advancesEdited && advances_);
    for (g.first(); !g.eof(); g.next()) {
        const QString arpNo = g.asString(F("ARP_NO")).trimmed();
        const QString lineParty = g.asString(F("CUS_NO")).trimmed();
        // The party of an item comes from the row that lockTakes has just read under its lock. An
        // item that was not found there goes through the slower lookup, which then decides.
        const auto read = itemParties.constFind(arpNo);  // the item's row as locked above
        if (read != itemParties.constEnd() ? !grid_->ItemPartyFits(*read, cusNo, false, includeSubs, lineParty)
                                           : !grid_->IsOpenItemOfParty(arpNo, cusNo, false, false, includeSubs, lineParty)) {
            lastTag_ = 10650;
            lastTagField_ = F("ARP_NO");
            MessageDlg(LoadFormStr(ctx, F("QENAA"), 10650), MsgDlgType::Error, mbOK);
            if (onFocusField) onFocusField(F("GRID"));
            Abort();
        }
        // Writing off more than is open is allowed if the clerk confirms it, for example 120 on an
        // item with 100 open, which leaves -20. Anything but a yes stops the save.
        if (!g.asDecimal(F("AMTN_CLS")).isZero() && g.asDecimal(F("AMTN_UNCLS")).isNegative()) {
            if (MessageDlg(LoadFormStr(ctx, F("QENAA"), 19006), MsgDlgType::Information, mbYes | mbNo) != mrYes) {
                if (onFocusField) onFocusField(F("GRID"));
                Abort();
            }
        }
    }
    // Remembered because the head leaves the insert state once it is posted, and writeSummary
    // still has to know.
    inserting_ = h.state() == DataSetState::Insert;
    // Only a proposed number is replaced by one from the counter; a typed number was checked in
    // recordCheck and stays.
    if (inserting_ && h.asString(F("RP_NO")).trimmed() == shownBillNo) {
        const QString taken = TakeNextBillNo(ctx, bilId, 0, h.asDateTime(F("RP_DD")).date());
        // The counter has moved on since the number was shown. If the shown number is now stored
        // for the same party, the bill counts as saved already: the clerk is told, the key loses
        // its rights and nothing is stored twice. For another party the bill goes on with the
        // number just taken.
        if (taken != shownBillNo &&
            exists(ctx, Sql(QStringLiteral("SELECT CUS_NO FROM TF_QEN WHERE RP_ID = ? AND RP_NO = ? AND ITM = 1 AND "
                                           "CUS_NO = ?"),
                            {side, shownBillNo, cusNo}))) {
            MessageDlg(LoadFormResourceStr(ctx, F("QenAAData"), 19100), MsgDlgType::Information, mbOK);
            key.rightsMask = QStringLiteral("NNNNNN");
            Abort();
        }
        h.setValue(F("RP_NO"), taken);
    }
    if (h.asString(F("DEP")).trimmed().isEmpty()) h.setValue(F("DEP"), F("0000"));
    // A new bill that no approval flow holds goes in approved: its head is written once, and its
    // bank documents are made approved.
    approvedOnPost_ = inserting_ && ApproveNewBillAtOnce(ctx, bilId, QDateTime(h.asDateTime(F("RP_DD")).date(), QTime(0, 0)), h);
    // Everything below is written under the final RP_NO. It runs before the post of the head, so
    // that the bank entry numbers, the closing mark and the number of the advance go in with the
    // head's own write.
    writeDependents();
    // Comes after writeDependents, which has saved the other-account lines that hold the
    // over-receipt.
    overReceiptAdvance();
    const QString simulation = side == u"2" ? h.asString(F("RP_ML_NO")).trimmed() : QString();
    // Only the first save links the simulated payment; later saves find the link in place.
    if (inserting_ && !simulation.isEmpty()) LinkSimulatedPayment(ctx, simulation, h.asString(F("RP_NO")).trimmed());
}

// What the bill takes is locked and read again, in the one order of every bill: its notes, the advances it
// uses and the items it writes off (and the items its stored lines and offsets give back to). What
// another bill took since the grid showed it is no longer there to take: an item less open than
// the grid showed and the bill takes, an advance with less left than the bill takes. The bill's
// own stored write-off counts as open when its save posted it. An item listed twice is refused.
QHash<QString, QString> ReceiptBill::lockTakes(bool withAdvances) {
    // Works in three steps: collect every row the bill takes or gives back, lock them in one call,
    // then compare the takes with what the locked rows say. It returns the party of each item
    // found, so gridTableCheck need not read the items again.
    QHash<QString, QString> itemParties;
    DataSet& g = gridTable();
    QVector<ItemTake> takes;
    for (int r = 0; r < g.recordCount(); ++r) {
        const auto v = [&](const char* f) { return g.rowValue(r, g.fieldIndex(F(f))); };
        // The last value is the open amount as the grid showed it: the item's amount less what
        // other bills wrote off, so 1000 with 300 written off elsewhere was shown as 700.
        ItemTake t{side, v("ARP_OPN_ID").toString().trimmed(), v("ARP_NO").toString().trimmed(),
                   Decimal::fromVariant(v("AMTN_CLS")), Decimal(),
                   Decimal::fromVariant(v("AMTN")) - Decimal::fromVariant(v("AMTN_OTHERCLS"))};
        for (const ItemTake& earlier : takes)
            if (earlier.arpNo == t.arpNo)
                refuseText(10652, F("GRID"), LoadFormResourceStr(ctx, F("QENAA"), 10652).arg(t.arpNo));
        takes << t;
    }
    // The bill's own stored write-off of each item, from its lines read under the lock of the
    // stored bill, counts as open when the stored bill was posted (by its stored stamp).
    const bool ownPosted = loaded_.exists && !loaded_.chkMan.isEmpty();
    MMemTable& stored = *storedLines_;
    const int iArp = stored.fieldIndex(F("ARP_NO")), iOpn = stored.fieldIndex(F("ARP_OPN_ID")),
              iCls = stored.fieldIndex(F("AMTN_CLS"));
    TakeSet set(ctx);
    for (ItemTake& t : takes) {
        set.addItem(t.arpId, t.opnId, t.arpNo);
        // A bill that was stored without approval did not reduce the open items, so none of its
        // own write-off may be added back.
        if (!ownPosted) continue;
        for (int r = 0; r < stored.recordCount(); ++r)
            if (stored.rowValue(r, iArp).toString().trimmed() == t.arpNo)
                t.ownStored += Decimal::fromVariant(stored.rowValue(r, iCls));
    }
    for (int r = 0; r < stored.recordCount(); ++r)
        set.addItem(side, stored.rowValue(r, iOpn).toString(), stored.rowValue(r, iArp).toString());
    // The notes the bill held and holds now, on both sides: none moves on between the checks and
    // the save's own register rows.
    const QString otherSide = noteSide == u"0" ? F("1") : F("0");
    for (int i = 0; i < 5; ++i)
        for (const QString& no : {loaded_.exists ? loaded_.noteNo[i] : QString(),
                                  head().asString(QStringLiteral("CHK%1_NO").arg(i + 1)).trimmed()})
            if (!no.isEmpty()) {
                set.addNote(noteSide, no);
                set.addNote(otherSide, no);
            }
    // The items used as offsets are locked with the rest, on the side that the offset list gives
    // for them.
    if (offsetsEdited && offsets_) {
        MMemTable& chosen = offsets_->chosen();
        for (int r = 0; r < chosen.recordCount(); ++r)
            set.addItem(offsets_->docSide(), QString(), chosen.rowValue(r, chosen.fieldIndex(F("ARP_NO"))).toString());
    }
    struct Use {
        QString irpNo;
        int itm;
        Decimal amount;
    };
    QList<Use> uses;
    if (withAdvances) {
        AdvanceWriteOff& a = *advances_;
        MMemTable& chosen = a.chosen();
        // For a refund the sign is turned round, here and on the balance below, so that both
        // directions are compared as positive amounts.
        const Decimal s(a.refund() ? -1 : 1);
        for (int r = 0; r < chosen.recordCount(); ++r) {
            const auto v = [&](const char* f) { return chosen.rowValue(r, chosen.fieldIndex(F(f))); };
            uses << Use{v("IRP_NO").toString().trimmed(), v("ITM").toInt(),
                        s * Decimal::fromVariant(v(a.currencyMode() ? "AMT_CLS" : "AMTN_CLS"))};
            set.addReceiptLine(a.side(), uses.last().irpNo, uses.last().itm);
        }
    }
    // Nothing is locked before this call. Locking while collecting would follow the order of the
    // grid, and two bills holding the same items in a different order could wait for each other.
    set.lock();

    const int p = ctx.record.AmtPoint;
    for (const ItemTake& t : takes) {
        const TakenItem& item = set.item(t.arpId, t.opnId, t.arpNo);
        if (!item.found) continue;  // refused by 10650
        itemParties.insert(t.arpNo, item.cusNo);
        // Suppose the grid showed 700 open and another bill has since taken 300: a take of 600 is
        // beyond the 400 left and is refused. If the bill itself had 500 stored and posted on an
        // item with 200 open, 700 count as open for it.
        const Decimal open = OpenForTake(item, t.ownStored);
        // Beyond what is open, and less open than the grid showed (an over-write-off the grid
        // showed is the clerk's to confirm, 19006).
        if (TakeBeyondOpen(t.amtn, open, t.shownOpen, p))
            refuseText(10651, F("GRID"),
                       LoadFormResourceStr(ctx, F("QENAA"), 10651)
                           .arg(t.arpNo, open.round(p).toString(), t.amtn.round(p).toString()));
    }
    if (withAdvances) {
        AdvanceWriteOff& a = *advances_;
        const int places = a.currencyMode() ? ctx.record.ForeignAmtPoint : p;
        const Decimal s(a.refund() ? -1 : 1);
        for (const Use& u : uses) {
            if (u.amount.sign() <= 0) continue;  // the save drops it
            // What is left of the advance after the locks, compared in the currency the list was
            // edited in: the foreign places in currency mode, the local ones otherwise.
            const Decimal free = s * a.advanceBalance(u.irpNo, u.itm);
            if (CompareFloat(u.amount, free, places) > 0)
                refuseText(10653, F("AMTN_IRP"),
                           LoadFormResourceStr(ctx, F("QENAA"), 10653)
                               .arg(u.irpNo, free.round(places).toString(), u.amount.round(places).toString()));
        }
    }
    return itemParties;
}

// A delete leaves no bill using an advance that goes with it: the advance this bill made from
// its over-receipt, or the bill itself when it is an advance.
void ReceiptBill::refuseUsedAdvanceDelete() {
    // A bill that is an advance is asked about by its own number, one that made an advance from
    // its over-receipt by the number of that advance. Other bills have nothing to protect and
    // return.
    MSQLTable& h = head();
    QString advance;
    if (h.asString(F("IRP_ID")).trimmed() == u"T") advance = h.asString(F("RP_NO")).trimmed();
    else if (h.asString(F("CS_ID")).trimmed() == u"2") advance = h.asString(F("IRP_NO")).trimmed();
    if (advance.isEmpty()) return;
    // The line is locked before the question is asked. A save that wants to use the advance locks
    // the same line in lockTakes, so no use can slip in between the check and the delete.
    TakeSet takes(ctx);
    takes.addReceiptLine(side, advance, 1);
    takes.lock();
    if (exists(ctx, Sql(QStringLiteral("SELECT 1 FROM TF_QEN1 WHERE RP_ID = ? AND IRP_NO = ?"), {side, advance})))
        refuseText(10654, F("CS_ID"), LoadFormResourceStr(ctx, F("QENAA"), 10654).arg(advance));
}

// A rolled-back save of a new bill leaves it a new bill: the retry inserts it again.
void ReceiptBill::restoreInsertAfterRollback() {
    MSQLTable& h = head();
    if (saveStart_.state != DataSetState::Insert) return;
    // The head was not posted yet. It is put back only if the save had stamped it as approved,
    // because a retry has to decide on the approval again; otherwise it is still a usable insert.
    if (h.state() == DataSetState::Insert) {
        if (approvedOnPost_) h.restore(saveStart_);  // without the approval stamp of the failed save
        return;
    }
    // The head had been posted, so the dataset takes it for a stored row although the rollback
    // removed it. A later edit is dropped and the snapshot turns it into an insert again.
    if (h.isEditing()) h.cancel();
    h.restore(saveStart_);
}

void ReceiptBill::writeDependents() {
    // Writes what hangs on the head and fills the head's totals. The other-account lines come
    // first, because HeadFundsTotal reads them as stored. Lists that were not edited are left as
    // they are.
    MSQLTable& h = head();
    const bool includeSubs = h.asString(F("INCLUDESON")).trimmed() == u"T";
    const QString rpNo = h.asString(F("RP_NO")).trimmed();
    const Decimal rate = h.asDecimal(F("EXC_RTO"));
    // Edited lines are saved whole with the current rate. If only the rate of a stored bill in a
    // foreign currency changed, its stored lines keep their amounts and just the local ones are
    // worked out anew.
    if (otherLinesEdited && otherAccounts_) {
        otherAccounts_->saveLines(otherAccountsBill());
    } else if (h.state() == DataSetState::Edit && !h.asString(F("CUR_ID")).trimmed().isEmpty() && rateEdited_) {
        data.RecalcOtherAccountLocalAmounts(side, loaded_.rpNo, rate);
    }
    if (advancesEdited && advances_) SaveAdvanceLines(ctx, *advances_, h, includeSubs);
    if (offsetsEdited && offsets_) {
        // The offsets themselves did not change, but their lines carry the bill's date and must
        // follow it.
        SaveOffsetLines(ctx, *offsets_, h, includeSubs);
    } else if (dateEdited && loaded_.exists) {
        SetOffsetLinesDate(ctx, side, loaded_.rpNo, 1, h.asDateTime(F("RP_DD")).date());
    }
    // The written-off total on the head and whether the funds are all written off.
    const WriteOffTotals& t = grid_->totals();
    // In currency mode the total is in the bill currency and goes to AMT_CLS. The local total is
    // the sum the grid worked out, or, when that is zero, the conversion: 100 at 7.25 gives 725.
    if (billCurrencyMode) {
        h.setValue(F("AMT_CLS"), t.writtenOff.toVariant());
        const Decimal local = t.localWrittenOff.isZero() ? (t.writtenOff * rate).round(ctx.record.AmtPoint)
                                                         : t.localWrittenOff;
        h.setValue(F("AMTN_CLS"), local.toVariant());
    } else {
        h.setValue(F("AMTN_CLS"), t.writtenOff.toVariant());
    }
    // A bill without stored other-account lines has none but those just written.
    const Decimal funds = data.HeadFundsTotal(h, !grid_->state.noStoredOtherLines || otherLinesEdited);
    savedFunds_ = funds;  // the summary row's: nothing after this changes the funds or the lines
    // T when the funds equal the written-off total at the local places, F when some money is left
    // over or missing.
    h.setValue(F("CLS_ID"), CompareFloat(funds, h.asDecimal(F("AMTN_CLS")), ctx.record.AmtPoint) == 0 ? F("T") : F("F"));
    postBillNotes();
    postBillBankEntries();
}

// Handles the five places one at a time: the stored note is unregistered, then the present one is
// registered. A note that stays is registered again as well, so that changes of amount, date or
// party reach the register.
void ReceiptBill::postBillNotes() {
    MSQLTable& h = head();
    const Decimal rate = h.asDecimal(F("EXC_RTO")).isZero() ? Decimal(1) : h.asDecimal(F("EXC_RTO"));
    const QString usr = h.asString(F("USR")).trimmed();
    for (int i = 0; i < 5; ++i) {
        const QString newNo = h.asString(QStringLiteral("CHK%1_NO").arg(i + 1)).trimmed();
        const QString oldNo = loaded_.noteNo[i];
        if (newNo.isEmpty() && oldNo.isEmpty()) continue;
        TParaRec rec;
        rec.CHK_ID = noteSide;
        rec.TRS_DD = h.asDateTime(F("RP_DD")).date();
        rec.BIL_NO = h.asString(F("RP_NO")).trimmed();
        rec.DEP = h.asString(F("DEP")).trimmed();
        rec.CUS_NO = h.asString(F("CUS_NO")).trimmed();
        rec.CUR_ID = h.asString(F("CUR_ID")).trimmed();
        rec.EXC_RTO = rate;
        rec.SAL_NO = h.asString(F("USR_NO")).trimmed();
        rec.BIL_ID = bilId;
        rec.FLOW_BIL_ID = bilId;
        rec.USR = usr;
        const NoteSlot& slot = notes[i];
        rec.CASH_ID = slot.cash ? F("T") : F("F");
        rec.CHK_KND = slot.kind;
        rec.CASH_BACC_NO = slot.account;
        rec.BANK_ACC = slot.bank;
        rec.END_DD = slot.due;
        Decimal amt = h.asDecimal(QStringLiteral("AMT_CHK%1").arg(i + 1));
        // A note without a foreign amount gets it from the local one: 725 at a rate of 7.25 gives
        // 100. The rate cannot be zero here, since zero was replaced by 1 above.
        if (amt.isZero()) amt = (h.asDecimal(QStringLiteral("AMTN_CHK%1").arg(i + 1)) / rate).round(8);
        rec.AMT = amt;
        // 0 means that the register did not let go of the stored note. If the place now holds
        // another note the save is refused; if it is the same one, it stays registered as it is.
        if (UnregisterNote(ctx, noteSide, oldNo, bilId, usr, loaded_.exists ? loaded_.rpNo : QString()) == 0) {
            // The stored note moved on (maybe since the bill was shown): it stays the bill's, so its
            // place keeps it.
            if (newNo != oldNo) refuse(12002, F("CHK1_NO"), F("QENCHECK"));
            continue;
        }
        rec.CHK_NO = newNo;
        if (!newNo.isEmpty()) RegisterNote(ctx, rec);
    }
}

// Removes the entries named by BC_NO and BB_NO of the head, for a delete and before new ones are
// made. In a save lockStoredBill has put the stored numbers there, so the entries removed are
// those that exist now. The numbers stay in the head; postBillBankEntries replaces them.
void ReceiptBill::deleteBillBankEntries() {
    MSQLTable& h = head();
    for (const char* f : {"BC_NO", "BB_NO"}) {
        const QString no = h.asString(F(f)).trimmed();
        if (no.isEmpty()) continue;
        TParaRec2 rec;
        rec.BB_NO = no;
        rec.Action = 1;
        rec.FLOW_BIL_ID = bilId;
        rec.USR = h.asString(F("USR")).trimmed();
        QString result;
        PostBankBookEntry(ctx, rec, result);
    }
}

void ReceiptBill::postBillBankEntries() {
    deleteBillBankEntries();
    MSQLTable& h = head();
    const QString curId = h.asString(F("CUR_ID")).trimmed();
    const Decimal rate = h.asDecimal(F("EXC_RTO")).isZero() ? Decimal(1) : h.asDecimal(F("EXC_RTO"));
    TParaRec2 rec;
    rec.BB_DD = h.asDateTime(F("RP_DD")).date();
    rec.BIL_ID = bilId;
    rec.FLOW_BIL_ID = bilId;
    rec.USR = h.asString(F("USR")).trimmed();
    rec.BIL_NO = h.asString(F("RP_NO")).trimmed();
    rec.DEP = h.asString(F("DEP")).trimmed();
    rec.CUS_NO = h.asString(F("CUS_NO")).trimmed();
    rec.CUR_ID = curId;
    rec.EXC_RTO = rate;
    rec.PAY_MAN = h.asString(F("USR_NO")).trimmed();
    rec.REM = h.asString(F("REM")).trimmed();
    // The sign gives the direction of the money: a payment takes it off the account, a receipt
    // adds to it.
    rec.ADD_ID = side == u"2" ? F("-") : F("+");
    // The documents are approved as the bill will be: an approved bill stays approved under a flow,
    // one waiting for approval keeps waiting without one.
    rec.Approved = ApprovedOnSave(ctx, bilId, rec.BIL_NO, 0, h);
    // Makes one entry and brings its number into the head. An empty account makes no entry and
    // leaves `result` empty, which clears the number of the entry deleted before.
    const auto post = [&](const char* noField, const char* accField, const char* suffix) {
        const QString acc = h.asString(F(accField)).trimmed();
        QString result;
        if (!acc.isEmpty()) {
            // The stored entries were deleted above: new numbers, so that one side never takes
            // the number the other side just freed and then gets overwritten by it.
            rec.BB_NO.clear();
            rec.BACC_NO = acc;
            const Decimal amt = h.asDecimal(QStringLiteral("AMT_") + F(suffix));
            rec.AMTN = h.asDecimal(QStringLiteral("AMTN_") + F(suffix));
            // The bill-currency amount is used only if there is a currency and an amount;
            // otherwise it is worked out from the local one, so that 725 at 7.25 is entered as
            // 100.
            rec.AMT = !curId.isEmpty() && !amt.isZero() ? amt : (rec.AMTN / rate).round(8);
            PostBankBookEntry(ctx, rec, result);
        }
        if (result != h.asString(F(noField)).trimmed())
            h.setValue(F(noField), result.isEmpty() ? QVariant() : QVariant(result));
    };
    post("BC_NO", "CACC_NO", "BC");
    post("BB_NO", "BACC_NO", "BB");
}

void ReceiptBill::overReceiptAdvance() {
    // Keeps the advance made from an over-receipt in step with the choice on the head: CS_ID 2
    // makes it or makes it again, any other choice removes one left from an earlier save. The
    // voucher number of the old advance is read first, because both ways need it after the row may
    // have changed.
    MSQLTable& h = head();
    const QString irpNo = h.asString(F("IRP_NO")).trimmed();
    QString advanceVoucher;
    if (!irpNo.isEmpty())
        advanceVoucher = Database::scalar(ctx.orvData(),
                                          Sql(QStringLiteral("SELECT VOH_NO FROM TF_QEN WHERE RP_ID = ? AND RP_NO = ? "
                                                             "AND ITM = 1"),
                                              {side, irpNo}))
                             .toString()
                             .trimmed();
    if (h.asString(F("CS_ID")).trimmed() == u"2") {
        // The bill itself is left out of the question, so its own use of the advance does not
        // block the save.
        if (!irpNo.isEmpty() &&
            exists(ctx, Sql(QStringLiteral("SELECT 1 FROM TF_QEN1 WHERE IRP_NO = ? AND NOT (RP_ID = ? AND RP_NO = ?)"),
                            {irpNo, side, h.asString(F("RP_NO")).trimmed()}))) {
            // Another bill uses the advance this bill made: remaking it would take that use away.
            lastTag_ = 19020;
            lastTagField_ = F("CS_ID");
            MessageDlg(LoadFormStr(ctx, F("QENAA"), 19020), MsgDlgType::Error, mbOK);
            Abort();
        }
        Decimal amtn, amt;
        // Only the over-receipt lines are added up. The advance is made with the amounts without
        // their sign.
        otherAccounts().totals(otherAccountsBill(), amtn, amt, true);
        AdvanceBill bill;
        bill.RpId = side;
        bill.CusNo = h.asString(F("CUS_NO")).trimmed();
        bill.RpDate = h.asDateTime(F("RP_DD")).date();
        bill.CurId = h.asString(F("CUR_ID")).trimmed();
        bill.ExcRto = h.asDecimal(F("EXC_RTO"));
        bill.Amt = amt.abs();
        bill.Amtn = amtn.abs();
        bill.AccNo = options.Accn_ZS;
        bill.VohId = h.asString(F("VOH_ID")).trimmed();
        bill.OldMakNo = advanceVoucher;
        bill.Dep = h.asString(F("DEP")).trimmed();
        bill.UsrNo = h.asString(F("USR_NO")).trimmed();
        bill.BilNo = h.asString(F("RP_NO")).trimmed();
        bill.Usr = h.asString(F("USR")).trimmed();
        bill.IdxNo = h.asString(F("IDX_NO")).trimmed();
        // Goes in as the number of the existing advance, or empty for a new one, and comes back as
        // the number to keep in the head.
        QString no = irpNo;
        CreateAdvanceBill(ctx, bill, no);
        h.setValue(F("IRP_NO"), no.isEmpty() ? QVariant() : QVariant(no));
    } else if (!irpNo.isEmpty()) {
        DeleteAdvanceBill(ctx, side, irpNo, advanceVoucher, h.asString(F("USR")).trimmed());
        h.setValue(F("IRP_NO"), QVariant());
    }
}

// The voucher is built at the end of the data flush, once every table it reads is written.
void ReceiptBill::afterPost() { writeSummary(); }

// Brings the one row per bill in MF_QEN up to date. It relies on the funds and totals set in
// writeDependents, so it cannot run before that.
void ReceiptBill::writeSummary() {
    MSQLTable& h = head();
    const QString rpNo = h.asString(F("RP_NO")).trimmed();
    MSQLTable& m = data.MF_QENTable;
    // A new bill's number has no summary row yet.
    if (!inserting_ && m.findKey({side, rpNo})) m.edit();
    else {
        m.append();
        m.setValue(F("RP_ID"), side);
        m.setValue(F("RP_NO"), rpNo);
    }
    m.setValue(F("RP_DD"), h.value(F("RP_DD")));
    m.setValue(F("USR_NO"), h.value(F("USR_NO")));
    m.setValue(F("DEP"), h.value(F("DEP")));
    m.setValue(F("REM"), h.value(F("REM")));
    m.setValue(F("AMTN"), savedFunds_.toVariant());
    // AMTN_ARP means something else here than on the head: the summary row holds the grid's total
    // of the items, while on the head it is the amount covered by offsets. AMTN_REST below
    // receives the written-off total.
    m.setValue(F("AMTN_ARP"), grid_->totals().items.toVariant());
    m.setValue(F("AMTN_REST"), grid_->totals().writtenOff.toVariant());
    m.setValue(F("VOH_ID"), h.value(F("VOH_ID")));
    m.post();
}

void ReceiptBill::writeLines() {
    // Replaces the lines as a whole instead of comparing old and new. The old ones are deleted
    // under the loaded number, the new ones are inserted under the number in the head.
    MSQLTable& h = head();
    DataSet& g = gridTable();
    const QString rpNo = h.asString(F("RP_NO")).trimmed();
    // A new bill's number has no lines yet.
    if (loaded_.exists)
        Database::exec(ctx.orvData(), Sql(QStringLiteral("DELETE FROM TC_QEN WHERE RP_ID = ? AND RP_NO = ? AND ITM = 1"),
                                          {side, keyText(loaded_.rpNo)}));
    QStringList columns{F("RP_ID"), F("RP_NO"), F("ITM"), F("ITM2")};
    for (const char* c : kLineColumns) columns << F(c);
    const Engine engine = ctx.dialect().engine();
    QList<QVariantList> rows;
    int itm2 = 0;
    for (g.first(); !g.eof(); g.next()) {
        // ITM is 1, the one head line of a single-party bill. ITM2 counts the grid rows from 1
        // without gaps, and loadStoredLines reads them back in that order.
        QVariantList values{side, rpNo, 1, ++itm2};
        for (const char* c : kLineColumns) values << Database::bindable(g.value(F(c)), engine, F(c));
        rows << values;
    }
    posting::insertRows(ctx, F("TC_QEN"), columns, rows);
}

void ReceiptBill::dataFlush() {
    // Second half of a save. The stored bill is taken off the balances with the values in
    // `loaded_` and `storedLines_`, and the saved one is put on from the head and the grid, so
    // neither copy may be refreshed before this ends. The voucher comes last.
    MSQLTable& h = head();
    const QString rpNo = h.asString(F("RP_NO")).trimmed();
    const QString usr = h.asString(F("USR")).trimmed();
    const QString idx = h.asString(F("IDX_NO")).trimmed();
    const QDate date = h.asDateTime(F("RP_DD")).date();
    DataSet& g = gridTable();
    // Every line carries the bill's date and salesman.
    for (g.first(); !g.eof(); g.next()) {
        // Must be done before writeLines, which stores the rows as they stand in the grid.
        g.edit();
        g.setValue(F("RP_DD"), QDateTime(date, QTime(0, 0)));
        g.setValue(F("SAL_NO"), h.value(F("USR_NO")));
        g.post();
    }
    writeLines();
    // A new bill approved at once is not registered. For the others the call may change the
    // approval stamp on the head, so it has to come before the post and before `posted` is read.
    if (!approvedOnPost_) RegisterForApproval(ctx, bilId, rpNo, 0, QDateTime(date, QTime(0, 0)), h);
    // The approval stamp (and the voucher number shown after the post) go into the stored head.
    if (h.isEditing()) h.post();
    const Decimal notesTotal = nonCashNotesTotal();
    const bool receipt = side == u"1";
    // The balances follow the approval stamps: the stored bill's comes off, the saved one's goes on.
    const bool wasPosted = !loaded_.chkMan.isEmpty(), posted = !h.asString(F("CHK_MAN")).trimmed().isEmpty();
    // If a posted bill had written off 500 and now writes off 300, 500 come off and 300 go on.
    // Each half follows its own stamp, so a bill that has just lost its approval is taken off and
    // not put back.
    if (loaded_.exists) {
        if (receipt)
            UpdateArpBalance(ctx, F("-"), bilId, side, loaded_.cusNo, loaded_.rpDd, Decimal(), loaded_.notesTotal,
                             loaded_.amtnFax, usr, loaded_.idxNo, wasPosted);
        PostArpClosing(ctx, F("-"), bilId, side, *storedLines_, usr, loaded_.idxNo, wasPosted);
        // The old remittance is freed before the present one is marked, so that a bill keeping the
        // same remittance ends with it marked as used.
        if (!loaded_.faxId.isEmpty())
            Database::exec(ctx.orvData(),
                           Sql(QStringLiteral("UPDATE FAX_DATA SET CLS_ID = 'F' WHERE FAX_ID = ?"), {loaded_.faxId}));
    }
    if (receipt)
        UpdateArpBalance(ctx, F("+"), bilId, side, h.asString(F("CUS_NO")).trimmed(), date, Decimal(), notesTotal,
                         h.asDecimal(F("AMTN_FAX")), usr, idx, posted);
    PostArpClosing(ctx, F("+"), bilId, side, g, usr, idx, posted);
    const QString fax = side == u"1" ? h.asString(F("FAX_ID")).trimmed() : QString();
    if (!fax.isEmpty())
        Database::exec(ctx.orvData(), Sql(QStringLiteral("UPDATE FAX_DATA SET CLS_ID = 'T' WHERE FAX_ID = ?"), {fax}));
    WriteOffGrid::PostWriteOffToOpenItems(ctx, side, h.asString(F("USR_NO")).trimmed(), usr, loaded_.exists,
                                          storedLines_.get(), g, date, wasPosted, posted);
    data.GenerateReceiptVoucher(side, h, fromVoucher);
    // The voucher step may have put its number into the head after the first post, and then the
    // head is written a second time.
    if (h.isEditing()) h.post();
    // What the opener is told (only a window opened by another gets it).
    savedResult_ = openerHandle ? bilId + QStringLiteral("&") + rpNo + QStringLiteral(";") + receivedTotal().toString()
                                : QString();
}

void ReceiptBill::saved() {
    // The bill as stored is the loaded one from now on (the next save takes out what this put in,
    // read again under its lock). The head, the grid and the summary row hold what the save wrote:
    // they are kept, not read back.
    saveStart_ = {};
    // The text was built in dataFlush but is sent only now, so the opener does not hear of a save
    // that was rolled back.
    if (openerHandle) WindowRegistry::send(openerHandle, WM_BILLRESULT, savedResult_);
    const QString rpNo = head().asString(F("RP_NO")).trimmed();
    if (!data.keepSavedBill(side, rpNo)) return;
    // Must follow dataFlush and not come earlier: until then `storedLines_` is still needed as the
    // lines to take back.
    storedLinesFromGrid(rpNo);
    MSQLTable& h = head();
    loaded_.exists = true;
    loaded_.rpNo = rpNo;
    rememberStored([&](const char* f) { return h.value(F(f)); });
    MSQLTable& m = data.MF_QENTable;
    // If the summary dataset stands on this bill, the source is read from it and a query is saved.
    // It must be checked, because the dataset serves both sides and may stand on another row.
    if (!m.isEmpty() && m.asString(F("RP_ID")).trimmed() == side && m.asString(F("RP_NO")).trimmed() == rpNo) {
        loaded_.sourceNo = m.asString(F("BIL_NO")).trimmed();
        loaded_.sourceKind = m.asString(F("BIL_ID")).trimmed();
    } else {
        std::tie(loaded_.sourceNo, loaded_.sourceKind) = data.SourceBillOfReceipt(side, rpNo);
    }
    loaded_.notesTotal = nonCashNotesTotal();
    addButtonPressed = false;
    // A bill that had no other-account lines stored and was saved without any has none; one
    // approved on its insert has no approval record.
    grid_->state.noStoredOtherLines = grid_->state.noStoredOtherLines && !otherLinesEdited;
    afterShown(/*noApprovalRecord=*/approvedOnPost_);
}

// The stored lines as writeLines wrote them from the grid.
void ReceiptBill::storedLinesFromGrid(const QString& rpNo) {
    // Numbers the rows in the same way as writeLines. If one of the two is changed, the next save
    // would compare with lines that are not those in the table.
    storedLines_->emptyTable();
    DataSet& g = gridTable();
    int itm2 = 0;
    for (int r = 0; r < g.recordCount(); ++r) {
        storedLines_->append();
        storedLines_->setValue(0, side);
        storedLines_->setValue(1, rpNo);
        storedLines_->setValue(2, 1);
        storedLines_->setValue(3, ++itm2);
        int i = 4;
        for (const char* c : kLineColumns) storedLines_->setValue(i++, g.rowValue(r, g.fieldIndex(F(c))));
        storedLines_->post();
    }
}

// ---------------------------------------------------------------- delete

void ReceiptBill::deleteGuard() {
    // Reasons against a delete, asked before anything is removed: a note that has moved on, a
    // voucher whose deletion the clerk does not confirm, a merged voucher, and an advance that
    // other bills use.
    MSQLTable& h = head();
    for (int i = 0; i < 5; ++i) {
        const QString no = h.asString(QStringLiteral("CHK%1_NO").arg(i + 1)).trimmed();
        if (!no.isEmpty() && NoteMovedOn(ctx, noteSide, no)) {
            lastTag_ = 19001;
            MessageDlg(LoadFormResourceStr(ctx, F("QenAAData"), 19001), MsgDlgType::Information, mbOK);
            Abort();
        }
    }
    const QString vohNo = h.asString(F("VOH_NO")).trimmed();
    // The question is put only for a bill with a voucher that is not checked. Any answer other
    // than yes ends the delete.
    if (!vohNo.isEmpty() && !IsVoucherChecked(ctx, vohNo, ctx.record.UserName) &&
        MessageDlg(LoadFormResourceStr(ctx, F("COMMON"), 19044), MsgDlgType::Confirmation, mbYes | mbNo) != mrYes)
        Abort();
    CheckMergedVoucher(ctx, F("2"), vohNo, bilId, h.asString(F("RP_NO")).trimmed(), 1);
    refuseUsedAdvanceDelete();
}

void ReceiptBill::tableDelete() {
    // Undoes a save: balances, remittance and open items with the stored values, then the
    // dependent lists, the summary row, the notes, the bank entries, the advance, the lines and
    // the approval record. The head's values are read throughout, so the dataset has to stay on
    // the bill until the end.
    MSQLTable& h = head();
    const QString rpNo = h.asString(F("RP_NO")).trimmed();
    const QString usr = h.asString(F("USR")).trimmed();
    if (side == u"1")
        UpdateArpBalance(ctx, F("-"), bilId, side, loaded_.cusNo, loaded_.rpDd, Decimal(), loaded_.notesTotal,
                         loaded_.amtnFax, usr, loaded_.idxNo, !loaded_.chkMan.isEmpty());
    PostArpClosing(ctx, F("-"), bilId, side, *storedLines_, usr, loaded_.idxNo, !loaded_.chkMan.isEmpty());
    if (!loaded_.faxId.isEmpty())
        Database::exec(ctx.orvData(),
                       Sql(QStringLiteral("UPDATE FAX_DATA SET CLS_ID = 'F' WHERE FAX_ID = ?"), {loaded_.faxId}));
    WriteOffGrid::ReverseWriteOffFromOpenItems(ctx, side, *storedLines_, usr, !loaded_.chkMan.isEmpty());
    // Offsets and advances go back with the flags of the bill's currency mode.
    DeleteOffsetLines(ctx, side, rpNo, 1, billCurrencyMode);
    // A refund uses advances of the opposite side, so its lines are looked for there. The stored
    // RT_ID decides and not the one in the head.
    DeleteAdvanceLines(ctx, loaded_.rtId == u"T" ? OppositeSide(side) : side, rpNo, 1, billCurrencyMode);
    data.DeleteBillDependents(side, h, loaded_.rtId, fromVoucher);
    Database::exec(ctx.orvData(), Sql(QStringLiteral("DELETE FROM MF_QEN WHERE RP_ID = ? AND RP_NO = ?"), {side, rpNo}));
    for (int i = 0; i < 5; ++i)
        UnregisterNote(ctx, noteSide, h.asString(QStringLiteral("CHK%1_NO").arg(i + 1)).trimmed(), bilId, usr, rpNo);
    deleteBillBankEntries();
    const QString irpNo = h.asString(F("IRP_NO")).trimmed();
    // Only an advance this bill made from its over-receipt goes with it. deleteGuard has made sure
    // that no bill uses it. Its voucher number is read while the row still exists.
    if (!irpNo.isEmpty() && h.asString(F("CS_ID")).trimmed() == u"2") {
        const QString advanceVoucher =
            Database::scalar(ctx.orvData(), Sql(QStringLiteral("SELECT VOH_NO FROM TF_QEN WHERE RP_ID = ? AND RP_NO = ? "
                                                               "AND ITM = 1"),
                                                {side, irpNo}))
                .toString()
                .trimmed();
        DeleteAdvanceBill(ctx, side, irpNo, advanceVoucher, usr);
    }
    Database::exec(ctx.orvData(), Sql(QStringLiteral("DELETE FROM TC_QEN WHERE RP_ID = ? AND RP_NO = ? AND ITM = 1"),
                                      {side, rpNo}));
    DeleteApprovalRecord(ctx, bilId, rpNo, 0);
    if (side == u"2") ReleaseSimulatedPayment(ctx, h.asString(F("RP_ML_NO")).trimmed(), rpNo);
}

// The opener gets a message of the same form as after a save, with NULL for the bill and 0 for the
// amount. Then the next bill is shown, or the previous one if there is none, or a new bill is
// started.
void ReceiptBill::deleted() {
    if (openerHandle) WindowRegistry::send(openerHandle, WM_BILLRESULT, QStringLiteral("NULL;0"));
    if (!move(MHBKey::Next) && !move(MHBKey::Prior)) startOrEmpty();
}

}  // namespace qen
