#pragma once
// Fax remittance advices on the engine of the run: customers K1 and K2 in local currency, K3 in
// dollars with balances kept by item class, two item classes, a bank account and a boss holding
// every right.

#include <gtest/gtest.h>

#include "../posting/PostingFixture.h"
#include "Prompt.h"
#include "fax/FaxAdvices.h"
#include "Edition.h"

namespace qen::test {

inline const QDate kFaxDate(2026, 3, 10);

class FaxTest : public PostingTest {
protected:
    void SetUp() override {
        PostingTest::SetUp();
        Database::exec(qen::UsersDatabase(company().ctx()), Sql("INSERT INTO PSWD (COMPNO, USR, COMP_BOSS) VALUES (?, ?, 'T')",
                                            {ctx().record.CompNo, ctx().record.UserName}));
        company().exec(Sql("INSERT INTO CUR_ID (CUR_ID, IJ_DD, NAME, EXC_RTO, EXC_RTO_I, EXC_RTO_O) VALUES "
                           "('USD', ?, 'Dollar', 30, 30, 30)",
                           {QDateTime(QDate(2025, 12, 1), QTime(0, 0))}));
        company().exec(Sql("INSERT INTO CUST (CUS_NO, OBJ_ID, NAME, SNM, CUR, CHK_CUS_IDX) VALUES "
                           "('K3', '3', 'Customer three', 'Cus3', 'USD', '2')"));
        company().exec(Sql("INSERT INTO INDX (IDX_NO, NAME) VALUES ('I1', 'Class one'), ('I2', 'Class two')"));
        advices_ = std::make_unique<FaxAdvices>(ctx());
        advices_->open();
    }
    void TearDown() override {
        advices_.reset();
        PostingTest::TearDown();
    }
    FaxAdvices& fax() { return *advices_; }

    // Types a new advice field by field, as the window does, and saves it; its number.
    QString enter(const char* cusNo, const char* amtn, const QDate& date = kFaxDate, const char* idxNo = "") {
        DataSet& t = fax().table;
        t.append();
        t.setValue("FAX_DD", QDateTime(date, QTime(0, 0)));
        EXPECT_TRUE(fax().leaveDate());
        t.setValue("CUS_NO", cusNo);
        EXPECT_TRUE(fax().leaveCustomer({}));
        t.setValue("AMTN", D(amtn).toVariant());
        if (*idxNo) t.setValue("IDX_NO", idxNo);
        const QString why = saveOrWhy();
        EXPECT_TRUE(why.isEmpty()) << why.toStdString();
        return t.asString("FAX_ID").trimmed();
    }
    QString saveOrWhy() {
        prompts_.shown.clear();
        return fax().save() ? QString() : QString("refused %1: %2").arg(fax().lastTag()).arg(prompts_.shown.join(" / "));
    }
    // The advised balances, "customer year/month index amount", sorted; rows of zero left out.
    QStringList advised() {
        QStringList out;
        MQuery q(ctx().orvDataName());
        q.setSql(Sql("SELECT CUS_NO, YEARS, MONTHS, IDX_NO, AMTN_FAX FROM SARP WHERE ARP_ID = '1' "
                     "ORDER BY CUS_NO, YEARS, MONTHS, IDX_NO"));
        q.open();
        for (q.first(); !q.eof(); q.next()) {
            if (q.asDecimal("AMTN_FAX").isZero()) continue;
            out << QString("%1 %2/%3 %4 %5")
                       .arg(q.asString("CUS_NO").trimmed(), q.asString("YEARS"), q.asString("MONTHS"),
                            q.asString("IDX_NO").trimmed(), q.asDecimal("AMTN_FAX").toString());
        }
        return out;
    }

    ScriptedPrompter prompts_;
    std::unique_ptr<FaxAdvices> advices_;
};

}  // namespace qen::test
