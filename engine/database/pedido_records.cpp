#include "engine/database/pedido_records.h"

#include "engine/text_helpers.h"

#include <QDebug>

using records::ColumnKind;
using records::ColumnUse;
using records::ColumnValues;
using records::Fail;

// Each line names the member after its column. SAVED columns are written by the header save of
// the invoice pages; READ_ONLY ones by the issuing steps and events (the header save sets TP_AMB,
// TIPO_IMP_DANFE, SITNFE and SITUACAO_NF itself).
#define SAVED(column, kind) \
    records::Column<Pedido> { #column, &Pedido::column, ColumnKind::kind, ColumnUse::Saved }
#define READ_ONLY(column, kind) \
    records::Column<Pedido> { #column, &Pedido::column, ColumnKind::kind, ColumnUse::ReadOnly }

const records::ColumnTable<Pedido> &PedidoColumns() {
    // clang-format off
    static const records::ColumnTable<Pedido> table("PEDIDOS", "COD_PEDIDOS", &Pedido::COD_PEDIDOS, {
        SAVED(NUM_NF, Text),
        SAVED(MODELO_NF, Text),
        SAVED(SERIE_NF, Text),
        READ_ONLY(COD_NF, Integer),
        READ_ONLY(COD_DV, Integer),
        READ_ONLY(CHAVE_NFE, Text),
        SAVED(NATUREZA_OP, Text),
        SAVED(FORMA_PGT, Integer),
        SAVED(DATAHORA_EMISSAO, Timestamp),
        SAVED(DATAHORA_EMISSAO_DIGITADA, Integer),
        SAVED(DATAHORA_SAIDAENTRADA, Timestamp),
        SAVED(TP_NF, Integer),
        SAVED(IDDEST, Integer),
        SAVED(COD_MUNFG, Integer),
        READ_ONLY(TIPO_IMP_DANFE, Integer),
        SAVED(TIPO_EMIS_NFE, Integer),
        READ_ONLY(TP_AMB, Integer),
        SAVED(FIN_NFE, Integer),
        SAVED(INDFINAL, Integer),
        SAVED(INDPRESS, Integer),
        SAVED(MEIO_PAGAMENTO, Text),
        SAVED(DESCRICAO_MEIO_PAGAMENTO, Text),
        SAVED(IND_INTERMED, Integer),
        SAVED(CNPJ_INTERMED, Text),
        SAVED(ID_CAD_INT_TRAN, Text),
        SAVED(UF_EMITENTE_NFE, Integer),

        SAVED(COD_EMITENTE, Integer),
        SAVED(NOME_EMITENTE, Text),
        SAVED(NOME_FANTASIA_EMITENTE, Text),
        SAVED(CNPJ_EMITENTE, Text),
        SAVED(IE_EMITENTE, Text),
        READ_ONLY(IE_ST_EMITENTE, Text),
        SAVED(IM_EMITENTE, Text),
        SAVED(CNAE_EMITENTE, Text),
        SAVED(CRT_EMITENTE, Integer),
        SAVED(FONE_EMITENTE, Text),
        SAVED(EMAIL_EMITENTE, Text),
        SAVED(ENDERECO_EMITENTE, Text),
        SAVED(NRO_EMITENTE, Text),
        SAVED(COMPLEMENTO_EMITENTE, Text),
        SAVED(BAIRRO_EMITENTE, Text),
        SAVED(CEP_EMITENTE, Text),
        SAVED(CIDADE_EMITENTE, Text),
        SAVED(COD_MUN_EMITENTE, Integer),
        SAVED(UF_EMITENTE, Text),
        SAVED(COD_UF_EMITENTE, Integer),
        SAVED(PAIS_EMITENTE, Text),
        SAVED(COD_PAIS_EMITENTE, Integer),

        SAVED(COD_CLI_DESTINATARIO, Integer),
        SAVED(NOME_DESTINATARIO, Text),
        SAVED(CNPJ_DESTINATARIO, Text),
        SAVED(IE_DESTINATARIO, Text),
        SAVED(INDIE_DESTINATARIO, Integer),
        SAVED(FONE_DESTINATARIO, Text),
        SAVED(EMAIL_DESTINATARIO, Text),
        SAVED(ENDERECO_DESTINATARIO, Text),
        SAVED(NRO_DESTINATARIO, Text),
        SAVED(COMPLEMENTO_DESTINATARIO, Text),
        SAVED(BAIRRO_DESTINATARIO, Text),
        SAVED(CEP_DESTINATARIO, Text),
        SAVED(CIDADE_DESTINATARIO, Text),
        SAVED(COD_MUN_DESTINATARIO, Integer),
        SAVED(UF_DESTINATARIO, Text),
        SAVED(COD_UF_DESTINATARIO, Integer),
        SAVED(PAIS_DESTINATARIO, Text),
        SAVED(COD_PAIS_DESTINATARIO, Integer),

        SAVED(END_RETIRADA_DIF, Flag),
        SAVED(CPFCNPJ_RETIRADA, Text),
        SAVED(LOGRADOURO_RETIRADA, Text),
        SAVED(NUMERO_RETIRADA, Text),
        SAVED(COMPLEMENTO_RETIRADA, Text),
        SAVED(BAIRRO_RETIRADA, Text),
        SAVED(MUN_RETIRADA, Text),
        SAVED(COD_MUN_RETIRADA, Integer),
        SAVED(UF_RETIRADA, Text),
        SAVED(COD_UF_RETIRADA, Integer),
        SAVED(CEP_RETIRADA, Text),
        SAVED(PAIS_RETIRADA, Text),
        SAVED(COD_PAIS_RETIRADA, Integer),
        SAVED(END_ENTREGA_DIF, Flag),
        SAVED(CPFCNPJ_ENTREGA, Text),
        SAVED(LOGRADOURO_ENTREGA, Text),
        SAVED(NUMERO_ENTREGA, Text),
        SAVED(COMPLEMENTO_ENTREGA, Text),
        SAVED(BAIRRO_ENTREGA, Text),
        SAVED(MUN_ENTREGA, Text),
        SAVED(COD_MUN_ENTREGA, Integer),
        SAVED(UF_ENTREGA, Text),
        SAVED(COD_UF_ENTREGA, Integer),
        SAVED(CEP_ENTREGA, Text),
        SAVED(PAIS_ENTREGA, Text),
        SAVED(COD_PAIS_ENTREGA, Integer),

        SAVED(AUTXML_CNPJCPF, Text),

        SAVED(BASE_ICMS, Decimal),
        SAVED(VALOR_ICMS, Decimal),
        SAVED(VALOR_ICMS_DESONERADO, Decimal),
        SAVED(BASE_ICMS_SUBST, Decimal),
        SAVED(VALOR_ICMS_SUBST, Decimal),
        SAVED(VALOR_ISENTO_ICMS, Decimal),
        SAVED(VALOR_TOTALPRODUTO, Decimal),
        SAVED(VALOR_FRETE, Decimal),
        SAVED(VALOR_SEGURO, Decimal),
        SAVED(DESCONTO, Decimal),
        SAVED(VALOR_TOTAL_II, Decimal),
        SAVED(BASE_IPI, Decimal),
        SAVED(VALOR_IPI, Decimal),
        SAVED(VALOR_ISENTO_IPI, Decimal),
        SAVED(VALOR_PIS, Decimal),
        SAVED(VALOR_COFINS, Decimal),
        SAVED(VALOR_TOTAL_OUTROS, Decimal),
        SAVED(VALOR_TOTALNF, Decimal),
        SAVED(VTOTTRIB, Decimal),
        SAVED(VALOR_FCP, Decimal),
        SAVED(VALOR_FCPST, Decimal),
        SAVED(VALOR_FCPST_RET, Decimal),
        SAVED(VALOR_FCP_UFDEST, Decimal),
        SAVED(VALOR_ICMS_UFDEST, Decimal),
        SAVED(VALOR_ICMS_UFREMET, Decimal),
        SAVED(TOTAIS_DO_DOCUMENTO, Flag),

        SAVED(TRANSP_FRETE_CONTA, Integer),
        SAVED(TRANSP_NOME, Text),
        SAVED(TRANSP_CNPJ_CPF, Text),
        SAVED(TRANSP_IE, Text),
        SAVED(TRANSP_ENDER, Text),
        SAVED(TRANSP_MUNICIPIO, Text),
        SAVED(TRANSP_UF, Text),
        SAVED(TRANSP_PLACA_VEICULO, Text),
        SAVED(TRANSP_UF_VEICULO, Text),
        SAVED(TRANSP_REBOQUE_P1, Text),
        SAVED(TRANSP_UF_P1, Text),
        SAVED(TRANSP_REBOQUE_P2, Text),
        SAVED(TRANSP_UF_P2, Text),
        SAVED(TRANSP_QNT, Integer),
        SAVED(TRANSP_ESPECIE, Text),
        SAVED(TRANSP_MARCA, Text),
        SAVED(TRANSP_NRO, Integer),
        SAVED(TRANSP_PESO_L, Decimal),
        SAVED(TRANSP_PESO_B, Decimal),

        SAVED(NUMERO_FATURA, Text),
        SAVED(VALOR_ORIGINAL_FATURA, Decimal),
        SAVED(VALOR_DESCONTO_FATURA, Decimal),
        SAVED(VALOR_LIQUIDO_FATURA, Decimal),
        SAVED(INFADFISCO, Text),
        SAVED(INFO_COMPLEMENTAR, Text),

        READ_ONLY(SITNFE, Integer),
        READ_ONLY(STATUS, Integer),
        READ_ONLY(SITUACAO_NF, Text),
        READ_ONLY(NSEQEVENTO, Integer),
        READ_ONLY(DATAHORA_CANCELAMENTO, Timestamp),
        READ_ONLY(XML, Text),
        READ_ONLY(XML_ASSINATURA, Text),
        READ_ONLY(XML_LOTE, Text),
        READ_ONLY(XML_TRANSMISSAO, Text),
        READ_ONLY(XML_CONSULTA, Text),
        READ_ONLY(XML_RETORNO, Text),
        READ_ONLY(PDF_PATH, Text),
        READ_ONLY(NUM_REC, Text),
        READ_ONLY(NUM_PROT, Text),
        READ_ONLY(CSTAT, Text),
        READ_ONLY(PATH, Text),
        READ_ONLY(DHRECBTO_ENVNFE, Timestamp),
        READ_ONLY(DATAHORA_AUTORIZACAO, Timestamp),
        READ_ONLY(NUM_LOTE_NFE, Text),
        READ_ONLY(VERSAO_LEIAUTE, Text)
    });
    // clang-format on
    return table;
}

#undef SAVED
#undef READ_ONLY

namespace {

// An address of the pickup or delivery place, as saved.
struct Place {
    QString cpfCnpj, logradouro, numero, complemento, bairro, municipio, uf, cep, pais;
    std::optional<int> codMunicipio, codUf, codPais;
};

void addPlace(ColumnValues &v, const QString &suffix, bool different, const Place &l) {
    records::setColumn(v, QStringLiteral("END_%1_DIF").arg(suffix), different ? 1 : 0);
    const auto code = [](const std::optional<int> &c) { return c ? QVariant(*c) : QVariant(); };
    records::setColumn(v, QStringLiteral("CPFCNPJ_") + suffix, l.cpfCnpj);
    records::setColumn(v, QStringLiteral("LOGRADOURO_") + suffix, l.logradouro);
    records::setColumn(v, QStringLiteral("NUMERO_") + suffix, l.numero);
    records::setColumn(v, QStringLiteral("COMPLEMENTO_") + suffix, l.complemento);
    records::setColumn(v, QStringLiteral("BAIRRO_") + suffix, l.bairro);
    records::setColumn(v, QStringLiteral("MUN_") + suffix, l.municipio);
    records::setColumn(v, QStringLiteral("COD_MUN_") + suffix, code(l.codMunicipio));
    records::setColumn(v, QStringLiteral("UF_") + suffix, l.uf);
    records::setColumn(v, QStringLiteral("COD_UF_") + suffix, code(l.codUf));
    records::setColumn(v, QStringLiteral("CEP_") + suffix, l.cep);
    records::setColumn(v, QStringLiteral("PAIS_") + suffix, l.pais);
    records::setColumn(v, QStringLiteral("COD_PAIS_") + suffix, code(l.codPais));
}

// An emptied place: texts empty, codes 0.
Place emptyPlace() {
    Place l;
    l.cpfCnpj = l.logradouro = l.numero = l.complemento = l.bairro = l.municipio = l.uf = l.cep = l.pais =
        QStringLiteral("");
    l.codMunicipio = l.codUf = l.codPais = 0;
    return l;
}

Place issuerAddress(const Pedido &p) {
    return {p.CNPJ_EMITENTE,   p.ENDERECO_EMITENTE, p.NRO_EMITENTE,    p.COMPLEMENTO_EMITENTE,
            p.BAIRRO_EMITENTE, p.CIDADE_EMITENTE,   p.UF_EMITENTE,     p.CEP_EMITENTE,
            p.PAIS_EMITENTE,   p.COD_MUN_EMITENTE,  p.COD_UF_EMITENTE, p.COD_PAIS_EMITENTE};
}

Place recipientAddress(const Pedido &p) {
    return {p.CNPJ_DESTINATARIO,   p.ENDERECO_DESTINATARIO, p.NRO_DESTINATARIO,    p.COMPLEMENTO_DESTINATARIO,
            p.BAIRRO_DESTINATARIO, p.CIDADE_DESTINATARIO,   p.UF_DESTINATARIO,     p.CEP_DESTINATARIO,
            p.PAIS_DESTINATARIO,   p.COD_MUN_DESTINATARIO,  p.COD_UF_DESTINATARIO, p.COD_PAIS_DESTINATARIO};
}

// The place fields that the page shows for a pickup (delivery) place that is not different; the
// document number stays as stored.
void showPickup(Pedido &p, const Place &l) {
    p.LOGRADOURO_RETIRADA = l.logradouro;
    p.NUMERO_RETIRADA = l.numero;
    p.COMPLEMENTO_RETIRADA = l.complemento;
    p.BAIRRO_RETIRADA = l.bairro;
    p.MUN_RETIRADA = l.municipio;
    p.COD_MUN_RETIRADA = l.codMunicipio;
    p.UF_RETIRADA = l.uf;
    p.COD_UF_RETIRADA = l.codUf;
    p.CEP_RETIRADA = l.cep;
    p.PAIS_RETIRADA = l.pais;
    p.COD_PAIS_RETIRADA = l.codPais;
}

void showDelivery(Pedido &p, const Place &l) {
    p.LOGRADOURO_ENTREGA = l.logradouro;
    p.NUMERO_ENTREGA = l.numero;
    p.COMPLEMENTO_ENTREGA = l.complemento;
    p.BAIRRO_ENTREGA = l.bairro;
    p.MUN_ENTREGA = l.municipio;
    p.COD_MUN_ENTREGA = l.codMunicipio;
    p.UF_ENTREGA = l.uf;
    p.COD_UF_ENTREGA = l.codUf;
    p.CEP_ENTREGA = l.cep;
    p.PAIS_ENTREGA = l.pais;
    p.COD_PAIS_ENTREGA = l.codPais;
}

// The volume count is stored as a number: empty stores none, anything but a whole number is refused
// before anything is composed.
void ConferirQuantidadeVolumes(const Pedido &p) {
    if (p.TRANSP_QNT.trimmed().isEmpty() || NumeroInteiro(p.TRANSP_QNT)) return;
    Fail(QStringLiteral("Quantidade de volumes inválida: \"%1\".").arg(p.TRANSP_QNT));
}

// A total to the cent, as its column keeps it; a total beyond every column is refused.
void TotalEmCentavos(ColumnValues &v, const QString &column, const std::optional<Decimal> &total) {
    const std::optional<Decimal> centavos = total ? total->rounded(2) : std::nullopt;
    if (total && !centavos) Fail(QStringLiteral("Valor fora do limite no campo %1.").arg(column));
    records::setColumn(v, column, records::amountValue(centavos));
}

// Every column that a save writes, with its value.
ColumnValues ColunasGravadas(const Pedido &p, bool inserindo, int environmentSetting) {
    ConferirQuantidadeVolumes(p);
    ColumnValues v = PedidoColumns().savedValues(p);
    if (inserindo) {
        records::dropColumn(v, QStringLiteral("NUM_NF"));
        records::setColumn(v, QStringLiteral("TIPO_IMP_DANFE"), 1);
        TotalEmCentavos(v, QStringLiteral("VALOR_TOTALPRODUTO"), p.VALOR_TOTALPRODUTO);
        TotalEmCentavos(v, QStringLiteral("VALOR_TOTALNF"), p.VALOR_TOTALNF);
    }
    records::setColumn(v, QStringLiteral("TP_AMB"), environmentSetting + 1);
    // Without a different place the insert keeps the issuer's (recipient's) own address there,
    // the update empties the place.
    if (!p.END_RETIRADA_DIF) {
        addPlace(v, QStringLiteral("RETIRADA"), false, inserindo ? issuerAddress(p) : emptyPlace());
    }
    if (!p.END_ENTREGA_DIF) {
        addPlace(v, QStringLiteral("ENTREGA"), false, inserindo ? recipientAddress(p) : emptyPlace());
    }
    records::setColumn(v, QStringLiteral("SITNFE"), 0);
    records::setColumn(v, QStringLiteral("SITUACAO_NF"), QStringLiteral("N"));
    return v;
}

QString PastaDoEmitente(TDM1 &dm, const QString &cnpjEmitente, int codEmitente) {
    const QString digitos = DocumentoLimpo(cnpjEmitente);
    if (digitos.isEmpty()) return {};
    BufferedQuery emitentes;
    emitentes.open(dm, QStringLiteral("select COD_SINTEGRA_INFO, CGC, PATH_ARQUIVOS from SINTEGRA_INFO"), {});
    QString encontrada;
    bool achou = false;
    for (emitentes.first(); !emitentes.eof(); emitentes.next()) {
        RowReader r = emitentes.reader();
        if (DocumentoLimpo(r.text(QStringLiteral("CGC"))) != digitos) continue;
        // Two issuers with one CNPJ: the order's own issuer row wins.
        if (!achou || r.integer(QStringLiteral("COD_SINTEGRA_INFO")) == codEmitente) {
            encontrada = r.text(QStringLiteral("PATH_ARQUIVOS"));
            achou = true;
        }
    }
    return encontrada;
}

}  // namespace

int ItemDeCodigo(int codigo, int itemDoNove) { return codigo == 9 ? itemDoNove : codigo; }

int CodigoDeItem(int item, int itemDoNove) { return item == itemDoNove ? 9 : item; }

PedidoNaoEncontrado::PedidoNaoEncontrado(int codPedidos)
    : DatabaseError(QStringLiteral("Pedido %1 não encontrado.").arg(codPedidos)) {}

void LerPedido(TDM1 &dm, int codPedidos, const records::ColumnTable<Pedido> &colunas, Pedido &pedido) {
    Pedido lido = pedido;
    if (!colunas.loadByKey(dm, codPedidos, lido)) throw PedidoNaoEncontrado(codPedidos);
    pedido = std::move(lido);
}

void LerPedido(TDM1 &dm, int codPedidos, Pedido &pedido) { LerPedido(dm, codPedidos, PedidoColumns(), pedido); }

void CarregarPedido(TDM1 &dm, int codPedidos, Pedido &pedido, QString &pastaArquivos) {
    Pedido p;
    LerPedido(dm, codPedidos, p);
    if (!p.END_RETIRADA_DIF) showPickup(p, issuerAddress(p));
    if (!p.END_ENTREGA_DIF) showDelivery(p, recipientAddress(p));
    const QString pasta = PastaDoEmitente(dm, p.CNPJ_EMITENTE, p.COD_EMITENTE.value_or(0));
    pedido = p;
    pastaArquivos = pasta;
}

QString PastaArquivosDoPedido(TDM1 &dm, int codPedidos) {
    static const records::ColumnTable<Pedido> emitente =
        PedidoColumns().only({&Pedido::CNPJ_EMITENTE, &Pedido::COD_EMITENTE});
    Pedido p;
    LerPedido(dm, codPedidos, emitente, p);
    return PastaDoEmitente(dm, p.CNPJ_EMITENTE, p.COD_EMITENTE.value_or(0));
}

void InserirPedido(StatementHolder &qryPedidosIns, const Pedido &pedido, int environmentSetting) {
    qryPedidosIns.close();
    records::ComposeInsert(qryPedidosIns, PedidoColumns().table(), ColunasGravadas(pedido, true, environmentSetting),
                           PedidoColumns().keyColumn());
}

Pedido LerPedidoTravado(TDM1 &dm, int codPedidos, const records::ColumnTable<Pedido> &colunas) {
    const QString travar = colunas.selectByKey() + QStringLiteral(" with lock");
    // Reading with a lock a row that another workstation committed after the fresh snapshot began
    // is a conflict: the next snapshot sees that change.
    constexpr int kTentativas = 3;
    for (int tentativa = 1;; ++tentativa) {
        dm.IBTransaction1.commitRetaining();
        BufferedQuery linha;
        try {
            linha.open(dm, travar, {{colunas.keyColumn(), codPedidos}});
        } catch (const DatabaseError &e) {
            if (tentativa < kTentativas) continue;
            qWarning().noquote() << "Order" << codPedidos << "not locked:" << e.message();
            Fail(QStringLiteral("O pedido %1 está sendo alterado em outra estação neste momento. Tente novamente.")
                     .arg(codPedidos));
        }
        if (linha.isEmpty()) throw PedidoNaoEncontrado(codPedidos);
        Pedido p;
        colunas.load(linha.row(), p);
        return p;
    }
}

void ComporAlteracaoPedido(StatementHolder &qryPedidosIns, const Pedido &pedido, int environmentSetting) {
    qryPedidosIns.close();
    records::ComposeUpdate(qryPedidosIns, PedidoColumns().table(), ColunasGravadas(pedido, false, environmentSetting),
                           PedidoColumns().keyColumn(), pedido.COD_PEDIDOS);
}
