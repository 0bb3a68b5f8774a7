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

QString Cep(const QString &texto) {
    QString cep = texto;
    RemoverPontoHifen(cep);
    return LimparCampo(cep, u'N', 8);
}

void EscreverEmitente(IXMLEmit &emitente, const LinhaPedido &p) {
    const QString documento = DocumentoLimpo(p.Texto(&Pedido::CNPJ_EMITENTE));
    if (documento.size() == 14) {
        emitente.Set_CNPJ(documento);
    } else if (!documento.isEmpty()) {
        emitente.Set_CPF(LimparCampo(documento, u'N', 11));
    }
    // The authority puts its placeholder in the recipient's name alone; the issuer keeps its own.
    emitente.Set_xNome(p.Limpo(&Pedido::NOME_EMITENTE, u'C', 60));
    if (!p.Texto(&Pedido::NOME_FANTASIA_EMITENTE).isEmpty())
        emitente.Set_xFant(p.Limpo(&Pedido::NOME_FANTASIA_EMITENTE, u'C', 60));

    IXMLTEnderEmi &ender = *emitente.Get_enderEmit();
    ender.Set_xLgr(p.Limpo(&Pedido::ENDERECO_EMITENTE, u'C', 60));
    ender.Set_nro(p.Limpo(&Pedido::NRO_EMITENTE, u'C', 60));
    if (!p.Texto(&Pedido::COMPLEMENTO_EMITENTE).isEmpty())
        ender.Set_xCpl(p.Limpo(&Pedido::COMPLEMENTO_EMITENTE, u'C', 60));
    ender.Set_xBairro(p.Limpo(&Pedido::BAIRRO_EMITENTE, u'C', 60));
    ender.Set_cMun(p.Limpo(&Pedido::COD_MUN_EMITENTE, u'N', 7));
    ender.Set_xMun(p.Limpo(&Pedido::CIDADE_EMITENTE, u'C', 60));
    ender.Set_UF(p.Limpo(&Pedido::UF_EMITENTE, u'C', 2));
    const QString cep = Cep(p.Texto(&Pedido::CEP_EMITENTE));
    if (!cep.isEmpty()) ender.Set_CEP(cep);
    ender.Set_cPais(p.Limpo(&Pedido::COD_PAIS_EMITENTE, u'N', 4));
    ender.Set_xPais(p.Limpo(&Pedido::PAIS_EMITENTE, u'C', 60));
    if (!p.Texto(&Pedido::FONE_EMITENTE).isEmpty()) ender.Set_fone(p.Limpo(&Pedido::FONE_EMITENTE, u'N', 14));

    emitente.Set_IE(LimparCampo(Inscricao(p.Texto(&Pedido::IE_EMITENTE)), u'C', 14));
    // The layout takes the CNAE only after a municipal registration: the two go together or not at all.
    const QString inscricaoMunicipal = p.Limpo(&Pedido::IM_EMITENTE, u'N', 14);
    if (!inscricaoMunicipal.isEmpty()) {
        emitente.Set_IM(inscricaoMunicipal);
        if (!p.Texto(&Pedido::CNAE_EMITENTE).isEmpty()) emitente.Set_CNAE(p.Limpo(&Pedido::CNAE_EMITENTE, u'C', 7));
    }
    emitente.Set_CRT(p.Limpo(&Pedido::CRT_EMITENTE, u'N', 1));
}

// The recipient's IE indicator: 1 contributor, 2 exempt, 9 not a contributor. A foreign buyer, for
// whom the register does not ask it, is not a contributor; anyone else must have it chosen.
QString IndicadorIE(const LinhaPedido &p, bool estrangeiro) {
    const QString indicador = p.Limpo(&Pedido::INDIE_DESTINATARIO, u'N', 1);
    if (indicador == QLatin1String("1") || indicador == QLatin1String("2") || indicador == QLatin1String("9")) {
        return indicador;
    }
    if (estrangeiro) return QStringLiteral("9");
    p.Falhar(QStringLiteral("o indicador da inscrição estadual do destinatário %1 (IndIE_Destinatario, indIEDest) "
                            "\"%2\" não pode ser escrito na NF-e; escolha 1 (contribuinte), 2 (isento) ou "
                            "9 (não contribuinte) no cadastro do cliente.")
                 .arg(p.Texto(&Pedido::NOME_DESTINATARIO).trimmed(), p.Texto(&Pedido::INDIE_DESTINATARIO).trimmed()));
}

void EscreverDestinatario(IXMLDest &dest, const LinhaPedido &p, bool homologacao) {
    const bool estrangeiro = p.Texto(&Pedido::UF_DESTINATARIO) == QLatin1String("EX");
    const QString documento = DocumentoLimpo(p.Texto(&Pedido::CNPJ_DESTINATARIO));
    if (estrangeiro) {
        // A foreign buyer is named by the empty idEstrangeiro; reading it creates it.
        dest.Get_idEstrangeiro();
    } else if (documento.size() == 14) {
        dest.Set_CNPJ(documento);
    } else if (!documento.isEmpty()) {
        dest.Set_CPF(LimparCampo(documento, u'C', 11));
    }
    dest.Set_xNome(homologacao ? kNomeHomologacao : p.Limpo(&Pedido::NOME_DESTINATARIO, u'C', 60));

    IXMLTEndereco &ender = *dest.Get_enderDest();
    ender.Set_xLgr(p.Limpo(&Pedido::ENDERECO_DESTINATARIO, u'C', 60));
    ender.Set_nro(p.Limpo(&Pedido::NRO_DESTINATARIO, u'C', 60));
    if (!p.Texto(&Pedido::COMPLEMENTO_DESTINATARIO).isEmpty()) {
        ender.Set_xCpl(p.Limpo(&Pedido::COMPLEMENTO_DESTINATARIO, u'C', 60));
    }
    ender.Set_xBairro(p.Limpo(&Pedido::BAIRRO_DESTINATARIO, u'C', 60));
    ender.Set_cMun(p.Texto(&Pedido::COD_MUN_DESTINATARIO) == QLatin1String("0")
                       ? QStringLiteral("9999999")
                       : p.Limpo(&Pedido::COD_MUN_DESTINATARIO, u'N', 7));
    ender.Set_xMun(p.Texto(&Pedido::CIDADE_DESTINATARIO).isEmpty() ? QStringLiteral("Exterior")
                                                                   : p.Limpo(&Pedido::CIDADE_DESTINATARIO, u'C', 60));
    ender.Set_UF(p.Limpo(&Pedido::UF_DESTINATARIO, u'C', 2));
    const QString cep = Cep(p.Texto(&Pedido::CEP_DESTINATARIO));
    if (!cep.isEmpty()) ender.Set_CEP(cep);
    ender.Set_cPais(p.Limpo(&Pedido::COD_PAIS_DESTINATARIO, u'N', 4));
    ender.Set_xPais(p.Limpo(&Pedido::PAIS_DESTINATARIO, u'C', 60));
    if (!p.Texto(&Pedido::FONE_DESTINATARIO).isEmpty()) ender.Set_fone(p.Limpo(&Pedido::FONE_DESTINATARIO, u'N', 14));

    dest.Set_indIEDest(IndicadorIE(p, estrangeiro));
    if (p.Limpo(&Pedido::INDIE_DESTINATARIO, u'C', 60) == QLatin1String("1") && !estrangeiro) {
        dest.Set_IE(LimparCampo(Inscricao(p.Texto(&Pedido::IE_DESTINATARIO)), u'N', 14));
    }
    if (!p.Texto(&Pedido::EMAIL_DESTINATARIO).isEmpty()) dest.Set_email(p.Limpo(&Pedido::EMAIL_DESTINATARIO, u'C', 60));
}

// The columns of a pickup or delivery place.
struct ColunasLocal {
    bool Pedido::*diferente;
    QString Pedido::*cpfCnpj;
    QString Pedido::*logradouro;
    QString Pedido::*numero;
    QString Pedido::*complemento;
    QString Pedido::*bairro;
    std::optional<int> Pedido::*codMunicipio;
    QString Pedido::*municipio;
    QString Pedido::*uf;
};
const ColunasLocal kRetirada{&Pedido::END_RETIRADA_DIF, &Pedido::CPFCNPJ_RETIRADA,     &Pedido::LOGRADOURO_RETIRADA,
                             &Pedido::NUMERO_RETIRADA,  &Pedido::COMPLEMENTO_RETIRADA, &Pedido::BAIRRO_RETIRADA,
                             &Pedido::COD_MUN_RETIRADA, &Pedido::MUN_RETIRADA,         &Pedido::UF_RETIRADA};
const ColunasLocal kEntrega{&Pedido::END_ENTREGA_DIF, &Pedido::CPFCNPJ_ENTREGA,     &Pedido::LOGRADOURO_ENTREGA,
                            &Pedido::NUMERO_ENTREGA,  &Pedido::COMPLEMENTO_ENTREGA, &Pedido::BAIRRO_ENTREGA,
                            &Pedido::COD_MUN_ENTREGA, &Pedido::MUN_ENTREGA,         &Pedido::UF_ENTREGA};

void EscreverLocal(IXMLTLocal &local, const LinhaPedido &p, const ColunasLocal &c) {
    const QString documento = DocumentoLimpo(p.Texto(c.cpfCnpj));
    if (documento.size() == 14) local.Set_CNPJ(documento);
    if (documento.size() == 11) local.Set_CPF(LimparCampo(documento, u'C', 11));
    local.Set_xLgr(p.Limpo(c.logradouro, u'C', 60));
    local.Set_nro(p.Limpo(c.numero, u'C', 60));
    if (!p.Texto(c.complemento).isEmpty()) local.Set_xCpl(p.Limpo(c.complemento, u'C', 60));
    local.Set_xBairro(p.Limpo(c.bairro, u'C', 60));
    local.Set_cMun(p.Limpo(c.codMunicipio, u'N', 7));
    local.Set_xMun(p.Limpo(c.municipio, u'C', 60));
    local.Set_UF(p.Limpo(c.uf, u'C', 2));
}

}  // namespace

void EscreverPartes(IXMLInfNFe &inf, const LinhaPedido &pedido, int tpAmb) {
    const bool homologacao = tpAmb == 2;
    EscreverEmitente(*inf.Get_emit(), pedido);
    EscreverDestinatario(*inf.Get_dest(), pedido, homologacao);
    if (pedido.Registro().*kRetirada.diferente) EscreverLocal(*inf.Get_retirada(), pedido, kRetirada);
    if (pedido.Registro().*kEntrega.diferente) EscreverLocal(*inf.Get_entrega(), pedido, kEntrega);

    // Only a reader whose CPF or CNPJ has right check digits is authorised: a wrong one (such as the
    // placeholder 99.999.999/0001-99 of older configurations) would authorise nobody, or a stranger.
    const QString leitor = DocumentoLimpo(pedido.Texto(&Pedido::AUTXML_CNPJCPF));
    if (DocumentoValido(leitor, DocumentoAceito::CpfOuCnpj)) {
        IXMLAutXML &autXML = *inf.Get_autXML();
        if (leitor.size() == 14) {
            autXML.Set_CNPJ(leitor);
        } else {
            autXML.Set_CPF(leitor);
        }
    }
}
