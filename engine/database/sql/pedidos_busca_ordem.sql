/*
  Schema version 6: the order list's text filters read the orders of a part of the typed text in the
  list's order and stop when their page is full. Each part's row gains the order's emission and an
  index in the list's order, the parts gain the pieces of one and two characters at each place, and
  the procedures and trigger that write, erase and search them are replaced; the parts of the orders
  already stored are written again. Each statement is committed on its own and may run again: an
  interrupted run is simply repeated.
*/

SET TERM ^ ;

EXECUTE BLOCK AS
BEGIN
    IF (NOT EXISTS (SELECT 1 FROM RDB$RELATION_FIELDS
                     WHERE RDB$RELATION_NAME = 'PEDIDOS_BUSCA_PARTES' AND RDB$FIELD_NAME = 'DATAHORA_EMISSAO')) THEN
        EXECUTE STATEMENT 'ALTER TABLE PEDIDOS_BUSCA_PARTES ADD DATAHORA_EMISSAO TIMESTAMP';
END^

CREATE OR ALTER PROCEDURE PEDIDOS_BUSCA_GRAVAR_PARTES (COD_PEDIDOS INTEGER, CAMPO SMALLINT, TEXTO VARCHAR(65))
AS
DECLARE VARIABLE U VARCHAR(65);
DECLARE VARIABLE EMISSAO TIMESTAMP;
DECLARE VARIABLE I INTEGER;
DECLARE VARIABLE N INTEGER;
DECLARE VARIABLE P VARCHAR(3);
BEGIN
    SELECT DATAHORA_EMISSAO FROM PEDIDOS_BUSCA WHERE COD_PEDIDOS = :COD_PEDIDOS INTO :EMISSAO;
    U = UPPER(TEXTO);
    I = 1;
    WHILE (I <= CHAR_LENGTH(U)) DO
    BEGIN
        N = 1;
        WHILE (N <= 3 AND I + N - 1 <= CHAR_LENGTH(U)) DO
        BEGIN
            P = SUBSTRING(U FROM I FOR N);
            /* Each piece once, where it first is. Texts compare as if padded with blanks, so a piece
               that ends in a blank is the shorter one without it, kept where that one is. */
            IF (POSITION(P IN U) = I AND SUBSTRING(P FROM N FOR 1) <> ' ') THEN
                INSERT INTO PEDIDOS_BUSCA_PARTES (CAMPO, PARTE, COD_PEDIDOS, DATAHORA_EMISSAO)
                VALUES (:CAMPO, :P, :COD_PEDIDOS, :EMISSAO);
            N = N + 1;
        END
        I = I + 1;
    END
END^

CREATE OR ALTER PROCEDURE PEDIDOS_BUSCA_APAGAR_PARTES (COD_PEDIDOS INTEGER, CAMPO SMALLINT, TEXTO VARCHAR(65))
AS
DECLARE VARIABLE U VARCHAR(65);
DECLARE VARIABLE I INTEGER;
DECLARE VARIABLE N INTEGER;
DECLARE VARIABLE P VARCHAR(3);
BEGIN
    U = UPPER(TEXTO);
    I = 1;
    WHILE (I <= CHAR_LENGTH(U)) DO
    BEGIN
        N = 1;
        WHILE (N <= 3 AND I + N - 1 <= CHAR_LENGTH(U)) DO
        BEGIN
            P = SUBSTRING(U FROM I FOR N);
            IF (POSITION(P IN U) = I AND SUBSTRING(P FROM N FOR 1) <> ' ') THEN
                DELETE FROM PEDIDOS_BUSCA_PARTES
                 WHERE CAMPO = :CAMPO AND PARTE = :P AND COD_PEDIDOS = :COD_PEDIDOS;
            N = N + 1;
        END
        I = I + 1;
    END
END^

/* The orders after the key (ULTIMO null: from the first) in the list's order, newest emission
   first and those without one last, with the searched text of each (unless COM_VALOR is false):
   every order of the search copy when PARTE is null, else those whose text has PARTE. Each road reads its index from the
   key on, so a later page does not read the rows of the pages before it. */
CREATE OR ALTER PROCEDURE PEDIDOS_BUSCA_SEGUINTES (CAMPO SMALLINT, PARTE VARCHAR(3), ULTIMA TIMESTAMP, ULTIMO INTEGER,
                                                 COM_VALOR BOOLEAN = TRUE)
RETURNS (COD_PEDIDOS INTEGER, DATAHORA_EMISSAO TIMESTAMP, VALOR VARCHAR(65))
AS
DECLARE VARIABLE ATE TIMESTAMP;
DECLARE VARIABLE ANTES_DE INTEGER;
DECLARE VARIABLE SEM_EMISSAO_ANTES_DE INTEGER;
BEGIN
    ATE = COALESCE(ULTIMA, TIMESTAMP '9999-12-31 23:59:59');
    ANTES_DE = ULTIMO;
    IF (ULTIMO IS NOT NULL AND ULTIMA IS NULL) THEN SEM_EMISSAO_ANTES_DE = ULTIMO;
    IF (ULTIMO IS NULL OR ULTIMA IS NOT NULL) THEN
    BEGIN
        IF (PARTE IS NULL) THEN
            FOR SELECT COD_PEDIDOS, DATAHORA_EMISSAO, IIF(:CAMPO = 1, NUM_NF, NOME_DESTINATARIO) FROM PEDIDOS_BUSCA
                 WHERE DATAHORA_EMISSAO <= :ATE
                   AND (:ANTES_DE IS NULL OR DATAHORA_EMISSAO < :ATE OR COD_PEDIDOS < :ANTES_DE)
                 ORDER BY DATAHORA_EMISSAO DESC, COD_PEDIDOS DESC
                  INTO :COD_PEDIDOS, :DATAHORA_EMISSAO, :VALOR DO
                SUSPEND;
        ELSE
            FOR SELECT COD_PEDIDOS, DATAHORA_EMISSAO FROM PEDIDOS_BUSCA_PARTES
                 WHERE CAMPO = :CAMPO AND PARTE = :PARTE AND DATAHORA_EMISSAO <= :ATE
                   AND (:ANTES_DE IS NULL OR DATAHORA_EMISSAO < :ATE OR COD_PEDIDOS < :ANTES_DE)
                 ORDER BY CAMPO DESC, PARTE DESC, DATAHORA_EMISSAO DESC, COD_PEDIDOS DESC
                  INTO :COD_PEDIDOS, :DATAHORA_EMISSAO DO
            BEGIN
                IF (COM_VALOR) THEN
                    SELECT IIF(:CAMPO = 1, NUM_NF, NOME_DESTINATARIO) FROM PEDIDOS_BUSCA
                     WHERE COD_PEDIDOS = :COD_PEDIDOS
                      INTO :VALOR;
                SUSPEND;
            END
    END
    IF (PARTE IS NULL) THEN
        FOR SELECT COD_PEDIDOS, DATAHORA_EMISSAO, IIF(:CAMPO = 1, NUM_NF, NOME_DESTINATARIO) FROM PEDIDOS_BUSCA
             WHERE DATAHORA_EMISSAO IS NULL AND (:SEM_EMISSAO_ANTES_DE IS NULL OR COD_PEDIDOS < :SEM_EMISSAO_ANTES_DE)
             ORDER BY DATAHORA_EMISSAO DESC, COD_PEDIDOS DESC
              INTO :COD_PEDIDOS, :DATAHORA_EMISSAO, :VALOR DO
            SUSPEND;
    ELSE
        FOR SELECT COD_PEDIDOS, DATAHORA_EMISSAO FROM PEDIDOS_BUSCA_PARTES
             WHERE CAMPO = :CAMPO AND PARTE = :PARTE AND DATAHORA_EMISSAO IS NULL
               AND (:SEM_EMISSAO_ANTES_DE IS NULL OR COD_PEDIDOS < :SEM_EMISSAO_ANTES_DE)
             ORDER BY CAMPO DESC, PARTE DESC, DATAHORA_EMISSAO DESC, COD_PEDIDOS DESC
              INTO :COD_PEDIDOS, :DATAHORA_EMISSAO DO
        BEGIN
            IF (COM_VALOR) THEN
                SELECT IIF(:CAMPO = 1, NUM_NF, NOME_DESTINATARIO) FROM PEDIDOS_BUSCA
                 WHERE COD_PEDIDOS = :COD_PEDIDOS
                  INTO :VALOR;
            SUSPEND;
        END
END^

/* The orders whose number (CAMPO 1) or recipient (CAMPO 2) contains TEXTO, in the list's order,
   from the one after the key (ULTIMA, ULTIMO) on; the caller stops reading when its page is full,
   which ends the search. Every road below yields the same orders in the same order: it only reads
   fewer or more rows that do not match. A text of up to three characters is itself a part, and
   every order that has it matches. A longer one is first sought among the next orders of the
   list, where a text that many orders have is soon found; when a stretch of the list holds too
   few, the search goes on from there along the orders of the part (of those that do not overlap,
   which every matching order has as well) that is sparsest in the stretch ahead, weighed a
   stretch that grows while no part runs out, so that a common text costs no counting of its parts
   to their end. Blanks alone are no part: such a text walks the list. */
CREATE OR ALTER PROCEDURE PEDIDOS_BUSCA_ACHAR (CAMPO SMALLINT, TEXTO VARCHAR(65), ULTIMA TIMESTAMP = NULL,
                                               ULTIMO INTEGER = NULL)
RETURNS (COD_PEDIDOS INTEGER, DATAHORA_EMISSAO TIMESTAMP)
AS
DECLARE VARIABLE U VARCHAR(65);
DECLARE VARIABLE I INTEGER;
DECLARE VARIABLE P VARCHAR(3);
DECLARE VARIABLE PARTE VARCHAR(3);
DECLARE VARIABLE RARA BOOLEAN;
DECLARE VARIABLE EMISSAO_ADIANTE TIMESTAMP;
DECLARE VARIABLE ADIANTE INTEGER;
DECLARE VARIABLE MAIS_ADIANTE_EMISSAO TIMESTAMP;
DECLARE VARIABLE MAIS_ADIANTE INTEGER;
DECLARE VARIABLE LIMITE INTEGER;
DECLARE VARIABLE PASSOS INTEGER;
DECLARE VARIABLE LIDOS INTEGER;
DECLARE VARIABLE VALOR VARCHAR(65);
BEGIN
    U = UPPER(TEXTO);
    IF (TRIM(U) = '') THEN
    BEGIN
        PARTE = NULL;
        PASSOS = 0;
    END
    ELSE IF (CHAR_LENGTH(U) <= 3) THEN
    BEGIN
        PARTE = U;
        PASSOS = 0;
    END
    ELSE
    BEGIN
        PARTE = NULL;
        PASSOS = 256;
    END
    LIMITE = 64;
    WHILE (1 = 1) DO
    BEGIN
        /* PASSOS rows at most (0: to the end), the key moving past each row read. */
        LIDOS = 0;
        FOR SELECT COD_PEDIDOS, DATAHORA_EMISSAO, VALOR FROM PEDIDOS_BUSCA_SEGUINTES(:CAMPO, :PARTE, :ULTIMA, :ULTIMO)
             INTO :COD_PEDIDOS, :DATAHORA_EMISSAO, :VALOR DO
        BEGIN
            LIDOS = LIDOS + 1;
            IF (VALOR CONTAINING TEXTO) THEN SUSPEND;
            IF (LIDOS = PASSOS) THEN LEAVE;
        END
        IF (LIDOS < PASSOS OR PASSOS = 0) THEN EXIT;
        ULTIMA = DATAHORA_EMISSAO;
        ULTIMO = COD_PEDIDOS;
        /* The part whose orders lie sparsest in the stretch of the list ahead: of each, the order
           LIMITE places after the key, the part whose one lies furthest down the list; a part with
           fewer orders left is read to its end at once. The parts are taken from the end of the
           text, what was typed last. */
        PARTE = NULL;
        RARA = FALSE;
        I = CHAR_LENGTH(U) - 2;
        WHILE (I >= 1) DO
        BEGIN
            P = SUBSTRING(U FROM I FOR 3);
            IF (TRIM(P) <> '') THEN
            BEGIN
                SELECT FIRST 1 SKIP (:LIMITE - 1) DATAHORA_EMISSAO, COD_PEDIDOS
                  FROM PEDIDOS_BUSCA_SEGUINTES(:CAMPO, :P, :ULTIMA, :ULTIMO, FALSE)
                  INTO :EMISSAO_ADIANTE, :ADIANTE;
                IF (ROW_COUNT = 0) THEN
                BEGIN
                    PARTE = P;
                    RARA = TRUE;
                    LEAVE;
                END
                IF (PARTE IS NULL
                    OR (EMISSAO_ADIANTE IS NULL AND (MAIS_ADIANTE_EMISSAO IS NOT NULL OR ADIANTE < MAIS_ADIANTE))
                    OR (EMISSAO_ADIANTE < MAIS_ADIANTE_EMISSAO)
                    OR (EMISSAO_ADIANTE = MAIS_ADIANTE_EMISSAO AND ADIANTE < MAIS_ADIANTE)) THEN
                BEGIN
                    PARTE = P;
                    MAIS_ADIANTE_EMISSAO = EMISSAO_ADIANTE;
                    MAIS_ADIANTE = ADIANTE;
                END
            END
            I = I - 3;
        END
        /* A rare part is read to its end, and so is the list when every part is blanks; else the
           part's next stretch, four times the limit, before the parts are weighed again four times
           further ahead. */
        PASSOS = IIF(PARTE IS NULL OR RARA OR LIMITE >= 16384, 0, LIMITE * 4);
        LIMITE = LIMITE * 4;
    END
END^

CREATE OR ALTER TRIGGER PEDIDOS_BUSCA_PARTES_AIUD FOR PEDIDOS_BUSCA ACTIVE AFTER INSERT OR UPDATE OR DELETE POSITION 0 AS
DECLARE VARIABLE OUTRA_CHAVE BOOLEAN;
BEGIN
    /* Each part's row holds the order's key and emission: a change of either rewrites the parts. */
    OUTRA_CHAVE = UPDATING AND (NEW.COD_PEDIDOS IS DISTINCT FROM OLD.COD_PEDIDOS
                                OR NEW.DATAHORA_EMISSAO IS DISTINCT FROM OLD.DATAHORA_EMISSAO);
    IF (NOT INSERTING) THEN
    BEGIN
        IF (DELETING OR OUTRA_CHAVE OR NEW.NUM_NF IS DISTINCT FROM OLD.NUM_NF) THEN
            EXECUTE PROCEDURE PEDIDOS_BUSCA_APAGAR_PARTES (OLD.COD_PEDIDOS, 1, OLD.NUM_NF);
        IF (DELETING OR OUTRA_CHAVE OR NEW.NOME_DESTINATARIO IS DISTINCT FROM OLD.NOME_DESTINATARIO) THEN
            EXECUTE PROCEDURE PEDIDOS_BUSCA_APAGAR_PARTES (OLD.COD_PEDIDOS, 2, OLD.NOME_DESTINATARIO);
    END
    IF (NOT DELETING) THEN
    BEGIN
        IF (INSERTING OR OUTRA_CHAVE OR NEW.NUM_NF IS DISTINCT FROM OLD.NUM_NF) THEN
            EXECUTE PROCEDURE PEDIDOS_BUSCA_GRAVAR_PARTES (NEW.COD_PEDIDOS, 1, NEW.NUM_NF);
        IF (INSERTING OR OUTRA_CHAVE OR NEW.NOME_DESTINATARIO IS DISTINCT FROM OLD.NOME_DESTINATARIO) THEN
            EXECUTE PROCEDURE PEDIDOS_BUSCA_GRAVAR_PARTES (NEW.COD_PEDIDOS, 2, NEW.NOME_DESTINATARIO);
    END
END^

/* The parts of the orders stored before, written again with their emission and shorter pieces.
   The program runs it a stretch of orders at a time, naming the stretch's keys in context
   variables, and commits each stretch: the first (open below) clears the parts, of orders gone
   too, so a run stopped part way is simply repeated from it. */
EXECUTE BLOCK AS
DECLARE VARIABLE PRIMEIRO INTEGER;
DECLARE VARIABLE ULTIMO INTEGER;
DECLARE VARIABLE COD_PEDIDOS INTEGER;
DECLARE VARIABLE NUM_NF VARCHAR(30);
DECLARE VARIABLE NOME_DESTINATARIO VARCHAR(65);
BEGIN
    PRIMEIRO = COALESCE(CAST(RDB$GET_CONTEXT('USER_TRANSACTION', 'PRIMEIRO_PEDIDO') AS INTEGER), -2147483648);
    ULTIMO = COALESCE(CAST(RDB$GET_CONTEXT('USER_TRANSACTION', 'ULTIMO_PEDIDO') AS INTEGER), 2147483647);
    IF (PRIMEIRO = -2147483648) THEN
        DELETE FROM PEDIDOS_BUSCA_PARTES;
    FOR SELECT COD_PEDIDOS, NUM_NF, NOME_DESTINATARIO FROM PEDIDOS_BUSCA
         WHERE COD_PEDIDOS BETWEEN :PRIMEIRO AND :ULTIMO
         INTO :COD_PEDIDOS, :NUM_NF, :NOME_DESTINATARIO DO
    BEGIN
        EXECUTE PROCEDURE PEDIDOS_BUSCA_GRAVAR_PARTES (:COD_PEDIDOS, 1, :NUM_NF);
        EXECUTE PROCEDURE PEDIDOS_BUSCA_GRAVAR_PARTES (:COD_PEDIDOS, 2, :NOME_DESTINATARIO);
    END
END^

EXECUTE BLOCK AS
BEGIN
    IF (NOT EXISTS (SELECT 1 FROM RDB$INDICES WHERE RDB$INDEX_NAME = 'IX_PEDIDOS_BUSCA_PARTES_LISTA')) THEN
        EXECUTE STATEMENT
            'CREATE DESCENDING INDEX IX_PEDIDOS_BUSCA_PARTES_LISTA
                 ON PEDIDOS_BUSCA_PARTES (CAMPO, PARTE, DATAHORA_EMISSAO, COD_PEDIDOS)';
END^

SET TERM ; ^
