/*
 * Starts the test program again as child processes that meet over a database table and report over
 * standard output. The parent creates DESK_SYNC before it starts a child, hands over plan, index
 * and company in environment variables, and counts the 'ready' rows before it inserts 'go'. A
 * child reads those variables with DeskChild, which is also how a test knows that it runs as a
 * child. PrintDeskResult and the parent's search for its line must keep to the same marker text.
 */
#include "DeskProcess.h"

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <cstdio>
#include <memory>
#include <vector>
#include <gtest/gtest.h>

#include "Database.h"

namespace qen::test {

namespace {

// Starts the children, runs `meanwhile` once every one is ready, tells them to go and gathers
// their results.
QStringList runChildren(TestCompany& company, const QString& childTest, const QString& plan, int count, int seconds,
                        const std::function<void()>& meanwhile) {
    company.exec(Sql(QStringLiteral("CREATE TABLE DESK_SYNC (STEP VARCHAR(10))")));
    std::vector<std::unique_ptr<QProcess>> children;
    for (int i = 0; i < count; ++i) {
        auto child = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QEN_DESK_PLAN"), plan);
        env.insert(QStringLiteral("QEN_DESK_INDEX"), QString::number(i));
        env.insert(QStringLiteral("QEN_DESK_COMPANY"), DeskCompanyText(company.setting()));
        child->setProcessEnvironment(env);
        child->start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + childTest});
        EXPECT_TRUE(child->waitForStarted(10000));
        children.push_back(std::move(child));
    }
    const auto running = [&] {
        int n = 0;
        for (auto& c : children) {
            // A wait of zero milliseconds does not block; it lets QProcess notice an exit, so that
            // state() is current even though no event loop runs here.
            c->waitForFinished(0);
            n += c->state() != QProcess::NotRunning;
        }
        return n;
    };
    // A child that ends before it is ready would never write its row, so the wait also stops as
    // soon as fewer than `count` children are running.
    const bool ready = WaitForDesk([&] {
        return company.count(QStringLiteral("DESK_SYNC"), Sql(QStringLiteral("STEP = 'ready'"))) >= count ||
               running() < count;
    }, 120000);
    // The check does not stop the function: 'go' is still inserted after a failure, so that the
    // children which did get ready need not wait out their own time limit.
    EXPECT_TRUE(ready && running() == count) << "every desk got ready";
    meanwhile();
    company.exec(Sql(QStringLiteral("INSERT INTO DESK_SYNC (STEP) VALUES ('go')")));
    QStringList results;
    for (auto& c : children) {
        EXPECT_TRUE(c->waitForFinished(seconds * 1000));
        const QString out = QString::fromUtf8(c->readAllStandardOutput());
        QString result;
        // The output also holds what the test framework prints, so only the marked line counts;
        // the marker is 13 characters long, and if it comes more than once the last line wins.
        for (const QString& line : out.split(u'\n'))
            if (line.startsWith(QStringLiteral("DESK RESULT: "))) result = line.mid(13).trimmed();
        if (result.isEmpty()) ADD_FAILURE() << out.toStdString() << c->readAllStandardError().toStdString();
        results << result;
    }
    return results;
}

}  // namespace

QString RunDeskChild(TestCompany& company, const QString& childTest, const QString& plan,
                     const std::function<void()>& meanwhile) {
    return runChildren(company, childTest, plan, 1, 120, meanwhile).value(0);
}

QStringList RunDeskChildren(TestCompany& company, const QString& childTest, const QString& plan, int count,
                            int seconds) {
    return runChildren(company, childTest, plan, count, seconds, [] {});
}

std::optional<DeskChildSetup> DeskChild() {
    const QString plan = qEnvironmentVariable("QEN_DESK_PLAN");
    if (plan.isEmpty()) return std::nullopt;
    QString error;
    const auto setting = ConnectionSetting::parse(qEnvironmentVariable("QEN_DESK_COMPANY"), &error);
    if (!setting) {
        ADD_FAILURE() << error.toStdString();
        return std::nullopt;
    }
    return DeskChildSetup{plan, *setting, qEnvironmentVariableIntValue("QEN_DESK_INDEX")};
}

bool DeskChildReady(CompanyContext& ctx) {
    Database::exec(ctx.orvData(), Sql(QStringLiteral("INSERT INTO DESK_SYNC (STEP) VALUES ('ready')")));
    return WaitForDesk([&] {
        return Database::scalar(ctx.orvData(), Sql(QStringLiteral("SELECT COUNT(*) FROM DESK_SYNC WHERE STEP = 'go'")))
                   .toInt() > 0;
    }, 120000);
}

void PrintDeskResult(const QString& result) {
    printf("DESK RESULT: %s\n", qPrintable(result));
    // Standard output is a pipe to the parent here and is buffered, so the line is pushed out at
    // once.
    fflush(stdout);
}

TCompanyRecord ChildDeskRecord() {
    TCompanyRecord record;
    record.UserName = QStringLiteral("ADMIN");
    record.CompNo = QStringLiteral("01");
    return record;
}

void RunChildDesk(const DeskChildSetup& setup, const TCompanyRecord& record,
                  const std::function<QString(CompanyContext&)>& work) {
    // The result is kept outside the block so that the context is closed before anything is
    // printed; the current context is taken back first, while the object still exists.
    QString out;
    {
        auto ctx = OpenDesk(setup.company, record, QStringLiteral("_child"));
        CompanyContext::setCurrent(ctx.get());
        out = work(*ctx);
        CompanyContext::setCurrent(nullptr);
    }
    PrintDeskResult(out);
}

}  // namespace qen::test
