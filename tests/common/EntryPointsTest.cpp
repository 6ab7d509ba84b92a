/*
 * Checks the table that maps exported names to windows, then runs entries through callbacks placed
 * in the shared HostInterface. A run asks for each data module in table order, then opens the
 * window, whose return value becomes the result. The last test reads TQenDATA lookup tables in a
 * test company.
 */
#include <QSet>
#include <gtest/gtest.h>

#include "common/EntryPoints.h"
#include "HostInterface.h"
#include "common/QenDataModule.h"
#include "TestCompany.h"

using namespace qen;

TEST(EntryPoints, TableHoldsEveryWindowOnceWithItsDataModules) {
    const auto& t = EntryPointTable();
    ASSERT_EQ(t.size(), 77u);
    QSet<QString> names;
    int modal = 0;
    for (const EntryPoint& e : t) {
        names.insert(QString::fromLatin1(e.exportName));
        if (e.modal) ++modal;
    }
    // The set drops duplicates, so 77 names from 77 rows means no export name occurs twice.
    EXPECT_EQ(names.size(), 77);
    EXPECT_EQ(modal, 10);
    const EntryPoint* aa = FindEntryPoint("DoQenAA");
    ASSERT_NE(aa, nullptr);
    EXPECT_EQ(aa->dataModules, (QStringList{"TQenDATA", "TQenAAData"}));
    EXPECT_EQ(FindEntryPoint("DoQenCC421")->ordinal, 42);
}

TEST(EntryPoints, AskForDataModulesThenTheWindowWithTheSameInstanceVariables) {
    QStringList calls;
    QList<QObject**> vars;
    host().RunDataModule = [&](const QString& c, QObject** v) {
        calls << "dm:" + c;
        vars << v;
        return 1;
    };
    host().RunMDIChild = [&](const QString& c, QObject** v, const QString& p) {
        calls << "mdi:" + c + ":" + p;
        vars << v;
        return 7;
    };
    host().RunDialog = [&](const QString& c, QObject** v) {
        calls << "dlg:" + c;
        return 1;
    };
    EXPECT_EQ(RunEntryPoint("DoQenAA"), 7);
    EXPECT_EQ(RunEntryPoint("DoQenAA"), 7);
    EXPECT_EQ(calls.mid(0, 3), (QStringList{"dm:TQenDATA", "dm:TQenAAData", "mdi:TQenAAForm:"}));
    // Each run records three addresses: two data modules, then the window. Indexes 3 to 5 are
    // therefore the second run, and 6 is the first module of DoQenBA.
    EXPECT_EQ(vars.mid(0, 3), vars.mid(3, 3)) << "the same instance variables both times";
    RunEntryPoint("DoQenBA");
    EXPECT_EQ(vars[6], vars[0]) << "one TQenDATA variable for every entry point";
    EXPECT_EQ(RunEntryPoint("DoQenAK"), 1);
    EXPECT_EQ(calls.last(), "dlg:TQenAkForm");
    EXPECT_EQ(RunEntryPoint("DoQenZZ"), 0);
    // The callbacks capture this test's locals by reference, so they must be removed before those
    // locals go.
    host() = HostInterface();
}

class QenDataModuleTest : public test::CompanyTest {};

TEST_F(QenDataModuleTest, LookupTablesReadByKey) {
    company().exec(Sql("INSERT INTO SALM (SAL_NO, NAME) VALUES (?, ?)", {"S1", "Wang"}));
    TQenDATA dm(ctx());
    ASSERT_TRUE(dm.SALM_Tbl.findKey({"S1"}));
    EXPECT_EQ(dm.SALM_Tbl.asString("NAME"), "Wang");
    EXPECT_FALSE(dm.BACC_Tbl.findKey({"none"}));
}
