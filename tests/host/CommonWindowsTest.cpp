// The shared dialogs and the format routines on the kit's widgets.
#include <QLabel>
#include <QHeaderView>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

#include "common/ui/ChkManForm.h"
#include "Edits.h"
#include "common/ui/FormatWidgets.h"
#include "HostInterface.h"
#include "Language.h"
#include "MHBKey.h"
#include "SqlDataSets.h"
#include "TestCompany.h"

using namespace qen;

class CommonWindowsTest : public test::CompanyTest {};

TEST_F(CommonWindowsTest, OtherInformationShowsTheBillAndOpensItsSource) {
    Database::exec(company().tpl(), Sql("INSERT INTO DATAEX (BIL_ID, MENU_NAME) VALUES (?, ?)", {"SA", "SALES"}));
    company().exec(Sql("CREATE TABLE T_HEAD (BIL_NO VARCHAR(20) NOT NULL, USR VARCHAR(20), CHK_MAN VARCHAR(20), "
                       "CLS_DATE TIMESTAMP, PRT_SW VARCHAR(1), SRC_NO VARCHAR(20), PRIMARY KEY (BIL_NO))"));
    company().exec(Sql("INSERT INTO T_HEAD VALUES (?, ?, ?, ?, ?, ?)",
                       {"RT0001", "AMY", "BOB", QDate(2026, 11, 3), "T", "SA0009"}));
    MSQLTable head(ctx().orvDataName(), "T_HEAD", "BIL_NO");
    head.keyRecordOnly = true;
    ASSERT_TRUE(head.findKey({"RT0001"}));
    MHBKey key;
    key.head = &head;
    QStringList opened;
    host().RunDLL1 = [&](const QString& m, const QString& p) { opened << m + ":" + p; };
    {
        QWidget owner;
        QTimer::singleShot(0, [] {
            TChk_ManForm* f = CurrentChkManForm();
            ASSERT_NE(f, nullptr);
            EXPECT_EQ(f->Usr_Lbl->text(), "AMY");
            EXPECT_EQ(f->Chk_ManBtn->text(), "BOB");
            EXPECT_FALSE(f->Bil_No_Lbl->isHidden());
            f->Bil_No_Lbl->click();
        });
        ShowBillOtherInfo(ctx(), &owner, key, "SRC_NO", "");
        EXPECT_EQ(opened, QStringList{"SALES:SA0009"});
        QPointer<TChk_ManForm> first = CurrentChkManForm();
        QTimer::singleShot(0, [] {
            EXPECT_TRUE(CurrentChkManForm()->Bil_No_Lbl->isHidden());
            CurrentChkManForm()->ExitBtn->click();
        });
        ShowBillOtherInfo(ctx(), &owner, key, "", "");
        EXPECT_EQ(CurrentChkManForm(), first.data()) << "one dialog serves every call";
    }
    EXPECT_EQ(CurrentChkManForm(), nullptr) << "the dialog goes with its owner";
    host() = HostInterface();
}

TEST_F(CommonWindowsTest, FormatRoutinesOnTheKitsWidgets) {
    ctx().record.AmtPoint = 2;
    MCurrencyEdit amount;
    amount.setValue(Decimal::fromString("1234.5"));
    SetCurrencyEditFormat(ctx(), &amount, "amt");
    EXPECT_EQ(amount.displayFormat(), ",0.00");
    EXPECT_EQ(amount.text(), "1,234.50");
    MCurrencyEdit zero;
    zero.setValue(Decimal());
    ctx().record.AmtPoint = 0;
    SetCurrencyEditFormat(ctx(), &zero, "AMT");
    EXPECT_EQ(zero.displayFormat(), ",0");
    EXPECT_TRUE(zero.text().isEmpty()) << "zero shows as nothing";
    QLineEdit other;
    other.setText("x");
    SetCurrencyEditFormat(ctx(), &other, "AMT");
    EXPECT_EQ(other.text(), "x");

    MDateEdit from(ctx()), to(ctx());
    InitDateRange(ctx(), &from, &to);
    const QDate today = QDate::currentDate();
    EXPECT_EQ(from.date(), QDate(today.year(), today.month(), 1));
    EXPECT_EQ(to.date(), QDate(today.year(), today.month(), today.daysInMonth()));

    MYEARSMONTHSEdit ymFrom, ymTo;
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
    auto* band = new QWidget(&report);
    auto* label = new QLabel(QStringLiteral("应收账款"), band);
    ctx().record.LanguageNo = 0;
    ConvertReportFonts(ctx(), &report);
    EXPECT_EQ(label->text(), QStringLiteral("应收账款"));
    ctx().record.LanguageNo = 1;
    ConvertReportFonts(ctx(), &report);
    EXPECT_EQ(label->text(), QStringLiteral("應收賬款"));
    EXPECT_EQ(label->font().family(), QStringLiteral("細明體"));
}
