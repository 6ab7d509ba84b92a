-- The rest of a fax remittance advice: the kind of receipt, the rate of its currency, the bank
-- account that received the money and the copy and printed switches.
ALTER TABLE FAX_DATA ADD COLUMN RT_KND VARCHAR(12);
ALTER TABLE FAX_DATA ADD COLUMN EXC_RTO NUMERIC(28,8);
ALTER TABLE FAX_DATA ADD COLUMN BACC_NO VARCHAR(20);
ALTER TABLE FAX_DATA ADD COLUMN CPY_SW VARCHAR(1);
ALTER TABLE FAX_DATA ADD COLUMN PRT_SW VARCHAR(1);
CREATE INDEX IX_FAX_DATA_DD ON FAX_DATA (FAX_DD);
