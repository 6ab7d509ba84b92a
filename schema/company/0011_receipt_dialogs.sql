-- Company database: the product lines of the suite's source bills, as far as the open-item filter
-- reads them (which products a sales, purchase, loan, transfer or other bill carried).

-- Sales and purchase bill lines (PS_ID the bill kind).
CREATE TABLE TF_PSS (
    PS_ID VARCHAR(2) NOT NULL,
    PS_NO VARCHAR(20) NOT NULL,
    ITM INTEGER NOT NULL,
    PRD_NO VARCHAR(20),
    PRIMARY KEY (PS_ID, PS_NO, ITM)
);

-- Lending and borrowing bill lines (BL_ID the bill kind).
CREATE TABLE TF_BLN (
    BL_ID VARCHAR(2) NOT NULL,
    BL_NO VARCHAR(20) NOT NULL,
    ITM INTEGER NOT NULL,
    PRD_NO VARCHAR(20),
    PRIMARY KEY (BL_ID, BL_NO, ITM)
);

CREATE TABLE TF_LZ (
    LZ_NO VARCHAR(20) NOT NULL,
    ITM INTEGER NOT NULL,
    PRD_NO VARCHAR(20),
    PRIMARY KEY (LZ_NO, ITM)
);

CREATE TABLE TF_TB (
    TB_NO VARCHAR(20) NOT NULL,
    ITM INTEGER NOT NULL,
    PRD_NO VARCHAR(20),
    PRIMARY KEY (TB_NO, ITM)
);

CREATE TABLE TF_TC (
    TC_NO VARCHAR(20) NOT NULL,
    ITM INTEGER NOT NULL,
    PRD_NO VARCHAR(20),
    PRIMARY KEY (TC_NO, ITM)
);
