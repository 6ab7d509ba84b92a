#include "DeskProcess.h"

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <cstdio>
#include <gtest/gtest.h>

#include "Database.h"

namespace qen::test {

QString RunDeskChild(TestCompany& company, const QString& childTest, const QString& plan,
                     const std::function<void()>& meanwhile) {
    company.exec(Sql(QStringLiteral("CREATE TABLE DESK_SYNC (STEP VARCHAR(10))")));
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QEN_DESK_PLAN"), plan);
    env.insert(QStringLiteral("QEN_DESK_COMPANY"), DeskCompanyText(company.setting()));
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + childTest});
    EXPECT_TRUE(child.waitForStarted(10000));
    const bool ready = WaitForDesk([&] {
        child.waitForFinished(0);
        return company.count(QStringLiteral("DESK_SYNC"), Sql(QStringLiteral("STEP = 'ready'"))) > 0 ||
               child.state() == QProcess::NotRunning;
    }, 120000);
    EXPECT_TRUE(ready && child.state() != QProcess::NotRunning) << child.readAllStandardError().toStdString();
    meanwhile();
    company.exec(Sql(QStringLiteral("INSERT INTO DESK_SYNC (STEP) VALUES ('go')")));
    EXPECT_TRUE(child.waitForFinished(120000));
    const QString out = QString::fromUtf8(child.readAllStandardOutput());
    for (const QString& line : out.split(u'\n'))
        if (line.startsWith(QStringLiteral("DESK RESULT: "))) return line.mid(13).trimmed();
    ADD_FAILURE() << out.toStdString() << child.readAllStandardError().toStdString();
    return {};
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
    return DeskChildSetup{plan, *setting};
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
