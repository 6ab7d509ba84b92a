#pragma once
// The write-off grid of the single receipt (side "1") and payment (side "2") without widgets:
// the party's open items of the bill's own side in a memory table, the amount the bill writes off
// on each, the footer totals, the received total, the F5 distribution of the received amount and
// the line an over-receipt choice generates. The window binds its grid to table() and calls:
//
//   LoadWriteOffGrid            on leaving party, department or batch, after the currency button,
//                               the include-subordinates and advance-receipt boxes
//   ShowBillLines               when the tool bar shows a stored bill
//   GridCellExit                when the grid's current cell is left
//   RecalcWriteOffTotals        on its deferred "recompute the totals" message (onTotalsRequested)
//   DistributeReceipt           on F5 (ask NeedsCurrencyQuestion() first)
//   LoadFilterResult            with the open-item filter's rows
//   PackWriteOffGrid            in the grid table check of a save
//
// The head is the bill's TF_QEN row (CUS_NO, CUR_ID, EXC_RTO, BAT_NO, DEP, INCLUDESON, RP_DD,
// RP_NO, CHK_MAN, USR, CS_ID and the amounts); the grid reads it at each call and writes only its
// CUR_ID and EXC_RTO (the party's default currency while loading). Amounts are compared at the
// company's decimals: local amounts at AmtPoint, bill-currency amounts at ForeignAmtPoint.

#include <QDate>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <utility>

#include "CompanyContext.h"
#include "DataSet.h"
#include "Decimal.h"
#include "Sql.h"
#include "receipts/ReceiptTypes.h"

namespace qen {

// The window state the grid reads and keeps.
struct WriteOffState {
    bool billCurrencyMode = false;        // amounts worked in the bill currency (set on each load)
    bool currencyDefaultAllowed = true;   // the next load may take the party's currency
    bool amountsInBillCurrency = false;   // the head edits show the bill-currency twins (notes total)
    bool otherLinesEdited = false;        // otherLines hold the bill's other-account lines
    bool rateEdited = false;              // the head's rate was changed in this edit
    bool noStoredOtherLines = false;      // the bill shown has none stored (new, or saved here without any)
    // Kept by the grid itself:
    bool gridLoading = false;             // a load runs: the line handlers stay quiet
    bool totalsSuppressed = false;        // a distribution runs: no totals requests
    bool convertCurrencies = false;       // the running distribution converts other currencies
    bool filterApplied = false;           // the grid holds the open-item filter's result
    bool gridEdited = false;              // an item or amount of a line was changed by hand
};

// What the footer shows; amounts in the bill currency with billCurrencyMode, else local.
struct WriteOffTotals {
    Decimal items;            // sum of AMTN (AMT): the items listed
    Decimal writtenOff;       // sum of AMTN_CLS (AMT_CLS)
    Decimal stillOpen;        // sum of AMTN_UNCLS (AMT_UNCLS)
    Decimal openBefore;       // sum of AMTN - AMTN_OTHERCLS (AMT - AMT_OTHERCLS)
    Decimal localWrittenOff;  // sum of AMTN_CLS, in every mode
    bool choiceEnabled = false;  // the over-receipt choice box may be used
};

// The other-account line an over-receipt choice adds (TF_QEN3 with YS_ID "T").
struct OverReceiptLine {
    QString rpId, rpNo;
    int itm = 1, itm2 = 1;
    QString accNo;
    Decimal amtn;
    std::optional<Decimal> amt;  // none without a bill currency
    QString ysId = QStringLiteral("T");
};

class WriteOffGrid {
public:
    // side "1" receipt (bill id "RT"), "2" payment ("PT"). The head, the options and the other-
    // account lines (otherLines, when set) belong to the caller and must outlive the grid.
    WriteOffGrid(CompanyContext& ctx, QString side, DataSet& head, const ReceiptOptions& options);
    WriteOffGrid(const WriteOffGrid&) = delete;
    WriteOffGrid& operator=(const WriteOffGrid&) = delete;

    MMemTable& table() { return grid_; }
    const QString& side() const { return side_; }
    WriteOffState state;
    // The other-accounts dialog's working lines (ACC_NO, AMTN, AMT, YS_ID), read while
    // state.otherLinesEdited is set.
    DataSet* otherLines = nullptr;
    // The window's deferred "recompute the footer totals" (its message 1424).
    std::function<void()> onTotalsRequested;
    // The grid changed the head's currency and rate (the window shows them again).
    std::function<void()> onHeadCurrencyChanged;
    // The grid decided state.billCurrencyMode (on each load): ReceiptBill sets this to keep the
    // same flag; a window re-binds its columns (shownColumns) when the bill shows its totals.
    std::function<void(bool billCurrencyMode)> onBillCurrencyModeDecided;

    // The amount columns the grid shows: the bill-currency ones in the places of the local ones
    // in billCurrencyMode.
    QStringList shownColumns() const;
    // An advance receipt (IRP_ID "T") disables the grid: it is not loaded and writes nothing off.
    bool disabled() const;

    // ---- the item columns (drawn apart; their fields are read-only for the user, and locked
    // except while the grid writes them)
    static bool IsGridItemColumn(const QString& field);
    bool itemColumnsLocked() const { return itemsLocked_; }
    void SetGridItemColumnsReadOnly(bool readOnly) { itemsLocked_ = readOnly; }

    // ---- loading
    // Empties the grid, takes the bill's stored lines (TC_QEN rows of the head, may be null) whose
    // item is the party's, then the party's other open items in the SortFld order. Not called
    // while the window's grid is disabled (an advance receipt).
    void LoadWriteOffGrid(const QString& customer, DataSet* storedLines);
    // The party's open items not yet in the grid, as new rows with nothing written off.
    void LoadOpenItems(const QString& customer);
    // Whether an item (source kind and number, due date) may be listed under the options.
    bool AcceptOpenItem(const QString& bilId, const QString& bilNo, const QDate& payDate);
    // The open-item filter's result (MF_ARP rows): replaces the grid, stored lines not merged.
    void LoadFilterResult(DataSet& items);
    // A stored bill shown by the tool bar: its lines as they are; the next totals refresh them
    // from their items.
    void ShowBillLines(DataSet& storedLines);
    bool holdsStoredLines() const { return holdsStored_; }
    // AMTN_UNSH of every row (under an approval flow with IsLoadAmtn_UnSH): what bills still
    // waiting for approval wrote off on the item.
    void LoadUnapprovedWriteOffs(const QString& maker);

    // ---- one row (the grid's current record)
    // The condition of the item lookup on a line's ARP_NO: open items of the side for the party
    // (and, with the include-subordinates box, its subordinates).
    Sql ItemLookupCondition(const QString& customer) const;
    // The bill a double click on the current row opens (kind, number): an opening item of other
    // income ("ER", payment "EP", with ARP_OPN_ID "1") opens its opening bill "E1" ("E2").
    std::pair<QString, QString> SourceBillOfRow() const;
    // Whether the item (side, number) exists, is the party's or, with includeSubs, a subordinate's
    // (CUST_CHK), and with requireOpen is not closed. takeItemParty: compare the item's own party,
    // else lineParty.
    bool IsOpenItemOfParty(const QString& arpNo, const QString& party, bool takeItemParty, bool requireOpen,
                           bool includeSubs, const QString& lineParty = {});
    // The party test of IsOpenItemOfParty on the item's party as already read.
    bool ItemPartyFits(const QString& itemParty, const QString& party, bool takeItemParty, bool subs,
                       const QString& lineParty = {});
    // Copies the item's data into the current row (put in edit); false when the item is missing.
    // approved: the bill's own write-off is contained in the item's received amount.
    bool FillGridRowFromOpenItem(const QString& arpNo, bool approved);
    // Cancels the current row's edit and aborts silently (EAbort) when another row has its ARP_NO.
    void RejectDuplicateGridItem();
    // The current cell `field` is left. True when an over-receipt choice is shown (choiceShown)
    // and an amount was left: the totals are recomputed already and the window applies the
    // choice again. An item that is not an open one of the party aborts silently.
    bool GridCellExit(const QString& field, bool choiceShown);

    // ---- totals
    WriteOffTotals RecalcWriteOffTotals();
    const WriteOffTotals& totals() const { return totals_; }
    // The five notes of the head (AMT_CHK when billCurrency).
    Decimal NotesTotal(bool billCurrency) const;
    // Other-account lines: otherLines with state.otherLinesEdited, else the stored TF_QEN3 lines.
    Decimal OtherAccountsTotal(bool onlyOverReceipt, bool billCurrency) const;
    // Cash + notes + bank + other accounts + offsets + advances used.
    Decimal ReceivedTotal(bool billCurrency) const;
    Decimal ReceivedTotal() const { return ReceivedTotal(state.billCurrencyMode); }
    // Advances of the party still to be used (MAX_IRP): open advance bills of single-party bills
    // (the multi-party mark is read from their MF_QEN row); recomputed by each load for a new bill.
    Decimal AvailableAdvances() const;
    const Decimal& availableAdvances() const { return maxIrp_; }

    // ---- distribution (F5)
    // DiffCur is on and some row has another currency than the head: ask before distributing.
    bool NeedsCurrencyQuestion();
    void DistributeReceipt(bool convertCurrencies = false);

    // ---- save
    // Drops the rows that write nothing off; with keepZeroItems rows of items of amount 0 stay.
    void PackWriteOffGrid(bool keepZeroItems);
    // The line of an over-receipt choice ("1", "2", "3") for the last totals; none when the
    // received total does not exceed the written-off total or the choice is none of these.
    std::optional<OverReceiptLine> OverReceiptChoiceLine(const QString& choice);
    static std::optional<OverReceiptLine> MakeOverReceiptLine(const CompanyContext& ctx, const QString& side,
                                                              const QString& rpNo, const QString& choice,
                                                              const Decimal& received, const Decimal& writtenOff,
                                                              const QString& curId, const Decimal& rate,
                                                              bool billCurrencyMode, const ReceiptOptions& options);

    // Data flush: stamps RP_DD and SAL_NO on every line (edit and post), then takes the old lines
    // out of the items (when the bill existed and they were posted) and adds the new ones (when
    // they are posted). Lines carry ARP_NO, AMTN_CLS and AMT_CLS. `oldPosted` and `posted`: the
    // approval stamps of the stored and the saved bill; unset: posted unless an approval flow
    // applies to the maker today.
    static void PostWriteOffToOpenItems(CompanyContext& ctx, const QString& side, const QString& salesman,
                                        const QString& maker, bool editing, DataSet* oldLines, DataSet& lines,
                                        const QDate& billDate, std::optional<bool> oldPosted = {},
                                        std::optional<bool> posted = {});
    // Takes the lines out of their items when they were posted (`posted`, the stored bill's
    // approval stamp; unset: unless an approval flow applies to the maker today).
    static void ReverseWriteOffFromOpenItems(CompanyContext& ctx, const QString& side, DataSet& lines,
                                             const QString& maker, std::optional<bool> posted = {});

    // Whether the head's amounts are worked in its currency: it has one and the party is
    // settled in it (CUST.ID2_TAX "T").
    static bool BillCurrencyModeOf(CompanyContext& ctx, const DataSet& head);

private:
    void defineColumns();
    void decideBillCurrencyMode();
    bool roundEntered(const QString& field, int places);
    void requestTotals();
    void appendItemRow(const DataSet& item);
    void fillFromItem(const DataSet& item, bool approved);
    void lineAmtnClsChanged();
    void lineAmtClsChanged();
    QStringList partyAndSubordinates(const QString& customer, bool includeSubs) const;
    bool isSubordinate(const QString& party, const QString& other) const;
    bool inGrid(const QString& arpNo) const;
    void setClsQuiet(const QString& field, const Decimal& v);
    int amtPlaces() const;
    int curPlaces() const;
    QString billId() const { return BillIdOfSide(side_); }
    bool includeSubs() const;
    Decimal headRate() const;

    CompanyContext& ctx_;
    QString side_;
    DataSet& head_;
    const ReceiptOptions& options_;
    MMemTable grid_;
    WriteOffTotals totals_;
    Decimal maxIrp_;
    bool itemsLocked_ = true;
    bool holdsStored_ = false;
    bool refreshStored_ = false;  // the shown stored lines still wait for their items' amounts
    int nextItm2_ = 1;
};

}  // namespace qen
