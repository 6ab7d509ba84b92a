/*
 * Fills the demo company's areas, customers, suppliers, product categories, warehouses, items and
 * cases from fixed tables mixed with random draws. FillParties builds a Party per customer or
 * supplier, from a table row or from shuffled name parts, and writeParty adds terms, limits and
 * bank details and writes the CUST row. On the way it collects supplier codes by product category.
 * FillGoods draws the suppliers of its items from that collection, so FillParties has to run
 * first. Both functions share the caller's Random, so an added or dropped draw changes the values
 * drawn after it.
 */
#include "DemoMasterData.h"

#include <stdexcept>

namespace qen::demo {

namespace {

// `no` is the key that ties the tables together: Product::idx, Trade::category and
// Foreign::category hold the same codes. A code missing here would leave items pointing at a
// category without an INDX row.
struct Category {
    const char *no, *name;
};
const Category kCategories[] = {
    {"01", "电子零件"}, {"02", "五金工具"}, {"03", "照明灯具"}, {"04", "包装材料"}, {"05", "塑胶原料"}};

// `idx` is a Category code. `ut` is the base unit, and both package quantities count base units:
// 5000 resistors to a roll and 250000 to a box makes 50 rolls a box. An empty package name goes
// with quantity 0, which FillGoods writes as NULL.
struct Product {
    const char *no, *name, *snm, *eng, *spc, *idx, *ut, *pk2, *pk3;
    int pk2Qty, pk3Qty;
    qint64 cost;  // standard cost in ten-thousandths of NTD
    bool batch;
};
// `eng` is written through QLatin1String and has to stay plain ASCII; the Chinese columns and
// `spc`, with signs such as ±, go through u(). A cost of 60 means 0.0060 and 12500000 means
// 1250.0000.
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


// `area` is a code from kAreas. `telDigits` is the length of the local number without the prefix
// `telArea`; domesticParty cuts the number by it, so 7 gives 3+4 digits and 8 gives 4+4.
struct City {
    const char *city, *district, *zip, *area, *telArea;
    int telDigits;
};
// The order matters: the customer groups in FillParties refer to cities by position, for example
// 11 for the Taichung branch and 16 for the Kaohsiung one. New cities belong at the end.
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
// The cities use 01 to 05; 06 is given to the foreign parties by foreignParty. FillParties writes
// the whole list to AREA before the first party.
const char* const kAreas[][2] = {{"01", "北区"}, {"02", "桃竹苗区"}, {"03", "中区"},
                                 {"04", "南区"}, {"05", "东区"},     {"06", "海外"}};
// Streets are combined with any city at random, so an address need not exist.
const char* const kStreets[] = {"中山路", "中正路", "民生路", "民权路", "建国路", "复兴路", "光复路",
                                "文化路", "成功路", "自由路", "和平路", "忠孝路", "仁爱路", "信义路"};

// Holds a name part in both languages, for the trade-name prefixes as well as for the company
// forms in kSuffixes. `en` is read as Latin-1, so keep it ASCII.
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

// An empty category keeps a supplier out of the lists FillGoods picks from, as with the logistics
// trade. Customer trades leave it empty because customers of type "1" are never entered there.
struct Trade {
    const char *zh, *en, *category;  // category of the products a supplier delivers
};
const Trade kCustomerTrades[] = {
    {"电子", "Electronics", ""},  {"电机", "Electric", ""},   {"五金", "Hardware", ""},
    {"照明", "Lighting", ""},     {"精密", "Precision", ""},  {"机械", "Machinery", ""},
    {"建材", "Building Materials", ""}, {"工程", "Engineering", ""}, {"电器", "Appliances", ""},
    {"科技", "Technology", ""},
};
// Position counts here: FillParties deals the trades out in turn to V2001 onwards and takes index
// 2, hardware, for the two dealers that are customer and supplier at once.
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

// `closeDay` is read in two ways by writeParty: for kind "2" it becomes the number of payment
// days, while for kind "1" the days come from `termDays`.
struct Terms {
    const char* kind;  // CLS_MTH
    int closeDay, termDays, chequeDays;
};
const Terms kTerms[] = {{"1", 25, 0, 30}, {"1", 30, 30, 60}, {"1", 30, 0, 90}, {"1", 25, 60, 30},
                        {"4", 0, 0, 60},  {"3", 0, 0, 0},    {"2", 30, 0, 30}};

// `eng` is read as Latin-1 and also yields the mail domain, hence the spelling without umlauts;
// `name`, `snm` and `adr` go through u() and may hold any script. `category` is empty for
// customers.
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
// A Taiwanese tax registration number: eight digits whose weighted digit sum is a multiple of ten.
QString uniformNumber(Random& rnd) {
    // The last weight is 1, so the check digit adds its own value to the sum and exactly one of
    // the ten candidates fits.
    static const int weights[8] = {1, 2, 1, 2, 1, 2, 4, 1};
    const QString head = QString::number(rnd.between(1, 9)) + rnd.digits(6);
    for (int last = 0; last < 10; ++last) {
        const QString n = head + QString::number(last);
        int sum = 0;
        for (int i = 0; i < 8; ++i) {
            const int p = (n[i].unicode() - u'0') * weights[i];
            // A product of two digits counts as the sum of its digits. For 1234567 the weighted
            // digits give 1+4+3+8+5+3+10 = 34 (6×2 = 12 counts 3, 7×4 = 28 counts 10), so the last
            // digit becomes 6 and the sum 40.
            sum += p / 10 + p % 10;
        }
        if (sum % 10 == 0) return n;
    }
    return head + u'0';  // not reached: the last digit alone moves the sum through every remainder
}

// Twenty surnames and twenty given names make 400 combinations; names may repeat and must not be
// used as keys.
QString personName(Random& rnd) {
    return u(kSurnames[rnd.below(int(std::size(kSurnames)))]) + u(kGivenNames[rnd.below(int(std::size(kGivenNames)))]);
}

// What a CUST row needs before writeParty adds its own draws. `objId` is "1" for a customer, "2"
// for a supplier, "3" for both. `mas` is the code of the group's head, empty outside a group.
// `category` is not written to CUST but serves the supplier lists. An invalid `ended` means the
// party is still trading.
struct Party {
    QString no, objId, name, snm, nmEng, engName, sal, mas, cur, adr, tel, area, zip, mail, category;
    bool foreign = false;
    QDate ended;
};

// A fax number next to the telephone number: the last two digits differ.
QString faxOf(Random& rnd, const QString& tel) {
    // The added 1 to 99 is never a multiple of 100, so the result cannot equal the old ending.
    // With 98 and 5 it is 103 % 100 = 3, padded to "03" so that the number keeps its length.
    const int last = (tel.right(2).toInt() + rnd.between(1, 99)) % 100;
    return tel.left(tel.size() - 2) + QString::number(last).rightJustified(2, u'0');
}

// The `foreign` flag decides much of the row: such a party gets fixed terms and no bank,
// registration number, owner name or fax number, and ID2_TAX is "T".
void writeParty(Filler& f, Random& rnd, const Party& p) {
    const Terms t = p.foreign ? Terms{"2", 60, 0, 0} : kTerms[rnd.below(int(std::size(kTerms)))];
    // Payment days by kind: {"1", 25, 60, 30} gives its 60 term days, {"1", 25, 0, 30} falls back
    // to 30, {"2", 30, 0, 30} gives its closeDay 30, and the foreign terms give 60. Kinds "3" and
    // "4" give 0.
    const int payDays = QLatin1String(t.kind) == QLatin1String("1") ? (t.termDays ? t.termDays : 30)
                        : QLatin1String(t.kind) == QLatin1String("2") ? t.closeDay
                                                                       : 0;
    // Tests for "not a supplier" rather than for "1", so that the dealers of type "3" get a limit
    // too.
    const bool customer = p.objId != QLatin1String("2");
    // Between 3 and 30 times 100000, with a further factor 100 for money(). For pure suppliers it
    // is 0, which the row turns into NULL; LIM_NC gets half of LIM_NR.
    const qint64 limit = customer ? qint64(rnd.between(3, 30)) * 100000 * 100 : 0;
    // About half of the domestic parties have a bank. Bank code and account number are both filled
    // or both empty.
    const bool withBank = !p.foreign && rnd.chance(50);
    const QString bankNo = withBank ? rnd.pick(DemoBankCodes()) : QString();
    const QString bankAccount = withBank ? rnd.digits(4) + u'-' + rnd.digits(7) + u'-' + rnd.digits(1) : QString();
    // The offset runs from 0 to 4744 days, so the latest start is 27 December 2024, whatever the
    // demo year is.
    const QDate since = QDate(2012, 1, 1).addDays(rnd.below(13 * 365));
    // A braced list is evaluated from left to right, so the draws inside it follow the order of
    // the columns; moving a drawn column changes the values of the others.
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
    // A negative `city` means any city; the customer groups pass an index so that each branch sits
    // in the city its name mentions. The caller still has to set the salesperson, the full English
    // name and, where they apply, group head, category and end date.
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
    // The first digit is 2 to 9, so the number never starts with 0. With seven digits, 4567890
    // becomes 456-7890 behind the area prefix.
    const QString local = QString::number(rnd.between(2, 9)) + rnd.digits(c.telDigits - 1);
    p.tel = QLatin1String(c.telArea) + u'-' + local.left(c.telDigits - 4) + u'-' + local.right(4);
    p.mail = QStringLiteral("service@") + mailName + QStringLiteral(".com.tw");
    return p;
}

// Removes spaces and hyphens only. Callers therefore pass a prefix or the first two words of a
// name, not the company form with its comma and full stops.
QString mailName(const QString& en) { return en.toLower().remove(u' ').remove(u'-'); }

}  // namespace

// `suppliers` is appended to and not cleared, so the caller should hand in an empty hash;
// otherwise old codes would end up in the item records.
void FillParties(Filler& f, Random& rnd, const DemoYear& year, SuppliersByCategory& suppliers) {
    for (const auto& a : kAreas) f.row("AREA", {{"AREA_NO", l1(a[0])}, {"NAME", u(a[1])}});
    // Shuffled indexes give a random order without repeats. The generated parties take 48 of the
    // 52 prefixes: 27 customers, 2 dealers and 19 suppliers.
    QList<int> prefixes;
    for (int i = 0; i < int(std::size(kPrefixes)); ++i) prefixes << i;
    rnd.shuffle(prefixes);
    int nextPrefix = 0;
    const QStringList domesticSales = {QStringLiteral("S001"), QStringLiteral("S002")};
    const QStringList exportSales = {QStringLiteral("S003"), QStringLiteral("S004")};

    // Takes the next unused prefix on each call and throws once they run out, rather than give two
    // parties the same one. Raising the party ranges below by more than four in total needs more
    // prefixes. Type "2" gets the purchasing code S005; type "3" counts as a customer here and
    // gets a domestic salesperson.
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
        // Codes of equal length compare like numbers, so this splits the table at C1004: holding
        // below, store chain from there on. The members of a group share one mail domain.
        const bool store = QLatin1String(g.no) >= QLatin1String("C1004");
        Party p = domesticParty(rnd, QLatin1String(g.no), QStringLiteral("1"), u(g.name), u(g.snm),
                                QLatin1String(g.en), store ? QStringLiteral("chiaho") : QStringLiteral("huakuan"), g.city);
        p.engName = p.nmEng + QStringLiteral(" Co., Ltd.");
        p.mas = QLatin1String(g.mas);
        p.sal = rnd.pick(domesticSales);
        writeParty(f, rnd, p);
    }
    // A second pass, so that both ends of a link already have their CUST rows. It writes four
    // links, two for each head.
    for (const GroupMember& g : groups)
        if (*g.mas) f.row("CUST_CHK", {{"CUST_UP", QLatin1String(g.mas)}, {"CUST_DW", QLatin1String(g.no)}});

    for (int n = 1007; n <= 1033; ++n) {
        Party p = generated(QStringLiteral("C%1").arg(n), QStringLiteral("1"),
                            kCustomerTrades[rnd.below(int(std::size(kCustomerTrades)))]);
        // The end date also makes writeParty add the remark in REM.
        if (n == 1033) p.ended = year.month(6).addDays(-1);  // stops trading after the sixth month
        writeParty(f, rnd, p);
    }
    // Foreign parties come from the table as they stand; the one draw here is the export
    // salesperson of a customer. The postcode stays empty, since the address already contains it
    // where there is one.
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
        // These dealers carry customer codes but also enter the supplier list, so a hardware item
        // may name a C code as its supplier.
        Party p = generated(QStringLiteral("C%1").arg(n), QStringLiteral("3"), kSupplierTrades[2]);
        suppliers[p.category] << p.no;
        writeParty(f, rnd, p);
    }
    for (int n = 2001; n <= 2019; ++n) {
        // Nine trades dealt to 19 suppliers: V2001, V2010 and V2019 get electronics, V2009 and
        // V2018 logistics. Together with the dealers and the foreign suppliers, this leaves at
        // least two suppliers in each product category.
        Party p = generated(QStringLiteral("V%1").arg(n), QStringLiteral("2"),
                            kSupplierTrades[(n - 2001) % int(std::size(kSupplierTrades))]);
        if (!p.category.isEmpty()) suppliers[p.category] << p.no;
        writeParty(f, rnd, p);
    }
    // All rows of this table have a category, so there is no check for an empty one as above.
    for (const Foreign& x : kForeignSuppliers) {
        Party p = foreignParty(x, QStringLiteral("2"));
        suppliers[p.category] << p.no;
        writeParty(f, rnd, p);
    }
}

void FillGoods(Filler& f, Random& rnd, const DemoYear& year, const SuppliersByCategory& suppliers) {
    for (const Category& c : kCategories) f.row("INDX", {{"IDX_NO", QLatin1String(c.no)}, {"NAME", u(c.name)}});
    const char* const warehouses[][3] = {{"01", "台北总仓", "3000"}, {"02", "桃园物流仓", "3000"}, {"03", "台中发货仓", "2100"}};
    for (const auto& w : warehouses)
        f.row("MY_WH", {{"WH", QLatin1String(w[0])}, {"NAME", u(w[1])}, {"DEP", QLatin1String(w[2])}});
    for (const Product& p : kProducts) {
        // value() returns an empty list for a category without suppliers; the item then gets
        // neither SUP1 nor SUP2.
        const QStringList sup = suppliers.value(QLatin1String(p.idx));
        const QString sup1 = sup.isEmpty() ? QString() : rnd.pick(sup);
        QString sup2;
        // Draws again until the second supplier differs from the first. The loop ends because a
        // list holds no code twice; with a single supplier it would never end, hence the size
        // check.
        if (sup.size() > 1)
            do sup2 = rnd.pick(sup);
            while (sup2 == sup1);
        // Prices in ten-thousandths: cost varies by up to 10%, list price 25% to 45% above it.
        const qint64 cost = p.cost * rnd.between(90, 110) / 100;
        // Based on the varied cost, not the table's, so the price stays above the cost. Integer
        // division drops the rest: 480000 at 105% is 504000, and at 130% that makes 655200, or
        // 65.52.
        const qint64 price = cost * rnd.between(125, 145) / 100;
        // From 1.0000 upwards two decimals are enough; smaller amounts keep all four. A resistor
        // costing 57 and priced at 74 stays 0.0057 and 0.0074, where rounding would make both
        // 0.01.
        const auto unitPrice = [](qint64 v) {
            const Decimal d = Decimal::fromRaw(v, 4);
            return QVariant::fromValue(v >= 10000 ? d.round(2) : d);
        };
        // Packages that an item lacks get NULL quantities instead of 0. All items have warehouse
        // 01 as their WH.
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
    const QString y = QString::number(year.first.year()), before = QString::number(year.first.year() - 1);
    // Case numbers start with the year, so they follow the demo year: for 2025 they are 2025A01,
    // 2025B01 and 2024C01. The last one, from the year before, ends on the day before month(3);
    // the other two have a null date in `closed`.
    const struct {
        QString no, name;
        QDate closed;
    } cases[] = {{y + u("A01"), y + u("年度春季促销专案"), {}},
                 {y + u("B01"), u("新竹科学园区照明工程案"), {}},
                 {before + u("C01"), before + u("年度仓库改建工程"), year.month(3).addDays(-1)}};
    for (const auto& c : cases)
        f.row("CASN", {{"CAS_NO", c.no}, {"NAME", c.name}, {"OPN_DAT", c.closed}});
}

}  // namespace qen::demo
