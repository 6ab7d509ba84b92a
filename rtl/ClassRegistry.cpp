/*
 * Maps class names to factories, folding names to upper case on storing and on lookup so that case
 * does not matter.
 */
#include "ClassRegistry.h"

#include <QHash>

namespace qen {

namespace {
QHash<QString, ClassFactory>& classes() {
    static QHash<QString, ClassFactory> c;
    return c;
}
}  // namespace

// Adding a name again replaces its earlier factory.
void ClassRegistry::add(const QString& className, ClassFactory make) { classes().insert(className.toUpper(), std::move(make)); }
bool ClassRegistry::has(const QString& className) { return classes().contains(className.toUpper()); }

QObject* ClassRegistry::create(const QString& className, CompanyContext& ctx, QObject* parent) {
    auto it = classes().constFind(className.toUpper());
    return it == classes().constEnd() ? nullptr : (*it)(ctx, parent);
}

// The names come back in upper case and in no fixed order.
QStringList ClassRegistry::names() { return classes().keys(); }

}  // namespace qen
