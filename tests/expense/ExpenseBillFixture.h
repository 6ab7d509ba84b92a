/*
 * Gives a test a posting company topped up with the rows a bill needs, an expense and an income
 * bill that share one data module, and helpers that enter values as a user would. SetUp seeds the
 * company before it builds the bills; a test then calls start(), line() for the lines it wants,
 * and saveOrWhy(), which turns a refusal into text. What the program asks or reports meanwhile is
 * collected in prompts_, and ReplyCatcher plays the window that opened a bill.
 */
#pragma once
// Other expense and income bills driven through the bill object, on the engine of the run: a
// company with accounts, expense and income items, a dollar rate, the voucher templates of both
// kinds, a batch and a boss holding every right.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>

#include "../posting/PostingFixture.h"
#include "Language.h"
#include "Prompt.h"
#include "WindowMessages.h"
#include "expense/ExpenseBill.h"
#include "expense/QenExpData.h"
#include "posting/BillKinds.h"
#include "posting/IncomeExpenseReaders.h"
#include "Edition.h"

namespace qen::test {

// Tests rely on month and day: payables are looked up under MONTHS = 3, and 31 note days end on
// 2026-04-10.
inline const QDate kBillDate(2026, 3, 10);

// A window that takes the replies of the bills it opens.
class ReplyCatcher : public QObject {
public:
    QStringList replies;  // "message:text"
    // Tests call this repeatedly for one object and count on getting the same number each time.
    int handle() { return WindowRegistry::add(this); }

protected:
    bool event(QEvent* e) override {
        if (e->type() == QenMessageEvent::eventType()) {
            auto* m = static_cast<QenMessageEvent*>(e);
            // A hand-over of a missing bill carries the text ";0", so it is kept as the message
            // number followed by ":;0".
            replies << QString::number(m->message()) + u':' + m->text();
            return true;
        }
        return QObject::event(e);
    }
};

inline void SetUpExpenseCompany(TestCompany& company, CompanyContext& ctx) {
    RegisterIncomeExpenseReaders();
    ctx.record.VoucherOnSave = QString(20, u'T');
    // An existing row stays as it is, COMP_BOSS included, because a conflict changes nothing.
    Database::exec(qen::UsersDatabase(company.ctx()), Sql("INSERT INTO PSWD (COMPNO, USR, COMP_BOSS) VALUES (?, ?, 'T') ON CONFLICT DO NOTHING",
                                      {ctx.record.CompNo, ctx.record.UserName}));
    company.exec(Sql("INSERT INTO ACCN (ACC_NO, NAME, CLS, SW_OBJ) VALUES ('1001', 'Cash', '0', NULL), "
                     "('1002', 'Bank', '0', NULL), ('1129', 'Receivable', '0', NULL), ('2209', 'Payable', '0', NULL), "
                     "('2221', 'Input tax', '0', NULL), ('6602', 'Other expense', '0', NULL), "
                     "('6051', 'Other income', '0', NULL), ('1121', 'Notes', '0', NULL) ON CONFLICT DO NOTHING"));
    company.exec(Sql("INSERT INTO INDX1 (IDX1, NAME, ACC_NO) VALUES ('E1', 'Freight', '6602'), ('E2', 'Rent', '6602'), "
                     "('R1', 'Commission', '6051')"));
    company.exec(Sql("INSERT INTO DEPT (DEP, NAME) VALUES ('D1', 'Sales') ON CONFLICT DO NOTHING"));
    company.exec(Sql("INSERT INTO SALM (SAL_NO, NAME) VALUES ('SM1', 'Seller') ON CONFLICT DO NOTHING"));
    // The rate is dated before kBillDate, so it applies to the test bills: 100 dollars become 3000
    // net.
    company.exec(Sql("INSERT INTO CUR_ID (CUR_ID, IJ_DD, NAME, EXC_RTO, EXC_RTO_I, EXC_RTO_O) VALUES "
                     "('USD', ?, 'Dollar', 30, 30, 30) ON CONFLICT DO NOTHING",
                     {QDateTime(QDate(2025, 12, 1), QTime(0, 0))}));
    company.exec(Sql("INSERT INTO CUST (CUS_NO, OBJ_ID, NAME, SNM, CUR) VALUES ('S3', '2', 'Abroad', 'Abr', 'USD') "
                     "ON CONFLICT DO NOTHING"));
    company.exec(Sql("INSERT INTO CASN (CAS_NO, NAME) VALUES ('B01', 'Batch one') ON CONFLICT DO NOTHING"));
    for (const char* bilId : {"EP", "ER"}) {
        company.exec(Sql("INSERT INTO MF_VHID (BIL_ID, VOH_ID, NAME) VALUES (?, '01', 'T')", {bilId}));
        const QStringList accounts = QString(bilId) == "EP" ? QStringList{"6602", "2221", "2209", "1001", "1002", "1121"}
                                                            : QStringList{"1129", "1001", "1002", "1121", "6051", "2221"};
        int itm = 0;
        for (const QString& acc : accounts)
            company.exec(Sql("INSERT INTO TF_VHID (BIL_ID, VOH_ID, ITM, DC, ACC_NO) VALUES (?, '01', ?, 'D', ?)",
                             {bilId, ++itm, acc}));
    }
}

class ExpenseBillTest : public PostingTest {
protected:
    void SetUp() override {
        PostingTest::SetUp();
        SetUpExpenseCompany(company(), ctx());
        // Both bills are built on this object, so it comes first here and goes last in TearDown.
        data_ = std::make_unique<TQENEXPDATA>(ctx());
        expense_ = std::make_unique<ExpenseBill>(ctx(), *data_, "EP");
        income_ = std::make_unique<ExpenseBill>(ctx(), *data_, "ER");
    }
    void TearDown() override {
        expense_.reset();
        income_.reset();
        data_.reset();
        // Puts null under both names so that no reader carries over into the next test of the run.
        for (const char* r : {"ReadIncomeExpense", "ReadAssetPurchase"}) RegisterBillReader(r, nullptr);
        PostingTest::TearDown();
    }

    ExpenseBill& ep() { return *expense_; }
    ExpenseBill& er() { return *income_; }

    // A new bill dated kBillDate.
    void start(ExpenseBill& b) {
        b.newBill();
        b.head().setValue("EP_DD", QDateTime(kBillDate, QTime(0, 0)));
        // Leaving the date field is a separate step, run once the new date is in.
        b.leaveDate();
        b.head().setValue("VOH_ID", "01");
    }
    // A line typed field by field: item, party, tax kind, amount (the reactions run as typed).
    void line(ExpenseBill& b, const char* item, const char* party, const char* taxId, const char* amt,
              const char* invNo = "", const char* batch = "") {
        b.appendLine();
        DataSet& l = b.lines();
        l.setValue("IDX_NO", item);
        // The party precedes the amount because it brings the currency and rate; S3 switches the
        // line to USD.
        l.setValue("CUS_NO", party);
        l.setValue("TAX_ID", taxId);
        l.setValue("AMT", D(amt).toVariant());
        // An empty argument leaves the field untouched; a null pointer is not allowed.
        if (*invNo) l.setValue("INV_NO", invNo);
        if (*batch) l.setValue("BAT_NO", batch);
        l.post();
    }
    QString number(ExpenseBill& b) { return b.head().asString("EP_NO").trimmed(); }
    QString saveOrWhy(ExpenseBill& b) {
        // Drops earlier prompts so the text explains this save alone; an empty result means it was
        // stored.
        prompts_.shown.clear();
        return b.save() ? QString() : QString("refused %1: %2").arg(b.lastTag()).arg(prompts_.shown.join(" / "));
    }

    // Declared ahead of the bills, so it exists before them and outlives them.
    ScriptedPrompter prompts_;
    std::unique_ptr<TQENEXPDATA> data_;
    std::unique_ptr<ExpenseBill> expense_, income_;
};

}  // namespace qen::test
