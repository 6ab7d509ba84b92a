#include "notes/NoteChanges.h"

#include "Database.h"
#include "Language.h"
#include "Operation.h"
#include "Prompt.h"
#include "common/Approval.h"
#include "common/BillNumbering.h"
#include "common/Formats.h"
#include "notes/NoteCodes.h"
#include "posting/ArpBalances.h"
#include "posting/BankBook.h"
#include "posting/PostingRows.h"
#include "posting/Takes.h"
#include "posting/VoucherEngine.h"

namespace qen {

namespace {
const QString F(const char* s) { return QLatin1String(s); }
QVariant at(const QDate& d) { return d.isValid() ? QVariant(QDateTime(d, QTime(0, 0))) : QVariant(); }
const QString kHub = QStringLiteral("QENCC");
const QString kUndo = QStringLiteral("QENCC12");
// The first message of the close-date warning ("COMMON"): a change or an undo dated in the closed period.
constexpr int kClosedPeriod = 10122;

using Op = NoteOperation;
const NoteOperationInfo kOps[kNoteOperationCount] = {
    {Op::Collect, "TQENCc2Form", "QENCC2", "TSBtn", {"0", ""}, {"1", ""}, {"R1", ""}},
    {Op::CashIn, "TQenCc3Form", "QENCC3", "DXBtn", {"0,1", "D"}, {"7", "7"}, {"R2", "P2"}},
    {Op::Withdraw, "TQENcc5Form", "QENCC5", "CPBtn", {"1,2", "4"}, {"0", "D"}, {"R7", "R7"}},
    {Op::Void, "TQenCc6Form", "QENCC6", "ZFBtn", {"0", ""}, {"5", ""}, {"R4", ""}},
    {Op::Endorse, "TQenCc7Form", "QENCC7", "ZHFBtn", {"0", ""}, {"6", ""}, {"R9", ""}},
    {Op::Discount, "TQenCc8Form", "QENCC8", "TXBtn", {"0", ""}, {"3", ""}, {"R8", ""}},
    {Op::Bounce, "TQenCc9Form", "QENCC9", "TPBtn", {"3,7", "7"}, {"8", "8"}, {"R3", "P3"}},
    {Op::Cancel, "TQenCc10Form", "QENCC10", "ZXBtn", {"", "8,D"}, {"", "9"}, {"", "P4"}},
    {Op::BadDebt, "TQenCc11Form", "QENCC11", "DZBtn", {"0", ""}, {"A", ""}, {"RA", ""}},
    {Op::Pledge, "TQenCc15Form", "QENCC15", "ZYBTN", {"0", ""}, {"2", ""}, {"R6", ""}},
    {Op::PledgePayable, "TQenCc16Form", "QENCC16", "YPBtn", {"", "D"}, {"", "4"}, {"", "P5"}},
    {Op::Return, "TQenCc17Form", "QENCC17", "HPBtn", {"0", ""}, {"C", ""}, {"R5", ""}},
};

// The hub's short status names by code, messages of "QENCC".
const struct {
    const char* sts;
    int text;
} kStatusTexts[] = {{"0", 13032}, {"1", 13033}, {"2", 13040}, {"3", 13038}, {"4", 11012}, {"5", 13036}, {"6", 13037},
                    {"7", 13034}, {"8", 13035}, {"9", 11009}, {"A", 13039}, {"B", 11004}, {"C", 13041}, {"D", 13051}};

// The bill id of the change that put a note into a status (the undo's table).
QString undoBillId(const QString& chkId, const QString& sts) {
    if (chkId == u"1" && sts == u"5") return {};
    return NoteStatusBillId(chkId, sts);
}

[[noreturn]] void refuse(CompanyContext& ctx, NoteChangeResult& out, const QString& set, int tag) {
    out.refusal = tag;
    out.refusalSet = set;
    MessageDlg(LoadFormResourceStr(ctx, set, tag), MsgDlgType::Information, mbOK);
    Abort();
}

// The note as the operation reads it under its lock, taken (with what else the operation takes)
// through the take service.
struct LockedNote {
    bool found = false;
    QString sts, cusNo, ctSup, dep, curId, baccNo, salNo, pcFlag, cashId;
    QDate rcvDd;
    Decimal amt, amtn, excRto;
    int newestItm = 0;
    bool newestApproved = true;  // its newest change is approved (or it has none)
    bool held = false;  // its arrival was posted: the note is in the customer's notes balance
};

LockedNote lockNote(CompanyContext& ctx, TakeSet& takes, const QString& chkId, const QString& chkNo) {
    takes.addNote(chkId, chkNo);
    takes.lock();
    LockedNote n;
    const TakenNote& t = takes.note(chkId, chkNo);
    if (!t.found) return n;
    n.found = true;
    n.sts = t.sts;
    n.pcFlag = t.pcFlag;
    n.cashId = t.cashId;
    n.newestItm = t.lastItm;
    // The gate of NoteNewestChangeApproved, from the newest row the take read.
    n.newestApproved = t.lastSts.trimmed().isEmpty() || !t.lastChkMan.trimmed().isEmpty();
    n.cusNo = t.cusNo;
    n.ctSup = t.ctSup;
    n.dep = t.dep;
    n.curId = t.curId;
    n.baccNo = t.baccNo;
    n.salNo = t.salNo;
    n.rcvDd = t.rcvDd;
    n.amt = t.amt;
    n.amtn = t.amtn;
    n.excRto = t.excRto;
    n.held = !t.chkMan.isEmpty();
    return n;
}

// One operation's run: the steps of its members on the locked note.
class Change {
public:
    Change(CompanyContext& c, const NoteChangeInput& i, NoteChangeResult& o) : ctx(c), in(i), out(o) {}

    void run() {
        TakeSet takes(ctx);
        note = lockNote(ctx, takes, in.chkId, in.chkNo);
        if (!note.found || note.sts != in.listStatus || !NoteOperationAllowed(in.op, in.chkId, note.sts))
            refuse(ctx, out, kHub, 19007);
        if (!note.newestApproved) refuse(ctx, out, kHub, 19006);
        user = ctx.record.UserName;
        bilId = NoteOperationBillId(in.op, in.chkId);
        status = NoteOperationTarget(in.op, in.chkId);
        name = HubStatusName(ctx, status);
        if (in.op == Op::Withdraw) withdraw();
        else change();
        out.status = status;
        out.statusName = name;
        out.trsDd = in.date;
    }

private:
    bool receivable() const { return in.chkId == u"0"; }

    void change() {
        const bool wasBounced = note.sts == u"8";
        writeNote();
        itm = note.newestItm > 0 ? note.newestItm + 1 : 0;
        // The new row goes in once, with what the change writes into it, unless a voucher or an
        // approval record needs it first.
        bool stamped = false;
        if (itm) stamped = appendRow(status, itm, true, /*defer=*/true);
        // What the change posts follows the stamp its row got, which its undo reads again.
        posted = !itm ? posting::approvedAtOnce(ctx, bilId, user)
                 : stamped
                     ? true
                     : !Database::scalar(ctx.orvData(), Sql(QStringLiteral("SELECT CHK_MAN FROM TF_CHK WHERE CHK_ID = ? AND "
                                                                            "CHK_NO = ? AND ITM = ?"),
                                                            {in.chkId, in.chkNo, itm}))
                            .toString()
                            .trimmed()
                            .isEmpty();
        switch (in.op) {
        case Op::Collect: voucher(); break;
        case Op::CashIn:
            markSlip();
            voucher();
            remark();
            bankEntry(receivable() ? F("+") : F("-"), note.amt, note.amtn);
            if (receivable()) notesOut();
            break;
        case Op::Void:
            openItem(F("R4"), F("1"), note.cusNo, note.salNo, 1);
            voucher();
            break;
        case Op::Endorse:
            voucher();
            openItem(F("R9"), F("2"), in.ctSup, note.salNo, -1);
            break;
        case Op::Discount: {
            voucher();
            remark();
            Decimal amt = in.amtCas;
            if (amt.isZero()) amt = !note.curId.isEmpty() && !note.excRto.isZero() ? in.amtnCas / note.excRto : in.amtnCas;
            bankEntry(F("+"), amt, in.amtnCas);
            notesOut();
            break;
        }
        case Op::Bounce:
            markSlip();
            voucher();
            remark();
            openItem(bilId, receivable() ? F("1") : F("2"), note.cusNo, in.salNo, 1);
            bankEntry(receivable() ? F("-") : F("+"), note.amt, note.amtn);
            break;
        case Op::Cancel:
            voucher();
            if (!wasBounced) openItem(F("P4"), F("2"), note.cusNo, note.salNo, 1);
            break;
        case Op::BadDebt:
            markSlip();
            notesOut();
            break;
        case Op::Pledge: voucher(); break;
        case Op::PledgePayable: break;
        case Op::Return:
            if (itm) openItem(F("R5"), F("1"), note.cusNo, in.salNo, 1);
            voucher();
            break;
        case Op::Withdraw: break;
        }
        flushRow();
    }

    // The "B" row, its voucher, then the row back in hand; both approved as the return row is.
    void withdraw() {
        if (note.newestItm > 0) {
            itm = note.newestItm + 1;
            appendRow(F("B"), itm, false);
            // The voucher service finds a payable note's row only under a payable bill id.
            if (receivable()) voucher();
            appendRow(status, itm + 1, true);
            posting::exec(ctx, Sql(QStringLiteral("UPDATE TF_CHK SET CHK_MAN = (SELECT R.CHK_MAN FROM TF_CHK R WHERE "
                                                  "R.CHK_ID = ? AND R.CHK_NO = ? AND R.ITM = ?), CLS_DATE = (SELECT "
                                                  "R.CLS_DATE FROM TF_CHK R WHERE R.CHK_ID = ? AND R.CHK_NO = ? AND R.ITM "
                                                  "= ?) WHERE CHK_ID = ? AND CHK_NO = ? AND ITM = ?"),
                                   {in.chkId, in.chkNo, itm + 1, in.chkId, in.chkNo, itm + 1, in.chkId, in.chkNo, itm}));
        }
        markSlip();
        writeNote();
    }

    void writeNote() {
        Sql sql(QStringLiteral("UPDATE MF_CHK SET CHK_STS = ?, TRS_DD = ?"), {status, at(in.date)});
        const auto set = [&](const char* f, const QVariant& v) {
            sql.add(QStringLiteral(", %1 = ?").arg(F(f)), {v});
        };
        switch (in.op) {
        case Op::Collect: set("BACC_NO", in.account); break;
        case Op::CashIn:
            if (CashInAsksAccount(in.chkId, note.sts)) {
                set("BACC_NO", in.account);
                note.baccNo = in.account;
            }
            break;
        case Op::Endorse:
            set("AMTN_DIF_CAS", in.interest.toVariant());
            set("CT_BIL_NO", in.ctBilNo);
            set("CT_DD", at(in.ctDd));
            set("CT_SUP", in.ctSup);
            break;
        case Op::Discount:
            set("BACC_NO", in.account);
            set("CAS_DAYS", in.casDays);
            set("AMTN_CAS", in.amtnCas.toVariant());
            set("AMT_CAS", in.amtCas.toVariant());
            set("AMTN_DIF_CAS", in.amtnDifCas.toVariant());
            set("AMT_DIF_CAS", in.amtDifCas.toVariant());
            set("CAS_RTO", in.interest.toVariant());
            note.baccNo = in.account;
            break;
        case Op::Bounce:
            // A discounted note keeps its discount charge: its voucher is built from it.
            if (note.sts != u"3") set("AMTN_DIF_CAS", in.interest.toVariant());
            break;
        default: break;
        }
        sql.add(QStringLiteral(" WHERE CHK_ID = ? AND CHK_NO = ?"), {in.chkId, in.chkNo});
        posting::exec(ctx, sql);
        if (in.op == Op::Collect || (in.op == Op::CashIn && CashInAsksAccount(in.chkId, note.sts))) {
            out.baccNo = in.account;
            out.accountSet = true;
        }
    }

    // Writes history row `row`; a registered row of a change that no approval flow holds carries
    // its approval stamp (true then). `defer`: the insert waits (flushRow) and takes what setRow
    // gives it meanwhile.
    bool appendRow(const QString& sts, int row, bool registered, bool defer = false) {
        // The withdrawal's row back in hand carries no template: its voucher is the "B" row's.
        const bool hasTemplate = NoteOperationHasTemplate(in.op) && !(in.op == Op::Withdraw && sts != u"B");
        QString rem;
        if (in.op == Op::Withdraw && sts == u"B") rem = HubStatusName(ctx, F("B")) + u'(' + in.partyName + F("):") + in.dateText;
        else if (in.op == Op::Collect)
            rem = name + u'(' + in.partyName + F("):") + in.dateText + u',' + in.account +
                  LoadFormResourceStr(ctx, F("QENCC2"), 12005);
        else if (in.op == Op::Endorse)
            rem = name + u'(' + in.partyName + F("):") + in.dateText + u',' + name + partyShortName(in.ctSup);
        else if (in.op == Op::Pledge) rem = name + u'(' + in.partyName + F("):") + in.dateText;
        const bool pzNo = in.op == Op::Endorse;
        // A new row has no approval record: approved at once when no flow holds the changer's bills.
        const bool stamped = registered && posting::approvedAtOnce(ctx, bilId, user);
        row_ = {};
        row_.itm = row;
        row_.fields = {{F("CHK_STS"), sts},
                       {F("TRS_DD"), at(in.date)},
                       {F("TRS_MAN"), user},
                       {F("VOH_ID"), hasTemplate ? posting::textOrNull(in.vohId) : QVariant()},
                       {F("CHK_REM"), posting::textOrNull(rem)},
                       {F("PZ_NO"), pzNo ? posting::textOrNull(in.ctBilNo) : QVariant()}};
        if (stamped) {
            row_.fields << std::pair{F("CHK_MAN"), QVariant(ctx.record.UserName)} << std::pair{F("CLS_DATE"), at(in.date)};
        }
        row_.pending = true;
        if (!defer || (registered && !stamped)) flushRow();
        if (!registered || stamped) return stamped;
        MSQLTable history;
        history.databaseName = ctx.orvDataName();
        history.tableName = F("TF_CHK");
        history.setKeyFields(F("CHK_ID;CHK_NO;ITM"));
        history.keyRecordOnly = true;
        history.open();
        if (history.findKey({in.chkId, in.chkNo, row}))
            RegisterForApproval(ctx, bilId, in.chkNo, row, QDateTime(in.date, QTime(0, 0)), history);
        return false;
    }

    // A field of the change's row: into its insert while that waits, else into one update at the end.
    void setRow(const QString& field, const QVariant& value) {
        auto& list = row_.pending ? row_.fields : row_.later;
        for (auto& [f, v] : list)
            if (f == field) {
                v = value;
                return;
            }
        list << std::pair{field, value};
    }

    // The waiting insert of the row, or the update of what came after it.
    void flushRow() {
        if (row_.pending) {
            row_.pending = false;
            QStringList names{F("CHK_ID"), F("CHK_NO"), F("ITM")};
            QVariantList values{in.chkId, in.chkNo, row_.itm};
            for (const auto& [f, v] : row_.fields) {
                names << f;
                values << v;
            }
            posting::exec(ctx, Sql(QStringLiteral("INSERT INTO TF_CHK (%1) VALUES (?%2)")
                                       .arg(names.join(QStringLiteral(", ")), QStringLiteral(", ?").repeated(int(names.size()) - 1)),
                                   values));
            return;
        }
        if (row_.later.isEmpty()) return;
        Sql sql(QStringLiteral("UPDATE TF_CHK SET "));
        for (int i = 0; i < row_.later.size(); ++i)
            sql.add(QStringLiteral("%1%2 = ?").arg(i ? QStringLiteral(", ") : QString(), row_.later[i].first), {row_.later[i].second});
        sql.add(QStringLiteral(" WHERE CHK_ID = ? AND CHK_NO = ? AND ITM = ?"), {in.chkId, in.chkNo, row_.itm});
        row_.later.clear();
        posting::exec(ctx, sql);
    }

    QString partyShortName(const QString& cusNo) {
        const QVariant snm =
            Database::scalar(ctx.orvData(), Sql(QStringLiteral("SELECT SNM FROM CUST WHERE CUS_NO = ?"), {posting::key(cusNo)}));
        return snm.isNull() ? cusNo : snm.toString().trimmed();
    }

    void voucher() {
        if (!itm || !IsAutoVoucher(ctx, bilId, user)) return;
        flushRow();  // the voucher is built from the stored row
        QString newMakNo;
        GenerateBillVoucher(ctx, in.vohId, QString(), bilId, in.chkNo, in.date, itm, newMakNo);
        out.vohNo = newMakNo.trimmed();
    }

    // The remarks that name the voucher made.
    void remark() {
        int own = 0;
        QString set;
        if (in.op == Op::CashIn) own = 12006, set = F("QENCC3");
        else if (in.op == Op::Discount) own = 11013, set = F("QENCC8");
        else own = 11094, set = F("QENCC9");
        const QString voh = out.vohNo.isEmpty() ? F(" ") : out.vohNo;
        rem = name + u'(' + in.partyName + F("):") + in.dateText + u',' + LoadFormResourceStr(ctx, set, own) + u':' + voh +
              u',' + LoadFormResourceStr(ctx, F("QENCD"), 13001) + u':' + in.chkNo;
        if (itm) setRow(F("CHK_REM"), rem);
    }

    void bankEntry(const QString& sign, const Decimal& amt, const Decimal& amtn) {
        TParaRec2 rec;
        rec.Action = 0;
        rec.BB_DD = in.date;
        rec.BACC_NO = note.baccNo;
        rec.BIL_ID = receivable() ? F("R0") : F("P0");
        rec.BIL_NO = in.chkNo;
        rec.DEP = note.dep;
        rec.CUR_ID = note.curId;
        rec.EXC_RTO = note.excRto;
        rec.AMT = amt;
        rec.AMTN = amtn;
        rec.CUS_NO = note.cusNo;
        rec.ADD_ID = sign;
        rec.REM = rem;
        rec.FLOW_BIL_ID = bilId;
        rec.USR = user;
        QString bbNo;
        PostBankBookEntry(ctx, rec, bbNo);
        if (itm && !bbNo.isEmpty()) {
            setRow(F("BB_NO"), bbNo);
            setRow(F("CHK_REM"), posting::textOrNull(rem));
        }
    }

    // The notes in the customer's hand: the note leaves them, when its arrival put it there.
    void notesOut() {
        if (!receivable()) return;
        SubArpBalanceField(ctx, bilId, F("1"), note.cusNo, F("AMTN_CHK"), note.rcvDd, note.amtn, user, QString(),
                           posted && note.held);
    }

    // A new open item for the note (sign -1: the endorsee's offsetting payable). A note
    // receivable that leaves the customer's hand leaves the notes balance whether or not an
    // item is made.
    void openItem(const QString& itemBilId, const QString& arpId, const QString& cusNo, const QString& salNo, int sign) {
        const bool leavesHand = in.op == Op::Void || in.op == Op::Endorse || in.op == Op::Return;
        if (leavesHand)
            SubArpBalanceField(ctx, itemBilId, F("1"), note.cusNo, F("AMTN_CHK"), note.rcvDd, note.amtn, user, QString(),
                               posted && note.held);
        if (!in.openItem || !posted) return;
        const Decimal k(sign);
        const Decimal amtn = note.amtn * k;
        const QString series = arpId == u"1" ? F("AR") : F("AP");
        const QString rem = name + u'(' + in.chkNo + u')';
        const QString arpNo = posting::writeUnderFreeNumber(
            ctx, TakeNextBillNo(ctx, series, 0, in.date), series, in.date, [&](const QString& no) {
                posting::exec(ctx, Sql(QStringLiteral("INSERT INTO MF_ARP (ARP_ID, OPN_ID, ARP_NO, BIL_ID, BIL_NO, BIL_DD, "
                                                      "PAY_DD, CUS_NO, DEP, CUR_ID, EXC_RTO, AMT, AMTN, AMTN_NET, SAL_NO, "
                                                      "REM) VALUES (?, '2', ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                                       {arpId, no, itemBilId, in.chkNo, at(in.date), at(in.date), cusNo, note.dep,
                                        note.curId, note.excRto.toVariant(),
                                        note.curId.isEmpty() ? QVariant() : (note.amt * k).toVariant(), amtn.toVariant(),
                                        amtn.toVariant(), posting::textOrNull(salNo), rem}));
            });
        AddArpBalanceField(ctx, itemBilId, arpId, cusNo, F("AMTN_ARP"), in.date, amtn, user, QString(), true);
        if (itm) setRow(F("ARP_NO"), arpNo);
    }

    // A note held by a batch collection slip marks the slip as changed singly.
    void markSlip() {
        if (note.pcFlag == u"F" || !receivable()) return;
        const QVariantList r = Database::firstRow(
            ctx.orvData(), Sql(QStringLiteral("SELECT PC_NO FROM TF_TCHK WHERE PC_ID = 'R1' AND CHK_NO = ? ORDER BY PC_ID, "
                                              "PC_NO, ITM"),
                               {in.chkNo}));
        if (r.isEmpty()) return;
        posting::exec(ctx, Sql(QStringLiteral("UPDATE MF_TCHK SET PC_FLAG = 'DX' WHERE PC_ID = 'R1' AND PC_NO = ?"),
                               {r.at(0).toString()}));
    }

    CompanyContext& ctx;
    const NoteChangeInput& in;
    NoteChangeResult& out;
    LockedNote note;
    QString user, bilId, status, name, rem;
    int itm = 0;
    bool posted = false;
    // The change's history row as it is written.
    struct Row {
        int itm = 0;
        bool pending = false;                          // its insert waits
        QList<std::pair<QString, QVariant>> fields;    // of the insert
        QList<std::pair<QString, QVariant>> later;     // set after the insert
    } row_;
};

// The checks of the fields that write nothing when they fail.
bool inputChecks(CompanyContext& ctx, const NoteChangeInput& in, NoteChangeResult& out) {
    const QString set = QLatin1String(NoteOperationOf(in.op).textSet);
    const auto fail = [&](int tag, const char* field) {
        out.refusal = tag;
        out.refusalSet = tag == 19008 ? kHub : set;
        out.field = F(field);
        MessageDlg(LoadFormResourceStr(ctx, out.refusalSet, tag), MsgDlgType::Information, mbOK);
        return false;
    };
    if (!in.date.isValid()) {
        return fail(19008, "Trs_DD_Edit");
    }
    // A change in the closed period would post into a closed month.
    if (WarnDateBeforeClose(ctx, in.date)) {
        out.refusal = kClosedPeriod;
        out.refusalSet = F("COMMON");
        out.field = F("Trs_DD_Edit");
        return false;
    }
    switch (in.op) {
    case Op::Collect:
        if (in.account.trimmed().isEmpty()) return fail(13001, "Bacc_No_Edit");
        break;
    case Op::CashIn:
        if (CashInAsksAccount(in.chkId, in.listStatus) && in.account.trimmed().isEmpty()) return fail(15003, "Bacc_No_Edit");
        break;
    case Op::Endorse:
        if (in.ctSup.trimmed().isEmpty()) return fail(13001, "Ct_Sup_Edit");
        if (in.ctBilNo.trimmed().isEmpty()) return fail(13002, "Ct_Bil_No_Edit");
        break;
    case Op::Discount: {
        if (in.account.trimmed().isEmpty()) return fail(12002, "Bacc_No_Edit");
        const QVariant amtn = Database::scalar(
            ctx.orvData(), Sql(QStringLiteral("SELECT AMTN FROM MF_CHK WHERE CHK_ID = ? AND CHK_NO = ?"), {in.chkId, in.chkNo}));
        if ((in.amtnCas + in.amtnDifCas).round(4) != Decimal::fromVariant(amtn).round(4)) return fail(12001, "Amtn_Cas_Edit");
        // Proceeds below zero (a charge beyond the note) would post money in as money out.
        if (in.amtnCas < Decimal(0) || in.amtCas < Decimal(0)) return fail(12001, "Amtn_Cas_Edit");
        break;
    }
    default: break;
    }
    return true;
}

// ---------------------------------------------------------------- undo

struct UndoRead {
    NoteUndoPlan plan;
    QString maker, chkMan, arpNo, vohNo, bbNo, bilId, arpId;
    QDate newestTrsDd;
    int newestItm = 0;
    bool itemFound = false;
};

// What the undo of the note's newest change would do. `takes` holds the note and the item of
// its newest row under their locks (none: the plan before the transaction).
UndoRead readUndo(CompanyContext& ctx, const QString& chkId, const QString& chkNo, const QString& current,
                  const QString& cashId, const TakeSet* takes) {
    UndoRead u;
    NoteUndoPlan& p = u.plan;
    p.current = current;
    p.currentName = HubStatusName(ctx, current);
    const auto refused = [&](int tag) {
        p.refusal = tag;
        p.mayUndo = false;
        return u;
    };
    const auto rows = posting::select(
        ctx, Sql(QStringLiteral("SELECT ITM, CHK_STS, TRS_DD, TRS_MAN, CHK_MAN, ARP_NO, VOH_NO, BB_NO, PZ_NO FROM TF_CHK WHERE "
                                "CHK_ID = ? AND CHK_NO = ? ORDER BY ITM DESC"),
                 {chkId, chkNo}));
    rows->first();
    const auto s = [&](const char* f) { return rows->eof() ? QString() : rows->asString(F(f)).trimmed(); };
    // A change a batch slip made (its row names the slip, in a status the slips give) is undone
    // by the slip.
    const bool slipStatus = chkId == u"1" ? current == u"7" : (current == u"1" || current == u"3" || current == u"7");
    if (slipStatus && !s("PZ_NO").isEmpty()) return refused(12001);
    if (cashId == u"T" && current == u"7") return refused(12008);
    if (rows->recordCount() < 2) return refused(12002);
    u.newestItm = rows->asInteger(F("ITM"));
    u.maker = s("TRS_MAN");
    u.chkMan = s("CHK_MAN");
    u.arpNo = s("ARP_NO");
    u.vohNo = s("VOH_NO");
    u.bbNo = s("BB_NO");
    u.newestTrsDd = rows->asDateTime(F("TRS_DD")).date();
    rows->next();
    p.restored = s("CHK_STS");
    if (p.restored == u"B") {
        p.withdrawal = true;
        u.vohNo = s("VOH_NO");
        rows->next();
        if (!rows->eof()) p.restored = s("CHK_STS");
    }
    p.restoredName = HubStatusName(ctx, p.restored);
    u.bilId = p.withdrawal ? F("R7") : undoBillId(chkId, current);
    if (!u.bilId.isEmpty() && IsApprovalFinished(ctx, u.maker, u.chkMan, u.bilId, u.newestItm, chkNo) == 1)
        return refused(12009);
    u.arpId = chkId == u"1" || current == u"6" ? F("2") : F("1");
    if (!u.arpNo.isEmpty()) {
        Decimal received;
        if (takes) {
            const TakenItem& item = takes->item(u.arpId, F("2"), u.arpNo);
            u.itemFound = item.found;
            received = item.amtnRcv;
        } else {
            const QVariantList item = Database::firstRow(
                ctx.orvData(), Sql(QStringLiteral("SELECT AMTN_RCV FROM MF_ARP WHERE ARP_ID = ? AND OPN_ID = '2' AND ARP_NO = ?"),
                                   {u.arpId, u.arpNo}));
            u.itemFound = !item.isEmpty();
            if (u.itemFound) received = Decimal::fromVariant(item.at(0));
        }
        if (u.itemFound && !received.isZero()) return refused(12002);
    }
    p.mayUndo = true;
    return u;
}

[[noreturn]] void refuseUndo(CompanyContext& ctx, NoteUndoResult& out, int tag) {
    out.refusal = tag;
    MessageDlg(LoadFormResourceStr(ctx, kUndo, tag), MsgDlgType::Information, mbOK);
    Abort();
}

void undoBody(CompanyContext& ctx, const QString& chkId, const QString& chkNo, const QString& listStatus,
              NoteUndoResult& out) {
    // The item the newest change made is taken with the note: its number is read first and
    // checked again once the note is locked.
    const QVariantList peek = Database::firstRow(
        ctx.orvData(), Sql(QStringLiteral("SELECT ARP_NO FROM TF_CHK WHERE CHK_ID = ? AND CHK_NO = ? ORDER BY ITM DESC") +
                               ctx.dialect().limit(1),
                           {chkId, chkNo}));
    const QString arpNo = peek.isEmpty() ? QString() : peek.at(0).toString().trimmed();
    TakeSet takes(ctx);
    if (!arpNo.isEmpty()) takes.addItem(chkId == u"1" || listStatus == u"6" ? F("2") : F("1"), F("2"), arpNo);
    const LockedNote note = lockNote(ctx, takes, chkId, chkNo);
    if (!note.found || note.sts != listStatus) refuseUndo(ctx, out, 12011);
    // What the stored note says decides, not the list row.
    const UndoRead u = readUndo(ctx, chkId, chkNo, listStatus, note.cashId, &takes);
    if (u.arpNo != arpNo) refuseUndo(ctx, out, 12011);
    if (!u.plan.mayUndo) refuseUndo(ctx, out, u.plan.refusal);
    // The change's postings are in a closed month.
    if (WarnDateBeforeClose(ctx, u.newestTrsDd)) {
        out.refusal = kClosedPeriod;
        out.refusalSet = F("COMMON");
        Abort();
    }
    const QString current = listStatus;
    // 1. The open item the change made, with its balance: an item is written only when no
    // approval flow applied, so one that exists was posted, whatever the flow is today.
    if (!u.arpNo.isEmpty() && u.itemFound) {
        RecycleBillNo(ctx, u.arpNo);
        posting::exec(ctx, Sql(QStringLiteral("DELETE FROM MF_ARP WHERE ARP_ID = ? AND OPN_ID = '2' AND ARP_NO = ?"),
                               {u.arpId, u.arpNo}));
        if (current == u"6")
            SubArpBalanceField(ctx, F("R9"), F("2"), note.ctSup, F("AMTN_ARP"), u.newestTrsDd, -note.amtn, u.maker, QString(),
                               true);
        else
            SubArpBalanceField(ctx, u.bilId, chkId == u"1" ? F("2") : F("1"), note.cusNo, F("AMTN_ARP"), u.newestTrsDd,
                               note.amtn, u.maker, QString(), true);
    }
    // 2. Its voucher: a voucher that stays stops the undo.
    if (!u.vohNo.isEmpty() &&
        !Database::firstRow(ctx.orvData(), Sql(QStringLiteral("SELECT 1 FROM VHED WHERE MAK_NO = ?"), {u.vohNo})).isEmpty() &&
        !DeleteBillVoucher(ctx, u.vohNo))
        refuseUndo(ctx, out, 12010);
    // 3. Its bank document.
    if (!u.bbNo.isEmpty()) {
        TParaRec2 del;
        del.Action = 1;
        del.BB_NO = u.bbNo;
        if (chkId == u"1") del.FLOW_BIL_ID = current == u"7" ? F("P2") : current == u"8" ? F("P3") : QString();
        else del.FLOW_BIL_ID = current == u"3" ? F("R8") : current == u"7" ? F("R2") : current == u"8" ? F("R3") : QString();
        del.USR = u.maker;
        QString result;
        PostBankBookEntry(ctx, del, result);
    }
    // 4. The mark on the collection slip that holds the note.
    if (note.pcFlag != u"F") {
        const QVariantList r = Database::firstRow(
            ctx.orvData(), Sql(QStringLiteral("SELECT PC_NO FROM TF_TCHK WHERE PC_ID = 'R1' AND CHK_NO = ? ORDER BY PC_ID, "
                                              "PC_NO, ITM"),
                               {chkNo}));
        if (!r.isEmpty())
            posting::exec(ctx, Sql(QStringLiteral("UPDATE MF_TCHK SET PC_FLAG = 'R1' WHERE PC_ID = 'R1' AND PC_NO = ?"),
                                   {r.at(0).toString()}));
    }
    // 5. The history rows.
    const int from = u.plan.withdrawal ? u.newestItm - 1 : u.newestItm;
    posting::exec(ctx, Sql(QStringLiteral("DELETE FROM TF_CHK WHERE CHK_ID = ? AND CHK_NO = ? AND ITM >= ?"), {chkId, chkNo, from}));
    const QVariantList newest = Database::firstRow(
        ctx.orvData(), Sql(QStringLiteral("SELECT TRS_DD FROM TF_CHK WHERE CHK_ID = ? AND CHK_NO = ? ORDER BY ITM DESC") +
                               ctx.dialect().limit(1),
                           {chkId, chkNo}));
    const QDate restoredDate = newest.isEmpty() ? QDate::currentDate() : newest.at(0).toDateTime().date();
    // 7. The note.
    Sql sql(QStringLiteral("UPDATE MF_CHK SET TRS_DD = ?, CHK_STS = ?"), {at(restoredDate), u.plan.restored});
    // The fields the change wrote; a note back in "discounted" keeps its discount.
    if (current == u"3")
        sql.add(QStringLiteral(", CAS_DAYS = NULL, CAS_RTO = NULL, AMTN_CAS = NULL, AMT_CAS = NULL, AMTN_DIF_CAS = NULL, "
                               "AMT_DIF_CAS = NULL"));
    else if (current == u"6" || (current == u"8" && u.plan.restored != u"3")) sql.add(QStringLiteral(", AMTN_DIF_CAS = NULL"));
    if (current == u"1") sql.add(QStringLiteral(", BACC_NO = ''"));
    if (current == u"6") sql.add(QStringLiteral(", CT_BIL_NO = NULL, CT_DD = NULL, CT_SUP = NULL"));
    sql.add(QStringLiteral(" WHERE CHK_ID = ? AND CHK_NO = ?"), {chkId, chkNo});
    posting::exec(ctx, sql);
    if (chkId == u"0" && QStringList{"3", "5", "6", "7", "A", "C"}.contains(current))
        AddArpBalanceField(ctx, u.bilId, F("1"), note.cusNo, F("AMTN_CHK"), note.rcvDd, note.amtn, u.maker, QString(),
                           !u.chkMan.isEmpty() && note.held);
    // 8. The approval record of the change.
    if (!u.bilId.isEmpty()) DeleteApprovalRecord(ctx, u.bilId, chkNo, u.newestItm);
    out.status = u.plan.restored;
    out.statusName = u.plan.restoredName;
    out.trsDd = restoredDate;
    out.accountCleared = current == u"1";
}
}  // namespace

const NoteOperationInfo& NoteOperationOf(NoteOperation op) { return kOps[int(op)]; }

const NoteOperationInfo* NoteOperationOfClass(const QString& dialogClass) {
    for (const NoteOperationInfo& i : kOps)
        if (dialogClass == QLatin1String(i.dialogClass)) return &i;
    return nullptr;
}

bool NoteOperationAllowed(NoteOperation op, const QString& chkId, const QString& sts) {
    if (sts.isEmpty()) return false;
    const QString sources = QLatin1String(NoteOperationOf(op).sources[chkId == u"1" ? 1 : 0]);
    return sources.split(u',', Qt::SkipEmptyParts).contains(sts);
}

QList<NoteOperation> EnabledNoteOperations(const QString& chkId, const QString& sts) {
    QList<NoteOperation> out;
    for (const NoteOperationInfo& i : kOps)
        if (NoteOperationAllowed(i.op, chkId, sts)) out << i.op;
    return out;
}

QString HubStatusName(CompanyContext& ctx, const QString& sts) {
    for (const auto& t : kStatusTexts)
        if (sts == QLatin1String(t.sts)) return LeftBytes(LoadFormResourceStr(ctx, kHub, t.text), 4);
    return LeftBytes(LoadFormResourceStr(ctx, kHub, 13032), 4);
}

QString HubKindName(CompanyContext& ctx, const QString& knd) {
    bool ok = false;
    int k = knd.toInt(&ok);
    if (!ok || k < 0 || k > 6) k = 0;
    return LeftBytes(LoadFormResourceStr(ctx, kHub, 13061 + k).mid(2), 8);
}

bool ChangeNoteStatus(CompanyContext& ctx, const NoteChangeInput& in, NoteChangeResult& out) {
    out = NoteChangeResult{};
    if (!NoteOperationAllowed(in.op, in.chkId, in.listStatus)) {
        out.refusal = 19007;
        out.refusalSet = kHub;
        MessageDlg(LoadFormResourceStr(ctx, kHub, 19007), MsgDlgType::Information, mbOK);
        return false;
    }
    if (!inputChecks(ctx, in, out)) return false;
    UserOperation op(ctx.orvData());
    op.context = &ctx;
    const bool ok = op.run([&] {
        const NoteChangeResult start;
        out = start;
        Change(ctx, in, out).run();
    });
    if (!ok && out.refusal == 0) out.refusal = -1;
    return ok;
}

NoteUndoPlan PlanNoteUndo(CompanyContext& ctx, const QString& chkId, const QString& chkNo, const QString& listStatus,
                          const QString& cashId) {
    return readUndo(ctx, chkId, chkNo, listStatus, cashId, nullptr).plan;
}

bool UndoNoteChange(CompanyContext& ctx, const QString& chkId, const QString& chkNo, const QString& listStatus,
                    NoteUndoResult& out) {
    out = NoteUndoResult{};
    UserOperation op(ctx.orvData());
    op.context = &ctx;
    const bool ok = op.run([&] {
        out = NoteUndoResult{};
        undoBody(ctx, chkId, chkNo, listStatus, out);
    });
    if (!ok && out.refusal == 0) out.refusal = -1;
    return ok;
}

}  // namespace qen
