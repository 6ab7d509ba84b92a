// Voucher templates "01" of every bill kind the module builds vouchers for, made through the
// template editor as the accountant does: choosing the kind makes the template with its lines,
// the accounts are filled in line by line and the template is saved.
#include "DemoBook.h"
#include "common/VoucherTemplates.h"

namespace qen::demo {

namespace {

// The accounts of a kind's lines in line order, debit lines first ("" leaves a line empty).
struct TemplateAccounts {
    const char* billId;
    std::initializer_list<const char*> accounts;
};
const TemplateAccounts kTemplates[] = {
    // The suite's sales and purchase bills.
    {"SA", {"110101", "110201", "1121", "2161", "1131", "1141", "610110", "1251", "4101", "2151", "710103", "2141"}},
    {"PC",
     {"1231", "1251", "610104", "5101", "5101", "1251", "1141", "5101", "2131", "110101", "110202", "2121", "1181",
      "2141", "5101", "710103", "2151"}},
    // Receipts and payments, and the multi-party slips that use their templates.
    {"RT", {"110101", "110201", "1121", "2161", "750104", "4191", "2131", "750102", "1131", "2161", "710102", "1181"}},
    {"PT",
     {"2131", "1181", "750102", "2161", "110101", "110202", "2121", "1181", "610110", "710103", "1131", "710102"}},
    {"CR", {"2161", "1131"}},
    {"CP", {"2131", "1181"}},
    // The bank book.
    {"BT", {"110101", "110201", "110201", "750102", "110101", "110201", "710102"}},
    {"BM", {"110101", "110201", "110201", "750102", "110101", "110201", "710102"}},
    // Other income and expense.
    {"ER", {"1141", "110101", "110201", "1121", "710103", "2151"}},
    {"EP", {"610110", "1251", "2131", "110101", "110202", "2121"}},
    // Notes received and issued, and their changes.
    {"R0", {"1121", "1131"}},
    {"R1", {"1123", "1121"}},
    {"R2", {"110201", "1121"}},
    {"R3", {"1131", "110201"}},
    {"R4", {"1131", "1121"}},
    {"R5", {"1131", "1121"}},
    {"R6", {"1124", "1121"}},
    {"R7", {"1121", "1123"}},
    {"R8", {"110201", "750105", "750105", "1121", "2125", "710101"}},
    {"R9", {"2131", "1121"}},
    {"P0", {"2131", "2121"}},
    {"P2", {"2121", "110202"}},
    {"P3", {"110202", "2131", "2121", "2131"}},
    {"P4", {"2121", "2131"}},
};

}  // namespace

void MakeVoucherTemplates(DemoBook& b) {
    b.actAs(QStringLiteral("ADMIN"));
    VoucherTemplateEditor editor(b.ctx, QStringLiteral("RT"));
    editor.show();
    for (const TemplateAccounts& t : kTemplates) {
        const QString billId = l1(t.billId);
        b.begin();
        b.require(editor.selectBillKind(TemplateBillKindPosition(billId)) &&
                      editor.head.asString(QStringLiteral("BIL_ID")).trimmed() == billId,
                  QStringLiteral("voucher template of ") + billId);
        auto account = t.accounts.begin();
        for (MMemTable* lines : {&editor.debitLines, &editor.creditLines})
            for (lines->first(); !lines->eof() && account != t.accounts.end(); lines->next(), ++account) {
                lines->edit();
                lines->setValue(QStringLiteral("ACC_NO"), l1(*account));
                lines->post();
            }
        b.require(account == t.accounts.end(), QStringLiteral("voucher template of %1 (lines)").arg(billId));
        b.made(editor.save(), QStringLiteral("MF_VHID"), QStringLiteral("voucher template of ") + billId);
    }
}

}  // namespace qen::demo
