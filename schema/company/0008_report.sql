-- Company database: saved report settings, and the offset and batch write-off lines the ageing reads.

-- Saved settings of a report window per window (FORMRCID), report type and user
-- (REPORTNAME holds the user code): the window's settings text and the grid's column layout.
CREATE TABLE REPORTS (
    FORMRCID VARCHAR(20) NOT NULL,
    RTYPE INTEGER NOT NULL,
    REPORTNAME VARCHAR(40) NOT NULL,
    USERDATA TEXT,
    GRIDCOL TEXT,
    PRIMARY KEY (FORMRCID, RTYPE, REPORTNAME)
);

-- Settings of the ageing windows saved under an earlier bucket layout are not carried over.
DELETE FROM REPORTS WHERE FORMRCID IN ('QENAI', 'QENBI');

-- Offset of a receipt or payment against an open item of the opposite side
-- (MF_ARP: ARP_ID the other side, OPN_ID, ARP_NO).
CREATE TABLE TF_QEN2 (
    RP_ID VARCHAR(1) NOT NULL,
    RP_NO VARCHAR(20) NOT NULL,
    ITM INTEGER NOT NULL,
    ARP_NO VARCHAR(10) NOT NULL,
    OPN_ID VARCHAR(1),
    RP_DD TIMESTAMP,
    AMTN_CLS NUMERIC(28,8),
    AMT_CLS NUMERIC(28,8),
    PRIMARY KEY (RP_ID, RP_NO, ITM, ARP_NO)
);

-- Line of a batch write-off against one open item (MF_ARP: ARP_ID, ARP_OPN_ID, ARP_NO);
-- CLS_DD is the bill's date.
CREATE TABLE TF_CLS (
    RP_ID VARCHAR(1) NOT NULL,
    CLS_NO VARCHAR(20) NOT NULL,
    ITM INTEGER NOT NULL,
    ARP_ID VARCHAR(1),
    ARP_OPN_ID VARCHAR(1),
    ARP_NO VARCHAR(10),
    CLS_DD TIMESTAMP,
    AMTN_CLS NUMERIC(28,8),
    AMT_CLS NUMERIC(28,8),
    PRIMARY KEY (RP_ID, CLS_NO, ITM)
);
