// The window kit's progress window, per-user window options and banded print layouts.
#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include "DataSet.h"
#include "Language.h"
#include "MPrintWindow.h"
#include "MProgressForm.h"
#include "MPropertyWindow.h"
#include "Progress.h"
#include "TestCompany.h"

using namespace qen;

namespace {

class KitWindowsTest : public test::CompanyTest {};

// Records what a pass reports and can play a user who cancels. With cancelAt at 300 it counts as
// cancelled once the last reported position is 300 or more; the default of -1 means it does not
// cancel.
struct RecordingSink : ProgressSink {
    QList<int> positions;
    QStringList texts;
    int cancelAt = -1;
    void setMaximum(int) override {}
    void setPosition(int p) override { positions << p; }
    void setText(const QString& t) override { texts << t; }
    bool cancelled() const override { return cancelAt >= 0 && !positions.isEmpty() && positions.last() >= cancelAt; }
};

}  // namespace

TEST_F(KitWindowsTest, CancelInTheProgressWindowStopsTheLoopAndANewRunStartsClear) {
    QWidget owner;
    MProgressForm form(ctx(), &owner);
    form.setCaption(QStringLiteral("收款统计"));
    form.show();
    ProgressPass pass(form, 1000);
    int rows = 0;
    // step() reports the row and returns false once the sink is cancelled, so the loop needs no
    // check of its own.
    while (pass.step(QStringLiteral("RT%1").arg(rows))) {
        // The click is queued: only the form's own event processing can deliver it.
        if (++rows == 10) QTimer::singleShot(0, form.cancelButton(), &QPushButton::click);
        // Keeps the loop finite: if the click were not delivered, the test would fail here instead
        // of running past the total.
        ASSERT_LT(rows, 1000) << "the cancel never got through";
    }
    EXPECT_TRUE(form.cancelled());
    // A lower bound, because the click is queued at row 10 and takes effect when the form next
    // processes events, which may be some rows later.
    EXPECT_GE(rows, 10);
    EXPECT_EQ(form.position(), pass.done());
    form.hide();

    form.show();
    EXPECT_FALSE(form.cancelled()) << "showing the window starts a new run";
    form.setCancelVisible(false);
    // With the button visible, rejecting would count as a cancel; once it is hidden, Esc and
    // closing are ignored.
    form.reject();  // Esc or closing
    EXPECT_FALSE(form.cancelled()) << "work without a cancel button cannot be stopped";
    EXPECT_FALSE(nullProgress().cancelled());
}

TEST(ProgressPassTest, ReportsEveryNthRowAndTheLastAndStopsOnCancel) {
    struct Case {
        int total, every, cancelAt;
        QList<int> positions;
        int done;
    };
    // Position 0 is reported at the start, then each multiple of `every`, then the total even when
    // it is no multiple: 5 rows by 2 give 0, 2, 4, 5. In the third case the sink cancels at 300,
    // so both the reports and the count stop there, far from 1000.
    const Case cases[] = {
        {1000, 250, -1, {0, 250, 500, 750, 1000}, 1000},
        {5, 2, -1, {0, 2, 4, 5}, 5},
        {1000, 100, 300, {0, 100, 200, 300}, 300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.total << " every " << c.every);
        RecordingSink sink;
        sink.cancelAt = c.cancelAt;
        ProgressPass pass(sink, c.total, c.every);
        // The comparison ends a complete pass, while a false step() ends a cancelled one.
        while (pass.done() < c.total && pass.step(QStringLiteral("row"))) {
        }
        EXPECT_EQ(sink.positions, c.positions);
        EXPECT_EQ(pass.done(), c.done);
    }
}

namespace {
// Declares the same three options with their defaults. Each new window needs this call before
// reading, since an option that is not stored falls back to the default given here.
void addReceiptOptions(MPropertyWindow& w) {
    w.addBoolOption(QStringLiteral("AddAfterAdd"), QStringLiteral("存檔後新增"), true);
    w.addBoolOption(QStringLiteral("PrintAfterAdd"), QStringLiteral("存檔後列印"), false);
    w.addTextOption(QStringLiteral("SelVohID"), QStringLiteral("預設傳票模板"));
}
}  // namespace

TEST_F(KitWindowsTest, WindowOptionsAreKeptPerCompanyUserAndWindow) {
    {
        // The inner block destroys this window first, so what the readers below see has to come
        // from the table.
        MPropertyWindow w(ctx(), QStringLiteral("QENCC41"));
        addReceiptOptions(w);
        EXPECT_TRUE(w.boolOption("AddAfterAdd")) << "defaults while nothing is stored";
        EXPECT_FALSE(w.boolOption("PrintAfterAdd"));
        w.setBoolOption("PrintAfterAdd", true);
        w.setOption("SelVohID", QStringLiteral("收01"));
        w.setOption("SelVohID", QStringLiteral("收02"));  // stored again: the row is updated
        w.setBoolOption("AddAfterAdd", false);
    }
    // Four writes leave three rows, because the second SelVohID replaces the first.
    EXPECT_EQ(Database::scalar(company().sys(), Sql("SELECT COUNT(*) FROM USR_OPT")).toInt(), 3);

    struct Reader {
        const char *user, *comp, *form;
        bool stored;
    };
    // The first reader has the key that was written; each of the others differs from it in one
    // part: user, company or window.
    for (const Reader& r : {Reader{"ADMIN", "01", "QENCC41", true}, Reader{"BOB", "01", "QENCC41", false},
                            Reader{"ADMIN", "02", "QENCC41", false}, Reader{"ADMIN", "01", "QENCC42", false}}) {
        SCOPED_TRACE(testing::Message() << r.user << " " << r.comp << " " << r.form);
        // The context is changed before the window is created, so the window works under the new
        // user and company.
        ctx().record.UserName = r.user;
        ctx().record.CompNo = r.comp;
        MPropertyWindow w(ctx(), r.form);
        addReceiptOptions(w);
        // The stored values are the opposite of the defaults, so a reader that fell back to
        // defaults, or wrongly found the row, would show at once.
        EXPECT_EQ(w.boolOption("AddAfterAdd"), !r.stored);
        EXPECT_EQ(w.boolOption("PrintAfterAdd"), r.stored);
        EXPECT_EQ(w.option("SelVohID"), r.stored ? QStringLiteral("收02") : QString());
        EXPECT_EQ(w.isStored("PrintAfterAdd"), r.stored);
    }
}

TEST_F(KitWindowsTest, TheOptionsDialogStoresOnlyWhatTheUserConfirms) {
    // Cancel has to come first: it must leave the table without these options, which could not be
    // seen after the confirmed round had stored them.
    for (const bool confirm : {false, true}) {
        SCOPED_TRACE(confirm ? "OK" : "Cancel");
        MPropertyWindow w(ctx(), QStringLiteral("QENEXP"));
        addReceiptOptions(w);
        QStringList loaded;
        bool set = false;
        // Called once per option, in the order they were added, with the editor widget made for
        // it. This lets a window lock a single option before the user sees the dialog.
        w.onPropertyLoaded = [&](const QString& name, QWidget* editor) {
            loaded << name;
            if (name == "AddAfterAdd") editor->setEnabled(false);
        };
        w.onSetProperty = [&] { set = true; };
        QTimer::singleShot(0, [confirm] {
            // execute() blocks in its modal dialog, so the test reaches the dialog from the timer
            // as the active modal window.
            QWidget* dlg = QApplication::activeModalWidget();
            ASSERT_NE(dlg, nullptr);
            // Each editor carries its option's name as object name, which is how it is found here.
            dlg->findChild<QCheckBox*>("PrintAfterAdd")->setChecked(true);
            dlg->findChild<QLineEdit*>("SelVohID")->setText(QStringLiteral("付03"));
            EXPECT_FALSE(dlg->findChild<QCheckBox*>("AddAfterAdd")->isEnabled());
            auto* box = dlg->findChild<QDialogButtonBox*>();
            // The button is chosen by its role and not its caption, so the language of the dialog
            // does not matter.
            for (QAbstractButton* b : box->buttons())
                if (box->buttonRole(b) == (confirm ? QDialogButtonBox::AcceptRole : QDialogButtonBox::RejectRole))
                    b->click();
        });
        EXPECT_EQ(w.execute(), confirm);
        EXPECT_EQ(loaded, (QStringList{"AddAfterAdd", "PrintAfterAdd", "SelVohID"}));
        EXPECT_EQ(set, confirm);

        // A fresh window reads the options again, so the check sees what was stored and not what
        // the first window holds in memory.
        MPropertyWindow again(ctx(), QStringLiteral("QENEXP"));
        addReceiptOptions(again);
        EXPECT_EQ(again.boolOption("PrintAfterAdd"), confirm);
        EXPECT_EQ(again.option("SelVohID"), confirm ? QStringLiteral("付03") : QString());
        // The locked option keeps its default of true in both rounds.
        EXPECT_TRUE(again.boolOption("AddAfterAdd"));
    }
}

namespace {

FieldDef def(const QString& name, FieldType type) {
    FieldDef d;
    d.name = name;
    d.type = type;
    return d;
}

// A receipt head and its lines, as a bill window hands them to its print window.
struct Receipts {
    // One head row per bill and its lines, joined by BIL_NO. The print data points at these two
    // tables, so this object must outlive the window that prints them.
    MMemTable head, lines;
    Receipts() {
        head.addField(def("BIL_NO", FieldType::String));
        head.addField(def("CUS_NAME", FieldType::String));
        head.addField(def("BIL_DD", FieldType::DateTime));
        lines.addField(def("BIL_NO", FieldType::String));
        lines.addField(def("ITM", FieldType::Integer));
        lines.addField(def("NAME", FieldType::String));
        lines.addField(def("QTY", FieldType::Decimal));
        lines.addField(def("AMTN", FieldType::Decimal));
        head.open();
        lines.open();
    }
    // `count` lines: quantity item/2, amount 1234.56 + item.
    void add(const QString& billNo, const QString& customer, int count) {
        head.append();
        head.setValue("BIL_NO", billNo);
        head.setValue("CUS_NAME", customer);
        head.setValue("BIL_DD", QDate(2026, 11, 3));
        head.post();
        for (int i = 1; i <= count; ++i) {
            lines.append();
            lines.setValue("BIL_NO", billNo);
            lines.setValue("ITM", i);
            lines.setValue("NAME", QStringLiteral("貨品-%1").arg(i, 3, 10, QLatin1Char('0')));
            lines.setValue("QTY", QVariant::fromValue(Decimal(i) / Decimal(2)));
            lines.setValue("AMTN", QVariant::fromValue(Decimal::fromString("1234.56") + Decimal(i)));
            lines.post();
        }
    }
    // Hands out pointers to the tables, not copies. linkFields names the field that assigns lines
    // to their head.
    ReportData data() {
        ReportData d;
        d.head = &head;
        d.lines = &lines;
        d.linkFields = "BIL_NO";
        return d;
    }
};

// A layout with a page title, a bill head, four columns and a closing note. Quantity and amount
// are summed, which gives the totals the tests look for.
ReportLayout receiptLayout() {
    ReportLayout l;
    l.name = "QENAA";
    l.pageHeader = ReportBand({ReportItem::text(QStringLiteral("收款單 Receipt")).aligned(Qt::AlignHCenter).bolded(14)});
    l.groupHeader = ReportBand({ReportItem::value(QStringLiteral("單號："), "BIL_NO"),
                                ReportItem::value(QStringLiteral("客戶："), "CUS_NAME"),
                                ReportItem::value(QStringLiteral("日期："), "BIL_DD", "yyyy/MM/dd")},
                               3);
    l.columns = {ReportColumn::text(QStringLiteral("項次"), "ITM", 6),
                 ReportColumn::text(QStringLiteral("品名"), "NAME", 30),
                 ReportColumn::number(QStringLiteral("數量"), "QTY", 12).summed(),
                 ReportColumn::number(QStringLiteral("金額"), "AMTN", 16).summed()};
    l.groupFooter = ReportBand({ReportItem::text(QStringLiteral("備註：已收訖"))});
    return l;
}

// Returns the text of the PDF as an outside tool reads it, or an empty string when the tool is not
// installed. The final "-" sends the text to standard output, and the wait ends after 60 seconds
// at the latest.
QString pdfText(const QString& path) {
    const QString tool = QStandardPaths::findExecutable("pdftotext");
    if (tool.isEmpty()) return {};
    QProcess p;
    p.start(tool, {"-enc", "UTF-8", path, "-"});
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

}  // namespace

TEST_F(KitWindowsTest, A120LineBillPrintsOnSeveralNumberedPagesWithItsSums) {
    // The expected page numbers are English ("Page 1 of 3"), so the language is fixed before the
    // layout is made.
    ctx().record.LanguageNo = 2;
    Receipts r;
    r.add("RT20261103001", QStringLiteral("台北貿易"), 120);
    QTemporaryDir dir;
    const QString pdf = dir.filePath("receipt.pdf");
    MPrintWindow window(ctx());
    window.setLayout(receiptLayout());
    window.data = r.data();
    ASSERT_TRUE(window.renderToPdf(pdf)) << window.errorText().toStdString();

    const int n = window.pageCount();
    ASSERT_GE(n, 3);
    QString all;
    for (int p = 0; p < n; ++p) {
        const QString page = window.pageText(p);
        EXPECT_TRUE(page.contains(QStringLiteral("Page %1 of %2").arg(p + 1).arg(n))) << p;
        EXPECT_TRUE(page.contains(QStringLiteral("客戶：台北貿易"))) << "the bill's head on every page";
        EXPECT_TRUE(page.contains(QStringLiteral("金額"))) << "the headings on every page";
        // 120 times 1234.56 is 148,147.20; the item numbers 1 to 120 add 7,260, which makes
        // 155,407.20. The sum must appear on the last page and on no earlier one.
        EXPECT_EQ(page.contains("155,407.20"), p == n - 1) << "sums once, at the end";
        all += page + '\n';
    }
    // The pattern is anchored to whole lines of the page text, so an item name counts when it
    // stands alone there. A line lost or repeated at a page break would change the count from 120.
    EXPECT_EQ(all.count(QRegularExpression(QStringLiteral("^貨品-\\d{3}$"), QRegularExpression::MultilineOption)), 120)
        << "every line once across the page breaks";
    EXPECT_TRUE(all.contains("1,354.56")) << "the last line's amount";
    // The quantities are half the item numbers, so their sum is 7,260 / 2 = 3,630.
    EXPECT_TRUE(all.contains("3,630.00"));
    EXPECT_TRUE(all.contains("2026/11/03"));

    const QString text = pdfText(pdf);
    // The test is skipped this late so that the checks on the laid out pages have already run.
    if (text.isEmpty()) GTEST_SKIP() << "pdftotext is not installed; the layout's own pages were checked";
    // pdftotext writes a form feed after each page, so counting them gives the number of pages.
    EXPECT_EQ(text.count(u'\f'), n) << "the file's page count";
    // In the second string both %1 markers are replaced by the same number, which gives the label
    // of the last page.
    for (const QString& s : {QStringLiteral("Page 1 of %1").arg(n), QStringLiteral("Page %1 of %1").arg(n),
                             QStringLiteral("155,407.20"), QStringLiteral("3,630.00"), QStringLiteral("收款單"),
                             QStringLiteral("台北貿易"), QStringLiteral("貨品-120")})
        EXPECT_TRUE(text.contains(s)) << s.toStdString();
}

TEST_F(KitWindowsTest, RegisteredLayoutPrintsEachBillOnItsOwnPages) {
    ctx().record.LanguageNo = 2;
    // The layout is registered as a function, which makes a fresh one on demand.
    registerLayout("KITBILL", [] { return receiptLayout(); });
    struct Case {
        bool perBill;
        QStringList numbers;
    };
    for (const Case& c : {Case{true, {"Page 1 of 1", "Page 1 of 1"}}, Case{false, {"Page 1 of 2", "Page 2 of 2"}}}) {
        SCOPED_TRACE(c.perBill ? "numbered per bill" : "numbered through");
        Receipts r;
        r.add("RT001", QStringLiteral("甲"), 3);
        r.add("RT002", QStringLiteral("乙"), 2);
        MPrintWindow window(ctx());
        window.RptFileName = "kitbill";
        window.data = r.data();
        int prepared = 0;
        // The hook runs once per output, before the pages are laid out, and may still replace the
        // layout. The flag is set in both rounds, so neither depends on what the other left
        // behind.
        window.beforePrint = [&](MPrintWindow& w) {
            ++prepared;
            auto l = findLayout("KITBILL");
            l->pageNumbersPerGroup = c.perBill;
            w.setLayout(*l);
        };
        QTemporaryDir dir;
        ASSERT_TRUE(window.renderToPdf(dir.filePath("bills.pdf"))) << window.errorText().toStdString();
        EXPECT_EQ(prepared, 1);
        // Both bills would fit on one page, so two pages show that each bill starts a new one.
        ASSERT_EQ(window.pageCount(), 2);
        // With numbering per bill both pages read 1 of 1; numbered through, they read 1 of 2 and 2
        // of 2.
        for (int p = 0; p < 2; ++p) EXPECT_TRUE(window.pageText(p).contains(c.numbers[p])) << p;
        // 1234.56*3 + 6 and 1234.56*2 + 3
        EXPECT_TRUE(window.pageText(0).contains("3,709.68"));
        EXPECT_FALSE(window.pageText(0).contains("RT002"));
        EXPECT_TRUE(window.pageText(1).contains("2,472.12"));
        EXPECT_EQ(r.head.recNo(), 1) << "the head's current record stays";
    }

    MPrintWindow unknown(ctx());
    unknown.RptFileName = "NOSUCH";
    QTemporaryDir dir;
    // A name without a layout makes the output fail and names the missing layout in the error
    // text.
    EXPECT_FALSE(unknown.renderToPdf(dir.filePath("x.pdf")));
    EXPECT_TRUE(unknown.errorText().contains("NOSUCH"));
    Receipts none;
    MPrintWindow empty(ctx());
    empty.RptFileName = "KITBILL";
    // The layout is known this time, but there is no bill to print. That fails too, and no empty
    // file is left behind.
    empty.data = none.data();
    EXPECT_FALSE(empty.renderToPdf(dir.filePath("y.pdf")));
    EXPECT_FALSE(QFile::exists(dir.filePath("y.pdf")));
}

TEST_F(KitWindowsTest, ClosingThePreviewLaysThePagesOutButPrintsNothing) {
    Receipts r;
    r.add("RT001", QStringLiteral("甲"), 3);
    QWidget owner;
    MPrintWindow window(ctx(), &owner);
    window.setLayout(receiptLayout());
    window.data = r.data();
    int printed = 0;
    window.afterPrint = [&](MPrintWindow&) { ++printed; };
    // preview() blocks while its dialog is open, so the dialog is closed from a timer.
    QTimer::singleShot(0, [] {
        QWidget* dlg = QApplication::activeModalWidget();
        ASSERT_NE(dlg, nullptr);
        dlg->close();
    });
    // Closing without printing returns false and does not call afterPrint, although the page has
    // been laid out.
    EXPECT_FALSE(window.preview());
    EXPECT_EQ(window.pageCount(), 1) << "the preview laid the bill out";
    EXPECT_EQ(printed, 0);
}
