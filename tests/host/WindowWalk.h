#pragma once
// The walk over every window of the host: its main window first, then each window the module
// registers, shown (not modal) and handed to `visit` with its name, then closed and deleted.
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QLibrary>
#include <QWidget>
#include <functional>

#include "ClassRegistry.h"
#include "HostWindow.h"

namespace qen::test {

inline void WalkHostWindows(CompanyContext& ctx, const std::function<void(QWidget*, const QString&)>& visit) {
    QLibrary module(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("libqen.so")));
    {
        qenhost::HostWindow host(ctx, module);
        host.show();
        QApplication::processEvents();
        visit(&host, QStringLiteral("host"));
    }
    for (const QString& name : ClassRegistry::names()) {
        QObject* obj = ClassRegistry::create(name, ctx, nullptr);
        if (auto* w = qobject_cast<QWidget*>(obj)) {
            w->setWindowModality(Qt::NonModal);
            w->show();
            QApplication::processEvents();
            visit(w, name);
            w->close();
        }
        delete obj;
    }
}

}  // namespace qen::test
