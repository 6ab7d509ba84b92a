/*
 * Edits, saves and deletes one receipt or payment slip whose lines each name a party: the head in
 * MF_QEN, lines in TF_QEN and other-account rows in TF_QEN3, tied to a line by its ITM. Lines and
 * rows live in memory tables, whose field events keep rounding, local amounts and head totals in
 * step; loading_ and guard_ silence those events during internal writes. The callbacks on key lock
 * and re-read the stored slip, check it, write the lines after the head's post and then make the
 * postings. stored_ keeps the lines as last saved, so that their old notes, bank entries and
 * balances can be taken back before new ones are made.
 */
#include "multi/SlipBill.h"

#include <algorithm>
#include <QSet>

#include "Database.h"
#include "Language.h"
#include "Prompt.h"
#include "common/QueryUtils.h"
#include "common/Approval.h"
#include "common/BillChecks.h"
#include "common/BillNumbering.h"
#include "common/Lookups.h"
#include "common/SharedTables.h"
#include "posting/ArpBalances.h"
#include "posting/BankBook.h"
#include "posting/NotesRegister.h"
#include "posting/PostingRows.h"
#include "posting/VoucherEngine.h"
#include "receipts/ReceiptTypes.h"

namespace qen {

namespace {
const QString F(const char* s) { return QLatin1String(s); }
// Puts the number at the end, so N("CASH_ID", 3) is CASH_ID3. The note numbers carry theirs in the
// middle and go through chkNo, where 3 gives CHK3_NO.
QString N(const char* prefix, int n) { return QLatin1String(prefix) + QString::number(n); }
QString chkNo(int n) { return QStringLiteral("CHK%1_NO").arg(n); }

// A null string is bound as an empty text and not as SQL NULL, because a comparison with NULL
// matches no row. orNull below does the opposite for optional columns, where empty means no value.
QVariant keyText(const QString& s) { return s.isNull() ? QVariant(QStringLiteral("")) : QVariant(s); }
QVariant orNull(const QString& s) { return s.isEmpty() ? QVariant() : QVariant(s); }
QDateTime atMidnight(const QDate& d) { return QDateTime(d, QTime(0, 0)); }

bool exists(CompanyContext& ctx, const Sql& sql) { return !Database::firstRow(ctx.orvData(), sql).isEmpty(); }

// What a batch write-off, or a receipt using an advance, writes into a line.
const char* kTakeFields[] = {"CLS_ID", "CLS_NO", "AMTN_CLS", "AMT_CLS"};
// The amounts of a line that a take is made of.
const char* kTakenAmounts[] = {"EXC_RTO",   "AMTN_BC",   "AMT_BC",    "AMTN_BB",   "AMT_BB",    "AMTN_CHK1", "AMTN_CHK2",
                               "AMTN_CHK3", "AMTN_CHK4", "AMTN_CHK5", "AMT_CHK1",  "AMT_CHK2",  "AMT_CHK3",  "AMT_CHK4",
                               "AMT_CHK5"};

// The columns of a line that TF_QEN stores.
const char* kStored[] = {"RP_ID",     "RP_NO",     "ITM",       "RP_DD",     "CUS_NO",    "DEP",       "CUR_ID",
                         "EXC_RTO",   "CACC_NO",   "AMTN_BC",   "AMT_BC",    "BC_NO",     "BACC_NO",   "AMTN_BB",
                         "AMT_BB",    "BB_NO",     "CHK1_NO",   "CHK2_NO",   "CHK3_NO",   "CHK4_NO",   "CHK5_NO",
                         "AMTN_CHK1", "AMTN_CHK2", "AMTN_CHK3", "AMTN_CHK4", "AMTN_CHK5", "AMT_CHK1",  "AMT_CHK2",
                         "AMT_CHK3",  "AMT_CHK4",  "AMT_CHK5",  "IRP_ID",    "VOH_ID",    "VOH_NO",    "BAT_NO",
                         "REM",       "USR",       "CHK_MAN",   "CLS_DATE",  "PRT_SW",    "ISMULTCUS", "CLS_ID",
                         "CLS_NO",    "AMTN_CLS",  "AMT_CLS",   "INCLUDESON", "IDX_NO"};

// The type follows from the column name, so a new stored column needs a name that fits or a case
// here. The prefix AMT covers foreign and local amounts alike, as in AMT_BC and AMTN_CHK1; what
// matches nothing is a string.
FieldType typeOf(const QString& f) {
    if (f == u"ITM") return FieldType::Integer;
    if (f == u"RP_DD" || f == u"CLS_DATE" || f.startsWith(u"END_DD")) return FieldType::DateTime;
    if (f.startsWith(u"AMT") || f == u"EXC_RTO") return FieldType::Decimal;
    return FieldType::String;
}

// Edited and stored lines get their columns from the same list, so the code can compare them and
// copy between them by field name. Labels are set just for the table the grid shows.
void defineStored(MMemTable& t, const std::function<QString(const QString&)>& label = {}) {
    for (const char* c : kStored) {
        FieldDef d = FieldOf(F(c), typeOf(F(c)));
        if (label) d.displayLabel = label(d.name);
        t.addField(d);
    }
}

// SELECT and INSERT both use this order, and writeLinesAndRows binds its values by walking the
// same list.
QString storedColumns() {
    QStringList names;
    for (const char* c : kStored) names << F(c);
    return names.join(QStringLiteral(", "));
}

// A row read into a memory table of the same columns (amounts as decimals).
void appendRows(CompanyContext& ctx, SlipTable& t, const Sql& sql) {
    auto q = posting::select(ctx, sql);
    t.disableControls();
    for (q->first(); !q->eof(); q->next()) {
        t.append();
        for (int i = 0; i < q->fieldDefs().size(); ++i) {
            const QString name = q->fieldDefs().at(i).name;
            // Values are matched by column name, so the query may hold columns the memory table
            // lacks.
            if (t.hasField(name)) t.setValue(name, q->value(i));
        }
        t.post();
    }
    t.enableControls();
}

// A missing or zero rate counts as 1, so a local amount is not multiplied down to nothing.
Decimal rateOf(const DataSet& l, int row) {
    const Decimal r = Decimal::fromVariant(l.rowValue(row, l.fieldIndex(F("EXC_RTO"))));
    return r.isZero() ? Decimal(1) : r;
}
}  // namespace

// ---------------------------------------------------------------- set-up

SlipBill::SlipBill(CompanyContext& c, const QString& s, QObject* parent)
    : QObject(parent), ctx(c), side(s), series(s == u"2" ? F("PT") : F("RT")), kind(s == u"2" ? F("DP") : F("DR")),
      noteSide(s == u"2" ? F("1") : F("0")) {
    head_.setObjectName(QStringLiteral("MF_QEN"));
    head_.databaseName = ctx.orvDataName();
    head_.tableName = QStringLiteral("MF_QEN");
    head_.setKeyFields(QStringLiteral("RP_ID;RP_NO"));
    // Side, number and the ISMULTCUS mark together pick a slip. Without the mark, a plain receipt
    // or payment kept in the same table could be opened here.
    head_.filter = Sql(QStringLiteral("RP_ID = ? AND RP_NO = ? AND ISMULTCUS = 'T'"), {side, QStringLiteral("")});
    head_.open();
    lines_ = std::make_unique<SlipTable>();
    other_ = std::make_unique<SlipTable>();
    stored_ = std::make_unique<SlipTable>();
    // The fields must exist before setUpEvents, which hangs change handlers on them by name.
    defineLines();
    setUpEvents();

    key.head = &head_;
    key.context = &ctx;
    key.programCode = side == u"2" ? F("UBB") : F("UAB");
    // Runs at the start of a button's action. It forgets the last refusal and, for a save, takes
    // snapshots of head, lines, rows and proposed number for afterRollback to restore.
    key.onClick = [this](MHBKey&, int button) {
        lastTag_ = 0;
        lastTagField_.clear();
        if (button == MHBKey::Save) {
            // Cleared here because afterRollback reads it: a value left from an earlier save would
            // make a save that failed before its post look like one that was stamped.
            approvedOnPost_ = false;
            saveStart_ = head_.snapshot();
            proposedAtStart_ = proposedNo_;
            // A line still in edit is posted first, so that the snapshot holds what the clerk
            // typed.
            if (lines_->isEditing()) lines_->post();
            linesAtStart_ = lines_->allRows();
            otherAtStart_ = other_->allRows();
        }
        if (button == MHBKey::Save || button == MHBKey::Delete) lockStoredSlip(button == MHBKey::Save);
        // The guard judges the stored lines and takes, which lockStoredSlip has just read; it has
        // to come second.
        if (button == MHBKey::Delete) deleteGuard();
    };
    key.recCheck = [this](MHBKey&) { recordCheck(); };
    key.gridTableCheck = [this](MHBKey&) { gridTableCheck(); };
    key.afterPost = [this](MHBKey&) { writeLinesAndRows(); };
    key.gridDataFlush = [this](MHBKey&) { dataFlush(); };
    key.tableDelete = [this](MHBKey&) { tableDelete(); };
    key.afterRollback = [this](MHBKey&) {
        // A rolled-back save leaves the slip as the clerk had it.
        if (saveStart_.state == DataSetState::Insert && head_.state() != DataSetState::Insert) {
            // The head may be left in an edit of the posted record. That edit is dropped before
            // the snapshot puts the head back into its insert state.
            if (head_.isEditing()) head_.cancel();
            head_.restore(saveStart_);
        } else if (approvedOnPost_ && head_.state() == DataSetState::Insert) {
            head_.restore(saveStart_);  // without the approval stamp of the failed post
        }
        // gridTableCheck clears the proposal when it takes a real number. Putting it back lets the
        // next save see the number as proposed, not typed, and take a number again.
        proposedNo_ = proposedAtStart_;
        // With nothing in the snapshot and no lines now there is nothing to restore, as after a
        // failed delete of a slip without lines.
        if (!linesAtStart_.isEmpty() || lines_->recordCount()) {
            lines_->setAllRows(linesAtStart_);
            other_->setAllRows(otherAtStart_);
        }
    };
    connect(&key, &MHBKey::saved, this, [this] { saved(); });
    connect(&key, &MHBKey::deleted, this, [this] { deleted(); });
}

SlipBill::~SlipBill() = default;

void SlipBill::defineLines() {
    SlipTable& l = *lines_;
    // The grid's captions, from the window's texts.
    static const std::pair<const char*, int> kCaptions[] = {
        {"ITM", 13016},     {"CUS_NO", 13002},  {"CUR_ID", 13003}, {"EXC_RTO", 13004}, {"CACC_NO", 13005},
        {"AMTN_BC", 13006}, {"AMT_BC", 13007},  {"BACC_NO", 13008}, {"AMTN_BB", 13009}, {"AMT_BB", 13010},
        {"VOH_ID", 13011},  {"IRP_ID", 13012},  {"REM", 13013},    {"VOH_NO", 13014},  {"BAT_NO", 13015}};
    defineStored(l, [this](const QString& f) {
        // The party's heading is padded: its column shows names.
        for (const auto& [name, text] : kCaptions)
            if (f == QLatin1String(name))
                return LoadFormResourceStr(ctx, F("QENAB"), text) + (f == u"CUS_NO" ? QString(20, u' ') : QString());
        return QString();
    });
    // These fields exist in the window alone. The persistent mark also tells keepSaved which
    // values to blank when it makes the lines look freshly loaded.
    const auto memory = [&](const QString& name, FieldType type, int size) {
        FieldDef d = FieldOf(name, type, size);
        d.persistent = false;
        l.addField(d);
    };
    for (int n = 1; n <= 5; ++n) {
        memory(N("CASH_ID", n), FieldType::String, 1);
        memory(N("CHK_KND", n), FieldType::String, 1);
        memory(N("CAS_NO", n), FieldType::String, 4);
        memory(N("HASCHANGE", n), FieldType::String, 1);
        // The field holds different things by side: loadNoteStates fills it from the note's
        // BACC_NO on side 2 and from its BANK_NO otherwise, hence the two lengths.
        memory(N("BACC_NO", n), FieldType::String, side == u"2" ? 4 : 7);
        memory(N("END_DD", n), FieldType::DateTime, 0);
    }
    // Set to T by loadLines on a line whose advance is in use; lineLocked reads it.
    memory(F("FLAG"), FieldType::String, 1);
    // Shown only: what the line takes in all (lineTotal).
    memory(F("LINE_AMT"), FieldType::Decimal, 0);
    l.open();
    // Holds just the stored columns, since it is filled from TF_QEN and not shown in the grid.
    defineStored(*stored_);
    stored_->open();
    for (const char* c : {"RP_ID", "RP_NO", "ACC_NO"}) other_->addField(FieldOf(F(c), FieldType::String));
    other_->addField(FieldOf(F("ITM"), FieldType::Integer));
    other_->addField(FieldOf(F("AMT"), FieldType::Decimal));
    other_->addField(FieldOf(F("AMTN"), FieldType::Decimal));
    other_->open();
}

void SlipBill::setUpEvents() {
    // A new slip starts on today's date, or on the day after the closing date when today is
    // already closed. With books closed to 31 March and today 20 March, it starts on 1 April.
    head_.onNewRecord = [this](DataSet& h) {
        h.setValue(F("RP_ID"), side);
        h.setValue(F("ISMULTCUS"), F("T"));
        h.setValue(F("PRT_SW"), F("N"));
        QDate date = QDate::currentDate();
        const QDate close = ctx.record.CloseDate;
        if (close.isValid() && date <= close) date = close.addDays(1);
        h.setValue(F("RP_DD"), atMidnight(date));
    };
    // A new slip whose number another desk or bill took meanwhile takes the next one; its lines
    // and rows are written after the post, under the number it ends with. The number in use is
    // found without a failed statement (no savepoint).
    head_.postRetriesDuplicatesOnly = true;
    head_.onPostError = [this](DataSet& d, const DbError& e, DataAction& action) {
        if (d.state() != DataSetState::Insert || !dynamic_cast<const DuplicateKeyError*>(&e)) return;
        const QString no = TakeNextBillNo(ctx, series, 0, d.asDateTime(F("RP_DD")).date());
        // Without a new number, or with the one that has just failed, the error stands. Retrying
        // with the same number would fail in the same way again.
        if (no.isEmpty() || no == d.asString(F("RP_NO")).trimmed()) return;
        d.setValue(F("RP_NO"), no);
        action = DataAction::Retry;
    };
    SlipTable& l = *lines_;
    l.onNewRecord = [this](DataSet& d) {
        const bool was = guard_;
        // Setting EXC_RTO would otherwise run rateChanged on a line that is still being filled.
        // The old value of guard_ is put back, not false, so that the handler can run inside a
        // guarded step.
        guard_ = true;
        d.setValue(F("RP_ID"), side);
        d.setValue(F("EXC_RTO"), Decimal(1).toVariant());
        for (const char* f : {"IRP_ID", "CLS_ID", "INCLUDESON"}) d.setValue(F(f), F("F"));
        d.setValue(F("USR"), ctx.record.UserName);
        d.setValue(F("PRT_SW"), F("N"));
        d.setValue(F("ISMULTCUS"), F("T"));
        for (int n = 1; n <= 5; ++n) {
            d.setValue(N("CASH_ID", n), F("F"));
            d.setValue(N("CHK_KND", n), F("1"));
        }
        guard_ = was;
    };
    // The lines of a slip that is written off in part keep their numbers: the write-off names them.
    const auto keepNumbers = [this](DataSet&) {
        // State 1 means nothing is written off. In the states 2 and 3 the message is shown and
        // Abort stops the insert or delete.
        if (loading_ || writeOffState_ == 1) return;
        MessageDlg(LoadFormResourceStr(ctx, F("QENAB"), 19025), MsgDlgType::Information, mbOK);
        Abort();
    };
    l.beforeInsert = keepNumbers;
    l.beforeDelete = [this, keepNumbers](DataSet& d) {
        // The refusal comes first. lineDeleting already removes and renumbers other-account rows,
        // which must not happen for a line that stays.
        keepNumbers(d);
        lineDeleting();
    };
    l.afterInsert = [this](DataSet&) { lineInserted(); };
    // A line changed is a slip changed.
    l.afterEdit = [this](DataSet&) {
        if (!loading_) editHead();
    };
    l.afterDelete = [this](DataSet&) {
        if (loading_) return;
        // lineDeleting has already moved the other-account rows up, so the lines must get their
        // new numbers before totals are built from both.
        renumberLines();
        recalcTotals();
    };
    for (const char* f : {"AMTN_BC", "AMTN_BB", "AMT_BC", "AMT_BB", "AMTN_CHK1", "AMTN_CHK2", "AMTN_CHK3", "AMTN_CHK4",
                          "AMTN_CHK5", "AMT_CHK1", "AMT_CHK2", "AMT_CHK3", "AMT_CHK4", "AMT_CHK5"}) {
        const QString field = F(f);
        l.setFieldChange(field, [this, field](DataSet&) { amountChanged(field); });
    }
    l.setFieldChange(F("EXC_RTO"), [this](DataSet&) { rateChanged(); });
    // Rounds an entered foreign amount to the company's decimals. If writing the rounded value
    // calls this handler again, the second call finds r equal to v and stops.
    other_->setFieldChange(F("AMT"), [this](DataSet& d) {
        if (guard_ || d.fieldByName(F("AMT")).isNull()) return;
        const Decimal v = d.asDecimal(F("AMT")), r = v.round(ctx.record.ForeignAmtPoint);
        if (r != v) d.setValue(F("AMT"), r.toVariant());
    });
    other_->setFieldChange(F("AMTN"), [this](DataSet& d) {
        if (guard_ || d.fieldByName(F("AMTN")).isNull()) return;
        const Decimal v = d.asDecimal(F("AMTN")), r = v.round(ctx.record.AmtPoint);
        if (r != v) d.setValue(F("AMTN"), r.toVariant());
    });
}

// ---------------------------------------------------------------- moving between slips

bool SlipBill::newSlip() {
    // Leaves the shown slip, empties all three line tables and forgets the loaded number. An empty
    // loadedNo_ is what marks a slip as new in the save.
    if (head_.isEditing()) head_.cancel();
    head_.filter = Sql(QStringLiteral("RP_ID = ? AND RP_NO = ? AND ISMULTCUS = 'T'"), {side, QStringLiteral("")});
    head_.refresh();
    loadedNo_.clear();
    storedUsr_.clear();
    lines_->setAllRows({});
    other_->setAllRows({});
    stored_->setAllRows({});
    head_.append();
    // The number is just proposed here, so that an abandoned slip uses none up. The real one is
    // taken in gridTableCheck.
    proposedNo_ = PeekNextBillNo(ctx, series, 0, head_.asDateTime(F("RP_DD")).date());
    head_.setValue(F("RP_NO"), proposedNo_);
    afterShown();
    return true;
}

// Loads a stored slip of this side and computes its locks. When there is no such slip it returns
// false before touching loadedNo_ or the lines.
bool SlipBill::showSlip(const QString& rpNo) {
    if (head_.isEditing()) head_.cancel();
    head_.filter = Sql(QStringLiteral("RP_ID = ? AND RP_NO = ? AND ISMULTCUS = 'T'"), {side, keyText(rpNo)});
    head_.refresh();
    if (head_.isEmpty()) return false;
    loadedNo_ = head_.asString(F("RP_NO")).trimmed();
    storedUsr_ = head_.asString(F("USR")).trimmed();
    proposedNo_.clear();
    loadLines(loadedNo_);
    afterShown();
    return true;
}

bool SlipBill::move(int button) {
    // An empty head has no current number, so the neighbour is then looked for from an empty one.
    // False means no neighbour was found or it could not be shown.
    const QString current = head_.isEmpty() ? QString() : head_.asString(F("RP_NO")).trimmed();
    const QString no = NeighbourBillNo(
        ctx, Sql(QStringLiteral("SELECT RP_NO FROM MF_QEN WHERE RP_ID = ? AND ISMULTCUS = 'T'"), {side}), F("RP_NO"),
        current, button);
    return !no.isEmpty() && showSlip(no);
}

// Throws the edits away by loading the slip afresh, or by starting another new slip when this one
// was not stored yet.
bool SlipBill::cancelEdit() {
    if (!loadedNo_.isEmpty()) return showSlip(loadedNo_);
    return newSlip();
}

bool SlipBill::copySlip() {
    if (head_.isEmpty() || loadedNo_.isEmpty()) return false;
    // The values are copied out before newSlip, which empties the tables they come from.
    const QVariantList headValues = head_.currentValues();
    const QVector<QVariantList> lineRows = lines_->allRows();
    const QVector<QVariantList> rows = other_->allRows();
    newSlip();
    for (int i = 0; i < headValues.size(); ++i) {
        const QString f = head_.fieldDefs().at(i).name;
        // Number, date, approval and user belong to the new slip; newSlip and the save fill in
        // their own.
        if (f == u"RP_NO" || f == u"RP_DD" || f == u"CHK_MAN" || f == u"CLS_DATE" || f == u"USR") continue;
        head_.setValue(i, headValues.at(i));
    }
    lines_->setAllRows(lineRows);
    other_->setAllRows(rows);
    SlipTable& l = *lines_;
    for (int r = 0; r < l.recordCount(); ++r) {
        // Vouchers, bank documents, approvals and write-offs belong to the slip copied from. Kept
        // here, a save or delete of the copy would act on the documents of the other slip.
        for (const char* f : {"VOH_ID", "VOH_NO", "BAT_NO", "BC_NO", "BB_NO", "CHK_MAN", "CLS_DATE", "CLS_NO", "FLAG"})
            l.setRowValue(r, F(f), QVariant());
        l.setRowValue(r, F("CLS_ID"), F("F"));
        l.setRowValue(r, F("USR"), ctx.record.UserName);
        for (const char* f : {"AMTN_CLS", "AMT_CLS"}) l.setRowValue(r, F(f), QVariant());
        // Notes are not copied, since a note number can be registered for one slip alone. A line
        // of 100 in cash and a note of 50 is copied as 100, which is why the totals are built
        // again below.
        for (int n = 1; n <= 5; ++n) {
            for (const char* f : {"CHK%1_NO", "AMTN_CHK%1", "AMT_CHK%1", "BACC_NO%1", "CAS_NO%1", "END_DD%1", "HASCHANGE%1"})
                l.setRowValue(r, QString::fromLatin1(f).arg(n), QVariant());
            l.setRowValue(r, N("CASH_ID", n), F("F"));
            l.setRowValue(r, N("CHK_KND", n), F("1"));
        }
    }
    // newSlip has reset this mark through afterShown, so it is set again for the copied rows.
    rowsChanged = other_->recordCount() > 0;
    recalcTotals();
    if (onShown) onShown();
    return true;
}

// Fills the lines of a stored slip together with the fields that TF_QEN does not hold. loading_
// keeps the line events from renumbering or putting the head into edit, and the small Done object
// clears it even when a query throws.
void SlipBill::loadLines(const QString& rpNo) {
    loading_ = true;
    struct Done {
        bool& f;
        ~Done() { f = false; }
    } done{loading_};
    lines_->setAllRows({});
    appendRows(ctx, *lines_, Sql(QStringLiteral("SELECT ") + storedColumns() +
                                     QStringLiteral(" FROM TF_QEN WHERE RP_ID = ? AND RP_NO = ? ORDER BY ITM"),
                                 {side, rpNo}));
    // Needs the note numbers of the lines, so it runs after they are read.
    loadNoteStates();
    // Lines whose advance a receipt or payment has used since.
    if (advancesUsed(rpNo))
        for (int r = 0; r < lines_->recordCount(); ++r)
            if (lines_->rowValue(r, lines_->fieldIndex(F("IRP_ID"))).toString().trimmed() == u"T")
                lines_->setRowValue(r, F("FLAG"), F("T"));
    loadOtherRows(rpNo);
    lines_->first();
}

bool SlipBill::noteHasMoved(const QString& no) { return NoteMovedOn(ctx, noteSide, no); }

// Adds the notes of all five places on both sides, because a line may name a note that is
// registered on the other side.
void SlipBill::addLineNotes(TakeSet& set, const DataSet& l) {
    const QString otherSide = noteSide == u"0" ? F("1") : F("0");
    for (int r = 0; r < l.recordCount(); ++r)
        for (int n = 1; n <= 5; ++n) {
            const QString no = l.rowValue(r, l.fieldIndex(chkNo(n))).toString().trimmed();
            if (no.isEmpty()) continue;
            set.addNote(noteSide, no);
            set.addNote(otherSide, no);
        }
}

void SlipBill::loadNoteStates() {
    SlipTable& l = *lines_;
    const QString otherSide = noteSide == u"0" ? F("1") : F("0");
    // Whether each note moved on, by the one test of every bill (read, not locked: for the window).
    TakeSet states(ctx);
    addLineNotes(states, l);
    states.read();
    for (int r = 0; r < l.recordCount(); ++r) {
        for (int n = 1; n <= 5; ++n) {
            const QString no = l.rowValue(r, l.fieldIndex(chkNo(n))).toString().trimmed();
            // Window fields are not read from TF_QEN, so an empty place, or one whose note is not
            // found, needs these defaults too.
            l.setRowValue(r, N("CASH_ID", n), F("F"));
            l.setRowValue(r, N("CHK_KND", n), F("1"));
            if (no.isEmpty()) continue;
            bool own = true;
            QVariantList note;
            // The note is looked for on the slip's own side first and then on the other. own
            // becomes false once the first search has found nothing.
            for (const QString& chkId : {noteSide, otherSide}) {
                note = Database::firstRow(
                    ctx.orvData(), Sql(QStringLiteral("SELECT CASH_ID, CHK_KND, BACC_NO, BANK_NO, END_DD "
                                                      "FROM MF_CHK WHERE CHK_ID = ? AND CHK_NO = ?"),
                                       {chkId, no}));
                if (!note.isEmpty()) break;
                own = false;
            }
            if (note.isEmpty()) continue;
            const bool cash = note.at(0).toString().trimmed() == u"T";
            bool isNumber = false;
            const int knd = note.at(1).toString().trimmed().toInt(&isNumber);
            l.setRowValue(r, N("CASH_ID", n), cash ? F("T") : F("F"));
            // The window counts the kind from 1 and the note table from 0, so a stored 0 shows as
            // 1. registerLineNotes subtracts the 1 again; a value that is not a number shows as 1.
            l.setRowValue(r, N("CHK_KND", n), isNumber ? QString::number(knd + 1) : F("1"));
            // The cash account is taken from a cash note of the slip's own side. A note found on
            // the other side carries that side's account.
            if (own && cash) l.setRowValue(r, N("CAS_NO", n), note.at(2));
            l.setRowValue(r, N("HASCHANGE", n), NoteMovedOn(states, noteSide, no) ? F("T") : F("F"));
            l.setRowValue(r, N("BACC_NO", n), side == u"2" ? note.at(2) : note.at(3));
            l.setRowValue(r, N("END_DD", n), note.at(4));
        }
    }
}

void SlipBill::loadOtherRows(const QString& rpNo) {
    other_->setAllRows({});
    appendRows(ctx, *other_, Sql(QStringLiteral("SELECT RP_ID, RP_NO, ITM, ACC_NO, AMT, AMTN FROM TF_QEN3 WHERE RP_ID = ? AND "
                                                "RP_NO = ? ORDER BY ITM, ITM2"),
                                 {side, rpNo}));
}

// Brings the window's state in line with what is now shown, for a new, loaded or kept slip alike.
// noApprovalRecord spares the approval lookup when the caller knows that there is no record.
void SlipBill::afterShown(bool noApprovalRecord) {
    rowsChanged = false;
    guard_ = false;
    enterDate();
    // Write-off state and the locks of a stored slip.
    Decimal cleared;
    for (int r = 0; r < lines_->recordCount(); ++r)
        cleared += Decimal::fromVariant(lines_->rowValue(r, lines_->fieldIndex(F("AMTN_CLS"))));
    const Decimal total = head_.isEmpty() ? Decimal() : head_.asDecimal(F("AMTN"));
    // Compares what the lines have cleared with the slip's total, to the company's decimals. For a
    // total of 300, cleared 0 gives state 1, 300 gives 3 and 100 gives 2.
    writeOffState_ = cleared.isZero() ? 1 : CompareFloat(cleared, total, ctx.record.AmtPoint) == 0 ? 3 : 2;
    bool locked = false;
    if (!loadedNo_.isEmpty()) {
        const QDate close = ctx.record.CloseDate;
        const QDate date = head_.asDateTime(F("RP_DD")).date();
        // A stored slip is locked by any one of three things: a date in the closed period, a
        // complete write-off, or an approval state that the user may not go back on. A new slip is
        // not locked.
        locked = (close.isValid() && date <= close) || writeOffState_ == 3 ||
                 (noApprovalRecord ? !CanActForUser(ctx, storedUsr_, kind)
                                   : IsApprovalFinished(ctx, storedUsr_, head_.asString(F("CHK_MAN")).trimmed(), kind, 0,
                                                        loadedNo_) == 1);
    }
    readOnly_ = locked;
    // The mask is written in both cases, so the one of a locked slip does not stay on for the next
    // slip.
    key.rightsMask = locked ? QStringLiteral("YYNYNY") : QString();
    if (onShown) onShown();
}

// ---------------------------------------------------------------- lines

void SlipBill::editHead() {
    if (!head_.isEmpty() && !head_.isEditing()) head_.edit();
}

// A new line at position p: the other-account rows of lines p, p+1 ... move one down.
void SlipBill::lineInserted() {
    if (loading_) return;
    SlipTable& l = *lines_;
    // Record positions start at 0 and ITM at 1.
    const int p = l.recNo() + 1;
    rowsChanged = true;
    for (int r = 0; r < other_->recordCount(); ++r) {
        const int itm = other_->rowValue(r, other_->fieldIndex(F("ITM"))).toInt();
        if (itm >= p) other_->setRowValue(r, F("ITM"), itm + 1);
    }
    const bool was = guard_;
    // The new line is still in insert, so its number goes through setValue under the guard; the
    // other lines are renumbered below by row.
    guard_ = true;
    l.setValue(F("ITM"), p);
    guard_ = was;
    for (int r = 0; r < l.recordCount(); ++r)
        if (r != l.recNo()) l.setRowValue(r, F("ITM"), r + 1);
    editHead();
}

// Line p goes: its other-account rows go with it, those of later lines move one up.
void SlipBill::lineDeleting() {
    if (loading_) return;
    const int p = lines_->recNo() + 1;
    rowsChanged = true;
    for (int r = other_->recordCount() - 1; r >= 0; --r) {
        const int itm = other_->rowValue(r, other_->fieldIndex(F("ITM"))).toInt();
        if (itm == p) {
            other_->setRecNo(r);
            other_->remove();
        } else if (itm > p) {
            other_->setRowValue(r, F("ITM"), itm - 1);
        }
    }
    editHead();
}

void SlipBill::renumberLines() {
    for (int r = 0; r < lines_->recordCount(); ++r) lines_->setRowValue(r, F("ITM"), r + 1);
}

// An amount entered is rounded to its decimals; a foreign one gives the local one at the rate.
void SlipBill::amountChanged(const QString& field) {
    // guard_ matters here because the target field has this same handler. Without it, setting the
    // local amount from the foreign one would start another round.
    if (guard_ || loading_) return;
    SlipTable& l = *lines_;
    guard_ = true;
    try {
        // The prefix AMTN_ marks local money and AMT_ foreign money; they round to different
        // decimals.
        const bool local = field.startsWith(u"AMTN_");
        if (!l.fieldByName(field).isNull()) {
            const Decimal v = l.asDecimal(field), r = v.round(local ? ctx.record.AmtPoint : ctx.record.ForeignAmtPoint);
            if (r != v) l.setValue(field, r.toVariant());
        }
        if (!local) {
            // Swaps the prefix and keeps the rest, so AMT_CHK2 leads to AMTN_CHK2. A foreign 100
            // at rate 31.5 gives 3150 there. A zero result is stored as null.
            const QString target = QStringLiteral("AMTN_") + field.mid(field.indexOf(u'_') + 1);
            const Decimal rate = rateOf(l, l.recNo());
            const Decimal amtn = (l.asDecimal(field) * rate).round(ctx.record.AmtPoint);
            l.setValue(target, amtn.isZero() ? QVariant() : amtn.toVariant());
        }
    } catch (...) {
        // The guard has to fall on an error as well, or later entries would no longer be rounded
        // or converted.
        guard_ = false;
        throw;
    }
    guard_ = false;
    editHead();
    recalcTotals();
}

// A new rate: the local amounts and the other-account rows of the line follow it.
void SlipBill::rateChanged() {
    if (guard_ || loading_) return;
    SlipTable& l = *lines_;
    // Without a currency the local amounts are what was entered, and a rate has nothing to
    // convert.
    if (l.asString(F("CUR_ID")).trimmed().isEmpty()) return;
    const Decimal rate = rateOf(l, l.recNo());
    guard_ = true;
    try {
        // The local amounts are built again from the foreign ones, not scaled, so rounding does
        // not add up over several rate changes. A place without a foreign amount ends with a null
        // local amount.
        for (const char* f : {"BC", "BB", "CHK1", "CHK2", "CHK3", "CHK4", "CHK5"}) {
            const Decimal amtn = (l.asDecimal(QStringLiteral("AMT_") + F(f)) * rate).round(ctx.record.AmtPoint);
            l.setValue(QStringLiteral("AMTN_") + F(f), amtn.isZero() ? QVariant() : amtn.toVariant());
        }
        const int itm = l.asInteger(F("ITM"));
        for (int r = 0; r < other_->recordCount(); ++r) {
            if (other_->rowValue(r, other_->fieldIndex(F("ITM"))).toInt() != itm) continue;
            const Decimal amt = Decimal::fromVariant(other_->rowValue(r, other_->fieldIndex(F("AMT"))));
            other_->setRowValue(r, F("AMTN"), (amt * rate).round(ctx.record.AmtPoint).toVariant());
        }
    } catch (...) {
        guard_ = false;
        throw;
    }
    guard_ = false;
    rowsChanged = true;
    editHead();
    recalcTotals();
}

// Adds cash, bank, five notes and the other-account rows of one line, in foreign or local money. A
// row outside the table gives an empty amount instead of an error.
Decimal SlipBill::lineTotal(int row, bool foreign) const {
    const SlipTable& l = *lines_;
    if (row < 0 || row >= l.recordCount()) return {};
    const QString p = foreign ? F("AMT_") : F("AMTN_");
    const auto v = [&](const QString& f) { return Decimal::fromVariant(l.rowValue(row, l.fieldIndex(f))); };
    Decimal t = v(p + F("BC")) + v(p + F("BB"));
    for (int n = 1; n <= 5; ++n) t += v(p + F("CHK") + QString::number(n));
    const int itm = l.rowValue(row, l.fieldIndex(F("ITM"))).toInt();
    for (int r = 0; r < other_->recordCount(); ++r)
        if (other_->rowValue(r, other_->fieldIndex(F("ITM"))).toInt() == itm)
            t += Decimal::fromVariant(other_->rowValue(r, other_->fieldIndex(foreign ? F("AMT") : F("AMTN"))));
    return t;
}

// Totals are in local money, since the lines may have different currencies. It runs after each
// kind of change to lines or rows, and the head's AMTN is the sum of the four partial totals.
void SlipBill::recalcTotals() {
    if (head_.isEmpty()) return;
    SlipTable& l = *lines_;
    Decimal bc, bb, chk, other;
    const auto v = [&](int r, const QString& f) { return Decimal::fromVariant(l.rowValue(r, l.fieldIndex(f))); };
    for (int r = 0; r < l.recordCount(); ++r) {
        bc += v(r, F("AMTN_BC"));
        bb += v(r, F("AMTN_BB"));
        for (int n = 1; n <= 5; ++n) chk += v(r, N("AMTN_CHK", n));
    }
    for (int r = 0; r < other_->recordCount(); ++r)
        other += Decimal::fromVariant(other_->rowValue(r, other_->fieldIndex(F("AMTN"))));
    const auto set = [&](const char* f, const Decimal& d) {
        // Zero is kept as null in the head, so a write is needed when the value differs or when
        // null and zero do not go together. Otherwise the head is left alone and is not put into
        // edit without a change.
        if (Decimal::fromVariant(head_.value(F(f))) != d || head_.fieldByName(F(f)).isNull() != d.isZero()) {
            editHead();
            head_.setValue(F(f), d.isZero() ? QVariant() : d.toVariant());
        }
    };
    set("AMTN_BC", bc);
    set("AMTN_BB", bb);
    set("AMTN_CHK", chk);
    set("AMTN_OTHER", other);
    set("AMTN", bc + bb + chk + other);
    if (onTotalsChanged) onTotalsChanged();
}

// True for a line that is written off or whose advance is in use. An empty table has no line to
// lock, unless one is just being entered.
bool SlipBill::lineLocked() {
    SlipTable& l = *lines_;
    if (l.isEmpty() && !l.isEditing()) return false;
    return l.asString(F("CLS_ID")).trimmed() == u"T" || l.asString(F("FLAG")).trimmed() == u"T";
}

// Tells whether place n may be edited. An empty place is open on an unlocked line; a filled one is
// open until its note has moved on.
bool SlipBill::notePlaceOpen(int n) {
    SlipTable& l = *lines_;
    if (readOnly_ || lineLocked()) return false;
    if (l.isEmpty() && !l.isEditing()) return true;
    return l.asString(chkNo(n)).trimmed().isEmpty() || l.asString(N("HASCHANGE", n)).trimmed() != u"T";
}

// Empties the place completely, amounts and window fields included, so that no amount stays in the
// totals without a note number. False when n is not 1 to 5 or the place is closed.
bool SlipBill::clearNotePlace(int n) {
    if (n < 1 || n > 5 || !notePlaceOpen(n) || lines_->isEmpty()) return false;
    SlipTable& l = *lines_;
    l.edit();
    l.setValue(N("CASH_ID", n), F("F"));
    l.setValue(N("CHK_KND", n), F("1"));
    for (const QString& f : {chkNo(n), N("AMTN_CHK", n), N("AMT_CHK", n), N("BACC_NO", n), N("CAS_NO", n), N("END_DD", n)})
        l.setValue(f, QVariant());
    recalcTotals();
    return true;
}

// Looks at the other four places of the current line. Repeats in other lines are found by
// checkNotes during the save.
bool SlipBill::isNoteNumberUnique(int n, const QString& number) {
    const QString no = number.trimmed();
    if (no.isEmpty()) return true;
    for (int m = 1; m <= 5; ++m)
        if (m != n && lines_->asString(chkNo(m)).trimmed() == no) return false;
    return true;
}

// Proposes the bank number of the party for a note that has none. Side 2 is left out because its
// field holds an account of the note's BACC_NO kind, not a bank number.
void SlipBill::fillNoteBank(int n) {
    SlipTable& l = *lines_;
    if (side == u"2" || l.asString(chkNo(n)).trimmed().isEmpty() || !l.asString(N("BACC_NO", n)).trimmed().isEmpty())
        return;
    const QVariant bank = Database::scalar(
        ctx.orvData(), Sql(QStringLiteral("SELECT BANK_NO FROM CUST WHERE CUS_NO = ?"), {l.asString(F("CUS_NO")).trimmed()}));
    if (!bank.toString().trimmed().isEmpty()) l.setValue(N("BACC_NO", n), bank.toString().trimmed());
}

// Picks the program by the side on which the note is found. For a receipt slip the other side is
// 1: a note found there gives P0, otherwise R0. For a payment slip the other side is 0, and a note
// found there gives R0, otherwise P0.
QString SlipBill::noteProgram(const QString& number) {
    const QString otherSide = noteSide == u"0" ? F("1") : F("0");
    const bool other = exists(ctx, Sql(QStringLiteral("SELECT 1 FROM MF_CHK WHERE CHK_ID = ? AND CHK_NO = ?"),
                                       {otherSide, keyText(number.trimmed())}));
    return (otherSide == u"1") == other ? F("P0") : F("R0");
}

// ---------------------------------------------------------------- field exits

void SlipBill::enterDate() {
    // Remembers the date, so that leaveDate can put it back when the field is left empty or
    // invalid.
    if (!head_.isEmpty() || head_.isEditing()) dateOnEntry_ = head_.asDateTime(F("RP_DD"));
}

bool SlipBill::leaveDate() {
    if (!head_.isEditing()) return true;
    const QDate date = head_.asDateTime(F("RP_DD")).date();
    const QDate close = ctx.record.CloseDate;
    // A closed date is reported but left in the field; false tells the window to stay there.
    if (date.isValid() && close.isValid() && date <= close) {
        MessageDlg(LoadFormResourceStr(ctx, F("QENAB"), 19002), MsgDlgType::Warning, mbOK);
        return false;
    }
    // An invalid date is replaced without a message by the one on entry, or by today when there
    // was none. It still returns false, so the clerk sees the restored date.
    if (!date.isValid()) {
        head_.setValue(F("RP_DD"), dateOnEntry_.isValid() ? dateOnEntry_ : atMidnight(QDate::currentDate()));
        return false;
    }
    // Numbers are proposed for a date, so a new slip gets a fresh proposal when the date field is
    // left. It replaces a number typed before.
    if (head_.state() == DataSetState::Insert) {
        proposedNo_ = PeekNextBillNo(ctx, series, 0, date);
        head_.setValue(F("RP_NO"), proposedNo_);
    }
    return true;
}

// True means that the typed number stays in the head; false means that another slip is now shown
// in place of the entry.
bool SlipBill::leaveNumber(const QString& numberOnEntry, const VisibilityScope& visible) {
    const QString no = head_.asString(F("RP_NO")).trimmed();
    if (no.isEmpty() || no == numberOnEntry.trimmed()) return true;
    // A table of its own is used for the search, so that the slip under edit keeps its record and
    // state.
    MSQLTable stored(ctx.orvDataName(), F("MF_QEN"), F("RP_ID;RP_NO"));
    stored.keyRecordOnly = true;
    stored.open();
    if (!stored.findKey({side, no}) || stored.asString(F("ISMULTCUS")).trimmed() != u"T") return true;
    // A stored slip the user may not see is not opened. The number stays as typed, and for a new
    // slip recordCheck refuses it as already used.
    if (!ApplyFindWindowUserFilter(ctx, stored, visible)) return true;
    // Typing the number of a stored slip shows that slip.
    head_.cancel();
    showSlip(no);
    return false;
}

void SlipBill::enterDepartment() {
    // recordCheck accepts this code without looking it up in DEPT.
    if (head_.isEditing() && head_.asString(F("DEP")).trimmed().isEmpty()) head_.setValue(F("DEP"), F("0000"));
}

bool SlipBill::leaveDepartment() {
    const QString dep = head_.asString(F("DEP")).trimmed();
    if (dep.isEmpty()) return true;
    if (!exists(ctx, Sql(QStringLiteral("SELECT 1 FROM DEPT WHERE DEP = ?"), {dep}))) return false;
    // CheckMasterExpired answers true for a record that is out of date on the slip's date, so its
    // answer is turned round. The handler, party and account exits do the same.
    return !CheckMasterExpired(ctx, 6, dep, head_.asDateTime(F("RP_DD")));
}

bool SlipBill::leaveHandler() {
    const QString sal = head_.asString(F("USR_NO")).trimmed();
    if (sal.isEmpty()) return true;
    if (!exists(ctx, Sql(QStringLiteral("SELECT 1 FROM SALM WHERE SAL_NO = ?"), {sal}))) return false;
    return !CheckMasterExpired(ctx, 4, sal, head_.asDateTime(F("RP_DD")));
}

// Checks the party of the line being edited and takes over its currency. False keeps the clerk in
// the field: the party is unknown, belongs to the other side or has expired.
bool SlipBill::leaveParty() {
    SlipTable& l = *lines_;
    if (!l.isEditing()) return true;
    const QString cus = l.asString(F("CUS_NO")).trimmed();
    if (cus.isEmpty()) return true;
    const QVariantList r =
        Database::firstRow(ctx.orvData(), Sql(QStringLiteral("SELECT OBJ_ID, CUR FROM CUST WHERE CUS_NO = ?"), {cus}));
    if (r.isEmpty()) return false;
    const QString obj = r.at(0).toString().trimmed();
    // OBJ_ID 3 fits both sides; otherwise a payment slip needs 2 and a receipt slip needs 1.
    if (obj != u"3" && obj != (side == u"2" ? u"2" : u"1")) return false;
    const QDateTime date = head_.isEmpty() ? QDateTime() : head_.asDateTime(F("RP_DD"));
    if (CheckMasterExpired(ctx, side == u"2" ? 5 : 3, cus, date)) return false;
    const QString cur = r.at(1).toString().trimmed();
    // With the same currency, the rate and amounts of the line stay untouched. A currency missing
    // from CUR_ID counts as local money at rate 1, and a known one without a rate for the date
    // also gets 1.
    if (cur != l.asString(F("CUR_ID")).trimmed()) {
        Decimal rate(1);
        QString taken;
        if (!cur.isEmpty() && exists(ctx, Sql(QStringLiteral("SELECT 1 FROM CUR_ID WHERE CUR_ID = ?"), {cur}))) {
            taken = cur;
            rate = GetExchangeRate(ctx, cur, kind, date.date()).value_or(Decimal(1));
        }
        setLineCurrency(taken, rate);
    }
    return true;
}

void SlipBill::setLineCurrency(const QString& curId, const Decimal& rate) {
    SlipTable& l = *lines_;
    const QString before = l.asString(F("CUR_ID")).trimmed();
    // Asked before the currency changes, because whether the other-account rows go depends on what
    // the line held until now.
    const bool had = !otherTotalOfLine(false).isZero() || !otherTotalOfLine(true).isZero();
    const bool was = guard_;
    // Setting the rate would call rateChanged through its event. It is called once below instead,
    // when currency and rate are both in place.
    guard_ = true;
    l.setValue(F("CUR_ID"), orNull(curId));
    l.setValue(F("EXC_RTO"), rate.toVariant());
    guard_ = was;
    if (curId.isEmpty()) {
        for (const char* f : {"AMT_BC", "AMT_BB", "AMT_CHK1", "AMT_CHK2", "AMT_CHK3", "AMT_CHK4", "AMT_CHK5"})
            if (!l.fieldByName(F(f)).isNull()) {
                // Clearing a foreign amount without the guard would run amountChanged, which would
                // work out a local amount of zero and wipe the one that is to stay.
                guard_ = true;
                l.setValue(F(f), QVariant());
                guard_ = was;
            }
    } else {
        // Must run with guard_ as the caller had it, since rateChanged does nothing while the
        // guard is up.
        rateChanged();
    }
    // Rows entered in the former currency do not fit the new one and are removed. When just the
    // rate changed they stay, with the local amounts rateChanged gave them.
    if (had && before != curId) setOtherRowsOfLine({});
    recalcTotals();
}

// The account must exist, be of the asked type (1 for bank, 2 for cash) and have the line's
// currency. Two blank currencies match, which is the case of local money.
bool SlipBill::accountFits(const QString& account, const QString& type, const QString& currency) {
    // Read once a transaction (a save checks and then posts to the same accounts).
    const BankAccount& a = BankAccountOf(ctx, account.trimmed());
    return a.found && a.type.trimmed() == type && a.currency.trimmed() == currency.trimmed();
}

bool SlipBill::leaveAccount(bool bank) {
    SlipTable& l = *lines_;
    const QString acc = l.asString(bank ? F("BACC_NO") : F("CACC_NO")).trimmed();
    if (acc.isEmpty()) return true;
    if (!accountFits(acc, bank ? F("1") : F("2"), l.asString(F("CUR_ID")).trimmed())) return false;
    return !CheckMasterExpired(ctx, 8, acc, head_.asDateTime(F("RP_DD")));
}

void SlipBill::enterTemplate() {
    SlipTable& l = *lines_;
    // A template is proposed once, for a line without one in a slip under edit. The choice is the
    // first VOH_ID of the slip's series.
    if (!head_.isEditing() || l.isEmpty() || !l.asString(F("VOH_ID")).trimmed().isEmpty()) return;
    const QVariantList r = Database::firstRow(
        ctx.orvData(),
        Sql(QStringLiteral("SELECT VOH_ID FROM MF_VHID WHERE BIL_ID = ? ORDER BY VOH_ID") + ctx.dialect().limit(1), {series}));
    if (!r.isEmpty()) l.setValue(F("VOH_ID"), r.at(0));
}

// An empty template passes here; recordCheck refuses it when the company requires one.
bool SlipBill::leaveTemplate() {
    const QString voh = lines_->asString(F("VOH_ID")).trimmed();
    return voh.isEmpty() ||
           exists(ctx, Sql(QStringLiteral("SELECT 1 FROM MF_VHID WHERE BIL_ID = ? AND VOH_ID = ?"), {series, voh}));
}

// ---------------------------------------------------------------- other-account rows

QList<SlipBill::OtherRow> SlipBill::otherRowsOfLine() {
    // The rows are found by line number, so lines and rows must be renumbered together at all
    // times.
    QList<OtherRow> out;
    if (lines_->isEmpty() && !lines_->isEditing()) return out;
    const int itm = lines_->asInteger(F("ITM"));
    const DataSet& o = *other_;
    for (int r = 0; r < o.recordCount(); ++r)
        if (o.rowValue(r, o.fieldIndex(F("ITM"))).toInt() == itm)
            out << OtherRow{o.rowValue(r, o.fieldIndex(F("ACC_NO"))).toString().trimmed(),
                            Decimal::fromVariant(o.rowValue(r, o.fieldIndex(F("AMT")))),
                            Decimal::fromVariant(o.rowValue(r, o.fieldIndex(F("AMTN"))))};
    return out;
}

// Replaces the rows of the current line as a whole. The new rows are checked completely before an
// old one is removed, so a refusal leaves the line as it was.
bool SlipBill::setOtherRowsOfLine(QList<OtherRow> rows) {
    SlipTable& l = *lines_;
    const bool foreign = !l.asString(F("CUR_ID")).trimmed().isEmpty();
    const Decimal rate = rateOf(l, l.recNo());
    QList<OtherRow> kept;
    for (OtherRow& row : rows) {
        row.amt = row.amt.round(ctx.record.ForeignAmtPoint);
        row.amtn = row.amtn.round(ctx.record.AmtPoint);
        // Rows left blank in the window are dropped without a message.
        if (row.account.isEmpty() && row.amt.isZero() && row.amtn.isZero()) continue;
        // The amount has to be given in the line's own currency. On a foreign line, a row with
        // just a local amount is refused.
        if ((foreign ? row.amt : row.amtn).isZero()) {
            MessageDlg(LoadFormResourceStr(ctx, F("QENAA"), 16025), MsgDlgType::Error, mbOK);
            return false;
        }
        // On a foreign line the local amount is worked out from the rate, whatever was entered: 10
        // at rate 31.5 gives 315. On a local line the foreign amount is dropped.
        if (foreign) row.amtn = (row.amt * rate).round(ctx.record.AmtPoint);
        else row.amt = Decimal();
        kept << row;
    }
    const int itm = l.asInteger(F("ITM"));
    // Backwards again, so that a removal does not shift rows still to be looked at.
    for (int r = other_->recordCount() - 1; r >= 0; --r)
        if (other_->rowValue(r, other_->fieldIndex(F("ITM"))).toInt() == itm) {
            other_->setRecNo(r);
            other_->remove();
        }
    // The amounts are already rounded, so the handlers of AMT and AMTN have nothing to do. RP_NO
    // is not set, as writeLinesAndRows writes the rows under the final number.
    guard_ = true;
    for (const OtherRow& row : kept) {
        other_->append();
        other_->setValue(F("RP_ID"), side);
        other_->setValue(F("ITM"), itm);
        other_->setValue(F("ACC_NO"), orNull(row.account));
        other_->setValue(F("AMT"), foreign ? row.amt.toVariant() : QVariant());
        other_->setValue(F("AMTN"), row.amtn.toVariant());
        other_->post();
    }
    guard_ = false;
    rowsChanged = true;
    editHead();
    recalcTotals();
    return true;
}

Decimal SlipBill::otherTotalOfLine(bool foreign) {
    Decimal t;
    for (const OtherRow& r : otherRowsOfLine()) t += foreign ? r.amt : r.amtn;
    return t;
}

// ---------------------------------------------------------------- save

[[noreturn]] void SlipBill::refuse(int tag, const QString& field, const QString& text) {
    // Tag and field are noted before the message, for whoever looks at the result afterwards. The
    // tag is also the number of the text in the set QENAB, unless a text is passed in. Abort
    // leaves by exception, so the code after a call may rely on the checked condition.
    lastTag_ = tag;
    lastTagField_ = field;
    MessageDlg(text.isEmpty() ? LoadFormResourceStr(ctx, F("QENAB"), tag) : text, MsgDlgType::Error, mbOK);
    if (onFocusField) onFocusField(field);
    Abort();
}

// At the start of a save or delete the slip's rows are locked and read again, in the one order
// of every bill: the stored head first (a second desk on this slip waits there), then the notes of
// the stored and the new lines on both sides, and the stored lines. The take-backs give back what
// is stored now, and what other bills took from the lines since the slip was shown stays taken.
void SlipBill::lockStoredSlip(bool saving) {
    // What an earlier save or delete found is dropped first; for a new slip everything stays
    // empty, and the later checks find nothing stored.
    stored_->setAllRows({});
    storedTakes_.clear();
    storedNotesMoved_.clear();
    storedAdvancesUsed_ = false;
    const Sql storedLines(QStringLiteral("SELECT ") + storedColumns() +
                              QStringLiteral(" FROM TF_QEN WHERE RP_ID = ? AND RP_NO = ? ORDER BY ITM"),
                          {side, keyText(loadedNo_)});
    if (!loadedNo_.isEmpty()) {
        const QVariantList h = Database::firstRow(
            ctx.orvData(), Sql(QStringLiteral("SELECT USR, CHK_MAN FROM MF_QEN WHERE RP_ID = ? AND RP_NO = ?") + posting::forUpdate(ctx),
                               {side, loadedNo_}));
        // No head row means that the slip was deleted since it was loaded. Going on would write it
        // anew under its old number.
        if (h.isEmpty()) throw DbError(QStringLiteral("The record of MF_QEN was changed or deleted by another user."));
        // Read again, because the take-backs run under the user who last saved the slip and not
        // under the one saving now.
        storedUsr_ = h.at(0).toString().trimmed();
        // Its lines and their notes as the slip's last save wrote them: no other slip save runs now.
        appendRows(ctx, *stored_, storedLines);
    }
    TakeSet set(ctx);
    addLineNotes(set, *stored_);
    // A save also locks the notes it is about to name. A delete needs just those of the stored
    // lines.
    if (saving) addLineNotes(set, *lines_);
    const DataSet& s = *stored_;
    for (int r = 0; r < s.recordCount(); ++r) set.addReceiptLine(side, loadedNo_, s.rowValue(r, s.fieldIndex(F("ITM"))).toInt());
    // Also runs for a new slip, so its notes are locked before checkNotes looks at who registered
    // them.
    set.lock();
    if (loadedNo_.isEmpty()) return;
    // Read again under the lock: a write-off or a receipt may have taken from a line meanwhile.
    stored_->setAllRows({});
    appendRows(ctx, *stored_, storedLines);
    // s refers to stored_ itself, so the loop sees the rows as read again under the lock.
    for (int r = 0; r < s.recordCount(); ++r) {
        const int itm = s.rowValue(r, s.fieldIndex(F("ITM"))).toInt();
        storedTakes_.insert(itm, set.receiptLine(side, loadedNo_, itm));
        // Lines are remembered by stored number, as keepStoredTakes later compares them with the
        // new lines in the same places.
        for (int n = 1; n <= 5; ++n) {
            const QString no = s.rowValue(r, s.fieldIndex(chkNo(n))).toString().trimmed();
            if (!no.isEmpty() && noteHasMoved(no)) storedNotesMoved_.insert(itm);
        }
    }
    storedAdvancesUsed_ = advancesUsed(loadedNo_);
}

// An advance of the slip that a receipt or payment uses (TF_QEN1 names the slip).
bool SlipBill::advancesUsed(const QString& rpNo) {
    return exists(ctx, Sql(QStringLiteral("SELECT 1 FROM TF_QEN1 WHERE RP_ID = ? AND IRP_NO = ?"), {side, rpNo}));
}

// Stored line `itm` is another bill's to take back: written off, or an advance in use.
bool SlipBill::lineTaken(int itm) const {
    // A number that is not among the stored lines belongs to a new line, which nobody can have
    // taken from yet.
    const auto t = storedTakes_.constFind(itm);
    if (t == storedTakes_.constEnd()) return false;
    return t->taken() || (storedAdvancesUsed_ && t->irpId == u"T");
}

void SlipBill::recordCheck() {
    SlipTable& l = *lines_;
    // The line still in edit has to be posted, or the checks would run on its earlier values.
    if (l.isEditing()) l.post();
    if (ctx.record.VoucherTemplateRequired == u"T")
        for (int r = 0; r < l.recordCount(); ++r)
            if (l.rowValue(r, l.fieldIndex(F("VOH_ID"))).toString().trimmed().isEmpty()) {
                l.setRecNo(r);
                refuse(19000, F("VOH_ID"), LoadFormResourceStr(ctx, F("COMMON"), 19000));
            }
    const QString rpNo = head_.asString(F("RP_NO")).trimmed();
    const QDate date = head_.asDateTime(F("RP_DD")).date();
    const QDate close = ctx.record.CloseDate;
    const QString dep = head_.asString(F("DEP")).trimmed(), sal = head_.asString(F("USR_NO")).trimmed();
    if (rpNo.isEmpty()) refuse(19001, F("RP_NO"));
    // The closing date itself counts as closed, so the first date allowed is the day after it.
    if (!date.isValid() || (close.isValid() && date <= close)) refuse(19002, F("RP_DD"));
    if (!dep.isEmpty() && dep != u"0000" && !exists(ctx, Sql(QStringLiteral("SELECT 1 FROM DEPT WHERE DEP = ?"), {dep})))
        refuse(19005, F("DEP"));
    if (!sal.isEmpty() && !exists(ctx, Sql(QStringLiteral("SELECT 1 FROM SALM WHERE SAL_NO = ?"), {sal})))
        refuse(19006, F("USR_NO"));
    // Just a number typed by hand is looked up. A proposed one is exchanged for a real one in
    // gridTableCheck, and a clash at the post is handled by onPostError. TF_QEN is searched too,
    // so a number that has lines but no head is also found.
    if (head_.state() == DataSetState::Insert) {
        head_.setValue(F("USR"), ctx.record.UserName);
        // A typed number that a slip, a receipt or a payment of the side already uses.
        if (rpNo != proposedNo_ &&
            (exists(ctx, Sql(QStringLiteral("SELECT 1 FROM MF_QEN WHERE RP_ID = ? AND RP_NO = ?"), {side, rpNo})) ||
             exists(ctx, Sql(QStringLiteral("SELECT 1 FROM TF_QEN WHERE RP_ID = ? AND RP_NO = ?"), {side, rpNo}))))
            refuse(10208, F("RP_NO"), LoadFormResourceStr(ctx, F("INVAD"), 10208));
    }
    // A slip that is saved again counts as not printed.
    head_.setValue(F("PRT_SW"), F("N"));
}

// Checks and completes the lines before the post, then takes the slip's number, sets the approval
// stamps and compares with the stored lines. A refusal leaves by exception with the record on the
// line at fault.
void SlipBill::gridTableCheck() {
    SlipTable& l = *lines_;
    if (l.recordCount() == 0) refuse(19016, F("CUS_NO"));
    const QDateTime date = head_.asDateTime(F("RP_DD"));
    const bool inserting = head_.state() == DataSetState::Insert;
    // Gathered before the loop, so that a line can be compared with later lines as well as earlier
    // ones.
    QStringList numbersOfLines;  // the five numbers of each line, ";"-joined
    for (int r = 0; r < l.recordCount(); ++r) {
        QStringList five;
        for (int n = 1; n <= 5; ++n) five << l.rowValue(r, l.fieldIndex(chkNo(n))).toString().trimmed();
        numbersOfLines << five.join(u';');
    }
    // The cash and bank accounts the lines' checks ask for, read at once.
    QStringList accounts;
    for (int r = 0; r < l.recordCount(); ++r)
        for (const auto& [amount, account] : {std::pair{"AMTN_BC", "CACC_NO"}, std::pair{"AMTN_BB", "BACC_NO"}})
            if (!Decimal::fromVariant(l.rowValue(r, l.fieldIndex(F(amount)))).isZero())
                accounts << l.rowValue(r, l.fieldIndex(F(account))).toString().trimmed();
    // Reads the accounts in one go, so that accountFits need not query line by line.
    ReadBankAccounts(ctx, accounts);
    for (l.first(); !l.eof(); l.next()) {
        l.edit();
        // An account without an amount is dropped before the checks, so a left-over code neither
        // stops the save nor gets a bank entry.
        if (l.asDecimal(F("AMTN_BC")).isZero()) l.setValue(F("CACC_NO"), QVariant());
        if (l.asDecimal(F("AMTN_BB")).isZero()) l.setValue(F("BACC_NO"), QVariant());
        const QString cus = l.asString(F("CUS_NO")).trimmed(), cur = l.asString(F("CUR_ID")).trimmed();
        const QString voh = l.asString(F("VOH_ID")).trimmed();
        // The party through the shared key-record cache (the balances' posting reads it there too).
        if (!sharedTables(ctx).table(F("CUST")).findKey({keyText(cus)})) refuse(19003, F("CUS_NO"));
        if (!cur.isEmpty() && !exists(ctx, Sql(QStringLiteral("SELECT 1 FROM CUR_ID WHERE CUR_ID = ?"), {cur})))
            refuse(19004, F("CUR_ID"));
        if (!voh.isEmpty() &&
            !exists(ctx, Sql(QStringLiteral("SELECT 1 FROM MF_VHID WHERE BIL_ID = ? AND VOH_ID = ?"), {series, voh})))
            refuse(19007, F("VOH_ID"));
        if (!l.asDecimal(F("AMTN_BC")).isZero() && !accountFits(l.asString(F("CACC_NO")).trimmed(), F("2"), cur))
            refuse(19008, F("CACC_NO"));
        if (!l.asDecimal(F("AMTN_BB")).isZero() && !accountFits(l.asString(F("BACC_NO")).trimmed(), F("1"), cur))
            refuse(19009, F("BACC_NO"));
        // The line's own numbers are taken out, or each of its notes would be found as a repeat of
        // itself.
        QStringList others = numbersOfLines;
        others.removeAt(l.recNo());
        checkNotes(others);
        // Date and department of the head are copied to the line, because the postings read them
        // there.
        l.setValue(F("RP_DD"), date);
        l.setValue(F("DEP"), head_.value(F("DEP")));
        l.setValue(F("ITM"), l.recNo() + 1);
        // Asked once for the slip, on the first line, and just for a stored slip; a new one cannot
        // have a voucher yet.
        if (l.recNo() == 0 && !inserting)
            CheckMergedVoucher(ctx, F("1"), l.asString(F("VOH_NO")).trimmed(), series, head_.asString(F("RP_NO")).trimmed(),
                               1);
        l.post();
    }
    // The number is taken after the line checks have passed, which keeps refused entries from
    // using numbers. A number typed by hand differs from the proposal and stays as it is.
    if (inserting && head_.asString(F("RP_NO")).trimmed() == proposedNo_) {
        head_.setValue(F("RP_NO"), TakeNextBillNo(ctx, series, 0, date.date()));
        proposedNo_.clear();
    }
    recalcTotals();
    // The sum counts, not the lines: 100 and -100 are refused together even though both lines have
    // amounts.
    if (head_.asDecimal(F("AMTN")).isZero()) refuse(19022, F("AMTN"));
    // Without an approval flow every line is approved by the saving user; under one none is.
    const bool flow = !GetApprovalFlow(ctx, kind, head_.asString(F("USR")).trimmed()).isEmpty();
    for (int r = 0; r < l.recordCount(); ++r) {
        l.setRowValue(r, F("CHK_MAN"), flow ? QVariant() : QVariant(ctx.record.UserName));
        l.setRowValue(r, F("CLS_DATE"), flow ? QVariant() : QVariant(date));
    }
    // The head must not carry a stamp from an earlier save into a new approval round.
    if (flow) {
        head_.setValue(F("CHK_MAN"), QVariant());
        head_.setValue(F("CLS_DATE"), QVariant());
    }
    // A new slip that no approval flow holds goes in approved: its head is written once.
    approvedOnPost_ = inserting && !flow && ApproveNewBillAtOnce(ctx, kind, atMidnight(date.date()), head_);
    // Has to follow the stamping above, because lineUnchanged compares whether a line is approved.
    keepStoredTakes();
    l.first();
}

// The write-off fields of every line are what is stored, never the screen's copy: a batch
// write-off or a receipt using an advance writes them, maybe after the slip was shown. A line
// another bill took keeps its place, party, currency, amounts and approval, a line a note of which
// moved on its place, party, currency and notes: a save that changes or removes it is refused.
void SlipBill::keepStoredTakes() {
    SlipTable& l = *lines_;
    const SlipTable& s = *stored_;
    QHash<int, int> storedRow;  // by ITM
    for (int r = 0; r < s.recordCount(); ++r) {
        const int itm = s.rowValue(r, s.fieldIndex(F("ITM"))).toInt();
        storedRow.insert(itm, r);
        const bool taken = lineTaken(itm), moved = storedNotesMoved_.contains(itm);
        if (!taken && !moved) continue;
        const bool there = itm <= l.recordCount();
        // A taken line must agree in all that the take rests on, a line with a moved note just in
        // party, currency and notes. A line with both marks has to pass both tests.
        if (there && (!taken || lineUnchanged(itm - 1, r)) && (!moved || notesKept(itm - 1, r))) continue;
        if (there) l.setRecNo(itm - 1);
        refuse(19026, F("CUS_NO"), LoadFormResourceStr(ctx, F("QENAB"), 19026).arg(itm));
    }
    // Runs for all lines, taken or not. A line with a stored one in its place gets that one's
    // write-off fields; a line beyond them starts with CLS_ID F and nulls.
    for (int r = 0; r < l.recordCount(); ++r) {
        const auto it = storedRow.constFind(r + 1);
        for (const char* f : kTakeFields)
            l.setRowValue(r, F(f), it != storedRow.constEnd() ? s.rowValue(*it, s.fieldIndex(F(f)))
                                   : qstrcmp(f, "CLS_ID") == 0 ? QVariant(F("F"))
                                                               : QVariant());
    }
}

// Line `row` as the save writes it has stored line `storedRow`'s party, currency and notes with
// their amounts: a note of it that moved on stands for that party and amount elsewhere.
bool SlipBill::notesKept(int row, int storedRow) {
    const SlipTable& l = *lines_;
    const SlipTable& s = *stored_;
    QStringList fields{F("CUS_NO"), F("CUR_ID")};
    for (int n = 1; n <= 5; ++n) fields << chkNo(n);
    for (const QString& f : fields)
        if (l.rowValue(row, l.fieldIndex(f)).toString().trimmed() != s.rowValue(storedRow, s.fieldIndex(f)).toString().trimmed())
            return false;
    // Amounts are compared as decimals, so an empty amount equals a zero, and 100 equals 100.00.
    for (int n = 1; n <= 5; ++n)
        for (const QString& f : {N("AMTN_CHK", n), N("AMT_CHK", n)})
            if (Decimal::fromVariant(l.rowValue(row, l.fieldIndex(f))) != Decimal::fromVariant(s.rowValue(storedRow, s.fieldIndex(f))))
                return false;
    return true;
}

// Line `row` as the save writes it is stored line `storedRow` in all that a take depends on.
bool SlipBill::lineUnchanged(int row, int storedRow) {
    const SlipTable& l = *lines_;
    const SlipTable& s = *stored_;
    const auto now = [&](const char* f) { return l.rowValue(row, l.fieldIndex(F(f))); };
    const auto was = [&](const char* f) { return s.rowValue(storedRow, s.fieldIndex(F(f))); };
    for (const char* f : {"CUS_NO", "CUR_ID", "IRP_ID"})
        if (now(f).toString().trimmed() != was(f).toString().trimmed()) return false;
    for (const char* f : kTakenAmounts)
        if (Decimal::fromVariant(now(f)) != Decimal::fromVariant(was(f))) return false;
    // Just being approved or not is compared. A new approver's name alone does not count as a
    // change.
    if (now("CHK_MAN").toString().trimmed().isEmpty() != was("CHK_MAN").toString().trimmed().isEmpty()) return false;
    // The other-account rows: in the line's currency (the rate is the stored one).
    const QString amount = now("CUR_ID").toString().trimmed().isEmpty() ? F("AMTN") : F("AMT");
    const int itm = row + 1;
    Decimal other;
    for (int r = 0; r < other_->recordCount(); ++r)
        if (other_->rowValue(r, other_->fieldIndex(F("ITM"))).toInt() == itm)
            other += Decimal::fromVariant(other_->rowValue(r, other_->fieldIndex(amount)));
    // TF_QEN3 still holds the rows of the last save, as they are replaced after the post. The new
    // rows are added up and the stored ones subtracted, so 60 and 40 against a stored 100 leaves
    // zero and counts as unchanged. Accounts are not compared.
    auto q = posting::select(ctx, Sql(QStringLiteral("SELECT %1 FROM TF_QEN3 WHERE RP_ID = ? AND RP_NO = ? AND ITM = ?").arg(amount),
                                      {side, loadedNo_, itm}));
    for (q->first(); !q->eof(); q->next()) other -= q->asDecimal(amount);
    return other.isZero();
}

// The five note places of the current line.
void SlipBill::checkNotes(const QStringList& otherLines) {
    // Works on the line gridTableCheck has in edit: empties places without a number, then checks
    // the filled ones. otherLines holds one joined string per other line.
    SlipTable& l = *lines_;
    const QString rpNo = head_.asString(F("RP_NO")).trimmed();
    for (int n = 1; n <= 5; ++n) {
        const QString no = l.asString(chkNo(n)).trimmed();
        // Without a number, amounts or dates left in the place must not enter the totals or the
        // stored line.
        if (no.isEmpty()) {
            l.setValue(N("CASH_ID", n), F("F"));
            l.setValue(N("CHK_KND", n), F("1"));
            for (const QString& f : {N("AMTN_CHK", n), N("AMT_CHK", n), N("CAS_NO", n), N("BACC_NO", n), N("END_DD", n)})
                if (!l.fieldByName(f).isNull()) l.setValue(f, QVariant());
            continue;
        }
        const bool cash = l.asString(N("CASH_ID", n)).trimmed() == u"T";
        const bool hasCashAccount = !l.asString(N("CAS_NO", n)).trimmed().isEmpty();
        if (l.asDecimal(N("AMTN_CHK", n)).isZero()) refuse(19011, N("AMTN_CHK", n));
        if (l.asString(N("BACC_NO", n)).trimmed().isEmpty()) refuse(19012, N("BACC_NO", n));
        // A note that is not cash, or a cash note with a cash account, needs a due date. A cash
        // account left on a note that is not cash is removed, and a cash note without one is
        // refused below.
        if (!cash || hasCashAccount) {
            if (!l.asDateTime(N("END_DD", n)).date().isValid()) refuse(19013, N("END_DD", n));
            if (!cash && hasCashAccount) l.setValue(N("CAS_NO", n), QVariant());
        }
        if (cash && !hasCashAccount) refuse(19018, N("CAS_NO", n));
        // The joined numbers are split again so that whole numbers are compared; a search in the
        // string would also find 12 inside 123.
        for (const QString& line : otherLines)
            if (line.split(u';').contains(no))
                refuse(19017, chkNo(n), LoadFormResourceStr(ctx, F("QENAB"), 19017).arg(no));
    }
    // A note of this side that another bill registered (another kind, or another number); the notes
    // are locked since the save began.
    for (int n = 1; n <= 5; ++n) {
        const QString no = l.asString(chkNo(n)).trimmed();
        if (no.isEmpty()) continue;
        const QVariantList note = Database::firstRow(
            ctx.orvData(), Sql(QStringLiteral("SELECT BIL_ID, RPC_NO FROM MF_CHK WHERE CHK_ID = ? AND CHK_NO = ?"),
                               {noteSide, no}));
        // A number not yet in the note table is free to be registered by this slip.
        if (note.isEmpty()) continue;
        const QString bilId = note.at(0).toString().trimmed(), rpcNo = note.at(1).toString().trimmed();
        // A new slip has no loaded number, so a note already registered on its side is refused
        // whatever slip registered it.
        const bool ours = bilId == kind && !loadedNo_.isEmpty() && rpcNo == loadedNo_;
        if (!ours) refuse(19015, chkNo(n), LoadFormResourceStr(ctx, F("QENAB"), 19015).arg(no));
    }
}

// After the head's post, under the final number: the lines, then the other-account rows.
void SlipBill::writeLinesAndRows() {
    const QString rpNo = head_.asString(F("RP_NO")).trimmed();
    const Engine engine = ctx.dialect().engine();
    SlipTable& l = *lines_;
    // The head may have taken another number during its post, so the lines get number, side and
    // position here once more.
    for (int r = 0; r < l.recordCount(); ++r) {
        l.setRowValue(r, F("RP_NO"), rpNo);
        l.setRowValue(r, F("RP_ID"), side);
        l.setRowValue(r, F("ITM"), r + 1);
    }
    // The lines of a stored slip are deleted and written again in full. Their postings wait until
    // dataFlush, because the old ones must be taken back first.
    if (!loadedNo_.isEmpty()) {
        Database::exec(ctx.orvData(), Sql(QStringLiteral("DELETE FROM TF_QEN WHERE RP_ID = ? AND RP_NO = ?"), {side, loadedNo_}));
    } else {
        // A new slip: its notes and bank documents first, so that the lines go in with their numbers.
        keptNotes_.clear();
        registerLineNotes(l);
        // Passing false leaves out the UPDATE of TF_QEN: the lines are not in the table yet, and
        // the INSERT below carries the document numbers.
        postLineBankEntries(l, false);
    }
    // The lines a few hundred to a statement (one round trip for a slip's lines).
    QString row = QStringLiteral("(");
    // Builds one bracket of placeholders for a line, with one question mark per stored column.
    for (size_t i = 0; i < std::size(kStored); ++i) row += i ? QStringLiteral(", ?") : QStringLiteral("?");
    row += u')';
    constexpr int kRowsPerStatement = 100;
    // With 250 lines, three statements insert 100, 100 and 50. The limit also bounds the bound
    // values of a statement, which are the stored columns times its lines.
    for (int from = 0; from < l.recordCount(); from += kRowsPerStatement) {
        Sql sql(QStringLiteral("INSERT INTO TF_QEN (") + storedColumns() + QStringLiteral(") VALUES "));
        for (int r = from; r < std::min(l.recordCount(), from + kRowsPerStatement); ++r) {
            sql.text += (r > from ? QStringLiteral(", ") : QString()) + row;
            for (const char* c : kStored) sql.bind(Database::bindable(l.rowValue(r, l.fieldIndex(F(c))), engine, F(c)));
        }
        Database::exec(ctx.orvData(), sql);
    }
    // Untouched rows of a slip with the same number can stay in the table. For a new slip
    // loadedNo_ is empty and differs from rpNo, so its rows are written.
    if (!rowsChanged && loadedNo_ == rpNo) return;
    // A new slip has no rows yet.
    if (!loadedNo_.isEmpty())
        Database::exec(ctx.orvData(), Sql(QStringLiteral("DELETE FROM TF_QEN3 WHERE RP_ID = ? AND RP_NO = ?"), {side, loadedNo_}));
    QHash<int, int> counters;
    DataSet& o = *other_;
    for (int r = 0; r < o.recordCount(); ++r) {
        const int itm = o.rowValue(r, o.fieldIndex(F("ITM"))).toInt();
        if (itm < 1 || itm > l.recordCount()) continue;  // rows of no line are not written
        const bool foreign = !l.rowValue(itm - 1, l.fieldIndex(F("CUR_ID"))).toString().trimmed().isEmpty();
        const Decimal amt = Decimal::fromVariant(o.rowValue(r, o.fieldIndex(F("AMT"))));
        // The local amount of a foreign line is worked out again at the rate being saved, so the
        // stored pair agrees.
        const Decimal amtn = foreign ? (amt * rateOf(l, itm - 1)).round(ctx.record.AmtPoint)
                                     : Decimal::fromVariant(o.rowValue(r, o.fieldIndex(F("AMTN"))));
        Database::exec(ctx.orvData(),
                       Sql(QStringLiteral("INSERT INTO TF_QEN3 (RP_ID, RP_NO, ITM, ITM2, ACC_NO, AMT, AMTN) VALUES "
                                          "(?, ?, ?, ?, ?, ?, ?)"),
                           {side, rpNo, itm, ++counters[itm], keyText(o.rowValue(r, o.fieldIndex(F("ACC_NO"))).toString()),
                            Database::bindable(foreign ? amt.toVariant() : QVariant(), engine, F("AMT")),
                            Database::bindable(amtn.toVariant(), engine, F("AMTN"))}));
    }
}

// Makes the postings after head, lines and rows are written. The order is fixed: approval first,
// then the old notes, bank entries and balances back, then the new ones, and the vouchers last,
// since they are made from the stored lines.
void SlipBill::dataFlush() {
    const QString rpNo = head_.asString(F("RP_NO")).trimmed();
    const QDate date = head_.asDateTime(F("RP_DD")).date();
    const QString usr = head_.asString(F("USR")).trimmed();
    // A slip stamped on its insert needs no approval record.
    if (!approvedOnPost_) RegisterForApproval(ctx, kind, rpNo, 0, atMidnight(date), head_);
    if (head_.isEditing()) head_.post();
    SlipTable& l = *lines_;
    // The stored lines out, the new ones in.
    keptNotes_.clear();
    if (!loadedNo_.isEmpty()) {
        // Has to run before registerLineNotes. It fills keptNotes_ with the notes that moved on,
        // which the registration then passes over.
        unregisterLineNotes(*stored_, &l);
        deleteLineBankEntries(*stored_);
        if (side == u"1") postNoteBalances(F("-"), *stored_);
    }
    // Notes and bank entries of a new slip were already made in writeLinesAndRows. Here the lines
    // are in the table, so true lets the new document numbers be written to them.
    if (!loadedNo_.isEmpty()) {
        registerLineNotes(l);
        postLineBankEntries(l, true);
    }
    // Just side 1 carries note totals in the balances; the take-back above has the same condition,
    // so the two stay in step.
    if (side == u"1") postNoteBalances(F("+"), l);
    // The vouchers, from the lines as stored; a line gone takes its voucher with it.
    QSet<QString> kept;
    if (IsAutoVoucher(ctx, series, usr)) {
        for (int r = 0; r < l.recordCount(); ++r) {
            const auto v = [&](const char* f) { return l.rowValue(r, l.fieldIndex(F(f))); };
            const QString old = v("VOH_NO").toString().trimmed();
            QString made;
            GenerateBillVoucher(ctx, v("VOH_ID").toString().trimmed(), old, series, rpNo, v("RP_DD").toDateTime().date(),
                                r + 1, made);
            // The voucher number is read back from the line and not taken from made, so the memory
            // line shows what the table holds.
            const QString stored =
                Database::scalar(ctx.orvData(), Sql(QStringLiteral("SELECT VOH_NO FROM TF_QEN WHERE RP_ID = ? AND RP_NO = ? "
                                                                   "AND ITM = ?"),
                                                    {side, rpNo, r + 1}))
                    .toString()
                    .trimmed();
            l.setRowValue(r, F("VOH_NO"), orNull(stored));
            kept << stored;
        }
    } else {
        // Without automatic vouchers the lines keep the numbers they have, and those vouchers must
        // not be deleted below.
        for (int r = 0; r < l.recordCount(); ++r) kept << l.rowValue(r, l.fieldIndex(F("VOH_NO"))).toString().trimmed();
    }
    // A stored voucher that no line names any more is deleted, whether its line was removed or got
    // another voucher.
    for (int r = 0; r < stored_->recordCount(); ++r) {
        const QString old = stored_->rowValue(r, stored_->fieldIndex(F("VOH_NO"))).toString().trimmed();
        if (!old.isEmpty() && !kept.contains(old)) DeleteBillVoucher(ctx, old);
    }
}

// The save is through, so the snapshots are dropped. The slip is then shown from memory when
// keepSaved can do it, otherwise loaded again.
void SlipBill::saved() {
    saveStart_ = {};
    linesAtStart_.clear();
    otherAtStart_.clear();
    const QString rpNo = head_.asString(F("RP_NO")).trimmed();
    if (!keepSaved(rpNo)) showSlip(rpNo);
}

// A new slip approved on its insert, of lines without notes, other-account rows or vouchers: the
// head and the lines hold what the save wrote and are kept as a fresh load shows them, not read
// back. False for any other save (shown by a fresh load).
bool SlipBill::keepSaved(const QString& rpNo) {
    // Each condition rules out something a load would add or change: an approval record, an
    // earlier stored state, other-account rows, or a head not resting on the saved record.
    if (!approvedOnPost_ || !loadedNo_.isEmpty() || other_->recordCount() > 0 || head_.isEditing() || head_.recordCount() != 1 ||
        head_.asString(F("RP_NO")).trimmed() != rpNo)
        return false;
    SlipTable& l = *lines_;
    for (int r = 0; r < l.recordCount(); ++r) {
        if (!l.rowValue(r, l.fieldIndex(F("VOH_NO"))).toString().trimmed().isEmpty()) return false;
        for (int n = 1; n <= 5; ++n)
            if (!l.rowValue(r, l.fieldIndex(chkNo(n))).toString().trimmed().isEmpty()) return false;
    }
    // Set without a refresh, so a later refresh of the head finds this slip and not the empty
    // filter newSlip left.
    head_.filter = Sql(QStringLiteral("RP_ID = ? AND RP_NO = ? AND ISMULTCUS = 'T'"), {side, keyText(rpNo)});
    {
        // The lines as a load reads them: their stored columns, the note places of no note.
        loading_ = true;
        struct Done {
            bool& f;
            ~Done() { f = false; }
        } done{loading_};
        // Window fields are blanked by their persistent mark, then the note places get the
        // defaults that loadNoteStates gives to an empty place.
        QVector<QVariantList> rows = l.allRows();
        for (QVariantList& row : rows)
            for (int c = 0; c < l.fieldDefs().size() && c < row.size(); ++c)
                if (!l.fieldDefs()[c].persistent) row[c] = QVariant();
        l.setAllRows(rows);
        for (int r = 0; r < l.recordCount(); ++r)
            for (int n = 1; n <= 5; ++n) {
                l.setRowValue(r, N("CASH_ID", n), F("F"));
                l.setRowValue(r, N("CHK_KND", n), F("1"));
            }
        l.first();
    }
    // From here on the slip counts as stored, and the next save takes the path of a changed slip.
    loadedNo_ = rpNo;
    storedUsr_ = head_.asString(F("USR")).trimmed();
    proposedNo_.clear();
    // A new slip approved on its insert has no approval record.
    afterShown(/*noApprovalRecord=*/true);
    return true;
}

// ---------------------------------------------------------------- postings of lines

void SlipBill::registerLineNotes(DataSet& l) {
    // Registers the notes of the lines under the slip's final number. keptNotes_ must be up to
    // date: cleared for a new slip, filled by unregisterLineNotes for a stored one.
    const QString rpNo = head_.asString(F("RP_NO")).trimmed();
    for (int r = 0; r < l.recordCount(); ++r) {
        const auto v = [&](const QString& f) { return l.rowValue(r, l.fieldIndex(f)); };
        const auto t = [&](const QString& f) { return v(f).toString().trimmed(); };
        for (int n = 1; n <= 5; ++n) {
            const QString no = t(chkNo(n));
            // A note that moved on stays as it stands (as the save found it, not as the window showed it).
            if (no.isEmpty() || keptNotes_.contains(no)) continue;
            TParaRec rec;
            rec.CHK_ID = noteSide;
            rec.CHK_NO = no;
            rec.TRS_DD = v(F("RP_DD")).toDateTime().date();
            rec.BIL_NO = rpNo;
            rec.DEP = t(F("DEP"));
            rec.CUS_NO = t(F("CUS_NO"));
            rec.BANK_ACC = t(N("BACC_NO", n));
            rec.END_DD = v(N("END_DD", n)).toDateTime().date();
            const Decimal rate = Decimal::fromVariant(v(F("EXC_RTO")));
            Decimal amt = Decimal::fromVariant(v(N("AMT_CHK", n)));
            // When just the local amount was entered, the foreign one is worked back from the
            // rate: 3150 at 31.5 gives 100. The eight decimals keep the loss small when the
            // division does not come out even.
            if (amt.isZero() && !rate.isZero()) amt = (Decimal::fromVariant(v(N("AMTN_CHK", n))) / rate).round(8);
            rec.AMT = amt;
            rec.CUR_ID = t(F("CUR_ID"));
            rec.EXC_RTO = rate;
            rec.CASH_ID = t(N("CASH_ID", n)) == u"T" ? F("T") : F("F");
            bool isNumber = false;
            const int knd = t(N("CHK_KND", n)).toInt(&isNumber);
            // Back from the window's count to the table's, so 1 is stored as 0; text that is not a
            // number is stored as 0 too.
            rec.CHK_KND = isNumber ? QString::number(knd - 1) : F("0");
            rec.CASH_BACC_NO = t(N("CAS_NO", n));
            rec.BIL_ID = kind;
            rec.FLOW_BIL_ID = kind;
            rec.SAL_NO = head_.asString(F("USR_NO")).trimmed();
            rec.USR = head_.asString(F("USR")).trimmed();
            RegisterNote(ctx, rec);
        }
    }
}

// Takes the notes of the stored lines out of the note table. saved holds the lines about to be
// written, and is null on a delete, when no note is to stay.
void SlipBill::unregisterLineNotes(DataSet& l, const DataSet* saved) {
    QSet<QString> named;  // the notes the save writes again
    if (saved)
        for (int r = 0; r < saved->recordCount(); ++r)
            for (int n = 1; n <= 5; ++n) named.insert(saved->rowValue(r, saved->fieldIndex(chkNo(n))).toString().trimmed());
    for (int r = 0; r < l.recordCount(); ++r)
        for (int n = 1; n <= 5; ++n) {
            const QString no = l.rowValue(r, l.fieldIndex(chkNo(n))).toString().trimmed();
            if (no.isEmpty()) continue;
            // A note of this slip that moved on and that the save names again stays as it stands.
            if (named.contains(no) && noteHasMoved(no)) {
                // Remembered so that registerLineNotes leaves this note alone.
                keptNotes_.insert(no);
                continue;
            }
            // Only what this slip registered: the note of another bill stays.
            if (UnregisterNote(ctx, noteSide, no, kind, storedUsr_, loadedNo_) != 0 || named.contains(no)) continue;
            // A note of this slip that moved on meanwhile stays the slip's: the slip keeps naming it.
            if (!exists(ctx, Sql(QStringLiteral("SELECT 1 FROM MF_CHK WHERE CHK_ID = ? AND CHK_NO = ? AND RPC_NO = ?"),
                                 {noteSide, no, loadedNo_})))
                continue;
            refuse(12002, chkNo(n), LoadFormResourceStr(ctx, F("QENCHECK"), 12002));
        }
}

// Makes one bank book entry for the cash account and one for the bank account of a line, and keeps
// their document numbers in BC_NO and BB_NO. Those numbers are what deleteLineBankEntries needs to
// take the entries back.
void SlipBill::postLineBankEntries(DataSet& l, bool linesWritten) {
    const QString rpNo = head_.asString(F("RP_NO")).trimmed();
    for (int r = 0; r < l.recordCount(); ++r) {
        const auto v = [&](const char* f) { return l.rowValue(r, l.fieldIndex(F(f))); };
        const auto t = [&](const char* f) { return v(f).toString().trimmed(); };
        TParaRec2 rec;
        rec.BB_DD = v("RP_DD").toDateTime().date();
        rec.BIL_ID = kind;
        rec.BIL_NO = rpNo;
        rec.PAY_MAN = head_.asString(F("USR_NO")).trimmed();
        rec.DEP = t("DEP");
        rec.CUS_NO = t("CUS_NO");
        rec.CUR_ID = t("CUR_ID");
        const Decimal rate = Decimal::fromVariant(v("EXC_RTO"));
        rec.EXC_RTO = rate;
        // Payments are booked as a minus, receipts as a plus.
        rec.ADD_ID = side == u"2" ? F("-") : F("+");
        rec.REM = t("REM");
        rec.FLOW_BIL_ID = kind;
        rec.USR = head_.asString(F("USR")).trimmed();
        // Without an account no entry is made and the empty result ends up as null in the line.
        // gridTableCheck has already cleared accounts without an amount.
        const auto post = [&](const char* acc, const char* suffix) {
            QString result;
            if (t(acc).isEmpty()) return result;
            rec.BACC_NO = t(acc);
            rec.AMTN = Decimal::fromVariant(v(qPrintable(QStringLiteral("AMTN_") + F(suffix))));
            Decimal amt = Decimal::fromVariant(v(qPrintable(QStringLiteral("AMT_") + F(suffix))));
            // As with the notes, a missing foreign amount is worked back from the local one at the
            // rate.
            if (amt.isZero() && !rate.isZero()) amt = (rec.AMTN / rate).round(8);
            rec.AMT = amt;
            PostBankBookEntry(ctx, rec, result);
            return result;
        };
        const QString bc = post("CACC_NO", "BC"), bb = post("BACC_NO", "BB");
        l.disableControls();
        // The cast relies on l being a SlipTable, so this function must not be called with another
        // kind of DataSet.
        static_cast<SlipTable&>(l).setRowValue(r, F("BC_NO"), orNull(bc));
        static_cast<SlipTable&>(l).setRowValue(r, F("BB_NO"), orNull(bb));
        l.enableControls();
        if (linesWritten)
            Database::exec(ctx.orvData(), Sql(QStringLiteral("UPDATE TF_QEN SET BC_NO = ?, BB_NO = ? WHERE RP_ID = ? AND "
                                                             "RP_NO = ? AND ITM = ?"),
                                              {orNull(bc), orNull(bb), side, rpNo, r + 1}));
    }
}

// Takes back the entries named by the stored lines, under the user who last saved the slip. Lines
// without a document number have nothing to take back.
void SlipBill::deleteLineBankEntries(DataSet& l) {
    for (int r = 0; r < l.recordCount(); ++r)
        for (const char* f : {"BC_NO", "BB_NO"}) {
            const QString no = l.rowValue(r, l.fieldIndex(F(f))).toString().trimmed();
            if (no.isEmpty()) continue;
            TParaRec2 rec;
            rec.BB_NO = no;
            rec.Action = 1;
            rec.BIL_ID = kind;
            rec.FLOW_BIL_ID = kind;
            rec.USR = storedUsr_;
            QString result;
            PostBankBookEntry(ctx, rec, result);
        }
}

// Receipt slip: the notes total of each line in the customer's month, as the line's approval
// stamp says (the stored stamp for a take-back).
void SlipBill::postNoteBalances(const QString& sign, DataSet& l) {
    // A take-back runs under the user of the stored slip and a new posting under the user in the
    // head, each matching the lines passed in.
    const QString usr = sign == u"-" ? storedUsr_ : head_.asString(F("USR")).trimmed();
    for (int r = 0; r < l.recordCount(); ++r) {
        const auto v = [&](const QString& f) { return l.rowValue(r, l.fieldIndex(f)); };
        Decimal notes;
        // Just the notes count here, in local money; a line without notes posts nothing.
        for (int n = 1; n <= 5; ++n) notes += Decimal::fromVariant(v(N("AMTN_CHK", n)));
        if (notes.isZero()) continue;
        const bool posted = !v(F("CHK_MAN")).toString().trimmed().isEmpty();
        UpdateArpBalance(ctx, sign, kind, F("1"), v(F("CUS_NO")).toString().trimmed(), v(F("RP_DD")).toDateTime().date(),
                         Decimal(), notes, Decimal(), usr, v(F("IDX_NO")).toString().trimmed(), posted);
    }
}

// ---------------------------------------------------------------- delete

void SlipBill::deleteGuard() {
    // The state the window shows is tested first; the loop below repeats the test on the rows read
    // under the lock.
    if (writeOffState_ != 1) refuse(19025, F("CLS_ID"));
    SlipTable& s = *stored_;
    for (int r = 0; r < s.recordCount(); ++r) {
        // Also written off since the slip was shown: the stored lines are read under the lock.
        if (storedTakes_.value(s.rowValue(r, s.fieldIndex(F("ITM"))).toInt()).taken()) refuse(19025, F("CLS_ID"));
        // A note that another step has already used cannot be taken back with the slip.
        for (int n = 1; n <= 5; ++n) {
            const QString no = s.rowValue(r, s.fieldIndex(chkNo(n))).toString().trimmed();
            if (!no.isEmpty() && NoteMovedOn(ctx, noteSide, no))
                refuse(19021, chkNo(n), LoadFormResourceStr(ctx, F("QENAB"), 19021).arg(no));
        }
    }
    // An advance of the slip that a receipt or payment has used stays with its slip.
    if (storedAdvancesUsed_) refuse(10654, F("IRP_ID"), LoadFormResourceStr(ctx, F("QENAA"), 10654).arg(loadedNo_));
    // One question covers the slip: after the first voucher that needs it, the clerk is not asked
    // again. An answer other than yes ends the delete.
    bool asked = false;
    for (int r = 0; r < s.recordCount(); ++r) {
        const QString voh = s.rowValue(r, s.fieldIndex(F("VOH_NO"))).toString().trimmed();
        if (!asked && !voh.isEmpty() && !IsVoucherChecked(ctx, voh, ctx.record.UserName)) {
            asked = true;
            if (MessageDlg(LoadFormResourceStr(ctx, F("COMMON"), 19044), MsgDlgType::Confirmation, mbYes | mbNo) != mrYes)
                Abort();
        }
        // Asked for the first line alone, as in the save.
        if (r == 0) CheckMergedVoucher(ctx, F("2"), voh, series, loadedNo_, 1);
    }
}

// Undoes all that the slip has posted and then removes its rows and lines. It works from stored_,
// read under the lock, and not from the screen, so that exactly the saved postings are taken back.
void SlipBill::tableDelete() {
    SlipTable& s = *stored_;
    for (int r = 0; r < s.recordCount(); ++r) {
        const QString voh = s.rowValue(r, s.fieldIndex(F("VOH_NO"))).toString().trimmed();
        // Unlike the check in deleteGuard, this runs for each line with its own number, before
        // that line's voucher is deleted.
        CheckMergedVoucher(ctx, F("0"), voh, series, loadedNo_, r + 1);
        if (!voh.isEmpty()) DeleteBillVoucher(ctx, voh);
    }
    RecycleBillNo(ctx, loadedNo_);
    // With no lines to be written again, every note is taken back; one that still stands under
    // this slip ends the delete with a refusal.
    unregisterLineNotes(s, nullptr);
    deleteLineBankEntries(s);
    DeleteApprovalRecord(ctx, kind, loadedNo_, 0);
    // The sign turns the posting round, and the stored approval stamps decide how it is taken
    // back.
    if (side == u"1") postNoteBalances(F("-"), s);
    Database::exec(ctx.orvData(), Sql(QStringLiteral("DELETE FROM TF_QEN3 WHERE RP_ID = ? AND RP_NO = ?"), {side, loadedNo_}));
    Database::exec(ctx.orvData(), Sql(QStringLiteral("DELETE FROM TF_QEN WHERE RP_ID = ? AND RP_NO = ?"), {side, loadedNo_}));
}

void SlipBill::deleted() {
    const QString gone = loadedNo_;
    // Cleared at once, because a cancel with the number still set would try to load the deleted
    // slip.
    loadedNo_.clear();
    head_.filter = Sql(QStringLiteral("RP_ID = ? AND RP_NO = ? AND ISMULTCUS = 'T'"), {side, gone});
    // Shows the next slip, else the one before, and starts a new slip when neither exists.
    if (!move(MHBKey::Next) && !move(MHBKey::Prior)) newSlip();
}

}  // namespace qen
