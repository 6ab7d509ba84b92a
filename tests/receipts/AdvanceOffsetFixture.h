#pragma once
// A company with a customer K1 (also a supplier), its subordinate K2 and an unrelated K3, a bill
// head as the receipt window keeps it (a TF_QEN row in insert state), advance bills and open
// items, and readers of the results.

#include <QDate>
#include <ostream>

#include "Database.h"
#include "Decimal.h"
#include "Prompt.h"
#include "SqlDataSets.h"
#include "TestCompany.h"

namespace qen {
inline void PrintTo(const Decimal& d, std::ostream* os) { *os << d.toString().toStdString(); }
}  // namespace qen

namespace qen::test {

inline Decimal D(const char* text) { return *Decimal::parse(QString::fromLatin1(text)); }

class AdvanceOffsetTest : public CompanyTest {
protected:
    void SetUp() override {
        CompanyTest::SetUp();
        company().exec(Sql("INSERT INTO CUST (CUS_NO, OBJ_ID, NAME) VALUES ('K1', '1', 'Customer one'), "
                           "('K2', '1', 'Branch of one'), ('K3', '1', 'Customer three')"));
        company().exec(Sql("INSERT INTO CUST_CHK (CUST_UP, CUST_DW) VALUES ('K1', 'K2')"));
        auto field = [&](const char* name, FieldType type) {
            FieldDef f;
            f.name = QString::fromLatin1(name);
            f.type = type;
            f.size = type == FieldType::String ? 20 : 0;
            head.addField(f);
        };
        for (const char* name : {"RP_ID", "RP_NO", "CUS_NO", "CUR_ID", "RT_ID"}) field(name, FieldType::String);
        field("ITM", FieldType::Integer);
        field("RP_DD", FieldType::DateTime);
        for (const char* name : {"EXC_RTO", "AMTN_IRP", "AMT_IRP", "AMTN_ARP", "AMT_ARP"}) field(name, FieldType::Decimal);
        head.open();
    }

    // A new bill of `side` for K1 (in insert state, as before its first save).
    void newHead(const char* side, const char* rpNo, const char* curId = "", const char* rate = "1") {
        head.append();
        head.setValue("RP_ID", side);
        head.setValue("RP_NO", rpNo);
        head.setValue("ITM", 1);
        head.setValue("CUS_NO", "K1");
        head.setValue("CUR_ID", curId);
        head.setValue("EXC_RTO", D(rate).toVariant());
        head.setValue("RP_DD", QDateTime(QDate(2026, 4, 2), QTime(0, 0)));
    }
    // The head after its save, loaded again for editing.
    void saved() {
        head.post();
        head.edit();
    }

    // An approved advance bill (TF_QEN with IRP_ID "T") with cash and an other-account line.
    void addAdvance(const char* side, const char* rpNo, const char* cusNo, const char* cash, const char* subLine = "0",
                    const char* curId = "", const char* cashCur = "0", const char* rate = "1") {
        company().exec(Sql("INSERT INTO TF_QEN (RP_ID, RP_NO, ITM, RP_DD, CUS_NO, CUR_ID, EXC_RTO, AMTN_BC, AMT_BC, IRP_ID, "
                           "CLS_ID, CHK_MAN, REM) VALUES (?, ?, 1, ?, ?, ?, ?, ?, ?, 'T', 'F', 'ADMIN', 'advance')",
                           {side, rpNo, QDateTime(QDate(2026, 3, 1), QTime(0, 0)), cusNo, curId, D(rate).toVariant(),
                            D(cash).toVariant(), D(cashCur).toVariant()}));
        if (D(subLine).isZero()) return;
        company().exec(Sql("INSERT INTO TF_QEN3 (RP_ID, RP_NO, ITM, ITM2, ACC_NO, AMTN) VALUES (?, ?, 1, 1, '2203', ?)",
                           {side, rpNo, D(subLine).toVariant()}));
    }
    // An open item (MF_ARP).
    void addItem(const char* arpId, const char* arpNo, const char* cusNo, const char* amtn, const char* rcv = "0",
                 const char* opnId = "2", const char* multi = "") {
        company().exec(Sql("INSERT INTO MF_ARP (ARP_ID, OPN_ID, ARP_NO, CUS_NO, BIL_ID, BIL_NO, BIL_ITM, BIL_DD, SAL_NO, DEP, "
                           "AMTN, AMTN_RCV, CLOSE_ID, ISMULTCUS) VALUES (?, ?, ?, ?, 'PC', ?, 1, ?, 'SM1', 'D7', ?, ?, ?, ?)",
                           {arpId, opnId, arpNo, cusNo, QString::fromLatin1(arpNo) + "B",
                            QDateTime(QDate(2026, 3, 5), QTime(0, 0)), D(amtn).toVariant(), D(rcv).toVariant(),
                            D(amtn) == D(rcv) ? "T" : "F", multi}));
    }

    Decimal amount(const Sql& sql) { return Decimal::fromVariant(company().scalar(sql)); }
    QString text(const Sql& sql) { return company().scalar(sql).toString(); }
    int count(const QString& table, const Sql& where = {}) { return company().count(table, where); }
    // Runs the bill's writes in one transaction, as its save does.
    template <typename F>
    void inSave(F&& writes) {
        Transaction t(company().orv());
        writes();
        t.commit();
    }
    // Ticks every candidate of a freshly filled list.
    static void tickAll(MMemTable& list) {
        for (list.first(); !list.eof(); list.next()) list.setValue("YN", "Y");
        if (list.isEditing()) list.post();
    }
    static QStringList column(DataSet& ds, const char* field) {
        QStringList out;
        for (int r = 0; r < ds.recordCount(); ++r) out << ds.rowValue(r, ds.fieldIndex(field)).toString();
        return out;
    }
    static QList<Decimal> amounts(DataSet& ds, const QString& field) {
        QList<Decimal> out;
        for (int r = 0; r < ds.recordCount(); ++r) out << Decimal::fromVariant(ds.rowValue(r, ds.fieldIndex(field)));
        return out;
    }
    // Types an amount into a grid row as the user does.
    static void type(DataSet& grid, int row, const QString& field, const char* value) {
        grid.setRecNo(row);
        grid.setValue(field, D(value).toVariant());
        grid.post();
    }

    MMemTable head;
    ScriptedPrompter prompt;
};

}  // namespace qen::test
