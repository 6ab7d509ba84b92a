// The receivable statement: earlier items starred with the _QC totals, the period's items with
// their bill lines and _BQ totals, received amounts up to the end, closed items and the options,
// the totals' masks, the PDF read back and the window mailing.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "Edits.h"
#include "Language.h"
#include "MIniFile.h"
#include "Prompt.h"
#include "ReportWindowDriving.h"
#include "RequestFixture.h"
#include "SmtpSink.h"
#include "mail/ReceivableStatement.h"
#include "mail/ui/QenALB.h"
#include "mail/ui/Qenalbm.h"
#include "mail/ui/RequestLayouts.h"

using namespace qen;
using namespace qen::test;

namespace {

// Writes a fixed set of items and clearings, builds statements from them into head and body, and
// turns the body into text or sums for comparison. The row counts and amounts in the tests all
// follow from the items in SetUp, so a change there changes nearly every expectation.
class StatementTest : public RequestTest {
protected:
    void SetUp() override {
        RequestTest::SetUp();
        // K1: an opening item received in February and after the end; a March sale of two lines
        // received in February and March; a closed March item. K3: a closed item only.
        item("1", "O1", "K1", "OP", "O-1", day(2026, 1, 10), "100");
        clearing("TC_QEN", "R1", "O1", day(2026, 2, 5), "30");
        // Dated after the end of March, so it must not count: O1 shows 30 received and 70 open,
        // not 50.
        clearing("TC_QEN", "R4", "O1", day(2026, 4, 10), "20");
        item("2", "S1", "K1", "SA", "S-1", day(2026, 3, 5), "113", "13");
        // Received before the sale's own date and still counted on it: 7 and the 33 below make the
        // 40 received of 113.
        clearing("TC_QEN", "R0", "S1", day(2026, 2, 28), "7");
        clearing("TF_CLS", "C1", "S1", day(2026, 3, 10), "33");
        company().exec(Sql("INSERT INTO MF_PSS (PS_ID, PS_NO) VALUES ('SA', 'S-1')"));
        company().exec(Sql("INSERT INTO PRDT (PRD_NO, SNM, UT) VALUES ('P1', 'Bolt', 'pcs')"));
        // The lines add up to the item: 40 + 5.2 = 45.2 and 60 + 7.8 = 67.8, together 113 with 13
        // tax. P2 has neither a unit nor a PRDT row, which covers a line whose unit name stays
        // empty.
        company().exec(Sql("INSERT INTO TF_PSS (PS_ID, PS_NO, ITM, PRD_NO, PRD_NAME, UNIT, QTY, UP, AMTN_NET, TAX) VALUES "
                           "('SA', 'S-1', 1, 'P1', 'Bolt', '1', 4, 10, 40, 5.2), ('SA', 'S-1', 2, 'P2', 'Nut', NULL, 6, 10, 60, 7.8)"));
        item("2", "D1", "K1", "OP", "D-1", day(2026, 3, 20), "9", "0", "T");
        item("2", "Q1", "K3", "OP", "Q-1", day(2026, 3, 21), "5", "0", "T");
    }
    // Options have to be set on the statement before this call, because it prepares the conditions
    // and builds in one go. A failed ASSERT_TRUE leaves only this helper; the calling test runs
    // on.
    void build(QenReceivableStatement& s) {
        s.fromDate = QStringLiteral("2026/03/01"), s.toDate = QStringLiteral("2026/03/31");
        s.PrepareConditions();
        ASSERT_TRUE(s.Build(head, body));
    }
    // Gives one string for each body row with the chosen fields joined by a bar. Decimal fields go
    // through money, so a null amount is an empty cell and can be told from a zero.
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
    // Sums one column over all rows. Nulls are skipped because a row may leave the column unset,
    // and a column with no values gives 0.
    Decimal total(const char* field) {
        Decimal s(0);
        const int k = body.fieldIndex(QString::fromLatin1(field));
        for (int i = 0; i < body.recordCount(); ++i)
            if (!body.rowValue(i, k).isNull()) s += Decimal::fromStored(body.rowValue(i, k));
        return s;
    }
    MMemTable head, body;
};

TEST_F(StatementTest, EarlierAndPeriodItemsWithTheirLinesAndSummaries) {
    QenReceivableStatement s(ctx());
    build(s);
    ASSERT_EQ(head.recordCount(), 1);  // K3's only item is closed
    // The name on the statement is the short name with the code in brackets, not the full name
    // East Hardware.
    EXPECT_EQ(head.rowValue(0, head.fieldIndex("CUS_NAME")).toString(), "East(K1)");
    // ADR2 is the address taken when no choice is made; the window test picks the other one.
    EXPECT_EQ(head.rowValue(0, head.fieldIndex("CUS_ADR")).toString(), "Dock 1");
    // The earlier item is starred and has its own subtotal, 100 - 30 = 70. The sale takes a row
    // for each product line, with the bill number on the first only, and its subtotal gives
    // quantity 4 + 6 = 10 and 113 - 40 = 73 open.
    EXPECT_EQ(rows({"ITM", "BIL_NO", "OPN_ID", "PRD_NAME", "UNIT_NAME", "QTY", "AMTN", "AMTN_RCV", "AMTN_NO"}),
              (QStringList{"1|*O-1|1||||100||", "2|Subtotal|||||100|30|70", "3|S-1|2|Bolt|pcs|4|45.2||",
                           "4||2|||6|67.8||", "5|Subtotal||||10|113|40|73"}))
        << rows({"BIL_NO", "PRD_NAME", "QTY"}).join(u'\n').toStdString();
    // Totals against the open items and all their clearings up to the end.
    const Decimal items = Decimal::fromStored(Database::scalar(company().orv(), Sql("SELECT SUM(AMTN) FROM MF_ARP WHERE CUS_NO = 'K1' AND CLOSE_ID = 'F'")));
    // Joins both clearing tables with UNION ALL, since a plain UNION would merge two clearings of
    // the same date and amount. No customer filter is needed because only K1's items have
    // clearings: 30 + 7 + 33 = 70.
    const Decimal cleared = Decimal::fromStored(Database::scalar(
        company().orv(), Sql("SELECT SUM(AMTN_CLS) FROM (SELECT RP_DD, AMTN_CLS FROM TC_QEN UNION ALL SELECT CLS_DD, AMTN_CLS FROM TF_CLS) C "
                             "WHERE C.RP_DD < ?", {day(2026, 4, 1)})));
    // The _QC column carries the earlier 100 and the _BQ column the period's 113, together the 213
    // of K1's open items.
    EXPECT_EQ(total("AMTN_QC") + total("AMTN_BQ"), items);
    EXPECT_EQ(total("AMTN_RCV_QC") + total("AMTN_RCV_BQ"), cleared);
    // Of every customer the clearings are summed otherwise than of a range: the same statement.
    const QStringList every = rows({"CUS_NO", "BIL_NO", "AMTN", "AMTN_RCV", "AMTN_NO"});
    QenReceivableStatement range(ctx());
    // K1 to K9 takes in all three customers, so the range itself must not change the result.
    range.fromCust = QStringLiteral("K1"), range.toCust = QStringLiteral("K9");
    build(range);
    EXPECT_EQ(rows({"CUS_NO", "BIL_NO", "AMTN", "AMTN_RCV", "AMTN_NO"}), every);
}

TEST_F(StatementTest, OptionsOfTheDialog) {
    // Counts are against the default of one head and five rows. Closed items add an item row and a
    // subtotal for both D1 and Q1, 5 + 4 = 9; without earlier items the two rows of O-1 go. An
    // upper department alone drops everything, as the items are written without one. By settlement
    // date the sale falls due on 4 April, 30 days after 5 March, which leaves the two rows of O-1.
    const struct {
        const char* name;
        std::function<void(QenReceivableStatement&)> set;
        int heads, rows;
    } cases[] = {
        {"closed items", [](auto& s) { s.closedItems = true; }, 2, 9},
        {"no earlier items", [](auto& s) { s.earlierItems = false; }, 1, 3},
        {"customers without items kept", [](auto& s) { s.leaveOutEmpty = false; }, 2, 5},
        {"no products", [](auto& s) { s.products = false; }, 1, 5},
        {"customer upper bound", [](auto& s) { s.toCust = "K2"; }, 1, 5},
        {"department upper bound", [](auto& s) { s.toDep = "Z"; }, 0, 0},
        {"settlement date: the sale is due after the end", [](auto& s) { s.dateItem = 1; }, 1, 2},
    };
    for (const auto& c : cases) {
        // A new statement for each case, so that an option set by one does not carry over to the
        // next.
        QenReceivableStatement s(ctx());
        c.set(s);
        build(s);
        EXPECT_EQ(head.recordCount(), c.heads) << c.name;
        EXPECT_EQ(body.recordCount(), c.rows) << c.name;
    }
    // Subordinates: K3 under K1, its closed item on K1's statement.
    company().exec(Sql("INSERT INTO CUST_CHK (CUST_UP, CUST_DW) VALUES ('K1', 'K3')"));
    QenReceivableStatement sons(ctx());
    // The range names K1 alone, so K3's item can come in only through the link just written. The
    // nine rows are those of the closed items case, now all under one head.
    sons.closedItems = true, sons.includeSons = true, sons.fromCust = "K1", sons.toCust = "K1";
    build(sons);
    EXPECT_EQ(head.recordCount(), 1);
    EXPECT_EQ(rows({"CUS_NO"}), QStringList(9, QStringLiteral("K1")));
    EXPECT_TRUE(rows({"ARP_NO"}).contains("Q1"));
}

TEST_F(StatementTest, TotalsMaskFollowsTheAmountDecimals) {
    EXPECT_EQ(QenReceivableStatement::TotalMask(2), ",0.00");
    EXPECT_EQ(QenReceivableStatement::TotalMask(0), ",0");
    QenReceivableStatement s(ctx());
    build(s);
    // The table is built once and only laid out again for each setting, so the decimals have to be
    // taken when StatementData runs. The total is 70 + 73 = 143.
    for (const auto& [places, expected] : {std::pair{2, "143.00"}, {0, "143"}}) {
        ctx().record.AmtPoint = places;
        const ReportData d = StatementData(ctx(), head, body);
        QStringList texts;
        for (const ReportLine& l : *d.prepared) texts << l.cells;
        EXPECT_TRUE(texts.contains(QStringLiteral("Total  ") + QLatin1String(expected))) << texts.join(u'\n').toStdString();
    }
}

TEST_F(StatementTest, WindowKeepsItsOptionsPrintsPdfAndMails) {
    QTemporaryDir dir;
    const QString savedIni = IniFile().fileName();
    // The window keeps its options in this file, so the test gives it an empty one of its own.
    IniFile().setFileName(dir.filePath(QStringLiteral("host.ini")));
    SmtpSink sink;
    ScriptedPrompter prompts;
    {
        TQenALBForm w(ctx());
        // Read while the INI file holds nothing yet, so these are the window's own defaults.
        EXPECT_TRUE(w.Int_Chk->isChecked());
        EXPECT_FALSE(w.IsNull_Chk->isChecked());
        QStringList pdfs;
        // Stands in for the printer: each print goes to its own PDF, s0.pdf first, and the count
        // of files tells how often the window printed.
        w.output = [&](MPrintWindow& p, bool) {
            pdfs << dir.filePath(QStringLiteral("s%1.pdf").arg(pdfs.size()));
            return p.renderToPdf(pdfs.last());
        };
        w.show();
        // Types through key events, as a user would, because QLineEdit::setText does not emit
        // textEdited. Select all and Delete clear the former text first.
        auto type = [](QLineEdit* e, const QString& t) {
            e->setFocus();
            e->selectAll();
            QTest::keyClick(e, Qt::Key_Delete);
            QTest::keyClicks(e, t);
        };
        type(w.B_DD, "2026/03/01");
        type(w.E_DD, "2026/03/31");
        // Picks the other address, so Pier 9 has to show in the PDF instead of Dock 1.
        w.Adr_Box->setCurrentIndex(1);
        QTest::keyClick(&w, Qt::Key_F6);
        ASSERT_EQ(pdfs.size(), 1);
        const QString text = PdfText(pdfs[0]);
        EXPECT_TRUE(text.contains("Pier 9")) << text.toStdString();
        EXPECT_TRUE(text.contains("73.00"));
        EXPECT_TRUE(w.prepared());
        QTimer poll;
        // Fills and sends the mail form from a timer, because the test itself is held inside the
        // F4 key press while the form is open. Ticks that come before the form is visible do
        // nothing, and closing it lets the key press return.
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
        QTest::keyClick(&w, Qt::Key_F4);
        poll.stop();
        // One mail only: K1 is the one customer with open items.
        ASSERT_EQ(sink.mails().size(), 1);
        // Nothing in the range: refused.
        type(w.B_CUST, "K7");
        type(w.E_CUST, "K8");
        EXPECT_FALSE(w.mail());
        // Compares with the text looked up from the resources, so the wording may change without
        // breaking the test.
        EXPECT_EQ(prompts.shown.last(), LoadFormResourceStr(ctx(), "COMMON", 19012));
    }
    // A second window, opened after the first is destroyed, can know the chosen address only from
    // the INI file.
    TQenALBForm again(ctx());
    EXPECT_EQ(again.Adr_Box->currentIndex(), 1);  // kept in the host's INI file
    IniFile().setFileName(savedIni);
}

}  // namespace
