/*
 * Turns the typed cheque and date ranges into one query on MF_CHK and fills one head row per
 * cheque found. attach hands the printer its callbacks: defineHead and defineBody declare the
 * fields, and fillHead checks the print right, orders the number range, runs the query and posts
 * the rows. The ranges are read only when fillHead runs, so they must be set before the printer
 * fills. The callbacks hold a pointer to this object, which therefore has to outlive the printing.
 */
#include "slips/ChequePrint.h"

#include <QSqlQuery>

#include "Calendar.h"
#include "Database.h"
#include "Decimal.h"
#include "Language.h"
#include "common/Rights.h"
#include "slips/SlipPrint.h"

namespace qen {

namespace {

QString text(int language, int n) { return LoadFormResourceStr(language, QStringLiteral("QENCB1"), n); }

XlsxSheet chequeTemplate(int language) {
    XlsxSheet s;
    s.setCell(0, 0, text(language, 10000));
    s.setCell(0, 4, QStringLiteral("{{PRT_DD}}"));
    s.setCell(1, 0, QStringLiteral("{{TableHead1}}"));
    s.setCell(2, 0, QStringLiteral("{{TableHead2}}"));
    const struct {
        int caption;
        const char* field;
    } rows[] = {{10024, "{{CHK_NO}}"}, {10020, "{{CUS_NAME}}"}, {10021, "{{AMTN}}"}, {10022, "{{END_DD}}"},
                {10023, "{{BANK_NAME}}"}};
    int r = 4;
    for (const auto& row : rows) {
        s.setCell(r, 0, text(language, row.caption));
        s.setCell(r++, 1, QString::fromLatin1(row.field));
    }
    // The five rows start at 4 and leave r at 9, so the signature goes to row 10 with row 9 blank.
    s.setCell(r + 1, 3, QStringLiteral("{{SIGN}}"));
    s.columnWidths[0] = 14, s.columnWidths[1] = 30;
    return s;
}

}  // namespace

QenChequePrint::QenChequePrint(CompanyContext& ctx) : ctx_(ctx) {}

bool QenChequePrint::rangesEmpty() const {
    return fromCheque.trimmed().isEmpty() && toCheque.trimmed().isEmpty() && DateIsEmpty(fromDate) && DateIsEmpty(toDate);
}

void QenChequePrint::OrderChequeRange() {
    // A reversed range would match no cheque. "B200" to "B100" becomes "B100" to "B200"; "9" to
    // "10" is swapped too, since "9" is the greater text. With one end empty nothing is swapped,
    // or "from B200" would turn into "up to B200".
    if (!fromCheque.isEmpty() && !toCheque.isEmpty() && fromCheque > toCheque) std::swap(fromCheque, toCheque);
}

QString QenChequePrint::NoToHead(const QString& from, const QString& to) {
    const QString f = from.trimmed(), t = to.trimmed();
    if (f.isEmpty() && t.isEmpty()) return {};
    // One open end keeps its side of the tilde: "A1" and an empty end give "A1 ~ ". Passing both
    // texts to one arg call keeps a "%2" typed in the first from being replaced.
    return QStringLiteral("%1 ~ %2").arg(f, t);
}

void QenChequePrint::attach(MExcelPrinter& printer) {
    printer.RptFileName = QStringLiteral("QENCB1");
    // Resets a key that another print may have set on the same printer; QenSlipPrint sets one, for
    // example.
    printer.HUniqueFldName.clear();
    printer.Mode = MExcelPrinter::PrintMode::Label;  // every cheque on its own form
    printer.LanguageID = ctx_.language();
    printer.OnDefHeadFields = [this](MMemTable& t) { defineHead(t); };
    printer.OnDefBodyFields = [this](MMemTable& t) { defineBody(t); };
    printer.OnSetHeadTable = [this](MMemTable& t) { fillHead(t); };
    // No body rows are filled, because each cheque's values all sit in its head row.
    printer.OnSetBodyTable = nullptr;
}

void QenChequePrint::defineHead(MMemTable& t) const {
    // The head takes the body's fields as well, since fillHead writes them there; the three added
    // below exist in the head only.
    defineBody(t);
    t.addField({QStringLiteral("BANK_NO"), FieldType::String, 7});
    t.addField({QStringLiteral("BANK_NAME"), FieldType::String, 40});
    t.addField({QStringLiteral("CUS_SNM"), FieldType::String, 30});
}

void QenChequePrint::defineBody(MMemTable& t) const {
    const FieldType S = FieldType::String;
    t.addField({QStringLiteral("CHK_NO"), S, 10});
    t.addField({QStringLiteral("CUS_NO"), S, 12});
    t.addField({QStringLiteral("CUS_NAME"), S, 50});
    t.addField({QStringLiteral("SIGN"), S, 10});
    t.addField({QStringLiteral("PRT_DD"), S, 10});
    t.addField({QStringLiteral("TABLEHEAD1"), S, 40});
    t.addField({QStringLiteral("TABLEHEAD2"), S, 40});
    t.addField({QStringLiteral("END_DD"), S, 10});
    t.addField({QStringLiteral("AMTN"), FieldType::Decimal});
    t.addField({QStringLiteral("AMT"), FieldType::Decimal});
}

Sql QenChequePrint::chequeLookupCondition() const {
    // The fields carry no table alias here, unlike in fillHead. DateRangeCondition starts with "
    // AND", so the fixed condition has to stand first.
    return Sql(QStringLiteral("(CHK_ID = '1')")) + DateRangeCondition(ctx_, QStringLiteral("RCV_DD"), fromDate, toDate);
}

void QenChequePrint::fillHead(MMemTable& head, const QDate& today) {
    const QString rights = GetProgramRights(ctx_, QStringLiteral("QENCB1"));
    // The fourth letter is the print right. A shorter rights text counts as no right, and the
    // error is thrown before anything is read.
    if (rights.size() < 4 || rights[3] != u'Y')
        throw DataSetError(LoadFormResourceStr(ctx_, QStringLiteral("QEN"), 14).arg(QStringLiteral("QENCB1")));
    OrderChequeRange();
    // The left joins keep a cheque whose bank or customer record is not found; it still gets its
    // row, with the names null.
    Sql sql(QStringLiteral("SELECT H.CHK_NO, H.CUS_NO, H.END_DD, H.AMTN, H.AMT, H.BANK_NO, G.NAME, C.NAME AS CUS_NAME, "
                           "C.SNM AS CUS_SNM FROM MF_CHK H LEFT JOIN BANK G ON G.BNK_NO = H.BANK_NO "
                           "LEFT JOIN CUST C ON C.CUS_NO = H.CUS_NO WHERE (H.CHK_ID = '1')"));
    sql += DateRangeCondition(ctx_, QStringLiteral("H.RCV_DD"), fromDate, toDate);
    if (!fromCheque.isEmpty()) sql.add(QStringLiteral(" AND (H.CHK_NO >= ?)"), {fromCheque});
    if (!toCheque.isEmpty()) sql.add(QStringLiteral(" AND (H.CHK_NO <= ?)"), {toCheque});
    sql.add(QStringLiteral(" ORDER BY H.CHK_NO"));
    const int language = ctx_.language();
    // Both heads are made after OrderChequeRange, so the printed number range is the one the query
    // uses.
    const QString head1 = text(language, 10016) + QStringLiteral(": ") + QenSlipPrint::MakeDateHead(fromDate, toDate);
    const QString head2 = text(language, 10017) + QStringLiteral(": ") + NoToHead(fromCheque, toCheque);
    QSqlQuery q = Database::exec(ctx_.orvData(), sql);
    while (q.next()) {
        head.append();
        head.setValue(QStringLiteral("CHK_NO"), q.value(0));
        head.setValue(QStringLiteral("CUS_NO"), q.value(1));
        // A null due date becomes an invalid QDate, for which SlipDateText gives an empty text.
        head.setValue(QStringLiteral("END_DD"), SlipDateText(language, q.value(2).toDate()));
        head.setValue(QStringLiteral("AMTN"), Decimal::fromStored(q.value(3)).toVariant());
        head.setValue(QStringLiteral("AMT"), Decimal::fromStored(q.value(4)).toVariant());
        head.setValue(QStringLiteral("BANK_NO"), q.value(5));
        head.setValue(QStringLiteral("BANK_NAME"), q.value(6));
        head.setValue(QStringLiteral("CUS_NAME"), q.value(7));
        head.setValue(QStringLiteral("CUS_SNM"), q.value(8));
        head.setValue(QStringLiteral("SIGN"), text(language, 10015));
        head.setValue(QStringLiteral("PRT_DD"), SlipDateText(language, today));
        head.setValue(QStringLiteral("TABLEHEAD1"), head1);
        head.setValue(QStringLiteral("TABLEHEAD2"), head2);
        head.post();
    }
}

void RegisterChequeTemplates() { MExcelPrinter::registerDefaultTemplate(QStringLiteral("QENCB1"), chequeTemplate); }

}  // namespace qen
