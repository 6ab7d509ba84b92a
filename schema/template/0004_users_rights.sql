-- Users and their rights where the earlier edition keeps them: the same tables as in the system
-- database, which the later edition uses (these stay empty there).

-- Users of a company, PWD holds a salted password hash and never the password.
CREATE TABLE PSWD (
    COMPNO VARCHAR(20) NOT NULL,
    USR VARCHAR(20) NOT NULL,
    NAME VARCHAR(80),
    PWD VARCHAR(255),
    MNG VARCHAR(20),
    E_DAT TIMESTAMP,
    DEP VARCHAR(20),
    B_DAT TIMESTAMP,
    REM VARCHAR(255),
    SPC_CTL VARCHAR(20),
    ALL_CMP VARCHAR(1),
    COMP_BOSS VARCHAR(1),
    NO_DESKTOP VARCHAR(1),
    PRIMARY KEY (COMPNO, USR)
);

CREATE INDEX IX_TPL_PSWD_DEP ON PSWD (COMPNO, DEP);

-- Rights of a user on a program code, T for granted.
CREATE TABLE PSWD1 (
    COMPNO VARCHAR(20) NOT NULL,
    USR VARCHAR(20) NOT NULL,
    PGM VARCHAR(40) NOT NULL,
    DSP VARCHAR(1),
    APD VARCHAR(1),
    UPD VARCHAR(1),
    PRT VARCHAR(1),
    DEL VARCHAR(1),
    R_OTH1 VARCHAR(1),
    R_MENU VARCHAR(1),
    R_CST VARCHAR(1),
    R_QTY VARCHAR(1),
    R_AMT VARCHAR(1),
    R_TAX VARCHAR(1),
    PRIMARY KEY (COMPNO, USR, PGM)
);
