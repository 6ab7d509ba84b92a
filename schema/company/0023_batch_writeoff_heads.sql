-- Company database: the heads of the batch write-offs (MF_CLS, made with the ledgers) get their
-- remark; RP_ID "1" receivables ("CR"), "2" payables ("CP").
ALTER TABLE MF_CLS ADD COLUMN REM VARCHAR(200);

-- The write-off lines of a period are found by their date.
CREATE INDEX IX_TC_QEN_DD ON TC_QEN (RP_DD);
CREATE INDEX IX_TF_QEN2_DD ON TF_QEN2 (RP_DD);
CREATE INDEX IX_TF_CLS_DD ON TF_CLS (CLS_DD);
