/*
 * Turns unpaid expense claim lines into withdrawal lines of a bank document. The lookup filter
 * decides which claims can be chosen, their lines are loaded into a memory table with a tick in
 * YN, and the ticked rows are rebuilt as document lines with values from the claim head. The claim
 * tables are only read here, and the steps build on each other: fill, ticks, confirm, apply.
 */
#include "bank/ClaimImport.h"

#include "Database.h"
#include "Language.h"
#include "Prompt.h"
#include "bank/BankDocument.h"
#include "posting/PostingRows.h"

namespace qen {

namespace {
const QString F(const char* s) { return QLatin1String(s); }
}  // namespace

// The document is held by reference and must outlive this object. BX_NO, BX_ITM and OS_ID travel
// with each row because together they name the claim line that the document line will pay.
ClaimImport::ClaimImport(BankDocument& doc) : doc_(doc), list_(std::make_unique<MMemTable>()) {
    MMemTable& l = *list_;
    l.addField(BankField("YN", FieldType::String, 1));
    l.addField(BankField("BX_NO", FieldType::String, 20));
    l.addField(BankField("ACC_NAME", FieldType::String, 40));
    l.addField(BankField("AMT", FieldType::Decimal));
    l.addField(BankField("AMT_SH", FieldType::Decimal));
    l.addField(BankField("REM", FieldType::String, 60));
    l.addField(BankField("ACC_NO", FieldType::String, 20));
    l.addField(BankField("BX_ITM", FieldType::Integer));
    l.addField(BankField("OS_ID", FieldType::String, 2));
    l.addField(BankField("AMTN", FieldType::Decimal));
    l.addField(BankField("AMTN_SH", FieldType::Decimal));
    l.open();
}

ClaimImport::~ClaimImport() = default;

// A document without a head row answers false before DEP is read.
bool ClaimImport::allowsSeveral() const {
    MSQLTable& h = doc_.head();
    return !h.isEmpty() && !h.asString(F("DEP")).trimmed().isEmpty();
}

// The subqueries name MF_BX directly, so this condition fits only a query that selects from MF_BX
// without an alias. A claim paid by document 5 is still offered while document 5 is loaded, but
// not in document 6 or in a new one.
Sql ClaimImport::condition() const {
    MSQLTable& h = doc_.head();
    const QString cur = h.isEmpty() ? QString() : h.asString(F("CUR_ID")).trimmed();
    const QString own = doc_.loaded().exists ? doc_.loaded().bbNo : QString();
    Sql sql(QStringLiteral("(CLS_ID IS NOT NULL AND CLS_ID <> 'T') AND (CHK_MAN IS NOT NULL AND CHK_MAN <> '') "
                           "AND EXISTS (SELECT 1 FROM TF_BX L WHERE L.BX_NO = MF_BX.BX_NO)"));
    // A document without a currency takes claims whose CUR_ID is null or blank, since a plain
    // equality would miss the nulls.
    if (cur.isEmpty()) sql.add(QStringLiteral(" AND (CUR_ID IS NULL OR CUR_ID = '')"));
    else sql.add(QStringLiteral(" AND CUR_ID = ?"), {cur});
    // A claim any of whose lines another document pays is not offered again.
    sql.add(QStringLiteral(" AND NOT EXISTS (SELECT 1 FROM TF_BAC P WHERE P.BB_ID = 'BT' AND P.BX_NO = MF_BX.BX_NO "
                           "AND P.BB_NO <> ?)"),
            {own.isNull() ? QStringLiteral("") : own});
    return sql;
}

// The list is emptied first and all currencies are checked before a row is added, so a refused
// import leaves an empty list. No claims at all gives true with an empty list, which confirm then
// turns down.
bool ClaimImport::fill(const QStringList& claims) {
    CompanyContext& ctx = doc_.ctx;
    list_->emptyTable();
    // One currency for all: another one stops the import.
    QString first;
    for (int i = 0; i < claims.size(); ++i) {
        const QString cur = Database::scalar(ctx.orvData(), Sql(QStringLiteral("SELECT CUR_ID FROM MF_BX WHERE BX_NO = ?"),
                                                                {claims.at(i)}))
                                .toString()
                                .trimmed();
        // No currency counts as a currency of its own: a claim with a blank CUR_ID and one in USD
        // do not go together.
        if (i == 0) first = cur;
        else if (cur != first) {
            MessageDlg(LoadFormResourceStr(ctx, doc_.textSet(), 19010), MsgDlgType::Error, mbOK);
            return false;
        }
    }
    for (const QString& bx : claims) {
        // The left join keeps a claim line whose account is not in ACCN; only its name stays
        // empty.
        auto q = posting::select(ctx, Sql(QStringLiteral("SELECT L.BX_ITM, L.ACC_NO, L.REM, L.AMT, L.AMTN, L.AMT_SH, "
                                                         "L.AMTN_SH, L.BX_AMT, A.NAME AS ACC_NAME FROM TF_BX L LEFT JOIN "
                                                         "ACCN A ON A.ACC_NO = L.ACC_NO WHERE L.BX_NO = ? ORDER BY L.ITM"),
                                          {bx}));
        for (q->first(); !q->eof(); q->next()) {
            // A line of 100 with 100 paid is skipped, one with 40 paid is listed.
            if (!(q->asDecimal(F("AMTN")) > q->asDecimal(F("BX_AMT")))) continue;
            list_->append();
            // Rows start ticked, so the clerk takes away what should not be paid.
            list_->setValue(F("YN"), F("Y"));
            list_->setValue(F("OS_ID"), F("BX"));
            list_->setValue(F("BX_NO"), bx);
            for (const char* f : {"ACC_NO", "REM", "BX_ITM", "AMT", "AMTN", "AMT_SH", "AMTN_SH", "ACC_NAME"})
                list_->setValue(F(f), q->value(F(f)));
            list_->post();
        }
    }
    list_->first();
    return true;
}

// A row outside the list is ignored; otherwise it becomes the current row. Taking the tick away
// writes null, and the readers of YN test for "Y" alone.
void ClaimImport::toggle(int row) {
    if (row < 0 || row >= list_->recordCount()) return;
    list_->setRecNo(row);
    list_->setValue(F("YN"), list_->asString(F("YN")).trimmed() == u"Y" ? QVariant() : QVariant(F("Y")));
    list_->post();
}

// The walk moves the current row and ends on the first one, whatever row was current before.
void ClaimImport::tickAll(bool on) {
    for (list_->first(); !list_->eof(); list_->next()) {
        list_->edit();
        list_->setValue(F("YN"), on ? QVariant(F("Y")) : QVariant());
        list_->post();
    }
    list_->first();
}

bool ClaimImport::confirm() {
    // A tick still being edited is posted first so that it counts in the check.
    if (list_->isEditing()) list_->post();
    for (int r = 0; r < list_->recordCount(); ++r)
        if (list_->rowValue(r, list_->fieldIndex(F("YN"))).toString().trimmed() == u"Y") return true;
    MessageDlg(LoadFormResourceStr(doc_.ctx, F("INVAD"), 16035), MsgDlgType::Information, mbOK);
    return false;
}

QString ClaimImport::ClaimNumberText(const QStringList& claims) {
    if (claims.isEmpty()) return {};
    int count = 0;
    QString previous;
    for (const QString& c : claims) {
        // Counts changes between neighbours, so the lines of one claim must stand together: BX1,
        // BX1, BX2 gives "BX2-2", while BX1, BX2, BX1 would give "BX1-3".
        if (c != previous) ++count;
        previous = c;
    }
    return count < 2 ? claims.last() : claims.last() + u'-' + QString::number(count);
}

// Call it only after confirm returned true: with nothing ticked it would pass on an empty set of
// lines and blank the head's claim number.
void ClaimImport::apply() {
    CompanyContext& ctx = doc_.ctx;
    MSQLTable& h = doc_.head();
    // The values of each row below are matched to these names by position; a field added here
    // needs its value at the same place there.
    const QStringList fields{F("ADD_ID"), F("BB_DD"), F("OS_ID"), F("BX_NO"), F("BX_ITM"), F("ACC_NO"), F("REM"),
                             F("DEP"), F("CUR_ID"), F("EXC_RTO"), F("RCV_MAN"), F("IMPORTED"), F("AMTN"), F("AMT")};
    QVector<QVariantList> rows;
    QStringList claims;
    // A blank or zero head rate becomes 1, and every imported line gets this rate.
    const Decimal headRate = h.asDecimal(F("EXC_RTO")).isZero() ? Decimal(1) : h.asDecimal(F("EXC_RTO"));
    for (int r = 0; r < list_->recordCount(); ++r) {
        const auto v = [&](const char* f) { return list_->rowValue(r, list_->fieldIndex(F(f))); };
        if (v("YN").toString().trimmed() != u"Y") continue;
        const QString bx = v("BX_NO").toString().trimmed();
        const QVariantList claim = Database::firstRow(
            ctx.orvData(), Sql(QStringLiteral("SELECT DEP, CUR_ID, USR_NO FROM MF_BX WHERE BX_NO = ?"), {bx}));
        const QString cur = claim.isEmpty() ? QString() : claim.at(1).toString().trimmed();
        // One entry per ticked line, repeats included; the list order keeps the lines of a claim
        // together as ClaimNumberText needs.
        claims << bx;
        // Department, currency and RCV_MAN come from the claim's head, the date and rate from the
        // document's. The local amount is rounded to AmtPoint, so 12.344 becomes 12.34 with two
        // decimals; the currency amount is passed unrounded and stays null for a claim without a
        // currency.
        rows << QVariantList{F("-"),
                             h.value(F("BB_DD")),
                             F("BX"),
                             bx,
                             v("BX_ITM"),
                             v("ACC_NO"),
                             v("REM"),
                             claim.isEmpty() ? QVariant() : claim.at(0),
                             cur.isEmpty() ? QVariant() : QVariant(cur),
                             headRate.toVariant(),
                             claim.isEmpty() ? QVariant() : claim.at(2),
                             F("T"),
                             Decimal::fromVariant(v("AMTN_SH")).round(ctx.record.AmtPoint).toVariant(),
                             cur.isEmpty() ? QVariant() : Decimal::fromVariant(v("AMT_SH")).toVariant()};
    }
    doc_.setImportedLines(rows, fields);
    h.setValue(F("BX_NO"), ClaimNumberText(claims));
}

}  // namespace qen
