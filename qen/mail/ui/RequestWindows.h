#pragma once
// Pieces the print windows of payment requests, statements and slips share: the spreadsheet
// printer run with its failures shown, range lookups, the progress of a fill and the settings
// file of the payment requests.

#include <QString>
#include <QStringList>
#include <functional>

#include "CompanyContext.h"
#include "MExcelPrinter.h"
#include "Sql.h"

class QLineEdit;
class QPushButton;
class QWidget;

namespace qen {

class MProgressForm;

// The printer's preview (or print) on a template number and printer, its failures shown; false
// when nothing went out.
bool RunExcelPrinter(MExcelPrinter& printer, const QString& templateNo, const QString& printerName, bool toPrinter);
// The F7 button of the print windows: `print` runs with the printer's print-mode setting set to
// `printMode` and the session printer's settings kept and put back after it, also when it fails.
bool PrintKeepingSettings(MExcelPrinter& printer, bool printMode, const std::function<bool()>& print);

// The button row of a request dialog: preview, print, mail and close, named as given
// (`names`, `captions` in that order), none a default button, each clicked into its action.
struct RequestButtons {
    QPushButton *preview, *print, *mail, *close;
};
RequestButtons AddRequestButtons(QWidget* owner, const QStringList& names, const QStringList& captions,
                                 const std::function<void()>& preview, const std::function<void()>& print,
                                 const std::function<void()>& mail);

// A lookup on `table` (result field, NAME) for both edits of a range; captions from the window's
// texts `firstCaption` (window), +1 (detail), +2 (search fields) of the set QENAL.
void AttachRangeLookup(CompanyContext& ctx, QWidget* owner, const QString& connection, const QString& table,
                       const QString& resultField, const Sql& condition, int firstCaption, QLineEdit* from, QLineEdit* to);

// On leaving `edit`, a code not found in the company's shared `table` object is cleared and the
// focus stays in the edit.
void ClearUnknownCodeOnLeave(CompanyContext& ctx, QLineEdit* edit, const QString& table);

// A fill's progress shown in `form` as the prefix and the key; false once cancelled.
std::function<bool(int row, int rows, const QString& key)> ProgressOf(MProgressForm* form, const QString& prefix);

// Qen.INI in the company's folder (a company kept in files), else beside the host's INI file.
QString RequestIniPath(CompanyContext& ctx);

// The default template of the payment request, in the company's language; registered once.
void RegisterRequestTemplates();

}  // namespace qen
