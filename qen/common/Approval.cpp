/*
 * Decides whether a bill is held by an approval flow, and keeps the SH_DJ record of bills that
 * are. The central question is GetApprovalFlow(): two company switches, the user's row in SH_USR
 * and a first step in TF_SHLC settle it, and an answer is reused within one transaction.
 * RegisterForApproval() acts on the answer by stamping the bill or writing a record, while
 * ApprovedOnSave() tells beforehand how that will end. The shared tables keep the row found last,
 * so a row must be read before another search moves the table.
 */
#include "common/Approval.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <functional>
#include <optional>

#include "common/BillGroups.h"
#include "common/CompanySettings.h"
#include "common/Rights.h"
#include "common/SharedTables.h"

namespace qen {

// The names follow the INI file that MigrateApprovalIni() takes over: ORVSH.INI, section LIM_NRSH,
// then the key.
const char* const kSettingIsChkLimNrSH = "ORVSH.LIM_NRSH.IsChkLim_NrSH";
const char* const kSettingIsOutLimNrDisCnt = "ORVSH.LIM_NRSH.IsOutLimNr_DisCnt";

namespace {

// For these kinds makerOf() takes the user of lines after the first from TRS_MAN. P1 is not among
// them, so its lines go by USR.
const QString kNoteKinds = QStringLiteral("R0,R1,R2,R3,R4,R5,R6,R7,R8,R9,RA,P0,P2,P3,P4,P5");

// Compares whole items: R does not match R0, and an empty id matches nothing in these lists.
bool inList(const QString& list, const QString& id) { return list.split(u',').contains(id); }
bool isVoucherKind(const QString& bilId) { return inList(QStringLiteral("VH,VK"), bilId); }

QString textOf(DataSet& ds, const char* field) {
    // A field the bill does not have reads as empty, so callers can ask bills of different kinds
    // for the same field.
    const QString f = QString::fromLatin1(field);
    return ds.hasField(f) ? ds.value(f).toString() : QString();
}

// The file of a path that names either the file or its folder.
QString approvalIniFile(const QString& path) {
    const QFileInfo info(path);
    if (info.isFile()) return info.absoluteFilePath();
    if (!info.isDir()) return {};
    const QDir dir(path);
    // Compared without regard to case, because a file system may tell ORVSH.INI from orvsh.ini.
    for (const QString& f : dir.entryList(QDir::Files))
        if (f.compare(QLatin1String("ORVSH.INI"), Qt::CaseInsensitive) == 0) return dir.filePath(f);
    return {};
}

// Boolean keys of one section, read as INI files write them: a number (not 0 is true) or a word.
QHash<QString, bool> readIniBooleans(const QString& file, const QString& section) {
    QHash<QString, bool> out;
    QFile f(file);
    // A file that cannot be opened gives no keys, and the caller's defaults apply.
    if (!f.open(QIODevice::ReadOnly)) return out;
    QString text = QString::fromUtf8(f.readAll());
    // A byte order mark is not white space to trimmed(), so one left in place would hide a section
    // header on the first line.
    if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);
    bool inSection = false;
    for (const QString& raw : text.split(u'\n')) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(u';') || line.startsWith(u'#')) continue;
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            inSection = line.mid(1, line.size() - 2).trimmed().compare(section, Qt::CaseInsensitive) == 0;
            continue;
        }
        const int eq = line.indexOf(u'=');
        // Skips lines outside the section, lines without an equals sign and lines with nothing
        // before it.
        if (!inSection || eq <= 0) continue;
        // Keys are stored in capitals, so callers must look them up in capitals. When a key is
        // repeated, the later readable value wins.
        const QString key = line.left(eq).trimmed().toUpper();
        const QString value = line.mid(eq + 1).trimmed().toUpper();
        bool isNumber = false;
        // 0 is false, while 1 and -1 are true. A value such as 1.5 is neither a whole number nor a
        // known word; it is left out, and the caller's default applies.
        const long long n = value.toLongLong(&isNumber);
        if (isNumber)
            out.insert(key, n != 0);
        else if (value == u"TRUE" || value == u"T" || value == u"YES" || value == u"Y")
            out.insert(key, true);
        else if (value == u"FALSE" || value == u"F" || value == u"NO" || value == u"N")
            out.insert(key, false);
    }
    return out;
}

// Stamps the bill approved by the saver; the approver is kept when set or when an approval record
// exists (asked only then).
void approveAtOnce(CompanyContext& ctx, const QString& bilId, const QDateTime& date, DataSet& bill, bool wasBrowse,
                   const std::function<bool()>& hasRecord) {
    if (isVoucherKind(bilId)) return;
    bill.edit();
    bill.setValue(QStringLiteral("CLS_DATE"), date);
    // The record is searched for when the bill has no approver yet, which spares a lookup for the
    // others.
    if (bill.value(QStringLiteral("CHK_MAN")).toString().isEmpty() && !hasRecord())
        bill.setValue(QStringLiteral("CHK_MAN"), ctx.record.UserName);
    // A bill the caller was already editing stays in edit, and the caller posts it together with
    // its own changes.
    if (wasBrowse) bill.post();
}

// The other-income and other-expense bills linked to a sales ("SA") or purchase ("PC") bill.
void setLinks(const QString& bilId, DataSet& bill, MSQLTable& record, bool clearEmpty) {
    const bool sales = bilId == u"SA";
    if (!sales && bilId != u"PC") return;
    // The kinds swap with the side: EP_NO is linked as ER on a sales bill and as EP on a purchase
    // bill, EP_NO1 the other way round.
    const struct {
        const char* billField;
        const char* idField;
        const char* noField;
        QString kind;
    } links[] = {{"EP_NO", "OT_ID", "OT_NO", sales ? QStringLiteral("ER") : QStringLiteral("EP")},
                 {"EP_NO1", "OT_ID2", "OT_NO2", sales ? QStringLiteral("EP") : QStringLiteral("ER")}};
    for (const auto& l : links) {
        const QString no = textOf(bill, l.billField);
        const QString idField = QString::fromLatin1(l.idField), noField = QString::fromLatin1(l.noField);
        if (!no.isEmpty()) {
            record.setValue(idField, l.kind);
            record.setValue(noField, no);
        } else if (clearEmpty) {
            // Used for an existing record, where a link that has gone from the bill must go from
            // the record as well; a newly appended row has none to clear.
            record.setValue(idField, QVariant());
            record.setValue(noField, QVariant());
        }
    }
}

// The flows asked within one transaction: approval is switched on and off between operations, so
// an answer is kept only as long as the transaction that read it.
struct FlowsOfTransaction {
    // Zero means that answers may not be kept: flowReading() then reads afresh and stores no flow.
    quint64 serial = 0;
    QHash<QString, QString> flows;  // user \x1f bill kind -> flow
    std::optional<ApprovalSwitches> switches;
};

FlowsOfTransaction& flowsOfTransaction(CompanyContext& ctx) {
    return ctx.cache<FlowsOfTransaction>(kSettingsDerivedCache, [] { return new FlowsOfTransaction; });
}

// The first step of a flow, positioned on its row; false when the flow has none.
bool findFirstStep(CompanyContext& ctx, const QString& bilId, const QString& mobId) {
    // The last part of the key is the step number.
    return sharedTables(ctx).table(QStringLiteral("TF_SHLC")).findKey({bilId, mobId, 1});
}

// A failed write leaves the shared object clean for the next bill.
void postOrCancel(DataSet& ds) {
    try {
        ds.post();
    } catch (...) {
        ds.cancel();
        throw;
    }
}

}  // namespace

ApprovalSwitches ReadApprovalSwitches(CompanyContext& ctx) {
    // Both in one read.
    const QList<bool> on = CompanySettingBools(
        ctx, {QString::fromLatin1(kSettingIsChkLimNrSH), QString::fromLatin1(kSettingIsOutLimNrDisCnt)});
    return {on.at(0), on.at(1)};
}

bool WriteApprovalSwitches(CompanyContext& ctx, const ApprovalSwitches& s) {
    Transaction tx(ctx.orvData());
    // The second write is skipped when the first fails, and the commit needs both, so one switch
    // is not changed without the other.
    const bool done =
        WriteCompanySetting(ctx, QString::fromLatin1(kSettingIsChkLimNrSH), BoolSettingText(s.isChkLimNrSH)) &&
        WriteCompanySetting(ctx, QString::fromLatin1(kSettingIsOutLimNrDisCnt), BoolSettingText(s.isOutLimNrDisCnt));
    if (done) tx.commit();
    return done;
}

bool MigrateApprovalIni(CompanyContext& ctx, const QString& iniPath) {
    const QString names[] = {QString::fromLatin1(kSettingIsChkLimNrSH), QString::fromLatin1(kSettingIsOutLimNrDisCnt)};
    // One setting already present is enough to stop the takeover, so values kept in the company
    // settings are not overwritten from the file.
    for (const QString& n : names)
        if (ReadCompanySetting(ctx, n)) return false;
    const QString file = approvalIniFile(iniPath);
    if (file.isEmpty()) return false;
    const QHash<QString, bool> keys = readIniBooleans(file, QStringLiteral("LIM_NRSH"));
    // A key absent from the file counts as false and is handed over like the others.
    return TakeOverCompanySettings(
        ctx, {{names[0], BoolSettingText(keys.value(QStringLiteral("ISCHKLIM_NRSH"), false))},
              {names[1], BoolSettingText(keys.value(QStringLiteral("ISOUTLIMNR_DISCNT"), false))}});
}

namespace {
// The flow; `alsoReads` go with the read of the switches and the flow when there is one
// (`alsoRead` then says so).
QString flowReading(CompanyContext& ctx, const QString& bilId, const QString& usr, const QList<Sql>& alsoReads,
                    QVariantList& alsoValues, bool& alsoRead) {
    if (bilId.isEmpty()) return {};
    const QString user = usr.isEmpty() ? ctx.record.UserName : usr;
    const quint64 serial = Transaction::currentSerial(ctx.orvData());
    FlowsOfTransaction& known = flowsOfTransaction(ctx);
    // Another transaction has begun, or none is open: the flows and the switches of the earlier
    // one are both dropped.
    if (known.serial != serial) known = {serial, {}};
    // The separator keeps user AB with kind C apart from user A with kind BC.
    const QString key = user + QChar(0x1f) + bilId;
    if (serial != 0) {
        const auto it = known.flows.constFind(key);
        // Here alsoRead stays false, which tells the caller that its extra reads have not been
        // made.
        if (it != known.flows.constEnd()) return *it;
    }
    QString flow;
    std::optional<QString> read;  // the user's flow, read with the switches
    if (serial == 0 || !known.switches) {
        // The switches and the user's flow of the kind in one read.
        // (the first by key, as the shared table's key record finds it)
        const Sql flowOfUser(QStringLiteral("SELECT MOB_ID FROM SH_USR WHERE USR = ? AND BIL_ID = ? ORDER BY MOB_ID") +
                                 ctx.dialect().limit(1),
                             {user, bilId});
        QVariantList values;
        const QList<bool> on = CompanySettingBools(
            ctx, {QString::fromLatin1(kSettingIsChkLimNrSH), QString::fromLatin1(kSettingIsOutLimNrDisCnt)}, false,
            QList<Sql>{flowOfUser} + alsoReads, values);
        // The user's flow comes first in the results, so the extra values are shifted by one:
        // alsoValues[0] is values[1].
        for (int i = 0; i < alsoValues.size(); ++i) alsoValues[i] = values.value(i + 1);
        alsoRead = true;
        known.switches = ApprovalSwitches{on.at(0), on.at(1)};
        const QVariant mobId = values.value(0);
        // A user without a flow gives an empty string, not an empty optional, so the code below
        // does not search SH_USR again.
        read = mobId.isNull() ? QString() : mobId.toString();
    }
    const ApprovalSwitches s = *known.switches;
    // Flows apply when isChkLimNrSH is off, or when both switches are on. With isChkLimNrSH on and
    // isOutLimNrDisCnt off no bill has a flow.
    if (!s.isChkLimNrSH || s.isOutLimNrDisCnt) {
        if (read) {
            flow = *read;
        } else {
            // Reached when the switches were read earlier in this transaction, for another user or
            // kind; the flow alone is then looked up.
            MSQLTable& flows = sharedTables(ctx).table(QStringLiteral("SH_USR"));
            if (flows.findKey({user, bilId})) flow = flows.asString(QStringLiteral("MOB_ID"));
        }
        // A flow without a first step holds no bill: RegisterForApproval approves the bill at
        // once, so its postings are made as without a flow.
        if (!flow.isEmpty() && !findFirstStep(ctx, bilId, flow)) flow.clear();
    }
    // An empty flow is stored too, so a kind without one is not searched for again in this
    // transaction.
    if (serial != 0) known.flows.insert(key, flow);
    return flow;
}
}  // namespace

QString GetApprovalFlow(CompanyContext& ctx, const QString& bilId, const QString& usr) {
    QVariantList none;
    bool read = false;
    return flowReading(ctx, bilId, usr, {}, none, read);
}

QString GetApprovalFlowReading(CompanyContext& ctx, const QString& bilId, const QString& usr, const QList<Sql>& alsoReads,
                               QVariantList& alsoValues) {
    // Sized before the read, so the caller gets one entry per query, possibly invalid, even when
    // bilId is empty.
    alsoValues = QVariantList(alsoReads.size());
    bool read = false;
    const QString flow = flowReading(ctx, bilId, usr, alsoReads, alsoValues, read);
    if (read || alsoReads.isEmpty()) return flow;
    // The flow needed no read of its own: the others in one statement.
    Sql sql(QStringLiteral("SELECT "));
    // Each query becomes a subselect in one row, as in SELECT (first), (second), so each has to
    // yield a single column and at most one row.
    for (int i = 0; i < alsoReads.size(); ++i) {
        sql.add(i ? QStringLiteral(", (") : QStringLiteral("("));
        sql.add(alsoReads[i]);
        sql.add(QStringLiteral(")"));
    }
    const QVariantList r = Database::firstRow(ctx.orvData(), sql);
    for (int i = 0; i < alsoValues.size(); ++i) alsoValues[i] = r.value(i);
    return flow;
}

namespace {
// The user whose flow applies to the bill (line): a note's later rows are the changer's.
QString makerOf(const QString& bilId, int itm, DataSet& bill) {
    return inList(kNoteKinds, bilId) && itm > 1 ? textOf(bill, "TRS_MAN") : textOf(bill, "USR");
}
}  // namespace

bool ApprovedOnSave(CompanyContext& ctx, const QString& bilId, const QString& bilNo, int itm, DataSet& bill) {
    if (!bill.value(QStringLiteral("CHK_MAN")).toString().isEmpty()) return true;
    // Matches what RegisterForApproval() does: a voucher is not stamped there, and a bill with a
    // flow gets a record instead of an approver.
    if (isVoucherKind(bilId) || !GetApprovalFlow(ctx, bilId, makerOf(bilId, itm, bill)).isEmpty()) return false;
    // With no flow, an existing record still keeps approveAtOnce() from filling in the approver,
    // so such a bill does not count as approved.
    return !sharedTables(ctx).table(QStringLiteral("SH_DJ")).findKey({bilId, bilNo, itm});
}

void RegisterForApproval(CompanyContext& ctx, const QString& bilId, const QString& bilNo, int itm,
                         const QDateTime& date, DataSet& bill) {
    // Taken before anything edits the bill, since approveAtOnce() posts it if it was not being
    // edited on entry.
    const bool wasBrowse = bill.state() == DataSetState::Browse;
    MSQLTable& records = sharedTables(ctx).table(QStringLiteral("SH_DJ"));
    // Besides answering, a successful search leaves the shared table on the record, and the edit
    // further down relies on that row.
    const auto hasRecord = [&] { return records.findKey({bilId, bilNo, itm}); };

    const QString mobId = GetApprovalFlow(ctx, bilId, makerOf(bilId, itm, bill));
    if (mobId.isEmpty()) {
        approveAtOnce(ctx, bilId, date, bill, wasBrowse, hasRecord);
        return;
    }
    if (isVoucherKind(bilId) && ctx.record.ChangeCheckedVoucher == u"T") return;
    // A bill that already has an approver needs no record.
    if (!bill.value(QStringLiteral("CHK_MAN")).toString().isEmpty()) return;

    QString dep = DepartmentOfUser(ctx);
    if (dep.isEmpty()) dep = QStringLiteral("0000");
    MSQLTable& steps = sharedTables(ctx).table(QStringLiteral("TF_SHLC"));
    // Needed for its position as well: a flow answered from memory made no search, and this one
    // puts the shared table on step 1, from which USR and OTHUSR are copied below.
    if (!findFirstStep(ctx, bilId, mobId)) {
        approveAtOnce(ctx, bilId, date, bill, wasBrowse, hasRecord);
        return;
    }
    if (hasRecord()) {
        // Saving again renews the date and the links. The checker, the flow and the maker stay, so
        // an approval under way does not start over.
        records.edit();
        records.setValue(QStringLiteral("BIL_DD"), date);
        setLinks(bilId, bill, records, /*clearEmpty=*/true);
        postOrCancel(records);
        return;
    }
    records.append();
    records.setValue(QStringLiteral("BIL_ID"), bilId);
    records.setValue(QStringLiteral("BIL_NO"), bilNo);
    records.setValue(QStringLiteral("BIL_ITM"), itm);
    records.setValue(QStringLiteral("BIL_DD"), date);
    records.setValue(QStringLiteral("DEP"), dep);
    // This is the user who saves, who can differ from the user by whom the flow was chosen.
    records.setValue(QStringLiteral("USR_MAKE"), ctx.record.UserName);
    // The record starts with the checker of the first step.
    records.setValue(QStringLiteral("USR_CHECK"), steps.value(QStringLiteral("USR")));
    records.setValue(QStringLiteral("MOB_ID"), mobId);
    setLinks(bilId, bill, records, /*clearEmpty=*/false);
    records.setValue(QStringLiteral("OTHUSR"), steps.value(QStringLiteral("OTHUSR")));
    postOrCancel(records);
}

bool ApproveNewBillAtOnce(CompanyContext& ctx, const QString& bilId, const QDateTime& date, DataSet& bill) {
    if (!GetApprovalFlow(ctx, bilId, textOf(bill, "USR")).isEmpty()) return false;
    // For a bill that has no record yet, so the search is replaced by a plain no. The bill stays
    // in edit for the caller to post. A voucher is left unstamped, yet the method returns true for
    // it.
    approveAtOnce(ctx, bilId, date, bill, /*wasBrowse=*/false, [] { return false; });
    return true;
}

void DeleteApprovalRecord(CompanyContext& ctx, const QString& bilId, const QString& bilNo, int itm) {
    MSQLTable& records = sharedTables(ctx).table(QStringLiteral("SH_DJ"));
    // A bill line without a record is left alone without an error.
    if (records.findKey({bilId, bilNo, itm})) records.remove();
}

int IsApprovalFinished(CompanyContext& ctx, const QString& usr, const QString&, const QString& bilId, int itm,
                       const QString& bilNo) {
    // A bill without a number can have no record, so it counts as open.
    if (bilNo.isEmpty()) return 0;
    MSQLTable& records = sharedTables(ctx).table(QStringLiteral("SH_DJ"));
    if (records.findKey({bilId, bilNo, itm}) &&
        (!records.asString(QStringLiteral("USR_CLOSE")).isEmpty() ||
         !records.asString(QStringLiteral("PRE_CHK_MAN")).isEmpty()))
        return 1;
    // The result is also 1 when the current user may not act for usr, so 1 does not by itself
    // prove that an approval took place.
    return CanActForUser(ctx, usr, bilId) ? 0 : 1;
}

bool CanActForUser(CompanyContext& ctx, const QString& usr, const QString& bilId) {
    // An empty user and the current user pass without a query; for others a TF_USR row must name
    // the current user in USR_UP for this kind of bill.
    if (usr.isEmpty() || usr == ctx.record.UserName) return true;
    return Database::scalar(ctx.orvData(),
                            Sql(QStringLiteral("SELECT 1 FROM TF_USR WHERE USR = ? AND BIL_ID = ? AND USR_UP = ?"),
                                {usr, bilId, ctx.record.UserName}))
        .isValid();
}

bool IsAutoVoucher(CompanyContext& ctx, const QString& bilId, const QString& usr) {
    // A bill held by a flow gets no voucher on saving, whatever the switch of its group says.
    if (bilId.isEmpty() || !GetApprovalFlow(ctx, bilId, usr).isEmpty()) return false;
    return BillGroupSwitchOn(ctx.record.VoucherOnSave, BillGroupOf(bilId));
}

bool UseBillRemarkInVoucher(CompanyContext& ctx, const QString& bilId) {
    if (bilId.isEmpty()) return false;
    // Goes by the group's switch alone; unlike IsAutoVoucher() it does not ask for a flow.
    return BillGroupSwitchOn(ctx.record.RemarkToVoucher, BillGroupOf(bilId));
}

BillOtherInfo GetBillOtherInfo(CompanyContext&, DataSet& source, const QString& sourceNoField,
                               const QString& sourceText) {
    BillOtherInfo info;
    const bool rows = source.isOpen() && !source.isEmpty();
    // A closed or empty source, or a field it lacks, reads as empty text instead of failing.
    auto text = [&](const QString& f) { return rows && source.hasField(f) ? source.value(f).toString() : QString(); };
    info.maker = text(QStringLiteral("USR"));
    info.approver = text(QStringLiteral("CHK_MAN"));
    if (rows && source.hasField(QStringLiteral("CLS_DATE"))) info.approvedAt = source.asDateTime(QStringLiteral("CLS_DATE"));
    info.printMark = text(QStringLiteral("PRT_SW"));
    const int semi = sourceText.indexOf(u';');
    // The kind is what stands before the first semicolon: SA;123 gives SA, and a text without a
    // semicolon gives none.
    info.sourceKind = semi < 0 ? QString() : sourceText.left(semi);
    // Depends on whether a field name was given, not on whether the bill has a source number.
    info.showSource = !sourceNoField.trimmed().isEmpty();
    if (info.showSource) info.sourceNo = text(sourceNoField.trimmed());
    return info;
}

std::optional<std::pair<QString, QString>> SourceBillToOpen(CompanyContext&, const BillOtherInfo& info) {
    if (!info.showSource) return std::nullopt;
    // Without a kind the first two characters of the number serve: PC0012 gives PC. With neither
    // there is nothing to open, but a known kind is returned even when the number is empty.
    const QString kind = info.sourceKind.isEmpty() ? info.sourceNo.left(2) : info.sourceKind;
    if (kind.isEmpty()) return std::nullopt;
    return std::make_pair(kind, info.sourceNo);
}

}  // namespace qen
