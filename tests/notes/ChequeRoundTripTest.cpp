// Cheque issuing worksheets and batch issues saved, changed, generated and deleted at random:
// after every step the payments' settlements, balances and notes, and the notes of the
// batches, equal a rebuild from the stored bills; after the last sheet is deleted every table
// is back where it started.
#include "ChequeFixture.h"
#include <list>

#include "RoundTrip.h"

using namespace qen;
using namespace qen::test;

namespace {

QDate someDate(RoundTripRandom& r) { return QDate(2026, 1 + r.below(4), 1 + r.below(28)); }

RoundTripTables IssueRoundTripTables() {
    RoundTripTables t;
    for (const char* name : {"MF_CHK1", "TF_CHK1", "MF_KP", "TF_KP"}) t.tables.push_back({name, false, {}, {}});
    // A batch's notes: one per number, of its lines' sum.
    t.rebuilds.push_back({"MF_CHK", {}, 0, {}, {Sql("SELECT '1', CHK_NO, KP_NO, CUS_NO, AMTN FROM TF_KP")}});
    t.rules = {
        {"a sheet's voucher exists",
         Sql("SELECT H.OPN_NO FROM MF_CHK1 H LEFT JOIN VHED V ON V.MAK_NO = H.VOH_NO WHERE COALESCE(H.VOH_NO, '') <> '' "
             "AND V.MAK_NO IS NULL UNION ALL SELECT H.KP_NO FROM MF_KP H LEFT JOIN VHED V ON V.MAK_NO = H.VOH_NO "
             "WHERE COALESCE(H.VOH_NO, '') <> '' AND V.MAK_NO IS NULL")},
        {"a generated line's payment exists",
         Sql("SELECT L.OPN_NO, L.ITM FROM TF_CHK1 L LEFT JOIN MF_QEN M ON M.RP_ID = '2' AND M.RP_NO = L.PT_NO "
             "WHERE COALESCE(L.PT_NO, '') <> '' AND M.RP_NO IS NULL")},
    };
    return t;
}

}  // namespace

class ChequeRoundTrip : public ChequeTest, public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override {
        ChequeTest::SetUp();
        worksheet_ = QString(GetParam()) == "KL";
        addPayable("P5", "S1", "200");
        addPayable("P6", "S2", "150");
    }
    IssueSheet& bill() { return worksheet_ ? static_cast<IssueSheet&>(sheet()) : batch(); }

    // One to three lines of one or two suppliers, each supplier's lines one cheque.
    QString fill(RoundTripRandom& r) {
        static const std::vector<std::pair<QString, QString>> items{{"S1", "P1"}, {"S1", "P2"}, {"S1", "P5"},
                                                                    {"S2", "P3"}, {"S2", "P6"}, {"S3", "P4"}};
        std::vector<Line> lines;
        QHash<QString, QString> numbers;
        QString log;
        const int n = 1 + r.below(3);
        for (int i = 0; i < n; ++i) {
            const auto& [cus, arp] = r.pick(items);
            if (!numbers.contains(cus)) numbers[cus] = QString("%1%2").arg(worksheet_ ? "C" : "N").arg(++numbers_);
            amounts_.push_back(r.cents(1, 90).toString().toLatin1());
            Line l{cus, amounts_.back().constData(), numbers[cus], kDue, true, worksheet_ ? arp : QString()};
            lines.push_back(l);
            log += QString(" %1 %2 %3").arg(cus, l.amount, l.chkNo);
        }
        typeLines(bill(), lines);
        return log;
    }
    QString saveNow() {
        prompts_.shown.clear();
        prompts_.answers = {mrYes};
        if (bill().save()) {
            ++saved_;
            return " saved " + bill().shownNumber();
        }
        const QString why = QString(" refused %1 %2").arg(bill().lastTag()).arg(prompts_.shown.join(" / "));
        bill().cancelEdit();
        return why;
    }
    bool create(RoundTripRandom& r, QString& log) {
        typeHead(bill());
        const QDate date = someDate(r);
        bill().head().setValue(bill().kind.dateField, at(date));
        bill().leaveDate();
        log = date.toString(Qt::ISODate) + fill(r);
        log += saveNow();
        if (bill().isStored() && !live_.contains(bill().shownNumber())) live_ << bill().shownNumber();
        return true;
    }
    bool change(RoundTripRandom& r, QString& log) {
        if (live_.isEmpty()) return false;
        const QString no = live_.at(r.below(int(live_.size())));
        if (!bill().showSheet(no)) throw std::runtime_error("sheet " + no.toStdString() + " is gone");
        log = no;
        IssueLines& l = bill().lines();
        const int row = r.below(l.recordCount());
        l.setRecNo(row);
        l.edit();
        const Decimal amt = r.cents(1, 90);
        l.setValue("AMTN", amt.toVariant());
        l.post();
        log += QString(" line %1 amount %2").arg(row + 1).arg(amt.toString());
        if (r.chance(30)) {
            const QDate date = someDate(r);
            bill().head().setValue(bill().kind.dateField, at(date));
            log += " date " + date.toString(Qt::ISODate);
        }
        log += saveNow();
        return true;
    }
    bool generateOne(RoundTripRandom& r, QString& log) {
        if (!worksheet_ || live_.isEmpty()) return false;
        const QString no = live_.at(r.below(int(live_.size())));
        if (!sheet().showSheet(no)) throw std::runtime_error("sheet " + no.toStdString() + " is gone");
        log = no + (generate() ? " generated" : " refused " + prompts_.shown.join(" / "));
        return true;
    }
    QString removeSheet(const QString& no) {
        if (!bill().showSheet(no)) throw std::runtime_error("sheet " + no.toStdString() + " is gone");
        prompts_.shown.clear();
        prompts_.answers = {mrYes, mrYes, mrYes};
        if (!bill().remove())
            throw std::runtime_error("deleting " + no.toStdString() + " refused: " + prompts_.shown.join(" / ").toStdString());
        live_.removeAll(no);
        return " deleted";
    }
    bool removeOne(RoundTripRandom& r, QString& log) {
        if (live_.isEmpty()) return false;
        const QString no = live_.at(r.below(int(live_.size())));
        log = no + removeSheet(no);
        return true;
    }
    bool switchFlow(RoundTripRandom&, QString& log) {
        const QString kind = worksheet_ ? "KL" : "KM";
        flowOn_ = !flowOn_;
        if (flowOn_) {
            addApprovalFlow(ctx().record.UserName, kind);
        } else {
            company().exec(Sql("DELETE FROM SH_USR WHERE BIL_ID = ?", {kind}));
            company().exec(Sql("DELETE FROM TF_SHLC WHERE BIL_ID = ?", {kind}));
        }
        log = flowOn_ ? "approval flow on" : "approval flow off";
        return true;
    }

    RoundTripDriver driver() {
        RoundTripDriver d;
        d.kind = worksheet_ ? "cheque issuing worksheet" : "batch issue";
        d.tables = PostingRoundTripTables();
        d.tables += ReceiptRoundTripTables();
        d.tables += IssueRoundTripTables();
        // The sheets' vouchers belong to their sheets.
        for (RoundTripRule& rule : d.tables.rules)
            if (rule.name == "a voucher has its bill")
                rule.violations.add(QStringLiteral(" AND NOT EXISTS (SELECT 1 FROM MF_CHK1 H WHERE H.VOH_NO = V.MAK_NO) "
                                                   "AND NOT EXISTS (SELECT 1 FROM MF_KP H WHERE H.VOH_NO = V.MAK_NO)"));
        d.db = company().orv();
        d.ops = {
            {"save", 4, [this](RoundTripRandom& r, QString& l) { return create(r, l); }, {}},
            {"edit", 3, [this](RoundTripRandom& r, QString& l) { return change(r, l); }, {}},
            {"generate", 4, [this](RoundTripRandom& r, QString& l) { return generateOne(r, l); }, {}},
            {"delete", 2, [this](RoundTripRandom& r, QString& l) { return removeOne(r, l); }, {}},
            {"flow", 1, [this](RoundTripRandom& r, QString& l) { return switchFlow(r, l); }, {}},
        };
        d.start = [this] {
            live_.clear();
            flowOn_ = false;
            for (const char* k : {"KL", "KM"}) {
                company().exec(Sql("DELETE FROM SH_USR WHERE BIL_ID = ?", {k}));
                company().exec(Sql("DELETE FROM TF_SHLC WHERE BIL_ID = ?", {k}));
            }
            company().exec(Sql("DELETE FROM BILD"));
        };
        d.clearAll = [this](QString& l) {
            const QStringList all = live_;
            for (const QString& no : all) l += no + removeSheet(no) + " ";
            company().exec(Sql("DELETE FROM BILD"));
            company().exec(Sql("DELETE FROM SH_DJ"));
        };
        return d;
    }

    bool worksheet_ = true;
    QStringList live_;
    bool flowOn_ = false;
    int numbers_ = 0, saved_ = 0;
    std::list<QByteArray> amounts_;
};

TEST_P(ChequeRoundTrip, RandomSavesGenerationsAndDeletesGiveBackWhatTheyPosted) {
    RoundTripDriver d = driver();
    EXPECT_TRUE(RunRoundTrip(d, {31, 32, 33}, 30));
    EXPECT_GT(saved_, 10) << "most saves go through";
}

INSTANTIATE_TEST_SUITE_P(Kinds, ChequeRoundTrip, ::testing::Values("KL", "KM"),
                         [](const ::testing::TestParamInfo<const char*>& i) {
                             return std::string(i.param[1] == 'L' ? "Worksheet" : "Batch");
                         });
