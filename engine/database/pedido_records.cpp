#include "pedido_records.h"

#include "order_state.h"

#include "record_helpers.h"

using records::Amount;
using records::ColumnValues;
using records::Fail;

namespace {

// The columns read to show an order: those of the invoice pages, and the names and codes of the
// addresses, which set the country, state and municipality lookups.
const QStringList kColunasCarregadas = {
    // clang-format off
    QStringLiteral("COD_PEDIDOS"),
    QStringLiteral("NUM_NF"),
    QStringLiteral("MODELO_NF"),
    QStringLiteral("SERIE_NF"),
    QStringLiteral("NATUREZA_OP"),
    QStringLiteral("DATAHORA_EMISSAO"),
    QStringLiteral("DATAHORA_SAIDAENTRADA"),
    QStringLiteral("TP_NF"),
    QStringLiteral("FORMA_PGT"),
    QStringLiteral("TIPO_EMIS_NFE"),
    QStringLiteral("FIN_NFE"),
    QStringLiteral("IDDEST"),
    QStringLiteral("INDFINAL"),
    QStringLiteral("INDPRESS"),
    QStringLiteral("UF_EMITENTE_NFE"),
    QStringLiteral("COD_MUNFG"),
    QStringLiteral("AUTXML_CNPJCPF"),
    QStringLiteral("COD_EMITENTE"),
    QStringLiteral("NOME_EMITENTE"),
    QStringLiteral("NOME_FANTASIA_EMITENTE"),
    QStringLiteral("CNPJ_EMITENTE"),
    QStringLiteral("IE_EMITENTE"),
    QStringLiteral("IM_EMITENTE"),
    QStringLiteral("CNAE_EMITENTE"),
    QStringLiteral("CRT_EMITENTE"),
    QStringLiteral("FONE_EMITENTE"),
    QStringLiteral("EMAIL_EMITENTE"),
    QStringLiteral("ENDERECO_EMITENTE"),
    QStringLiteral("NRO_EMITENTE"),
    QStringLiteral("COMPLEMENTO_EMITENTE"),
    QStringLiteral("BAIRRO_EMITENTE"),
    QStringLiteral("CEP_EMITENTE"),
    QStringLiteral("CIDADE_EMITENTE"),
    QStringLiteral("COD_MUN_EMITENTE"),
    QStringLiteral("UF_EMITENTE"),
    QStringLiteral("COD_UF_EMITENTE"),
    QStringLiteral("PAIS_EMITENTE"),
    QStringLiteral("COD_PAIS_EMITENTE"),
    QStringLiteral("END_RETIRADA_DIF"),
    QStringLiteral("CPFCNPJ_RETIRADA"),
    QStringLiteral("LOGRADOURO_RETIRADA"),
    QStringLiteral("NUMERO_RETIRADA"),
    QStringLiteral("COMPLEMENTO_RETIRADA"),
    QStringLiteral("BAIRRO_RETIRADA"),
    QStringLiteral("MUN_RETIRADA"),
    QStringLiteral("COD_MUN_RETIRADA"),
    QStringLiteral("UF_RETIRADA"),
    QStringLiteral("COD_UF_RETIRADA"),
    QStringLiteral("CEP_RETIRADA"),
    QStringLiteral("PAIS_RETIRADA"),
    QStringLiteral("COD_PAIS_RETIRADA"),
    QStringLiteral("COD_CLI_DESTINATARIO"),
    QStringLiteral("NOME_DESTINATARIO"),
    QStringLiteral("CNPJ_DESTINATARIO"),
    QStringLiteral("IE_DESTINATARIO"),
    QStringLiteral("INDIE_DESTINATARIO"),
    QStringLiteral("FONE_DESTINATARIO"),
    QStringLiteral("EMAIL_DESTINATARIO"),
    QStringLiteral("ENDERECO_DESTINATARIO"),
    QStringLiteral("NRO_DESTINATARIO"),
    QStringLiteral("COMPLEMENTO_DESTINATARIO"),
    QStringLiteral("BAIRRO_DESTINATARIO"),
    QStringLiteral("CEP_DESTINATARIO"),
    QStringLiteral("CIDADE_DESTINATARIO"),
    QStringLiteral("COD_MUN_DESTINATARIO"),
    QStringLiteral("UF_DESTINATARIO"),
    QStringLiteral("COD_UF_DESTINATARIO"),
    QStringLiteral("PAIS_DESTINATARIO"),
    QStringLiteral("COD_PAIS_DESTINATARIO"),
    QStringLiteral("END_ENTREGA_DIF"),
    QStringLiteral("CPFCNPJ_ENTREGA"),
    QStringLiteral("LOGRADOURO_ENTREGA"),
    QStringLiteral("NUMERO_ENTREGA"),
    QStringLiteral("COMPLEMENTO_ENTREGA"),
    QStringLiteral("BAIRRO_ENTREGA"),
    QStringLiteral("MUN_ENTREGA"),
    QStringLiteral("COD_MUN_ENTREGA"),
    QStringLiteral("UF_ENTREGA"),
    QStringLiteral("COD_UF_ENTREGA"),
    QStringLiteral("CEP_ENTREGA"),
    QStringLiteral("PAIS_ENTREGA"),
    QStringLiteral("COD_PAIS_ENTREGA"),
    QStringLiteral("TRANSP_FRETE_CONTA"),
    QStringLiteral("TRANSP_NOME"),
    QStringLiteral("TRANSP_CNPJ_CPF"),
    QStringLiteral("TRANSP_IE"),
    QStringLiteral("TRANSP_ENDER"),
    QStringLiteral("TRANSP_MUNICIPIO"),
    QStringLiteral("TRANSP_UF"),
    QStringLiteral("TRANSP_PLACA_VEICULO"),
    QStringLiteral("TRANSP_UF_VEICULO"),
    QStringLiteral("TRANSP_REBOQUE_P1"),
    QStringLiteral("TRANSP_UF_P1"),
    QStringLiteral("TRANSP_REBOQUE_P2"),
    QStringLiteral("TRANSP_UF_P2"),
    QStringLiteral("TRANSP_QNT"),
    QStringLiteral("TRANSP_ESPECIE"),
    QStringLiteral("TRANSP_MARCA"),
    QStringLiteral("TRANSP_NRO"),
    QStringLiteral("TRANSP_PESO_L"),
    QStringLiteral("TRANSP_PESO_B"),
    QStringLiteral("BASE_ICMS"),
    QStringLiteral("VALOR_ICMS"),
    QStringLiteral("BASE_ICMS_SUBST"),
    QStringLiteral("VALOR_ICMS_SUBST"),
    QStringLiteral("VALOR_ISENTO_ICMS"),
    QStringLiteral("VALOR_TOTALPRODUTO"),
    QStringLiteral("VALOR_FRETE"),
    QStringLiteral("DESCONTO"),
    QStringLiteral("VALOR_TOTAL_II"),
    QStringLiteral("BASE_IPI"),
    QStringLiteral("VALOR_IPI"),
    QStringLiteral("VALOR_ISENTO_IPI"),
    QStringLiteral("VALOR_PIS"),
    QStringLiteral("VALOR_COFINS"),
    QStringLiteral("VALOR_TOTAL_OUTROS"),
    QStringLiteral("VALOR_TOTALNF"),
    QStringLiteral("VTOTTRIB"),
    QStringLiteral("NUMERO_FATURA"),
    QStringLiteral("VALOR_ORIGINAL_FATURA"),
    QStringLiteral("VALOR_DESCONTO_FATURA"),
    QStringLiteral("VALOR_LIQUIDO_FATURA"),
    QStringLiteral("INFADFISCO"),
    QStringLiteral("INFO_COMPLEMENTAR"),
    QStringLiteral("STATUS"),
    QStringLiteral("SITNFE"),
    QStringLiteral("SITUACAO_NF"),
    QStringLiteral("NSEQEVENTO"),
    QStringLiteral("TIPO_IMP_DANFE"),
    QStringLiteral("XML"),
    QStringLiteral("XML_ASSINATURA"),
    QStringLiteral("XML_TRANSMISSAO"),
    QStringLiteral("XML_RETORNO"),
    QStringLiteral("PATH"),
    QStringLiteral("PDF_PATH"),
    // clang-format on
};

QVariant DataHora(const QDateTime &value) { return value.isValid() ? QVariant(value) : QVariant(); }

// An address of the pickup or delivery place, as saved.
struct Lugar {
    QString cpfCnpj, logradouro, numero, complemento, bairro, municipio, uf, cep, pais;
    int codMunicipio = 0, codUf = 0, codPais = 0;
};

void AdicionarLugar(ColumnValues &v, const QString &sufixo, bool diferente, const Lugar &l) {
    v << std::pair{QStringLiteral("END_%1_DIF").arg(sufixo), QVariant(diferente ? 1 : 0)};
    v << std::pair{QStringLiteral("CPFCNPJ_") + sufixo, QVariant(l.cpfCnpj)};
    v << std::pair{QStringLiteral("LOGRADOURO_") + sufixo, QVariant(l.logradouro)};
    v << std::pair{QStringLiteral("NUMERO_") + sufixo, QVariant(l.numero)};
    v << std::pair{QStringLiteral("COMPLEMENTO_") + sufixo, QVariant(l.complemento)};
    v << std::pair{QStringLiteral("BAIRRO_") + sufixo, QVariant(l.bairro)};
    v << std::pair{QStringLiteral("MUN_") + sufixo, QVariant(l.municipio)};
    v << std::pair{QStringLiteral("COD_MUN_") + sufixo, QVariant(l.codMunicipio)};
    v << std::pair{QStringLiteral("UF_") + sufixo, QVariant(l.uf)};
    v << std::pair{QStringLiteral("COD_UF_") + sufixo, QVariant(l.codUf)};
    v << std::pair{QStringLiteral("CEP_") + sufixo, QVariant(l.cep)};
    v << std::pair{QStringLiteral("PAIS_") + sufixo, QVariant(l.pais)};
    v << std::pair{QStringLiteral("COD_PAIS_") + sufixo, QVariant(l.codPais)};
}

Lugar Retirada(const Pedido &p) {
    return {p.CPFCNPJ_RETIRADA, p.LOGRADOURO_RETIRADA, p.NUMERO_RETIRADA, p.COMPLEMENTO_RETIRADA,
            p.BAIRRO_RETIRADA,  p.MUN_RETIRADA,        p.UF_RETIRADA,     p.CEP_RETIRADA,
            p.PAIS_RETIRADA,    p.COD_MUN_RETIRADA,    p.COD_UF_RETIRADA, p.COD_PAIS_RETIRADA};
}

Lugar EnderecoEmitente(const Pedido &p) {
    return {p.CNPJ_EMITENTE,   p.ENDERECO_EMITENTE, p.NRO_EMITENTE,    p.COMPLEMENTO_EMITENTE,
            p.BAIRRO_EMITENTE, p.CIDADE_EMITENTE,   p.UF_EMITENTE,     p.CEP_EMITENTE,
            p.PAIS_EMITENTE,   p.COD_MUN_EMITENTE,  p.COD_UF_EMITENTE, p.COD_PAIS_EMITENTE};
}

Lugar Entrega(const Pedido &p) {
    return {p.CPFCNPJ_ENTREGA, p.LOGRADOURO_ENTREGA, p.NUMERO_ENTREGA, p.COMPLEMENTO_ENTREGA,
            p.BAIRRO_ENTREGA,  p.MUN_ENTREGA,        p.UF_ENTREGA,     p.CEP_ENTREGA,
            p.PAIS_ENTREGA,    p.COD_MUN_ENTREGA,    p.COD_UF_ENTREGA, p.COD_PAIS_ENTREGA};
}

Lugar EnderecoDestinatario(const Pedido &p) {
    return {p.CNPJ_DESTINATARIO,   p.ENDERECO_DESTINATARIO, p.NRO_DESTINATARIO,    p.COMPLEMENTO_DESTINATARIO,
            p.BAIRRO_DESTINATARIO, p.CIDADE_DESTINATARIO,   p.UF_DESTINATARIO,     p.CEP_DESTINATARIO,
            p.PAIS_DESTINATARIO,   p.COD_MUN_DESTINATARIO,  p.COD_UF_DESTINATARIO, p.COD_PAIS_DESTINATARIO};
}

// A place as saved under the columns of `sufixo`, without its document, which is read on its own.
Lugar LugarGravado(RowReader &r, const QString &sufixo) {
    Lugar l;
    l.logradouro = r.Text(QStringLiteral("LOGRADOURO_") + sufixo);
    l.numero = r.Text(QStringLiteral("NUMERO_") + sufixo);
    l.complemento = r.Text(QStringLiteral("COMPLEMENTO_") + sufixo);
    l.bairro = r.Text(QStringLiteral("BAIRRO_") + sufixo);
    l.municipio = r.Text(QStringLiteral("MUN_") + sufixo);
    l.uf = r.Text(QStringLiteral("UF_") + sufixo);
    l.cep = r.Text(QStringLiteral("CEP_") + sufixo);
    l.pais = r.Text(QStringLiteral("PAIS_") + sufixo);
    l.codMunicipio = r.Integer(QStringLiteral("COD_MUN_") + sufixo);
    l.codUf = r.Integer(QStringLiteral("COD_UF_") + sufixo);
    l.codPais = r.Integer(QStringLiteral("COD_PAIS_") + sufixo);
    return l;
}

// The address of the pickup (delivery) place shown; its document is left as it is.
void DefinirRetirada(Pedido &p, const Lugar &l) {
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

void DefinirEntrega(Pedido &p, const Lugar &l) {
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
bool QuantidadeVolumes(const Pedido &p, QVariant &valor, QString *error) {
    if (p.TRANSP_QNT.trimmed().isEmpty()) {
        valor = QVariant();
        return true;
    }
    const auto quantidade = records::NumeroInteiro(p.TRANSP_QNT);
    if (!quantidade) return Fail(error, QStringLiteral("Quantidade de volumes inválida: \"%1\".").arg(p.TRANSP_QNT));
    valor = *quantidade;
    return true;
}

// Every column that a save writes, with its value, in the order of the order record's table.
ColumnValues ColunasGravadas(const Pedido &p, bool inserindo, int ambieteDestino, const QVariant &quantidadeVolumes) {
    ColumnValues v;
    auto add = [&v](const char *column, const QVariant &value) { v << std::pair{QString::fromLatin1(column), value}; };
    if (!inserindo) add("NUM_NF", p.NUM_NF);
    add("MODELO_NF", p.MODELO_NF);
    add("SERIE_NF", p.SERIE_NF);
    add("NATUREZA_OP", p.NATUREZA_OP);
    add("FORMA_PGT", p.FORMA_PGT);
    add("DATAHORA_EMISSAO", DataHora(p.DATAHORA_EMISSAO));
    add("DATAHORA_SAIDAENTRADA", DataHora(p.DATAHORA_SAIDAENTRADA));
    add("TP_NF", p.TP_NF);
    add("IDDEST", p.IDDEST);
    add("COD_MUNFG", p.COD_MUNFG);
    if (inserindo) add("TIPO_IMP_DANFE", 1);
    add("TIPO_EMIS_NFE", p.TIPO_EMIS_NFE);
    add("TP_AMB", ambieteDestino + 1);
    add("FIN_NFE", p.FIN_NFE);
    add("INDFINAL", p.INDFINAL);
    add("INDPRESS", CodigoDeItem(p.INDPRESS, 4));
    add("UF_EMITENTE_NFE", p.UF_EMITENTE_NFE);

    add("COD_EMITENTE", p.COD_EMITENTE);
    add("NOME_EMITENTE", p.NOME_EMITENTE);
    add("NOME_FANTASIA_EMITENTE", p.NOME_FANTASIA_EMITENTE);
    add("CNPJ_EMITENTE", p.CNPJ_EMITENTE);
    add("IE_EMITENTE", p.IE_EMITENTE);
    add("IM_EMITENTE", p.IM_EMITENTE);
    add("CNAE_EMITENTE", p.CNAE_EMITENTE);
    add("CRT_EMITENTE", p.CRT_EMITENTE);
    add("FONE_EMITENTE", p.FONE_EMITENTE);
    add("EMAIL_EMITENTE", p.EMAIL_EMITENTE);
    add("ENDERECO_EMITENTE", p.ENDERECO_EMITENTE);
    add("NRO_EMITENTE", p.NRO_EMITENTE);
    add("COMPLEMENTO_EMITENTE", p.COMPLEMENTO_EMITENTE);
    add("BAIRRO_EMITENTE", p.BAIRRO_EMITENTE);
    add("CEP_EMITENTE", p.CEP_EMITENTE);
    add("CIDADE_EMITENTE", p.CIDADE_EMITENTE);
    add("COD_MUN_EMITENTE", p.COD_MUN_EMITENTE);
    add("UF_EMITENTE", p.UF_EMITENTE);
    add("COD_UF_EMITENTE", p.COD_UF_EMITENTE);
    add("PAIS_EMITENTE", p.PAIS_EMITENTE);
    add("COD_PAIS_EMITENTE", p.COD_PAIS_EMITENTE);

    add("COD_CLI_DESTINATARIO", p.COD_CLI_DESTINATARIO);
    add("NOME_DESTINATARIO", p.NOME_DESTINATARIO);
    add("CNPJ_DESTINATARIO", p.CNPJ_DESTINATARIO);
    add("IE_DESTINATARIO", p.IE_DESTINATARIO);
    add("INDIE_DESTINATARIO", CodigoDeItem(p.INDIE_DESTINATARIO, 3));
    add("FONE_DESTINATARIO", p.FONE_DESTINATARIO);
    add("EMAIL_DESTINATARIO", p.EMAIL_DESTINATARIO);
    add("ENDERECO_DESTINATARIO", p.ENDERECO_DESTINATARIO);
    add("NRO_DESTINATARIO", p.NRO_DESTINATARIO);
    add("COMPLEMENTO_DESTINATARIO", p.COMPLEMENTO_DESTINATARIO);
    add("BAIRRO_DESTINATARIO", p.BAIRRO_DESTINATARIO);
    add("CEP_DESTINATARIO", p.CEP_DESTINATARIO);
    add("CIDADE_DESTINATARIO", p.CIDADE_DESTINATARIO);
    add("COD_MUN_DESTINATARIO", p.COD_MUN_DESTINATARIO);
    add("UF_DESTINATARIO", p.UF_DESTINATARIO);
    add("COD_UF_DESTINATARIO", p.COD_UF_DESTINATARIO);
    add("PAIS_DESTINATARIO", p.PAIS_DESTINATARIO);
    add("COD_PAIS_DESTINATARIO", p.COD_PAIS_DESTINATARIO);

    // Without a different place the insert keeps the issuer's (recipient's) own address there,
    // the update empties the place.
    const Lugar vazio;
    AdicionarLugar(v, QStringLiteral("RETIRADA"), p.END_RETIRADA_DIF,
                   p.END_RETIRADA_DIF ? Retirada(p) : (inserindo ? EnderecoEmitente(p) : vazio));
    AdicionarLugar(v, QStringLiteral("ENTREGA"), p.END_ENTREGA_DIF,
                   p.END_ENTREGA_DIF ? Entrega(p) : (inserindo ? EnderecoDestinatario(p) : vazio));

    add("AUTXML_CNPJCPF", p.AUTXML_CNPJCPF);

    add("BASE_ICMS", Amount(p.BASE_ICMS));
    add("VALOR_ICMS", Amount(p.VALOR_ICMS));
    add("BASE_ICMS_SUBST", Amount(p.BASE_ICMS_SUBST));
    add("VALOR_ICMS_SUBST", Amount(p.VALOR_ICMS_SUBST));
    add("VALOR_ISENTO_ICMS", Amount(p.VALOR_ISENTO_ICMS));
    add("VALOR_TOTALPRODUTO", Amount(inserindo ? p.VALOR_TOTALPRODUTO.Rounded(2) : p.VALOR_TOTALPRODUTO));
    add("VALOR_FRETE", Amount(p.VALOR_FRETE));
    add("DESCONTO", Amount(p.DESCONTO));
    add("VALOR_TOTAL_II", Amount(p.VALOR_TOTAL_II));
    add("BASE_IPI", Amount(p.BASE_IPI));
    add("VALOR_IPI", Amount(p.VALOR_IPI));
    add("VALOR_ISENTO_IPI", Amount(p.VALOR_ISENTO_IPI));
    add("VALOR_PIS", Amount(p.VALOR_PIS));
    add("VALOR_COFINS", Amount(p.VALOR_COFINS));
    add("VALOR_TOTAL_OUTROS", Amount(p.VALOR_TOTAL_OUTROS));
    add("VALOR_TOTALNF", Amount(inserindo ? p.VALOR_TOTALNF.Rounded(2) : p.VALOR_TOTALNF));
    add("VTOTTRIB", Amount(p.VTOTTRIB));

    add("TRANSP_FRETE_CONTA", CodigoDeItem(p.TRANSP_FRETE_CONTA, 3));
    add("TRANSP_NOME", p.TRANSP_NOME);
    add("TRANSP_CNPJ_CPF", p.TRANSP_CNPJ_CPF);
    add("TRANSP_IE", p.TRANSP_IE);
    add("TRANSP_ENDER", p.TRANSP_ENDER);
    add("TRANSP_MUNICIPIO", p.TRANSP_MUNICIPIO);
    add("TRANSP_UF", p.TRANSP_UF);
    add("TRANSP_PLACA_VEICULO", p.TRANSP_PLACA_VEICULO);
    add("TRANSP_UF_VEICULO", p.TRANSP_UF_VEICULO);
    add("TRANSP_REBOQUE_P1", p.TRANSP_REBOQUE_P1);
    add("TRANSP_UF_P1", p.TRANSP_UF_P1);
    add("TRANSP_REBOQUE_P2", p.TRANSP_REBOQUE_P2);
    add("TRANSP_UF_P2", p.TRANSP_UF_P2);
    add("TRANSP_QNT", quantidadeVolumes);
    add("TRANSP_ESPECIE", p.TRANSP_ESPECIE);
    add("TRANSP_MARCA", p.TRANSP_MARCA);
    add("TRANSP_NRO", p.TRANSP_NRO);
    add("TRANSP_PESO_L", Amount(p.TRANSP_PESO_L));
    add("TRANSP_PESO_B", Amount(p.TRANSP_PESO_B));

    add("NUMERO_FATURA", p.NUMERO_FATURA);
    add("VALOR_ORIGINAL_FATURA", Amount(p.VALOR_ORIGINAL_FATURA));
    add("VALOR_DESCONTO_FATURA", Amount(p.VALOR_DESCONTO_FATURA));
    add("VALOR_LIQUIDO_FATURA", Amount(p.VALOR_LIQUIDO_FATURA));
    add("INFADFISCO", p.INFADFISCO);
    add("INFO_COMPLEMENTAR", p.INFO_COMPLEMENTAR);

    add("SITNFE", 0);
    add("SITUACAO_NF", QStringLiteral("N"));
    return v;
}

// Why an order may not be saved again, or an empty text when it may.
QString MotivoBloqueio(const SituacaoSefazPedido &situacao, const QString &situacaoNF) {
    const int status = situacao.STATUS;
    if (situacaoNF.trimmed() == QLatin1String("S"))
        return QStringLiteral("A nota foi cancelada e não pode ser alterada.");
    if (status == 1) return QStringLiteral("A nota já foi autorizada e não pode ser alterada.");
    if (status == 2) return QStringLiteral("O número desta nota foi inutilizado; a nota não pode ser alterada.");
    if (usoDenegado(situacao.CSTAT))
        return QStringLiteral("O uso desta nota foi denegado; a nota não pode ser alterada.");
    if (orderMayBeAtAuthority(situacao)) {
        return QStringLiteral(
            "O lote desta nota já foi transmitido e aguarda o retorno da SEFAZ.\n"
            "Consulte o retorno (Transmitir) antes de alterar a nota.");
    }
    return {};
}

QString PastaDoEmitente(TDM1 &dm, const QString &cnpjEmitente, int codEmitente, QString *error, bool *ok) {
    *ok = true;
    const QString digitos = records::SomenteDigitos(cnpjEmitente);
    if (digitos.isEmpty()) return {};
    BufferedQuery emitentes;
    if (!emitentes.Open(dm, QStringLiteral("select COD_SINTEGRA_INFO, CGC, PATH_ARQUIVOS from SINTEGRA_INFO"), {},
                        error)) {
        *ok = false;
        return {};
    }
    QString encontrada;
    bool achou = false;
    for (emitentes.First(); !emitentes.Eof(); emitentes.Next()) {
        RowReader r = emitentes.Reader();
        if (records::SomenteDigitos(r.Text(QStringLiteral("CGC"))) != digitos) continue;
        // Two issuers with one CNPJ: the order's own issuer row wins.
        if (!achou || r.Integer(QStringLiteral("COD_SINTEGRA_INFO")) == codEmitente) {
            encontrada = r.Text(QStringLiteral("PATH_ARQUIVOS"));
            achou = true;
        }
    }
    return encontrada;
}

}  // namespace

int ItemDeCodigo(int codigo, int itemDoNove) { return codigo == 9 ? itemDoNove : codigo; }

int CodigoDeItem(int item, int itemDoNove) { return item == itemDoNove ? 9 : item; }

bool CarregarPedido(TDM1 &dm, int codPedidos, Pedido &pedido, QString &pastaArquivos, QString *error) {
    BufferedQuery query;
    const QString sql = QStringLiteral("select ") + kColunasCarregadas.join(QStringLiteral(", ")) +
                        QStringLiteral("\nfrom PEDIDOS where COD_PEDIDOS = :COD_PEDIDOS");
    if (!query.Open(dm, sql, {{QStringLiteral("COD_PEDIDOS"), codPedidos}}, error)) return false;
    if (query.IsEmpty()) return Fail(error, QStringLiteral("Pedido %1 não encontrado.").arg(codPedidos));

    RowReader r = query.Reader();
    auto text = [&r](const char *column) { return r.Text(QString::fromLatin1(column)); };
    auto integer = [&r](const char *column) { return r.Integer(QString::fromLatin1(column)); };
    auto amount = [&r](const char *column) { return r.Amount(QString::fromLatin1(column)); };
    Pedido p;
    p.COD_PEDIDOS = integer("COD_PEDIDOS");
    p.NUM_NF = text("NUM_NF");
    p.MODELO_NF = text("MODELO_NF");
    p.SERIE_NF = text("SERIE_NF");
    p.NATUREZA_OP = text("NATUREZA_OP");
    p.DATAHORA_EMISSAO = r.DateTime(QStringLiteral("DATAHORA_EMISSAO"));
    p.DATAHORA_SAIDAENTRADA = r.DateTime(QStringLiteral("DATAHORA_SAIDAENTRADA"));
    p.TP_NF = integer("TP_NF");
    p.FORMA_PGT = integer("FORMA_PGT");
    p.TIPO_EMIS_NFE = integer("TIPO_EMIS_NFE");
    p.FIN_NFE = integer("FIN_NFE");
    p.IDDEST = integer("IDDEST");
    p.INDFINAL = integer("INDFINAL");
    p.INDPRESS = ItemDeCodigo(integer("INDPRESS"), 4);
    p.UF_EMITENTE_NFE = integer("UF_EMITENTE_NFE");
    p.COD_MUNFG = integer("COD_MUNFG");
    p.AUTXML_CNPJCPF = text("AUTXML_CNPJCPF");

    p.COD_EMITENTE = integer("COD_EMITENTE");
    p.NOME_EMITENTE = text("NOME_EMITENTE");
    p.NOME_FANTASIA_EMITENTE = text("NOME_FANTASIA_EMITENTE");
    p.CNPJ_EMITENTE = text("CNPJ_EMITENTE");
    p.IE_EMITENTE = text("IE_EMITENTE");
    p.IM_EMITENTE = text("IM_EMITENTE");
    p.CNAE_EMITENTE = text("CNAE_EMITENTE");
    p.CRT_EMITENTE = integer("CRT_EMITENTE");
    p.FONE_EMITENTE = text("FONE_EMITENTE");
    p.EMAIL_EMITENTE = text("EMAIL_EMITENTE");
    p.ENDERECO_EMITENTE = text("ENDERECO_EMITENTE");
    p.NRO_EMITENTE = text("NRO_EMITENTE");
    p.COMPLEMENTO_EMITENTE = text("COMPLEMENTO_EMITENTE");
    p.BAIRRO_EMITENTE = text("BAIRRO_EMITENTE");
    p.CEP_EMITENTE = text("CEP_EMITENTE");
    p.CIDADE_EMITENTE = text("CIDADE_EMITENTE");
    p.COD_MUN_EMITENTE = integer("COD_MUN_EMITENTE");
    p.UF_EMITENTE = text("UF_EMITENTE");
    p.COD_UF_EMITENTE = integer("COD_UF_EMITENTE");
    p.PAIS_EMITENTE = text("PAIS_EMITENTE");
    p.COD_PAIS_EMITENTE = integer("COD_PAIS_EMITENTE");

    p.END_RETIRADA_DIF = integer("END_RETIRADA_DIF") == 1;
    p.CPFCNPJ_RETIRADA = text("CPFCNPJ_RETIRADA");
    DefinirRetirada(p, p.END_RETIRADA_DIF ? LugarGravado(r, QStringLiteral("RETIRADA")) : EnderecoEmitente(p));

    p.COD_CLI_DESTINATARIO = integer("COD_CLI_DESTINATARIO");
    p.NOME_DESTINATARIO = text("NOME_DESTINATARIO");
    p.CNPJ_DESTINATARIO = text("CNPJ_DESTINATARIO");
    p.IE_DESTINATARIO = text("IE_DESTINATARIO");
    p.INDIE_DESTINATARIO = ItemDeCodigo(integer("INDIE_DESTINATARIO"), 3);
    p.FONE_DESTINATARIO = text("FONE_DESTINATARIO");
    p.EMAIL_DESTINATARIO = text("EMAIL_DESTINATARIO");
    p.ENDERECO_DESTINATARIO = text("ENDERECO_DESTINATARIO");
    p.NRO_DESTINATARIO = text("NRO_DESTINATARIO");
    p.COMPLEMENTO_DESTINATARIO = text("COMPLEMENTO_DESTINATARIO");
    p.BAIRRO_DESTINATARIO = text("BAIRRO_DESTINATARIO");
    p.CEP_DESTINATARIO = text("CEP_DESTINATARIO");
    p.CIDADE_DESTINATARIO = text("CIDADE_DESTINATARIO");
    p.COD_MUN_DESTINATARIO = integer("COD_MUN_DESTINATARIO");
    p.UF_DESTINATARIO = text("UF_DESTINATARIO");
    p.COD_UF_DESTINATARIO = integer("COD_UF_DESTINATARIO");
    p.PAIS_DESTINATARIO = text("PAIS_DESTINATARIO");
    p.COD_PAIS_DESTINATARIO = integer("COD_PAIS_DESTINATARIO");

    p.END_ENTREGA_DIF = integer("END_ENTREGA_DIF") == 1;
    p.CPFCNPJ_ENTREGA = text("CPFCNPJ_ENTREGA");
    DefinirEntrega(p, p.END_ENTREGA_DIF ? LugarGravado(r, QStringLiteral("ENTREGA")) : EnderecoDestinatario(p));

    p.TRANSP_FRETE_CONTA = ItemDeCodigo(integer("TRANSP_FRETE_CONTA"), 3);
    p.TRANSP_NOME = text("TRANSP_NOME");
    p.TRANSP_CNPJ_CPF = text("TRANSP_CNPJ_CPF");
    p.TRANSP_IE = text("TRANSP_IE");
    p.TRANSP_ENDER = text("TRANSP_ENDER");
    p.TRANSP_MUNICIPIO = text("TRANSP_MUNICIPIO");
    p.TRANSP_UF = text("TRANSP_UF");
    p.TRANSP_PLACA_VEICULO = text("TRANSP_PLACA_VEICULO");
    p.TRANSP_UF_VEICULO = text("TRANSP_UF_VEICULO");
    p.TRANSP_REBOQUE_P1 = text("TRANSP_REBOQUE_P1");
    p.TRANSP_UF_P1 = text("TRANSP_UF_P1");
    p.TRANSP_REBOQUE_P2 = text("TRANSP_REBOQUE_P2");
    p.TRANSP_UF_P2 = text("TRANSP_UF_P2");
    p.TRANSP_QNT = text("TRANSP_QNT");
    p.TRANSP_ESPECIE = text("TRANSP_ESPECIE");
    p.TRANSP_MARCA = text("TRANSP_MARCA");
    p.TRANSP_NRO = integer("TRANSP_NRO");
    p.TRANSP_PESO_L = amount("TRANSP_PESO_L");
    p.TRANSP_PESO_B = amount("TRANSP_PESO_B");

    p.BASE_ICMS = amount("BASE_ICMS");
    p.VALOR_ICMS = amount("VALOR_ICMS");
    p.BASE_ICMS_SUBST = amount("BASE_ICMS_SUBST");
    p.VALOR_ICMS_SUBST = amount("VALOR_ICMS_SUBST");
    p.VALOR_ISENTO_ICMS = amount("VALOR_ISENTO_ICMS");
    p.VALOR_TOTALPRODUTO = amount("VALOR_TOTALPRODUTO");
    p.VALOR_FRETE = amount("VALOR_FRETE");
    p.DESCONTO = amount("DESCONTO");
    p.VALOR_TOTAL_II = amount("VALOR_TOTAL_II");
    p.BASE_IPI = amount("BASE_IPI");
    p.VALOR_IPI = amount("VALOR_IPI");
    p.VALOR_ISENTO_IPI = amount("VALOR_ISENTO_IPI");
    p.VALOR_PIS = amount("VALOR_PIS");
    p.VALOR_COFINS = amount("VALOR_COFINS");
    p.VALOR_TOTAL_OUTROS = amount("VALOR_TOTAL_OUTROS");
    p.VALOR_TOTALNF = amount("VALOR_TOTALNF");
    p.VTOTTRIB = amount("VTOTTRIB");

    p.NUMERO_FATURA = text("NUMERO_FATURA");
    p.VALOR_ORIGINAL_FATURA = amount("VALOR_ORIGINAL_FATURA");
    p.VALOR_DESCONTO_FATURA = amount("VALOR_DESCONTO_FATURA");
    p.VALOR_LIQUIDO_FATURA = amount("VALOR_LIQUIDO_FATURA");
    p.INFADFISCO = text("INFADFISCO");
    p.INFO_COMPLEMENTAR = text("INFO_COMPLEMENTAR");

    p.STATUS = integer("STATUS");
    p.SITNFE = integer("SITNFE");
    p.SITUACAO_NF = text("SITUACAO_NF");
    p.NSEQEVENTO = integer("NSEQEVENTO");
    p.TIPO_IMP_DANFE = integer("TIPO_IMP_DANFE");
    p.XML = text("XML");
    p.XML_ASSINATURA = text("XML_ASSINATURA");
    p.XML_TRANSMISSAO = text("XML_TRANSMISSAO");
    p.XML_RETORNO = text("XML_RETORNO");
    p.PATH = text("PATH");
    p.PDF_PATH = text("PDF_PATH");
    if (!r.Ok()) return Fail(error, r.Error());

    bool ok = true;
    const QString pasta = PastaDoEmitente(dm, p.CNPJ_EMITENTE, p.COD_EMITENTE, error, &ok);
    if (!ok) return false;
    pedido = p;
    pastaArquivos = pasta;
    return true;
}

bool InserirPedido(StatementHolder &qryPedidosIns, const Pedido &pedido, int ambieteDestino, QString *error) {
    qryPedidosIns.Close();
    QVariant volumes;
    if (!QuantidadeVolumes(pedido, volumes, error)) return false;
    records::ComposeInsert(qryPedidosIns, QStringLiteral("PEDIDOS"),
                           ColunasGravadas(pedido, true, ambieteDestino, volumes), QStringLiteral("COD_PEDIDOS"));
    return true;
}

bool AlterarPedido(TDM1 &dm, StatementHolder &qryPedidosIns, const Pedido &pedido, int ambieteDestino, QString *error) {
    qryPedidosIns.Close();
    if (pedido.COD_PEDIDOS <= 0) return Fail(error, QStringLiteral("Nenhuma nota carregada para alterar."));
    BufferedQuery estado;
    if (!estado.Open(dm,
                     QStringLiteral("select STATUS, SITNFE, SITUACAO_NF, NUM_LOTE_NFE, CSTAT from PEDIDOS "
                                    "where COD_PEDIDOS = :COD_PEDIDOS"),
                     {{QStringLiteral("COD_PEDIDOS"), pedido.COD_PEDIDOS}}, error)) {
        return false;
    }
    if (estado.IsEmpty()) return Fail(error, QStringLiteral("Pedido %1 não encontrado.").arg(pedido.COD_PEDIDOS));
    RowReader r = estado.Reader();
    const SituacaoSefazPedido situacao{r.Integer(QStringLiteral("STATUS")), r.Integer(QStringLiteral("SITNFE")),
                                       r.Text(QStringLiteral("NUM_LOTE_NFE")), r.Text(QStringLiteral("CSTAT"))};
    const QString motivo = MotivoBloqueio(situacao, r.Text(QStringLiteral("SITUACAO_NF")));
    if (!r.Ok()) return Fail(error, r.Error());
    if (!motivo.isEmpty()) return Fail(error, motivo);
    QVariant volumes;
    if (!QuantidadeVolumes(pedido, volumes, error)) return false;
    records::ComposeUpdate(qryPedidosIns, QStringLiteral("PEDIDOS"),
                           ColunasGravadas(pedido, false, ambieteDestino, volumes), QStringLiteral("COD_PEDIDOS"),
                           pedido.COD_PEDIDOS);
    return true;
}
