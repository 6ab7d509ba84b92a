#pragma once
// Two companies of one group on the engine of the run: "01" the bank fixture's company (the
// current one), "02" a second company database beside it (on SQLite a second file of the
// folder, on PostgreSQL a second database made from the test template of the schema), and "03"
// whose database is missing. Users: ADMIN of
// 01 (password "pa", boss), BUSR of 02 ("pb", the transfer's rights), NORIGHT of 02 ("pn", none).
// Dollar rates 7.8 in 01 and 7.85 in 02 from March; yen only in 01, euro only in 02.

#include <QSqlRecord>
#include <memory>

#include "BankFixture.h"
#include "Password.h"
#include "Schema.h"
#include "TestCompany.h"
#include "bank/GroupTransfer.h"

namespace qen::test {

class GroupTest : public BankTest {
protected:
    using Side = GroupTransfer::Side;
    static constexpr Side kOut = GroupTransfer::Out;
    static constexpr Side kIn = GroupTransfer::In;

    void SetUp() override {
        BankTest::SetUp();
        ConnectionSetting other = company().setting();
        if (usingPostgres()) {
            // A copy of the installed company schema the first company was made from.
            other.orvDatabase = company().setting().orvDatabase + QStringLiteral("_b");
            adminExec(QStringLiteral("CREATE DATABASE %1 TEMPLATE qent_%2_orv").arg(other.orvDatabase, schema::schemaSignature()));
            otherDatabase_ = other.orvDatabase;
        } else {
            other.orvFile = QStringLiteral("co02.db");
            {
                QSqlDatabase db = Database::open(other, QStringLiteral("OrvData"), QStringLiteral("gx_make"), true);
                schema::upgrade(db, schema::Target::Company);
            }
            Database::close(QStringLiteral("gx_make"));
        }
        const QString dbName = usingPostgres() ? other.orvDatabase : other.orvFile;
        b_ = std::make_unique<CompanyContext>(QStringLiteral("_GXB"));
        b_->open(other);
        b_->record.CompNo = QStringLiteral("02");
        b_->record.UserName = QStringLiteral("BUSR");

        QSqlDatabase sys = company().sys();
        Database::exec(sys, Sql("INSERT INTO COMP (COMPNO, NAME, AMT_POINT, FOREIGN_AMT_POINT, DB_NAME) VALUES "
                                "('01', 'North', 2, 2, NULL), ('02', 'South', 2, 2, ?), ('03', 'Lost', 2, 2, 'gone_db')",
                                {dbName}));
        Database::exec(sys, Sql("UPDATE PSWD SET PWD = ? WHERE COMPNO = '01' AND USR = 'ADMIN'", {HashPassword("pa")}));
        Database::exec(sys, Sql("INSERT INTO PSWD (COMPNO, USR, PWD, COMP_BOSS) VALUES ('02', 'BUSR', ?, 'F'), "
                                "('02', 'NORIGHT', ?, 'F')",
                                {HashPassword("pb"), HashPassword("pn")}));
        Database::exec(sys, Sql("INSERT INTO PSWD1 (COMPNO, USR, PGM, DSP, APD, UPD, PRT, DEL, R_OTH1) VALUES "
                                "('02', 'BUSR', 'UDBC', 'T', 'T', 'T', 'T', 'T', 'T')"));

        company().exec(Sql("INSERT INTO ACCN (ACC_NO, NAME, CLS) VALUES ('1221', 'Due from group', '0')"));
        company().exec(Sql("INSERT INTO CUR_ID (CUR_ID, IJ_DD, NAME, EXC_RTO) VALUES ('USD', ?, 'Dollar', 7.8), "
                           "('JPY', ?, 'Yen', 0.2)",
                           {at(QDate(2026, 3, 1)), at(QDate(2026, 1, 1))}));
        b(Sql("INSERT INTO ACCN (ACC_NO, NAME, CLS) VALUES ('1002', 'Bank', '0'), ('2241', 'Due to group', '0'), "
              "('6601', 'Fees', '0')"));
        b(Sql("INSERT INTO DEPT (DEP, NAME) VALUES ('0000', 'Company'), ('D9', 'Treasury')"));
        b(Sql("INSERT INTO SALM (SAL_NO, NAME) VALUES ('S9', 'Treasurer')"));
        b(Sql("INSERT INTO BACC (BACC_NO, NAME, BACC_TYPE, DEP, ACC_NO) VALUES ('G1', 'Group bank', '1', 'D9', '1002')"));
        b(Sql("INSERT INTO CUR_ID (CUR_ID, IJ_DD, NAME, EXC_RTO) VALUES ('USD', ?, 'Dollar', 7.05), ('USD', ?, 'Dollar', 7.85), "
              "('EUR', ?, 'Euro', 8.1)",
              {at(QDate(2025, 12, 1)), at(QDate(2026, 3, 1)), at(QDate(2026, 1, 1))}));
        transfer_ = std::make_unique<GroupTransfer>(ctx());
    }
    void TearDown() override {
        transfer_.reset();
        b_.reset();
        if (!otherDatabase_.isEmpty()) adminExec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(otherDatabase_));
        BankTest::TearDown();
    }
    void adminExec(const QString& statement) {
        ConnectionSetting server = company().setting();
        server.orvDatabase = QStringLiteral("postgres");
        {
            QSqlDatabase db = Database::open(server, QStringLiteral("OrvData"), QStringLiteral("gx_admin"));
            Database::exec(db, Sql(statement));
        }
        Database::close(QStringLiteral("gx_admin"));
    }

    GroupTransfer& gt() { return *transfer_; }
    CompanyContext& bctx() { return *b_; }
    void b(const Sql& sql) { Database::exec(b_->orvData(), sql); }

public:
    // The entry of a transfer of `amount` from B1 of 01 to G1 of 02.
    static void fill(GroupTransfer& t, const char* amount, const char* cur = "", const char* fee = "0", const char* feeAcc = "",
              const QDate& date = kMar) {
        ASSERT_TRUE(t.openCompany(kOut, "01"));
        ASSERT_TRUE(t.openCompany(kIn, "02"));
        t.date = date;
        t.voucherText = "GX";
        t.amount = D(amount);
        t.curId = cur;
        t.fee = D(fee);
        t.feeAccNo = feeAcc;
        t.entry[kOut] = {"B1", "D2", "SM1", "1221", "", ""};
        t.entry[kIn] = {"G1", "D9", "S9", "2241", "", ""};
    }
protected:
    // The user check with these passwords, then the execute.
    bool run(GroupTransfer& t, const char* outPw = "pa", const char* inPw = "pb") {
        prompts_.shown.clear();
        return t.checkUsers("ADMIN", outPw, "BUSR", inPw) == 0 && t.execute();
    }

    // Rows of a select as "a b c" texts (AMTN, AMT and EXC_RTO at two decimals), sorted.
    static QStringList rows(QSqlDatabase db, const Sql& sql) {
        QStringList out;
        QSqlQuery q = Database::exec(db, sql);
        while (q.next()) {
            QStringList cells;
            for (int i = 0; i < q.record().count(); ++i) {
                const QVariant v = q.value(i);
                const bool amount = QStringList{"AMTN", "AMT", "EXC_RTO"}.contains(q.record().fieldName(i).toUpper());
                cells << (v.isNull() ? QString("-") : amount ? Decimal::fromStored(v).toString(2) : v.toString().trimmed());
            }
            out << cells.join(u' ');
        }
        out.sort();
        return out;
    }
    // What a company's bank book and totals hold of transfers: heads, lines, totals, links.
    static QStringList book(QSqlDatabase db) {
        QStringList out;
        for (const QString& r : rows(db, Sql("SELECT BB_NO, BACC_NO, DEP, CUR_ID, EXC_RTO, AMTN, AMT, CHK_MAN FROM MF_BAC")))
            out << "head " + r;
        for (const QString& r : rows(db, Sql("SELECT BB_NO, ITM, ADD_ID, ACC_NO, AMTN, AMT, REM FROM TF_BAC")))
            out << "line " + r;
        for (const QString& r : rows(db, Sql("SELECT BACC_NO, DEP, YEARS, MONTHS, AMTN, COALESCE(AMT, 0) AS AMT FROM SBAC WHERE AMTN <> 0")))
            out << "total " + r;
        for (const QString& r : rows(db, Sql("SELECT BB_NO, GRP_ID, OTH_COMP, OTH_BB_NO FROM BAC_GRP"))) out << "link " + r;
        out.sort();
        return out;
    }
    static int vouchers(QSqlDatabase db) { return Database::scalar(db, Sql("SELECT COUNT(*) FROM VHED")).toInt(); }

    QString otherDatabase_;
    std::unique_ptr<CompanyContext> b_;
    std::unique_ptr<GroupTransfer> transfer_;
};

}  // namespace qen::test
