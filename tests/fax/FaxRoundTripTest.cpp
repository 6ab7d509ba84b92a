// Fax remittance advices saved, changed (amount, month, customer, item class), taken over by a
// receipt and deleted at random under a switching approval flow: after every step the advised
// balances equal a rebuild from the approved stored advices, and after the last advice is
// deleted every table is back where it started.
#include "FaxFixture.h"
#include "RoundTrip.h"

using namespace qen;
using namespace qen::test;

namespace {

// Each operation draws its choices from the random source, works on the shared fax() window logic
// and writes what it did to the log. It returns false only when there was no advice to work on; a
// refused save or delete still counts as a step taken.
class FaxRoundTrip : public FaxTest {
protected:
    // A stored advice, picked at random; empty when none.
    QString pick(RoundTripRandom& r) {
        QStringList all;
        MQuery q(ctx().orvDataName());
        // The fixed order makes the pick depend on the random source alone. Without it the same
        // seed could choose different advices on different runs, and a failure could not be
        // repeated.
        q.setSql(Sql("SELECT FAX_ID FROM FAX_DATA ORDER BY FAX_ID"));
        q.open();
        for (q.first(); !q.eof(); q.next()) all << q.asString("FAX_ID").trimmed();
        return all.isEmpty() ? QString() : all.at(r.below(int(all.size())));
    }
    // Counts the saves that went through and puts the tag of the refusal in the log otherwise. It
    // must be called once per save, since saved_ is checked at the end.
    QString outcome(bool saved) {
        if (saved) ++saved_;
        return saved ? QStringLiteral("saved") : QStringLiteral("refused %1").arg(fax().lastTag());
    }
    // Months 1 to 4 and days 1 to 28, so each combination is a real date, February included.
    QDate anyDay(RoundTripRandom& r) { return QDate(2026, 1 + r.below(4), 1 + r.below(28)); }
    const char* anyCustomer(RoundTripRandom& r) { return r.pick(std::vector<const char*>{"K1", "K2", "K3"}); }
    const char* anyClass(RoundTripRandom& r) { return r.pick(std::vector<const char*>{"", "I1", "I2"}); }

    bool add(RoundTripRandom& r, QString& log) {
        DataSet& t = fax().table;
        t.append();
        const QDate date = anyDay(r);
        t.setValue("FAX_DD", QDateTime(date, QTime(0, 0)));
        // Called by hand because no grid is there to do it when the cell is left. The order
        // follows the entry: date first, then the customer, then the amount.
        fax().leaveDate();
        const char* cus = anyCustomer(r);
        t.setValue("CUS_NO", cus);
        // A new advice has no earlier customer, so an empty one is passed. The change step passes
        // the code that stood there before.
        fax().leaveCustomer({});
        const Decimal amtn = r.cents(1, 900);
        t.setValue("AMTN", amtn.toVariant());
        t.setValue("IDX_NO", anyClass(r));
        const QString result = outcome(fax().save());
        log = QStringLiteral("new %1 %2 %3: %4").arg(cus, date.toString(Qt::ISODate), amtn.toString(), result);
        // A refused save leaves the row being edited. It is dropped here so that the next
        // operation does not start inside an unfinished edit.
        if (t.isEditing()) t.cancel();
        return true;
    }
    // Changes one field of a stored advice and saves. A saved change has to take the old amount
    // out of its old customer, month and class and put the new one in, which is where balances
    // could drift from the rebuild.
    bool change(RoundTripRandom& r, QString& log) {
        const QString no = pick(r);
        if (no.isEmpty()) return false;
        DataSet& t = fax().table;
        // Advices are also changed by direct SQL in the take-over step, so the table is read again
        // before the row is looked up and edited.
        t.refresh();
        if (!t.locate("FAX_ID", {no})) return false;
        // Kept before the edit, since leaveCustomer needs the former code after the field has
        // already been overwritten.
        const QString customer = t.asString("CUS_NO");
        QString what;
        switch (r.below(4)) {
        case 0: {
            const Decimal amtn = r.cents(1, 900);
            t.setValue("AMTN", amtn.toVariant());
            what = "amount " + amtn.toString();
            break;
        }
        case 1: {
            const QDate date = anyDay(r);
            t.setValue("FAX_DD", QDateTime(date, QTime(0, 0)));
            fax().leaveDate();
            what = "date " + date.toString(Qt::ISODate);
            break;
        }
        case 2: {
            const char* cus = anyCustomer(r);
            t.setValue("CUS_NO", cus);
            fax().leaveCustomer(customer);
            what = QStringLiteral("customer ") + cus;
            break;
        }
        default: {
            const char* idx = anyClass(r);
            t.setValue("IDX_NO", idx);
            what = QStringLiteral("class ") + idx;
        }
        }
        const QString result = outcome(fax().save());
        log = QStringLiteral("change %1 %2: %3").arg(no, what, result);
        if (t.isEditing()) t.cancel();
        return true;
    }
    // A refused delete is a valid result too. outcome(false) only supplies the text of the refusal
    // here and leaves the count of saves alone.
    bool remove(RoundTripRandom& r, QString& log) {
        const QString no = pick(r);
        if (no.isEmpty()) return false;
        fax().table.refresh();
        if (!fax().table.locate("FAX_ID", {no})) return false;
        const bool removed = fax().remove();
        log = QStringLiteral("delete %1: %2").arg(no, removed ? QStringLiteral("deleted") : outcome(false));
        return true;
    }
    // A receipt takes an advice over, or gives one back.
    bool takeOver(RoundTripRandom& r, QString& log) {
        const QString no = pick(r);
        if (no.isEmpty()) return false;
        // Flips CLS_ID past the window, so no posting takes place. The rebuild does not look at
        // CLS_ID, so the expected balances stay the same.
        company().exec(Sql("UPDATE FAX_DATA SET CLS_ID = CASE WHEN CLS_ID = 'T' THEN 'F' ELSE 'T' END WHERE FAX_ID = ?", {no}));
        log = "taken over or given back " + no;
        return true;
    }
    // Turns the flow for CZ on or off between saves, so that advices stored under both settings
    // are later edited and deleted side by side.
    bool switchFlow(RoundTripRandom&, QString& log) {
        flowOn_ = !flowOn_;
        if (flowOn_) addApprovalFlow(ctx().record.UserName, "CZ");
        else clearFlow();
        log = flowOn_ ? "approval flow on" : "approval flow off";
        return true;
    }
    void clearFlow() {
        company().exec(Sql("DELETE FROM SH_USR WHERE BIL_ID = 'CZ'"));
        company().exec(Sql("DELETE FROM TF_SHLC WHERE BIL_ID = 'CZ'"));
    }

    // Describes the run: tables to compare, how to rebuild the balances, the operations and the
    // clean-up. The rebuild counts an advice only when CHK_MAN holds a text, NULL being taken as
    // empty. It keeps the item class only for customers with CHK_CUS_IDX '2', and the left join
    // keeps advices whose customer is not found.
    RoundTripDriver driver() {
        RoundTripDriver d;
        d.kind = "fax remittance advices";
        d.tables = PostingRoundTripTables();
        d.tables.tables.push_back({"FAX_DATA", false, {}, {}});
        // Approved advices count in their customer's month, by item class only where the
        // customer's balances are kept so.
        d.tables.rebuild("SARP").parts.push_back(
            Sql("SELECT '1', F.FAX_DD, F.CUS_NO, CASE WHEN C.CHK_CUS_IDX = '2' THEN F.IDX_NO ELSE '' END, 0, 0, 0, F.AMTN "
                "FROM FAX_DATA F LEFT JOIN CUST C ON C.CUS_NO = F.CUS_NO WHERE COALESCE(F.CHK_MAN, '') <> ''"));
        d.db = company().orv();
        // The lambdas hold this, so the driver must not outlive the test object.
        d.ops = {
            {"save", 4, [this](RoundTripRandom& r, QString& l) { return add(r, l); }, {}},
            {"edit", 4, [this](RoundTripRandom& r, QString& l) { return change(r, l); }, {}},
            {"delete", 2, [this](RoundTripRandom& r, QString& l) { return remove(r, l); }, {}},
            {"take over", 1, [this](RoundTripRandom& r, QString& l) { return takeOver(r, l); }, {}},
            {"flow", 1, [this](RoundTripRandom& r, QString& l) { return switchFlow(r, l); }, {}},
        };
        // The flag and the approval tables are reset together; otherwise the first switchFlow
        // could add a flow that is already there.
        d.start = [this] {
            flowOn_ = false;
            clearFlow();
        };
        // Deletes the advices one at a time through the normal delete, so that each takes back its
        // own posting. Removing the rows by SQL would leave the balances standing and test
        // nothing.
        d.clearAll = [this](QString& l) {
            clearFlow();
            // An advice taken over by a receipt is refused by the delete, so all are given back
            // first.
            company().exec(Sql("UPDATE FAX_DATA SET CLS_ID = 'F'"));
            DataSet& t = fax().table;
            t.refresh();
            // Always deletes the first row and reads the table again. A refusal has to leave the
            // loop, because the same row would come first each time and the loop would not end.
            while (!t.isEmpty()) {
                t.first();
                const QString no = t.asString("FAX_ID").trimmed();
                if (!fax().remove()) {
                    l += "not deleted " + no;
                    return;
                }
                l += no + " ";
                t.refresh();
            }
            // These two tables are emptied directly, as they are not cleared by way of the
            // advices.
            company().exec(Sql("DELETE FROM BILD"));
            company().exec(Sql("DELETE FROM SH_DJ"));
        };
        return d;
    }

    // Must agree with the approval tables in the database; only start and switchFlow change it.
    bool flowOn_ = false;
    // Not reset by start, so it adds up over all seeds.
    int saved_ = 0;
};

}  // namespace

// The seeds are fixed, so a failing sequence can be repeated. The lower limit on saves matters: if
// nearly everything were refused, the balances would agree without anything having been posted.
TEST_F(FaxRoundTrip, RandomSavesEditsAndDeletesGiveBackWhatTheyPosted) {
    RoundTripDriver d = driver();
    EXPECT_TRUE(RunRoundTrip(d, {31, 32, 33}, 30));
    EXPECT_GT(saved_, 30) << "most saves go through";
}
