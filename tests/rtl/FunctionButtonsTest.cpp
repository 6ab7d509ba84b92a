// The report frame's handling of a shown result: sort, F12 column pairs, hidden fields, sums and
// the column layout kept per user and report type.
#include <gtest/gtest.h>

#include "FunctionButtons.h"
#include "TestCompany.h"

using namespace qen;

namespace {

class FunctionButtonsTest : public test::CompanyTest {
protected:
    // The rows are in no tested sort order, so each sort has to move something. C10 gets no amount
    // and no row gets an ITM value, which gives the sort and the sums empty fields to deal with.
    void fill(TFunctionButtons& f) {
        MMemTable& t = f.mainTable();
        t.addField({"CUS_NO", FieldType::String, 12});
        t.addField({"CUS_SNM", FieldType::String, 30});
        t.addField({"AMTN", FieldType::Decimal});
        t.addField({"ITM", FieldType::Integer});
        t.open();
        const struct {
            const char *no, *snm, *amtn;
        } rows[] = {{"C2", "Beta", "10.5"}, {"C10", "Alpha", nullptr}, {"C1", "Gamma", "-3"}, {"C3", "Delta", "100"}};
        for (const auto& r : rows) {
            t.append();
            t.setValue("CUS_NO", r.no);
            t.setValue("CUS_SNM", r.snm);
            if (r.amtn) t.setValue("AMTN", QVariant::fromValue(Decimal::fromString(r.amtn)));
            t.post();
        }
    }
    // Reads column 0, which is CUS_NO only because fill() adds that field first.
    QStringList codes(TFunctionButtons& f) {
        QStringList out;
        for (int r = 0; r < f.mainTable().recordCount(); ++r) out << f.mainTable().rowValue(r, 0).toString();
        return out;
    }
};

}  // namespace

TEST_F(FunctionButtonsTest, SortsSwitchesColumnsAndSums) {
    TFunctionButtons f(ctx(), "QENAI");
    fill(f);
    f.sortBy("AMTN");
    EXPECT_EQ(codes(f), (QStringList{"C10", "C1", "C2", "C3"})) << "empty values first, then by amount";
    f.sortBy("AMTN", true);
    EXPECT_EQ(codes(f), (QStringList{"C3", "C2", "C1", "C10"})) << "descending, empty values come last";
    // "C10" sorts before "C2" because '1' is less than '2' at the second character; the numbers in
    // the codes are not compared. The order is ascending again although the previous sort was
    // descending.
    f.sortBy("CUS_NO");
    EXPECT_EQ(codes(f), (QStringList{"C1", "C10", "C2", "C3"})) << "codes compare byte-wise";

    f.InVisibleFlds = "ITM";
    f.setColumnOrder({"CUS_NO", "AMTN", "ITM"});
    EXPECT_EQ(f.columnOrder(), (QStringList{"CUS_NO", "AMTN"})) << "a hidden field is never shown";
    // One entry serves both directions: CUS_NO gives way to CUS_SNM and back, each time in the
    // same position, so AMTN stays second.
    f.F12SwitchTable = {"CUS_NO;CUS_SNM"};
    EXPECT_TRUE(f.switchColumn("CUS_NO"));
    EXPECT_EQ(f.columnOrder(), (QStringList{"CUS_SNM", "AMTN"}));
    EXPECT_TRUE(f.switchColumn("CUS_SNM"));
    EXPECT_EQ(f.columnOrder(), (QStringList{"CUS_NO", "AMTN"}));
    // AMTN is in no pair, so the call reports false.
    EXPECT_FALSE(f.switchColumn("AMTN"));

    // The unknown field gets no entry in the result. The sum is 10.5 - 3 + 100 = 107.5, with C10's
    // empty amount adding nothing.
    f.setSumColumns(2, {"AMTN", "NO_SUCH"});
    const QHash<QString, Decimal> sums = f.columnSums();
    EXPECT_EQ(sums.size(), 1);
    EXPECT_EQ(sums.value("AMTN").toString(), "107.5");
    f.setHeading(1, QString(60, u'x'));
    EXPECT_EQ(f.heading(1).size(), TFunctionButtons::kHeadingLength);
}

TEST_F(FunctionButtonsTest, TheColumnLayoutIsKeptPerUserAndType) {
    TFunctionButtons f(ctx(), "QENAI");
    f.ReportTypeCount = 2;
    f.saveColumnLayout("CUS_NO:80;AMTN:120");
    f.selectType(1);
    // An empty layout here shows that type 1 does not pick up what was just saved for type 0.
    EXPECT_EQ(f.savedColumnLayout(), "");
    f.saveColumnLayout("CUS_SNM:200");
    f.selectType(0);
    EXPECT_EQ(f.savedColumnLayout(), "CUS_NO:80;AMTN:120");
    // The user changes while the same frame stays open with type 0 selected, so the layout has to
    // be looked up under the current user at each call.
    ctx().record.UserName = "BEN";
    EXPECT_EQ(f.savedColumnLayout(), "");
}
