#pragma once
// The print of a range of fax remittance advices through the spreadsheet printer (layout
// "QENAR"): in label mode every advice is a head row, one document each; in whole-page mode the
// advices are the lines of one document. Both tables hold every field of FAX_DATA. Nothing is
// written to the database.

#include <QString>

#include "CompanyContext.h"
#include "MExcelPrinter.h"
#include "SqlDataSets.h"

namespace qen {

class FaxAdvicePrint {
public:
    explicit FaxAdvicePrint(CompanyContext& ctx);

    QString fromNo, toNo;                // as typed; empty: the defaults
    QString defaultFrom, defaultTo;      // the first and last advice of the entry window
    bool labelMode = false;

    // Handlers of the layout; the mode follows labelMode at each prepare.
    void attach(MExcelPrinter& printer);
    void defineFields(MMemTable& table) const;
    // The advices of the range in number order, appended to `table`.
    void fill(MMemTable& table);

private:
    CompanyContext& ctx_;
    MQuery source_;  // every field of FAX_DATA
};

void RegisterFaxTemplates();

}  // namespace qen
