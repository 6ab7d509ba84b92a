/*
 * Balances a built voucher, writes it with its account balances and takes an old one out again.
 * CheckVoucherBalance comes first: it replaces g.tables.Lines with rounded, sided and sorted
 * lines, which WriteVoucher then stores. WriteVoucher loads the cash and bank accounts, picks the
 * kind from them, inserts head and lines, and posts balances when the voucher has a number. When a
 * voucher is rebuilt, RemoveOldVoucher goes before WriteVoucher, since it leaves the old maker,
 * checker and poster in g.var. Adding and taking back share postBalances, so both name their
 * columns by the same rule.
 */
#include "posting/VoucherWriter.h"

#include <QSqlQuery>
#include <algorithm>
#include <map>

#include "Language.h"
#include "Prompt.h"
#include "common/Approval.h"
#include "common/BillNumbering.h"
#include "posting/BillKinds.h"
#include "posting/VoucherNumbers.h"

namespace qen {

namespace {

QString voucherText(const VoucherGeneration& g, int n) { return LoadFormResourceStr(g.ctx, QStringLiteral("QENVOH"), n); }

bool changeChecked(const CompanyContext& ctx) {
    return ctx.record.ChangeCheckedVoucher.startsWith(u'T', Qt::CaseInsensitive);
}

// The lists tell ChooseVoucherKind which side to look at: debit lines for the first, credit lines
// for the second. BT and BM are in neither and have rules of their own, applied earlier.
const char* const kReceivingBills = "SA,PB,PD,SO,PR,LN,LB,RT,R2,P3,TC";
const char* const kPayingBills = "SB,SD,PC,SR,PO,BN,BB,PT,KL,R3,P2,TW";

// Indexed by ctx.language(), so the entries stand in the order of the language numbers 0 to 2.
const char* const kSourcePrefix[] = {"单张切制:", "單張切製:", "Single Transfer:"};

// A VDTL row as written.
struct WrittenLine {
    int itm = 0;
    QString dc, accNo, dep, curId, obj;
    Decimal excRto, amt, amtn;
};

// The amounts of a voucher by balance row (table, department, account, object) and column.
struct BalanceRow {
    QString table, dep, accNo, obj;
    std::map<QString, Decimal> columns;
};

// Lines with the same table, department, account and object are merged before anything is sent, so
// one statement covers them. Two debits of 100 and 50 on one account and department in period 3
// give one SDEP row with AMTN_D3 = 150. The index holds positions, not pointers, because rows
// grows while it is filled.
std::vector<BalanceRow> balanceRows(const QString& kind, int period, const std::vector<WrittenLine>& lines) {
    std::vector<BalanceRow> rows;
    std::map<QStringList, size_t> index;
    const auto add = [&](const QString& table, const WrittenLine& l, const QString& obj) {
        const QStringList key{table, l.dep, l.accNo, obj};
        auto it = index.find(key);
        if (it == index.end()) {
            it = index.emplace(key, rows.size()).first;
            rows.push_back({table, l.dep, l.accNo, obj, {}});
        }
        BalanceRow& r = rows[it->second];
        r.columns[BalanceColumn(true, kind, l.dc, period)] += l.amtn;
        r.columns[BalanceColumn(false, kind, l.dc, period)] += l.amt;
    };
    for (const WrittenLine& l : lines) {
        add(QStringLiteral("SDEP"), l, {});
        if (!l.obj.isEmpty()) add(QStringLiteral("SOBJ"), l, l.obj);
    }
    return rows;
}

// One statement per balance row: added exactly with an upsert, or taken back from
// an existing row (a missing row is left alone). Column names come from BalanceColumn.
void postBalances(VoucherGeneration& g, const QString& kind, const QDate& date, const std::vector<WrittenLine>& lines,
                  bool add) {
    const FiscalPeriod fp = FiscalYearAndPeriod(g.ctx, date);
    const Dialect d = g.ctx.dialect();
    for (const BalanceRow& r : balanceRows(kind, fp.period, lines)) {
        const bool withObj = r.table == u"SOBJ";
        QStringList keyCols{QStringLiteral("YEARS"), QStringLiteral("DEP"), QStringLiteral("ACC_NO")};
        QVariantList keyValues{fp.year, r.dep, r.accNo};
        if (withObj) {
            keyCols << QStringLiteral("OBJ");
            keyValues << r.obj;
        }
        QStringList cols, sets;
        QVariantList amounts;
        for (const auto& [col, amount] : r.columns) {
            cols << col;
            amounts << amount.toVariant();
            // A column that is still null counts as zero. The upsert qualifies the column with its
            // table, since inside DO UPDATE the bare name could also mean the excluded row; the
            // plain UPDATE has no second source.
            const QString stored = QStringLiteral("COALESCE(%1, 0)").arg(add ? QStringLiteral("%1.%2").arg(r.table, col) : col);
            sets << QStringLiteral("%1 = %2").arg(col, add ? d.plus(stored, QStringLiteral("?")) : d.minus(stored, QStringLiteral("?")));
        }
        Sql sql;
        if (add) {
            QStringList marks;
            for (int i = 0; i < keyCols.size() + cols.size(); ++i) marks << QStringLiteral("?");
            sql = Sql(QStringLiteral("INSERT INTO %1 (%2, %3) VALUES (%4) ON CONFLICT (%2) DO UPDATE SET %5")
                          .arg(r.table, keyCols.join(QLatin1String(", ")), cols.join(QLatin1String(", ")),
                               marks.join(QLatin1String(", ")), sets.join(QLatin1String(", "))));
            // The amounts are bound twice, for VALUES and for the SET list used when the row
            // exists. With 150 for AMTN_D3 and 20 for AMT_D3 the order is year, department,
            // account, 150, 20, 150, 20.
            sql.values << keyValues << amounts << amounts;
        } else {
            sql = Sql(QStringLiteral("UPDATE %1 SET %2 WHERE %3 = ?")
                          .arg(r.table, sets.join(QLatin1String(", ")), keyCols.join(QLatin1String(" = ? AND "))));
            sql.values << amounts << keyValues;
        }
        Database::exec(g.ctx.orvData(), sql);
    }
}

// Posts the head; a MAK_NO taken by another desk meanwhile takes the next number and posts again.
void insertHead(VoucherGeneration& g, const Sql& insertWithoutKey) {
    QSqlDatabase db = g.ctx.orvData();
    TVohVar& v = g.var;
    for (int attempt = 0;; ++attempt) {
        {
            // The scope of this transaction ends before the next number is taken. On PostgreSQL a
            // failed statement would otherwise block the ones after it in the same transaction.
            Transaction sp(db);
            try {
                Sql sql = insertWithoutKey;
                // MAK_NO is the first column, so its value goes in front. A fresh copy per attempt
                // keeps the numbers tried before out of the list.
                sql.values.prepend(v.MakNo);
                Database::exec(db, sql);
                sp.commit();
                return;
            } catch (const DuplicateKeyError&) {
                // Attempts 0 to 49 go on with another number; a duplicate on the 51st insert is
                // passed to the caller.
                if (attempt >= 50) throw;
            }
        }
        v.MakNo = TakeNextBillNo(g.ctx, QStringLiteral("MK"), v.Mode == u"2" ? 1 : 0, v.BilDate);
    }
}

}  // namespace

// Kind 1 uses the INT column whatever the side and period, so the period check is not reached for
// it. Otherwise a side other than D counts as credit: the foreign amount of a credit in period 12
// goes to AMT_C12. A period outside 1 to 12 throws before a column name that does not exist can
// get into a statement.
QString BalanceColumn(bool local, const QString& voucherKind, const QString& dc, int period) {
    const QString base = local ? QStringLiteral("AMTN_") : QStringLiteral("AMT_");
    if (voucherKind == u"1") return base + QStringLiteral("INT");
    if (period < 1 || period > 12) throw std::out_of_range("fiscal period");
    return base + (dc == u"D" ? QStringLiteral("D") : QStringLiteral("C")) + QString::number(period);
}

void SortLinesDebitFirst(std::vector<VoucherLine>& lines) {
    // D sorts after C, hence the greater-than.
    std::stable_sort(lines.begin(), lines.end(), [](const VoucherLine& a, const VoucherLine& b) { return a.Dc > b.Dc; });
}

namespace {

// The side a line is written on: a negative amount turns it.
bool writtenAsDebit(const VoucherLine& l) { return (l.Dc == u"D") != l.Amtn.isNegative(); }

// The one place where a voucher's rounded lines are made to balance. Each line is at the company's
// decimals; when the sides then differ only by fractions below those decimals (the exact totals of
// the sides, before any line was rounded, are equal at the company's decimals), each side's total
// becomes its exact total at those decimals, the difference going to the side's largest line (the
// first of equal ones). Lines are on their written sides with positive amounts. False, nothing
// changed, when the sides truly differ or a side has no line that can carry its rounding.
bool carryRounding(std::vector<VoucherLine>& lines, const Decimal& exactDebit, const Decimal& exactCredit, int places) {
    // With two places, debits of 3.333, 3.333 and 3.334 and a credit of 10 both total 10.00
    // exactly, but the rounded debits add up to 9.99. The first 3.33 becomes 3.34 and the credit
    // stays.
    const Decimal total = exactDebit.round(places);
    if (total != exactCredit.round(places)) return false;
    std::vector<std::pair<VoucherLine*, Decimal>> carried;
    for (const bool debit : {true, false}) {
        Decimal side;
        VoucherLine* largest = nullptr;
        for (VoucherLine& l : lines) {
            if ((l.Dc == u"D") != debit) continue;
            side += l.Amtn;
            if (!largest || l.Amtn > largest->Amtn) largest = &l;
        }
        if (side == total) continue;
        // The line that carries the difference must stay above zero. New amounts are collected
        // here and set after both sides have passed.
        if (!largest || (largest->Amtn + total - side).sign() <= 0) return false;
        carried.emplace_back(largest, largest->Amtn + total - side);
    }
    for (auto& [line, amount] : carried) line->Amtn = amount;
    return true;
}

}  // namespace

// Works on copies: a refused account leaves g.tables.Lines as it was, with LineCount at 0, while
// an unbalanced voucher already has its new lines when the message appears.
bool CheckVoucherBalance(VoucherGeneration& g) {
    TVohVar& v = g.var;
    std::vector<VoucherLine>& lines = g.tables.Lines;
    v.LineCount = 0;
    QString control, unknown;
    std::vector<VoucherLine> kept;
    // Every line is written at the company's decimals, and the sides are compared as written; what
    // the rounding of the lines takes off the sides is carried by carryRounding.
    const int places = g.ctx.record.AmtPoint, foreignPlaces = g.ctx.record.ForeignAmtPoint;
    Decimal exactDebit, exactCredit;
    for (VoucherLine l : lines) {
        if (l.AccNo.isEmpty()) continue;
        (writtenAsDebit(l) ? exactDebit : exactCredit) += l.Amtn.abs();
        // Rounding comes after the exact totals, and the zero test after rounding. At two places a
        // line of 0.004 is dropped, yet it counts in its side's exact total; its account is not
        // looked up.
        l.Amtn = l.Amtn.round(places);
        l.Amt = l.Amt.round(foreignPlaces);
        if (l.Amtn.isZero()) continue;
        const auto acc = g.account(l.AccNo);
        if (!acc) {
            unknown = l.AccNo;
            break;
        }
        if (acc->cls != u"0") {
            control = l.AccNo;
            break;
        }
        if (l.Amtn.isNegative()) {
            l.Amtn = -l.Amtn;
            l.Amt = -l.Amt;
            l.Dc = l.Dc == u"D" ? QStringLiteral("C") : QStringLiteral("D");
        }
        kept.push_back(l);
    }
    if (!control.isEmpty() || !unknown.isEmpty()) {
        MessageDlg(control.isEmpty() ? voucherText(g, 3).arg(unknown) : voucherText(g, 1).arg(control),
                   MsgDlgType::Information, mbOK);
        return false;
    }
    const bool ownDeps = BillIdIn(QStringLiteral("FX,BT,BM,FZ"), v.BilId);
    const bool transfer = BillIdIn(QStringLiteral("IC,MC"), v.BilId);
    // For IC and MC the department may hold two codes: with "A01;B02" the debit lines get A01 and
    // the credit lines B02. Without a semicolon the credit lines get none, which WriteVoucher
    // stores as 0000. The sides are those after negative amounts were turned.
    const int semi = v.Dep.indexOf(u';');
    Decimal debit, credit;
    for (VoucherLine& l : kept) {
        // Counts in the order before the sort; WriteVoucher numbers ITM again in the sorted order.
        l.Itm = ++v.LineCount;
        if (!ownDeps && l.Flag != u"T") l.Dep = v.Dep;
        if (transfer) l.Dep = l.Dc == u"D" ? v.Dep.left(semi < 0 ? v.Dep.size() : semi) : (semi < 0 ? QString() : v.Dep.mid(semi + 1));
        (l.Dc == u"D" ? debit : credit) += l.Amtn;
        if (l.ClearChkNo == u"T") l.ClsId1.clear();
    }
    const bool balanced = debit == credit || carryRounding(kept, exactDebit, exactCredit, places);
    SortLinesDebitFirst(kept);
    lines = std::move(kept);
    if (v.LineCount > 0 && balanced) return true;
    MessageDlg(voucherText(g, 2), MsgDlgType::Information, mbOK);
    return false;
}

// Reads BankAccountList, which WriteVoucher must have loaded: the key is "account;ledger account",
// the value "1" for bank or "2" for cash. For the listed bills the whole side has to lie on such
// accounts: two debits on cash give 2, one on cash and one elsewhere give 3.
QString ChooseVoucherKind(VoucherGeneration& g) {
    const TVohVar& v = g.var;
    const bool bankKinds = g.ctx.record.RegionMode != u"2";
    QString kind = QStringLiteral("3");
    if (v.BilId == u"BT") {
        if (v.DepositOnlyMark == -1) return bankKinds ? QStringLiteral("6") : kind;
        if (v.DepositOnlyMark == -2) return QStringLiteral("2");
        if (v.WithdrawalOnlyMark == -1) return bankKinds ? QStringLiteral("7") : kind;
        if (v.WithdrawalOnlyMark == -2) return QStringLiteral("4");
    }
    if (v.BilId == u"BM") {
        if (v.WithdrawalOnlyMark == -1) return bankKinds ? QStringLiteral("7") : kind;
        return QStringLiteral("4");
    }
    const bool receiving = BillIdIn(QString::fromLatin1(kReceivingBills), v.BilId);
    const bool paying = !receiving && BillIdIn(QString::fromLatin1(kPayingBills), v.BilId);
    if (!receiving && !paying) return kind;
    const QString side = receiving ? QStringLiteral("D") : QStringLiteral("C");
    int n = 0, nb = 0, nc = 0;
    for (const VoucherLine& l : g.tables.Lines) {
        if (l.Dc != side) continue;
        ++n;
        if (!v.BaccNo.isEmpty() && v.BankAccountList.value(v.BaccNo + u';' + l.AccNo) == u"1") ++nb;
        if (!v.CaccNo.isEmpty() && v.BankAccountList.value(v.CaccNo + u';' + l.AccNo) == u"2") ++nc;
    }
    // Without this a side with no lines would pass the next test as 0 == 0 and count as cash.
    if (n == 0) return kind;
    if (n == nc) return receiving ? QStringLiteral("2") : QStringLiteral("4");
    if (n == nb && bankKinds) return receiving ? QStringLiteral("6") : QStringLiteral("7");
    return kind;
}

void WriteVoucher(VoucherGeneration& g) {
    TVohVar& v = g.var;
    CompanyContext& ctx = g.ctx;
    QSqlDatabase db = ctx.orvData();

    v.BankAccountList.clear();
    {
        QSqlQuery q = Database::exec(db, Sql(QStringLiteral("SELECT BACC_NO, ACC_NO, BACC_TYPE FROM BACC")));
        while (q.next()) {
            const QString acc = q.value(1).toString().trimmed();
            if (!acc.isEmpty())
                v.BankAccountList.insert(q.value(0).toString().trimmed() + u';' + acc, q.value(2).toString().trimmed());
        }
    }
    // Chosen while BilId is still the bill's own. DR, DP, IQ and M7, which it may become below,
    // are in neither bill list, so a later choice would end at 3.
    v.VoucherKind = ChooseVoucherKind(g);

    // The head.
    const bool mode2 = v.Mode == u"2";
    if (changeChecked(ctx)) v.VohNo = TakeNextVoucherNo(ctx, v.VoucherKind, mode2 ? 1 : 0, v.BilDate);
    // With Mode 2 and no number taken at once, the people are those RemoveOldVoucher remembered;
    // in the other cases they are the current user.
    const bool current = changeChecked(ctx) || !mode2;
    const bool numbered = !v.VohNo.isEmpty();
    const QString user = ctx.record.UserName;
    const QString maker = current ? user : v.OldMaker;
    QVariant checker, poster;
    if (numbered) {
        checker = current ? user : v.OldChecker;
        poster = current ? user : v.OldPoster;
    }
    if (checker.isNull()) checker = QString();
    if (v.IsMultCus == u"T") v.BilId = v.BilId == u"RT" ? QStringLiteral("DR") : QStringLiteral("DP");
    // Tested after IsMultCus, so it overrides DR and DP. The changed BilId stays in g.var and goes
    // into the head's remark and the lines' BIL_NO.
    if (v.IjReason == QString(QChar(29))) v.BilId = QStringLiteral("IQ");
    else if (v.IjReason == QString(QChar(30)) || v.IjReason == QString(QChar(31))) v.BilId = QStringLiteral("M7");
    const QString rem = QString::fromUtf8(kSourcePrefix[ctx.language()]) + v.BilId + u'&' + v.BilNo;
    const QVariant vohDate = numbered ? QVariant(v.BilDate) : QVariant();
    insertHead(g, Sql(QStringLiteral("INSERT INTO VHED (MAK_NO, MAK_DAT, VOH_ID, VOH_NO, AMT, VOH_ITM, USR, VOH_DAT, "
                                     "POS_DAT, CHK_MAN, POS_MAN, REM) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                      {v.BilDate, v.VoucherKind, numbered ? QVariant(v.VohNo) : QVariant(),
                       v.AmtnTotal.round(ctx.record.AmtPoint).toVariant(), v.LineCount, maker, vohDate, vohDate, checker,
                       poster, rem}));
    MSQLTable head(ctx.orvDataName(), QStringLiteral("VHED"), QStringLiteral("MAK_NO"));
    head.keyRecordOnly = true;
    head.open();
    head.findKey({v.MakNo});
    RegisterForApproval(ctx, QStringLiteral("VH"), v.MakNo, 0, v.BilDate.startOfDay(), head);

    // The lines.
    const bool remarks = UseBillRemarkInVoucher(ctx, v.BilId);
    std::vector<WrittenLine> written;
    int itm = 0;
    for (const VoucherLine& l : g.tables.Lines) {
        WrittenLine w;
        w.itm = ++itm;
        w.dc = l.Dc;
        w.accNo = l.AccNo;
        w.obj = l.Obj;
        w.amtn = l.Amtn;
        w.excRto = l.ExcRto.isZero() ? Decimal(1) : l.ExcRto;
        w.dep = l.Dep.isEmpty() ? QStringLiteral("0000") : l.Dep;
        if (const auto acc = g.account(l.AccNo)) {
            w.curId = acc->curId;
            if (!l.Amt.isZero())
                w.amt = l.Amt;
            else if (!w.curId.isEmpty())
                w.amt = (l.Amtn / w.excRto).round(ctx.record.ForeignAmtPoint);
        }
        // At rate 1 the foreign amount is the local one, whatever the line brought. Otherwise a
        // missing one was worked out above: 700 at rate 7 gives 100. An amount of zero then drops
        // currency and rate as well.
        if (w.curId.isEmpty() || w.excRto == Decimal(1)) w.amt = w.curId.isEmpty() ? Decimal() : l.Amtn;
        if (w.curId.isEmpty() && w.excRto != Decimal(1)) w.excRto = Decimal(1);
        if (w.amt.isZero()) {
            w.curId.clear();
            w.excRto = Decimal(1);
        }
        Database::exec(
            db, Sql(QStringLiteral("INSERT INTO VDTL (MAK_NO, ITM, DC, ACC_NO, DEP, CUR_ID, EXC_RTO, AMT, AMTN, OBJ, "
                                   "BIL_NO, CSH_FRO, POS, VOH_DAT, VOH_ID, ARP_DAT, CLS_ID1, CLS_ID2, ACC_REM) VALUES "
                                   "(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                    {v.MakNo, w.itm, w.dc, w.accNo, w.dep, w.curId, w.excRto.toVariant(), w.amt.toVariant(),
                     w.amtn.toVariant(), w.obj, v.BilId + u'&' + v.BilNo, l.CshFro,
                     numbered ? QStringLiteral("T") : QStringLiteral("F"), vohDate, v.VoucherKind,
                     l.ArpDat.isValid() ? QVariant(l.ArpDat) : QVariant(), l.ClsId1, l.ClsId2,
                     remarks ? QVariant(l.AccRem) : QVariant()}));
        // Balances are posted from these copies, which hold what VDTL got, so RemoveOldVoucher can
        // take back the same figures.
        written.push_back(w);
    }

    // The balances, for a voucher numbered at once.
    if (numbered) postBalances(g, v.VoucherKind, v.BilDate, written, true);
}

bool RemoveOldVoucher(VoucherGeneration& g) {
    TVohVar& v = g.var;
    QSqlDatabase db = g.ctx.orvData();
    QSqlQuery h = Database::exec(
        db, Sql(QStringLiteral("SELECT VOH_NO, VOH_ID, VOH_DAT, MAK_DAT, USR, CHK_MAN, POS_MAN FROM VHED WHERE MAK_NO = ?"),
                {v.MakNo}));
    if (!h.next()) return false;
    const QString vohNo = h.value(0).toString().trimmed();
    const QString kind = h.value(1).toString().trimmed();
    QDate date = h.value(2).toDate();
    if (!date.isValid()) date = h.value(3).toDate();
    v.OldMaker = h.value(4).toString();
    v.OldChecker = h.value(5).toString();
    v.OldPoster = h.value(6).toString();

    // What was posted is taken back as the lines carry it.
    if (!vohNo.isEmpty()) {
        std::vector<WrittenLine> posted;
        QSqlQuery q = Database::exec(db, Sql(QStringLiteral("SELECT DC, ACC_NO, DEP, OBJ, AMTN, AMT, POS FROM VDTL "
                                                            "WHERE MAK_NO = ? ORDER BY ITM"),
                                             {v.MakNo}));
        while (q.next()) {
            // Lines written without a voucher number carry F and were not added to the balances,
            // so there is nothing to take back for them.
            if (q.value(6).toString().trimmed().toUpper() != u"T") continue;
            WrittenLine w;
            w.dc = q.value(0).toString().trimmed();
            w.accNo = q.value(1).toString().trimmed();
            w.dep = q.value(2).toString();
            w.obj = q.value(3).toString();
            w.amtn = Decimal::fromStored(q.value(4));
            w.amt = Decimal::fromStored(q.value(5));
            posted.push_back(w);
        }
        // Kind and date come from the stored head, not from g.var, so the period that was posted
        // is hit even when the bill's date has changed since.
        postBalances(g, kind, date, posted, false);
    }
    Database::exec(db, Sql(QStringLiteral("DELETE FROM VDTL WHERE MAK_NO = ?"), {v.MakNo}));
    Database::exec(db, Sql(QStringLiteral("DELETE FROM VHED WHERE MAK_NO = ?"), {v.MakNo}));
    RecycleBillNo(g.ctx, v.MakNo);
    if (!vohNo.isEmpty()) RecycleBillNo(g.ctx, vohNo);
    return true;
}

}  // namespace qen
