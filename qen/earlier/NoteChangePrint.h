#pragma once
// The earlier edition's print of the note hub's list through a spreadsheet template: the 23
// columns of the list, every row, one template page per row (label mode) or all rows in the
// body of one template (full-page mode).

#include <QStringList>

namespace qen {
class MExcelPrinter;
class MMemTable;
}  // namespace qen

namespace qen::earlier {

// The columns printed, in their order.
const QStringList& NoteChangePrintColumns();

// Points the printer's handlers at a copy of the list as it is now: both field lists become the
// columns; the head table (label mode) or the body table (full-page mode) takes every row.
void SetUpNoteChangePrint(MExcelPrinter& printer, const MMemTable& list, bool labelMode);

}  // namespace qen::earlier
