/*
 * Finds where a bill is stored and hands it to the reader that fills the generation state.
 * OpenBillTables picks the tables from the bill id and line number through kGroups and opens them;
 * ReadBill, ReadTemplatelessBill and LocateBill then build the key values for the chosen head
 * table and search it, so they need OpenBillTables first. The two reading functions go on to look
 * up a reader by name in a process-wide registry, which has to be filled by the Register functions
 * beforehand.
 */
#include "posting/BillKinds.h"

#include <QMap>

namespace qen {

// F2 and F4 to F7 share the asset tables in kGroups but are not listed here, so IsTemplatelessBill
// is false for them.
const char* const kTemplatelessBillIds = "IJ,BT,BM,F1,F3,FX,FZ";

// Whole entries are compared, so "R2" is not found in a list that holds only "R22". Blanks around
// list entries are ignored, those in the bill id are not, and an empty id is in no list.
bool BillIdIn(const QString& list, const QString& bilId) {
    if (bilId.isEmpty()) return false;
    for (const QString& s : list.split(u','))
        if (s.trimmed() == bilId) return true;
    return false;
}

bool IsTemplatelessBill(const QString& bilId) { return BillIdIn(QString::fromLatin1(kTemplatelessBillIds), bilId); }

namespace {

// Line groups apply only when a line number above 0 is given, WholeBill groups only when none is,
// Any in both cases. This separates ids that stand in two groups, such as R2 or F1.
enum class ItmRule { Any, Line, WholeBill };

// Key lists are field names joined by semicolons, in the order in which BillHeadKeyValues gives
// the values. An empty table name means the kind has no such table.
struct Group {
    const char* ids;
    ItmRule itm;
    const char *head, *headKeys, *body, *bodyKeys, *third, *thirdKeys;
};

// Tested in this order; the first group that holds the bill id decides.
const Group kGroups[] = {
    {"R0,R1,R2,R3,R4,R5,R6,R7,R8,R9,P0,P2,P3,P4", ItmRule::Line, "MF_CHK", "CHK_ID;CHK_NO", "TF_CHK",
     "CHK_ID;CHK_NO;ITM", "", ""},
    {"FX,F1,F2,F3,F4,F5,F6,F7,FZ", ItmRule::Line, "MF_FX", "FX_NO", "TF_FX", "FX_NO;ITM", "TF_EXP", "EP_ID;EP_NO;ITM"},
    {"FX,F1,F2,F3,F4,F5,F6,F7,FZ", ItmRule::WholeBill, "MF_BD", "BD_NO", "TF_BD", "BD_NO;ITM", "MF_FX", "FX_NO"},
    {"SA,SB,SD,PC,PB,PD", ItmRule::Any, "MF_PSS", "PS_ID;PS_NO", "TF_PSS", "PS_ID;PS_NO;ITM", "TF_EXP",
     "EP_ID;EP_NO;ITM"},
    {"SO,SR,PO,PR", ItmRule::Any, "MF_POS", "OS_ID;OS_NO", "TF_POS", "OS_ID;OS_NO;ITM", "", ""},
    {"BN,BB,LN,LB", ItmRule::Any, "MF_BLN", "BL_ID;BL_NO", "TF_BLN", "BL_ID;BL_NO;ITM", "", ""},
    {"RT,PT", ItmRule::Any, "MF_QEN", "RP_ID;RP_NO", "TF_QEN", "RP_ID;RP_NO;ITM", "", ""},
    {"R1,R2,P2,R8,R22", ItmRule::Any, "MF_TCHK", "PC_ID;PC_NO", "TF_TCHK", "PC_ID;PC_NO;ITM", "MF_CHK",
     "CHK_ID;CHK_NO"},
    {"EP,ER", ItmRule::Any, "MF_EXP", "EP_ID;EP_NO", "TF_EXP", "EP_ID;EP_NO;ITM", "", ""},
    {"BT,BM", ItmRule::Any, "MF_BAC", "BB_ID;BB_NO", "TF_BAC", "BB_ID;BB_NO;ITM", "", ""},
    {"IJ", ItmRule::Any, "MF_IJ", "IJ_NO", "TF_IJ", "IJ_NO;ITM", "", ""},
    {"IC", ItmRule::Any, "MF_IC", "IC_NO", "TF_IC", "IC_NO;ITM", "", ""},
    {"TW", ItmRule::Any, "MF_TW", "TW_NO", "TF_TW", "TW_NO;ITM", "", ""},
    {"TB", ItmRule::Any, "MF_TB", "TB_NO", "TF_TB", "TB_NO;ITM", "", ""},
    {"MB,MD", ItmRule::Any, "MF_MB", "MB_ID;MB_NO", "TF_MB", "MB_ID;MB_NO;ITM", "", ""},
    {"MM", ItmRule::Any, "MF_MM", "MM_NO", "", "", "", ""},
    {"ML", ItmRule::Any, "MF_ML", "ML_NO", "TF_ML", "ML_NO;ITM", "", ""},
    {"LZ", ItmRule::Any, "MF_LZ", "LZ_NO", "TF_LZ", "LZ_NO;ITM", "TF_CK", "CK_NO;ITM"},
    {"MC", ItmRule::Any, "MF_MC", "MC_NO", "TF_MC", "MC_NO;ITM", "", ""},
    {"KL", ItmRule::Any, "MF_CHK1", "OPN_NO", "TF_CHK1", "OPN_NO;ITM", "", ""},
    {"KM", ItmRule::Any, "MF_KP", "KP_NO", "TF_KP", "KP_NO;ITM", "", ""},
    {"TC", ItmRule::Any, "MF_TC", "TC_NO", "TF_TC", "TC_NO;ITM", "", ""},
    {"CR,CP", ItmRule::Any, "MF_CLS", "RP_ID;CLS_NO", "TF_CLS", "RP_ID;CLS_NO;ITM", "", ""},
    {"BW", ItmRule::Any, "MF_BIL", "BIL_ID;BIL_NO", "TF_BIL", "BIL_ID;BIL_NO;ITM", "", ""},
};

// How a head table's key values are made: from the bill id and number, from a side code worked out
// from the bill id and the number, or from the number alone. A new head table needs the kind that
// fits its headKeys in kGroups.
enum class KeyKind { IdAndNo, QenSide, ChkSide, ClsSide, NoOnly };

// A null reader means that the bill id decides between two readers, which BillReaderName does
// before it looks at this entry.
struct HeadInfo {
    const char* head;
    KeyKind keys;
    const char* reader;
};

// Heads of bills read together with a template. MF_BD, MF_IJ and MF_BAC are missing here, so
// ReadBill returns false for them.
const HeadInfo kHeads[] = {
    {"MF_PSS", KeyKind::IdAndNo, "ReadSalesPurchaseBill"},
    {"MF_POS", KeyKind::IdAndNo, "ReadOrderBill"},
    {"MF_BLN", KeyKind::IdAndNo, "ReadLoanBill"},
    {"MF_QEN", KeyKind::QenSide, "ReadReceiptPayment"},
    {"MF_IC", KeyKind::NoOnly, "ReadIcBill"},
    {"MF_EXP", KeyKind::IdAndNo, "ReadIncomeExpense"},
    {"MF_CHK", KeyKind::ChkSide, "ReadNoteChange"},
    {"MF_FX", KeyKind::NoOnly, "ReadFxBill"},
    {"MF_TCHK", KeyKind::IdAndNo, nullptr},  // by bill id, below
    {"MF_TW", KeyKind::NoOnly, "ReadTwBill"},
    {"MF_TB", KeyKind::NoOnly, "ReadTbBill"},
    {"MF_MB", KeyKind::IdAndNo, "ReadMbBill"},
    {"MF_MM", KeyKind::NoOnly, "ReadMmBill"},
    {"MF_ML", KeyKind::NoOnly, "ReadMlBill"},
    {"MF_LZ", KeyKind::NoOnly, "ReadLzBill"},
    {"MF_MC", KeyKind::NoOnly, "ReadMcBill"},
    {"MF_CHK1", KeyKind::NoOnly, "ReadIssueBatch"},
    {"MF_KP", KeyKind::NoOnly, "ReadIssueBatch"},
    {"MF_TC", KeyKind::NoOnly, "ReadTcBill"},
    {"MF_CLS", KeyKind::ClsSide, "ReadBatchWriteOff"},
    {"MF_BIL", KeyKind::IdAndNo, "ReadBwBill"},
};

// MF_FX stands in both lists because asset changes are read either way, with different readers;
// its key kind must stay the same in both, as BillHeadKeyValues takes the first match.
const HeadInfo kTemplatelessHeads[] = {
    {"MF_FX", KeyKind::NoOnly, nullptr},  // by bill id, below
    {"MF_BD", KeyKind::NoOnly, "ReadBdBill"},
    {"MF_IJ", KeyKind::NoOnly, "ReadIjBill"},
    {"MF_BAC", KeyKind::IdAndNo, "ReadBankDocument"},
};

// The result points into a static array and stays valid; null means the table is not in the chosen
// list.
const HeadInfo* headInfo(const QString& head, bool templateless) {
    if (templateless) {
        for (const HeadInfo& h : kTemplatelessHeads)
            if (head == QLatin1String(h.head)) return &h;
        return nullptr;
    }
    for (const HeadInfo& h : kHeads)
        if (head == QLatin1String(h.head)) return &h;
    return nullptr;
}

// Every id that does not begin with R counts as the "1" side.
QString chkSide(const QString& bilId) { return bilId.startsWith(u'R') ? QStringLiteral("0") : QStringLiteral("1"); }

// The map is created on the first call, so a reader can be registered even while other static
// objects are still being set up.
QMap<QString, BillReader>& readers() {
    static QMap<QString, BillReader> r;
    return r;
}

std::unique_ptr<MSQLTable> openTable(VoucherGeneration& g, const QString& name, const QString& keys) {
    auto t = std::make_unique<MSQLTable>(g.ctx.orvDataName(), name, keys);
    t->keyRecordOnly = true;
    t->open();
    return t;
}

// A bill id without key values, or a head table that was not opened, counts as not found and no
// search is made.
bool findHead(VoucherGeneration& g) {
    const QVariantList keys = g.headKeyValues();
    return !keys.isEmpty() && g.tables.HeadTable && g.tables.HeadTable->findKey(keys);
}

// A reader that is not registered gives the same false as one that declines the bill.
bool runReader(VoucherGeneration& g, const QString& name) {
    const BillReader* reader = FindBillReader(name);
    return reader && (*reader)(g);
}

}  // namespace

BillTables ChooseBillTables(const QString& bilId, int itm) {
    for (const Group& grp : kGroups) {
        if (grp.itm == ItmRule::Line && itm <= 0) continue;
        if (grp.itm == ItmRule::WholeBill && itm > 0) continue;
        if (!BillIdIn(QString::fromLatin1(grp.ids), bilId)) continue;
        return {QString::fromLatin1(grp.head),  QString::fromLatin1(grp.headKeys), QString::fromLatin1(grp.body),
                QString::fromLatin1(grp.bodyKeys), QString::fromLatin1(grp.third), QString::fromLatin1(grp.thirdKeys)};
    }
    return {};
}

QVariantList BillHeadKeyValues(const QString& headTable, const QString& bilId, const QString& bilNo) {
    const HeadInfo* h = headInfo(headTable, false);
    // Falling back on the template-less list lets one function serve both ways of reading.
    if (!h) h = headInfo(headTable, true);
    if (!h) return {};
    switch (h->keys) {
    case KeyKind::IdAndNo:
        // A cash-in slip's voucher asked for under "R22" reads the slip, which is kept as "R2".
        if (headTable == u"MF_TCHK" && bilId == u"R22") return {QStringLiteral("R2"), bilNo};
        return {bilId, bilNo};
    case KeyKind::QenSide:
        if (bilId == u"RT") return {QStringLiteral("1"), bilNo};
        if (bilId == u"PT") return {QStringLiteral("2"), bilNo};
        // Ids other than RT and PT have no side in MF_QEN; the empty list makes findHead report
        // the bill as not found.
        return {};
    case KeyKind::ChkSide: return {chkSide(bilId), bilNo};
    case KeyKind::ClsSide: return {bilId == u"CP" ? QStringLiteral("2") : QStringLiteral("1"), bilNo};
    case KeyKind::NoOnly: return {bilNo};
    }
    return {};
}

// The names returned must match those used at registration, letter for letter. MF_FX is split by
// bill id only for template-less reading; otherwise its entry in kHeads gives ReadFxBill.
QString BillReaderName(const QString& headTable, const QString& bilId, bool templateless) {
    if (templateless && headTable == u"MF_FX")
        return bilId == u"F1" ? QStringLiteral("ReadAssetPurchase") : QStringLiteral("ReadFxShareBill");
    if (!templateless && headTable == u"MF_TCHK")
        return bilId == u"R8" ? QStringLiteral("ReadDiscountSlip") : QStringLiteral("ReadNoteBatchSlip");
    const HeadInfo* h = headInfo(headTable, templateless);
    return h && h->reader ? QString::fromLatin1(h->reader) : QString();
}

// Registering a name again replaces its earlier reader.
void RegisterBillReader(const QString& name, BillReader reader) {
    if (reader)
        readers().insert(name, std::move(reader));
    else
        readers().remove(name);
}

// The pointer leads into the registry itself, so it must not be kept beyond a removal of that
// name.
const BillReader* FindBillReader(const QString& name) {
    auto it = readers().constFind(name);
    return it == readers().constEnd() ? nullptr : &it.value();
}

// askedBilId, when set, decides the key values only; the tables were chosen by var.BilId.
QVariantList VoucherGeneration::headKeyValues() const {
    return BillHeadKeyValues(tables.HeadTableName, askedBilId.isEmpty() ? var.BilId : askedBilId, var.BilNo);
}

bool OpenBillTables(VoucherGeneration& g) {
    g.tables.Lines.clear();
    // Mode "3" leaves the tables as they are, open or not; just the lines of an earlier run are
    // dropped.
    if (g.var.Mode == u"3") return true;
    const BillTables t = ChooseBillTables(g.var.BilId, g.var.Itm);
    TVohTable& tt = g.tables;
    tt.HeadTableName = t.head;
    tt.BodyTableName = t.body;
    tt.ThirdTableName = t.third;
    g.var.HeadKeys = t.headKeys;
    g.var.BodyKeys = t.bodyKeys;
    g.var.ThirdKeys = t.thirdKeys;
    // The old tables go before the checks, so a call that fails leaves no table of an earlier bill
    // behind.
    tt.HeadTable.reset();
    tt.BodyTable.reset();
    tt.ThirdTable.reset();
    if (t.head.isEmpty()) return false;
    // MM is the one kind in kGroups without a body table; its head alone is enough.
    if (t.body.isEmpty() && g.var.BilId != u"MM") return false;
    tt.HeadTable = openTable(g, t.head, t.headKeys);
    if (!t.body.isEmpty()) tt.BodyTable = openTable(g, t.body, t.bodyKeys);
    if (!t.third.isEmpty()) tt.ThirdTable = openTable(g, t.third, t.thirdKeys);
    return true;
}

// ChkSide is set even when the bill is then not found. The search does not use it:
// BillHeadKeyValues works out the side again.
bool LocateBill(VoucherGeneration& g) {
    if (g.tables.HeadTableName == u"MF_CHK" || g.tables.HeadTableName == u"MF_TCHK") g.var.ChkSide = chkSide(g.var.BilId);
    return findHead(g);
}

// ChkSide is set before the reader runs, so the reader can rely on it. The reader's name is
// settled before the search, and false does not tell a missing reader from a missing bill.
bool ReadBill(VoucherGeneration& g) {
    if (g.tables.HeadTableName == u"MF_CHK" || g.tables.HeadTableName == u"MF_TCHK") g.var.ChkSide = chkSide(g.var.BilId);
    const QString reader = BillReaderName(g.tables.HeadTableName, g.var.BilId, false);
    if (reader.isEmpty() || !headInfo(g.tables.HeadTableName, false)) return false;
    if (!findHead(g)) return false;
    return runReader(g, reader);
}

// No ChkSide is needed here, as neither MF_CHK nor MF_TCHK is among the template-less heads.
bool ReadTemplatelessBill(VoucherGeneration& g) {
    const QString reader = BillReaderName(g.tables.HeadTableName, g.var.BilId, true);
    if (reader.isEmpty() || !findHead(g)) return false;
    return runReader(g, reader);
}

}  // namespace qen
