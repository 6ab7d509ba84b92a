-- The bank book by account and date: heads (deposit and withdrawal accounts, paying accounts of
-- transfers) and transfer lines (receiving accounts), for the reports that read a range of
-- accounts.
CREATE INDEX IX_MF_BAC_ACC ON MF_BAC (BB_ID, BACC_NO, BB_DD);
CREATE INDEX IX_TF_BAC_ACC ON TF_BAC (BB_ID, BACC_NO, BB_DD);
