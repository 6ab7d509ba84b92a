-- Tables of bills entered by other programs of the suite, read by the voucher engine.

-- The residual value before and after an asset change.
ALTER TABLE TF_FX ADD COLUMN AMTN_REST_OLD NUMERIC(28,8);
ALTER TABLE TF_FX ADD COLUMN AMTN_REST_NEW NUMERIC(28,8);

-- Depreciation bills: one line per asset with the depreciation of the period. FX_NO is the
-- number field the shared bill checks use for every asset bill kind.
CREATE TABLE MF_BD (
    BD_NO VARCHAR(20) NOT NULL,
    FX_NO VARCHAR(20),
    VOH_NO VARCHAR(20),
    PRIMARY KEY (BD_NO)
);
CREATE TABLE TF_BD (
    BD_NO VARCHAR(20) NOT NULL,
    ITM INTEGER NOT NULL,
    FX_NO VARCHAR(20),
    AMTN_DIS NUMERIC(28,8),
    PRIMARY KEY (BD_NO, ITM)
);

-- Production bills ("MB") and their reverse ("MD"): the product made and its components.
CREATE TABLE MF_MB (
    MB_ID VARCHAR(2) NOT NULL,
    MB_NO VARCHAR(20) NOT NULL,
    MB_DD TIMESTAMP,
    DEP VARCHAR(20),
    MRP_NO VARCHAR(20),
    QTY NUMERIC(28,8),
    UNIT VARCHAR(1),
    CST NUMERIC(28,8),
    CST_STD NUMERIC(28,8),
    CST_MAKE NUMERIC(28,8),
    CST_MAN NUMERIC(28,8),
    CST_PRD NUMERIC(28,8),
    CST_OUT NUMERIC(28,8),
    CST_DIFF NUMERIC(28,8),
    VOH_ID VARCHAR(2),
    VOH_NO VARCHAR(20),
    PRIMARY KEY (MB_ID, MB_NO)
);
CREATE TABLE TF_MB (
    MB_ID VARCHAR(2) NOT NULL,
    MB_NO VARCHAR(20) NOT NULL,
    ITM INTEGER NOT NULL,
    PRD_NO VARCHAR(20),
    PRD_NAME VARCHAR(120),
    QTY NUMERIC(28,8),
    UNIT VARCHAR(1),
    CST NUMERIC(28,8),
    CST_STD NUMERIC(28,8),
    REM VARCHAR(200),
    PRIMARY KEY (MB_ID, MB_NO, ITM)
);

-- Cost bills of a product made ("MM"): head only.
CREATE TABLE MF_MM (
    MM_NO VARCHAR(20) NOT NULL,
    MM_DD TIMESTAMP,
    DEP VARCHAR(20),
    MRP_NO VARCHAR(20),
    QTY NUMERIC(28,8),
    UNIT VARCHAR(1),
    CST NUMERIC(28,8),
    CST_MAKE NUMERIC(28,8),
    CST_MAN NUMERIC(28,8),
    CST_PRD NUMERIC(28,8),
    CST_OUT NUMERIC(28,8),
    VOH_ID VARCHAR(2),
    VOH_NO VARCHAR(20),
    PRIMARY KEY (MM_NO)
);

-- Material bills ("ML"): materials issued or returned, by the kind of issue ML_ID.
CREATE TABLE MF_ML (
    ML_NO VARCHAR(20) NOT NULL,
    ML_DD TIMESTAMP,
    DEP VARCHAR(20),
    ML_ID VARCHAR(2),
    CUS_NO VARCHAR(20),
    MRP_NO VARCHAR(20),
    QTY NUMERIC(28,8),
    UNIT VARCHAR(1),
    VOH_ID VARCHAR(2),
    VOH_NO VARCHAR(20),
    PRIMARY KEY (ML_NO)
);
CREATE TABLE TF_ML (
    ML_NO VARCHAR(20) NOT NULL,
    ITM INTEGER NOT NULL,
    PRD_NO VARCHAR(20),
    PRD_NAME VARCHAR(120),
    QTY NUMERIC(28,8),
    UNIT VARCHAR(1),
    CST NUMERIC(28,8),
    REM VARCHAR(200),
    PRIMARY KEY (ML_NO, ITM)
);
