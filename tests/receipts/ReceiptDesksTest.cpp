// Two desks saving receipts and payments at once, on two connections (threads) and in two
// processes: an open item or an advance is never taken twice.
#include <QCoreApplication>
#include <array>
#include <latch>
#include <mutex>
#include <thread>

#include "DeskProcess.h"
#include "ReceiptBillFixture.h"
#include "receipts/AdvanceWriteOff.h"

using namespace qen;
using namespace qen::test;

namespace {

// What one desk does before it saves: a new bill of the party (or an edit of a stored one) with
// cash, optionally an advance of the party, written off by F5 (or on the second item instead).
// The second desk types its bill's number, so that it is not taken for the first desk's bill
// saved once more (19100).
struct DeskPlan {
    QString side = QStringLiteral("1"), party = QStringLiteral("K1"), editNo, typedNo;
    const char* cash = "150";
    bool useAdvance = false;
    bool secondItem = false;
    bool remove = false;  // the desk deletes the stored bill instead
};

DeskPlan childPlan(const QString& name) {
    DeskPlan p;
    p.typedNo = QStringLiteral("RTCHILD");
    if (name == u"advance") {
        p.cash = "50";
        p.useAdvance = true;
        p.secondItem = true;
    }
    return p;
}

void prepare(ReceiptBill& b, const DeskPlan& p) {
    MSQLTable& h = b.head();
    if (p.editNo.isEmpty()) {
        b.newBill();
        h.setValue("RP_DD", at(kDate));
        b.leaveDate();
        h.setValue("CUS_NO", p.party);
        if (!b.leaveCustomer()) throw DbError("the party was refused");
        h.setValue("VOH_ID", "01");
        if (!p.typedNo.isEmpty()) h.setValue("RP_NO", p.typedNo);
    } else {
        if (!b.showBill(p.editNo)) throw DbError("no such bill");
        if (p.remove) return;
        h.edit();
    }
    h.setValue("CACC_NO", "C1");
    h.setValue("AMTN_BC", D(p.cash).toVariant());
    if (p.useAdvance) {
        AdvanceWriteOff& a = b.advances();
        a.setup(p.side, b.loaded().rpNo, h, true, false, b.amountLeftFor(true), b.billCurrencyMode);
        MMemTable list;
        a.fillCandidates(list);
        for (list.first(); !list.eof(); list.next()) list.setValue("YN", "Y");
        if (list.isEditing()) list.post();
        a.takeCandidates(list);
        if (!a.confirm()) throw DbError("the advance was refused");
    }
    b.distribute();
    if (p.secondItem) {
        DataSet& g = b.gridTable();
        const Decimal first = Decimal::fromVariant(g.rowValue(0, g.fieldIndex("AMTN_CLS")));
        g.setRecNo(0);
        g.setValue("AMTN_CLS", Decimal().toVariant());
        g.post();
        g.setRecNo(1);
        g.setValue("AMTN_CLS", first.toVariant());
        g.post();
    }
}

QString result(ReceiptBill& b, bool saved) {
    return saved ? QStringLiteral("saved") : QStringLiteral("refused %1").arg(b.lastTag());
}

// One desk: its own connection to the company, data module and bill.
struct Desk {
    Desk(const ConnectionSetting& setting, const TCompanyRecord& record, const QString& name, const QString& side) {
        ctx = OpenDesk(setting, record, name);
        data = std::make_unique<TQenAAData>(*ctx);
        bill = std::make_unique<ReceiptBill>(*ctx, *data, side);
    }
    ~Desk() {
        bill.reset();
        data.reset();
        ctx.reset();
    }
    std::unique_ptr<CompanyContext> ctx;
    std::unique_ptr<TQenAAData> data;
    std::unique_ptr<ReceiptBill> bill;
};

// The messages of both desks' threads.
class DeskPrompter : public Prompter {
public:
    int messageDlg(const QString& text, MsgDlgType, int buttons) override {
        std::lock_guard lock(mutex_);
        shown_ << text;
        return (buttons & mbYes) ? mrYes : mrOK;
    }
    QStringList shown() {
        std::lock_guard lock(mutex_);
        return shown_;
    }

private:
    std::mutex mutex_;
    QStringList shown_;
};

TCompanyRecord deskRecord(TCompanyRecord r) {
    r.VoucherOnSave = QString(20, u'T');
    return r;
}

// The receipt and the payment side, each with its party and the item F5 writes off first.
struct SideCase {
    const char* side;
    const char* party;
    const char* item;
};
const SideCase kSides[] = {{"1", "K1", "A1"}, {"2", "S1", "P1"}};

}  // namespace

class ReceiptDesksTest : public ReceiptBillTest {
protected:
    // Desk 0 saves first and keeps its transaction open until desk 1 waits for one of its locks
    // (seen in pg_stat_activity; on SQLite the second writer waits at the start of its
    // transaction), then commits; desk 1's save goes on with what desk 0 left. Both had their
    // grids loaded before either saved. Each save runs inside a transaction of the desk's own so
    // that the questions are asked where they arise (the prompt interface is one for the process).
    std::array<QString, 2> saveAtOnce(const DeskPlan& first, const DeskPlan& second) {
        const TCompanyRecord record = deskRecord(ctx().record);
        LoadFormResourceStr(ctx(), "QENAA", 10651);  // the catalogue is read before the threads start
        DeskPrompter messages;
        setPrompter(&messages);
        std::mutex setup;
        std::latch ready(2), firstSaved(1), commitNow(1);
        std::array<QString, 2> results;
        std::array<std::string, 2> errors;
        const DeskPlan plans[2] = {first, second};
        std::vector<std::thread> threads;
        for (int d = 0; d < 2; ++d) {
            threads.emplace_back([&, d] {
                std::unique_ptr<Desk> desk;
                try {
                    std::lock_guard lock(setup);
                    desk = std::make_unique<Desk>(company().setting(), record, QStringLiteral("_desk%1").arg(d),
                                                  plans[d].side);
                    prepare(*desk->bill, plans[d]);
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
                        const bool ok = plans[d].remove ? desk->bill->remove() : desk->bill->save();
                        results[d] = result(*desk->bill, ok);
                        if (d == 0) {
                            firstSaved.count_down();
                            counted = true;
                            commitNow.wait();
                        }
                        if (ok) own.commit();
                    }
                } catch (const std::exception& e) {
                    errors[d] = e.what();
                } catch (...) {
                    errors[d] = "aborted";
                }
                if (d == 0 && !counted) firstSaved.count_down();
                std::lock_guard lock(setup);
                desk.reset();
            });
        }
        firstSaved.wait();
        if (usingPostgres()) {
            const bool waiting = WaitFor([&] {
                return company()
                           .scalar(Sql("SELECT COUNT(*) FROM pg_stat_activity WHERE datname = current_database() AND "
                                       "wait_event_type = 'Lock'"))
                           .toInt() > 0;
            }, 30000);
            EXPECT_TRUE(waiting) << "desk 1 waits for a lock of desk 0";
        }
        commitNow.count_down();
        for (auto& t : threads) t.join();
        setPrompter(&prompts_);
        for (int d = 0; d < 2; ++d) EXPECT_EQ(errors[d], "") << "desk " << d;
        for (const QString& m : messages.shown()) prompts_.shown << m;
        return results;
    }

    // The other desk is this test program run again with a filter and the plan's name; it loads
    // its grid, says so in DESK_SYNC, and saves when this process has saved.
    QString saveInAnotherProcess(const QString& plan) {
        // This desk writes off the first item; the child's plan may take the second.
        DeskPlan mine = childPlan(plan);
        mine.secondItem = false;
        mine.typedNo.clear();
        prepare(bill(), mine);
        return RunDeskChild(company(), "ReceiptDeskChild.SavesWhenTold", plan, [&] {
            const bool saved = bill().save();
            EXPECT_TRUE(saved) << prompts_.shown.join(" / ").toStdString();
        });
    }

    // Advance V1 of K1: 100 in cash, approved, nothing used.
    void addAdvance() {
        company().exec(Sql("INSERT INTO TF_QEN (RP_ID, RP_NO, ITM, RP_DD, CUS_NO, EXC_RTO, AMTN_BC, IRP_ID, CLS_ID, "
                           "CHK_MAN) VALUES ('1', 'V1', 1, ?, 'K1', 1, 100, 'T', 'F', 'ADMIN')",
                           {at(QDate(2026, 3, 1))}));
        company().exec(Sql("UPDATE TF_VHID SET ACC_NO = '2203' WHERE BIL_ID = 'RT' AND ITM = 4"));
    }
    Decimal advanceUsed() { return amount(Sql("SELECT AMTN_CLS FROM TF_QEN WHERE RP_ID = '1' AND RP_NO = 'V1'")); }
};

TEST_F(ReceiptDesksTest, TwoNewBillsDoNotWriteOffTheSameItem) {
    for (const SideCase& c : kSides) {
        SCOPED_TRACE(c.side);
        DeskPlan p;
        p.side = c.side;
        p.party = c.party;
        DeskPlan second = p;
        second.typedNo = QStringLiteral("DESK2");
        const auto r = saveAtOnce(p, second);
        EXPECT_EQ(r[0], "saved");
        EXPECT_EQ(r[1], "refused 10651");
        EXPECT_EQ(received(c.side, c.item), D("150"));
        EXPECT_EQ(closeId(c.side, c.item), "T");
        EXPECT_EQ(count("TF_QEN", Sql("RP_ID = ?", {c.side})), 1) << "the refused bill wrote nothing";
        EXPECT_EQ(count("TC_QEN", Sql("RP_ID = ?", {c.side})), 1);
    }
    EXPECT_TRUE(prompts_.shown.join("|").contains(LoadFormResourceStr(ctx(), "QENAA", 10651).arg("A1", "0", "150")));
}

TEST_F(ReceiptDesksTest, AnEditAndANewBillDoNotWriteOffTheSameItem) {
    for (const SideCase& c : kSides) {
        SCOPED_TRACE(c.side);
        // A stored bill writes off 100 of the item; one desk raises it to 150, the other takes the 50.
        bill_.reset();
        bill_ = std::make_unique<ReceiptBill>(ctx(), *data_, c.side);
        start(c.party, "100", "0");
        bill().distribute();
        ASSERT_TRUE(bill().save()) << prompts_.shown.join(" / ").toStdString();
        DeskPlan edit;
        edit.side = c.side;
        edit.party = c.party;
        edit.editNo = number();
        DeskPlan fresh = edit;
        fresh.editNo.clear();
        fresh.cash = "50";
        const auto r = saveAtOnce(edit, fresh);
        EXPECT_EQ(r[0], "saved");
        EXPECT_EQ(r[1], "refused 10651");
        EXPECT_EQ(received(c.side, c.item), D("150"));
        EXPECT_EQ(count("TF_QEN", Sql("RP_ID = ?", {c.side})), 1);
    }
}

TEST_F(ReceiptDesksTest, TwoDesksChangingOneBillTakeBackWhatIsStored) {
    // A stored bill writes off 100 of the item of 150; one desk raises it to 120, then the other
    // (which showed the bill before that save) sets it to 130 or deletes it.
    struct Case {
        const char* name;
        bool remove;
        const char* received;
    };
    const Case cases[] = {{"re-save", false, "130"}, {"delete", true, "0"}};
    for (const SideCase& c : kSides) {
        for (const Case& k : cases) {
            SCOPED_TRACE(std::string(c.side) + " " + k.name);
            bill_.reset();
            bill_ = std::make_unique<ReceiptBill>(ctx(), *data_, c.side);
            start(c.party, "100", "0");
            bill().distribute();
            ASSERT_TRUE(bill().save()) << prompts_.shown.join(" / ").toStdString();
            const QString no = number();
            DeskPlan first;
            first.side = c.side;
            first.party = c.party;
            first.editNo = no;
            first.cash = "120";
            DeskPlan second = first;
            second.cash = "130";
            second.remove = k.remove;
            const auto r = saveAtOnce(first, second);
            EXPECT_EQ(r[0], "saved");
            EXPECT_EQ(r[1], "saved");
            EXPECT_EQ(received(c.side, c.item), D(k.received));
            EXPECT_EQ(amount(Sql("SELECT " + ctx().dialect().sum("AMTN_CLS") + " FROM SARP WHERE ARP_ID = ?", {c.side})),
                      D(k.received));
            if (k.remove) continue;
            // The next case starts afresh.
            ASSERT_TRUE(bill().showBill(no));
            ASSERT_TRUE(bill().remove()) << prompts_.shown.join(" / ").toStdString();
        }
    }
}

TEST_F(ReceiptDesksTest, TwoBillsDoNotUseTheSameAdvance) {
    addAdvance();
    DeskPlan first;
    first.cash = "50";
    first.useAdvance = true;
    DeskPlan second = first;
    second.secondItem = true;
    second.typedNo = QStringLiteral("DESK2");
    const auto r = saveAtOnce(first, second);
    EXPECT_EQ(r[0], "saved");
    EXPECT_EQ(r[1], "refused 10653") << prompts_.shown.join(" / ").toStdString();
    EXPECT_EQ(advanceUsed(), D("100"));
    EXPECT_EQ(count("TF_QEN1"), 1);
    EXPECT_EQ(received("1", "A1"), D("150"));
    EXPECT_EQ(received("1", "A2"), D("0"));
}

TEST_F(ReceiptDesksTest, TwoProcessesDoNotWriteOffTheSameItem) {
    EXPECT_EQ(saveInAnotherProcess("writeoff"), "refused 10651");
    EXPECT_EQ(received("1", "A1"), D("150"));
    EXPECT_EQ(count("TF_QEN", Sql("RP_ID = '1'")), 1);
}

TEST_F(ReceiptDesksTest, TwoProcessesDoNotUseTheSameAdvance) {
    addAdvance();
    EXPECT_EQ(saveInAnotherProcess("advance"), "refused 10653");
    EXPECT_EQ(advanceUsed(), D("100"));
    EXPECT_EQ(count("TF_QEN1"), 1);
}

// The other process of the tests above; skipped when the test program runs by itself.
TEST(ReceiptDeskChild, SavesWhenTold) {
    const auto setup = DeskChild();
    if (!setup) GTEST_SKIP() << "runs as the second desk of ReceiptDesksTest";
    RegisterReceiptReaders();
    RegisterBankReaders();
    ScriptedPrompter messages;
    TCompanyRecord record;
    record.UserName = QStringLiteral("ADMIN");
    record.CompNo = QStringLiteral("01");
    QString out;
    {
        Desk desk(setup->company, deskRecord(record), QStringLiteral("_child"), QStringLiteral("1"));
        CompanyContext::setCurrent(desk.ctx.get());
        prepare(*desk.bill, childPlan(setup->plan));
        ASSERT_TRUE(DeskChildReady(*desk.ctx));
        out = result(*desk.bill, desk.bill->save());
        CompanyContext::setCurrent(nullptr);
    }
    RegisterBillReader("ReadReceiptPayment", nullptr);
    RegisterBillReader("ReadBatchWriteOff", nullptr);
    RegisterBillReader("ReadBankDocument", nullptr);
    PrintDeskResult(out);
}
