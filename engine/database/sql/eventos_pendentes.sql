/*
  The orders whose correction letter or cancellation may be at the authority with no answer kept,
  as the event steps leave them, so that the order list marks them without reading the document
  folders; and the folders already read into those marks (the program reads each issuer's folder
  once, at the first start that finds it unread). The script needs no other update before it, and
  each statement adds only what is still missing: an interrupted run is simply repeated.
*/

SET TERM ^ ;

EXECUTE BLOCK AS
BEGIN
    IF (NOT EXISTS (SELECT 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'EVENTO_PENDENTE')) THEN
        EXECUTE STATEMENT
            'CREATE TABLE EVENTO_PENDENTE (
                 COD_PEDIDOS  INTEGER NOT NULL,
                 TP_EVENTO    VARCHAR(6) NOT NULL,
                 NSEQEVENTO   INTEGER NOT NULL,
                 CONSTRAINT PK_EVENTO_PENDENTE PRIMARY KEY (COD_PEDIDOS, TP_EVENTO),
                 CONSTRAINT FK_EVENTO_PENDENTE_PEDIDOS FOREIGN KEY (COD_PEDIDOS)
                     REFERENCES PEDIDOS (COD_PEDIDOS) ON DELETE CASCADE)';
    IF (NOT EXISTS (SELECT 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'EVENTO_PENDENTE_PASTA')) THEN
        EXECUTE STATEMENT
            'CREATE TABLE EVENTO_PENDENTE_PASTA (
                 PATH_ARQUIVOS  VARCHAR(255) NOT NULL)';
END^

SET TERM ; ^
