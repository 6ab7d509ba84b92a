#include "DemoCompany.h"

#include <QDate>
#include <QFile>
#include <QHash>
#include <QSqlQuery>

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "Decimal.h"
#include "Password.h"
#include "Schema.h"

namespace qen::demo {

int DemoSummary::rowsOf(const QString& table) const {
    for (const DemoTableCount& t : tables)
        if (t.table.compare(table, Qt::CaseInsensitive) == 0) return t.rows;
    return 0;
}

namespace {

// Dates are fixed so that every run with the same seed writes the same company.
const QDate kBaseDate(2026, 11, 30);
const QString kCompNo = QStringLiteral("01");
const QString kLocalCurrency = QStringLiteral("NTD");

QString u(const char* s) { return QString::fromUtf8(s); }
QVariant money(qint64 cents) { return QVariant::fromValue(Decimal::fromRaw(cents, 2)); }
QVariant rate(qint64 tenThousandths) { return QVariant::fromValue(Decimal::fromRaw(tenThousandths, 4)); }

// SplitMix64: the same sequence from the same seed on every platform.
class Random {
public:
    // Seeds are spread over the state space so that seed n + 1 is not seed n shifted by one draw.
    explicit Random(int seed) : state_(quint64(quint32(seed)) * 0xD1B54A32D192ED03ull ^ 0x8CB92BA72F3D8DD7ull) {}
    quint64 next() {
        quint64 z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    int below(int n) { return int(next() % quint64(n)); }
    int between(int lo, int hi) { return lo + below(hi - lo + 1); }
    bool chance(int percent) { return below(100) < percent; }
    QString digits(int n) {
        QString s;
        for (int i = 0; i < n; ++i) s += QChar(u'0' + below(10));
        return s;
    }
    template <typename T>
    const T& pick(const QList<T>& list) { return list[below(int(list.size()))]; }
    template <typename T>
    void shuffle(QList<T>& list) {
        for (qsizetype i = list.size() - 1; i > 0; --i) list.swapItemsAt(i, below(int(i + 1)));
    }

private:
    quint64 state_;
};

// A Taiwanese tax registration number: eight digits whose weighted digit sum is a multiple of ten.
QString uniformNumber(Random& rnd) {
    static const int weights[8] = {1, 2, 1, 2, 1, 2, 4, 1};
    const QString head = QString::number(rnd.between(1, 9)) + rnd.digits(6);
    for (int last = 0; last < 10; ++last) {
        const QString n = head + QString::number(last);
        int sum = 0;
        for (int i = 0; i < 8; ++i) {
            const int p = (n[i].unicode() - u'0') * weights[i];
            sum += p / 10 + p % 10;
        }
        if (sum % 10 == 0) return n;
    }
    return head + u'0';  // not reached: the last digit alone moves the sum through every remainder
}

// Writes rows with bound values and counts them per table.
class Filler {
public:
    Filler(QSqlDatabase db, QString alias, DemoSummary& summary)
        : db_(std::move(db)), alias_(std::move(alias)), summary_(summary) {}
    using Field = std::pair<const char*, QVariant>;
    void row(const char* table, std::initializer_list<Field> fields) {
        QStringList cols, marks;
        QVariantList values;
        for (const auto& [name, v] : fields) {
            if (!v.isValid() || v.isNull()) continue;
            if (v.typeId() == QMetaType::QString && v.toString().isEmpty()) continue;
            cols << QLatin1String(name);
            marks << QStringLiteral("?");
            values << v;
        }
        Database::exec(db_, Sql(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                    .arg(QLatin1String(table), cols.join(u','), marks.join(u',')),
                                values));
        const QString t = QLatin1String(table);
        for (DemoTableCount& c : summary_.tables)
            if (c.database == alias_ && c.table == t) {
                ++c.rows;
                return;
            }
        summary_.tables.push_back({alias_, t, 1});
    }

private:
    QSqlDatabase db_;
    QString alias_;
    DemoSummary& summary_;
};

// Tables the generator fills, per database: a row in any of them means the company has data.
const char* const kSystemTables[] = {"COMP", "PSWD", "PSWD1"};
const char* const kCompanyTables[] = {"DEPT", "DEPT_CHK", "SALM", "AREA", "ACCN", "BANK", "BACC", "CUR_ID",
                                      "INDX", "INDX1", "PRDT", "MY_WH", "CASN", "ALIM", "BILN", "CUST",
                                      "CUST_CHK", "MF_ARP", "TC_QEN", "TF_QEN", "MF_QEN"};
const char* const kTemplateTables[] = {"DATAEX"};

// ---------------------------------------------------------------- master data

struct Dept {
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

struct Staff {
    const char *no, *name, *eng, *dep, *mail;
    QDate left;
};
const Staff kStaff[] = {
    {"S001", "陈志明", "Chen Chih-Ming", "2100", "chihming.chen", {}},
    {"S002", "林美玲", "Lin Mei-Ling", "2100", "meiling.lin", {}},
    {"S003", "王建宏", "Wang Chien-Hung", "2200", "chienhung.wang", {}},
    {"S004", "张雅婷", "Chang Ya-Ting", "2200", "yating.chang", {}},
    {"S005", "李俊杰", "Li Chun-Chieh", "3000", "chunchieh.li", {}},
    {"S006", "黄淑芬", "Huang Shu-Fen", "1100", "shufen.huang", {}},
    {"S007", "吴家豪", "Wu Chia-Hao", "1100", "chiahao.wu", {}},
    {"S008", "郑雅文", "Cheng Ya-Wen", "1100", "yawen.cheng", {}},
    {"S009", "刘怡君", "Liu Yi-Chun", "1000", "yichun.liu", {}},
    {"S010", "周冠宇", "Chou Kuan-Yu", "2100", "kuanyu.chou", QDate(2026, 8, 31)},
};
const char* const kMailDomain = "@tingfeng.com.tw";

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
    {"1121", "应收票据", "", "D", "5", "", "Notes Receivable", true, false},
    {"1131", "应收账款", "", "D", "2", "", "Accounts Receivable", true, false},
    {"1141", "其他应收款", "", "D", "2", "", "Other Receivables", true, false},
    {"1181", "预付货款", "", "D", "2", "", "Prepayments for Purchases", true, false},
    {"1191", "暂付款", "", "D", "3", "", "Temporary Payments", false, false},
    {"1231", "商品存货", "", "D", "6", "", "Merchandise Inventory", false, false},
    {"1251", "进项税额", "", "D", "8", "", "Input VAT", false, false},
    {"2121", "应付票据", "", "C", "5", "", "Notes Payable", true, false},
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
};

struct Bank {
    const char *no, *name;
    int clearingDays;
};
const Bank kBanks[] = {
    {"B01", "永信商业银行 南京东路分行", 1}, {"B02", "台联商业银行 中山分行", 1},
    {"B03", "丰和国际商业银行 信义分行", 2}, {"B04", "东成商业银行 板桥分行", 2},
    {"B05", "大安储蓄银行 台中分行", 3},
};

struct BankAccount {
    const char *no, *name, *type, *cur, *acc, *dep, *bank;
};
const BankAccount kBankAccounts[] = {
    {"CA01", "库存现金", "2", "", "110101", "1100", ""},
    {"CA02", "零用金", "2", "", "110102", "1000", ""},
    {"BK01", "永信银行 活期存款", "1", "", "110201", "1100", "B01"},
    {"BK02", "台联银行 支票存款", "1", "", "110202", "1100", "B02"},
    {"BK03", "永信银行 美元存款", "1", "USD", "110203", "1100", "B01"},
    {"BK04", "丰和银行 日圆存款", "1", "JPY", "110204", "1100", "B03"},
};

struct Currency {
    const char *id, *name;
    int mid, spread;  // NTD per unit, in ten-thousandths
};
const Currency kCurrencies[] = {
    {"USD", "美元", 318500, 500}, {"JPY", "日圆", 2085, 8}, {"EUR", "欧元", 346000, 1200}, {"HKD", "港币", 40750, 150}};
const QDate kRateDates[] = {QDate(2026, 1, 2), QDate(2026, 4, 1), QDate(2026, 7, 1), QDate(2026, 10, 1)};

struct Item {
    const char *no, *name, *acc;
};
const Item kItems[] = {
    {"E01", "房租", "610102"},     {"E02", "水电费", "610106"},   {"E03", "运费", "610104"},
    {"E04", "文具用品", "610103"}, {"E05", "邮电费", "610105"},   {"E06", "保险费", "610107"},
    {"E07", "交际费", "610108"},   {"E08", "差旅费", "610109"},   {"E09", "银行手续费", "750103"},
    {"E10", "利息支出", "750101"}, {"E11", "杂项支出", "610110"}, {"I01", "利息收入", "710101"},
    {"I02", "租金收入", "710103"}, {"I03", "佣金收入", "710103"}, {"I04", "废料出售收入", "710103"},
};

struct Category {
    const char *no, *name;
};
const Category kCategories[] = {
    {"01", "电子零件"}, {"02", "五金工具"}, {"03", "照明灯具"}, {"04", "包装材料"}, {"05", "塑胶原料"}};

struct Product {
    const char *no, *name, *snm, *eng, *spc, *idx, *ut, *pk2, *pk3;
    int pk2Qty, pk3Qty;
    qint64 cost;  // standard cost in ten-thousandths of NTD
    bool batch;
};
const Product kProducts[] = {
    {"E1001", "贴片电阻 0603 10KΩ", "贴片电阻10K", "Chip Resistor 0603 10K", "1/10W ±1%", "01", "个", "卷", "箱", 5000, 250000, 60, false},
    {"E1002", "陶瓷电容 0805 100nF", "陶瓷电容100nF", "Ceramic Capacitor 0805 100nF", "50V X7R", "01", "个", "卷", "箱", 4000, 160000, 180, false},
    {"E1003", "LED 指示灯 5mm 红色", "LED指示灯红", "LED Indicator 5mm Red", "2.0V 20mA", "01", "个", "包", "箱", 1000, 20000, 950, false},
    {"E1004", "USB Type-C 连接器", "Type-C连接器", "USB Type-C Connector", "24P 母座 SMT", "01", "个", "盘", "箱", 500, 10000, 42000, true},
    {"E1005", "锂电池 18650 3000mAh", "锂电池18650", "Li-ion Cell 18650 3000mAh", "3.7V", "01", "颗", "盒", "箱", 20, 400, 780000, true},
    {"H2001", "不锈钢螺丝 M4×12", "不锈钢螺丝M4", "Stainless Screw M4x12", "SUS304 十字盘头", "02", "支", "包", "箱", 100, 5000, 1200, false},
    {"H2002", "六角扳手组 9件", "六角扳手组", "Hex Key Set 9 pcs", "1.5-10mm", "02", "组", "盒", "箱", 10, 100, 850000, false},
    {"H2003", "电动起子 12V", "电动起子12V", "Cordless Screwdriver 12V", "附充电器及电池2颗", "02", "台", "箱", "栈板", 6, 180, 12500000, true},
    {"H2004", "铝合金梯 5阶", "铝梯5阶", "Aluminium Ladder 5 Steps", "承重150kg", "02", "座", "", "", 0, 0, 16800000, false},
    {"H2005", "钢卷尺 5M", "钢卷尺5M", "Steel Tape Measure 5 m", "宽19mm 公分/台尺", "02", "支", "盒", "箱", 12, 240, 650000, false},
    {"L3001", "LED 灯泡 E27 12W 白光", "LED灯泡12W", "LED Bulb E27 12W Daylight", "6500K 1200lm", "03", "个", "盒", "箱", 10, 100, 480000, false},
    {"L3002", "LED 灯管 T8 4尺 18W", "LED灯管T8", "LED Tube T8 4ft 18W", "6500K 全电压", "03", "支", "箱", "栈板", 25, 1000, 950000, false},
    {"L3003", "LED 平板灯 60×60 40W", "LED平板灯", "LED Panel 60x60 40W", "4000K 附驱动器", "03", "片", "箱", "栈板", 4, 160, 6200000, true},
    {"L3004", "户外投光灯 100W", "投光灯100W", "Outdoor Floodlight 100W", "IP65", "03", "台", "箱", "", 4, 0, 11800000, true},
    {"L3005", "感应式壁灯", "感应壁灯", "Motion Sensor Wall Lamp", "微波感应 10W", "03", "个", "盒", "箱", 6, 36, 3900000, false},
    {"P4001", "瓦楞纸箱 A3 五层", "纸箱A3五层", "Corrugated Carton A3 5-ply", "450×320×300mm", "04", "个", "捆", "栈板", 25, 500, 280000, false},
    {"P4002", "气泡布 1.2M×50M", "气泡布", "Bubble Wrap 1.2 m x 50 m", "双层 10mm 气泡", "04", "卷", "捆", "", 4, 0, 3500000, false},
    {"P4003", "封箱胶带 48mm×100M", "封箱胶带", "Packing Tape 48 mm x 100 m", "透明 OPP", "04", "卷", "箱", "", 60, 0, 320000, false},
    {"R5001", "ABS 塑胶粒", "ABS塑胶粒", "ABS Resin Pellets", "通用级 本色", "05", "公斤", "包", "栈板", 25, 1000, 620000, true},
    {"R5002", "PP 聚丙烯塑胶粒", "PP塑胶粒", "PP Resin Pellets", "射出级 MI 12", "05", "公斤", "包", "栈板", 25, 1000, 480000, true},
};

struct City {
    const char *city, *district, *zip, *area, *telArea;
    int telDigits;
};
const City kCities[] = {
    {"台北市", "中山区", "104", "01", "02", 8}, {"台北市", "内湖区", "114", "01", "02", 8},
    {"台北市", "信义区", "110", "01", "02", 8}, {"新北市", "板桥区", "220", "01", "02", 8},
    {"新北市", "新庄区", "242", "01", "02", 8}, {"新北市", "汐止区", "221", "01", "02", 8},
    {"基隆市", "仁爱区", "200", "01", "02", 8}, {"桃园市", "桃园区", "330", "02", "03", 7},
    {"桃园市", "中坜区", "320", "02", "03", 7}, {"新竹市", "东区", "300", "02", "03", 7},
    {"新竹县", "竹北市", "302", "02", "03", 7}, {"台中市", "西屯区", "407", "03", "04", 8},
    {"台中市", "南屯区", "408", "03", "04", 8}, {"彰化县", "彰化市", "500", "03", "04", 7},
    {"台南市", "永康区", "710", "04", "06", 7}, {"台南市", "安平区", "708", "04", "06", 7},
    {"高雄市", "前镇区", "806", "04", "07", 7}, {"高雄市", "三民区", "807", "04", "07", 7},
    {"宜兰县", "宜兰市", "260", "05", "03", 7}, {"花莲县", "花莲市", "970", "05", "03", 7},
};
const char* const kAreas[][2] = {{"01", "北区"}, {"02", "桃竹苗区"}, {"03", "中区"},
                                 {"04", "南区"}, {"05", "东区"},     {"06", "海外"}};
const char* const kStreets[] = {"中山路", "中正路", "民生路", "民权路", "建国路", "复兴路", "光复路",
                                "文化路", "成功路", "自由路", "和平路", "忠孝路", "仁爱路", "信义路"};

struct Prefix {
    const char *zh, *en;
};
// Trade-name prefixes of the generated parties, each used once.
const Prefix kPrefixes[] = {
    {"永盛", "Yung Sheng"}, {"建新", "Chien Hsin"}, {"金鼎", "Chin Ting"},  {"富春", "Fu Chun"},
    {"晨光", "Chen Kuang"}, {"东昇", "Tung Sheng"}, {"顺益", "Shun Yi"},    {"信昌", "Hsin Chang"},
    {"协和", "Hsieh Ho"},   {"茂林", "Mao Lin"},    {"振兴", "Chen Hsing"}, {"荣泰", "Jung Tai"},
    {"益新", "Yi Hsin"},    {"天祥", "Tien Hsiang"}, {"合发", "Ho Fa"},      {"瑞昌", "Jui Chang"},
    {"明德", "Ming Te"},    {"锦程", "Chin Cheng"}, {"广源", "Kuang Yuan"}, {"德昌", "Te Chang"},
    {"万隆", "Wan Lung"},   {"昌隆", "Chang Lung"}, {"鸿运", "Hung Yun"},   {"隆兴", "Lung Hsing"},
    {"捷诚", "Chieh Cheng"}, {"立群", "Li Chun"},   {"承泰", "Cheng Tai"},  {"冠群", "Kuan Chun"},
    {"璟丰", "Ching Feng"}, {"启航", "Chi Hang"},   {"统达", "Tung Ta"},    {"长益", "Chang Yi"},
    {"家福", "Chia Fu"},    {"志成", "Chih Cheng"}, {"大亿", "Ta Yi"},      {"恒达", "Heng Ta"},
    {"新茂", "Hsin Mao"},   {"百利", "Pai Li"},     {"中泰", "Chung Tai"},  {"全宏", "Chuan Hung"},
    {"元福", "Yuan Fu"},    {"宇丰", "Yu Feng"},    {"嘉昇", "Chia Sheng"}, {"达昌", "Ta Chang"},
    {"正益", "Cheng Yi"},   {"华昌", "Hua Chang"},  {"盛丰", "Sheng Feng"}, {"金益", "Chin Yi"},
    {"友联", "Yu Lien"},    {"群益", "Chun Yi"},    {"新益", "Hsin Yi"}, {"宏昌", "Hung Chang"},
};

struct Trade {
    const char *zh, *en, *category;  // category of the products a supplier delivers
};
const Trade kCustomerTrades[] = {
    {"电子", "Electronics", ""},  {"电机", "Electric", ""},   {"五金", "Hardware", ""},
    {"照明", "Lighting", ""},     {"精密", "Precision", ""},  {"机械", "Machinery", ""},
    {"建材", "Building Materials", ""}, {"工程", "Engineering", ""}, {"电器", "Appliances", ""},
    {"科技", "Technology", ""},
};
const Trade kSupplierTrades[] = {
    {"电子", "Electronics", "01"}, {"光电", "Optoelectronics", "03"}, {"五金", "Hardware", "02"},
    {"金属", "Metal", "02"},       {"包装", "Packaging", "04"},       {"纸器", "Paper Products", "04"},
    {"塑胶", "Plastics", "05"},    {"化工", "Chemical", "05"},        {"物流", "Logistics", ""},
};
const Prefix kSuffixes[] = {{"股份有限公司", "Co., Ltd."},
                            {"有限公司", "Ltd."},
                            {"企业股份有限公司", "Enterprise Co., Ltd."},
                            {"实业有限公司", "Industrial Ltd."}};

const char* const kSurnames[] = {"陈", "林", "黄", "张", "李", "王", "吴", "刘", "蔡", "杨",
                                 "许", "郑", "谢", "郭", "洪", "曾", "邱", "廖", "赖", "周"};
const char* const kGivenNames[] = {"志明", "淑芬", "俊杰", "美玲", "建宏", "雅婷", "家豪", "怡君", "宗翰", "佩珊",
                                   "文雄", "秀英", "冠宇", "欣怡", "明哲", "惠如", "承翰", "诗涵", "国华", "丽华"};
const char* const kContactJobs[] = {"采购经理", "会计", "业务经理", "总务", "采购专员", "财务主管"};

struct Terms {
    const char* kind;  // CLS_MTH
    int closeDay, termDays, chequeDays;
};
const Terms kTerms[] = {{"1", 25, 0, 30}, {"1", 30, 30, 60}, {"1", 30, 0, 90}, {"1", 25, 60, 30},
                        {"4", 0, 0, 60},  {"3", 0, 0, 0},    {"2", 30, 0, 30}};

struct Foreign {
    const char *no, *name, *snm, *eng, *cur, *adr, *tel, *category;
};
const Foreign kForeignCustomers[] = {
    {"C1034", "美国太平洋照明公司", "太平洋照明", "Pacific Lighting Corp.", "USD",
     "1200 Harbor Blvd, Long Beach, CA 90802, USA", "+1-562-555-0142", ""},
    {"C1035", "日本东和商事株式会社", "东和商事", "Towa Shoji Co., Ltd.", "JPY", "大阪府大阪市中央区本町2-3-8",
     "+81-6-6261-3380", ""},
    {"C1036", "德国莱茵精密工具公司", "莱茵精密", "Rhein Praezisionswerkzeuge GmbH", "EUR",
     "Königsallee 40, 40212 Düsseldorf, Germany", "+49-211-555-3017", ""},
    {"C1037", "香港德信贸易有限公司", "德信贸易", "Tak Shun Trading Ltd.", "HKD", "香港九龙观塘开源道55号15楼",
     "+852-2345-6789", ""},
    {"C1038", "新加坡南洋电子公司", "南洋电子", "Nanyang Electronics Pte. Ltd.", "USD",
     "10 Ubi Crescent, Singapore 408564", "+65-6745-2210", ""},
};
const Foreign kForeignSuppliers[] = {
    {"V2020", "日本北辰工业株式会社", "北辰工业", "Hokushin Kogyo Co., Ltd.", "JPY",
     "神奈川县横滨市港北区新横浜3-7-18", "+81-45-475-2201", "01"},
    {"V2021", "美国西岸化学公司", "西岸化学", "West Coast Chemicals Inc.", "USD",
     "2500 Bay Rd, Redwood City, CA 94063, USA", "+1-650-555-0187", "05"},
    {"V2022", "德国巴登机械公司", "巴登机械", "Baden Maschinenbau GmbH", "EUR",
     "Rheinstraße 12, 76185 Karlsruhe, Germany", "+49-721-555-2290", "02"},
    {"V2023", "香港富源塑胶有限公司", "富源塑胶", "Fu Yuen Plastics Ltd.", "HKD", "香港新界荃湾沙咀道328号9楼",
     "+852-2412-3388", "05"},
};

// Users: password "admin" for ADMIN, "demo" for the clerks.
struct User {
    const char *usr, *name, *dep, *mng, *role, *remark;
    bool boss;
};
const User kUsers[] = {
    {"ADMIN", "系统管理员", "0000", "", "administrator", "系统管理员", true},
    {"MANAGER", "刘怡君", "1000", "", "finance manager", "财务经理", false},
    {"CASHIER", "黄淑芬", "1100", "MANAGER", "cashier", "出纳", false},
    {"ARCLERK", "吴家豪", "1100", "MANAGER", "receivables clerk", "应收会计", false},
    {"APCLERK", "郑雅文", "1100", "MANAGER", "payables clerk", "应付会计", false},
};

// Rights program codes of the windows: receipts UAA, payments UBA, notes received UCA and issued
// UCB, note changes UCCA, deposits UDBA, transfers UDBB, receivable and payable ledgers UAG and
// UBG, other income UFA and other expense UFB.
const char* const kPrograms[] = {"UAA", "UBA", "UCA", "UCB", "UCCA", "UDBA", "UDBB", "UAG", "UBG", "UFA", "UFB"};
// One "T"/"F" per right, in the order DSP APD UPD PRT DEL R_OTH1 R_MENU R_CST R_QTY R_AMT R_TAX.
struct Right {
    const char *usr, *pgm, *flags;
};
const Right kClerkRights[] = {
    {"CASHIER", "UAA", "TTTTFFTFTTT"},  {"CASHIER", "UBA", "TTTTFFTFTTT"},  {"CASHIER", "UCA", "TFFTFFTFTTT"},
    {"CASHIER", "UCB", "TFFTFFTFTTT"},  {"CASHIER", "UCCA", "TTTTFFTFTTT"}, {"CASHIER", "UDBA", "TTTTTTTFTTT"},
    {"CASHIER", "UDBB", "TTTTTTTFTTT"}, {"ARCLERK", "UAA", "TTTTTFTFTTT"},  {"ARCLERK", "UCA", "TTTTTFTFTTT"},
    {"ARCLERK", "UCCA", "TFFTFFTFTTT"}, {"ARCLERK", "UAG", "TFFTFFTTTTT"},  {"ARCLERK", "UFA", "TTTTFFTFTTF"},
    {"APCLERK", "UBA", "TTTTTFTFTTT"},  {"APCLERK", "UCB", "TTTTTFTFTTT"},  {"APCLERK", "UCCA", "TFFTFFTFTTT"},
    {"APCLERK", "UBG", "TFFTFFTTTTT"},  {"APCLERK", "UFB", "TTTTFFTFTTF"},
};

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
    {"R0", "", "QENCA", "应收票据", "應收票據", "Notes Receivable"},
    {"P0", "", "QENCB", "应付票据", "應付票據", "Notes Payable"},
};

// Report column widths in characters, by column kind.
const int kColumnWidths[38] = {12, 10, 10, 20, 12, 10, 14, 30, 30, 10, 10, 10, 14, 12, 6, 12, 24, 12, 10,
                               10, 10, 20, 10, 10, 8,  20, 10, 14, 12, 10, 10, 10, 12, 14, 12, 10, 10, 10};

// ---------------------------------------------------------------- fill steps

void fillSystem(Filler& f, DemoSummary& s, const QList<QString>& hashes) {
    QStringList widths;
    for (int w : kColumnWidths) widths << QString::number(w);
    const QDate closeDate = QDate(kBaseDate.year(), kBaseDate.month(), 1).addDays(-1);
    f.row("COMP", {{"COMPNO", kCompNo},
                   {"NAME", s.compName},
                   {"TITLE", s.compName},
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
                   // No voucher templates in the demo: no bill builds a voucher on save.
                   {"VOUCHER_ON_SAVE", QString(20, u'F')},
                   {"STOCK_VOUCHER_MODE", QStringLiteral("1")},
                   {"FISCAL_START", QStringLiteral("1")},
                   {"FISCAL_YEAR_NAME", QStringLiteral("1")},
                   {"CHANGE_CHECKED_VOUCHER", QStringLiteral("F")},
                   {"ACCOUNT_CLOSE_DD", QDate(2026, 9, 30)},
                   {"CLAIM_CLOSE_DD", closeDate},
                   {"CLOSE_DD", closeDate},
                   {"VOUCHER_LINE_OPTION", QStringLiteral("F")},
                   {"PRD_MARK_IS_NUM", QStringLiteral("F")},
                   {"SHOW_EXTRAS", 1},
                   {"VOUCHER_NO_BY_KIND", 0},
                   {"VOUCHER_TEMPLATE_REQUIRED", QStringLiteral("F")},
                   {"COLUMN_WIDTHS", widths.join(u',')}});
    for (int i = 0; i < int(std::size(kUsers)); ++i) {
        const User& usr = kUsers[i];
        f.row("PSWD", {{"COMPNO", kCompNo},
                       {"USR", QLatin1String(usr.usr)},
                       {"NAME", u(usr.name)},
                       {"PWD", hashes[i]},
                       {"MNG", QLatin1String(usr.mng)},
                       {"DEP", QLatin1String(usr.dep)},
                       {"B_DAT", QDate(2026, 1, 1)},
                       {"REM", u(usr.remark)},
                       {"ALL_CMP", usr.boss ? QStringLiteral("T") : QStringLiteral("F")},
                       {"COMP_BOSS", usr.boss ? QStringLiteral("T") : QStringLiteral("F")},
                       {"NO_DESKTOP", QStringLiteral("F")}});
    }
    auto rights = [&](const char* usr, const char* pgm, const QString& t) {
        f.row("PSWD1", {{"COMPNO", kCompNo},   {"USR", QLatin1String(usr)}, {"PGM", QLatin1String(pgm)},
                        {"DSP", t.mid(0, 1)},  {"APD", t.mid(1, 1)},       {"UPD", t.mid(2, 1)},
                        {"PRT", t.mid(3, 1)},  {"DEL", t.mid(4, 1)},       {"R_OTH1", t.mid(5, 1)},
                        {"R_MENU", t.mid(6, 1)}, {"R_CST", t.mid(7, 1)},   {"R_QTY", t.mid(8, 1)},
                        {"R_AMT", t.mid(9, 1)}, {"R_TAX", t.mid(10, 1)}});
    };
    for (const char* pgm : kPrograms) rights("MANAGER", pgm, QString(11, u'T'));
    for (const Right& r : kClerkRights) rights(r.usr, r.pgm, QLatin1String(r.flags));
    for (int i = 0; i < int(std::size(kUsers)); ++i)
        s.logins.push_back({QLatin1String(kUsers[i].usr), u(kUsers[i].name), QLatin1String(kUsers[i].role),
                            kUsers[i].boss ? QStringLiteral("admin") : QStringLiteral("demo")});
}

void fillTemplate(Filler& f) {
    for (const BillKind& k : kBillKinds)
        f.row("DATAEX", {{"BIL_ID", QLatin1String(k.id)},
                         {"MENU_NAME", QLatin1String(k.menu)},
                         {"REM_GB", u(k.gb)},
                         {"REM_BIG5", u(k.big5)},
                         {"REM_ENG", QLatin1String(k.eng)}});
}

void fillOrganisation(Filler& f) {
    for (const Dept& d : kDepts)
        f.row("DEPT", {{"DEP", QLatin1String(d.dep)},
                       {"NAME", u(d.name)},
                       {"ENG_NAME", QLatin1String(d.eng)},
                       {"UP", QLatin1String(d.up)}});
    // Every department with every department below it, at any depth.
    for (const Dept& upper : kDepts)
        for (const Dept& lower : kDepts) {
            bool below = false;
            for (QString up = QLatin1String(lower.up); !up.isEmpty() && !below;) {
                if (up == QLatin1String(upper.dep)) below = true;
                QString next;
                for (const Dept& d : kDepts)
                    if (up == QLatin1String(d.dep)) next = QLatin1String(d.up);
                up = next;
            }
            if (below) f.row("DEPT_CHK", {{"DEP_UP", QLatin1String(upper.dep)}, {"DEP_DW", QLatin1String(lower.dep)}});
        }
    for (const Staff& st : kStaff)
        f.row("SALM", {{"SAL_NO", QLatin1String(st.no)},
                       {"NAME", u(st.name)},
                       {"ENG_NAME", QLatin1String(st.eng)},
                       {"DEP", QLatin1String(st.dep)},
                       {"E_MAIL", QLatin1String(st.mail) + QLatin1String(kMailDomain)},
                       {"DUT_OT_D", st.left}});
    for (const auto& a : kAreas) f.row("AREA", {{"AREA_NO", QLatin1String(a[0])}, {"NAME", u(a[1])}});
}

void fillMoney(Filler& f, Random& rnd) {
    for (const Account& a : kAccounts) {
        bool parent = false;
        for (const Account& b : kAccounts)
            if (QLatin1String(b.up) == QLatin1String(a.no)) parent = true;
        f.row("ACCN", {{"ACC_NO", QLatin1String(a.no)},
                       {"NAME", u(a.name)},
                       {"ACC_NO_UP", QLatin1String(a.up)},
                       {"DC", QLatin1String(a.dc)},
                       {"CLS", parent ? QStringLiteral("1") : QStringLiteral("0")},
                       {"SW_OBJ", QLatin1String(a.swObj)},
                       {"SW_ARP", a.receivable ? QStringLiteral("T") : QStringLiteral("F")},
                       {"SW_CAS", a.cash ? QStringLiteral("T") : QStringLiteral("F")},
                       {"CURID", QLatin1String(a.cur)},
                       {"ENG_NAME", QLatin1String(a.eng)}});
    }
    for (const Bank& b : kBanks)
        f.row("BANK", {{"BNK_NO", QLatin1String(b.no)}, {"NAME", u(b.name)}, {"CHK_DAYS", b.clearingDays}});
    for (const BankAccount& a : kBankAccounts) {
        const bool bank = QLatin1String(a.type) == QLatin1String("1");
        f.row("BACC", {{"BACC_NO", QLatin1String(a.no)},
                       {"NAME", u(a.name)},
                       {"BACC_TYPE", QLatin1String(a.type)},
                       {"CURID", QLatin1String(a.cur)},
                       {"ACC_NO", QLatin1String(a.acc)},
                       {"DEP", QLatin1String(a.dep)},
                       {"BNK_NO", QLatin1String(a.bank)},
                       {"ID_CODE", bank ? rnd.digits(3) + u'-' + rnd.digits(2) + u'-' + rnd.digits(6) + u'-' +
                                              rnd.digits(1)
                                        : QString()}});
    }
    // The local currency is the empty currency of the bills and has no rate rows.
    for (const Currency& c : kCurrencies) {
        int mid = c.mid;
        for (const QDate& d : kRateDates) {
            mid += mid * rnd.between(-150, 150) / 10000;  // drifts by up to 1.5% a quarter
            f.row("CUR_ID", {{"CUR_ID", QLatin1String(c.id)},
                             {"IJ_DD", d},
                             {"NAME", u(c.name)},
                             {"EXC_RTO", rate(mid)},
                             {"EXC_RTO_I", rate(mid + c.spread)},
                             {"EXC_RTO_O", rate(mid - c.spread)}});
        }
    }
    for (const Item& i : kItems)
        f.row("INDX1", {{"IDX1", QLatin1String(i.no)}, {"NAME", u(i.name)}, {"ACC_NO", QLatin1String(i.acc)}});
    f.row("ALIM", {{"ACC_NO_PRD", QStringLiteral("1231")},
                   {"ACC_NO_PRD1", QStringLiteral("1231")},
                   {"ACC_NO_CB1", QStringLiteral("1231")},
                   {"ACC_NO_PB1", QStringLiteral("1231")},
                   {"ACC_NO_PD1", QStringLiteral("1231")},
                   {"ACC_NO_INTAX", QStringLiteral("1251")}});
    for (const BillKind& k : kBillKinds)
        if (*k.pattern)
            f.row("BILN", {{"BIL_ID", QLatin1String(k.id)},
                           {"PAT", QLatin1String(k.pattern)},
                           {"DEL_ID", QStringLiteral("Y")},
                           {"XG_ID", QStringLiteral("N")}});
}

// Parties: the supplier codes per product category, for the products' suppliers.
using SuppliersByCategory = QHash<QString, QStringList>;

QString personName(Random& rnd) {
    return u(kSurnames[rnd.below(int(std::size(kSurnames)))]) + u(kGivenNames[rnd.below(int(std::size(kGivenNames)))]);
}

struct Party {
    QString no, objId, name, snm, nmEng, engName, sal, mas, cur, adr, tel, area, zip, mail, category;
    bool foreign = false;
    QDate ended;
};

// A fax number next to the telephone number: the last two digits differ.
QString faxOf(Random& rnd, const QString& tel) {
    const int last = (tel.right(2).toInt() + rnd.between(1, 99)) % 100;
    return tel.left(tel.size() - 2) + QString::number(last).rightJustified(2, u'0');
}

void writeParty(Filler& f, Random& rnd, const Party& p) {
    const Terms t = p.foreign ? Terms{"2", 60, 0, 0} : kTerms[rnd.below(int(std::size(kTerms)))];
    const int payDays = QLatin1String(t.kind) == QLatin1String("1") ? (t.termDays ? t.termDays : 30)
                        : QLatin1String(t.kind) == QLatin1String("2") ? t.closeDay
                                                                       : 0;
    const bool customer = p.objId != QLatin1String("2");
    const qint64 limit = customer ? qint64(rnd.between(3, 30)) * 100000 * 100 : 0;
    const bool withBank = !p.foreign && rnd.chance(50);
    const QString bankNo = withBank ? QLatin1String(kBanks[rnd.below(int(std::size(kBanks)))].no) : QString();
    const QString bankAccount = withBank ? rnd.digits(4) + u'-' + rnd.digits(7) + u'-' + rnd.digits(1) : QString();
    const QDate since = QDate(2012, 1, 1).addDays(rnd.below(13 * 365));
    f.row("CUST", {{"CUS_NO", p.no},
                   {"CUS_ARE", p.area},
                   {"MAS_CUS", p.mas},
                   {"OBJ_ID", p.objId},
                   {"NAME", p.name},
                   {"SNM", p.snm},
                   {"NM_ENG", p.nmEng},
                   {"ENG_NAME", p.engName},
                   {"PAY_DD", payDays},
                   {"CLS_MTH", QLatin1String(t.kind)},
                   {"CLS_DD", t.closeDay},
                   {"MM_END", t.termDays},
                   {"CHK_DD", t.chequeDays},
                   {"UNI_NO", p.foreign ? QString() : uniformNumber(rnd)},
                   {"BOS_NM", p.foreign ? QString() : personName(rnd)},
                   {"CNT_JOB1", u(kContactJobs[rnd.below(int(std::size(kContactJobs)))])},
                   {"CNT_MAN1", personName(rnd)},
                   {"SAL", p.sal},
                   {"TEL1", p.tel},
                   {"FAX", p.foreign ? QString() : faxOf(rnd, p.tel)},
                   {"ZIP", p.zip},
                   {"LIM_NR", limit ? money(limit) : QVariant()},
                   {"LIM_NC", limit ? money(limit / 2) : QVariant()},
                   {"STR_DD", since},
                   {"END_DD", p.ended},
                   {"CUR", p.cur},
                   {"E_MAIL", p.mail},
                   {"BANK_NO", bankNo},
                   {"ID_CODE", bankAccount},
                   {"ID2_TAX", p.foreign ? QStringLiteral("T") : QStringLiteral("F")},
                   {"ADR1", p.adr},
                   {"REM", p.ended.isValid() ? u("已停止往来") : QString()}});
}

// A domestic party in a random city; name parts in Chinese and English.
Party domesticParty(Random& rnd, const QString& no, const QString& objId, const QString& zhName, const QString& snm,
                    const QString& enName, const QString& mailName, int city = -1) {
    const City& c = kCities[city >= 0 ? city : rnd.below(int(std::size(kCities)))];
    Party p;
    p.no = no;
    p.objId = objId;
    p.name = zhName;
    p.snm = snm;
    p.nmEng = enName;
    p.area = QLatin1String(c.area);
    p.zip = QLatin1String(c.zip);
    p.adr = u(c.city) + u(c.district) + u(kStreets[rnd.below(int(std::size(kStreets)))]) +
            (rnd.chance(50) ? QString::number(rnd.between(1, 3)) + u("段") : QString()) +
            QString::number(rnd.between(1, 399)) + u("号") +
            (rnd.chance(60) ? QString::number(rnd.between(2, 12)) + u("楼") : QString());
    const QString local = QString::number(rnd.between(2, 9)) + rnd.digits(c.telDigits - 1);
    p.tel = QLatin1String(c.telArea) + u'-' + local.left(c.telDigits - 4) + u'-' + local.right(4);
    p.mail = QStringLiteral("service@") + mailName + QStringLiteral(".com.tw");
    return p;
}

QString mailName(const QString& en) { return en.toLower().remove(u' ').remove(u'-'); }

void fillParties(Filler& f, Random& rnd, SuppliersByCategory& suppliers) {
    QList<int> prefixes;
    for (int i = 0; i < int(std::size(kPrefixes)); ++i) prefixes << i;
    rnd.shuffle(prefixes);
    int nextPrefix = 0;
    const QStringList domesticSales = {QStringLiteral("S001"), QStringLiteral("S002")};
    const QStringList exportSales = {QStringLiteral("S003"), QStringLiteral("S004")};

    auto generated = [&](const QString& no, const QString& objId, const Trade& trade) {
        if (nextPrefix >= prefixes.size()) throw std::logic_error("too few trade-name prefixes");
        const Prefix& pre = kPrefixes[prefixes[nextPrefix++]];
        const Prefix& suf = kSuffixes[rnd.below(int(std::size(kSuffixes)))];
        const QString snm = u(pre.zh) + u(trade.zh);
        const QString en = QLatin1String(pre.en) + u' ' + QLatin1String(trade.en);
        Party p = domesticParty(rnd, no, objId, snm + u(suf.zh), snm, en, mailName(QLatin1String(pre.en)));
        p.engName = en + u' ' + QLatin1String(suf.en);
        p.sal = objId == QLatin1String("2") ? QStringLiteral("S005") : rnd.pick(domesticSales);
        p.category = QLatin1String(trade.category);
        return p;
    };

    // Two customer groups: a holding with two companies, a store chain with two branches.
    struct GroupMember {
        const char *no, *name, *snm, *en, *mas;
        int city;  // in kCities
    };
    const GroupMember groups[] = {
        {"C1001", "华冠控股股份有限公司", "华冠控股", "Hua Kuan Holdings", "", 2},
        {"C1002", "华冠电子股份有限公司", "华冠电子", "Hua Kuan Electronics", "C1001", 5},
        {"C1003", "华冠精密工业股份有限公司", "华冠精密", "Hua Kuan Precision Industry", "C1001", 8},
        {"C1004", "嘉禾百货股份有限公司", "嘉禾百货", "Chia Ho Department Store", "", 0},
        {"C1005", "嘉禾百货股份有限公司台中分公司", "嘉禾台中", "Chia Ho Department Store Taichung", "C1004", 11},
        {"C1006", "嘉禾百货股份有限公司高雄分公司", "嘉禾高雄", "Chia Ho Department Store Kaohsiung", "C1004", 16},
    };
    for (const GroupMember& g : groups) {
        const bool store = QLatin1String(g.no) >= QLatin1String("C1004");
        Party p = domesticParty(rnd, QLatin1String(g.no), QStringLiteral("1"), u(g.name), u(g.snm),
                                QLatin1String(g.en), store ? QStringLiteral("chiaho") : QStringLiteral("huakuan"), g.city);
        p.engName = p.nmEng + QStringLiteral(" Co., Ltd.");
        p.mas = QLatin1String(g.mas);
        p.sal = rnd.pick(domesticSales);
        writeParty(f, rnd, p);
    }
    for (const GroupMember& g : groups)
        if (*g.mas) f.row("CUST_CHK", {{"CUST_UP", QLatin1String(g.mas)}, {"CUST_DW", QLatin1String(g.no)}});

    for (int n = 1007; n <= 1033; ++n) {
        Party p = generated(QStringLiteral("C%1").arg(n), QStringLiteral("1"),
                            kCustomerTrades[rnd.below(int(std::size(kCustomerTrades)))]);
        if (n == 1033) p.ended = QDate(2026, 6, 30);
        writeParty(f, rnd, p);
    }
    auto foreignParty = [&](const Foreign& x, const QString& objId) {
        Party p;
        p.no = QLatin1String(x.no);
        p.objId = objId;
        p.name = u(x.name);
        p.snm = u(x.snm);
        p.nmEng = p.engName = QLatin1String(x.eng);
        p.cur = QLatin1String(x.cur);
        p.adr = u(x.adr);
        p.tel = QLatin1String(x.tel);
        p.area = QStringLiteral("06");
        p.mail = QStringLiteral("info@") + mailName(QString::fromLatin1(x.eng).section(u' ', 0, 1)) + QStringLiteral(".com");
        p.sal = objId == QLatin1String("2") ? QStringLiteral("S005") : rnd.pick(exportSales);
        p.category = QLatin1String(x.category);
        p.foreign = true;
        return p;
    };
    for (const Foreign& x : kForeignCustomers) writeParty(f, rnd, foreignParty(x, QStringLiteral("1")));
    // Two hardware dealers we both sell to and buy from.
    for (int n = 1039; n <= 1040; ++n) {
        Party p = generated(QStringLiteral("C%1").arg(n), QStringLiteral("3"), kSupplierTrades[2]);
        suppliers[p.category] << p.no;
        writeParty(f, rnd, p);
    }
    for (int n = 2001; n <= 2019; ++n) {
        Party p = generated(QStringLiteral("V%1").arg(n), QStringLiteral("2"),
                            kSupplierTrades[(n - 2001) % int(std::size(kSupplierTrades))]);
        if (!p.category.isEmpty()) suppliers[p.category] << p.no;
        writeParty(f, rnd, p);
    }
    for (const Foreign& x : kForeignSuppliers) {
        Party p = foreignParty(x, QStringLiteral("2"));
        suppliers[p.category] << p.no;
        writeParty(f, rnd, p);
    }
}

void fillGoods(Filler& f, Random& rnd, const SuppliersByCategory& suppliers) {
    for (const Category& c : kCategories) f.row("INDX", {{"IDX_NO", QLatin1String(c.no)}, {"NAME", u(c.name)}});
    const char* const warehouses[][3] = {{"01", "台北总仓", "3000"}, {"02", "桃园物流仓", "3000"}, {"03", "台中发货仓", "2100"}};
    for (const auto& w : warehouses)
        f.row("MY_WH", {{"WH", QLatin1String(w[0])}, {"NAME", u(w[1])}, {"DEP", QLatin1String(w[2])}});
    for (const Product& p : kProducts) {
        const QStringList sup = suppliers.value(QLatin1String(p.idx));
        const QString sup1 = sup.isEmpty() ? QString() : rnd.pick(sup);
        QString sup2;
        if (sup.size() > 1)
            do sup2 = rnd.pick(sup);
            while (sup2 == sup1);
        // Prices in ten-thousandths: cost varies by up to 10%, list price 25% to 45% above it.
        const qint64 cost = p.cost * rnd.between(90, 110) / 100;
        const qint64 price = cost * rnd.between(125, 145) / 100;
        const auto unitPrice = [](qint64 v) {
            const Decimal d = Decimal::fromRaw(v, 4);
            return QVariant::fromValue(v >= 10000 ? d.round(2) : d);
        };
        f.row("PRDT", {{"PRD_NO", QLatin1String(p.no)},
                       {"SNM", u(p.snm)},
                       {"IDX1", QLatin1String(p.idx)},
                       {"UT", u(p.ut)},
                       {"DFU_UT", QStringLiteral("1")},
                       {"NAME", u(p.name)},
                       {"SPC", u(p.spc)},
                       {"KND", QStringLiteral("1")},
                       {"PK2_UT", u(p.pk2)},
                       {"PK2_QTY", p.pk2Qty ? QVariant::fromValue(Decimal(p.pk2Qty)) : QVariant()},
                       {"PK3_UT", u(p.pk3)},
                       {"PK3_QTY", p.pk3Qty ? QVariant::fromValue(Decimal(p.pk3Qty)) : QVariant()},
                       {"SUP1", sup1},
                       {"SUP2", sup2},
                       {"UPR", unitPrice(price)},
                       {"CST_STD", unitPrice(cost)},
                       {"NAME_ENG", QLatin1String(p.eng)},
                       {"CHK_BAT", p.batch ? QStringLiteral("T") : QStringLiteral("F")},
                       {"WH", QStringLiteral("01")}});
    }
    const struct {
        const char *no, *name;
        QDate closed;
    } cases[] = {{"2026A01", "2026年度春季促销专案", {}},
                 {"2026B01", "新竹科学园区照明工程案", {}},
                 {"2025C01", "2025年度仓库改建工程", QDate(2026, 3, 31)}};
    for (const auto& c : cases)
        f.row("CASN", {{"CAS_NO", QLatin1String(c.no)}, {"NAME", u(c.name)}, {"OPN_DAT", c.closed}});
}

// ---------------------------------------------------------------- databases

// Three connections of our own, closed again on every way out.
struct Connections {
    QString names[3];
    QSqlDatabase dbs[3];
    explicit Connections(const ConnectionSetting& s) {
        const char* aliases[3] = {"OrvData", "JxxSystem", "Template"};
        for (int i = 0; i < 3; ++i) names[i] = QStringLiteral("qendemo_") + QLatin1String(aliases[i]);
        try {
            for (int i = 0; i < 3; ++i) dbs[i] = Database::open(s, QLatin1String(aliases[i]), names[i]);
        } catch (...) {
            closeAll();
            throw;
        }
    }
    ~Connections() { closeAll(); }
    void closeAll() {
        for (int i = 0; i < 3; ++i) {
            dbs[i] = QSqlDatabase();
            Database::close(names[i]);
        }
    }
};

// ---------------------------------------------------------------- open items

// Two years of open items of both sides: every customer and every supplier gets twelve items
// about two months apart. Items older than half a year are written off by receipts or payments,
// two in three in full and one in three by half; the second newest item is paid by three tenths.
// Every fifth party has one item without due date. The received amounts of the items are the sums
// of their write-off lines.
void fillOpenItems(QSqlDatabase db, Filler& f, Random& rnd) {
    QHash<QString, QString> depOf;
    for (QSqlQuery q = Database::exec(db, Sql("SELECT SAL_NO, DEP FROM SALM")); q.next();)
        depOf.insert(q.value(0).toString(), q.value(1).toString());
    QHash<QString, qint64> rateOf;  // ten-thousandths, the latest rate
    for (QSqlQuery q = Database::exec(db, Sql("SELECT CUR_ID, EXC_RTO FROM CUR_ID ORDER BY IJ_DD")); q.next();)
        rateOf.insert(q.value(0).toString(), qRound64(Decimal::fromVariant(q.value(1)).toDouble() * 10000));
    struct Party {
        QString no, objId, cur, sal;
    };
    QList<Party> parties;
    for (QSqlQuery q = Database::exec(db, Sql("SELECT CUS_NO, OBJ_ID, CUR, SAL FROM CUST ORDER BY CUS_NO")); q.next();)
        parties.push_back({q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString()});
    int itemNo[3] = {0, 0, 0}, billNo[3] = {0, 0, 0};
    for (int pi = 0; pi < parties.size(); ++pi) {
        const Party& p = parties[pi];
        for (const int side : {1, 2}) {
            if ((side == 1 && p.objId == u"2") || (side == 2 && p.objId == u"1")) continue;
            const bool foreign = !p.cur.isEmpty() && rateOf.contains(p.cur);
            for (int k = 0; k < 12; ++k) {
                const QDate bil = kBaseDate.addDays(-(k * 61 + rnd.below(30)));
                const bool undated = k == 4 && pi % 5 == 0;
                const QDate pay = undated ? QDate() : bil.addDays(30 * (1 + rnd.below(3)));
                const qint64 cents = qint64(rnd.between(20, 1500)) * 1000 + rnd.below(1000);
                qint64 amtn = cents, amt = 0;
                if (foreign) {
                    amt = cents / 30;
                    amtn = (amt * rateOf[p.cur] + 5000) / 10000;
                }
                const qint64 shareTenths = k >= 3 ? (k % 3 == 0 ? 5 : 10) : k == 1 ? 3 : 0;
                const qint64 paidN = amtn * shareTenths / 10, paid = foreign ? amt * shareTenths / 10 : 0;
                const QString arpNo = QStringLiteral("%1%2").arg(side == 1 ? u"AR" : u"AP").arg(++itemNo[side], 6, 10, QChar(u'0'));
                f.row("MF_ARP", {{"ARP_ID", QString::number(side)},
                                 {"OPN_ID", QStringLiteral("2")},
                                 {"ARP_NO", arpNo},
                                 {"CUS_NO", p.no},
                                 {"BIL_ID", side == 1 ? QStringLiteral("SA") : QStringLiteral("PC")},
                                 {"BIL_NO", QStringLiteral("%1%2").arg(side == 1 ? u"SA" : u"PC").arg(itemNo[side], 8, 10, QChar(u'0'))},
                                 {"BIL_ITM", 1},
                                 {"BIL_DD", bil},
                                 {"PAY_DD", pay.isValid() ? QVariant(pay) : QVariant()},
                                 {"SAL_NO", p.sal},
                                 {"DEP", depOf.value(p.sal)},
                                 {"CUR_ID", foreign ? p.cur : QString()},
                                 {"EXC_RTO", foreign ? rate(rateOf[p.cur]) : rate(10000)},
                                 {"AMT", foreign ? money(amt) : QVariant()},
                                 {"AMTN", money(amtn)},
                                 {"AMTN_NET", money(amtn * 100 / 105)},
                                 {"AMT_RCV", foreign ? money(paid) : QVariant()},
                                 {"AMTN_RCV", money(paidN)},
                                 {"CLOSE_ID", shareTenths == 10 ? QStringLiteral("T") : QStringLiteral("F")}});
                if (shareTenths == 0) continue;
                const QDate paidOn = std::min(kBaseDate, (pay.isValid() ? pay : bil.addDays(45)));
                const QString rpNo =
                    QStringLiteral("%1%2").arg(side == 1 ? u"RT" : u"PT").arg(++billNo[side], 8, 10, QChar(u'0'));
                // The receipt or payment of the write-off: paid into (out of) the main bank account.
                const QString dep = depOf.value(p.sal).isEmpty() ? QStringLiteral("0000") : depOf.value(p.sal);
                f.row("TF_QEN", {{"RP_ID", QString::number(side)},
                                 {"RP_NO", rpNo},
                                 {"ITM", 1},
                                 {"RP_DD", paidOn},
                                 {"CUS_NO", p.no},
                                 {"DEP", dep},
                                 {"USR_NO", p.sal},
                                 {"EXC_RTO", rate(10000)},
                                 {"BACC_NO", QStringLiteral("BK01")},
                                 {"AMTN_BB", money(paidN)},
                                 {"AMTN_CLS", money(paidN)},
                                 {"CLS_ID", QStringLiteral("T")},
                                 {"IRP_ID", QStringLiteral("F")},
                                 {"INCLUDESON", QStringLiteral("F")},
                                 {"USR", QStringLiteral("ADMIN")},
                                 {"CHK_MAN", QStringLiteral("ADMIN")},
                                 {"CLS_DATE", paidOn},
                                 {"PRT_SW", QStringLiteral("N")}});
                f.row("MF_QEN", {{"RP_ID", QString::number(side)},
                                 {"RP_NO", rpNo},
                                 {"RP_DD", paidOn},
                                 {"DEP", dep},
                                 {"USR_NO", p.sal},
                                 {"AMTN", money(paidN)},
                                 {"AMTN_ARP", money(amtn)},
                                 {"AMTN_REST", money(paidN)},
                                 {"USR", QStringLiteral("ADMIN")},
                                 {"CHK_MAN", QStringLiteral("ADMIN")},
                                 {"CLS_DATE", paidOn}});
                f.row("TC_QEN", {{"RP_ID", QString::number(side)},
                                 {"RP_NO", rpNo},
                                 {"ITM", 1},
                                 {"ITM2", 1},
                                 {"ARP_NO", arpNo},
                                 {"ARP_OPN_ID", QStringLiteral("2")},
                                 {"CUS_NO", p.no},
                                 {"BIL_DD", bil},
                                 {"SAL_NO", p.sal},
                                 {"DEP", depOf.value(p.sal)},
                                 {"RP_DD", paidOn},
                                 {"AMTN_CLS", money(paidN)},
                                 {"AMT_CLS", foreign ? money(paid) : QVariant()}});
            }
        }
    }
}

// The first of the tables that holds a row, or nothing.
template <typename Tables>
QString firstTableWithRows(QSqlDatabase db, const Tables& tables) {
    for (const char* t : tables)
        if (Database::exec(db, Sql(QStringLiteral("SELECT 1 FROM %1 LIMIT 1").arg(QLatin1String(t)))).next())
            return QLatin1String(t);
    return {};
}

void deleteDatabaseFiles(const ConnectionSetting& s) {
    for (const char* alias : {"OrvData", "JxxSystem", "Template"}) {
        const QString file = s.databaseOf(QLatin1String(alias));
        for (const char* ext : {"", "-wal", "-shm", "-journal"}) {
            const QString f = file + QLatin1String(ext);
            if (QFile::exists(f) && !QFile::remove(f))
                throw DbError(QStringLiteral("The database file \"%1\" cannot be deleted.").arg(f));
        }
    }
}

}  // namespace

DemoSummary generateDemoCompany(const ConnectionSetting& setting, int seed, bool force) {
    if (force && setting.engine == Engine::SQLite) deleteDatabaseFiles(setting);
    schema::createCompanyDatabases(setting);

    DemoSummary s;
    s.where = setting.display();
    s.compNo = kCompNo;
    s.compName = u("鼎丰国际贸易股份有限公司");
    Connections c(setting);
    QSqlDatabase& orv = c.dbs[0];
    QSqlDatabase& sys = c.dbs[1];
    QSqlDatabase& tpl = c.dbs[2];
    if (!force) {
        // Only the tables the demo fills count: rows that schema steps may seed elsewhere do not.
        QString t = firstTableWithRows(orv, kCompanyTables);
        if (t.isEmpty()) t = firstTableWithRows(sys, kSystemTables);
        if (t.isEmpty()) t = firstTableWithRows(tpl, kTemplateTables);
        if (!t.isEmpty())
            throw DbError(QStringLiteral("The company at %1 already has data (table %2); it is left as it is. "
                                         "Use --force to replace it with the demo company.")
                              .arg(setting.display(), t));
    }
    // Hashing is slow on purpose: done before the transactions open.
    QList<QString> hashes;
    for (const User& usr : kUsers) hashes << HashPassword(usr.boss ? QStringLiteral("admin") : QStringLiteral("demo"));

    Transaction txOrv(orv), txSys(sys), txTpl(tpl);
    if (force) {
        const auto wipe = [](QSqlDatabase db, const auto& tables) {
            for (const char* t : tables) Database::exec(db, Sql(QStringLiteral("DELETE FROM ") + QLatin1String(t)));
        };
        wipe(sys, kSystemTables);
        wipe(orv, kCompanyTables);
        wipe(tpl, kTemplateTables);
    }
    Random rnd(seed);
    Filler fs(sys, QStringLiteral("JxxSystem"), s), fo(orv, QStringLiteral("OrvData"), s),
        ft(tpl, QStringLiteral("Template"), s);
    fillSystem(fs, s, hashes);
    fillOrganisation(fo);
    fillMoney(fo, rnd);
    SuppliersByCategory suppliers;
    fillParties(fo, rnd, suppliers);
    fillGoods(fo, rnd, suppliers);
    fillOpenItems(orv, fo, rnd);
    fillTemplate(ft);
    txOrv.commit();
    txSys.commit();
    txTpl.commit();
    return s;
}

}  // namespace qen::demo
