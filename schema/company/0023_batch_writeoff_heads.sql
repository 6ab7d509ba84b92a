-- Company database: the heads of the batch write-offs whose lines TF_CLS holds; RP_ID "1"
-- receivables ("CR"), "2" payables ("CP"). CHK_MAN is set once the write-off is approved.
CREATE TABLE MF_CLS (
    RP_ID VARCHAR(1) NOT NULL,
    CLS_NO VARCHAR(20) NOT NULL,
    CLS_DD TIMESTAMP,
    CUS_NO VARCHAR(20),
    DEP VARCHAR(20),
    USR_NO VARCHAR(20),
    CUR_ID VARCHAR(20),
    EXC_RTO NUMERIC(28,8),
    REM VARCHAR(200),
    USR VARCHAR(20),
    CHK_MAN VARCHAR(20),
    CLS_DATE TIMESTAMP,
    VOH_ID VARCHAR(2),
    VOH_NO VARCHAR(20),
    PRIMARY KEY (RP_ID, CLS_NO)
);

-- Batch write-off lines are also found by the item they clear.
CREATE INDEX IX_TF_CLS_ARP ON TF_CLS (ARP_NO);

-- The write-off lines of a period are found by their date.
CREATE INDEX IX_TC_QEN_DD ON TC_QEN (RP_DD);
CREATE INDEX IX_TF_QEN2_DD ON TF_QEN2 (RP_DD);
CREATE INDEX IX_TF_CLS_DD ON TF_CLS (CLS_DD);
