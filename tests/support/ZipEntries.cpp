/*
 * Reads a zip archive into memory and hands out its entries by name. The constructor finds the end
 * record, follows it to the central directory and lists the entries; read() then goes to an
 * entry's local header and unpacks the data behind it. Only stored and deflated entries are
 * unpacked.
 */
#include "ZipEntries.h"

#include <QFile>
#include <zlib.h>

namespace qen::test {

namespace {

// Zip numbers are little-endian: the bytes 50 4B give 0x4B50. The caller checks that both bytes
// exist.
quint16 u16(const QByteArray& d, qsizetype at) {
    return quint16(quint8(d[at])) | quint16(quint8(d[at + 1])) << 8;
}
quint32 u32(const QByteArray& d, qsizetype at) { return quint32(u16(d, at)) | quint32(u16(d, at + 2)) << 16; }

}  // namespace

ZipEntries::ZipEntries(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return;
    data_ = f.readAll();
    // The end-of-central-directory record sits in the last 64 KiB + 22 bytes.
    qsizetype eocd = -1;
    // Searches backwards, since a comment of up to 65535 bytes may follow the 22-byte record. A
    // file under 22 bytes starts below zero and skips the loop.
    for (qsizetype i = data_.size() - 22; i >= 0 && i >= data_.size() - 22 - 65535; --i)
        if (u32(data_, i) == 0x06054b50) {
            eocd = i;
            break;
        }
    if (eocd < 0) return;
    const quint16 count = u16(data_, eocd + 10);
    qsizetype at = u32(data_, eocd + 16);
    for (int n = 0; n < count; ++n) {
        // A damaged record ends the walk before ok_ is set, though the entries listed so far
        // remain.
        if (at + 46 > data_.size() || u32(data_, at) != 0x02014b50) return;
        Entry e;
        e.method = u16(data_, at + 10);
        e.compressedSize = u32(data_, at + 20);
        e.size = u32(data_, at + 24);
        const quint16 nameLen = u16(data_, at + 28), extraLen = u16(data_, at + 30), commentLen = u16(data_, at + 32);
        e.localOffset = u32(data_, at + 42);
        e.name = QString::fromUtf8(data_.mid(at + 46, nameLen));
        entries_.append(e);
        // The fixed part has 46 bytes, followed by name, extra field and comment; an 8-byte name
        // alone moves on by 54.
        at += 46 + nameLen + extraLen + commentLen;
    }
    ok_ = true;
}

QStringList ZipEntries::names() const {
    QStringList out;
    for (const Entry& e : entries_) out << e.name;
    return out;
}

QByteArray ZipEntries::read(const QString& name) const {
    for (const Entry& e : entries_) {
        if (e.name != name) continue;
        const qsizetype local = e.localOffset;
        if (local + 30 > data_.size() || u32(data_, local) != 0x04034b50) return {};
        // The lengths come from the local header, as its extra field may differ from the one in
        // the central directory.
        const qsizetype start = local + 30 + u16(data_, local + 26) + u16(data_, local + 28);
        const QByteArray packed = data_.mid(start, e.compressedSize);
        if (e.method == 0) return packed;
        if (e.method != 8) return {};
        QByteArray out(qsizetype(e.size), '\0');
        z_stream z{};
        // Negative window bits select raw deflate, because zip entries carry no zlib header.
        if (inflateInit2(&z, -MAX_WBITS) != Z_OK) return {};
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.constData()));
        z.avail_in = uInt(packed.size());
        z.next_out = reinterpret_cast<Bytef*>(out.data());
        z.avail_out = uInt(out.size());
        const int rc = inflate(&z, Z_FINISH);
        inflateEnd(&z);
        // The output buffer has the listed size, so one call must reach the stream's end; cut or
        // oversized data gives an empty result.
        return rc == Z_STREAM_END ? out : QByteArray();
    }
    return {};
}

}  // namespace qen::test
