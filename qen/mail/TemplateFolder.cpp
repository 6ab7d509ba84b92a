/*
 * Connects the spreadsheet printer to a company's templates in two ways: by a folder path, and by
 * three callbacks that load, save and remove templates kept in database tables. Both are set on
 * state reached through MExcelPrinter itself, not through one printer, so the company set last is
 * the one in force. A stored template is one head row in PRINT_TEMPLATE and a row in
 * PRINT_TEMPLATE_CELL for each filled cell and set column width, all under company, report name
 * and template number. The callbacks hold copies of a small object with the connection name and
 * key parts, not the context.
 */
#include "mail/TemplateFolder.h"

#include <QDateTime>
#include <QDir>
#include <QSqlQuery>

#include "Database.h"
#include "Decimal.h"
#include "MExcelPrinter.h"
#include "common/CompanySettings.h"

namespace qen {

const char* const kTemplateFolderSetting = "TemplateFolder";

QString CompanyTemplateFolder(CompanyContext& ctx) {
    // A setting made of blanks counts as not set.
    const QString named = CompanySettingText(ctx, QLatin1String(kTemplateFolderSetting)).trimmed();
    if (!named.isEmpty()) return named;
    const ConnectionSetting& s = ctx.setting();
    return s.engine == Engine::SQLite && !s.folder.isEmpty() ? QDir(s.folder).filePath(QStringLiteral("Templates")) : QString();
}

namespace {

// The templates of one company in the shared database; a sheet is its filled cells and set
// column widths, which is all the printer reads of a template.
class StoredTemplates {
public:
    StoredTemplates(const CompanyContext& ctx) : connection_(ctx.templateName()), compNo_(ctx.record.CompNo), usr_(ctx.record.UserName) {}

    // Without a head row the result is false and *sheet stays as it was; a head row without cells
    // gives an empty sheet and true.
    bool load(const QString& rpt, int no, XlsxSheet* sheet) const {
        QSqlDatabase db = this->db();
        if (Database::scalar(db, Sql(QStringLiteral("SELECT COUNT(*) FROM PRINT_TEMPLATE") + where(), key(rpt, no))).toInt() == 0)
            return false;
        XlsxSheet out;
        out.name = rpt;
        QSqlQuery q = Database::exec(db, Sql(QStringLiteral("SELECT ROW_NO, COL_NO, CELL_TEXT, CELL_NUM FROM PRINT_TEMPLATE_CELL") +
                                                 where() + QStringLiteral(" ORDER BY ROW_NO, COL_NO"),
                                             key(rpt, no)));
        while (q.next()) {
            const int row = q.value(0).toInt(), col = q.value(1).toInt();
            const bool number = !q.value(3).isNull();
            // A negative row is no cell but a column width: ROW_NO -1, COL_NO 2, CELL_NUM 12.5
            // sets column 2 to 12.5.
            if (row < 0) out.columnWidths[col] = Decimal::fromStored(q.value(3)).toDouble();
            else out.setCell(row, col, number ? Decimal::fromStored(q.value(3)).toVariant() : q.value(2));
        }
        *sheet = out;
        return true;
    }

    void save(const QString& rpt, int no, const XlsxSheet& sheet) const {
        QSqlDatabase db = this->db();
        Transaction tx(db);
        // The head row first: a second desk saving the same template waits here for this one.
        Database::exec(db, Sql(QStringLiteral("INSERT INTO PRINT_TEMPLATE (COMPNO, RPT_NAME, TEMPLATE_NO, USR, SYS_DATE) "
                                              "VALUES (?, ?, ?, ?, ?) ON CONFLICT (COMPNO, RPT_NAME, TEMPLATE_NO) DO UPDATE "
                                              "SET USR = excluded.USR, SYS_DATE = excluded.SYS_DATE"),
                               {compNo_, rpt.toUpper(), no, usr_, QDateTime::currentDateTime()}));
        // The stored cells are replaced as a whole, so a cell cleared since the last save doesn't
        // come back on the next load.
        Database::exec(db, Sql(QStringLiteral("DELETE FROM PRINT_TEMPLATE_CELL") + where(), key(rpt, no)));
        const QString insert = QStringLiteral("INSERT INTO PRINT_TEMPLATE_CELL (COMPNO, RPT_NAME, TEMPLATE_NO, ROW_NO, COL_NO, "
                                              "CELL_TEXT, CELL_NUM) VALUES (?, ?, ?, ?, ?, ?, ?)");
        for (auto it = sheet.columnWidths.begin(); it != sheet.columnWidths.end(); ++it)
            Database::exec(db, Sql(insert, {compNo_, rpt.toUpper(), no, -1, it.key(), QVariant(),
                                            Decimal::fromString(QString::number(it.value(), 'f', 4)).toVariant()}));
        for (auto it = sheet.cells.begin(); it != sheet.cells.end(); ++it) {
            const QVariant& v = it.value();
            if (v.isNull()) continue;
            // One of CELL_TEXT and CELL_NUM is filled and the other null, which is how load()
            // tells a number from a text.
            const bool number = IsXlsxNumber(v);
            Database::exec(db, Sql(insert, {compNo_, rpt.toUpper(), no, it.key().first, it.key().second,
                                            number ? QVariant() : QVariant(v.toString()),
                                            number ? Decimal::fromVariant(v).toVariant() : QVariant()}));
        }
        tx.commit();
    }

    void remove(const QString& rpt, int no) const {
        QSqlDatabase db = this->db();
        Transaction tx(db);
        Database::exec(db, Sql(QStringLiteral("DELETE FROM PRINT_TEMPLATE_CELL") + where(), key(rpt, no)));
        Database::exec(db, Sql(QStringLiteral("DELETE FROM PRINT_TEMPLATE") + where(), key(rpt, no)));
        tx.commit();
    }

private:
    // The false keeps Qt from opening the connection here; it must be open already.
    QSqlDatabase db() const { return QSqlDatabase::database(connection_, false); }
    static QString where() { return QStringLiteral(" WHERE COMPNO = ? AND RPT_NAME = ? AND TEMPLATE_NO = ?"); }
    // The values stand in the order of the marks in where(). The upper case must match that of the
    // inserts in save(), or stored rows wouldn't be found again.
    QVariantList key(const QString& rpt, int no) const { return {compNo_, rpt.toUpper(), no}; }

    QString connection_, compNo_, usr_;
};

}  // namespace

void UseCompanyTemplateFolder(CompanyContext& ctx) {
    MExcelPrinter::templateFolder() = CompanyTemplateFolder(ctx);
    const StoredTemplates stored(ctx);
    MExcelPrinter::TemplateStore& s = MExcelPrinter::templateStore();
    s.load = [stored](const QString& rpt, int no, XlsxSheet* sheet) { return stored.load(rpt, no, sheet); };
    s.save = [stored](const QString& rpt, int no, const XlsxSheet& sheet) { stored.save(rpt, no, sheet); };
    s.remove = [stored](const QString& rpt, int no) { stored.remove(rpt, no); };
}

}  // namespace qen
