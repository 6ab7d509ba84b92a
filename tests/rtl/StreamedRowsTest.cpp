#include <gtest/gtest.h>

#include <QSqlQuery>

#include "Database.h"
#include "StreamedRows.h"
#include "TestCompany.h"

using namespace qen;
using namespace qen::test;

// Every row read straight from the engine gives what the driver gives of it: texts of any script
// and blank-padded ones, nulls, whole numbers, amounts and dates as text, on the first row (which
// the driver read) and on those after it; a text's bytes as the engine holds them.
TEST(StreamedRows, GivesWhatTheDriverGives) {
    TestCompany c;
    const QVariantList rows[] = {{"M1", 1, "P1", "12.50", QString::fromUtf8("供應商甲")},
                                 {"M1", 2, QVariant(), QVariant(), QVariant()},
                                 {"M2", 1, "P3  ", "-0.01", ""},
                                 {"M3", 7, "P4", "123456789.12345678", "Vendor"}};
    for (const QVariantList& r : rows)
        c.exec(Sql("INSERT INTO TF_CLSML (RP_ML_ID, RP_ML_NO, ITM, ARP_NO, AMTN_CLS, CUS_NO, BIL_DD) "
                   "VALUES ('2', ?, ?, ?, ?, ?, ?)",
                   r + QVariantList{QDateTime(QDate(2026, 3, 4), QTime(13, 45, 7))}));
    const Sql sql(QStringLiteral("SELECT RP_ML_NO, ITM, ARP_NO, AMTN_CLS, CUS_NO, ITM * 2 AS TWICE, %1 FROM TF_CLSML "
                                 "WHERE RP_ML_ID = ? ORDER BY RP_ML_NO, ITM")
                      .arg(c.ctx().dialect().castText(QStringLiteral("BIL_DD"))),
                  {"2"});
    QList<QVariantList> driver;
    {
        QSqlQuery q = Database::exec(c.orv(), sql);
        while (q.next()) {
            QVariantList r;
            for (int i = 0; i < 7; ++i) r << q.value(i);
            driver << r;
        }
    }
    ASSERT_EQ(driver.size(), 4);
    QSqlQuery query = Database::stream(c.orv(), sql);
    StreamedRows q(query, sql.text);
    int at = 0;
    while (q.next()) {
        ASSERT_LT(at, driver.size());
        const QVariantList& want = driver[at];
        for (int i = 0; i < 7; ++i) {
            EXPECT_EQ(q.isNull(i), want[i].isNull()) << at << ":" << i;
            EXPECT_EQ(q.text(i), want[i].isNull() ? QString() : want[i].toString()) << at << ":" << i;
            EXPECT_EQ(q.value(i).toString(), want[i].toString()) << at << ":" << i;
        }
        // A text's own bytes, wherever the engine's value is at hand (on every row after the first).
        for (int i : {0, 2, 4}) {
            QByteArrayView bytes;
            const bool held = q.utf8(i, &bytes);
            if (want[i].isNull()) EXPECT_FALSE(held) << at << ":" << i;
            else if (at > 0) EXPECT_TRUE(held) << at << ":" << i;
            if (held) EXPECT_EQ(QString::fromUtf8(bytes), want[i].toString()) << at << ":" << i;
        }
        // The engine's own text: of any value on PostgreSQL, of a text on SQLite, never of a null.
        for (int i : {0, 1, 3, 4}) {
            QByteArrayView bytes;
            const bool held = q.engineText(i, &bytes);
            if (want[i].isNull()) EXPECT_FALSE(held) << at << ":" << i;
            else if (at > 0 && i != 1 && i != 3) EXPECT_TRUE(held) << at << ":" << i;
            if (!held) continue;
            if (i == 1 || i == 3) EXPECT_EQ(Decimal::fromVariant(QString::fromUtf8(bytes)), Decimal::fromVariant(want[i])) << at << ":" << i;
            else EXPECT_EQ(QString::fromUtf8(bytes), want[i].toString()) << at << ":" << i;
        }
        EXPECT_EQ(q.integer(1), want[1].toInt()) << at;
        EXPECT_EQ(q.integer(5), want[5].toInt()) << at;
        EXPECT_EQ(q.decimal(3), Decimal::fromVariant(want[3])) << at;
        ++at;
    }
    EXPECT_EQ(at, driver.size());
    EXPECT_FALSE(q.next());
}
