/*
 * Holds the demo company's fixed master data as constant tables and writes them to the databases
 * through Filler::row, which turns each entry into one INSERT and keeps the row counts for the
 * summary. The tables refer to each other by plain codes (department, account, bank, user), so a
 * code changed in one place must be changed wherever it is used. Of the fill steps here FillMoney
 * alone draws from the Random, for bank account numbers and exchange rates. ClosePeriods stands
 * apart: it updates the company row that FillSystem wrote, and runs after the bills are made.
 */
#include "DemoMasterData.h"

#include <QSqlQuery>

#include <algorithm>

namespace qen::demo {

// Inserts one row from name and value pairs and counts it. Fields without a value are left out of
// the statement, so their columns get the database default or NULL. For the department 0000, whose
// UP is empty, the statement is INSERT INTO DEPT (DEP,NAME,ENG_NAME) VALUES (?,?,?). Table and
// column names go into the SQL as text and must therefore be constants of the program; the values
// are bound.
void Filler::row(const char* table, std::initializer_list<Field> fields) {
    QStringList cols, marks;
    QVariantList values;
    for (const auto& [name, v] : fields) {
        // Zero is a value and stays: STORE_CH_TYPE 0 is written, while the null DUT_OT_D of staff
        // who do not leave is dropped.
        if (!v.isValid() || v.isNull()) continue;
        // Empty strings are dropped like nulls, so the constant tables can use "" for nothing.
        if (v.typeId() == QMetaType::QString && v.toString().isEmpty()) continue;
        cols << QLatin1String(name);
        marks << QStringLiteral("?");
        values << v;
    }
    // At least one field must have a value, since an empty column list is not valid SQL.
    Database::exec(db_, Sql(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                .arg(QLatin1String(table), cols.join(u','), marks.join(u',')),
                            values));
    // Counted after the insert, so a row that fails with an error is not in the summary.
    const QString t = QLatin1String(table);
    // The database is part of the match because a table name can occur in more than one: PSWD gets
    // one entry for JxxSystem and another for Template.
    for (DemoTableCount& c : counts_)
        if (c.database == alias_ && c.table == t) {
            ++c.rows;
            return;
        }
    // The first row of a table opens its entry at 1, which puts the entries in the order in which
    // the tables were first filled.
    counts_.push_back({alias_, t, 1});
}

namespace {

// ---------------------------------------------------------------- master data

struct Dept {
    // up is the department directly above and empty at the top. It must name another entry of the
    // table, and following it must end at an empty one, because FillOrganisation walks this chain.
    const char *dep, *name, *eng, *up;
};
const Dept kDepts[] = {
    {"0000", "总公司", "Head Office", ""},
    {"1000", "管理部", "Administration Division", "0000"},
    {"1100", "财务课", "Finance Section", "1000"},
    {"2000", "业务部", "Sales Division", "0000"},
    {"2100", "国内业务课", "Domestic Sales Section", "2000"},
    {"2200", "国外业务课", "Export Sales Section", "2000"},
    {"3000", "采购部", "Purchasing Division", "0000"},
};

// dep must be a code of kDepts. mail is the part before the @; FillOrganisation appends
// kMailDomain.
struct Staff {
    const char *no, *name, *eng, *dep, *mail;
    bool leaves;  // leaves the company after the eighth month
};
const Staff kStaff[] = {
    {"S001", "陈志明", "Chen Chih-Ming", "2100", "chihming.chen", false},
    {"S002", "林美玲", "Lin Mei-Ling", "2100", "meiling.lin", false},
    {"S003", "王建宏", "Wang Chien-Hung", "2200", "chienhung.wang", false},
    {"S004", "张雅婷", "Chang Ya-Ting", "2200", "yating.chang", false},
    {"S005", "李俊杰", "Li Chun-Chieh", "3000", "chunchieh.li", false},
    {"S006", "黄淑芬", "Huang Shu-Fen", "1100", "shufen.huang", false},
    {"S007", "吴家豪", "Wu Chia-Hao", "1100", "chiahao.wu", false},
    {"S008", "郑雅文", "Cheng Ya-Wen", "1100", "yawen.cheng", false},
    {"S009", "刘怡君", "Liu Yi-Chun", "1000", "yichun.liu", false},
    {"S010", "周冠宇", "Chou Kuan-Yu", "2100", "kuanyu.chou", true},
};
const char* const kMailDomain = "@tingfeng.com.tw";

// up names the summary account above, or is empty. Nothing here says whether an account is a
// summary account: FillMoney works that out from the up values of the others. A contra account
// carries the side opposite to its neighbours, as 4191 with D beside 4101 with C. receivable and
// cash become the SW_ARP and SW_CAS flags.
struct Account {
    const char *no, *name, *up, *dc, *swObj, *cur, *eng;
    bool receivable, cash;
};
// Accounts with sub-accounts are summary accounts (CLS "1"); the others take postings (CLS "0").
const Account kAccounts[] = {
    {"1101", "现金", "", "D", "", "", "Cash", false, true},
    {"110101", "库存现金", "1101", "D", "4", "", "Cash on Hand", false, true},
    {"110102", "零用金", "1101", "D", "4", "", "Petty Cash", false, true},
    {"1102", "银行存款", "", "D", "", "", "Cash in Banks", false, true},
    {"110201", "银行存款-永信活存", "1102", "D", "4", "", "Bank - Yung Hsin Savings", false, true},
    {"110202", "银行存款-台联支存", "1102", "D", "4", "", "Bank - Tai Lien Checking", false, true},
    {"110203", "银行存款-永信美元", "1102", "D", "4", "USD", "Bank - Yung Hsin USD", false, true},
    {"110204", "银行存款-丰和日圆", "1102", "D", "4", "JPY", "Bank - Feng Ho JPY", false, true},
    {"110205", "银行存款-永信欧元", "1102", "D", "4", "EUR", "Bank - Yung Hsin EUR", false, true},
    {"110206", "银行存款-丰和港币", "1102", "D", "4", "HKD", "Bank - Feng Ho HKD", false, true},
    {"1121", "应收票据", "", "D", "5", "", "Notes Receivable", true, false},
    {"1123", "托收票据", "", "D", "5", "", "Notes in Collection", true, false},
    {"1124", "质押票据", "", "D", "5", "", "Pledged Notes", true, false},
    {"1131", "应收账款", "", "D", "2", "", "Accounts Receivable", true, false},
    {"1141", "其他应收款", "", "D", "2", "", "Other Receivables", true, false},
    {"1181", "预付货款", "", "D", "2", "", "Prepayments for Purchases", true, false},
    {"1191", "暂付款", "", "D", "3", "", "Temporary Payments", false, false},
    {"1231", "商品存货", "", "D", "6", "", "Merchandise Inventory", false, false},
    {"1251", "进项税额", "", "D", "8", "", "Input VAT", false, false},
    {"2121", "应付票据", "", "C", "5", "", "Notes Payable", true, false},
    {"2125", "贴现票据负债", "", "C", "5", "", "Discounted Notes", true, false},
    {"2131", "应付账款", "", "C", "2", "", "Accounts Payable", true, false},
    {"2141", "应付费用", "", "C", "", "", "Accrued Expenses", false, false},
    {"2151", "销项税额", "", "C", "8", "", "Output VAT", false, false},
    {"2161", "预收货款", "", "C", "2", "", "Advance Receipts", true, false},
    {"2171", "代收款", "", "C", "", "", "Receipts under Custody", false, false},
    {"2181", "暂收款", "", "C", "", "", "Temporary Receipts", false, false},
    {"3101", "股本", "", "C", "", "", "Capital Stock", false, false},
    {"3351", "累积盈亏", "", "C", "", "", "Retained Earnings", false, false},
    {"4101", "销货收入", "", "C", "", "", "Sales Revenue", false, false},
    {"4191", "销货退回及折让", "", "D", "", "", "Sales Returns and Allowances", false, false},
    {"5101", "销货成本", "", "D", "", "", "Cost of Goods Sold", false, false},
    {"6100", "营业费用", "", "D", "", "", "Operating Expenses", false, false},
    {"610101", "薪资支出", "6100", "D", "", "", "Salaries", false, false},
    {"610102", "租金支出", "6100", "D", "", "", "Rent", false, false},
    {"610103", "文具用品", "6100", "D", "", "", "Stationery", false, false},
    {"610104", "运费", "6100", "D", "", "", "Freight", false, false},
    {"610105", "邮电费", "6100", "D", "", "", "Postage and Telephone", false, false},
    {"610106", "水电瓦斯费", "6100", "D", "", "", "Utilities", false, false},
    {"610107", "保险费", "6100", "D", "", "", "Insurance", false, false},
    {"610108", "交际费", "6100", "D", "", "", "Entertainment", false, false},
    {"610109", "旅费", "6100", "D", "", "", "Travel", false, false},
    {"610110", "杂项支出", "6100", "D", "", "", "Miscellaneous Expenses", false, false},
    {"7100", "营业外收入", "", "C", "", "", "Non-operating Income", false, false},
    {"710101", "利息收入", "7100", "C", "", "", "Interest Income", false, false},
    {"710102", "汇兑收益", "7100", "C", "", "", "Foreign Exchange Gain", false, false},
    {"710103", "其他收入", "7100", "C", "", "", "Other Income", false, false},
    {"7500", "营业外支出", "", "D", "", "", "Non-operating Expenses", false, false},
    {"750101", "利息费用", "7500", "D", "", "", "Interest Expense", false, false},
    {"750102", "汇兑损失", "7500", "D", "", "", "Foreign Exchange Loss", false, false},
    {"750103", "银行手续费", "7500", "D", "", "", "Bank Charges", false, false},
    {"750104", "其他损失", "7500", "D", "", "", "Other Losses", false, false},
    {"750105", "贴现利息", "7500", "D", "", "", "Discount Interest", false, false},
};

// The codes are what kBankAccounts refers to in its last column.
struct Bank {
    const char *no, *name;
    int clearingDays;
};
// B02 is also named directly by the income bills, as the bank of a note received, so it cannot be
// renamed here alone.
const Bank kBanks[] = {
    {"B01", "永信商业银行 南京东路分行", 1}, {"B02", "台联商业银行 中山分行", 1},
    {"B03", "丰和国际商业银行 信义分行", 2}, {"B04", "东成商业银行 板桥分行", 2},
    {"B05", "大安储蓄银行 台中分行", 3},
};

// type "1" is a bank account, with a bank code and a drawn account number; type "2" is cash and
// has neither. An empty cur means the local currency.
struct BankAccount {
    const char *no, *name, *type, *cur, *acc, *dep, *bank;
};
// Each acc is an entry of kAccounts with the same currency: BK03 and 110203 are both USD. DemoBook
// names CA01, CA02 and BK02 directly as cash, petty cash and checking account, so those codes must
// stay.
const BankAccount kBankAccounts[] = {
    {"CA01", "库存现金", "2", "", "110101", "1100", ""},
    {"CA02", "零用金", "2", "", "110102", "1000", ""},
    {"BK01", "永信银行 活期存款", "1", "", "110201", "1100", "B01"},
    {"BK02", "台联银行 支票存款", "1", "", "110202", "1100", "B02"},
    {"BK03", "永信银行 美元存款", "1", "USD", "110203", "1100", "B01"},
    {"BK04", "丰和银行 日圆存款", "1", "JPY", "110204", "1100", "B03"},
    {"BK05", "永信银行 欧元存款", "1", "EUR", "110205", "1100", "B01"},
    {"BK06", "丰和银行 港币存款", "1", "HKD", "110206", "1100", "B03"},
};

// Amounts are whole numbers so that the drift is computed without rounding surprises of floating
// point: 318500 stands for 31.85 per dollar and 2085 for 0.2085 per yen. A dollar spread of 500 is
// 0.05 on either side of the middle rate.
struct Currency {
    const char *id, *name;
    int mid, spread;  // NTD per unit, in ten-thousandths
};
const Currency kCurrencies[] = {
    {"USD", "美元", 318500, 500}, {"JPY", "日圆", 2085, 8}, {"EUR", "欧元", 346000, 1200}, {"HKD", "港币", 40750, 150}};
// Rates are set at the start of each quarter of the year.
const int kRateMonths[] = {0, 3, 6, 9};

// acc is the account behind the item. It should be one that takes postings, not a summary account
// such as 6100.
struct Item {
    const char *no, *name, *acc;
};
// The expense and income bills type these codes directly, E01 for the rent for example, and the
// opening bills use O01 and O02, which lead to the receivable and payable accounts 1131 and 2131.
// Several items may share an account, as I02, I03 and I04 do.
const Item kItems[] = {
    {"E01", "房租", "610102"},     {"E02", "水电费", "610106"},   {"E03", "运费", "610104"},
    {"E04", "文具用品", "610103"}, {"E05", "邮电费", "610105"},   {"E06", "保险费", "610107"},
    {"E07", "交际费", "610108"},   {"E08", "差旅费", "610109"},   {"E09", "银行手续费", "750103"},
    {"E10", "利息支出", "750101"}, {"E11", "杂项支出", "610110"}, {"I01", "利息收入", "710101"},
    {"I02", "租金收入", "710103"}, {"I03", "佣金收入", "710103"}, {"I04", "废料出售收入", "710103"},
    {"O01", "期初应收账款", "1131"}, {"O02", "期初应付账款", "2131"},
};


// The order counts: password hashes are matched to users by position, and the logins of the
// summary come out in the same order, ADMIN first. The third field is a department of kDepts, the
// fourth the user above, empty for ADMIN and MANAGER. The bills are made under these names, so
// DemoBook::actAs depends on them.
const DemoUser kUsers[] = {
    {"ADMIN", "系统管理员", "0000", "", "administrator", "系统管理员", true},
    {"MANAGER", "刘怡君", "1000", "", "finance manager", "财务经理", false},
    {"CASHIER", "黄淑芬", "1100", "MANAGER", "cashier", "出纳", false},
    {"ARCLERK", "吴家豪", "1100", "MANAGER", "receivables clerk", "应收会计", false},
    {"APCLERK", "郑雅文", "1100", "MANAGER", "payables clerk", "应付会计", false},
};

// Rights program codes of the module's windows: the manager holds them all.
const char* const kPrograms[] = {
    "UAA",  "UAB",  "UAC",  "UAG",  "UAH",  "UAI",  "UAJ",  "UAK",  "UAO",  "UBA",  "UBB",  "UBC",  "UBG",
    "UBH",  "UBI",  "UBJ",  "UBK",  "UBP",  "UBQ",  "UCA",  "UCB",  "UCCA", "UCCB", "UCCC", "UCCD", "UCCE",
    "UCK",  "UCM",  "UDAA", "UDAB", "UDAC", "UDBA", "UDBB", "UDBC", "UDC",  "UDD",  "UDE",  "UDF",  "UDG",
    "UDH",  "UFA",  "UFB",  "UFC",  "UFD",
};
// One "T"/"F" per right, in the order DSP APD UPD PRT DEL R_OTH1 R_MENU R_CST R_QTY R_AMT R_TAX.
struct Right {
    const char *usr, *pgm, *flags;
};
// One entry per user and program. A program not listed for a clerk gets no rights row at all,
// which differs from a row of F flags. CASHIER and ARCLERK both have UAA, but the fifth flag, DEL,
// is T for ARCLERK only. The programs used here all occur in kPrograms too, so the manager holds
// whatever a clerk holds.
const Right kClerkRights[] = {
    {"CASHIER", "UAA", "TTTTFFTFTTT"},  {"CASHIER", "UBA", "TTTTFFTFTTT"},  {"CASHIER", "UCA", "TFFTFFTFTTT"},
    {"CASHIER", "UCB", "TFFTFFTFTTT"},  {"CASHIER", "UCCA", "TTTTFFTFTTT"}, {"CASHIER", "UCCB", "TTTTTFTFTTT"},
    {"CASHIER", "UCCC", "TTTTTFTFTTT"}, {"CASHIER", "UCCD", "TTTTTFTFTTT"}, {"CASHIER", "UCCE", "TTTTTFTFTTT"},
    {"CASHIER", "UDBA", "TTTTTTTFTTT"}, {"CASHIER", "UDBB", "TTTTTTTFTTT"}, {"CASHIER", "UDD", "TFFTFFTFTTT"},
    {"CASHIER", "UDF", "TFFTFFTFTTT"},  {"CASHIER", "UDAA", "TTTTTFTFTTT"}, {"ARCLERK", "UAA", "TTTTTFTFTTT"},
    {"ARCLERK", "UAB", "TTTTTFTFTTT"},  {"ARCLERK", "UAC", "TTTTTFTFTTT"},  {"ARCLERK", "UCA", "TTTTTFTFTTT"},
    {"ARCLERK", "UCCA", "TFFTFFTFTTT"}, {"ARCLERK", "UAG", "TFFTFFTTTTT"},  {"ARCLERK", "UAH", "TFFTFFTTTTT"},
    {"ARCLERK", "UAI", "TFFTFFTTTTT"},  {"ARCLERK", "UAJ", "TFFTFFTTTTT"},  {"ARCLERK", "UAK", "TFFTFFTTTTT"},
    {"ARCLERK", "UFA", "TTTTFFTFTTF"},  {"ARCLERK", "UDAA", "TTTTTFTFTTT"}, {"APCLERK", "UBA", "TTTTTFTFTTT"},
    {"APCLERK", "UBB", "TTTTTFTFTTT"},  {"APCLERK", "UBC", "TTTTTFTFTTT"},  {"APCLERK", "UCB", "TTTTTFTFTTT"},
    {"APCLERK", "UCCA", "TFFTFFTFTTT"}, {"APCLERK", "UBG", "TFFTFFTTTTT"},  {"APCLERK", "UBH", "TFFTFFTTTTT"},
    {"APCLERK", "UBI", "TFFTFFTTTTT"},  {"APCLERK", "UBJ", "TFFTFFTTTTT"},  {"APCLERK", "UBK", "TFFTFFTTTTT"},
    {"APCLERK", "UFB", "TTTTFFTFTTF"},  {"APCLERK", "UDAA", "TTTTTFTFTTT"}, {"APCLERK", "UBP", "TTTTTFTFTTT"},
    {"APCLERK", "UBQ", "TFFTFFTTTTT"},
};

// pattern is the number pattern for BILN; kinds with an empty one get no BILN row but still get
// their names in DATAEX.
struct BillKind {
    const char *id, *pattern, *menu, *gb, *big5, *eng;
};
const BillKind kBillKinds[] = {
    {"RT", "RTYMDDNNNN", "QENAA", "收款单", "收款單", "Receipt"},
    {"PT", "PTYMDDNNNN", "QENBA", "付款单", "付款單", "Payment"},
    {"BT", "BTYYMMNNNN", "QENDCA", "存提款单", "存提款單", "Deposit/Withdrawal"},
    {"BM", "BMYYMMNNNN", "QENDCB", "转账单", "轉帳單", "Bank Transfer"},
    {"ER", "ERYMDDNNNN", "QENEXR", "其他收入单", "其他收入單", "Other Income"},
    {"EP", "EPYMDDNNNN", "QENEXP", "其他支出单", "其他支出單", "Other Expense"},
    {"BX", "BXYYMMNNNN", "QENDA", "费用报销单", "費用報銷單", "Expense Claim"},
    {"CR", "CRYMDDNNNN", "QENAC", "应收冲款单", "應收沖款單", "Receivable Write-off"},
    {"CP", "CPYMDDNNNN", "QENBC", "应付冲款单", "應付沖款單", "Payable Write-off"},
    {"R0", "", "QENCA", "应收票据", "應收票據", "Notes Receivable"},
    {"P0", "", "QENCB", "应付票据", "應付票據", "Notes Payable"},
    // Bills of the suite's other programs that the demo writes: sales, purchases, vouchers.
    {"SA", "", "INVSA", "销货单", "銷貨單", "Sales"},
    {"PC", "", "INVPC", "进货单", "進貨單", "Purchase"},
    {"MK", "", "ACCMK", "会计凭证", "會計憑證", "Voucher"},
};

// Report column widths in characters, by column kind.
const int kColumnWidths[38] = {12, 10, 10, 20, 12, 10, 14, 30, 30, 10, 10, 10, 14, 12, 6, 12, 24, 12, 10,
                               10, 10, 20, 10, 10, 8,  20, 10, 14, 12, 10, 10, 10, 12, 14, 12, 10, 10, 10};

}  // namespace

// ---------------------------------------------------------------- fill steps

QStringList DemoBankCodes() {
    QStringList out;
    for (const Bank& b : kBanks) out << l1(b.no);
    return out;
}

// The list is built on the first call and shared afterwards. It keeps the order of kUsers, on
// which the hashes made from it depend.
const QList<DemoUser>& DemoUsers() {
    static const QList<DemoUser> users(std::begin(kUsers), std::end(kUsers));
    return users;
}

// Writes the single COMP row and collects the logins to be shown to the person trying the program.
// The close dates are not set here; ClosePeriods adds them once the bills exist. AMT_POINT matters
// beyond this row, as DemoBook::round takes its decimals from the company record.
void FillSystem(Filler& f, const DemoYear& year, const QString& compName, const QList<QString>& hashes,
                QList<DemoLogin>& logins) {
    QStringList widths;
    // The widths become one text, "12,10,10,20,...", in which a width is found by its position, so
    // an entry cannot be left out or moved without shifting the rest.
    for (int w : kColumnWidths) widths << QString::number(w);
    f.row("COMP", {{"COMPNO", kCompNo},
                   {"NAME", compName},
                   {"TITLE", compName},
                   {"CMP_ADR", u("台北市中山区南京东路二段118号8楼")},
                   {"UNI_NO", QStringLiteral("53816427")},
                   {"STORE_CH_TYPE", 0},
                   {"LANGUAGE_NO", 0},
                   {"AMT_POINT", 2},
                   {"UP_POINT", 4},
                   {"QTY_POINT", 2},
                   {"TAX_POINT", 2},
                   {"FOREIGN_AMT_POINT", 2},
                   {"TAX_RATE", QVariant::fromValue(Decimal(5))},
                   {"CALENDAR_MODE", 0},
                   {"NUMBER_LETTER", 0},
                   {"INVOICE_PERIOD", QStringLiteral("1")},
                   {"LOCAL_CUR", kLocalCurrency},
                   {"LOCAL_CUR_NAME", u("新台币")},
                   {"REMARK_TO_VOUCHER", QString(20, u'T')},
                   {"VOUCHER_ON_SAVE", QString(20, u'T')},
                   {"STOCK_VOUCHER_MODE", QStringLiteral("1")},
                   {"FISCAL_START", QStringLiteral("1")},
                   {"FISCAL_YEAR_NAME", QStringLiteral("1")},
                   {"CHANGE_CHECKED_VOUCHER", QStringLiteral("F")},
                   {"VOUCHER_LINE_OPTION", QStringLiteral("F")},
                   {"PRD_MARK_IS_NUM", QStringLiteral("F")},
                   {"SHOW_EXTRAS", 1},
                   {"VOUCHER_NO_BY_KIND", 0},
                   {"VOUCHER_TEMPLATE_REQUIRED", QStringLiteral("F")},
                   {"COLUMN_WIDTHS", widths.join(u',')}});
    // The choice by boss must stay the same as in fillMasterData, which hashes the passwords;
    // otherwise the logins shown would not match the stored hashes.
    for (const DemoUser& usr : kUsers)
        logins.push_back({l1(usr.usr), u(usr.name), l1(usr.role), usr.boss ? QStringLiteral("admin") : QStringLiteral("demo")});
}

// Writes the users and their rights into the database of the given Filler. It runs once for
// JxxSystem and once for Template with the same hashes, so both hold identical users. hashes needs
// an entry for each of kUsers, in that order.
void FillUsers(Filler& f, const DemoYear& year, const QList<QString>& hashes) {
    for (int i = 0; i < int(std::size(kUsers)); ++i) {
        const DemoUser& usr = kUsers[i];
        f.row("PSWD", {{"COMPNO", kCompNo},
                       {"USR", l1(usr.usr)},
                       {"NAME", u(usr.name)},
                       {"PWD", hashes[i]},
                       {"MNG", l1(usr.mng)},
                       {"DEP", l1(usr.dep)},
                       {"B_DAT", year.first},
                       {"REM", u(usr.remark)},
                       {"ALL_CMP", usr.boss ? QStringLiteral("T") : QStringLiteral("F")},
                       {"COMP_BOSS", usr.boss ? QStringLiteral("T") : QStringLiteral("F")},
                       {"NO_DESKTOP", QStringLiteral("F")}});
    }
    // Cuts the flag text into one column per character. TFFTFFTFTTT gives T for DSP, PRT, R_MENU,
    // R_QTY, R_AMT and R_TAX and F for the other five. A text shorter than eleven characters would
    // give empty pieces, which Filler::row drops, leaving those columns without a flag.
    auto rights = [&](const char* usr, const char* pgm, const QString& t) {
        f.row("PSWD1", {{"COMPNO", kCompNo},   {"USR", l1(usr)},          {"PGM", l1(pgm)},
                        {"DSP", t.mid(0, 1)},  {"APD", t.mid(1, 1)},       {"UPD", t.mid(2, 1)},
                        {"PRT", t.mid(3, 1)},  {"DEL", t.mid(4, 1)},       {"R_OTH1", t.mid(5, 1)},
                        {"R_MENU", t.mid(6, 1)}, {"R_CST", t.mid(7, 1)},   {"R_QTY", t.mid(8, 1)},
                        {"R_AMT", t.mid(9, 1)}, {"R_TAX", t.mid(10, 1)}});
    };
    // Eleven T, one for each column above; a new right needs this length raised along with the
    // clerks' texts.
    for (const char* pgm : kPrograms) rights("MANAGER", pgm, QString(11, u'T'));
    for (const Right& r : kClerkRights) rights(r.usr, r.pgm, l1(r.flags));
}

// Sets the close dates on the company row. It needs the row to be there and committed: an UPDATE
// that matches nothing is no error in SQL.
void ClosePeriods(QSqlDatabase sys, const DemoYear& year) {
    const QDate close = year.closeDate();
    // The ledger closes one month behind the bills: the first of the closing month less one day,
    // so a close on 30 April gives 31 March.
    const QDate ledger = QDate(close.year(), close.month(), 1).addDays(-1);
    Database::exec(sys, Sql(QStringLiteral("UPDATE COMP SET CLOSE_DD = ?, CLAIM_CLOSE_DD = ?, ACCOUNT_CLOSE_DD = ? "
                                           "WHERE COMPNO = ?"),
                            {close, close, ledger, kCompNo}));
}

// Every kind goes in, also those without a number pattern, with its name in three forms.
void FillTemplateDatabase(Filler& f) {
    for (const BillKind& k : kBillKinds)
        f.row("DATAEX", {{"BIL_ID", l1(k.id)},
                         {"MENU_NAME", l1(k.menu)},
                         {"REM_GB", u(k.gb)},
                         {"REM_BIG5", u(k.big5)},
                         {"REM_ENG", l1(k.eng)}});
}

// Writes the departments, the pairs of upper and lower departments, and the staff.
void FillOrganisation(Filler& f, const DemoYear& year) {
    for (const Dept& d : kDepts)
        f.row("DEPT", {{"DEP", l1(d.dep)}, {"NAME", u(d.name)}, {"ENG_NAME", l1(d.eng)}, {"UP", l1(d.up)}});
    // Every department with every department below it, at any depth.
    for (const Dept& upper : kDepts)
        for (const Dept& lower : kDepts) {
            // For each pair the chain above lower is followed until it meets upper or runs out.
            // With 1100 and 0000 the walk goes from 1000 to 0000 and matches. It starts at the
            // parent, so a department is never paired with itself. The seven departments give nine
            // pairs: one for each of the three divisions, two for each of the three sections.
            bool below = false;
            for (QString up = l1(lower.up); !up.isEmpty() && !below;) {
                if (up == l1(upper.dep)) below = true;
                // Stays empty when the code is at the top or not in the table, and that ends the
                // walk.
                QString next;
                for (const Dept& d : kDepts)
                    if (up == l1(d.dep)) next = l1(d.up);
                up = next;
            }
            if (below) f.row("DEPT_CHK", {{"DEP_UP", l1(upper.dep)}, {"DEP_DW", l1(lower.dep)}});
        }
    // Months count from 0, so month(8) starts the ninth month and the day before it ends the
    // eighth. Staff who stay get a null date, which Filler::row leaves out.
    for (const Staff& st : kStaff)
        f.row("SALM", {{"SAL_NO", l1(st.no)},
                       {"NAME", u(st.name)},
                       {"ENG_NAME", l1(st.eng)},
                       {"DEP", l1(st.dep)},
                       {"E_MAIL", l1(st.mail) + l1(kMailDomain)},
                       {"DUT_OT_D", st.leaves ? QVariant(year.month(8).addDays(-1)) : QVariant()}});
}

void FillApprovalFlows(Filler& f) {
    // The manager sets the approved amounts of the claims.
    f.row("SPC_PSWD", {{"USR", QStringLiteral("MANAGER")}, {"CTRL_ID", QStringLiteral("QENCJ_AMTN_SH")}, {"SPC_ID", QStringLiteral("T")}});
    // The clerks' claims wait for the manager; the manager's own are approved at once.
    f.row("TF_SHLC", {{"BIL_ID", QStringLiteral("BX")}, {"MOB_ID", QStringLiteral("M1")}, {"ITM", 1},
                      {"USR", QStringLiteral("MANAGER")}});
    // Each clerk needs both rows: SH_USR ties the clerk's BX claims to M1, the same MOB_ID as in
    // the TF_SHLC row above, and TF_USR names the manager as the one above. MANAGER gets neither
    // row. A new clerk who makes claims has to be added to this list as well as to kUsers.
    for (const char* usr : {"CASHIER", "ARCLERK", "APCLERK"}) {
        f.row("SH_USR", {{"USR", l1(usr)}, {"BIL_ID", QStringLiteral("BX")}, {"MOB_ID", QStringLiteral("M1")}});
        f.row("TF_USR", {{"USR", l1(usr)}, {"BIL_ID", QStringLiteral("BX")}, {"ITM", 1}, {"USR_UP", QStringLiteral("MANAGER")}});
    }
}

// Writes accounts, banks, bank accounts, rates, items and number patterns. The draws here come
// before those of the parties, the goods and the bills, so an added bank account or currency
// changes the rest of the generated year.
void FillMoney(Filler& f, Random& rnd, const DemoYear& year) {
    for (const Account& a : kAccounts) {
        // An account is a summary account when another names it as up: 1101 is one because of
        // 110101, while 1131 has nothing below it and takes postings. Adding a first sub-account
        // therefore turns its parent into a summary account, and items or bank accounts that point
        // at the parent must move.
        bool parent = false;
        for (const Account& b : kAccounts)
            if (l1(b.up) == l1(a.no)) parent = true;
        f.row("ACCN", {{"ACC_NO", l1(a.no)},
                       {"NAME", u(a.name)},
                       {"ACC_NO_UP", l1(a.up)},
                       {"DC", l1(a.dc)},
                       {"CLS", parent ? QStringLiteral("1") : QStringLiteral("0")},
                       {"SW_OBJ", l1(a.swObj)},
                       {"SW_ARP", a.receivable ? QStringLiteral("T") : QStringLiteral("F")},
                       {"SW_CAS", a.cash ? QStringLiteral("T") : QStringLiteral("F")},
                       {"CURID", l1(a.cur)},
                       {"ENG_NAME", l1(a.eng)}});
    }
    for (const Bank& b : kBanks) f.row("BANK", {{"BNK_NO", l1(b.no)}, {"NAME", u(b.name)}, {"CHK_DAYS", b.clearingDays}});
    for (const BankAccount& a : kBankAccounts) {
        // Only bank accounts draw an ID_CODE, in groups of 3, 2, 6 and 1 digits. Cash accounts
        // draw nothing, and their empty code is left out of the row.
        const bool bank = l1(a.type) == QLatin1String("1");
        f.row("BACC", {{"BACC_NO", l1(a.no)},
                       {"NAME", u(a.name)},
                       {"BACC_TYPE", l1(a.type)},
                       {"CURID", l1(a.cur)},
                       {"ACC_NO", l1(a.acc)},
                       {"DEP", l1(a.dep)},
                       {"BNK_NO", l1(a.bank)},
                       {"ID_CODE", bank ? rnd.digits(3) + u'-' + rnd.digits(2) + u'-' + rnd.digits(6) + u'-' +
                                              rnd.digits(1)
                                        : QString()}});
    }
    // The local currency is the empty currency of the bills and has no rate rows.
    for (const Currency& c : kCurrencies) {
        // Carried from quarter to quarter, so the drift builds on the last rate and not on the
        // starting one.
        int mid = c.mid;
        for (const int m : kRateMonths) {
            // Multiplied before dividing, as 150 / 10000 alone would be 0 in whole numbers. A draw
            // of 150 on 318500 adds 4777, giving 323277 or 32.3277. The division cuts toward zero,
            // so for the yen at 2085 a draw between -4 and 4 changes nothing.
            mid += mid * rnd.between(-150, 150) / 10000;  // drifts by up to 1.5% a quarter
            // The spread is constant around the moving middle rate: at 323277 the dollar has
            // 323777 for EXC_RTO_I and 322777 for EXC_RTO_O. Four rows per currency are written,
            // even when the year spans fewer months.
            f.row("CUR_ID", {{"CUR_ID", l1(c.id)},
                             {"IJ_DD", year.month(m)},
                             {"NAME", u(c.name)},
                             {"EXC_RTO", rate(mid)},
                             {"EXC_RTO_I", rate(mid + c.spread)},
                             {"EXC_RTO_O", rate(mid - c.spread)}});
        }
    }
    for (const Item& i : kItems) f.row("INDX1", {{"IDX1", l1(i.no)}, {"NAME", u(i.name)}, {"ACC_NO", l1(i.acc)}});
    // One row of default accounts. The codes repeat entries of kAccounts, 1231 and 1251, and must
    // follow them if they change.
    f.row("ALIM", {{"ACC_NO_PRD", QStringLiteral("1231")},
                   {"ACC_NO_PRD1", QStringLiteral("1231")},
                   {"ACC_NO_CB1", QStringLiteral("1231")},
                   {"ACC_NO_PB1", QStringLiteral("1231")},
                   {"ACC_NO_PD1", QStringLiteral("1231")},
                   {"ACC_NO_INTAX", QStringLiteral("1251")}});
    // The test looks at the first character, so kinds with an empty pattern are skipped: R0, P0,
    // SA, PC and MK get no row and the other nine do.
    for (const BillKind& k : kBillKinds)
        if (*k.pattern)
            f.row("BILN", {{"BIL_ID", l1(k.id)}, {"PAT", l1(k.pattern)}, {"DEL_ID", QStringLiteral("Y")},
                           {"XG_ID", QStringLiteral("N")}});
}

}  // namespace qen::demo
