-- Company database: expense claims. The claim window writes them; the bank documents that pay a
-- claim write only the paid amount of its lines (BX_AMT) and its closed flag (CLS_ID).

-- Claim head: CLS_ID "T" closed, "F" open; a filled CHK_MAN means approved.
CREATE TABLE MF_BX (
    BX_NO VARCHAR(20) NOT NULL,
    BX_DD TIMESTAMP,
    DEP VARCHAR(20),
    USR_NO VARCHAR(20),
    PAY_ID VARCHAR(20),
    PRT_SW VARCHAR(1),
    CPY_SW VARCHAR(1),
    CHK_MAN VARCHAR(20),
    USR VARCHAR(20),
    CLS_DATE TIMESTAMP,
    REM VARCHAR(80),
    CUR_ID VARCHAR(20),
    EXC_RTO NUMERIC(28,8),
    CLS_ID VARCHAR(1),
    PRIMARY KEY (BX_NO)
);

-- Claim lines: AMT/AMTN claimed, AMT_SH/AMTN_SH approved, BX_AMT paid (local); BX_ITM is the
-- line's identity that bank lines refer to.
CREATE TABLE TF_BX (
    BX_NO VARCHAR(20) NOT NULL,
    ITM INTEGER NOT NULL,
    BX_DD TIMESTAMP,
    ACC_NO VARCHAR(20),
    AMT NUMERIC(28,8),
    AMTN NUMERIC(28,8),
    AMT_SH NUMERIC(28,8),
    AMTN_SH NUMERIC(28,8),
    REM VARCHAR(60),
    BX_ITM INTEGER,
    BX_AMT NUMERIC(28,8),
    PRIMARY KEY (BX_NO, ITM)
);
CREATE INDEX IX_TF_BX_ITM ON TF_BX (BX_NO, BX_ITM);
CREATE INDEX IX_MF_BAC_BX ON MF_BAC (BX_NO);
