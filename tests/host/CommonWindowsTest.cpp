// The shared dialogs and the format routines on the kit's widgets.
#include <QFile>
#include <QLabel>
#include <QHeaderView>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

#include "common/ui/ChkManForm.h"
#include "Edits.h"
#include "common/Formats.h"
#include "common/ui/FormatWidgets.h"
#include "HostInterface.h"
#include "Language.h"
#include "MHBKey.h"
#include "MPrintWindow.h"
#include "SqlDataSets.h"
#include "TestCompany.h"

using namespace qen;

// Runs the shared bill-information dialog, the format routines and the print window against the
// test company and checks what their widgets, or the PDF they write, show. The company record is
// the main input: a test sets the decimals or the language there just before the call that depends
// on them. The dialog call blocks until the dialog closes, so its clicks are queued on a zero
// timer beforehand. The host hook set for one test refers to that test's locals and is reset
// before it ends.
class CommonWindowsTest : public test::CompanyTest {};

TEST_F(CommonWindowsTest, OtherInformationShowsTheBillAndOpensItsSource) {
    // Ties the prefix SA to the menu SALES, which is how the source number SA0009 is expected to
    // open as SALES:SA0009.
    Database::exec(company().tpl(), Sql("INSERT INTO DATAEX (BIL_ID, MENU_NAME) VALUES (?, ?)", {"SA", "SALES"}));
    company().exec(Sql("CREATE TABLE T_HEAD (BIL_NO VARCHAR(20) NOT NULL, USR VARCHAR(20), CHK_MAN VARCHAR(20), "
                       "CLS_DATE TIMESTAMP, PRT_SW VARCHAR(1), SRC_NO VARCHAR(20), PRIMARY KEY (BIL_NO))"));
    company().exec(Sql("INSERT INTO T_HEAD VALUES (?, ?, ?, ?, ?, ?)",
                       {"RT0001", "AMY", "BOB", QDate(2026, 11, 3), "T", "SA0009"}));
    MSQLTable head(ctx().orvDataName(), "T_HEAD", "BIL_NO");
    head.keyRecordOnly = true;
    // The dialog takes its texts from the record the head stands on, so the test stops here when
    // the bill is not found.
    ASSERT_TRUE(head.findKey({"RT0001"}));
    MHBKey key;
    key.head = &head;
    QStringList opened;
    host().RunDLL1 = [&](const QString& m, const QString& p) { opened << m + ":" + p; };
    {
        // The owner lives in a block of its own so that its end can be seen to take the dialog
        // along.
        QWidget owner;
        // Queued before the call below, because that call returns only after the dialog has
        // closed; the timer fires in the dialog's own event loop.
        QTimer::singleShot(0, [] {
            TChk_ManForm* f = CurrentChkManForm();
            ASSERT_NE(f, nullptr);
            EXPECT_EQ(f->Usr_Lbl->text(), "AMY");
            EXPECT_EQ(f->Chk_ManBtn->text(), "BOB");
            EXPECT_FALSE(f->Bil_No_Lbl->isHidden());
            // The click both opens the source bill and closes the dialog; otherwise the blocking
            // call would not return.
            f->Bil_No_Lbl->click();
        });
        ShowBillOtherInfo(ctx(), &owner, key, "SRC_NO", "");
        EXPECT_EQ(opened, QStringList{"SALES:SA0009"});
        // A QPointer turns null when its object is deleted, so a new dialog that happened to get
        // the same address could not pass for the first one.
        QPointer<TChk_ManForm> first = CurrentChkManForm();
        // With no source field named in the second call there is nothing to open, so the number is
        // hidden and the dialog is left by its exit button.
        QTimer::singleShot(0, [] {
            EXPECT_TRUE(CurrentChkManForm()->Bil_No_Lbl->isHidden());
            CurrentChkManForm()->ExitBtn->click();
        });
        ShowBillOtherInfo(ctx(), &owner, key, "", "");
        EXPECT_EQ(CurrentChkManForm(), first.data()) << "one dialog serves every call";
    }
    EXPECT_EQ(CurrentChkManForm(), nullptr) << "the dialog goes with its owner";
    // The hook holds a reference to the local list and must not outlive it.
    host() = HostInterface();
}

TEST_F(CommonWindowsTest, FormatRoutinesOnTheKitsWidgets) {
    ctx().record.AmtPoint = 2;
    MCurrencyEdit amount;
    amount.setValue(Decimal::fromString("1234.5"));
    // The lower-case name here and the upper-case one below both select the amount decimals: with
    // 2 places 1234.5 shows as 1,234.50.
    SetCurrencyEditFormat(ctx(), &amount, "amt");
    EXPECT_EQ(amount.displayFormat(), ",0.00");
    EXPECT_EQ(amount.text(), "1,234.50");
    MCurrencyEdit zero;
    zero.setValue(Decimal());
    // The decimals are read at the call, so the change reaches this edit while the one formatted
    // above keeps its two places.
    ctx().record.AmtPoint = 0;
    SetCurrencyEditFormat(ctx(), &zero, "AMT");
    EXPECT_EQ(zero.displayFormat(), ",0");
    EXPECT_TRUE(zero.text().isEmpty()) << "zero shows as nothing";
    QLineEdit other;
    other.setText("x");
    // A widget that is not a currency edit is left as it is.
    SetCurrencyEditFormat(ctx(), &other, "AMT");
    EXPECT_EQ(other.text(), "x");

    MDateEdit from(ctx()), to(ctx());
    InitDateRange(ctx(), &from, &to);
    const QDate today = QDate::currentDate();
    EXPECT_EQ(from.date(), QDate(today.year(), today.month(), 1));
    EXPECT_EQ(to.date(), QDate(today.year(), today.month(), today.daysInMonth()));

    MYEARSMONTHSEdit ymFrom(ctx()), ymTo(ctx());
    // Only the end is given. The start becomes January of the same year, so 2025/7 yields 2025/1.
    ymTo.YMToText(2025, 7);
    InitYearMonthRange(&ymFrom, &ymTo);
    EXPECT_EQ(ymFrom.year(), 2025);
    EXPECT_EQ(ymFrom.month(), 1);

    MDBGrid grid;
    CenterGridTitles(&grid);
    EXPECT_EQ(grid.horizontalHeader()->defaultAlignment(), Qt::AlignCenter);
}

TEST_F(CommonWindowsTest, ReportFontsTurnTraditionalOnlyForTraditionalChinese) {
    QWidget report;
    // The label sits one level down, so the conversion has to reach nested children and not just
    // the report's own.
    auto* band = new QWidget(&report);
    auto* label = new QLabel(QStringLiteral("应收账款"), band);
    // The untouched case runs first, because the conversion changes the label in place.
    ctx().record.LanguageNo = 0;
    ConvertReportFonts(ctx(), &report);
    EXPECT_EQ(label->text(), QStringLiteral("应收账款"));
    ctx().record.LanguageNo = 1;
    ConvertReportFonts(ctx(), &report);
    EXPECT_EQ(label->text(), QStringLiteral("應收賬款"));
    EXPECT_EQ(label->font().family(), QStringLiteral("細明體"));
}

// A layout printed for a company in Traditional Chinese: captions converted, and every text, data
// and sums included, in the company's configured font (as the PDF's fonts show).
TEST_F(CommonWindowsTest, PrintedLayoutTakesTheTraditionalChineseFont) {
    // Stored before either print, so the second one also shows that the setting has no effect on a
    // company in language 0.
    company().exec(Sql("INSERT INTO QEN_SETTING (NAME, VALUE) VALUES (?, ?)",
                       {kSettingTraditionalReportFont, "WenQuanYi Micro Hei"}));
    MMemTable lines;
    FieldDef item;
    item.name = "ITEM";
    item.size = 20;
    FieldDef amt;
    amt.name = "AMT";
    amt.type = FieldType::Decimal;
    lines.addField(item);
    lines.addField(amt);
    lines.open();
    lines.append();
    lines.setValue("ITEM", "Deposit 42");
    lines.setValue("AMT", QVariant::fromValue(Decimal::fromString("1234.5")));
    lines.post();
    ReportLayout layout;
    layout.name = "FONT_TEST";
    layout.pageHeader = ReportBand({ReportItem::text("应收账款明细")});
    // The summed column adds a total to the print, so the font check covers it along with the
    // headings and data.
    layout.columns = {ReportColumn::text("科目", "ITEM", 10), ReportColumn::number("金额", "AMT", 10).summed()};

    QTemporaryDir dir;
    // The fonts a PDF names, without their subset prefix.
    auto print = [&](int language, QString* text) {
        // Set before the window is made, so that the whole print runs in one language.
        ctx().record.LanguageNo = language;
        MPrintWindow window(ctx());
        window.setLayout(layout);
        window.data.lines = &lines;
        const QString path = dir.filePath(QStringLiteral("layout%1.pdf").arg(language));
        EXPECT_TRUE(window.renderToPdf(path)) << window.errorText().toStdString();
        *text = window.pageText(0);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        QSet<QString> fonts;
        // A name such as ABCDEF+WenQuanYi is captured as WenQuanYi; the six capitals and the plus
        // sign mark an embedded subset.
        static const QRegularExpression base(QStringLiteral("/BaseFont\\s*/(?:[A-Z]{6}\\+)?([^\\s/>]+)"));
        // Latin-1 turns each byte into one character, so the binary parts of the PDF cannot upset
        // the search.
        for (auto m = base.globalMatch(QString::fromLatin1(f.readAll())); m.hasNext();) fonts << m.next().captured(1);
        return fonts;
    };
    QString text;
    const QSet<QString> traditional = print(1, &text);
    EXPECT_TRUE(text.contains("應收賬款明細")) << text.toStdString();
    // An empty set would let the loop below pass without checking anything.
    ASSERT_FALSE(traditional.isEmpty());
    for (const QString& f : traditional) EXPECT_TRUE(f.startsWith("WenQuanYi")) << f.toStdString();

    const QSet<QString> simplified = print(0, &text);
    EXPECT_TRUE(text.contains("应收账款明细"));
    // For an empty set all_of is true, so this also fails when the PDF names no font at all.
    EXPECT_FALSE(std::all_of(simplified.begin(), simplified.end(), [](const QString& f) { return f.startsWith("WenQuanYi"); }))
        << "the Latin texts keep the default font";
}
