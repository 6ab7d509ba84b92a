#pragma once
// The prints of the cheque issuing worksheet (layout "QENCJ": MF_CHK1 and its lines TF_CHK1,
// keyed by OPN_NO) and of the batch note issue (layout "QENCL": MF_KP and TF_KP, keyed by
// KP_NO): the sheet's head with the company number, its lines not printed yet within a range of
// line numbers, and afterwards the mark PRT_SW "Y" on exactly the lines that were printed.
//
// Order of calls: set sheetNo and the range; attach(printer); the printer fills; markPrinted().

#include <QList>
#include <QString>

#include "CompanyContext.h"
#include "MExcelPrinter.h"

namespace qen {

class QenIssuePrint {
public:
    enum class Kind { ChequeSheet, BatchIssue };
    QenIssuePrint(CompanyContext& ctx, Kind kind);

    QString sheetNo;
    QString fromItm, toItm;  // as typed; empty leaves that side open

    QString layoutName() const { return kind_ == Kind::ChequeSheet ? QStringLiteral("QENCJ") : QStringLiteral("QENCL"); }
    // The last line number of the sheet (0 without lines): the range's default end.
    int lastItm() const;

    void attach(MExcelPrinter& printer);
    void defineHead(MMemTable& head) const;  // the head table's columns and COMPNO
    void defineBody(MMemTable& body) const;  // the line table's columns
    void fillHead(MMemTable& head);
    void fillBody(MMemTable& body);

    // Marks the lines the last body fill printed, in one transaction; lines another desk marked
    // meanwhile stay as they are, lines added meanwhile stay unmarked. The count marked.
    int markPrinted();
    QList<int> printedLines() const { return printed_; }

private:
    Sql lineCondition() const;
    QString headTable() const { return kind_ == Kind::ChequeSheet ? QStringLiteral("MF_CHK1") : QStringLiteral("MF_KP"); }
    QString lineTable() const { return kind_ == Kind::ChequeSheet ? QStringLiteral("TF_CHK1") : QStringLiteral("TF_KP"); }
    QString keyField() const { return kind_ == Kind::ChequeSheet ? QStringLiteral("OPN_NO") : QStringLiteral("KP_NO"); }

    CompanyContext& ctx_;
    Kind kind_;
    QList<int> printed_;
};

void RegisterIssueTemplates();

}  // namespace qen
