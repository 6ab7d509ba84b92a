-- Company database: what the single receipt and payment bills keep besides the tables of the
-- shared postings: the advances a bill used, the rest of its offsets, fax remittances, and the
-- source bills and orders behind open items.

-- Advance used by a bill (RP_ID the advance's side; a refund stores it under the opposite side
-- with RT_ID "T" and the amounts signed the other way). IRP_NO/IRPITM name the advance bill.
CREATE TABLE TF_QEN1 (
    RP_ID VARCHAR(1) NOT NULL,
    RP_NO VARCHAR(20) NOT NULL,
    ITM INTEGER NOT NULL,
    IRP_NO VARCHAR(20) NOT NULL,
    IRPITM INTEGER,
    AMTN_CLS NUMERIC(28,8),
    AMT_CLS NUMERIC(28,8),
    RT_ID VARCHAR(1),
    PRIMARY KEY (RP_ID, RP_NO, ITM, IRP_NO)
);
CREATE INDEX IX_TF_QEN1_IRP ON TF_QEN1 (IRP_NO);

-- The offset item's party, salesman and department.
ALTER TABLE TF_QEN2 ADD COLUMN CUS_NO VARCHAR(20);
ALTER TABLE TF_QEN2 ADD COLUMN SAL_NO VARCHAR(20);
ALTER TABLE TF_QEN2 ADD COLUMN DEP VARCHAR(20);
CREATE INDEX IX_TF_QEN2_ARP ON TF_QEN2 (ARP_NO);

CREATE INDEX IX_TF_QEN_IRP ON TF_QEN (RP_ID, IRP_ID, CUS_NO);

-- A customer's fax remittance advice; CLS_ID "T" once a receipt took it.
CREATE TABLE FAX_DATA (
    FAX_ID VARCHAR(20) NOT NULL,
    FAX_DD TIMESTAMP,
    CUS_NO VARCHAR(20),
    IDX_NO VARCHAR(20),
    CUR_ID VARCHAR(20),
    AMTN NUMERIC(28,8),
    AMT NUMERIC(28,8),
    REM VARCHAR(200),
    USR VARCHAR(20),
    CHK_MAN VARCHAR(20),
    CLS_DATE TIMESTAMP,
    CLS_ID VARCHAR(1),
    PRIMARY KEY (FAX_ID)
);

-- Sales and purchase bills of the suite behind open items, as far as the receipt's source filter
-- reads them (OS_ID/OS_NO: the order the bill came from), and those orders (CLS_ID "T" closed).
CREATE TABLE MF_PSS (
    PS_ID VARCHAR(2) NOT NULL,
    PS_NO VARCHAR(20) NOT NULL,
    PS_DD TIMESTAMP,
    CUS_NO VARCHAR(20),
    OS_ID VARCHAR(2),
    OS_NO VARCHAR(20),
    PRIMARY KEY (PS_ID, PS_NO)
);
CREATE TABLE MF_POS (
    OS_ID VARCHAR(2) NOT NULL,
    OS_NO VARCHAR(20) NOT NULL,
    OS_DD TIMESTAMP,
    CUS_NO VARCHAR(20),
    CLS_ID VARCHAR(1),
    PRIMARY KEY (OS_ID, OS_NO)
);
