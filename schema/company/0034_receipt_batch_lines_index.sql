-- The advance reports read the lines of each batch write-off by its number.
CREATE INDEX IX_TF_QEN_CLS ON TF_QEN (RP_ID, CLS_NO);
