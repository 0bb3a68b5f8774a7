#include "engine/database/issuing_records.h"

using records::ColumnKind;

#define COLUMN(record, column, kind) \
    records::Column<record> { #column, &record::column, ColumnKind::kind }

const records::ColumnTable<LinhaLog> &LinhaLogColumns() {
    // clang-format off
    static const records::ColumnTable<LinhaLog> table("LOGNFE", "COD_LOGNFE", &LinhaLog::COD_LOGNFE, {
        COLUMN(LinhaLog, COD_PEDIDOS, Integer),
        COLUMN(LinhaLog, VERSAODLL, Text),
        COLUMN(LinhaLog, FNC_NFE, Text),
        COLUMN(LinhaLog, NNF, Text),
        COLUMN(LinhaLog, STATUS_TRANSMISSAO, Text),
        COLUMN(LinhaLog, STATUS_RETORNO, Text),
        COLUMN(LinhaLog, XML_TRANSMISSAO, Text),
        COLUMN(LinhaLog, XML_RETORNO, Text),
        COLUMN(LinhaLog, DATAHORA, Timestamp),
    });
    // clang-format on
    return table;
}

const records::ColumnTable<EventoNFe> &EventoNFeColumns() {
    // clang-format off
    static const records::ColumnTable<EventoNFe> table("EVENTO_NFE", "COD_EVENTO_NFE", &EventoNFe::COD_EVENTO_NFE, {
        COLUMN(EventoNFe, COD_PEDIDOS, Integer),
        COLUMN(EventoNFe, ID, Text),
        COLUMN(EventoNFe, CORGAO_UF, Integer),
        COLUMN(EventoNFe, TP_AMB, Integer),
        COLUMN(EventoNFe, CPF_CNPJ, Text),
        COLUMN(EventoNFe, CHAVE_NFE, Text),
        COLUMN(EventoNFe, DATAHORA_EVENTO, Timestamp),
        COLUMN(EventoNFe, TP_EVENTO, Text),
        COLUMN(EventoNFe, NSEQEVENTO, Integer),
        COLUMN(EventoNFe, VERSAO_EVENTO, Text),
        COLUMN(EventoNFe, DESC_EVENTO, Text),
        COLUMN(EventoNFe, XCORRECAO, Text),
        COLUMN(EventoNFe, XCOND_USO, Text),
        COLUMN(EventoNFe, XJUSTIFICATIVA, Text),
        COLUMN(EventoNFe, NUM_PROT_NF, Text),
        COLUMN(EventoNFe, XML_ASSINATURA, Text),
        COLUMN(EventoNFe, XML_RETORNO, Text),
        COLUMN(EventoNFe, NUM_PROT_RET_EVENTO, Text),
        COLUMN(EventoNFe, DATAHORA_REGEVENTO, Timestamp),
    });
    // clang-format on
    return table;
}

const records::ColumnTable<InutilizacaoNF> &InutilizacaoNFColumns() {
    // clang-format off
    static const records::ColumnTable<InutilizacaoNF> table("INUTILIZACAO_NF", "COD_INUTILIZACAO",
                                                            &InutilizacaoNF::COD_INUTILIZACAO, {
        COLUMN(InutilizacaoNF, DATAHORA_INUT, Timestamp),
        COLUMN(InutilizacaoNF, NUM_PROT_NF, Text),
        COLUMN(InutilizacaoNF, COD_INUTILIZACAO_NF, Integer),
        COLUMN(InutilizacaoNF, TP_AMB, Text),
        COLUMN(InutilizacaoNF, SERVICO, Text),
        COLUMN(InutilizacaoNF, COD_UF, Text),
        COLUMN(InutilizacaoNF, ANO, Text),
        COLUMN(InutilizacaoNF, CNPJ, Text),
        COLUMN(InutilizacaoNF, MOD_DOC, Text),
        COLUMN(InutilizacaoNF, XML_RETORNO, Text),
        COLUMN(InutilizacaoNF, SERIE_NF, Text),
        COLUMN(InutilizacaoNF, NUM_INI, Text),
        COLUMN(InutilizacaoNF, NUM_FIN, Text),
        COLUMN(InutilizacaoNF, JUSTIFICATIVA, Text),
        COLUMN(InutilizacaoNF, ID, Text),
        COLUMN(InutilizacaoNF, XML_ASSINAR, Text),
        COLUMN(InutilizacaoNF, XML_ASSINADAS, Text),
        COLUMN(InutilizacaoNF, STATUS, Text),
        COLUMN(InutilizacaoNF, MOTIVO, Text),
    });
    // clang-format on
    return table;
}

#undef COLUMN
