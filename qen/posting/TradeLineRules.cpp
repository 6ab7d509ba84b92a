/*
 * Holds, as plain data, the voucher lines that each bill kind can produce; nothing is calculated
 * here. Two functions hand out one list each, and a bill code appears in one of them only. An
 * entry carries the code and its line rules: position, condition, debit or credit side, the amount
 * in local currency, the amount in foreign currency where there is one, and the helper calls that
 * fill remark, account or object. Amounts, conditions and helpers are named in strings, so the
 * compiler does not notice a misspelt name, and renaming one elsewhere means changing it here too.
 * Stock adjustments have no entry, as their reader builds the whole voucher itself.
 */
#include "posting/TradeLineRules.h"

namespace qen {

namespace {

// Short name that keeps a rule on one line; all rules of both lists use it. Whether a line has a
// foreign amount is therefore told by the field after the local amount: "AmtnBc" is paired with
// "AmtBc", while "Tax" is followed by an empty string and stays in local currency.
constexpr ForeignIf A = ForeignIf::Always;
// All rules of both lists pass this value too. A line that needs another rate can name its
// LineRate value in its own row; changing this constant instead would change the lines of every
// bill kind at once.
constexpr LineRate NoRate = LineRate::None;

}  // namespace

// Sales, purchases, orders, loans, the TW, TB, TC, LZ and BW bills and the stock transfers.
const std::vector<LineRuleTable>& TradeLineRuleTables() {
    // Positions identify lines, so gaps stay open: PC leaves out 4 and 15 for its reader. Rules
    // that share an amount under different conditions are alternatives. For PC, `TaxUninvoiced`
    // picks position 6 for the tax and its negation picks 2, so the tax is posted once. For IC,
    // mode 2 picks positions 1 and 3 and any other mode picks 2 and 4; an AmtnTotal of 500 then
    // gives 500 debit and 500 credit. BN, BB, LN and LB test modes 1 and 2 separately, so another
    // mode gives no AmtnNonStd line. Change such rules together, or an amount is posted twice or
    // on one side only.
    static const std::vector<LineRuleTable> tables = {
        {"SA", true, {
            {1, "", "", 'D', "AmtnBc", "AmtBc", A, NoRate, "SetCashAccountLine"},
            {2, "", "", 'D', "AmtnBb", "AmtBb", A, NoRate, "SetBankAccountLine"},
            {3, "", "", 'D', "AmtnChk", "AmtChk", A, NoRate, "SetNoteLineRemark(0)"},
            {4, "", "", 'D', "AmtnIrp", "", A, NoRate, "SetPartyLineRemark(1)"},
            {5, "", "", 'D', "AmtnArp", "AmtArp", A, NoRate, "SetPartyLineRemark(1,1)"},
            {6, "!LinkedByParty1", "", 'D', "AmtnLinkedGross1", "", A, NoRate, "SetExpenseLineRemark(6,LinkedId1,LinkedNo1)"},
            {7, "", "", 'D', "AmtnLinkedNet2", "", A, NoRate, "SetExpenseLineRemark(11,LinkedId2,LinkedNo2)"},
            {8, "", "", 'D', "Tax2", "", A, NoRate, "SetInvoiceRemark"},
            {9, "UseTemplateLine", "", 'C', "AmtnNet", "AmtNet", A, NoRate, "SetProductRemark"},
            {10, "", "", 'C', "Tax", "", A, NoRate, "SetInvoiceRemark"},
            {11, "", "", 'C', "AmtnLinkedNet1", "", A, NoRate, "SetExpenseLineRemark(11,LinkedId1,LinkedNo1)"},
            {12, "!LinkedByParty2", "", 'C', "AmtnLinkedGross2", "", A, NoRate, "SetExpenseLineRemark(6,LinkedId2,LinkedNo2)"},
        }},
        {"SB", true, {
            {1, "UseTemplateLine", "", 'D', "AmtnNet", "AmtNet", A, NoRate, "SetProductRemark"},
            {2, "", "", 'D', "Tax", "", A, NoRate, "SetInvoiceRemark"},
            {3, "", "", 'C', "AmtnArp", "AmtArp", A, NoRate, "SetPartyLineRemark(1,1)"},
            {4, "", "", 'C', "AmtnChk", "AmtChk", A, NoRate, "SetNoteLineRemark(0)"},
            {5, "", "", 'C', "AmtnBb", "AmtBb", A, NoRate, "SetBankAccountLine"},
            {6, "", "", 'C', "AmtnBc", "AmtBc", A, NoRate, "SetCashAccountLine"},
        }},
        {"SD", true, {
            {1, "UseTemplateLine", "", 'D', "AmtnNet", "AmtNet", A, NoRate, "AppendBillRemark"},
            {2, "", "", 'D', "Tax", "", A, NoRate, "SetInvoiceRemark"},
            {3, "", "", 'C', "AmtnArp", "AmtArp", A, NoRate, "SetPartyLineRemark(1,1)"},
            {4, "", "", 'C', "AmtnChk", "AmtChk", A, NoRate, "SetNoteLineRemark(0)"},
            {5, "", "", 'C', "AmtnBb", "AmtBb", A, NoRate, "SetBankAccountLine"},
            {6, "", "", 'C', "AmtnBc", "AmtBc", A, NoRate, "SetCashAccountLine"},
        }},
        // Positions 4 and 15 are the accounts of the reader's price-difference lines.
        {"PC", true, {
            {1, "UseTemplateLine&VoucherLineOption!=T", "", 'D', "AmtnNet", "AmtNet", A, NoRate, "SetProductRemark"},
            {2, "!TaxUninvoiced", "", 'D', "Tax", "", A, NoRate, "SetInvoiceRemark"},
            {3, "", "", 'D', "AmtnLinkedNet1", "", A, NoRate, "SetExpenseLineRemark(3,LinkedId1,LinkedNo1)"},
            {5, "", "", 'D', "AmtnDiffD", "", A, NoRate, ""},
            {6, "TaxUninvoiced", "", 'D', "Tax", "", A, NoRate, ""},
            {7, "!LinkedByParty2", "", 'D', "AmtnLinkedGross2", "", A, NoRate, "SetExpenseLineRemark(6,LinkedId2,LinkedNo2)"},
            {8, "", "", 'C', "AmtnDiffC", "", A, NoRate, ""},
            {9, "", "", 'C', "AmtnArp", "AmtArp", A, NoRate, "SetPartyLineRemark(2,2)"},
            {10, "", "", 'C', "AmtnBc", "AmtBc", A, NoRate, "SetCashAccountLine"},
            {11, "", "", 'C', "AmtnBb", "AmtBb", A, NoRate, "SetBankAccountLine"},
            {12, "", "", 'C', "AmtnChk", "AmtChk", A, NoRate, "SetNoteLineRemark(1)"},
            {13, "", "", 'C', "AmtnIrp", "", A, NoRate, "SetPartyLineRemark(2)"},
            {14, "!LinkedByParty1", "", 'C', "AmtnLinkedGross1", "", A, NoRate, "SetExpenseLineRemark(10,LinkedId1,LinkedNo1)"},
            {16, "", "", 'C', "AmtnLinkedNet2", "", A, NoRate, "SetExpenseLineRemark(11,LinkedId2,LinkedNo2)"},
            {17, "", "", 'C', "Tax2", "", A, NoRate, "SetInvoiceRemark"},
        }},
        {"PB", true, {
            {1, "", "", 'D', "AmtnBc", "AmtBc", A, NoRate, "SetCashAccountLine"},
            {2, "", "", 'D', "AmtnBb", "AmtBb", A, NoRate, "SetBankAccountLine"},
            {3, "", "", 'D', "AmtnChk", "AmtChk", A, NoRate, "SetNoteLineRemark(1)"},
            {4, "", "", 'D', "AmtnArp", "AmtArp", A, NoRate, "SetPartyLineRemark(2,2)"},
            {5, "", "", 'D', "AmtnDiffD", "", A, NoRate, ""},
            {6, "", "", 'C', "AmtnDiffC", "", A, NoRate, ""},
            {7, "UseTemplateLine&VoucherLineOption!=T", "", 'C', "AmtnNet", "AmtNet", A, NoRate, "SetInvoiceRemark"},
            {8, "!TaxUninvoiced", "", 'C', "Tax", "", A, NoRate, "SetInvoiceRemark"},
            {9, "TaxUninvoiced", "", 'C', "Tax", "", A, NoRate, ""},
        }},
        {"PD", true, {
            {1, "", "", 'D', "AmtnBc", "AmtBc", A, NoRate, "SetCashAccountLine"},
            {2, "", "", 'D', "AmtnBb", "AmtBb", A, NoRate, "SetBankAccountLine"},
            {3, "", "", 'D', "AmtnChk", "AmtChk", A, NoRate, "SetNoteLineRemark(0)"},
            {4, "", "", 'D', "AmtnArp", "AmtArp", A, NoRate, "SetPartyLineRemark(2,2)"},
            {5, "UseTemplateLine", "", 'C', "AmtnNet", "AmtNet", A, NoRate, "AppendBillRemark"},
            {6, "", "", 'C', "Tax", "", A, NoRate, "SetInvoiceRemark"},
        }},
        {"SO", false, {
            {1, "", "", 'D', "AmtnBc", "AmtBc", A, NoRate, "SetCashAccountLine"},
            {2, "", "", 'D', "AmtnBb", "AmtBb", A, NoRate, "SetBankAccountLine"},
            {3, "", "", 'D', "AmtnChk", "AmtChk", A, NoRate, "SetNoteLineRemark(0)"},
            {4, "", "", 'C', "AmtnNet", "AmtNet", A, NoRate, "SetPartyLineRemark(1)"},
            {5, "", "", 'C', "Tax", "", A, NoRate, "SetInvoiceRemark"},
        }},
        {"SR", false, {
            {1, "", "", 'D', "AmtnNet", "AmtNet", A, NoRate, "SetPartyLineRemark(1)"},
            {2, "", "", 'D', "Tax", "", A, NoRate, "SetInvoiceRemark"},
            {3, "", "", 'C', "AmtnBc", "AmtBc", A, NoRate, "SetCashAccountLine"},
            {4, "", "", 'C', "AmtnBb", "AmtBb", A, NoRate, "SetBankAccountLine"},
            {5, "", "", 'C', "AmtnChk", "AmtChk", A, NoRate, "SetNoteLineRemark(1)"},
        }},
        {"PO", false, {
            {1, "", "", 'D', "AmtnNet", "AmtNet", A, NoRate, "SetPartyLineRemark(2)"},
            {2, "", "", 'D', "Tax", "", A, NoRate, "SetInvoiceRemark"},
            {3, "", "", 'C', "AmtnBc", "AmtBc", A, NoRate, "SetCashAccountLine"},
            {4, "", "", 'C', "AmtnBb", "AmtBb", A, NoRate, "SetBankAccountLine"},
            {5, "", "", 'C', "AmtnChk", "AmtChk", A, NoRate, "SetNoteLineRemark(1)"},
        }},
        {"PR", false, {
            {1, "", "", 'D', "AmtnBc", "AmtBc", A, NoRate, "SetCashAccountLine"},
            {2, "", "", 'D', "AmtnBb", "AmtBb", A, NoRate, "SetBankAccountLine"},
            {3, "", "", 'D', "AmtnChk", "AmtChk", A, NoRate, "SetNoteLineRemark(0)"},
            {4, "", "", 'C', "AmtnNet", "AmtNet", A, NoRate, "SetPartyLineRemark(2)"},
            {5, "", "", 'C', "Tax", "", A, NoRate, "SetInvoiceRemark"},
        }},
        // Mode 1 and mode 2 choose one of two lines for the amount not at standard cost.
        {"BN", true, {
            {1, "", "", 'D', "AmtnPledge", "", A, NoRate, ""},
            {2, "", "", 'D', "AmtnNet", "", A, NoRate, "SetReturnDateRemark"},
            {3, "", "", 'D', "Tax", "", A, NoRate, "SetInvoiceRemark"},
            {4, "StockVoucherMode=1", "", 'D', "AmtnNonStd", "", A, NoRate, ""},
            {5, "StockVoucherMode=2", "", 'D', "AmtnNonStd", "", A, NoRate, ""},
            {6, "", "", 'D', "AmtnDiffD", "", A, NoRate, ""},
            {7, "", "", 'C', "AmtnDiffC", "", A, NoRate, ""},
            {8, "", "", 'C', "AmtnPledge+AmtnLines", "", A, NoRate, "SetProductRemark"},
            {9, "", "", 'C', "AmtnArp", "", A, NoRate, "SetPartyLineRemark(2,2)"},
            {10, "", "", 'C', "AmtnChk", "AmtChk", A, NoRate, "SetNoteLineRemark(1)"},
            {11, "", "", 'C', "AmtnBb", "AmtBb", A, NoRate, "SetBankAccountLine"},
            {12, "", "", 'C', "AmtnBc", "AmtBc", A, NoRate, "SetCashAccountLine"},
        }},
        {"BB", true, {
            {1, "", "", 'D', "AmtnPledge+AmtnLines", "", A, NoRate, "SetProductRemark"},
            {2, "", "", 'D', "AmtnNet", "", A, NoRate, "SetReturnDateRemark"},
            {3, "", "", 'D', "Tax", "", A, NoRate, "SetInvoiceRemark"},
            {4, "", "", 'D', "AmtnDiffD", "", A, NoRate, ""},
            {5, "", "", 'C', "AmtnDiffC", "", A, NoRate, ""},
            {6, "", "", 'C', "AmtnChk", "AmtChk", A, NoRate, "SetNoteLineRemark(1)"},
            {7, "", "", 'C', "AmtnBb", "AmtBb", A, NoRate, "SetBankAccountLine"},
            {8, "", "", 'C', "AmtnBc", "AmtBc", A, NoRate, "SetCashAccountLine"},
            {9, "", "", 'C', "AmtnArp", "", A, NoRate, ""},
            {10, "", "", 'C', "AmtnPledge", "", A, NoRate, ""},
            {11, "StockVoucherMode=1", "", 'C', "AmtnNonStd", "", A, NoRate, ""},
            {12, "StockVoucherMode=2", "", 'C', "AmtnNonStd", "", A, NoRate, ""},
        }},
        {"LN", true, {
            {1, "", "", 'D', "AmtnPledge+AmtnLines", "", A, NoRate, "SetProductRemark"},
            {2, "", "", 'D', "AmtnBc", "AmtBc", A, NoRate, "SetCashAccountLine"},
            {3, "", "", 'D', "AmtnBb", "AmtBb", A, NoRate, "SetBankAccountLine"},
            {4, "", "", 'D', "AmtnChk", "AmtChk", A, NoRate, "SetNoteLineRemark(0)"},
            {5, "", "", 'D', "AmtnArp", "", A, NoRate, "SetPartyLineRemark(1,1)"},
            {6, "", "", 'C', "AmtnNet", "", A, NoRate, "SetReturnDateRemark"},
            {7, "", "", 'C', "Tax", "", A, NoRate, "SetInvoiceRemark"},
            {8, "", "", 'C', "AmtnPledge", "", A, NoRate, ""},
            {9, "StockVoucherMode=1", "", 'C', "AmtnNonStd", "", A, NoRate, ""},
            {10, "StockVoucherMode=2", "", 'C', "AmtnNonStd", "", A, NoRate, ""},
        }},
        {"LB", true, {
            {1, "", "", 'D', "AmtnPledge", "", A, NoRate, ""},
            {2, "", "", 'D', "AmtnBc", "AmtBc", A, NoRate, "SetCashAccountLine"},
            {3, "", "", 'D', "AmtnBb", "AmtBb", A, NoRate, "SetBankAccountLine"},
            {4, "", "", 'D', "AmtnChk", "AmtChk", A, NoRate, "SetNoteLineRemark(0)"},
            {5, "", "", 'D', "AmtnArp", "", A, NoRate, "SetPartyLineRemark(1,1)"},
            {6, "StockVoucherMode=1", "", 'D', "AmtnNonStd", "", A, NoRate, ""},
            {7, "StockVoucherMode=2", "", 'D', "AmtnNonStd", "", A, NoRate, ""},
            {8, "", "", 'C', "AmtnNet", "", A, NoRate, "SetReturnDateRemark"},
            {9, "", "", 'C', "Tax", "", A, NoRate, "SetInvoiceRemark"},
            {10, "", "", 'C', "AmtnPledge+AmtnLines", "", A, NoRate, "SetProductRemark"},
        }},
        {"IC", true, {
            {1, "StockVoucherMode=2", "", 'D', "AmtnTotal", "", A, NoRate, "SetProductRemark"},
            {2, "StockVoucherMode!=2", "", 'D', "AmtnTotal", "", A, NoRate, "SetProductRemark"},
            {3, "StockVoucherMode=2", "", 'C', "AmtnTotal", "", A, NoRate, "SetProductRemark"},
            {4, "StockVoucherMode!=2", "", 'C', "AmtnTotal", "", A, NoRate, "SetProductRemark"},
        }},
        {"TW", false, {
            {1, "", "", 'D', "AmtnNet", "AmtNet", A, NoRate, "SetPartyLineRemark(2)"},
            {2, "", "", 'D', "Tax", "", A, NoRate, "SetInvoiceRemark"},
            {3, "", "", 'C', "AmtnBc", "AmtBc", A, NoRate, "SetCashAccountLine"},
            {4, "", "", 'C', "AmtnBb", "AmtBb", A, NoRate, "SetBankAccountLine"},
            {5, "", "", 'C', "AmtnChk", "AmtChk", A, NoRate, "SetNoteLineRemark(1)"},
        }},
        {"TB", false, {
            {1, "", "", 'D', "AmtnNet", "AmtNet", A, NoRate, "SetProductRemark"},
            {2, "", "", 'D', "Tax", "", A, NoRate, "SetInvoiceRemark"},
            {3, "", "", 'C', "AmtnArp", "AmtArp", A, NoRate, "SetPartyLineRemark(2,2)"},
            {4, "", "", 'C', "AmtnBc", "AmtBc", A, NoRate, "SetCashAccountLine"},
            {5, "", "", 'C', "AmtnBb", "AmtBb", A, NoRate, "SetBankAccountLine"},
            {6, "", "", 'C', "AmtnChk", "AmtChk", A, NoRate, "SetNoteLineRemark(1)"},
            {7, "", "", 'C', "AmtnIrp", "", A, NoRate, "SetPartyLineRemark(2)"},
        }},
        {"LZ", true, {
            {1, "", "", 'D', "AmtnTotal", "", A, NoRate, "SetPartyLineRemark(1,1)"},
            {2, "UseTemplateLine", "", 'C', "AmtnNet", "", A, NoRate, ""},
            {3, "", "", 'C', "Tax", "", A, NoRate, "SetInvoiceRemark"},
        }},
        {"MC", false, {
            {1, "StockVoucherMode=2", "", 'D', "AmtnTotal", "", A, NoRate, "SetProductRemark"},
            {2, "StockVoucherMode!=2", "", 'D', "AmtnTotal", "", A, NoRate, "SetProductRemark"},
            {3, "StockVoucherMode=2", "", 'C', "AmtnTotal", "", A, NoRate, "SetProductRemark"},
            {4, "StockVoucherMode!=2", "", 'C', "AmtnTotal", "", A, NoRate, "SetProductRemark"},
        }},
        // Receivables and payables of the bill are in local currency only.
        {"TC", false, {
            {1, "", "", 'D', "AmtnBc", "AmtBc", A, NoRate, "SetCashAccountLine"},
            {2, "", "", 'D', "AmtnBb", "AmtBb", A, NoRate, "SetBankAccountLine"},
            {3, "", "", 'D', "AmtnChk", "AmtChk", A, NoRate, "SetNoteLineRemark(0)"},
            {4, "", "", 'D', "AmtnArp", "", A, NoRate, "SetPartyLineRemark(2,2)"},
            {5, "", "", 'C', "AmtnNet", "", A, NoRate, "SetProductRemark"},
            {6, "", "", 'C', "Tax", "", A, NoRate, "SetInvoiceRemark"},
        }},
        {"BW", false, {
            {1, "", "", 'D', "Tax", "", A, NoRate, "SetInvoiceRemark"},
            {2, "", "", 'C', "Tax", "", A, NoRate, ""},
        }},
    };
    // The list is built on the first call and lives until the program ends, so callers may keep
    // references to its tables and rules. It is const and shared by all callers: anything that
    // depends on a single bill belongs in that bill's state, not here. C++ also guarantees that
    // first calls from several threads build it just once.
    return tables;
}

// Asset changes and manufacturing bills: most lines also take their account from the state; a
// remark helper runs before the account's object is looked up.
const std::vector<LineRuleTable>& AssetManufacturingLineRuleTables() {
    static const std::vector<LineRuleTable> tables = {
        // Changed and Change come from the asset's change line.
        {"F2", true, {
            {1, "Changed", "", 'D', "Change", "", A, NoRate, "SetNameRemark(I);SetLineAccount(AccNoFx)"},
            {2, "Changed", "", 'D', "AmtnShare", "", A, NoRate, "SetLineAccount(AccNoShare)"},
            {3, "", "", 'D', "AmtnDepreciation", "", A, NoRate, "SetPeriodRemark;SetLineAccount(AccNoFy)"},
            {4, "Changed", "", 'C', "Change+AmtnShare", "", A, NoRate, "SetPartyLineRemark(2,2)"},
            {5, "", "", 'C', "AmtnDepreciation", "", A, NoRate, "SetLineAccount(AccNoShare)"},
        }},
        {"F4", true, {
            {1, "", "", 'D', "AmtnReceived", "", A, NoRate, "SetPartyLineRemark(1,1)"},
            {2, "", "", 'D', "AmtnDepreciation", "", A, NoRate, "SetPeriodRemark;SetLineAccount(AccNoFy)"},
            {3, "", "", 'D', "AmtnShare", "", A, NoRate, "SetLineAccount(AccNoShare)"},
            {4, "", "", 'D', "AmtnFxLoss", "", A, NoRate, ""},
            {5, "", "", 'C', "AmtnFx", "", A, NoRate, "SetNameRemark(I);SetLineAccount(AccNoFx)"},
            {6, "", "", 'C', "AmtnFxGain", "", A, NoRate, "AppendBillRemark"},
            {7, "", "", 'C', "Tax2", "", A, NoRate, "SetInvoiceRemark"},
        }},
        {"F5", true, {
            {1, "", "", 'D', "AmtnFx-AmtnDepreciation-AmtnShare", "", A, NoRate, ""},
            {2, "", "", 'D', "AmtnDepreciation", "", A, NoRate, "SetPeriodRemark;SetLineAccount(AccNoFy)"},
            {3, "", "", 'D', "AmtnShare", "", A, NoRate, "SetLineAccount(AccNoShare)"},
            {4, "", "", 'C', "AmtnFx", "", A, NoRate, "SetNameRemark(I);SetLineAccount(AccNoFx)"},
        }},
        {"F6", true, {
            {1, "", "", 'D', "AmtnFxExchange", "", A, NoRate, "SetNameRemark(O);SetLineAccount(AccNoFxExchange)"},
            {2, "", "", 'D', "AmtnReceived", "", A, NoRate, "SetPartyLineRemark(3,1)"},
            {3, "", "", 'D', "AmtnFxLoss", "", A, NoRate, ""},
            {4, "", "", 'D', "AmtnDepreciation", "", A, NoRate, "SetPeriodRemark;SetLineAccount(AccNoFy)"},
            {5, "", "", 'D', "AmtnShare", "", A, NoRate, "SetLineAccount(AccNoShare)"},
            {6, "", "", 'D', "Tax3", "", A, NoRate, ""},
            {7, "", "", 'C', "AmtnFx", "", A, NoRate, "SetNameRemark(I);SetLineAccount(AccNoFx)"},
            {8, "", "", 'C', "AmtnPaid", "", A, NoRate, "SetPartyLineRemark(3,2)"},
            {9, "", "", 'C', "AmtnFxGain", "", A, NoRate, "AppendBillRemark"},
            {10, "", "", 'C', "Tax2", "", A, NoRate, "SetInvoiceRemark"},
        }},
        {"F7", true, {
            {1, "", "", 'D', "AmtnReceived", "", A, NoRate, "SetPartyLineRemark(3,1)"},
            {2, "", "", 'D', "AmtnFxLoss", "", A, NoRate, ""},
            {3, "", "", 'D', "AmtnDepreciation", "", A, NoRate, "SetPeriodRemark;SetLineAccount(AccNoFy)"},
            {4, "", "", 'D', "AmtnShare", "", A, NoRate, "SetLineAccount(AccNoShare)"},
            {5, "", "", 'C', "AmtnFx", "", A, NoRate, "SetNameRemark(I);SetLineAccount(AccNoFx)"},
            {6, "", "", 'C', "AmtnFxGain", "", A, NoRate, ""},
            {7, "", "", 'C', "Tax2", "", A, NoRate, "SetInvoiceRemark"},
        }},
        // Position 4 (MB) and 1 (MD) are the accounts of the reader's component lines.
        {"MB", true, {
            {1, "", "", 'D', "AmtnTotal", "", A, NoRate, "SetProductRemark;ProductStockAccount(In)"},
            {2, "", "", 'D', "AmtnDiffC", "", A, NoRate, ""},
            {3, "", "", 'C', "AmtnDiffD", "", A, NoRate, ""},
            {5, "", "", 'C', "CstMake", "", A, NoRate, "SetLineAccountIfEmpty(AccNoMake)"},
            {6, "", "", 'C', "CstMan", "", A, NoRate, "SetLineAccountIfEmpty(AccNoMan)"},
            {7, "", "", 'C', "CstPrd", "", A, NoRate, "SetLineAccountIfEmpty(AccNoPrd)"},
            {8, "", "", 'C', "CstOut", "", A, NoRate, "SetLineAccountIfEmpty(AccNoOut)"},
        }},
        {"MD", true, {
            {2, "", "", 'D', "AmtnDiffD", "", A, NoRate, ""},
            {3, "", "", 'C', "HeadCost", "", A, NoRate, "SetProductRemark;ProductStockAccount(Out)"},
            {4, "", "", 'C', "AmtnDiffC", "", A, NoRate, ""},
            {5, "", "", 'C', "CstMake", "", A, NoRate, "SetLineAccountIfEmpty(AccNoMake)"},
            {6, "", "", 'C', "CstMan", "", A, NoRate, "SetLineAccountIfEmpty(AccNoMan)"},
            {7, "", "", 'C', "CstPrd", "", A, NoRate, "SetLineAccountIfEmpty(AccNoPrd)"},
            {8, "", "", 'C', "CstOut", "", A, NoRate, "SetLineAccountIfEmpty(AccNoOut)"},
        }},
        // The material line carries no object, whatever its account would give it.
        {"MM", false, {
            {1, "", "", 'D', "AmtnTotal", "", A, NoRate, "SetProductRemark;SetLineAccountIfEmpty(AccNoProduct)"},
            {2, "", "", 'C', "CstMaterial", "", A, NoRate, "AccNoIfEmpty(AccNoPrd7);ClearLineObject"},
            {3, "", "", 'C', "CstMake", "", A, NoRate, "SetLineAccountIfEmpty(AccNoMake)"},
            {4, "", "", 'C', "CstMan", "", A, NoRate, "SetLineAccountIfEmpty(AccNoMan)"},
            {5, "", "", 'C', "CstPrd", "", A, NoRate, "SetLineAccountIfEmpty(AccNoPrd)"},
            {6, "", "", 'C', "CstOut", "", A, NoRate, "SetLineAccountIfEmpty(AccNoOut)"},
        }},
        // A material bill is read as an issue (ML) or a return (MT).
        {"ML", true, {
            {1, "", "", 'D', "AmtnTotal", "", A, NoRate, "SetProductRemark;SetLineAccountIfEmpty(AccNoProduct)"},
        }},
        {"MT", true, {
            {2, "", "", 'C', "AmtnTotal", "", A, NoRate, "SetProductRemark;SetLineAccountIfEmpty(AccNoProduct)"},
        }},
    };
    // Built once and kept like the trade list, but as a separate object: a bill kind added to one
    // list does not show up in the other. A new code has to be absent from both, so that one code
    // keeps meaning one set of lines.
    return tables;
}

}  // namespace qen
