// Issuer, recipient, pickup and delivery places and the authorised reader, all from the order's own
// copies of the register data.
#include "engine/generation/generation_stages.h"
#include "engine/orders/partes_do_pedido.h"
#include "engine/text_helpers.h"

namespace {

const QString kNomeHomologacao = QStringLiteral("NF-E EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL");

QString Inscricao(const QString &texto) {
    QString inscricao = texto;
    LimparInscricao(inscricao);
    return inscricao;
}

QString Cep(const LinhaGeracao &linha, const char *coluna) {
    QString cep = linha.Texto(coluna);
    RemoverPontoHifen(cep);
    return LimparCampo(cep, u'N', 8);
}

void EscreverEmitente(IXMLEmit &emitente, const LinhaGeracao &p, bool homologacao) {
    const QString documento = SemPontuacao(p.Texto("CNPJ_EMITENTE"));
    if (documento.size() == 14) {
        emitente.Set_CNPJ(LimparCampo(documento, u'N', 14));
    } else if (!documento.isEmpty()) {
        emitente.Set_CPF(LimparCampo(documento, u'N', 11));
    }
    emitente.Set_xNome(homologacao ? kNomeHomologacao : p.Limpo("NOME_EMITENTE", u'C', 60));
    if (!p.Texto("NOME_FANTASIA_EMITENTE").isEmpty()) emitente.Set_xFant(p.Limpo("NOME_FANTASIA_EMITENTE", u'C', 60));

    IXMLTEnderEmi &ender = *emitente.Get_enderEmit();
    ender.Set_xLgr(p.Limpo("ENDERECO_EMITENTE", u'C', 60));
    ender.Set_nro(p.Limpo("NRO_EMITENTE", u'C', 60));
    if (!p.Texto("COMPLEMENTO_EMITENTE").isEmpty()) ender.Set_xCpl(p.Limpo("COMPLEMENTO_EMITENTE", u'C', 60));
    ender.Set_xBairro(p.Limpo("BAIRRO_EMITENTE", u'C', 60));
    ender.Set_cMun(p.Limpo("COD_MUN_EMITENTE", u'N', 7));
    ender.Set_xMun(p.Limpo("CIDADE_EMITENTE", u'C', 60));
    ender.Set_UF(p.Limpo("UF_EMITENTE", u'C', 2));
    const QString cep = Cep(p, "CEP_EMITENTE");
    if (!cep.isEmpty()) ender.Set_CEP(cep);
    ender.Set_cPais(p.Limpo("COD_PAIS_EMITENTE", u'N', 4));
    ender.Set_xPais(p.Limpo("PAIS_EMITENTE", u'C', 60));
    if (!p.Texto("FONE_EMITENTE").isEmpty()) ender.Set_fone(p.Limpo("FONE_EMITENTE", u'N', 14));

    emitente.Set_IE(LimparCampo(Inscricao(p.Texto("IE_EMITENTE")), u'C', 14));
    // The layout takes the CNAE only after a municipal registration: the two go together or not at all.
    const QString inscricaoMunicipal = p.Limpo("IM_EMITENTE", u'N', 14);
    if (!inscricaoMunicipal.isEmpty()) {
        emitente.Set_IM(inscricaoMunicipal);
        if (!p.Texto("CNAE_EMITENTE").isEmpty()) emitente.Set_CNAE(p.Limpo("CNAE_EMITENTE", u'C', 7));
    }
    emitente.Set_CRT(p.Limpo("CRT_EMITENTE", u'N', 1));
}

// The recipient's IE indicator: 1 contributor, 2 exempt, 9 not a contributor. A foreign buyer, for
// whom the register does not ask it, is not a contributor; anyone else must have it chosen.
QString IndicadorIE(const LinhaGeracao &p, bool estrangeiro) {
    const QString indicador = p.Limpo("IndIE_Destinatario", u'N', 1);
    if (indicador == QLatin1String("1") || indicador == QLatin1String("2") || indicador == QLatin1String("9")) {
        return indicador;
    }
    if (estrangeiro) return QStringLiteral("9");
    p.Falhar(QStringLiteral("o indicador da inscrição estadual do destinatário %1 (IndIE_Destinatario, indIEDest) "
                            "\"%2\" não pode ser escrito na NF-e; escolha 1 (contribuinte), 2 (isento) ou "
                            "9 (não contribuinte) no cadastro do cliente.")
                 .arg(p.Texto("NOME_DESTINATARIO").trimmed(), p.Texto("IndIE_Destinatario").trimmed()));
}

void EscreverDestinatario(IXMLDest &dest, const LinhaGeracao &p, bool homologacao) {
    const bool estrangeiro = p.Texto("UF_DESTINATARIO") == QLatin1String("EX");
    const QString documento = SemPontuacao(p.Texto("CNPJ_DESTINATARIO"));
    if (estrangeiro) {
        // A foreign buyer is named by the empty idEstrangeiro; reading it creates it.
        dest.Get_idEstrangeiro();
    } else if (documento.size() == 14) {
        dest.Set_CNPJ(LimparCampo(documento, u'C', 14));
    } else if (!documento.isEmpty()) {
        dest.Set_CPF(LimparCampo(documento, u'C', 11));
    }
    dest.Set_xNome(homologacao ? kNomeHomologacao : p.Limpo("NOME_DESTINATARIO", u'C', 60));

    IXMLTEndereco &ender = *dest.Get_enderDest();
    ender.Set_xLgr(p.Limpo("ENDERECO_DESTINATARIO", u'C', 60));
    ender.Set_nro(p.Limpo("NRO_DESTINATARIO", u'C', 60));
    if (!p.Texto("COMPLEMENTO_DESTINATARIO").isEmpty()) {
        ender.Set_xCpl(p.Limpo("COMPLEMENTO_DESTINATARIO", u'C', 60));
    }
    ender.Set_xBairro(p.Limpo("BAIRRO_DESTINATARIO", u'C', 60));
    ender.Set_cMun(p.Texto("COD_MUN_DESTINATARIO") == QLatin1String("0") ? QStringLiteral("9999999")
                                                                         : p.Limpo("COD_MUN_DESTINATARIO", u'N', 7));
    ender.Set_xMun(p.Texto("CIDADE_DESTINATARIO").isEmpty() ? QStringLiteral("Exterior")
                                                            : p.Limpo("CIDADE_DESTINATARIO", u'C', 60));
    ender.Set_UF(p.Limpo("UF_DESTINATARIO", u'C', 2));
    const QString cep = Cep(p, "CEP_DESTINATARIO");
    if (!cep.isEmpty()) ender.Set_CEP(cep);
    ender.Set_cPais(p.Limpo("COD_PAIS_DESTINATARIO", u'N', 4));
    ender.Set_xPais(p.Limpo("PAIS_DESTINATARIO", u'C', 60));
    if (!p.Texto("FONE_DESTINATARIO").isEmpty()) ender.Set_fone(p.Limpo("FONE_DESTINATARIO", u'N', 14));

    dest.Set_indIEDest(IndicadorIE(p, estrangeiro));
    if (p.Limpo("IndIE_Destinatario", u'C', 60) == QLatin1String("1") && !estrangeiro) {
        dest.Set_IE(LimparCampo(Inscricao(p.Texto("IE_DESTINATARIO")), u'N', 14));
    }
    if (!p.Texto("EMAIL_DESTINATARIO").isEmpty()) dest.Set_email(p.Limpo("EMAIL_DESTINATARIO", u'C', 60));
}

// A pickup or delivery place from the columns that end with `sufixo`.
void EscreverLocal(IXMLTLocal &local, const LinhaGeracao &p, const QString &sufixo) {
    const auto coluna = [&sufixo](const char *prefixo) { return (QLatin1String(prefixo) + sufixo).toLatin1(); };
    const QString documento = SemPontuacao(p.Texto(coluna("CPFCNPJ_").constData()).trimmed());
    if (documento.size() == 14) local.Set_CNPJ(LimparCampo(documento, u'C', 14));
    if (documento.size() == 11) local.Set_CPF(LimparCampo(documento, u'C', 11));
    local.Set_xLgr(p.Limpo(coluna("LOGRADOURO_").constData(), u'C', 60));
    local.Set_nro(p.Limpo(coluna("NUMERO_").constData(), u'C', 60));
    if (!p.Texto(coluna("COMPLEMENTO_").constData()).isEmpty())
        local.Set_xCpl(p.Limpo(coluna("COMPLEMENTO_").constData(), u'C', 60));
    local.Set_xBairro(p.Limpo(coluna("BAIRRO_").constData(), u'C', 60));
    local.Set_cMun(p.Limpo(coluna("COD_MUN_").constData(), u'N', 7));
    local.Set_xMun(p.Limpo(coluna("MUN_").constData(), u'C', 60));
    local.Set_UF(p.Limpo(coluna("UF_").constData(), u'C', 2));
}

bool Diferente(const LinhaGeracao &p, const char *coluna) { return p.Texto(coluna).trimmed() == QLatin1String("1"); }

}  // namespace

void EscreverPartes(IXMLInfNFe &inf, const LinhaGeracao &pedido, int tpAmb) {
    const bool homologacao = tpAmb == 2;
    EscreverEmitente(*inf.Get_emit(), pedido, homologacao);
    EscreverDestinatario(*inf.Get_dest(), pedido, homologacao);
    if (Diferente(pedido, "END_RETIRADA_DIF")) EscreverLocal(*inf.Get_retirada(), pedido, QStringLiteral("RETIRADA"));
    if (Diferente(pedido, "END_ENTREGA_DIF")) EscreverLocal(*inf.Get_entrega(), pedido, QStringLiteral("ENTREGA"));

    // Only a reader whose CPF or CNPJ has right check digits is authorised: a wrong one (such as the
    // placeholder 99.999.999/0001-99 of older configurations) would authorise nobody, or a stranger.
    const QString leitor = SomenteDigitos(pedido.Texto("autxml_cnpjcpf"));
    if (DocumentoValido(leitor, DocumentoAceito::CpfOuCnpj)) {
        IXMLAutXML &autXML = *inf.Get_autXML();
        if (leitor.size() == 14) {
            autXML.Set_CNPJ(leitor);
        } else {
            autXML.Set_CPF(leitor);
        }
    }
}
