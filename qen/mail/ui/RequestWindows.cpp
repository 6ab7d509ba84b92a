/*
 * Gives the print windows their common helpers: running the spreadsheet printer, building the
 * button row, wiring range lookups and code checks to edits, and reporting progress. The printer
 * helpers return a plain bool, and PrintKeepingSettings is meant to wrap a print run passed in as
 * a function. It also builds the default spreadsheet template of the payment request, which has to
 * be registered under its name QENAL before a printer can fall back on it.
 */
#include "mail/ui/RequestWindows.h"

#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include "Language.h"
#include "MExcelPrinterView.h"
#include "MIniFile.h"
#include "MProgressForm.h"
#include "MQueryWindow.h"
#include "Prompt.h"
#include "common/Lookups.h"
#include "common/SharedTables.h"

namespace qen {

// Failures end here as a message and false, so callers need no handler for standard exceptions. A
// false result with an empty errorText stays silent.
bool RunExcelPrinter(MExcelPrinter& printer, const QString& templateNo, const QString& printerName, bool toPrinter) {
    printer.TemplateNo = templateNo;
    printer.PrinterName = printerName;
    try {
        const bool ok = toPrinter ? printer.Print() : printer.Preview();
        if (!ok && !printer.errorText().isEmpty()) MessageDlg(printer.errorText(), MsgDlgType::Warning, mbOK);
        return ok;
    } catch (const std::exception& e) {
        MessageDlg(QString::fromLocal8Bit(e.what()), MsgDlgType::Error, mbOK);
        return false;
    }
}

bool PrintKeepingSettings(MExcelPrinter& printer, bool printMode, const std::function<bool()>& print) {
    TPrinterSetBakup keep;
    // The settings have to be kept before the mode is set and the print runs, as either may change
    // them.
    keep.BakUp();
    printer.PrintModeSetting = printMode;
    bool ok = false;
    try {
        ok = print();
    } catch (...) {
        // The settings go back before the exception travels on, so a failed print leaves them as
        // they were.
        keep.OpenBak();
        throw;
    }
    keep.OpenBak();
    return ok;
}

// The lists are read with value(), so a short list gives an empty caption or name instead of an
// index error. The owner is parent of the buttons and context of the connections, which therefore
// end with it.
RequestButtons AddRequestButtons(QWidget* owner, const QStringList& names, const QStringList& captions,
                                 const std::function<void()>& preview, const std::function<void()>& print,
                                 const std::function<void()>& mail) {
    QPushButton* b[4];
    for (int i = 0; i < 4; ++i) {
        b[i] = new QPushButton(captions.value(i), owner);
        b[i]->setObjectName(names.value(i));
        // In a dialog, push buttons are auto-default and Enter would press one of them; this keeps
        // Enter for the edits.
        b[i]->setAutoDefault(false);
    }
    QObject::connect(b[0], &QPushButton::clicked, owner, preview);
    QObject::connect(b[1], &QPushButton::clicked, owner, print);
    QObject::connect(b[2], &QPushButton::clicked, owner, mail);
    QObject::connect(b[3], &QPushButton::clicked, owner, &QWidget::close);
    return {b[0], b[1], b[2], b[3]};
}

void AttachRangeLookup(CompanyContext& ctx, QWidget* owner, const QString& connection, const QString& table,
                       const QString& resultField, const Sql& condition, int firstCaption, QLineEdit* from, QLineEdit* to) {
    auto t = [&](int n) { return LoadFormResourceStr(ctx, QStringLiteral("QENAL"), n); };
    // Both edits of the range share one lookup window, which belongs to the owner and is deleted
    // with it.
    auto* w = new MQueryWindow(ctx, connection, table, resultField, QStringLiteral("NAME"), owner);
    w->caption = t(firstCaption);
    w->searchCaption = t(firstCaption + 1);
    w->columnCaptions = t(firstCaption + 2).split(u';');
    w->condition = condition;
    w->attachTo(from);
    w->attachTo(to);
}

void ClearUnknownCodeOnLeave(CompanyContext& ctx, QLineEdit* edit, const QString& table) {
    // The lambda keeps a reference to the company context, so the context must outlive the edit.
    // An empty code passes, and so does an edit that is no longer visible.
    QObject::connect(edit, &QLineEdit::editingFinished, edit, [&ctx, edit, table] {
        const QString code = edit->text();
        if (code.trimmed().isEmpty() || !edit->isVisible()) return;
        if (FindKeyCached(sharedTables(ctx).table(table), {code})) return;
        edit->clear();
        // The focus is set from the event loop, after the focus change that ended the editing is
        // complete. Set directly, it could be overridden by that change.
        QTimer::singleShot(0, edit, [edit] { edit->setFocus(); });
    });
}

// Rows count from 0. With 3 rows the form opens at row 0 with maximum 3, moves through positions
// 1, 2 and 3, and hides after row 2. A fill that stops earlier does not reach the hiding step, so
// its caller has to hide the form. The form must outlive the returned function.
std::function<bool(int, int, const QString&)> ProgressOf(MProgressForm* form, const QString& prefix) {
    return [form, prefix](int row, int rows, const QString& key) {
        if (row == 0) {
            form->setMaximum(rows);
            form->show();
        }
        form->setPosition(row + 1);
        form->setText(prefix + key);
        if (row + 1 == rows) form->hide();
        return !form->cancelled();
    };
}

QString RequestIniPath(CompanyContext& ctx) {
    const ConnectionSetting& s = ctx.setting();
    const QString folder = s.engine == Engine::SQLite && !s.folder.isEmpty() ? s.folder : QFileInfo(IniFile().fileName()).absolutePath();
    return QDir(folder).filePath(QStringLiteral("Qen.INI"));
}

namespace {

// The request: the customer and company block, the period and standard date, one band row per
// body row, the ageing and the advances.
XlsxSheet requestTemplate(int language) {
    auto t = [language](int n) { return LoadFormResourceStr(language, QStringLiteral("QENAL"), n); };
    XlsxSheet s;
    s.setCell(0, 0, QStringLiteral("{{CMP_NAME}}")), s.setCell(1, 0, QStringLiteral("{{CMP_ADR}}"));
    s.setCell(2, 0, t(10000));
    s.setCell(3, 0, QStringLiteral("{{CUS_NAME}} ({{CUS_NO}})")), s.setCell(4, 0, QStringLiteral("{{CUS_ADR}}"));
    s.setCell(4, 5, QStringLiteral("{{CUS_TEL}}"));
    s.setCell(5, 0, t(10004)), s.setCell(5, 1, QStringLiteral("{{TableHead}}"));
    s.setCell(5, 5, t(10022)), s.setCell(5, 6, QStringLiteral("{{Standard_Date}}"));
    const int captions[] = {10065, 10004, 10060, 10087, 10083, 10084, 10085, 10086};
    const char* const fields[] = {"LINE", "BIL_DD", "BIL_NO", "TYPE", "SAL_REM", "AMTN", "AMTN_C", "AMTN_BALANCE"};
    // The three lists run in parallel, so a column is added or moved in captions, fields and
    // widths together. Column 5, for example, gets text 10084 above and [[AMTN]] below.
    for (int c = 0; c < 8; ++c) {
        s.setCell(7, c, t(captions[c]));
        s.setCell(8, c, QStringLiteral("[[%1]]").arg(QString::fromLatin1(fields[c])));
    }
    const char* const ages[] = {"AMTN_PRE", "Amtn_Cur", "AMTN1", "AMTN2", "AMTN3", "AMTN4", "AMTN5", "AMTN6"};
    for (int c = 0; c < 8; ++c) {
        // The captions of the ageing run without gaps from 10090 to 10097, in the order of the
        // list; 10098 and 10099 belong to the advances below.
        s.setCell(10, c, t(10090 + c));
        s.setCell(11, c, QStringLiteral("{{%1}}").arg(QString::fromLatin1(ages[c])));
    }
    s.setCell(12, 0, t(10098)), s.setCell(12, 1, QStringLiteral("{{AMTN_INT_PRE}}"));
    s.setCell(12, 3, t(10099)), s.setCell(12, 4, QStringLiteral("{{AMTN_IRP_TOTAL}}"));
    const double widths[] = {6, 11, 13, 12, 30, 13, 13, 13};
    for (int c = 0; c < 8; ++c) s.columnWidths[c] = widths[c];
    return s;
}

}  // namespace

void RegisterRequestTemplates() {
    MExcelPrinter::registerDefaultTemplate(QStringLiteral("QENAL"), requestTemplate);
}

}  // namespace qen
