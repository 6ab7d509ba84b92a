/*
 * Holds one expense claim for a window to drive: its head is a one-record table on MF_BX, its
 * lines a memory table filled from TF_BX. Showing, moving, copying and starting a claim end in a
 * common step that sets the lock state and the approval flow and remembers the current line. Save
 * and delete run through the event hooks of the key object. The click takes snapshots and locks
 * the stored claim, the checks compare the grid with what was locked, the head is posted, the
 * lines are written again under its number, and a rollback restores the snapshots. The free
 * functions at the top hold the spreading and budget rules and need no claim object.
 */
#include "expense/ExpenseClaim.h"

#include <algorithm>

#include "Database.h"
#include "Edition.h"
#include "Language.h"
#include "Operation.h"
#include "Prompt.h"
#include "common/Approval.h"
#include "common/BillChecks.h"
#include "common/BillNumbering.h"
#include "common/CompanySettings.h"
#include "common/Formats.h"
#include "common/QueryUtils.h"
#include "posting/PostingRows.h"

namespace qen {

namespace {
const QString F(const char* s) { return QLatin1String(s); }
QDateTime atMidnight(const QDate& d) { return QDateTime(d, QTime(0, 0)); }
// A null QString would be bound as SQL NULL, and a comparison with NULL matches no row. It is
// turned into an empty text so that the condition stays an ordinary comparison.
QVariant keyText(const QString& s) { return s.isNull() ? QVariant(QStringLiteral("")) : QVariant(s); }

bool exists(CompanyContext& ctx, const Sql& sql) { return !Database::firstRow(ctx.orvData(), sql).isEmpty(); }

// The columns of a line that TF_BX stores.
const char* kStored[] = {"BX_NO", "ITM", "BX_DD", "ACC_NO", "AMT", "AMTN", "AMT_SH", "AMTN_SH", "REM", "BX_ITM", "BX_AMT"};

QString storedColumns() {
    QStringList names;
    for (const char* c : kStored) names << F(c);
    return names.join(QStringLiteral(", "));
}

FieldDef field(const QString& name, FieldType type, int size = 0) {
    FieldDef d;
    d.name = name;
    d.type = type;
    d.size = size;
    return d;
}

// These three readers take a cell by row index from a const table, so a loop over the lines leaves
// the current record, and a line being typed, where it is.
Decimal dec(const DataSet& d, int row, const char* f) { return Decimal::fromVariant(d.rowValue(row, d.fieldIndex(F(f)))); }
int integer(const DataSet& d, int row, const char* f) { return d.rowValue(row, d.fieldIndex(F(f))).toInt(); }
QString str(const DataSet& d, int row, const char* f) { return d.rowValue(row, d.fieldIndex(F(f))).toString().trimmed(); }
}  // namespace

// ---------------------------------------------------------------- shared rules

std::vector<Decimal> SpreadTotalOverLines(const std::vector<Decimal>& amounts, const Decimal& newTotal,
                                          const Decimal& oldTotal, int places) {
    // Each line but the last gets its rounded share, and the last takes what is left, so rounding
    // cannot change the sum. Amounts 100, 200, 300 spread to a new total of 100 at two places give
    // 16.67, 33.33 and 50.00.
    std::vector<Decimal> out = amounts;
    const size_t n = out.size();
    if (n == 0) return out;
    // With an old total of zero there is no proportion to divide by, so the lines share equally
    // whatever they held. A total of 100 over three such lines gives 33.33, 33.33 and 33.34.
    const bool equal = oldTotal.isZero();
    Decimal shared;
    for (size_t i = 0; i + 1 < n; ++i) {
        const Decimal share =
            RoundDigits(equal ? newTotal / Decimal(static_cast<long long>(n)) : newTotal * amounts[i] / oldTotal, places);
        out[i] = share;
        shared += share;
    }
    const Decimal rest = newTotal - shared;
    if (equal || !amounts[n - 1].isZero()) {
        out[n - 1] = RoundDigits(rest, places);
        return out;
    }
    for (size_t j = n - 1; j-- > 0;)
        if (!out[j].isZero()) {
            out[j] += rest;
            break;
        }
    return out;
}

// A line paid beyond its amount has nothing outstanding rather than a negative rest: 100 claimed
// and 120 paid gives 0, while 100 claimed and 30 paid gives 70.
Decimal ClaimLineOutstanding(const Decimal& amtn, const Decimal& paid) {
    const Decimal rest = amtn - paid;
    return rest.isNegative() ? Decimal() : rest;
}

// Returns the first account, in line order, whose booked amount for the month plus this claim goes
// over its budget, with the figures for the message. The lines must carry local amounts, because
// they are added to the booked ones without conversion.
std::optional<BudgetExcess> FindAccountOverBudget(CompanyContext& ctx, const QString& dep, const QDate& date,
                                                  const std::vector<std::pair<QString, Decimal>>& lines) {
    const int y = date.year(), m = date.month();
    const QString month = QString::number(m);
    const Dialect dialect = ctx.dialect();
    // The budgets of the lines' accounts, in one read.
    QStringList accounts;
    for (const auto& l : lines)
        if (!accounts.contains(l.first.trimmed())) accounts << l.first.trimmed();
    if (accounts.isEmpty()) return std::nullopt;
    // The month is part of the column name, so March reads AMTN3. A column name cannot be a bound
    // parameter, so it is joined into the text as a plain number, while the year, department and
    // accounts are bound.
    Sql budgets(QStringLiteral("SELECT ACC_NO, ") + dialect.sum(QStringLiteral("AMTN") + month) +
                    QStringLiteral(" FROM ABGT1 WHERE YEARS = ? AND DEP = ? AND ACC_NO IN (%1) GROUP BY ACC_NO")
                        .arg(QStringList(accounts.size(), QStringLiteral("?")).join(u',')),
                {y, keyText(dep)});
    for (const QString& acc : accounts) budgets.bind(keyText(acc));
    QHash<QString, Decimal> budgetOf;
    QSqlQuery q = Database::exec(ctx.orvData(), budgets);
    while (q.next()) budgetOf.insert(q.value(0).toString().trimmed(), Decimal::fromStored(q.value(1)));
    q.finish();
    QString previous;
    for (size_t i = 0; i < lines.size(); ++i) {
        const QString acc = lines[i].first.trimmed();
        // Neighbouring lines of one account are looked up once. Nothing is lost by skipping them,
        // because the claim amount below is summed over all lines of the account, not just the
        // current one.
        if (acc == previous) continue;
        previous = acc;
        const auto budget = budgetOf.constFind(acc);
        // An account without a budget row for this year and department is not limited at all,
        // which differs from a budget of zero, where a positive sum is already over.
        if (budget == budgetOf.constEnd()) continue;
        BudgetExcess e;
        e.account = acc;
        e.budget = *budget;
        const QVariantList a = Database::firstRow(
            ctx.orvData(), Sql(QStringLiteral("SELECT A.DC, A.NAME, S.AMTN_D") + month + QStringLiteral(", S.AMTN_C") + month +
                                   QStringLiteral(" FROM ACCN A LEFT JOIN SDEP S ON S.ACC_NO = A.ACC_NO AND S.YEARS = ? AND "
                                                  "S.DEP = ? WHERE A.ACC_NO = ?"),
                               {y, keyText(dep), keyText(acc)}));
        if (!a.isEmpty()) {
            const QString dc = a.at(0).toString().trimmed();
            e.name = a.at(1).toString().trimmed();
            const Decimal d = Decimal::fromVariant(a.at(2)), c = Decimal::fromVariant(a.at(3));
            // The balance is taken on the account's own side: debit less credit for a DC starting
            // with D, the reverse for C. A debit account with 900 debit and 200 credit has used
            // 700. With another DC the booked part counts as zero.
            e.actual = dc.startsWith(u'D') ? d - c : dc.startsWith(u'C') ? c - d : Decimal();
        }
        for (const auto& [other, amtn] : lines)
            if (other.trimmed() == acc) e.claim += amtn;
        // Reaching the budget exactly is allowed. With a budget of 1000 and 700 booked, a claim of
        // 300 passes and one of 300.01 is returned as over.
        if (e.actual + e.claim > e.budget) return e;
    }
    return std::nullopt;
}

// ---------------------------------------------------------------- set-up

ExpenseClaim::ExpenseClaim(CompanyContext& c, QObject* parent) : QObject(parent), ctx(c) {
    head_.setObjectName(QStringLiteral("MF_BX"));
    head_.databaseName = ctx.orvDataName();
    head_.tableName = QStringLiteral("MF_BX");
    head_.setKeyFields(QStringLiteral("BX_NO"));
    head_.filter = Sql(QStringLiteral("BX_NO = ?"), {QStringLiteral("")});
    head_.open();
    defineLines();
    setUpEvents();

    // The approve right: a boss, or the special right QENDA_CHK_SW (which also holds the user's
    // limit) or QENCJ_AMTN_SH set to "T".
    GetSpecialRight(ctx, QStringLiteral("QENDA_CHK_SW"), limitText_);
    QString other;
    GetSpecialRight(ctx, QStringLiteral("QENCJ_AMTN_SH"), other);
    approveRight_ = IsCompanyBoss(ctx) || limitText_.trimmed() == u"T" || other.trimmed() == u"T" ? F("T") : F("F");

    key.head = &head_;
    key.context = &ctx;
    key.programCode = QStringLiteral("UDAA");
    key.onClick = [this](MHBKey&, int button) {
        lastTag_ = 0;
        lastTagField_.clear();
        if (button == MHBKey::Save || button == MHBKey::Delete) {
            // The snapshots come before the lock and the guards, since those can already abort and
            // the rollback handler restores from here. A line still being typed is posted first so
            // that it is part of linesAtStart_.
            saveStart_ = head_.snapshot();
            approvedOnPost_ = false;
            proposedAtStart_ = proposedNo_;
            if (lines_.isEditing()) lines_.post();
            linesAtStart_ = lines_.allRows();
        }
        // The lock has to run before deleteGuard, which looks for paid lines in the stored_ map
        // filled here. It also runs before the save checks, which compare the grid with that map.
        if (button == MHBKey::Save || button == MHBKey::Delete) lockStoredClaim();
        if (button == MHBKey::Delete) deleteGuard();
    };
    key.recCheck = [this](MHBKey&) { recordCheck(); };
    key.gridTableCheck = [this](MHBKey&) { gridTableCheck(); };
    key.afterPost = [this](MHBKey&) { writeLines(); };
    key.gridDataFlush = [this](MHBKey&) { dataFlush(); };
    key.tableDelete = [this](MHBKey&) { tableDelete(); };
    key.afterRollback = [this](MHBKey&) {
        // A rolled-back save leaves the claim as the clerk had it.
        flowOfSave_ = false;
        // A new claim whose head had already been posted has left the insert state, although the
        // rollback took the record out of the database. Restoring the snapshot makes it a new
        // record again, so the next save inserts it.
        if (saveStart_.state == DataSetState::Insert && head_.state() != DataSetState::Insert) {
            if (head_.isEditing()) head_.cancel();
            head_.restore(saveStart_);
        } else if (approvedOnPost_ && head_.state() == DataSetState::Insert) {
            head_.restore(saveStart_);  // without the approval stamp of the failed post
        }
        // The checks clear the proposed number once a real one is taken. Putting it back lets the
        // next attempt recognise the number as proposed and take a fresh one.
        proposedNo_ = proposedAtStart_;
        loading_ = true;
        // The save may have dropped blank lines and renumbered the rest, so the whole set of rows
        // goes back. The loading flag keeps the line handlers from treating this as typing.
        lines_.setAllRows(linesAtStart_);
        loading_ = false;
    };
    connect(&key, &MHBKey::saved, this, [this] {
        saveStart_ = {};
        linesAtStart_.clear();
        // The head and the lines hold what the save wrote: they are kept, not read back.
        const QString no = head_.asString(F("BX_NO")).trimmed();
        // The shortcut below needs exactly one head record that is no longer being edited.
        // Otherwise the claim is read from the database again, which reaches the same shown() step
        // through showClaim.
        if (head_.isEditing() || head_.recordCount() != 1) {
            showClaim(no);
            return;
        }
        // A new claim was opened under a filter that does not name its number. The filter is set
        // to the saved number so that a later refresh finds this record.
        head_.filter = Sql(QStringLiteral("BX_NO = ?"), {keyText(no)});
        loading_ = true;
        for (int r = 0; r < lines_.recordCount(); ++r) lines_.setRowValue(r, F("ACC_NO1"), lines_.rowValue(r, lines_.fieldIndex(F("ACC_NO"))));
        loading_ = false;
        lines_.last();
        // A new claim approved on its insert has no approval record.
        flowOfSave_ = true;
        shown(/*noApprovalRecord=*/approvedOnPost_);
    });
    connect(&key, &MHBKey::deleted, this, [this] {
        const QString gone = loadedNo_;
        loadedNo_.clear();
        head_.filter = Sql(QStringLiteral("BX_NO = ?"), {gone});
        // The neighbour after the deleted claim is tried first, then the one before. If neither
        // can be shown, the window gets a new claim instead of being left without a record.
        if (!move(MHBKey::Next) && !move(MHBKey::Prior)) newClaim();
    });
}

ExpenseClaim::~ExpenseClaim() = default;

void ExpenseClaim::defineLines() {
    const auto text = [this](const char* set, int n) { return LoadFormResourceStr(ctx, F(set), n); };
    const std::pair<const char*, FieldType> kinds[] = {
        {"BX_NO", FieldType::String},    {"ITM", FieldType::Integer},     {"BX_DD", FieldType::DateTime},
        {"ACC_NO", FieldType::String},   {"AMT", FieldType::Decimal},     {"AMTN", FieldType::Decimal},
        {"AMT_SH", FieldType::Decimal},  {"AMTN_SH", FieldType::Decimal}, {"REM", FieldType::String},
        {"BX_ITM", FieldType::Integer},  {"BX_AMT", FieldType::Decimal}};
    const std::map<QString, int> captions{{F("ACC_NO"), 12003}, {F("AMT"), 12005}, {F("AMTN"), 12006},
                                          {F("AMT_SH"), 12007}, {F("REM"), 12008}};
    for (const auto& [name, type] : kinds) {
        FieldDef d = field(F(name), type, type == FieldType::String ? (F(name) == u"REM" ? 60 : 20) : 0);
        if (auto it = captions.find(d.name); it != captions.end()) d.displayLabel = text("QENDA", it->second);
        if (type == FieldType::Decimal) d.displayFormat = NumberDisplayFormat(ctx.record.AmtPoint);
        lines_.addField(d);
    }
    FieldDef copy = field(F("ACC_NO1"), FieldType::String, 20);
    // ACC_NO1 mirrors ACC_NO for display and is not among the stored columns. It therefore has to
    // be filled wherever lines arrive without typing, as loadLines and the saved handler do.
    copy.persistent = false;
    copy.displayLabel = text("ACCAB", 13024);
    lines_.addField(copy);
    lines_.open();
}

void ExpenseClaim::setUpEvents() {
    head_.onNewRecord = [this](DataSet& h) {
        h.setValue(F("BX_DD"), atMidnight(QDate::currentDate()));
        h.setValue(F("CLS_ID"), F("F"));
        h.setValue(F("EXC_RTO"), Decimal(1).toVariant());
        h.setValue(F("USR"), ctx.record.UserName);
    };
    // A new claim whose number another desk took meanwhile takes the next one (the key in use is
    // found without a failed statement).
    head_.postRetriesDuplicatesOnly = true;
    // Only a duplicate key on an insert is handled here; other errors pass on unchanged. If no
    // number comes back, or the same one again, the error stands too, since a retry would just
    // fail again. The lines need no correction, because writeLines takes the number from the head
    // after the post.
    head_.onPostError = [this](DataSet& d, const DbError& e, DataAction& action) {
        if (d.state() != DataSetState::Insert || !dynamic_cast<const DuplicateKeyError*>(&e)) return;
        const QString no = TakeNextBillNo(ctx, QStringLiteral("BX"), 0, d.asDateTime(F("BX_DD")).date());
        if (no.isEmpty() || no == d.asString(F("BX_NO")).trimmed()) return;
        d.setValue(F("BX_NO"), no);
        action = DataAction::Retry;
    };
    // A closed or locked claim takes no line; a paid line stays.
    lines_.beforeInsert = [this](DataSet&) {
        if (!loading_ && (readOnly_ || closed())) Abort();
    };
    lines_.beforeDelete = [this](DataSet& d) {
        if (loading_) return;
        if (readOnly_ || closed()) Abort();
        // The refusal depends on the paid amount held in the grid. A payment made since the claim
        // was loaded is caught later, at save, against the freshly read stored lines.
        if (!d.asDecimal(F("BX_AMT")).isZero()) {
            MessageDlg(LoadFormResourceStr(ctx, F("QENDA"), 11031), MsgDlgType::Information, mbOK);
            Abort();
        }
    };
    lines_.afterDelete = [this](DataSet&) {
        if (loading_) return;
        // ITM is the position in the grid and closes up after a delete, so 1, 2, 3 without its
        // second line becomes 1, 2. BX_ITM, the lasting identity that payments are matched by, is
        // left alone.
        for (int r = 0; r < lines_.recordCount(); ++r) lines_.setRowValue(r, F("ITM"), r + 1);
        editHead();
        if (onTotalChanged) onTotalChanged();
    };
    lines_.onNewRecord = [this](DataSet& d) {
        d.setValue(F("ITM"), lines_.recordCount() + 1);
        d.setValue(F("AMT_SH"), Decimal().toVariant());
        d.setValue(F("AMTN_SH"), Decimal().toVariant());
        d.setValue(F("BX_AMT"), Decimal().toVariant());
    };
    lines_.afterEdit = [this](DataSet&) {
        // A change in a line puts the head into edit as well, since the field exits and closing
        // look at the head's state to tell whether the claim is being changed.
        if (!loading_) editHead();
    };
    lines_.afterInsert = [this](DataSet&) {
        if (!loading_) editHead();
    };
    lines_.setFieldChange(F("AMT"), [this](DataSet&) { lineAmountChanged("AMT", "AMTN"); });
    // Only the approved-amount dialog sets an approved amount; 0 may be typed.
    lines_.setFieldValidate(F("AMT_SH"), [this](DataSet&, const QVariant& v) {
        if (!guard_ && !loading_ && !Decimal::fromVariant(v).isZero()) Abort();
    });
    lines_.setFieldChange(F("AMT_SH"), [this](DataSet&) { lineAmountChanged("AMT_SH", "AMTN_SH"); });
    lines_.setFieldChange(F("ACC_NO"), [this](DataSet& d) {
        if (!loading_) d.setValue(F("ACC_NO1"), d.value(F("ACC_NO")));
    });
    if (IsEarlierEdition()) lines_.setFieldChange(F("AMTN"), [this](DataSet&) { localAmountChanged(); });
}

void ExpenseClaim::localAmountChanged() {
    // The busy flag stops the handler from entering itself when the edit or the window's hook sets
    // AMTN again. The small Busy object clears the flag even if the hook throws.
    if (loading_ || localBusy_) return;
    struct Busy {
        bool& flag;
        explicit Busy(bool& f) : flag(f) { flag = true; }
        ~Busy() { flag = false; }
    } busy(localBusy_);
    const int at = lines_.fieldIndex(F("AMTN"));
    // The comparison is with the line as remembered on entry, so the hook runs only for a value
    // that really differs. With nothing remembered the old amount counts as zero.
    const Decimal before = at >= 0 && at < remembered_.size() ? Decimal::fromVariant(remembered_.at(at)) : Decimal();
    if (before != lines_.asDecimal(F("AMTN"))) {
        if (!lines_.isEditing()) lines_.edit();
        if (onLocalAmountChanged) onLocalAmountChanged();
    }
    if (onTotalChanged) onTotalChanged();
}

// A claim with a currency code is rounded to the places for foreign amounts, one without to the
// local places. Amounts converted to local money use AmtPoint in both cases.
int ExpenseClaim::places() const {
    const bool foreign = !head_.isEmpty() && !head_.asString(F("CUR_ID")).trimmed().isEmpty();
    return foreign ? ctx.record.ForeignAmtPoint : ctx.record.AmtPoint;
}

Decimal ExpenseClaim::rate() const {
    const Decimal r = head_.isEmpty() ? Decimal(1) : head_.asDecimal(F("EXC_RTO"));
    // A missing or zero rate counts as 1. Otherwise each local amount worked out from it would
    // become zero.
    return r.isZero() ? Decimal(1) : r;
}

void ExpenseClaim::roundEntered(const char* f) {
    const Decimal v = lines_.asDecimal(F(f)), r = v.round(places());
    // The value is written back only when rounding changed it. Setting it can call the change
    // handler again, and the second pass then finds nothing to round and stops there.
    if (r != v) lines_.setValue(F(f), r.toVariant());
}

// A claimed or approved amount is rounded as entered and gives its local amount at the rate.
void ExpenseClaim::lineAmountChanged(const char* f, const char* local) {
    if (loading_ || lines_.fieldByName(F(f)).isNull()) return;
    const bool was = guard_;
    // The guard is needed for AMT_SH: writing back a rounded approved amount runs its validator,
    // which aborts on a nonzero value unless the guard is set. The former state is restored
    // afterwards because setApprovedAmount may already hold the guard.
    guard_ = true;
    roundEntered(f);
    // The local amount comes from the rounded figure, not the typed one. At two places and a rate
    // of 2, typing 12.346 becomes 12.35 and gives 24.70 rather than 24.69.
    lines_.setValue(F(local), (lines_.asDecimal(F(f)) * rate()).round(ctx.record.AmtPoint).toVariant());
    guard_ = was;
    if (onTotalChanged && std::string_view(f) == "AMT") onTotalChanged();
}

// ---------------------------------------------------------------- moving between claims

bool ExpenseClaim::newClaim() {
    if (head_.isEditing()) head_.cancel();
    head_.filter = Sql(QStringLiteral("BX_NO = ?"), {QStringLiteral("")});
    head_.refresh();
    // All traces of the former claim are cleared before the new record is shown. An empty
    // loadedNo_ is what tells the later steps that nothing is stored yet: no lock check, no row to
    // lock and no old lines to delete.
    loadedNo_.clear();
    loadedClsId_.clear();
    loadedChkMan_.clear();
    loadedHead_.clear();
    loadedLines_.clear();
    stored_.clear();
    storedMaxItm_ = 0;
    loading_ = true;
    lines_.setAllRows({});
    loading_ = false;
    head_.append();
    // The number is only looked up here and shown as a proposal. It is taken during the save, so a
    // new claim that is abandoned uses none up.
    proposedNo_ = PeekNextBillNo(ctx, QStringLiteral("BX"), 0, head_.asDateTime(F("BX_DD")).date());
    head_.setValue(F("BX_NO"), proposedNo_);
    afterShown();
    return true;
}

bool ExpenseClaim::showClaim(const QString& bxNo) {
    // Unsaved head changes are dropped before the read. If no claim has the number, the method
    // returns false with an empty head and leaves loadedNo_ and the lines as they were.
    if (head_.isEditing()) head_.cancel();
    head_.filter = Sql(QStringLiteral("BX_NO = ?"), {keyText(bxNo)});
    head_.refresh();
    if (head_.isEmpty()) return false;
    // The lines must be loaded before shown(), which copies them as the reference for detecting
    // changes to a closed claim.
    loadLines(head_.asString(F("BX_NO")).trimmed());
    shown();
    return true;
}

void ExpenseClaim::shown(bool noApprovalRecord) {
    // These copies record the claim as it was when shown. The save compares the closed mark and
    // approver with the database to notice another user's change, and the head and lines with the
    // current ones to notice changes to a closed claim.
    loadedNo_ = head_.asString(F("BX_NO")).trimmed();
    loadedClsId_ = head_.asString(F("CLS_ID")).trimmed();
    loadedChkMan_ = head_.asString(F("CHK_MAN")).trimmed();
    loadedHead_ = head_.currentValues();
    proposedNo_.clear();
    loadedLines_ = lines_.allRows();
    afterShown(noApprovalRecord);
}

bool ExpenseClaim::move(int button) {
    const QString current = head_.isEmpty() ? QString() : head_.asString(F("BX_NO")).trimmed();
    const QString no = NeighbourBillNo(ctx, Sql(QStringLiteral("SELECT BX_NO FROM MF_BX WHERE BX_NO IS NOT NULL")), F("BX_NO"),
                                       current.isEmpty() ? loadedNo_ : current, button);
    return !no.isEmpty() && showClaim(no);
}

bool ExpenseClaim::cancelEdit() {
    // Cancelling reads the stored claim again, which also discards line changes, as these live in
    // memory alone. A claim that was never saved is replaced by an empty one.
    if (!loadedNo_.isEmpty()) return showClaim(loadedNo_);
    return newClaim();
}

void ExpenseClaim::loadLines(const QString& bxNo) {
    loading_ = true;
    // The flag is cleared by a destructor, so a failed read cannot leave it set. A flag left on
    // would silence the line handlers, and typed amounts would no longer give local ones.
    struct Done {
        bool& f;
        ~Done() { f = false; }
    } done{loading_};
    lines_.setAllRows({});
    auto q = posting::select(ctx, Sql(QStringLiteral("SELECT ") + storedColumns() +
                                          QStringLiteral(" FROM TF_BX WHERE BX_NO = ? ORDER BY ITM"),
                                      {bxNo}));
    lines_.disableControls();
    for (q->first(); !q->eof(); q->next()) {
        lines_.append();
        for (const char* c : kStored) lines_.setValue(F(c), q->value(F(c)));
        lines_.setValue(F("ACC_NO1"), q->value(F("ACC_NO")));
        lines_.post();
    }
    lines_.enableControls();
    lines_.last();
}

void ExpenseClaim::afterShown(bool noApprovalRecord) {
    guard_ = false;
    enterDate();
    bool locked = false;
    const QString usr = head_.asString(F("USR")).trimmed();
    if (!loadedNo_.isEmpty()) {
        const QDate close = ctx.record.CloseDate, date = head_.asDateTime(F("BX_DD")).date();
        // The closing date itself is included: with the books closed on 31 March, a claim of 31
        // March is locked and one of 1 April is not. When the caller knows there is no approval
        // record, just the user's right to act for the maker is tested.
        locked = (close.isValid() && date <= close) ||
                 (noApprovalRecord ? !CanActForUser(ctx, usr, QStringLiteral("BX"))
                                   : IsApprovalFinished(ctx, usr, head_.asString(F("CHK_MAN")).trimmed(), QStringLiteral("BX"), 0,
                                                        loadedNo_) == 1);
    }
    readOnly_ = locked;
    key.rightsMask = locked ? QStringLiteral("YYNYNY") : QString();
    // After a save the flow is the one its transaction found.
    if (!flowOfSave_) flow_ = GetApprovalFlow(ctx, QStringLiteral("BX"), usr.isEmpty() ? ctx.record.UserName : usr);
    flowOfSave_ = false;
    rememberLine();
    if (onShown) onShown();
}

void ExpenseClaim::editHead() {
    if (!head_.isEmpty() && !head_.isEditing()) head_.edit();
}

bool ExpenseClaim::closed() const { return !head_.isEmpty() && head_.asString(QStringLiteral("CLS_ID")).trimmed() == u"T"; }

// A copy is a new claim of today: no number, approver, approval date, payments or line
// identities, and nothing approved.
bool ExpenseClaim::copyClaim() {
    if (head_.isEmpty() || loadedNo_.isEmpty()) return false;
    // Head values and rows are taken out first, because newClaim empties both tables.
    const QVariantList headValues = head_.currentValues();
    QVector<QVariantList> rows = lines_.allRows();
    newClaim();
    for (int i = 0; i < headValues.size(); ++i) {
        // The skipped fields keep what newClaim gave them, so the copy has today's date, the
        // current user, an open state and its own proposed number. Other fields, such as currency
        // and rate, come from the source, which is why AMTN can be kept as copied.
        const QString f = head_.fieldDefs().at(i).name;
        if (f == u"BX_NO" || f == u"BX_DD" || f == u"CHK_MAN" || f == u"CLS_DATE" || f == u"USR" || f == u"CLS_ID" ||
            f == u"PRT_SW")
            continue;
        head_.setValue(i, headValues.at(i));
    }
    loading_ = true;
    lines_.setAllRows(rows);
    for (int r = 0; r < lines_.recordCount(); ++r) {
        lines_.setRowValue(r, F("BX_NO"), QVariant());
        lines_.setRowValue(r, F("BX_ITM"), QVariant());
        for (const char* f : {"BX_AMT", "AMT_SH", "AMTN_SH"}) lines_.setRowValue(r, F(f), Decimal().toVariant());
    }
    loading_ = false;
    lines_.last();
    rememberLine();
    if (onShown) onShown();
    return true;
}

// ---------------------------------------------------------------- field exits

void ExpenseClaim::enterDate() {
    if (!head_.isEmpty()) dateOnEntry_ = head_.asDateTime(F("BX_DD"));
}

bool ExpenseClaim::leaveDate() {
    if (!head_.isEditing()) return true;
    const QDate date = head_.asDateTime(F("BX_DD")).date();
    if (!date.isValid()) {
        // An invalid date is replaced by the one held on entry, or by today if that was invalid
        // too. False tells the window that the exit was refused.
        head_.setValue(F("BX_DD"), dateOnEntry_.isValid() ? dateOnEntry_ : atMidnight(QDate::currentDate()));
        return false;
    }
    if (WarnDateBeforeClose(ctx, date)) return false;
    const QString no = head_.asString(F("BX_NO")).trimmed();
    // Only a number still equal to the proposal follows the new date. One the clerk typed is kept,
    // and so is the number of a stored claim.
    if (head_.state() == DataSetState::Insert && (no.isEmpty() || no == proposedNo_)) {
        proposedNo_ = PeekNextBillNo(ctx, QStringLiteral("BX"), 0, date);
        head_.setValue(F("BX_NO"), proposedNo_);
    }
    head_.setValue(F("USR"), ctx.record.UserName);
    return true;
}

bool ExpenseClaim::leaveNumber(const QString& numberOnEntry, const VisibilityScope& visible) {
    const QString no = head_.asString(F("BX_NO")).trimmed();
    if (no.isEmpty() || no == numberOnEntry.trimmed()) return true;
    MSQLTable stored(ctx.orvDataName(), F("MF_BX"), F("BX_NO"));
    stored.keyRecordOnly = true;
    stored.open();
    // A number hidden from this user is treated here like a free one, so its claim is not shown.
    // For a new claim the duplicate is still refused by recordCheck at save.
    if (!stored.findKey({no}) || !ApplyFindWindowUserFilter(ctx, stored, visible)) return true;
    // Typing the number of a stored claim shows that claim.
    head_.cancel();
    showClaim(no);
    return false;
}

bool ExpenseClaim::leaveClaimant() {
    const QString sal = head_.asString(F("USR_NO")).trimmed();
    if (sal.isEmpty()) return true;
    // An unknown claimant is refused, while an empty one is accepted; recordCheck applies the same
    // rule at save. Expiry is judged at the claim's date, not today's.
    if (!exists(ctx, Sql(QStringLiteral("SELECT 1 FROM SALM WHERE SAL_NO = ?"), {sal}))) return false;
    return !CheckMasterExpired(ctx, 4, sal, head_.asDateTime(F("BX_DD")));
}

void ExpenseClaim::enterDepartment() {
    if (head_.isEditing() && head_.asString(F("DEP")).trimmed().isEmpty()) head_.setValue(F("DEP"), F("0000"));
}

bool ExpenseClaim::leaveDepartment() {
    const QString dep = head_.asString(F("DEP")).trimmed();
    // Unlike the claimant, a department missing from DEPT is accepted. Only one that exists can be
    // refused, namely as expired at the claim's date.
    if (dep.isEmpty() || !exists(ctx, Sql(QStringLiteral("SELECT 1 FROM DEPT WHERE DEP = ?"), {dep}))) return true;
    return !CheckMasterExpired(ctx, 6, dep, head_.asDateTime(F("BX_DD")));
}

void ExpenseClaim::currencyChosen() {
    editHead();
    // The amounts in the claim's currency stay as typed and just their local values are worked out
    // again: 100 at a rate of 1.5 becomes 150. Approved amounts are converted as well, so both
    // pairs keep to the same rate.
    const Decimal r = rate();
    for (int row = 0; row < lines_.recordCount(); ++row) {
        lines_.setRowValue(row, F("AMTN"), (dec(lines_, row, "AMT") * r).round(ctx.record.AmtPoint).toVariant());
        lines_.setRowValue(row, F("AMTN_SH"), (dec(lines_, row, "AMT_SH") * r).round(ctx.record.AmtPoint).toVariant());
    }
    if (onTotalChanged) onTotalChanged();
}

// ---------------------------------------------------------------- lines

void ExpenseClaim::appendLine() {
    if (readOnly_ || closed()) return;
    if (lines_.isEditing()) lines_.post();
    lines_.append();
    rememberLine();
}

void ExpenseClaim::rememberLine() {
    // This copy is what leaveAccount and localAmountChanged compare with, so it has to be renewed
    // whenever the current line changes.
    remembered_ = lines_.isEmpty() ? QVariantList() : lines_.currentValues();
}

bool ExpenseClaim::cellReadOnly(int row, const QString& f) const {
    // AMTN is derived from AMT and the rate, and ITM from the row order, so neither is typed. A
    // negative row means there is no line.
    return row < 0 || readOnly_ || closed() || f == u"AMTN" || f == u"ITM";
}

bool ExpenseClaim::leaveAccount() {
    if (!lines_.isEditing() || !head_.isEditing()) return true;
    // On a claim that has an approver the account is not checked, unless the company setting
    // allows checked records to be changed.
    if (ctx.record.ChangeCheckedVoucher != u"T" && !head_.asString(F("CHK_MAN")).trimmed().isEmpty()) return true;
    const QString acc = lines_.asString(F("ACC_NO")).trimmed();
    const int at = lines_.fieldIndex(F("ACC_NO"));
    const QString before = remembered_.size() > at ? remembered_.at(at).toString().trimmed() : QString();
    // An unchanged account is not looked up again, so an old line whose account has expired since
    // can be left without a message. A line just being inserted is checked regardless.
    if (acc.isEmpty() || (acc == before && lines_.state() != DataSetState::Insert)) return true;
    const QVariantList a = Database::firstRow(ctx.orvData(), Sql(QStringLiteral("SELECT CLS FROM ACCN WHERE ACC_NO = ?"), {acc}));
    if (!a.isEmpty() && !CheckMasterExpired(ctx, 7, acc, head_.asDateTime(F("BX_DD")))) {
        // Only an account with CLS 0 is accepted. One of another class is refused with the typed
        // text left in place, whereas an unknown or expired account is replaced by the former one
        // below.
        if (a.at(0).toString().trimmed() == u"0") return true;
        MessageDlg(LoadFormResourceStr(ctx, F("QENDA"), 11030), MsgDlgType::Information, mbOK);
        return false;
    }
    lines_.setValue(F("ACC_NO"), before.isEmpty() ? QVariant() : QVariant(before));
    MessageDlg(LoadFormResourceStr(ctx, F("ACCAB"), 19005), MsgDlgType::Information, mbOK);
    return false;
}

bool ExpenseClaim::setApprovedAmount(const Decimal& amount) {
    if (!canApprove()) {
        MessageDlg(LoadFormResourceStr(ctx, F("QENDA"), 11024), MsgDlgType::Information, mbOK);
        return false;
    }
    if (lines_.isEmpty() || readOnly_ || closed()) return false;
    // No more than the claimed amount can be approved: for a claim of 100, 100 is accepted and
    // 100.01 is not. gridTableCheck tests this again at save, since the claimed amount may be
    // lowered afterwards.
    if (amount > lines_.asDecimal(F("AMT"))) return false;
    if (!lines_.isEditing()) lines_.edit();
    // The AMT_SH validator lets a nonzero amount through only while this flag is set. The catch
    // block clears it if the set fails, as otherwise approved amounts could be typed straight into
    // the grid.
    guard_ = true;
    try {
        lines_.setValue(F("AMT_SH"), amount.round(places()).toVariant());
    } catch (...) {
        guard_ = false;
        throw;
    }
    guard_ = false;
    lineAmountChanged("AMT_SH", "AMTN_SH");
    lines_.post();
    rememberLine();
    return true;
}

Decimal ExpenseClaim::total() const {
    Decimal sum;
    for (int r = 0; r < lines_.recordCount(); ++r) sum += dec(lines_, r, "AMT");
    return sum;
}

void ExpenseClaim::spreadTotal(const Decimal& newTotal) {
    if (lines_.isEmpty() || readOnly_ || closed()) return;
    if (lines_.isEditing()) lines_.post();
    const Decimal old = total(), typed = newTotal.round(places());
    // A difference of up to 0.001 counts as no change, so leaving the total field untouched
    // neither rewrites the lines nor puts the head into edit.
    if ((typed - old).abs() <= *Decimal::parse(QStringLiteral("0.001"))) return;
    std::vector<Decimal> amounts;
    for (int r = 0; r < lines_.recordCount(); ++r) amounts.push_back(dec(lines_, r, "AMT"));
    const std::vector<Decimal> shares = SpreadTotalOverLines(amounts, typed, old, ctx.record.AmtPoint);
    editHead();
    const Decimal r = rate();
    for (int row = 0; row < lines_.recordCount(); ++row) {
        lines_.setRowValue(row, F("AMT"), shares[size_t(row)].toVariant());
        lines_.setRowValue(row, F("AMTN"), (shares[size_t(row)] * r).round(ctx.record.AmtPoint).toVariant());
    }
    if (onTotalChanged) onTotalChanged();
}

// ---------------------------------------------------------------- closing and printing

bool ExpenseClaim::toggleClosed() {
    // A claim being edited is refused, because the claim is read again at the end and unsaved
    // changes would be lost.
    if (loadedNo_.isEmpty() || head_.isEditing()) return false;
    if (readOnly_ || !key.hasRight(2)) {
        MessageDlg(LoadFormResourceStr(ctx, F("QEN"), 12), MsgDlgType::Warning, mbOK);
        return false;
    }
    const QString to = closed() ? F("F") : F("T");
    const QString no = loadedNo_;
    UserOperation op(ctx.orvData());
    op.context = &ctx;
    const bool ok = op.run([&] {
        // The row is locked and proved to exist before the update, which would otherwise succeed
        // without changing anything if the claim had been deleted. The throw makes the operation
        // fail.
        if (Database::firstRow(ctx.orvData(), Sql(QStringLiteral("SELECT BX_NO FROM MF_BX WHERE BX_NO = ?") +
                                                      posting::forUpdate(ctx),
                                                  {no}))
                .isEmpty())
            throw DbError(QStringLiteral("The record of MF_BX was changed or deleted by another user."));
        Database::exec(ctx.orvData(), Sql(QStringLiteral("UPDATE MF_BX SET CLS_ID = ? WHERE BX_NO = ?"), {to, no}));
    });
    showClaim(no);
    return ok;
}

void ExpenseClaim::markPrinted() {
    if (loadedNo_.isEmpty()) return;
    Database::exec(ctx.orvData(), Sql(QStringLiteral("UPDATE MF_BX SET PRT_SW = 'Y' WHERE BX_NO = ?"), {loadedNo_}));
    // The mark goes straight to the database. The claim is read again only when nothing is being
    // edited, since showClaim would discard the clerk's changes.
    if (!head_.isEditing()) showClaim(loadedNo_);
}

// ---------------------------------------------------------------- save and delete

[[noreturn]] void ExpenseClaim::refuse(int tag, const QString& f, const QString& text) {
    // The tag and field are kept for the window to ask about after the abort. Abort leaves by
    // exception, so the callers need no return after a refusal.
    lastTag_ = tag;
    lastTagField_ = f;
    MessageDlg(text.isEmpty() ? LoadFormResourceStr(ctx, F("QENDA"), tag) : text, MsgDlgType::Error, mbOK);
    if (onFocusField) onFocusField(f);
    Abort();
}

// A stored claim is locked and its lines read again: what the bank side paid meanwhile stays,
// and a claim closed or approved meanwhile is not overwritten.
void ExpenseClaim::lockStoredClaim() {
    stored_.clear();
    storedMaxItm_ = 0;
    if (loadedNo_.isEmpty()) return;
    const QVariantList h = Database::firstRow(
        ctx.orvData(),
        Sql(QStringLiteral("SELECT CLS_ID, CHK_MAN FROM MF_BX WHERE BX_NO = ?") + posting::forUpdate(ctx), {loadedNo_}));
    if (h.isEmpty()) throw DbError(QStringLiteral("The record of MF_BX was changed or deleted by another user."));
    // Both marks are compared with those seen when the claim was shown. If another user closed,
    // reopened or approved it since, the save or delete stops instead of acting on an outdated
    // view.
    if ((h.at(0).toString().trimmed() == u"T") != (loadedClsId_ == u"T")) refuse(11033, F("CLS_ID"));
    if (h.at(1).toString().trimmed() != loadedChkMan_) refuse(11033, F("CLS_ID"));
    auto q = posting::select(ctx, Sql(QStringLiteral("SELECT BX_ITM, BX_AMT, AMT_SH FROM TF_BX WHERE BX_NO = ?") +
                                          posting::forUpdate(ctx),
                                      {loadedNo_}));
    for (q->first(); !q->eof(); q->next()) {
        const int itm = q->value(F("BX_ITM")).toInt();
        storedMaxItm_ = std::max(storedMaxItm_, itm);
        if (itm > 0) stored_[itm] = {q->asDecimal(F("BX_AMT")), q->asDecimal(F("AMT_SH"))};
    }
}

void ExpenseClaim::recordCheck() {
    if (lines_.isEditing()) lines_.post();
    const QString no = head_.asString(F("BX_NO")).trimmed();
    const QDate date = head_.asDateTime(F("BX_DD")).date(), close = ctx.record.CloseDate;
    const QString sal = head_.asString(F("USR_NO")).trimmed();
    if (no.isEmpty()) refuse(19031, F("BX_NO"));
    // A stored claim cannot be renumbered: a changed number is quietly put back, so the post hits
    // the same record.
    if (!loadedNo_.isEmpty() && no != loadedNo_) head_.setValue(F("BX_NO"), loadedNo_);
    if (!date.isValid() || (close.isValid() && date <= close)) refuse(19030, F("BX_DD"));
    if (changedWhileClosed()) refuse(10212, F("CLS_ID"), LoadFormResourceStr(ctx, F("INVAD"), 10212));
    if (!sal.isEmpty() && !exists(ctx, Sql(QStringLiteral("SELECT 1 FROM SALM WHERE SAL_NO = ?"), {sal})))
        refuse(19028, F("USR_NO"));
    const Decimal limit = StrToFloatNoSep(limitText_);
    // A limit of zero means there is none. The absolute total is tested, so with a limit of 5000 a
    // claim of -6000 is refused just like one of 6000.
    if (!limit.isZero() && total().abs() > limit)
        refuse(19012, F("AMT"),
               LoadFormResourceStr(ctx, F("INVAQ"), 19012).arg(FormatNumber(limit, NumberDisplayFormat(ctx.record.AmtPoint))));
    if (head_.state() == DataSetState::Insert) {
        head_.setValue(F("USR"), ctx.record.UserName);
        // Only a typed number is checked for being in use. A proposed one is replaced by a number
        // taken later in the save, so finding it occupied here does not matter.
        if (no != proposedNo_ && exists(ctx, Sql(QStringLiteral("SELECT 1 FROM MF_BX WHERE BX_NO = ?"), {no})))
            refuse(10208, F("BX_NO"), LoadFormResourceStr(ctx, F("INVAD"), 10208));
        head_.setValue(F("PRT_SW"), F("N"));
    }
    // Mode 2 skips the budget check, mode 1 refuses a claim over budget, and with another mode the
    // clerk is asked.
    if (budgetMode != 2) checkBudget();
}

// A claim that was closed and stays closed takes no change; ticking the box off (or on) does.
bool ExpenseClaim::changedWhileClosed() const {
    // The rule holds only when the claim was closed when shown and is still closed now. Reopening
    // it or closing it may therefore be saved together with other changes.
    if (loadedClsId_ != u"T" || !closed()) return false;
    if (lines_.allRows() != loadedLines_) return true;
    const QVariantList now = head_.currentValues();
    const int cls = head_.fieldIndex(F("CLS_ID"));
    for (int i = 0; i < now.size() && i < loadedHead_.size(); ++i)
        if (i != cls && now.at(i) != loadedHead_.at(i)) return true;
    return false;
}

void ExpenseClaim::checkBudget() {
    std::vector<std::pair<QString, Decimal>> lines;
    const Decimal r = rate();
    // The budget is kept in local money, so each line is converted and rounded in the same way as
    // AMTN before it is added up.
    for (int row = 0; row < lines_.recordCount(); ++row)
        lines.emplace_back(str(lines_, row, "ACC_NO"), (dec(lines_, row, "AMT") * r).round(ctx.record.AmtPoint));
    const auto over = FindAccountOverBudget(ctx, head_.asString(F("DEP")).trimmed(), head_.asDateTime(F("BX_DD")).date(), lines);
    if (!over) return;
    const QString first = LoadFormResourceStr(ctx, F("ACCAB"), 12000).arg(over->account + QStringLiteral("  ") + over->name);
    if (budgetMode == 1) {
        lastTag_ = 12000;
        lastTagField_ = F("ACC_NO");
        MessageDlg(first, MsgDlgType::Warning, mbOK);
        Abort();
    }
    const QString ask = first + u'\n' + QString(first.size() / 2, u' ') + LoadFormResourceStr(ctx, F("COMMON"), 19009);
    // Any answer but Yes stops the save, and that includes closing the question.
    if (MessageDlg(ask, MsgDlgType::Information, mbYes | mbNo) != mrYes) {
        lastTag_ = 12000;
        lastTagField_ = F("ACC_NO");
        Abort();
    }
}

void ExpenseClaim::gridTableCheck() {
    loading_ = true;
    struct Done {
        bool& f;
        ~Done() { f = false; }
    } done{loading_};
    for (int row = 0; row < lines_.recordCount(); ++row)
        if (dec(lines_, row, "AMT") < dec(lines_, row, "AMT_SH")) {
            lines_.setRecNo(row);
            // The flag is cleared before the refusal, not just on unwinding, because the message
            // and the focus hook run first and the window should then find the line handlers
            // working.
            loading_ = false;
            refuse(19041, F("AMT"));
        }
    // The loop runs backwards so that removing a row does not shift those still to be visited.
    // Only lines without account, claimed amount and payment go; the loading flag keeps the delete
    // handlers from renumbering or reporting each one.
    for (int row = lines_.recordCount() - 1; row >= 0; --row)
        if (str(lines_, row, "ACC_NO").isEmpty() && dec(lines_, row, "AMT").isZero() && dec(lines_, row, "BX_AMT").isZero()) {
            lines_.setRecNo(row);
            lines_.remove();
        }
    loading_ = false;
    if (lines_.isEmpty()) refuse(19039, F("ACC_NO"));
    // Every stored line that was paid is still there, for no less than was paid on it (as stored now).
    int maxItm = storedMaxItm_;
    std::map<int, int> rowOfItm;
    for (int row = 0; row < lines_.recordCount(); ++row) {
        const int itm = integer(lines_, row, "BX_ITM");
        if (itm > 0) rowOfItm[itm] = row;
        maxItm = std::max(maxItm, itm);
    }
    for (const auto& [itm, s] : stored_) {
        if (s.paid.isZero()) continue;
        const auto row = rowOfItm.find(itm);
        if (row == rowOfItm.end()) refuse(11031, F("ACC_NO"));
        // The payment is compared with the local amount. With 300 paid, a line lowered to 300
        // passes and one at 299.99 is refused.
        if (CompareFloat(dec(lines_, row->second, "AMTN"), s.paid, ctx.record.AmtPoint) < 0) {
            lines_.setRecNo(row->second);
            refuse(11031, F("AMT"));
        }
    }
    const bool inserting = head_.state() == DataSetState::Insert;
    const QDate date = head_.asDateTime(F("BX_DD")).date();
    // The real number is taken after the checks above, so a claim they refuse does not use one up.
    // A number the clerk typed is kept.
    if (inserting && head_.asString(F("BX_NO")).trimmed() == proposedNo_) {
        const QString no = TakeNextBillNo(ctx, QStringLiteral("BX"), 0, date);
        if (!no.isEmpty()) head_.setValue(F("BX_NO"), no);
    }
    proposedNo_.clear();
    // New lines get the next identities, in grid order; the others keep theirs. The paid amounts
    // are those stored.
    for (int row = 0; row < lines_.recordCount(); ++row) {
        int itm = integer(lines_, row, "BX_ITM");
        // Lines that already have an identity keep it, so their payments still match after sorting
        // or deleting. With a highest identity of 5, two new lines get 6 and 7.
        if (itm <= 0) itm = ++maxItm;
        const auto s = stored_.find(itm);
        const Decimal approved = dec(lines_, row, "AMT_SH");
        // Without the approve right, an approved amount may stay as stored or be cleared, but not
        // be set. With 80 stored, 80 and 0 pass and 90 is refused; on a new line only 0 passes.
        if (!canApprove() && approved != (s == stored_.end() ? Decimal() : s->second.amtSh) && !approved.isZero()) {
            lines_.setRecNo(row);
            refuse(11024, F("AMT_SH"));
        }
        lines_.setRowValue(row, F("BX_ITM"), itm);
        lines_.setRowValue(row, F("ITM"), row + 1);
        // The paid amount is taken from the locked rows, not the grid, so a payment booked while
        // the claim was open is not overwritten by an older figure.
        lines_.setRowValue(row, F("BX_AMT"), (s == stored_.end() ? Decimal() : s->second.paid).toVariant());
    }
    flow_ = GetApprovalFlow(ctx, QStringLiteral("BX"), head_.asString(F("USR")).trimmed());
    // A new claim that no approval flow holds goes in approved: its head is written once.
    approvedOnPost_ = inserting && !readOnly_ && !closed() && ApproveNewBillAtOnce(ctx, QStringLiteral("BX"), atMidnight(date), head_);
}

void ExpenseClaim::writeLines() {
    const QString no = head_.asString(F("BX_NO")).trimmed();
    const Engine engine = ctx.dialect().engine();
    // The lines are replaced as a whole: the old rows go and all current ones are inserted. This
    // loses no payment, since the paid amounts and identities were copied into the grid by
    // gridTableCheck, which must have run before.
    if (!loadedNo_.isEmpty())
        Database::exec(ctx.orvData(), Sql(QStringLiteral("DELETE FROM TF_BX WHERE BX_NO = ?"), {loadedNo_}));
    QStringList columns;
    for (const char* c : kStored) columns << F(c);
    QList<QVariantList> rows;
    for (int row = 0; row < lines_.recordCount(); ++row) {
        // The number is read from the head after its post, so the lines follow if a duplicate key
        // made the head take another one.
        lines_.setRowValue(row, F("BX_NO"), no);
        QVariantList values;
        for (const char* c : kStored) values << Database::bindable(lines_.rowValue(row, lines_.fieldIndex(F(c))), engine, F(c));
        rows << values;
    }
    posting::insertRows(ctx, F("TF_BX"), columns, rows);
}

// The claim as stored now (under the lock) is registered for approval.
void ExpenseClaim::dataFlush() {
    if (readOnly_ || closed() || approvedOnPost_) return;
    const QString no = head_.asString(F("BX_NO")).trimmed();
    // A separate table is opened on the stored head, so registering can change that record without
    // touching the one shown in the window.
    MSQLTable stored(ctx.orvDataName(), F("MF_BX"), F("BX_NO"));
    stored.filter = Sql(QStringLiteral("BX_NO = ?"), {no});
    stored.open();
    if (stored.isEmpty()) return;
    RegisterForApproval(ctx, QStringLiteral("BX"), no, 0, atMidnight(stored.asDateTime(F("BX_DD")).date()), stored);
    if (stored.isEditing()) stored.post();
}

void ExpenseClaim::deleteGuard() {
    if (loadedNo_.isEmpty()) Abort();
    // A closed claim cannot be deleted, and unticking the box without saving does not help,
    // because the state at loading counts as well.
    if (closed() || loadedClsId_ == u"T") refuse(10212, F("CLS_ID"), LoadFormResourceStr(ctx, F("INVAD"), 10212));
    for (const auto& [itm, s] : stored_)
        if (!s.paid.isZero()) refuse(11032, F("BX_NO"));
}

void ExpenseClaim::tableDelete() {
    // The number is given back, and the approval record and lines go with the claim. All three use
    // loadedNo_, the number as stored, not what may have been typed in the head.
    RecycleBillNo(ctx, loadedNo_);
    DeleteApprovalRecord(ctx, QStringLiteral("BX"), loadedNo_, 0);
    Database::exec(ctx.orvData(), Sql(QStringLiteral("DELETE FROM TF_BX WHERE BX_NO = ?"), {loadedNo_}));
}

}  // namespace qen
