#pragma once
// Notes moved through their statuses by the hub's operations: the note company with templates
// "01" of every change kind, and helpers that run an operation or the undo on a stored note as
// the hub's list row shows it.

#include "NoteFixture.h"
#include "../support/RoundTrip.h"
#include "notes/NoteChanges.h"

namespace qen::test {

inline const QDate kChangeDate(2026, 3, 20);

class NoteHubTest : public NoteTest {
protected:
    void SetUp() override {
        NoteTest::SetUp();
        for (const char* bilId : {"R1", "R3", "R4", "R5", "R6", "R7", "R9", "P4"}) addTemplate(bilId, {"1121", "1122"});
        addTemplate("R8", {"1002", "1122", "1122", "1121", "1122", "1122"});
        addTemplate("P3", {"1002", "2202", "2201", "2202"});
    }

    // The note as the list row of a fresh query shows it.
    struct Row {
        QString sts, pcFlag, cashId, party;
    };
    Row row(const QString& side, const QString& no) {
        const QVariantList r = Database::firstRow(
            company().orv(), Sql("SELECT N.CHK_STS, N.PC_FLAG, N.CASH_ID, C.SNM FROM MF_CHK N LEFT JOIN CUST C ON "
                                 "C.CUS_NO = N.CUS_NO WHERE N.CHK_ID = ? AND N.CHK_NO = ?",
                                 {side, no}));
        if (r.isEmpty()) return {};
        return {r.at(0).toString().trimmed(), r.at(1).toString().trimmed(), r.at(2).toString().trimmed(),
                r.at(3).toString().trimmed()};
    }
    // What an operation's dialog hands over with its defaults.
    NoteChangeInput input(NoteOperation op, const QString& side = "0", const QString& no = "N1") {
        const Row r = row(side, no);
        NoteChangeInput in;
        in.op = op;
        in.chkId = side;
        in.chkNo = no;
        in.listStatus = r.sts;
        in.pcFlag = r.pcFlag;
        in.partyName = r.party;
        in.date = kChangeDate;
        in.dateText = kChangeDate.toString("yyyy/MM/dd");
        in.account = "B1";
        in.ctSup = "S1";
        in.ctBilNo = "E1";
        in.ctDd = kChangeDate;
        in.amtnCas = D("95");
        in.amtnDifCas = D("5");
        in.casDays = 30;
        return in;
    }
    bool change(const NoteChangeInput& in, NoteChangeResult* result = nullptr) {
        NoteChangeResult r;
        const bool ok = ChangeNoteStatus(ctx(), in, r);
        if (result) *result = r;
        return ok;
    }
    bool change(NoteOperation op, const QString& side = "0", const QString& no = "N1") { return change(input(op, side, no)); }
    bool undo(const QString& side = "0", const QString& no = "N1", NoteUndoResult* result = nullptr) {
        const Row r = row(side, no);
        NoteUndoResult u;
        const bool ok = UndoNoteChange(ctx(), side, no, r.sts, u);
        if (result) *result = u;
        return ok;
    }
    int undoRefusal(const QString& side = "0", const QString& no = "N1") {
        const Row r = row(side, no);
        return PlanNoteUndo(ctx(), side, no, r.sts, r.cashId).refusal;
    }

    // Every table an operation and its undo write.
    std::vector<RoundTripTable> hubTables() {
        std::vector<RoundTripTable> t = PostingRoundTripTables().tables;
        t.push_back({"MF_TCHK", false, {}, {}});
        t.push_back({"TF_TCHK", false, {}, {}});
        return t;
    }
    RoundTripSnapshot snapshot() { return TakeRoundTripSnapshot(company().orv(), hubTables()); }
};

}  // namespace qen::test
