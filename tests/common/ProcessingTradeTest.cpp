/*
 * Checks that rebuilding the SEABOMS table gathers the products and materials of processing
 * contracts, and that a failed rebuild does no damage. The helpers insert contract, product and
 * material rows tied together by MAK_NO, then the tests run the rebuild and count what it stored.
 * The prompter records messages, so a test can tell a silent success from a reported failure.
 */
#include <gtest/gtest.h>

#include "common/ProcessingTrade.h"
#include "Prompt.h"
#include "TestCompany.h"

using namespace qen;

class ProcessingTradeTest : public test::CompanyTest {
protected:
    void contract(const char* mak, const char* ctt) {
        company().exec(Sql("INSERT INTO MF_JGZP (MAK_NO, CTT_NO) VALUES (?, ?)", {mak, ctt}));
    }
    void product(const char* mak, int itm, const char* prd) {
        company().exec(Sql("INSERT INTO TF_JGZP (MAK_NO, ITM, PRD_NO, NUM) VALUES (?, ?, ?, 2)", {mak, itm, prd}));
    }
    void material(const char* mak, int itm, const char* mat) {
        company().exec(Sql("INSERT INTO TF_JGZP1 (MAK_NO, ITM, MAT_NO, NUM) VALUES (?, ?, ?, 3)", {mak, itm, mat}));
    }
    ScriptedPrompter prompts;
};

// Of the four lines entered, GONE is dropped, which leaves P1 as a product and M1 and P1 as
// materials: three rows, two of them for P1. The second load must again give 3, not 6.
TEST_F(ProcessingTradeTest, RebuildCopiesProductsAndMaterialsOfKnownProducts) {
    for (const char* p : {"P1", "M1"}) company().exec(Sql("INSERT INTO PRDT (PRD_NO, NAME) VALUES (?, ?)", {p, p}));
    contract("K1", "C-001");
    product("K1", 1, "P1");
    product("K1", 2, "GONE");  // not in the product master
    material("K1", 1, "M1");
    material("K1", 2, "P1");  // the same number as a product: kept apart by PRDID
    ASSERT_TRUE(RebuildProcessingTradeTable(ctx()));
    EXPECT_EQ(company().count("SEABOMS"), 3);
    EXPECT_EQ(company().count("SEABOMS", Sql("PRD_NO = ?", {"P1"})), 2);
    EXPECT_EQ(company().scalar(Sql("SELECT NAMES FROM SEABOMS WHERE PRDID = 1 AND PRD_NO = ?", {"M1"})).toString(), "M1");
    // A second load replaces the table.
    ASSERT_TRUE(RebuildProcessingTradeTable(ctx()));
    EXPECT_EQ(company().count("SEABOMS"), 3);
    EXPECT_TRUE(prompts.shown.isEmpty());
}

// The first rebuild stores one row. The second fails on the repeated product, returns false with
// one message, and that row must still be there.
TEST_F(ProcessingTradeTest, AFailedRebuildKeepsThePreviousContentsAndTellsTheUser) {
    company().exec(Sql("INSERT INTO PRDT (PRD_NO, NAME) VALUES (?, ?)", {"P1", "P1"}));
    contract("K1", "C-001");
    product("K1", 1, "P1");
    ASSERT_TRUE(RebuildProcessingTradeTable(ctx()));
    product("K1", 2, "P1");  // the same product twice in one contract breaks the key
    // NUM 5 against 2 keeps the two lines from being exact duplicates.
    company().exec(Sql("UPDATE TF_JGZP SET NUM = 5 WHERE ITM = 2"));
    EXPECT_FALSE(RebuildProcessingTradeTable(ctx()));
    ASSERT_EQ(prompts.shown.size(), 1);
    EXPECT_EQ(company().count("SEABOMS"), 1);
}
