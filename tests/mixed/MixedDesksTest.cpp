// Many desks in processes of their own on one company for a while, each at random: receipts and
// payments spread by F5 and edited, batch write-offs, multi-party slips, batch slips and single
// changes of notes, deposits and withdrawals, all on the same items, receipt lines, notes and
// accounts. A deadlock or a serialization failure the engine reports is run again, and a clerk
// sees at most the clear message of a save that met one on every try, never the engine's text; at
// the end every balance equals its rebuild and no item is received beyond
// its amount unless a desk confirmed it. Eight desks for 15 seconds on PostgreSQL
// (QEN_STRESS_DESKS, QEN_STRESS_SECONDS and QEN_STRESS_SEED for other runs); on SQLite, whose
// writers take turns, two desks, and only when QEN_STRESS_SQLITE is set: under a loaded machine a
// desk there can wait past the engine's busy time.
#include <QElapsedTimer>
#include <QRegularExpression>
#include <iostream>

#include "DeskProcess.h"
#include "MixedFixture.h"
#include "Operation.h"

namespace qen::test {
namespace {

int envOr(const char* name, int fallback) {
    const int v = qEnvironmentVariableIntValue(name);
    return v > 0 ? v : fallback;
}

// What a desk prints: "key=value" counts, then its problems after " | ".
int countOf(const QString& result, const QString& key) {
    const QRegularExpressionMatch m = QRegularExpression("\\b" + key + "=(\\d+)").match(result);
    return m.hasMatch() ? m.captured(1).toInt() : 0;
}

class MixedDesks : public MixedTest {};

TEST_F(MixedDesks, ManyDesksAtOnceKeepEveryBalanceAndHideTheirConflicts) {
    if (!usingPostgres() && !qEnvironmentVariableIsSet("QEN_STRESS_SQLITE")) GTEST_SKIP() << "set QEN_STRESS_SQLITE to run it on SQLite";
    const int desks = usingPostgres() ? envOr("QEN_STRESS_DESKS", 8) : 2;
    const int seconds = envOr("QEN_STRESS_SECONDS", usingPostgres() ? 15 : 8);
    QElapsedTimer clock;
    clock.start();
    const QStringList results =
        RunDeskChildren(company(), "MixedDeskChild.WorksUntilTheTimeIsUp", QString::number(seconds), desks, seconds + 180);
    const qint64 took = clock.elapsed();
    int steps = 0, saved = 0, conflicts = 0, deadlocks = 0, retried = 0, gaveUp = 0;
    for (const QString& r : results) {
        steps += countOf(r, "steps");
        saved += countOf(r, "saved");
        conflicts += countOf(r, "conflicts");
        deadlocks += countOf(r, "deadlocks");
        retried += countOf(r, "retried");
        gaveUp += countOf(r, "gaveup");
        EXPECT_EQ(countOf(r, "shown"), 0) << "the engine's text reached the clerk: " << r.toStdString();
        EXPECT_EQ(countOf(r, "errors"), 0) << r.toStdString();
    }
    std::cout << desks << " desks, " << took / 1000.0 << " s: " << steps << " steps, " << saved << " saves, " << conflicts
              << " conflicts (" << deadlocks << " deadlocks), " << retried << " run again, " << gaveUp
              << " shown to the clerk after the last try\n";
    EXPECT_GT(saved, desks) << "the desks saved bills";
    EXPECT_EQ(CheckRoundTripRebuilds(company().orv(), MixedRoundTripTables()).toStdString(), "");
}

// A desk of the test above: random steps until the time is up; prints its counts. Skipped when
// the test program runs by itself.
TEST(MixedDeskChild, WorksUntilTheTimeIsUp) {
    const auto setup = DeskChild();
    if (!setup) GTEST_SKIP() << "runs as a desk of MixedDesks";
    RegisterReceiptReaders();
    RegisterBankReaders();
    RegisterNoteReaders();
    RegisterIncomeExpenseReaders();
    ScriptedPrompter messages;
    TCompanyRecord record = ChildDeskRecord();
    record.VoucherOnSave = QString(20, u'T');
    RunChildDesk(*setup, record, [&](CompanyContext& c) {
        MixedDesk desk(c, messages, QString("W%1").arg(setup->index));
        desk.noteSlips.othersWrite = true;
        if (!DeskChildReady(c)) return QStringLiteral("never told to go");
        RoundTripRandom r(quint64(envOr("QEN_STRESS_SEED", 7000)) + quint64(setup->index));
        // Receipts and write-offs most, on the same items; the other kinds beside them.
        const std::vector<std::pair<MixedKind, int>> mix{{MixedKind::Receipt, 5}, {MixedKind::WriteOff, 4},
                                                         {MixedKind::Slip, 3},    {MixedKind::NoteSlip, 3},
                                                         {MixedKind::Deposit, 2}, {MixedKind::Payment, 1}};
        int total = 0;
        for (const auto& [kind, weight] : mix) total += weight;
        const QString raw = QStringLiteral("deadlock detected|could not serialize");
        const QString conflictText = ConflictError(QString()).userText(c.language());
        int steps = 0, shown = 0, gaveUp = 0;
        QStringList problems;
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < setup->plan.toInt() * 1000) {
            int roll = r.below(total);
            MixedKind kind = mix.front().first;
            for (const auto& [k, weight] : mix) {
                if (roll < weight) {
                    kind = k;
                    break;
                }
                roll -= weight;
            }
            QString log;
            try {
                MixedStep(desk, kind, r, log);
            } catch (const std::exception& e) {
                problems << QString("%1 %2: %3").arg(kMixedKindNames[int(kind)], log, QString::fromUtf8(e.what()));
            }
            ++steps;
            desk.flushConfirmations(c.orvData());
            for (const QString& m : messages.shown) {
                if (m == conflictText) ++gaveUp;
                if (!m.contains(QRegularExpression(raw))) continue;
                ++shown;
                problems << QString("%1 %2: %3").arg(kMixedKindNames[int(kind)], log, m);
            }
            messages.shown.clear();
        }
        const ConflictCounts k = ConflictsSoFar();
        const int saved = desk.receipts.saved + desk.payments.saved + desk.writeOffs.saved + desk.slips.saved +
                          desk.noteSlips.saved + desk.deposits.saved;
        return QString("steps=%1 saved=%2 conflicts=%3 deadlocks=%4 retried=%5 gaveup=%6 shown=%7 errors=%8 | %9")
            .arg(steps)
            .arg(saved)
            .arg(k.seen)
            .arg(k.deadlocks)
            .arg(k.retried)
            .arg(gaveUp)
            .arg(shown)
            .arg(problems.size() - shown)
            .arg(problems.join(" / ").replace(u'\n', u' '));
    });
    ForgetMixedReaders();
}

}  // namespace
}  // namespace qen::test
