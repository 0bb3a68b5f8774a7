/*
  What layout 4.00 adds for goods under tax substitution and sales through a
  marketplace: the product's CEST, which the item copies and writes, and the order's intermediary
  (ide/indIntermed, infIntermed: the platform's CNPJ and the seller's identifier on it). The script
  stands alone, needing no other script of this version. Each statement adds only a column still
  missing: an interrupted run is simply repeated.
*/

SET TERM ^ ;

EXECUTE BLOCK AS
BEGIN
    IF (NOT EXISTS (SELECT 1 FROM RDB$RELATION_FIELDS
                     WHERE RDB$RELATION_NAME = 'PRODUTOS' AND RDB$FIELD_NAME = 'CEST')) THEN
        EXECUTE STATEMENT 'ALTER TABLE PRODUTOS ADD CEST VARCHAR(7)';
    IF (NOT EXISTS (SELECT 1 FROM RDB$RELATION_FIELDS
                     WHERE RDB$RELATION_NAME = 'PEDIDOS_ITENS' AND RDB$FIELD_NAME = 'CEST')) THEN
        EXECUTE STATEMENT 'ALTER TABLE PEDIDOS_ITENS ADD CEST VARCHAR(7)';
    IF (NOT EXISTS (SELECT 1 FROM RDB$RELATION_FIELDS
                     WHERE RDB$RELATION_NAME = 'PEDIDOS' AND RDB$FIELD_NAME = 'IND_INTERMED')) THEN
        EXECUTE STATEMENT 'ALTER TABLE PEDIDOS ADD IND_INTERMED SMALLINT';
    IF (NOT EXISTS (SELECT 1 FROM RDB$RELATION_FIELDS
                     WHERE RDB$RELATION_NAME = 'PEDIDOS' AND RDB$FIELD_NAME = 'CNPJ_INTERMED')) THEN
        EXECUTE STATEMENT 'ALTER TABLE PEDIDOS ADD CNPJ_INTERMED VARCHAR(14)';
    IF (NOT EXISTS (SELECT 1 FROM RDB$RELATION_FIELDS
                     WHERE RDB$RELATION_NAME = 'PEDIDOS' AND RDB$FIELD_NAME = 'ID_CAD_INT_TRAN')) THEN
        EXECUTE STATEMENT 'ALTER TABLE PEDIDOS ADD ID_CAD_INT_TRAN VARCHAR(60)';
END^

SET TERM ; ^
