-- Tables of bills entered by other programs of the suite, read by the voucher engine.

-- Stock transfers: lines move products from warehouse WH1 to warehouse WH2.
CREATE TABLE MF_IC (
    IC_NO VARCHAR(20) NOT NULL,
    IC_DD TIMESTAMP,
    VOH_ID VARCHAR(2),
    VOH_NO VARCHAR(20),
    PRIMARY KEY (IC_NO)
);
CREATE TABLE TF_IC (
    IC_NO VARCHAR(20) NOT NULL,
    ITM INTEGER NOT NULL,
    PRD_NO VARCHAR(20),
    QTY NUMERIC(28,8),
    UNIT VARCHAR(1),
    WH1 VARCHAR(20),
    WH2 VARCHAR(20),
    CST_STD NUMERIC(28,8),
    CST NUMERIC(28,8),
    PRIMARY KEY (IC_NO, ITM)
);

-- Stock adjustments: QTY above 0 for stock found over, below 0 for stock found short.
CREATE TABLE MF_IJ (
    IJ_NO VARCHAR(20) NOT NULL,
    IJ_DD TIMESTAMP,
    IJ_REASON VARCHAR(10),
    DEP VARCHAR(20),
    MAN_NO VARCHAR(20),
    ACC_NO_D VARCHAR(20),
    ACC_NO_C VARCHAR(20),
    VOH_NO VARCHAR(20),
    PRIMARY KEY (IJ_NO)
);
CREATE TABLE TF_IJ (
    IJ_NO VARCHAR(20) NOT NULL,
    ITM INTEGER NOT NULL,
    PRD_NO VARCHAR(20),
    QTY NUMERIC(28,8),
    UNIT VARCHAR(1),
    CST NUMERIC(28,8),
    CST_STD NUMERIC(28,8),
    PRIMARY KEY (IJ_NO, ITM)
);

-- Transfers of the MC kind, laid out as stock transfers.
CREATE TABLE MF_MC (
    MC_NO VARCHAR(20) NOT NULL,
    MC_DD TIMESTAMP,
    VOH_ID VARCHAR(2),
    VOH_NO VARCHAR(20),
    PRIMARY KEY (MC_NO)
);
CREATE TABLE TF_MC (
    MC_NO VARCHAR(20) NOT NULL,
    ITM INTEGER NOT NULL,
    PRD_NO VARCHAR(20),
    QTY NUMERIC(28,8),
    UNIT VARCHAR(1),
    WH1 VARCHAR(20),
    WH2 VARCHAR(20),
    CST NUMERIC(28,8),
    PRIMARY KEY (MC_NO, ITM)
);
