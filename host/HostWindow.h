#pragma once
// The host's main window: an MDI area, the menu of the module's functions and the host
// functions the module calls.

#include <QDialog>
#include <QLibrary>
#include <QMainWindow>
#include <QPointer>
#include <functional>
#include <optional>

#include "CompanyContext.h"

class QCheckBox;
class QMdiArea;
class QMdiSubWindow;

namespace qenhost {
using qen::CompanyContext;

class HostWindow : public QMainWindow {
    Q_OBJECT
public:
    HostWindow(CompanyContext& ctx, QLibrary& module, QWidget* parent = nullptr);
    ~HostWindow() override;

    // Installs the host functions into the module's host interface.
    void installHostFunctions();
    // Calls one entry point of the module ("DoQenAA"); false when the module lacks it.
    bool callEntryPoint(const QString& exportName);
    // The same with a hand-over text: the window the entry point opens gets it as its
    // open-with-parameter message (a bill number to show).
    bool callEntryPoint(const QString& exportName, const QString& param);
    // The entry points the module exports, in menu order.
    QStringList exportedEntryPoints() const;
    QMdiArea* mdiArea() const { return mdi_; }

    // The address of an entry point of the module; nothing when it lacks it. Tests put their own.
    std::function<void*(const QString& exportName)> resolveExport;

    // Runs a maintenance dialog of the module without a user: the dialog is told the batch mode
    // and asked its identity (WM_QUERYBATCHINFO), then handed `param` (WM_OPENWITHPARAM).
    bool runUnattended(const QString& exportName, int batchMode, const QString& param);
    // The identity the last dialog run unattended answered: its resource set, its kind and its
    // caption; empty before.
    struct BatchInfo {
        QString formRcId, kind, caption;
    };
    BatchInfo lastBatchInfo() const { return lastBatchInfo_; }

    int runDataModule(const QString& cls, QObject** instance);
    int runMdiChild(const QString& cls, QObject** instance, const QString& param);
    int runDialog(const QString& cls, QObject** instance);
    void runExe(const QString& code);
    // false when the program is not one of this module's (another program of the suite).
    bool runProgram(const QString& progName, const QString& param);

private:
    void buildMenus();
    int openMdiChild(const QString& cls, QObject** instance, const QString& param);
    int openDialog(const QString& cls, QObject** instance);
    CompanyContext& ctx_;
    QLibrary& module_;
    QMdiArea* mdi_;
    QString pendingParam_;  // of a program being opened by name, for the window it opens
    std::optional<int> pendingBatch_;  // batch mode of a dialog run unattended
    BatchInfo lastBatchInfo_;
};

// The company's approval switches, as the suite's settings program offers them: saved only for a
// boss of the company (anyone else is told and the dialog stays open).
class ApprovalSwitchesDialog : public QDialog {
    Q_OBJECT
public:
    explicit ApprovalSwitchesDialog(CompanyContext& ctx, QWidget* parent = nullptr);
    QCheckBox* approveOnSave = nullptr;   // IsChkLim_NrSH
    QCheckBox* keepFlows = nullptr;       // IsOutLimNr_DisCnt
    void accept() override;

private:
    CompanyContext& ctx_;
};

// The master tables the host edits for the codes of the lookup windows' edit buttons.
struct MasterProgram {
    const char* code;
    const char* table;
    const char* caption;
};
const MasterProgram* masterProgram(const QString& code);

// Once every event queued up to now has run, and what those queued in turn (layouts, paints, the
// opened windows' deferred loads): saves a PNG of `win` to `screenshot` when one is given, then
// closes `win`.
void closeWhenSettled(QWidget& win, const QString& screenshot);

}  // namespace qenhost
