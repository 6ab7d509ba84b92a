#pragma once
// Zip files as xlsx needs them, in-process: stored or deflated entries, no zip64.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

namespace qen {

// The entries of the file in their stored order, uncompressed; false with *error set when the
// file cannot be read or is not such a zip.
bool ReadZip(const QString& path, QList<QPair<QString, QByteArray>>* entries, QString* error);
// Writes the entries, deflated, in the order given (replacing the file whole, or not at all).
bool WriteZip(const QString& path, const QList<QPair<QString, QByteArray>>& entries, QString* error);

}  // namespace qen
