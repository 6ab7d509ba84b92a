// The payment request: ageing by months across year ends, the opening row, receipts summed per
// receipt, running balances, customers owing nothing left out with their rows, the totals
// against the open items, the PDF read back, and the window mailing each customer its request.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "Database.h"
#include "Decimal.h"
#include "Edits.h"
#include "Language.h"
#include "MExcelPrinterView.h"
#include "Prompt.h"
#include "ReportWindowDriving.h"
#include "SmtpSink.h"
#include "RequestFixture.h"
#include "TestCompany.h"
#include "mail/ArpRequests.h"
#include "mail/PaymentRequest.h"
#include "mail/ui/QenAL.h"
#include "mail/ui/Qenalbm.h"
#include "mail/ui/RequestWindows.h"

using namespace qen;
using namespace qen::test;

namespace {

TEST(RequestAgeing, CountsMonthsAcrossYearEnds) {
    const QDate standard(2026, 1, 15);
    const struct {
        QDate item;
        int bucket;
    } cases[] = {
        {{2026, 1, 31}, 0},  {{2026, 2, 1}, -1}, {{2027, 1, 1}, -1}, {{2025, 12, 31}, 1}, {{2025, 11, 1}, 2},
        {{2025, 8, 20}, 5},  {{2025, 7, 1}, 6},  {{2024, 1, 1}, 6},
    };
    for (const auto& c : cases) EXPECT_EQ(AgeingBucket(c.item, standard), c.bucket) << c.item.toString(Qt::ISODate).toStdString();
    EXPECT_EQ(AgeingBucket({2026, 6, 1}, {2026, 3, 1}), -1);
}

class PaymentRequestTest : public RequestTest {
protected:
    void SetUp() override {
        RequestTest::SetUp();
        // K1: an opening item (before March) partly received before and in March, two March sales
        // both settled by receipt R9, one of them also by a batch write-off after the period.
        item("1", "A01", "K1", "SA", "S01", day(2026, 1, 20), "100");
        item("2", "A02", "K1", "SA", "S02", day(2026, 3, 5), "200", "10");
        item("2", "A03", "K1", "SA", "S03", day(2026, 3, 8), "50");
        clearing("TC_QEN", "R1", "A01", day(2026, 2, 10), "30");
        clearing("TC_QEN", "R9", "A01", day(2026, 3, 10), "20");
        clearing("TC_QEN", "R9", "A02", day(2026, 3, 10), "150");
        clearing("TC_QEN", "R9", "A03", day(2026, 3, 10), "40");
        clearing("TF_CLS", "C1", "A03", day(2026, 4, 2), "10");
        company().exec(Sql("INSERT INTO TF_PSS (PS_ID, PS_NO, ITM, PRD_NO, PRD_NAME, QTY) VALUES ('SA', 'S02', 1, 'P1', 'Bolt', 4)"));
        // K2: an opening item settled in full before March: nothing owed, no request.
        item("1", "B01", "K2", "SA", "S10", day(2026, 2, 1), "80");
        clearing("TC_QEN", "R2", "B01", day(2026, 2, 20), "80");
        // K3: an item after the period only.
        item("2", "C01", "K3", "SA", "S20", day(2026, 4, 5), "70");
    }
    void fill(QenPaymentRequest& r) {
        r.fromDate = QStringLiteral("2026/03/01"), r.toDate = QStringLiteral("2026/03/31");
        r.standardDate = QStringLiteral("2026/03/31");
        r.PrepareConditions();
        r.attach(printer);
        head.close(), body.close();
        head.clearFields(), body.clearFields();
        r.defineHead(head), r.defineBody(body);
        head.open(), body.open();
        r.fillHead(head);
        r.fillBody(head, body);
    }
    QStringList rows(const QString& customer) {
        QStringList out;
        for (int i = 0; i < body.recordCount(); ++i) {
            body.setRecNo(i);
            if (body.asString(QStringLiteral("CUS_NO")) != customer) continue;
            out << QStringLiteral("%1 %2 %3 amtn=%4 c=%5 bal=%6")
                       .arg(body.asString(QStringLiteral("LINE")), body.asString(QStringLiteral("RBIL_NO")),
                            body.asString(QStringLiteral("PRD_NAME")), money(body.value(QStringLiteral("AMTN"))),
                            money(body.value(QStringLiteral("AMTN_C"))), money(body.value(QStringLiteral("AMTN_BALANCE"))));
        }
        return out;
    }
    MExcelPrinter printer;
    MMemTable head, body;
};

TEST_F(PaymentRequestTest, OpeningRowReceiptsSummedAndBalances) {
    QenPaymentRequest r(ctx());
    r.leaveOutEmpty = false;
    fill(r);
    ASSERT_TRUE(r.filled());
    // K2 owes nothing and has no March item: no head row and no body rows. K3 has nothing up to
    // the end of March.
    ASSERT_EQ(head.recordCount(), 1);
    head.first();
    EXPECT_EQ(head.asString("CUS_NO"), "K1");
    EXPECT_EQ(head.asString("CUS_NAME"), "East Hardware");
    EXPECT_EQ(money(head.value("AMTN_INT_PRE")), "70");  // 100 less the February receipt
    // The opening item (January): 100 - 30 - 20 = 50 two months old; March: 200 - 150 and 50 - 40.
    EXPECT_EQ(money(head.value("AMTN2")), "50");
    EXPECT_EQ(money(head.value("Amtn_Cur")), "60");
    // R9 settles three items: one receipt row with the sum, after the sales by its sort number.
    EXPECT_EQ(rows("K1"), (QStringList{"1  Brought forward amtn= c= bal=70", "2 S02  amtn=200 c= bal=270",
                                      "3 S03  amtn=50 c= bal=320", "4 SR9 Receipt amtn= c=210 bal=110"}));
    for (int i = 0; i < body.recordCount(); ++i) EXPECT_NE(body.rowValue(i, 0).toString(), "K2");
    // The description of a sale is its first line; the tax stays on the item.
    ASSERT_TRUE(body.locate("RBIL_NO", {"S02"}));
    EXPECT_EQ(body.asString("SAL_REM"), "Bolt 4 ");
    EXPECT_EQ(money(body.value("TAX")), "10");
}

// Of every customer the items are read in another order than of a range of them: the same
// requests either way.
TEST_F(PaymentRequestTest, ARangeOfCustomersGivesTheSameRequests) {
    const auto heads = [&] {
        QStringList out;
        for (int i = 0; i < head.recordCount(); ++i) {
            head.setRecNo(i);
            out << head.asString("CUS_NO") + u' ' + money(head.value("AMTN_INT_PRE")) + u' ' + money(head.value("AMTN2")) + u' ' +
                       money(head.value("Amtn_Cur"));
        }
        return out;
    };
    QenPaymentRequest every(ctx());
    every.leaveOutEmpty = false;
    fill(every);
    const QStringList allHeads = heads(), allRows = rows("K1");
    ASSERT_EQ(allRows.size(), 4);
    QenPaymentRequest range(ctx());
    range.leaveOutEmpty = false;
    range.fromCust = QStringLiteral("K1"), range.toCust = QStringLiteral("K9");
    fill(range);
    EXPECT_EQ(heads(), allHeads);
    EXPECT_EQ(rows("K1"), allRows);
}

TEST_F(PaymentRequestTest, ProductsOfASaleAreItsLinesInTheChosenOrder) {
    // A second line of S02, numbered before the first: the item's row takes the first line read;
    // the lines go by product code, or by their line numbers when asked.
    company().exec(Sql("UPDATE TF_PSS SET ITM = 3, AMTN_NET = 120, TAX = 6 WHERE PS_NO = 'S02'"));
    company().exec(Sql("INSERT INTO TF_PSS (PS_ID, PS_NO, ITM, PRD_NO, PRD_NAME, QTY, AMTN_NET, TAX) "
                       "VALUES ('SA', 'S02', 2, 'P2', 'Nut', 2, 80, 4)"));
    const struct {
        bool lineOrder;
        QStringList rows;
    } cases[] = {
        {false, {"1  Brought forward amtn= c= bal=70 arp= itm=", "2 S02 Bolt amtn=126 c= bal=196 arp=A021 itm=",
                 "3 S02 Nut amtn=84 c= bal=280 arp=A02 itm=", "4 S03  amtn=50 c= bal=330 arp=A03 itm=",
                 "5 SR9 Receipt amtn= c=210 bal=120 arp= itm="}},
        {true, {"1  Brought forward amtn= c= bal=70 arp= itm=", "2 S02 Nut amtn=84 c= bal=154 arp=A02 itm=2",
                "3 S02 Bolt amtn=126 c= bal=280 arp=A021 itm=3", "4 S03  amtn=50 c= bal=330 arp=A03 itm=",
                "5 SR9 Receipt amtn= c=210 bal=120 arp= itm="}},
    };
    for (const auto& c : cases) {
        QenPaymentRequest r(ctx());
        r.products = true, r.sourceLineOrder = c.lineOrder;
        fill(r);
        ASSERT_TRUE(r.filled());
        QStringList shown = rows("K1");
        for (int i = 0, k = 0; i < body.recordCount(); ++i)
            if (body.rowValue(i, 0).toString() == u"K1")
                shown[k++] += QStringLiteral(" arp=%1 itm=%2").arg(body.rowValue(i, body.fieldIndex("ARP_NO")).toString(),
                                                                  body.rowValue(i, body.fieldIndex("ITM")).toString());
        EXPECT_EQ(shown, c.rows) << c.lineOrder;
    }
}

TEST_F(PaymentRequestTest, TotalsMatchTheOpenItemsAndTheBoxesChangeThem) {
    QenPaymentRequest r(ctx());
    fill(r);
    // The period's amounts against the open items of the period summed apart.
    Decimal period(0);
    for (int i = 0; i < body.recordCount(); ++i) period += Decimal::fromStored(body.rowValue(i, body.fieldIndex("AMTN")).isNull() ? QVariant(0) : body.rowValue(i, body.fieldIndex("AMTN")));
    const QVariant bare = Database::scalar(company().orv(), Sql("SELECT SUM(AMTN) FROM MF_ARP WHERE ARP_ID = '1' AND CUS_NO = 'K1' "
                                                                "AND BIL_DD >= ? AND BIL_DD < ?", {day(2026, 3, 1), day(2026, 4, 1)}));
    EXPECT_EQ(period, Decimal::fromStored(bare));
    // Without receipts: the opening balance is the full earlier amount, no receipt rows.
    QenPaymentRequest plain(ctx());
    plain.receipts = false;
    fill(plain);
    head.first();
    EXPECT_EQ(money(head.value("AMTN_INT_PRE")), "100");
    EXPECT_EQ(rows("K1").size(), 3);
    // With the box, a customer with only an opening balance is left out entirely.
    company().exec(Sql("DELETE FROM MF_ARP WHERE CUS_NO = 'K1' AND OPN_ID = '2'"));
    QenPaymentRequest boxed(ctx());
    fill(boxed);
    EXPECT_EQ(head.recordCount(), 0);
    EXPECT_EQ(body.recordCount(), 0);
    QenPaymentRequest unboxed(ctx());
    unboxed.leaveOutEmpty = false;
    fill(unboxed);
    EXPECT_EQ(rows("K1").size(), 2);  // the opening row and the receipt of the opening item
}

TEST_F(PaymentRequestTest, ADateThatCannotBeReadIsRefused) {
    QenPaymentRequest r(ctx());
    r.fromDate = QStringLiteral("2026/13/45"), r.toDate = QStringLiteral("2026/03/31");
    EXPECT_THROW(r.PrepareConditions(), DataSetError);
}

TEST_F(PaymentRequestTest, PdfOfTheRequestsReadsBack) {
    RegisterRequestTemplates();
    QenPaymentRequest r(ctx());
    r.fromDate = QStringLiteral("2026/03/01"), r.toDate = QStringLiteral("2026/03/31");
    r.PrepareConditions();
    r.attach(printer);
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("request.pdf"));
    ASSERT_EQ(ExcelPrintToPdf(printer, pdf), 1);
    const QString text = PdfText(pdf);
    EXPECT_TRUE(text.contains("East Hardware")) << text.toStdString();
    EXPECT_TRUE(text.contains("Brought forward"));
    EXPECT_TRUE(text.contains("SR9") || text.contains("R9"));
}

TEST_F(PaymentRequestTest, WindowBuildsAndMailsEachCustomer) {
    SmtpSink sink;
    ScriptedPrompter prompts;
    auto saved = MExcelPrinter::previewService();
    int previews = 0;
    MExcelPrinter::previewService() = [&](MExcelPrinter&) { return ++previews, true; };
    TQenALForm w(ctx());
    w.show();
    auto type = [](QLineEdit* e, const QString& t) {
        e->setFocus();
        e->selectAll();
        QTest::keyClick(e, Qt::Key_Delete);
        QTest::keyClicks(e, t);
    };
    type(w.B_DD, "2026/03/01");
    type(w.E_DD, "2026/03/31");
    type(w.S_DD, "2026/03/31");
    EXPECT_FALSE(w.built());
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &w, [&] {
        auto* m = w.findChild<Tqenalbmform*>();
        if (!m || !m->isVisible()) return;
        m->SMTP->setText(sink.host());
        m->userid->setText("clerk");
        m->FromADD->setText("ar@north.example");
        m->Subject->setText("March");
        QTest::keyClick(m, Qt::Key_F8);
        m->close();
    });
    poll.start(10);
    QTest::keyClick(&w, Qt::Key_F4);  // not built: builds (a preview) first
    poll.stop();
    EXPECT_EQ(previews, 1);
    EXPECT_TRUE(w.built());
    ASSERT_EQ(sink.mails().size(), 1);
    EXPECT_EQ(sink.mails()[0].to, QStringList{"k1@east.example"});
    const QByteArray& data = sink.mails()[0].data;
    const QString text = QString::fromUtf8(QByteArray::fromBase64(data.mid(data.indexOf("\r\n\r\n") + 4)));
    EXPECT_TRUE(text.startsWith("East Hardware(K1)")) << text.toStdString();
    EXPECT_TRUE(text.contains("SR9") || text.contains(" R9 ")) << text.toStdString();
    // A changed condition asks for a new build; nothing in the range: refused.
    type(w.B_CUST, "K2");
    type(w.E_CUST, "K3");
    EXPECT_FALSE(w.built());
    EXPECT_FALSE(w.mail());
    EXPECT_EQ(prompts.shown.last(), LoadFormResourceStr(ctx(), "COMMON", 19012));
    MExcelPrinter::previewService() = saved;
}

TEST_F(PaymentRequestTest, LeavingARangeEditClearsAnUnknownCode) {
    company().exec(Sql("INSERT INTO SALM (SAL_NO, NAME) VALUES ('S1', 'Lee')"));
    company().exec(Sql("INSERT INTO DEPT (DEP, NAME) VALUES ('D1', 'North')"));
    TQenALForm w(ctx());
    w.show();
    QApplication::setActiveWindow(&w);
    struct Case {
        QLineEdit* edit;
        const char* typed;
        const char* kept;
    };
    const Case cases[] = {{w.B_CUST, "K1", "K1"}, {w.E_CUST, "K9", ""},  {w.B_SAL, "S1", "S1"}, {w.E_SAL, "K1", ""},
                          {w.B_DEP, "D1", "D1"},  {w.E_DEP, "D9", ""},   {w.B_CUST, "", ""}};
    for (const Case& c : cases) {
        c.edit->setFocus();
        c.edit->clear();
        QTest::keyClicks(c.edit, QString::fromLatin1(c.typed));
        w.B_BAT_NO->setFocus();  // leaves the edit
        QApplication::processEvents();
        EXPECT_EQ(c.edit->text(), QString::fromLatin1(c.kept)) << c.edit->objectName().toStdString() << " " << c.typed;
        if (QString::fromLatin1(c.kept).isEmpty() && *c.typed) EXPECT_EQ(QApplication::focusWidget(), c.edit) << c.typed;
    }
}

}  // namespace
