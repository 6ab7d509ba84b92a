-- The parts of multi-party receipt and payment lines that a batch write-off takes (earlier
-- edition): one row per chosen line of the bill; TF_QEN.AMTN_CLS/AMT_CLS add them up.
CREATE TABLE TF_CLS1 (
    RP_ID VARCHAR(1) NOT NULL,
    CLS_NO VARCHAR(20) NOT NULL,
    ITM INTEGER NOT NULL,
    RP_DD TIMESTAMP,
    RT_NO VARCHAR(20),
    RT_ITM INTEGER,
    CLS_DD TIMESTAMP,
    CUS_NO VARCHAR(20),
    DEP VARCHAR(20),
    BAT_NO VARCHAR(40),
    SAL_NO VARCHAR(20),
    CUR_ID VARCHAR(20),
    EXC_RTO NUMERIC(28,8),
    AMTN_CLS NUMERIC(28,8),
    AMT_CLS NUMERIC(28,8),
    USR VARCHAR(20),
    CHK_MAN VARCHAR(20),
    CLS_DATE TIMESTAMP,
    PRIMARY KEY (RP_ID, CLS_NO, ITM)
);

CREATE INDEX IX_TF_CLS1_LINE ON TF_CLS1 (RP_ID, RT_NO, RT_ITM);
