// The rebuild of the monthly account totals: after documents saved, changed and deleted at random
// through the bank windows' document objects it gives back exactly the totals they posted (to
// the cent, compared as stored), and cents that binary fractions do not hold add up exactly; an
// unapproved document leaves no trace; months outside the range stay as they are while every
// opening total is made again; a reversed range is refused and a failing rebuild changes nothing
// and says so. The dialog runs unattended the way the host drives it.
#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QTest>

#include "MovementFixture.h"
#include "RoundTrip.h"
#include "WindowMessages.h"
#include "bank/ui/QenDJ.h"
#include "Edits.h"

using namespace qen;
using namespace qen::test;

namespace {

class RebuildTest : public MovementTest {
protected:
    AccountTotalsRebuild::Result rebuild(YearMonth from, YearMonth to) { return AccountTotalsRebuild(ctx()).run(from, to); }
    // Cents that binary fractions do not hold, so that a sum added in binary shows.
    static QString cents(RoundTripRandom& r) {
        static const char* const kCents[] = {".10", ".20", ".30", ".01", ".07", ".99"};
        return QLatin1String(kCents[r.below(6)]);
    }
    // SBAC rows of the account with exactly this local (and currency) total, compared in SQL.
    int totalsOf(const char* bacc, const char* amtn, const char* amt = nullptr) {
        Sql where("BACC_NO = ? AND AMTN = ?", {bacc, D(amtn).toVariant()});
        if (amt) where.add(" AND AMT = ?", {D(amt).toVariant()});
        return count("SBAC", where);
    }

    // A document of the windows, saved: deposits with 1 to 3 lines either way, now and then an
    // opening entry dated in the year before, on the local or the dollar account; or a transfer.
    void randomDocument(RoundTripRandom& r) {
        const QDate date(2026, 1 + r.below(6), 1 + r.below(28));
        if (r.below(4) == 0) {
            start(dcb(), r.below(2) ? "B1" : "C1", date);
            const char* to = dcb().head().asString("BACC_NO") == u"B1" ? "C1" : "B1";
            const QString amount = QString::number(100 + r.below(900)) + cents(r);
            dcb().head().setValue("AMTN", D(qPrintable(amount)).toVariant());
            line(dcb(), to, qPrintable(amount));
            prompts_.answers = {mrNo, mrNo};
            ASSERT_TRUE(save(dcb())) << prompts_.shown.join(" / ").toStdString();
            return;
        }
        const bool opening = r.below(5) == 0;
        start(dca(), r.below(3) == 0 ? "B3" : r.below(2) ? "B1" : "C1", opening ? QDate(2025, 6 + r.below(6), 10) : date);
        if (opening) dca().head().setValue("OPN_ID", "T");
        const int n = 1 + r.below(3);
        for (int i = 0; i < n; ++i) line(dca(), r.below(3) ? "+" : "-", qPrintable(QString::number(10 + r.below(5000)) + cents(r)));
        prompts_.answers = {mrNo, mrNo};
        ASSERT_TRUE(save(dca())) << prompts_.shown.join(" / ").toStdString();
        // Some are changed to another month, some deleted again.
        if (r.below(4) == 0) {
            ASSERT_TRUE(dca().showDocument(no(dca())));
            dca().editHead();
            dca().head().setValue("BB_DD", at(QDate(2026, 1 + r.below(6), 5)));
            dca().leaveDate();
            prompts_.answers = {mrNo, mrNo};
            ASSERT_TRUE(save(dca())) << prompts_.shown.join(" / ").toStdString();
        } else if (r.below(6) == 0) {
            ASSERT_TRUE(dca().remove());
        }
    }
};

}  // namespace

TEST_F(RebuildTest, RandomDocumentsRebuildToTheTotalsTheirSavesPosted) {
    for (const quint32 seed : {11u, 12u, 13u}) {
        SCOPED_TRACE(seed);
        company().exec(Sql("DELETE FROM TF_BAC"));
        company().exec(Sql("DELETE FROM MF_BAC"));
        company().exec(Sql("DELETE FROM SBAC"));
        RoundTripRandom r(seed);
        for (int i = 0; i < 14; ++i) {
            randomDocument(r);
            if (HasFatalFailure()) return;
        }
        const QStringList posted = allTotals();
        ASSERT_FALSE(posted.isEmpty());
        // A document under an approval flow is stored but never posted, and the rebuild leaves it out.
        doc("BT", "BTX1", QDate(2026, 2, 3), "C1", false, {{"+", "777"}});
        doc("BM", "BMX1", QDate(2026, 3, 3), "B1", false, {{"C1", "555"}});
        doc("BT", "BTX2", QDate(2025, 3, 3), "B1", false, {{"-", "333"}}, "T");
        // Totals that drifted: rows gone, rows too high, rows that belong to nothing.
        company().exec(Sql("DELETE FROM SBAC WHERE MONTHS = 2"));
        company().exec(Sql("UPDATE SBAC SET AMTN = " + ctx().dialect().plus("AMTN", "1") + " WHERE MONTHS = 3"));
        company().exec(Sql("INSERT INTO SBAC (YEARS, BACC_NO, DEP, MONTHS, OPN_ID, AMTN) VALUES (2026, 'C1', 'D1', 4, 'T', 42)"));
        ASSERT_EQ(rebuild({2026, 1}, {2026, 12}), AccountTotalsRebuild::Result::Done) << prompts_.shown.join(" / ").toStdString();
        EXPECT_EQ(allTotals(), posted);
        // Run again over the same months, the totals do not move.
        ASSERT_EQ(rebuild({2026, 1}, {2026, 12}), AccountTotalsRebuild::Result::Done);
        EXPECT_EQ(allTotals(), posted);
    }
}

// +10.10, +20.20 and -30.30 in one month give a total of exactly 0 when saved and again when
// rebuilt (a binary sum would leave -3.6e-15), in local amounts and in the account's currency;
// the stored value itself is compared, not a rounded reading of it.
TEST_F(RebuildTest, ARebuildWritesTheExactSumOfItsDocuments) {
    for (const auto& [dir, amtn] : {std::pair{"+", "10.10"}, std::pair{"+", "20.20"}, std::pair{"-", "30.30"}}) {
        start(dca(), "C1");
        line(dca(), dir, amtn);
        ASSERT_TRUE(save(dca())) << prompts_.shown.join(" / ").toStdString();
    }
    for (const auto& [dir, amt] : {std::pair{"+", "0.10"}, std::pair{"+", "0.20"}, std::pair{"-", "0.30"}}) {
        start(dca(), "B3");
        DataSet& l = dca().lines();
        l.append();
        l.setValue("ADD_ID", dir);
        l.setValue("ACC_NO", "6601");
        l.setValue("AMT", D(amt).toVariant());
        l.post();
        ASSERT_TRUE(save(dca())) << prompts_.shown.join(" / ").toStdString();
    }
    ASSERT_EQ(totalsOf("C1", "0"), 1);
    ASSERT_EQ(totalsOf("B3", "0", "0"), 1);
    const QStringList saved = allTotals();
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        company().exec(Sql("DELETE FROM SBAC"));
        ASSERT_EQ(rebuild({2026, 1}, {2026, 12}), AccountTotalsRebuild::Result::Done) << prompts_.shown.join(" / ").toStdString();
        EXPECT_EQ(totalsOf("C1", "0"), 1);
        EXPECT_EQ(totalsOf("B3", "0", "0"), 1);
        EXPECT_TRUE(Decimal::fromStored(company().scalar(Sql("SELECT AMTN FROM SBAC WHERE BACC_NO = 'C1'"))).isZero());
        EXPECT_EQ(allTotals(), saved);
    }
}

TEST_F(RebuildTest, MonthsOutsideTheRangeStayAndEveryOpeningTotalIsMadeAgain) {
    doc("BT", "B1", QDate(2026, 1, 5), "C1", true, {{"+", "100"}});
    doc("BT", "B2", QDate(2026, 2, 5), "C1", true, {{"+", "200"}, {"-", "50"}, {"?", "7"}});
    doc("BT", "B3", QDate(2026, 5, 5), "C1", true, {{"+", "400"}});
    doc("BT", "B4", QDate(2026, 9, 5), "C1", true, {{"+", "900"}}, "T");  // an opening entry dated outside
    doc("BT", "B5", QDate(2026, 2, 6), "B3", true, {{"+", "70", "10"}}, "F", "USD");
    doc("BM", "M1", QDate(2026, 2, 7), "B1", true, {{"C1", "30"}, {"B3", "14", "2"}});
    company().exec(Sql("INSERT INTO SBAC (YEARS, BACC_NO, DEP, MONTHS, OPN_ID, AMTN) VALUES (2026, 'C1', 'D1', 5, 'F', 1), "
                       "(2026, 'C1', 'D1', 1, 'F', 3), (2024, 'C1', 'D1', 1, 'T', 8)"));
    ASSERT_EQ(rebuild({2026, 2}, {2026, 3}), AccountTotalsRebuild::Result::Done);
    EXPECT_EQ(allTotals(), (QStringList{"B1 D2 2026-2 F -44 0", "B3 D2 2026-2 F 84 12", "C1 D1 2026-1 F 3 0",
                                         "C1 D1 2026-2 F 173 0", "C1 D1 2026-5 F 1 0", "C1 D1 2026-9 T 900 0"}))
        << "January and May keep what they held, the opening totals of 2024 are gone; a line neither in nor out "
           "counts as out";
}

TEST_F(RebuildTest, AReversedRangeIsRefusedAndAFailingRebuildChangesNothingAndSaysSo) {
    doc("BT", "B1", QDate(2026, 2, 5), "C1", true, {{"+", "100"}});
    company().exec(Sql("INSERT INTO SBAC (YEARS, BACC_NO, DEP, MONTHS, OPN_ID, AMTN) VALUES (2026, 'C1', 'D1', 2, 'F', 5)"));
    const QStringList before = allTotals();
    for (const auto& [from, to] : {std::pair<YearMonth, YearMonth>{{2026, 5}, {2026, 2}}, {{2027, 1}, {2026, 12}}}) {
        prompts_.shown.clear();
        EXPECT_EQ(rebuild(from, to), AccountTotalsRebuild::Result::Refused);
        EXPECT_EQ(prompts_.shown, QStringList{LoadFormResourceStr(ctx(), "QENDJ", 19001)});
        EXPECT_EQ(allTotals(), before);
    }
    // A total the database refuses half-way: nothing of the rebuild stays.
    doc("BT", "B2", QDate(2026, 3, 5), "B1", true, {{"+", "1"}});
    if (ctx().dialect().engine() == Engine::SQLite) {
        company().exec(Sql("CREATE TRIGGER REFUSE_B1 BEFORE INSERT ON SBAC WHEN NEW.BACC_NO = 'B1' "
                           "BEGIN SELECT RAISE(ABORT, 'refused by the test'); END"));
    } else {
        company().exec(Sql("CREATE FUNCTION refuse_b1() RETURNS trigger AS $$ BEGIN IF NEW.BACC_NO = 'B1' THEN "
                           "RAISE EXCEPTION 'refused by the test'; END IF; RETURN NEW; END $$ LANGUAGE plpgsql"));
        company().exec(Sql("CREATE TRIGGER refuse_b1 BEFORE INSERT ON SBAC FOR EACH ROW EXECUTE FUNCTION refuse_b1()"));
    }
    prompts_.shown.clear();
    EXPECT_EQ(rebuild({2026, 1}, {2026, 12}), AccountTotalsRebuild::Result::Failed);
    ASSERT_EQ(prompts_.shown.size(), 1);
    EXPECT_TRUE(prompts_.shown[0].contains("refused by the test")) << prompts_.shown[0].toStdString();
    EXPECT_EQ(allTotals(), before) << "the deletion is rolled back with the failed insert";
}

// The host's way: the batch mode and the identity query, then the run parameter; the dialog runs
// the stored range (or the current year) without a question and closes. Set-up mode stores the
// range on the close button.
TEST_F(RebuildTest, TheDialogRunsUnattendedAndStoresItsRangeInSetUpMode) {
    const int year = QDate::currentDate().year();
    doc("BT", "B1", QDate(year, 2, 5), "C1", true, {{"+", "100"}});
    doc("BT", "B2", QDate(year - 1, 2, 5), "C1", true, {{"+", "40"}});
    const auto openDialog = [&](int batchMode, const QString& param, QString* answer) {
        auto* w = new TQenDJForm(ctx());
        const int handle = WindowRegistry::add(w);
        if (batchMode >= 0) *answer = WindowRegistry::query(handle, WM_QUERYBATCHINFO, batchMode, " - nightly").value_or("none");
        if (!param.isEmpty()) WindowRegistry::post(handle, WM_OPENWITHPARAM, param);
        return w;
    };
    // Set-up: the range typed is stored under the caption; F8 is not offered.
    QString answer;
    std::unique_ptr<TQenDJForm> setUp(openDialog(1, {}, &answer));
    const QString caption = setUp->windowTitle();
    EXPECT_EQ(answer, "QENDJ" + QString(QChar(1)) + "0" + QString(QChar(2)) + caption);
    EXPECT_TRUE(caption.endsWith(" - nightly"));
    setUp->show();
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
    EXPECT_FALSE(setUp->SaveBtn->isEnabled());
    setUp->F_YYMM_Edit->setText(QString("%1/02").arg(year - 1));
    setUp->E_YYMM_Edit->setText(QString("%1/03").arg(year - 1));
    setUp->ExitBtn->click();
    EXPECT_FALSE(setUp->lastResult.has_value()) << "set-up runs nothing";
    EXPECT_EQ(AccountTotalsRebuild(ctx()).storedRange(caption), QString("%1/02;%1/03").arg(year - 1));

    // Run parameter 2: the stored range, no question, closed afterwards.
    prompts_.shown.clear();
    std::unique_ptr<TQenDJForm> run(openDialog(3, "2", &answer));
    run->show();
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
    ASSERT_TRUE(run->lastResult.has_value());
    EXPECT_EQ(*run->lastResult, AccountTotalsRebuild::Result::Done);
    EXPECT_TRUE(prompts_.shown.isEmpty()) << prompts_.shown.join(" / ").toStdString();
    EXPECT_FALSE(run->isVisible());
    EXPECT_EQ(allTotals(), QStringList{QString("C1 D1 %1-2 F 40 0").arg(year - 1)});

    // Run parameter 1 without a batch mode: the current calendar year; a text that is no number
    // changes nothing.
    std::unique_ptr<TQenDJForm> yearRun(openDialog(-1, "x", nullptr));
    WindowRegistry::post(WindowRegistry::handleOf(yearRun.get()), WM_OPENWITHPARAM, "1");
    yearRun->show();
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
    EXPECT_EQ(yearRun->runParameter(), 1);
    ASSERT_TRUE(yearRun->lastResult.has_value());
    EXPECT_EQ(allTotals(), (QStringList{QString("C1 D1 %1-2 F 40 0").arg(year - 1), QString("C1 D1 %1-2 F 100 0").arg(year)}));
}

// In the ROC calendar the range is typed and shown in ROC years and stored, read and run as in
// the Western one.
TEST_F(RebuildTest, InTheRocCalendarTheRangeIsTypedInRocYearsAndStoredAsInTheWestern) {
    const int year = QDate::currentDate().year();
    doc("BT", "B2", QDate(year - 1, 2, 5), "C1", true, {{"+", "40"}});
    ctx().record.CalendarMode = 1;
    const auto openDialog = [&](int batchMode, const QString& param) {
        auto* w = new TQenDJForm(ctx());
        const int handle = WindowRegistry::add(w);
        WindowRegistry::query(handle, WM_QUERYBATCHINFO, batchMode, " - roc");
        if (!param.isEmpty()) WindowRegistry::post(handle, WM_OPENWITHPARAM, param);
        w->show();
        for (int i = 0; i < 5; ++i) QApplication::processEvents();
        return std::unique_ptr<TQenDJForm>(w);
    };
    const QString rocFrom = QString("%1/02").arg(year - 1 - 1911), rocTo = QString("%1/03").arg(year - 1 - 1911);
    auto setUp = openDialog(1, {});
    QTest::keyClicks(setUp->F_YYMM_Edit, rocFrom);
    QTest::keyClicks(setUp->E_YYMM_Edit, rocTo);
    EXPECT_EQ(setUp->F_YYMM_Edit->year(), year - 1);
    EXPECT_EQ(setUp->F_YYMM_Edit->month(), 2);
    setUp->ExitBtn->click();
    const QString caption = setUp->windowTitle();
    EXPECT_EQ(AccountTotalsRebuild(ctx()).storedRange(caption), QString("%1/02;%1/03").arg(year - 1));

    // The stored range is shown in ROC years again and runs the same months.
    auto again = openDialog(1, {});
    EXPECT_EQ(again->F_YYMM_Edit->text(), rocFrom);
    EXPECT_EQ(again->E_YYMM_Edit->text(), rocTo);
    again->ExitBtn->click();
    auto run = openDialog(3, "2");
    ASSERT_TRUE(run->lastResult.has_value());
    EXPECT_EQ(*run->lastResult, AccountTotalsRebuild::Result::Done);
    EXPECT_EQ(allTotals(), QStringList{QString("C1 D1 %1-2 F 40 0").arg(year - 1)});
}

// Interactive: both questions first; No stops with nothing changed, Yes runs and tells.
TEST_F(RebuildTest, TheDialogAsksTwiceBeforeItRuns) {
    doc("BT", "B1", QDate(2026, 2, 5), "C1", true, {{"+", "100"}});
    TQenDJForm w(ctx());
    w.show();
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
    // A month that cannot be read is refused, naming its field, before any question: it would
    // otherwise be no bound and the run take every month.
    w.F_YYMM_Edit->setText("2026/01");
    w.E_YYMM_Edit->setText("2026/13");
    prompts_.answers = {mrOK};
    w.SaveBtn->click();
    ASSERT_EQ(prompts_.shown.size(), 1);
    EXPECT_EQ(prompts_.shown[0],
              LoadFormResourceStr(ctx(), "COMMON", 10343).arg(LoadFormResourceStr(ctx(), "QENDJ", 11002), "2026/13"));
    EXPECT_FALSE(w.lastResult.has_value());
    EXPECT_TRUE(allTotals().isEmpty());
    EXPECT_TRUE(w.isVisible());
    prompts_.shown.clear();
    w.E_YYMM_Edit->setText("2026/12");
    prompts_.answers = {mrYes, mrNo};
    w.SaveBtn->click();
    EXPECT_EQ(prompts_.shown.size(), 2);
    EXPECT_FALSE(w.lastResult.has_value());
    EXPECT_TRUE(allTotals().isEmpty());
    prompts_.shown.clear();
    prompts_.answers = {mrYes, mrYes, mrOK};
    QKeyEvent f8(QEvent::KeyPress, Qt::Key_F8, Qt::NoModifier);
    QApplication::sendEvent(&w, &f8);
    ASSERT_EQ(prompts_.shown.size(), 3);
    EXPECT_EQ(prompts_.shown[2], LoadFormResourceStr(ctx(), "QENDJ", 14001));
    EXPECT_EQ(allTotals(), QStringList{"C1 D1 2026-2 F 100 0"});
    EXPECT_FALSE(w.isVisible());
}
