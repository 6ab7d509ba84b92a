#pragma once
// What the bill windows' find and print buttons share: the find window over a bill table that
// gives the number chosen, and the head as printed (a copy of the bill's head with the company
// number).

#include <QStringList>
#include <memory>
#include <optional>

#include "CompanyContext.h"
#include "DataSet.h"
#include "Sql.h"

class QWidget;

namespace qen {

struct BillFind {
    QString table, keyFields;  // e.g. "MF_EXP", "EP_ID;EP_NO"
    QStringList listFields;
    Sql baseFilter;            // the bills offered (the bill kind ...)
    QString numberField;       // what is given back
    QString usrField = QStringLiteral("USR");
    QString title;
    int tag = 0;               // visibility mode of the bills offered (1 or less: all)
};
// Shows the find window; the number of the bill chosen, nothing when cancelled.
std::optional<QString> FindBillNo(CompanyContext& ctx, QWidget* owner, const BillFind& find);

// A one-row copy of `head` with the further fields `extra` and COMPNO (string 4) holding the
// company number; the caller may set the further fields before it posts the row.
std::unique_ptr<MMemTable> BillPrintHead(CompanyContext& ctx, DataSet& head, const QList<FieldDef>& extra = {});

}  // namespace qen
