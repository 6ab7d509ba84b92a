#pragma once
// Two desks saving expense, income or opening bills at once, each on its own connection
// (threads): both prepare their bill before either saves, desk 0 saves and holds its
// transaction a moment, desk 1 saves (or deletes) then.
#include <array>
#include <latch>
#include <mutex>
#include <thread>

#include "DeskProcess.h"
#include "ExpenseBillFixture.h"

namespace qen::test {

struct ExpenseDesk {
    using MakeData = std::function<std::unique_ptr<TQENEXPDATA>(CompanyContext&)>;
    ExpenseDesk(const ConnectionSetting& setting, const TCompanyRecord& record, const QString& name, const MakeData& make,
                const QString& bilId) {
        ctx = OpenDesk(setting, record, name);
        data = make(*ctx);
        bill = std::make_unique<ExpenseBill>(*ctx, *data, bilId);
    }
    ~ExpenseDesk() {
        bill.reset();
        data.reset();
        ctx.reset();
    }
    std::unique_ptr<CompanyContext> ctx;
    std::unique_ptr<TQENEXPDATA> data;
    std::unique_ptr<ExpenseBill> bill;
};

class DeskPrompter : public Prompter {
public:
    int messageDlg(const QString& text, MsgDlgType, int buttons) override {
        std::lock_guard lock(mutex_);
        shown << text;
        return (buttons & mbYes) ? mrYes : mrOK;
    }
    std::mutex mutex_;
    QStringList shown;
};

// Two desks, each in its own thread on its own connection: `open` makes desk d (one desk at a
// time), both are ready before either saves; desk 0 runs `save` in a transaction it holds a
// moment, desk 1 runs `save` after desk 0's save. The results; `errors` gets what a desk threw.
template <class Desk>
std::array<bool, 2> RunOnTwoDesks(const std::function<std::unique_ptr<Desk>(int)>& open,
                                  const std::function<bool(Desk&, int)>& save, std::array<std::string, 2>& errors) {
    std::mutex setup;
    std::latch ready(2), firstSaved(1);
    std::array<bool, 2> results{false, false};
    std::vector<std::thread> threads;
    for (int d = 0; d < 2; ++d)
        threads.emplace_back([&, d] {
            std::unique_ptr<Desk> desk;
            try {
                std::lock_guard lock(setup);
                desk = open(d);
            } catch (const std::exception& e) {
                errors[d] = e.what();
            } catch (...) {
                errors[d] = "aborted";
            }
            ready.arrive_and_wait();
            bool counted = false;
            try {
                if (d == 1) firstSaved.wait();
                if (errors[d].empty()) {
                    Transaction own(desk->ctx->orvData());
                    results[d] = save(*desk, d);
                    if (d == 0) {
                        firstSaved.count_down();
                        counted = true;
                        std::this_thread::sleep_for(std::chrono::milliseconds(400));
                    }
                    if (results[d]) own.commit();
                }
            } catch (const std::exception& e) {
                errors[d] = e.what();
            }
            if (d == 0 && !counted) firstSaved.count_down();
            std::lock_guard lock(setup);
            desk.reset();
        });
    for (auto& t : threads) t.join();
    return results;
}

// The results of the two desks' saves; `errors` gets what a desk threw.
inline std::array<bool, 2> SaveOnTwoDesks(TestCompany& company, const TCompanyRecord& record,
                                          const ExpenseDesk::MakeData& make, const QString& bilId,
                                          const std::function<void(ExpenseBill&)>& first,
                                          const std::function<void(ExpenseBill&)>& second, bool secondRemoves,
                                          std::array<std::string, 2>& errors) {
    const std::function<void(ExpenseBill&)>* plans[2] = {&first, &second};
    return RunOnTwoDesks<ExpenseDesk>(
        [&](int d) {
            auto desk = std::make_unique<ExpenseDesk>(company.setting(), record, QStringLiteral("_desk%1").arg(d), make, bilId);
            (*plans[d])(*desk->bill);
            return desk;
        },
        [&](ExpenseDesk& desk, int d) { return d == 1 && secondRemoves ? desk.bill->remove() : desk.bill->save(); }, errors);
}

// The other process's desk: opens the parent's company, prepares its bill by `plan`, says it is
// ready and saves when told; what the save gave ("saved" or why not).
inline QString SaveAsChildDesk(const DeskChildSetup& setup, const TCompanyRecord& record, const ExpenseDesk::MakeData& make,
                               const QString& bilId, const std::function<void(ExpenseBill&, const QString&)>& prepare) {
    ScriptedPrompter messages;
    QString out;
    auto ctx = OpenDesk(setup.company, record, QStringLiteral("_child"));
    CompanyContext::setCurrent(ctx.get());
    {
        auto data = make(*ctx);
        ExpenseBill bill(*ctx, *data, bilId);
        prepare(bill, setup.plan);
        if (!DeskChildReady(*ctx)) out = QStringLiteral("no go");
        else
            out = bill.save() ? QStringLiteral("saved")
                              : QStringLiteral("refused %1: %2").arg(bill.lastTag()).arg(messages.shown.join(" / "));
    }
    CompanyContext::setCurrent(nullptr);
    return out;
}

}  // namespace qen::test
