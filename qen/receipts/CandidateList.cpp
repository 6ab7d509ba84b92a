/*
 * Builds and fills an in-memory list of documents to tick, decides which parties' documents belong
 * to a given party, and writes paired local and bill currency totals to a document head.
 * DefineCandidateTable has to run before FillCandidates, because rows are copied only into fields
 * the table already has. Ticks are kept solely in the list's YN field, which the tick functions
 * read and write. The party rule exists twice, as an SQL condition and as a direct check, and the
 * two must stay in step.
 */
#include "receipts/CandidateList.h"

#include "Database.h"
#include "Language.h"
#include "SqlDataSets.h"

namespace qen {

void DefineCandidateTable(CompanyContext& ctx, MMemTable& list, const QString& side, const QString& hiddenField) {
    struct Col {
        const char* name;
        FieldType type;
        int size, width;
        bool visible;
    };
    static const Col cols[] = {
        {"YN", FieldType::String, 1, 2, true},         {"BIL_NO", FieldType::String, 20, 10, true},
        {"ITM", FieldType::Integer, 0, 2, true},       {"CUS_NO", FieldType::String, 20, 10, true},
        {"CUS_NAME", FieldType::String, 120, 15, true}, {"BIL_DD", FieldType::DateTime, 0, 12, true},
        {"ARP_NO", FieldType::String, 10, 10, true},   {"REM", FieldType::String, 200, 20, true},
        {"BIL_ID", FieldType::String, 2, 2, false},    {"EXC_RTO", FieldType::Decimal, 0, 6, false},
        {"OPN_ID", FieldType::String, 1, 1, false},
    };
    list.close();
    list.clearFields();
    int label = 19101;
    for (const Col& c : cols) {
        FieldDef f;
        f.name = QString::fromLatin1(c.name);
        f.type = c.type;
        f.size = c.size;
        f.displayWidth = c.width;
        f.visible = c.visible && f.name != hiddenField;
        f.readOnly = true;
        // The counter follows the visible flag of the table above, not hiddenField: hiding ITM
        // still uses up 19103, so CUS_NAME stays at 19105. Columns with number 0 get no label.
        int n = c.visible ? label++ : 0;
        // These overrides come after the counter has moved on, so BIL_DD remains 19106 for either
        // side.
        if (side == u"1" && f.name == u"CUS_NO") n = 10106;
        if (side == u"1" && f.name == u"CUS_NAME") n = 10104;
        if (n) f.displayLabel = LoadFormResourceStr(ctx, QStringLiteral("QENAA"), n);
        list.addField(f);
    }
    list.open();
}

void FillCandidates(CompanyContext& ctx, MMemTable& list, const Sql& query) {
    MQuery q(ctx.orvDataName());
    q.setSql(query);
    q.open();
    list.disableControls();
    for (q.first(); !q.eof(); q.next()) {
        list.append();
        // Select columns unknown to the list are skipped, so a query may return more than the
        // table holds.
        for (const FieldDef& f : q.fieldDefs())
            if (list.hasField(f.name)) list.setValue(f.name, q.value(f.name));
        list.post();
    }
    list.enableControls();
    list.first();
}

void TickAllCandidates(MMemTable& list, bool ticked) {
    list.disableControls();
    for (list.first(); !list.eof(); list.next()) list.setValue(QStringLiteral("YN"), ticked ? QStringLiteral("Y") : QString());
    // The loop posts nothing itself; a row still in edit after it is posted here, before the
    // cursor moves.
    if (list.isEditing()) list.post();
    list.enableControls();
    list.first();
}

void ToggleCandidate(MMemTable& list, int row) {
    if (row < 0 || row >= list.recordCount()) return;
    list.setRecNo(row);
    list.setValue(QStringLiteral("YN"), CandidateTicked(list, row) ? QString() : QStringLiteral("Y"));
    list.post();
}

bool CandidateTicked(const DataSet& list, int row) {
    return list.rowValue(row, list.fieldIndex(QStringLiteral("YN"))).toString() == u"Y";
}

bool AnyCandidateTicked(const DataSet& list) {
    for (int r = 0; r < list.recordCount(); ++r)
        if (CandidateTicked(list, r)) return true;
    return false;
}

Sql PartyCondition(const QString& alias, const QString& party, bool includeSub) {
    const QString c = alias + QStringLiteral(".CUS_NO");
    if (!includeSub) return Sql(QStringLiteral("(%1 = ?)").arg(c), {party});
    // The alias becomes part of the SQL text while party is bound three times, once per question
    // mark. The second branch leaves out empty numbers and the party itself, which the first
    // branch already matches.
    return Sql(QStringLiteral("((%1 = ?) OR ((%1 <> '') AND (%1 <> ?) AND EXISTS (SELECT 1 FROM CUST_CHK K "
                              "WHERE K.CUST_UP = ? AND K.CUST_DW = %1)))")
                   .arg(c),
               {party, party, party});
}

bool IsPartyOrSubordinate(CompanyContext& ctx, const QString& party, const QString& cusNo, bool includeSub) {
    // An equal number matches without a query. Otherwise one CUST_CHK pair decides, so a
    // subordinate's own subordinate counts only if it also has a row directly under party.
    if (cusNo == party) return true;
    if (!includeSub || cusNo.isEmpty()) return false;
    return !Database::scalar(ctx.orvData(),
                             Sql(QStringLiteral("SELECT 1 FROM CUST_CHK WHERE CUST_UP = ? AND CUST_DW = ?"), {party, cusNo}))
                .isNull();
}

}  // namespace qen

namespace qen {

Decimal HeadRate(const DataSet& head) {
    return head.hasField(QStringLiteral("EXC_RTO")) ? head.asDecimal(QStringLiteral("EXC_RTO")) : Decimal();
}

bool HeadHasCurrency(const DataSet& head) {
    return head.hasField(QStringLiteral("CUR_ID")) && !head.asString(QStringLiteral("CUR_ID")).trimmed().isEmpty();
}

void WriteHeadPairTotals(CompanyContext& ctx, DataSet& head, const QString& localField, const QString& billField,
                         const Decimal& total, const Decimal& other, bool currencyMode) {
    if (!head.isEditing()) head.edit();
    // Null rather than 0 is written to both fields, and other is ignored in this case.
    if (total.isZero()) {
        head.setValue(localField, QVariant());
        head.setValue(billField, QVariant());
        return;
    }
    const Decimal rate = HeadRate(head);
    if (currencyMode) {
        head.setValue(billField, total.toVariant());
        // With total 100, other 0 and rate 7.5 the local field gets 750; with other 748 it gets
        // 748 and the rate is not used.
        head.setValue(localField, (other.isZero() ? (rate * total).round(ctx.record.AmtPoint) : other).toVariant());
        return;
    }
    head.setValue(localField, total.toVariant());
    Decimal bill = other;
    // The reverse conversion divides: total 750 at rate 7.5 gives 100. The rate test also prevents
    // a division by zero; without a currency or rate the bill field becomes null.
    if (bill.isZero() && HeadHasCurrency(head) && !rate.isZero())
        bill = (total / rate).round(ctx.record.ForeignAmtPoint);
    head.setValue(billField, bill.isZero() ? QVariant() : bill.toVariant());
}

QString AmountMask(const CompanyContext& ctx, bool currencyMode) {
    if (currencyMode) return QStringLiteral(",0.0000");
    const int places = ctx.record.AmtPoint;
    // AmtPoint 2 gives ",0.00"; 0 or less drops the decimal point as well.
    return places <= 0 ? QStringLiteral(",0") : QStringLiteral(",0.") + QString(places, u'0');
}

}  // namespace qen
