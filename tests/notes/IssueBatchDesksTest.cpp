// A batch issue or a generated worksheet shown on a second desk while the first note of it is
// cashed: the second desk's save may change the other lines, but not the line of the cashed note,
// which would leave the note without its line.
#include "ChequeFixture.h"

using namespace qen;
using namespace qen::test;

// Opens one batch or worksheet on two desks, cashes its first note behind the second desk's back,
// and lets that desk save a change. A change to the cashed note's line must be refused with the
// stored lines as before, and a change to the other line must go through. The second desk has to
// load the sheet before the note is cashed, since its outdated view is what is being tested.
class IssueBatchDesksTest : public ChequeTest {
protected:
    QStringList storedLines(IssueSheet& s, const QString& no) {
        QStringList out;
        // Table and key names come from the sheet's kind, so one query serves both kinds. The
        // order by ITM and the amounts read through Decimal make two readings comparable as text.
        QSqlQuery q = Database::exec(company().orv(), Sql(QString("SELECT ITM, CUS_NO, AMTN, CHK_NO FROM %1 WHERE %2 = ? ORDER BY ITM")
                                                              .arg(s.kind.lineTable, s.kind.keyField),
                                                          {no}));
        while (q.next())
            out << QString("%1 %2 %3 %4").arg(q.value(0).toString(), q.value(1).toString(),
                                              Decimal::fromStored(q.value(2)).toString(), q.value(3).toString());
        return out;
    }
};

TEST_F(IssueBatchDesksTest, TheLineOfANoteCashedMeanwhileStaysAsStored) {
    const struct {
        const char* name;
        bool worksheet;
        int row;
        const char* field;
        const char* value;
        int tag;  // 0: saved
    } cases[] = {
        {"the batch's cashed note renumbered", false, 0, "CHK_NO", "N3", 19016},
        {"the batch's cashed note's amount", false, 0, "AMTN", "15", 19016},
        {"the batch's other note's amount", false, 1, "AMTN", "25", 0},
        {"the worksheet's cashed cheque's amount", true, 0, "AMTN", "30", 19041},
        {"the worksheet's other cheque's amount", true, 1, "AMTN", "25", 0},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case has numbers of its own: N10 and N11 for the first, N20 and N21 for the second.
        // None of them is N3, the number that the renumbering case tries.
        const QString first = QString("N%1").arg(++n * 10), second = QString("N%1").arg(n * 10 + 1);
        std::unique_ptr<IssueSheet> mine;
        if (c.worksheet) mine = std::make_unique<ChequeSheet>(ctx());
        else mine = std::make_unique<IssueBatch>(ctx());
        ASSERT_TRUE(saveSheet(*mine, {{"S1", "40", first}, {"S2", "30", second}})) << messages().toStdString();
        const QString no = mine->shownNumber();
        if (c.worksheet) {
            // Saving a worksheet does not yet make the cheques; generate() does, and without it
            // there would be no note to cash.
            prompts_.answers = {mrYes, mrYes};
            ASSERT_TRUE(static_cast<ChequeSheet&>(*mine).generate()) << messages().toStdString();
        }
        auto desk = OpenDesk(company().setting(), ctx().record, QStringLiteral("_second"));
        std::unique_ptr<IssueSheet> other;
        if (c.worksheet) other = std::make_unique<ChequeSheet>(*desk);
        else other = std::make_unique<IssueBatch>(*desk);
        ASSERT_TRUE(other->showSheet(no));
        // Status 7 is written straight to the register, so the second desk is not told of it.
        company().exec(Sql("UPDATE MF_CHK SET CHK_STS = '7' WHERE CHK_ID = '1' AND CHK_NO = ?", {first}));
        const QStringList before = storedLines(*other, no);
        IssueLines& l = other->lines();
        l.setRecNo(c.row);
        l.edit();
        // An amount is set as a decimal value, a number as plain text.
        if (QString(c.field) == "AMTN") l.setValue("AMTN", D(c.value).toVariant());
        else l.setValue(c.field, c.value);
        l.post();
        prompts_.shown.clear();
        prompts_.answers = {mrYes};  // rebuild the voucher
        if (c.tag) {
            EXPECT_FALSE(other->save());
            EXPECT_EQ(other->lastTag(), c.tag) << messages().toStdString();
            // The message names the line counted from 1, so row 0 appears as 1.
            EXPECT_TRUE(messages().contains(LoadFormResourceStr(ctx(), other->kind.textSet, c.tag).arg(1))) << messages().toStdString();
            EXPECT_EQ(storedLines(*other, no), before) << "nothing is written";
        } else {
            EXPECT_TRUE(other->save()) << messages().toStdString();
        }
        // Checked for the refused and the saved cases alike: the cashed note keeps its status and
        // its amount of 40, and N3 is never registered.
        EXPECT_EQ(text(Sql("SELECT CHK_STS FROM MF_CHK WHERE CHK_ID = '1' AND CHK_NO = ?", {first})), "7");
        EXPECT_EQ(amount(Sql("SELECT AMTN FROM MF_CHK WHERE CHK_ID = '1' AND CHK_NO = ?", {first})), D("40"));
        EXPECT_EQ(count("MF_CHK", Sql("CHK_NO = 'N3'")), 0);
    }
}
