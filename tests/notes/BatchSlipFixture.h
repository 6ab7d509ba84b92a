#pragma once
// Batch slips of notes on the note company: templates "01" of the slip kinds, a second local
// bank account B3, notes typed through the entry and slips saved through BatchSlip.

#include "NoteFixture.h"
#include "notes/BatchSlip.h"
#include "notes/NoteChanges.h"

namespace qen::test {

inline void SetUpBatchSlipCompany(TestCompany& company) {
    company.exec(Sql("INSERT INTO BACC (BACC_NO, NAME, BACC_TYPE, DEP, ACC_NO, BNK_NO, ID_CODE) VALUES "
                     "('B3', 'Second bank', '1', 'D3', '1002', 'BK1', '6222-03')"));
    const struct {
        const char* bilId;
        const char* accounts[2];
    } templates[] = {{"R1", {"1121", "1121"}}, {"R8", {"1002", "1121"}}};
    for (const auto& t : templates) {
        company.exec(Sql("INSERT INTO MF_VHID (BIL_ID, VOH_ID, NAME) VALUES (?, '01', 'Slip')", {t.bilId}));
        for (int i = 0; i < 2; ++i)
            company.exec(Sql("INSERT INTO TF_VHID (BIL_ID, VOH_ID, ITM, DC, ACC_NO) VALUES (?, '01', ?, ?, ?)",
                             {t.bilId, i + 1, i == 0 ? "D" : "C", t.accounts[i]}));
    }
}

// Saves a new slip of the kind (or the stored one) with the notes, its questions answered yes; its
// number, empty when refused (`lastTag` names the message).
inline QString SaveBatchSlip(CompanyContext& ctx, ScriptedPrompter& prompts, const QString& kind, BatchSlipHead& h,
                             const QStringList& notes, const QString& stored, int& lastTag) {
    BatchSlip slip(ctx, kind);
    prompts.shown.clear();
    prompts.answers = {mrYes, mrYes, mrYes};
    if (!slip.save(h, notes, stored)) {
        lastTag = slip.lastTag();
        return {};
    }
    lastTag = 0;
    return h.pcNo;
}

class BatchSlipTest : public NoteTest {
protected:
    void SetUp() override {
        NoteTest::SetUp();
        SetUpBatchSlipCompany(company());
    }

    // A note received from K1 (or issued on B1 to S1), approved at once.
    void note(const char* no, const char* amount, const QString& side = "0", const QString& account = {},
              QDate cash = {}) {
        Typed t;
        t.side = side;
        t.no = no;
        t.amount = amount;
        t.account = account;
        ASSERT_TRUE(typeNote(t)) << messages().toStdString();
        if (cash.isValid())
            company().exec(Sql("UPDATE MF_CHK SET CAH_DD = ? WHERE CHK_NO = ?", {at(cash), no}));
    }

    BatchSlipHead head(const QString& account = "B1", QDate date = QDate(2026, 3, 20)) {
        BatchSlipHead h;
        h.pcDd = date;
        h.baccNo = account;
        return h;
    }

    // Saves a new slip of the kind (or the stored one) with the notes; its number, empty when refused.
    QString saveSlip(const QString& kind, BatchSlipHead h, const QStringList& notes, const QString& stored = {}) {
        return SaveBatchSlip(ctx(), prompts_, kind, h, notes, stored, lastTag_);
    }

    QString status(const char* no, const char* side = "0") {
        return text(Sql("SELECT CHK_STS FROM MF_CHK WHERE CHK_ID = ? AND CHK_NO = ?", {side, no})).trimmed();
    }
    QString flag(const char* no, const char* side = "0") {
        return text(Sql("SELECT PC_FLAG FROM MF_CHK WHERE CHK_ID = ? AND CHK_NO = ?", {side, no})).trimmed();
    }
    Decimal bankTotal(const char* account, int month = 3) {
        return amount(Sql("SELECT AMTN FROM SBAC WHERE BACC_NO = ? AND YEARS = 2026 AND MONTHS = ?", {account, month}));
    }

    int lastTag_ = 0;
};

// What the hub hands over for a single change of a stored note, its list row read now: dated
// `date`, collected or cashed into B1, discounted without charge.
inline NoteChangeInput StoredNoteChange(CompanyContext& ctx, NoteOperation op, const QString& side, const QString& no,
                                        const QDate& date = QDate(2026, 3, 25)) {
    const QVariantList r = Database::firstRow(
        ctx.orvData(), Sql("SELECT CHK_STS, PC_FLAG, AMTN FROM MF_CHK WHERE CHK_ID = ? AND CHK_NO = ?", {side, no}));
    NoteChangeInput in;
    in.op = op;
    in.chkId = side;
    in.chkNo = no;
    in.listStatus = r.value(0).toString().trimmed();
    in.pcFlag = r.value(1).toString().trimmed();
    in.date = date;
    in.dateText = date.toString("yyyy/MM/dd");
    in.account = "B1";
    in.amtnCas = Decimal::fromStored(r.value(2));
    return in;
}

// Batch slips beside the hub's single changes of their notes.
class BatchSlipChangeTest : public BatchSlipTest {
protected:
    void SetUp() override {
        BatchSlipTest::SetUp();
        for (const char* bilId : {"R3", "R4", "R5", "R6", "R7", "R9", "P3", "P4"}) addTemplate(bilId, {"1121", "1122"});
    }
    // The change of the note as the hub runs it; false when it is refused.
    bool changeNote(NoteOperation op, const QString& no, const QString& side = "0") {
        NoteChangeResult r;
        return ChangeNoteStatus(ctx(), StoredNoteChange(ctx(), op, side, no), r);
    }
    bool undoNote(const QString& no, const QString& side = "0") {
        NoteUndoResult r;
        return UndoNoteChange(ctx(), side, no, status(no.toLatin1().constData(), side.toLatin1().constData()), r);
    }
};

}  // namespace qen::test
