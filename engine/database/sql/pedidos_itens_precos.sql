/*
  An imported document's totals kept where the program's calculation of its items gives others
  (PEDIDOS.TOTAIS_DO_DOCUMENTO), and the item's unit prices as the document writes them (vUnCom, vUnTrib: up to ten decimals). PRC_VENDA
  and VALOR_UNTRIB stay, rounded to four decimals, for what reads them (the grid, the product's price,
  older reports); the price of record is the new column when it is set. Each statement adds only what
  is still missing and copies only into a row without its price: an interrupted run is simply repeated.
*/

SET TERM ^ ;

EXECUTE BLOCK AS
BEGIN
    IF (NOT EXISTS (SELECT 1 FROM RDB$RELATION_FIELDS
                     WHERE RDB$RELATION_NAME = 'PEDIDOS_ITENS' AND RDB$FIELD_NAME = 'PRECO_UNITARIO_COM')) THEN
        EXECUTE STATEMENT 'ALTER TABLE PEDIDOS_ITENS ADD PRECO_UNITARIO_COM NUMERIC(18,10)';
    IF (NOT EXISTS (SELECT 1 FROM RDB$RELATION_FIELDS
                     WHERE RDB$RELATION_NAME = 'PEDIDOS_ITENS' AND RDB$FIELD_NAME = 'PRECO_UNITARIO_TRIB')) THEN
        EXECUTE STATEMENT 'ALTER TABLE PEDIDOS_ITENS ADD PRECO_UNITARIO_TRIB NUMERIC(18,10)';
    IF (NOT EXISTS (SELECT 1 FROM RDB$RELATION_FIELDS
                     WHERE RDB$RELATION_NAME = 'PEDIDOS' AND RDB$FIELD_NAME = 'TOTAIS_DO_DOCUMENTO')) THEN
        EXECUTE STATEMENT 'ALTER TABLE PEDIDOS ADD TOTAIS_DO_DOCUMENTO SMALLINT';
END^

SET TERM ; ^

/* A price beyond the new column's range (above 900 million) keeps only its four decimals. */
UPDATE PEDIDOS_ITENS SET PRECO_UNITARIO_COM = PRC_VENDA
 WHERE PRECO_UNITARIO_COM IS NULL AND PRC_VENDA IS NOT NULL AND ABS(PRC_VENDA) < 900000000;
UPDATE PEDIDOS_ITENS SET PRECO_UNITARIO_TRIB = VALOR_UNTRIB
 WHERE PRECO_UNITARIO_TRIB IS NULL AND VALOR_UNTRIB IS NOT NULL AND ABS(VALOR_UNTRIB) < 900000000;
