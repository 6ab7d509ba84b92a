-- Company database: settings that only a company administrator may change.

-- One named setting of the company database.
CREATE TABLE QEN_SETTING (
    NAME VARCHAR(80) NOT NULL,
    VALUE TEXT,
    PRIMARY KEY (NAME)
);
