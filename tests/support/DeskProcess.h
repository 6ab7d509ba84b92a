#pragma once
// Two desks in two processes: the test program runs itself again, filtered to a child test that
// prepares the other desk's bill, writes 'ready' into the table DESK_SYNC, waits for 'go' and
// prints what its save gave on a line "DESK RESULT: ...". The company text and the polling are
// those of the two-desk threads (TwoDesks.h).

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "CompanyContext.h"
#include "TestCompany.h"
#include "../posting/TwoDesks.h"

namespace qen::test {

// Runs the child test `childTest` with QEN_DESK_PLAN = `plan` on `company`; once the child is
// ready, runs `meanwhile` (this desk's save) and tells the child to go. The child's result,
// empty (with a failure) when it printed none.
QString RunDeskChild(TestCompany& company, const QString& childTest, const QString& plan,
                     const std::function<void()>& meanwhile);
// Runs `count` children of `childTest` at once, each with its index (0 ..) besides the plan; once
// all are ready, tells them to go and waits for them up to `seconds`. Their results in the order
// of their indexes, empty (with a failure) where one printed none.
QStringList RunDeskChildren(TestCompany& company, const QString& childTest, const QString& plan, int count,
                            int seconds);

// In the child test: its plan, its index among the children and the parent's company; nothing
// when the test program runs by itself (the child test then skips).
struct DeskChildSetup {
    QString plan;
    ConnectionSetting company;
    int index = 0;
};
std::optional<DeskChildSetup> DeskChild();
// The child's bill is prepared: says so and waits for the parent's go; false when none came.
bool DeskChildReady(CompanyContext& ctx);
void PrintDeskResult(const QString& result);

// The record of the child's desk: the user ADMIN of company 01.
TCompanyRecord ChildDeskRecord();
// In the child test: opens the parent's company with `record` as the current context while `work`
// runs, and prints what `work` gives as the desk's result.
void RunChildDesk(const DeskChildSetup& setup, const TCompanyRecord& record,
                  const std::function<QString(CompanyContext&)>& work);

}  // namespace qen::test
