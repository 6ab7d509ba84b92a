// Multi-party slips saved, changed and deleted at random through the slip object: after every
// step the notes, bank book, month totals and notes held equal a rebuild from the stored lines,
// and after the last slip is deleted every table is back where it started.
#include "RoundTrip.h"
#include "SlipFixture.h"

using namespace qen;
using namespace qen::test;

namespace {

QDate someDate(RoundTripRandom& r) { return QDate(2026, 1 + r.below(4), 1 + r.below(28)); }

// What the slips' lines post, rebuilt from TF_QEN with plain SQL.
RoundTripTables SlipRoundTripTables() {
    RoundTripTables t;
    for (const char* name : {"MF_QEN", "TF_QEN", "TF_QEN3", "BILD"}) t.tables.push_back({name, false, {}, {}});
    const QString approved = QStringLiteral("COALESCE(T.CHK_MAN, '') <> ''");
    QString notes;
    for (int i = 1; i <= 5; ++i) notes += QStringLiteral("%1COALESCE(T.AMTN_CHK%2, 0)").arg(i > 1 ? " + " : "").arg(i);
    RoundTripRebuild sarp{"SARP", {}, 0, {1}, {}};
    sarp.parts.push_back(Sql("SELECT T.RP_ID, T.RP_DD, T.CUS_NO, T.IDX_NO, 0, 0, " + notes +
                             ", 0 FROM TF_QEN T WHERE T.RP_ID = '1' AND " + approved));
    RoundTripRebuild sbac{"SBAC", {}, 0, {2}, {}};
    RoundTripRebuild documents{"MF_BAC", {}, 0, {}, {}};
    for (const auto& [no, acc, amtn] : {std::tuple{"BC_NO", "CACC_NO", "AMTN_BC"}, std::tuple{"BB_NO", "BACC_NO", "AMTN_BB"}}) {
        const QString signedAmount = QStringLiteral("CASE WHEN T.RP_ID = '1' THEN T.%1 ELSE -T.%1 END").arg(amtn);
        sbac.parts.push_back(Sql(QStringLiteral("SELECT T.%1, COALESCE(A.DEP, ''), T.RP_DD, %2 FROM TF_QEN T LEFT JOIN BACC A "
                                                "ON A.BACC_NO = T.%1 WHERE COALESCE(T.%3, 0) <> 0 AND ")
                                     .arg(acc, signedAmount, amtn) +
                                 approved));
        documents.parts.push_back(Sql(QStringLiteral("SELECT T.%1, CASE WHEN T.RP_ID = '1' THEN 'DR' ELSE 'DP' END || T.RP_NO, "
                                                     "T.%2, %3 FROM TF_QEN T WHERE COALESCE(T.%1, '') <> ''")
                                          .arg(no, acc, signedAmount)));
    }
    RoundTripRebuild register_{"MF_CHK", {}, 0, {}, {}};
    for (int i = 1; i <= 5; ++i)
        register_.parts.push_back(Sql(QStringLiteral("SELECT CASE WHEN T.RP_ID = '1' THEN '0' ELSE '1' END, T.CHK%1_NO, T.RP_NO, "
                                                     "T.CUS_NO, T.AMTN_CHK%1 FROM TF_QEN T WHERE COALESCE(T.CHK%1_NO, '') <> ''")
                                          .arg(i)));
    // A slip's head holds the sums of its lines and rows.
    RoundTripRebuild totals{"MF_QEN totals",
                            Sql("SELECT RP_ID, RP_NO, AMTN, AMTN_BC, AMTN_BB, AMTN_CHK, AMTN_OTHER FROM MF_QEN"),
                            2,
                            {},
                            {Sql("SELECT T.RP_ID, T.RP_NO, COALESCE(T.AMTN_BC, 0) + COALESCE(T.AMTN_BB, 0) + " + notes +
                                 ", T.AMTN_BC, T.AMTN_BB, " + notes + ", 0 FROM TF_QEN T"),
                             Sql("SELECT RP_ID, RP_NO, AMTN, 0, 0, 0, AMTN FROM TF_QEN3")}};
    t.rebuilds = {sarp, sbac, documents, register_, totals};
    t.rules = {
        {"a line's voucher exists",
         Sql("SELECT T.RP_NO, T.ITM FROM TF_QEN T LEFT JOIN VHED V ON V.MAK_NO = T.VOH_NO WHERE COALESCE(T.VOH_NO, '') <> '' "
             "AND V.MAK_NO IS NULL")},
        {"a voucher has its line",
         Sql("SELECT V.MAK_NO FROM VHED V WHERE NOT EXISTS (SELECT 1 FROM TF_QEN T WHERE T.VOH_NO = V.MAK_NO)")},
        {"a line has its head",
         Sql("SELECT T.RP_NO FROM TF_QEN T LEFT JOIN MF_QEN M ON M.RP_ID = T.RP_ID AND M.RP_NO = T.RP_NO WHERE M.RP_NO IS NULL")},
        {"an other-account row has its line",
         Sql("SELECT L.RP_NO, L.ITM FROM TF_QEN3 L LEFT JOIN TF_QEN T ON T.RP_ID = L.RP_ID AND T.RP_NO = L.RP_NO AND "
             "T.ITM = L.ITM WHERE T.RP_NO IS NULL")},
        {"an approved line's bank entry is approved",
         Sql("SELECT T.RP_NO FROM TF_QEN T JOIN MF_BAC B ON B.BB_NO IN (T.BC_NO, T.BB_NO) WHERE "
             "(COALESCE(T.CHK_MAN, '') = '') <> (COALESCE(B.CHK_MAN, '') = '')")},
    };
    return t;
}

}  // namespace

class SlipRoundTrip : public SlipTest, public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override {
        side_ = GetParam();
        SlipTest::SetUp();
        kind_ = side_ == "1" ? "DR" : "DP";
        parties_ = side_ == "1" ? std::vector<QString>{"K1", "K2", "X1", "K3"} : std::vector<QString>{"S1", "S2", "X1", "S3"};
    }

    // Cash, bank, sometimes a note and an other-account row on the current line.
    QString fillCurrent(RoundTripRandom& r, const QDate& date) {
        SlipTable& l = lines();
        const QString cus = r.pick(parties_);
        l.setValue("CUS_NO", cus);
        if (!bill().leaveParty()) throw std::runtime_error("party refused");
        const bool foreign = !l.asString("CUR_ID").trimmed().isEmpty();
        const int hi = foreign ? 30 : 200;
        QString log = " " + cus;
        Decimal cash = r.chance(60) ? r.cents(1, hi) : Decimal(0);
        const Decimal bank = r.chance(50) ? r.cents(1, hi) : Decimal(0);
        const Decimal note = r.chance(35) ? r.cents(1, hi) : Decimal(0);
        if (cash.isZero() && bank.isZero() && note.isZero()) cash = r.cents(1, hi);
        const QString pre = foreign ? "AMT_" : "AMTN_";
        l.setValue("CACC_NO", foreign ? "C2" : "C1");
        l.setValue(pre + "BC", cash.isZero() ? QVariant() : cash.toVariant());
        l.setValue("BACC_NO", foreign ? "B2" : "B1");
        l.setValue(pre + "BB", bank.isZero() ? QVariant() : bank.toVariant());
        if (!note.isZero() && bill().notePlaceOpen(1)) {
            const QString no = QString("N%1").arg(++notes_);
            setNote(1, no, qPrintable(note.toString()), date.addDays(45));
            log += " note " + no + " " + note.toString();
        } else if (bill().notePlaceOpen(1) && !l.asString("CHK1_NO").trimmed().isEmpty()) {
            bill().clearNotePlace(1);
        }
        l.setValue("VOH_ID", "01");
        if (foreign && r.chance(30)) {
            const Decimal rate = r.pick(std::vector<Decimal>{D("7"), D("6.8"), D("7.1234")});
            l.setValue("EXC_RTO", rate.toVariant());
            log += " rate " + rate.toString();
        }
        log += QString(" cash %1 bank %2").arg(cash.toString(), bank.toString());
        l.post();
        if (r.chance(25)) {
            const Decimal other = r.cents(1, hi / 4);
            if (!bill().setOtherRowsOfLine({{"6605", foreign ? other : Decimal(), foreign ? Decimal() : other}}))
                throw std::runtime_error("other rows refused");
            log += " other " + other.toString();
        }
        return log;
    }

    QString saveNow() {
        prompts_.shown.clear();
        if (bill().save()) {
            ++saved_;
            return " saved " + number();
        }
        const QString why = QString(" refused %1 %2").arg(bill().lastTag()).arg(prompts_.shown.join(" / "));
        bill().cancelEdit();
        return why;
    }

    bool create(RoundTripRandom& r, QString& log) {
        const QDate date = someDate(r);
        start(date);
        log = date.toString(Qt::ISODate);
        const int n = 1 + r.below(3);
        for (int i = 0; i < n; ++i) {
            lines().append();
            log += fillCurrent(r, date);
        }
        log += saveNow();
        if (bill().isStored() && !live_.contains(number())) live_ << number();
        return true;
    }

    bool change(RoundTripRandom& r, QString& log) {
        if (live_.isEmpty()) return false;
        const QString no = live_.at(r.below(int(live_.size())));
        if (!bill().showSlip(no)) throw std::runtime_error("slip " + no.toStdString() + " is gone");
        log = no;
        QDate date = head().asDateTime("RP_DD").date();
        head().edit();
        if (r.chance(35)) {
            date = someDate(r);
            head().setValue("RP_DD", at(date));
            bill().leaveDate();
            log += " date " + date.toString(Qt::ISODate);
        }
        SlipTable& l = lines();
        const int what = r.below(4);
        if (what == 0 && l.recordCount() > 1) {
            const int at = r.below(l.recordCount());
            l.setRecNo(at);
            if (!bill().lineLocked() && bill().notePlaceOpen(1)) {
                l.remove();
                log += QString(" line %1 removed").arg(at + 1);
            }
        } else if (what == 1) {
            const int at = r.below(l.recordCount() + 1);
            if (at < l.recordCount()) {
                l.setRecNo(at);
                l.insert();
            } else {
                l.append();
            }
            log += QString(" line inserted at %1").arg(at + 1) + fillCurrent(r, date);
        } else {
            l.setRecNo(r.below(l.recordCount()));
            l.edit();
            log += QString(" line %1").arg(l.recNo() + 1) + fillCurrent(r, date);
        }
        log += saveNow();
        return true;
    }

    bool removeOne(RoundTripRandom& r, QString& log) {
        if (live_.isEmpty()) return false;
        const QString no = live_.at(r.below(int(live_.size())));
        log = no + removeSlip(no);
        return true;
    }

    QString removeSlip(const QString& no) {
        if (!bill().showSlip(no)) throw std::runtime_error("slip " + no.toStdString() + " is gone");
        prompts_.shown.clear();
        if (!bill().remove())
            throw std::runtime_error("deleting " + no.toStdString() + " refused: " + prompts_.shown.join(" / ").toStdString());
        live_.removeAll(no);
        return " deleted";
    }

    bool switchFlow(RoundTripRandom&, QString& log) {
        flowOn_ = !flowOn_;
        if (flowOn_) addApprovalFlow(ctx().record.UserName, kind_);
        else company().exec(Sql("DELETE FROM SH_USR WHERE BIL_ID = ?", {kind_}));
        log = flowOn_ ? "approval flow on" : "approval flow off";
        return true;
    }

    RoundTripDriver driver() {
        RoundTripDriver d;
        d.kind = side_ == "1" ? "receipt slip" : "payment slip";
        d.tables = PostingRoundTripTables();
        d.tables += SlipRoundTripTables();
        d.db = company().orv();
        d.ops = {
            {"save", 4, [this](RoundTripRandom& r, QString& l) { return create(r, l); }, {}},
            {"edit", 5, [this](RoundTripRandom& r, QString& l) { return change(r, l); }, {}},
            {"delete", 2, [this](RoundTripRandom& r, QString& l) { return removeOne(r, l); }, {}},
            {"flow", 1, [this](RoundTripRandom& r, QString& l) { return switchFlow(r, l); }, {}},
        };
        d.start = [this] {
            live_.clear();
            flowOn_ = false;
            company().exec(Sql("DELETE FROM SH_USR WHERE BIL_ID = ?", {kind_}));
            // The numbers a run frees are handed out again by the next one.
            company().exec(Sql("DELETE FROM BILD"));
        };
        d.clearAll = [this](QString& l) {
            const QStringList all = live_;
            for (const QString& no : all) l += no + removeSlip(no) + " ";
            company().exec(Sql("DELETE FROM BILD"));
        };
        return d;
    }

    QString kind_;
    std::vector<QString> parties_;
    QStringList live_;
    bool flowOn_ = false;
    int notes_ = 0, saved_ = 0;
};

TEST_P(SlipRoundTrip, RandomSavesEditsAndDeletesGiveBackWhatTheyPosted) {
    RoundTripDriver d = driver();
    EXPECT_TRUE(RunRoundTrip(d, {21, 22, 23}, 40));
    EXPECT_GT(saved_, 20) << "most saves go through";
}

INSTANTIATE_TEST_SUITE_P(Sides, SlipRoundTrip, ::testing::Values("1", "2"),
                         [](const ::testing::TestParamInfo<const char*>& i) {
                             return std::string(i.param[0] == '1' ? "Receipt" : "Payment");
                         });
