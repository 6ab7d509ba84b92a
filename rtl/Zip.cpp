/*
 * Reads and writes zip files held whole in memory. ReadZip finds the end record at the tail of the
 * file, walks the central directory it points to and unpacks each entry. WriteZip packs each entry
 * behind a local header, collects the central directory alongside and appends it with the end
 * record. Both return false with a translated text in *error on failure.
 */
#include "Zip.h"

#include <QCoreApplication>
#include <QFile>
#include <QSaveFile>
#include <zlib.h>

namespace qen {

namespace {

// Low byte first: 50 4B reads as 0x4B50. The cast to quint8 keeps a byte above 0x7F from being
// sign-extended. There is no range check here, so callers compare the offset with the size first.
quint16 u16(const QByteArray& d, qsizetype at) { return quint16(quint8(d[at])) | quint16(quint8(d[at + 1])) << 8; }
quint32 u32(const QByteArray& d, qsizetype at) { return quint32(u16(d, at)) | quint32(u16(d, at + 2)) << 16; }
void put16(QByteArray& d, quint16 v) { d.append(char(v & 0xff)).append(char(v >> 8)); }
void put32(QByteArray& d, quint32 v) { put16(d, quint16(v & 0xffff)), put16(d, quint16(v >> 16)); }

}  // namespace

// Entries are appended to the list, which is not cleared; after a failure it still holds those
// read before the bad one.
bool ReadZip(const QString& path, QList<QPair<QString, QByteArray>>* entries, QString* error) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        *error = QCoreApplication::translate("MExcelPrinter", "Cannot open %1").arg(path);
        return false;
    }
    const QByteArray data = f.readAll();
    qsizetype eocd = -1;
    // The end record has 22 fixed bytes and a comment of up to 65535, so the search goes backwards
    // over the places where it can start. A file under 22 bytes skips the loop and is refused.
    for (qsizetype i = data.size() - 22; i >= 0 && i >= data.size() - 22 - 65535; --i)
        if (u32(data, i) == 0x06054b50) {
            eocd = i;
            break;
        }
    const QString bad = QCoreApplication::translate("MExcelPrinter", "%1 is not an xlsx file").arg(path);
    if (eocd < 0) return *error = bad, false;
    const quint16 count = u16(data, eocd + 10);
    qsizetype at = u32(data, eocd + 16);
    for (int n = 0; n < count; ++n) {
        if (at + 46 > data.size() || u32(data, at) != 0x02014b50) return *error = bad, false;
        const quint16 method = u16(data, at + 10);
        // The sizes come from the directory because a local header may hold zeros when the sizes
        // follow the data.
        const quint32 packedSize = u32(data, at + 20), size = u32(data, at + 24);
        const quint16 nameLen = u16(data, at + 28), extraLen = u16(data, at + 30), commentLen = u16(data, at + 32);
        const qsizetype local = u32(data, at + 42);
        const QString name = QString::fromUtf8(data.mid(at + 46, nameLen));
        at += 46 + nameLen + extraLen + commentLen;
        if (local + 30 > data.size() || u32(data, local) != 0x04034b50) return *error = bad, false;
        // The local header has its own name and extra lengths, and its extra field may differ from
        // the directory's, so the data's start is worked out from these.
        const qsizetype start = local + 30 + u16(data, local + 26) + u16(data, local + 28);
        if (start + qsizetype(packedSize) > data.size()) return *error = bad, false;
        const QByteArray packed = data.mid(start, packedSize);
        if (method == 0) {
            entries->append({name, packed});
            continue;
        }
        // The size is checked before the buffer is allocated: more than 1 GiB is refused.
        if (method != 8 || size > (1u << 30)) return *error = bad, false;
        QByteArray out(qsizetype(size), '\0');
        z_stream z{};
        // Negative window bits mean a raw deflate stream, as zip keeps it, without zlib's header
        // and checksum.
        if (inflateInit2(&z, -MAX_WBITS) != Z_OK) return *error = bad, false;
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.constData()));
        z.avail_in = uInt(packed.size());
        z.next_out = reinterpret_cast<Bytef*>(out.data());
        z.avail_out = uInt(out.size());
        const int rc = inflate(&z, Z_FINISH);
        inflateEnd(&z);
        if (rc != Z_STREAM_END) return *error = bad, false;
        entries->append({name, out});
    }
    return true;
}

bool WriteZip(const QString& path, const QList<QPair<QString, QByteArray>>& entries, QString* error) {
    QByteArray out, directory;
    for (const auto& [name, content] : entries) {
        const QByteArray nameBytes = name.toUtf8();
        const quint32 crc = crc32(0L, reinterpret_cast<const Bytef*>(content.constData()), uInt(content.size()));
        // Room for the worst case, so that the single deflate call with Z_FINISH can complete.
        QByteArray packed(qsizetype(compressBound(uLong(content.size())) + 16), '\0');
        z_stream z{};
        deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(content.constData()));
        z.avail_in = uInt(content.size());
        z.next_out = reinterpret_cast<Bytef*>(packed.data());
        z.avail_out = uInt(packed.size());
        const int rc = deflate(&z, Z_FINISH);
        // Cut to the bytes produced before the headers are made, since they record packed.size().
        packed.resize(qsizetype(z.total_out));
        deflateEnd(&z);
        if (rc != Z_STREAM_END) {
            *error = QCoreApplication::translate("MExcelPrinter", "Cannot compress %1").arg(name);
            return false;
        }
        // Taken before the local header is appended, as the directory entry must point at that
        // header; 0 for the first entry.
        const quint32 offset = quint32(out.size());
        // Both headers share their middle part; the central one adds a version in front and five
        // fields behind. That gives 30 and 46 bytes before the name, the sizes ReadZip steps over.
        auto header = [&](QByteArray& d, bool central) {
            put32(d, central ? 0x02014b50 : 0x04034b50);
            if (central) put16(d, 20);
            put16(d, 20), put16(d, 0x0800), put16(d, 8), put16(d, 0), put16(d, 0x21);  // utf-8 names, deflate
            put32(d, crc), put32(d, quint32(packed.size())), put32(d, quint32(content.size()));
            put16(d, quint16(nameBytes.size())), put16(d, 0);
            if (central) put16(d, 0), put16(d, 0), put16(d, 0), put32(d, 0), put32(d, offset);
            d.append(nameBytes);
        };
        header(out, false);
        out.append(packed);
        header(directory, true);
    }
    const quint32 dirOffset = quint32(out.size());
    out.append(directory);
    put32(out, 0x06054b50), put16(out, 0), put16(out, 0);
    put16(out, quint16(entries.size())), put16(out, quint16(entries.size()));
    put32(out, quint32(directory.size())), put32(out, dirOffset), put16(out, 0);
    // QSaveFile writes to a temporary file and commit() puts it in place, so a failed write leaves
    // the old file as it was.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(out) != out.size() || !f.commit()) {
        *error = QCoreApplication::translate("MExcelPrinter", "Cannot write %1").arg(path);
        return false;
    }
    return true;
}

}  // namespace qen
