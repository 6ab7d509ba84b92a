// User rights: program and data rights, special rights, hiding amount controls, and which users'
// records a user may see (own, subordinates', department's) as a bound condition and as a check.
#include <QLabel>
#include <QSqlQuery>
#include <QWidget>
#include <gtest/gtest.h>

#include "Language.h"
#include "Prompt.h"
#include "common/Rights.h"
#include "SqlDataSets.h"
#include "TestCompany.h"
#include "Edition.h"

using namespace qen;

namespace {
// An empty text becomes NULL, so a user added without a manager or department has NULL there and
// not ''. A row with '' has to be inserted directly.
QVariant orNull(const QString& s) { return s.isEmpty() ? QVariant() : QVariant(s); }
}  // namespace

class RightsTest : public test::CompanyTest {
protected:
    void user(const QString& usr, const QString& mng = {}, const QString& dep = {}, const QString& boss = {},
              const QString& comp = "01") {
        Database::exec(qen::UsersDatabase(company().ctx()), Sql("INSERT INTO PSWD (COMPNO, USR, MNG, DEP, COMP_BOSS) VALUES (?, ?, ?, ?, ?)",
                                            {comp, usr, orNull(mng), orNull(dep), orNull(boss)}));
    }
    // Letters T/F for DSP APD UPD PRT DEL R_OTH1 R_MENU R_CST R_QTY R_AMT R_TAX; "-" stores NULL.
    void rights(const QString& usr, const QString& pgm, const QString& letters) {
        // Three values are bound here and the loop adds one per letter, so the text must have
        // eleven letters to fill the fourteen placeholders, in the column order of the statement.
        Sql sql("INSERT INTO PSWD1 (COMPNO, USR, PGM, DSP, APD, UPD, PRT, DEL, R_OTH1, R_MENU, R_CST, R_QTY, R_AMT, R_TAX) "
                "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                {"01", usr, pgm});
        for (QChar c : letters) sql.bind(c == u'-' ? QVariant() : QVariant(QString(c)));
        Database::exec(qen::UsersDatabase(company().ctx()), sql);
    }
    // The company's users of the visibility cases: ME with subordinates A01 and B02.
    void staff() {
        user("ME", "", "D1");
        user("A01", "ME", "D1");
        user("B02", "A01", "D2");
        user("C03", "X09", "D1");  // C03 and X09 manage each other
        user("X09", "C03");
        user("S05", "S05");  // his own manager
        user("T06", "S05");
        // BOS reports to ME, yet the expected subordinates are A01, B02 and ME: a user marked as
        // boss is left out.
        user("BOS", "ME", "D2", "T");
        // Same manager and department as A01, so the company number alone keeps him out of both
        // lists.
        user("Z99", "ME", "D1", "", "02");  // another company
        ctx().record.UserName = "ME";
    }
    // Runs the condition inside a real WHERE, so its text and its bound values are tried together.
    // The order by ID lets the result be compared as a plain list.
    QList<int> idsWhere(const Sql& filter) {
        QSqlQuery q = Database::exec(company().orv(), Sql("SELECT ID FROM TST_REC WHERE ") + filter + Sql(" ORDER BY ID"));
        QList<int> ids;
        while (q.next()) ids << q.value(0).toInt();
        return ids;
    }
    void records() {
        company().exec(Sql("CREATE TABLE TST_REC (ID INTEGER NOT NULL, USR VARCHAR(20), PRIMARY KEY (ID))"));
        // The position in this list, from 1, is the ID the tests expect: 2 is A01, 9 has an empty
        // user and 10 has NULL. The last name, with an apostrophe, must not be taken for A01.
        const QVariant users[] = {"ME", "A01", "B02", "C03", "X09", "S05", "T06", "BOS", "", QVariant(), "Z99", "A01'"};
        int id = 0;
        for (const QVariant& u : users) company().exec(Sql("INSERT INTO TST_REC (ID, USR) VALUES (?, ?)", {++id, u}));
    }
};

TEST_F(RightsTest, ProgramAndDataRightsLetters) {
    user("BOS", "", "", "T");
    user("U01", "", "", "F");
    // The first six letters make the program rights and the last five the data rights. TFT-TT
    // gives YNYNYY, the NULL reading as N, and TFTFT gives YNYNY.
    rights("U01", "QEN01", "TFT-TTTFTFT");
    rights("U02", "QEN01", "TTTTTTTTTTT");  // rights without a user row still count
    // User and program names match regardless of case and outer blanks, so " qen01 " finds QEN01.
    // A boss has full rights even for a program without a row, while another user without a row
    // has none.
    const struct {
        const char* user;
        const char* pgm;
        // Cuts the answer: 3 turns YNYNYY into YNY, and 0 gives an empty text even for a boss.
        int maxLen;
        const char* program;
        const char* data;
    } cases[] = {
        {"BOS", "NOSUCH", 255, "YYYYYY", "YYYYY"}, {"U01", "QEN01", 255, "YNYNYY", "YNYNY"},
        {"U01", " qen01 ", 255, "YNYNYY", "YNYNY"}, {" U01 ", "Qen01", 255, "YNYNYY", "YNYNY"},
        {"U01", "QEN02", 255, "NNNNNN", "NNNNN"},   {"U09", "QEN01", 255, "NNNNNN", "NNNNN"},
        {"U02", "QEN01", 255, "YYYYYY", "YYYYY"},   {"U01", "QEN01", 3, "YNY", "YNY"},
        {"BOS", "X", 0, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2").arg(c.user, c.pgm).toStdString());
        ctx().record.UserName = c.user;
        EXPECT_EQ(GetProgramRights(ctx(), c.pgm, c.maxLen), c.program);
        EXPECT_EQ(GetDataRights(ctx(), c.pgm, c.maxLen), c.data);
    }
}

TEST_F(RightsTest, SpecialRightOfUsersWhoAreNotBosses) {
    user("BOS", "", "", "T");
    // Both users get the same row, so the boss mark alone explains why BOS is reported as having
    // no special right.
    for (const char* u : {"U01", "BOS"})
        company().exec(Sql("INSERT INTO SPC_PSWD (USR, CTRL_ID, SPC_ID) VALUES (?, ?, ?)", {u, "INVCA_PO", "T"}));
    const struct {
        const char* user;
        const char* ctrl;
        bool none;
        const char* value;
    } cases[] = {{"U01", "INVCA_PO", false, "T"}, {"U01", "QENCJ_CHK_SW", true, ""}, {"BOS", "INVCA_PO", true, ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2").arg(c.user, c.ctrl).toStdString());
        ctx().record.UserName = c.user;
        // The starting text shows that the call overwrites the value even when it finds no right;
        // it then comes back empty.
        QString value = "default";
        EXPECT_EQ(GetSpecialRight(ctx(), c.ctrl, value), c.none);
        EXPECT_EQ(value, c.value);
    }
}

TEST_F(RightsTest, AmountControlsAreHiddenOnlyWithoutTheAmountRight) {
    user("U01");
    // The tenth letter is R_AMT, so the amount right is missing while the tax right in the
    // eleventh is granted.
    rights("U01", "NOAMT", "TTTTTTTTTFT");
    // The reverse case: cost (eighth) and tax (eleventh) are refused but the amount right is
    // there, so nothing may be hidden, not even TaxEdit.
    rights("U01", "NOCSTTAX", "TTTTTTTFTTF");
    ctx().record.UserName = "U01";
    // Plain objects take the place of controls. Their kind is read from the qenKind property, and
    // hiding shows up as a "visible" property set to false.
    struct Controls {
        QObject owner;
        QObject *amt, *label, *nested, *grid, *unlisted;
        QObject box;
        Controls() {
            auto make = [](QObject* parent, const char* name, const char* kind) {
                auto* o = new QObject(parent);
                o->setObjectName(name);
                o->setProperty("qenKind", kind);
                return o;
            };
            box.setParent(&owner);
            amt = make(&owner, "AmtEdit", "MCurrencyEdit");
            label = make(&owner, "AMTLABEL", "MLabel");
            // This one sits inside box, one level below the owner, so a search of direct children
            // alone would miss it.
            nested = make(&box, "TaxEdit", "TDBEdit");
            grid = make(&owner, "AmtGrid", "MDBGrid");
            unlisted = make(&owner, "Other", "MDBEdit");
        }
        // box is a member and not a heap object, so owner must not delete it as its child. The
        // objects from make are left to their parents.
        ~Controls() { box.setParent(nullptr); }
        // The property does not exist until something sets it, so an untouched object counts as
        // not hidden.
        static bool hidden(QObject* o) { return o->property("visible").isValid() && !o->property("visible").toBool(); }
    };
    // Case differs from the object names and one entry follows a blank, so matching has to ignore
    // both. "Other" is left out on purpose to stay visible.
    const QString names = "amtedit, AmtLabel,AmtGrid,TaxEdit";
    {
        Controls c;
        ApplyFieldRights(ctx(), &c.owner, "noamt", names);
        EXPECT_TRUE(Controls::hidden(c.amt));
        EXPECT_TRUE(Controls::hidden(c.label));
        EXPECT_TRUE(Controls::hidden(c.nested));
        EXPECT_FALSE(Controls::hidden(c.grid)) << "not a kind that is hidden";
        EXPECT_FALSE(Controls::hidden(c.unlisted));
    }
    // NOSUCH has no rights row and counts as lacking the amount right, so its controls are hidden;
    // NOCSTTAX has the right and keeps them.
    for (const char* pgm : {"NOCSTTAX", "NOSUCH"}) {
        Controls c;
        ApplyFieldRights(ctx(), &c.owner, pgm, names);
        for (QObject* o : {c.amt, c.label, c.nested}) EXPECT_EQ(Controls::hidden(o), QString(pgm) == "NOSUCH") << pgm;
    }
    {
        Controls c;
        ApplyFieldRights(ctx(), &c.owner, "NOAMT", "");
        EXPECT_FALSE(Controls::hidden(c.amt));
    }
    QWidget window;
    auto* shown = new QLabel(&window);
    shown->setObjectName("AmtEdit");
    shown->setProperty("qenKind", "MCurrencyEdit");
    auto* plain = new QLabel(&window);
    plain->setObjectName("AmtEdit");
    // Child widgets are not visible until their window is shown; without this the check on the
    // plain label would fail.
    window.show();
    HideNamedControls(ctx(), &window, "AMTEDIT");
    EXPECT_FALSE(shown->isVisible());
    EXPECT_TRUE(plain->isVisible()) << "a QLabel is no kind of ours";
}

TEST_F(RightsTest, UserFilterSqlByModeRunsAgainstATable) {
    staff();
    records();
    const Sql sub = UserFilterSql(ctx(), "USR", 3);
    // Mode 3 binds one value per visible user in name order, then adds two tests that let records
    // without a user through.
    EXPECT_EQ(sub.text, "(((USR=?)Or(USR=?)Or(USR=?)Or(USR='')Or(USR IS NULL)))");
    EXPECT_EQ(sub.values, (QVariantList{"A01", "B02", "ME"}));
    // An empty field name falls back to USR in the condition.
    EXPECT_EQ(UserFilterSql(ctx(), "", 2).text, "((USR=?))");
    const QList<int> all{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    // Mode 2 gives the user's own record and leaves out those without a user. Mode 3 adds the
    // subordinates, IDs 2 and 3. Mode 4 takes department D1, IDs 1, 2 and 4. Modes 3 and 4 also
    // keep 9 and 10.
    const struct {
        const char* field;
        int mode;
        QList<int> ids;
    } cases[] = {
        {"", -1, all},
        {"USR", 1, all},
        {"USR", 2, {1}},
        {"USR", 3, {1, 2, 3, 9, 10}},
        {"USR", 4, {1, 2, 4, 9, 10}},
        {"USR", 5, all},
        {" TST_REC.USR ", 3, {1, 2, 3, 9, 10}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 mode %2").arg(c.field).arg(c.mode).toStdString());
        const Sql f = UserFilterSql(ctx(), c.field, c.mode);
        if (c.mode <= 1 || c.mode > 4) EXPECT_EQ(f.text, "(1=1)");
        EXPECT_EQ(idsWhere(f), c.ids);
    }
    // The field name goes into the SQL as text, so it is checked even in mode 1, whose condition
    // does not use it. One table prefix is accepted, two are not.
    for (const char* bad : {"USR;DROP TABLE TST_REC", "USR)", "A B", "1USR", "USR--", "A.B.C", "USR='x'"})
        EXPECT_THROW(UserFilterSql(ctx(), bad, 1), std::invalid_argument) << bad;
}

TEST_F(RightsTest, ManagerChainWalksEndOnCyclesAndSelfManagers) {
    const struct {
        const char* what;
        std::vector<std::pair<const char*, const char*>> managers;  // user, manager
        const char* subordinates;
    } cases[] = {
        {"chain", {{"A", "ME"}, {"B", "A"}, {"C", "B"}}, ",A,B,C,ME,"},
        {"cycle A-B-A", {{"A", "B"}, {"B", "A"}}, ",ME,"},
        {"cycle through ME", {{"A", "ME"}, {"ME", "A"}}, ",A,ME,"},
        {"below a cycle", {{"A", "B"}, {"B", "A"}, {"C", "A"}}, ",ME,"},
        {"self-managed", {{"S", "S"}, {"T", "S"}, {"ME", "S"}}, ",ME,"},
        {"manager without a row", {{"U", "NOBODY"}}, ",ME,"},
        {"not the user himself", {{"ME", "ME"}}, ",ME,"},
    };
    ctx().record.UserName = "ME";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The rows of the previous case would otherwise add further chains to this one.
        Database::exec(qen::UsersDatabase(company().ctx()), Sql("DELETE FROM PSWD"));
        bool hasMe = false;
        for (const auto& [u, m] : c.managers) {
            user(u, m);
            hasMe = hasMe || QString(u) == "ME";
        }
        // ME gets a row here unless the case already gave him one with a manager.
        if (!hasMe) user("ME");
        EXPECT_EQ(SubordinateUsers(ctx()), c.subordinates);
    }
}

TEST_F(RightsTest, DepartmentAndItsUsersByBoundValues) {
    // The apostrophe would break the statement if the department were pasted into the SQL instead
    // of bound.
    user("ME", "", "D'1");
    user("A", "", "D'1");
    user("B", "", "D2");
    user("C", "", "D'1", "", "02");
    user("E", "", "");
    // E has NULL and F has '' as department; both count as having none and are found together.
    Database::exec(qen::UsersDatabase(company().ctx()), Sql("INSERT INTO PSWD (COMPNO, USR, DEP) VALUES (?, ?, ?)", {"01", "F", ""}));
    ctx().record.UserName = "ME";
    EXPECT_EQ(DepartmentOfUser(ctx()), "D'1");
    EXPECT_EQ(DepartmentUsers(ctx()), ",A,ME,");
    ctx().record.UserName = "E";
    EXPECT_EQ(DepartmentOfUser(ctx()), "");
    EXPECT_EQ(DepartmentUsers(ctx()), ",E,F,") << "users without a department";
    // A user without a row is treated like one without a department.
    ctx().record.UserName = "NOROW";
    EXPECT_EQ(DepartmentUsers(ctx()), ",E,F,");
    Database::exec(qen::UsersDatabase(company().ctx()), Sql("DELETE FROM PSWD WHERE DEP = '' OR DEP IS NULL"));
    // With E and F gone nobody is left; the empty list is a single comma, and the filter keeps
    // just its tests for records without a user.
    EXPECT_EQ(DepartmentUsers(ctx()), ",");
    EXPECT_EQ(UserFilterSql(ctx(), "USR", 4).text, "(((USR='')Or(USR IS NULL)))");
}

TEST_F(RightsTest, RecordVisibilityOfTheCurrentRecord) {
    staff();
    MMemTable rows;
    rows.addField({"USR", FieldType::String});
    const struct {
        int mode;
        const char* user;
        bool visible;
    } cases[] = {{0, "X", true},  {1, "X", true},   {2, "ME", true},  {2, "A01", false}, {2, "", false},
                 {3, "B02", true}, {3, "C03", false}, {3, "BOS", false}, {3, "", true},    {4, "C03", true},
                 {4, "B02", false}, {4, "", true},   {5, "X", true}};
    const QString notAllowed = LoadFormResourceStr("COMMON", 18002);
    for (const auto& c : cases) {
        SCOPED_TRACE(QStringLiteral("mode %1 user %2").arg(c.mode).arg(c.user).toStdString());
        ScriptedPrompter prompts;
        rows.close();
        rows.open();
        rows.append();
        rows.setValue("USR", c.user);
        rows.post();
        // Answers for the current record what the SQL condition answers for a table, and tells the
        // user when the record is not allowed.
        EXPECT_EQ(ApplyFindWindowUserFilter(ctx(), rows, {"USR", c.mode}), c.visible);
        EXPECT_TRUE(ApplyFindWindowUserFilter(ctx(), rows, {"", c.mode})) << "no user field";
        // Takes a record that may not be seen out of the data set. The field name is found in
        // lower case too.
        CheckRecordVisible(ctx(), rows, {"usr", c.mode});
        EXPECT_EQ(rows.isEmpty(), !c.visible);
        // A hidden record brings the message twice, once from each of the two checks; the call
        // with an empty field name adds none.
        EXPECT_EQ(prompts.shown, c.visible ? QStringList() : QStringList({notAllowed, notAllowed}));
    }

    records();
    ScriptedPrompter prompts;
    MSQLTable bill(ctx().orvDataName(), "TST_REC", "ID");
    bill.keyRecordOnly = true;
    // Record 2 belongs to A01, which mode 2 hides from ME. Only the loaded row goes: the table
    // keeps its twelve, and record 1 can still be found afterwards.
    ASSERT_TRUE(bill.findKey({2}));
    CheckRecordVisible(ctx(), bill, {"USR", 2});
    EXPECT_TRUE(bill.isOpen());
    EXPECT_TRUE(bill.isEmpty());
    EXPECT_EQ(company().count("TST_REC"), 12) << "nothing is deleted from the table";
    EXPECT_TRUE(bill.findKey({1}));
}
