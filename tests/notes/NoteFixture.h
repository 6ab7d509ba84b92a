#pragma once
// Notes received and issued, entered through the entry object on the engine of the run: a
// company with the note readers, a boss holding every right, bank BK1 with 3 clearing days, bank
// account B1 at BK1, cash account C1, a dollar bank account B2, customers K1 and K2, supplier S1,
// and the templates "01" of the entry kinds: R0 notes / receivable, R2 bank / notes, P0 payable /
// notes payable, P2 notes payable / bank.

#include <gtest/gtest.h>

#include "../posting/PostingFixture.h"
#include "Language.h"
#include "Prompt.h"
#include "notes/NoteCodes.h"
#include "notes/NoteEntry.h"
#include "notes/Qenoutdm.h"
#include "posting/BillKinds.h"
#include "posting/NoteReaders.h"
#include "Edition.h"

namespace qen::test {

inline const QDate kNoteDate(2026, 3, 2);

inline void SetUpNoteCompany(TestCompany& company, CompanyContext& ctx) {
    RegisterNoteReaders();
    ctx.record.VoucherOnSave = QString(20, u'T');
    Database::exec(qen::UsersDatabase(company.ctx()), Sql("INSERT INTO PSWD (COMPNO, USR, NAME, COMP_BOSS) VALUES (?, ?, 'Administrator', 'T') "
                                      "ON CONFLICT DO NOTHING",
                                      {ctx.record.CompNo, ctx.record.UserName}));
    company.exec(Sql("INSERT INTO ACCN (ACC_NO, NAME, CLS, SW_OBJ) VALUES ('1002', 'Bank', '0', NULL), "
                     "('1121', 'Notes receivable', '0', NULL), ('1122', 'Receivable', '0', '2'), "
                     "('2201', 'Notes payable', '0', NULL), ('2202', 'Payable', '0', '2') ON CONFLICT DO NOTHING"));
    company.exec(Sql("INSERT INTO DEPT (DEP, NAME) VALUES ('D1', 'Sales') ON CONFLICT DO NOTHING"));
    company.exec(Sql("INSERT INTO CUR_ID (CUR_ID, IJ_DD, NAME, EXC_RTO, EXC_RTO_I, EXC_RTO_O) VALUES "
                     "('USD', ?, 'Dollar', 7, 7, 7) ON CONFLICT DO NOTHING",
                     {QDate(2025, 12, 1)}));
    company.exec(Sql("INSERT INTO BACC (BACC_NO, NAME, BACC_TYPE, DEP, ACC_NO, BNK_NO, CURID) VALUES "
                     "('B2', 'Dollar bank', '1', 'D2', '1002', 'BK1', 'USD') ON CONFLICT DO NOTHING"));
    const struct {
        const char* bilId;
        const char* accounts[2];
    } templates[] = {{"R0", {"1121", "1122"}}, {"R2", {"1002", "1121"}}, {"P0", {"2202", "2201"}}, {"P2", {"2201", "1002"}}};
    for (const auto& t : templates) {
        company.exec(Sql("INSERT INTO MF_VHID (BIL_ID, VOH_ID, NAME) VALUES (?, '01', 'Notes')", {t.bilId}));
        for (int i = 0; i < 2; ++i)
            company.exec(Sql("INSERT INTO TF_VHID (BIL_ID, VOH_ID, ITM, DC, ACC_NO) VALUES (?, '01', ?, 'D', ?)",
                             {t.bilId, i + 1, t.accounts[i]}));
    }
}

class NoteTest : public PostingTest {
protected:
    void SetUp() override {
        PostingTest::SetUp();
        SetUpNoteCompany(company(), ctx());
        data_ = std::make_unique<TQENOUTDATA>(ctx());
        setPrompter(&prompts_);
    }
    void TearDown() override {
        entries_[0].reset();
        entries_[1].reset();
        data_.reset();
        for (const char* r : {"ReadNoteChange", "ReadNoteBatchSlip", "ReadDiscountSlip", "ReadIssueBatch"})
            RegisterBillReader(r, nullptr);
        PostingTest::TearDown();
    }

    // The entry of a side ("0" receivable, "1" payable), made on first use.
    NoteEntry& entry(const QString& side) {
        auto& e = entries_[side == "1" ? 1 : 0];
        if (!e) e = std::make_unique<NoteEntry>(ctx(), *data_, side);
        return *e;
    }

    // What a new note is typed with.
    struct Typed {
        QString side = "0";
        QString no = "N1";
        QString party;  // empty: K1 or S1 by side
        QDate received = kNoteDate;
        QDate due = QDate(2026, 3, 10);
        const char* amount = "100";
        QString account;  // empty: none on a receivable, B1 on a payable note
        bool cash = false;
        bool opening = false;
        int status = 0;
        QString voucher = "01";
    };
    // Types a new note into the entry as the window does, field by field; true when it saved.
    bool typeNote(const Typed& t) {
        NoteEntry& e = entry(t.side);
        MSQLTable& h = e.head();
        e.newNote();
        h.setValue("CHK_NO", t.no);
        e.leaveNumber({});
        h.setValue("RCV_DD", at(t.received));
        e.leaveReceiptDate();
        h.setValue("END_DD", at(t.due));
        e.leaveDueDate();
        const QString party = !t.party.isEmpty() ? t.party : t.side == "1" ? QString("S1") : QString("K1");
        h.setValue("CUS_NO", party);
        e.leaveCustomer({});
        const QString account = !t.account.isEmpty() ? t.account : t.side == "1" ? QString("B1") : QString();
        if (!account.isEmpty()) {
            h.setValue("BACC_NO", account);
            e.leaveAccount({});
        }
        h.setValue("AMT", D(t.amount).toVariant());
        if (t.opening) e.setOpening(true);
        if (t.cash) e.setCash(true);
        if (t.status) e.chooseStatus(t.status);
        if (!t.voucher.isEmpty()) {
            MMemTable& r = e.history();
            r.first();
            r.edit();
            r.setValue("VOH_ID", t.voucher);
            r.post();
            e.leaveTemplate(0, {});
        }
        prompts_.shown.clear();
        return e.save();
    }

    QString messages() { return prompts_.shown.join(" / "); }
    // Deletes a stored note through its entry, answering yes; throws when it is refused.
    QString removeNote(const QString& side, const QString& no) {
        NoteEntry& e = entry(side);
        if (!e.showNote(no)) throw std::runtime_error("note " + no.toStdString() + " is gone");
        prompts_.shown.clear();
        prompts_.answers = {mrYes, mrYes};
        if (!e.remove()) throw std::runtime_error("deleting " + no.toStdString() + " refused: " + messages().toStdString());
        return " deleted";
    }
    Decimal notesHeld(const char* cus, int month = 3) {
        return amount(Sql("SELECT AMTN_CHK FROM SARP WHERE ARP_ID = '1' AND CUS_NO = ? AND YEARS = 2026 AND MONTHS = ?",
                          {cus, month}));
    }

    ScriptedPrompter prompts_;
    std::unique_ptr<TQENOUTDATA> data_;
    std::unique_ptr<NoteEntry> entries_[2];
};

}  // namespace qen::test
