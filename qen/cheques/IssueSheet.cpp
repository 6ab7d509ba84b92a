/*
 * Runs an entry sheet with one head record and a grid of lines, each line carrying a note number,
 * for the kinds described by an IssueSheetKind. newSheet and showSheet fill the head and lines;
 * field exits and line commands then change them and put the head into edit. Save and delete run
 * through hooks hung on the MHBKey: the click takes snapshots and locks, the checks refuse by
 * Abort, and later hooks write lines, voucher and notes. loadedNo_ is empty for a sheet not yet
 * stored, and proposedNo_ holds a number only shown, not yet taken. Derived kinds add fields,
 * checks and note postings through virtual methods.
 */
#include "cheques/IssueSheet.h"

#include "Database.h"
#include "Language.h"
#include "Prompt.h"
#include "common/Approval.h"
#include "common/BillChecks.h"
#include "common/BillNumbering.h"
#include "common/Formats.h"
#include "common/QueryUtils.h"
#include "common/Rights.h"
#include "notes/NoteCodes.h"
#include "posting/PostingRows.h"
#include "posting/VoucherEngine.h"
#include "Edition.h"

namespace qen {

namespace {
const QString F(const char* s) { return QLatin1String(s); }
QDateTime atMidnight(const QDate& d) { return QDateTime(d, QTime(0, 0)); }
// A null string is swapped for a non-null one, so the query is given text to compare with.
QVariant keyText(const QString& s) { return s.isNull() ? QVariant(QStringLiteral("")) : QVariant(s); }

FieldDef FieldOf(const QString& name, FieldType type) {
    FieldDef d;
    d.name = name;
    d.type = type;
    return d;
}

// The type is read off the field's name: ITM is an integer, a name ending in _DD a date-time, one
// starting with AMTN a decimal, and anything else text. A kind that lists a stored field of
// another type must be given a case here.
FieldType typeOf(const QString& f) {
    if (f == u"ITM") return FieldType::Integer;
    if (f.endsWith(u"_DD")) return FieldType::DateTime;
    if (f.startsWith(u"AMTN")) return FieldType::Decimal;
    return FieldType::String;
}

// A line's supplier, due date and number as one key.
QString groupKey(const IssueLines& l, int row) {
    // The key holds the supplier and the day, parted by a control character so the two cannot run
    // together. Time of day is dropped, so two entries of one day fall in one group. Lines of one
    // supplier without a valid date share a key too.
    return l.textOf(row, F("CUS_NO")) + u'\x1f' + l.rowValueOf(row, F("END_DD")).toDateTime().date().toString(Qt::ISODate);
}
}  // namespace

// ---------------------------------------------------------------- the memory table

int NumberIssueLines(IssueLines& l, int start, bool same) {
    // The start line keeps its number and only supplies it; numbering begins on the line after it
    // and passes over lines whose CHK_SW is not Y. With same set, a start line of supplier X
    // numbered n0 followed by approved lines X, Y, X, Y of one due date gives n0, n1, n0, n1,
    // where n1 is IncrementBillNo(n0), and returns 4.
    if (start < 0 || start >= l.recordCount()) return 0;
    if (l.isEditing()) l.post();
    QString last = l.textOf(start, F("CHK_NO"));
    QHash<QString, QString> given;
    // Seeding the map with the start line lets later lines of its supplier and due date share its
    // number.
    if (same) given.insert(groupKey(l, start), last);
    int numbered = 0;
    for (int r = start + 1; r < l.recordCount(); ++r) {
        if (l.textOf(r, F("CHK_SW")) != u"Y") continue;
        QString no;
        const QString k = groupKey(l, r);
        if (same && given.contains(k)) {
            // A reused number leaves last alone, so the next new group follows on from the highest
            // number given so far and no number is skipped.
            no = given.value(k);
        } else {
            // Once last is empty it stays empty, and the approved lines still to come have their
            // CHK_NO cleared. They count as numbered all the same.
            no = last.isEmpty() ? QString() : IncrementBillNo(last);
            last = no;
            if (same) given.insert(k, no);
        }
        l.setRowValue(r, F("CHK_NO"), no.isEmpty() ? QVariant() : QVariant(no));
        ++numbered;
    }
    return numbered;
}

// ---------------------------------------------------------------- set-up

IssueSheet::IssueSheet(CompanyContext& c, const IssueSheetKind& k, QObject* parent)
    : QObject(parent), ctx(c), kind(k) {
    head_.setObjectName(kind.headTable);
    head_.databaseName = ctx.orvDataName();
    head_.tableName = kind.headTable;
    head_.setKeyFields(kind.keyField);
    head_.filter = Sql(kind.keyField + QStringLiteral(" = ?"), {QStringLiteral("")});
    head_.open();
    lines_ = std::make_unique<IssueLines>();
    stored_ = std::make_unique<IssueLines>();
    QString spc;
    mayApprove_ = GetSpecialRight(ctx, QStringLiteral("QENCJ_CHK_SW"), spc) || spc.trimmed() == u"T";

    key.head = &head_;
    key.context = &ctx;
    key.programCode = kind.programCode;
    // The click comes before any change the save makes. Head, proposed number and lines are copied
    // here because the checks remove unfinished lines, restamp dates and may take a number, and a
    // rollback has to undo that on screen as well.
    key.onClick = [this](MHBKey&, int button) {
        lastTag_ = 0;
        lastTagField_.clear();
        if (button == MHBKey::Save) {
            saveStart_ = head_.snapshot();
            proposedAtStart_ = proposedNo_;
            if (lines_->isEditing()) lines_->post();
            linesAtStart_ = lines_->allRows();
        }
        // Locking comes before deleteGuard, so the voucher it asks the user about is read while
        // the head row is held.
        if (button == MHBKey::Save || button == MHBKey::Delete) lockStored(button == MHBKey::Save);
        if (button == MHBKey::Delete) deleteGuard();
    };
    key.recCheck = [this](MHBKey&) { recordCheck(); };
    key.gridTableCheck = [this](MHBKey&) { gridTableCheck(); };
    key.afterPost = [this](MHBKey&) { writeLines(); };
    key.gridDataFlush = [this](MHBKey&) { dataFlush(); };
    key.tableDelete = [this](MHBKey&) { tableDelete(); };
    key.afterRollback = [this](MHBKey&) {
        // Only a new sheet whose head has already left the Insert state needs rebuilding: the row
        // it now shows went with the rollback, and the next save must insert again instead of
        // updating.
        if (saveStart_.state == DataSetState::Insert && head_.state() != DataSetState::Insert) {
            if (head_.isEditing()) head_.cancel();
            head_.restore(saveStart_);
        }
        // gridTableCheck empties the proposed number once a real one is taken, so the value from
        // before the click is put back.
        proposedNo_ = proposedAtStart_;
        if (!linesAtStart_.isEmpty() || lines_->recordCount()) lines_->setAllRows(linesAtStart_);
    };
    // The saved sheet is read again from the database, which sets loadedNo_ and works out the
    // read-only state, note statuses and line locks afresh.
    connect(&key, &MHBKey::saved, this, [this] {
        saveStart_ = {};
        linesAtStart_.clear();
        showSheet(number());
    });
    connect(&key, &MHBKey::deleted, this, [this] {
        const QString gone = loadedNo_;
        loadedNo_.clear();
        head_.filter = Sql(kind.keyField + QStringLiteral(" = ?"), {gone});
        // After a delete a neighbouring sheet is shown, first looked for in the Next direction and
        // then in the Prior one. With neither, the user gets a new sheet.
        if (!move(MHBKey::Next) && !move(MHBKey::Prior)) newSheet();
    });
}

IssueSheet::~IssueSheet() = default;

QString IssueSheet::text(int n) const { return LoadFormResourceStr(ctx, kind.textSet, n); }
// A head with no record that is not being edited has no field to read, so the number is then a
// null string. Trimming lets padded column values compare equal to typed ones.
QString IssueSheet::number() const { return head_.isEmpty() && !head_.isEditing() ? QString() : head_.asString(kind.keyField).trimmed(); }
QDate IssueSheet::sheetDate() const {
    if (head_.isEmpty() && !head_.isEditing()) return {};
    return head_.asDateTime(kind.dateField).date();
}
bool IssueSheet::exists(const Sql& sql) { return !Database::firstRow(ctx.orvData(), sql).isEmpty(); }

// Two tables are laid out: lines_ for the grid and stored_ for the locked copy of what the
// database holds. stored_ takes its fields strictly in the order of kind.storedLineFields, because
// lockStored fills its rows by position.
void IssueSheet::defineLines() {
    IssueLines& l = *lines_;
    // The grid's headings, from the worksheet's texts.
    static const std::pair<const char*, int> kCaptions[] = {{"ITM", 13001},     {"CUS_NO", 13002}, {"CUS_SNM", 13004},
                                                           {"AMTN", 13003},    {"END_DD", 13009}, {"CHK_NO", 13010},
                                                           {"CHK_STS", 11015}, {"CHK_SW", 13011}, {"PRT_SW", 13012},
                                                           {"PT_NO", 13013},   {"ARP_NO", 13014}, {"REM", 12010}};
    const auto labelled = [&](FieldDef d) {
        for (const auto& [name, n] : kCaptions)
            if (d.name == QLatin1String(name)) d.displayLabel = LoadFormResourceStr(ctx, F("QENCJ"), n);
        if (d.type == FieldType::Decimal) d.displayFormat = NumberDisplayFormat(ctx.record.AmtPoint);
        return d;
    };
    for (const QString& f : kind.storedLineFields) {
        l.addField(labelled(FieldOf(f, typeOf(f))));
        stored_->addField(FieldOf(f, typeOf(f)));
    }
    const auto memory = [&](const QString& name, FieldType type) {
        FieldDef d = labelled(FieldOf(name, type));
        // Memory fields are for display and locking only. writeLines builds its INSERT from
        // kind.storedLineFields, so they do not reach the line table.
        d.persistent = false;
        l.addField(d);
    };
    memory(F("CUS_SNM"), FieldType::String);
    memory(F("CHK_STS"), FieldType::String);
    memory(F("CHG_FLAG"), FieldType::String);
    defineExtraFields(l);
    l.open();
    stored_->open();
}

void IssueSheet::setUpEvents() {
    head_.onNewRecord = [this](DataSet& h) {
        QDate date = QDate::currentDate();
        const QDate close = ctx.record.CloseDate;
        // A new sheet may not fall in a closed period, so its date moves to the day after the
        // close. With the books closed to 31 March and today 28 March, the date becomes 1 April.
        if (close.isValid() && date <= close) date = close.addDays(1);
        h.setValue(kind.dateField, atMidnight(date));
        h.setValue(F("END_DD"), atMidnight(QDate::currentDate()));
        newHeadDefaults(h);
    };
    // A new sheet whose number another desk took meanwhile takes the next one.
    head_.onPostError = [this](DataSet& d, const DbError& e, DataAction& action) {
        // Any other failure, or a duplicate while editing a stored sheet, is left to the normal
        // error handling.
        if (d.state() != DataSetState::Insert || !dynamic_cast<const DuplicateKeyError*>(&e)) return;
        const QString no = TakeNextBillNo(ctx, kind.series, 0, d.asDateTime(kind.dateField).date());
        // Retrying with an empty or unchanged number would meet the same error again, so the retry
        // is made only with a different one. writeLines reads the number after the post and so
        // follows the change.
        if (no.isEmpty() || no == d.asString(kind.keyField).trimmed()) return;
        d.setValue(kind.keyField, no);
        action = DataAction::Retry;
    };
    IssueLines& l = *lines_;
    l.onNewRecord = [this](DataSet& d) {
        if (!head_.isEmpty() || head_.isEditing()) d.setValue(F("END_DD"), head_.value(F("END_DD")));
    };
    // A read-only sheet, and a worksheet whose payments were generated, take no line and lose none.
    const auto noNewLines = [this](DataSet&) {
        // loading_ marks changes made by the code itself. gridTableCheck relies on it to remove
        // unfinished lines without being stopped here.
        if (loading_) return;
        if (readOnly_ || (head_.hasField(F("RP_FLAG")) && head_.asString(F("RP_FLAG")).trimmed() == u"T")) Abort();
    };
    l.beforeInsert = noNewLines;
    l.beforeDelete = noNewLines;
    l.afterEdit = [this](DataSet&) {
        if (!loading_) editHead();
    };
    l.afterDelete = [this](DataSet&) {
        if (loading_) return;
        editHead();
        if (onTotalsChanged) onTotalsChanged();
    };
    l.setFieldChange(F("AMTN"), [this](DataSet& d) {
        // The rounded amount is written back only when it differs, so a change event raised by
        // that write finds nothing more to round.
        if (loading_ || d.fieldByName(F("AMTN")).isNull()) return;
        const Decimal v = d.asDecimal(F("AMTN")), r = v.round(ctx.record.AmtPoint);
        if (r != v) d.setValue(F("AMTN"), r.toVariant());
        if (onTotalsChanged) onTotalsChanged();
    });
    // The short name follows the supplier code on each change. An unknown code is not refused
    // here; leaveSupplier and gridTableCheck do that.
    l.setFieldChange(F("CUS_NO"), [this](DataSet& d) {
        if (loading_) return;
        d.setValue(F("CUS_SNM"), Database::scalar(ctx.orvData(), Sql(QStringLiteral("SELECT SNM FROM CUST WHERE CUS_NO = ?"),
                                                                     {keyText(d.asString(F("CUS_NO")).trimmed())})));
    });
}

// A change to the lines alone must also make the head count as edited, so the line events and line
// commands call this. It does nothing when the head is empty or already in edit.
void IssueSheet::editHead() {
    if (!head_.isEditing() && !head_.isEmpty()) head_.edit();
}

// ---------------------------------------------------------------- moving between sheets

bool IssueSheet::newSheet() {
    // The fields are laid out at first use and not in the constructor, because defineLines calls
    // the virtual defineExtraFields, which would not reach the derived class while the base is
    // being built.
    if (lines_->fieldDefs().isEmpty()) {
        defineLines();
        setUpEvents();
    }
    if (head_.isEditing()) head_.cancel();
    head_.filter = Sql(kind.keyField + QStringLiteral(" = ?"), {QStringLiteral("")});
    head_.refresh();
    // An empty loadedNo_ marks the sheet as not stored: lockStored then reads no stored lines,
    // writeLines deletes none and cancelEdit opens a new sheet.
    loadedNo_.clear();
    loaded_.clear();
    storedUsr_.clear();
    readOnly_ = false;
    key.rightsMask.clear();
    lines_->setAllRows({});
    // The append runs onNewRecord, which sets the sheet date. The number must be proposed after
    // it, since PeekNextBillNo is given that date.
    head_.append();
    // The number is only looked at here. gridTableCheck takes one for good during the save, if the
    // user has not typed another.
    proposedNo_ = PeekNextBillNo(ctx, kind.series, 0, sheetDate());
    head_.setValue(kind.keyField, proposedNo_);
    afterShown();
    return true;
}

bool IssueSheet::showSheet(const QString& no) {
    if (lines_->fieldDefs().isEmpty()) {
        defineLines();
        setUpEvents();
    }
    if (head_.isEditing()) head_.cancel();
    head_.filter = Sql(kind.keyField + QStringLiteral(" = ?"), {keyText(no)});
    head_.refresh();
    if (head_.isEmpty()) return false;
    loadedNo_ = number();
    storedUsr_ = head_.asString(F("USR")).trimmed();
    proposedNo_.clear();
    const QDate close = ctx.record.CloseDate;
    // The close date itself counts as closed: with a close on 31 March, a sheet of that day is
    // read-only and one of 1 April can be edited, unless its approval is finished.
    readOnly_ = (close.isValid() && sheetDate() <= close) ||
                IsApprovalFinished(ctx, storedUsr_, head_.asString(F("CHK_MAN")).trimmed(), kind.series, 0, loadedNo_) == 1;
    key.rightsMask = readOnly_ ? QStringLiteral("YYNYNY") : QString();
    loadLines(loadedNo_);
    afterShown();
    return true;
}

void IssueSheet::loadLines(const QString& no) {
    IssueLines& l = *lines_;
    // While loading_ is set, the line events neither block the rows nor put the head into edit, so
    // merely showing a sheet does not count as a change.
    loading_ = true;
    QVector<QVariantList> rows;
    loaded_.clear();
    auto q = posting::select(ctx, Sql(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ? ORDER BY ITM")
                                          .arg(kind.storedLineFields.join(QStringLiteral(", ")), kind.lineTable, kind.keyField),
                                      {no}));
    for (q->first(); !q->eof(); q->next()) {
        QVariantList row, stored;
        // setAllRows takes values by position, so each row is built in the order of the grid's
        // fields. Memory fields are not in the query and get null until refreshLines fills them.
        for (int i = 0; i < l.fieldDefs().size(); ++i) {
            const int j = q->fieldIndex(l.fieldDefs().at(i).name);
            row << (j >= 0 ? q->value(j) : QVariant());
        }
        for (const QString& f : kind.storedLineFields) stored << q->value(q->fieldIndex(f));
        rows << row;
        loaded_ << stored;
    }
    l.setAllRows(rows);
    loading_ = false;
    refreshLines();
}

// Asked twice on purpose: refreshLines uses it to mark lines as locked on screen, and
// keepMovedLines asks again during the save, when the notes are locked and the answer can no
// longer go stale.
bool IssueSheet::noteMovedOn(const QString& chkNo) { return NoteMovedOn(ctx, QStringLiteral("1"), chkNo); }

void IssueSheet::refreshLines() {
    IssueLines& l = *lines_;
    if (l.isEditing()) l.post();
    // The flag is saved and put back rather than cleared, so a call from within another load does
    // not end that load's protection early.
    const bool was = loading_;
    loading_ = true;
    l.disableControls();
    for (int r = 0; r < l.recordCount(); ++r) {
        l.setRowValue(r, F("CUS_SNM"), Database::scalar(ctx.orvData(), Sql(QStringLiteral("SELECT SNM FROM CUST WHERE CUS_NO = ?"),
                                                                           {keyText(l.textOf(r, F("CUS_NO")))})));
        const QString no = l.textOf(r, F("CHK_NO"));
        QString status;
        if (!no.isEmpty()) {
            const QVariant sts = Database::scalar(
                ctx.orvData(), Sql(QStringLiteral("SELECT CHK_STS FROM MF_CHK WHERE CHK_ID = '1' AND CHK_NO = ?"), {no}));
            const QString s = sts.toString().trimmed();
            // Only these status codes are shown by name. For any other, or for a number not in the
            // register, CHK_STS stays empty.
            static const QStringList kNamed{F("D"), F("B"), F("7"), F("8"), F("5"), F("9"), F("4")};
            if (kNamed.contains(s)) status = NoteStatusName(ctx, QStringLiteral("1"), s);
        }
        l.setRowValue(r, F("CHK_STS"), status.isEmpty() ? QVariant() : QVariant(status));
        // CHG_FLAG is what lineLocked reads. It reflects the register at the time of this refresh,
        // not at the time of a later save.
        l.setRowValue(r, F("CHG_FLAG"), noteMovedOn(no) ? QVariant(F("T")) : QVariant());
        completeLine(r);
    }
    l.enableControls();
    l.relayout();
    loading_ = was;
    if (onTotalsChanged) onTotalsChanged();
}

void IssueSheet::afterShown() {
    if (onShown) onShown();
}

// The search starts from the number shown, which on a new sheet is the proposed one. When there is
// no neighbour, the current sheet stays as it is.
bool IssueSheet::move(int button) {
    const QString no = NeighbourBillNo(ctx, Sql(QStringLiteral("SELECT %1 FROM %2 WHERE 1 = 1").arg(kind.keyField, kind.headTable)),
                                       kind.keyField, number(), button);
    return !no.isEmpty() && showSheet(no);
}

// Changes are dropped by reading the sheet again, not by undoing them field by field.
bool IssueSheet::cancelEdit() { return loadedNo_.isEmpty() ? newSheet() : showSheet(loadedNo_); }

bool IssueSheet::copySheet() {
    if (loadedNo_.isEmpty()) return false;
    // Head values and rows are copied out first, because newSheet empties both.
    const QVariantList values = head_.currentValues();
    const QVector<QVariantList> rows = lines_->allRows();
    newSheet();
    for (int i = 0; i < head_.fieldDefs().size(); ++i) {
        // The fields passed over belong to the old sheet alone, such as its number, voucher,
        // approver and user. They keep what newSheet gave them.
        const QString f = head_.fieldDefs().at(i).name.toUpper();
        if (f == kind.keyField || f == kind.dateField || f == u"VOH_ID" || f == u"VOH_NO" || f == u"CHK_MAN" ||
            f == u"CLS_DATE" || f == u"USR" || f == u"RP_FLAG" || f == u"PRT_SW")
            continue;
        head_.setValue(i, values.at(i));
    }
    head_.setValue(kind.dateField, atMidnight(QDate::currentDate()));
    // The number is proposed again because newSheet chose its own for a date that may differ from
    // the one just set.
    proposedNo_ = PeekNextBillNo(ctx, kind.series, 0, QDate::currentDate());
    head_.setValue(kind.keyField, proposedNo_);
    lines_->setAllRows(rows);
    // The copied lines have no notes of their own, so the lock and printed marks of the source are
    // cleared. What else a kind must reset is left to copiedLine.
    for (int r = 0; r < lines_->recordCount(); ++r) {
        lines_->setRowValue(r, F("CHG_FLAG"), QVariant());
        lines_->setRowValue(r, F("PRT_SW"), QVariant());
        copiedLine(r);
    }
    afterShown();
    return true;
}

// ---------------------------------------------------------------- field exits

void IssueSheet::enterDate() {
    // Kept so that leaveDate can bring the old date back when the field is left without a valid
    // one.
    if (!head_.isEmpty() || head_.isEditing()) dateOnEntry_ = head_.asDateTime(kind.dateField);
}

bool IssueSheet::leaveDate() {
    if (!head_.isEditing()) return true;
    const QDate date = sheetDate();
    if (!date.isValid()) {
        head_.setValue(kind.dateField, dateOnEntry_.isValid() ? dateOnEntry_ : atMidnight(QDate::currentDate()));
        return false;
    }
    const QDate close = ctx.record.CloseDate;
    if (close.isValid() && date <= close) {
        MessageDlg(text(kind.closed), MsgDlgType::Warning, mbOK);
        return false;
    }
    // A new date may call for a different number, so the proposal is renewed. A number the user
    // typed differs from proposedNo_ and is kept.
    if (head_.state() == DataSetState::Insert && (number().isEmpty() || number() == proposedNo_)) {
        proposedNo_ = PeekNextBillNo(ctx, kind.series, 0, date);
        head_.setValue(kind.keyField, proposedNo_);
    }
    return true;
}

bool IssueSheet::leaveNumber(const QString& numberOnEntry) {
    const QString no = number();
    if (no.isEmpty() || no == numberOnEntry.trimmed()) return true;
    if (!exists(Sql(QStringLiteral("SELECT 1 FROM %1 WHERE %2 = ?").arg(kind.headTable, kind.keyField), {no}))) return true;
    // Typing the number of a stored sheet shows it, when the user may see it.
    MSQLTable other(ctx.orvDataName(), kind.headTable, kind.keyField);
    other.filter = Sql(kind.keyField + QStringLiteral(" = ?"), {no});
    other.open();
    // A number the user may not see is treated as an ordinary entry and the field can be left. For
    // a new sheet recordCheck then refuses it as already in use.
    if (!ApplyFindWindowUserFilter(ctx, other, {F("USR"), 0}) || other.isEmpty()) return true;
    // What was entered on the current sheet is given up in favour of the stored one. The result is
    // false because the field just left now belongs to another sheet.
    head_.cancel();
    showSheet(no);
    return false;
}

bool IssueSheet::leaveDueDate() {
    if (head_.isEditing() && !head_.asDateTime(F("END_DD")).isValid()) head_.setValue(F("END_DD"), head_.value(kind.dateField));
    return true;
}

void IssueSheet::enterIssuer() {
    if (head_.isEditing() && head_.asString(kind.manField).trimmed().isEmpty()) head_.setValue(kind.manField, ctx.record.UserName);
}

// A user of the company; on leaving the field also one whose end date lies after the sheet date.
bool IssueSheet::issuerValid(bool onExit) {
    const QString man = head_.asString(kind.manField).trimmed();
    if (man.isEmpty()) return true;
    const QVariantList r = Database::firstRow(
        UsersDatabase(ctx), Sql(QStringLiteral("SELECT E_DAT FROM PSWD WHERE COMPNO = ? AND USR = ?"), {ctx.record.CompNo, man}));
    if (r.isEmpty()) return false;
    const QDate end = r.at(0).toDateTime().date();
    // The end date itself is already too late: with an end date of 30 June, a sheet of 29 June
    // passes and one of 30 June is refused. recordCheck passes onExit as false, so a user whose
    // time has ended can remain on a stored sheet.
    if (onExit && end.isValid() && end <= sheetDate()) {
        const QString set = F("QENCJ");
        MessageDlg(LoadFormResourceStr(ctx, set, 11001) + LoadFormResourceStr(ctx, F("MNGAA"), 10134) + LoadFormResourceStr(ctx, set, 11006) +
                       LoadFormResourceStr(ctx, F("INVFA"), 12004) + QStringLiteral("!"),
                   MsgDlgType::Information, mbOK);
        return false;
    }
    return true;
}

bool IssueSheet::leaveIssuer() { return issuerValid(true); }

void IssueSheet::enterDepartment() {
    if (head_.isEditing() && head_.asString(F("DEP")).trimmed().isEmpty()) head_.setValue(F("DEP"), F("0000"));
}

bool IssueSheet::leaveDepartment() {
    const QString dep = head_.asString(F("DEP")).trimmed();
    if (dep.isEmpty()) return true;
    if (!exists(Sql(QStringLiteral("SELECT 1 FROM DEPT WHERE DEP = ?"), {dep}))) return false;
    return !CheckMasterExpired(ctx, 6, dep, atMidnight(sheetDate()));
}

bool IssueSheet::leaveAccount() {
    const QString acc = head_.asString(F("BACC_NO")).trimmed();
    if (acc.isEmpty()) return true;  // the save asks for it
    const QVariantList r = Database::firstRow(
        ctx.orvData(), Sql(QStringLiteral("SELECT BNK_NO, CURID FROM BACC WHERE BACC_NO = ? AND BACC_TYPE = '1'"), {acc}));
    if (r.isEmpty() || CheckMasterExpired(ctx, 8, acc, atMidnight(sheetDate()))) return false;
    // Reached only when the account exists with BACC_TYPE 1 and has not expired, so a refused
    // account leaves the earlier currency and bank in place.
    accountCurrency_ = r.at(1).toString().trimmed();
    if (head_.isEditing() && head_.asString(F("BNK_NO")).trimmed() != r.at(0).toString().trimmed())
        head_.setValue(F("BNK_NO"), r.at(0));
    return true;
}

void IssueSheet::enterTemplate() {
    // The first template of the series is only a suggestion; one already chosen is not
    // overwritten.
    if (!head_.isEditing() || !head_.asString(F("VOH_ID")).trimmed().isEmpty()) return;
    const QVariantList r = Database::firstRow(
        ctx.orvData(),
        Sql(QStringLiteral("SELECT VOH_ID FROM MF_VHID WHERE BIL_ID = ? ORDER BY VOH_ID") + ctx.dialect().limit(1), {kind.series}));
    if (!r.isEmpty()) head_.setValue(F("VOH_ID"), r.at(0));
}

bool IssueSheet::leaveTemplate() {
    const QString voh = head_.asString(F("VOH_ID")).trimmed();
    // recordCheck calls this too. No template at all is accepted, but one that is named must
    // belong to this series.
    return voh.isEmpty() || exists(Sql(QStringLiteral("SELECT 1 FROM MF_VHID WHERE BIL_ID = ? AND VOH_ID = ?"), {kind.series, voh}));
}

bool IssueSheet::leaveSupplier() {
    IssueLines& l = *lines_;
    if (!l.isEditing()) return true;
    const QString cus = l.asString(F("CUS_NO")).trimmed();
    if (cus.isEmpty()) return true;
    const QVariantList r =
        Database::firstRow(ctx.orvData(), Sql(QStringLiteral("SELECT OBJ_ID, SNM FROM CUST WHERE CUS_NO = ?"), {cus}));
    if (r.isEmpty()) return false;
    const QString obj = r.at(0).toString().trimmed();
    // CUST holds more than the parties this sheet can pay, so only rows with OBJ_ID 2 or 3 are let
    // through.
    if (obj != u"2" && obj != u"3") return false;
    if (CheckMasterExpired(ctx, 5, cus, atMidnight(sheetDate()))) return false;
    l.setValue(F("CUS_SNM"), r.at(1));
    return true;
}

// ---------------------------------------------------------------- line commands

bool IssueSheet::numberFromCurrent() {
    IssueLines& l = *lines_;
    if (l.isEditing()) l.post();
    const int start = l.recNo();
    // A read-only sheet counts as nothing numbered and gets the same message. The head goes into
    // edit only when at least one line was numbered.
    const int n = readOnly_ ? 0 : NumberIssueLines(l, start, sameSupplierAndDue);
    if (start >= 0) l.setRecNo(start);
    if (n == 0) {
        MessageDlg(LoadFormResourceStr(ctx, F("QENCJ"), 19032), MsgDlgType::Information, mbOK);
        return false;
    }
    editHead();
    return true;
}

bool IssueSheet::toggleApproval(int row) {
    IssueLines& l = *lines_;
    if (row < 0 || row >= l.recordCount() || readOnly_ || lineLocked(row)) return false;
    if (!mayApprove_) {
        MessageDlg(LoadFormResourceStr(ctx, F("QENCJ"), 19033), MsgDlgType::Information, mbOK);
        return false;
    }
    if (l.isEditing()) l.post();
    // Approval is either Y or null; there is no value for "no". NumberIssueLines gives numbers
    // only to lines marked Y.
    l.setRowValue(row, F("CHK_SW"), l.textOf(row, F("CHK_SW")) == u"Y" ? QVariant() : QVariant(F("Y")));
    editHead();
    return true;
}

// Unlike approval, the printed mark may change on a locked line: keepMovedLines does not compare
// it, so the save still accepts the line.
void IssueSheet::togglePrinted(int row) {
    IssueLines& l = *lines_;
    if (row < 0 || row >= l.recordCount() || readOnly_) return;
    if (l.isEditing()) l.post();
    l.setRowValue(row, F("PRT_SW"), l.textOf(row, F("PRT_SW")) == u"Y" ? QVariant() : QVariant(F("Y")));
    editHead();
}

void IssueSheet::approveAll(bool on) {
    IssueLines& l = *lines_;
    if (!mayApprove_ || readOnly_) return;
    if (l.isEditing()) l.post();
    // Locked lines keep their mark, so the result can be a mixture even after approving or
    // clearing all.
    for (int r = 0; r < l.recordCount(); ++r)
        if (!lineLocked(r)) l.setRowValue(r, F("CHK_SW"), on ? QVariant(F("Y")) : QVariant());
    editHead();
}

bool IssueSheet::lineLocked(int row) const {
    return row >= 0 && row < lines_->recordCount() && lines_->textOf(row, F("CHG_FLAG")) == u"T";
}

Decimal IssueSheet::total() const {
    Decimal t;
    const int i = lines_->fieldIndex(F("AMTN"));
    // Before defineLines has run there is no amount field, and the total is zero.
    if (i < 0) return t;
    for (int r = 0; r < lines_->recordCount(); ++r) t += Decimal::fromVariant(lines_->rowValue(r, i));
    return t;
}

QString IssueSheet::noteProgram(const QString& chkNo) {
    // A number found on side 0 of the register leads to R0. Everything else, including a number
    // not registered at all, leads to P0.
    return exists(Sql(QStringLiteral("SELECT 1 FROM MF_CHK WHERE CHK_ID = '0' AND CHK_NO = ?"), {keyText(chkNo.trimmed())}))
               ? F("R0")
               : F("P0");
}

// ---------------------------------------------------------------- save

[[noreturn]] void IssueSheet::refuse(int tag, const QString& field, const QString& t) {
    // Tag and field are kept for whoever looks after the failure. Abort leaves the whole save, so
    // code after a refuse call can count on the condition having held.
    lastTag_ = tag;
    lastTagField_ = field;
    MessageDlg(t.isEmpty() ? text(tag) : t, MsgDlgType::Error, mbOK);
    if (onFocusField) onFocusField(field);
    Abort();
}

// A stored sheet's head and lines are locked and read again at the start of its save or delete,
// then, in the one order of every bill, the notes of its stored and its new lines on both sides
// (a number may pass a received note on) and what the kind takes besides.
void IssueSheet::lockStored(bool saving) {
    // stored_ may still hold the lines of an earlier save, and for a new sheet it must be empty,
    // since keepMovedLines walks it.
    stored_->setAllRows({});
    // Notes are first gathered here and locked in a single call at the end. Locking them one by
    // one as the lines are read would give up the common order and let two desks block each other.
    TakeSet set(ctx);
    const auto addNotes = [&](const IssueLines& l) {
        for (int r = 0; r < l.recordCount(); ++r) {
            const QString no = l.textOf(r, F("CHK_NO"));
            if (no.isEmpty()) continue;
            set.addNote(F("1"), no);
            set.addNote(F("0"), no);
        }
    };
    if (saving) addNotes(*lines_);
    if (!loadedNo_.isEmpty()) {
        const QVariantList h = Database::firstRow(
            ctx.orvData(), Sql(QStringLiteral("SELECT USR FROM %1 WHERE %2 = ?").arg(kind.headTable, kind.keyField) + posting::forUpdate(ctx),
                               {loadedNo_}));
        // The sheet was on screen, so a missing row means that another desk has deleted it since.
        // Going on would write lines for a head that is gone.
        if (h.isEmpty()) throw DbError(QStringLiteral("The record of %1 was changed or deleted by another user.").arg(kind.headTable));
        storedUsr_ = h.at(0).toString().trimmed();
        // The order by ITM matters: keepMovedLines compares stored and shown lines by position,
        // and writeLines numbers ITM by position.
        auto q = posting::select(ctx, Sql(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ? ORDER BY ITM")
                                              .arg(kind.storedLineFields.join(QStringLiteral(", ")), kind.lineTable, kind.keyField) +
                                              posting::forUpdate(ctx),
                                          {loadedNo_}));
        QVector<QVariantList> rows;
        for (q->first(); !q->eof(); q->next()) {
            QVariantList row;
            for (const QString& f : kind.storedLineFields) row << q->value(q->fieldIndex(f));
            rows << row;
        }
        stored_->setAllRows(rows);
        addNotes(*stored_);
    }
    addTakes(set, saving);
    set.lock();
}

void IssueSheet::recordCheck() {
    // A line still being typed is posted first, so that its values take part in the checks.
    if (lines_->isEditing()) lines_->post();
    const QString no = number();
    const QString acc = head_.asString(F("BACC_NO")).trimmed();
    const QString voh = head_.asString(F("VOH_ID")).trimmed();
    const QDate close = ctx.record.CloseDate;
    if (no.isEmpty()) refuse(kind.noNumber, kind.keyField);
    if (acc.isEmpty()) refuse(kind.noAccount, F("BACC_NO"));
    if (!head_.asDateTime(F("END_DD")).isValid()) refuse(kind.noDue, F("END_DD"));
    if (!sheetDate().isValid() || (close.isValid() && sheetDate() <= close)) refuse(kind.closed, kind.dateField);
    if (!issuerValid(false)) refuse(kind.badMan, kind.manField);
    if (!exists(Sql(QStringLiteral("SELECT 1 FROM BACC WHERE BACC_NO = ? AND BACC_TYPE = '1'"), {acc})))
        refuse(kind.badAccount, F("BACC_NO"));
    if (!leaveTemplate()) refuse(kind.badTemplate, F("VOH_ID"));
    if (head_.state() == DataSetState::Insert) {
        head_.setValue(F("USR"), ctx.record.UserName);
        // Only a typed number is checked here. A proposed one that has meanwhile been used is no
        // error, as gridTableCheck takes a fresh number for it.
        if (no != proposedNo_ && exists(Sql(QStringLiteral("SELECT 1 FROM %1 WHERE %2 = ?").arg(kind.headTable, kind.keyField), {no})))
            refuse(10208, kind.keyField, LoadFormResourceStr(ctx, F("INVAD"), 10208));
    } else {
        CheckMergedVoucher(ctx, F("1"), head_.asString(F("VOH_NO")).trimmed(), kind.series, no, 0);
    }
    // A saved sheet may differ from its printout, so the head's printed mark is cleared.
    head_.setValue(F("PRT_SW"), QVariant());
}

void IssueSheet::gridTableCheck() {
    IssueLines& l = *lines_;
    // Lines without a number or an amount are not kept.
    for (int r = l.recordCount() - 1; r >= 0; --r)
        if (l.textOf(r, F("CHK_NO")).isEmpty() || Decimal::fromVariant(l.rowValueOf(r, F("AMTN"))).isZero()) {
            // Rows are walked from the last, so that a removal does not shift those still to be
            // looked at. With loading_ set, the removal passes the beforeDelete block and raises
            // no total update.
            const bool was = loading_;
            loading_ = true;
            l.setRecNo(r);
            l.remove();
            loading_ = was;
        }
    keepMovedLines();
    const QDateTime date = atMidnight(sheetDate());
    for (int r = 0; r < l.recordCount(); ++r) {
        // The cursor goes to the line under test, so a refusal leaves the user on the line it is
        // about.
        l.setRecNo(r);
        const QString cus = l.textOf(r, F("CUS_NO"));
        if (!exists(Sql(QStringLiteral("SELECT 1 FROM CUST WHERE CUS_NO = ?"), {keyText(cus)}))) refuse(kind.lineSupplier, F("CUS_NO"));
        // A cheque pays: an amount below zero would register no note and pay the item back.
        if (kind.lineAmount && Decimal::fromVariant(l.rowValueOf(r, F("AMTN"))) < Decimal(0)) refuse(kind.lineAmount, F("AMTN"));
        if (!l.rowValueOf(r, F("END_DD")).toDateTime().isValid()) refuse(kind.lineDue, F("END_DD"));
        l.setRowValue(r, kind.dateField, date);
    }
    if (l.recordCount() == 0) refuse(kind.noLines, F("CUS_NO"));
    // One number, one note: of one supplier and due date; with SameCusEnd_DD one supplier and
    // due date carry one number, without it no number stands twice.
    QHash<QString, QString> keyOfNumber, numberOfKey;
    for (int r = 0; r < l.recordCount(); ++r) {
        const QString no = l.textOf(r, F("CHK_NO")), k = groupKey(l, r);
        l.setRecNo(r);
        // With sameSupplierAndDue set, number 101 on both supplier X and supplier Y is refused
        // here, while X carrying 101 and 102 for one due date is refused by the next check. With
        // it off, any second use of 101 is refused.
        if (keyOfNumber.contains(no) && (!sameSupplierAndDue || keyOfNumber.value(no) != k)) refuse(kind.numberTwice, F("CUS_NO"));
        if (sameSupplierAndDue && numberOfKey.contains(k) && numberOfKey.value(k) != no) refuse(kind.twoNumbers, F("CUS_NO"));
        keyOfNumber.insert(no, k);
        numberOfKey.insert(k, no);
    }
    checkLines();
    // The number is taken after all the checks of this method, so a line they refuse does not use
    // one up. A number typed by the user is left alone.
    if (head_.state() == DataSetState::Insert && number() == proposedNo_) {
        head_.setValue(kind.keyField, TakeNextBillNo(ctx, kind.series, 0, sheetDate()));
        proposedNo_.clear();
    }
    l.first();
}

// A stored line whose note has moved on (maybe since the sheet was shown: the notes are locked)
// stands as stored, in its place: the grid shows it read-only, and a save from an older copy that
// changes, moves or drops it would part the note from its line.
void IssueSheet::keepMovedLines() {
    IssueLines& l = *lines_;
    const IssueLines& s = *stored_;
    for (int r = 0; r < s.recordCount(); ++r) {
        if (!holdsNote(r) || !noteMovedOn(s.textOf(r, F("CHK_NO")))) continue;
        // Only supplier, number, amount and due day are compared, as these tie the line to its
        // note. A stored line beyond the end of the grid counts as changed.
        const bool same = r < l.recordCount() && l.textOf(r, F("CUS_NO")) == s.textOf(r, F("CUS_NO")) &&
                          l.textOf(r, F("CHK_NO")) == s.textOf(r, F("CHK_NO")) &&
                          Decimal::fromVariant(l.rowValueOf(r, F("AMTN"))) == Decimal::fromVariant(s.rowValueOf(r, F("AMTN"))) &&
                          l.rowValueOf(r, F("END_DD")).toDateTime().date() == s.rowValueOf(r, F("END_DD")).toDateTime().date();
        if (same) continue;
        if (r < l.recordCount()) l.setRecNo(r);
        // Lines are counted from 1 in the message, from 0 in the table.
        refuse(kind.lineMoved, F("CUS_NO"), text(kind.lineMoved).arg(r + 1));
    }
}

// After the head's post, under the number it ends with: the lines.
void IssueSheet::writeLines() {
    const QString no = number();
    const Engine engine = ctx.dialect().engine();
    IssueLines& l = *lines_;
    // The lines are replaced as a whole: the old ones go under the number the sheet was loaded
    // with, the new ones are inserted under the number the head has now.
    if (!loadedNo_.isEmpty())
        Database::exec(ctx.orvData(), Sql(QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(kind.lineTable, kind.keyField), {loadedNo_}));
    QString sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (").arg(kind.lineTable, kind.storedLineFields.join(QStringLiteral(", ")));
    for (int i = 0; i < kind.storedLineFields.size(); ++i) sql += i ? QStringLiteral(", ?") : QStringLiteral("?");
    sql += u')';
    for (int r = 0; r < l.recordCount(); ++r) {
        // Key and position are stamped at the last moment, since the head's number may have
        // changed during the post. ITM runs from 1 without gaps: if the second of three lines was
        // removed, the remaining two become 1 and 2.
        l.setRowValue(r, kind.keyField, no);
        l.setRowValue(r, F("ITM"), r + 1);
        QVariantList values;
        for (const QString& f : kind.storedLineFields) values << Database::bindable(l.rowValueOf(r, f), engine, f);
        Database::exec(ctx.orvData(), Sql(sql, values));
    }
}

QString IssueSheet::storedVoucher() {
    return Database::scalar(ctx.orvData(), Sql(QStringLiteral("SELECT VOH_NO FROM %1 WHERE %2 = ?").arg(kind.headTable, kind.keyField),
                                               {keyText(number())}))
        .toString()
        .trimmed();
}

// The voucher replaces the stored one: a generation on another desk may have made it after the
// sheet was shown.
void IssueSheet::buildVoucher() {
    const QString usr = head_.asString(F("USR")).trimmed();
    // Users or series without automatic vouchers end here, and a voucher already stored is then
    // left as it is.
    if (!IsAutoVoucher(ctx, kind.series, usr)) return;
    QString made;
    GenerateBillVoucher(ctx, head_.asString(F("VOH_ID")).trimmed(), storedVoucher(), kind.series, number(), sheetDate(), 0, made);
}

void IssueSheet::dataFlush() {
    const QString no = number();
    if (exists(Sql(QStringLiteral("SELECT 1 FROM %1 WHERE %2 = ?").arg(kind.headTable, kind.keyField), {no}))) {
        RegisterForApproval(ctx, kind.series, no, 0, atMidnight(sheetDate()), head_);
        // RegisterForApproval is handed the head and may leave it in edit; posting it stores such
        // changes with the sheet.
        if (head_.isEditing()) head_.post();
    }
    // The kind's own postings come last. IssueBatch takes back the stored notes, registers the new
    // ones and then builds the voucher.
    flush();
}

void IssueSheet::deleteGuard() {
    const QString voh = storedVoucher();
    // The question is put only when there is a voucher and IsVoucherChecked does not report it.
    // Any answer but yes stops the delete before anything is removed.
    if (!voh.isEmpty() && !IsVoucherChecked(ctx, voh, ctx.record.UserName) &&
        MessageDlg(LoadFormResourceStr(ctx, F("COMMON"), 19044), MsgDlgType::Confirmation, mbYes | mbNo) != mrYes)
        Abort();
    CheckMergedVoucher(ctx, F("2"), voh, kind.series, loadedNo_, 0);
}

void IssueSheet::tableDelete() {
    // The head's row must still be stored at this point, because storedVoucher reads the voucher
    // number from it.
    CheckMergedVoucher(ctx, F("0"), storedVoucher(), kind.series, loadedNo_, 0);
    // The voucher number is read again after the merge check and not carried over from before it.
    const QString voh = storedVoucher();
    if (!voh.isEmpty()) DeleteBillVoucher(ctx, voh);
    deleteSheet();
    RecycleBillNo(ctx, loadedNo_);
    DeleteApprovalRecord(ctx, kind.series, loadedNo_, 0);
    Database::exec(ctx.orvData(), Sql(QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(kind.lineTable, kind.keyField), {loadedNo_}));
}

}  // namespace qen
