-- Print templates of the spreadsheet printer kept for a company whose templates live in no
-- folder: one head row per layout and template number, and one row per filled cell of its
-- sheet (numbers in CELL_NUM, texts in CELL_TEXT) or per set column width (ROW_NO -1).
CREATE TABLE PRINT_TEMPLATE (
    COMPNO VARCHAR(20) NOT NULL,
    RPT_NAME VARCHAR(40) NOT NULL,
    TEMPLATE_NO INTEGER NOT NULL,
    USR VARCHAR(20),
    SYS_DATE TIMESTAMP,
    PRIMARY KEY (COMPNO, RPT_NAME, TEMPLATE_NO)
);

CREATE TABLE PRINT_TEMPLATE_CELL (
    COMPNO VARCHAR(20) NOT NULL,
    RPT_NAME VARCHAR(40) NOT NULL,
    TEMPLATE_NO INTEGER NOT NULL,
    ROW_NO INTEGER NOT NULL,
    COL_NO INTEGER NOT NULL,
    CELL_TEXT TEXT,
    CELL_NUM NUMERIC(28,8),
    PRIMARY KEY (COMPNO, RPT_NAME, TEMPLATE_NO, ROW_NO, COL_NO)
);
