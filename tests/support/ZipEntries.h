// Reads the entries of a zip file (an xlsx, say) in-process, so tests need no outside program.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace qen::test {

class ZipEntries {
public:
    // Reads the central directory; ok() is false for a file that is missing or not a zip.
    explicit ZipEntries(const QString& path);
    bool ok() const { return ok_; }
    QStringList names() const;
    // The entry's uncompressed bytes (stored or deflated); empty when there is no such entry.
    QByteArray read(const QString& name) const;

private:
    struct Entry {
        QString name;
        quint16 method = 0;
        quint32 compressedSize = 0, size = 0, localOffset = 0;
    };
    QByteArray data_;
    QList<Entry> entries_;
    bool ok_ = false;
};

}  // namespace qen::test
