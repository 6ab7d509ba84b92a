#pragma once
// Window and data-module classes by name, so that the host can create what the module's
// entry points ask for. The module registers its classes when it is loaded.

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

namespace qen {

class CompanyContext;

// A window or data module made for the company of `ctx`.
using ClassFactory = std::function<QObject*(CompanyContext& ctx, QObject* parent)>;

class ClassRegistry {
public:
    static void add(const QString& className, ClassFactory make);
    static bool has(const QString& className);
    // nullptr for an unknown class
    static QObject* create(const QString& className, CompanyContext& ctx, QObject* parent);
    static QStringList names();
};

}  // namespace qen
