#pragma once
// What the module asks of its host: creating data modules and windows, and opening other
// programs. The host fills these in at start; tests install recording ones.

#include <QObject>
#include <QString>
#include <functional>

namespace qen {

struct HostInterface {
    // The variable refers to a live instance of the named data module on return; the host owns it.
    std::function<int(const QString& dataModuleClass, QObject** instance)> RunDataModule;
    // Opens the named window as an MDI child; the result goes back to the caller unchanged.
    std::function<int(const QString& windowClass, QObject** instance, const QString& param)> RunMDIChild;
    // Shows the named window modally.
    std::function<int(const QString& windowClass, QObject** instance)> RunDialog;
    // Opens a master-data program: "EA" customers and suppliers, "EB" staff, "ED" departments,
    // "EE" accounts, "EH" currencies, "EMA" banks, "EMB" bank accounts.
    std::function<void(const QString& code)> RunEXE;
    // Opens a function of a module by program name.
    std::function<void(const QString& progName, const QString& param)> RunDLL;
    // Opens the program registered under a menu name with a bill number.
    std::function<void(const QString& menuName, const QString& param)> RunDLL1;
    // Opens a program whose window receives the parameter as its open-with-parameter message.
    std::function<void(const QString& progName, const QString& param)> RunDLL2;
};

HostInterface& host();

}  // namespace qen
