-- Claims saved before the rate, the line identity and the claim-currency amounts were kept: the
-- rate becomes 1, a line's identity its line number, and its claimed and approved amounts the
-- local ones at the claim's rate (a rate of 0 counting as 1).
-- Rows that have them already are left as they are.
UPDATE MF_BX SET EXC_RTO = 1 WHERE COALESCE(EXC_RTO, 0) = 0;
UPDATE TF_BX SET BX_ITM = ITM WHERE BX_ITM IS NULL;
UPDATE TF_BX SET AMT = AMTN * 1.0 / COALESCE((SELECT CASE WHEN COALESCE(MF_BX.EXC_RTO, 0) = 0 THEN 1 ELSE MF_BX.EXC_RTO END FROM MF_BX WHERE MF_BX.BX_NO = TF_BX.BX_NO), 1) WHERE AMT IS NULL;
UPDATE TF_BX SET AMT_SH = COALESCE(AMTN_SH, 0) * 1.0 / COALESCE((SELECT CASE WHEN COALESCE(MF_BX.EXC_RTO, 0) = 0 THEN 1 ELSE MF_BX.EXC_RTO END FROM MF_BX WHERE MF_BX.BX_NO = TF_BX.BX_NO), 1) WHERE AMT_SH IS NULL;
