// The edition setting: read from the host's configuration, the users and rights found in the
// Template database in the earlier edition, and the host's MDI child asked for without the
// parameter there.
#include <QTemporaryDir>
#include <QTextStream>

#include "CompanyLogin.h"
#include "EarlierEdition.h"
#include "HostInterface.h"
#include "Password.h"
#include "TestCompany.h"
#include "common/Rights.h"

using namespace qen;
using namespace qen::test;

namespace {

TEST(EditionSetting, ReadFromTheHostsConfiguration) {
    // The loop changes the global edition directly, through SetEdition and the loader. This object
    // puts the run's edition back at the end.
    ScopedEdition keep(Edition::Later);
    QTemporaryDir dir;
    struct Case {
        const char* content;  // nullptr: no file
        bool ok;
        Edition edition;
    };
    // A missing file or a missing key is no error and leaves the edition as it was. Case and
    // surrounding blanks do not matter, so " Later " is accepted. An unknown value such as ORV
    // fails with a reason and also changes nothing.
    for (const Case& c : {Case{nullptr, true, Edition::Later}, Case{"[Host]\nEdition=earlier\n", true, Edition::Earlier},
                          Case{"[Host]\nEdition= Later \n", true, Edition::Later}, Case{"[Host]\nOther=1\n", true, Edition::Later},
                          Case{"[Host]\nEdition=ORV\n", false, Edition::Later}}) {
        // Starts afresh for each case, so that Earlier from the second case cannot carry over into
        // the ones after it.
        SetEdition(Edition::Later);
        // A file of its own for each case: QSettings keeps what it read of a path for a while.
        static int n = 0;
        const QString file = dir.filePath(QStringLiteral("qenhost%1.ini").arg(++n));
        if (c.content) {
            // The file object ends with this block, which closes the file and writes it out before
            // the loader reads it.
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.content);
        }
        QString why;
        EXPECT_EQ(LoadEditionFromIni(file, &why), c.ok) << (c.content ? c.content : "none");
        EXPECT_EQ(CurrentEdition(), c.edition) << (c.content ? c.content : "none");
        EXPECT_EQ(why.isEmpty(), c.ok);
    }
}

class EditionUsersTest : public CompanyTest {};

TEST_F(EditionUsersTest, TheEarlierEditionFindsUsersAndRightsInTemplate) {
    // The same user stands in both databases with different passwords and rights, so a result
    // tells which database was read. The system one grants only DSP, giving YNNNNN, and Template
    // adds APD, giving YYNNNN.
    Database::exec(company().sys(), Sql("INSERT INTO PSWD (COMPNO, USR, PWD, COMP_BOSS) VALUES ('01', 'AMY', ?, 'F')",
                                        {HashPassword("sys")}));
    Database::exec(company().sys(), Sql("INSERT INTO PSWD1 (COMPNO, USR, PGM, DSP) VALUES ('01', 'AMY', 'UAC', 'T')"));
    Database::exec(company().tpl(), Sql("INSERT INTO PSWD (COMPNO, USR, PWD, COMP_BOSS) VALUES ('01', 'AMY', ?, 'F')",
                                        {HashPassword("tpl")}));
    Database::exec(company().tpl(), Sql("INSERT INTO PSWD1 (COMPNO, USR, PGM, DSP, APD) VALUES ('01', 'AMY', 'UAC', 'T', 'T')"));
    ctx().record.CompNo = "01";
    ctx().record.UserName = "AMY";
    struct Case {
        Edition edition;
        const char *good, *bad, *rights;
    };
    for (const Case& c : {Case{Edition::Later, "sys", "tpl", "YNNNNN"}, Case{Edition::Earlier, "tpl", "sys", "YYNNNN"}}) {
        ScopedEdition e(c.edition);
        // Without this, users or rights read under the other edition could be used again and hide
        // the switch.
        ctx().dropCaches();
        QString why;
        EXPECT_TRUE(CheckCompanyLogin(ctx(), "01", "AMY", c.good, &why)) << why.toStdString();
        // The wrong password is the right one in the other database, so this fails if the login
        // looks there as well.
        EXPECT_FALSE(CheckCompanyLogin(ctx(), "01", "AMY", c.bad, &why));
        EXPECT_EQ(GetProgramRights(ctx(), "UAC").left(6), c.rights);
        EXPECT_EQ(UsersDatabaseName(ctx()), c.edition == Edition::Earlier ? ctx().templateName() : ctx().systemName());
    }
}

TEST(EditionHost, TheEarlierHostIsAskedWithoutTheParameter) {
    QStringList asked;
    host().RunMDIChild = [&](const QString& c, QObject**, const QString& p) {
        asked << "later " + c + "(" + p + ")";
        return 1;
    };
    HostRunMDIChildNoParam() = [&](const QString& c, QObject**) {
        asked << "earlier " + c;
        return 2;
    };
    QObject* instance = nullptr;
    {
        ScopedEdition e(Edition::Later);
        EXPECT_EQ(RunHostMDIChild("TQenAAForm", &instance), 1);
    }
    {
        ScopedEdition e(Edition::Earlier);
        EXPECT_EQ(RunHostMDIChild("TQenAAForm", &instance), 2);
    }
    host() = HostInterface();
    HostRunMDIChildNoParam() = nullptr;
    EXPECT_EQ(asked, QStringList({"later TQenAAForm()", "earlier TQenAAForm"}));
    ScopedEdition e(Edition::Earlier);
    EXPECT_EQ(RunHostMDIChild("TQenAAForm", &instance), 0) << "no such host call: nothing opened";
}

}  // namespace
