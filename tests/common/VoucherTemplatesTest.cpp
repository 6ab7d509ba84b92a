// Voucher templates: the first template of a kind, numbering, the 99-template limit, the code
// check before a save and the save as one unit of work.
#include <gtest/gtest.h>

#include "Language.h"
#include "Prompt.h"
#include "TestCompany.h"
#include "common/VoucherTemplates.h"
#include "Edition.h"

using namespace qen;

namespace {

// Drives VoucherTemplateEditor against a company database and compares what its in-memory head and
// line tables show with the stored rows, heads in MF_VHID and lines in TF_VHID. An editor is built
// for one bill kind and show() must come before other calls, as it loads the kind and makes
// template 01 when there is none. Edits then stay in memory until save(), which checks the codes
// and writes head and lines together. Rows written directly by SQL play the part of other users or
// earlier data, and the scripted prompter gives the answers and collects the messages.
QString invModel(int n) { return LoadFormResourceStr(QStringLiteral("INVMODEL"), n); }

class VoucherTemplatesTest : public test::CompanyTest {
protected:
    void SetUp() override {
        CompanyTest::SetUp();
        // A boss holds every right on the template program.
        Database::exec(qen::UsersDatabase(company().ctx()), Sql("INSERT INTO PSWD (COMPNO, USR, COMP_BOSS) VALUES (?, ?, ?)",
                                            {"01", "ADMIN", "T"}));
        // These two accounts and the cash flow item A01 are the codes the tests use as known ones.
        // ZZ9 is never added here, so it serves as the unknown code.
        company().exec(Sql("INSERT INTO ACCN (ACC_NO, NAME, CLS) VALUES (?, ?, ?)", {"1101", "Cash", "0"}));
        company().exec(Sql("INSERT INTO ACCN (ACC_NO, NAME, CLS) VALUES (?, ?, ?)", {"1102", "Bank", "0"}));
        company().exec(Sql("INSERT INTO CSH_FRO (CSH_FRO, NAME, CLS) VALUES (?, ?, ?)", {"A01", "Sales", "0"}));
    }
    // Stores heads without lines. A template set up this way therefore shows no lines and counts
    // for nothing in TF_VHID.
    void addHeads(const QString& billId, const QStringList& numbers) {
        for (const QString& v : numbers)
            company().exec(Sql("INSERT INTO MF_VHID (BIL_ID, VOH_ID, NAME) VALUES (?, ?, ?)", {billId, v, "T" + v}));
    }
    // "D:ACC:EXP:DSR|..." of a stored template, in line order.
    QString storedLines(const QString& billId, const QString& vohId) {
        // Sorting by ITM makes the joined text comparable as a whole. Item number and side run
        // together and REM_ID comes last: 1D:1101:A01::F is debit item 1 with account 1101, cash
        // flow A01, no DSR and REM_ID F.
        QSqlQuery q = Database::exec(company().orv(),
                                     Sql("SELECT ITM, DC, ACC_NO, ACC_EXP, DSR, REM_ID FROM TF_VHID WHERE BIL_ID = ? "
                                         "AND VOH_ID = ? ORDER BY ITM",
                                         {billId, vohId}));
        QStringList out;
        while (q.next())
            out << QStringLiteral("%1%2:%3:%4:%5:%6")
                       .arg(q.value(0).toInt())
                       .arg(q.value(1).toString(), q.value(2).toString(), q.value(3).toString(),
                            q.value(4).toString(), q.value(5).toString());
        return out.join(u'|');
    }
    // Reads the database and not editor.head, so a name typed but not yet saved does not show up
    // here.
    QString storedName(const QString& billId, const QString& vohId) {
        return company().scalar(Sql("SELECT NAME FROM MF_VHID WHERE BIL_ID = ? AND VOH_ID = ?", {billId, vohId})).toString();
    }
    ScriptedPrompter prompts;
};

}  // namespace

TEST_F(VoucherTemplatesTest, CatalogueGivesEachKindItsLinesAndTitles) {
    // The lookup ignores case and surrounding blanks. An id outside the catalogue gives -1,
    // whereas the title base of an unknown kind is 0.
    EXPECT_EQ(TemplateBillKindPosition(" rt "), 21);
    EXPECT_EQ(TemplateBillKindPosition("DR"), -1);
    EXPECT_EQ(CatalogLineTitleBase("BM"), CatalogLineTitleBase("BT")) << "pairs share their line texts";
    EXPECT_EQ(CatalogLineTitleBase("XX"), 0);
    // Every line of every kind has a title.
    for (const TemplateBillKind& k : TemplateBillKinds())
        for (int n = 0; n < k.lineCount(); ++n) {
            // The titles of a kind have consecutive resource numbers, so line n, counted from 0,
            // is found at firstLineTitle + n.
            const TemplateLineTitle t = SplitLineTitle(invModel(k.firstLineTitle + n));
            EXPECT_FALSE(t.title.isEmpty() || t.title.contains(u'#')) << k.billId << " line " << n + 1;
        }
    // The leading side letter is dropped, the rest is split at the slash and both parts are
    // trimmed. Without a slash the description stays empty, and no blank is needed after the
    // letter.
    const TemplateLineTitle withDescription = SplitLineTitle("D Cash / received ");
    EXPECT_EQ(withDescription.title, "Cash");
    EXPECT_EQ(withDescription.description, "received");
    EXPECT_EQ(SplitLineTitle("CTax").title, "Tax");
    EXPECT_TRUE(SplitLineTitle("CTax").description.isEmpty());
}

TEST_F(VoucherTemplatesTest, FirstOpeningOfAKindMakesTemplate01WithTheKindsLines) {
    // Every position of the switch is T, so the new lines must all be stored with REM_ID T. That
    // is the T at the end of each expected line below.
    ctx().record.RemarkToVoucher = QString(20, u'T');
    struct Case {
        const char* billId;
        int debit, credit;
    };
    // The counts cover more debits than credits, the reverse, and the smallest kind with one line
    // on each side.
    for (const Case& c : {Case{"RT", 8, 4}, Case{"PT", 4, 8}, Case{"PC", 7, 10}, Case{"BW", 1, 1}}) {
        SCOPED_TRACE(c.billId);
        // Lines left without a head go when the kind gets its first template.
        company().exec(Sql("INSERT INTO TF_VHID (BIL_ID, VOH_ID, ITM, DC, ACC_NO) VALUES (?, ?, ?, ?, ?)",
                           {c.billId, "05", 1, "D", "1101"}));
        VoucherTemplateEditor editor(ctx(), c.billId);
        editor.show();
        const int p = TemplateBillKindPosition(c.billId);
        EXPECT_EQ(editor.position(), p);
        EXPECT_EQ(storedName(c.billId, "01"), TemplateBillKindName(ctx(), p).left(20));
        // The stray line of template 05 would make this one too many: RT must have 8 + 4 = 12
        // lines, not 13.
        EXPECT_EQ(company().count("TF_VHID", Sql("BIL_ID = ?", {c.billId})), c.debit + c.credit);
        QStringList expected;
        // Item numbers run on from the debit side into the credit side. For RT the debits are 1 to
        // 8 and the credits 9 to 12.
        for (int i = 1; i <= c.debit + c.credit; ++i)
            expected << QStringLiteral("%1%2::::T").arg(i).arg(i <= c.debit ? "D" : "C");
        EXPECT_EQ(storedLines(c.billId, "01"), expected.join(u'|'));
        // The template is shown at once, titled by the catalogue.
        EXPECT_EQ(editor.head.asString("VOH_ID"), "01");
        ASSERT_EQ(editor.debitLines.recordCount(), c.debit);
        ASSERT_EQ(editor.creditLines.recordCount(), c.credit);
        const int base = CatalogLineTitleBase(c.billId);
        EXPECT_EQ(editor.debitLines.asString("TITLE"), SplitLineTitle(invModel(base)).title);
        editor.creditLines.last();
        // The last credit line has the last title of the kind, for RT base + 8 + 4 - 1 = base +
        // 11.
        EXPECT_EQ(editor.creditLines.asString("TITLE"), SplitLineTitle(invModel(base + c.debit + c.credit - 1)).title);
        // Opening the kind again makes nothing new.
        VoucherTemplateEditor again(ctx(), c.billId);
        again.show();
        EXPECT_EQ(company().count("MF_VHID", Sql("BIL_ID = ?", {c.billId})), 1);
        EXPECT_EQ(company().count("TF_VHID", Sql("BIL_ID = ?", {c.billId})), c.debit + c.credit);
    }
    EXPECT_TRUE(prompts.shown.isEmpty());
}

TEST_F(VoucherTemplatesTest, NewTemplateTakesTheFirstFreeNumber) {
    struct Case {
        const char* billId;
        QStringList taken;
        const char* expected;
    };
    // A gap is filled before the end is extended, a missing 01 counts as a gap, and 9 is followed
    // by the two-digit 10.
    const Case cases[] = {
        {"SA", {"01", "03", "04"}, "02"},
        {"SB", {"01", "02", "03", "04", "05", "06", "07", "08", "09"}, "10"},
        {"SD", {"02", "03"}, "01"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.billId);
        addHeads(c.billId, c.taken);
        EXPECT_EQ(FirstFreeTemplateNumber(ctx(), c.billId).value_or("none"), c.expected);
        VoucherTemplateEditor editor(ctx(), c.billId);
        // The kind already has heads, so show() makes no template of its own and the number is
        // still free for addTemplate().
        editor.show();
        ASSERT_TRUE(editor.addTemplate());
        EXPECT_EQ(editor.head.asString("VOH_ID"), c.expected);
        EXPECT_EQ(editor.head.asString("NAME"), TemplateBillKindName(ctx(), editor.position()).left(20));
        EXPECT_EQ(editor.debitLines.recordCount(), editor.kind().debitLines);
        EXPECT_EQ(editor.creditLines.recordCount(), editor.kind().creditLines);
        ASSERT_TRUE(editor.save());
        // The heads added above have no lines, so the lines counted here can only come from this
        // save.
        EXPECT_EQ(company().count("TF_VHID", Sql("BIL_ID = ? AND VOH_ID = ?", {c.billId, c.expected})),
                  editor.kind().lineCount());
    }

    // Another desk takes the number before the save: the template is saved under the next one.
    VoucherTemplateEditor editor(ctx(), "ER");
    editor.show();
    ASSERT_TRUE(editor.addTemplate());
    // ER had no template, so show() stored 01 and the add proposes 02. This number is not reserved
    // while the template is being edited.
    ASSERT_EQ(editor.head.asString("VOH_ID"), "02");
    addHeads("ER", {"02"});
    editor.debitLines.first();
    editor.debitLines.setValue("ACC_NO", "1101");
    ASSERT_TRUE(editor.save());
    // The save looks for a free number again, and the head in memory must carry the new one. The
    // lines have to go under 03 as well, or they would end up with the head that the other desk
    // stored as 02.
    EXPECT_EQ(editor.head.asString("VOH_ID"), "03");
    EXPECT_TRUE(storedLines("ER", "03").startsWith("1D:1101::"));
    EXPECT_TRUE(storedLines("ER", "02").isEmpty());

    // A number that is no integer stops the numbering; nothing is added.
    addHeads("LZ", {"01", "0A"});
    VoucherTemplateEditor lz(ctx(), "LZ");
    lz.show();
    EXPECT_FALSE(lz.addTemplate());
    // This is an ASSERT because the next line reads the first message, which must exist.
    ASSERT_EQ(prompts.shown.size(), 1);
    EXPECT_TRUE(prompts.shown[0].contains("0A"));
    EXPECT_FALSE(lz.head.isEditing());
    EXPECT_EQ(lz.head.asString("VOH_ID"), "01") << "back on the template shown before";
    EXPECT_EQ(company().count("MF_VHID", Sql("BIL_ID = ?", {"LZ"})), 2);
}

TEST_F(VoucherTemplatesTest, HundredthTemplateIsRefused) {
    QStringList all;
    // Numbers are padded to two digits, 01 to 99, the form in which they are stored.
    for (int i = 1; i <= 99; ++i) all << QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0'));
    addHeads("EP", all);
    EXPECT_FALSE(FirstFreeTemplateNumber(ctx(), "EP").has_value());
    VoucherTemplateEditor editor(ctx(), "EP");
    editor.show();
    EXPECT_FALSE(editor.addTemplate());
    EXPECT_EQ(prompts.shown, QStringList{"Too Many Templates!"});
    EXPECT_FALSE(editor.head.isEditing());
    // The refused add must leave no half-made record behind: the editor is back on the first
    // template, not on an empty head.
    EXPECT_EQ(editor.head.asString("BIL_ID"), "EP");
    EXPECT_EQ(editor.head.asString("VOH_ID"), "01");
    EXPECT_EQ(company().count("MF_VHID", Sql("BIL_ID = ?", {"EP"})), 99);
}

TEST_F(VoucherTemplatesTest, UnknownCodeBlocksTheSaveAndLeavesTheStoredTemplateUntouched) {
    VoucherTemplateEditor editor(ctx(), "RT");
    editor.show();
    // What the editor does not show survives a save; the remark switch is the company's of today.
    company().exec(Sql("UPDATE TF_VHID SET DSR = ?, REM_ID = ? WHERE BIL_ID = ? AND ITM = ?", {"kept", "T", "RT", 2}));
    // The update above went past the editor, so its lines must be read again before they are
    // edited and saved.
    editor.loadTemplateLines();
    editor.debitLines.first();
    editor.debitLines.setValue("ACC_NO", "1101");
    editor.debitLines.setValue("ACC_EXP", "A01");
    EXPECT_TRUE(editor.head.isEditing()) << "a changed line marks the template changed";
    EXPECT_EQ(editor.debitLines.asString("ACC_NAME"), "Cash");
    ASSERT_TRUE(editor.save());
    const QString saved = storedLines("RT", "01");
    // Item 2 keeps its DSR text, but its REM_ID goes from T to F: the save writes the switch anew
    // for each line and does not keep the stored value.
    EXPECT_TRUE(saved.startsWith("1D:1101:A01::F|2D:::kept:F|3D::::F")) << saved.toStdString();
    editor.loadTemplateLines();
    editor.debitLines.first();
    EXPECT_EQ(editor.debitLines.asString("ACC_NAME"), "Cash") << "stored lines are shown with their names";
    EXPECT_FALSE(editor.head.isEditing());
    const QString name = storedName("RT", "01");

    using B = VoucherTemplateEditor::BadCode;
    struct Case {
        bool debit;
        const char* field;
        B expected;
        int message;
    };
    const Case cases[] = {
        {true, "ACC_NO", B::DebitAccount, 14000},
        {false, "ACC_NO", B::CreditAccount, 14000},
        {true, "ACC_EXP", B::DebitCashFlow, 15001},
        {false, "ACC_EXP", B::CreditCashFlow, 15001},
    };
    // The value is not reset between cases. Each case expects a different code, so a callback that
    // failed to come would still be noticed.
    B reported = B::None;
    editor.onBadCode = [&](B b) { reported = b; };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field + std::string(c.debit ? " debit" : " credit"));
        MMemTable& lines = c.debit ? editor.debitLines : editor.creditLines;
        editor.head.setValue("NAME", "Changed");
        lines.setRecNo(2);
        lines.setValue(c.field, "ZZ9");
        lines.first();
        // Messages pile up over the cases, so the list is emptied to compare just the one from
        // this save.
        prompts.shown.clear();
        EXPECT_FALSE(editor.save());
        EXPECT_EQ(prompts.shown, QStringList{invModel(c.message)});
        EXPECT_EQ(reported, c.expected);
        EXPECT_EQ(lines.recNo(), 2) << "the offending line is current";
        EXPECT_EQ(storedLines("RT", "01"), saved);
        EXPECT_EQ(storedName("RT", "01"), name);
        EXPECT_TRUE(editor.head.isEditing()) << "the user can mend the code";
        // Cancel drops the edit of the head and the reload brings back the stored lines. Otherwise
        // the ZZ9 of one case could be the one reported in the next.
        editor.head.cancel();
        editor.loadTemplateLines();
    }

    // Debit lines are checked before credit lines, and on a line the account before the cash flow.
    editor.creditLines.first();
    editor.creditLines.setValue("ACC_NO", "ZZ9");
    editor.debitLines.setRecNo(3);
    editor.debitLines.setValue("ACC_EXP", "ZZ9");
    editor.debitLines.setValue("ACC_NO", "ZZ9");
    EXPECT_EQ(editor.checkLineCodes(), B::DebitAccount);
    editor.debitLines.setValue("ACC_NO", "1102");
    EXPECT_EQ(editor.checkLineCodes(), B::DebitCashFlow);
    editor.debitLines.setValue("ACC_EXP", "");
    EXPECT_EQ(editor.checkLineCodes(), B::CreditAccount);
    editor.creditLines.setValue("ACC_NO", " ");
    EXPECT_EQ(editor.checkLineCodes(), B::None) << "blank codes pass";
}

TEST_F(VoucherTemplatesTest, SaveIsAllOrNothing) {
    VoucherTemplateEditor editor(ctx(), "PT");
    editor.show();
    editor.debitLines.first();
    editor.debitLines.setValue("ACC_NO", "1101");
    // This first save gives the stored state that the failed save below must leave as it was.
    ASSERT_TRUE(editor.save());
    const QString saved = storedLines("PT", "01");
    const QString name = storedName("PT", "01");

    // Both head and lines are changed, so that a save which kept only the head would be found out
    // by the stored name.
    editor.head.setValue("NAME", "Renamed");
    editor.creditLines.first();
    editor.creditLines.setValue("ACC_NO", "1102");
    // The lines cannot be written: the head's post is taken back with them.
    company().exec(Sql("ALTER TABLE TF_VHID RENAME TO TF_VHID_AWAY"));
    EXPECT_FALSE(editor.save());
    // The table gets its name back before the checks, since storedLines() reads from it.
    company().exec(Sql("ALTER TABLE TF_VHID_AWAY RENAME TO TF_VHID"));
    EXPECT_EQ(prompts.shown.size(), 1);
    EXPECT_EQ(storedName("PT", "01"), name);
    EXPECT_EQ(storedLines("PT", "01"), saved);
    // The failed save leaves the edit open with the typed name, so the user can simply save again,
    // as the test does next.
    EXPECT_TRUE(editor.head.isEditing());
    EXPECT_EQ(editor.head.asString("NAME"), "Renamed");

    ASSERT_TRUE(editor.save());
    EXPECT_EQ(storedName("PT", "01"), "Renamed");
    // PT has four debit lines, so its first credit line is item 5.
    EXPECT_TRUE(storedLines("PT", "01").contains("|5C:1102::"));

    // A delete takes the lines with the head.
    ASSERT_TRUE(editor.remove());
    EXPECT_EQ(company().count("MF_VHID", Sql("BIL_ID = ?", {"PT"})), 0);
    EXPECT_EQ(company().count("TF_VHID", Sql("BIL_ID = ?", {"PT"})), 0);
}

TEST_F(VoucherTemplatesTest, MovingAwayFromChangesAsksAndTheKindFollowsTheTemplate) {
    // Showing PT stores its template 01, which gives RT a neighbour to move to.
    VoucherTemplateEditor pt(ctx(), "PT");
    pt.show();
    VoucherTemplateEditor editor(ctx(), "RT");
    editor.show();
    int followed = -1;
    editor.onKindFollowed = [&](int p) { followed = p; };
    // Setting a value in a line also puts the head into editing, and that is what makes navigate()
    // ask.
    auto change = [&] {
        editor.debitLines.first();
        editor.debitLines.setValue("ACC_NO", "1101");
    };

    change();
    // Cancel stays on the template and keeps the change, so navigate() returns false.
    prompts.answers = {mrCancel};
    EXPECT_FALSE(editor.navigate(MHBKey::Prior));
    EXPECT_EQ(prompts.shown, QStringList{invModel(14001)});
    EXPECT_TRUE(editor.head.isEditing());
    EXPECT_EQ(editor.debitLines.asString("ACC_NO"), "1101");

    prompts.answers = {mrNo};
    // No also returns false: the change is dropped, but the editor stays on RT and does not go on
    // to the prior template.
    EXPECT_FALSE(editor.navigate(MHBKey::Prior));
    EXPECT_FALSE(editor.head.isEditing());
    EXPECT_EQ(editor.head.asString("BIL_ID"), "RT");
    EXPECT_EQ(editor.debitLines.asString("ACC_NO"), "") << "the change is dropped";

    change();
    prompts.answers = {mrYes};
    // Yes saves first and then moves. PT sorts before RT, so the prior template belongs to another
    // kind and the editor must switch to it.
    ASSERT_TRUE(editor.navigate(MHBKey::Prior));
    EXPECT_TRUE(storedLines("RT", "01").startsWith("1D:1101:"));
    EXPECT_EQ(editor.head.asString("BIL_ID"), "PT") << "templates of all kinds are walked in key order";
    EXPECT_EQ(followed, TemplateBillKindPosition("PT"));
    EXPECT_EQ(editor.position(), followed);
    // The line tables now have PT's 4 debits and 8 credits, where RT had 8 and 4.
    EXPECT_EQ(editor.debitLines.recordCount(), 4);
    EXPECT_EQ(editor.creditLines.recordCount(), 8);
}

// The find list names each template "RT (02)"; a pick moves to it, whatever kind is shown.
TEST_F(VoucherTemplatesTest, FoundTemplateOfAnotherKindIsShownWithItsKind) {
    EXPECT_EQ(TemplateFindText(" rt ", "02"), "RT (02)");
    EXPECT_EQ(TemplateFindText("ZZ", "01"), "ZZ") << "a bill id outside the catalogue stays as stored";

    addHeads("RT", {"01", "02"});
    VoucherTemplateEditor editor(ctx(), "PT");
    editor.show();
    int followed = -1;
    editor.onKindFollowed = [&](int p) { followed = p; };
    // The text from the find list is taken apart again into bill id and number, so both sides must
    // keep to the same form.
    ASSERT_TRUE(editor.moveToFound(TemplateFindText("RT", "02")));
    EXPECT_EQ(editor.head.asString("BIL_ID"), "RT");
    EXPECT_EQ(editor.head.asString("VOH_ID"), "02");
    EXPECT_EQ(followed, TemplateBillKindPosition("RT"));
    EXPECT_EQ(editor.debitLines.recordCount(), 0) << "the lines of the template found (none stored)";
    // A text without a number, an id outside the catalogue and a number that is not stored are all
    // refused, and the editor stays where it was.
    for (const char* bad : {"RT", "ZZ (01)", "RT (09)"}) EXPECT_FALSE(editor.moveToFound(bad)) << bad;
    EXPECT_EQ(editor.head.asString("VOH_ID"), "02");
}

// After a delete, an edit of the emptied table starts no template; the user's own add does.
TEST_F(VoucherTemplatesTest, DeleteIsFollowedByNoNewTemplate) {
    VoucherTemplateEditor editor(ctx(), "RT");
    editor.show();
    ASSERT_EQ(company().count("MF_VHID"), 1);
    ASSERT_TRUE(editor.remove());
    EXPECT_TRUE(editor.justDeleted());
    EXPECT_TRUE(editor.head.isEmpty());
    EXPECT_EQ(company().count("TF_VHID"), 0);

    // Editing an empty table would begin a new record. The flag left by the delete cancels that
    // with EAbort, which ends the action without a message.
    EXPECT_THROW(editor.head.edit(), EAbort);  // what typing a name into the empty window does
    EXPECT_FALSE(editor.head.isEditing());
    EXPECT_TRUE(editor.head.isEmpty());
    EXPECT_FALSE(editor.justDeleted()) << "only the next new record is cancelled";
    EXPECT_TRUE(prompts.shown.isEmpty()) << prompts.shown.join("; ").toStdString();

    // The user's own add after a delete is not swallowed.
    ASSERT_TRUE(editor.addTemplate());
    EXPECT_EQ(editor.head.asString("VOH_ID"), "01");
    ASSERT_TRUE(editor.save());
    ASSERT_TRUE(editor.remove());
    // Here the flag is still set from the delete just before, unlike at the first add, where the
    // cancelled edit had already used it up.
    ASSERT_TRUE(editor.addTemplate());
    EXPECT_TRUE(editor.head.isEditing());
    ASSERT_TRUE(editor.save());

    // Showing the window again clears the flag.
    addHeads("RT", {"02"});
    // The head was added by SQL, so the editor must read its table again before it can move there.
    editor.head.refresh();
    ASSERT_TRUE(editor.moveTo("RT", "02"));
    ASSERT_TRUE(editor.remove());
    EXPECT_TRUE(editor.justDeleted());
    // Template 01 is still stored, so show() loads it and makes no new one.
    editor.show();
    EXPECT_FALSE(editor.justDeleted());
    EXPECT_EQ(company().count("MF_VHID"), 1);
}
