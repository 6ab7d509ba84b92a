-- Multi-party receipt and payment slips: each TF_QEN line of a slip is marked like its head.
ALTER TABLE TF_QEN ADD COLUMN ISMULTCUS VARCHAR(1);
CREATE INDEX IX_MF_QEN_MULT ON MF_QEN (RP_ID, ISMULTCUS, RP_NO);
