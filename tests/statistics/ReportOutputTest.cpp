// The report frame's output of a result: the chart by measure and label, numbers in their
// field's format in print, spreadsheet and sums, group heads, subtotals and totals, footer
// lines, column-heading groups, the print-sum hook, and the F6 sort that keeps groups together.
#include <QApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <gtest/gtest.h>

#include "FunctionButtonsBar.h"
#include "MPrintWindow.h"
#include "Prompt.h"
#include "ReportFormats.h"
#include "ReportGraph.h"
#include "ReportGraphView.h"
#include "ReportGroups.h"
#include "ReportXlsx.h"
#include "TestCompany.h"
#include "ZipEntries.h"
#include "Edition.h"

using namespace qen;

namespace {

// The cells of the first sheet of an xlsx: text (shared strings resolved) and number format.
struct Sheet {
    // One cell as the test sees it: its stored text and the number-format code its style leads to.
    struct Cell {
        QString text, format;
    };
    QMap<QString, Cell> cells;  // "B5"
    // Looks up by value, so a cell that is not in the sheet gives an empty text and is not added
    // to the map. An expected empty text therefore holds for an absent cell as well as for a blank
    // one.
    QString at(const QString& ref) const { return cells.value(ref).text; }
    QString formatAt(const QString& ref) const { return cells.value(ref).format; }
    // The texts of column A, top to bottom.
    QStringList columnA() const {
        // The row number is kept as an int for sorting, because the map orders its keys as text
        // and would put "A10" before "A2".
        QList<QPair<int, QString>> rows;
        // The number test after the first letter also keeps out columns such as AA: "AA5" leaves
        // "A5", which toInt turns into 0.
        for (auto it = cells.cbegin(); it != cells.cend(); ++it)
            if (it.key().startsWith(u'A') && it.key().mid(1).toInt() > 0) rows << qMakePair(it.key().mid(1).toInt(), it->text);
        std::sort(rows.begin(), rows.end());
        QStringList out;
        for (const auto& r : rows) out << r.second;
        return out;
    }
};

// Reads three parts of the package in the order they depend on each other: the shared strings,
// then the styles, then the sheet, whose cells hold indexes into the first two.
Sheet readSheet(const QString& path) {
    Sheet sheet;
    const test::ZipEntries zip(path);
    EXPECT_TRUE(zip.ok()) << path.toStdString();
    QStringList strings;
    QXmlStreamReader ss(zip.read("xl/sharedStrings.xml"));
    QString current;
    // A shared string may be split into several runs, each with its own t element. The runs are
    // joined between the start and the end of si, so that one si gives one list entry and the
    // indexes stay right.
    while (!ss.atEnd()) {
        ss.readNext();
        if (ss.isStartElement() && ss.name() == u"si") current.clear();
        else if (ss.isStartElement() && ss.name() == u"t") current += ss.readElementText();
        else if (ss.isEndElement() && ss.name() == u"si") strings << current;
    }
    // The low format ids are built into the xlsx format and need no numFmt entry in the styles, so
    // they are seeded here. Ids that the file declares itself are added below.
    QMap<int, QString> numFmts{{0, "General"}, {1, "0"}, {2, "0.00"}, {3, "#,##0"}, {4, "#,##0.00"}};
    QStringList xfs;
    // xf elements also occur under cellStyleXfs. A cell's style number counts those in cellXfs, so
    // the flag keeps the others out of the list.
    bool inXfs = false;
    QXmlStreamReader st(zip.read("xl/styles.xml"));
    while (!st.atEnd()) {
        st.readNext();
        if (st.isStartElement() && st.name() == u"numFmt")
            numFmts.insert(st.attributes().value("numFmtId").toInt(), st.attributes().value("formatCode").toString());
        else if (st.isStartElement() && st.name() == u"cellXfs") inXfs = true;
        else if (st.isEndElement() && st.name() == u"cellXfs") inXfs = false;
        else if (inXfs && st.isStartElement() && st.name() == u"xf")
            xfs << numFmts.value(st.attributes().value("numFmtId").toInt());
    }
    QXmlStreamReader sh(zip.read("xl/worksheets/sheet1.xml"));
    QString ref, type;
    int style = 0;
    while (!sh.atEnd()) {
        sh.readNext();
        if (sh.isStartElement() && sh.name() == u"c") {
            // The reference, type and style are attributes of c, but the value comes later in its
            // child v. They are kept in variables until that element is read.
            ref = sh.attributes().value("r").toString();
            type = sh.attributes().value("t").toString();
            style = sh.attributes().value("s").toInt();
            // The index operator creates the entry here, so a cell with a style and no value is
            // still in the map, with an empty text.
            sheet.cells[ref].format = xfs.value(style);
        } else if (sh.isStartElement() && sh.name() == u"v") {
            const QString v = sh.readElementText();
            // Type "s" means that v is an index into the shared strings. Other values are taken as
            // they are written, so a number is compared in its exact stored spelling, without its
            // display format.
            sheet.cells[ref].text = type == u"s" ? strings.value(v.toInt()) : v;
        }
    }
    return sheet;
}

// Asks the pdfinfo tool, which must be on the path. Without a page count in its output the result
// is -1, which matches no expected count.
int pdfPages(const QString& pdf) {
    QProcess p;
    p.start("pdfinfo", {pdf});
    p.waitForFinished(30000);
    const QRegularExpressionMatch m =
        QRegularExpression(R"(Pages:\s+(\d+))").match(QString::fromUtf8(p.readAllStandardOutput()));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

QString pdfText(const QString& pdf) {
    QProcess p;
    // The layout option keeps the columns of a line side by side, and the final "-" sends the text
    // to standard output instead of a file.
    p.start("pdftotext", {"-layout", pdf, "-"});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Builds the number from its decimal spelling. A double literal could not hold values such as
// 68816.26 or 1.005 exactly, and the rounding tests depend on them.
QVariant dec(const char* s) { return QVariant::fromValue(Decimal::fromString(s)); }

class ReportOutputTest : public test::CompanyTest {
protected:
    void SetUp() override {
        CompanyTest::SetUp();
        // A reference, so the settings below change the record that ctx() hands to the frames and
        // not a copy.
        TCompanyRecord& r = ctx().record;
        // The five decimal settings all differ, so a field formatted with the wrong one shows.
        // With 0 here, 250.4 prints as 250, while a quantity of 1234.5 prints as 1,234.500.
        r.AmtPoint = 0;
        r.QtyPoint = 3;
        r.UpPoint = 4;
        r.ForeignAmtPoint = 2;
        r.TaxPoint = 1;
        r.LanguageNo = 2;
        r.ColumnWidths[4] = 17;  // customer short names
        r.ColumnWidths[33] = 13; // amounts
        // Printing and exporting need the user's print right on the report's program code.
        Database::exec(qen::UsersDatabase(company().ctx()), Sql("INSERT INTO PSWD (COMPNO, USR, COMP_BOSS) VALUES (?, ?, 'T')", {r.CompNo, r.UserName}));
    }
    // ReportField turns the plain definition into one with the company's decimals and column
    // width. Fields added to a table without it do not get these settings.
    FieldDef field(const char* name, FieldType type, const char* label) {
        return ReportField(ctx().record, FieldDef{name, type, 40, label});
    }
    // Two salesmen, three rows: a quantity, a price, an amount, a bill-currency amount and a rate.
    void fillSales(TFunctionButtons& frame) {
        frame.ProgramCode = "UAJ";
        MMemTable& t = frame.mainTable();
        // The order of adding fixes the field indexes that the tests use: 1 is CUS_SNM and 6 is
        // AMTN. It is separate from the column order set at the end.
        for (const FieldDef& f : {field("SAL_NO", FieldType::String, "Salesman"), field("CUS_SNM", FieldType::String, "Customer"),
                                  field("CUR_ID", FieldType::String, "Currency"), field("QTY", FieldType::Decimal, "Qty"),
                                  field("UP", FieldType::Decimal, "Price"), field("EXC_RTO", FieldType::Decimal, "Rate"),
                                  field("AMTN", FieldType::Decimal, "Amount"), field("AMT", FieldType::Decimal, "Foreign"),
                                  field("GROUP", FieldType::String, "Group")})
            t.addField(f);
        // A field with a format of its own keeps it.
        t.addField({"WEIGHT", FieldType::Decimal, 0, "Weight", 8, false, true, ",0.0"});
        t.open();
        // The figures are chosen for their sums: the amounts give 17250.4, shown as 17,250, the
        // quantities 1236.75, and the foreign amounts 547.25 from two rows.
        const struct {
            const char *sal, *cus, *cur, *qty, *up, *rto, *amtn, *amt;
        } rows[] = {{"S1", "Pacific", "USD", "1234.5", "12.34567", "30.5", "10000", "321.5"},
                    {"S1", "Harbour", "", "2", "3", "1", "250.4", nullptr},
                    {"S2", "Summit", "USD", "0.25", "100", "31", "7000", "225.75"}};
        for (const auto& r : rows) {
            t.append();
            t.setValue("SAL_NO", r.sal);
            t.setValue("CUS_SNM", r.cus);
            t.setValue("CUR_ID", r.cur);
            t.setValue("QTY", dec(r.qty));
            t.setValue("UP", dec(r.up));
            t.setValue("EXC_RTO", dec(r.rto));
            t.setValue("AMTN", dec(r.amtn));
            // A null pointer leaves AMT unset for that row, so the sum has to cope with a row that
            // has no value.
            if (r.amt) t.setValue("AMT", dec(r.amt));
            // The group value equals the salesman's number, which ties the row to the head record
            // with the same GROUP.
            t.setValue("GROUP", r.sal);
            // The same number as QTY in a field with another format: 1234.5 appears as 1,234.500
            // in one column and as 1,234.5 in the other.
            t.setValue("WEIGHT", dec(r.qty));
            t.post();
        }
        // These positions become the spreadsheet's column letters: QTY is D, AMTN is G, AMT is H
        // and WEIGHT is I. GROUP is left out and so is not a column, though it still serves for
        // grouping.
        frame.setColumnOrder({"SAL_NO", "CUS_SNM", "CUR_ID", "QTY", "UP", "EXC_RTO", "AMTN", "AMT", "WEIGHT"});
        frame.setHeading(1, "Sales by salesman");
    }
    // Adds one head record for each salesman in fillSales. GROUP is the link to the rows, and of
    // the five text fields only the first is filled.
    void addGroupHeads(TFunctionButtons& frame) {
        MMemTable& h = frame.groupHeadTable();
        h.addField({"GROUP", FieldType::String, 12});
        for (int i = 1; i <= 5; ++i) h.addField({QStringLiteral("TABLEHEAD%1").arg(i), FieldType::String, 60});
        h.open();
        for (const char* s : {"S1", "S2"}) {
            h.append();
            h.setValue("GROUP", s);
            h.setValue("TABLEHEAD1", QStringLiteral("Salesman: %1").arg(s));
            h.post();
        }
        // Names the field by which the rows find their head.
        frame.GroupFieldName = "GROUP";
    }
};

}  // namespace

TEST_F(ReportOutputTest, TheChartDrawsASeriesPerMeasureOverTheLabelsWithAmountAxisLabels) {
    MMemTable graph;
    graph.addField({"MEASURE", FieldType::String, 30, "Figure"});
    graph.addField({"LABEL", FieldType::String, 30, "Customer"});
    graph.addField(field("VALUE", FieldType::Decimal, "Amount"));
    graph.open();
    GraphTableWriter w(graph);
    const struct {
        const char *measure, *label, *value;
    } rows[] = {{"Opening", "Pacific", "12000"}, {"Received", "Pacific", "4000"}, {"Opening", "Harbour", "25000"},
                {"Received", "Harbour", "8000"}, {"Opening", "Summit", "3000"}, {"Received", "Summit", "1000"}};
    for (const auto& r : rows) EXPECT_TRUE(w.add(r.measure, r.label, Decimal::fromString(r.value)));
    EXPECT_FALSE(w.add("Opening", "Pacific", Decimal(1))) << "a second row of one measure and label is dropped";
    EXPECT_EQ(graph.recordCount(), 6);
    // Here the label field holds 30 characters and both labels have 31, differing in the last. The
    // second is refused, so duplicates are judged by the text as stored and not as passed in.
    MMemTable longLabels;
    longLabels.addField({"MEASURE", FieldType::String, 30});
    longLabels.addField({"LABEL", FieldType::String, 30});
    longLabels.addField({"VALUE", FieldType::Decimal});
    longLabels.open();
    GraphTableWriter cut(longLabels);
    EXPECT_TRUE(cut.add("Opening", QString(30, u'x') + "A", Decimal(1)));
    EXPECT_FALSE(cut.add("Opening", QString(30, u'x') + "B", Decimal(2))) << "labels agreeing in their stored 30 characters";

    ReportGraphView view(graph);
    // Two measures over three labels make six bars. The labels keep the order of their first
    // appearance; sorted, Harbour would come first.
    EXPECT_EQ(view.seriesCount(), 2);
    EXPECT_EQ(view.categories(), (QStringList{"Pacific", "Harbour", "Summit"}));
    EXPECT_EQ(view.barCount(), 6);
    const GraphData d = ReadGraph(graph);
    EXPECT_EQ(d.series, (QStringList{"Opening", "Received"}));
    // Values are indexed by series and then by category, so this is Received for Harbour.
    EXPECT_EQ(d.values[1][1]->toString(), "8000");
    const QStringList axis = view.valueAxisLabels();
    ASSERT_FALSE(axis.isEmpty());
    EXPECT_TRUE(axis.contains("25,000")) << axis.join(' ').toStdString();
    // VALUE was defined through field(), so the axis follows the company's zero decimals for
    // amounts.
    for (const QString& a : axis) EXPECT_FALSE(a.contains(u'.')) << "amounts have no decimals here: " << a.toStdString();

    // The ageing's graph: the measure names the bar, the label stays empty.
    MMemTable ageing;
    ageing.addField({"ITEM", FieldType::String, 30});
    ageing.addField({"NULL", FieldType::String, 10});
    ageing.addField({"AMOUNT", FieldType::Decimal, 0, "Total"});
    ageing.open();
    GraphTableWriter a(ageing);
    // With an empty label the roles change: the measures become the categories of a single series.
    // A repeated measure is still refused, as the next check shows.
    for (const char* b : {"Not due", "0-30", "31-60"}) EXPECT_TRUE(a.add(b, {}, Decimal(100)));
    EXPECT_FALSE(a.add("0-30", {}, Decimal(5)));
    ReportGraphView bars(ageing);
    EXPECT_EQ(bars.seriesCount(), 1);
    EXPECT_EQ(bars.categories(), (QStringList{"Not due", "0-30", "31-60"}));
}

TEST_F(ReportOutputTest, NumbersPrintExportAndSumInTheirFieldsFormats) {
    // Collects the messages that are shown, so the text from showSums can be read below.
    ScriptedPrompter prompts;
    TFunctionButtons frame(ctx(), "QENAI");
    fillSales(frame);
    // List 2 holds columns that are summed for the whole report. Columns in list 1 get group
    // subtotals as well.
    frame.setSumColumns(2, {"QTY", "AMTN", "AMT", "WEIGHT"});
    EXPECT_EQ(frame.mainTable().fieldDefs()[1].displayWidth, 17) << "the company's width of short names";
    EXPECT_EQ(frame.mainTable().fieldDefs()[6].displayWidth, 13) << "the company's width of amounts";

    QTemporaryDir dir;
    const QString pdf = dir.filePath("sales.pdf");
    ASSERT_TRUE(FramePrintToPdf(frame, "Sales", pdf));
    const QString text = pdfText(pdf);
    // Cells and sums in their own formats: 12.34567 becomes 12.3457 at four decimals, and the sum
    // 1236.75 appears as 1,236.750 for QTY but as 1,236.8 for WEIGHT.
    for (const char* shown : {"1,234.500", "12.3457", "30.50", "10,000", "321.50", "250", "17,250", "1,236.750", "547.25", "1,234.5", "1,236.8"})
        EXPECT_TRUE(text.contains(shown)) << shown << " in\n" << text.toStdString();
    EXPECT_FALSE(text.contains("10,000.00")) << "amounts take the company's decimals";

    const QString xlsx = dir.filePath("sales.xlsx");
    FunctionButtonsBar bar(frame);
    bar.exportXlsx(xlsx);
    const Sheet sheet = readSheet(xlsx);
    // Heading line, a blank row, captions, then the rows.
    EXPECT_EQ(sheet.at("D3"), "Qty");
    // The cell holds the plain number and the format adds the separator and the trailing zeros, so
    // the value here is not "1,234.500".
    EXPECT_EQ(sheet.at("D4"), "1234.5");
    EXPECT_EQ(sheet.formatAt("D4"), "#,##0.000");
    EXPECT_EQ(sheet.formatAt("E4"), "#,##0.0000");
    EXPECT_EQ(sheet.formatAt("F4"), "#,##0.00") << "rates at the currency's decimals";
    EXPECT_EQ(sheet.formatAt("G4"), "#,##0");
    EXPECT_EQ(sheet.formatAt("H4"), "#,##0.00");
    EXPECT_EQ(sheet.formatAt("I4"), "#,##0.0") << "the field's own format";
    // The heading, the blank row and the captions take rows 1 to 3 and the data rows 4 to 6, which
    // puts the total in row 7.
    EXPECT_EQ(sheet.at("G7"), "17250") << "the total row, at the field's decimals";
    EXPECT_EQ(sheet.formatAt("G7"), "#,##0");

    bar.showSums();
    // Asserted and not just expected, since the lines below read the first message.
    ASSERT_EQ(prompts.shown.size(), 1);
    EXPECT_TRUE(prompts.shown[0].contains("Qty: 1,236.750")) << prompts.shown[0].toStdString();
    EXPECT_TRUE(prompts.shown[0].contains("Amount: 17,250")) << prompts.shown[0].toStdString();
    EXPECT_TRUE(prompts.shown[0].contains("Weight: 1,236.8")) << prompts.shown[0].toStdString();
}

// The spreadsheet holds each number as the report shows it: at its field's decimals, spelled
// exactly (not as the nearest binary double printed to 16 digits), sums included.
TEST_F(ReportOutputTest, ExportedNumbersAreTheValuesAtTheirFieldsDecimals) {
    TFunctionButtons frame(ctx(), "QENAJ");
    frame.ProgramCode = "UAK";
    MMemTable& t = frame.mainTable();
    for (const FieldDef& f : {field("CUS_SNM", FieldType::String, "Customer"), field("AMTN", FieldType::Decimal, "Amount"),
                              field("AMT", FieldType::Decimal, "Foreign"), field("QTY", FieldType::Decimal, "Qty")})
        t.addField(f);
    t.open();
    // The input values, followed by the cell text expected for each. Halves round away from zero:
    // 1.005 gives 1.01, -0.5 gives -1 and -2.0005 gives -2.001, while 0.0004 falls to 0 at three
    // decimals.
    const struct {
        const char *cus, *amtn, *amt, *qty;
        const char *amtnCell, *amtCell, *qtyCell;
    } rows[] = {
        {"Pacific", "68816", "68816.26", "1234567.125", "68816", "68816.26", "1234567.125"},
        {"Harbour", "68898.6", "68898.6", "0.1", "68899", "68898.6", "0.1"},
        {"Summit", "250.4", "1.005", "0.0004", "250", "1.01", "0"},
        {"Delta", "-0.5", "-1234567890.125", "-2.0005", "-1", "-1234567890.13", "-2.001"},
    };
    for (const auto& r : rows) {
        t.append();
        t.setValue("CUS_SNM", r.cus);
        t.setValue("AMTN", dec(r.amtn));
        t.setValue("AMT", dec(r.amt));
        t.setValue("QTY", dec(r.qty));
        t.post();
    }
    frame.setColumnOrder({"CUS_SNM", "AMTN", "AMT", "QTY"});
    // Totals are summed first and rounded afterwards. The amounts add up to 137964.5, which gives
    // 137965; adding the rounded cells would give 137964.
    frame.setSumColumns(2, {"AMTN", "AMT", "QTY"});
    QTemporaryDir dir;
    const QString xlsx = dir.filePath("exact.xlsx");
    ASSERT_TRUE(WriteReportXlsx(ctx().record, frame.mainTable(), FrameOutput(frame), xlsx));
    const Sheet sheet = readSheet(xlsx);
    for (int i = 0; i < 4; ++i) {
        // This frame has no heading, so the captions are in row 1 and the data starts in row 2.
        // Four rows later the total is in row 6.
        const QString row = QString::number(i + 2);
        SCOPED_TRACE(rows[i].cus);
        EXPECT_EQ(sheet.at("B" + row), rows[i].amtnCell);
        EXPECT_EQ(sheet.at("C" + row), rows[i].amtCell);
        EXPECT_EQ(sheet.at("D" + row), rows[i].qtyCell);
    }
    // The sums of the exact values, at the decimals.
    EXPECT_EQ(sheet.at("B6"), "137965");
    EXPECT_EQ(sheet.at("C6"), "-1234430174.26");
    // The exact sum is 1234565.2249. Adding the cells as rounded would end in .224 instead.
    EXPECT_EQ(sheet.at("D6"), "1234565.225");
    EXPECT_EQ(sheet.formatAt("C6"), "#,##0.00");
    EXPECT_EQ(sheet.at("A1"), "Customer") << "the texts are left as they were";
}

TEST_F(ReportOutputTest, GroupHeadsSubtotalsFootersAndColumnGroupsPrintAndExport) {
    TFunctionButtons frame(ctx(), "QENAI");
    fillSales(frame);
    addGroupHeads(frame);
    // The first key column alone becomes the break field, as the check on breakFields shows, so a
    // subtotal follows each salesman and not each customer.
    frame.setKeyColumns({"SAL_NO", "CUS_SNM"});
    frame.setSumColumns(1, {"AMTN"});
    frame.setSumColumns(2, {"AMT"});
    ReportPrintExtras extras;
    extras.footerLines = {"Checked by: ____"};
    extras.footerLines2 = {"Printed for the auditors"};
    // Each group heading covers the fields it lists and is written over the first of them: Trade
    // spans columns D to F and stands in D.
    extras.columnGroups = {{"Local currency", {"AMTN"}}, {"Trade", {"QTY", "UP", "EXC_RTO"}}};
    QStringList sums;
    // The hook receives the formatted sum by reference and may replace it. It records what it was
    // given before changing it, and it holds sums by reference, so that list must outlive the
    // output made from extras.
    extras.printSum = [&sums](const QString& expression, QString& text) {
        sums << expression + '=' + text;
        if (expression == "SUM(AMTN)") text = '[' + text + ']';
    };
    // The same output description feeds the line list, the spreadsheet and the print below, so all
    // three are checked against one set of groups and sums.
    const ReportOutput out = FrameOutput(frame, extras);
    EXPECT_EQ(out.breakFields, QStringList{"SAL_NO"});

    QStringList kinds;
    // The kinds as numbers: 0 is a group head, 1 a row, 2 a subtotal and 3 the total.
    for (const OutputLine& l : OutputLines(ctx().record, frame.mainTable(), out))
        kinds << QString::number(int(l.kind));
    EXPECT_EQ(kinds.join(','), "0,1,1,2,0,1,2,3") << "head, rows, subtotal per salesman, then the total";

    QTemporaryDir dir;
    const QString xlsx = dir.filePath("groups.xlsx");
    ASSERT_TRUE(WriteReportXlsx(ctx().record, frame.mainTable(), out, xlsx));
    const Sheet sheet = readSheet(xlsx);
    // Row 2 is blank and row 3 has the column-group headings, neither with a text in column A. The
    // captions are therefore in row 4, the first head in row 5, the subtotal of S1 in row 8 and
    // the total in row 12.
    EXPECT_EQ(sheet.columnA(), (QStringList{"Sales by salesman", "Salesman", "Salesman: S1", "S1", "S1", "S1", "Salesman: S2",
                                            "S2", "S2", "Total", "Checked by: ____", "Printed for the auditors"}));
    EXPECT_EQ(sheet.at("G3"), "Local currency");
    EXPECT_EQ(sheet.at("D3"), "Trade");
    // 10000 and 250.4, rounded after adding. The brackets from the print-sum hook do not appear
    // here; they belong to the printed text.
    EXPECT_EQ(sheet.at("G8"), "10250") << "subtotal of S1";
    EXPECT_EQ(sheet.formatAt("G8"), "#,##0");
    EXPECT_EQ(sheet.at("B8"), "Subtotal");
    EXPECT_EQ(sheet.at("H12"), "547.25") << "the second list is totalled only";
    EXPECT_EQ(sheet.at("H8"), "");

    MPrintWindow print(ctx());
    // The layout and the data are both set before rendering, and the page texts are read from the
    // window afterwards.
    print.setLayout(OutputReportLayout(frame.mainTable(), out, "Sales"));
    print.data = OutputReportData(ctx().record, frame.mainTable(), out);
    const QString pdf = dir.filePath("groups.pdf");
    ASSERT_TRUE(print.renderToPdf(pdf)) << print.errorText().toStdString();
    EXPECT_EQ(pdfPages(pdf), 1);
    const QString page = print.pageText(0);
    for (const char* shown : {"Salesman: S1", "Salesman: S2", "Local currency", "Trade", "[10,250]", "[7,000]", "[17,250]",
                              "Checked by: ____", "Printed for the auditors"})
        EXPECT_TRUE(page.contains(shown)) << shown << " in\n" << page.toStdString();
    // The hook left this expression alone. The record shows that it is handed text already in the
    // field's format.
    EXPECT_TRUE(sums.contains("SUM(AMT)=547.25")) << sums.join(' ').toStdString();

    // Starts a new page at each group head, so the two salesmen take two pages where one was
    // enough before.
    frame.PageGrouping = true;
    const QString paged = dir.filePath("paged.pdf");
    ASSERT_TRUE(FramePrintToPdf(frame, "Sales", paged));
    EXPECT_EQ(pdfPages(paged), 2) << "a page per group head";
    EXPECT_TRUE(pdfText(paged).contains("Salesman: S2"));

    // A group that runs over pages repeats its head and the headings on each of them.
    frame.PageGrouping = false;
    MMemTable& t = frame.mainTable();
    // Appended after the last row, which is already S2, so they extend that group instead of
    // opening another. Each adds 1 to the amount: 17250.4 becomes 17370.4, printed as 17,370.
    for (int i = 0; i < 120; ++i) {
        t.append();
        t.setValue("SAL_NO", "S2");
        t.setValue("CUS_SNM", QStringLiteral("Customer %1").arg(i));
        t.setValue("AMTN", dec("1"));
        t.setValue("GROUP", "S2");
        t.post();
    }
    const QString longer = dir.filePath("longer.pdf");
    MPrintWindow again(ctx());
    again.setLayout(FrameReportLayout(frame, "Sales"));
    again.data = FrameReportData(frame);
    ASSERT_TRUE(again.renderToPdf(longer)) << again.errorText().toStdString();
    ASSERT_GE(again.pageCount(), 3);
    EXPECT_EQ(pdfPages(longer), again.pageCount());
    // Starts at the second page, since the first one begins with S1. The later pages continue S2
    // and have to show its head again.
    for (int p = 1; p < again.pageCount(); ++p) {
        const QString text = again.pageText(p);
        EXPECT_TRUE(text.contains("Salesman: S2") && text.contains("Amount")) << p << ":\n" << text.toStdString();
    }
    EXPECT_TRUE(again.pageText(again.pageCount() - 1).contains("17,370")) << "the total of all rows";
}

TEST_F(ReportOutputTest, SortingKeepsRowsWithTheirGroupAndTotalRowsInPlace) {
    TFunctionButtons frame(ctx(), "QENAF");
    MMemTable& t = frame.mainTable();
    t.addField({"CUS_UP", FieldType::String, 12});
    t.addField({"BIL_ID", FieldType::String, 2});
    t.addField({"CUR_ID", FieldType::String, 4});
    t.addField(field("AMTN", FieldType::Decimal, "Amount"));
    t.open();
    // Rows that already contain totals. The control character in CUR_ID marks one, and the
    // expected results treat the XJ row in the same way, so C1 ends with two total rows.
    const struct {
        const char *cus, *bil, *cur, *amtn;
    } rows[] = {{"C1", "SA", "", "30"}, {"C1", "SA", "", "10"}, {"C1", "XJ", "", "40"}, {"C1", "", "\x1d", "40"},
                {"C2", "SA", "", "5"},  {"C2", "SA", "", "50"}, {"C2", "", "\x1d", "55"}};
    for (const auto& r : rows) {
        t.append();
        t.setValue("CUS_UP", r.cus);
        t.setValue("BIL_ID", r.bil);
        t.setValue("CUR_ID", QString::fromLatin1(r.cur));
        t.setValue("AMTN", dec(r.amtn));
        t.post();
    }
    // Reads column 3, AMTN, from the table by reference, so each call shows the current row order.
    const auto amounts = [&t] {
        QStringList out;
        for (int r = 0; r < t.recordCount(); ++r) out << Decimal::fromVariant(t.rowValue(r, 3)).toString();
        return out.join(',');
    };
    // The flag selects descending order. Within C1 only 30 and 10 change places; the total rows 40
    // and 40 close the group, and C2 is sorted separately.
    SortKeepingGroups(t, "AMTN", false);
    EXPECT_EQ(amounts(), "10,30,40,40,5,50,55") << "the marked rows stay after their group";
    SortKeepingGroups(t, "AMTN", true);
    EXPECT_EQ(amounts(), "30,10,40,40,50,5,55");
    // 30, 10, 5 and 50. The total rows 40, 40 and 55 are left out.
    EXPECT_EQ(ResultSums(t, {"AMTN"}).value("AMTN").toString(), "95") << "marked rows are not summed again";
    EXPECT_EQ(ReportCellText(ctx().record, t, 3, 2), "") << "the total mark shows as an empty currency";
    // A report whose own totals carry no mark says which rows they are.
    const TotalRowTest noBill = [](const DataSet& d, int r) { return d.rowValue(r, 1).toString() != "SA"; };
    // Puts an ordinary currency into one record. The noBill test reads BIL_ID alone, so XJ and the
    // blank still count as totals whatever the currency says.
    t.setRecNo(3);
    t.edit();
    t.setValue("CUR_ID", "USD");
    t.post();
    // No break fields are passed; the groups are found through the total rows that noBill
    // recognises.
    SortKeepingGroups(t, "AMTN", false, {}, noBill);
    EXPECT_EQ(amounts(), "10,30,40,40,5,50,55");
    EXPECT_EQ(ResultSums(t, {"AMTN"}, noBill).value("AMTN").toString(), "95");

    // Without marked rows the group's key leads, so that the subtotals stay with their rows.
    TFunctionButtons plain(ctx(), "QENAI");
    fillSales(plain);
    plain.setKeyColumns({"SAL_NO"});
    plain.setSumColumns(1, {"AMTN"});
    // Descending by amount alone would give Pacific, Summit, Harbour (10000, 7000, 250.4) and
    // split S1. With the break field in front, S1 stays together and comes before S2.
    SortKeepingGroups(plain.mainTable(), "AMTN", true, FrameOutput(plain).breakFields);
    QStringList order;
    for (int r = 0; r < plain.mainTable().recordCount(); ++r) order << plain.mainTable().rowValue(r, 1).toString();
    EXPECT_EQ(order, (QStringList{"Pacific", "Harbour", "Summit"}));
    // The direction applies to the amount within a group. Both ways the salesmen stay in the order
    // S1, S2, so Summit is last although its 7000 is less than Pacific's 10000.
    SortKeepingGroups(plain.mainTable(), "AMTN", false, FrameOutput(plain).breakFields);
    order.clear();
    for (int r = 0; r < plain.mainTable().recordCount(); ++r) order << plain.mainTable().rowValue(r, 1).toString();
    EXPECT_EQ(order, (QStringList{"Harbour", "Pacific", "Summit"}));
}
