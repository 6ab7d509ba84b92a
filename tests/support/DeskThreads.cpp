/*
 * Runs several desks in threads of one process and collects one error text per desk. The calling
 * thread makes all scripted prompters and installs a router over them; each thread then sets its
 * own prompter pointer, prepares under a shared mutex, meets the others at a latch and works
 * without the mutex. The router, the prompters and the error list live in the calling function, so
 * the threads must be joined before it returns.
 */
#include "DeskThreads.h"

#include <latch>
#include <memory>
#include <mutex>
#include <thread>

#include "TestCompany.h"

namespace qen::test {

namespace {

thread_local ScriptedPrompter* t_messages = nullptr;

// Each desk thread's messages go to its own prompter, any other thread's to the one before.
class DeskRouter : public Prompter {
public:
    explicit DeskRouter(Prompter& before) : before_(before) {}
    int messageDlg(const QString& text, MsgDlgType type, int buttons) override {
        // A desk thread uses its own prompter without a lock; threads that have none share a
        // single prompter and take turns at it.
        if (t_messages) return t_messages->messageDlg(text, type, buttons);
        std::lock_guard lock(mutex_);
        return before_.messageDlg(text, type, buttons);
    }

private:
    Prompter& before_;
    std::mutex mutex_;
};

QString errorText(std::exception_ptr e) {
    try {
        std::rethrow_exception(e);
    } catch (const std::exception& x) {
        return QString::fromUtf8(x.what());
    } catch (...) {
        // What is thrown outside std::exception has no text to read, and an empty error would mean
        // that the desk succeeded.
        return QStringLiteral("aborted");
    }
}

}  // namespace

std::vector<QString> RunDesksAtOnce(const ConnectionSetting& setting, const TCompanyRecord& record,
                                    const std::vector<DeskMaker>& desks) {
    Prompter& before = prompter();
    const size_t n = desks.size();
    // Each scripted prompter installs itself when it is made: the router comes after them.
    std::vector<std::unique_ptr<ScriptedPrompter>> messages;
    for (size_t i = 0; i < n; ++i) messages.push_back(std::make_unique<ScriptedPrompter>());
    DeskRouter router(before);
    setPrompter(&router);
    std::mutex setup;
    std::latch ready{std::ptrdiff_t(n)};
    std::vector<QString> errors(n);
    std::vector<std::thread> threads;
    for (size_t d = 0; d < n; ++d)
        threads.emplace_back([&, d] {
            t_messages = messages[d].get();
            std::unique_ptr<CompanyContext> ctx;
            DeskWork work;
            try {
                std::lock_guard lock(setup);
                ctx = OpenDesk(setting, record, QStringLiteral("_desks%1").arg(d));
                work = desks[d](*ctx, *messages[d]);
            } catch (...) {
                errors[d] = errorText(std::current_exception());
            }
            // A desk that failed to prepare arrives here too; the latch counts every desk, and the
            // others would otherwise wait forever.
            ready.arrive_and_wait();
            if (work && errors[d].isEmpty()) {
                try {
                    work();
                } catch (...) {
                    errors[d] = errorText(std::current_exception());
                }
            }
            std::lock_guard lock(setup);
            work = nullptr;  // the desk's bills go before its context
            ctx.reset();
            t_messages = nullptr;
        });
    for (std::thread& t : threads) t.join();
    // The scripted prompters go first, so that the installation of `before` is the last one made.
    messages.clear();
    setPrompter(&before);
    return errors;
}

}  // namespace qen::test
