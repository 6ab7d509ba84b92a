#pragma once
// Two desks saving the same bill at once: each its own connection in its own thread. The first
// desk does its work and keeps its transaction open a while; the second starts its own as soon
// as the first has done its work, so that it reads what it takes back while the first still
// holds the rows. Without row locks the second takes back what the first has already replaced.

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QThread>
#include <chrono>
#include <functional>
#include <latch>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "CompanyContext.h"
#include "Database.h"

namespace qen::test {

inline void onTwoDesks(const ConnectionSetting& setting, const TCompanyRecord& record,
                       const std::function<void(CompanyContext&)>& first,
                       const std::function<void(CompanyContext&)>& second) {
    // The runtime's table of transaction depths is shared by all connections: contexts open,
    // make their entry and close one at a time; only the work runs in parallel.
    std::mutex setup;
    std::latch opened(2), firstDone(1);
    std::string errors[2];
    const std::function<void(CompanyContext&)>* work[2] = {&first, &second};
    bool released = false;  // the second desk was let go (by the first desk's thread only)
    auto release = [&] {
        if (!released) firstDone.count_down();
        released = true;
    };
    auto desk = [&](int d) {
        std::unique_ptr<CompanyContext> ctx;
        try {
            std::lock_guard lock(setup);
            ctx = OpenDesk(setting, record, QStringLiteral("_desk%1").arg(d));
        } catch (const std::exception& e) {
            errors[d] = e.what();
        }
        opened.arrive_and_wait();
        if (d == 1) firstDone.wait();
        if (errors[d].empty()) {
            try {
                Transaction t(ctx->orvData());
                (*work[d])(*ctx);
                if (d == 0) {
                    release();
                    std::this_thread::sleep_for(std::chrono::milliseconds(400));
                }
                t.commit();
            } catch (const std::exception& e) {
                errors[d] = e.what();
            }
        }
        if (d == 0) release();
        std::lock_guard lock(setup);
        ctx.reset();
    };
    std::thread a(desk, 0), b(desk, 1);
    a.join();
    b.join();
    EXPECT_EQ(errors[0], "") << "first desk";
    EXPECT_EQ(errors[1], "") << "second desk";
}

// The company as a desk in another process opens it: the SQLite folder or a PostgreSQL URL.
inline QString DeskCompanyText(const ConnectionSetting& s) {
    if (s.engine == Engine::SQLite) return s.folder;
    return QStringLiteral("postgresql://%1@%2:%3/%4?system=%5&template=%6")
        .arg(s.user, s.host)
        .arg(s.port)
        .arg(s.orvDatabase, s.systemDatabase, s.templateDatabase);
}

// Polls until `done` holds; false after `ms` milliseconds.
inline bool WaitForDesk(const std::function<bool()>& done, int ms) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms) return false;
        QThread::msleep(20);
    }
    return true;
}

}  // namespace qen::test
