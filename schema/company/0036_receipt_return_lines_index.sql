-- The advance reports read the lines that returned an advance (few) of the other side by this
-- index, not all that side's lines.
CREATE INDEX IX_TF_QEN_RT ON TF_QEN (RP_ID, RP_NO, ITM) WHERE RT_ID = 'T';
