/*
 * Loads, recalculates and stores simulated payments, which reserve amounts of open payable items
 * without paying them. Items come from MF_ARP through itemSelect and lineOf, joined with the sums
 * that approved simulations already claim; ComputeUncleared then derives what is left, in one of
 * two modes chosen by calId. SimulationBill keeps the head in TF_QENML and its lines in TF_CLSML.
 * Its save and remove check the rights first, then lock the stored head through mayChange inside
 * their transaction, and commit last. A refusal returns false and leaves its reason in the last...
 * members.
 */
#include "writeoff/Simulation.h"

#include <QSet>

#include "AccessRights.h"
#include "DataSet.h"
#include "Database.h"
#include "SqlDataSets.h"
#include "common/Approval.h"
#include "common/BillNumbering.h"
#include "posting/PostingRows.h"
#include "receipts/OpenItemFilter.h"

namespace qen {

using posting::exec;
using posting::forUpdate;
using posting::select;

namespace {

// The RP_ML_ID of the rows handled here. Some queries spell the same '2' in their text, so the two
// must stay in step.
const QString kSide = QStringLiteral("2");

QDateTime atMidnight(const QDate& d) { return QDateTime(d, QTime(0, 0)); }
// An empty text is stored as NULL, which is why the queries here test such columns for both NULL
// and ''.
QVariant orNull(const QString& s) { return s.isEmpty() ? QVariant() : QVariant(s); }
QString tf(bool on) { return on ? QStringLiteral("T") : QStringLiteral("F"); }
QString F(const char* s) { return QString::fromLatin1(s); }

// The lines of approved simulations that no payment has taken, summed per item.
QString approvedSums(CompanyContext& ctx) {
    // Once a payment takes a simulation over, RP_NO is filled and its lines drop out of these
    // sums. They are then part of the item's received amount and would otherwise count twice.
    return QStringLiteral("SELECT L.ARP_NO, %1 AS ML_AMTN, %2 AS ML_AMT FROM TF_CLSML L JOIN TF_QENML H ON "
                          "H.RP_ML_ID = L.RP_ML_ID AND H.RP_ML_NO = L.RP_ML_NO WHERE H.RP_ML_ID = '2' AND "
                          "H.CHK_MAN IS NOT NULL AND H.CHK_MAN <> '' AND (H.RP_NO IS NULL OR H.RP_NO = '') GROUP BY L.ARP_NO")
        .arg(ctx.dialect().sum(QStringLiteral("L.AMTN_CLS")), ctx.dialect().sum(QStringLiteral("L.AMT_CLS")));
}

// The item's columns (OpenItemFilter's) and the approved sums, of the rows the condition picks.
Sql itemSelect(CompanyContext& ctx) {
    QStringList cols;
    for (const QString& c : OpenItemFilter::ResultColumns()) cols << QStringLiteral("A.") + c;
    // The text ends inside the WHERE clause, so callers go on with " AND ...". The left join keeps
    // items that no approved simulation touches.
    return Sql(QStringLiteral("SELECT %1, A.CLOSE_ID, S.ML_AMTN, S.ML_AMT FROM MF_ARP A LEFT JOIN (%2) S ON S.ARP_NO = A.ARP_NO "
                              "WHERE A.ARP_ID = '2'")
                   .arg(cols.join(u", "), approvedSums(ctx)));
}

SimulationLine lineOf(const DataSet& r, const QString& calId) {
    SimulationLine l;
    const auto s = [&](const char* f) { return r.asString(F(f)).trimmed(); };
    l.arpNo = s("ARP_NO");
    l.opnId = s("OPN_ID");
    l.cusNo = s("CUS_NO");
    l.salNo = s("SAL_NO");
    l.dep = s("DEP");
    l.curId = s("CUR_ID");
    l.bilId = s("BIL_ID");
    l.bilNo = s("BIL_NO");
    l.invNo = s("INV_NO");
    l.batNo = s("BAT_NO");
    l.rem = r.asString(F("REM"));
    l.bilDd = r.asDateTime(F("BIL_DD")).date();
    l.payDd = r.asDateTime(F("PAY_DD")).date();
    l.excRto = r.asDecimal(F("EXC_RTO"));
    // A rate of 0 would wipe out any amount multiplied by it, so it is read as 1.
    if (l.excRto.isZero()) l.excRto = Decimal(1);
    l.amtn = r.asDecimal(F("AMTN"));
    l.amt = r.asDecimal(F("AMT"));
    l.amtnClsed = r.asDecimal(F("AMTN_RCV"));
    l.amtClsed = r.asDecimal(F("AMT_RCV"));
    // Received plus approved simulations. An item of 1000 with 200 received and 300 approved has
    // 500 here; mode "2" then leaves 500 open, the other mode 800, as it looks at the received 200
    // alone.
    l.amtnMlClsed = l.amtnClsed + r.asDecimal(F("ML_AMTN"));
    l.amtMlClsed = l.amtClsed + r.asDecimal(F("ML_AMT"));
    ComputeUncleared(l, calId, false);
    return l;
}

}  // namespace

// Mode "2" also deducts approved simulations, any other mode only what was received. The old
// amount is this line's own share already inside those deductions and is added back, or it would
// be deducted twice. In mode "2", an item of 1000 whose only claim is this counted line of 300
// gives 1000 + 300 - 300 - 300 = 700. The other mode needs this only for a simulation a payment
// took over.
void ComputeUncleared(SimulationLine& l, const QString& calId, bool takenOver) {
    if (calId == u"2") {
        l.amtnUncls = l.amtn + l.amtnOld - l.amtnMlClsed - l.amtnCls;
        l.amtUncls = l.amt + l.amtOld - l.amtMlClsed - l.amtCls;
    } else {
        l.amtnUncls = l.amtn - l.amtnClsed - l.amtnCls + (takenOver ? l.amtnOld : Decimal());
        l.amtUncls = l.amt - l.amtClsed - l.amtCls + (takenOver ? l.amtOld : Decimal());
    }
}

// Sets new clearing amounts and recalculates the rest. For a line already counted in the approved
// sums, those sums move by the difference: going from 300 to 400 raises amtnMlClsed by 100, and an
// item of 1000 with no other claim is left with 600 in mode "2".
void SetLineClearing(SimulationLine& l, const Decimal& amtnCls, const Decimal& amtCls, const QString& calId,
                     bool counted, bool takenOver) {
    l.amtnCls = amtnCls;
    l.amtCls = amtCls;
    if (counted) {
        l.amtnMlClsed += amtnCls - l.amtnOld;
        l.amtMlClsed += amtCls - l.amtOld;
        // Replaced only after the difference was taken from it; the other order would always give
        // a difference of zero.
        l.amtnOld = amtnCls;
        l.amtOld = amtCls;
    }
    ComputeUncleared(l, calId, takenOver);
}

QVector<SimulationLine> LoadSimulationItems(CompanyContext& ctx, const SimulationItemQuery& q, const QStringList& skip) {
    QVector<SimulationLine> out;
    const QString cus = q.cusNo.trimmed(), bat = q.batNo.trimmed(), cur = q.curId.trimmed();
    // Without a party the query would have nothing to narrow it, so the answer is an empty list.
    if (cus.isEmpty()) return out;
    Sql sql = itemSelect(ctx);
    sql.add(QStringLiteral(" AND A.CUS_NO = ? AND (A.CLOSE_ID IS NULL OR A.CLOSE_ID <> 'T') "
                           "AND (A.ISMULTCUS IS NULL OR A.ISMULTCUS <> 'T')"),
            {cus});
    // The batch and the batches under it: "B1" takes "B10" and "B1-2", not "B" or "XB1".
    if (!bat.isEmpty())
        sql.add(QStringLiteral(" AND ((A.BAT_NO = ?) OR (LENGTH(A.BAT_NO) > ? AND SUBSTR(A.BAT_NO, 1, ?) = ?))"),
                {bat, int(bat.size()), int(bat.size()), bat});
    // The currency narrows the list only in the foreign display and only when one is given.
    if (q.foreign && !cur.isEmpty()) sql.add(QStringLiteral(" AND A.CUR_ID = ?"), {cur});
    // Sort field names come from the fixed list only.
    sql.add(QStringLiteral(" ORDER BY A.%1 NULLS FIRST, A.ARP_NO, A.OPN_ID").arg(OpenItemFilter::SortFieldOf(q.sortFld)));
    const int places = ctx.record.AmtPoint;
    // Starts with the item numbers to leave out and grows with those taken, so each ARP_NO appears
    // once.
    QSet<QString> seen(skip.begin(), skip.end());
    auto r = select(ctx, sql);
    for (r->first(); !r->eof(); r->next()) {
        SimulationLine l = lineOf(*r, q.calId);
        // Remainders that vanish at the local precision are skipped: with 2 places, 0.004 counts
        // as nothing left. Such a row is not entered in `seen`, so another row of the same number
        // can still be taken.
        if (seen.contains(l.arpNo) || l.amtnUncls.round(places).isZero()) continue;
        seen.insert(l.arpNo);
        out << l;
    }
    return out;
}

// Looks up one item by number and gives nothing for a blank or unknown number, an item of another
// party, or a closed one when openOnly is set. Of several rows with the number, the first by
// OPN_ID counts.
std::optional<SimulationLine> SimulationItem(CompanyContext& ctx, const QString& arpNo, const QString& cusNo, bool openOnly,
                                             const QString& calId) {
    const QString no = arpNo.trimmed();
    if (no.isEmpty()) return std::nullopt;
    Sql sql = itemSelect(ctx);
    sql.add(QStringLiteral(" AND A.ARP_NO = ? ORDER BY A.OPN_ID"), {no});
    auto r = select(ctx, sql);
    if (r->isEmpty() || r->asString(F("CUS_NO")).trimmed() != cusNo.trimmed()) return std::nullopt;
    if (openOnly && r->asString(F("CLOSE_ID")).trimmed() == u"T") return std::nullopt;
    return lineOf(*r, calId);
}

QVector<SimulationLine> LoadStoredSimulationLines(CompanyContext& ctx, const SimulationHead& head) {
    QVector<SimulationLine> out;
    auto s = select(ctx, Sql(QStringLiteral("SELECT ARP_NO, CUR_ID, AMTN_CLS, AMT_CLS FROM TF_CLSML WHERE RP_ML_ID = ? "
                                            "AND RP_ML_NO = ? ORDER BY ITM"),
                             {kSide, head.no}));
    for (s->first(); !s->eof(); s->next()) {
        // The item is read afresh for its current received and approved amounts, closed items
        // included, since a stored line may belong to an item closed later. Only currency and
        // clearing amounts come from the stored line.
        auto l = SimulationItem(ctx, s->asString(F("ARP_NO")), head.cusNo, false, head.calId);
        // A line whose item is gone or now belongs to another party is left out of the result.
        if (!l) continue;
        l->curId = s->asString(F("CUR_ID")).trimmed();
        l->amtnCls = s->asDecimal(F("AMTN_CLS"));
        l->amtCls = s->asDecimal(F("AMT_CLS"));
        // What is already counted of this line: in the approved sums, or, once a payment took
        // the simulation over, in the item's received amount.
        if (head.counted() || head.takenOver()) {
            l->amtnOld = l->amtnCls;
            l->amtOld = l->amtCls;
        }
        // lineOf calculated the remainder before the stored clearing amounts were known, so it has
        // to be done again.
        ComputeUncleared(*l, head.calId, head.takenOver());
        out << *l;
    }
    return out;
}

void FillUnapprovedSums(CompanyContext& ctx, QVector<SimulationLine>& lines, const QString& maker) {
    // Without an approval flow for this maker the sums stay at zero and no query is run per line.
    const bool flow = !GetApprovalFlow(ctx, QString::fromLatin1(kSimulationBilId), maker).isEmpty();
    const Sql base(QStringLiteral("SELECT %1 FROM TF_CLSML L JOIN TF_QENML H ON H.RP_ML_ID = L.RP_ML_ID AND H.RP_ML_NO = "
                                  "L.RP_ML_NO WHERE H.RP_ML_ID = '2' AND (H.CHK_MAN IS NULL OR H.CHK_MAN = '') AND L.ARP_NO = ?")
                       .arg(ctx.dialect().sum(QStringLiteral("L.AMTN_CLS"))));
    for (SimulationLine& l : lines) {
        l.amtnUnsh = Decimal();
        if (!flow) continue;
        // A fresh copy for each line, so that each statement carries one bound item number and not
        // those of the lines before it.
        Sql sql = base;
        sql.bind(l.arpNo);
        l.amtnUnsh = Decimal::fromStored(Database::scalar(ctx.orvData(), sql));
    }
}

namespace {
// File and section are both built from the company number: company "01" reads section "CAL_ID_01"
// of "01.INI".
QString iniFile(CompanyContext& ctx) { return ctx.record.CompNo + QStringLiteral(".INI"); }
QString iniSection(CompanyContext& ctx) { return QStringLiteral("CAL_ID_") + ctx.record.CompNo; }
}  // namespace

QString SimulationModeSetting(CompanyContext& ctx) {
    const QString v = Database::scalar(ctx.templateDb(),
                                       Sql(QStringLiteral("SELECT KEY_VALUE FROM INI_FILE WHERE FILE_NAME = ? AND "
                                                          "SECTION_NAME = ? AND KEY_NAME = 'CAL_ID'"),
                                           {iniFile(ctx), iniSection(ctx)}))
                          .toString()
                          .trimmed();
    // An absent or unexpected value falls back to mode "1".
    return v == u"2" ? v : QStringLiteral("1");
}

void WriteSimulationModeSetting(CompanyContext& ctx, const QString& calId) {
    // Deleting and inserting in one transaction covers both a first setting and a changed one and
    // leaves a single row for the key.
    Transaction t(ctx.templateDb());
    Database::exec(ctx.templateDb(), Sql(QStringLiteral("DELETE FROM INI_FILE WHERE FILE_NAME = ? AND SECTION_NAME = ? AND "
                                                        "KEY_NAME = 'CAL_ID'"),
                                         {iniFile(ctx), iniSection(ctx)}));
    Database::exec(ctx.templateDb(), Sql(QStringLiteral("INSERT INTO INI_FILE (FILE_NAME, SECTION_NAME, KEY_NAME, KEY_VALUE) "
                                                        "VALUES (?, ?, 'CAL_ID', ?)"),
                                         {iniFile(ctx), iniSection(ctx), calId == u"2" ? F("2") : F("1")}));
    t.commit();
}

// ---------------------------------------------------------------- the bill

bool SimulationBill::refuse(int tag, const QString& field, const QString& set) {
    // Returning false lets a check end with "return refuse(...)". The argument for the message,
    // lastArg_, is not touched here; callers set it beforehand.
    lastTag_ = tag;
    lastField_ = field;
    lastSet_ = set;
    return false;
}

std::optional<SimulationHead> SimulationBill::load(const QString& no) {
    auto r = select(ctx, Sql(QStringLiteral("SELECT * FROM TF_QENML WHERE RP_ML_ID = ? AND RP_ML_NO = ?"), {kSide, no.trimmed()}));
    if (r->isEmpty()) return std::nullopt;
    SimulationHead h;
    const auto s = [&](const char* f) { return r->asString(F(f)).trimmed(); };
    h.no = s("RP_ML_NO");
    h.date = r->asDateTime(F("RP_ML_DD")).date();
    h.cusNo = s("CUS_NO");
    h.dep = s("DEP");
    h.usrNo = s("USR_NO");
    h.batNo = s("BAT_NO");
    h.curId = s("CUR_ID");
    h.rem = r->asString(F("REM"));
    h.excRto = r->asDecimal(F("EXC_RTO"));
    if (h.excRto.isZero()) h.excRto = Decimal(1);
    h.calId = s("CAL_ID") == u"2" ? F("2") : F("1");
    // Filled by position, so the order has to match the members of the struct. save writes the
    // same columns as cash, bank, cheque, other, offset and advance.
    h.kinds = {s("CACC_ID") == u"T", s("BACC_ID") == u"T", s("CHK_ID") == u"T",
               s("OTH_ID") == u"T",  s("DF_ID") == u"T",   s("IRP_ID") == u"T"};
    h.usr = s("USR");
    h.chkMan = s("CHK_MAN");
    h.rpNo = s("RP_NO");
    h.prtSw = s("PRT_SW");
    h.clsDate = r->asDateTime(F("CLS_DATE")).date();
    return h;
}

// A bill without a number is new and so not locked. Otherwise a date on or before the closing date
// locks it (closed on 31 March, a bill of that day is locked, one of 1 April is not), as do a
// payment that took it over and a finished approval.
bool SimulationBill::isLocked(const SimulationHead& h) {
    if (h.no.isEmpty()) return false;
    const QDate close = ctx.record.CloseDate;
    if (close.isValid() && h.date.isValid() && h.date <= close) return true;
    if (h.takenOver()) return true;
    return IsApprovalFinished(ctx, h.usr, h.chkMan, QString::fromLatin1(kSimulationBilId), 0, h.no) == 1;
}

// The stored head locked and read again: still there, and neither taken over nor closed meanwhile.
bool SimulationBill::mayChange(const QString& no) {
    // Run for the row lock alone; the values are read by load afterwards. The lock lasts only as
    // long as a transaction, so callers open theirs first.
    select(ctx, Sql(QStringLiteral("SELECT RP_NO FROM TF_QENML WHERE RP_ML_ID = ? AND RP_ML_NO = ?") + forUpdate(ctx),
                    {kSide, no}));
    const auto stored = load(no);
    lastArg_ = no;
    if (!stored || isLocked(*stored)) return refuse(kSimulationTakenMeanwhile);
    return true;
}

// Checks the head, then writes head, lines and approval entry in one transaction. The head is
// trimmed in place, so the caller sees those changes even after a refusal. A filled head.no means
// an existing bill is rewritten, an empty one that a new bill is added.
bool SimulationBill::save(SimulationHead& head, const QVector<SimulationLine>& lines) {
    lastTag_ = 0;
    lastSet_.clear();
    lastField_.clear();
    lastArg_.clear();
    const bool stored = !head.no.trimmed().isEmpty();
    const QString rights = ProgramRightsOf(&ctx, QString::fromLatin1(kSimulationProgram));
    // The rights are letters by position, counted from 0: 1 for adding, 2 for changing. "YYN" may
    // add a bill but not change one.
    if (rights.mid(stored ? 2 : 1, 1) != u"Y") return refuse(kSimulationNoRight);
    QSqlDatabase db = ctx.orvData();
    const auto found = [&](const char* sql, const QString& value) {
        return !Database::firstRow(db, Sql(QLatin1String(sql), {value})).isEmpty();
    };
    const QString no = stored ? head.no.trimmed() : head.shownNo.trimmed();
    const QDate close = ctx.record.CloseDate;
    head.cusNo = head.cusNo.trimmed();
    head.curId = head.curId.trimmed();
    head.dep = head.dep.trimmed();
    head.usrNo = head.usrNo.trimmed();
    if (no.isEmpty()) return refuse(19001, F("RP_ML_NO"));
    if (!head.date.isValid() || (close.isValid() && head.date <= close)) return refuse(19002, F("RP_ML_DD"));
    if (head.cusNo.isEmpty() ||
        Database::firstRow(db, Sql(QStringLiteral("SELECT 1 FROM CUST WHERE CUS_NO = ? AND OBJ_ID <> '1'"), {head.cusNo})).isEmpty())
        return refuse(19003, F("CUS_NO"));
    if (!head.curId.isEmpty() && !found("SELECT 1 FROM CUR_ID WHERE CUR_ID = ?", head.curId)) return refuse(19004, F("CUR_ID"));
    // "0000" stands for no department: it is accepted without a lookup, and an empty department is
    // stored as that value further down.
    if (!head.dep.isEmpty() && head.dep != u"0000" && !found("SELECT 1 FROM DEPT WHERE DEP = ?", head.dep))
        return refuse(19005, F("DEP"));
    if (!head.usrNo.isEmpty() && !found("SELECT 1 FROM SALM WHERE SAL_NO = ?", head.usrNo)) return refuse(19006, F("USR_NO"));
    if (!head.kinds.any()) return refuse(19008, F("CACC_ID"));
    // A shown number that still equals the peeked one was only a preview, and the real number is
    // drawn when saving. Any other number was entered by the user and is kept as it is.
    const bool typed = !stored && no != head.peekedNo.trimmed();
    if (typed && found("SELECT 1 FROM TF_QENML WHERE RP_ML_ID = '2' AND RP_ML_NO = ?", no))
        return refuse(10208, F("RP_ML_NO"), F("INVAD"));

    const int places = ctx.record.AmtPoint, fplaces = ctx.record.ForeignAmtPoint;
    // The checks above ran without a lock. From here on every refusal returns before t.commit().
    Transaction t(db);
    if (stored && !mayChange(no)) return false;

    // Every item still there and the supplier's, read again under a lock.
    struct Kept {
        QString arpNo, curId;
        Decimal amtn, amt;
        QVariantList item;  // OPN_ID, BIL_DD, CUS_NO, SAL_NO, DEP
    };
    QVector<Kept> kept;
    for (const SimulationLine& l : lines) {
        // Only the rounded local amount decides whether a line is stored; with 2 places, a
        // clearing of 0.004 is dropped.
        const Decimal amtn = l.amtnCls.round(places);
        if (amtn.isZero()) continue;
        auto item = select(ctx, Sql(QStringLiteral("SELECT OPN_ID, BIL_DD, CUS_NO, SAL_NO, DEP, CUR_ID FROM MF_ARP "
                                                   "WHERE ARP_ID = '2' AND ARP_NO = ? ORDER BY OPN_ID") + forUpdate(ctx),
                                    {l.arpNo.trimmed()}));
        // The party is compared again under the lock, since the item may have changed after the
        // lines were loaded. One bad item refuses the whole bill and is named in lastArg_.
        if (item->isEmpty() || item->asString(F("CUS_NO")).trimmed() != head.cusNo) {
            lastArg_ = l.arpNo.trimmed();
            return refuse(19007, F("ARP_NO"));
        }
        QVariantList values;
        for (const char* f : {"OPN_ID", "BIL_DD", "CUS_NO", "SAL_NO", "DEP"}) values << item->value(F(f));
        const QString cur = l.curId.trimmed().isEmpty() ? item->asString(F("CUR_ID")).trimmed() : l.curId.trimmed();
        kept << Kept{l.arpNo.trimmed(), cur, amtn, l.amtCls.round(fplaces), values};
    }

    if (head.dep.isEmpty()) head.dep = F("0000");
    // UPDATE and INSERT share this list, so its order must match the column order in both
    // statements.
    const QVariantList values{atMidnight(head.date), head.cusNo, head.dep, orNull(head.usrNo), orNull(head.batNo.trimmed()),
                              orNull(head.curId), head.excRto.toVariant(), orNull(head.rem), head.calId == u"2" ? F("2") : F("1"),
                              tf(head.kinds.cash), tf(head.kinds.bank), tf(head.kinds.cheque), tf(head.kinds.other),
                              tf(head.kinds.offset), tf(head.kinds.advance)};
    QString saved = no;
    if (stored) {
        QVariantList v = values;
        v << kSide << no;
        // PRT_SW goes back to 'N' because a printout made earlier no longer matches the bill. USR
        // is not in the list, so the first maker stays.
        exec(ctx, Sql(QStringLiteral("UPDATE TF_QENML SET RP_ML_DD = ?, CUS_NO = ?, DEP = ?, USR_NO = ?, BAT_NO = ?, CUR_ID = ?, "
                                     "EXC_RTO = ?, REM = ?, CAL_ID = ?, CACC_ID = ?, BACC_ID = ?, CHK_ID = ?, OTH_ID = ?, "
                                     "DF_ID = ?, IRP_ID = ?, PRT_SW = 'N' WHERE RP_ML_ID = ? AND RP_ML_NO = ?"),
                      v));
        // The lines are removed in full and written again below, which also renumbers them.
        exec(ctx, Sql(QStringLiteral("DELETE FROM TF_CLSML WHERE RP_ML_ID = ? AND RP_ML_NO = ?"), {kSide, no}));
    } else {
        const QString bilId = QString::fromLatin1(kSimulationBilId);
        if (!typed) saved = TakeNextBillNo(ctx, bilId, 0, head.date);
        // A number another desk typed meanwhile: the next one, inside a savepoint.
        for (int attempt = 0;; ++attempt) {
            try {
                Transaction insert(db);
                QVariantList v{kSide, saved, ctx.record.UserName};
                v << values;
                exec(ctx, Sql(QStringLiteral("INSERT INTO TF_QENML (RP_ML_ID, RP_ML_NO, USR, RP_ML_DD, CUS_NO, DEP, USR_NO, BAT_NO, "
                                             "CUR_ID, EXC_RTO, REM, CAL_ID, CACC_ID, BACC_ID, CHK_ID, OTH_ID, DF_ID, IRP_ID, "
                                             "PRT_SW) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 'N')"),
                              v));
                insert.commit();
                break;
            } catch (const DuplicateKeyError&) {
                // An entered number is refused at the first clash, as it must not be swapped
                // silently. A drawn one is replaced up to 20 times before giving up.
                if (typed || attempt >= 20) return refuse(10208, F("RP_ML_NO"), F("INVAD"));
                saved = TakeNextBillNo(ctx, bilId, 0, head.date);
            }
        }
        head.usr = ctx.record.UserName;
    }
    for (int i = 0; i < kept.size(); ++i) {
        const Kept& k = kept[i];
        // ITM runs from 1 without gaps, because lines with nothing to clear never reached `kept`.
        // Loading sorts by it and so restores the order.
        QVariantList v{kSide, saved, i + 1, k.arpNo};
        v << k.item << orNull(k.curId) << k.amtn.toVariant() << k.amt.toVariant();
        exec(ctx, Sql(QStringLiteral("INSERT INTO TF_CLSML (RP_ML_ID, RP_ML_NO, ITM, ARP_NO, ARP_OPN_ID, BIL_DD, CUS_NO, SAL_NO, "
                                     "DEP, CUR_ID, AMTN_CLS, AMT_CLS) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                      v));
    }
    {
        MSQLTable h(ctx.orvDataName(), F("TF_QENML"), F("RP_ML_ID;RP_ML_NO"));
        h.keyRecordOnly = true;
        h.open();
        // The approval entry needs the stored head, so this comes after the insert or update and
        // looks the row up by its full key.
        if (h.findKey({kSide, saved}))
            RegisterForApproval(ctx, QString::fromLatin1(kSimulationBilId), saved, 0, atMidnight(head.date), h);
    }
    t.commit();
    // Set only after the commit: if a new bill is refused, head.no stays empty and the next
    // attempt again counts as new.
    head.no = saved;
    return true;
}

bool SimulationBill::remove(const QString& no) {
    lastTag_ = 0;
    lastArg_.clear();
    const QString n = no.trimmed();
    // Deleting has its own letter in the rights, at position 4 counted from 0.
    if (ProgramRightsOf(&ctx, QString::fromLatin1(kSimulationProgram)).mid(4, 1) != u"Y") return refuse(kSimulationNoRight);
    Transaction t(ctx.orvData());
    if (!mayChange(n)) return false;
    // Lines, head, bill number and approval record are all dealt with before the one commit. The
    // number is handed back only after the rows that used it are deleted.
    exec(ctx, Sql(QStringLiteral("DELETE FROM TF_CLSML WHERE RP_ML_ID = ? AND RP_ML_NO = ?"), {kSide, n}));
    exec(ctx, Sql(QStringLiteral("DELETE FROM TF_QENML WHERE RP_ML_ID = ? AND RP_ML_NO = ?"), {kSide, n}));
    RecycleBillNo(ctx, n);
    DeleteApprovalRecord(ctx, QString::fromLatin1(kSimulationBilId), n, 0);
    t.commit();
    return true;
}

// Changes the print mark alone, without a check of rights or locks, so closed and taken-over bills
// can be marked too. The next save sets it back to 'N'.
void SimulationBill::markPrinted(const QString& no) {
    exec(ctx, Sql(QStringLiteral("UPDATE TF_QENML SET PRT_SW = 'Y' WHERE RP_ML_ID = ? AND RP_ML_NO = ?"), {kSide, no.trimmed()}));
}

}  // namespace qen
