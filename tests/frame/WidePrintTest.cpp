// The print of a result wider than the page: every amount prints whole (the table shrinks to the
// page), while a result that fits prints as it did.
#include <QApplication>
#include <QPdfWriter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "Edits.h"
#include "FunctionButtons.h"
#include "FunctionButtonsBar.h"
#include "ReportLayout.h"
#include "ReportFormats.h"
#include "TestCompany.h"

using namespace qen;

namespace {

// Prints function-button frames to PDF and checks the result in two ways: the text that pdftotext
// reads back from the file, and the cells the renderer reports for its first page. The fixture
// fills a frame with one customer column and a chosen number of amount columns, and its print
// helper renders that frame through a QPdfWriter. The frame has to be filled before the report
// layout is built from it, and printed before the renderer's cells or page text are read. The wide
// test needs the pdftotext program to be installed, since without it the text is empty and no
// amount is found.
QString pdfText(const QString& pdf) {
    QProcess p;
    p.start("pdftotext", {"-layout", pdf, "-"});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

class WidePrintTest : public test::CompanyTest {
protected:
    void SetUp() override {
        CompanyTest::SetUp();
        // The fill method hands this record to ReportField, so the settings have to stand before
        // any field is built.
        TCompanyRecord& r = ctx().record;
        r.AmtPoint = 2;
        r.LanguageNo = 2;
        r.ColumnWidths[33] = 8;  // amounts: narrow, as on screen
    }
    // A customer column and `amounts` amount columns; row r, column c holds (r + 1) * 111,111,111.11 + c.
    void fill(TFunctionButtons& frame, int amounts, int rows) {
        frame.ProgramCode = "UBK";
        MMemTable& t = frame.mainTable();
        t.addField(ReportField(ctx().record, FieldDef{"CUS_SNM", FieldType::String, 40, "Customer"}));
        for (int c = 1; c <= amounts; ++c) {
            const QString name = QStringLiteral("AMTN_S%1").arg(c);
            t.addField(ReportField(ctx().record, FieldDef{name, FieldType::Decimal, 40, QStringLiteral("M%1").arg(c)}));
        }
        t.open();
        for (int r = 0; r < rows; ++r) {
            t.append();
            t.setValue("CUS_SNM", QStringLiteral("Customer %1").arg(r));
            for (int c = 1; c <= amounts; ++c)
                t.setValue(QStringLiteral("AMTN_S%1").arg(c), QVariant::fromValue(amount(r, c)));
            t.post();
        }
        QStringList all;
        // The customer column stays out of this list because it serves twice: as the columns to
        // sum and, after the customer, as the print order.
        for (int c = 1; c <= amounts; ++c) all << QStringLiteral("AMTN_S%1").arg(c);
        frame.setSumColumns(2, all);
        frame.setColumnOrder(QStringList{"CUS_SNM"} + all);
    }
    // The frame's print written to `pdf` at 300 dpi, as the print window writes it; the printable width.
    double print(TFunctionButtons& frame, const QString& pdf, ReportRenderer& renderer) {
        QPdfWriter writer(pdf);
        writer.setResolution(300);
        // The page layout goes in before rendering and before the width is read, since the writer
        // derives its printable width from it.
        writer.setPageLayout(renderer.layout().pageLayout());
        renderer.render(FrameReportData(frame), writer);
        // In dots at 300 per inch. The writer is local, so it is gone and its file closed before a
        // test reads the PDF.
        return writer.width();
    }
    // Makes every amount different: row 1, column 3 gives 222,222,222.22 + 3 = 222,222,225.22. A
    // match in the printed text can then only come from its own cell.
    static Decimal amount(int r, int c) {
        return Decimal::fromString("111111111.11") * Decimal(r + 1) + Decimal(c);
    }
};

TEST_F(WidePrintTest, EveryAmountOfAWideResultPrintsWholeOnThePage) {
    TFunctionButtons frame(ctx(), "QENBK");
    const int amounts = 22, rows = 3;
    fill(frame, amounts, rows);
    QTemporaryDir dir;
    const QString pdf = dir.filePath("wide.pdf");
    ReportRenderer renderer(FrameReportLayout(frame, "Yearly"), 2);
    const double width = print(frame, pdf, renderer);
    const QString text = pdfText(pdf);
    // Amounts are compared as whole words, so a number cut short or broken over two lines is not
    // found.
    const QStringList words = text.split(QRegularExpression("\\s+"), Qt::SkipEmptyParts);
    for (int c = 1; c <= amounts; ++c) {
        Decimal sum;
        for (int r = 0; r < rows; ++r) {
            const QString shown = FormatWithDisplayFormat(amount(r, c), ",0.00");
            EXPECT_TRUE(words.contains(shown)) << shown.toStdString() << " in\n" << text.toStdString();
            sum += amount(r, c);
        }
        // Over three rows column 1 sums to 666,666,666.66 + 3 = 666,666,669.66, a value no single
        // row holds, so a match proves the total itself was printed.
        const QString total = FormatWithDisplayFormat(sum, ",0.00");
        EXPECT_TRUE(words.contains(total)) << "total " << total.toStdString() << " in\n" << text.toStdString();
    }
    for (const QString& w : words)
        EXPECT_FALSE(w.contains(QRegularExpression("\\d.*\u2026|\u2026.*\\d"))) << "an elided amount: " << w.toStdString();
    // The table stays inside the printable width.
    double right = 0;
    for (const ReportCell& c : renderer.cells(0)) right = std::max(right, c.rect.right());
    // Half a dot of slack takes up rounding in the scaled column positions.
    EXPECT_LE(right, width + 0.5);
}

TEST_F(WidePrintTest, AResultThatFitsPrintsAtTheLayoutsSize) {
    TFunctionButtons frame(ctx(), "QENBK");
    fill(frame, 3, 2);
    QTemporaryDir dir;
    ReportRenderer renderer(FrameReportLayout(frame, "Yearly"), 2);
    print(frame, dir.filePath("narrow.pdf"), renderer);
    // Any other size would mean that a table of three amounts was shrunk although it fits.
    for (const ReportCell& c : renderer.cells(0))
        EXPECT_TRUE(c.pointSize == 0 || c.pointSize == 12) << c.text.toStdString() << " at " << c.pointSize;
    // Row 1, column 1: 2 * 111,111,111.11 + 1.
    EXPECT_TRUE(renderer.pageText(0).contains("222,222,223.22"));
}

}  // namespace
