// The default templates of the receipt and payment slips (the slip's head, one band row per
// line and the totals per means of payment) and of the issued-note lists of the cheque issuing
// worksheet and the batch issue (the sheet's head, one band row per note), captions in the
// company's language.
#include "Language.h"
#include "MExcelPrinter.h"
#include "slips/IssuePrint.h"
#include "slips/SlipPrint.h"

namespace qen {

namespace {

// Builds the one sheet behind both slip layouts. The title number sets the top caption and,
// compared with 10050, the wording of the last two total rows. Rows and columns count from 0.
// Double-brace cells stand once; the double-bracket cells of row 7 form the band that repeats per
// line.
XlsxSheet slipTemplate(int language, int title) {
    auto t = [language](int n) { return LoadFormResourceStr(language, QStringLiteral("QENAL"), n); };
    XlsxSheet s;
    s.setCell(0, 0, t(title));
    s.setCell(1, 0, QStringLiteral("{{TableHead}}"));
    s.setCell(2, 0, t(10060)), s.setCell(2, 1, QStringLiteral("{{RP_NO}}"));
    s.setCell(2, 3, t(10004)), s.setCell(2, 4, QStringLiteral("{{RP_DD}}"));
    s.setCell(3, 0, t(10061)), s.setCell(3, 1, QStringLiteral("{{CUS_NO}}"));
    s.setCell(3, 3, t(10062)), s.setCell(3, 4, QStringLiteral("{{VOH_NO}}"));
    s.setCell(4, 0, t(10063)), s.setCell(4, 1, QStringLiteral("{{USR_NO}}"));
    s.setCell(4, 3, t(10064)), s.setCell(4, 4, QStringLiteral("{{REM}}"));
    // The two arrays are read by the same index: c = 3 puts caption 10067 in row 6 above Amtn_Rev
    // in row 7. A new column needs an entry in both, one in widths, and a higher bound in the two
    // loops.
    const int captions[] = {10065, 10061, 10066, 10067, 10068, 10069, 10070, 10071};
    const char* const fields[] = {"Itm", "CUS_NO", "CHK_Type", "Amtn_Rev", "CHK_NO", "END_DD", "BANK_NO", "ACC_NO_OTHER"};
    for (int c = 0; c < 8; ++c) {
        s.setCell(6, c, t(captions[c]));
        s.setCell(7, c, QStringLiteral("[[%1]]").arg(QString::fromLatin1(fields[c])));
    }
    s.setCell(8, 2, t(10073)), s.setCell(8, 3, QStringLiteral("{{Amtn_BC}}"));
    s.setCell(9, 2, t(10070)), s.setCell(9, 3, QStringLiteral("{{Amtn_BB}}"));
    s.setCell(10, 2, t(10074)), s.setCell(10, 3, QStringLiteral("{{Amtn_CHK}}"));
    s.setCell(11, 2, t(10071)), s.setCell(11, 3, QStringLiteral("{{Amtn_Other}}"));
    s.setCell(12, 2, LoadFormResourceStr(language, QStringLiteral("QENAA"), title == 10050 ? 11013 : 12010).trimmed());
    s.setCell(12, 3, QStringLiteral("{{Amtn_Arp}}"));
    // The part before the first slash is kept: "A/B" becomes "A", and a text without a slash stays
    // whole.
    s.setCell(13, 2, LoadFormResourceStr(language, QStringLiteral("QENAA"), title == 10050 ? 11014 : 12016).section(u'/', 0, 0));
    s.setCell(13, 3, QStringLiteral("{{Amtn_Irp}}"));
    const double widths[] = {10, 12, 14, 14, 12, 11, 9, 10};
    for (int c = 0; c < 8; ++c) s.columnWidths[c] = widths[c];
    return s;
}

// The notes of a cheque issuing worksheet (key OPN_NO, date CHK_DD) or a batch (KP_NO, KP_DD).
XlsxSheet issueTemplate(int language, int title, const char* key, const char* date) {
    auto t = [language](int n) { return LoadFormResourceStr(language, QStringLiteral("QENAL"), n); };
    XlsxSheet s;
    s.setCell(0, 0, t(title));
    // The caller's field name goes between the braces, so OPN_NO gives {{OPN_NO}}; it has to be
    // spelled as that layout's head table spells it.
    s.setCell(1, 0, t(10060)), s.setCell(1, 1, QStringLiteral("{{%1}}").arg(QLatin1String(key)));
    s.setCell(1, 3, t(10004)), s.setCell(1, 4, QStringLiteral("{{%1}}").arg(QLatin1String(date)));
    s.setCell(2, 0, t(10070)), s.setCell(2, 1, QStringLiteral("{{BNK_NO}}"));
    s.setCell(2, 3, t(10082)), s.setCell(2, 4, QStringLiteral("{{BACC_NO}}"));
    s.setCell(3, 0, t(10064)), s.setCell(3, 1, QStringLiteral("{{REM}}"));
    // Paired by index with fields: END_DD takes 10069 and comes before CHK_NO with 10068, so the
    // caption numbers do not rise in step with the columns.
    const int captions[] = {10065, 10061, 10067, 10069, 10068};
    const char* const fields[] = {"ITM", "CUS_NO", "AMTN", "END_DD", "CHK_NO"};
    for (int c = 0; c < 5; ++c) {
        s.setCell(5, c, t(captions[c]));
        s.setCell(6, c, QStringLiteral("[[%1]]").arg(QString::fromLatin1(fields[c])));
    }
    s.setCell(8, 3, QStringLiteral("{{COMPNO}}"));
    const double widths[] = {8, 14, 14, 12, 14};
    for (int c = 0; c < 5; ++c) s.columnWidths[c] = widths[c];
    return s;
}

}  // namespace

void RegisterIssueTemplates() {
    // The printer is given a function, not a finished sheet, so the captions are loaded for the
    // language it passes in. The two layouts differ here in title, key field and date field alone.
    MExcelPrinter::registerDefaultTemplate(QStringLiteral("QENCJ"),
                                           [](int language) { return issueTemplate(language, 10080, "OPN_NO", "CHK_DD"); });
    MExcelPrinter::registerDefaultTemplate(QStringLiteral("QENCL"),
                                           [](int language) { return issueTemplate(language, 10081, "KP_NO", "KP_DD"); });
}

void RegisterSlipTemplates() {
    // These are the names QenSlipPrint::layoutName() returns; renaming one here alone would leave
    // that layout without its default template.
    MExcelPrinter::registerDefaultTemplate(QStringLiteral("QENAN"), [](int language) { return slipTemplate(language, 10050); });
    MExcelPrinter::registerDefaultTemplate(QStringLiteral("QENBN"), [](int language) { return slipTemplate(language, 10051); });
}

}  // namespace qen
