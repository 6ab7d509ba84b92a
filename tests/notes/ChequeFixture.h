#pragma once
// Cheque issuing worksheets and batch issues typed through their objects on the engine of the
// run: the note company, suppliers S1 .. S3, open payables P1 (S1, 100), P2 (S1, 50), P3 (S2, 80)
// and P4 (S3, 60) of purchase bills, and the templates "01" of "KL" and "KM".

#include "NoteFixture.h"
#include "cheques/ChequeSheet.h"
#include "cheques/IssueBatch.h"

namespace qen::test {

inline const QDate kSheetDate(2026, 3, 10);
inline const QDate kDue(2026, 4, 30);

class ChequeTest : public NoteTest {
public:
    // A line as typed: supplier, amount, cheque number, due date, approved, payable paid.
    struct Line {
        QString cus;
        const char* amount = "0";
        QString chkNo;
        QDate due = kDue;
        bool approved = false;
        QString arpNo;
    };
    // A new sheet or batch typed head field by head field, then its lines.
    static void typeHead(IssueSheet& s) {
        s.newSheet();
        MSQLTable& h = s.head();
        s.enterDate();
        h.setValue(s.kind.dateField, at(kSheetDate));
        s.leaveDate();
        h.setValue("BACC_NO", "B1");
        s.leaveAccount();
        h.setValue("END_DD", at(kDue));
        s.enterIssuer();
        s.leaveIssuer();
        s.enterDepartment();
        h.setValue("DEP", "D1");
        s.leaveDepartment();
        s.enterTemplate();
    }
    static void typeLines(IssueSheet& s, const std::vector<Line>& lines) {
        IssueLines& l = s.lines();
        for (const Line& line : lines) {
            l.append();
            l.setValue("CUS_NO", line.cus);
            s.leaveSupplier();
            l.setValue("AMTN", D(line.amount).toVariant());
            l.setValue("END_DD", at(line.due));
            if (!line.chkNo.isEmpty()) l.setValue("CHK_NO", line.chkNo);
            if (line.approved) l.setValue("CHK_SW", "Y");
            if (!line.arpNo.isEmpty()) {
                l.setValue("ARP_NO", line.arpNo);
                l.setValue("ARP_OPN_ID", "2");
            }
            l.post();
        }
    }

protected:
    void SetUp() override {
        NoteTest::SetUp();
        company().exec(Sql("INSERT INTO CUST (CUS_NO, OBJ_ID, NAME, SNM) VALUES ('S2', '2', 'Supplier two', 'Sup2'), "
                           "('S3', '3', 'Supplier three', 'Sup3')"));
        for (const auto& [no, cus, amtn] : {std::tuple{"P1", "S1", "100"}, {"P2", "S1", "50"}, {"P3", "S2", "80"}, {"P4", "S3", "60"}})
            addPayable(no, cus, amtn);
        for (const char* k : {"KL", "KM"}) addTemplate(k, {"2202", "2201"});
    }
    void TearDown() override {
        sheet_.reset();
        batch_.reset();
        NoteTest::TearDown();
    }
    void addPayable(const char* no, const char* cus, const char* amtn) {
        company().exec(Sql("INSERT INTO MF_ARP (ARP_ID, OPN_ID, ARP_NO, CUS_NO, BIL_ID, BIL_NO, BIL_DD, PAY_DD, AMTN, AMTN_RCV, "
                           "CLOSE_ID) VALUES ('2', '2', ?, ?, 'PC', ?, ?, ?, ?, 0, 'F')",
                           {no, cus, QString("PC%1").arg(no), QDate(2026, 3, 1), QDate(2026, 3, 31), D(amtn).toVariant()}));
    }

    ChequeSheet& sheet() {
        if (!sheet_) sheet_ = std::make_unique<ChequeSheet>(ctx());
        return *sheet_;
    }
    IssueBatch& batch() {
        if (!batch_) batch_ = std::make_unique<IssueBatch>(ctx());
        return *batch_;
    }

    bool saveSheet(IssueSheet& s, const std::vector<Line>& lines) {
        typeHead(s);
        typeLines(s, lines);
        prompts_.shown.clear();
        return s.save();
    }
    // Generates the shown worksheet, the question answered yes.
    bool generate() {
        prompts_.shown.clear();
        prompts_.answers = {mrYes, mrYes};  // generate; rebuild the sheet's voucher
        return sheet().generate();
    }
    // Saves that must be refused: each case's message number on a new sheet made by `make`,
    // and `table` keeps `rows` rows.
    struct Refusal {
        const char* name;
        bool same;  // SameCusEnd_DD
        std::vector<Line> lines;
        int tag;
    };
    void expectRefused(const std::function<std::unique_ptr<IssueSheet>()>& make, const std::vector<Refusal>& cases,
                       const QString& table, int rows) {
        for (const Refusal& c : cases) {
            SCOPED_TRACE(c.name);
            std::unique_ptr<IssueSheet> s = make();
            s->sameSupplierAndDue = c.same;
            typeHead(*s);
            typeLines(*s, c.lines);
            EXPECT_FALSE(s->save());
            EXPECT_EQ(s->lastTag(), c.tag) << messages().toStdString();
            EXPECT_EQ(count(table), rows);
        }
    }
    QStringList column(const QString& table, const QString& field, const Sql& where = {}) {
        QStringList out;
        Sql sql("SELECT " + field + " FROM " + table);
        if (!where.isEmpty()) sql.add(QStringLiteral(" WHERE ")).add(where);
        sql.add(QStringLiteral(" ORDER BY 1"));
        QSqlQuery q = Database::exec(company().orv(), sql);
        while (q.next()) out << q.value(0).toString().trimmed();
        return out;
    }
    QStringList lineNumbers(IssueSheet& s) {
        QStringList out;
        for (int r = 0; r < s.lines().recordCount(); ++r) out << s.lines().textOf(r, "CHK_NO");
        return out;
    }

    std::unique_ptr<ChequeSheet> sheet_;
    std::unique_ptr<IssueBatch> batch_;
};

}  // namespace qen::test
