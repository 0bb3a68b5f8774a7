/*
  Schema version 4: an index on each column of PEDIDOS that names an issuing step's file. Before a
  file is named, the road asks whether another order already holds that name in any of these
  columns; without them every question read the whole table. The statement makes only the indexes
  still missing: an interrupted run is simply repeated.
*/

SET TERM ^ ;

EXECUTE BLOCK AS
DECLARE VARIABLE COLUNA VARCHAR(31);
BEGIN
    FOR SELECT TRIM(RDB$FIELD_NAME) FROM RDB$RELATION_FIELDS
         WHERE RDB$RELATION_NAME = 'PEDIDOS'
           AND RDB$FIELD_NAME IN ('XML', 'XML_ASSINATURA', 'XML_LOTE', 'XML_TRANSMISSAO', 'XML_CONSULTA',
                                  'XML_RETORNO', 'PATH')
         INTO :COLUNA DO
        IF (NOT EXISTS (SELECT 1 FROM RDB$INDICES WHERE RDB$INDEX_NAME = 'IX_PEDIDOS_' || :COLUNA)) THEN
            EXECUTE STATEMENT 'CREATE INDEX IX_PEDIDOS_' || :COLUNA || ' ON PEDIDOS (' || :COLUNA || ')';
END^

SET TERM ; ^
