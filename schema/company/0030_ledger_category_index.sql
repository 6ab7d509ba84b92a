-- The category view of the receivable detail ledger walks the sales lines of its first
-- categories by these indexes.
CREATE INDEX IX_PRDT_IDX1 ON PRDT (IDX1);
CREATE INDEX IX_TF_PSS_PRD ON TF_PSS (PRD_NO);
