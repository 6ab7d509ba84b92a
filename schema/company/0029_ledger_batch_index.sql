-- The batch view of the detail ledgers finds the items of its first batches by this index.
CREATE INDEX IX_MF_ARP_BAT ON MF_ARP (ARP_ID, BAT_NO);
