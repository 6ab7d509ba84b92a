/*
 * Drives the bill list window by key presses and checks what reaches the host's RunDLL1 hook. F8
 * hands over the menu name stored in DATAEX for the bill kind, joined with the chosen number,
 * while Esc rejects the window and adds no call.
 */
#include <QKeyEvent>
#include <QListWidget>
#include <QTest>
#include <gtest/gtest.h>

#include "HostInterface.h"
#include "common/ui/InvBA3Form.h"
#include "TestCompany.h"

using namespace qen;

class InvBA3FormTest : public test::CompanyTest {};

TEST_F(InvBA3FormTest, F8OpensTheChosenBillAndEscOpensNothing) {
    Database::exec(company().tpl(), Sql("INSERT INTO DATAEX (BIL_ID, MENU_NAME) VALUES (?, ?)", {"EP", "QENEXP"}));
    QStringList opened;
    host().RunDLL1 = [&](const QString& m, const QString& p) { opened << m + ":" + p; };
    TInvBA3Form* dlg = TInvBA3Form::instance(ctx(), nullptr);
    EXPECT_EQ(TInvBA3Form::instance(ctx(), nullptr), dlg);
    dlg->billKind = "EP";
    dlg->setBills({"EP0001", "EP0002"});
    dlg->show();
    EXPECT_EQ(dlg->ListBox->currentRow(), 0);
    dlg->ListBox->setCurrentRow(1);
    QTest::keyClick(dlg, Qt::Key_F8);
    EXPECT_EQ(opened, QStringList{"QENEXP:EP0002"});
    dlg->show();
    QTest::keyClick(dlg, Qt::Key_Escape);
    EXPECT_EQ(dlg->result(), QDialog::Rejected);
    EXPECT_EQ(opened.size(), 1);
    delete dlg;
    // The hook holds a reference to the local list, so it is replaced before that list goes out of
    // scope.
    host() = HostInterface();
}
