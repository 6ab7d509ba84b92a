#pragma once
// What the notes reports share: their result fields from a table of names, types and labels, the
// group-head table, names of masters read once per run, the date ends of a panel that may stay
// open, and the statuses of the notes of each side.

#include <QDate>
#include <QHash>
#include <QString>
#include <QVariant>
#include <QVector>
#include <optional>
#include <utility>

#include "CompanyContext.h"
#include "DataSet.h"
#include "Decimal.h"
#include "Sql.h"

namespace qen {

class TFunctionButtons;
struct DialogControl;

struct NotesColumn {
    const char* name;
    FieldType type;
    int size;
};

// The fields into the frame's closed main table, labelled `set` firstLabel + position, widths by
// the company's report columns.
void DefineNotesFields(CompanyContext& ctx, TFunctionButtons& frame, const QVector<NotesColumn>& fields, const QString& set,
                       int firstLabel);
// GROUP (`width` characters) and TableHead1..4, emptied.
void DefineGroupHeads(TFunctionButtons& frame, int width);
// A group head unless one of `group` is there.
void AddGroupHead(TFunctionButtons& frame, const QString& group, const QString& head1, const QString& head3);

// The second column by the first of every row of `sql` on the company database, trimmed.
QHash<QString, QString> CodeNames(CompanyContext& ctx, const Sql& sql);

// The date ends of a panel: empty ends filled from this month unless keepEmpty, exchanged when
// reversed and written back. Nothing, after the message COMMON 10343 with `label` and the text,
// when an end cannot be read.
struct NotesDates {
    QDate from, to;
};
std::optional<NotesDates> ReadNotesDates(CompanyContext& ctx, QString& from, QString& to, bool keepEmpty,
                                         const QString& label);
// " AND F >= ?" and " AND F < ?" (or NULL when the from-end is open) of the ends given.
Sql DateRangeSql(const QString& field, const NotesDates& d);
// " AND F >= ?" and " AND F <= ?" (or NULL when the from-end is open) of the codes given.
Sql CodeRangeSql(const QString& field, const QString& from, const QString& to);
// " AND ..." of the approval filter on the approver field: 1 filled, 2 empty.
Sql ApprovalSql(const QString& field, int approval);

// The department list ED_DEP and its mode under the combo box `modeName` (items `set` firstText
// and firstText + 1; mode 1 keeps the list's first code): filled from, and read back into, the
// report's settings. False for another control.
bool InitNotesDepartments(TFunctionButtons& frame, DialogControl& c, const QString& modeName, int firstText,
                          const QString& departments, int mode);
bool ReturnNotesDepartments(const DialogControl& c, const QString& modeName, QString& departments, int& mode);

// The statuses of notes receivable (CHK_ID 0) or payable with their names, texts of `set` from
// `firstText` on.
QVector<std::pair<QString, QString>> NoteStatuses(CompanyContext& ctx, bool receivable, const QString& set, int firstText);

inline QVariant Money(const Decimal& d) { return QVariant::fromValue(d); }
inline QVariant Day(const QDate& d) { return d.isValid() ? QVariant(QDateTime(d, QTime(0, 0))) : QVariant(); }

}  // namespace qen
