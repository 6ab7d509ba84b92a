-- Company database: open receivable and payable items.

-- One row per item. ARP_ID "1" receivable (customer), "2" payable (supplier); OPN_ID "1" an
-- opening item, "2" an item of an ordinary bill line. AMTN_RCV/AMT_RCV are what has been
-- received or paid so far (AMT_RCV NULL for an item without currency); CLOSE_ID "T" settled,
-- "F" open. ISMULTCUS "T" once a batch write-off has settled part of the item.
CREATE TABLE MF_ARP (
    ARP_ID VARCHAR(1) NOT NULL,
    OPN_ID VARCHAR(1) NOT NULL,
    ARP_NO VARCHAR(10) NOT NULL,
    CUS_NO VARCHAR(20),
    BIL_ID VARCHAR(2),
    BIL_NO VARCHAR(40),
    BIL_ITM INTEGER,
    BIL_DD TIMESTAMP,
    PAY_DD TIMESTAMP,
    INV_NO VARCHAR(20),
    BAT_NO VARCHAR(40),
    REM VARCHAR(120),
    SAL_NO VARCHAR(20),
    DEP VARCHAR(20),
    CUR_ID VARCHAR(20),
    EXC_RTO NUMERIC(28,8),
    AMT NUMERIC(28,8),
    AMTN NUMERIC(28,8),
    AMTN_NET NUMERIC(28,8),
    AMT_RCV NUMERIC(28,8),
    AMTN_RCV NUMERIC(28,8),
    CLOSE_ID VARCHAR(1),
    ISMULTCUS VARCHAR(1),
    PRIMARY KEY (ARP_ID, OPN_ID, ARP_NO)
);

-- Items are also located by side and number, listed by party and found from their source bill.
CREATE INDEX IX_MF_ARP_NO ON MF_ARP (ARP_ID, ARP_NO);
CREATE INDEX IX_MF_ARP_CUS ON MF_ARP (ARP_ID, CUS_NO);
CREATE INDEX IX_MF_ARP_BIL ON MF_ARP (BIL_ID, BIL_NO, BIL_ITM);
