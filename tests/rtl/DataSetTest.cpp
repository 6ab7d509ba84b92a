// Datasets over the real engines: key lookups and their history, editing with events, post errors.
#include <gtest/gtest.h>

#include <limits>

#include "DataSet.h"
#include "Database.h"
#include "SqlDataSets.h"
#include "TestCompany.h"

using namespace qen;
using qen::test::TestCompany;

namespace {
// The two values are bound, not spliced into the text, so a name with an apostrophe such as "it's"
// can be added too. Only DEP and NAME are given; the other columns keep whatever the table sets by
// default.
void addDept(TestCompany& c, const char* dep, const char* name) {
    c.exec(Sql("INSERT INTO DEPT (DEP, NAME) VALUES (?, ?)", {dep, name}));
}
}  // namespace

// The table is used in key record mode without a call to open(): each findKey brings in the row it
// asks for. The test counts trips to the server to prove where an answer came from, because a
// cached row and a fetched one look alike.
TEST(MSQLTable, FindKeyFetchesByKeyAndTheHistoryKeepsWhatWasFetched) {
    TestCompany c;
    addDept(c, "D1", "Sales");
    addDept(c, "D2", "Purchasing");
    MSQLTable t(c.ctx().orvDataName(), "DEPT", "DEP");
    t.keyRecordOnly = true;
    t.keyRecordCached = true;
    t.setKeyRecordHistory(true);
    t.fieldList = "DEP,NAME";

    ASSERT_TRUE(t.findKey({"D1"}));
    EXPECT_EQ(t.asString("NAME"), "Sales");
    EXPECT_FALSE(t.findKey({"NONE"}));
    ASSERT_TRUE(t.findKey({"D1"}));
    // Three lookups make two fetches: D1 the first time and the miss on NONE. The second D1 is
    // answered from the history.
    EXPECT_EQ(t.serverFetches(), 2) << "a cached key goes to the server again";
    ASSERT_NE(t.keyRecordHistoryDataSet(), nullptr);
    // The miss on NONE leaves no row in the history, so one row stands for the one key that was
    // found.
    EXPECT_EQ(t.keyRecordHistoryDataSet()->recordCount(), 1);
    EXPECT_FALSE(t.hasField("UP")) << "the field list limits the fields";

    // The cache answers with the old value until the history is switched off and on.
    c.exec(Sql("UPDATE DEPT SET NAME = ? WHERE DEP = ?", {"Sales and Service", "D1"}));
    // The update above went over the connection and not through t, so nothing tells the history
    // that its row is out of date.
    t.findKey({"D1"});
    EXPECT_EQ(t.asString("NAME"), "Sales");
    // Switching the history off drops its rows and switching it on starts an empty one, so the
    // next lookup of D1 has to read the new name from the server.
    t.setKeyRecordHistory(false);
    t.setKeyRecordHistory(true);
    EXPECT_EQ(t.keyRecordHistoryDataSet()->recordCount(), 0);
    t.findKey({"D1"});
    EXPECT_EQ(t.asString("NAME"), "Sales and Service");
    EXPECT_EQ(t.keyRecordHistoryDataSet()->recordCount(), 1);
}

// Without keyRecordOnly, open() loads the whole table and findKey searches the loaded rows. The
// departments are added as D2, then D1, so that the expected order can only come from the key and
// not from the order of the inserts.
TEST(MSQLTable, WholeTableModeReadsAllRowsInKeyOrder) {
    TestCompany c;
    addDept(c, "D2", "B");
    addDept(c, "D1", "A");
    MSQLTable t(c.ctx().orvDataName(), "DEPT", "DEP");
    t.open();
    EXPECT_EQ(t.recordCount(), 2);
    // No cursor call comes before this, so it also checks that open() leaves the cursor on the
    // first row.
    EXPECT_EQ(t.asString("DEP"), "D1");
    ASSERT_TRUE(t.findKey({"D2"}));
    EXPECT_EQ(t.asString("NAME"), "B");
    addDept(c, "D3", "C");
    // D3 is in the database by now but not among the loaded rows. A miss in this mode does not
    // fall back to the server; refresh() has to read the table again first.
    EXPECT_FALSE(t.findKey({"D3"}));
    t.refresh();
    EXPECT_TRUE(t.findKey({"D3"}));
}

// Each handler appends a word to one shared log, so a single comparison proves both which events
// ran and in what order.
TEST(MSQLTable, AppendEditDeleteWriteThroughWithEventsInOrder) {
    TestCompany c;
    MSQLTable t(c.ctx().orvDataName(), "DEPT", "DEP");
    QStringList log;
    // NAME is filled while the new record is being set up. Only DEP has a change handler, so this
    // assignment adds no entry of its own to the log.
    t.onNewRecord = [&](DataSet& d) {
        log << "new";
        d.setValue("NAME", "(new)");
    };
    t.beforePost = [&](DataSet&) { log << "beforePost"; };
    t.afterPost = [&](DataSet&) { log << "afterPost"; };
    t.setFieldChange("DEP", [&](DataSet& d) { log << "change:" + d.asString("DEP"); });
    // A validator refuses a value by throwing. It runs before the value is taken, so the exception
    // comes out of setValue and the change handler is not called for the refused text.
    t.setFieldValidate("DEP", [&](DataSet&, const QVariant& v) {
        if (v.toString().contains(' ')) throw DataSetError("no blanks in codes");
    });
    t.open();
    t.append();
    EXPECT_THROW(t.setValue("DEP", "D 1"), DataSetError);
    t.setValue("DEP", "D1");
    t.post();
    // The refused "D 1" left no "change" entry; the log goes straight from "new" to the accepted
    // D1. Had the change event run before validation, the entry "change:D 1" would stand between
    // them.
    EXPECT_EQ(log.join(","), "new,change:D1,beforePost,afterPost");
    // The caller did not set NAME, so the value found here proves that the default from
    // onNewRecord was written with the record.
    EXPECT_EQ(c.scalar(Sql("SELECT NAME FROM DEPT WHERE DEP = ?", {"D1"})).toString(), "(new)");

    t.edit();
    t.setValue("DEP", "D9");  // a changed key updates the row found by its old key
    t.setValue("NAME", "Nine");
    t.post();
    // D1 must be gone as well as D9 present: had the post inserted a row under the new key, both
    // would be in the table.
    EXPECT_EQ(c.count("DEPT", Sql("DEP = ?", {"D1"})), 0);
    EXPECT_EQ(c.scalar(Sql("SELECT NAME FROM DEPT WHERE DEP = ?", {"D9"})).toString(), "Nine");

    // The delete reaches the database at once, with no post after it. The count is read over the
    // connection, while isEmpty looks at the rows held by t.
    t.remove();
    EXPECT_EQ(c.count("DEPT"), 0);
    EXPECT_TRUE(t.isEmpty());
}

TEST(MSQLTable, PostErrorCanMendTheRecordAndRetry) {
    TestCompany c;
    addDept(c, "D1", "taken");
    MSQLTable t(c.ctx().orvDataName(), "DEPT", "DEP");
    t.keyRecordOnly = true;
    int errors = 0;
    // The handler answers through the action reference. Posting D1 fails because the key is taken,
    // the handler moves the record to D2 and asks for a retry, and the second attempt succeeds
    // inside the same post() call. The pointer cast gives null for other errors, which are counted
    // but not mended.
    t.onPostError = [&](DataSet& d, const DbError& e, DataAction& action) {
        ++errors;
        if (dynamic_cast<const DuplicateKeyError*>(&e)) {
            d.setValue("DEP", "D2");
            action = DataAction::Retry;
        }
    };
    t.open();
    t.append();
    t.setValue("DEP", "D1");
    t.post();
    // One error and two rows show that the retry wrote D2 and did not run into the handler again.
    EXPECT_EQ(errors, 1);
    EXPECT_EQ(c.count("DEPT"), 2);

    // Without a handler the error reaches the caller and the record stays in insert state.
    MSQLTable u(c.ctx().orvDataName(), "DEPT", "DEP");
    u.keyRecordOnly = true;
    u.open();
    u.append();
    // D2 is taken at this point because the retry above stored it, so this post fails on a
    // duplicate key with nobody to mend it.
    u.setValue("DEP", "D2");
    EXPECT_THROW(u.post(), DuplicateKeyError);
    // Staying in insert state leaves the choice to the caller: change the key and post again, or
    // cancel as done below.
    EXPECT_EQ(u.state(), DataSetState::Insert);
    u.cancel();
    // DEPT holds D1 and D2, yet u is empty: with keyRecordOnly, open() loaded no rows, and cancel
    // dropped the one being inserted.
    EXPECT_TRUE(u.isEmpty());
}

TEST(MQuery, NamedParametersAreBound) {
    TestCompany c;
    addDept(c, "D1", "it's");
    MQuery q(c.ctx().orvDataName());
    // The colon inside the quoted literal must stay plain text. If the scan for parameters did not
    // skip literals, :NOPARAM would be taken for a parameter without a value.
    q.setSql(Sql("SELECT DEP, NAME, ':NOPARAM' AS LIT FROM DEPT WHERE NAME = :NAME"));
    // The parameter is set in lower case and written in upper case in the statement, so names are
    // matched without regard to case.
    q.setParam("name", "it's");
    q.open();
    ASSERT_EQ(q.recordCount(), 1);
    EXPECT_EQ(q.asString("DEP"), "D1");
    EXPECT_EQ(q.asString("LIT"), ":NOPARAM");
    q.close();
    q.setSql(Sql("SELECT DEP FROM DEPT WHERE DEP = :MISSING"));
    // A parameter with no value stops open() with an error; it is not quietly bound as null, which
    // would give an empty result that looks valid.
    EXPECT_THROW(q.open(), DataSetError);
}

// The memory table goes through the same append, post, edit and cancel steps as the tables above,
// but its fields have to be declared before open() because no database supplies them.
TEST(MMemTable, InsertCancelAndLocate) {
    MMemTable m;
    m.addField({"ITM", FieldType::Integer});
    m.addField({"AMT", FieldType::Decimal});
    m.addField({"DD", FieldType::DateTime});
    m.open();
    m.append();
    m.setValue("ITM", 1);
    m.setValue("AMT", "12.50");
    m.setValue("DD", QDate(2004, 3, 15));
    m.post();
    m.append();
    m.setValue("ITM", 2);
    // Cancel drops the second record and puts the cursor back on the posted one; the reads below
    // rely on that, as nothing moves the cursor before them.
    m.cancel();
    EXPECT_EQ(m.recordCount(), 1);
    // The amount was given as the text "12.50" and is held as a Decimal, so it equals 12.5
    // whatever number of decimals it was written with.
    EXPECT_EQ(m.asDecimal("AMT"), Decimal::fromString("12.5"));
    EXPECT_EQ(m.asDateTime("DD").date(), QDate(2004, 3, 15));
    EXPECT_TRUE(m.locate("ITM", {1}));
    EXPECT_FALSE(m.locate("ITM", {2}));
    m.edit();
    EXPECT_THROW(m.setValue("AMT", "12,50"), DataSetError) << "a bad number is refused, not taken as 0";
    m.cancel();
    // The refused text left the record in edit state, and after the cancel the amount is the
    // posted 12.5 again.
    EXPECT_EQ(m.asDecimal("AMT"), Decimal::fromString("12.5"));
}

// Packed rows give back every value as a table of plain rows does, through appends, edits,
// inserts and removals: null and empty texts, wide and long texts, large decimals, truth values,
// local and other dates.
TEST(MMemTable, PackedRowsKeepEveryValueAsPlainRowsDo) {
    const QString chinese = QString::fromUtf8("\u81fa\u5317\u5e02\u4e2d\u5c71\u5340");
    const QString huge(40000, QChar(0x4e2d));  // past what one packed row holds
    // Each list gives the fields in the order A, B, N, D, F, T as they are added below.
    // QVariant(), QString() and QString("") are three different inputs: no value, a null text and
    // an empty text.
    const QVector<QVariantList> input = {
        {QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant()},
        {QString(), QString(""), qlonglong(-7), QVariant::fromValue(Decimal::fromString("-1234.50")), true, QDateTime(QDate(2024, 2, 29), QTime(23, 59, 58, 7))},
        {QString("plain"), chinese, qlonglong(1) << 40, QVariant::fromValue(Decimal::fromString("123456789012345678901234.5678")), false,
         QDateTime(QDate(2025, 7, 1), QTime(0, 0), Qt::UTC)},
        {huge, QString::fromUtf8("\u00e9t\u00e9"), QVariant(), QVariant::fromValue(Decimal::fromString("0.000000000000000001")), QVariant(), QDate(1999, 12, 31)},
        // Mantissas at the ends of 32 bits and a time just past midnight.
        {QString("edges"), QString(), qlonglong(0), QVariant::fromValue(Decimal::fromRaw(std::numeric_limits<qint32>::min(), 2)), true,
         QDateTime(QDate(2024, 3, 31), QTime(0, 0, 0, 1))},
        {QString("edges"), QString(), qlonglong(0), QVariant::fromValue(Decimal::fromRaw(qint64(std::numeric_limits<qint32>::max()) + 1, 0)),
         false, QDateTime(QDate(2024, 3, 31), QTime(0, 0))},
    };
    MMemTable plain, packed;
    // The row format has to be chosen before open(); once the table is open, changing it throws,
    // as checked further down.
    packed.setPackedRows(true);
    // Both tables go through the same steps, so the plain one serves as the reference. From input
    // rows 0 to 5, the insert at 1 and the append give eight rows. Removing index 2 takes out
    // input row 1 and removeFirstRows takes out input row 0. What stays is the inserted row, input
    // rows 2 to 5 and the appended one, six in all.
    for (MMemTable* m : {&plain, &packed}) {
        for (const char* f : {"A", "B"}) m->addField({f, FieldType::String});
        m->addField({"N", FieldType::Integer});
        m->addField({"D", FieldType::Decimal});
        m->addField({"F", FieldType::Boolean});
        m->addField({"T", FieldType::DateTime});
        m->open();
        for (const QVariantList& r : input) m->appendRow(r);
        m->setRecNo(3);
        m->edit();
        // Index 3 is the row with the 40000 character text, so this edit replaces a value too
        // large for a packed row with a short one.
        m->setValue("A", "short again");
        m->post();
        m->setRecNo(1);
        m->insert();
        m->setValue("B", chinese);
        m->setValue("D", "0.5");
        m->post();
        // The list has one value for six fields. The packed table must treat the fields left out
        // just as the plain one does.
        m->appendRow({huge});
        m->setRecNo(2);
        m->remove();
        m->removeFirstRows(1);
    }
    EXPECT_THROW(packed.setPackedRows(false), DataSetError) << "only while closed";
    ASSERT_EQ(packed.recordCount(), plain.recordCount());
    for (int r = 0; r < plain.recordCount(); ++r)
        for (int c = 0; c < plain.fieldDefs().size(); ++c) {
            const QVariant a = plain.rowValue(r, c), b = packed.rowValue(r, c);
            // Equality of the values alone would let differences through: a null and an empty
            // QString compare equal, as do two Decimals of different scale and two date-times
            // naming the same moment in different time specs. So type, nullness, time spec and
            // scale are each compared as well.
            EXPECT_EQ(a.userType(), b.userType()) << r << "," << c;
            EXPECT_EQ(a, b) << r << "," << c;
            if (a.userType() == QMetaType::QString) EXPECT_EQ(a.toString().isNull(), b.toString().isNull()) << r << "," << c;
            if (a.userType() == QMetaType::QDateTime) EXPECT_EQ(a.toDateTime().timeSpec(), b.toDateTime().timeSpec()) << r << "," << c;
            if (a.userType() == qMetaTypeId<Decimal>()) EXPECT_EQ(a.value<Decimal>().scale(), b.value<Decimal>().scale()) << r << "," << c;
        }
    EXPECT_TRUE(packed.locate("B", {chinese}));
    // The text stands in B of two rows, the inserted one at 0 and input row 2 at 1. The locate has
    // to stop at the first, which the amount 0.5 confirms.
    EXPECT_EQ(packed.recNo(), 0);
    EXPECT_EQ(packed.asDecimal("D"), Decimal::fromString("0.5"));
}

// The key index of the whole-table mode follows every change of the rows: each key is found on
// the row that holds it, a removed or renamed key is gone.
TEST(MSQLTable, WholeTableKeyIndexFollowsInsertsEditsAndDeletes) {
    TestCompany c;
    for (const char* d : {"D1", "D3", "D5"}) addDept(c, d, d);
    MSQLTable t(c.ctx().orvDataName(), "DEPT", "DEP");
    t.open();
    // Returns the zero-based row of a key, or -1 if it is not found. It moves the cursor when the
    // key is found, so the steps below set their own position before they edit.
    auto rowOf = [&](const char* key) { return t.findKey({key}) ? t.recNo() : -1; };
    ASSERT_EQ(rowOf("D3"), 1);  // builds the index

    // The rows change from D1, D3, D5 to D1, D2, D3, D5, then D6 is appended. D1 is renamed to D0
    // and D5 removed, which leaves D0, D2, D3, D6 at rows 0 to 3, the numbers expected in the
    // table of cases.
    t.setRecNo(1);
    t.insert();  // in the middle: the rows after it move
    t.setValue("DEP", "D2");
    t.post();
    t.append();
    t.setValue("DEP", "D6");
    t.post();
    t.setRecNo(0);
    t.edit();
    t.setValue("DEP", "D0");
    t.post();
    ASSERT_TRUE(t.findKey({"D5"}));
    t.remove();
    // A key typed into a record that is then cancelled must not stay in the index; D7 is looked up
    // below and has to be missing.
    t.append();
    t.setValue("DEP", "D7");
    t.cancel();

    const struct { const char* key; int row; } cases[] = {
        {"D0", 0}, {"D2", 1}, {"D3", 2}, {"D6", 3}, {"D1", -1}, {"D5", -1}, {"D7", -1}};
    for (const auto& k : cases) {
        EXPECT_EQ(rowOf(k.key), k.row) << k.key;
        // The row number alone could agree by chance with a stale index, so the key is also read
        // from the row the cursor was moved to.
        if (k.row >= 0) EXPECT_EQ(t.asString("DEP"), k.key);
    }
    EXPECT_TRUE(t.locate("DEP", {"d3"}, true));  // no index: compared case-insensitively
    EXPECT_EQ(t.recNo(), 2);
}

// A whole table read straight from the engine's result holds each value as the driver's value
// converted to its field would be held (type, null, scale, time zone): the query's own read.
TEST(MSQLTable, WholeTableReadHoldsWhatTheDriversValuesGive) {
    TestCompany c;
    c.exec(Sql("CREATE TABLE T_EDGE (K INTEGER NOT NULL PRIMARY KEY, S VARCHAR(40), N BIGINT, D NUMERIC(28,8), "
               "T TIMESTAMP, M TEXT)"));
    // The first row is null in all but its key and the second holds empty texts and zeros, so a
    // mix-up of the two shows. Other rows have dates before 1970 and amounts of both signs. The
    // 02:30 times of the last three rows fall on nights when clocks change in parts of Europe or
    // North America, where that hour is skipped or comes twice.
    const QVariantList rows[] = {
        {1, QVariant(), QVariant(), QVariant(), QVariant(), QVariant()},
        {2, "", 0, "0", QDateTime(QDate(2024, 2, 29), QTime(0, 0)), ""},
        {3, QString::fromUtf8("供應商甲"), -7, "-1234.5", QDateTime(QDate(2024, 3, 31), QTime(23, 59, 59)), QString::fromUtf8("été")},
        {4, "plain", qlonglong(1) << 40, "1234567.12345678", QDateTime(QDate(1969, 12, 31), QTime(23, 59, 59)), "x"},
        {5, " spaced ", -(qlonglong(1) << 40), "-0.00000001", QDateTime(QDate(1900, 1, 1), QTime(0, 0, 1)), "line\nnext"},
        {6, "a", 1, "99999999999999", QDateTime(QDate(2024, 3, 31), QTime(2, 30)), QString::fromUtf8("臺北")},
        {7, "b", 2, "100", QDateTime(QDate(2024, 3, 10), QTime(2, 30)), QVariant()},
        {8, "c", 3, "0.5", QDateTime(QDate(2025, 10, 26), QTime(2, 30)), "y"},
    };
    for (const QVariantList& r : rows) c.exec(Sql("INSERT INTO T_EDGE (K, S, N, D, T, M) VALUES (?, ?, ?, ?, ?, ?)", r));
    // The filter K > 0 keeps all eight rows, so both passes are compared with the same unfiltered
    // query.
    for (const bool filtered : {false, true}) {
        MSQLTable t(c.ctx().orvDataName(), "T_EDGE", "K");
        if (filtered) t.filter = Sql("K > ?", {0});  // a statement with values: another way through the driver
        t.open();
        MQuery q(c.ctx().orvDataName());
        q.setSql(Sql("SELECT K, S, N, D, T, M FROM T_EDGE ORDER BY K"));
        q.open();
        ASSERT_EQ(t.recordCount(), q.recordCount());
        for (int r = 0; r < q.recordCount(); ++r)
            for (int i = 0; i < q.fieldDefs().size(); ++i) {
                // Columns are matched by name, so the comparison does not depend on the table
                // having its fields in the order of the select list.
                const QVariant want = q.rowValue(r, i), got = t.rowValue(r, t.fieldIndex(q.fieldDefs()[i].name));
                // This is a function so that the text is built only when a check fails; gtest
                // evaluates the streamed message in that case alone.
                const auto where = [&] { return QStringLiteral("row %1 %2 filtered %3").arg(r).arg(q.fieldDefs()[i].name).arg(filtered).toStdString(); };
                EXPECT_EQ(got.userType(), want.userType()) << where();
                EXPECT_EQ(got.isNull(), want.isNull()) << where();
                EXPECT_EQ(got, want) << where();
                if (want.userType() == QMetaType::QString) EXPECT_EQ(got.toString().isNull(), want.toString().isNull()) << where();
                if (want.userType() == QMetaType::QDateTime) EXPECT_EQ(got.toDateTime().timeSpec(), want.toDateTime().timeSpec()) << where();
                if (want.userType() == qMetaTypeId<Decimal>()) EXPECT_EQ(got.value<Decimal>().scale(), want.value<Decimal>().scale()) << where();
            }
        // The key is an integer here, so the lookup among the loaded rows also has to work for
        // keys that are not text.
        ASSERT_TRUE(t.findKey({3}));
        EXPECT_EQ(t.asString("S"), QString::fromUtf8("供應商甲"));
        EXPECT_EQ(t.asDecimal("D"), Decimal::fromString("-1234.5"));
        EXPECT_EQ(t.asDateTime("T"), QDateTime(QDate(2024, 3, 31), QTime(23, 59, 59)));
    }
}

// A forward pass sees every row typed as open() types it, one at a time, and leaves the query closed.
TEST(MQuery, ForEachRowStreamsTypedRows) {
    TestCompany c;
    c.exec(Sql("INSERT INTO DEPT (DEP, NAME) VALUES (?, ?)", {"D1", "A"}));
    c.exec(Sql("INSERT INTO DEPT (DEP, NAME) VALUES (?, ?)", {"D2", "B"}));
    MQuery q(c.ctx().orvDataName());
    q.setSql(Sql("SELECT DEP, NAME, 1.25 AS RATE FROM DEPT ORDER BY DEP"));
    QStringList seen;
    q.forEachRow([&](const DataSet& row) {
        // The callback gets a data set holding just the current row. A handler that needs values
        // later has to copy them out, as the list does here.
        EXPECT_EQ(row.recordCount(), 1);
        seen << row.asString("DEP") + "=" + row.asDecimal("RATE").toString();
    });
    EXPECT_EQ(seen.join(","), "D1=1.25,D2=1.25");
    EXPECT_FALSE(q.isOpen());
    q.open();
    EXPECT_EQ(q.recordCount(), 2);
    // RATE is a literal with no table column behind it, yet it is typed as Decimal, the type
    // asDecimal relied on during the pass.
    EXPECT_EQ(q.fieldDefs()[2].type, FieldType::Decimal);

    q.setSql(Sql("SELECT DEP FROM NO_SUCH_TABLE"));
    // The error of the engine comes out of forEachRow itself, as a DbError.
    EXPECT_THROW(q.forEachRow([](const DataSet&) {}), DbError);
}

// Every column of every row, nulls, dates, amounts, whole numbers and texts of any script among
// them, reaches a forward pass as open() holds it.
TEST(MQuery, ForEachRowReadsWhatOpenReads) {
    TestCompany c;
    const QDateTime day(QDate(2026, 3, 4), QTime(0, 0)), late(QDate(2026, 3, 5), QTime(13, 45, 7));
    // The rows are listed in the order of RP_ML_NO and ITM, which is also the order of the select,
    // so opened[0] below is the first row of this list.
    const QVariantList rows[] = {{"M1", 1, "P1", day, "12.50", "供應商甲"},
                                 {"M1", 2, QVariant(), QVariant(), QVariant(), QVariant()},
                                 {"M2", 1, "P3", late, "-0.01", ""},
                                 {"M3", 7, "P4", day, "123456789.12345678", "Vendor"}};
    for (const QVariantList& r : rows)
        c.exec(Sql("INSERT INTO TF_CLSML (RP_ML_ID, RP_ML_NO, ITM, ARP_NO, BIL_DD, AMTN_CLS, CUS_NO) "
                   "VALUES ('2', ?, ?, ?, ?, ?, ?)",
                   r));
    MQuery q(c.ctx().orvDataName());
    // TWICE is computed, so no table column gives its type, and both ways of reading have to
    // arrive at the same one.
    q.setSql(Sql("SELECT RP_ML_NO, ITM, ARP_NO, BIL_DD, AMTN_CLS, CUS_NO, ITM * 2 AS TWICE FROM TF_CLSML "
                 "WHERE RP_ML_ID = ? ORDER BY RP_ML_NO, ITM",
                 {"2"}));
    q.open();
    QList<QVariantList> opened;
    for (q.first(); !q.eof(); q.next()) {
        QVariantList r;
        for (int i = 0; i < q.fieldDefs().size(); ++i) r << q.value(i);
        opened << r;
    }
    ASSERT_EQ(opened.size(), 4);
    EXPECT_EQ(opened[0][3].toDateTime(), day);
    EXPECT_EQ(opened[0][5].toString(), QString::fromUtf8("供應商甲"));
    QList<QVariantList> streamed;
    // The pass starts while q is still open from the reading above, so it must also work from that
    // state and not only on a closed query.
    q.forEachRow([&](const DataSet& row) {
        QVariantList r;
        for (int i = 0; i < row.fieldDefs().size(); ++i) r << row.value(i);
        streamed << r;
    });
    ASSERT_EQ(streamed.size(), opened.size());
    for (int r = 0; r < opened.size(); ++r)
        for (int i = 0; i < opened[r].size(); ++i) {
            // Null and type are compared apart from the value, since equality alone can pass for
            // values that are held differently.
            EXPECT_EQ(streamed[r][i].isNull(), opened[r][i].isNull()) << r << ":" << i;
            EXPECT_EQ(streamed[r][i].typeId(), opened[r][i].typeId()) << r << ":" << i;
            EXPECT_EQ(streamed[r][i], opened[r][i]) << r << ":" << i;
        }
}

// The stored and typed date forms read by hand give what QDateTime::fromString gives.
TEST(DataSet, DateTextsReadAsFromStringReadsThem) {
    // The format is meant for the reference only. parseDateTimeText gets just the text and has to
    // tell the forms apart by itself.
    const struct { const char* text; const char* format; } cases[] = {
        {"2024-02-29", "yyyy-MM-dd"},
        {"2024-02-29 13:45:07", "yyyy-MM-dd HH:mm:ss"},
        {"2024-02-29T13:45:07", "yyyy-MM-ddTHH:mm:ss"},
        {"2024-02-29 13:45:07.250", "yyyy-MM-dd HH:mm:ss.zzz"},
        {"2024-02-29T23:59:59.999", "yyyy-MM-ddTHH:mm:ss.zzz"},
        {"2024/02/29", "yyyy/MM/dd"},
        {"2024/02/29 00:00:01", "yyyy/MM/dd HH:mm:ss"},
        {" 2023-12-31 ", "yyyy-MM-dd"},
    };
    for (const auto& k : cases) {
        // The reference is trimmed because fromString takes blanks as part of the text. The parser
        // below gets the text untrimmed, so the entry with blanks around it checks that it copes
        // with them.
        const QDateTime want = QDateTime::fromString(QString(k.text).trimmed(), k.format);
        // A format that does not fit its text would give an invalid reference, and comparing with
        // that would prove nothing about the parser.
        ASSERT_TRUE(want.isValid()) << k.text;
        const QDateTime got = parseDateTimeText(QString(k.text));
        EXPECT_EQ(got, want) << k.text;
        EXPECT_EQ(got.timeSpec(), Qt::LocalTime) << k.text;
        EXPECT_EQ(got.date(), want.date()) << k.text;
        EXPECT_EQ(got.time(), want.time()) << k.text;
    }
    // In turn: 29 February in a common year, month 13, minute 61, a date without separators and an
    // empty text. Each must give an invalid date-time and not one moved to the next valid day.
    for (const char* bad : {"2023-02-29", "2023-13-01", "2023-01-01 10:61:00", "20230101", ""})
        EXPECT_FALSE(parseDateTimeText(QString(bad)).isValid()) << bad;
}
