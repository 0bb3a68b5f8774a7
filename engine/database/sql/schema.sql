/*
  Qv-NFe database, schema version 6 (Firebird 3, dialect 3, UTF8).

  Conventions:
  - Texts are VARCHAR, never CHAR: CHAR pads with blanks, and the program compares stored codes
    such as SITUACAO_NF and the tax situations exactly.
  - Money amounts NUMERIC(18,2) unless the order's own columns say otherwise; quantities, unit
    prices and rates NUMERIC(18,4).
  - Every table with a generated key has a generator GEN_<table> and a trigger <table>_BI that fills
    the key when an insert leaves it out, NULL or 0 (Qt's Firebird driver hands a NULL bound to a
    NOT NULL column over as 0); programs read it back with INSERT ... RETURNING.
  - Rows that belong to an order (items, instalments, referenced documents, import declarations,
    events, log rows) go with the order when it is deleted.
*/

/* ---- Schema version and the update scripts applied ---- */

CREATE TABLE VERSAO_SCHEMA (
    COD_VERSAO_SCHEMA   INTEGER NOT NULL,
    VERSAO              INTEGER NOT NULL,
    SCRIPT              VARCHAR(255) NOT NULL,
    DATAHORA_APLICACAO  TIMESTAMP DEFAULT CURRENT_TIMESTAMP NOT NULL,
    CONSTRAINT PK_VERSAO_SCHEMA PRIMARY KEY (COD_VERSAO_SCHEMA)
);

/* ---- Reference tables ---- */

CREATE TABLE UF (
    COD_UF_IBGE  INTEGER NOT NULL,
    DESC_UF      VARCHAR(2) NOT NULL,
    CONSTRAINT PK_UF PRIMARY KEY (COD_UF_IBGE),
    CONSTRAINT UQ_UF_DESC_UF UNIQUE (DESC_UF)
);

CREATE TABLE MUNICIPIO (
    COD_MUN       INTEGER NOT NULL,
    COD_MUN_IBGE  INTEGER NOT NULL,
    DESC_MUN      VARCHAR(60) NOT NULL,
    CONSTRAINT PK_MUNICIPIO PRIMARY KEY (COD_MUN),
    CONSTRAINT UQ_MUNICIPIO_IBGE UNIQUE (COD_MUN_IBGE)
);

CREATE TABLE PAISES (
    COD_PAIS_BACEN  INTEGER NOT NULL,
    DESC_PAIS       VARCHAR(60) NOT NULL,
    CONSTRAINT PK_PAISES PRIMARY KEY (COD_PAIS_BACEN)
);

CREATE TABLE CFOP_CODIGO (
    COD_CFOP_CODIGO  INTEGER NOT NULL,
    DESC_OPERACAO    VARCHAR(400) NOT NULL,
    CONSTRAINT PK_CFOP_CODIGO PRIMARY KEY (COD_CFOP_CODIGO)
);

/* One code can stand for situations of several taxes (ICMS 00 and IPI 00), so the row has a key
   of its own and the lookups filter by the tax flags. */
CREATE TABLE SITUACAO_TRIBUTARIA (
    COD_SITUACAO_TRIBUTARIA  INTEGER NOT NULL,
    COD_ST                   VARCHAR(3) NOT NULL,
    DESCRICAO                VARCHAR(150) NOT NULL,
    ICMS                     INTEGER DEFAULT 0 NOT NULL,
    IPI                      INTEGER DEFAULT 0 NOT NULL,
    PIS                      INTEGER DEFAULT 0 NOT NULL,
    COFINS                   INTEGER DEFAULT 0 NOT NULL,
    ENABLED                  INTEGER DEFAULT 1 NOT NULL,
    SIMPLES_NACIONAL         INTEGER DEFAULT 0 NOT NULL,
    CONSTRAINT PK_SITUACAO_TRIBUTARIA PRIMARY KEY (COD_SITUACAO_TRIBUTARIA)
);

/* ---- Registers ---- */

/* Issuers. NUM_PROX_NF is the next production invoice number; the batch counters hold the last
   number used. */
CREATE TABLE SINTEGRA_INFO (
    COD_SINTEGRA_INFO   INTEGER NOT NULL,
    NOME_CONTRIBUINTE   VARCHAR(65),
    NOME_FANTASIA       VARCHAR(65),
    CGC                 VARCHAR(30),
    INSC_EST            VARCHAR(30),
    CNAE                VARCHAR(15),
    INSC_MUNICIPAL      VARCHAR(16),
    LOGRADOURO          VARCHAR(65),
    NRO                 INTEGER,
    COMPLEMENTO         VARCHAR(65),
    BAIRRO              VARCHAR(65),
    CEP                 VARCHAR(30),
    MUNICIPIO           VARCHAR(65),
    UF                  VARCHAR(3),
    PAIS                VARCHAR(65),
    COD_MUNICIPIO       INTEGER,
    COD_UF              INTEGER,
    COD_PAIS            INTEGER,
    TELEFONE            VARCHAR(30),
    EMAIL               VARCHAR(100),
    CRT                 INTEGER,
    SERIE_NF            INTEGER,
    MODELO_NF           INTEGER,
    LOGO_PATH           VARCHAR(255),
    PATH_ARQUIVOS       VARCHAR(255),
    NUM_PROX_NF         INTEGER DEFAULT 1 NOT NULL,
    COD_ENVLOTE         INTEGER DEFAULT 0 NOT NULL,
    COD_ENVLOTE_EVENTO  INTEGER DEFAULT 0 NOT NULL,
    CONSTRAINT PK_SINTEGRA_INFO PRIMARY KEY (COD_SINTEGRA_INFO)
);

/* Customers (TIPO 'C') and carriers (TIPO 'T'). Widths match the order's recipient copy. */
CREATE TABLE CADASTRO (
    CODCLI         INTEGER NOT NULL,
    NOME           VARCHAR(65),
    ENDERECO       VARCHAR(255),
    NRO            VARCHAR(65),
    REFERENCIA     VARCHAR(65),
    BAIRRO         VARCHAR(50),
    CEP            VARCHAR(30),
    CIDADE         VARCHAR(50),
    UF             VARCHAR(3),
    PAIS           VARCHAR(65),
    COD_PAIS       INTEGER,
    COD_UF         INTEGER,
    COD_CIDADE     INTEGER,
    CGCCPF         VARCHAR(30),
    INSCEST        VARCHAR(30),
    FONE           VARCHAR(30),
    EMAIL          VARCHAR(65),
    TIPO           VARCHAR(1),
    INDIE_CLIENTE  INTEGER,
    CONSTRAINT PK_CADASTRO PRIMARY KEY (CODCLI)
);

CREATE TABLE PRODUTOS (
    COD_PRODUTOS     INTEGER NOT NULL,
    NOME             VARCHAR(120),
    REFERENCIA       VARCHAR(60),
    EAN              VARCHAR(20),
    NCM              VARCHAR(10),
    APR_UND          VARCHAR(10),
    PRC_VENDA        NUMERIC(18,4),
    ALIQUOTA_IPI     NUMERIC(18,4),
    ALIQUOTA_ICMS    NUMERIC(18,4),
    ALIQUOTA_COFINS  NUMERIC(18,4),
    CONSTRAINT PK_PRODUTOS PRIMARY KEY (COD_PRODUTOS)
);

/* ---- Orders (invoices) ---- */

/* The issuer, recipient and carrier columns are copies frozen when the order is saved, so they
   carry no reference to the registers. */
CREATE TABLE PEDIDOS (
    COD_PEDIDOS                  INTEGER NOT NULL,
    NUM_NF                       VARCHAR(30),
    MODELO_NF                    VARCHAR(2),
    SERIE_NF                     VARCHAR(10),
    COD_NF                       INTEGER,
    COD_DV                       INTEGER,
    CHAVE_NFE                    VARCHAR(50),
    NATUREZA_OP                  VARCHAR(255),
    FORMA_PGT                    VARCHAR(30),
    DATAHORA_EMISSAO             TIMESTAMP,
    DATAHORA_SAIDAENTRADA        TIMESTAMP,
    TP_NF                        INTEGER,
    IDDEST                       INTEGER,
    COD_MUNFG                    INTEGER,
    TIPO_IMP_DANFE               INTEGER,
    TIPO_EMIS_NFE                INTEGER,
    TP_AMB                       INTEGER,
    FIN_NFE                      INTEGER,
    INDFINAL                     INTEGER,
    INDPRESS                     INTEGER,
    UF_EMITENTE_NFE              INTEGER,

    COD_EMITENTE                 INTEGER,
    NOME_EMITENTE                VARCHAR(65),
    NOME_FANTASIA_EMITENTE       VARCHAR(65),
    CNPJ_EMITENTE                VARCHAR(30),
    IE_EMITENTE                  VARCHAR(30),
    IE_ST_EMITENTE               VARCHAR(30),
    IM_EMITENTE                  VARCHAR(16),
    CNAE_EMITENTE                VARCHAR(15),
    CRT_EMITENTE                 INTEGER,
    FONE_EMITENTE                VARCHAR(30),
    EMAIL_EMITENTE               VARCHAR(100),
    ENDERECO_EMITENTE            VARCHAR(65),
    NRO_EMITENTE                 VARCHAR(65),
    COMPLEMENTO_EMITENTE         VARCHAR(65),
    BAIRRO_EMITENTE              VARCHAR(65),
    CEP_EMITENTE                 VARCHAR(30),
    CIDADE_EMITENTE              VARCHAR(65),
    COD_MUN_EMITENTE             INTEGER,
    UF_EMITENTE                  VARCHAR(3),
    COD_UF_EMITENTE              INTEGER,
    PAIS_EMITENTE                VARCHAR(65),
    COD_PAIS_EMITENTE            INTEGER,

    COD_CLI_DESTINATARIO         INTEGER,
    NOME_DESTINATARIO            VARCHAR(65),
    CNPJ_DESTINATARIO            VARCHAR(30),
    IE_DESTINATARIO              VARCHAR(30),
    INDIE_DESTINATARIO           INTEGER,
    FONE_DESTINATARIO            VARCHAR(30),
    EMAIL_DESTINATARIO           VARCHAR(65),
    ENDERECO_DESTINATARIO        VARCHAR(255),
    NRO_DESTINATARIO             VARCHAR(65),
    COMPLEMENTO_DESTINATARIO     VARCHAR(65),
    BAIRRO_DESTINATARIO          VARCHAR(50),
    CEP_DESTINATARIO             VARCHAR(30),
    CIDADE_DESTINATARIO          VARCHAR(50),
    COD_MUN_DESTINATARIO         INTEGER,
    UF_DESTINATARIO              VARCHAR(3),
    COD_UF_DESTINATARIO          INTEGER,
    PAIS_DESTINATARIO            VARCHAR(65),
    COD_PAIS_DESTINATARIO        INTEGER,

    END_RETIRADA_DIF             INTEGER,
    CPFCNPJ_RETIRADA             VARCHAR(30),
    LOGRADOURO_RETIRADA          VARCHAR(255),
    NUMERO_RETIRADA              VARCHAR(65),
    COMPLEMENTO_RETIRADA         VARCHAR(65),
    BAIRRO_RETIRADA              VARCHAR(65),
    MUN_RETIRADA                 VARCHAR(65),
    COD_MUN_RETIRADA             INTEGER,
    UF_RETIRADA                  VARCHAR(3),
    COD_UF_RETIRADA              INTEGER,
    CEP_RETIRADA                 VARCHAR(30),
    PAIS_RETIRADA                VARCHAR(65),
    COD_PAIS_RETIRADA            INTEGER,
    END_ENTREGA_DIF              INTEGER,
    CPFCNPJ_ENTREGA              VARCHAR(30),
    LOGRADOURO_ENTREGA           VARCHAR(255),
    NUMERO_ENTREGA               VARCHAR(65),
    COMPLEMENTO_ENTREGA          VARCHAR(65),
    BAIRRO_ENTREGA               VARCHAR(65),
    MUN_ENTREGA                  VARCHAR(65),
    COD_MUN_ENTREGA              INTEGER,
    UF_ENTREGA                   VARCHAR(3),
    COD_UF_ENTREGA               INTEGER,
    CEP_ENTREGA                  VARCHAR(30),
    PAIS_ENTREGA                 VARCHAR(65),
    COD_PAIS_ENTREGA             INTEGER,

    AUTXML_CNPJCPF               VARCHAR(14),

    BASE_ICMS                    NUMERIC(18,3),
    VALOR_ICMS                   NUMERIC(18,3),
    VALOR_ICMS_DESONERADO        NUMERIC(18,3),
    BASE_ICMS_SUBST              NUMERIC(18,3),
    VALOR_ICMS_SUBST             NUMERIC(18,3),
    VALOR_ISENTO_ICMS            NUMERIC(18,3),
    VALOR_TOTALPRODUTO           NUMERIC(18,3),
    VALOR_FRETE                  NUMERIC(18,3),
    VALOR_SEGURO                 NUMERIC(18,3),
    DESCONTO                     NUMERIC(18,3),
    VALOR_TOTAL_II               NUMERIC(18,3),
    BASE_IPI                     NUMERIC(18,3),
    VALOR_IPI                    NUMERIC(18,3),
    VALOR_ISENTO_IPI             NUMERIC(18,3),
    VALOR_PIS                    NUMERIC(18,3),
    VALOR_COFINS                 NUMERIC(18,3),
    VALOR_TOTAL_OUTROS           NUMERIC(18,2),
    VALOR_TOTALNF                NUMERIC(18,3),
    VTOTTRIB                     NUMERIC(18,3),

    TRANSP_FRETE_CONTA           VARCHAR(30),
    TRANSP_NOME                  VARCHAR(60),
    TRANSP_CNPJ_CPF              VARCHAR(30),
    TRANSP_IE                    VARCHAR(30),
    TRANSP_ENDER                 VARCHAR(255),
    TRANSP_MUNICIPIO             VARCHAR(60),
    TRANSP_UF                    VARCHAR(2),
    TRANSP_PLACA_VEICULO         VARCHAR(30),
    TRANSP_UF_VEICULO            VARCHAR(2),
    TRANSP_REBOQUE_P1            VARCHAR(30),
    TRANSP_UF_P1                 VARCHAR(2),
    TRANSP_REBOQUE_P2            VARCHAR(30),
    TRANSP_UF_P2                 VARCHAR(2),
    TRANSP_QNT                   INTEGER,
    TRANSP_ESPECIE               VARCHAR(30),
    TRANSP_MARCA                 VARCHAR(30),
    TRANSP_NRO                   INTEGER,
    TRANSP_PESO_L                NUMERIC(18,3),
    TRANSP_PESO_B                NUMERIC(18,3),

    NUMERO_FATURA                VARCHAR(60),
    VALOR_ORIGINAL_FATURA        NUMERIC(18,2),
    VALOR_DESCONTO_FATURA        NUMERIC(18,2),
    VALOR_LIQUIDO_FATURA         NUMERIC(18,2),
    INFADFISCO                   BLOB SUB_TYPE TEXT,
    INFO_COMPLEMENTAR            BLOB SUB_TYPE TEXT,

    SITNFE                       INTEGER DEFAULT 0,
    STATUS                       INTEGER DEFAULT 0,
    SITUACAO_NF                  VARCHAR(2),
    NSEQEVENTO                   INTEGER,
    DATAHORA_CANCELAMENTO        TIMESTAMP,
    XML                          VARCHAR(255),
    XML_ASSINATURA               VARCHAR(255),
    XML_LOTE                     VARCHAR(255),
    XML_TRANSMISSAO              VARCHAR(255),
    XML_CONSULTA                 VARCHAR(255),
    XML_RETORNO                  VARCHAR(255),
    PDF_PATH                     VARCHAR(255),
    NUM_REC                      VARCHAR(20),
    NUM_PROT                     VARCHAR(20),
    CSTAT                        VARCHAR(5),
    PATH                         VARCHAR(255),
    DHRECBTO_ENVNFE              TIMESTAMP,
    DATAHORA_AUTORIZACAO         TIMESTAMP,

    /* Columns of the original table that no routine reads or writes by name. */
    COD_VEND                     INTEGER,
    EMITENTE_NF                  VARCHAR(2),
    NUM_ITENS                    INTEGER,
    OUTRAS_DESPESAS              NUMERIC(18,3),
    COD_FORMA_PGT                INTEGER,
    NUM_PARCELAS                 INTEGER,
    DESC_PERC                    NUMERIC(18,3),
    IMP_TIPO                     VARCHAR(30),
    IMP_OK                       INTEGER,
    DATAHORA_SAIDA               TIMESTAMP,
    FIM_PED                      INTEGER,
    COTACAO                      NUMERIC(18,3),
    COTACAO_ENABLED              INTEGER,
    COD_CAIXA_OP_CL              INTEGER,
    CNPJ_SUBST_TRIB              VARCHAR(30),
    IE_SUBST_TRIB                VARCHAR(30),
    FAT_01                       VARCHAR(30),
    VENCIMENTO_01                TIMESTAMP,
    VALOR_01                     NUMERIC(18,3),
    FAT_02                       VARCHAR(30),
    VENCIMENTO_02                TIMESTAMP,
    VALOR_02                     NUMERIC(18,3),
    FAT_03                       VARCHAR(30),
    VENCIMENTO_03                TIMESTAMP,
    VALOR_03                     NUMERIC(18,3),
    COD_CLI_TRANSP               INTEGER,
    ULTATUAL                     TIMESTAMP,
    ULTATUALCODSETOR             INTEGER,
    ULTATUALCODSETORUSER         INTEGER,
    NUM_VIA                      INTEGER,
    NUM_FORM                     VARCHAR(30),
    SERIE_FORM                   VARCHAR(10),
    DADOS_ADICIONAIS             VARCHAR(255),
    OBS                          BLOB SUB_TYPE TEXT,
    ICMS_RETIDO                  NUMERIC(18,3),
    BRANCOS                      VARCHAR(20),
    CODPDV                       INTEGER,
    SUB_SERIE_NF                 VARCHAR(10),
    ESPECIE                      VARCHAR(15),
    OUTRAS_ICMS                  NUMERIC(18,3),
    ICMS_ANTECIPADO              NUMERIC(18,3),
    OUTRAS_IPI                   NUMERIC(18,3),
    COD_CONTABIL                 INTEGER,
    VENCIMENTO                   TIMESTAMP,
    ROMANEIO                     SMALLINT,
    COD_ANTECIPACAO              INTEGER,
    PIS_COFINS                   NUMERIC(18,3),
    ATIVO_IMOBILIZADO            NUMERIC(18,3),
    RESSARCIMENTO_ST             NUMERIC(18,3),
    TRANSF_IMOBILIZADO           NUMERIC(18,3),
    COMPLEMENTO_NF               NUMERIC(18,3),
    TRANSF_CREDITO               NUMERIC(18,3),
    SERVICOS                     NUMERIC(18,3),
    COD_CPR1                     INTEGER,
    COD_CPR2                     INTEGER,
    COD_CPR3                     INTEGER,
    COD_CONTRATO                 INTEGER,
    COD_OBRA                     INTEGER,
    COD_ROMANEIO                 INTEGER,
    COD_COBRANCA                 INTEGER,
    COD_ESTOQUE                  INTEGER,
    TIPO_ESTOQUE                 INTEGER,
    DEVOLUCAO                    SMALLINT,
    OUTRAS_INFORMACOES           VARCHAR(255),
    FATURADO_OK                  INTEGER,
    COD_FISCAL_ICMS              INTEGER,
    COD_FISCAL_IPI               INTEGER,
    NRO_DOC_FISCAL               INTEGER,
    IND_PGTO                     VARCHAR(1),
    VL_ABAT_NT                   INTEGER,
    IND_DESC                     VARCHAR(2),
    IND_ACRESC                   VARCHAR(2),
    NUM_FABRICACAO_ECF           VARCHAR(50),
    MF_ADICIONAL                 VARCHAR(2),
    MODELO_ECF                   VARCHAR(20),
    NRO_ORDEM_USUARIO            INTEGER,
    NRO_COO                      INTEGER,
    NRO_GNF                      INTEGER,
    NRO_CONTADOR_CCF             INTEGER,
    EMCARTAO                     NUMERIC(18,3),
    EMCHEQUE                     NUMERIC(18,3),
    EMDINHEIRO                   NUMERIC(18,3),
    EMOUTROS                     NUMERIC(18,3),
    INS_SUFRAMA_DESTINATARIO     VARCHAR(15),
    VALOR_SERVICOS               NUMERIC(18,3),
    VALOR_BC_ISS                 NUMERIC(18,3),
    VALOR_ISS                    NUMERIC(18,3),
    VALOR_COFINS_SERV            NUMERIC(18,3),
    VALOR_PIS_ISS                NUMERIC(18,3),
    VALOR_COFINS_ISS             NUMERIC(18,3),
    VALOR_RETPIS                 NUMERIC(18,3),
    VALOR_RETCONFINS             NUMERIC(18,3),
    VALOR_RETCSLL                NUMERIC(18,3),
    VALOR_BCIRRF                 NUMERIC(18,3),
    VALOR_IRRF                   NUMERIC(18,3),
    VALOR_BCRETPREV              NUMERIC(18,3),
    VALOR_RETPREV                NUMERIC(18,3),
    TRANSP_VALOR_SERV            NUMERIC(18,3),
    TRANSP_VALOR_BCRET_ICMS      NUMERIC(18,3),
    TRANSP_ALIQ_ICMSRET          NUMERIC(18,3),
    TRANSP_VALOR_ICMSRET         NUMERIC(18,3),
    TRANSP_COD_MUNFG             INTEGER,
    TRANSP_RNTC                  VARCHAR(25),
    TRANSP_NUM_LACRE             VARCHAR(65),
    REFNF_COD_UF_EMITENTE        INTEGER,
    REFNF_ANO_MES                TIMESTAMP,
    REFNF_CNPJ_EMITENTE          VARCHAR(30),
    REFNF_MODELO_NF              VARCHAR(2),
    REFNF_SERIE_NFE              VARCHAR(10),
    REFNF_NUM_NF                 VARCHAR(10),
    REFECF_MODELO_NF             VARCHAR(2),
    REFECF_NRO_ORDEM_ECF         INTEGER,
    REFECF_NRO_COO               INTEGER,
    PROC_EMI_NFE                 INTEGER,
    VER_PROC_NFE                 VARCHAR(25),
    DATAHORA_CONT                TIMESTAMP,
    AVULSA_CNPJ_ORG_EMI          VARCHAR(30),
    AVULSA_ORGAO_EMI             VARCHAR(65),
    AVULSA_MATRIC_AGENTE         VARCHAR(65),
    AVULSA_NOME_AGENTE           VARCHAR(65),
    AVULSA_FONE                  VARCHAR(30),
    AVULSA_NRO_DOC_ARRECADACAO   VARCHAR(65),
    AVULSA_DATA_EMI_DOC          TIMESTAMP,
    AVULSA_VALOR_DOC_ARRECADACAO NUMERIC(18,3),
    AVULSA_REP_FISCAL_EMI        VARCHAR(65),
    AVULSA_DATA_PGTO_DOC         TIMESTAMP,
    AVULSA_UF                    VARCHAR(3),
    TRANSP_CFOP                  INTEGER,
    NUM_LOTE_NFE                 VARCHAR(20),
    CSTAT_PEDREC                 VARCHAR(5),
    XMOTIVO_PEDREC               VARCHAR(255),
    CSTAT_ENVNFE                 VARCHAR(5),
    XMOTIVO_ENVNFE               VARCHAR(255),
    NREC_ENVNFE                  VARCHAR(20),
    NUM_FABRICACAO_ECF_X         VARCHAR(50),
    NRO_COO_X                    VARCHAR(50),
    NRO_CONTADOR_CCF_X           VARCHAR(50),
    VALOR_TOTALNF_X              VARCHAR(50),
    SITUACAO_NF_X                VARCHAR(50),
    CST_ICMS                     VARCHAR(5),
    FORMA_PAGAMENTO              INTEGER,
    VALOR_PAGAMENTO              NUMERIC(18,3),
    CNPJ_CREDENCIADORA           VARCHAR(14),
    BANDEIRA_OPERADORA           INTEGER,
    NUMERO_AUTORIZACAO           VARCHAR(20),
    COD_PAIS_BACEN               VARCHAR(6),
    ALIQUOTA_ICMS                NUMERIC(18,3),
    ALIQUOTA_IPI                 NUMERIC(18,3),
    CFOP                         INTEGER,
    DATAHORA                     TIMESTAMP,
    ENABLED                      INTEGER,
    SERVICO                      NUMERIC(18,3),
    XJUST                        VARCHAR(255),
    CONSTRAINT PK_PEDIDOS PRIMARY KEY (COD_PEDIDOS)
);

/* The order list's text filters read this narrow copy of each order's number, recipient and
   emission (kept by PEDIDOS_BUSCA_AIUD) instead of the wide PEDIDOS rows: a "contains" filter
   can use no index, so it reads every row. */
CREATE TABLE PEDIDOS_BUSCA (
    COD_PEDIDOS        INTEGER NOT NULL,
    NUM_NF             VARCHAR(30),
    NOME_DESTINATARIO  VARCHAR(65),
    DATAHORA_EMISSAO   TIMESTAMP,
    CONSTRAINT PK_PEDIDOS_BUSCA PRIMARY KEY (COD_PEDIDOS)
);

/* The parts of the search copy's texts, so that a filter reads only the orders that have a part of
   the typed text, not every row: each piece of one, two and three characters of the upper-cased
   number (CAMPO 1) or recipient (CAMPO 2) at each place, once per order, with the order's emission,
   which orders a part's orders as the list is ordered. Kept by PEDIDOS_BUSCA_PARTES_AIUD, searched
   by PEDIDOS_BUSCA_ACHAR. */
CREATE TABLE PEDIDOS_BUSCA_PARTES (
    CAMPO             SMALLINT NOT NULL,
    PARTE             VARCHAR(3) NOT NULL,
    COD_PEDIDOS       INTEGER NOT NULL,
    DATAHORA_EMISSAO  TIMESTAMP,
    CONSTRAINT PK_PEDIDOS_BUSCA_PARTES PRIMARY KEY (CAMPO, PARTE, COD_PEDIDOS)
);

CREATE TABLE PEDIDOS_ITENS (
    COD_PEDIDOS_ITENS   INTEGER NOT NULL,
    COD_PEDIDOS         INTEGER NOT NULL,
    NUM_ITEM            INTEGER,
    COD_PRODUTOS        INTEGER,
    REF_PRODUTOS        VARCHAR(60),
    PRODUTO             VARCHAR(120),
    CFOP                INTEGER,
    CEAN                VARCHAR(20),
    CEANTRIB            VARCHAR(20),
    NCM                 VARCHAR(10),
    APR_UND             VARCHAR(10),
    UN_TRIB             VARCHAR(10),
    QUANTIDADE          NUMERIC(18,4),
    QTD_TRIB            NUMERIC(18,4),
    PRC_VENDA           NUMERIC(18,4),
    VALOR_UNTRIB        NUMERIC(18,4),
    VALOR_UNIT_COM      NUMERIC(18,4),
    SUBTOTAL            NUMERIC(18,2),
    BASE_ICMS           NUMERIC(18,2),
    ALIQUOTA_ICMS       NUMERIC(18,4),
    VALOR_ICMS          NUMERIC(18,2),
    BASE_IPI            NUMERIC(18,2),
    ALIQUOTA_IPI        NUMERIC(18,4),
    VALOR_IPI           NUMERIC(18,2),
    VALOR_BC_PIS        NUMERIC(18,2),
    ALIQ_PIS            NUMERIC(18,4),
    VALOR_PIS           NUMERIC(18,2),
    VALOR_BC_COFINS     NUMERIC(18,2),
    ALIQ_COFINS         NUMERIC(18,4),
    VALOR_COFINS        NUMERIC(18,2),
    PERC_DESCONTO       NUMERIC(18,4),
    VALOR_DESCONTO      NUMERIC(18,2),
    VTOTTRIB            NUMERIC(18,2),
    S_TRIB              VARCHAR(3),
    CST_IPI             VARCHAR(3),
    CST_PIS             VARCHAR(3),
    CST_COFINS          VARCHAR(3),
    ORIGEM_MERCADORIA   INTEGER,
    MODBC_ICMS          VARCHAR(2),
    COD_ENQ_IPI         VARCHAR(10),
    CLASSE_ENQ_IPI      VARCHAR(10),
    IND_TOT             INTEGER,
    BASE_II             NUMERIC(18,2),
    VALOR_II            NUMERIC(18,2),
    VALOR_DESP_ADU      NUMERIC(18,2),
    VALOR_IOF           NUMERIC(18,2),
    ICMSSN_MODBCST      INTEGER,
    ICMSSN_PREDBCST     NUMERIC(18,4),
    ICMSSN_PMVAST       NUMERIC(18,4),
    ICMSSN_VBCST        NUMERIC(18,2),
    ICMSSN_PICMSST      NUMERIC(18,4),
    ICMSSN_VICMSST      NUMERIC(18,2),
    VALOR_OUTROS        NUMERIC(18,2),
    ICMSSN_PREDBC       NUMERIC(18,4),
    ICMSSN_PCREDSN      NUMERIC(18,4),
    ICMSSN_VCREDICMSSN  NUMERIC(18,2),
    MODBCST             INTEGER,
    PERC_MVAST          NUMERIC(18,4),
    PERC_REDBCST        NUMERIC(18,4),
    VALOR_BCST          NUMERIC(18,2),
    ALIQ_ICMSST         NUMERIC(18,4),
    VALOR_ICMSST        NUMERIC(18,2),
    CONSTRAINT PK_PEDIDOS_ITENS PRIMARY KEY (COD_PEDIDOS_ITENS),
    CONSTRAINT FK_PEDIDOS_ITENS_PEDIDOS FOREIGN KEY (COD_PEDIDOS)
        REFERENCES PEDIDOS (COD_PEDIDOS) ON DELETE CASCADE
);

CREATE INDEX IX_PEDIDOS_ITENS_PRODUTO ON PEDIDOS_ITENS (COD_PEDIDOS, COD_PRODUTOS);
/* An order's items in their order, read without sorting them. */
CREATE INDEX IX_PEDIDOS_ITENS_ORDEM ON PEDIDOS_ITENS (COD_PEDIDOS, NUM_ITEM, COD_PEDIDOS_ITENS);

/* Instalments (duplicatas) of an order. */
CREATE TABLE COBRANCA_NFE (
    COD_COBRANCA_NFE  INTEGER NOT NULL,
    COD_PEDIDOS       INTEGER NOT NULL,
    NUM_DUPLICATA     VARCHAR(60),
    DATA_VENC         DATE,
    VALOR             NUMERIC(18,2),
    NUM_ITEM          INTEGER,
    CONSTRAINT PK_COBRANCA_NFE PRIMARY KEY (COD_COBRANCA_NFE),
    CONSTRAINT FK_COBRANCA_NFE_PEDIDOS FOREIGN KEY (COD_PEDIDOS)
        REFERENCES PEDIDOS (COD_PEDIDOS) ON DELETE CASCADE
);

/* Import declarations of an order item. The items of an order are deleted and inserted again at
   every save, so the link to the item is cleared then and set again afterwards; the declaration
   itself stays with its order. */
CREATE TABLE IMPORTACAO_NFE (
    COD_IMPORTACAO       INTEGER NOT NULL,
    COD_PEDIDOS          INTEGER NOT NULL,
    COD_PEDIDOS_ITENS    INTEGER,
    COD_PRODUTOS         INTEGER,
    NUMERO               VARCHAR(20),
    DATA                 DATE,
    COD_EXPORTADOR       VARCHAR(60),
    VALOR_AFRMM          NUMERIC(18,2),
    TIPO_IMPORTACAO      VARCHAR(60),
    COD_TIPO_IMPORTACAO  INTEGER,
    TRANSPORTE           VARCHAR(60),
    COD_TRANSPORTE       INTEGER,
    LOCAL_ADUANEIRO      VARCHAR(60),
    UF_ADUANEIRO         VARCHAR(2),
    COD_UF_ADUANEIRO     INTEGER,
    DATA_ADUANEIRO       DATE,
    CNPJ_ADQUIRENTE      VARCHAR(30),
    UF_ADQUIRENTE        VARCHAR(2),
    COD_UF_ADQUIRENTE    INTEGER,
    CONSTRAINT PK_IMPORTACAO_NFE PRIMARY KEY (COD_IMPORTACAO),
    CONSTRAINT FK_IMPORTACAO_NFE_PEDIDOS FOREIGN KEY (COD_PEDIDOS)
        REFERENCES PEDIDOS (COD_PEDIDOS) ON DELETE CASCADE,
    CONSTRAINT FK_IMPORTACAO_NFE_ITENS FOREIGN KEY (COD_PEDIDOS_ITENS)
        REFERENCES PEDIDOS_ITENS (COD_PEDIDOS_ITENS) ON DELETE SET NULL
);

CREATE TABLE ADICAO_IMPORTACAO_NFE (
    COD_ADICAO_IMPORTACAO_NFE  INTEGER NOT NULL,
    COD_IMPORTACAO             INTEGER NOT NULL,
    NUMERO                     VARCHAR(10),
    COD_FABRICANTE             VARCHAR(60),
    DESCONTO                   NUMERIC(18,2),
    NUMERO_DRAWBACK            VARCHAR(30),
    NUMERO_IMPORTACAO          VARCHAR(20),
    CONSTRAINT PK_ADICAO_IMPORTACAO_NFE PRIMARY KEY (COD_ADICAO_IMPORTACAO_NFE),
    CONSTRAINT FK_ADICAO_IMPORTACAO_NFE FOREIGN KEY (COD_IMPORTACAO)
        REFERENCES IMPORTACAO_NFE (COD_IMPORTACAO) ON DELETE CASCADE
);

/* Documents an order refers to. */
CREATE TABLE NOTA_REFERENCIADA (
    COD_NOTA_REFERENCIADA  INTEGER NOT NULL,
    COD_PEDIDOS            INTEGER NOT NULL,
    TIPO_DOC               INTEGER,
    CHAVE_ACESSO           VARCHAR(60),
    UF                     VARCHAR(2),
    COD_UF                 INTEGER,
    ANO_MES                VARCHAR(10),
    CNPJ                   VARCHAR(20),
    MODELO_DOC             VARCHAR(20),
    SERIE                  VARCHAR(20),
    NUM_NF                 VARCHAR(20),
    CONSTRAINT PK_NOTA_REFERENCIADA PRIMARY KEY (COD_NOTA_REFERENCIADA),
    CONSTRAINT FK_NOTA_REFERENCIADA_PEDIDOS FOREIGN KEY (COD_PEDIDOS)
        REFERENCES PEDIDOS (COD_PEDIDOS) ON DELETE CASCADE
);

/* Events (correction letters, cancellation) registered for an order. */
CREATE TABLE EVENTO_NFE (
    COD_EVENTO_NFE       INTEGER NOT NULL,
    COD_PEDIDOS          INTEGER NOT NULL,
    ID                   VARCHAR(60),
    CORGAO_UF            INTEGER,
    TP_AMB               INTEGER,
    CPF_CNPJ             VARCHAR(30),
    CHAVE_NFE            VARCHAR(50),
    DATAHORA_EVENTO      TIMESTAMP,
    TP_EVENTO            VARCHAR(6),
    NSEQEVENTO           INTEGER,
    VERSAO_EVENTO        VARCHAR(10),
    DESC_EVENTO          VARCHAR(60),
    XCORRECAO            VARCHAR(1000),
    XCOND_USO            VARCHAR(2000),
    XJUSTIFICATIVA       VARCHAR(255),
    NUM_PROT_NF          VARCHAR(20),
    XML_ASSINATURA       VARCHAR(255),
    XML_RETORNO          VARCHAR(255),
    NUM_PROT_RET_EVENTO  VARCHAR(20),
    DATAHORA_REGEVENTO   TIMESTAMP,
    CONSTRAINT PK_EVENTO_NFE PRIMARY KEY (COD_EVENTO_NFE),
    CONSTRAINT FK_EVENTO_NFE_PEDIDOS FOREIGN KEY (COD_PEDIDOS)
        REFERENCES PEDIDOS (COD_PEDIDOS) ON DELETE CASCADE
);

/* Number ranges voided at the authority. COD_INUTILIZACAO_NF holds the issuer key of the order
   current when the range was voided, shared by several rows, so the row has a key of its own. */
CREATE TABLE INUTILIZACAO_NF (
    COD_INUTILIZACAO     INTEGER NOT NULL,
    DATAHORA_INUT        TIMESTAMP,
    NUM_PROT_NF          VARCHAR(20),
    COD_INUTILIZACAO_NF  INTEGER,
    TP_AMB               VARCHAR(2),
    SERVICO              VARCHAR(30),
    COD_UF               VARCHAR(2),
    ANO                  VARCHAR(2),
    CNPJ                 VARCHAR(30),
    MOD_DOC              VARCHAR(2),
    XML_RETORNO          VARCHAR(255),
    SERIE_NF             VARCHAR(10),
    NUM_INI              VARCHAR(10),
    NUM_FIN              VARCHAR(10),
    JUSTIFICATIVA        VARCHAR(255),
    ID                   VARCHAR(50),
    XML_ASSINAR          VARCHAR(255),
    XML_ASSINADAS        VARCHAR(255),
    STATUS               VARCHAR(5),
    MOTIVO               VARCHAR(255),
    CONSTRAINT PK_INUTILIZACAO_NF PRIMARY KEY (COD_INUTILIZACAO)
);

/* One row per issuing step that succeeded. */
CREATE TABLE LOGNFE (
    COD_LOGNFE          INTEGER NOT NULL,
    COD_PEDIDOS         INTEGER NOT NULL,
    VERSAODLL           VARCHAR(10),
    FNC_NFE             VARCHAR(60),
    NNF                 VARCHAR(30),
    STATUS_TRANSMISSAO  VARCHAR(10),
    STATUS_RETORNO      VARCHAR(10),
    XML_TRANSMISSAO     VARCHAR(255),
    XML_RETORNO         VARCHAR(255),
    DATAHORA            TIMESTAMP,
    CONSTRAINT PK_LOGNFE PRIMARY KEY (COD_LOGNFE),
    CONSTRAINT FK_LOGNFE_PEDIDOS FOREIGN KEY (COD_PEDIDOS)
        REFERENCES PEDIDOS (COD_PEDIDOS) ON DELETE CASCADE
);

/* ---- Generated keys ---- */

CREATE SEQUENCE GEN_VERSAO_SCHEMA;
CREATE SEQUENCE GEN_MUNICIPIO;
CREATE SEQUENCE GEN_SITUACAO_TRIBUTARIA;
CREATE SEQUENCE GEN_SINTEGRA_INFO;
CREATE SEQUENCE GEN_CADASTRO;
CREATE SEQUENCE GEN_PRODUTOS;
CREATE SEQUENCE GEN_PEDIDOS;
CREATE SEQUENCE GEN_PEDIDOS_ITENS;
CREATE SEQUENCE GEN_COBRANCA_NFE;
CREATE SEQUENCE GEN_IMPORTACAO_NFE;
CREATE SEQUENCE GEN_ADICAO_IMPORTACAO_NFE;
CREATE SEQUENCE GEN_NOTA_REFERENCIADA;
CREATE SEQUENCE GEN_EVENTO_NFE;
CREATE SEQUENCE GEN_INUTILIZACAO_NF;
CREATE SEQUENCE GEN_LOGNFE;

SET TERM ^ ;

CREATE TRIGGER VERSAO_SCHEMA_BI FOR VERSAO_SCHEMA ACTIVE BEFORE INSERT POSITION 0 AS
BEGIN
    IF (NEW.COD_VERSAO_SCHEMA IS NULL OR NEW.COD_VERSAO_SCHEMA = 0) THEN
        NEW.COD_VERSAO_SCHEMA = NEXT VALUE FOR GEN_VERSAO_SCHEMA;
END^

CREATE TRIGGER MUNICIPIO_BI FOR MUNICIPIO ACTIVE BEFORE INSERT POSITION 0 AS
BEGIN
    IF (NEW.COD_MUN IS NULL OR NEW.COD_MUN = 0) THEN
        NEW.COD_MUN = NEXT VALUE FOR GEN_MUNICIPIO;
END^

CREATE TRIGGER SITUACAO_TRIBUTARIA_BI FOR SITUACAO_TRIBUTARIA ACTIVE BEFORE INSERT POSITION 0 AS
BEGIN
    IF (NEW.COD_SITUACAO_TRIBUTARIA IS NULL OR NEW.COD_SITUACAO_TRIBUTARIA = 0) THEN
        NEW.COD_SITUACAO_TRIBUTARIA = NEXT VALUE FOR GEN_SITUACAO_TRIBUTARIA;
END^

CREATE TRIGGER SINTEGRA_INFO_BI FOR SINTEGRA_INFO ACTIVE BEFORE INSERT POSITION 0 AS
BEGIN
    IF (NEW.COD_SINTEGRA_INFO IS NULL OR NEW.COD_SINTEGRA_INFO = 0) THEN
        NEW.COD_SINTEGRA_INFO = NEXT VALUE FOR GEN_SINTEGRA_INFO;
END^

CREATE TRIGGER CADASTRO_BI FOR CADASTRO ACTIVE BEFORE INSERT POSITION 0 AS
BEGIN
    IF (NEW.CODCLI IS NULL OR NEW.CODCLI = 0) THEN
        NEW.CODCLI = NEXT VALUE FOR GEN_CADASTRO;
END^

CREATE TRIGGER PRODUTOS_BI FOR PRODUTOS ACTIVE BEFORE INSERT POSITION 0 AS
BEGIN
    IF (NEW.COD_PRODUTOS IS NULL OR NEW.COD_PRODUTOS = 0) THEN
        NEW.COD_PRODUTOS = NEXT VALUE FOR GEN_PRODUTOS;
END^

CREATE TRIGGER PEDIDOS_BI FOR PEDIDOS ACTIVE BEFORE INSERT POSITION 0 AS
BEGIN
    IF (NEW.COD_PEDIDOS IS NULL OR NEW.COD_PEDIDOS = 0) THEN
        NEW.COD_PEDIDOS = NEXT VALUE FOR GEN_PEDIDOS;
END^

CREATE TRIGGER PEDIDOS_BUSCA_AIUD FOR PEDIDOS ACTIVE AFTER INSERT OR UPDATE OR DELETE POSITION 0 AS
BEGIN
    IF (DELETING) THEN
        DELETE FROM PEDIDOS_BUSCA WHERE COD_PEDIDOS = OLD.COD_PEDIDOS;
    ELSE IF (INSERTING) THEN
        INSERT INTO PEDIDOS_BUSCA (COD_PEDIDOS, NUM_NF, NOME_DESTINATARIO, DATAHORA_EMISSAO)
        VALUES (NEW.COD_PEDIDOS, NEW.NUM_NF, NEW.NOME_DESTINATARIO, NEW.DATAHORA_EMISSAO);
    ELSE IF (NEW.COD_PEDIDOS IS DISTINCT FROM OLD.COD_PEDIDOS
             OR NEW.NUM_NF IS DISTINCT FROM OLD.NUM_NF
             OR NEW.NOME_DESTINATARIO IS DISTINCT FROM OLD.NOME_DESTINATARIO
             OR NEW.DATAHORA_EMISSAO IS DISTINCT FROM OLD.DATAHORA_EMISSAO) THEN
        UPDATE PEDIDOS_BUSCA
           SET COD_PEDIDOS = NEW.COD_PEDIDOS, NUM_NF = NEW.NUM_NF,
               NOME_DESTINATARIO = NEW.NOME_DESTINATARIO, DATAHORA_EMISSAO = NEW.DATAHORA_EMISSAO
         WHERE COD_PEDIDOS = OLD.COD_PEDIDOS;
END^

CREATE PROCEDURE PEDIDOS_BUSCA_GRAVAR_PARTES (COD_PEDIDOS INTEGER, CAMPO SMALLINT, TEXTO VARCHAR(65))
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

CREATE PROCEDURE PEDIDOS_BUSCA_APAGAR_PARTES (COD_PEDIDOS INTEGER, CAMPO SMALLINT, TEXTO VARCHAR(65))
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
CREATE PROCEDURE PEDIDOS_BUSCA_SEGUINTES (CAMPO SMALLINT, PARTE VARCHAR(3), ULTIMA TIMESTAMP, ULTIMO INTEGER,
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
CREATE PROCEDURE PEDIDOS_BUSCA_ACHAR (CAMPO SMALLINT, TEXTO VARCHAR(65), ULTIMA TIMESTAMP = NULL,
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

CREATE TRIGGER PEDIDOS_BUSCA_PARTES_AIUD FOR PEDIDOS_BUSCA ACTIVE AFTER INSERT OR UPDATE OR DELETE POSITION 0 AS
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

CREATE TRIGGER PEDIDOS_ITENS_BI FOR PEDIDOS_ITENS ACTIVE BEFORE INSERT POSITION 0 AS
BEGIN
    IF (NEW.COD_PEDIDOS_ITENS IS NULL OR NEW.COD_PEDIDOS_ITENS = 0) THEN
        NEW.COD_PEDIDOS_ITENS = NEXT VALUE FOR GEN_PEDIDOS_ITENS;
END^

CREATE TRIGGER COBRANCA_NFE_BI FOR COBRANCA_NFE ACTIVE BEFORE INSERT POSITION 0 AS
BEGIN
    IF (NEW.COD_COBRANCA_NFE IS NULL OR NEW.COD_COBRANCA_NFE = 0) THEN
        NEW.COD_COBRANCA_NFE = NEXT VALUE FOR GEN_COBRANCA_NFE;
END^

CREATE TRIGGER IMPORTACAO_NFE_BI FOR IMPORTACAO_NFE ACTIVE BEFORE INSERT POSITION 0 AS
BEGIN
    IF (NEW.COD_IMPORTACAO IS NULL OR NEW.COD_IMPORTACAO = 0) THEN
        NEW.COD_IMPORTACAO = NEXT VALUE FOR GEN_IMPORTACAO_NFE;
END^

CREATE TRIGGER ADICAO_IMPORTACAO_NFE_BI FOR ADICAO_IMPORTACAO_NFE ACTIVE BEFORE INSERT POSITION 0 AS
BEGIN
    IF (NEW.COD_ADICAO_IMPORTACAO_NFE IS NULL OR NEW.COD_ADICAO_IMPORTACAO_NFE = 0) THEN
        NEW.COD_ADICAO_IMPORTACAO_NFE = NEXT VALUE FOR GEN_ADICAO_IMPORTACAO_NFE;
END^

CREATE TRIGGER NOTA_REFERENCIADA_BI FOR NOTA_REFERENCIADA ACTIVE BEFORE INSERT POSITION 0 AS
BEGIN
    IF (NEW.COD_NOTA_REFERENCIADA IS NULL OR NEW.COD_NOTA_REFERENCIADA = 0) THEN
        NEW.COD_NOTA_REFERENCIADA = NEXT VALUE FOR GEN_NOTA_REFERENCIADA;
END^

CREATE TRIGGER EVENTO_NFE_BI FOR EVENTO_NFE ACTIVE BEFORE INSERT POSITION 0 AS
BEGIN
    IF (NEW.COD_EVENTO_NFE IS NULL OR NEW.COD_EVENTO_NFE = 0) THEN
        NEW.COD_EVENTO_NFE = NEXT VALUE FOR GEN_EVENTO_NFE;
END^

CREATE TRIGGER INUTILIZACAO_NF_BI FOR INUTILIZACAO_NF ACTIVE BEFORE INSERT POSITION 0 AS
BEGIN
    IF (NEW.COD_INUTILIZACAO IS NULL OR NEW.COD_INUTILIZACAO = 0) THEN
        NEW.COD_INUTILIZACAO = NEXT VALUE FOR GEN_INUTILIZACAO_NF;
END^

CREATE TRIGGER LOGNFE_BI FOR LOGNFE ACTIVE BEFORE INSERT POSITION 0 AS
BEGIN
    IF (NEW.COD_LOGNFE IS NULL OR NEW.COD_LOGNFE = 0) THEN
        NEW.COD_LOGNFE = NEXT VALUE FOR GEN_LOGNFE;
END^

SET TERM ; ^

/* ---- Lookups and searches ---- */

CREATE INDEX IX_PEDIDOS_EMISSAO ON PEDIDOS (DATAHORA_EMISSAO);
/* The order list's order, newest emission first, read in pages by key. */
CREATE DESCENDING INDEX IX_PEDIDOS_LISTA ON PEDIDOS (DATAHORA_EMISSAO, COD_PEDIDOS);
/* The same order over the search copy: a text filter that many orders pass walks it. */
CREATE DESCENDING INDEX IX_PEDIDOS_BUSCA_LISTA ON PEDIDOS_BUSCA (DATAHORA_EMISSAO, COD_PEDIDOS);
/* The orders of each part in the list's order: a text filter reads a part's orders from its page's
   key on and stops when the page is full. */
CREATE DESCENDING INDEX IX_PEDIDOS_BUSCA_PARTES_LISTA
    ON PEDIDOS_BUSCA_PARTES (CAMPO, PARTE, DATAHORA_EMISSAO, COD_PEDIDOS);
CREATE INDEX IX_PEDIDOS_NUM_NF ON PEDIDOS (NUM_NF);
/* The order list's filter by the day of the authorisation. */
CREATE INDEX IX_PEDIDOS_AUTORIZACAO ON PEDIDOS (DATAHORA_AUTORIZACAO);
/* The files of the issuing steps: a file's name is free when no other order holds it. */
CREATE INDEX IX_PEDIDOS_XML ON PEDIDOS (XML);
CREATE INDEX IX_PEDIDOS_XML_ASSINATURA ON PEDIDOS (XML_ASSINATURA);
CREATE INDEX IX_PEDIDOS_XML_LOTE ON PEDIDOS (XML_LOTE);
CREATE INDEX IX_PEDIDOS_XML_TRANSMISSAO ON PEDIDOS (XML_TRANSMISSAO);
CREATE INDEX IX_PEDIDOS_XML_CONSULTA ON PEDIDOS (XML_CONSULTA);
CREATE INDEX IX_PEDIDOS_XML_RETORNO ON PEDIDOS (XML_RETORNO);
CREATE INDEX IX_PEDIDOS_PATH ON PEDIDOS (PATH);
CREATE INDEX IX_IMPORTACAO_NFE_PRODUTO ON IMPORTACAO_NFE (COD_PEDIDOS, COD_PRODUTOS);
CREATE INDEX IX_SINTEGRA_INFO_CGC ON SINTEGRA_INFO (CGC);
CREATE INDEX IX_CADASTRO_NOME ON CADASTRO (NOME);
