// The earlier edition's report options: the bank reconciliation's merge of one document's rows
// (saved as "1"/"0") and the detail ledgers' opening rows dropped when opening items are not
// wanted, but in the type by bill number.
#include "../bank/MovementFixture.h"
#include "Calendar.h"
#include "DataSet.h"
#include "EarlierEdition.h"
#include "bank/BankReconciliation.h"
#include "earlier/ReportOptions.h"

using namespace qen;
using namespace qen::test;

namespace {

// Fixture that stores two March 2026 documents and runs the bank reconciliation over them, merged
// or not. Both runs of a test share one report object, so the second starts from whatever the
// first left behind.
class MergeDocumentsTest : public MovementTest {
protected:
    void SetUp() override {
        MovementTest::SetUp();
        // "+" rows are expected in AMTN_D and "-" rows in AMTN_C, so M covers both columns, with
        // two rows to add up in the first.
        doc("BT", "M", QDate(2026, 3, 5), "B1", true, {{"+", "100"}, {"+", "20"}, {"-", "30"}});
        doc("BT", "N", QDate(2026, 3, 6), "B1", true, {{"+", "7"}});
        rec_ = std::make_unique<BankReconciliation>(ctx());
        rec_->show();
    }
    QStringList worksheet(bool merge) {
        rec_->conditions.account = "B1";
        rec_->conditions.from = R_ChinaToTWData(ctx(), QDate(2026, 3, 1));
        rec_->conditions.to = R_ChinaToTWData(ctx(), QDate(2026, 3, 31));
        rec_->conditions.mergeDocuments = merge;
        // Set before the run because the same report was possibly built already with the other
        // merge setting.
        rec_->frame().NeedRebuild = true;
        EXPECT_EQ(rec_->frame().runReport(), TFunctionButtons::RunResult::Done) << rec_->frame().lastError().toStdString();
        QStringList out;
        DataSet& w = rec_->worksheet();
        for (w.first(); !w.eof(); w.next())
            out << QString("%1 %2 %3").arg(w.asString("BB_NO").trimmed(), w.asDecimal("AMTN_D").round(2).toString(),
                                           w.asDecimal("AMTN_C").round(2).toString());
        return out;
    }
    std::unique_ptr<BankReconciliation> rec_;
};

TEST_F(MergeDocumentsTest, ThreeRowsOfOneDocumentBecomeOneWithTheirSums) {
    EXPECT_EQ(worksheet(false), QStringList({"M 100 0", "M 20 0", "M 0 30", "N 7 0"}));
    // The two columns are summed apart: 100 + 20 gives 120 beside 30, not a net 90. N has a single
    // row and stays as it was.
    EXPECT_EQ(worksheet(true), QStringList({"M 120 30", "N 7 0"}));
}

TEST(MergeDocumentsSetting, SavedAsOneOrZeroAndOnOnlyForOne) {
    EXPECT_EQ(earlier::MergeDocumentsToSaved(true), "1");
    EXPECT_EQ(earlier::MergeDocumentsToSaved(false), "0");
    // Spaces around the saved text are ignored, while an empty text and "T" read as off.
    for (const auto& [saved, on] : {std::pair{"1", true}, {"0", false}, {"", false}, {"T", false}, {" 1 ", true}})
        EXPECT_EQ(earlier::MergeDocumentsFromSaved(saved), on) << saved;
}

TEST(OpeningRows, DroppedWhenNotWantedExceptInTheTypeByBillNumber) {
    const QString label = "期初余额";
    struct Case {
        bool includeOpening, byBillNumber;
        QStringList left;
    };
    // The opening row goes only when both flags are false; either one alone keeps it.
    for (const Case& c : {Case{false, false, {"SA001", "SA002"}}, Case{false, true, {label, "SA001", "SA002"}},
                          Case{true, false, {label, "SA001", "SA002"}}, Case{true, true, {label, "SA001", "SA002"}}}) {
        MMemTable t;
        t.addField({"BIL_NO", FieldType::String, 40});
        t.addField({"AMTN", FieldType::Decimal});
        t.open();
        // The opening row has the label where the others have a bill number, and the same label is
        // passed to DropOpeningRows to find it.
        for (const QString& no : {label, QString("SA001"), QString("SA002")}) t.appendRow({no, Decimal(1).toVariant()});
        earlier::DropOpeningRows(t, c.includeOpening, c.byBillNumber, label);
        QStringList left;
        for (t.first(); !t.eof(); t.next()) left << t.asString("BIL_NO");
        EXPECT_EQ(left, c.left) << c.includeOpening << c.byBillNumber;
    }
}

}  // namespace
