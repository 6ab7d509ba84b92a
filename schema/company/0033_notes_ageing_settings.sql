-- Company database: settings of the notes ageing windows saved under an earlier layout are not
-- carried over.
DELETE FROM REPORTS WHERE FORMRCID IN ('QENCF', 'QENCI');
