// Two desks saving notes at once, on two connections and in two processes: one number is never entered twice,
// and two desks changing or deleting one note take back what the other stored.
#include <QCoreApplication>
#include <mutex>

#include "DeskProcess.h"
#include "NoteFixture.h"
#include "../posting/TwoDesks.h"

using namespace qen;
using namespace qen::test;

namespace {

// The messages of both desks' threads; every question is answered yes.
class DeskPrompter : public Prompter {
public:
    int messageDlg(const QString& text, MsgDlgType, int buttons) override {
        std::lock_guard lock(mutex_);
        shown << text;
        return (buttons & mbYes) ? mrYes : mrOK;
    }
    std::mutex mutex_;
    QStringList shown;
};

// One desk's note: the entry on the desk's own connection.
struct Desk {
    explicit Desk(CompanyContext& ctx) : data(ctx), entry(ctx, data, QStringLiteral("0")) {}
    TQENOUTDATA data;
    NoteEntry entry;
};

}  // namespace

class NoteDesksTest : public NoteTest {
protected:
    void SetUp() override {
        NoteTest::SetUp();
        LoadFormResourceStr(ctx(), "QENCA", 15005);  // the catalogue is read before the threads start
        record_ = ctx().record;
    }
    // Runs both desks' work with the prompter of the threads; the results of their saves.
    std::array<QString, 2> atOnce(const std::function<bool(NoteEntry&)>& first, const std::function<bool(NoteEntry&)>& second) {
        DeskPrompter messages;
        setPrompter(&messages);
        std::array<QString, 2> results;
        const auto run = [&](int d, const std::function<bool(NoteEntry&)>& work) {
            return [&, d, work](CompanyContext& c) {
                Desk desk(c);
                const bool ok = work(desk.entry);
                results[d] = ok ? QStringLiteral("saved") : QStringLiteral("refused %1").arg(desk.entry.lastTag());
            };
        };
        onTwoDesks(company().setting(), record_, run(0, first), run(1, second));
        setPrompter(&prompts_);
        prompts_.shown = messages.shown;
        return results;
    }
    static bool newNote(NoteEntry& e, const char* no, const char* amt) {
        e.newNote();
        MSQLTable& h = e.head();
        h.setValue("CHK_NO", no);
        h.setValue("RCV_DD", at(kNoteDate));
        h.setValue("END_DD", at(QDate(2026, 3, 10)));
        h.setValue("CUS_NO", "K1");
        h.setValue("AMT", D(amt).toVariant());
        return e.save();
    }
    static bool changeAmount(NoteEntry& e, const char* amt) {
        if (!e.showNote("N1")) return false;
        e.head().edit();
        e.head().setValue("AMT", D(amt).toVariant());
        return e.save();
    }
    TCompanyRecord record_;
};

TEST_F(NoteDesksTest, OneNumberIsEnteredOnce) {
    const auto r = atOnce([](NoteEntry& e) { return newNote(e, "N7", "100"); },
                          [](NoteEntry& e) { return newNote(e, "N7", "200"); });
    EXPECT_EQ(r[0], "saved");
    EXPECT_EQ(r[1], "refused 15005") << messages().toStdString();
    EXPECT_EQ(count("MF_CHK"), 1);
    EXPECT_EQ(count("TF_CHK"), 1);
    EXPECT_EQ(amount(Sql("SELECT AMT FROM MF_CHK WHERE CHK_NO = 'N7'")), D("100"));
    EXPECT_EQ(notesHeld("K1"), D("100")) << "the refused note holds nothing";
}

TEST_F(NoteDesksTest, TwoDesksChangingOneNoteTakeBackWhatIsStored) {
    const struct {
        const char* name;
        bool remove;
        const char* held;
    } cases[] = {{"re-save", false, "130"}, {"delete", true, "0"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Typed t;
        ASSERT_TRUE(typeNote(t)) << messages().toStdString();
        ASSERT_EQ(notesHeld("K1"), D("100"));
        const bool remove = c.remove;
        const auto r = atOnce([](NoteEntry& e) { return changeAmount(e, "120"); },
                              [remove](NoteEntry& e) {
                                  if (!remove) return changeAmount(e, "130");
                                  return e.showNote("N1") && e.remove();
                              });
        EXPECT_EQ(r[0], "saved");
        EXPECT_EQ(r[1], "saved") << messages().toStdString();
        EXPECT_EQ(notesHeld("K1"), D(c.held));
        EXPECT_EQ(count("MF_CHK"), c.remove ? 0 : 1);
        if (!c.remove) {
            ASSERT_TRUE(entry("0").showNote("N1"));
            prompts_.answers = {mrYes};
            ASSERT_TRUE(entry("0").remove()) << messages().toStdString();
        }
        EXPECT_EQ(notesHeld("K1"), D("0"));
    }
}

// The other desk is this test program run again: it types note N7 and saves it when this
// process has saved its own N7.
TEST_F(NoteDesksTest, TwoProcessesDoNotEnterOneNumberTwice) {
    const QString result = RunDeskChild(company(), "NoteDeskChild.SavesWhenTold", "N7",
                                        [&] { EXPECT_TRUE(newNote(entry("0"), "N7", "100")) << messages().toStdString(); });
    EXPECT_EQ(result, "refused 15005");
    EXPECT_EQ(count("MF_CHK"), 1);
    EXPECT_EQ(amount(Sql("SELECT AMT FROM MF_CHK WHERE CHK_NO = 'N7'")), D("100"));
    EXPECT_EQ(notesHeld("K1"), D("100"));
}

// The other process of the test above; skipped when the test program runs by itself.
TEST(NoteDeskChild, SavesWhenTold) {
    const auto setup = DeskChild();
    if (!setup) GTEST_SKIP() << "runs as the second desk of NoteDesksTest";
    ScriptedPrompter messages;
    TCompanyRecord record;
    record.UserName = QStringLiteral("ADMIN");
    record.CompNo = QStringLiteral("01");
    QString out;
    {
        auto ctx = OpenDesk(setup->company, record, QStringLiteral("_child"));
        CompanyContext::setCurrent(ctx.get());
        {
            Desk desk(*ctx);
            NoteEntry& e = desk.entry;
            e.newNote();
            e.head().setValue("CHK_NO", setup->plan);
            e.head().setValue("RCV_DD", at(kNoteDate));
            e.head().setValue("CUS_NO", "K1");
            e.head().setValue("AMT", D("200").toVariant());
            ASSERT_TRUE(DeskChildReady(*ctx));
            out = e.save() ? QStringLiteral("saved") : QStringLiteral("refused %1").arg(e.lastTag());
        }
        CompanyContext::setCurrent(nullptr);
    }
    PrintDeskResult(out);
}
