-- Company database: the credit plans of customers that the credit check of the other income
-- bill sums, and the columns the open items of the other income and expense lines carry.

-- Head of a credit plan of a customer.
CREATE TABLE MY_XY (
    XY_NO VARCHAR(20) NOT NULL,
    CUS_NO VARCHAR(20),
    PRIMARY KEY (XY_NO)
);

CREATE INDEX IX_MY_XY_CUS ON MY_XY (CUS_NO);

-- Planned credit amounts of a plan; LB_KD the customer index the amount is for.
CREATE TABLE XY_CRED (
    XY_NO VARCHAR(20) NOT NULL,
    ITM INTEGER NOT NULL,
    LB_KD VARCHAR(20),
    AMTN_PLAN NUMERIC(28,8),
    PRIMARY KEY (XY_NO, ITM)
);

-- The open item of an other income or expense line keeps its tax and its settlement terms.
ALTER TABLE MF_ARP ADD COLUMN TAX NUMERIC(28,8);
ALTER TABLE MF_ARP ADD COLUMN PAY_REM VARCHAR(80);

-- The maker and approver of a purchase or sales bill, which the other expense bill it handed over
-- reads to know whether the source bill's approval has finished.
ALTER TABLE MF_PSS ADD COLUMN USR VARCHAR(20);
ALTER TABLE MF_PSS ADD COLUMN CHK_MAN VARCHAR(20);
