#pragma once
// One company on which every bill kind posts: the companies of the receipts, of the notes and
// their slips and of the other income and expense bills together, the templates of the payments,
// the cheque worksheets and the single changes of notes, open receivables of K1 and K2 and open
// payables of S1 and S2 in several months, and the table of the over-write-offs the clerks
// confirmed. A desk holds the steps of every kind on one context: the company's own, another
// connection's in a thread, or a desk in another process.

#include <functional>
#include <mutex>

#include "../bank/BankRoundTripSteps.h"
#include "../expense/ExpenseRoundTripDriver.h"
#include "../multi/SlipRoundTripSteps.h"
#include "../notes/ChequeRoundTripSteps.h"
#include "../notes/NoteSlipRoundTripSteps.h"
#include "../receipts/ReceiptRoundTripSteps.h"
#include "../writeoff/WriteOffRoundTripSteps.h"
#include "RoundTripTables.h"

namespace qen::test {

// The payables of S1 and S2 that payments and cheque worksheets pay.
inline const std::vector<std::pair<QString, QString>> kMixedPayables{{"S1", "P1"}, {"S1", "P2"}, {"S1", "P3"},
                                                                    {"S2", "P5"}, {"S2", "P6"}, {"S2", "P7"}};

inline void ForgetMixedReaders() {
    for (const char* r : {"ReadReceiptPayment", "ReadBatchWriteOff", "ReadBankDocument", "ReadNoteChange", "ReadNoteBatchSlip",
                          "ReadDiscountSlip", "ReadIssueBatch", "ReadIncomeExpense", "ReadAssetPurchase"})
        RegisterBillReader(r, nullptr);
}

// What every kind posts, and that no item is received beyond its amount unless a clerk confirmed it.
inline RoundTripTables MixedRoundTripTables() {
    RoundTripTables t = PostingRoundTripTables();
    for (const RoundTripTables& kind : {ReceiptRoundTripTables(), SlipRoundTripTables(), WriteOffRoundTripTables(),
                                        NoteSlipRoundTripTables(), IssueRoundTripTables(), IncomeExpenseRoundTripTables(),
                                        BankDocumentRoundTripTables(), ItemLimitRoundTripTables()})
        t += kind;
    return t;
}

// The approval kinds of each group of bills; the mix switches a group's flows on and off.
inline const std::vector<QStringList> kMixedFlowGroups{
    {"RT", "PT"}, {"DR"}, {"CR"}, {"KL"}, {"EP", "ER"},
    {"AT", "AD", "TX", "FD", "R1", "R2", "R3", "R4", "R5", "R6", "R7", "R8", "R9", "RA", "P2", "P3", "P4", "P5"}};

// The steps of every kind on one desk. `tag` sets the desk's note and cheque numbers apart from
// the other desks'. The over-write-offs its clerk confirms are kept until flushed into the table.
struct MixedDesk {
    MixedDesk(CompanyContext& ctx, ScriptedPrompter& prompts, const QString& tag)
        : ctx(ctx),
          receipts(ctx, prompts, "1", {"K1", "K2"}),
          payments(ctx, prompts, "2", {"S1", "S2"}),
          slips(ctx, prompts, "1", {"K1", "K2"}),
          writeOffs(ctx, {"K1", "K2"}),
          noteSlips(ctx, prompts),
          sheets(ctx, prompts, true, kMixedPayables),
          deposits(ctx, prompts) {
        receipts.notePrefix = "R" + tag;
        payments.notePrefix = "P" + tag;
        slips.notePrefix = "D" + tag;
        sheets.numberPrefix = tag;
        sheets.keepMovedOn = true;
        deposits.accounts = {"C1", "B1"};
        deposits.openings = 0;
        for (ReceiptSteps* s : {&receipts, &payments}) {
            s->overWriteOffs = 15;
            s->onConfirmed = [this](const QString& arpId, const QString& arpNo) { confirm(arpId, arpNo); };
        }
        writeOffs.overWriteOffs = 15;
        writeOffs.onConfirmed = [this](const QString& arpId, const QString& arpNo) { confirm(arpId, arpNo); };
    }

    // Runs before each save, delete or generation of every kind.
    void setBeforeWrite(const std::function<void()>& hook) {
        receipts.beforeWrite = payments.beforeWrite = slips.beforeWrite = writeOffs.beforeWrite = hook;
        noteSlips.beforeWrite = sheets.beforeWrite = deposits.beforeWrite = hook;
    }
    void confirm(const QString& arpId, const QString& arpNo) {
        std::lock_guard lock(mutex);
        confirmed.push_back({arpId, arpNo});
    }
    // Records the confirmations so far on `db` (no transaction of the desk open).
    void flushConfirmations(QSqlDatabase db) {
        std::lock_guard lock(mutex);
        for (const auto& [arpId, arpNo] : confirmed) RecordConfirmation(db, arpId, arpNo);
        confirmed.clear();
    }
    // The notes the note slips and changes pick from: every note of the company.
    void refreshNotes() {
        noteSlips.notes.clear();
        QSqlQuery q = Database::exec(ctx.orvData(), Sql("SELECT CHK_ID, CHK_NO FROM MF_CHK ORDER BY CHK_ID, CHK_NO"));
        while (q.next()) noteSlips.notes << std::make_pair(q.value(0).toString().trimmed(), q.value(1).toString().trimmed());
    }

    CompanyContext& ctx;
    ReceiptSteps receipts, payments;
    SlipSteps slips;
    WriteOffSteps writeOffs;
    NoteSlipSteps noteSlips;
    ChequeSteps sheets;
    DepositSteps deposits;
    std::mutex mutex;
    std::vector<std::pair<QString, QString>> confirmed;
};

enum class MixedKind { Receipt, Payment, Slip, WriteOff, NoteSlip, Deposit };
inline const char* const kMixedKindNames[] = {"receipt", "payment", "slip", "write-off", "note slip", "deposit"};

// One step of a kind on a desk: mostly a new bill or an edit, now and then a delete.
inline bool MixedStep(MixedDesk& d, MixedKind kind, RoundTripRandom& r, QString& log) {
    const int roll = r.below(10);
    switch (kind) {
    case MixedKind::Receipt:
    case MixedKind::Payment: {
        ReceiptSteps& s = kind == MixedKind::Receipt ? d.receipts : d.payments;
        return roll < 5 ? s.create(r, log) : roll < 9 ? s.change(r, log) : s.remove(r, log, true);
    }
    case MixedKind::Slip:
        return roll < 5 ? d.slips.create(r, log) : roll < 9 ? d.slips.change(r, log) : d.slips.remove(r, log, true);
    case MixedKind::WriteOff:
        return roll < 5 ? d.writeOffs.create(r, log) : roll < 9 ? d.writeOffs.change(r, log) : d.writeOffs.remove(r, log);
    case MixedKind::Deposit:
        return roll < 5 ? d.deposits.create(r, log) : roll < 9 ? d.deposits.change(r, log) : d.deposits.remove(r, log, true);
    case MixedKind::NoteSlip:
        d.refreshNotes();
        return roll < 4 ? d.noteSlips.newSlip(r, log) : roll < 6 ? d.noteSlips.editSlip(r, log)
               : roll < 7 ? d.noteSlips.removeSlip(r, log) : roll < 9 ? d.noteSlips.changeOne(r, log)
                          : d.noteSlips.undoOne(r, log);
    }
    return false;
}

// The bills of a kind that `from` made, as `to` knows them.
inline void TakeLive(MixedDesk& to, MixedDesk& from, MixedKind kind) {
    switch (kind) {
    case MixedKind::Receipt: to.receipts.live = from.receipts.live; break;
    case MixedKind::Payment: to.payments.live = from.payments.live; break;
    case MixedKind::Slip: to.slips.live = from.slips.live; break;
    case MixedKind::WriteOff: to.writeOffs.live = from.writeOffs.live; break;
    case MixedKind::NoteSlip: to.noteSlips.slips = from.noteSlips.slips; break;
    case MixedKind::Deposit: to.deposits.live = from.deposits.live; break;
    }
}

// The company with its items and templates, its readers registered.
class MixedTest : public PostingTest {
protected:
    void SetUp() override {
        PostingTest::SetUp();
        SetUpReceiptCompany(company(), ctx());
        SetUpNoteCompany(company(), ctx());
        SetUpBatchSlipCompany(company());
        SetUpExpenseCompany(company(), ctx());
        company().exec(Sql("INSERT INTO CUST (CUS_NO, OBJ_ID, NAME, SNM, SAL, CUR) VALUES ('S2', '2', 'Supplier two', 'Sup2', "
                           "'SM1', NULL), ('K3', '1', 'Abroad', 'Abr', 'SM1', 'USD')"));
        company().exec(Sql("INSERT INTO ACCN (ACC_NO, NAME, CLS, SW_OBJ) VALUES ('6606', 'Over', '0', NULL), "
                           "('6601', 'Fees', '0', NULL)"));
        company().exec(Sql("INSERT INTO BACC (BACC_NO, NAME, BACC_TYPE, DEP, ACC_NO, CURID) VALUES "
                           "('C2', 'Dollar cash', '2', 'D1', '1001', 'USD')"));
        company().exec(Sql("INSERT INTO CASN (CAS_NO, NAME) VALUES ('B02', 'Batch two')"));
        addTemplate("PT", {"1122", "", "", "", "", "", "1001", "1002", "1121", "", "6605"});
        for (const char* bilId : {"KL", "KM"}) addTemplate(bilId, {"2202", "2201"});
        for (const char* bilId : {"R3", "R4", "R5", "R6", "R7", "R9", "P3", "P4"}) addTemplate(bilId, {"1121", "1122"});
        int n = 0;
        for (const char* cus : {"K1", "K2"})
            for (int month = 1; month <= 4; ++month)
                for (const char* amtn : {month % 2 ? "120" : "85.50", month % 2 ? "60" : "45.25"})
                    company().exec(Sql("INSERT INTO MF_ARP (ARP_ID, OPN_ID, ARP_NO, CUS_NO, BIL_ID, BIL_NO, BIL_DD, SAL_NO, "
                                       "DEP, CUR_ID, AMT, AMTN, CLOSE_ID) VALUES ('1', '2', ?, ?, 'SA', 'SA01', ?, 'SM1', 'D7', "
                                       "'', 0, ?, 'F')",
                                       {QString("I%1").arg(++n), cus, QDate(2026, month, 5 + n % 2), D(amtn).toVariant()}));
        for (size_t i = 0; i < kMixedPayables.size(); ++i) {
            const int month = 1 + int(i % 3);
            company().exec(Sql("INSERT INTO MF_ARP (ARP_ID, OPN_ID, ARP_NO, CUS_NO, BIL_ID, BIL_NO, BIL_DD, PAY_DD, SAL_NO, DEP, "
                               "CUR_ID, AMT, AMTN, AMTN_RCV, CLOSE_ID) VALUES ('2', '2', ?, ?, 'PC', 'PC01', ?, ?, 'SM1', 'D7', "
                               "'', 0, ?, 0, 'F')",
                               {kMixedPayables[i].second, kMixedPayables[i].first, QDate(2026, month, 3),
                                QDate(2026, month, 28), D(i % 2 ? "95" : "140").toVariant()}));
        }
        CreateConfirmations(company().orv());
    }
    void TearDown() override {
        ForgetMixedReaders();
        PostingTest::TearDown();
    }
    ScriptedPrompter prompts_;
};

}  // namespace qen::test
