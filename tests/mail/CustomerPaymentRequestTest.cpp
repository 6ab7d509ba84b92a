// The customer payment request: the brought-forward row with the opening items' clearings after
// the end still counted, period items net of the period's receipts, tax rows numbered with "T",
// customers owing nothing without head or rows, the detail mode's bill lines and balances, the
// totals against the open items, the PDF read back and the window mailing.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "Edits.h"
#include "Language.h"
#include "Prompt.h"
#include "ReportWindowDriving.h"
#include "RequestFixture.h"
#include "SmtpSink.h"
#include "mail/CustomerPaymentRequest.h"
#include "mail/ui/Qenala.h"
#include "mail/ui/Qenalbm.h"
#include "mail/ui/RequestLayouts.h"
#include "MPrintWindow.h"

using namespace qen;
using namespace qen::test;

namespace {

class CustomerRequestTest : public RequestTest {
protected:
    void SetUp() override {
        RequestTest::SetUp();
        // K1: an opening item cleared in February and after the end (both count), an earlier
        // item cleared in February and after the end (only February counts), a March sale of
        // two lines with tax, received in part in March and in part before the period.
        item("1", "O1", "K1", "OP", "O-1", day(2026, 1, 10), "100");
        clearing("TC_QEN", "R1", "O1", day(2026, 2, 5), "30");
        clearing("TF_CLS", "C1", "O1", day(2026, 4, 10), "20");
        item("2", "E1", "K1", "ER", "X-1", day(2026, 2, 10), "50");
        clearing("TF_QEN2", "P1", "E1", day(2026, 2, 20), "10");
        clearing("TC_QEN", "R5", "E1", day(2026, 4, 5), "5");
        item("2", "S1", "K1", "SA", "S-1", day(2026, 3, 5), "113", "13");
        clearing("TC_QEN", "R2", "S1", day(2026, 3, 10), "40");
        clearing("TC_QEN", "R0", "S1", day(2026, 2, 28), "7");
        company().exec(Sql("INSERT INTO TF_PSS (PS_ID, PS_NO, ITM, PRD_NO, PRD_NAME, QTY, UP, AMTN_NET) VALUES "
                           "('SA', 'S-1', 1, 'P1', 'Bolt', 4, 10, 40), ('SA', 'S-1', 2, 'P2', 'Nut', 6, 10, 60)"));
        // K2: an opening item settled in full: nothing owed and nothing in March.
        item("1", "O2", "K2", "OP", "O-2", day(2026, 1, 12), "80");
        clearing("TC_QEN", "R3", "O2", day(2026, 2, 1), "80");
    }
    void build(QenCustomerPaymentRequest& r) {
        r.fromDate = QStringLiteral("2026/03/01"), r.toDate = QStringLiteral("2026/03/31");
        r.PrepareConditions();
        ASSERT_TRUE(r.Build(head, body));
    }
    QStringList rows(std::initializer_list<const char*> fields) {
        QStringList out;
        for (int i = 0; i < body.recordCount(); ++i) {
            QStringList cells;
            for (const char* f : fields) {
                const int k = body.fieldIndex(QString::fromLatin1(f));
                cells << (body.fieldDefs().at(k).type == FieldType::Decimal ? money(body.rowValue(i, k)) : body.rowValue(i, k).toString());
            }
            out << cells.join(u'|');
        }
        return out;
    }
    MMemTable head, body;
};

TEST_F(CustomerRequestTest, SummaryRowsTaxRowAndNothingOwed) {
    QenCustomerPaymentRequest r(ctx());
    build(r);
    // K2 owes nothing and has no March item: no head and no body rows.
    ASSERT_EQ(head.recordCount(), 1);
    EXPECT_EQ(head.rowValue(0, 0).toString(), "K1");
    // Brought forward 150 - (30 + 20 + 10); the sale net of March's 40; its tax on a "T" row.
    EXPECT_EQ(rows({"LINE", "RBIL_NO", "SAL_REM", "AMTN", "REM"}),
              (QStringList{"1||**Brought forward**|90|Collected60", "2|S-1|Bolt 4 |60|Collected40", "3|S-1T|(Tax)|13|"}));
    // The request's total is what the items up to the end less their counted clearings leave.
    Decimal total(0);
    for (int i = 0; i < body.recordCount(); ++i) total += Decimal::fromStored(body.rowValue(i, body.fieldIndex("AMTN")));
    const Decimal items = Decimal::fromStored(Database::scalar(company().orv(), Sql("SELECT SUM(AMTN) FROM MF_ARP WHERE CUS_NO = 'K1'")));
    const Decimal cleared = Decimal::fromStored(Database::scalar(
        company().orv(), Sql("SELECT SUM(AMTN_CLS) FROM (SELECT ARP_NO, RP_DD, AMTN_CLS FROM TC_QEN UNION ALL SELECT ARP_NO, RP_DD, "
                             "AMTN_CLS FROM TF_QEN2 UNION ALL SELECT ARP_NO, CLS_DD, AMTN_CLS FROM TF_CLS) C WHERE C.ARP_NO = 'O1' "
                             "OR (C.ARP_NO = 'E1' AND C.RP_DD < ?) OR (C.ARP_NO = 'S1' AND C.RP_DD >= ? AND C.RP_DD < ?)",
                             {day(2026, 4, 1), day(2026, 3, 1), day(2026, 4, 1)})));
    EXPECT_EQ(total, items - cleared);
    // Of every customer the clearings are summed otherwise than of a range: the same request.
    const QStringList every = rows({"CUS_NO", "LINE", "RBIL_NO", "AMTN", "REM"});
    QenCustomerPaymentRequest range(ctx());
    range.fromCust = QStringLiteral("K1"), range.toCust = QStringLiteral("K9");
    build(range);
    EXPECT_EQ(rows({"CUS_NO", "LINE", "RBIL_NO", "AMTN", "REM"}), every);
}

TEST_F(CustomerRequestTest, DetailModeListsTheBillLinesWithTheBalanceOnTheLast) {
    QenCustomerPaymentRequest r(ctx());
    r.details = true;
    build(r);
    EXPECT_EQ(r.mailCode(), "QENALA1");
    EXPECT_EQ(rows({"LINE", "BIL_NO", "PRD_NAME", "QTY", "AMTN", "AMTN_RCV", "AMTN_BALANCE", "TAX_FLAG"}),
              (QStringList{"1||**Brought forward**||150|60|90|", "2|S-1|Bolt|4|40|40||", "3||Nut|6|60|||",
                           "4||(Tax)||13||73|T"}));
}

TEST_F(CustomerRequestTest, FurtherPagesRepeatThePeriodAndTheHeadings) {
    // K3: more March items than one page holds.
    for (int i = 1; i <= 30; ++i)
        item("2", qPrintable(QStringLiteral("Q%1").arg(i, 2, 10, QLatin1Char('0'))), "K3", "OP",
             qPrintable(QStringLiteral("Q-%1").arg(i, 2, 10, QLatin1Char('0'))), day(2026, 3, 2), "10");
    QTemporaryDir dir;
    const QString period = LoadFormResourceStr(ctx(), "QENAL", 12001) + "2026/03/01 ~ 2026/03/31";
    const QString heading = LoadFormResourceStr(ctx(), "QENAL", 12006), title = LoadFormResourceStr(ctx(), "QENAL", 12012);
    for (const bool details : {false, true}) {
        QenCustomerPaymentRequest r(ctx());
        r.details = details;
        build(r);
        MPrintWindow p(ctx());
        p.setLayout(CustomerRequestLayout(ctx(), details));
        p.data = CustomerRequestData(ctx(), head, body, details);
        const QString pdf = dir.filePath(QStringLiteral("r%1.pdf").arg(details));
        ASSERT_TRUE(p.renderToPdf(pdf)) << p.errorText().toStdString();
        QStringList pages = PdfText(pdf).split(u'\f');
        if (pages.last().trimmed().isEmpty()) pages.removeLast();
        // K1: its sender block, its request; K3: its sender block, its request over several pages.
        ASSERT_GE(pages.size(), 5) << details;
        int k3 = -1;
        for (int i = 0; i < pages.size(); ++i)
            if (pages[i].contains("Quiet") && pages[i].contains("FROM")) k3 = i;
        ASSERT_GT(k3, 0);
        for (int i = 0; i < pages.size(); ++i) {
            const bool sender = pages[i].contains("FROM"), opening = pages[i].contains(title);
            EXPECT_EQ(pages[i].count(period), sender ? 0 : 1) << details << " page " << i << "\n" << pages[i].toStdString();
            EXPECT_EQ(pages[i].contains(heading), !sender) << details << " page " << i;
            if (i > k3 + 1) EXPECT_FALSE(opening) << details << " page " << i;
        }
        EXPECT_GT(pages.size(), k3 + 2) << "the request of K3 takes more than one page";
    }
}

TEST_F(CustomerRequestTest, ConditionsOfTheDialog) {
    const struct {
        const char* name;
        std::function<void(QenCustomerPaymentRequest&)> set;
        int heads;
    } cases[] = {
        {"customer range", [](auto& r) { r.fromCust = "K2", r.toCust = "K3"; }, 0},
        {"salesman upper bound keeps items without one", [](auto& r) { r.toSal = "Z"; }, 1},
        {"department upper bound drops items without one", [](auto& r) { r.toDep = "Z"; }, 0},
        {"characteristic upper bound drops customers without one", [](auto& r) { r.toDsc = "Z"; }, 0},
        {"settlement date", [](auto& r) { r.settlementDate = true; }, 1},
    };
    for (const auto& c : cases) {
        QenCustomerPaymentRequest r(ctx());
        c.set(r);
        build(r);
        EXPECT_EQ(head.recordCount(), c.heads) << c.name;
    }
    company().exec(Sql("INSERT INTO DESCRIPT (DSC_NO, NAME) VALUES ('D1', 'Key'), ('D2', 'Export')"));
    company().exec(Sql("INSERT INTO CUST_DSC (CUS_NO, DSC_NO) VALUES ('K1', 'D1'), ('K1', 'D2')"));
    QenCustomerPaymentRequest twice(ctx());
    twice.toDsc = "Z";
    build(twice);
    EXPECT_EQ(body.recordCount(), 3);  // two characteristics: the items still once
    QenCustomerPaymentRequest bad(ctx());
    bad.fromDate = "2026/02/30";
    EXPECT_THROW(bad.PrepareConditions(), DataSetError);
}

TEST_F(CustomerRequestTest, WindowPrintsPdfAndMails) {
    SmtpSink sink;
    ScriptedPrompter prompts;
    TQenALAForm w(ctx());
    QTemporaryDir dir;
    QStringList pdfs;
    w.output = [&](MPrintWindow& p, bool) {
        pdfs << dir.filePath(QStringLiteral("r%1.pdf").arg(pdfs.size()));
        return p.renderToPdf(pdfs.last());
    };
    w.show();
    auto type = [](QLineEdit* e, const QString& t) {
        e->setFocus();
        e->selectAll();
        QTest::keyClick(e, Qt::Key_Delete);
        QTest::keyClicks(e, t);
    };
    // F4 before a build: refused while nothing was built in the range.
    type(w.B_CUST, "K2");
    type(w.E_CUST, "K2");
    type(w.B_DD, "2026/03/01");
    type(w.E_DD, "2026/03/31");
    QTest::keyClick(&w, Qt::Key_F4);
    EXPECT_EQ(prompts.shown.last(), LoadFormResourceStr(ctx(), "COMMON", 19012));
    type(w.B_CUST, "K1");
    type(w.E_CUST, "K9");
    QTest::mouseClick(w.MBitBtn4, Qt::LeftButton);
    EXPECT_TRUE(w.prepared());
    ASSERT_EQ(pdfs.size(), 1);
    EXPECT_TRUE(PdfText(pdfs[0]).contains("Brought forward")) << PdfText(pdfs[0]).toStdString();
    w.MCheckBox1->click();
    EXPECT_FALSE(w.prepared());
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
    QTest::keyClick(&w, Qt::Key_F4);  // builds the detail mode first, then mails it
    poll.stop();
    ASSERT_EQ(sink.mails().size(), 1);
    const QByteArray& data = sink.mails()[0].data;
    const QString text = QString::fromUtf8(QByteArray::fromBase64(data.mid(data.indexOf("\r\n\r\n") + 4)));
    EXPECT_TRUE(text.contains("Nut")) << text.toStdString();
}

}  // namespace
