// Random saves, edits and deletes of receivable write-offs (with offsets) give back what they posted.
#include "RoundTrip.h"
#include "WriteOffFixture.h"
#include "writeoff/Allocation.h"
#include "writeoff/WriteOffLists.h"

namespace qen::test {
namespace {

class WriteOffRoundTrip : public WriteOffTest {
protected:
    void SetUp() override {
        WriteOffTest::SetUp();
        company().exec(Sql("UPDATE MF_ARP SET BIL_ID = 'EP' WHERE ARP_NO = 'B'"));
        for (int i = 0; i < 4; ++i) {
            const QByteArray no = QByteArray("I") + QByteArray::number(i);
            addItem("1", no.constData(), "K1", QByteArray::number(150 + 70 * i).constData());
            company().exec(Sql("UPDATE MF_ARP SET BIL_DD = ? WHERE ARP_NO = ?", {QDate(2026, 1 + i, 5), QString(no)}));
        }
        for (int i = 0; i < 6; ++i) addReceipt("RR", i + 1, "K1", QByteArray::number(40 + 35 * i).constData(), "0");
    }

    // Chooses free receipt lines (those of the edited bill too) and spreads them over the items.
    bool fill(RoundTripRandom& r, WriteOffHead& h, QString& log) {
        QVector<WriteOffReceiptRow> rows = LoadWriteOffReceipts(ctx(), "1", "K1", "", "", "0");
        if (!h.clsNo.isEmpty()) rows += LoadStoredWriteOffReceipts(ctx(), "1", h.clsNo);
        QVector<WriteOffReceipt> chosen;
        for (WriteOffReceiptRow& row : rows)
            if (r.chance(40)) {
                row.chosen = true;
                chosen << WriteOffReceipt{row.rpNo, row.itm};
            }
        if (chosen.isEmpty()) return false;
        WriteOffItemQuery q;
        q.cusNo = "K1";
        QVector<WriteOffGridLine> items = LoadWriteOffItems(ctx(), "1", q);
        if (!h.clsNo.isEmpty()) {
            // The bill's own items are open again once it is taken back: offer them at their full amount.
            auto own = Database::exec(company().orv(), Sql("SELECT ARP_ID, ARP_NO, AMTN_CLS FROM TF_CLS WHERE CLS_NO = ?", {h.clsNo}));
            while (own.next())
                for (WriteOffGridLine& l : items)
                    if (l.arpId == own.value(0).toString() && l.arpNo == own.value(1).toString())
                        l.amtnOther -= Decimal::fromStored(own.value(2));
        }
        QVector<AllocationLine> in;
        for (const WriteOffGridLine& l : items) in << AllocationLine{l.amtn, l.amtnOther, l.amt, l.amtOther, l.curId, l.excRto};
        const auto out = AllocateWriteOff(ChosenReceiptTotal(rows, false), {{}, Decimal(1), false, r.chance(50)}, in);
        QVector<WriteOffLine> lines;
        for (int i = 0; i < items.size(); ++i)
            lines << WriteOffLine{items[i].arpId, items[i].opnId, items[i].arpNo, out[i].amtnCls, Decimal()};
        WriteOffBill bill(ctx(), "1");
        const bool ok = bill.save(h, lines, chosen);
        log += QString(" %1 lines, %2 receipts: %3").arg(lines.size()).arg(chosen.size()).arg(ok ? "saved" : QString::number(bill.lastTag()));
        return ok;
    }
    bool create(RoundTripRandom& r, QString& log) {
        WriteOffHead h = head();
        log = "new";
        if (!fill(r, h, log)) return true;
        live_ << h.clsNo;
        ++saved_;
        log += " " + h.clsNo;
        return true;
    }
    bool change(RoundTripRandom& r, QString& log) {
        if (live_.isEmpty()) return false;
        WriteOffHead h = head(live_[r.below(int(live_.size()))]);
        log = "edit " + h.clsNo;
        fill(r, h, log);
        return true;
    }
    bool removeOne(RoundTripRandom& r, QString& log) {
        if (live_.isEmpty()) return false;
        const QString no = live_.takeAt(r.below(int(live_.size())));
        log = "delete " + no;
        return WriteOffBill(ctx(), "1").remove(no);
    }

    RoundTripDriver driver() {
        RoundTripDriver d;
        d.kind = "batch write-off";
        d.tables = PostingRoundTripTables();
        d.tables += ReceiptRoundTripTables();
        for (const char* t : {"MF_CLS", "TF_CLS"}) d.tables.tables.push_back({t, false, {}, {}});
        // A take-back to nothing marks the item "F" (not multi-party), where it was NULL before.
        for (RoundTripTable& t : d.tables.tables)
            if (t.name == u"MF_ARP") t.ignore << "ISMULTCUS";
        // The receipt lines are the fixture's rows, not slips with cash and bank postings: only the
        // balances and items are rebuilt.
        std::erase_if(d.tables.rebuilds,
                      [](const RoundTripRebuild& b) { return b.name != u"SARP" && b.name != u"MF_ARP received"; });
        const QString approved = " FROM TF_CLS L JOIN MF_CLS H ON H.RP_ID = L.RP_ID AND H.CLS_NO = L.CLS_NO "
                                 "WHERE COALESCE(H.CHK_MAN, '') <> ''";
        d.tables.rebuild("SARP").parts.push_back(Sql("SELECT L.RP_ID, L.BIL_DD, L.CUS_NO, '', 0, L.AMTN_CLS, 0, 0" + approved));
        d.tables.rebuild("MF_ARP received")
            .parts.push_back(Sql("SELECT L.ARP_ID, L.ARP_OPN_ID, L.ARP_NO, CASE WHEN L.ARP_ID = L.RP_ID THEN L.AMTN_CLS "
                                 "ELSE -L.AMTN_CLS END" + approved));
        d.db = company().orv();
        d.ops = {
            {"save", 4, [this](RoundTripRandom& r, QString& l) { return create(r, l); }, {}},
            {"edit", 4, [this](RoundTripRandom& r, QString& l) { return change(r, l); }, {}},
            {"delete", 2, [this](RoundTripRandom& r, QString& l) { return removeOne(r, l); }, {}},
        };
        d.start = [this] {
            live_.clear();
            company().exec(Sql("DELETE FROM BILD"));
        };
        d.clearAll = [this](QString& l) {
            for (const QString& no : live_) l += no + (WriteOffBill(ctx(), "1").remove(no) ? " " : "? ");
            live_.clear();
            company().exec(Sql("DELETE FROM BILD"));
        };
        return d;
    }

    QStringList live_;
    int saved_ = 0;
};

TEST_F(WriteOffRoundTrip, RandomSavesEditsAndDeletesGiveBackWhatTheyPosted) {
    RoundTripDriver d = driver();
    EXPECT_TRUE(RunRoundTrip(d, {31, 32, 33, 34}, 30));
    EXPECT_GT(saved_, 10) << "many saves go through";
}

}  // namespace
}  // namespace qen::test
