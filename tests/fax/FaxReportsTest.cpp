// The fax remittance detail and summary reports on real databases: every switch of both condition
// dialogs against stored rows, the summary ordered by amount with its currency split, members of
// a customer group under their group's customer, and the totals against an independent query.
#include <gtest/gtest.h>

#include <QSqlQuery>

#include "Calendar.h"
#include "Database.h"
#include "Prompt.h"
#include "StoredRows.h"
#include "TestCompany.h"
#include "fax/FaxReports.h"
#include "Edition.h"

using namespace qen;

namespace {

// An invalid date becomes a null value, so the column is stored as NULL. A valid one is stored at
// midnight, which is what lets the half-open period in the totals query work on whole days.
QVariant day(const QDate& d) { return d.isValid() ? QVariant(QDateTime(d, QTime(0, 0))) : QVariant(); }
// A null pointer gives NULL. Amounts go in as decimals made from text, never through a double, so
// 0.1 and 0.2 are stored exactly and their sum can be compared with 0.3.
QVariant money(const char* v) { return v ? QVariant::fromValue(Decimal::fromString(QString::fromLatin1(v))) : QVariant(); }
// Keeps NULL and the empty text apart: nullptr stores NULL, as for CZ03's approver, while ""
// stores an empty text, as for CZ06's item class.
QVariant text(const char* v) { return v ? QVariant(QString::fromUtf8(v)) : QVariant(); }

// One row of FAX_DATA to insert. The members are filled by position, so their order must match the
// seed list in SetUp. The date comes last and has a default so that a row may leave it out; CZ04
// and CZ06 set their own.
struct Advice {
    const char *no, *cus, *kind, *cur, *amt, *amtn, *bacc, *idx, *chk, *cls;
    QDate date = QDate(2026, 3, 10);
};

// Seeds a small company and runs the reports on it. The tests' expected rows and totals are worked
// out from exactly these eight advices, so a changed or added seed row shifts the stored rows, the
// count of seven for March and the ordered summary.
class FaxReportsTest : public test::CompanyTest {
protected:
    void SetUp() override {
        CompanyTest::SetUp();
        // K1 and K2 share an OBJ_ID while K3 has its own. K2 is the one placed under K1 by the
        // next insert, which gives the member switches something to act on.
        company().exec(Sql("INSERT INTO CUST (CUS_NO, OBJ_ID, NAME, SNM) VALUES ('K1', '1', 'Group head', 'Head'), "
                           "('K2', '1', 'Member', 'Mem'), ('K3', '3', 'Other', 'Oth')"));
        company().exec(Sql("INSERT INTO CUST_CHK (CUST_UP, CUST_DW) VALUES ('K1', 'K2')"));
        // The rate is dated 1 January, before every advice. The dollar advices carry local amounts
        // that agree with it: 10 gives 300 and 2 gives 60.
        company().exec(Sql("INSERT INTO CUR_ID (CUR_ID, IJ_DD, NAME, EXC_RTO) VALUES ('USD', ?, 'Dollar', 30)",
                           {day(QDate(2026, 1, 1))}));
        company().exec(Sql("INSERT INTO INDX (IDX_NO, NAME) VALUES ('I1', 'Class one'), ('I2', 'Class two')"));
        company().exec(Sql("INSERT INTO BACC (BACC_NO, NAME, BACC_TYPE) VALUES ('B1', 'First bank', '1'), "
                           "('B2', 'Second bank', '1')"));
        // The approver's name goes into the users database, not the company's own, under this
        // company's number. The detail's CHK_MAN_NAME column is compared with the stored rows.
        Database::exec(qen::UsersDatabase(company().ctx()),
                       Sql("INSERT INTO PSWD (COMPNO, USR, NAME) VALUES (?, 'BOSS', 'The boss')", {ctx().record.CompNo}));
        // The advices differ so that each switch parts them: CZ02 alone is closed, CZ03 alone has
        // no approver, CZ03 and CZ04 are the cheques, CZ02 and CZ04 are in dollars, CZ05 has a
        // zero amount, and CZ06 falls on 2 April, outside the default period.
        for (const Advice& a : {Advice{"CZ01", "K1", "Wire", nullptr, "100", "100", "B1", "I1", "BOSS", "F"},
                                Advice{"CZ02", "K2", "Wire", "USD", "10", "300", "B2", "I2", "BOSS", "T"},
                                Advice{"CZ03", "K3", "Cheque", nullptr, "50.5", "50.5", "B1", "I1", nullptr, "F"},
                                Advice{"CZ04", "K1", "Cheque", "USD", "2", "60", "B1", "I2", "BOSS", "F", QDate(2026, 3, 20)},
                                Advice{"CZ05", "K3", "Wire", nullptr, "0", "0", "B2", "I1", "BOSS", "F"},
                                Advice{"CZ06", "K3", "Wire", nullptr, "70", "70", "B2", "", "BOSS", "F", QDate(2026, 4, 2)},
                                Advice{"CZ07", "K2", "Wire", nullptr, "0.1", "0.1", "B1", "I1", "BOSS", "F"},
                                Advice{"CZ08", "K2", "Wire", nullptr, "0.2", "0.2", "B1", "I1", "BOSS", "F"}})
            company().exec(Sql("INSERT INTO FAX_DATA (FAX_ID, FAX_DD, CUS_NO, RT_KND, CUR_ID, EXC_RTO, AMT, AMTN, BACC_NO, "
                               "IDX_NO, CHK_MAN, CLS_ID, REM) VALUES (?, ?, ?, ?, ?, 1, ?, ?, ?, ?, ?, ?, 'fax')",
                               {text(a.no), day(a.date), text(a.cus), text(a.kind), text(a.cur), money(a.amt),
                                money(a.amtn), text(a.bacc), text(a.idx), text(a.chk), text(a.cls)}));
    }
    // Builds a new report for each call, so no rows or conditions carry over from the last one.
    // The returned reference, and any table taken from it, is good only until the next call
    // replaces report_. A failed run is reported with EXPECT because ASSERT cannot be used in a
    // function that returns a value.
    FaxReport& run(FaxReport::Kind kind, FaxConditions c, int firstRows = -1) {
        report_ = std::make_unique<FaxReport>(ctx(), kind);
        // A negative limit leaves the report its own FirstRows, 0 reads the whole result, and a
        // positive number limits the first read. It has to be set before the report runs.
        if (firstRows >= 0) report_->frame().FirstRows = firstRows;
        report_->conditions = c;
        // Only an empty end is filled, with March 2026, so a case may still bring its own period.
        // The dates are turned into the text form the conditions hold.
        if (c.from.isEmpty()) report_->conditions.from = R_ChinaToTWData(ctx(), QDate(2026, 3, 1));
        if (c.to.isEmpty()) report_->conditions.to = R_ChinaToTWData(ctx(), QDate(2026, 3, 31));
        report_->show();
        EXPECT_EQ(report_->frame().runReport(), TFunctionButtons::RunResult::Done)
            << report_->frame().lastError().toStdString();
        return *report_;
    }
    // The table of the latest run. It may be called only after run has made a report.
    MMemTable& result() { return report_->frame().mainTable(); }

    std::unique_ptr<FaxReport> report_;
    ScriptedPrompter prompts_;
};

// One case of a table-driven test. The name is also the key of the stored rows the result is
// compared with, so renaming a case detaches it from them.
struct Switches {
    const char* name;
    int type;
    std::function<void(FaxConditions&)> set;
};

// Starts a case from what readSettings gives for an empty text and not from the bare struct, so
// each case states only the switches in which it differs from those defaults.
FaxConditions defaults(FaxReport::Kind kind) {
    FaxConditions c;
    FaxReport::readSettings(kind, QString(), 0, c);
    return c;
}

}  // namespace

// Every case is compared twice with the same stored rows, once with the report's own first-rows
// limit and once read whole. A difference between the two ways of reading therefore fails even
// where one of them is right.
TEST_F(FaxReportsTest, EverySwitchOfTheDetailGivesItsStoredRows) {
    const std::vector<Switches> cases = {
        {"detail_customer_pages", 0, [](FaxConditions&) {}},
        {"detail_customer_plain", 0, [](FaxConditions& c) { c.pagePerCustomer = false; }},
        {"detail_customer_range_members",
         0,
         [](FaxConditions& c) {
             // Without pages per customer the customer's subtotal rows stay out, so the case shows
             // the effect of the range alone.
             c.pagePerCustomer = false;
             // Both ends are the same code, a range of one customer. Members stay switched on
             // here; the next case has the same range with them switched off, so the two sets of
             // stored rows show what K2 adds under K1.
             c.rangeFrom = c.rangeTo = "K1";
         }},
        {"detail_customer_range_alone",
         0,
         [](FaxConditions& c) {
             c.pagePerCustomer = false;
             c.subCustomers = false;
             c.rangeFrom = c.rangeTo = "K1";
         }},
        {"detail_date_all_approvals", 1, [](FaxConditions& c) { c.approval = 0; }},
        {"detail_number_range", 2, [](FaxConditions& c) {
             // The ends are given the wrong way round. The stored rows must be those of CZ02 to
             // CZ04.
             c.rangeFrom = "CZ04";
             c.rangeTo = "CZ02";  // reversed: exchanged
         }},
        {"detail_item_class", 3, [](FaxConditions& c) { c.rangeFrom = "I2"; }},
        {"detail_approver_unapproved", 4, [](FaxConditions& c) { c.approval = 2; }},
        {"detail_approver_list", 4, [](FaxConditions& c) { c.list = "BOSS"; }},
        {"detail_bank_closed", 5, [](FaxConditions& c) {
             // Of the advices at B2, which are CZ02, CZ05 and CZ06, only CZ02 is closed.
             c.rangeFrom = "B2";
             c.closed = 1;
         }},
        {"detail_bank_open_cheques", 5, [](FaxConditions& c) {
             // Approval has to be 0 here. CZ03, one of the two cheques, has no approver and would
             // be left out under the default setting of 1.
             c.approval = 0;
             c.closed = 2;
             // The index and the text are set together. Index 1 goes with "Cheque" here and with
             // "Wire" in the summary cases, so it is the text that names the kind.
             c.kindIndex = 1;
             c.kind = "Cheque";
         }},
    };
    // Only these fields are compared with the stored rows. The remark is not among them; the next
    // test covers it.
    const QStringList fields{"FAX_DD", "FAX_ID", "CUS_NO", "CUS_NAME", "RT_KND", "CUR_NAME", "AMT", "AMTN", "BACC_NAME",
                             "IDX_NAME", "CLS_ID", "CHK_MAN_NAME", "GROUP", "CUS_DW", "CUS_DW_SNM"};
    for (const Switches& s : cases) {
        // The defaults are read afresh for each case, then the type is set, then the switches, so
        // nothing leaks from one case into the next.
        FaxConditions c = defaults(FaxReport::Kind::Detail);
        c.type = s.type;
        s.set(c);
        // Its first rows, and the same read whole.
        for (const int firstRows : {-1, 0}) {
            run(FaxReport::Kind::Detail, c, firstRows);
            EXPECT_TRUE(test::MatchesStoredRows("fax", s.name, result(), fields)) << s.name << " " << firstRows;
        }
    }
}

// Read whole or by its first rows, the detail's cells are the same, and its texts those the driver
// gives trimmed: in any script, with their names, null and empty texts alike.
TEST_F(FaxReportsTest, TheDetailsTextsAreTheStoredOnesTrimmed) {
    // Blanks beyond the plain space are used on purpose: an ideographic space after Chinese text
    // and a tab after "Wire". QString::trimmed removes both, while a trim that knows only the
    // ordinary space would leave them and fail the comparison.
    company().exec(Sql("UPDATE FAX_DATA SET REM = ?, RT_KND = ? WHERE FAX_ID = 'CZ01'",
                       {QString::fromUtf8(" 電匯\u3000 "), QStringLiteral("Wire \t")}));
    // A remark of blanks only, beside CZ07's NULL one, checks that the two are not mixed up. The
    // customer code with blanks on both sides must still find K3's name, which is checked further
    // down.
    company().exec(Sql("UPDATE FAX_DATA SET REM = ?, CUS_NO = ? WHERE FAX_ID = 'CZ04'", {QStringLiteral("  "), QStringLiteral(" K3 ")}));
    company().exec(Sql("UPDATE FAX_DATA SET REM = NULL WHERE FAX_ID = 'CZ07'"));
    company().exec(Sql("UPDATE CUST SET NAME = ? WHERE CUS_NO = 'K3'", {QString::fromUtf8("客戶丙")}));
    // The order must be that of the SELECT below: column 0 is the advice number, so texts[i] is
    // read from column i + 1.
    const char* const texts[] = {"RT_KND", "REM", "CUS_NO", "BACC_NO", "IDX_NO", "CLS_ID", "CHK_MAN"};
    QHash<QString, QStringList> stored;  // by advice, its texts as the driver gives them, trimmed
    {
        QSqlQuery q = Database::exec(company().orv(), Sql("SELECT FAX_ID, RT_KND, REM, CUS_NO, BACC_NO, IDX_NO, CLS_ID, CHK_MAN FROM FAX_DATA"));
        while (q.next())
            for (int i = 1; i <= int(std::size(texts)); ++i)
                stored[q.value(0).toString()] << (q.value(i).isNull() ? QString() : q.value(i).toString().trimmed());
    }
    // Copies every cell of the current result. A copy is needed because the next run replaces the
    // report and its table before the two readings are compared.
    const auto cells = [this] {
        QList<QVariantList> out;
        MMemTable& t = result();
        for (int r = 0; r < t.recordCount(); ++r) {
            QVariantList row;
            for (int f = 0; f < int(t.fieldDefs().size()); ++f) row << t.rowValue(r, f);
            out << row;
        }
        return out;
    };
    for (int type = 0; type < 6; ++type) {
        FaxConditions c = defaults(FaxReport::Kind::Detail);
        c.type = type;
        // With every approval state let in, CZ03 and its NULL approver are checked too.
        c.approval = 0;
        // With members on, the customer type is read whole whatever the limit, and the two runs
        // would no longer take different paths.
        c.subCustomers = false;
        run(FaxReport::Kind::Detail, c);
        const QList<QVariantList> first = cells();
        // The report's own limit must be large enough for all the advices here; otherwise the
        // first result would be only a part and the cell by cell comparison would mean nothing.
        ASSERT_FALSE(report_->frame().hasMoreRows()) << type;
        run(FaxReport::Kind::Detail, c, 0);
        const QList<QVariantList> whole = cells();
        ASSERT_EQ(whole.size(), first.size()) << type;
        for (int r = 0; r < whole.size(); ++r)
            for (int f = 0; f < whole[r].size(); ++f) {
                // Nullness is compared on its own because Qt treats a null and an empty QString as
                // equal, so the value comparison after it would miss a NULL turned into an empty
                // text.
                EXPECT_EQ(whole[r][f].toString().isNull(), first[r][f].toString().isNull()) << type << " " << r << " " << f;
                EXPECT_EQ(whole[r][f], first[r][f]) << type << " " << r << " " << f;
            }
        int advices = 0;
        for (const QVariantList& row : whole) {
            const QString id = row[result().fieldIndex("FAX_ID")].toString();
            if (id.isEmpty()) continue;  // a subtotal
            ++advices;
            for (int i = 0; i < int(std::size(texts)); ++i) {
                const QString got = row[result().fieldIndex(QLatin1String(texts[i]))].toString();
                EXPECT_EQ(got, stored.value(id).value(i)) << type << " " << id.toStdString() << " " << texts[i];
                // Same reason as above, this time against the stored text: CZ07's NULL remark must
                // arrive as null.
                EXPECT_EQ(got.isNull(), stored.value(id).value(i).isNull()) << type << " " << id.toStdString() << " " << texts[i];
            }
            if (id == u"CZ01") EXPECT_EQ(row[result().fieldIndex("CUS_NAME")].toString(), "Group head");
            // CZ04 was moved to " K3 ", so finding this name shows that the lookup copes with the
            // blanks around the code.
            if (id == u"CZ04") EXPECT_EQ(row[result().fieldIndex("CUS_NAME")].toString(), QString::fromUtf8("客戶丙"));
        }
        // Eight advices are seeded and CZ06 is in April, which leaves seven. The count also guards
        // against a result whose rows were all skipped as subtotals.
        EXPECT_EQ(advices, 7) << type;  // those of March
    }
}

TEST_F(FaxReportsTest, EverySwitchOfTheSummaryGivesItsStoredRows) {
    const std::vector<Switches> cases = {
        {"summary_customer", 0, [](FaxConditions&) {}},
        {"summary_customer_by_currency", 0, [](FaxConditions& c) { c.splitByCurrency = true; }},
        {"summary_customer_alone_all", 0, [](FaxConditions& c) {
             // Members stay under their own code, and approval 0 brings in CZ03, which adds 50.5
             // to K3.
             c.subCustomers = false;
             c.approval = 0;
         }},
        {"summary_customer_members", 0, [](FaxConditions& c) { c.rangeFrom = c.rangeTo = "K1"; }},
        {"summary_date_dollars", 1, [](FaxConditions& c) { c.currency = "USD"; }},
        {"summary_item_class_open", 2, [](FaxConditions& c) {
             // Leaving out the closed advices drops CZ02, while approval 0 lets in CZ03, so both
             // switches show in the totals by class.
             c.closed = 2;
             c.approval = 0;
         }},
        {"summary_bank_wires_closed", 3, [](FaxConditions& c) {
             // CZ02 is the only closed advice and it is a wire, so all three conditions meet in
             // that one row.
             c.kindIndex = 1;
             c.kind = "Wire";
             c.closed = 1;
         }},
        {"summary_bank_unapproved", 3, [](FaxConditions& c) { c.approval = 2; }},
    };
    // One run per case is enough: the summary's FirstRows is 0, so it is already read whole.
    for (const Switches& s : cases) {
        FaxConditions c = defaults(FaxReport::Kind::Summary);
        c.type = s.type;
        s.set(c);
        run(FaxReport::Kind::Summary, c);
        EXPECT_TRUE(test::MatchesStoredRows("fax", s.name, result(),
                                            {"FAX_DD", "CUS_NO", "CUS_NAME", "CUR_ID", "CUR_NAME", "AMT", "AMTN",
                                             "IDX_NO", "IDX_NAME", "BACC_NO", "BACC_NAME"}))
            << s.name;
    }
}

// Largest local amount first; a customer with advices in two currencies gives two rows; the
// member's tenths add up exactly under its group's customer; the graph has a row per result row.
TEST_F(FaxReportsTest, TheSummaryIsOrderedByAmountAndSplitsByCurrency) {
    FaxConditions c = defaults(FaxReport::Kind::Summary);
    c.splitByCurrency = true;
    // Members are switched off, so K2 keeps rows of its own and is not added to K1. Each of the
    // two then has one row with no currency and one in dollars.
    c.subCustomers = false;
    run(FaxReport::Kind::Summary, c);
    QStringList rows;
    for (result().first(); !result().eof(); result().next())
        rows << result().asString("CUS_NO").trimmed() + " " + result().asString("CUR_ID").trimmed() + " " +
                    result().asDecimal("AMTN").toString();
    // K2's 300 is CZ02, K1's 100 is CZ01 and its 60 is CZ04, and K2's 0.3 is 0.1 + 0.2 from CZ07
    // and CZ08. K3 has no row: CZ03 is unapproved, CZ06 is in April and CZ05 amounts to 0. The
    // double space marks an empty currency.
    EXPECT_EQ(rows, (QStringList{"K2 USD 300", "K1  100", "K1 USD 60", "K2  0.3"}));
    // One graph row per result row, each under its own key.
    MMemTable& graph = report_->frame().graphTable();
    // The field called "NULL" holds the currency part of the key. Without it K1's two rows would
    // share the key "Group head".
    QStringList keys;
    for (graph.first(); !graph.eof(); graph.next())
        keys << graph.asString("ITEM") + "|" + graph.asString("NULL").trimmed();
    EXPECT_EQ(keys, (QStringList{"Member|USD", "Group head|", "Group head|USD", "Member|"}));
}

// The detail shows its first rows at once: in every type, with and without pages per customer,
// they are the start of the whole result, and reading the rest gives the whole result; members
// sorted in under their group's customer are read whole.
TEST_F(FaxReportsTest, TheDetailShowsItsFirstRowsAndReadsTheRestWhenAsked) {
    // The summary starts with 0, meaning read whole: rows ordered by their totals cannot be placed
    // until every advice has been added up.
    EXPECT_EQ(FaxReport(ctx(), FaxReport::Kind::Detail).frame().FirstRows, TFunctionButtons::kFirstRows);
    EXPECT_EQ(FaxReport(ctx(), FaxReport::Kind::Summary).frame().FirstRows, 0);
    // Turns each row into one text with its group mark, so that subtotals, which have no advice
    // number, take part in the comparison as well.
    const auto rows = [this] {
        QStringList out;
        MMemTable& t = result();
        for (int r = 0; r < t.recordCount(); ++r) {
            QStringList cells;
            for (const char* f : {"FAX_ID", "CUS_NO", "AMTN", "GROUP"})
                cells << t.rowValue(r, t.fieldIndex(QLatin1String(f))).toString();
            out << cells.join(u'|');
        }
        return out;
    };
    for (int type = 0; type < 6; ++type)
        for (const bool pages : {true, false})
            for (const bool members : {false, true}) {
                // Pages and members are tried only for type 0, the customer type. That gives four
                // combinations there and one for each of the other five types.
                if (type != 0 && (pages || members)) continue;
                FaxConditions c = defaults(FaxReport::Kind::Detail);
                c.type = type;
                c.pagePerCustomer = pages;
                c.subCustomers = members;
                c.approval = 0;
                const std::string name = std::to_string(type) + (pages ? " pages" : "") + (members ? " members" : "");
                run(FaxReport::Kind::Detail, c, 0);
                const QStringList whole = rows();
                // At least seven and not exactly seven, because pages per customer add subtotal
                // rows to the seven advices.
                ASSERT_GE(whole.size(), 7) << name;
                run(FaxReport::Kind::Detail, c, 3);
                const QStringList first = rows();
                // The limit of 3 has no effect here. A member's rows are sorted in among its
                // group's customer's rows, so the start of the result is not known until all are
                // read. The checks on reading the rest do not apply, hence the continue.
                if (members) {
                    EXPECT_EQ(first, whole) << name;
                    EXPECT_FALSE(report_->frame().hasMoreRows());
                    continue;
                }
                ASSERT_GE(first.size(), 3) << name;
                // What is shown first must be an exact beginning of the whole result; otherwise
                // rows would move when the rest is read.
                EXPECT_EQ(first, whole.mid(0, first.size())) << name;
                EXPECT_TRUE(report_->frame().hasMoreRows()) << name;
                // Reads the remaining rows into the same report, so rows() afterwards looks at the
                // same table, now complete.
                ASSERT_TRUE(report_->frame().completeResult()) << name;
                EXPECT_EQ(rows(), whole) << name;
                EXPECT_FALSE(report_->frame().hasMoreRows());
                // The edge where the limit equals the number of advices. The report must notice
                // that nothing follows and not offer more merely because the limit was reached.
                // Subtotals do not use up the limit, since the paged result is complete too.
                run(FaxReport::Kind::Detail, c, 7);
                EXPECT_EQ(rows(), whole) << name << ": seven advices and a limit of seven";
                EXPECT_FALSE(report_->frame().hasMoreRows()) << name;
            }
}

// The totals of every type equal an independent sum of the same advices.
TEST_F(FaxReportsTest, TotalsEqualTheStoredAdvices) {
    // The period is half open, so any time on 31 March would count. CHK_MAN <> '' is not true for
    // NULL either, which leaves out CZ03 as the default approval does. The sum is 100 + 300 + 60 +
    // 0 + 0.1 + 0.2 = 460.3.
    const Decimal stored = Decimal::fromVariant(company().scalar(
        Sql("SELECT SUM(AMTN) FROM FAX_DATA WHERE FAX_DD >= ? AND FAX_DD < ? AND CHK_MAN <> ''",
            {day(QDate(2026, 3, 1)), day(QDate(2026, 4, 1))})));
    for (FaxReport::Kind kind : {FaxReport::Kind::Detail, FaxReport::Kind::Summary}) {
        for (int type = 0; type < (kind == FaxReport::Kind::Detail ? 6 : 4); ++type) {
            FaxConditions c = defaults(kind);
            c.type = type;
            // With pages on, the customers' subtotals would be rows of the result as well, and the
            // loop below would count those amounts twice.
            c.pagePerCustomer = false;
            run(kind, c);
            Decimal sum;
            for (result().first(); !result().eof(); result().next()) sum = sum + result().asDecimal("AMTN");
            EXPECT_EQ(sum, stored) << int(kind) << " " << type;
        }
    }
}

// The names of several masters read together are those each table gives alone: found and
// missing codes, English names where a table has them, and more codes than one statement binds.
TEST_F(FaxReportsTest, NamesOfSeveralMastersAreThoseOfEachTable) {
    company().exec(Sql("UPDATE CUST SET ENG_NAME = 'Head in English' WHERE CUS_NO = 'K1'"));
    QStringList many{"K3"};
    // None of these codes exists. K3 stands first among them, so the lookup has to return one
    // found name out of 5001 codes split over several statements.
    for (int i = 0; i < 5000; ++i) many << QStringLiteral("N%1").arg(i);
    for (const int language : {1, 2}) {
        // The language is part of the context the lookup reads, so it must be set before both the
        // joint and the single calls.
        ctx().record.LanguageNo = language;
        for (const QStringList& customers : {QStringList{"K1", "K2", "NONE"}, many}) {
            // The four entries cover found codes, missing ones (NONE and I9) and an empty list of
            // codes. The last member asks for the English name and is set for CUST only.
            const QVector<MasterCodes> lookups{{"CUST", "CUS_NO", customers, true},
                                               {"INDX", "IDX_NO", {"I2", "I9"}, false},
                                               {"BACC", "BACC_NO", {}, false},
                                               {"CUR_ID", "CUR_ID", {"USD"}, false}};
            const QVector<QHash<QString, QString>> together = MasterNames(ctx(), lookups);
            // The names come back one hash per lookup in the same order. The loop indexes both
            // lists together, so a differing size has to stop the test here.
            ASSERT_EQ(together.size(), lookups.size());
            for (int i = 0; i < lookups.size(); ++i)
                EXPECT_EQ(together[i], MasterNames(ctx(), lookups[i].table, lookups[i].key, lookups[i].codes, lookups[i].english))
                    << language << " " << lookups[i].table.toStdString() << " " << customers.size();
        }
        const QHash<QString, QString> customers = MasterNames(ctx(), {{"CUST", "CUS_NO", {"K1"}, true}}).value(0);
        // The joint and single calls could agree and both be wrong, so one name is checked
        // outright for each language.
        EXPECT_EQ(customers.value("K1"), language == 2 ? "Head in English" : "Group head");
    }
}

TEST_F(FaxReportsTest, SettingsTextsRoundTrip) {
    FaxConditions c = defaults(FaxReport::Kind::Summary);
    // The defaults are pinned because the report cases build on them: approved advices only,
    // members under their group, and no currency split.
    EXPECT_EQ(c.approval, 1);
    EXPECT_TRUE(c.subCustomers);
    EXPECT_FALSE(c.splitByCurrency);
    c.approval = 2;
    c.kindIndex = 1;
    // The comma is deliberate. A kind that contains one must come back whole and not be cut into
    // two settings.
    c.kind = "Wire, fast";
    c.currency = "USD";
    c.splitByCurrency = true;
    FaxConditions back;
    // The type is not taken from the text: c.type is 0, yet back.type must be the 3 passed as an
    // argument.
    FaxReport::readSettings(FaxReport::Kind::Summary, FaxReport::settingsText(FaxReport::Kind::Summary, c), 3, back);
    EXPECT_EQ(back.type, 3);
    EXPECT_EQ(back.approval, 2);
    EXPECT_EQ(back.kind, "Wire, fast");
    EXPECT_EQ(back.currency, "USD");
    EXPECT_TRUE(back.splitByCurrency);
    FaxConditions d = defaults(FaxReport::Kind::Detail);
    d.pagePerCustomer = false;
    d.closed = 2;
    // back still holds the summary's values here, so these two checks show that reading the
    // detail's text overwrites them.
    FaxReport::readSettings(FaxReport::Kind::Detail, FaxReport::settingsText(FaxReport::Kind::Detail, d), 0, back);
    EXPECT_FALSE(back.pagePerCustomer);
    EXPECT_EQ(back.closed, 2);
}
