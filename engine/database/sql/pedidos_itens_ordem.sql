/*
  Schema version 5: an index that holds an order's items in their order. The generation reads them
  through it instead of sorting every row of the order in the engine's memory. It is made only when
  still missing: an interrupted run is simply repeated.
*/

SET TERM ^ ;

EXECUTE BLOCK AS
BEGIN
    IF (NOT EXISTS (SELECT 1 FROM RDB$INDICES WHERE RDB$INDEX_NAME = 'IX_PEDIDOS_ITENS_ORDEM')) THEN
        EXECUTE STATEMENT 'CREATE INDEX IX_PEDIDOS_ITENS_ORDEM ON PEDIDOS_ITENS (COD_PEDIDOS, NUM_ITEM, COD_PEDIDOS_ITENS)';
END^

SET TERM ; ^
