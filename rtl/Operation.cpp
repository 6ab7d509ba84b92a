#include "Operation.h"

#include <QThread>
#include <atomic>
#include <optional>
#include <random>

#include "CompanyContext.h"
#include "Database.h"
#include "Language.h"
#include "Prompt.h"

namespace qen {

namespace {

// Thrown out of a transaction when a question needs the clerk. Not a std::exception, so that a
// handler catching those does not take it for its own error.
struct QuestionDeferred {
    QString text;
    MsgDlgType type;
    int buttons;
};

struct Answer {
    QString text;
    MsgDlgType type;
    int buttons;
    int answer;
};

// Installed while a transaction is open: questions come from the answers gathered so far,
// plain messages wait until the transaction has finished.
class DeferringPrompter : public Prompter {
public:
    DeferringPrompter(QList<Answer>& answers) : answers_(answers), previous_(&prompter()) { setPrompter(this); }
    ~DeferringPrompter() override { uninstall(); }
    void uninstall() {
        if (previous_) setPrompter(previous_ == this ? nullptr : previous_);
        previous_ = nullptr;
    }
    Prompter* previous() const { return previous_; }

    int messageDlg(const QString& text, MsgDlgType type, int buttons) override {
        if (buttons == mbOK || buttons == 0) {
            deferred_.append({text, type, buttons, mbOK});
            return mrOK;
        }
        for (int i = 0; i < answers_.size(); ++i) {
            if (used_.contains(i)) continue;
            const Answer& a = answers_[i];
            if (a.text == text && a.type == type && a.buttons == buttons) {
                used_.append(i);
                return a.answer;
            }
        }
        throw QuestionDeferred{text, type, buttons};
    }
    void showDeferred(Prompter& to) {
        const QList<Answer> d = std::exchange(deferred_, {});
        for (const Answer& m : d) to.messageDlg(m.text, m.type, m.buttons);
    }
    void dropDeferred() { deferred_.clear(); }

private:
    QList<Answer>& answers_;
    QList<int> used_;
    QList<Answer> deferred_;
    Prompter* previous_;
};

std::atomic<int> g_conflictsSeen{0}, g_deadlocks{0}, g_conflictsRetried{0};

// Counts a conflict the engine reported to an outermost unit; `retried`: the unit runs again.
void countConflict(const ConflictError& e, bool retried) {
    ++g_conflictsSeen;
    if (e.nativeCode() == QLatin1String("40P01")) ++g_deadlocks;
    if (retried) ++g_conflictsRetried;
}

// A short wait before the next try, growing with the tries and spread so that two desks do not
// meet again at once.
void waitBeforeRetry(int attempt) {
    thread_local std::minstd_rand spread{std::random_device{}()};
    const int base = 20 << std::min(attempt, 4);
    QThread::msleep(unsigned(base + int(spread() % unsigned(base))));
}

QString text(int language, int number) {
    return language < 0 ? LoadFormResourceStr(QStringLiteral("QEN"), number)
                        : LoadFormResourceStr(language, QStringLiteral("QEN"), number);
}

}  // namespace

QString ExceptionText(std::exception_ptr e, int language) {
    try {
        std::rethrow_exception(e);
    } catch (const EAbort&) {
        return {};
    } catch (const DbError& x) {
        return x.userText(language);
    } catch (const DataSetError& x) {
        return QString::fromUtf8(x.what());
    } catch (const std::exception& x) {
        return text(language, 23).arg(QString::fromUtf8(x.what()));
    } catch (...) {
        return text(language, 24);
    }
}

ConflictCounts ConflictsSoFar() { return {g_conflictsSeen.load(), g_deadlocks.load(), g_conflictsRetried.load()}; }

void RunRetryingConflicts(QSqlDatabase db, const std::function<void()>& body, const std::function<void()>& beforeRetry) {
    const bool nested = Transaction::depth(db) > 0;
    for (int attempt = 1;; ++attempt) {
        try {
            Transaction tx(db);
            body();
            tx.commit();
            return;
        } catch (const ConflictError& e) {
            if (nested) throw;  // counted by the outer unit
            const bool again = attempt < kConflictTries;
            countConflict(e, again);
            if (!again) throw;
        }
        if (beforeRetry) beforeRetry();
        waitBeforeRetry(attempt);
    }
}

bool UserOperation::run(const std::function<void()>& body) {
    QList<DataSet::EditSnapshot> before;
    for (DataSet* d : datasets) before << d->snapshot();
    QList<Answer> answers;
    // Inside another unit of work the outer operation asks the questions (or, with none, they
    // are asked where they arise, as before).
    const bool nested = transaction && Transaction::depth(db_) > 0;
    // Each round that meets a new question asks it and runs again; a bill asks only a few. A round
    // that the engine broke off for a conflict between desks runs again as well, a few times.
    int conflicts = 0;
    for (int round = 0; round < 16 + kConflictTries; ++round) {
        std::optional<DeferringPrompter> deferring;
        if (transaction && !nested) deferring.emplace(answers);
        std::optional<QuestionDeferred> question;
        bool retry = false;
        QString failure;
        try {
            std::optional<Transaction> tx;
            if (transaction) tx.emplace(db_);
            body();
            if (tx) tx->commit();
            if (deferring) {
                Prompter* to = deferring->previous();
                deferring->uninstall();
                deferring->showDeferred(*to);
            }
            return true;
        } catch (const QuestionDeferred& q) {
            question = q;
        } catch (const ConflictError& e) {
            retry = transaction && !nested && ++conflicts < kConflictTries;
            if (!nested) countConflict(e, retry);
            if (!retry) failure = ExceptionText(std::current_exception(), context ? context->language() : -1);
        } catch (...) {
            failure = ExceptionText(std::current_exception(), context ? context->language() : -1);
        }
        // The transaction is rolled back: bring the datasets back to the records being edited.
        for (int i = 0; i < datasets.size(); ++i) datasets[i]->restore(before[i]);
        if (afterRollback) afterRollback();
        Prompter* to = &prompter();
        if (deferring) {
            to = deferring->previous();
            deferring->uninstall();
        }
        if (retry) {
            deferring->dropDeferred();
            waitBeforeRetry(conflicts);
            continue;
        }
        if (question && !deferring) throw *question;
        if (question) {
            deferring->dropDeferred();
            const int answer = to->messageDlg(question->text, question->type, question->buttons);
            answers.append({question->text, question->type, question->buttons, answer});
            continue;
        }
        if (deferring) deferring->showDeferred(*to);
        if (!failure.isEmpty()) to->messageDlg(failure, MsgDlgType::Error, mbOK);
        return false;
    }
    prompter().messageDlg(text(context ? context->language() : -1, 25), MsgDlgType::Error, mbOK);
    return false;
}

}  // namespace qen
