/*
  Schema version 7: what layout 4.00 asks of an order that layout 3.10 did not. The payment's means
  (pag/detPag/tPag: two digits, "99" with its description in xPag) and the layout the order's
  document was generated in, so that a document of either layout is carried through its life by the
  rules of its own. Each statement adds only a column still missing: an interrupted run is simply
  repeated.
*/

SET TERM ^ ;

EXECUTE BLOCK AS
BEGIN
    IF (NOT EXISTS (SELECT 1 FROM RDB$RELATION_FIELDS
                     WHERE RDB$RELATION_NAME = 'PEDIDOS' AND RDB$FIELD_NAME = 'MEIO_PAGAMENTO')) THEN
        EXECUTE STATEMENT 'ALTER TABLE PEDIDOS ADD MEIO_PAGAMENTO VARCHAR(2)';
    IF (NOT EXISTS (SELECT 1 FROM RDB$RELATION_FIELDS
                     WHERE RDB$RELATION_NAME = 'PEDIDOS' AND RDB$FIELD_NAME = 'DESCRICAO_MEIO_PAGAMENTO')) THEN
        EXECUTE STATEMENT 'ALTER TABLE PEDIDOS ADD DESCRICAO_MEIO_PAGAMENTO VARCHAR(60)';
    IF (NOT EXISTS (SELECT 1 FROM RDB$RELATION_FIELDS
                     WHERE RDB$RELATION_NAME = 'PEDIDOS' AND RDB$FIELD_NAME = 'VERSAO_LEIAUTE')) THEN
        EXECUTE STATEMENT 'ALTER TABLE PEDIDOS ADD VERSAO_LEIAUTE VARCHAR(4)';
END^

SET TERM ; ^
