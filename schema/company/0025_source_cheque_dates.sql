-- The cheque date of purchase, loan, TB and TC bills, which the cheque issuing worksheet can
-- take as the due date of a payable it pays.
ALTER TABLE MF_PSS ADD COLUMN CHK_DD TIMESTAMP;
ALTER TABLE MF_BLN ADD COLUMN CHK_DD TIMESTAMP;
ALTER TABLE MF_TB ADD COLUMN CHK_DD TIMESTAMP;
ALTER TABLE MF_TC ADD COLUMN CHK_DD TIMESTAMP;
