/*
 * Turns the side and status codes of notes into bill ids, text numbers and list contents, and
 * decides whether a note's next operation may start. Side "0" is receivable and any other value
 * counts as payable. Two constant tables, one for each side, answer status bill ids and status
 * texts through one lookup, while entry and voucher bill ids follow rules of their own. The
 * approval gate reads the newest history row from the database.
 */
#include "notes/NoteCodes.h"

#include "DataSet.h"
#include "Database.h"
#include "Language.h"
#include "Prompt.h"

namespace qen {

namespace {
// One status of a side. The bill id may be empty although the status is known, so a found row does
// not promise a bill id.
struct StatusRow {
    const char* sts;
    const char* bilId;
    int text;
};
const StatusRow kReceivable[] = {{"0", "R0", 13020}, {"1", "R1", 13021}, {"2", "R6", 13022}, {"3", "R8", 13023},
                                 {"5", "R4", 13025}, {"6", "R9", 13026}, {"7", "R2", 13027}, {"8", "R3", 13028},
                                 {"A", "RA", 13030}, {"B", "", 13029},   {"C", "R5", 13032}};
// The same code can mean different things on the two sides: "7" is R2 with text 13027 in the
// receivable table but P2 with text 13022 here. Look a status up with its side.
const StatusRow kPayable[] = {{"D", "P0", 13020}, {"4", "P5", 13026}, {"5", "R4", 13024}, {"7", "P2", 13022},
                              {"8", "P3", 13023}, {"9", "P4", 13025}, {"B", "", 13021}};

const StatusRow* rowOf(const QString& chkId, const QString& sts) {
    // Generic because the two tables differ in length and so in array type. The pointer returned
    // leads into a constant table and stays valid; nullptr means the side lacks the status.
    const auto find = [&](const auto& rows) -> const StatusRow* {
        for (const StatusRow& r : rows)
            if (sts == QLatin1String(r.sts)) return &r;
        return nullptr;
    };
    return isReceivableSide(chkId) ? find(kReceivable) : find(kPayable);
}
}  // namespace

QString LeftBytes(const QString& s, int bytes) {
    QString out;
    int n = 0;
    for (const QChar c : s) {
        n += c.unicode() > 0x7f ? 2 : 1;
        // Stops before a character that would not fit whole. With 3 bytes, "ab票" counts 1, 2, then
        // 4, and gives "ab".
        if (n > bytes) break;
        out += c;
    }
    return out;
}

QString NoteEntryBillId(const QString& chkId, const QString& intSts) {
    if (isReceivableSide(chkId)) {
        if (intSts == u"1") return QStringLiteral("R1");
        if (intSts == u"2") return QStringLiteral("R6");
        if (intSts == u"7") return QStringLiteral("R2");
        return QStringLiteral("R0");
    }
    if (intSts == u"4") return QStringLiteral("P5");
    if (intSts == u"7") return QStringLiteral("P2");
    return QStringLiteral("P0");
}

QString NoteStatusBillId(const QString& chkId, const QString& sts) {
    const StatusRow* r = rowOf(chkId, sts);
    return r ? QString::fromLatin1(r->bilId) : QString();
}

QString NoteVoucherBillId(const QString& chkId, const QString& sts) {
    if (isReceivableSide(chkId)) {
        if (sts == u"0") return QStringLiteral("R0");
        if (sts == u"1") return QStringLiteral("R1");
        if (sts == u"3" || sts == u"7") return QStringLiteral("R2");
        if (sts == u"8") return QStringLiteral("R3");
        return {};
    }
    if (sts == u"D") return QStringLiteral("P0");
    if (sts == u"7") return QStringLiteral("P2");
    if (sts == u"8") return QStringLiteral("P3");
    return {};
}

QStringList NoteVoucherStatuses(const QString& chkId) {
    return isReceivableSide(chkId) ? QStringList{"0", "1", "3", "7", "8"} : QStringList{"D", "7", "8"};
}

int NoteStatusText(const QString& chkId, const QString& sts) {
    const StatusRow* r = rowOf(chkId, sts);
    return r ? r->text : 0;
}

QString NoteStatusName(CompanyContext& ctx, const QString& chkId, const QString& sts) {
    int n = NoteStatusText(chkId, sts);
    if (!n && !isReceivableSide(chkId)) n = 13020;
    return n ? LoadFormResourceStr(ctx, NoteTextSet(chkId), n) : QString();
}

QStringList NoteKindTexts(CompanyContext& ctx) {
    QStringList out;
    // Seven texts, 13005 to 13011, read from QENCA for both sides.
    for (int i = 0; i < 7; ++i) out << LoadFormResourceStr(ctx, QStringLiteral("QENCA"), 13005 + i);
    return out;
}

QStringList NoteInitialStatuses(const QString& chkId, bool opening) {
    if (isReceivableSide(chkId)) return opening ? QStringList{"0", "1", "2"} : QStringList{"0", "7"};
    return opening ? QStringList{"D", "4"} : QStringList{"D", "7"};
}

QStringList NoteInitialStatusTexts(CompanyContext& ctx, const QString& chkId, bool opening) {
    QList<int> numbers;
    // The numbers stand in the order of NoteInitialStatuses, because callers use one index for
    // both lists: index 1 of a regular receivable note is "7" there and 17005 here.
    if (isReceivableSide(chkId)) numbers = opening ? QList<int>{17001, 17002, 17003} : QList<int>{17001, 17005};
    else numbers = opening ? QList<int>{17001, 17002} : QList<int>{17001, 17004};
    QStringList out;
    for (int n : numbers) out << LoadFormResourceStr(ctx, NoteTextSet(chkId), n);
    return out;
}

bool NoteNewestChangeApproved(CompanyContext& ctx, const QString& chkId, const QString& chkNo) {
    const QVariantList r = Database::firstRow(
        ctx.orvData(), Sql(QStringLiteral("SELECT CHK_STS, CHK_MAN FROM TF_CHK WHERE CHK_ID = ? AND CHK_NO = ? "
                                          "ORDER BY CHK_ID, CHK_NO, ITM DESC") +
                               ctx.dialect().limit(1),
                           {chkId, chkNo}));
    // No history row or a blank status leaves nothing to approve, so the gate is open.
    if (r.isEmpty() || r.at(0).toString().trimmed().isEmpty()) return true;
    return !r.at(1).toString().trimmed().isEmpty();
}

void CheckNoteApprovalGate(CompanyContext& ctx, const QString& chkId, const QString& chkNo) {
    if (NoteNewestChangeApproved(ctx, chkId, chkNo)) return;
    MessageDlg(LoadFormResourceStr(ctx, QStringLiteral("QENCC"), 19006), MsgDlgType::Information, mbOK);
    Abort();
}

}  // namespace qen
