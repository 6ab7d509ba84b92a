-- The bank book by account and date: heads (deposit and withdrawal accounts, paying accounts of
-- transfers) and transfer lines (receiving accounts), for the reports that read a range of
-- accounts. The account leads, so that the passes over a kind of document keep to the key.
CREATE INDEX IX_MF_BAC_ACC ON MF_BAC (BACC_NO, BB_DD, BB_ID);
CREATE INDEX IX_TF_BAC_ACC ON TF_BAC (BACC_NO, BB_DD) WHERE BB_ID = 'BM';
