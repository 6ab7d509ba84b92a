-- Transfers between group companies: each company keeps its half of a transfer, its own
-- deposit/withdrawal document and the other company's, so that an undo finds both halves and a
-- half left alone can be told from an ordinary document.
CREATE TABLE BAC_GRP (
    BB_NO VARCHAR(20) NOT NULL,
    GRP_ID VARCHAR(1) NOT NULL,
    OTH_COMP VARCHAR(20) NOT NULL,
    OTH_BB_NO VARCHAR(20) NOT NULL,
    BB_DD TIMESTAMP,
    USR VARCHAR(20),
    SYS_DATE TIMESTAMP,
    PRIMARY KEY (BB_NO)
);
