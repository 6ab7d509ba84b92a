-- Company database: accumulated vouchers of the ledger, as far as the bills read them: which bill
-- line went into which voucher, the accumulated voucher a voucher was merged into, and its kind.
CREATE TABLE TF_AC1 (
    MAK_NO VARCHAR(20) NOT NULL,
    BIL_ID VARCHAR(2) NOT NULL,
    BIL_NO VARCHAR(40) NOT NULL,
    BIL_ITM INTEGER NOT NULL,
    PRIMARY KEY (MAK_NO, BIL_ID, BIL_NO, BIL_ITM)
);
CREATE TABLE TF_AC (
    MAK_NO VARCHAR(20) NOT NULL,
    AC_NO VARCHAR(20),
    PRIMARY KEY (MAK_NO)
);
CREATE TABLE MF_AC (
    AC_NO VARCHAR(20) NOT NULL,
    AC_TYPE VARCHAR(1),
    PRIMARY KEY (AC_NO)
);
