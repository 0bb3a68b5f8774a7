/*
  The product's PIS rate beside its COFINS rate, which the item editor copies where the item's PIS
  situation has a rate. The script stands alone, needing no other script of this version. Each
  statement adds only a column still missing: an interrupted run is simply repeated.
*/

SET TERM ^ ;

EXECUTE BLOCK AS
BEGIN
    IF (NOT EXISTS (SELECT 1 FROM RDB$RELATION_FIELDS
                     WHERE RDB$RELATION_NAME = 'PRODUTOS' AND RDB$FIELD_NAME = 'ALIQUOTA_PIS')) THEN
        EXECUTE STATEMENT 'ALTER TABLE PRODUTOS ADD ALIQUOTA_PIS NUMERIC(18,4)';
END^

SET TERM ; ^
