#pragma once
// The state of one voucher generation (TVohVar), the voucher line table and the engine's tables
// (TVohTable). Readers fill the state and may append lines; the template adds one line per
// template line; the line rules put amounts on them; the writer copies them to VDTL.

#include <QDate>
#include <QHash>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

#include "CompanyContext.h"
#include "Decimal.h"
#include "SqlDataSets.h"

namespace qen {

// Amounts of the state (local currency when the name has "Amtn", else the bill's currency).
#define QEN_VOH_AMOUNTS(X)                                                                                          \
    X(IjGainCost) X(IjLossCost) X(AmtnDiffC) X(AmtnDiffD) X(AmtnTotal) X(AmtnBb) X(AmtnBc) X(AmtnChk) X(AmtTotal)  \
    X(AmtBb) X(AmtBc) X(AmtChk) X(AmtnDiscnt) X(AmtnOther) X(AmtnOtherAcc) X(AmtnIrp) X(AmtIrp) X(TaxIrp) X(Tax)     \
    X(Tax2) X(Tax3) X(AmtnArp) X(AmtArp) X(AmtnNet) X(AmtNet) X(AmtnPledge) X(AmtnLines) X(AmtnLinkedGross1)        \
    X(AmtnLinkedGross2) X(AmtnLinkedNet1) X(AmtnLinkedNet2) X(CasRto) X(AmtnCas) X(AmtnDifCas) X(AmtnStdCost)       \
    X(AmtnNonStd) X(ExcRto) X(CstMaterial) X(CstMake) X(CstMan) X(CstPrd) X(CstOut) X(AmtnAdvance) X(PrdQty)       \
    X(AmtnFx) X(AmtnFxExchange) X(AmtnReceived) X(AmtnPaid) X(AmtnDepreciation) X(AmtnShare) X(AmtnFxLoss)         \
    X(AmtnFxGain)

// Texts of the state.
#define QEN_VOH_TEXTS(X)                                                                                            \
    X(IjReason) X(HeadKeys) X(BodyKeys) X(ThirdKeys) X(OldMaker) X(OldChecker) X(OldPoster) X(DebitObjectAccount)  \
    X(CreditObjectAccount) X(VoucherKind) X(VohId) X(MakNo) X(VohNo) X(BilId) X(BilNo) X(ChkSide) X(LinkedNo1)     \
    X(LinkedNo2) X(LinkedId1) X(LinkedId2) X(NoteCashId) X(NoteBaccNo) X(Dep) X(InvNo) X(CusNo) X(RpNo) X(StaffNo) \
    X(ChkKind) X(BankIdCode) X(BaccNo) X(NoteBankObject) X(CaccNo) X(ChkNo) X(BankName) X(CusSnm) X(ItemName)       \
    X(HeadRem) X(LineRem) X(FxName) X(FxNameExchange) X(AccNoProduct) X(AccNoPrd7) X(AccNoMake) X(AccNoMan)        \
    X(AccNoPrd) X(AccNoOut) X(MlKind) X(IjGainRemark) X(IjLossRemark) X(PrdNo) X(AccNoFx) X(AccNoFxExchange)        \
    X(AccNoShare) X(AccNoFy) X(IsMultCus) X(BaccAccNo) X(RtId) X(Mode)

// Dates of the state (null: none).
#define QEN_VOH_DATES(X) X(BilDate) X(ChkEndDate) X(EstDate) X(DisBeginDate) X(DisEndDate) X(DocDate) X(PayDate)

// Counters and marks.
#define QEN_VOH_INTEGERS(X) \
    X(DepositOnlyMark) X(WithdrawalOnlyMark) X(ReaderLineCount) X(Itm) X(ChkCount) X(ItemCount) X(LineCount)

// Reader switches read by the line rules.
#define QEN_VOH_FLAGS(X)                                                                                           \
    X(LinkedByParty1) X(TaxUninvoiced) X(LinkedByParty2) X(PartyAccountHasObject) X(TaxAccountHasInvoice)          \
    X(ForeignClearing) X(UseTemplateLine)

struct TVohVar {
#define QEN_DECL_AMOUNT(n) Decimal n;
#define QEN_DECL_TEXT(n) QString n;
#define QEN_DECL_DATE(n) QDate n;
#define QEN_DECL_INT(n) int n = 0;
#define QEN_DECL_FLAG(n) bool n = false;
    QEN_VOH_AMOUNTS(QEN_DECL_AMOUNT)
    QEN_VOH_TEXTS(QEN_DECL_TEXT)
    QEN_VOH_DATES(QEN_DECL_DATE)
    QEN_VOH_INTEGERS(QEN_DECL_INT)
    QEN_VOH_FLAGS(QEN_DECL_FLAG)
#undef QEN_DECL_AMOUNT
#undef QEN_DECL_TEXT
#undef QEN_DECL_DATE
#undef QEN_DECL_INT
#undef QEN_DECL_FLAG
    // One entry per bank or cash account with a ledger account: "BACC_NO;ACC_NO" -> BACC_TYPE.
    QHash<QString, QString> BankAccountList;

    // Everything cleared, ExcRto 1.
    void reset();

    // Fields by name, for the line-rule interpreter: nothing for an unknown name.
    const Decimal* amount(const QString& name) const;
    const QString* text(const QString& name) const;
    const bool* flag(const QString& name) const;
    QString* text(const QString& name);
};

// One line of the voucher being built.
struct VoucherLine {
    QString MakNo;
    int Itm = 0;
    QString Dc;      // "D" debit, "C" credit
    QString AccNo;
    QString Dep;     // empty: written as "0000"
    QString AccRem;
    Decimal Amt;     // in the line's currency
    Decimal Amtn;    // in local currency
    Decimal ExcRto;  // 0 is written as 1
    QString Obj;     // auxiliary object by the account's object kind
    QString BilNo;
    QString CshFro;  // cash-flow item
    QString ObjKnd;  // ACCN.SW_OBJ of the account
    QDate ArpDat;
    QString ClsId1, ClsId2;
    QString Flag;        // "T": keeps its own department
    QString ClearChkNo;  // "T": CLS_ID1 is emptied by the balance check
    Decimal Tax;
};

// What the engine knows of a ledger account (ACCN).
struct AccountInfo {
    QString cls;     // "0" ordinary; anything else a control account
    QString swObj;   // object kind
    QString curId;
};

// The engine's tables for one generation.
struct TVohTable {
    QString HeadTableName, BodyTableName, ThirdTableName;
    std::unique_ptr<MSQLTable> HeadTable, BodyTable, ThirdTable;
    std::vector<VoucherLine> Lines;
};

// One generation or removal: the company, the state and the tables every stage works on.
class VoucherGeneration {
public:
    explicit VoucherGeneration(CompanyContext& ctx) : ctx(ctx) {}
    CompanyContext& ctx;
    TVohVar var;
    TVohTable tables;
    // The bill id the generation was asked for; readers and the writer may rename var.BilId,
    // the bill is still found by this one. Empty: var.BilId.
    QString askedBilId;

    // ACCN by key, remembered for this generation; nothing when the account is not there.
    std::optional<AccountInfo> account(const QString& accNo);
    // The bill's key values in its head table (bill id, number ... by the head table); empty
    // when the head table has no way to find the bill.
    QVariantList headKeyValues() const;

private:
    QHash<QString, std::optional<AccountInfo>> accounts_;
};

}  // namespace qen
