-- Shared database: program launcher, network users and company INI files.

-- Program launcher

-- Menu program and names in three languages per bill kind.
CREATE TABLE DATAEX (
    BIL_ID VARCHAR(10) NOT NULL,
    MENU_NAME VARCHAR(80),
    MENUID VARCHAR(40),
    REM_GB VARCHAR(80),
    REM_BIG5 VARCHAR(80),
    REM_ENG VARCHAR(120),
    PRIMARY KEY (BIL_ID)
);

-- Network users

-- Users signed on to a company from a workstation.
CREATE TABLE NETUSER (
    COMPNO VARCHAR(20) NOT NULL,
    USR VARCHAR(20) NOT NULL,
    HOST_NAME VARCHAR(80) NOT NULL,
    LOGIN_DD TIMESTAMP,
    PRIMARY KEY (COMPNO, USR, HOST_NAME)
);

-- INI files

-- Keys of the company INI files, one row per file, section and key.
CREATE TABLE INI_FILE (
    FILE_NAME VARCHAR(120) NOT NULL,
    SECTION_NAME VARCHAR(120) NOT NULL,
    KEY_NAME VARCHAR(120) NOT NULL,
    KEY_VALUE TEXT,
    PRIMARY KEY (FILE_NAME, SECTION_NAME, KEY_NAME)
);
