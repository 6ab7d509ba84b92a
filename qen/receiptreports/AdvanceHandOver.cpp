/*
 * Turns the conditions of the advance statistics into comma-separated texts and back, and builds
 * the SQL pieces that total one receipt or payment line. The settings writer and reader have to
 * agree field by field for each side, because a field is known by its position alone. The
 * hand-over text has a field order of its own per side. The SQL pieces assume the alias B for the
 * line and O for its other-account sums, so outside SQLite a query that uses WholeOfLine also
 * needs OtherAccountsJoin.
 */
#include "receiptreports/AdvanceHandOver.h"

#include <QStringList>

#include "common/ReportLookups.h"

namespace qen {

namespace {
QString flag(bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); }
}  // namespace

// With departments that come out as 0000, currency USD and all else at its default, the receivable
// side gives "0,0000,1,1,USD ,0,1,1" and the payable side "0,0000,1,1,1,USD,0,1".
QString AdvanceStatisticsSettingsText(ReceiptSide side, const AdvanceStatisticsConditions& c) {
    const QString deps = DepartmentsForMode(c.departments.trimmed(), c.departmentMode);
    if (side == ReceiptSide::Receipt)
        return QStringLiteral("%1,%2,%3,%4,%5 ,%6,%7,%8")
            .arg(QString::number(c.type), deps, QString::number(c.departmentMode), flag(c.includeSubordinates), c.currency,
                 QString::number(c.approval), flag(c.includeOpening), flag(c.perCurrency));
    return QStringList{QString::number(c.type), deps, QString::number(c.departmentMode), flag(c.includeOpening),
                       flag(c.includeSubordinates), c.currency, QString::number(c.approval), flag(c.perCurrency)}
        .join(u',');
}

// The type comes from the argument, not from the first field of the text. A text without a comma
// resets departments, mode and the three switches, while currency and approval keep what c already
// held.
void ReadAdvanceStatisticsSettings(ReceiptSide side, const QString& text, int type, AdvanceStatisticsConditions& c) {
    c.type = type;
    const AdvanceStatisticsConditions d;
    if (!text.contains(u',')) {
        c.departments = d.departments;
        c.departmentMode = d.departmentMode;
        c.includeSubordinates = c.includeOpening = c.perCurrency = true;
        return;
    }
    const SettingsFields fields(text);
    const QStringList& f = fields.fields;
    // A field past the end reads as empty, so a short text turns its missing switches off and
    // empties the currency.
    const auto raw = [&](int i) { return i < f.size() ? f[i] : QString(); };
    const auto number = [&](int i, int hi, int otherwise) { return fields.number(i, hi, otherwise); };
    c.departments = raw(1).trimmed().isEmpty() ? d.departments : raw(1).trimmed();
    c.departmentMode = number(2, 1, d.departmentMode);
    const bool receivable = side == ReceiptSide::Receipt;
    // The currency is one code: the blank the receivable window writes after it is no part of it.
    if (receivable) {
        c.includeSubordinates = raw(3) == u"1";
        c.currency = raw(4).trimmed();
        c.approval = number(5, 2, c.approval);
        c.includeOpening = raw(6).trimmed() == u"1";
        // Everything from the eighth field on is joined again and has to be exactly 1; a tail such
        // as "1,1" therefore reads as off.
        c.perCurrency = QStringList(f.mid(7)).join(u',').trimmed() == u"1";
    } else {
        c.includeOpening = raw(3) == u"1";
        c.includeSubordinates = raw(4) == u"1";
        c.currency = raw(5).trimmed();
        c.approval = number(6, 2, c.approval);
        c.perCurrency = QStringList(f.mid(7)).join(u',').trimmed() == u"1";
    }
}

QString AdvanceHandOverMessage(ReceiptSide side) {
    return side == ReceiptSide::Receipt ? QStringLiteral("KTRQENAO") : QStringLiteral("KTRQENBO");
}

QString AdvanceHandOverText(ReceiptSide side, const AdvanceStatisticsConditions& c, const AdvanceRowKeys& row) {
    const QString type = QString::number(c.type);
    // For type 0 the code is the party itself, so the party stands in the text twice.
    const QString code = c.type == 1 ? row.salesman : row.customer;
    QString s = c.from + u',' + c.to + u',' + type + u',';
    if (side == ReceiptSide::Receipt) {
        s += code + u',' + row.customer + u',' + c.departments + u',' + QString::number(c.departmentMode) + u',' +
             flag(c.includeSubordinates) + u',' + flag(c.perCurrency) + u',';
        if (c.perCurrency) s += row.currency + u',';
        return s + QStringLiteral("RunQenao,");
    }
    // The payable text repeats the type and has blanks after some commas. Type 0, party S01,
    // opening on, subordinates off and currency USD give, after the two dates, "0,0,S01,
    // S01,0000,1,1, 0,1,USD,RUNQenBO,".
    s += type + u',' + code + QStringLiteral(", ") + row.customer + u',' + c.departments + u',' + QString::number(c.departmentMode) +
         u',' + (c.includeOpening ? QStringLiteral("1, ") : QStringLiteral("0,")) +
         (c.includeSubordinates ? QStringLiteral("1, ") : QStringLiteral("0,")) + flag(c.perCurrency) + u',';
    if (c.perCurrency) s += row.currency + u',';
    return s + QStringLiteral("RUNQenBO,");
}

namespace {
QStringList paymentKinds(const QString& prefix) {
    QStringList terms;
    for (const char* k : {"IRP", "ARP", "BC", "BB", "LC", "CHK1", "CHK2", "CHK3", "CHK4", "CHK5"})
        terms << QStringLiteral("B.%1_%2").arg(prefix, QLatin1String(k));
    return terms;
}
// On SQLite one exact addition of them all, a NULL counting 0, in place of a chain of them.
QString total(const Dialect& d, QStringList terms) {
    if (d.engine() == Engine::SQLite) return QStringLiteral("QEN_DTOTAL(%1)").arg(terms.join(QStringLiteral(", ")));
    for (QString& t : terms) t = QStringLiteral("COALESCE(%1, 0)").arg(t);
    return u'(' + terms.join(QStringLiteral(" + ")) + u')';
}
}  // namespace

// Leaves out the other-account lines, for a caller that adds them to its sum as rows of their own.
QString PaymentKindsOfLine(const Dialect& d, const QString& prefix) { return total(d, paymentKinds(prefix)); }

QString WholeOfLine(const Dialect& d, const QString& prefix) {
    QStringList terms = paymentKinds(prefix);
    // On SQLite the other-account lines are summed where a whole is asked for, by their key (no join).
    if (d.engine() == Engine::SQLite)
        terms << QStringLiteral("(SELECT %1 FROM TF_QEN3 X WHERE X.RP_ID = B.RP_ID AND X.RP_NO = B.RP_NO AND X.ITM = B.ITM)")
                     .arg(d.sum(QStringLiteral("X.") + prefix));
    else
        terms << (prefix == u"AMTN" ? QStringLiteral("O.AMTN") : QStringLiteral("O.AMT"));
    return total(d, terms);
}

QString OtherAccountsJoin(const Dialect& d) {
    if (d.engine() == Engine::SQLite) return QString();  // summed in WholeOfLine
    // Grouping by the full line key gives at most one O row per line, so the join cannot multiply
    // a line's amounts. A line without other accounts stays, with null sums that WholeOfLine
    // counts as 0.
    return QStringLiteral(" LEFT JOIN (SELECT X.RP_ID, X.RP_NO, X.ITM, %1 AS AMTN, %2 AS AMT FROM TF_QEN3 X GROUP BY X.RP_ID, X.RP_NO, "
                          "X.ITM) O ON O.RP_ID = B.RP_ID AND O.RP_NO = B.RP_NO AND O.ITM = B.ITM")
        .arg(d.sum(QStringLiteral("X.AMTN")), d.sum(QStringLiteral("X.AMT")));
}

}  // namespace qen
