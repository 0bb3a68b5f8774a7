/*
  Whether the clerk typed the order's emission date and time. An order whose
  clerk did not is issued at the moment its document is generated, however long after it was saved;
  a typed one keeps what was typed. Each statement adds only a column still missing: an interrupted
  run is simply repeated.
*/

SET TERM ^ ;

EXECUTE BLOCK AS
BEGIN
    IF (NOT EXISTS (SELECT 1 FROM RDB$RELATION_FIELDS
                     WHERE RDB$RELATION_NAME = 'PEDIDOS' AND RDB$FIELD_NAME = 'DATAHORA_EMISSAO_DIGITADA')) THEN
        EXECUTE STATEMENT 'ALTER TABLE PEDIDOS ADD DATAHORA_EMISSAO_DIGITADA SMALLINT';
END^

SET TERM ; ^
