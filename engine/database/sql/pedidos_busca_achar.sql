/*
  Schema version 10: the order list's text filters weigh the parts of the text over fewer orders and
  check a second part before they read an order's text. Read along its part, a text of a common
  name read every order of that part and its text, of orders spread over the whole list: each such
  order costs pages that a desktop's small page cache no longer holds. The part's row of the same
  order, written beside the first, tells most of them apart without reading the text. The statement
  may run again.
*/

SET TERM ^ ;

/* The orders whose number (CAMPO 1) or recipient (CAMPO 2) contains TEXTO, in the list's order
   (newest emission first, those without one last), from the one after the key (ULTIMA, ULTIMO; none:
   from the first) on; the caller stops reading when its page is full, which ends the search. Every
   road yields the same orders in the same order, checked against the text itself: it only reads
   fewer or more orders that do not match.
   A text of up to three characters is itself a piece, and the orders of that piece are read. A
   longer one is first sought among the next orders of the list, where a text that many orders have
   is soon found. When a stretch of the list holds too few, the search goes on along the orders of
   one part of three characters of the text (every matching order has each of them): the part
   whose orders lie sparsest in the stretch ahead, where its LIMITE-th order lies furthest down the
   list, or one that has fewer than LIMITE orders left, which is read to its end. An order of that
   part is read only when it has the next sparsest part too (OUTRA). Each stretch read along a part
   is four times the one before, up to 4096 orders, and the parts are weighed again after it, since
   a part common in one stretch of the list may be rare in the next. */
CREATE OR ALTER PROCEDURE PEDIDOS_BUSCA_ACHAR (CAMPO SMALLINT, TEXTO VARCHAR(65), ULTIMA TIMESTAMP = NULL,
                                               ULTIMO INTEGER = NULL)
RETURNS (COD_PEDIDOS INTEGER, DATAHORA_EMISSAO TIMESTAMP)
AS
DECLARE VARIABLE LIMITE INTEGER = 16;
DECLARE VARIABLE U VARCHAR(65);
DECLARE VARIABLE J VARCHAR(3);
DECLARE VARIABLE P VARCHAR(3);
DECLARE VARIABLE PARTE VARCHAR(3);
DECLARE VARIABLE OUTRA VARCHAR(3);
DECLARE VARIABLE OUTRA_EMISSAO TIMESTAMP;
DECLARE VARIABLE OUTRA_K INTEGER;
DECLARE VARIABLE I INTEGER;
DECLARE VARIABLE PASSOS INTEGER;
DECLARE VARIABLE LIDOS INTEGER;
DECLARE VARIABLE ANTES TIMESTAMP;
DECLARE VARIABLE SEM_EMISSAO_ANTES_DE INTEGER;
DECLARE VARIABLE VALOR VARCHAR(65);
DECLARE VARIABLE RESTAM INTEGER;
DECLARE VARIABLE RARA BOOLEAN;
DECLARE VARIABLE ACHADO BOOLEAN;
DECLARE VARIABLE E TIMESTAMP;
DECLARE VARIABLE K INTEGER;
DECLARE VARIABLE MAIS_ADIANTE_EMISSAO TIMESTAMP;
DECLARE VARIABLE MAIS_ADIANTE INTEGER;
BEGIN
    U = REPLACE(UPPER(TEXTO), ASCII_CHAR(1), ' ');
    IF (CHAR_LENGTH(U) <= 3) THEN
    BEGIN
        PARTE = RPAD(TRIM(TRAILING FROM U), CHAR_LENGTH(U), ASCII_CHAR(1));
        PASSOS = 0;
    END
    ELSE
    BEGIN
        PARTE = NULL;
        PASSOS = 256;
    END
    WHILE (TRUE) DO
    BEGIN
        /* PASSOS orders at most (0: to the end) of the list, or of PARTE, from the key on: first
           those with an emission, then those without one. */
        LIDOS = 0;
        SEM_EMISSAO_ANTES_DE = IIF(ULTIMA IS NULL, ULTIMO, NULL);
        IF (ULTIMO IS NULL OR ULTIMA IS NOT NULL) THEN
        BEGIN
            ANTES = COALESCE(ULTIMA, TIMESTAMP '9999-12-31 23:59:59.9999');
            IF (PARTE IS NULL) THEN
                FOR SELECT COD_PEDIDOS, DATAHORA_EMISSAO, IIF(:CAMPO = 1, NUM_NF, NOME_DESTINATARIO) FROM PEDIDOS_BUSCA
                     WHERE DATAHORA_EMISSAO <= :ANTES
                       AND (:ULTIMO IS NULL OR DATAHORA_EMISSAO < :ANTES OR COD_PEDIDOS < :ULTIMO)
                     ORDER BY DATAHORA_EMISSAO DESC, COD_PEDIDOS DESC
                      INTO :COD_PEDIDOS, :DATAHORA_EMISSAO, :VALOR DO
                BEGIN
                    LIDOS = LIDOS + 1;
                    IF (VALOR CONTAINING TEXTO) THEN SUSPEND;
                    IF (LIDOS = PASSOS) THEN LEAVE;
                END
            ELSE
                FOR SELECT COD_PEDIDOS, DATAHORA_EMISSAO FROM PEDIDOS_BUSCA_PARTES
                     WHERE CAMPO = :CAMPO AND PARTE = :PARTE AND DATAHORA_EMISSAO <= :ANTES
                       AND (:ULTIMO IS NULL OR DATAHORA_EMISSAO < :ANTES OR COD_PEDIDOS < :ULTIMO)
                     ORDER BY CAMPO DESC, PARTE DESC, DATAHORA_EMISSAO DESC, COD_PEDIDOS DESC
                      INTO :COD_PEDIDOS, :DATAHORA_EMISSAO DO
                BEGIN
                    LIDOS = LIDOS + 1;
                    IF (OUTRA IS NULL OR EXISTS (SELECT 1 FROM PEDIDOS_BUSCA_PARTES
                                                  WHERE CAMPO = :CAMPO AND PARTE = :OUTRA
                                                    AND COD_PEDIDOS = :COD_PEDIDOS)) THEN
                    BEGIN
                        SELECT IIF(:CAMPO = 1, NUM_NF, NOME_DESTINATARIO) FROM PEDIDOS_BUSCA
                         WHERE COD_PEDIDOS = :COD_PEDIDOS
                          INTO :VALOR;
                        IF (VALOR CONTAINING TEXTO) THEN SUSPEND;
                    END
                    IF (LIDOS = PASSOS) THEN LEAVE;
                END
        END
        IF (PASSOS = 0 OR LIDOS < PASSOS) THEN
        BEGIN
            IF (PARTE IS NULL) THEN
                FOR SELECT COD_PEDIDOS, DATAHORA_EMISSAO, IIF(:CAMPO = 1, NUM_NF, NOME_DESTINATARIO) FROM PEDIDOS_BUSCA
                     WHERE DATAHORA_EMISSAO IS NULL
                       AND (:SEM_EMISSAO_ANTES_DE IS NULL OR COD_PEDIDOS < :SEM_EMISSAO_ANTES_DE)
                     ORDER BY DATAHORA_EMISSAO DESC, COD_PEDIDOS DESC
                      INTO :COD_PEDIDOS, :DATAHORA_EMISSAO, :VALOR DO
                BEGIN
                    LIDOS = LIDOS + 1;
                    IF (VALOR CONTAINING TEXTO) THEN SUSPEND;
                    IF (LIDOS = PASSOS) THEN LEAVE;
                END
            ELSE
                FOR SELECT COD_PEDIDOS, DATAHORA_EMISSAO FROM PEDIDOS_BUSCA_PARTES
                     WHERE CAMPO = :CAMPO AND PARTE = :PARTE AND DATAHORA_EMISSAO IS NULL
                       AND (:SEM_EMISSAO_ANTES_DE IS NULL OR COD_PEDIDOS < :SEM_EMISSAO_ANTES_DE)
                     ORDER BY CAMPO DESC, PARTE DESC, DATAHORA_EMISSAO DESC, COD_PEDIDOS DESC
                      INTO :COD_PEDIDOS, :DATAHORA_EMISSAO DO
                BEGIN
                    LIDOS = LIDOS + 1;
                    IF (OUTRA IS NULL OR EXISTS (SELECT 1 FROM PEDIDOS_BUSCA_PARTES
                                                  WHERE CAMPO = :CAMPO AND PARTE = :OUTRA
                                                    AND COD_PEDIDOS = :COD_PEDIDOS)) THEN
                    BEGIN
                        SELECT IIF(:CAMPO = 1, NUM_NF, NOME_DESTINATARIO) FROM PEDIDOS_BUSCA
                         WHERE COD_PEDIDOS = :COD_PEDIDOS
                          INTO :VALOR;
                        IF (VALOR CONTAINING TEXTO) THEN SUSPEND;
                    END
                    IF (LIDOS = PASSOS) THEN LEAVE;
                END
        END
        IF (PASSOS = 0 OR LIDOS < PASSOS) THEN EXIT;
        ULTIMA = DATAHORA_EMISSAO;
        ULTIMO = COD_PEDIDOS;
        PASSOS = IIF(PARTE IS NULL, 256, MINVALUE(PASSOS * 4, 4096));
        /* Each part of the text once, from its end (what was typed last): where its LIMITE-th
           order after the key lies (E, K; E null: among the orders without emission). */
        PARTE = NULL;
        OUTRA = NULL;
        RARA = FALSE;
        I = CHAR_LENGTH(U) - 2;
        WHILE (I >= 1) DO
        BEGIN
            J = SUBSTRING(U FROM I FOR 3);
            IF (POSITION(J, U, I + 1) = 0) THEN
            BEGIN
                P = RPAD(TRIM(TRAILING FROM J), 3, ASCII_CHAR(1));
                ACHADO = FALSE;
                RESTAM = LIMITE;
                E = NULL;
                IF (ULTIMA IS NOT NULL) THEN
                BEGIN
                    SELECT FIRST 1 SKIP (:LIMITE - 1) DATAHORA_EMISSAO, COD_PEDIDOS FROM PEDIDOS_BUSCA_PARTES
                     WHERE CAMPO = :CAMPO AND PARTE = :P AND DATAHORA_EMISSAO <= :ULTIMA
                       AND (DATAHORA_EMISSAO < :ULTIMA OR COD_PEDIDOS < :ULTIMO)
                     ORDER BY CAMPO DESC, PARTE DESC, DATAHORA_EMISSAO DESC, COD_PEDIDOS DESC
                      INTO :E, :K;
                    ACHADO = ROW_COUNT > 0;
                    IF (NOT ACHADO) THEN
                        SELECT :LIMITE - COUNT(*) FROM PEDIDOS_BUSCA_PARTES
                         WHERE CAMPO = :CAMPO AND PARTE = :P AND DATAHORA_EMISSAO <= :ULTIMA
                           AND (DATAHORA_EMISSAO < :ULTIMA OR COD_PEDIDOS < :ULTIMO)
                          INTO :RESTAM;
                END
                IF (NOT ACHADO) THEN
                BEGIN
                    E = NULL;
                    SELECT FIRST 1 SKIP (:RESTAM - 1) COD_PEDIDOS FROM PEDIDOS_BUSCA_PARTES
                     WHERE CAMPO = :CAMPO AND PARTE = :P AND DATAHORA_EMISSAO IS NULL
                       AND (:ULTIMA IS NOT NULL OR COD_PEDIDOS < :ULTIMO)
                     ORDER BY CAMPO DESC, PARTE DESC, DATAHORA_EMISSAO DESC, COD_PEDIDOS DESC
                      INTO :K;
                    ACHADO = ROW_COUNT > 0;
                END
                IF (NOT ACHADO) THEN
                BEGIN
                    OUTRA = PARTE;
                    PARTE = P;
                    RARA = TRUE;
                    LEAVE;
                END
                IF (PARTE IS NULL
                    OR (E IS NULL AND (MAIS_ADIANTE_EMISSAO IS NOT NULL OR K < MAIS_ADIANTE))
                    OR (E < MAIS_ADIANTE_EMISSAO)
                    OR (E = MAIS_ADIANTE_EMISSAO AND K < MAIS_ADIANTE)) THEN
                BEGIN
                    OUTRA = PARTE;
                    OUTRA_EMISSAO = MAIS_ADIANTE_EMISSAO;
                    OUTRA_K = MAIS_ADIANTE;
                    PARTE = P;
                    MAIS_ADIANTE_EMISSAO = E;
                    MAIS_ADIANTE = K;
                END
                ELSE IF (OUTRA IS NULL
                    OR (E IS NULL AND (OUTRA_EMISSAO IS NOT NULL OR K < OUTRA_K))
                    OR (E < OUTRA_EMISSAO)
                    OR (E = OUTRA_EMISSAO AND K < OUTRA_K)) THEN
                BEGIN
                    OUTRA = P;
                    OUTRA_EMISSAO = E;
                    OUTRA_K = K;
                END
            END
            I = I - 1;
        END
        IF (RARA) THEN PASSOS = 0;
    END
END^

SET TERM ; ^
