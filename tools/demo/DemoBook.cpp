/*
 * Holds the state that the demo's makers share: one open company context, the user acting in it,
 * the master data in memory, the prompts' answers and messages, and a tally of what was booked.
 * The constructor opens the context, makes it current and reads the master data once, so party and
 * rateOn answer from memory. A maker calls actAs, then begin before a document, require after a
 * step that can be refused, and made once it is saved. OpenItemsOf queries the database at each
 * call, because settlements change what is open.
 */
#include "DemoBook.h"

#include <QSqlQuery>

#include "CompanyLogin.h"
#include "common/CompanyData.h"
#include "posting/AssetReaders.h"
#include "posting/BankReaders.h"
#include "posting/IncomeExpenseReaders.h"
#include "posting/ManufacturingReaders.h"
#include "posting/NoteReaders.h"
#include "posting/OrderLoanReaders.h"
#include "posting/ReceiptReaders.h"
#include "posting/StockReaders.h"
#include "posting/TradeReaders.h"
#include "posting/TransferBillReaders.h"

namespace qen::demo {

DemoBook::DemoBook(const ConnectionSetting& setting, const DemoYear& y, Random& r)
    : ctx(QStringLiteral("_demo")), year(y), rnd(r) {
    // The voucher engine's readers, as the module registers them when it is loaded.
    RegisterReceiptReaders();
    RegisterBankReaders();
    RegisterNoteReaders();
    RegisterIncomeExpenseReaders();
    RegisterTradeReaders();
    RegisterOrderLoanReaders();
    RegisterTransferBillReaders();
    RegisterStockReaders();
    RegisterAssetReaders();
    RegisterManufacturingReaders();
    // Must be taken before setCurrent below replaces it; the destructor puts it back.
    previous_ = CompanyContext::current();
    ctx.open(setting);
    CompanyContext::setCurrent(&ctx);
    actAs(QStringLiteral("ADMIN"));
    readMasterData();
}

// The earlier context becomes current again and its company data is applied anew, since actAs had
// applied the demo's. With no earlier context the pointer goes back to null and nothing is
// applied.
DemoBook::~DemoBook() {
    ctx.close();
    CompanyContext::setCurrent(previous_);
    if (previous_) ApplyCompanyData(&previous_->record);
}

// Repeating the current user costs nothing. The test on CompNo forces a load while the record has
// no company yet, even if the user name already matches.
void DemoBook::actAs(const QString& usr) {
    if (ctx.record.UserName == usr && !ctx.record.CompNo.isEmpty()) return;
    LoadCompanyRecord(ctx, kCompNo, usr);
    ApplyCompanyData(&ctx.record);
}

// Clearing the messages here keeps require from quoting those of an earlier document.
void DemoBook::begin(const QList<int>& answers) {
    prompts.shown.clear();
    prompts.answers = answers;
}

// A refusal throws inside require, so only documents that went through are counted.
void DemoBook::made(bool ok, const QString& kind, const QString& what) {
    require(ok, what);
    ++counts_[kind];
}

void DemoBook::require(bool ok, const QString& what) {
    if (ok) return;
    throw DbError(
        QStringLiteral("The demo's %1 was refused (user %2): %3")
            .arg(what, user(), prompts.shown.isEmpty() ? QStringLiteral("no message") : prompts.shown.join(u" / ")));
}

// Customers are searched first, so a number in both lists yields the customer entry. The reference
// points into the list and holds only while that list is not changed.
const DemoParty& DemoBook::party(const QString& no) const {
    for (const QList<DemoParty>* list : {&customers, &suppliers})
        for (const DemoParty& p : *list)
            if (p.no == no) return p;
    throw DbError(QStringLiteral("The demo has no party %1.").arg(no));
}

QString DemoBook::depositAccount(const QString& cur) const {
    if (cur == u"USD") return QStringLiteral("BK03");
    if (cur == u"JPY") return QStringLiteral("BK04");
    if (cur == u"EUR") return QStringLiteral("BK05");
    if (cur == u"HKD") return QStringLiteral("BK06");
    return QStringLiteral("BK01");
}

// The rates come in date order, so the last one starting on or before the date wins. With 7.1 from
// 1 January and 7.2 from 1 February, 20 January gives 7.1. A date before the first rate also gives
// 7.1, because the starting 1 lets the first entry in whatever its date. A currency without rates
// gives 1.
Decimal DemoBook::rateOn(const QString& cur, const QDate& date) const {
    if (cur.isEmpty()) return Decimal(1);
    Decimal r(1);
    for (const auto& [from, value] : rates_.value(cur))
        if (from <= date || r == Decimal(1)) r = value;
    return r;
}

QString DemoBook::noteNumber(const QString& chkId) {
    // Cheques of the customers' banks, and the company's own cheque book.
    return chkId == u"1" ? QStringLiteral("KA%1").arg(3100000 + serial(QStringLiteral("KA")))
                         : QStringLiteral("CH%1").arg(5200000 + serial(QStringLiteral("CH")));
}

// The cut-off is compared with the bill date BIL_DD, not with PAY_DD, so items whose payment date
// lies later are returned too. Oldest bills come first.
QList<DemoOpenItem> OpenItemsOf(DemoBook& b, const QString& arpId, const QString& cusNo, const QDate& dueBy) {
    QList<DemoOpenItem> out;
    QSqlQuery q = Database::exec(
        b.ctx.orvData(),
        Sql("SELECT ARP_NO, OPN_ID, BIL_DD, PAY_DD, AMTN, AMTN_RCV, AMT, AMT_RCV, ISMULTCUS FROM MF_ARP WHERE ARP_ID = ? "
            "AND CUS_NO = ? AND COALESCE(CLOSE_ID, 'F') <> 'T' AND BIL_DD <= ? ORDER BY BIL_DD, ARP_NO",
            {arpId, cusNo, at(dueBy)}));
    while (q.next()) {
        DemoOpenItem i;
        i.arpNo = q.value(0).toString().trimmed();
        i.opnId = q.value(1).toString().trimmed();
        i.bilDd = dateOf(q.value(2));
        i.payDd = dateOf(q.value(3));
        i.open = Decimal::fromVariant(q.value(4)) - Decimal::fromVariant(q.value(5));
        i.openForeign = Decimal::fromVariant(q.value(6)) - Decimal::fromVariant(q.value(7));
        i.batchTouched = q.value(8).toString().trimmed() == u"T";
        // An item drops out only when both remainders are zero; one settled in local currency but
        // open in its own stays, and so does a negative remainder.
        if (!i.open.isZero() || !i.openForeign.isZero()) out << i;
    }
    return out;
}

// Appends to the lists without clearing them, so a second call would double every entry.
void DemoBook::readMasterData() {
    QHash<QString, QString> depOf;
    for (QSqlQuery q = Database::exec(ctx.orvData(), Sql("SELECT SAL_NO, DEP FROM SALM")); q.next();)
        depOf.insert(q.value(0).toString().trimmed(), q.value(1).toString().trimmed());
    QSqlQuery q =
        Database::exec(ctx.orvData(), Sql("SELECT CUS_NO, OBJ_ID, CUR, SAL, BANK_NO, CLS_MTH, CLS_DD, MM_END, "
                                          "CHK_DD, END_DD FROM CUST ORDER BY CUS_NO"));
    while (q.next()) {
        DemoParty p;
        p.no = q.value(0).toString().trimmed();
        p.objId = q.value(1).toString().trimmed();
        p.cur = q.value(2).toString().trimmed();
        p.sal = q.value(3).toString().trimmed();
        // The party's department is that of its salesperson, which is why SALM is read first; an
        // unknown salesperson leaves it empty.
        p.dep = depOf.value(p.sal);
        p.bank = q.value(4).toString().trimmed();
        p.terms = q.value(5).toString().trimmed();
        p.closeDay = q.value(6).toInt();
        p.termDays = q.value(7).toInt();
        p.chequeDays = q.value(8).toInt();
        p.ended = dateOf(q.value(9));
        // Two separate tests, so a party that is both goes into both lists.
        if (p.customer()) customers << p;
        if (p.supplier()) suppliers << p;
    }
    // The order by IJ_DD within a currency is what rateOn relies on.
    for (QSqlQuery r =
             Database::exec(ctx.orvData(), Sql("SELECT CUR_ID, IJ_DD, EXC_RTO FROM CUR_ID ORDER BY CUR_ID, IJ_DD"));
         r.next();)
        rates_[r.value(0).toString().trimmed()].push_back({dateOf(r.value(1)), Decimal::fromVariant(r.value(2))});
    // The columns fill the product's fields by position, so the SELECT and the struct must change
    // together.
    for (QSqlQuery r = Database::exec(ctx.orvData(), Sql("SELECT PRD_NO, NAME, UT, IDX1, SUP1, UPR, CST_STD FROM PRDT "
                                                         "ORDER BY PRD_NO"));
         r.next();)
        products.push_back({r.value(0).toString().trimmed(), r.value(1).toString().trimmed(),
                            r.value(2).toString().trimmed(), r.value(3).toString().trimmed(),
                            r.value(4).toString().trimmed(), Decimal::fromVariant(r.value(5)),
                            Decimal::fromVariant(r.value(6))});
}

}  // namespace qen::demo
