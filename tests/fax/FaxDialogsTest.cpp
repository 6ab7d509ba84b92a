// The fax remittance entry's dialogs driven through their widgets: an advice typed in the record
// dialog and saved, a typed number moving to another advice; the question on leaving with a
// change, the currency dialog from the grid, closing with a change pending; the print dialog in
// both modes, its output read back.
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "Calendar.h"
#include "DataSetModel.h"
#include "Edits.h"
#include "FaxFixture.h"
#include "MExcelPrinterView.h"
#include "ReportWindowDriving.h"
#include "common/ui/CellExitGrid.h"
#include "common/ui/InvCURIDForm.h"
#include "fax/FaxPrint.h"
#include "fax/ui/QenAR.h"
#include "fax/ui/QenAR1.h"
#include "fax/ui/QenAR2.h"

using namespace qen;
using namespace qen::test;

namespace {

class FaxDialogsTest : public FaxTest {
protected:
    static void settle() {
        for (int i = 0; i < 5; ++i) QApplication::processEvents();
    }
    // Types into an edit as a clerk and leaves it.
    static void type(QLineEdit* e, const QString& text) {
        e->setFocus();
        e->selectAll();
        QTest::keyClicks(e, text);
        QMetaObject::invokeMethod(e, "editingFinished");
        settle();
    }
    // Runs `drive` on the next modal window that opens, then closes it.
    static void onModal(std::function<void(QWidget*)> drive) {
        QTimer::singleShot(0, [drive] {
            QWidget* m = QApplication::activeModalWidget();
            drive(m);
            if (m && m->isVisible()) m->close();
        });
    }
    static int columnOf(DataSetModel& m, const char* field) { return GridColumnOf(&m, QLatin1String(field)); }
    QString stored(const char* field, const QString& no) {
        return text(Sql(QStringLiteral("SELECT %1 FROM FAX_DATA WHERE FAX_ID = ?").arg(QLatin1String(field)), {no}));
    }
};

}  // namespace

TEST_F(FaxDialogsTest, TheRecordDialogTypesAnAdviceAndATypedNumberMovesToAnother) {
    const QString first = enter("K2", "12.5");
    TQenARForm w(ctx());
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    settle();
    DataSet& t = w.advices().table;
    QTest::mouseClick(w.AddBtn, Qt::LeftButton);
    ASSERT_EQ(t.state(), DataSetState::Insert);
    emit w.MDBGrid1->verticalHeader()->sectionDoubleClicked(t.recNo());
    TQenAR1Form* d = w.recordDialog();
    ASSERT_TRUE(d->isVisible()) << "the indicator's double click shows the record dialog";
    EXPECT_FALSE(d->Chk_ManBtn->isEnabled()) << "no other information while inserting";
    EXPECT_EQ(d->PRt_Knd->count(), 0) << "no kinds stored yet";

    type(d->PFAX_DD, R_ChinaToTWData(ctx(), kFaxDate));
    const QString peeked = d->PFAX_ID->text().trimmed();
    EXPECT_FALSE(peeked.isEmpty()) << "numbered when the date is left";
    type(d->PCus_No, "K3");
    EXPECT_EQ(d->Cus_Lab->text(), "Customer three");
    EXPECT_EQ(d->Cur_Lab->text(), "USD : 30") << "the customer's currency and its rate";
    d->PRt_Knd->lineEdit()->setFocus();
    QTest::keyClicks(d->PRt_Knd->lineEdit(), "Wire");
    QMetaObject::invokeMethod(d->PRt_Knd->lineEdit(), "editingFinished");
    type(d->PAmt, "4");
    EXPECT_EQ(Decimal::fromString(d->PAmtn->text().remove(u',')), D("120"));
    type(d->PPrd_No, "I2");
    EXPECT_EQ(d->PRD_Lab->text(), "Class two");
    d->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(d));
    d->PRem->setFocus();
    QTest::keyClicks(d->PRem, "by fax");
    d->PFAX_DD->setFocus();
    settle();
    QTest::mouseClick(w.SaveBtn, Qt::LeftButton);
    EXPECT_TRUE(prompts_.shown.isEmpty()) << prompts_.shown.join(" / ").toStdString();
    const QString second = t.asString("FAX_ID").trimmed();
    EXPECT_EQ(stored("RT_KND", second), "Wire");
    EXPECT_EQ(stored("REM", second), "by fax");
    EXPECT_EQ(advised(), (QStringList{"K2 2026/3  12.5", "K3 2026/3 I2 120"}));
    EXPECT_EQ(d->PRt_Knd->findText("Wire"), 0) << "a new kind joins the list once saved";
    EXPECT_TRUE(d->Chk_ManBtn->isEnabled());
    EXPECT_EQ(d->Chk_ManBtn->property("picture").toString(), "CHECK") << "approved at once without a flow";

    // A change begun, then the number of the other advice typed over: the change is dropped.
    type(d->PAmtn, "99");
    ASSERT_EQ(t.state(), DataSetState::Edit);
    d->PFAX_ID->setFocus();
    type(d->PFAX_ID, first);
    EXPECT_EQ(t.state(), DataSetState::Browse);
    EXPECT_EQ(t.asString("FAX_ID").trimmed(), first);
    EXPECT_EQ(d->PCus_No->text().trimmed(), "K2");
    EXPECT_TRUE(d->Cur_Lab->text().isEmpty());
    EXPECT_EQ(stored("AMTN", second).toDouble(), 120);
    EXPECT_EQ(w.MDBGrid1->currentIndex().row(), t.recNo()) << "the grid follows the dialog";

    // A number no advice has, typed over a stored advice's: it keeps its own at the save.
    type(d->PFAX_ID, "ZZ999");
    type(d->PAmtn, "12.75");
    QTest::mouseClick(w.SaveBtn, Qt::LeftButton);
    EXPECT_EQ(stored("AMTN", first).toDouble(), 12.75);
    EXPECT_EQ(company().count("FAX_DATA"), 2);

    // A customer that cannot be used (a supplier) offers the lookup and keeps the advice's own.
    type(d->PAmtn, "13");
    PickInLookup("K1");
    type(d->PCus_No, "S1");
    EXPECT_EQ(t.asString("CUS_NO").trimmed(), "K1") << "the customer picked in the lookup";
    QTimer::singleShot(0, [] {
        if (auto* lookup = qobject_cast<QDialog*>(QApplication::activeModalWidget())) lookup->reject();
    });
    type(d->PCus_No, "S1");
    EXPECT_EQ(t.asString("CUS_NO").trimmed(), "K1") << "the lookup cancelled, the customer the advice had comes back";
    prompts_.answers = {mrNo};
    QTest::mouseClick(w.CancelBtn, Qt::LeftButton);
    EXPECT_EQ(t.asString("CUS_NO").trimmed(), "K2");
    w.close();
}

TEST_F(FaxDialogsTest, TheGridHintsItsLookupsTitlesTheNumberInRedAndTheDialogChecksItsCodes) {
    enter("K2", "12.5");
    TQenARForm w(ctx());
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    settle();
    DataSet& t = w.advices().table;
    DataSetModel& m = *w.MDBGrid1->dataModel();
    for (int c = 0; c < m.columnCount(); ++c)
        EXPECT_EQ(m.headerData(c, Qt::Horizontal, Qt::ForegroundRole).value<QColor>(),
                  m.fieldAt(c) == "FAX_ID" ? QColor(Qt::red) : QColor())
            << m.fieldAt(c).toStdString();

    // The item-class and currency cells hint their lookup key in the company's language, the others none.
    const struct {
        int language;
        const char* hint;
    } languages[] = {{0, "F9或鼠标键查询 "}, {1, "F9或滑鼠鍵查詢"}, {2, "F9 or Mouse button query"}};
    const int language = ctx().record.LanguageNo;
    QTest::mouseClick(w.AddBtn, Qt::LeftButton);
    ASSERT_EQ(t.state(), DataSetState::Insert);
    for (const auto& l : languages) {
        ctx().record.LanguageNo = l.language;
        for (const char* field : {"IDX_NO", "CUS_NO", "CUR_ID", "AMT"}) {
            SCOPED_TRACE(std::string(field) + " " + std::to_string(l.language));
            const QString expected = QString(field) == "IDX_NO" || QString(field) == "CUR_ID" ? QString::fromUtf8(l.hint) : QString();
            const QModelIndex cell = m.index(t.recNo(), columnOf(m, field));
            w.MDBGrid1->setCurrentIndex(cell);
            EXPECT_EQ(w.cellHint(), expected);
            w.MDBGrid1->edit(cell);
            settle();
            QWidget* editor = nullptr;
            for (QWidget* e : w.MDBGrid1->viewport()->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
                if (e->isVisible()) editor = e;
            ASSERT_NE(editor, nullptr) << "the cell editor is shown";
            EXPECT_EQ(editor->toolTip(), expected);
        }
    }
    ctx().record.LanguageNo = language;
    t.cancel();
    settle();

    // Leaving the dialog's item class or bank account tells an unknown one at once; a bank account
    // must be in the advice's currency.
    emit w.MDBGrid1->verticalHeader()->sectionDoubleClicked(t.recNo());
    TQenAR1Form* d = w.recordDialog();
    ASSERT_TRUE(d->isVisible());
    const struct {
        const char* customer;
        bool bank;
        const char* typed;
        int message;
    } cases[] = {
        {"K2", true, "B1", 0},  {"K2", true, "B9", 10117},  {"K2", true, "C1", 10117},
        {"K3", true, "B1", 10117}, {"K3", false, "I1", 0}, {"K3", false, "I9", 10113},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.customer) + " " + c.typed);
        if (d->PCus_No->text().trimmed() != c.customer) type(d->PCus_No, c.customer);
        ASSERT_EQ(t.asString("CUS_NO").trimmed(), c.customer);
        prompts_.shown.clear();
        type(c.bank ? d->PBACC_NO : d->PPrd_No, c.typed);
        EXPECT_EQ(prompts_.shown, c.message ? QStringList{w.advices().text(c.message)} : QStringList{});
    }
    EXPECT_EQ(t.asString("CUR_ID").trimmed(), "USD");
    t.cancel();
    w.close();
}

// The window going while an unknown item class is typed in the record dialog and not yet left:
// its editing finishes as the dialog goes, and nothing of the dialog runs then (no check, no
// message).
TEST_F(FaxDialogsTest, NothingOfTheRecordDialogRunsWhileTheWindowGoes) {
    enter("K2", "12.5");
    auto w = std::make_unique<TQenARForm>(ctx());
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    settle();
    emit w->MDBGrid1->verticalHeader()->sectionDoubleClicked(w->advices().table.recNo());
    TQenAR1Form* d = w->recordDialog();
    settle();
    d->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(d));
    d->PPrd_No->setFocus();
    QTest::keyClicks(d->PPrd_No, "I9");

    ASSERT_TRUE(d->PPrd_No->hasFocus());
    prompts_.shown.clear();
    w.reset();
    EXPECT_EQ(prompts_.shown, QStringList{});
}

TEST_F(FaxDialogsTest, LeavingWithAChangeAsksTheCurrencyComesFromTheGridAndClosingSaves) {
    const QString no = enter("K2", "12.5");
    TQenARForm w(ctx());
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    settle();
    DataSet& t = w.advices().table;
    DataSetModel& m = *w.MDBGrid1->dataModel();
    const int amtn = columnOf(m, "AMTN"), cur = columnOf(m, "CUR_ID");
    const auto change = [&](const char* value) {
        w.MDBGrid1->setCurrentIndex(m.index(t.recNo(), amtn));
        ASSERT_TRUE(m.setData(m.index(t.recNo(), amtn), value, Qt::EditRole));
        ASSERT_EQ(t.state(), DataSetState::Edit);
    };

    // Esc: No drops the change, Yes leaves it pending; the question is asked as it stands.
    change("20");
    prompts_.answers = {mrNo};
    QTest::mouseClick(w.CancelBtn, Qt::LeftButton);
    ASSERT_EQ(prompts_.shown.size(), 1);
    EXPECT_EQ(prompts_.shown[0], "数据已被修改，是否存盘?");
    EXPECT_EQ(t.state(), DataSetState::Browse);
    EXPECT_EQ(t.asDecimal("AMTN"), D("12.5"));
    change("20");
    prompts_.answers = {mrYes};
    QTest::mouseClick(w.CancelBtn, Qt::LeftButton);
    EXPECT_EQ(t.state(), DataSetState::Edit);
    EXPECT_EQ(t.asDecimal("AMTN"), D("20"));

    // The focus leaving the grid for another control asks the same.
    auto* other = new QLineEdit(&w);
    other->show();
    w.MDBGrid1->setFocus();
    prompts_.shown.clear();
    prompts_.answers = {mrNo};
    other->setFocus();
    settle();
    ASSERT_EQ(prompts_.shown.size(), 1);
    EXPECT_EQ(t.state(), DataSetState::Browse);
    EXPECT_EQ(t.asDecimal("AMTN"), D("12.5"));

    // F9 in the currency column: the currency dialog; its rate recomputes the local amount.
    w.MDBGrid1->setFocus();
    w.MDBGrid1->setCurrentIndex(m.index(t.recNo(), cur));
    onModal([](QWidget* modal) {
        auto* f = qobject_cast<TInvCURIDForm*>(modal);
        ASSERT_NE(f, nullptr);
        f->CUR_IDEdit->setFocus();
        QTest::keyClicks(f->CUR_IDEdit, "USD");
        QTest::mouseClick(f->F8Btn, Qt::LeftButton);
    });
    QTest::keyClick(&w, Qt::Key_F9);
    EXPECT_EQ(t.asString("CUR_ID").trimmed(), "USD");
    EXPECT_EQ(t.asDecimal("EXC_RTO"), D("30"));
    EXPECT_EQ(t.asDecimal("AMTN"), D("375"));

    // Closing saves the change pending.
    prompts_.shown.clear();
    w.close();
    EXPECT_TRUE(prompts_.shown.isEmpty()) << prompts_.shown.join(" / ").toStdString();
    EXPECT_EQ(stored("CUR_ID", no), "USD");
    EXPECT_EQ(advised(), QStringList{"K2 2026/3  375"});
}

TEST_F(FaxDialogsTest, ThePrintDialogPrintsTheRangeAsLinesOrAsLabels) {
    RegisterFaxTemplates();
    const QString a = enter("K1", "100"), b = enter("K2", "250.5"), c = enter("K3", "30", kFaxDate, "I1");
    struct Printed {
        bool printMode;
        QStringList documents;
    };
    QList<Printed> printed;
    const auto saved = MExcelPrinter::previewService();
    MExcelPrinter::previewService() = [&](MExcelPrinter& p) {
        Printed out{p.PrintModeSetting, {}};
        for (const XlsxSheet& d : p.documents()) {
            QStringList cells;
            for (const QString& v : d.cellTexts()) if (!v.trimmed().isEmpty()) cells << v.trimmed();
            out.documents << cells.join(u' ');
        }
        printed << out;
        return true;
    };
    TQenARForm w(ctx());
    w.show();
    settle();
    QTemporaryDir dir;
    int pages = 0;
    QString pdf;
    onModal([&](QWidget* modal) {
        auto* p = qobject_cast<TQenAR2FORM*>(modal);
        ASSERT_NE(p, nullptr);
        EXPECT_TRUE(p->Start_Fax->text().isEmpty());
        EXPECT_EQ(p->RdoBox->checkedId(), 1) << "whole page by default";
        // Whole page: every advice of the table, a line each, in one document.
        QTest::mouseClick(p->MSpeedButton3, Qt::LeftButton);
        // Labels from the second advice on, picked in the lookup both ends share: one document each.
        QTest::mouseClick(p->RdoBox->button(0), Qt::LeftButton);
        PickInLookup(b);
        PressF9(p->Start_Fax);
        EXPECT_EQ(p->Start_Fax->text(), b);
        QTest::mouseClick(p->MSpeedButton3, Qt::LeftButton);
        // The F7 key previews without touching the print-mode setting.
        type(p->End_Fax, b);
        QTest::keyClick(p, Qt::Key_F7);
        pdf = dir.filePath("advices.pdf");
        pages = ExcelPrintToPdf(p->ExcelPrc(), pdf);
    });
    QTest::mouseClick(w.PrintBtn, Qt::LeftButton);
    MExcelPrinter::previewService() = saved;
    ASSERT_EQ(printed.size(), 3);
    EXPECT_FALSE(printed[0].printMode);
    ASSERT_EQ(printed[0].documents.size(), 1);
    for (const QString& no : {a, b, c}) EXPECT_TRUE(printed[0].documents[0].contains(no)) << no.toStdString();
    EXPECT_TRUE(printed[0].documents[0].contains("250.5"));
    EXPECT_TRUE(printed[1].printMode);
    ASSERT_EQ(printed[1].documents.size(), 2);
    EXPECT_TRUE(printed[1].documents[0].contains(b) && printed[1].documents[0].contains("K2"));
    EXPECT_TRUE(printed[1].documents[1].contains(c) && printed[1].documents[1].contains("I1"));
    EXPECT_TRUE(printed[2].printMode) << "kept from the button";
    EXPECT_EQ(printed[2].documents.size(), 1);
    EXPECT_EQ(pages, 1);
    const QString page = PdfText(pdf);
    EXPECT_TRUE(page.contains(b) && page.contains("K2")) << page.toStdString();
    EXPECT_FALSE(page.contains(c));
    EXPECT_NE(TQenAR2FORM::instance(), nullptr) << "the dialog stays for the next print";
    w.close();
}
