-- Company database: the payables clearing simulation. A simulated payment (RP_ML_ID "2", series
-- "CM") proposes which open payable items of one supplier a coming payment clears; a payment that
-- takes it over writes its number into RP_NO (ITM 1) and frees it again when deleted.
CREATE TABLE TF_QENML (
    RP_ML_ID VARCHAR(1) NOT NULL,
    RP_ML_NO VARCHAR(20) NOT NULL,
    RP_ML_DD TIMESTAMP,
    CUS_NO VARCHAR(20),
    DEP VARCHAR(20),
    USR_NO VARCHAR(20),
    BAT_NO VARCHAR(40),
    CUR_ID VARCHAR(20),
    EXC_RTO NUMERIC(28,8),
    REM VARCHAR(200),
    CAL_ID VARCHAR(1),
    CACC_ID VARCHAR(1),
    BACC_ID VARCHAR(1),
    CHK_ID VARCHAR(1),
    OTH_ID VARCHAR(1),
    DF_ID VARCHAR(1),
    IRP_ID VARCHAR(1),
    CLS_DATE TIMESTAMP,
    CHK_MAN VARCHAR(20),
    USR VARCHAR(20),
    PRT_SW VARCHAR(1),
    RP_NO VARCHAR(20),
    ITM INTEGER,
    CPY_SW VARCHAR(1),
    PRIMARY KEY (RP_ML_ID, RP_ML_NO)
);

-- Its lines: the amount of each open payable item (MF_ARP, ARP_ID "2") to clear.
CREATE TABLE TF_CLSML (
    RP_ML_ID VARCHAR(1) NOT NULL,
    RP_ML_NO VARCHAR(20) NOT NULL,
    ITM INTEGER NOT NULL,
    ARP_NO VARCHAR(10),
    ARP_OPN_ID VARCHAR(1),
    BIL_DD TIMESTAMP,
    CUS_NO VARCHAR(20),
    SAL_NO VARCHAR(20),
    DEP VARCHAR(20),
    CUR_ID VARCHAR(20),
    AMTN_CLS NUMERIC(28,8),
    AMT_CLS NUMERIC(28,8),
    PRIMARY KEY (RP_ML_ID, RP_ML_NO, ITM)
);
