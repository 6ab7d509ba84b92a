// What the module sets up when it is loaded, seen from outside it.
#include <gtest/gtest.h>

#include "posting/BillKinds.h"

using namespace qen;

// A null result from FindBillReader means that no reader is registered under that name. The test
// calls no setup of its own, so the readers must already be in place when it starts. EXPECT lets
// one run name each missing reader.
TEST(ModuleLoadTest, TheVoucherReadersOfEveryBillKindAreRegistered) {
    for (const char* name : {"ReadReceiptPayment", "ReadBatchWriteOff", "ReadBankDocument", "ReadNoteChange",
                             "ReadNoteBatchSlip", "ReadDiscountSlip", "ReadIssueBatch", "ReadIncomeExpense",
                             "ReadAssetPurchase", "ReadSalesPurchaseBill", "ReadBwBill", "ReadOrderBill",
                             "ReadLoanBill", "ReadTwBill", "ReadTbBill", "ReadTcBill", "ReadLzBill", "ReadIcBill",
                             "ReadIjBill", "ReadMcBill", "ReadFxBill", "ReadFxShareBill", "ReadBdBill", "ReadMbBill",
                             "ReadMmBill", "ReadMlBill"})
        EXPECT_NE(FindBillReader(name), nullptr) << name;
}
