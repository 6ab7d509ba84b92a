#pragma once
// The module's entry points: each asks the host for the data modules its window needs, in order,
// then for the window (an MDI child, or a modal dialog), and returns the host's result.

#include <QObject>
#include <QString>
#include <QStringList>
#include <vector>

namespace qen {

struct EntryPoint {
    int ordinal;
    const char* exportName;  // "DoQenAA"
    QStringList dataModules;  // asked for first, in order
    const char* windowClass;
    bool modal;
};

const std::vector<EntryPoint>& EntryPointTable();
const EntryPoint* FindEntryPoint(const QString& exportName);
// The module-wide instance variable of a window or data-module class (one per class).
QObject** InstanceVariable(const QString& className);
// Runs an entry point through the host; 0 when the host has no such function.
int RunEntryPoint(const EntryPoint& e);
int RunEntryPoint(const QString& exportName);

}  // namespace qen
