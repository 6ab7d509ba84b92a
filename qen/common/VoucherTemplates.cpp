/*
 * Lets a user view, add, change and delete voucher templates, each a head row in MF_VHID with
 * debit and credit lines in TF_VHID. The head drives the rest: after it moves, recordMoved()
 * brings position_ in line with its bill kind and reloads both line tables, while a change to a
 * line puts the head into edit through markModified(). Leaving an edited template goes through
 * pendingChanges(), which can stop the caller with EAbort. On a save the line codes are checked,
 * the head is posted, and then the lines are rewritten from the two tables.
 */
#include "common/VoucherTemplates.h"

#include <QSqlQuery>

#include "common/Approval.h"
#include "BatchLookup.h"
#include "Database.h"
#include "common/Formats.h"
#include "Language.h"
#include "common/Lookups.h"
#include "Prompt.h"
#include "common/Rights.h"
#include "common/SharedTables.h"

namespace qen {

const char* const kVoucherTemplateTexts = "INVMODEL";
const char* const kVoucherTemplateProgram = "REFB";

namespace {

constexpr int kKindNameText = 10008;
// Keeps a number at two digits, which is the size of the VOH_ID field and the length moveToFound()
// cuts out of its text.
constexpr int kMaxTemplates = 99;
constexpr int kNameSize = 20;  // MF_VHID.NAME

QString text(const CompanyContext& ctx, int number) {
    return LoadFormResourceStr(ctx, QLatin1String(kVoucherTemplateTexts), number);
}

// The row order matters: a row's index is the position used throughout the editor, and
// TemplateBillKindName() adds it to kKindNameText. A row put in the middle shifts the name texts
// of the rows after it. Kinds may share their line titles, as BT and BM do with 11441.
const std::array<TemplateBillKind, kTemplateBillKindCount> kKinds = {{
    {"SO", 11001, 3, 2},  {"SR", 11021, 2, 3},  {"SA", 11041, 8, 4},  {"SB", 11061, 2, 4},
    {"SD", 11081, 2, 4},  {"BN", 11101, 6, 6},  {"BB", 11121, 4, 7},  {"PO", 11141, 2, 3},
    {"PR", 11161, 3, 2},  {"PC", 11181, 7, 10}, {"PB", 11201, 5, 4},  {"PD", 11221, 4, 2},
    {"LN", 11241, 5, 5},  {"LB", 11261, 7, 3},  {"R0", 11281, 1, 1},  {"R1", 11301, 1, 1},
    {"R2", 11321, 1, 1},  {"R3", 11341, 1, 1},  {"P0", 11351, 1, 1},  {"P2", 11361, 1, 1},
    {"P3", 11381, 2, 2},  {"RT", 11401, 8, 4},  {"PT", 11421, 4, 8},  {"BT", 11441, 4, 3},
    {"BM", 11441, 4, 3},  {"CD", 11461, 5, 5},  {"RD", 11461, 5, 5},  {"IC", 11481, 2, 2},
    {"IJ", 11501, 4, 4},  {"EP", 11521, 2, 4},  {"ER", 11541, 4, 2},  {"F1", 11601, 2, 1},
    {"F2", 11621, 3, 2},  {"F3", 11641, 1, 1},  {"F4", 11661, 4, 3},  {"F5", 11681, 3, 1},
    {"F6", 11701, 6, 4},  {"F7", 11721, 4, 3},  {"TW", 11801, 2, 3},  {"TB", 11901, 2, 5},
    {"MB", 11921, 2, 6},  {"MD", 11931, 2, 6},  {"ML", 11941, 1, 1},  {"MT", 11951, 1, 1},
    {"MM", 11961, 1, 5},  {"R4", 11371, 1, 1},  {"P4", 11391, 1, 1},  {"MC", 11481, 2, 2},
    {"R5", 11291, 1, 1},  {"LZ", 11011, 1, 2},  {"KL", 11031, 1, 1},  {"R6", 11311, 1, 1},
    {"R7", 11315, 1, 1},  {"KM", 11031, 1, 1},  {"R8", 11490, 3, 3},  {"R9", 11561, 1, 1},
    {"TC", 11211, 4, 2},  {"CR", 16001, 1, 1},  {"CP", 16011, 1, 1},  {"BW", 16021, 1, 1},
}};

// Empty codes are stored as empty texts, not as NULL.
QString stored(const QString& s) { return s.isNull() ? QStringLiteral("") : s; }

// The leading zero keeps numbers in order when they are compared as text: 9 becomes "09" and sorts
// before "10".
QString twoDigits(int n) { return n < 10 ? QStringLiteral("0%1").arg(n) : QString::number(n); }

// Gives the debit and the credit table the same fields; they differ in the caption of TITLE. A
// width of 0 hides a field, and a field is read-only unless flagged editable, which leaves ACC_NO
// and ACC_EXP open to the user.
void defineLineFields(const CompanyContext& ctx, MMemTable& t, int titleText) {
    // Shown: name, size, caption, width; the others are kept for the save.
    auto add = [&](const char* name, int size, int label = 0, int width = 0, bool editable = false) {
        FieldDef f;
        f.name = QLatin1String(name);
        f.size = size;
        f.displayWidth = width;
        f.readOnly = !editable;
        f.visible = width > 0;
        if (label) f.displayLabel = text(ctx, label);
        t.addField(f);
    };
    add("BIL_ID", 2);
    add("VOH_ID", 2);
    add("DC", 1);
    add("TITLE", 24, titleText, 14);
    add("DSC1", 40, 12004, 18);
    add("ACC_NO", 20, 12003, 12, true);
    add("ACC_NAME", 40, 12001, 16);
    add("ACC_EXP", 10, 15002, 9, true);
    add("DSR", 40);
    add("REM_ID", 1, 12005, 10);
    t.open();
}

}  // namespace

const std::array<TemplateBillKind, kTemplateBillKindCount>& TemplateBillKinds() { return kKinds; }

// Trims and upper-cases the code and searches from the start, so " so " gives 0. An unlisted code
// gives -1, which callers must test for before indexing kKinds.
int TemplateBillKindPosition(const QString& billId) {
    const QString b = billId.trimmed().toUpper();
    for (int p = 0; p < kTemplateBillKindCount; ++p)
        if (b == QLatin1String(kKinds[p].billId)) return p;
    return -1;
}

// An unknown kind gives 0, and addLine() then leaves title and description empty.
int CatalogLineTitleBase(const QString& billId) {
    const int p = TemplateBillKindPosition(billId);
    return p < 0 ? 0 : kKinds[p].firstLineTitle;
}

// The position is not checked here and must be an index of kKinds: 2, the row of SA, reads text
// 10010.
QString TemplateBillKindName(const CompanyContext& ctx, int position) { return text(ctx, kKindNameText + position); }

// Drops the first character and splits the rest at the first slash, so "*Cash / paid in" gives
// "Cash" and "paid in". Later slashes stay in the description, and without a slash the description
// is empty. The cuts at 24 and 40 match the sizes of TITLE and DSC1.
TemplateLineTitle SplitLineTitle(const QString& t) {
    const QString rest = t.mid(1).trimmed();
    const int slash = rest.indexOf(u'/');
    if (slash < 0) return {rest.left(24), {}};
    return {rest.left(slash).trimmed().left(24), rest.mid(slash + 1).trimmed().left(40)};
}

// Walks the stored numbers in order and stops at the first gap: with 01, 02 and 04 stored, n has
// reached 3 when 4 is read, and 03 is returned. Without a gap the result is the number after the
// last. Nothing is reserved, so two desks can be given the same number; the head's onPostError
// handles that when the row is posted.
std::optional<QString> FirstFreeTemplateNumber(CompanyContext& ctx, const QString& billId) {
    QSqlQuery q = Database::exec(
        ctx.orvData(), Sql(QStringLiteral("SELECT VOH_ID FROM MF_VHID WHERE BIL_ID = ? ORDER BY VOH_ID"), {billId}));
    int n = 1;
    while (q.next()) {
        const QString v = q.value(0).toString().trimmed();
        bool ok = false;
        const int number = v.toInt(&ok);
        // A stored number that is not an integer, an empty one included, ends the search with an
        // exception, which addTemplate() shows as an error message.
        if (!ok) throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(v));
        if (number != n) break;
        ++n;
    }
    // With 01 to 99 all taken, n ends at 100 and there is no number to give.
    if (n > kMaxTemplates) return std::nullopt;
    return twoDigits(n);
}

// Builds the form that moveToFound() takes apart, such as "SO (01)". For an unknown kind the
// result is the trimmed code without a number.
QString TemplateFindText(const QString& billId, const QString& vohId) {
    const QString b = billId.trimmed();
    const int p = TemplateBillKindPosition(b);
    if (p < 0) return b;
    return QStringLiteral("%1 (%2)").arg(QLatin1String(kKinds[p].billId), vohId.trimmed());
}

// ---------------------------------------------------------------- VoucherTemplateEditor

VoucherTemplateEditor::VoucherTemplateEditor(CompanyContext& ctx, const QString& billId, QObject* parent)
    : QObject(parent), ctx_(ctx) {
    // An unknown bill code falls back to the first kind, so that position_ is a valid index of
    // kKinds from the start.
    position_ = std::max(0, TemplateBillKindPosition(billId));

    head.databaseName = ctx.orvDataName();
    head.tableName = QStringLiteral("MF_VHID");
    head.setObjectName(head.tableName);
    head.setKeyFields(QStringLiteral("BIL_ID;VOH_ID"));
    head.open();
    head.onNewRecord = [this](DataSet&) { newTemplate(); };
    // Handles a duplicate key on an insert and nothing else; for other errors, and for edits of a
    // stored row, action is left as it came in.
    head.onPostError = [this](DataSet& d, const DbError& e, DataAction& action) {
        // Another user took the number: take the next free one.
        if (d.state() != DataSetState::Insert || !dynamic_cast<const DuplicateKeyError*>(&e)) return;
        const auto n = FirstFreeTemplateNumber(ctx_, d.asString(QStringLiteral("BIL_ID")).trimmed());
        if (!n) {
            ShowMessage(QStringLiteral("Too Many Templates!"));
            action = DataAction::Abort;
            return;
        }
        // The number found is the one that was just refused, so a retry would post the same key
        // again.
        if (*n == d.asString(QStringLiteral("VOH_ID")).trimmed()) return;
        // The rows of the line tables still carry the old number, which is why saveTemplateLines()
        // takes it from the head.
        d.setValue(QStringLiteral("VOH_ID"), *n);
        action = DataAction::Retry;
    };

    debitLines.setObjectName(QStringLiteral("DebitLines"));
    creditLines.setObjectName(QStringLiteral("CreditLines"));
    defineLineFields(ctx_, debitLines, 10098);
    defineLineFields(ctx_, creditLines, 10099);
    for (MMemTable* t : {&debitLines, &creditLines}) {
        t->setFieldChange(QStringLiteral("ACC_NO"), [this](DataSet& d) {
            if (!linesLoaded_) return;  // lines being loaded get their names in one batch
            d.setValue(QStringLiteral("ACC_NAME"),
                       LookupName(ctx_, sharedTables(ctx_).table(QStringLiteral("ACCN")),
                                  d.asString(QStringLiteral("ACC_NO")).trimmed()));
            markModified();
        });
        // No load test is needed in this handler or the next, because markModified() tests
        // linesLoaded_ itself.
        t->setFieldChange(QStringLiteral("ACC_EXP"), [this](DataSet&) { markModified(); });
        t->setFieldChange(QStringLiteral("REM_ID"), [this](DataSet&) { markModified(); });
    }

    key.head = &head;
    key.context = &ctx;
    key.programCode = QLatin1String(kVoucherTemplateProgram);
    key.onClick = [this](MHBKey&, int button) { onClick(button); };
    // The lines are written after the post, when a number changed by onPostError is final.
    key.afterPost = [this](MHBKey&) { saveTemplateLines(); };
    key.tableDelete = [this](MHBKey&) {
        deleteTemplateLines(head.asString(QStringLiteral("BIL_ID")).trimmed(),
                            head.asString(QStringLiteral("VOH_ID")).trimmed());
        // Remembered for newTemplate(), so that an edit begun on the emptied table does not create
        // a template nobody asked for. A rollback takes the mark back, since the template then
        // still exists.
        justDeleted_ = true;
    };
    key.afterRollback = [this](MHBKey&) { justDeleted_ = false; };
    connect(&key, &MHBKey::saved, this, [this] {
        // Show the stored template in its place among the others.
        const QVariantList k{head.value(QStringLiteral("BIL_ID")), head.value(QStringLiteral("VOH_ID"))};
        head.refresh();
        head.locate(QStringLiteral("BIL_ID;VOH_ID"), k);
        recordMoved();
    });
    connect(&key, &MHBKey::deleted, this, [this] {
        head.refresh();
        recordMoved();
    });
}

VoucherTemplateEditor::~VoucherTemplateEditor() = default;

const TemplateBillKind& VoucherTemplateEditor::kind() const { return kKinds[position_]; }

bool VoucherTemplateEditor::remarkSwitch(const QString& billId) const {
    return UseBillRemarkInVoucher(ctx_, billId);
}

void VoucherTemplateEditor::show() {
    justDeleted_ = false;
    // Selecting the current kind again reads the head and creates a first template if the kind has
    // none.
    selectBillKind(position_);
}

// Settles pending edits, makes sure the kind has at least one template and shows one of them.
// False means that the position was out of range or that pendingChanges() stopped the switch;
// position_ has not been set to the new kind in either case.
bool VoucherTemplateEditor::selectBillKind(int position) {
    if (position < 0 || position >= kTemplateBillKindCount) return false;
    try {
        pendingChanges();
    } catch (const EAbort&) {
        return false;
    }
    // Set before recordMoved() runs, so that finding a template of this kind does not set off
    // onKindFollowed.
    position_ = position;
    const TemplateBillKind& k = kind();
    const QString b = QLatin1String(k.billId);
    QSqlDatabase db = ctx_.orvData();
    try {
        // The head and its lines are committed together, after the last insert.
        Transaction tx(db);
        const bool has = Database::scalar(db, Sql(QStringLiteral("SELECT COUNT(*) FROM MF_VHID WHERE BIL_ID = ?"), {b}))
                             .toInt() > 0;
        if (!has) {
            // The first template of a kind, with every line; lines left without a head go first.
            Database::exec(db, Sql(QStringLiteral("DELETE FROM TF_VHID WHERE BIL_ID = ?"), {b}));
            Database::exec(db, Sql(QStringLiteral("INSERT INTO MF_VHID (BIL_ID, VOH_ID, NAME) VALUES (?, ?, ?)"),
                                   {b, QStringLiteral("01"), TemplateBillKindName(ctx_, position).left(kNameSize)}));
            const QString rem = remarkSwitch(b) ? QStringLiteral("T") : QStringLiteral("F");
            // Items are numbered through both sides: with 3 debit and 2 credit lines, items 1 to 3
            // get D, 4 and 5 get C. newTemplate() splits them in the same way, and the item number
            // also picks the line's title text.
            for (int itm = 1; itm <= k.lineCount(); ++itm)
                Database::exec(db, Sql(QStringLiteral("INSERT INTO TF_VHID (BIL_ID, VOH_ID, ITM, DC, ACC_NO, DSR, "
                                                      "ACC_EXP, REM_ID) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                                       {b, QStringLiteral("01"), itm,
                                        itm <= k.debitLines ? QStringLiteral("D") : QStringLiteral("C"), stored({}),
                                        stored({}), stored({}), rem}));
        }
        tx.commit();
    } catch (const DuplicateKeyError&) {
        // Another desk made the kind's first template at the same moment.
    }
    // Also reached after a duplicate key, and the refresh then brings in the template the other
    // desk made.
    head.refresh();
    if (!head.locate(QStringLiteral("BIL_ID"), {b})) head.first();
    recordMoved();
    return true;
}

bool VoucherTemplateEditor::moveTo(const QString& billId, const QString& vohId) {
    try {
        pendingChanges();
    } catch (const EAbort&) {
        return false;
    }
    const QVariantList k{billId.trimmed().toUpper(), vohId.trimmed()};
    // The rows already loaded are searched first. A miss reads the table again, because another
    // desk may have added the template since, and a second miss returns false.
    if (!head.locate(QStringLiteral("BIL_ID;VOH_ID"), k)) {
        head.refresh();
        if (!head.locate(QStringLiteral("BIL_ID;VOH_ID"), k)) return false;
    }
    recordMoved();
    return true;
}

bool VoucherTemplateEditor::moveToFound(const QString& findText) {
    // In "SO (01)" open is 3: the text before it is the code, whose trailing blank the search
    // trims, and the two characters after it are the number.
    const int open = findText.indexOf(u'(');
    if (open < 0) return false;
    const int p = TemplateBillKindPosition(findText.left(open));
    if (p < 0) return false;
    return moveTo(QLatin1String(kKinds[p].billId), findText.mid(open + 1, 2));
}

// The key decides first, and the head moves when the click was accepted. Buttons other than the
// four moves are passed to the key as well, but return false here even when it accepted them.
bool VoucherTemplateEditor::navigate(int button) {
    if (!key.click(button)) return false;
    switch (button) {
    case MHBKey::First:
        head.first();
        break;
    case MHBKey::Prior:
        head.prior();
        break;
    case MHBKey::Next:
        head.next();
        break;
    case MHBKey::Last:
        head.last();
        break;
    default:
        return false;
    }
    recordMoved();
    return true;
}

bool VoucherTemplateEditor::cancel() {
    if (!head.isEditing()) return true;
    if (!key.click(MHBKey::Cancel)) return false;
    // The click may have ended the edit already, as pendingChanges() does for a user without the
    // rights, so the state is tested again.
    if (head.isEditing()) head.cancel();
    recordMoved();
    return true;
}

bool VoucherTemplateEditor::addTemplate() {
    if (!key.hasRight(1)) {
        MessageDlg(LoadFormResourceStr(ctx_, QStringLiteral("QEN"), 11), MsgDlgType::Warning, mbOK);
        return false;
    }
    if (!key.click(MHBKey::Add)) return false;
    justDeleted_ = false;  // the user asked for a new template: it is not swallowed
    // Taken before append() leaves the current row. It stays empty when there is no template to go
    // back to.
    const QVariantList shown = head.isEmpty() ? QVariantList()
                                              : QVariantList{head.value(QStringLiteral("BIL_ID")),
                                                             head.value(QStringLiteral("VOH_ID"))};
    try {
        // append() runs newTemplate() through onNewRecord, and what that throws lands in the
        // handlers below. EAbort gets no message here, since newTemplate() has already told the
        // user when the numbers ran out.
        head.append();
        return true;
    } catch (const EAbort&) {
    } catch (const EConvertError& e) {
        MessageDlg(QString::fromUtf8(e.what()), MsgDlgType::Error, mbOK);
    } catch (const DbError& e) {
        MessageDlg(e.userText(), MsgDlgType::Error, mbOK);
    }
    // Nothing was added: back to the template shown before.
    if (!shown.isEmpty()) head.locate(QStringLiteral("BIL_ID;VOH_ID"), shown);
    recordMoved();
    return false;
}

// Installed as key.onClick, where Abort() is the way to stop a button. Save is stopped by a bad
// line code, Delete passes without a question from here, and the other buttons settle pending
// edits first.
void VoucherTemplateEditor::onClick(int button) {
    if (button == MHBKey::Save) {
        const BadCode bad = checkLineCodes();
        if (bad == BadCode::None) return;
        const bool account = bad == BadCode::DebitAccount || bad == BadCode::CreditAccount;
        MessageDlg(text(ctx_, account ? 14000 : 15001), MsgDlgType::Information, mbOK);
        // checkLineCodes() has already made the bad line current in its table; the callback is
        // told which side and which code it was.
        if (onBadCode) onBadCode(bad);
        Abort();
    }
    if (button == MHBKey::Delete) return;
    pendingChanges();
}

// Returns when the caller may go on: nothing was being edited, the edits were saved, or they were
// dropped because the user lacks right 1 or 2. Answering No drops the edits and Cancel keeps them,
// but both throw, so the action that raised the question is not carried out.
void VoucherTemplateEditor::pendingChanges() {
    if (!head.isEditing()) return;
    if (key.hasRight(1) && key.hasRight(2)) {
        const int answer = MessageDlg(text(ctx_, 14001), MsgDlgType::Confirmation, mbYes | mbNo | mbCancel);
        if (answer == mrYes) {
            if (!key.save()) Abort();
            return;
        }
        if (answer == mrNo) {
            head.cancel();
            recordMoved();
        }
        Abort();
    }
    head.cancel();
    recordMoved();
}

void VoucherTemplateEditor::markModified() {
    // The linesLoaded_ test keeps the filling of the tables from counting as an edit. The
    // isEditing() test limits onMarkedModified to the first change of an edit.
    if (!linesLoaded_ || head.isEditing() || head.isEmpty()) return;
    head.edit();
    if (onMarkedModified) onMarkedModified();
}

// To be called after the head has moved or its edit was cancelled. The lines are read from the
// database again, so unsaved changes in the line tables are replaced.
void VoucherTemplateEditor::recordMoved() {
    if (!head.isEmpty()) {
        const int p = TemplateBillKindPosition(head.asString(QStringLiteral("BIL_ID")));
        if (p >= 0 && p != position_) {
            position_ = p;
            if (onKindFollowed) onKindFollowed(p);
        }
    }
    // Comes before onTemplateShown, so that the callback finds the lines of the template now
    // shown.
    loadTemplateLines();
    if (onTemplateShown) onTemplateShown();
}

void VoucherTemplateEditor::addLine(MMemTable& lines, const QString& billId, const QString& vohId, const QString& dc,
                                    int itm, const QString& accNo, const QString& dsr, const QString& accExp,
                                    const QString& accName) {
    const int base = CatalogLineTitleBase(billId);
    // The text number is the base plus the item less one: SO starts at 11001, so item 3 reads
    // 11003.
    const TemplateLineTitle t = base > 0 ? SplitLineTitle(text(ctx_, base + itm - 1)) : TemplateLineTitle{};
    lines.append();
    lines.setValue(QStringLiteral("BIL_ID"), billId);
    lines.setValue(QStringLiteral("VOH_ID"), vohId);
    lines.setValue(QStringLiteral("DC"), dc);
    lines.setValue(QStringLiteral("TITLE"), t.title);
    lines.setValue(QStringLiteral("DSC1"), t.description);
    lines.setValue(QStringLiteral("ACC_NO"), accNo);
    lines.setValue(QStringLiteral("ACC_NAME"), accName);
    lines.setValue(QStringLiteral("DSR"), dsr);
    lines.setValue(QStringLiteral("ACC_EXP"), accExp);
    // Follows the current switch rather than the stored REM_ID, which loadTemplateLines() does not
    // read.
    lines.setValue(QStringLiteral("REM_ID"), remarkSwitch(billId) ? QStringLiteral("T") : QStringLiteral("F"));
    lines.post();
}

void VoucherTemplateEditor::loadTemplateLines() {
    // Off while rows are filled, so that the values set by addLine() neither look up account names
    // one by one nor put the head into edit.
    linesLoaded_ = false;
    debitLines.emptyTable();
    creditLines.emptyTable();
    if (!head.isEmpty()) {
        const QString b = head.asString(QStringLiteral("BIL_ID")).trimmed();
        const QString v = head.asString(QStringLiteral("VOH_ID")).trimmed();
        QSqlQuery q = Database::exec(
            ctx_.orvData(), Sql(QStringLiteral("SELECT DC, ITM, ACC_NO, DSR, ACC_EXP FROM TF_VHID "
                                               "WHERE BIL_ID = ? AND VOH_ID = ? ORDER BY ITM"),
                                {b, v}));
        struct Stored {
            QString dc;
            int itm;
            QString accNo, dsr, accExp;
        };
        // The rows are collected before any is shown, so that the names of all their accounts come
        // from a single lookup.
        QVector<Stored> stored;
        QStringList accounts;
        while (q.next()) {
            stored.append({q.value(0).toString().trimmed().toUpper(), q.value(1).toInt(), q.value(2).toString(),
                           q.value(3).toString(), q.value(4).toString()});
            if (!stored.last().accNo.trimmed().isEmpty()) accounts << stored.last().accNo.trimmed();
        }
        QHash<QString, QString> names;
        if (!accounts.isEmpty())
            names = BatchLookup(ctx_.orvData(), QStringLiteral("ACCN"), QStringLiteral("ACC_NO"),
                                {NameFieldFor(ctx_.record.LanguageNo, {})})
                        .fetchText(accounts);
        for (const Stored& s : stored) {
            // DC was trimmed and upper-cased on reading. A row with any value but D or C appears
            // in neither table.
            MMemTable* t = s.dc == u"D" ? &debitLines : s.dc == u"C" ? &creditLines : nullptr;
            if (!t) continue;
            // An account without a name in the lookup result is shown with an empty name.
            addLine(*t, b, v, s.dc, s.itm, s.accNo, s.dsr, s.accExp, names.value(s.accNo.trimmed()));
        }
    }
    debitLines.first();
    creditLines.first();
    linesLoaded_ = true;
}

// Fills the head row just begun with the kind, a free number and a name, and builds its blank
// lines. When no template can be started it takes the new row back and throws, so that the caller
// does not go on with it.
void VoucherTemplateEditor::newTemplate() {
    if (justDeleted_) {
        // The edit of a table emptied by a delete starts no template.
        justDeleted_ = false;
        head.cancel();
        loadTemplateLines();
        Abort();
    }
    try {
        linesLoaded_ = false;
        const TemplateBillKind& k = kind();
        const QString b = QLatin1String(k.billId);
        const auto n = FirstFreeTemplateNumber(ctx_, b);
        if (!n) {
            ShowMessage(QStringLiteral("Too Many Templates!"));
            Abort();
        }
        head.setValue(QStringLiteral("BIL_ID"), b);
        head.setValue(QStringLiteral("VOH_ID"), *n);
        head.setValue(QStringLiteral("NAME"), TemplateBillKindName(ctx_, position_).left(kNameSize));
        debitLines.emptyTable();
        creditLines.emptyTable();
        for (int j = 1; j <= k.lineCount(); ++j) {
            const bool debit = j <= k.debitLines;
            addLine(debit ? debitLines : creditLines, b, *n, debit ? QStringLiteral("D") : QStringLiteral("C"), j,
                    {}, {}, {});
        }
        debitLines.first();
        creditLines.first();
        linesLoaded_ = true;
    } catch (...) {
        // Reached for the Abort() above as well as for database errors. cancel() discards the
        // half-made row, and loadTemplateLines() restores the lines of the current template and
        // turns linesLoaded_ on again; if it stayed off, later changes to lines would not mark the
        // head.
        head.cancel();
        loadTemplateLines();
        throw;
    }
}

// Returns the first bad code, taking debit lines before credit lines and, within a line, the
// account before the cash flow code. Empty codes pass. The line at fault becomes the current row
// of its table.
VoucherTemplateEditor::BadCode VoucherTemplateEditor::checkLineCodes() {
    // A row still being edited is posted first, because the checks below read the rows by index.
    debitLines.post();
    creditLines.post();
    struct Side {
        MMemTable* lines;
        BadCode account, cashFlow;
    };
    const Side sides[] = {Side{&debitLines, BadCode::DebitAccount, BadCode::DebitCashFlow},
                          Side{&creditLines, BadCode::CreditAccount, BadCode::CreditCashFlow}};
    auto codeOf = [](const Side& s, const char* field, int r) {
        return s.lines->rowValue(r, s.lines->fieldIndex(QLatin1String(field))).toString().trimmed();
    };
    // The codes of every line are checked in one batch per table.
    QStringList accounts, cashFlows;
    for (const Side& s : sides)
        for (int r = 0; r < s.lines->recordCount(); ++r) {
            if (const QString acc = codeOf(s, "ACC_NO", r); !acc.isEmpty()) accounts << acc;
            if (const QString exp = codeOf(s, "ACC_EXP", r); !exp.isEmpty()) cashFlows << exp;
        }
    QSqlDatabase db = ctx_.orvData();
    QHash<QString, QVariantList> knownAccounts, knownCashFlows;
    if (!accounts.isEmpty())
        knownAccounts = BatchLookup(db, QStringLiteral("ACCN"), QStringLiteral("ACC_NO"), {}).fetch(accounts);
    if (!cashFlows.isEmpty())
        knownCashFlows = BatchLookup(db, QStringLiteral("CSH_FRO"), QStringLiteral("CSH_FRO"), {}).fetch(cashFlows);
    for (const Side& s : sides)
        for (int r = 0; r < s.lines->recordCount(); ++r) {
            const QString acc = codeOf(s, "ACC_NO", r);
            if (!acc.isEmpty() && !knownAccounts.contains(acc)) {
                s.lines->setRecNo(r);
                return s.account;
            }
            const QString exp = codeOf(s, "ACC_EXP", r);
            if (!exp.isEmpty() && !knownCashFlows.contains(exp)) {
                s.lines->setRecNo(r);
                return s.cashFlow;
            }
        }
    return BadCode::None;
}

// Serves both the deletion of a template and the first step of a save. It opens no transaction of
// its own, and neither does saveTemplateLines(); both run from hooks of the key.
void VoucherTemplateEditor::deleteTemplateLines(const QString& billId, const QString& vohId) {
    Database::exec(ctx_.orvData(),
                   Sql(QStringLiteral("DELETE FROM TF_VHID WHERE BIL_ID = ? AND VOH_ID = ?"), {billId, vohId}));
}

// Replaces the stored lines as a whole, so that the items are numbered from 1 without gaps. Debit
// lines must be written first because the item number picks the title on the next load: after 3
// debit lines the first credit line is item 4 again.
void VoucherTemplateEditor::saveTemplateLines() {
    const QString b = head.asString(QStringLiteral("BIL_ID")).trimmed();
    const QString v = head.asString(QStringLiteral("VOH_ID")).trimmed();
    deleteTemplateLines(b, v);
    // One value for all lines, taken from the same switch that addLine() uses for display.
    const QString rem = remarkSwitch(b) ? QStringLiteral("T") : QStringLiteral("F");
    auto textOf = [](const MMemTable& t, int row, const char* field) {
        return t.rowValue(row, t.fieldIndex(QLatin1String(field))).toString();
    };
    int itm = 0;
    for (MMemTable* t : {&debitLines, &creditLines}) {
        for (int r = 0; r < t->recordCount(); ++r)
            Database::exec(ctx_.orvData(),
                           Sql(QStringLiteral("INSERT INTO TF_VHID (BIL_ID, VOH_ID, ITM, DC, ACC_NO, DSR, ACC_EXP, "
                                              "REM_ID) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                               {b, v, ++itm, textOf(*t, r, "DC"), stored(textOf(*t, r, "ACC_NO").trimmed()),
                                stored(textOf(*t, r, "DSR")), stored(textOf(*t, r, "ACC_EXP").trimmed()), rem}));
    }
}

}  // namespace qen
