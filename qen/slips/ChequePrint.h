#pragma once
// The cheque print: the issued notes (MF_CHK with CHK_ID "1") of a range of cheque numbers and
// issue dates, one cheque row per note with its payee and bank, each on its own cheque form.
// Nothing is written to the database.

#include <QDate>
#include <QString>

#include "CompanyContext.h"
#include "MExcelPrinter.h"

namespace qen {

class QenChequePrint {
public:
    explicit QenChequePrint(CompanyContext& ctx);

    QString fromCheque, toCheque, fromDate, toDate;  // as typed; dates in the company's calendar

    // True when no range is given at all (the window asks before printing every cheque).
    bool rangesEmpty() const;
    // Swaps a reversed cheque-number range (text order); dates are left as they are.
    void OrderChequeRange();
    // Layout "QENCB1", one document per cheque row, no line fill.
    void attach(MExcelPrinter& printer);
    void defineHead(MMemTable& head) const;
    void defineBody(MMemTable& body) const;
    void fillHead(MMemTable& head, const QDate& today = QDate::currentDate());
    // The condition of the cheque lookup: issued notes of the date range.
    Sql chequeLookupCondition() const;

    static QString NoToHead(const QString& from, const QString& to);

private:
    CompanyContext& ctx_;
};

void RegisterChequeTemplates();

}  // namespace qen
