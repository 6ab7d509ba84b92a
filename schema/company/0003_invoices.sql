-- Company database: tax invoices of bills, invoice books and the check-code formula.

-- Tax invoices

-- One tax invoice; INV_ID is the format code ("21" ... "37"), TAX_ID2 "D" marks a void invoice.
CREATE TABLE INV_NO (
    INV_NO VARCHAR(14) NOT NULL,
    TRACK_ID VARCHAR(2),
    INV_ID VARCHAR(2),
    INV_DD TIMESTAMP,
    INV_YM INTEGER,
    CUS_NO VARCHAR(20),
    UNI_NO_BUY VARCHAR(20),
    TITLE_BUY VARCHAR(50),
    UNI_NO_PAY VARCHAR(20),
    TITLE_PAY VARCHAR(50),
    AMT NUMERIC(28,8),
    TAX NUMERIC(28,8),
    TAX_ID1 VARCHAR(1),
    TAX_ID2 VARCHAR(1),
    CHK_CODE VARCHAR(10),
    INV_TYPE VARCHAR(1),
    METH_ID VARCHAR(2),
    PRIMARY KEY (INV_NO)
);

CREATE INDEX IX_INV_NO_DD ON INV_NO (INV_DD);

-- Invoice books: a range of numbers of one track per period (first day of the period's month),
-- book kind and department. SEQ_NO is the next number; above E_SEQ_NO the book is used up, so it
-- has room for the number after the last one. SEQ_RULE "F": departments below may use the book.
CREATE TABLE INV_ID (
    YYMM TIMESTAMP NOT NULL,
    INV_ID VARCHAR(2) NOT NULL,
    DEP VARCHAR(20) NOT NULL,
    INV_BOOK INTEGER NOT NULL,
    TRACK_ID VARCHAR(2),
    F_SEQ_NO VARCHAR(8),
    E_SEQ_NO VARCHAR(8),
    SEQ_NO VARCHAR(10),
    CNT_INV INTEGER,
    SEQ_RULE VARCHAR(8),
    PRIMARY KEY (YYMM, INV_ID, DEP, INV_BOOK)
);

-- Special settings of bills; the row TX / CK / 0001 holds the check-code formula in NAME.
CREATE TABLE BIL_SPC (
    BIL_ID VARCHAR(10) NOT NULL,
    SPC_ID VARCHAR(10) NOT NULL,
    SPC_NO VARCHAR(10) NOT NULL,
    NAME VARCHAR(100),
    PRIMARY KEY (BIL_ID, SPC_ID, SPC_NO)
);
