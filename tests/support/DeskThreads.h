#pragma once
// Several desks at once in threads of one process, each on its own connection with its own
// messages: every desk opens its context and makes its bills in turn (the runtime's table of
// transaction depths is shared by all connections), then all desks do their work at the same
// time, and close in turn. The prompt interface is one for the process: while the desks work,
// each thread's questions and messages go to its own scripted prompter, and the prompter that was
// installed before is installed again at the end. A unit of work that is not inside another
// installs a prompter of its own for the process, so a desk's writes run inside a transaction the
// desk holds (its units of work nest in it and ask where they are), as a clerk's would in a
// process of their own. On SQLite that transaction holds the database: a desk opens it only once
// its questions are answered.

#include <QString>
#include <functional>
#include <vector>

#include "CompanyContext.h"
#include "Prompt.h"

namespace qen::test {

// What one desk does, made on its context (with its messages) before the desks start together.
using DeskWork = std::function<void()>;
using DeskMaker = std::function<DeskWork(CompanyContext& ctx, ScriptedPrompter& messages)>;

// Runs the desks' work at once; the errors of the desks (an exception's text), empty where a desk
// had none.
std::vector<QString> RunDesksAtOnce(const ConnectionSetting& setting, const TCompanyRecord& record,
                                    const std::vector<DeskMaker>& desks);

}  // namespace qen::test
