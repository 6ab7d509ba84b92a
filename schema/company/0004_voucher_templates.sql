-- Company database: voucher templates of the bill kinds.

-- Template head: one per bill kind and template number "01" to "99".
CREATE TABLE MF_VHID (
    BIL_ID VARCHAR(2) NOT NULL,
    VOH_ID VARCHAR(2) NOT NULL,
    NAME VARCHAR(20),
    PRIMARY KEY (BIL_ID, VOH_ID)
);

-- Template lines numbered from 1: the debit lines ("D") first, then the credit lines ("C").
-- ACC_EXP is the cash-flow item (CSH_FRO); REM_ID "T" copies the bill's remark into the voucher.
CREATE TABLE TF_VHID (
    BIL_ID VARCHAR(2) NOT NULL,
    VOH_ID VARCHAR(2) NOT NULL,
    ITM INTEGER NOT NULL,
    DC VARCHAR(1),
    ACC_NO VARCHAR(20),
    DSR VARCHAR(40),
    ACC_EXP VARCHAR(10),
    REM_ID VARCHAR(1),
    PRIMARY KEY (BIL_ID, VOH_ID, ITM)
);
