#pragma once
// One user operation (a save, a delete, a button's work) on a company database. Every exception
// rolls the transaction back, brings the datasets back to what was being edited and is shown to
// the user through the prompt interface; an abort is silent.
//
// No dialog waits for the clerk while the transaction holds locks: a question asked inside it
// rolls the work back, is asked with no transaction open, and the work runs again with that
// answer given back without a dialog. Plain messages shown inside the transaction wait until it
// has finished.

#include <QList>
#include <QSqlDatabase>
#include <functional>

#include "DataSet.h"

namespace qen {

class CompanyContext;

class UserOperation {
public:
    explicit UserOperation(QSqlDatabase db) : db_(std::move(db)) {}

    CompanyContext* context = nullptr;  // messages in its company's language (else the current one)
    bool transaction = true;          // false: the body runs without a transaction
    QList<DataSet*> datasets;         // brought back to their editing state on failure
    std::function<void()> afterRollback;  // the window re-reads what a rollback undid

    // True when the body ran to the end and its transaction committed.
    bool run(const std::function<void()>& body);

private:
    QSqlDatabase db_;
};

// How often a unit of work is tried when the engine breaks it off for a conflict between desks
// (ConflictError: a deadlock or a serialization failure), before the error is shown.
constexpr int kConflictTries = 6;

// Runs `body` as one transaction on db, committed at its end. When the engine breaks it off for a
// conflict between desks, the whole body runs again from its start (after a short wait that grows),
// up to kConflictTries times in all; then, and for any other error, the exception goes to the
// caller with everything rolled back. `beforeRetry` brings the caller's state back to where the
// body started. Inside an outer unit of work the body runs once: the outer unit is the one tried again.
void RunRetryingConflicts(QSqlDatabase db, const std::function<void()>& body,
                          const std::function<void()>& beforeRetry = {});

// The conflicts between desks the engine reported to the units of work of this process so far:
// how many broke a unit off (deadlocks among them; the others could not be serialized), and how
// many of those were run again (the others reached the caller).
struct ConflictCounts {
    int seen = 0;
    int deadlocks = 0;
    int retried = 0;
};
ConflictCounts ConflictsSoFar();

// The text the user is shown for an exception (empty for an abort), in `language` (0..2; -1:
// the current company's).
QString ExceptionText(std::exception_ptr e, int language = -1);

}  // namespace qen
