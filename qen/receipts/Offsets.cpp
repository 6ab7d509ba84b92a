#include "receipts/Offsets.h"

#include <QScopeGuard>
#include <algorithm>

#include "Database.h"
#include "Language.h"
#include "Prompt.h"
#include "SqlDataSets.h"
#include "posting/OpenItems.h"
#include "receipts/CandidateList.h"
#include "receipts/ReceiptTypes.h"

namespace qen {

namespace {

QString text(CompanyContext& ctx, int n) { return LoadFormResourceStr(ctx, QStringLiteral("QENAA"), n); }

std::unique_ptr<MQuery> query(CompanyContext& ctx, const Sql& sql) {
    auto q = std::make_unique<MQuery>(ctx.orvDataName());
    q->setSql(sql);
    q->open();
    return q;
}

void run(CompanyContext& ctx, const Sql& sql) { Database::exec(ctx.orvData(), sql); }

// An open item (MF_ARP) as the offsets read it.
struct Item {
    bool found = false;
    QString opnId, cusNo, salNo, dep, bilId, bilNo, curId, multi;
    QDateTime bilDd;
    Decimal rate, amtn, amt, rcvN, rcvF;
    Decimal amount(bool cm) const { return cm ? amt : amtn; }
    Decimal received(bool cm) const { return cm ? rcvF : rcvN; }
};

// By side and number; with an OPN_ID the item of that kind, else the first one.
Item readItem(CompanyContext& ctx, const QString& arpId, const QString& arpNo, const QString& opnId) {
    Item it;
    if (arpNo.trimmed().isEmpty()) return it;
    Sql s(QStringLiteral("SELECT OPN_ID, CUS_NO, SAL_NO, DEP, BIL_ID, BIL_NO, CUR_ID, ISMULTCUS, BIL_DD, EXC_RTO, AMTN, "
                         "AMT, AMTN_RCV, AMT_RCV FROM MF_ARP WHERE ARP_ID = ? AND ARP_NO = ?"),
          {arpId, arpNo});
    if (!opnId.isEmpty()) s.add(QStringLiteral(" AND OPN_ID = ?"), {opnId});
    s.add(QStringLiteral(" ORDER BY OPN_ID"));
    auto q = query(ctx, s);
    if (q->isEmpty()) return it;
    it.found = true;
    it.opnId = q->asString(QStringLiteral("OPN_ID"));
    it.cusNo = q->asString(QStringLiteral("CUS_NO"));
    it.salNo = q->asString(QStringLiteral("SAL_NO"));
    it.dep = q->asString(QStringLiteral("DEP"));
    it.bilId = q->asString(QStringLiteral("BIL_ID"));
    it.bilNo = q->asString(QStringLiteral("BIL_NO"));
    it.curId = q->asString(QStringLiteral("CUR_ID")).trimmed();
    it.multi = q->asString(QStringLiteral("ISMULTCUS"));
    it.bilDd = q->asDateTime(QStringLiteral("BIL_DD"));
    it.rate = q->asDecimal(QStringLiteral("EXC_RTO"));
    it.amtn = q->asDecimal(QStringLiteral("AMTN"));
    it.amt = q->asDecimal(QStringLiteral("AMT"));
    it.rcvN = q->asDecimal(QStringLiteral("AMTN_RCV"));
    it.rcvF = q->asDecimal(QStringLiteral("AMT_RCV"));
    return it;
}

struct Use {
    Decimal n, f;
};
Use storedOffset(CompanyContext& ctx, const QString& side, const QString& rpNo, int itm, const QString& arpNo) {
    Use u;
    if (rpNo.isEmpty()) return u;
    const QVariantList r = Database::firstRow(
        ctx.orvData(), Sql(QStringLiteral("SELECT AMTN_CLS, AMT_CLS FROM TF_QEN2 WHERE RP_ID = ? AND RP_NO = ? AND ITM = ? "
                                          "AND ARP_NO = ?"),
                           {side, rpNo, itm, arpNo}));
    if (r.isEmpty()) return u;
    u.n = Decimal::fromStored(r.value(0));
    u.f = Decimal::fromStored(r.value(1));
    return u;
}

// What an offset on the item may be: its received amount (without this bill's own offset) plus
// the offset stays between 0 and the item's amount.
struct Range {
    Decimal low, high, receivedByOthers;
};
Range offsetRange(const Item& it, const Use& own, bool cm) {
    Range r;
    r.receivedByOthers = it.received(cm) - (cm ? own.f : own.n);
    const Decimal amount = it.amount(cm);
    r.high = std::max(Decimal(), amount) - r.receivedByOthers;
    r.low = std::min(Decimal(), amount) - r.receivedByOthers;
    return r;
}

// Moves an item's received amounts and sets its closed flag in the mode's currency.
void settleItem(CompanyContext& ctx, const QString& arpId, const QString& opnId, const QString& arpNo, const Decimal& n,
                const Decimal& f, bool cm) {
    run(ctx, Sql(QStringLiteral("UPDATE MF_ARP SET AMTN_RCV = COALESCE(AMTN_RCV, 0) + ?, "
                                "AMT_RCV = CASE WHEN COALESCE(CUR_ID, '') = '' THEN AMT_RCV ELSE COALESCE(AMT_RCV, 0) + ? END "
                                "WHERE ARP_ID = ? AND OPN_ID = ? AND ARP_NO = ?"),
                 {n.toVariant(), f.toVariant(), arpId, opnId, arpNo}));
    const Item it = readItem(ctx, arpId, arpNo, opnId);
    if (!it.found) return;
    const bool foreign = cm && !it.curId.isEmpty();
    const bool closed = foreign ? ArpItemClosed(it.amt, it.rcvF, ctx.record.ForeignAmtPoint)
                                : ArpItemClosed(it.amtn, it.rcvN, ctx.record.AmtPoint);
    run(ctx, Sql(QStringLiteral("UPDATE MF_ARP SET CLOSE_ID = ? WHERE ARP_ID = ? AND OPN_ID = ? AND ARP_NO = ?"),
                 {closed ? QStringLiteral("T") : QStringLiteral("F"), arpId, opnId, arpNo}));
}

QString dayText(const QDateTime& d) { return d.isValid() ? d.date().toString(QStringLiteral("yyyy/MM/dd")) : QString(); }

}  // namespace

OffsetWriteOff::OffsetWriteOff(CompanyContext& ctx) : PickedLines(ctx, "ARP_NO") {
    for (const char* name : {"ARP_NO", "AMTN_CLS", "AMT_CLS", "OPN_ID"}) {
        FieldDef f;
        f.name = QLatin1String(name);
        f.type = f.name.endsWith(u"_CLS") ? FieldType::Decimal : FieldType::String;
        f.size = f.type == FieldType::String ? 10 : 0;
        chosen_.addField(f);
    }
    chosen_.open();
    defineTables();
    grid_.onFieldChange = [this](DataSet& ds, const QString& field) {
        if (field == u"AMTN_CLS" || field == u"AMT_CLS") amountEdited(ds, field);
    };
    grid_.afterDelete = [this](DataSet&) {
        modified_ = true;
        recomputeTotal();
    };
}

void OffsetWriteOff::defineTables() {
    struct Col {
        const char* name;
        FieldType type;
        int width;
    };
    static const Col cols[] = {
        {"BIL_NO", FieldType::String, 12},   {"CUS_NO", FieldType::String, 12},  {"BIL_DD", FieldType::String, 12},
        {"AMTN_MAX", FieldType::Decimal, 14}, {"AMTN_CLS", FieldType::Decimal, 14}, {"AMT_MAX", FieldType::Decimal, 14},
        {"AMT_CLS", FieldType::Decimal, 14}, {"ARP_NO", FieldType::String, 10},  {"BIL_ID", FieldType::String, 4},
        {"EXC_RTO", FieldType::Decimal, 6},  {"OPN_ID", FieldType::String, 1},
    };
    grid_.close();
    grid_.clearFields();
    int label = 15001;
    for (const Col& c : cols) {
        FieldDef f;
        f.name = QLatin1String(c.name);
        f.type = c.type;
        f.size = c.type == FieldType::String ? (f.name == u"BIL_NO" ? 40 : 20) : 0;
        f.displayWidth = c.width;
        f.displayLabel = text(ctx_, label);
        ++label;
        f.readOnly = f.name != u"AMTN_CLS" && f.name != u"AMT_CLS";
        grid_.addField(f);
    }
    grid_.open();
}

void OffsetWriteOff::setup(const QString& side, const QString& rpNo, DataSet& head, bool loadLines, bool includeSub,
                           const Decimal& amount, bool currencyMode) {
    setupBill(head, rpNo, includeSub, amount, currencyMode);
    side_ = side;
    itemSide_ = OppositeSide(side);
    if (loadLines) {
        chosen_.emptyTable();
        auto q = query(ctx_, Sql(QStringLiteral("SELECT ARP_NO, OPN_ID, AMTN_CLS, AMT_CLS FROM TF_QEN2 "
                                                "WHERE RP_ID = ? AND RP_NO = ? AND ITM = ? ORDER BY ARP_NO"),
                                 {side_, rpNo_, head.asInteger(QStringLiteral("ITM"))}));
        for (q->first(); !q->eof(); q->next()) {
            chosen_.append();
            for (const char* f : {"ARP_NO", "OPN_ID", "AMTN_CLS", "AMT_CLS"})
                chosen_.setValue(QLatin1String(f), q->value(QLatin1String(f)));
            chosen_.post();
        }
    }
}

QStringList OffsetWriteOff::shownColumns() const {
    if (currencyMode_) return {"BIL_NO", "CUS_NO", "BIL_DD", "AMT_MAX", "AMT_CLS", "ARP_NO", "BIL_ID"};
    return {"BIL_NO", "CUS_NO", "BIL_DD", "AMTN_MAX", "AMTN_CLS", "ARP_NO", "BIL_ID"};
}

QString OffsetWriteOff::columnLabel(const QString& field) const {
    if (field == u"CUS_NO") return text(ctx_, itemSide_ == u"1" ? 10340 : 10341);
    return gridLabel(field);
}


Decimal OffsetWriteOff::offsetBalance(const QString& arpNo, const QString& opnId) {
    const Item it = readItem(ctx_, itemSide_, arpNo, opnId);
    Decimal b;
    if (it.found) b = it.amount(currencyMode_) - it.received(currencyMode_);
    if (!rpNo_.isEmpty() && head_) {
        const Use u = storedOffset(ctx_, side_, rpNo_, head_->asInteger(QStringLiteral("ITM")), arpNo);
        b += currencyMode_ ? u.f : u.n;
    }
    return b;
}

void OffsetWriteOff::showGrid() {
    refillGrid([&] {
        for (int r = 0; r < chosen_.recordCount(); ++r) {
            const QString arpNo = chosen_.rowValue(r, chosen_.fieldIndex(QStringLiteral("ARP_NO"))).toString();
            const QString opnId = chosen_.rowValue(r, chosen_.fieldIndex(QStringLiteral("OPN_ID"))).toString();
            grid_.append();
            grid_.setValue(QStringLiteral("ARP_NO"), arpNo);
            grid_.setValue(QStringLiteral("OPN_ID"), opnId);
            for (const char* f : {"AMTN_CLS", "AMT_CLS"})
                grid_.setValue(QLatin1String(f), chosen_.rowValue(r, chosen_.fieldIndex(QLatin1String(f))));
            const Item it = readItem(ctx_, itemSide_, arpNo, opnId);
            if (it.found) {
                grid_.setValue(QStringLiteral("BIL_ID"), it.bilId);
                grid_.setValue(QStringLiteral("BIL_NO"), it.bilNo);
                grid_.setValue(QStringLiteral("BIL_DD"), dayText(it.bilDd));
                grid_.setValue(QStringLiteral("CUS_NO"), it.cusNo);
                grid_.setValue(QStringLiteral("EXC_RTO"), it.rate.toVariant());
                grid_.setValue(QStringLiteral("OPN_ID"), it.opnId);
            }
            grid_.setValue(balanceField(), offsetBalance(arpNo, opnId).toVariant());
            grid_.post();
        }
    });
    total_ = head_ ? head_->asDecimal(currencyMode_ ? QStringLiteral("AMT_ARP") : QStringLiteral("AMTN_ARP")) : Decimal();
    modified_ = false;
}

void OffsetWriteOff::amountEdited(DataSet& ds, const QString& field) {
    if (writing_) return;
    modified_ = true;
    writing_ = true;
    {
        auto done = qScopeGuard([this] { writing_ = false; });
        convertTypedAmount(ds, field);
    }
    recomputeTotal();
}

Sql OffsetWriteOff::candidateQuery() const {
    Sql s(QStringLiteral(
        "SELECT '' AS YN, A.BIL_NO, A.BIL_ITM AS ITM, A.CUS_NO, G.NAME AS CUS_NAME, A.BIL_DD, A.ARP_NO, A.REM, A.BIL_ID, "
        "A.EXC_RTO, A.OPN_ID FROM MF_ARP A LEFT OUTER JOIN CUST G ON G.CUS_NO = A.CUS_NO "
        "WHERE (A.ARP_ID = ?) AND ((A.CLOSE_ID IS NULL) OR (A.CLOSE_ID <> 'T')) "
        "AND ((A.ISMULTCUS IS NULL) OR (A.ISMULTCUS <> 'T')) AND "));
    s.bind(itemSide_);
    s.add(PartyCondition(QStringLiteral("A"), partyNo(), includeSub_));
    s.add(QStringLiteral(" ORDER BY A.BIL_DD, A.ARP_NO, A.OPN_ID"));
    return s;
}

void OffsetWriteOff::fillCandidates(MMemTable& list) {
    DefineCandidateTable(ctx_, list, itemSide_, QStringLiteral("ITM"));
    FillCandidates(ctx_, list, candidateQuery());
}

void OffsetWriteOff::takeCandidates(const DataSet& list) {
    const auto col = [&](const char* n) { return list.fieldIndex(QLatin1String(n)); };
    refillGrid([&] {
        total_ = Decimal();
        Decimal remaining = amount_;
        for (int r = 0; r < list.recordCount(); ++r) {
            if (!CandidateTicked(list, r)) continue;
            const QString arpNo = list.rowValue(r, col("ARP_NO")).toString();
            const QString opnId = list.rowValue(r, col("OPN_ID")).toString();
            grid_.append();
            grid_.setValue(QStringLiteral("ARP_NO"), arpNo);
            grid_.setValue(QStringLiteral("OPN_ID"), opnId);
            grid_.setValue(QStringLiteral("BIL_NO"), list.rowValue(r, col("BIL_NO")));
            grid_.setValue(QStringLiteral("BIL_DD"), dayText(list.rowValue(r, col("BIL_DD")).toDateTime()));
            grid_.setValue(QStringLiteral("CUS_NO"), list.rowValue(r, col("CUS_NO")));
            grid_.setValue(QStringLiteral("BIL_ID"), list.rowValue(r, col("BIL_ID")));
            grid_.setValue(QStringLiteral("EXC_RTO"), list.rowValue(r, col("EXC_RTO")));
            const Decimal balance = offsetBalance(arpNo, opnId);
            spreadOntoRow(remaining, balance, Decimal::fromVariant(list.rowValue(r, col("EXC_RTO"))));
            grid_.post();
        }
    });
    modified_ = true;
}

bool OffsetWriteOff::confirm() {
    failedRow_ = -1;
    if (!head_) return false;
    if (grid_.isEditing()) grid_.post();
    const int no = grid_.fieldIndex(QStringLiteral("ARP_NO")), am = grid_.fieldIndex(amountField()),
              opn = grid_.fieldIndex(QStringLiteral("OPN_ID"));
    const int itm = head_ ? head_->asInteger(QStringLiteral("ITM")) : 1;
    for (int r = 0; r < grid_.recordCount(); ++r) {
        const QString arpNo = grid_.rowValue(r, no).toString();
        if (arpNo.trimmed().isEmpty()) {
            writing_ = true;
            grid_.setRecNo(r);
            grid_.setValue(am, Decimal().toVariant());
            grid_.post();
            writing_ = false;
            continue;
        }
        const Decimal amount = Decimal::fromVariant(grid_.rowValue(r, am));
        const Item it = readItem(ctx_, itemSide_, arpNo, grid_.rowValue(r, opn).toString());
        const Range range = offsetRange(it, storedOffset(ctx_, side_, rpNo_, itm, arpNo), currencyMode_);
        if (amount > range.high) {
            failedRow_ = r;
            grid_.setRecNo(r);
            MessageDlg(text(ctx_, 10790).arg(FormatNumber(range.high, displayMask())), MsgDlgType::Information, mbOK);
            return false;
        }
        if (amount < range.low) {
            failedRow_ = r;
            grid_.setRecNo(r);
            MessageDlg(text(ctx_, 10798).arg(FormatNumber(range.receivedByOthers, displayMask())), MsgDlgType::Information,
                       mbOK);
            return false;
        }
    }
    recomputeTotal();
    if (total_ > amount_) {
        MessageDlg(text(ctx_, 10794), MsgDlgType::Information, mbOK);
        return false;
    }
    chosen_.emptyTable();
    Decimal total, other;
    const int amt = grid_.fieldIndex(QStringLiteral("AMT_CLS")), rate = grid_.fieldIndex(QStringLiteral("EXC_RTO"));
    for (int r = 0; r < grid_.recordCount(); ++r) {
        const Decimal amount = Decimal::fromVariant(grid_.rowValue(r, am));
        const Decimal second = currencyMode_ ? (amount * Decimal::fromVariant(grid_.rowValue(r, rate))).round(ctx_.record.AmtPoint)
                                             : Decimal::fromVariant(grid_.rowValue(r, amt));
        chosen_.append();
        chosen_.setValue(QStringLiteral("ARP_NO"), grid_.rowValue(r, no));
        chosen_.setValue(QStringLiteral("OPN_ID"), grid_.rowValue(r, opn));
        chosen_.setValue(QStringLiteral("AMTN_CLS"), (currencyMode_ ? second : amount).toVariant());
        chosen_.setValue(QStringLiteral("AMT_CLS"), (currencyMode_ ? amount : second).toVariant());
        chosen_.post();
        total += amount;
        other += second;
    }
    WriteHeadPairTotals(ctx_, *head_, QStringLiteral("AMTN_ARP"), QStringLiteral("AMT_ARP"), total, other, currencyMode_);
    total_ = total;
    return true;
}

// ---- the bill's routines

bool CheckOffsetLines(CompanyContext& ctx, bool includeSub, const QString& side, const QString& rpNo, int itm,
                      const QString& cusNo) {
    if (rpNo.trimmed().isEmpty()) return true;
    const QVariantList first = Database::firstRow(
        ctx.orvData(), Sql(QStringLiteral("SELECT ARP_NO, OPN_ID FROM TF_QEN2 WHERE RP_ID = ? AND RP_NO = ? AND ITM = ? "
                                          "ORDER BY ARP_NO"),
                           {side, rpNo, itm}));
    if (first.isEmpty()) return true;
    const Item it = readItem(ctx, OppositeSide(side), first.value(0).toString(), first.value(1).toString());
    if (!it.found) return false;
    return IsPartyOrSubordinate(ctx, cusNo, it.cusNo, includeSub);
}

void SaveOffsetLines(CompanyContext& ctx, OffsetWriteOff& logic, DataSet& head, bool includeSub) {
    const QString side = logic.side(), itemSide = logic.itemSide(), loaded = logic.loadedNumber();
    const QString party = head.asString(QStringLiteral("CUS_NO"));
    const bool cm = logic.currencyMode();
    const int itm = head.asInteger(QStringLiteral("ITM"));
    MMemTable& chosen = logic.chosen();
    const QString modeField = cm ? QStringLiteral("AMT_CLS") : QStringLiteral("AMTN_CLS");
    const QString otherField = cm ? QStringLiteral("AMTN_CLS") : QStringLiteral("AMT_CLS");

    for (int r = 0; r < chosen.recordCount();) {
        chosen.setRecNo(r);
        const QString arpNo = chosen.asString(QStringLiteral("ARP_NO"));
        // The item stays locked until the bill's transaction ends, so that two bills saved at once
        // cannot both take what is left of it.
        run(ctx, Sql(QStringLiteral("UPDATE MF_ARP SET CLOSE_ID = CLOSE_ID WHERE ARP_ID = ? AND ARP_NO = ?"),
                     {itemSide, arpNo}));
        const Item it = readItem(ctx, itemSide, arpNo, chosen.asString(QStringLiteral("OPN_ID")));
        bool keep = it.found && it.multi != u"T" && IsPartyOrSubordinate(ctx, party, it.cusNo, includeSub);
        if (keep) {
            const Range range = offsetRange(it, storedOffset(ctx, side, loaded, itm, arpNo), cm);
            const Decimal amount = chosen.asDecimal(modeField);
            const Decimal allowed = amount.isZero() ? amount : std::clamp(amount, range.low, range.high);
            chosen.setValue(QStringLiteral("OPN_ID"), it.opnId);
            if (allowed != amount) {
                keep = !allowed.isZero();
                const Decimal otherNow = chosen.asDecimal(otherField);
                chosen.setValue(modeField, allowed.toVariant());
                chosen.setValue(otherField, (otherNow * allowed / amount)
                                                .round(cm ? ctx.record.AmtPoint : ctx.record.ForeignAmtPoint)
                                                .toVariant());
            }
            chosen.post();
        }
        if (keep) {
            ++r;
        } else {
            chosen.remove();
        }
    }

    DeleteOffsetLines(ctx, side, loaded, itm, cm);

    const QString rpNo = head.asString(QStringLiteral("RP_NO"));
    const QVariant rpDd = head.value(QStringLiteral("RP_DD"));
    const Decimal headRate = HeadRate(head);
    Decimal total, other;
    for (int r = 0; r < chosen.recordCount(); ++r) {
        chosen.setRecNo(r);
        const QString arpNo = chosen.asString(QStringLiteral("ARP_NO"));
        const Item it = readItem(ctx, itemSide, arpNo, chosen.asString(QStringLiteral("OPN_ID")));
        Decimal n = chosen.asDecimal(QStringLiteral("AMTN_CLS"));
        const Decimal f = chosen.asDecimal(QStringLiteral("AMT_CLS"));
        if (cm && n.isZero()) n = (headRate * f).round(ctx.record.AmtPoint);
        run(ctx, Sql(QStringLiteral("INSERT INTO TF_QEN2 (RP_ID, RP_NO, ITM, ARP_NO, OPN_ID, CUS_NO, SAL_NO, DEP, RP_DD, "
                                    "AMTN_CLS, AMT_CLS) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                     {side, rpNo, itm, arpNo, it.opnId, it.cusNo, it.salNo, it.dep, rpDd, n.toVariant(), f.toVariant()}));
        settleItem(ctx, itemSide, it.opnId, arpNo, n, f, cm);
        total += cm ? f : n;
        other += cm ? n : f;
    }
    WriteHeadPairTotals(ctx, head, QStringLiteral("AMTN_ARP"), QStringLiteral("AMT_ARP"), total, other, cm);
}

void SetOffsetLinesDate(CompanyContext& ctx, const QString& rpId, const QString& rpNo, int itm, const QDate& date) {
    if (rpNo.trimmed().isEmpty()) return;
    run(ctx, Sql(QStringLiteral("UPDATE TF_QEN2 SET RP_DD = ? WHERE RP_ID = ? AND RP_NO = ? AND ITM = ?"),
                 {QDateTime(date, QTime(0, 0)), rpId, rpNo, itm}));
}

void RenumberOffsetLines(CompanyContext& ctx, const QString& rpId, const QString& oldNo, const QString& newNo) {
    if (oldNo == newNo || oldNo.trimmed().isEmpty()) return;
    run(ctx, Sql(QStringLiteral("UPDATE TF_QEN2 SET RP_NO = ? WHERE RP_ID = ? AND RP_NO = ?"), {newNo, rpId, oldNo}));
}

void DeleteOffsetLines(CompanyContext& ctx, const QString& rpId, const QString& rpNo, int itm, bool currencyMode) {
    if (rpNo.trimmed().isEmpty()) return;
    const QString itemSide = OppositeSide(rpId);
    auto q = query(ctx, Sql(QStringLiteral("SELECT ARP_NO, OPN_ID, AMTN_CLS, AMT_CLS FROM TF_QEN2 "
                                           "WHERE RP_ID = ? AND RP_NO = ? AND ITM = ?"),
                            {rpId, rpNo, itm}));
    for (q->first(); !q->eof(); q->next()) {
        const Item it = readItem(ctx, itemSide, q->asString(QStringLiteral("ARP_NO")), q->asString(QStringLiteral("OPN_ID")));
        if (!it.found) continue;
        settleItem(ctx, itemSide, it.opnId, q->asString(QStringLiteral("ARP_NO")), -q->asDecimal(QStringLiteral("AMTN_CLS")),
                   -q->asDecimal(QStringLiteral("AMT_CLS")), currencyMode);
    }
    run(ctx, Sql(QStringLiteral("DELETE FROM TF_QEN2 WHERE RP_ID = ? AND RP_NO = ? AND ITM = ?"), {rpId, rpNo, itm}));
}

}  // namespace qen
