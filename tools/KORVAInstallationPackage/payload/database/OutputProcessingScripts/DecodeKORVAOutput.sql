-- Decodes the numeric codes of a KORVA output database into names.
-- Run against the output database after a run has finished.
SELECT 'Decoding KORVA output' AS message;
