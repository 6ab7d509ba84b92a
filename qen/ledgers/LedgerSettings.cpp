/*
 * Turns the conditions of a ledger report into one comma-separated line and back, and reads the
 * similar line with which a statistics report opens a ledger. The stored line has no field names:
 * writer and reader agree on positions alone, so a new field belongs at the end. The drill-in line
 * is read in sequence instead, because the fields present depend on the side and on the type and
 * kind read before them.
 */
#include "ledgers/Ledger.h"

#include "Edition.h"

namespace qen {

namespace {
QString flag(bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); }
}  // namespace

QString LedgerSettingsText(const LedgerConditions& c) {
    QStringList fields{QString::number(c.type),
                       c.departments.trimmed(),
                       QString::number(c.departmentMode),
                       flag(c.includeOpening),
                       QString::number(c.dateBasis),
                       flag(c.pagePerGroup),
                       flag(c.subtotals),
                       flag(c.showCleared),
                       flag(c.includeSubordinates),
                       flag(c.showReceipts),
                       c.currency.trimmed(),
                       flag(c.showOpenOrders),
                       flag(c.showWithoutMovement),
                       flag(c.perCurrency)};
    // Position 14 exists in this edition alone; the reader tests the same condition before it
    // takes that position.
    if (IsEarlierEdition()) fields << c.billKinds.trimmed();
    return fields.join(u',');
}

// A text without a comma counts as no stored settings and gives the defaults. When a text with
// fields is read for a drill-in, the departments, opening, date basis, subordinates and currency
// already in c stay as they are, and on the payable side showWithoutMovement as well. The type at
// position 0 is not read back.
void ReadLedgerSettings(const QString& text, LedgerConditions& c, bool drillIn, bool payable) {
    if (!text.contains(u',')) {
        const LedgerConditions d;
        c.departments = d.departments;
        c.departmentMode = d.departmentMode;
        c.includeOpening = d.includeOpening;
        c.dateBasis = d.dateBasis;
        c.pagePerGroup = d.pagePerGroup;
        c.subtotals = d.subtotals;
        c.showCleared = d.showCleared;
        c.includeSubordinates = d.includeSubordinates;
        c.showReceipts = d.showReceipts;
        c.currency.clear();
        c.showOpenOrders = d.showOpenOrders;
        c.showWithoutMovement = d.showWithoutMovement;
        c.perCurrency = d.perCurrency;
        c.billKinds.clear();
        return;
    }
    const QStringList f = text.split(u',');
    const auto at = [&](int i) { return i < f.size() ? f[i] : QString(); };
    const auto on = [&](int i) { return at(i).trimmed() == u"1"; };
    if (!drillIn) {
        c.departments = at(1).trimmed().isEmpty() ? QStringLiteral("0000") : at(1).trimmed();
        c.departmentMode = at(2).trimmed() == u"0" ? 0 : 1;
        c.includeOpening = at(3).trimmed().isEmpty() ? true : at(3).trimmed() != u"0";
        c.dateBasis = at(4).trimmed() == u"1" ? 1 : 0;
        c.includeSubordinates = on(8);
        c.currency = at(10).trimmed();
    }
    c.pagePerGroup = on(5);
    c.subtotals = on(6);
    c.showCleared = on(7);
    c.showReceipts = on(9);
    c.showOpenOrders = on(11);
    if (!drillIn || !payable) c.showWithoutMovement = on(12);
    c.perCurrency = on(13);
    if (IsEarlierEdition()) c.billKinds = at(14).trimmed();
}

LedgerDrillInError::LedgerDrillInError(int f, const QString& text)
    : std::runtime_error(QStringLiteral("field %1: '%2' is not a number").arg(f).arg(text).toStdString()), field(f) {}

LedgerDrillIn ParseLedgerDrillIn(LedgerSide side, const QString& text) {
    // Each field is followed by ",".
    QStringList f = text.split(u',');
    // "a,b," splits into a, b and an empty piece after the last comma, which is no field.
    if (!f.isEmpty() && f.last().isEmpty()) f.removeLast();
    int i = 0;
    // Counting goes on past the end, so a missing field reads as empty text and number() still
    // reports the right position: "a,b,0" has no fourth field, and the error names field 4.
    const auto next = [&]() { return i < f.size() ? f[i++] : (++i, QString()); };
    const auto number = [&]() {
        const int at = i + 1;
        const QString s = next();
        bool ok = false;
        const int v = s.trimmed().toInt(&ok);
        if (!ok) throw LedgerDrillInError(at, s);
        return v;
    };
    LedgerDrillIn d;
    d.fromDate = next().trimmed();
    d.toDate = next().trimmed();
    d.type = number();
    d.kind = number();
    const bool receivable = side == LedgerSide::Receivable;
    if (d.type == 0) {
        d.rangeFrom = next().trimmed();
        d.rangeTo = next().trimmed();
        if (d.kind == 2) d.salesman = next().trimmed();
    } else if (d.type == 1) {
        d.list = next().trimmed();
        // The payable statistics always send the supplier; the receivable ones only for kind 1.
        if (!receivable || d.kind == 1) d.party = next().trimmed();
    } else if (receivable && d.type == 5) {
        d.rangeFrom = next().trimmed();
        d.rangeTo = next().trimmed();
    } else if (receivable && d.type == 6) {
        d.list = next().trimmed();
        d.rangeFrom = d.rangeTo = next().trimmed();
    }
    d.departments = next().trimmed();
    d.departmentMode = number();
    d.includeOpening = next().trimmed() == u"1";
    d.dateBasis = number();
    d.includeSubordinates = next().trimmed() == u"1";
    if (receivable) {
        // The sides send these two in opposite order. Here the flag comes first and the currency
        // follows only when the flag is 1; on the payable side the currency is read in either
        // case, before the flag. A read too many or too few would shift the marker.
        d.byCurrency = next().trimmed() == u"1";
        if (d.byCurrency) d.currency = next().trimmed();
        next();  // read, not used
    } else {
        d.currency = next().trimmed();
        d.byCurrency = next().trimmed() == u"1";
    }
    d.marker = next().trimmed();
    return d;
}

}  // namespace qen
