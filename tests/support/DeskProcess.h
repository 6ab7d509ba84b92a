#pragma once
// Two desks in two processes: the test program runs itself again, filtered to a child test that
// prepares the other desk's bill, writes 'ready' into the table DESK_SYNC, waits for 'go' and
// prints what its save gave on a line "DESK RESULT: ...".

#include <QString>
#include <functional>
#include <optional>

#include "CompanyContext.h"
#include "TestCompany.h"

namespace qen::test {

// The company as another process opens it: the SQLite folder or a PostgreSQL URL.
QString CompanyText(const ConnectionSetting& s);
// Polls until `done`; false after `ms` milliseconds.
bool WaitFor(const std::function<bool()>& done, int ms);

// Runs the child test `childTest` with QEN_DESK_PLAN = `plan` on `company`; once the child is
// ready, runs `meanwhile` (this desk's save) and tells the child to go. The child's result,
// empty (with a failure) when it printed none.
QString RunDeskChild(TestCompany& company, const QString& childTest, const QString& plan,
                     const std::function<void()>& meanwhile);

// In the child test: its plan and the parent's company; nothing when the test program runs by
// itself (the child test then skips).
struct DeskChildSetup {
    QString plan;
    ConnectionSetting company;
};
std::optional<DeskChildSetup> DeskChild();
// The child's bill is prepared: says so and waits for the parent's go; false when none came.
bool DeskChildReady(CompanyContext& ctx);
void PrintDeskResult(const QString& result);

}  // namespace qen::test
