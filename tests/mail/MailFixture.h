/*
 * Prepares a company with two customers and a pair of hand-filled tables, so that tests work from
 * known figures instead of the result of a report. SetUp writes the customers, moves the shared
 * INI file into a temporary directory and then fills the tables; TearDown puts the former INI name
 * back. The head and body tables are joined only by CUS_NO, so a code used in one has to be used
 * in the other. A derived fixture that overrides SetUp has to call this one first.
 */
#pragma once
// Two customers of a printed document: K1 without an address, K2 with one written as a name and
// an address in brackets. A head table and a body table carrying every field the six mail
// layouts read, two rows for each customer, and a loopback SMTP sink.
#include <QTemporaryDir>

#include "DataSet.h"
#include "Database.h"
#include "MIniFile.h"
#include "SmtpSink.h"
#include "TestCompany.h"

namespace qen::test {

class MailTest : public CompanyTest {
protected:
    // The base SetUp runs first because the context and the company database are used straight
    // after it.
    void SetUp() override {
        CompanyTest::SetUp();
        ctx().record.LanguageNo = 2;
        ctx().record.CompName = QStringLiteral("北辰贸易 North Star Trading");
        ctx().record.CompTitle = QStringLiteral("Please pay by the due date.");
        company().exec(Sql("INSERT INTO CUST (CUS_NO, NAME, SNM, FAX, E_MAIL) VALUES "
                           "('K1', '华东五金', 'East', '021-555', NULL), "
                           "('K2', 'Harbour Supplies', 'Harbour', NULL, 'Accounts <ap@harbour.example>')"));
        // The old name is kept before it is replaced, since TearDown has nothing else to restore
        // it from.
        savedIni = IniFile().fileName();
        IniFile().setFileName(iniDir.filePath(QStringLiteral("Qen.ini")));
        makeTables();
    }
    void TearDown() override {
        // Runs while iniDir still exists: the members are destroyed only after TearDown, so the
        // INI object does not go on naming a file in a deleted directory.
        IniFile().setFileName(savedIni);
        CompanyTest::TearDown();
    }

    // Declares the fields of each table, opens it, then adds its rows by append, set and post.
    // Head rows are filled by field position and body rows by field name, so the order of the
    // declarations matters for the head only.
    void makeTables() {
        const FieldType S = FieldType::String, N = FieldType::Decimal, D = FieldType::DateTime;
        for (const char* f : {"CUS_NO", "CUS_NAME", "SAL_NAME", "CUS_TEL", "CUS_ADR", "CUS_REM", "CMP_NAME", "CMP_ADR", "TABLEHEAD", "RP_NO"})
            head.addField({QString::fromLatin1(f), S, 60});
        for (const char* f : {"AMTN_BC", "AMTN_BB", "AMTN_CHK", "AMTN_OTHER", "AMTN_ARP", "AMTN_IRP"})
            head.addField({QString::fromLatin1(f), N});
        head.open();
        // Writes one head row. The ten values of v go to fields 0 to 9 in the order declared
        // above, and the totals follow from field 10, so "100" for K1 lands in AMTN_BC and "50" in
        // AMTN_CHK. A text field added or moved above needs the same change in v and in the offset
        // 10.
        auto headRow = [&](const char* cus, const char* name, const char* slip, QList<const char*> totals) {
            head.append();
            const QVariantList v{cus, QString::fromUtf8(name), "Lin", "02-2700", "上海市 1 号", "monthly", "北辰贸易",
                                 "Taipei", "2026/03/01 ~ 2026/03/31", slip};
            for (int i = 0; i < v.size(); ++i) head.setValue(i, v[i]);
            for (int i = 0; i < totals.size(); ++i) head.setValue(10 + i, QString::fromLatin1(totals[i]));
            head.post();
        };
        headRow("K1", "华东五金", "R01", {"100", "0", "50", "0", "0", "0"});
        // Six different totals, so that two fields mixed up would show. K2 has a second head row
        // under another slip number; the two AMTN_BC values add up to 11.
        headRow("K2", "Harbour Supplies", "R02", {"10", "20", "30", "4", "5", "6"});
        headRow("K2", "Harbour Supplies", "R03", {"1", "0", "0", "0", "0", "0"});

        for (const char* f : {"CUS_NO", "BIL_NO", "TYPE", "PRD_NAME", "UNIT_NAME", "INV_NO", "SAL_REM", "REM", "CHK_NO",
                              "CHK_TYPE", "CHK_KND_NAME", "BANK_NO", "CHK_STS_NAME", "BACC_BNK"})
            body.addField({QString::fromLatin1(f), S, 40});
        body.addField({QStringLiteral("LINE"), FieldType::Integer});
        for (const char* f : {"BIL_DD", "PAY_DD", "END_DD"}) body.addField({QString::fromLatin1(f), D});
        for (const char* f : {"QTY", "UP", "AMTN", "AMTN_NO", "AMTN_BALANCE", "AMTN_C", "AMTN_INT", "AMTN_RCV",
                              "AMTN_RCV_INT", "AMTN_QC", "AMTN_RCV_QC", "AMTN_BQ", "AMTN_RCV_BQ", "AMTN_REV"})
            body.addField({QString::fromLatin1(f), N});
        body.open();
        auto bodyRow = [&](const char* cus, const char* bil, int line, const char* product, const char* amtn, const char* rcv) {
            body.append();
            body.setValue(QStringLiteral("CUS_NO"), cus);
            body.setValue(QStringLiteral("BIL_NO"), bil);
            body.setValue(QStringLiteral("TYPE"), QStringLiteral("Sale"));
            body.setValue(QStringLiteral("PRD_NAME"), QString::fromUtf8(product));
            body.setValue(QStringLiteral("UNIT_NAME"), QStringLiteral("pcs"));
            body.setValue(QStringLiteral("INV_NO"), QStringLiteral("AB%1").arg(line, 8, 10, QChar(u'0')));
            body.setValue(QStringLiteral("SAL_REM"), QStringLiteral("net 30"));
            body.setValue(QStringLiteral("LINE"), line);
            body.setValue(QStringLiteral("BIL_DD"), QDateTime(QDate(2026, 3, 2 + line), QTime(0, 0)));
            body.setValue(QStringLiteral("PAY_DD"), QDateTime(QDate(2026, 4, 2 + line), QTime(0, 0)));
            body.setValue(QStringLiteral("QTY"), QStringLiteral("3"));
            body.setValue(QStringLiteral("UP"), QStringLiteral("12.5"));
            for (const char* f : {"AMTN", "AMTN_QC", "AMTN_BQ", "AMTN_BALANCE"}) body.setValue(QString::fromLatin1(f), amtn);
            for (const char* f : {"AMTN_RCV", "AMTN_C", "AMTN_RCV_BQ"}) body.setValue(QString::fromLatin1(f), rcv);
            body.setValue(QStringLiteral("AMTN_INT"), QStringLiteral("1"));
            body.setValue(QStringLiteral("CHK_NO"), QStringLiteral("N%1").arg(line));
            body.setValue(QStringLiteral("CHK_TYPE"), QStringLiteral("Note"));
            body.setValue(QStringLiteral("AMTN_REV"), amtn);
            body.setValue(QStringLiteral("CHK_KND_NAME"), QStringLiteral("支票"));
            body.setValue(QStringLiteral("BANK_NO"), QStringLiteral("BK01"));
            body.setValue(QStringLiteral("END_DD"), QDateTime(QDate(2026, 6, 30), QTime(0, 0)));
            body.setValue(QStringLiteral("CHK_STS_NAME"), QStringLiteral("Open"));
            body.setValue(QStringLiteral("BACC_BNK"), QStringLiteral("BK02"));
            body.post();
        };
        bodyRow("K1", "S001", 1, "螺丝 M6", "37.5", "0");
        // A negative amount, so K1's two rows come to 25.25.
        bodyRow("K1", "S002", 2, "Bolt", "-12.25", "0");
        bodyRow("K2", "S003", 1, "电线 2.5mm 红色", "1000", "400");
        // Received in full, whereas S003 above still has 600 of its 1000 open.
        bodyRow("K2", "S004", 2, "Tape", "250.5", "250.5");
    }

    MMemTable head, body;
    // Deleted with its contents when the fixture is destroyed, so no INI settings pass from one
    // test to the next.
    QTemporaryDir iniDir;
    QString savedIni;
};

}  // namespace qen::test
