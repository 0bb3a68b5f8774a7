/*
  Whether the item's relieved ICMS is deducted from its value and the invoice's total (the ICMS
  groups' indDeduzDeson of layout 4.00), chosen on the item; an item kept before the choice (NULL)
  deducts it, as it was always written. The script stands alone, needing no other script of this
  version. Each statement adds only a column still missing: an interrupted run is simply repeated.
*/

SET TERM ^ ;

EXECUTE BLOCK AS
BEGIN
    IF (NOT EXISTS (SELECT 1 FROM RDB$RELATION_FIELDS
                     WHERE RDB$RELATION_NAME = 'PEDIDOS_ITENS' AND RDB$FIELD_NAME = 'IND_DEDUZ_DESON')) THEN
        EXECUTE STATEMENT 'ALTER TABLE PEDIDOS_ITENS ADD IND_DEDUZ_DESON SMALLINT';
END^

SET TERM ; ^
