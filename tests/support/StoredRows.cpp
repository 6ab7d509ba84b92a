/*
 * Turns data set rows into lines of text and compares them with a file kept in the source tree.
 * StoredCell() spells one value, StoredRowsOf() joins the cells of each row, and
 * MatchesStoredRows() puts a header line in front and compares line by line. With QEN_WRITE_ROWS=1
 * the same lines are written to the file and nothing is compared.
 */
#include "StoredRows.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSaveFile>

#include "Decimal.h"

namespace qen::test {

QString StoredCell(const QVariant& v) {
    if (!v.isValid() || v.isNull()) return {};
    switch (v.metaType().id()) {
    case QMetaType::QDateTime: {
        const QDateTime dt = v.toDateTime();
        // A midnight time is left out, so a plain date reads the same whether the driver returns
        // it as a date or as a date with time: 2024-03-05 in both cases.
        return dt.time() == QTime(0, 0) ? dt.date().toString(Qt::ISODate) : dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    }
    case QMetaType::QDate:
        return v.toDate().toString(Qt::ISODate);
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        // Integers and floating values take the same way through Decimal, so the number type a
        // driver picks doesn't decide the spelling.
        return Decimal::fromStored(v).toString();
    default:
        break;
    }
    // Decimal gets its type id at run time, so it can't be a case label in the switch above.
    if (v.metaType() == QMetaType::fromType<Decimal>()) return v.value<Decimal>().toString();
    QString t = v.toString().trimmed();
    // A raw tab or line end would break one row into more cells or lines than it has.
    t.replace(u'\t', QStringLiteral("\\t")).replace(u'\n', QStringLiteral("\\n")).replace(u'\r', QStringLiteral("\\r"));
    return t;
}

QStringList StoredRowsOf(DataSet& ds, const QStringList& fields) {
    QList<int> cols;
    if (fields.isEmpty()) {
        for (int i = 0; i < ds.fieldDefs().size(); ++i) cols << i;
    } else {
        for (const QString& f : fields) {
            const int i = ds.fieldIndex(f);
            // A misspelt field stops the test here instead of passing as a missing column.
            if (i < 0) throw DataSetError(QStringLiteral("no field %1").arg(f));
            cols << i;
        }
    }
    QStringList out;
    for (int r = 0; r < ds.recordCount(); ++r) {
        QStringList cells;
        for (int c : cols) cells << StoredCell(ds.rowValue(r, c));
        out << cells.join(u'\t');
    }
    return out;
}

::testing::AssertionResult MatchesStoredRows(const QString& folder, const QString& name, const QStringList& header,
                                             const QStringList& rows) {
    const QDir dir(QStringLiteral(QEN_TESTS_SOURCE_DIR "/") + folder + QStringLiteral("/rows"));
    const QString path = dir.filePath(name + QStringLiteral(".tsv"));
    const QStringList lines = QStringList{header.join(u'\t')} + rows;
    if (qEnvironmentVariableIntValue("QEN_WRITE_ROWS") == 1) {
        QDir().mkpath(dir.path());
        // QSaveFile replaces the stored file only on commit(), so a failed write leaves the
        // earlier rows in place.
        QSaveFile f(path);
        if (!f.open(QIODevice::WriteOnly)) return ::testing::AssertionFailure() << "cannot write " << path.toStdString();
        f.write((lines.join(u'\n') + u'\n').toUtf8());
        if (!f.commit()) return ::testing::AssertionFailure() << "cannot write " << path.toStdString();
        return ::testing::AssertionSuccess();
    }
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return ::testing::AssertionFailure() << "no stored rows " << path.toStdString()
                                             << " (QEN_WRITE_ROWS=1 writes them from this run)";
    QStringList stored = QString::fromUtf8(f.readAll()).split(u'\n');
    // The file ends with a line feed, so "a\nb\n" splits into "a", "b" and an empty string; that
    // last one is no row.
    if (!stored.isEmpty() && stored.last().isEmpty()) stored.removeLast();
    if (stored == lines) return ::testing::AssertionSuccess();
    auto failure = ::testing::AssertionFailure();
    failure << name.toStdString() << ": the rows differ from " << path.toStdString() << "\n";
    const qsizetype n = std::max(stored.size(), lines.size());
    int shown = 0;
    for (qsizetype i = 0; i < n && shown < 20; ++i) {
        const QString want = i < stored.size() ? stored.at(i) : QStringLiteral("(none)");
        const QString got = i < lines.size() ? lines.at(i) : QStringLiteral("(none)");
        if (want == got) continue;
        ++shown;
        failure << "  line " << (i + 1) << "\n    stored: " << want.toStdString() << "\n    got:    " << got.toStdString()
                << "\n";
    }
    return failure;
}

::testing::AssertionResult MatchesStoredRows(const QString& folder, const QString& name, DataSet& ds,
                                             const QStringList& fields) {
    QStringList header;
    if (fields.isEmpty())
        for (const FieldDef& f : ds.fieldDefs()) header << f.name;
    else
        header = fields;
    return MatchesStoredRows(folder, name, header, StoredRowsOf(ds, fields));
}

}  // namespace qen::test
