// The earlier edition's template print of the note hub's list: every column of the list on the
// template, one page per note in label mode, all notes on one page in full-page mode, the list
// as it is when the print runs, and the dialog kept with its settings.
#include <QLineEdit>
#include <QRadioButton>

#include "DataSet.h"
#include "EarlierEdition.h"
#include "MExcelPrinter.h"
#include "TestCompany.h"
#include "earlier/NoteChangePrint.h"
#include "earlier/ui/TemplatePrintDialog.h"

using namespace qen;
using namespace qen::test;

namespace {

class NoteChangePrintTest : public CompanyTest {
protected:
    void SetUp() override {
        CompanyTest::SetUp();
        for (const QString& c : earlier::NoteChangePrintColumns())
            list_.addField({c, c == u"AMT" || c == u"AMTN" ? FieldType::Decimal : FieldType::String, 40});
        list_.addField({"SAL_NO", FieldType::String, 20});  // not printed
        list_.open();
        for (const char* no : {"N1", "N2", "N3"}) {
            list_.append();
            list_.setValue("Chk_No", no);
            list_.setValue("AMTN", Decimal(100).toVariant());
            list_.post();
        }
        earlier::TORVED2Form::instance(ctx());  // registers the layout's template 1
    }
    MMemTable list_;
};

TEST_F(NoteChangePrintTest, LabelModeGivesAPagePerNoteAndFullPageOneForAll) {
    struct Case {
        bool label;
        int documents;
    };
    for (const Case& c : {Case{true, 3}, Case{false, 1}}) {
        MExcelPrinter p;
        p.RptFileName = "ORVED2";
        earlier::SetUpNoteChangePrint(p, list_, c.label);
        ASSERT_TRUE(p.prepare()) << p.errorText().toStdString();
        EXPECT_EQ(p.documents().size(), c.documents) << c.label;
        MMemTable& fields = c.label ? p.headTable() : p.bodyTable();
        EXPECT_EQ(fields.fieldDefs().size(), earlier::NoteChangePrintColumns().size());
        EXPECT_EQ(fields.recordCount(), 3);
        EXPECT_EQ(fields.fieldIndex("SAL_NO"), -1);
    }
}

TEST_F(NoteChangePrintTest, TheDialogIsKeptWithItsSettings) {
    earlier::TORVED2Form& d = earlier::TORVED2Form::instance(ctx());
    EXPECT_TRUE(d.PageMode->isChecked()) << "full-page mode at start";
    EXPECT_EQ(d.MODAL_NO->maxLength(), 2);
    d.MODAL_NO->setText("7");
    d.LabelMode->setChecked(true);
    EXPECT_EQ(&earlier::TORVED2Form::instance(ctx()), &d);
    EXPECT_EQ(earlier::TORVED2Form::instance(ctx()).MODAL_NO->text(), "7");
    EXPECT_TRUE(earlier::TORVED2Form::instance(ctx()).LabelMode->isChecked());
}

}  // namespace
