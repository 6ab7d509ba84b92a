#include "posting/VoucherEngine.h"

#include <QSqlQuery>

#include "Calendar.h"
#include "Language.h"
#include "Prompt.h"
#include "common/Approval.h"
#include "common/BillNumbering.h"
#include "posting/BillKinds.h"
#include "posting/LineRules.h"
#include "posting/VoucherLines.h"
#include "posting/VoucherWriter.h"

namespace qen {

namespace {

struct EngineState {
    std::unique_ptr<VoucherGeneration> last;
    bool busy = false;
};

EngineState& engine(CompanyContext& ctx) { return ctx.cache<EngineState>("VoucherEngine", [] { return new EngineState; }); }

// Generations never nest: the engine's state is one per company.
class BusyGuard {
public:
    explicit BusyGuard(CompanyContext& ctx) : state_(engine(ctx)) {
        if (state_.busy) throw DbError(LoadFormResourceStr(ctx, QStringLiteral("QENVOH"), 5));
        state_.busy = true;
    }
    ~BusyGuard() { state_.busy = false; }

private:
    EngineState& state_;
};

QString common(const CompanyContext& ctx, int n) { return LoadFormResourceStr(ctx, QStringLiteral("COMMON"), n); }

bool changeChecked(const CompanyContext& ctx) { return ctx.record.ChangeCheckedVoucher == u"T"; }

QString storedVohNo(CompanyContext& ctx, const QString& makNo) {
    return Database::scalar(ctx.orvData(), Sql(QStringLiteral("SELECT VOH_NO FROM VHED WHERE MAK_NO = ?"), {makNo}))
        .toString()
        .trimmed();
}

// The work tables of the cost readers, made for each generation.
const char* const kWorkTables[][2] = {
    {"Temp_VOH", "(DC VARCHAR(1) NOT NULL, ACC_NO VARCHAR(20), CST_STD NUMERIC(28,8), PRD_NO VARCHAR(20), "
                 "QTY NUMERIC(28,8), PRD_REM VARCHAR(100), ACC_REM VARCHAR(100))"},
    {"Temp_VOH1", "(DC VARCHAR(1) NOT NULL, ACC_NO VARCHAR(20), CST_STD NUMERIC(28,8))"},
    {"Temp_VOH2", "(DC VARCHAR(1) NOT NULL, ACC_NO VARCHAR(20), CST_STD NUMERIC(28,8))"},
};

}  // namespace

void VoucherWorkTables(CompanyContext& ctx, bool create) {
    const Dialect d = ctx.dialect();
    for (const auto& t : kWorkTables) {
        const QString name = QString::fromLatin1(t[0]);
        Database::exec(ctx.orvData(), Sql(d.dropTempTableIfExists(name)));
        if (create) Database::exec(ctx.orvData(), Sql(d.createTempTable(name) + QString::fromLatin1(t[1])));
    }
}

namespace {

enum class Outcome {
    Built,     // the new voucher is written (or the old one removed with the template)
    Kept,      // the old voucher stays the bill's (closed period)
    Refused,   // a stage refused the new voucher
    NoTables,  // the bill kind has no tables: nothing was touched
};

// Steps 9 on of a generation.
Outcome build(VoucherGeneration& g, const QString& vohId, QString& newMakNo) {
    TVohVar& v = g.var;
    CompanyContext& ctx = g.ctx;
    const bool templateless = IsTemplatelessBill(v.BilId);
    v.Mode = v.MakNo.isEmpty() ? QStringLiteral("1") : QStringLiteral("2");
    const bool mode2 = v.Mode == u"2";
    if (!OpenBillTables(g)) return Outcome::NoTables;
    if (mode2) {
        if (vohId.isEmpty() && !templateless) {  // the bill no longer has a template
            v.VohNo = storedVohNo(ctx, v.MakNo);
            RemoveOldVoucher(g);
            newMakNo.clear();
            WriteBackVoucherNo(g, {});
            return Outcome::Built;
        }
        v.VohNo = storedVohNo(ctx, v.MakNo);
        RemoveOldVoucher(g);
    }
    if (v.BilDate.isNull()) v.BilDate = QDate::currentDate();
    if (v.MakNo.isEmpty()) v.MakNo = PeekNextBillNo(ctx, QStringLiteral("MK"), 0, v.BilDate);
    if (!templateless) {
        if (!ReadBill(g) || !AppendTemplateLines(g)) return Outcome::Refused;
    } else if (!ReadTemplatelessBill(g)) {
        return Outcome::Refused;
    }
    // The readers give the voucher its date (the part's, the note's, the document's ...).
    if (WarnVoucherDateClosed(ctx, ctx.record.AccountCloseDate, v.BilDate)) return Outcome::Kept;
    if (!ApplyLineRules(g)) return Outcome::Refused;
    v.MakNo = TakeNextBillNo(ctx, QStringLiteral("MK"), mode2 ? 1 : 0, v.BilDate);
    WriteVoucher(g);
    newMakNo = v.MakNo;
    WriteBackVoucherNo(g, newMakNo);
    return Outcome::Built;
}

}  // namespace

bool WarnVoucherDateClosed(CompanyContext& ctx, const QDate& closeDate, const QDate& date) {
    if (!closeDate.isValid() || !date.isValid() || date > closeDate) return false;
    MessageDlg(common(ctx, 10143) + QStringLiteral("\r\n") + common(ctx, 10123) + R_ChinaToTWData(ctx, closeDate),
               MsgDlgType::Information, mbOK);
    return true;
}

void WriteBackVoucherNo(VoucherGeneration& g, const QString& newMakNo) {
    const TVohVar& v = g.var;
    const TVohTable& t = g.tables;
    const QVariantList head = g.headKeyValues();
    if (t.HeadTableName.isEmpty() || head.isEmpty()) return;
    QString table;
    QStringList keys;
    QVariantList values;
    if (v.Itm <= 0) {
        table = t.HeadTableName;
        keys = v.HeadKeys.split(u';');
        values = head;
    } else if (t.HeadTableName == u"MF_CHK" || t.HeadTableName == u"MF_FX" || t.HeadTableName == u"MF_QEN") {
        // Bills whose lines carry their own voucher: the line's key is the head's and ITM.
        table = t.BodyTableName;
        keys = v.BodyKeys.split(u';');
        values = head;
        values << v.Itm;
    } else {
        return;
    }
    if (keys.size() != values.size()) return;
    const QString no = newMakNo.isEmpty() ? QStringLiteral("") : newMakNo;
    Sql sql(QStringLiteral("UPDATE %1 SET VOH_NO = ? WHERE ").arg(table), {no});
    for (int i = 0; i < keys.size(); ++i) sql.add(QStringLiteral("%1 = ? AND ").arg(keys[i]), {values[i]});
    sql.add(QStringLiteral("COALESCE(VOH_NO, '') <> ?"), {no});
    Database::exec(g.ctx.orvData(), sql);
}

void GenerateBillVoucher(CompanyContext& ctx, const QString& vohId, const QString& oldMakNo, const QString& bilId,
                         const QString& bilNo, const QDate& bilDate, int itm, QString& newMakNo) {
    newMakNo.clear();
    if (BillIdIn(QStringLiteral("MB,MD"), bilId) && ctx.record.StockVoucherMode == u"1") return;
    const bool templateless = IsTemplatelessBill(bilId);
    if (vohId.isEmpty() && !templateless && oldMakNo.isEmpty()) return;
    // A date within the closed period keeps what the bill has, before anything is asked.
    if (WarnVoucherDateClosed(ctx, ctx.record.AccountCloseDate, bilDate)) {
        newMakNo = oldMakNo;
        return;
    }
    // Questions first: under a user operation they are asked with no transaction open.
    if (!oldMakNo.isEmpty() && (!vohId.isEmpty() || templateless)) {
        if (MessageDlg(common(ctx, 19004), MsgDlgType::Information, mbYes | mbNo) != mrYes) {
            newMakNo = oldMakNo;
            return;
        }
        if (!changeChecked(ctx) && !storedVohNo(ctx, oldMakNo).isEmpty()) {
            MessageDlg(common(ctx, 19006), MsgDlgType::Information, mbOK);
            newMakNo = oldMakNo;
            return;
        }
    }

    BusyGuard busy(ctx);
    EngineState& st = engine(ctx);
    st.last = std::make_unique<VoucherGeneration>(ctx);
    VoucherGeneration& g = *st.last;
    g.var.reset();
    g.var.VohId = vohId;
    g.var.MakNo = oldMakNo;
    g.var.BilId = bilId;
    g.askedBilId = bilId;
    g.var.BilNo = bilNo;
    g.var.BilDate = bilDate;
    g.var.Itm = itm;

    QString made;
    Outcome outcome;
    {
        Transaction savepoint(ctx.orvData());
        VoucherWorkTables(ctx, true);
        outcome = build(g, vohId, made);
        VoucherWorkTables(ctx, false);
        if (outcome == Outcome::Built) {
            savepoint.commit();
            newMakNo = made;
            return;
        }
    }  // the savepoint goes back: nothing of the new voucher stays
    if (outcome != Outcome::Refused || oldMakNo.isEmpty() ||
        WarnVoucherDateClosed(ctx, ctx.record.AccountCloseDate, g.var.BilDate)) {
        newMakNo = oldMakNo;
        return;
    }
    // A refused rebuild still takes the old voucher away, so that the bill, saved with its new
    // amounts, never keeps a voucher of its old ones.
    Transaction savepoint(ctx.orvData());
    g.var.MakNo = oldMakNo;
    g.var.VohNo = storedVohNo(ctx, oldMakNo);
    RemoveOldVoucher(g);
    WriteBackVoucherNo(g, {});
    savepoint.commit();
}

bool DeleteBillVoucher(CompanyContext& ctx, const QString& makNo) {
    if (makNo.isEmpty()) return false;
    QDate makDate;
    {
        // Read and let go before a transaction begins (an open result keeps PostgreSQL busy).
        QSqlQuery q =
            Database::exec(ctx.orvData(), Sql(QStringLiteral("SELECT MAK_DAT FROM VHED WHERE MAK_NO = ?"), {makNo}));
        if (!q.next()) return false;
        makDate = q.value(0).toDate();
    }
    const QDate close = ctx.record.AccountCloseDate;
    if (close.isValid() && makDate.isValid() && makDate <= close &&
        MessageDlg(common(ctx, 19033).arg(R_ChinaToTWData(ctx, close)), MsgDlgType::Information, mbYes | mbNo) != mrYes)
        return false;

    BusyGuard busy(ctx);
    EngineState& st = engine(ctx);
    st.last = std::make_unique<VoucherGeneration>(ctx);
    VoucherGeneration& g = *st.last;
    g.var.reset();
    g.var.Mode = QStringLiteral("3");
    g.var.MakNo = makNo;
    Transaction savepoint(ctx.orvData());
    OpenBillTables(g);
    DeleteApprovalRecord(ctx, QStringLiteral("VH"), makNo, 0);
    const bool removed = RemoveOldVoucher(g);
    savepoint.commit();
    return removed;
}

const VoucherGeneration* LastVoucherGeneration(CompanyContext& ctx) { return engine(ctx).last.get(); }

}  // namespace qen
