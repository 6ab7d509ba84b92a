// The spreadsheet printer: templates with head and body markers filled per document, the modes
// that fill only the head or only the body, the result read back as xlsx and drawn as a PDF.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QPrinter>
#include <QTemporaryDir>
#include <xlsxwriter.h>

#include "Decimal.h"
#include "MExcelPrinter.h"
#include "MExcelPrinterView.h"
#include "ZipEntries.h"

using namespace qen;

namespace {

Decimal D(const char* t) { return Decimal::fromString(QString::fromLatin1(t)); }

// A slip template as a spreadsheet program writes it (shared strings), through libxlsxwriter.
void writeSlipTemplate(const QString& path) {
    // Rows and columns count from 0. Row 2 holds the [[...]] markers and is the band repeated per
    // body row; {{...}} markers take head values. The total sits below the band so that the tests
    // can see it move.
    lxw_workbook* wb = workbook_new(path.toUtf8().constData());
    lxw_worksheet* ws = workbook_add_worksheet(wb, nullptr);
    worksheet_write_string(ws, 0, 0, "Slip {{RP_NO}} of {{CUS_NO}}", nullptr);
    worksheet_write_string(ws, 1, 0, "Line", nullptr);
    worksheet_write_string(ws, 1, 1, "Amount", nullptr);
    worksheet_write_string(ws, 2, 0, "[[ITM]]", nullptr);
    worksheet_write_string(ws, 2, 1, "[[AMTN]]", nullptr);
    worksheet_write_string(ws, 3, 0, "Total", nullptr);
    worksheet_write_string(ws, 3, 1, "{{TOTAL}}", nullptr);
    // A width set on purpose, so that the read-back test has a column width to compare.
    worksheet_set_column(ws, 0, 0, 24, nullptr);
    // Closing writes the file and frees the workbook, so neither pointer may be used afterwards. A
    // failed ASSERT leaves only this helper, not the test that called it.
    ASSERT_EQ(workbook_close(wb), LXW_NO_ERROR);
}

// Gives each test a printer with a slip template and handlers that supply two heads and three body
// lines. The handlers read the lists when they are called, so a test may change the lists or the
// printer's settings first and then fill the documents.
class ExcelPrinter : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        // templateFolder() returns a reference to a setting shared by all printers, which is why
        // it is assigned through the call and emptied again in TearDown.
        MExcelPrinter::templateFolder() = dir.path();
        writeSlipTemplate(dir.filePath(QStringLiteral("TSLIP_01.xlsx")));
        p.RptFileName = QStringLiteral("TSLIP");
        // Both tables carry RP_NO. Its value decides which body rows belong to which head, and it
        // also names the resulting sheet.
        p.HUniqueFldName = QStringLiteral("RP_NO");
        p.OnDefHeadFields = [](MMemTable& t) {
            t.addField({QStringLiteral("RP_NO"), FieldType::String, 10});
            t.addField({QStringLiteral("CUS_NO"), FieldType::String, 12});
            t.addField({QStringLiteral("TOTAL"), FieldType::Decimal});
        };
        p.OnDefBodyFields = [](MMemTable& t) {
            t.addField({QStringLiteral("RP_NO"), FieldType::String, 10});
            t.addField({QStringLiteral("ITM"), FieldType::Integer});
            t.addField({QStringLiteral("AMTN"), FieldType::Decimal});
        };
        p.OnSetHeadTable = [this](MMemTable& h) {
            for (const auto& [no, cus, total] : heads) {
                h.append();
                h.setValue(QStringLiteral("RP_NO"), no);
                h.setValue(QStringLiteral("CUS_NO"), cus);
                h.setValue(QStringLiteral("TOTAL"), D(total).toVariant());
                h.post();
            }
        };
        p.OnSetBodyTable = [this](MMemTable&, MMemTable& b) {
            // Counts the calls, so that a test can tell a handler that never ran from one whose
            // rows were dropped.
            ++bodyFills;
            for (const auto& [no, itm, amt] : lines) {
                b.append();
                b.setValue(QStringLiteral("RP_NO"), no);
                b.setValue(QStringLiteral("ITM"), itm);
                b.setValue(QStringLiteral("AMTN"), D(amt).toVariant());
                b.post();
            }
        };
    }
    // The temporary directory goes away with the fixture, so the shared setting must not keep
    // pointing at it.
    void TearDown() override { MExcelPrinter::templateFolder().clear(); }

    QTemporaryDir dir;
    MExcelPrinter p;
    QList<std::tuple<QString, QString, const char*>> heads{{"R001", "C1", "150"}, {"R002", "C2", "7.25"}};
    QList<std::tuple<QString, int, const char*>> lines{{"R001", 1, "100"}, {"R001", 2, "50"}, {"R002", 1, "7.25"}};
    int bodyFills = 0;
};

TEST_F(ExcelPrinter, TwoHeadRowsGiveTwoDocumentsEachWithItsOwnBodyRows) {
    ASSERT_TRUE(p.prepare()) << p.errorText().toStdString();
    ASSERT_EQ(p.documents().size(), 2);
    const XlsxSheet& a = p.documents()[0];
    EXPECT_EQ(a.name, "R001");
    EXPECT_EQ(a.cell(0, 0).toString(), "Slip R001 of C1");
    EXPECT_EQ(a.cell(1, 0).toString(), "Line");
    // The band repeats for both lines; the total row moves below them and keeps its number.
    EXPECT_EQ(Decimal::fromVariant(a.cell(2, 0)), Decimal(1));
    // R001 has two lines, so the band fills rows 2 and 3 and the total moves from template row 3
    // to row 4.
    EXPECT_EQ(Decimal::fromVariant(a.cell(2, 1)), D("100"));
    EXPECT_EQ(Decimal::fromVariant(a.cell(3, 1)), D("50"));
    EXPECT_EQ(a.cell(4, 0).toString(), "Total");
    // A cell that holds nothing but a marker takes the value with its type. Text here would mean
    // that the amount reaches the spreadsheet as a string.
    EXPECT_EQ(a.cell(4, 1).userType(), qMetaTypeId<Decimal>());
    EXPECT_EQ(Decimal::fromVariant(a.cell(4, 1)), D("150"));
    const XlsxSheet& b = p.documents()[1];
    EXPECT_EQ(b.cell(0, 0).toString(), "Slip R002 of C2");
    EXPECT_EQ(Decimal::fromVariant(b.cell(2, 1)), D("7.25"));
    EXPECT_EQ(b.cell(3, 0).toString(), "Total");
    // Title, captions, one line and the total make four rows; a leftover copy of the band or of
    // the first slip's extra line would make it longer.
    EXPECT_EQ(b.rowCount(), 4);
}

TEST_F(ExcelPrinter, WithoutAUniqueFieldAllBodyRowsGoInOneDocument) {
    p.HUniqueFldName.clear();
    ASSERT_TRUE(p.prepare());
    // With no field to match on, the first head alone is used and it receives the lines of both
    // slips: 100, 50 and 7.25 in rows 2 to 4, with the total in row 5.
    ASSERT_EQ(p.documents().size(), 1);
    EXPECT_EQ(p.documents()[0].cell(0, 0).toString(), "Slip R001 of C1");
    EXPECT_EQ(Decimal::fromVariant(p.documents()[0].cell(4, 1)), D("7.25"));
    EXPECT_EQ(p.documents()[0].cell(5, 0).toString(), "Total");
}

TEST_F(ExcelPrinter, LabelModeFillsOnlyTheHeadAndWholePageModeOnlyTheBody) {
    p.Mode = MExcelPrinter::PrintMode::Label;
    ASSERT_TRUE(p.prepare());
    // The body handler is not even called in this mode, and the band row is removed, which moves
    // the total up from row 3 to row 2.
    EXPECT_EQ(bodyFills, 0);
    ASSERT_EQ(p.documents().size(), 2);
    for (const XlsxSheet& doc : p.documents()) {
        EXPECT_TRUE(doc.cell(0, 0).toString().startsWith("Slip R00"));
        EXPECT_EQ(doc.cell(2, 0).toString(), "Total");  // no band row left
        EXPECT_TRUE(doc.cell(1, 1).toString() == "Amount");
    }

    p.Mode = MExcelPrinter::PrintMode::WholePage;
    ASSERT_TRUE(p.prepare());
    // Without heads there is nothing to split by, so all three lines share one page.
    ASSERT_EQ(p.documents().size(), 1);
    const XlsxSheet& page = p.documents()[0];
    // Head markers are replaced by empty text rather than left visible, hence the two spaces
    // between "Slip" and "of".
    EXPECT_EQ(page.cell(0, 0).toString(), "Slip  of ");
    EXPECT_EQ(Decimal::fromVariant(page.cell(2, 1)), D("100"));
    EXPECT_EQ(Decimal::fromVariant(page.cell(4, 1)), D("7.25"));
    EXPECT_EQ(page.cell(5, 1).toString(), "");  // head total left empty
}

TEST_F(ExcelPrinter, FilledDocumentsReadBackAsXlsxAndDrawAsPdfPages) {
    const QString out = dir.filePath(QStringLiteral("slips.xlsx"));
    // No prepare() call comes first: saving fills the documents itself, and the comparisons with
    // p.documents() below depend on that.
    ASSERT_TRUE(p.saveXlsx(out)) << p.errorText().toStdString();
    const test::ZipEntries zip(out);
    ASSERT_TRUE(zip.ok());
    // Each document becomes a sheet of its own, so two slips need a second sheet in the package.
    EXPECT_TRUE(zip.names().contains("xl/worksheets/sheet2.xml"));
    EXPECT_FALSE(zip.read("xl/worksheets/sheet1.xml").contains("{{"));

    QList<XlsxSheet> back;
    QString error;
    ASSERT_TRUE(ReadXlsxSheets(out, &back, &error)) << error.toStdString();
    ASSERT_EQ(back.size(), 2);
    EXPECT_EQ(back[0].name, "R001");
    EXPECT_EQ(back[1].name, "R002");
    EXPECT_EQ(back[0].cell(0, 0).toString(), "Slip R001 of C1");
    // The total must survive the round trip through the file as the same decimal value.
    EXPECT_EQ(Decimal::fromVariant(back[0].cell(4, 1)), D("150"));
    EXPECT_EQ(back[0].cellTexts(), p.documents()[0].cellTexts());
    EXPECT_DOUBLE_EQ(back[0].columnWidths.value(0), p.documents()[0].columnWidths.value(0));

    // One page per slip; a slip longer than a page goes on to the next.
    const QString pdf = dir.filePath(QStringLiteral("slips.pdf"));
    // The return value is the number of pages drawn.
    EXPECT_EQ(ExcelPrintToPdf(p, pdf), 2);
    QFile f(pdf);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.read(5) == "%PDF-");
    // Adds 198 lines to R002, making 199. Printing again has to call the handlers anew, since the
    // documents filled earlier would still give two pages. R001 keeps its single page, so a count
    // above 3 means that R002 alone runs over at least three.
    for (int i = 3; i <= 200; ++i) lines.append({"R002", i, "1"});
    EXPECT_GT(ExcelPrintToPdf(p, pdf), 3);
}

TEST_F(ExcelPrinter, DefaultTemplatesAndTemplateNames) {
    // A layout with no file uses its registered default; another number of it has none.
    MExcelPrinter::registerDefaultTemplate(QStringLiteral("TDEF"), [](int language) {
        // The default is built on request for the printer's language, here with a different title
        // for English. Its markers are filled in the same way as those of a template file.
        XlsxSheet s;
        s.setCell(0, 0, language == 2 ? QStringLiteral("No. {{RP_NO}}") : QStringLiteral("单号 {{RP_NO}}"));
        return s;
    });
    p.RptFileName = QStringLiteral("TDEF");
    p.LanguageID = 2;
    ASSERT_TRUE(p.prepare());
    EXPECT_EQ(p.documents()[0].cell(0, 0).toString(), "No. R001");
    // Neither a file nor a default exists for this number, so prepare() has to fail with a message
    // instead of falling back to the default of the first layout.
    p.TemplateNo = QStringLiteral("2");
    EXPECT_FALSE(p.prepare());
    EXPECT_FALSE(p.errorText().isEmpty());

    // A layout name or number that is not a plain name never becomes a path.
    EXPECT_TRUE(MExcelPrinter::templatePath(QStringLiteral("../TSLIP"), QStringLiteral("1")).isEmpty());
    // The number is checked as strictly as the name, since both become part of the file name.
    EXPECT_TRUE(MExcelPrinter::templatePath(QStringLiteral("TSLIP"), QStringLiteral("1/../2")).isEmpty());
    // The number is padded to two digits, so "1" finds TSLIP_01.xlsx.
    EXPECT_EQ(MExcelPrinter::templatePath(QStringLiteral("TSLIP"), QStringLiteral("1")),
              dir.filePath(QStringLiteral("TSLIP_01.xlsx")));

    // A file that is no xlsx is refused with a message.
    QFile bad(dir.filePath(QStringLiteral("TBAD_01.xlsx")));
    // The file has the right name and extension, so it is found; the failure has to come from
    // reading its content.
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("not a zip");
    bad.close();
    p.RptFileName = QStringLiteral("TBAD");
    p.TemplateNo = QStringLiteral("1");
    EXPECT_FALSE(p.prepare());
    EXPECT_TRUE(p.errorText().contains("xlsx"));
}

TEST(ExcelPrinterSettings, KeptSettingsComeBack) {
    QPrinter& printer = ExcelSessionPrinter();
    // The session printer is shared, so the test first sets known values instead of relying on
    // what an earlier use left behind.
    printer.setCopyCount(1);
    printer.setPageOrientation(QPageLayout::Portrait);
    TPrinterSetBakup keep;
    // The copy must be taken before the changes below, because OpenBak puts back what the last
    // BakUp saw.
    keep.BakUp();
    printer.setCopyCount(3);
    printer.setPageOrientation(QPageLayout::Landscape);
    keep.OpenBak();
    EXPECT_EQ(printer.copyCount(), 1);
    EXPECT_EQ(printer.pageLayout().orientation(), QPageLayout::Portrait);
}

}  // namespace
