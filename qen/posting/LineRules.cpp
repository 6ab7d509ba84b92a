/*
 * Fills the lines of a generated voucher from tables keyed by bill id and line position.
 * ApplyLineRules finds the bill's table, RunLineRule pairs its entries with the lines already in
 * g.tables.Lines, and for an entry whose condition holds applyEntry runs the actions before, sets
 * side, amounts and rate, and runs the actions after. Conditions, amounts and actions are plain
 * text resolved by name when they run, so a misspelling compiles and only shows as a RuleError.
 * CheckLineRuleTables sends the tables through the same resolvers without a bill to find such
 * names early. The lines and ReaderLineCount must be set before the rules run.
 */
#include "posting/LineRules.h"

#include <optional>
#include <stdexcept>

#include "common/Lookups.h"
#include "common/SharedTables.h"
#include "posting/BillKinds.h"
#include "posting/TradeLineRules.h"
#include "posting/TradeSupport.h"
#include "posting/VoucherLines.h"
#include "posting/VoucherWriter.h"

namespace qen {

namespace {

// Short names for the table columns. An entry reads: position, condition, actions before, side,
// local amount, foreign amount, when to write the foreign amount, how to derive the rate, actions
// after. Always writes a foreign amount even when it is zero, while NonZero then leaves the line's
// Amt as it was.
constexpr ForeignIf A = ForeignIf::Always, NZ = ForeignIf::NonZero;
// Ratio and Ratio4 both take the rate as local divided by foreign amount, at 8 and 4 decimals:
// 1000 over 150 gives 6.66666667 or 6.6667.
constexpr LineRate NoRate = LineRate::None, Rate = LineRate::Ratio, Rate4 = LineRate::Ratio4;

// Receipts, payments, write-offs, other income and expense, note operations and note issues.
const std::vector<LineRuleTable> kTables = {
    {"RT", true, {
        {1, "", "", 'D', "AmtnBc", "AmtBc", A, NoRate, "SetCashAccountLine"},
        {2, "", "", 'D', "AmtnBb", "AmtBb", A, NoRate, "SetBankAccountLine;ClearChkNo"},
        {4, "RtId!=T", "", 'D', "AmtnIrp", "AmtIrp", A, Rate, "SetPartyLineRemark(1)"},
        {5, "", "", 'D', "AmtnOther", "", A, NoRate, "SetPartyLineRemark(1)"},
        {6, "", "", 'D', "AmtnDiscnt", "", A, NoRate, ""},
        {7, "", "", 'D', "AmtnArp", "AmtArp", A, Rate, "SetPartyLineRemark(2,2)"},
        {8, "", "", 'D', "AmtnDiffD", "", A, NoRate, ""},
        {9, "", "", 'C', "AmtnTotal", "AmtTotal", NZ, Rate4, "SetPartyLineRemark(1,1)"},
        {10, "", "", 'C', "AmtnAdvance", "", A, NoRate, "SetPartyLineRemark(1)"},
        {11, "", "", 'C', "AmtnDiffC", "", A, NoRate, ""},
        {12, "RtId=T", "", 'C', "AmtnIrp", "AmtIrp", A, Rate, "SetPartyLineRemark(2)"},
    }},
    {"PT", true, {
        {1, "", "", 'D', "AmtnTotal", "AmtTotal", NZ, Rate4, "SetPartyLineRemark(2,2)"},
        {2, "", "", 'D', "AmtnAdvance", "", A, NoRate, "SetPartyLineRemark(2)"},
        {3, "", "", 'D', "AmtnDiffD", "", A, NoRate, ""},
        {4, "RtId=T", "", 'D', "AmtnIrp", "AmtIrp", A, Rate, "SetPartyLineRemark(1)"},
        {5, "", "", 'C', "AmtnBc", "AmtBc", A, NoRate, "SetCashAccountLine"},
        {6, "", "", 'C', "AmtnBb", "AmtBb", A, NoRate, "SetBankAccountLine;ClearChkNo"},
        {8, "RtId!=T", "", 'C', "AmtnIrp", "AmtIrp", A, Rate, "SetPartyLineRemark(2)"},
        {9, "", "", 'C', "AmtnOther", "", A, NoRate, "SetPartyLineRemark(2)"},
        {10, "", "", 'C', "AmtnDiscnt", "", A, NoRate, ""},
        {11, "", "", 'C', "AmtnArp", "AmtArp", A, Rate, "SetPartyLineRemark(1,1)"},
        {12, "", "", 'C', "AmtnDiffC", "", A, NoRate, ""},
    }},
    {"EP", true, {
        {1, "UseTemplateLine", "", 'D', "AmtnNet", "", A, NoRate, "RemarkFromLineRemIfEmpty"},
        {2, "!TaxAccountHasInvoice", "", 'D', "Tax", "", A, NoRate, "SetInvoiceRemark"},
        {3, "!PartyAccountHasObject", "", 'C', "AmtnTotal", "", A, NoRate, "SetPartyLineRemark(2,2);AppendBillRemark"},
    }},
    {"ER", true, {
        {1, "!PartyAccountHasObject", "", 'D', "AmtnTotal", "", A, NoRate, "SetPartyLineRemark(1,1);AppendBillRemark"},
        {5, "UseTemplateLine", "", 'C', "AmtnNet", "", A, NoRate, "RemarkFromLineRemIfEmpty"},
        {6, "!TaxAccountHasInvoice", "", 'C', "Tax", "", A, NoRate, "SetInvoiceRemark"},
    }},
    {"R0", false, {
        {1, "", "", 'D', "AmtnTotal", "", A, NoRate, "SetNoteLineRemark(0)"},
        {2, "", "", 'C', "AmtnTotal", "", A, NoRate, "SetPartyLineRemark(1,1)"},
    }},
    {"R1", true, {
        {1, "", "", 'D', "AmtnTotal", "", A, NoRate, "BankAccountLine"},
        {2, "UseTemplateLine", "", 'C', "AmtnTotal", "", A, NoRate, "SetNoteLineRemark(0)"},
    }},
    {"R2", true, {
        {1, "", "BankLedgerAccount", 'D', "AmtnTotal", "", A, NoRate, "SetBankAccountLine"},
        {2, "UseTemplateLine", "", 'C', "AmtnTotal", "", A, NoRate, "SetNoteLineRemark(0)"},
    }},
    {"R3", false, {
        {1, "", "", 'D', "AmtnTotal", "", A, NoRate, "SetPartyLineRemark(1,1)"},
        {2, "", "", 'C', "AmtnTotal", "", A, NoRate, "SetBankAccountLine"},
    }},
    {"R4,R5", false, {
        {1, "", "", 'D', "AmtnTotal", "", A, NoRate, "SetPartyLineRemark(1,1)"},
        {2, "", "", 'C', "AmtnTotal", "", A, NoRate, "SetNoteLineRemark(0)"},
    }},
    {"R6", false, {
        {1, "", "", 'D', "AmtnTotal", "", A, NoRate, "SetBankNameRemark"},
        {2, "", "", 'C', "AmtnTotal", "", A, NoRate, "SetNoteLineRemark(0)"},
    }},
    {"R7", false, {
        {1, "", "", 'D', "AmtnTotal", "", A, NoRate, "SetNoteLineRemark(0)"},
        {2, "", "", 'C', "AmtnTotal", "", A, NoRate, "BankAccountLine"},
    }},
    {"P0", false, {
        {1, "", "", 'D', "AmtnTotal", "", A, NoRate, "SetPartyLineRemark(2,2)"},
        {2, "", "", 'C', "AmtnTotal", "", A, NoRate, "SetNoteLineRemark(1)"},
    }},
    {"P2", true, {
        {1, "UseTemplateLine", "", 'D', "AmtnTotal", "", A, NoRate, "SetNoteLineRemark(1)"},
        {2, "", "BankLedgerAccount", 'C', "AmtnTotal", "", A, NoRate, "SetBankAccountLine"},
    }},
    {"P3", false, {
        {1, "", "", 'D', "AmtnTotal", "", A, NoRate, "SetBankAccountLine"},
        {2, "", "", 'D', "AmtnTotal", "", A, NoRate, "SetPartyLineRemark(2)"},
        {3, "", "", 'C', "AmtnTotal", "", A, NoRate, "SetNoteLineRemark(1)"},
        {4, "", "", 'C', "AmtnTotal", "", A, NoRate, "SetPartyLineRemark(2,2)"},
    }},
    {"P4", false, {
        {1, "", "", 'D', "AmtnTotal", "", A, NoRate, "SetNoteLineRemark(1)"},
        {2, "", "", 'C', "AmtnTotal", "", A, NoRate, "SetPartyLineRemark(2,2)"},
    }},
    // A side whose template account carries an object got its lines from the reader.
    {"KL,KM", true, {
        {1, "DebitObjectAccount=", "", 'D', "AmtnTotal", "", A, NoRate, "SetPartyLineRemark(2,2)"},
        {2, "CreditObjectAccount=", "", 'C', "AmtnTotal", "", A, NoRate, "SetNoteLineRemark(1)"},
    }},
    {"R8", false, {
        {1, "", "BankLedgerAccount", 'D', "AmtnTotal+CasRto-AmtnDifCas", "", A, NoRate, "SetBankAccountLine"},
        {2, "", "", 'D', "AmtnDifCas", "", A, NoRate, ""},
        {3, "", "", 'D', "CasRto", "", A, NoRate, ""},
        {4, "", "", 'C', "AmtnTotal", "", A, NoRate, "SetNoteLineRemark(0)"},
        {5, "", "", 'C', "CasRto", "", A, NoRate, ""},
        {6, "", "", 'C', "CasRto", "", A, NoRate, ""},
    }},
    {"R9", false, {
        {1, "", "", 'D', "AmtnTotal", "", A, NoRate, "SetPartyLineRemark(2,2)"},
        // The notes line names the note's own customer, not the supplier the template line was made for.
        {2, "", "NoteParty", 'C', "AmtnTotal", "", A, NoRate, "SetNoteLineRemark(0);FillLineObject"},
    }},
    {"CR", false, {
        {1, "", "", 'D', "AmtnIrp", "AmtIrp", NZ, Rate4, "SetPartyLineRemark(1)"},
        {2, "", "", 'C', "AmtnTotal", "AmtTotal", NZ, Rate4, "SetPartyLineRemark(1,1)"},
    }},
    {"CP", false, {
        {1, "", "", 'D', "AmtnTotal", "AmtTotal", NZ, Rate4, "SetPartyLineRemark(2,2)"},
        {2, "", "", 'C', "AmtnIrp", "AmtIrp", NZ, Rate4, "SetPartyLineRemark(2)"},
    }},
};

// Signals a mistake in a rule table, not in a bill. CheckLineRuleTables collects these messages as
// problems; RunLineRule does not catch them, so there they reach the caller.
class RuleError : public std::logic_error {
public:
    explicit RuleError(const QString& m) : std::logic_error(m.toStdString()) {}
};

// ---- values of the bill's records

// The current change line of an asset bill; null when there is none.
const DataSet* changeLine(const VoucherGeneration& g) {
    const MSQLTable* body = g.tables.BodyTable.get();
    // The table name is tested because the body table belongs to whichever bill is being posted,
    // and the AMTN_ fields read by the callers are those of a TF_FX line.
    if (!body || !body->isOpen() || body->isEmpty() || g.tables.BodyTableName != u"TF_FX") return nullptr;
    return body;
}

// The change line's old and new value, share and rest differ at the company's decimals.
bool assetChanged(const VoucherGeneration& g) {
    const DataSet* l = changeLine(g);
    if (!l) return false;
    const int places = g.ctx.record.AmtPoint;
    const auto differ = [&](const char* oldField, const char* newField) {
        return CompareFloat(l->asDecimal(QLatin1String(oldField)), l->asDecimal(QLatin1String(newField)), places) != 0;
    };
    // One differing pair is enough; the three pairs are compared separately, so opposite changes
    // in two of them cannot cancel out.
    return differ("AMTN_SHARE_OLD", "AMTN_SHARE_NEW") || differ("AMTN_OLD", "AMTN_NEW") ||
           differ("AMTN_REST_OLD", "AMTN_REST_NEW");
}

// CST of the bill's head record, found again by the bill's keys; 0 when it is not there.
Decimal headCost(VoucherGeneration& g) {
    MSQLTable* head = g.tables.HeadTable.get();
    if (!head || !head->isOpen()) return {};
    const QVariantList keys = g.headKeyValues();
    // Without key values there is nothing to search for, so the cost is zero and the record the
    // table happens to stand on is not used.
    if (keys.isEmpty() || !head->findKey(keys)) return {};
    return head->asDecimal(QStringLiteral("CST"));
}

// Flags and amounts the rules take from the bill's records rather than from the state.
std::optional<bool> billFlag(const VoucherGeneration& g, const QString& name) {
    // An empty optional means that the name is not a bill flag at all, which holds reports as an
    // error; a known flag without a change line is simply false.
    if (name == u"Changed") return assetChanged(g);
    return std::nullopt;
}

// Works like billFlag: a known name always yields a number, zero when its record is absent, so the
// table check can resolve it with no bill loaded.
std::optional<Decimal> billAmount(VoucherGeneration& g, const QString& name) {
    if (name == u"Change") {
        const DataSet* l = changeLine(g);
        return l ? l->asDecimal(QStringLiteral("AMTN_NEW")) - l->asDecimal(QStringLiteral("AMTN_OLD")) : Decimal();
    }
    if (name == u"HeadCost") return headCost(g);
    return std::nullopt;
}

// ---- amounts

Decimal amountOf(VoucherGeneration& g, const QString& name) {
    // The state is asked first, so an amount there hides a bill amount of the same name.
    if (const Decimal* d = g.var.amount(name)) return *d;
    if (const auto d = billAmount(g, name)) return *d;
    throw RuleError(QStringLiteral("line rule: unknown amount %1").arg(name));
}

// Adds up amount names joined by plus and minus, with no brackets, numbers or leading sign. For
// "AmtnTotal+CasRto-AmtnDifCas" with 1000, 20 and 5, the plus books 1000, the minus books 20 and
// the end of the text takes off 5, giving 1015.
Decimal evaluate(VoucherGeneration& g, const QString& expr) {
    Decimal sum;
    QString name;
    int sign = 1;
    const auto flush = [&] {
        // An empty name comes from an empty text, a leading or trailing sign, or two signs in a
        // row. Callers therefore test an optional amount for emptiness before they evaluate it.
        if (name.isEmpty()) throw RuleError(QStringLiteral("line rule: bad amount %1").arg(expr));
        sum += sign > 0 ? amountOf(g, name) : -amountOf(g, name);
        name.clear();
    };
    for (QChar c : expr) {
        if (c == u'+' || c == u'-') {
            // The finished name must be booked with the sign that stood before it, so flush comes
            // ahead of the new sign.
            flush();
            sign = c == u'+' ? 1 : -1;
        } else if (!c.isSpace()) {
            name += c;
        }
    }
    // No operator follows the last name, so it is still waiting to be added here.
    flush();
    return sum;
}

// ---- conditions

QString settingText(const CompanyContext& ctx, const QString& name, bool* known) {
    *known = true;
    // The known flag separates a setting that is empty, which is a valid value to compare, from a
    // name that is no setting.
    if (name == u"StockVoucherMode") return ctx.record.StockVoucherMode;
    if (name == u"VoucherLineOption") return ctx.record.VoucherLineOption;
    *known = false;
    return {};
}

QString textOf(const VoucherGeneration& g, const QString& name) {
    // Texts of the state win over company settings of the same name.
    if (const QString* t = g.var.text(name)) return *t;
    bool known = false;
    const QString s = settingText(g.ctx, name, &known);
    if (!known) throw RuleError(QStringLiteral("line rule: unknown text %1").arg(name));
    return s;
}

// Every term is evaluated, so that a check of the tables sees each name.
bool holds(const VoucherGeneration& g, const QString& when) {
    // An empty condition has no terms and so holds. Terms are joined by & and all must be true;
    // there is no "or", which is why RT lists AmtnIrp at two positions, 4 for "RtId!=T" and 12 for
    // "RtId=T".
    bool all = true;
    for (QString term : when.split(u'&', Qt::SkipEmptyParts)) {
        term = term.trimmed();
        const int ne = term.indexOf(QLatin1String("!=")), eq = term.indexOf(u'=');
        // The unequal sign has to be looked for first: "RtId!=T" also contains an equals sign, and
        // read that way the name would become "RtId!".
        if (ne > 0) {
            // The comparison stands to the left of && on purpose: on the right it would be skipped
            // once all is false, and an unknown name there would go unnoticed.
            all = (textOf(g, term.left(ne)) != term.mid(ne + 2)) && all;
        } else if (eq > 0) {
            // Nothing after the equals sign means a test for an empty text, as in
            // "DebitObjectAccount=".
            all = (textOf(g, term.left(eq)) == term.mid(eq + 1)) && all;
        } else {
            const bool negate = term.startsWith(u'!');
            const QString name = negate ? term.mid(1) : term;
            bool value = false;
            if (const bool* f = g.var.flag(name)) {
                value = *f;
            } else if (const auto b = billFlag(g, name)) {
                value = *b;
            } else {
                throw RuleError(QStringLiteral("line rule: unknown flag %1").arg(name));
            }
            // Comparing with negate flips the flag: for "!PartyAccountHasObject" a false flag
            // gives true.
            all = (value != negate) && all;
        }
    }
    return all;
}

// ---- actions

struct Action {
    // One step of a before or after list, with its arguments still as text; runAction gives them
    // their meaning.
    QString name;
    QStringList args;
};

// Splits a list such as "SetPartyLineRemark(2,2);AppendBillRemark" into two actions in their
// written order, the first with the arguments "2" and "2", the second with none.
QList<Action> parseActions(const QString& text) {
    QList<Action> out;
    for (QString a : text.split(u';', Qt::SkipEmptyParts)) {
        a = a.trimmed();
        Action act;
        const int open = a.indexOf(u'(');
        if (open < 0) {
            act.name = a;
        } else {
            if (!a.endsWith(u')')) throw RuleError(QStringLiteral("line rule: bad action %1").arg(a));
            act.name = a.left(open);
            // The length leaves out the name and both brackets: "SetNoteLineRemark(0)" has 20
            // characters and its bracket at 17, so one character remains. Empty brackets still
            // produce one empty argument, so an action without arguments must be written without
            // brackets.
            act.args = a.mid(open + 1, a.size() - open - 2).split(u',');
            for (QString& s : act.args) s = s.trimmed();
        }
        out << act;
    }
    return out;
}

// An optional argument that was left out reads as empty, as the second one does in
// "SetPartyLineRemark(1)".
QString arg(const Action& a, int i) { return i < a.args.size() ? a.args.at(i) : QString(); }

// Called ahead of the dry test in the branches of runAction, so that the table check also reports
// a wrong number of arguments.
void requireArgs(const Action& a, int least, int most) {
    if (a.args.size() < least || a.args.size() > most)
        throw RuleError(QStringLiteral("line rule: %1 takes %2 to %3 arguments").arg(a.name).arg(least).arg(most));
}

// A text of the state by name; checked only (empty) when `g` is null.
QString stateText(const VoucherGeneration* g, const QString& name) {
    // A default state that serves only to resolve names when no bill is at hand; it is built once
    // and not changed.
    static const TVohVar names;
    const QString* t = (g ? g->var : names).text(name);
    if (!t) throw RuleError(QStringLiteral("line rule: unknown text %1").arg(name));
    return *t;
}

// The produced product of a manufacturing bill's head record.
QString headProduct(const VoucherGeneration& g) {
    const MSQLTable* head = g.tables.HeadTable.get();
    // The field is tested as well because head tables of other bills need not have MRP_NO; the
    // product is then empty.
    if (!head || !head->isOpen() || head->isEmpty() || !head->hasField(QStringLiteral("MRP_NO"))) return {};
    return head->asString(QStringLiteral("MRP_NO")).trimmed();
}

// Runs an action; with `line` null it only checks the action and its arguments.
void runAction(VoucherGeneration* g, VoucherLine* line, const Action& a) {
    const QString& n = a.name;
    // In the table check both g and line are null. A branch must therefore check its arguments
    // first and leave before it touches either of them; a new action has to keep that order.
    const bool dry = line == nullptr;
    if (n == u"SetCashAccountLine") {
        requireArgs(a, 0, 0);
        if (!dry) SetCashAccountLine(*g, *line);
    } else if (n == u"SetBankAccountLine") {
        requireArgs(a, 0, 0);
        if (!dry) SetBankAccountLine(*g, *line);
    } else if (n == u"SetNoteBankLine") {
        requireArgs(a, 0, 0);
        if (!dry) SetNoteBankLine(*g, *line);
    } else if (n == u"BankAccountLine") {  // the bank remark and object on the template's account
        requireArgs(a, 0, 0);
        if (dry) return;
        // SetBankAccountLine may put another account on the line, so the template's account is
        // saved and put back, leaving only the other effects of the call.
        const QString keep = line->AccNo;
        SetBankAccountLine(*g, *line);
        line->AccNo = keep;
    } else if (n == u"BankLedgerAccount") {
        requireArgs(a, 0, 0);
        // A bank without its own ledger account leaves the template's account in place.
        if (!dry && !g->var.BaccAccNo.isEmpty()) SetLineAccount(*g, *line, g->var.BaccAccNo);
    } else if (n == u"SetNoteLineRemark") {
        requireArgs(a, 1, 1);
        if (!dry) SetNoteLineRemark(*g, *line, arg(a, 0));
    } else if (n == u"SetPartyLineRemark") {
        requireArgs(a, 1, 2);
        if (!dry) SetPartyLineRemark(*g, *line, arg(a, 0), arg(a, 1));
    } else if (n == u"SetInvoiceRemark") {
        requireArgs(a, 0, 0);
        if (!dry) SetInvoiceRemark(*g, *line);
    } else if (n == u"SetProductRemark") {
        requireArgs(a, 0, 0);
        if (!dry) SetProductRemark(*g, *line);
    } else if (n == u"AppendBillRemark") {
        requireArgs(a, 0, 0);
        if (!dry) AppendBillRemark(*g, *line);
    } else if (n == u"SetReturnDateRemark") {
        requireArgs(a, 0, 0);
        if (!dry) SetReturnDateRemark(*g, *line);
    } else if (n == u"SetBankNameRemark") {
        requireArgs(a, 0, 0);
        if (!dry) SetBankNameRemark(*g, *line);
    } else if (n == u"SetNameRemark") {
        requireArgs(a, 1, 1);
        if (!dry) SetNameRemark(*g, *line, arg(a, 0));
    } else if (n == u"SetPeriodRemark") {
        requireArgs(a, 0, 0);
        if (!dry) SetPeriodRemark(*g, *line);
    } else if (n == u"SetLineAccount" || n == u"SetLineAccountIfEmpty") {
        requireArgs(a, 1, 1);
        // Resolved before the dry return, so that a misspelled text name is found by the table
        // check and not first by a bill.
        const QString acc = stateText(g, arg(a, 0));
        if (dry) return;
        if (n == u"SetLineAccount")
            SetLineAccount(*g, *line, acc);
        else
            SetLineAccountIfEmpty(*g, *line, acc);
    } else if (n == u"AccNoIfEmpty") {  // the account alone, its object left as it is
        requireArgs(a, 1, 1);
        const QString acc = stateText(g, arg(a, 0));
        if (!dry && line->AccNo.isEmpty()) line->AccNo = acc;
    } else if (n == u"ClearLineObject") {
        requireArgs(a, 0, 0);
        if (dry) return;
        // The date and both ClsId fields are emptied together with the object, while the account
        // number stays.
        line->Obj.clear();
        line->ArpDat = QDate();
        line->ClsId1.clear();
        line->ClsId2.clear();
    } else if (n == u"SetExpenseLineRemark") {  // (case, text of the bill id, text of the bill number)
        requireArgs(a, 3, 3);
        bool isNumber = false;
        const int caseNo = arg(a, 0).toInt(&isNumber);
        // A failed conversion returns 0, which could pass for a real case number, so the flag is
        // tested instead of the value.
        if (!isNumber) throw RuleError(QStringLiteral("line rule: %1 wants a case number").arg(n));
        const QString epId = stateText(g, arg(a, 1)), epNo = stateText(g, arg(a, 2));
        if (!dry) SetExpenseLineRemark(*g, *line, caseNo, epId, epNo);
    } else if (n == u"ProductStockAccount") {  // the head's product: its own stock account, else AccNoProduct
        requireArgs(a, 1, 1);
        if (arg(a, 0) != u"In" && arg(a, 0) != u"Out")
            throw RuleError(QStringLiteral("line rule: %1 takes In or Out").arg(n));
        if (dry) return;
        QString in, out;
        // The product's own accounts are set outright, but the general product account only goes
        // through the variant for an empty account, so an account the line already carries is not
        // meant to give way to it.
        if (HasOwnStockAccounts(g->ctx, headProduct(*g), &in, &out))
            SetLineAccount(*g, *line, arg(a, 0) == u"In" ? in : out);
        else
            SetLineAccountIfEmpty(*g, *line, g->var.AccNoProduct);
    } else if (n == u"FillLineObject") {
        requireArgs(a, 0, 0);
        if (!dry) FillLineObjectIfKnown(*g, *line);
    } else if (n == u"ClearChkNo") {
        requireArgs(a, 0, 0);
        if (!dry) line->ClearChkNo = QStringLiteral("T");
    } else if (n == u"RemarkFromLineRemIfEmpty") {
        requireArgs(a, 0, 0);
        // A remark already on the line has precedence over the bill line's.
        if (!dry && line->AccRem.isEmpty()) line->AccRem = g->var.LineRem;
    } else if (n == u"NoteParty") {  // the note's own customer, from the bill's head record
        requireArgs(a, 0, 0);
        if (dry) return;
        MSQLTable* head = g->tables.HeadTable.get();
        if (head && head->isOpen() && !head->isEmpty() && head->hasField(QStringLiteral("CUS_NO"))) {
            // This changes the shared state and not the line, so the new party also holds for the
            // actions and lines that follow. R9 therefore runs it on its second line, ahead of the
            // remark and object that need the customer, after the first line was written with the
            // earlier party.
            g->var.CusNo = head->asString(QStringLiteral("CUS_NO")).trimmed();
            g->var.CusSnm =
                LookupName(g->ctx, sharedTables(g->ctx).table(QStringLiteral("CUST")), g->var.CusNo, QStringLiteral("SNM"));
        }
    } else {
        throw RuleError(QStringLiteral("line rule: unknown action %1").arg(n));
    }
}

void runActions(VoucherGeneration& g, VoucherLine& line, const char* actions) {
    for (const Action& a : parseActions(QString::fromLatin1(actions))) runAction(&g, &line, a);
}

void applyEntry(VoucherGeneration& g, VoucherLine& line, const LineLayout& e) {
    // These actions come first because they may change the state from which the amounts are then
    // read, or set an account that the later actions build on.
    runActions(g, line, e.before);
    line.Dc = QString(QChar::fromLatin1(e.dc));
    const Decimal x = evaluate(g, QString::fromLatin1(e.amtn));
    line.Amtn = x;
    if (*e.amt) {
        const Decimal y = evaluate(g, QString::fromLatin1(e.amt));
        // The local amount is written without a condition; only the foreign one can be held back
        // when it is zero.
        if (e.amtIf == ForeignIf::Always || !y.isZero()) line.Amt = y;
        // A zero foreign amount cannot be divided by, so the line then keeps the rate it had.
        if (e.rate != LineRate::None && !y.isZero()) line.ExcRto = (x / y).round(e.rate == LineRate::Ratio4 ? 4 : 8);
    }
    // Run last, so that these actions find side, amounts and rate already set on the line.
    runActions(g, line, e.after);
}

}  // namespace

const std::vector<LineRuleTable>& LineRuleTables() {
    // Joined once on first use and kept until the program ends, which is what lets FindLineRule
    // hand out pointers into it. The tables of this file come first, then the trade ones, then
    // those for assets and manufacturing.
    static const std::vector<LineRuleTable> all = [] {
        std::vector<LineRuleTable> t = kTables;
        for (const auto* more : {&TradeLineRuleTables(), &AssetManufacturingLineRuleTables()})
            t.insert(t.end(), more->begin(), more->end());
        return t;
    }();
    return all;
}

// The first table that lists the id wins, so an id repeated in a later table has no effect there.
// Null means that the bill has no rule.
const LineRuleTable* FindLineRule(const QString& bilId) {
    for (const LineRuleTable& t : LineRuleTables())
        if (BillIdIn(QString::fromLatin1(t.bilIds), bilId)) return &t;
    return nullptr;
}

void RunLineRule(VoucherGeneration& g, const LineRuleTable& table) {
    std::vector<VoucherLine>& lines = g.tables.Lines;
    // Lines made by a reader stand at the front and are complete, so such tables start behind
    // them: with 2 reader lines out of 5, indexes 2, 3 and 4 become positions 1, 2 and 3.
    size_t i = table.afterReaderLines && g.var.ReaderLineCount > 0 ? size_t(g.var.ReaderLineCount) : 0;
    // The position advances with every line, even one that no entry covers. RT has no position 3,
    // so its third line stays as the template made it and the fourth still meets position 4.
    for (int position = 1; i < lines.size(); ++i, ++position) {
        for (const LineLayout& e : table.layout) {
            if (e.position != position) continue;
            if (holds(g, QString::fromLatin1(e.when))) applyEntry(g, lines[i], e);
            // Leaves after the entry for this position even when its condition failed; a second
            // entry with the same position would not be reached, and the table check reports it.
            break;
        }
    }
}

bool ApplyLineRules(VoucherGeneration& g) {
    // A bill without a table keeps its lines as they are, and the balance check still decides the
    // result.
    if (const LineRuleTable* t = FindLineRule(g.var.BilId)) RunLineRule(g, *t);
    return CheckVoucherBalance(g);
}

QStringList CheckLineRuleTables(const std::vector<LineRuleTable>& tables) {
    QStringList problems;
    CompanyContext none;
    // An empty generation is enough, since only names and syntax are tested and the computed
    // values are thrown away.
    VoucherGeneration g(none);
    for (const LineRuleTable& t : tables) {
        QList<int> seen;
        for (const LineLayout& e : t.layout) {
            const QString where = QStringLiteral("%1 position %2: ").arg(QLatin1String(t.bilIds)).arg(e.position);
            // Each entry has its own try, so a bad one adds its first problem and the check goes
            // on with the next. An empty result means that no problem was found.
            try {
                if (seen.contains(e.position)) throw RuleError(QStringLiteral("position twice"));
                seen << e.position;
                if (e.dc != 'D' && e.dc != 'C') throw RuleError(QStringLiteral("side must be D or C"));
                holds(g, QString::fromLatin1(e.when));
                evaluate(g, QString::fromLatin1(e.amtn));
                if (*e.amt) evaluate(g, QString::fromLatin1(e.amt));
                // The null pointers select the dry run, in which runAction tests names and
                // arguments only.
                for (const char* list : {e.before, e.after})
                    for (const Action& a : parseActions(QString::fromLatin1(list))) runAction(nullptr, nullptr, a);
            } catch (const RuleError& x) {
                problems << where + QString::fromUtf8(x.what());
            }
        }
    }
    return problems;
}

}  // namespace qen
