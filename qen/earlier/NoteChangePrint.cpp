/*
 * Hands the note change list to the printer as a copy, either as labels or as whole pages.
 * SetUpNoteChangePrint copies the wanted columns and rows at once and installs handlers that
 * define and fill the printer's tables later from that copy. Changes made to the list after the
 * call therefore don't reach the print.
 */
#include "earlier/NoteChangePrint.h"

#include <QVector>
#include <memory>

#include "DataSet.h"
#include "MExcelPrinter.h"

namespace qen::earlier {

const QStringList& NoteChangePrintColumns() {
    static const QStringList columns{
        QStringLiteral("Pc_Flag"),   QStringLiteral("Pc_Flag_Name"), QStringLiteral("Chk_No"),       QStringLiteral("Chk_Sts"),
        QStringLiteral("Chk_Sts_Name"), QStringLiteral("Trs_DD"),    QStringLiteral("Cah_DD"),       QStringLiteral("End_DD"),
        QStringLiteral("Rcv_DD"),    QStringLiteral("AMT"),          QStringLiteral("Chk_Knd"),      QStringLiteral("Chk_Knd_Name"),
        QStringLiteral("Cus_No"),    QStringLiteral("Cus_Name"),     QStringLiteral("Bank_No"),      QStringLiteral("Bank_Name"),
        QStringLiteral("Bacc_No"),   QStringLiteral("Bacc_Name"),    QStringLiteral("Ct_Bil_No"),    QStringLiteral("CUR_ID"),
        QStringLiteral("AMTN"),      QStringLiteral("Cash_ID"),      QStringLiteral("Usr")};
    return columns;
}

void SetUpNoteChangePrint(MExcelPrinter& printer, const MMemTable& list, bool labelMode) {
    // The rows as the list holds them at this moment.
    struct Copy {
        QVector<FieldDef> fields;
        QVector<QVariantList> rows;
    };
    // Shared ownership keeps the copy alive as long as a handler holds it, after this function has
    // returned.
    auto copy = std::make_shared<Copy>();
    QVector<int> from;
    for (const QString& c : NoteChangePrintColumns()) {
        const int i = list.fieldIndex(c);
        // A column the list lacks is left out of both `fields` and `from`, which must stay
        // parallel: rows are built in the order of `from` and appended to tables defined from
        // `fields`.
        if (i < 0) continue;
        copy->fields << list.fieldDefs().at(i);
        from << i;
    }
    for (int r = 0; r < list.recordCount(); ++r) {
        QVariantList row;
        for (int i : from) row << list.rowValue(r, i);
        copy->rows << row;
    }
    const auto define = [copy](MMemTable& t) {
        for (const FieldDef& f : copy->fields) t.addField(f);
    };
    const auto fill = [copy](MMemTable& t) {
        for (const QVariantList& r : copy->rows) t.appendRow(r);
    };
    // Head and body get the same fields in both modes; the mode decides which of the two receives
    // the rows.
    printer.OnDefHeadFields = define;
    printer.OnDefBodyFields = define;
    // Labels take their rows from the head table, and the body then stays empty; whole pages do
    // the reverse.
    printer.OnSetHeadTable = [fill, labelMode](MMemTable& head) {
        if (labelMode) fill(head);
    };
    printer.OnSetBodyTable = [fill, labelMode](MMemTable&, MMemTable& body) {
        if (!labelMode) fill(body);
    };
    printer.Mode = labelMode ? MExcelPrinter::PrintMode::Label : MExcelPrinter::PrintMode::WholePage;
}

}  // namespace qen::earlier
