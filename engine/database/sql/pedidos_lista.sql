/*
  Schema version 8: the order list's text filters find blanks and weigh every part of the text, and
  its marks of pending cancellations find their orders by access key.
  A piece of a text that ends in blanks is kept too, its end blanks written as ASCII 1 (texts compare
  as if padded with blanks, so "TE " would be "TE" and two blanks nothing); the search weighs every
  part of three characters of the typed text, the overlapping ones too, so that a text whose rare
  part lies across two others is not read along a common one; the search reads the parts' index
  itself instead of through PEDIDOS_BUSCA_SEGUINTES, which goes. The pieces ending in blanks of the
  orders already stored are added. An index of the orders' access keys. Each statement is committed
  on its own and may run again: an interrupted run is simply repeated.
*/

SET TERM ^ ;

/* A text's pieces of one to three characters, each once, where it first is, with the blanks at its
   end written as ASCII 1; an ASCII 1 of the text counts as a blank, so that no two pieces meet. */
CREATE OR ALTER PROCEDURE PEDIDOS_BUSCA_GRAVAR_PARTES (COD_PEDIDOS INTEGER, CAMPO SMALLINT, TEXTO VARCHAR(65))
AS
DECLARE VARIABLE U VARCHAR(65);
DECLARE VARIABLE EMISSAO TIMESTAMP;
DECLARE VARIABLE I INTEGER;
DECLARE VARIABLE N INTEGER;
DECLARE VARIABLE P VARCHAR(3);
BEGIN
    SELECT DATAHORA_EMISSAO FROM PEDIDOS_BUSCA WHERE COD_PEDIDOS = :COD_PEDIDOS INTO :EMISSAO;
    U = REPLACE(UPPER(TEXTO), ASCII_CHAR(1), ' ');
    I = 1;
    WHILE (I <= CHAR_LENGTH(U)) DO
    BEGIN
        N = 1;
        WHILE (N <= 3 AND I + N - 1 <= CHAR_LENGTH(U)) DO
        BEGIN
            P = SUBSTRING(U FROM I FOR N);
            IF (POSITION(P IN U) = I) THEN
                INSERT INTO PEDIDOS_BUSCA_PARTES (CAMPO, PARTE, COD_PEDIDOS, DATAHORA_EMISSAO)
                VALUES (:CAMPO, RPAD(TRIM(TRAILING FROM :P), :N, ASCII_CHAR(1)), :COD_PEDIDOS, :EMISSAO);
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
    U = REPLACE(UPPER(TEXTO), ASCII_CHAR(1), ' ');
    I = 1;
    WHILE (I <= CHAR_LENGTH(U)) DO
    BEGIN
        N = 1;
        WHILE (N <= 3 AND I + N - 1 <= CHAR_LENGTH(U)) DO
        BEGIN
            P = SUBSTRING(U FROM I FOR N);
            IF (POSITION(P IN U) = I) THEN
                DELETE FROM PEDIDOS_BUSCA_PARTES
                 WHERE CAMPO = :CAMPO AND PARTE = RPAD(TRIM(TRAILING FROM :P), :N, ASCII_CHAR(1))
                   AND COD_PEDIDOS = :COD_PEDIDOS;
            N = N + 1;
        END
        I = I + 1;
    END
END^

/* The orders whose number (CAMPO 1) or recipient (CAMPO 2) contains TEXTO, in the list's order
   (newest emission first, those without one last), from the one after the key (ULTIMA, ULTIMO; none:
   from the first) on; the caller stops reading when its page is full, which ends the search. Every
   road yields the same orders in the same order, checked against the text itself: it only reads
   fewer or more orders that do not match.
   A text of up to three characters is itself a piece, and the orders of that piece are read. A
   longer one is first sought among the next orders of the list, where a text that many orders have
   is soon found. When a stretch of the list holds too few, the search goes on along the orders of
   one part of three characters of the text (every matching order has each of them): the part
   whose orders lie sparsest in the stretch ahead, where its 64th order lies furthest down the list,
   or one that has fewer than 64 orders left, which is read to its end. Each stretch read along a
   part is four times the one before, up to 4096 orders, and the parts are weighed again after it,
   since a part common in one stretch of the list may be rare in the next. */
CREATE OR ALTER PROCEDURE PEDIDOS_BUSCA_ACHAR (CAMPO SMALLINT, TEXTO VARCHAR(65), ULTIMA TIMESTAMP = NULL,
                                               ULTIMO INTEGER = NULL)
RETURNS (COD_PEDIDOS INTEGER, DATAHORA_EMISSAO TIMESTAMP)
AS
DECLARE VARIABLE LIMITE INTEGER = 64;
DECLARE VARIABLE U VARCHAR(65);
DECLARE VARIABLE J VARCHAR(3);
DECLARE VARIABLE P VARCHAR(3);
DECLARE VARIABLE PARTE VARCHAR(3);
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
                    SELECT IIF(:CAMPO = 1, NUM_NF, NOME_DESTINATARIO) FROM PEDIDOS_BUSCA
                     WHERE COD_PEDIDOS = :COD_PEDIDOS
                      INTO :VALOR;
                    IF (VALOR CONTAINING TEXTO) THEN SUSPEND;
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
                    SELECT IIF(:CAMPO = 1, NUM_NF, NOME_DESTINATARIO) FROM PEDIDOS_BUSCA
                     WHERE COD_PEDIDOS = :COD_PEDIDOS
                      INTO :VALOR;
                    IF (VALOR CONTAINING TEXTO) THEN SUSPEND;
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
                    PARTE = P;
                    RARA = TRUE;
                    LEAVE;
                END
                IF (PARTE IS NULL
                    OR (E IS NULL AND (MAIS_ADIANTE_EMISSAO IS NOT NULL OR K < MAIS_ADIANTE))
                    OR (E < MAIS_ADIANTE_EMISSAO)
                    OR (E = MAIS_ADIANTE_EMISSAO AND K < MAIS_ADIANTE)) THEN
                BEGIN
                    PARTE = P;
                    MAIS_ADIANTE_EMISSAO = E;
                    MAIS_ADIANTE = K;
                END
            END
            I = I - 1;
        END
        IF (RARA) THEN PASSOS = 0;
    END
END^

EXECUTE BLOCK AS
BEGIN
    IF (EXISTS (SELECT 1 FROM RDB$PROCEDURES WHERE RDB$PROCEDURE_NAME = 'PEDIDOS_BUSCA_SEGUINTES')) THEN
        EXECUTE STATEMENT 'DROP PROCEDURE PEDIDOS_BUSCA_SEGUINTES';
END^

/* The pieces ending in blanks of the orders stored before; the parts of a text that holds an ASCII
   1, which were written as it stood, are written again. The program runs it a stretch of orders at
   a time, naming the stretch's keys in context variables, and commits each stretch; a piece already
   there is not written again, so a run stopped part way is simply repeated. */
EXECUTE BLOCK AS
DECLARE VARIABLE PRIMEIRO INTEGER;
DECLARE VARIABLE ULTIMO INTEGER;
DECLARE VARIABLE COD_PEDIDOS INTEGER;
DECLARE VARIABLE EMISSAO TIMESTAMP;
DECLARE VARIABLE CAMPO SMALLINT;
DECLARE VARIABLE NUM_NF VARCHAR(30);
DECLARE VARIABLE NOME_DESTINATARIO VARCHAR(65);
DECLARE VARIABLE U VARCHAR(65);
DECLARE VARIABLE B INTEGER;
DECLARE VARIABLE I INTEGER;
DECLARE VARIABLE N INTEGER;
DECLARE VARIABLE P VARCHAR(3);
DECLARE VARIABLE Q VARCHAR(3);
BEGIN
    PRIMEIRO = COALESCE(CAST(RDB$GET_CONTEXT('USER_TRANSACTION', 'PRIMEIRO_PEDIDO') AS INTEGER), -2147483648);
    ULTIMO = COALESCE(CAST(RDB$GET_CONTEXT('USER_TRANSACTION', 'ULTIMO_PEDIDO') AS INTEGER), 2147483647);
    FOR SELECT COD_PEDIDOS, NUM_NF, NOME_DESTINATARIO FROM PEDIDOS_BUSCA
         WHERE COD_PEDIDOS BETWEEN :PRIMEIRO AND :ULTIMO
           AND (POSITION(ASCII_CHAR(1) IN NUM_NF) > 0 OR POSITION(ASCII_CHAR(1) IN NOME_DESTINATARIO) > 0)
          INTO :COD_PEDIDOS, :NUM_NF, :NOME_DESTINATARIO DO
    BEGIN
        DELETE FROM PEDIDOS_BUSCA_PARTES WHERE COD_PEDIDOS = :COD_PEDIDOS;
        EXECUTE PROCEDURE PEDIDOS_BUSCA_GRAVAR_PARTES (:COD_PEDIDOS, 1, :NUM_NF);
        EXECUTE PROCEDURE PEDIDOS_BUSCA_GRAVAR_PARTES (:COD_PEDIDOS, 2, :NOME_DESTINATARIO);
    END
    FOR SELECT COD_PEDIDOS, DATAHORA_EMISSAO, 1, REPLACE(UPPER(NUM_NF), ASCII_CHAR(1), ' ') FROM PEDIDOS_BUSCA
         WHERE COD_PEDIDOS BETWEEN :PRIMEIRO AND :ULTIMO AND NUM_NF CONTAINING ' '
        UNION ALL
        SELECT COD_PEDIDOS, DATAHORA_EMISSAO, 2, REPLACE(UPPER(NOME_DESTINATARIO), ASCII_CHAR(1), ' ') FROM PEDIDOS_BUSCA
         WHERE COD_PEDIDOS BETWEEN :PRIMEIRO AND :ULTIMO AND NOME_DESTINATARIO CONTAINING ' '
          INTO :COD_PEDIDOS, :EMISSAO, :CAMPO, :U DO
    BEGIN
        /* The pieces that end at each blank. */
        B = POSITION(' ', U);
        WHILE (B > 0) DO
        BEGIN
            N = 1;
            WHILE (N <= 3 AND N <= B) DO
            BEGIN
                I = B - N + 1;
                P = SUBSTRING(U FROM I FOR N);
                Q = RPAD(TRIM(TRAILING FROM P), N, ASCII_CHAR(1));
                IF (POSITION(P IN U) = I AND NOT EXISTS (SELECT 1 FROM PEDIDOS_BUSCA_PARTES
                                                          WHERE CAMPO = :CAMPO AND PARTE = :Q
                                                            AND COD_PEDIDOS = :COD_PEDIDOS)) THEN
                    INSERT INTO PEDIDOS_BUSCA_PARTES (CAMPO, PARTE, COD_PEDIDOS, DATAHORA_EMISSAO)
                    VALUES (:CAMPO, :Q, :COD_PEDIDOS, :EMISSAO);
                N = N + 1;
            END
            B = POSITION(' ', U, B + 1);
        END
    END
END^

EXECUTE BLOCK AS
BEGIN
    IF (NOT EXISTS (SELECT 1 FROM RDB$INDICES WHERE RDB$INDEX_NAME = 'IX_PEDIDOS_CHAVE_NFE')) THEN
        EXECUTE STATEMENT 'CREATE INDEX IX_PEDIDOS_CHAVE_NFE ON PEDIDOS (CHAVE_NFE)';
END^

SET TERM ; ^
