/*
 * Each call opens its own QSettings on the current file name, so nothing but that name is kept
 * between calls.
 */
#include "MIniFile.h"

#include <QDir>
#include <QSettings>
#include <QStandardPaths>

namespace qen {

QString MIniFile::ReadString(const QString& section, const QString& key, const QString& fallback) const {
    if (fileName_.isEmpty()) return fallback;
    QSettings s(fileName_, QSettings::IniFormat);
    return s.value(section + u'/' + key, fallback).toString();
}

bool MIniFile::WriteString(const QString& section, const QString& key, const QString& value) {
    if (fileName_.isEmpty()) return false;
    QDir().mkpath(QFileInfo(fileName_).absolutePath());
    QSettings s(fileName_, QSettings::IniFormat);
    s.setValue(section + u'/' + key, value);
    // setValue only changes memory; sync writes the file, and status then tells whether that
    // worked.
    s.sync();
    return s.status() == QSettings::NoError;
}

MIniFile& IniFile() {
    static MIniFile ini(QDir(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation)).filePath(QStringLiteral("Qen.ini")));
    return ini;
}

}  // namespace qen
