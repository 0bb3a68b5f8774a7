// The import inverts the generation: a document the program wrote, imported and saved, generates
// the same items. Each ICMS group goes to the columns the generation writes it from.
#include "engine/importing/ler_documento_importacao.h"

#include "engine/importing/erro_importacao.h"
#include "engine/invoice/tax_groups.h"
#include "engine/invoice/tax_situations.h"
#include "engine/orders/meio_pagamento.h"
#include "engine/text_helpers.h"
#include "nfe_model/layout_check.h"
#include "nfe_model/layout_types.h"
#include "nfe_model/nfe_v310.h"
#include "nfe_model/xml_node.h"

#include <QDateTime>
#include <QMap>

#include <algorithm>
#include <exception>
#include <type_traits>
#include <variant>

#include <libxml/tree.h>

namespace {

// A group is in the document when its element has children (reading an absent one makes it empty).
template <class G>
bool Presente(const std::shared_ptr<G> &grupo) {
    return grupo && grupo->HasChildNodes();
}

// A value of the document as a message quotes it: on one line, and not too long to read.
QString Citado(const QString &valor) {
    const QString visivel = escapeControlCharacters(valor);
    return visivel.size() > 80 ? visivel.left(77) + QStringLiteral("...") : visivel;
}

// Reads the values of one group of the document (`caminho`, its path in the layout), naming the
// place (`onde`) and the field in what it refuses. Every value is first checked against its
// element's type in the document's own layout; an empty one is an absent element.
class Leitor {
public:
    Leitor(QString onde, QString caminho, Leiaute leiaute)
        : onde_(std::move(onde)), caminho_(std::move(caminho)), tipos_(&LayoutTypes::nfe(leiaute)) {}

    // The reader of a group inside this one ("prod", "imposto/ICMS/ICMS00").
    Leitor Grupo(const QString &grupo) const {
        Leitor dentro = *this;
        dentro.caminho_ += QLatin1Char('/') + grupo;
        return dentro;
    }

    QString Texto(const QString &texto, const char *campo) const {
        const QString caminho = caminho_ + QLatin1Char('/') + QLatin1String(campo);
        // A field the layout does not declare is the reader's own mistake, whatever the document holds.
        if (!tipos_->element(caminho)) FalharImportacao(QStringLiteral("O leiaute não declara ") + caminho);
        if (texto.isEmpty()) return texto;
        const QString motivo = tipos_->refusal(caminho, texto);
        if (!motivo.isEmpty())
            FalharImportacao(Onde(campo) + QStringLiteral(" não aceita \"%1\" (%2).").arg(Citado(texto), motivo));
        return texto;
    }
    // A whole number the layout requires.
    int Inteiro(const QString &texto, const char *campo) const {
        if (texto.isEmpty()) FalharImportacao(Onde(campo) + QStringLiteral(" não foi informado."));
        return *InteiroOpcional(texto, campo);
    }
    // An optional whole number: nothing when absent.
    std::optional<int> InteiroOpcional(const QString &texto, const char *campo) const {
        if (Texto(texto, campo).isEmpty()) return std::nullopt;
        const auto numero = NumeroInteiro(texto);
        if (!numero)
            FalharImportacao(Onde(campo) + QStringLiteral(" não é um número inteiro: \"%1\".").arg(Citado(texto)));
        return numero;
    }
    // A decimal of the layout; absent gives `vazio`.
    std::optional<Decimal> Valor(const QString &texto, const char *campo,
                                 std::optional<Decimal> vazio = Decimal()) const {
        if (Texto(texto, campo).isEmpty()) return vazio;
        const auto valor = Decimal::parse(texto);
        if (!valor) FalharImportacao(Onde(campo) + QStringLiteral(" não é um número: \"%1\".").arg(Citado(texto)));
        return valor;
    }
    // A unit price with its decimals (up to ten), which the layout requires; one beyond what the
    // program keeps (900 million) is refused naming the field.
    PrecoUnitario Preco(const QString &texto, const char *campo) const {
        if (Texto(texto, campo).isEmpty()) FalharImportacao(Onde(campo) + QStringLiteral(" não foi informado."));
        const auto preco = PrecoUnitario::parse(texto);
        if (!preco)
            FalharImportacao(Onde(campo) + QStringLiteral(" traz \"%1\", que o sistema não guarda como preço "
                                                          "unitário (até 900 milhões, com até 10 decimais).")
                                               .arg(Citado(texto)));
        return *preco;
    }
    // A code inside a group that is present: absent gives "0".
    QString Codigo(const QString &texto, const char *campo) const {
        const QString t = Texto(texto, campo);
        return t.isEmpty() ? QStringLiteral("0") : t;
    }
    // A code of a group that is present, as a whole number: absent gives 0.
    int CodigoInteiro(const QString &texto, const char *campo) const {
        return InteiroOpcional(texto, campo).value_or(0);
    }
    QDateTime DataHora(const QString &texto, const char *campo, bool obrigatoria) const {
        if (Texto(texto, campo).isEmpty()) {
            if (obrigatoria) FalharImportacao(Onde(campo) + QStringLiteral(" não foi informado."));
            return {};
        }
        // The wall-clock date and time as written; the offset is the issuer's zone.
        const QDateTime momento = QDateTime::fromString(texto.left(19), Qt::ISODate);
        if (!momento.isValid())
            FalharImportacao(Onde(campo) + QStringLiteral(" não é uma data e hora: \"%1\".").arg(Citado(texto)));
        return momento;
    }
    // An optional date of the layout (AAAA-MM-DD): invalid when absent.
    QDate Data(const QString &texto, const char *campo) const {
        if (Texto(texto, campo).isEmpty()) return {};
        const QDate data = QDate::fromString(texto, Qt::ISODate);
        if (!data.isValid())
            FalharImportacao(Onde(campo) + QStringLiteral(" não é uma data: \"%1\".").arg(Citado(texto)));
        return data;
    }
    // How many `campo` elements the document has, when the layout allows that many.
    int Quantos(int quantidade, const char *campo) const {
        const int maximo = tipos_->maxOccurs(caminho_ + QLatin1Char('/') + QLatin1String(campo));
        if (maximo >= 0 && quantidade > maximo)
            FalharImportacao(onde_ + QStringLiteral(": a nota tem %1 elementos %2; o leiaute aceita no máximo %3.")
                                         .arg(quantidade)
                                         .arg(QLatin1String(campo))
                                         .arg(maximo));
        return quantidade;
    }
    // A decimal member that not every layout has (the FCP of 4.00): absent, or undeclared in the
    // document's layout, gives nothing.
    std::optional<Decimal> Opcional(const QString &texto, const char *campo) const {
        if (!Declara(campo)) return std::nullopt;
        return Valor(texto, campo, std::nullopt);
    }
    [[noreturn]] void Recusar(const QString &motivo) const { FalharImportacao(onde_ + QStringLiteral(": ") + motivo); }
    // Whether the document's layout has `campo` in this group (3.10 has fields 4.00 dropped).
    bool Declara(const char *campo) const {
        return tipos_->element(caminho_ + QLatin1Char('/') + QLatin1String(campo)) != nullptr;
    }
    QString Onde(const char *campo) const {
        return onde_ + QStringLiteral(": o campo ") + caminho_.section(QLatin1Char('/'), -1) + QLatin1Char('/') +
               QLatin1String(campo);
    }

private:
    QString onde_;
    QString caminho_;
    const LayoutTypes *tipos_;
};

// The position of the emission type in the window's list ("", Normal, FS-IA, EPEC, FS-DA, SVC-AN,
// SVC-RS), as the order stores it; the layout codes them 1, 2, 4, 5, 6 and 7.
int ItemDaFormaDeEmissao(int codigo, const Leitor &ide) {
    static const QMap<int, int> itens = {{1, 1}, {2, 2}, {4, 3}, {5, 4}, {6, 5}, {7, 6}};
    if (!itens.contains(codigo)) {
        ide.Recusar(QStringLiteral("a forma de emissão (tpEmis) %1 não é aceita pelo sistema.").arg(codigo));
    }
    return itens.value(codigo);
}

// A payment's means (tPag) of the program's table: a code it does not know would be stored and
// sent as it came.
QString MeioDaTabela(const Leitor &grupo, const QString &tPag) {
    const QString codigo = grupo.Texto(tPag, "tPag");
    if (!codigo.isEmpty() && !MeioPagamentoDoCodigo(codigo)) {
        FalharImportacao(grupo.Onde("tPag") +
                         QStringLiteral(" traz o meio de pagamento \"%1\", que não está na tabela de meios de pagamento "
                                        "do sistema.")
                             .arg(Citado(codigo)));
    }
    return codigo;
}

// The documents the invoice refers to (NFref), as the page of references keeps them: an NF-e or a
// CT-e by its access key, a paper invoice by its issuer, month and number. A rural producer's
// invoice or a fiscal coupon has no place there, and is refused naming it.
void LerReferencias(IXMLIde &ide, NFeImportada &nota, const Leitor &identificacao) {
    const auto refs = ide.Get_NFref();
    const int quantas = identificacao.Quantos(refs->Count(), "NFref");
    const Leitor grupo = identificacao.Grupo(QStringLiteral("NFref"));
    for (int r = 0; r < quantas; ++r) {
        IXMLNFref &ref = *refs->Get_Item(r);
        NotaReferenciada n;
        n.COD_UF = 0;
        const QString chaveNFe = grupo.Texto(ref.Get_refNFe(), "refNFe");
        const QString chaveCTe = grupo.Texto(ref.Get_refCTe(), "refCTe");
        if (!chaveNFe.isEmpty() || !chaveCTe.isEmpty()) {
            n.TIPO_DOC = chaveNFe.isEmpty() ? 1 : 0;
            n.CHAVE_ACESSO = chaveNFe.isEmpty() ? chaveCTe : chaveNFe;
        } else if (const auto nf = ref.Get_refNF(); Presente(nf)) {
            const Leitor l = grupo.Grupo(QStringLiteral("refNF"));
            n.TIPO_DOC = 2;
            n.COD_UF = l.Inteiro(nf->Get_cUF(), "cUF");
            // The page keeps the month first ("mmaa"); the document writes the year first.
            const QString anoMes = l.Texto(nf->Get_AAMM(), "AAMM");
            n.ANO_MES = anoMes.mid(2, 2) + anoMes.left(2);
            n.CNPJ = l.Texto(nf->Get_CNPJ(), "CNPJ");
            n.MODELO_DOC = l.Texto(nf->Get_mod(), "mod");
            n.SERIE = l.Texto(nf->Get_serie(), "serie");
            n.NUM_NF = l.Texto(nf->Get_nNF(), "nNF");
        } else {
            const bool produtor = Presente(ref.Get_refNFP());
            identificacao.Recusar(QStringLiteral("o documento referenciado %1 (NFref/%2) é %3, que o sistema não aceita "
                                                 "como referência.")
                                      .arg(r + 1)
                                      .arg(produtor ? QStringLiteral("refNFP") : QStringLiteral("refECF"),
                                           produtor ? QStringLiteral("uma nota de produtor rural")
                                                    : QStringLiteral("um cupom fiscal")));
        }
        nota.referenciadas.append(n);
    }
}

// The freight's modality (transp/modFrete) as the window's list has it: 0, 1, 2 and 9; nothing
// when the document has no transp.
std::optional<int> ModalidadeDoFrete(const Leitor &transporte, const QString &modFrete) {
    const std::optional<int> codigo = transporte.InteiroOpcional(modFrete, "modFrete");
    if (codigo && *codigo != 0 && *codigo != 1 && *codigo != 2 && *codigo != 9) {
        transporte.Recusar(QStringLiteral("a modalidade do frete (transp/modFrete) %1 não é aceita pelo sistema "
                                          "(aceitas: 0, 1, 2 e 9).")
                               .arg(*codigo));
    }
    return codigo;
}

// The payment's means of the document: the first means of its pag (4.00: pag/detPag, with the
// payment's form, indPag, that 3.10 keeps in ide). The description is kept for "99 - Outros" alone.
void LerPagamento(IXMLInfNFe &inf, Pedido &p, Leiaute leiaute, const Leitor &infNFe) {
    const auto pags = inf.Get_pag();
    if (pags->Count() == 0) return;
    IXMLPag &pag = *pags->Get_Item(0);
    const Leitor grupo = infNFe.Grupo(QStringLiteral("pag"));
    if (!RegistroDoLeiaute(leiaute).detPag) {
        p.MEIO_PAGAMENTO = MeioDaTabela(grupo, pag.Get_tPag());
        return;
    }
    const auto meios = pag.Get_detPag();
    if (meios->Count() == 0) return;
    IXMLDetPag &meio = *meios->Get_Item(0);
    const Leitor detPag = grupo.Grupo(QStringLiteral("detPag"));
    // The generation leaves indPag out for "2 - Outros", which is what a means without one reads back
    // as (a return's "90", most often): the window requires a form of payment.
    p.FORMA_PGT = detPag.InteiroOpcional(meio.Get_indPag(), "indPag").value_or(2);
    p.MEIO_PAGAMENTO = MeioDaTabela(detPag, meio.Get_tPag());
    const QString descricao = detPag.Texto(meio.Get_xPag(), "xPag");
    if (DescricaoMeioPagamentoExigida(p.MEIO_PAGAMENTO)) p.DESCRICAO_MEIO_PAGAMENTO = descricao;
}

// The number of an instalment as the order keeps it: the generation of layout 3.10 writes the
// order's number followed by "/" and the instalment's place, which is taken off again.
QString NumeroDaDuplicata(const QString &nDup, int posicao, Leiaute leiaute) {
    const QString lugar = QLatin1Char('/') + QString::number(posicao);
    if (RegistroDoLeiaute(leiaute).digitosNDup == 0 && nDup.size() > lugar.size() && nDup.endsWith(lugar))
        return nDup.chopped(lugar.size());
    return nDup;
}

// The bill (cobr/fat) into the order's bill columns and the instalments (cobr/dup) into its
// duplicatas, in document order.
void LerCobranca(IXMLInfNFe &inf, NFeImportada &nota, Leiaute leiaute, const Leitor &infNFe) {
    IXMLCobr &cobr = *inf.Get_cobr();
    const Leitor grupo = infNFe.Grupo(QStringLiteral("cobr"));
    IXMLFat &fat = *cobr.Get_fat();
    const Leitor fatura = grupo.Grupo(QStringLiteral("fat"));
    Pedido &p = nota.cabecalho;
    p.NUMERO_FATURA = fatura.Texto(fat.Get_nFat(), "nFat");
    p.VALOR_ORIGINAL_FATURA = fatura.Valor(fat.Get_vOrig(), "vOrig", std::nullopt);
    p.VALOR_DESCONTO_FATURA = fatura.Valor(fat.Get_vDesc(), "vDesc", std::nullopt);
    p.VALOR_LIQUIDO_FATURA = fatura.Valor(fat.Get_vLiq(), "vLiq", std::nullopt);
    const auto dups = cobr.Get_dup();
    const int quantas = grupo.Quantos(dups->Count(), "dup");
    const Leitor instalment = grupo.Grupo(QStringLiteral("dup"));
    for (int i = 0; i < quantas; ++i) {
        IXMLDup &dup = *dups->Get_Item(i);
        Duplicata d;
        d.NUM_DUPLICATA = NumeroDaDuplicata(instalment.Texto(dup.Get_nDup(), "nDup"), i + 1, leiaute);
        d.DATA_VENC = instalment.Data(dup.Get_dVenc(), "dVenc");
        d.VALOR = instalment.Valor(dup.Get_vDup(), "vDup", std::nullopt);
        nota.duplicatas.append(d);
    }
}

void LerCabecalho(IXMLInfNFe &inf, NFeImportada &nota, Leiaute leiaute) {
    const Leitor infNFe(QStringLiteral("Nota"), QStringLiteral("NFe/infNFe"), leiaute);
    Pedido &p = nota.cabecalho;
    IXMLInfAdic &adic = *inf.Get_infAdic();
    const Leitor infAdic = infNFe.Grupo(QStringLiteral("infAdic"));
    p.INFADFISCO = infAdic.Texto(adic.Get_infAdFisco(), "infAdFisco");
    p.INFO_COMPLEMENTAR = infAdic.Texto(adic.Get_infCpl(), "infCpl");

    IXMLIde &ide = *inf.Get_ide();
    const Leitor identificacao = infNFe.Grupo(QStringLiteral("ide"));
    const int uf = identificacao.Inteiro(ide.Get_cUF(), "cUF");
    p.UF_EMITENTE_NFE = uf;
    p.COD_UF_EMITENTE = uf;
    p.NATUREZA_OP = identificacao.Texto(ide.Get_natOp(), "natOp");
    if (RegistroDoLeiaute(leiaute).indPagNaIde) p.FORMA_PGT = identificacao.Inteiro(ide.Get_indPag(), "indPag");
    p.MODELO_NF = identificacao.Texto(ide.Get_mod(), "mod");
    // The program issues the NF-e alone: an NFC-e (65) would become an order it cannot issue.
    if (p.MODELO_NF != QLatin1String("55")) {
        FalharImportacao(identificacao.Onde("mod") +
                         QStringLiteral(" traz o modelo \"%1\"; o sistema importa só a NF-e (modelo 55).")
                             .arg(Citado(p.MODELO_NF)));
    }
    p.SERIE_NF = identificacao.Texto(ide.Get_serie(), "serie");
    p.DATAHORA_EMISSAO = identificacao.DataHora(ide.Get_dhEmi(), "dhEmi", true);
    p.DATAHORA_SAIDAENTRADA = identificacao.DataHora(ide.Get_dhSaiEnt(), "dhSaiEnt", false);
    p.TP_NF = identificacao.Inteiro(ide.Get_tpNF(), "tpNF");
    p.IDDEST = identificacao.Inteiro(ide.Get_idDest(), "idDest");
    p.INDFINAL = identificacao.InteiroOpcional(ide.Get_indFinal(), "indFinal");
    p.TIPO_EMIS_NFE = ItemDaFormaDeEmissao(identificacao.Inteiro(ide.Get_tpEmis(), "tpEmis"), identificacao);
    p.FIN_NFE = identificacao.Inteiro(ide.Get_finNFe(), "finNFe");
    p.INDPRESS = identificacao.InteiroOpcional(ide.Get_indPres(), "indPres");
    LerReferencias(ide, nota, identificacao);
    // A sale through another's platform (4.00): whether one took part, and which.
    if (identificacao.Declara("indIntermed")) {
        p.IND_INTERMED = identificacao.InteiroOpcional(ide.Get_indIntermed(), "indIntermed");
        if (p.IND_INTERMED == 1) {
            IXMLInfIntermed &intermediador = *inf.Get_infIntermed();
            const Leitor infIntermed = infNFe.Grupo(QStringLiteral("infIntermed"));
            p.CNPJ_INTERMED = infIntermed.Texto(intermediador.Get_CNPJ(), "CNPJ");
            p.ID_CAD_INT_TRAN = infIntermed.Texto(intermediador.Get_idCadIntTran(), "idCadIntTran");
        }
    }
    nota.operacaoComExterior = *p.IDDEST == 3;

    IXMLEmit &emitente = *inf.Get_emit();
    IXMLTEnderEmi &enderEmit = *emitente.Get_enderEmit();
    const Leitor emissor = infNFe.Grupo(QStringLiteral("emit"));
    const Leitor ender = emissor.Grupo(QStringLiteral("enderEmit"));
    const QString cnpj = emissor.Texto(emitente.Get_CNPJ(), "CNPJ");
    p.CNPJ_EMITENTE = cnpj.isEmpty() ? emissor.Texto(emitente.Get_CPF(), "CPF") : cnpj;
    p.COD_MUNFG = ender.Inteiro(enderEmit.Get_cMun(), "cMun");
    p.COD_MUN_EMITENTE = p.COD_MUNFG;
    p.NOME_EMITENTE = emissor.Texto(emitente.Get_xNome(), "xNome");
    p.NOME_FANTASIA_EMITENTE = emissor.Texto(emitente.Get_xFant(), "xFant");
    p.IE_EMITENTE = emissor.Texto(emitente.Get_IE(), "IE");
    p.IM_EMITENTE = emissor.Texto(emitente.Get_IM(), "IM");
    p.CNAE_EMITENTE = emissor.Texto(emitente.Get_CNAE(), "CNAE");
    p.CRT_EMITENTE = emissor.Inteiro(emitente.Get_CRT(), "CRT");
    p.ENDERECO_EMITENTE = ender.Texto(enderEmit.Get_xLgr(), "xLgr");
    p.COMPLEMENTO_EMITENTE = ender.Texto(enderEmit.Get_xCpl(), "xCpl");
    p.NRO_EMITENTE = ender.Texto(enderEmit.Get_nro(), "nro");
    p.BAIRRO_EMITENTE = ender.Texto(enderEmit.Get_xBairro(), "xBairro");
    p.CEP_EMITENTE = ender.Texto(enderEmit.Get_CEP(), "CEP");
    p.CIDADE_EMITENTE = ender.Texto(enderEmit.Get_xMun(), "xMun");
    p.UF_EMITENTE = ender.Texto(enderEmit.Get_UF(), "UF");
    p.COD_PAIS_EMITENTE = ender.InteiroOpcional(enderEmit.Get_cPais(), "cPais");
    p.PAIS_EMITENTE = ender.Texto(enderEmit.Get_xPais(), "xPais");
    p.FONE_EMITENTE = ender.Texto(enderEmit.Get_fone(), "fone");

    IXMLDest &destinatario = *inf.Get_dest();
    IXMLTEndereco &enderDest = *destinatario.Get_enderDest();
    const Leitor dest = infNFe.Grupo(QStringLiteral("dest"));
    const Leitor endereco = dest.Grupo(QStringLiteral("enderDest"));
    p.COD_CLI_DESTINATARIO = 0;
    p.NOME_DESTINATARIO = dest.Texto(destinatario.Get_xNome(), "xNome");
    const QString cpf = dest.Texto(destinatario.Get_CPF(), "CPF");
    p.CNPJ_DESTINATARIO = cpf.isEmpty() ? dest.Texto(destinatario.Get_CNPJ(), "CNPJ") : cpf;
    // The recipient's indicator is a required field of the order: without it an imported order of
    // a recipient with no register could not be saved.
    p.INDIE_DESTINATARIO = dest.InteiroOpcional(destinatario.Get_indIEDest(), "indIEDest");
    p.IE_DESTINATARIO = dest.Texto(destinatario.Get_IE(), "IE");
    p.EMAIL_DESTINATARIO = dest.Texto(destinatario.Get_email(), "email");
    p.ENDERECO_DESTINATARIO = endereco.Texto(enderDest.Get_xLgr(), "xLgr");
    p.NRO_DESTINATARIO = endereco.Texto(enderDest.Get_nro(), "nro");
    p.CEP_DESTINATARIO = endereco.Texto(enderDest.Get_CEP(), "CEP");
    p.COMPLEMENTO_DESTINATARIO = endereco.Texto(enderDest.Get_xCpl(), "xCpl");
    p.FONE_DESTINATARIO = endereco.Texto(enderDest.Get_fone(), "fone");
    p.BAIRRO_DESTINATARIO = endereco.Texto(enderDest.Get_xBairro(), "xBairro");
    p.COD_MUN_DESTINATARIO = endereco.InteiroOpcional(enderDest.Get_cMun(), "cMun");
    p.CIDADE_DESTINATARIO = endereco.Texto(enderDest.Get_xMun(), "xMun");
    p.UF_DESTINATARIO = endereco.Texto(enderDest.Get_UF(), "UF");
    p.COD_PAIS_DESTINATARIO = endereco.InteiroOpcional(enderDest.Get_cPais(), "cPais");
    p.PAIS_DESTINATARIO = endereco.Texto(enderDest.Get_xPais(), "xPais");

    IXMLTransp &transp = *inf.Get_transp();
    IXMLTransporta &transporta = *transp.Get_transporta();
    IXMLTVeiculo &veiculo = *transp.Get_veicTransp();
    const Leitor transporte = infNFe.Grupo(QStringLiteral("transp"));
    const Leitor t = transporte.Grupo(QStringLiteral("transporta"));
    const Leitor v = transporte.Grupo(QStringLiteral("veicTransp"));
    p.TRANSP_FRETE_CONTA = ModalidadeDoFrete(transporte, transp.Get_modFrete());
    p.TRANSP_NOME = t.Texto(transporta.Get_xNome(), "xNome");
    p.TRANSP_PLACA_VEICULO = v.Texto(veiculo.Get_placa(), "placa");
    p.TRANSP_UF_VEICULO = v.Texto(veiculo.Get_UF(), "UF");
    const QString cpfTransportadora = t.Texto(transporta.Get_CPF(), "CPF");
    p.TRANSP_CNPJ_CPF = cpfTransportadora.isEmpty() ? t.Texto(transporta.Get_CNPJ(), "CNPJ") : cpfTransportadora;
    p.TRANSP_ENDER = t.Texto(transporta.Get_xEnder(), "xEnder");
    p.TRANSP_MUNICIPIO = t.Texto(transporta.Get_xMun(), "xMun");
    p.TRANSP_UF = t.Texto(transporta.Get_UF(), "UF");
    p.TRANSP_IE = t.Texto(transporta.Get_IE(), "IE");
    if (transp.Get_vol()->Count() > 0) {
        IXMLVol &vol = *transp.Get_vol()->Get_Item(0);
        const Leitor volume = transporte.Grupo(QStringLiteral("vol"));
        p.TRANSP_QNT = volume.Texto(vol.Get_qVol(), "qVol");
        p.TRANSP_ESPECIE = volume.Texto(vol.Get_esp(), "esp");
        p.TRANSP_MARCA = volume.Texto(vol.Get_marca(), "marca");
        p.TRANSP_NRO = volume.InteiroOpcional(vol.Get_nVol(), "nVol");
        p.TRANSP_PESO_B = volume.Valor(vol.Get_pesoB(), "pesoB");
        p.TRANSP_PESO_L = volume.Valor(vol.Get_pesoL(), "pesoL");
    }
    // The order's freight, which the generation shares out over the items again, and its insurance:
    // with the items they make the invoice's total.
    const Leitor totais = infNFe.Grupo(QStringLiteral("total/ICMSTot"));
    p.VALOR_FRETE = totais.Valor(inf.Get_total()->Get_ICMSTot()->Get_vFrete(), "vFrete");
    p.VALOR_SEGURO = totais.Valor(inf.Get_total()->Get_ICMSTot()->Get_vSeg(), "vSeg");
    // The other totals are the document's, read with its items (ManterTotais).
    LerCobranca(inf, nota, leiaute, infNFe);
    LerPagamento(inf, p, leiaute, infNFe);
}

// One member of the group into the column the table keeps it in; a member the document leaves
// out leaves a value's column as it is, and a code's with what the table says it keeps then.
void LerMembro(TXMLNode &g, const MembroGrupo &m, ItemPedido &i, const Leitor &l) {
    if (m.fixo) return;
    const QString texto = g.ChildText(m.elemento);
    if (!m.ehCodigo()) {
        if (!texto.isEmpty()) i.*m.coluna = l.Valor(texto, m.elemento, std::nullopt);
        return;
    }
    const QString codigo = l.Texto(texto, m.elemento);
    const QString ausente = m.ausente ? QString::fromLatin1(m.ausente) : QStringLiteral("");
    std::visit(
        [&](auto coluna) {
            using T = std::remove_cvref_t<decltype(i.*coluna)>;
            if constexpr (std::is_same_v<T, QString>) {
                i.*coluna = codigo.isEmpty() ? ausente : codigo;
            } else if constexpr (std::is_same_v<T, std::optional<int>>) {
                i.*coluna = codigo.isEmpty() ? NumeroInteiro(ausente) : l.InteiroOpcional(codigo, m.elemento);
            }
        },
        m.codigo);
}

// The ICMS group of the item, member by member as the table lists it for the document's layout,
// into the columns the generation writes it from. The item's own ICMS columns a group leaves out
// are kept zero, with the base mode "0"; the ST the editor shows, in every column it keeps it in.
void LerICMS(IXMLICMS &icms, ItemPedido &i, const Leitor &item, Leiaute leiaute) {
    const Leitor impostos = item.Grupo(QStringLiteral("imposto/ICMS"));
    TXMLNode &no = dynamic_cast<TXMLNode &>(icms);
    QList<QByteArray> nomes;
    for (xmlNode *c = no.DomNode()->children; c; c = c->next) {
        if (c->type == XML_ELEMENT_NODE) nomes << QByteArray(reinterpret_cast<const char *>(c->name));
    }
    // The groups the table has, as a refusal lists them.
    const auto aceitos = [] {
        QStringList grupos;
        for (const GrupoImposto &g : GruposImposto()) {
            if (g.tributo == Tributo::ICMS) grupos << QLatin1String(g.nome);
        }
        return QStringLiteral(" (aceitos: %1).").arg(grupos.join(QStringLiteral(", ")));
    };
    if (nomes.size() > 1) item.Recusar(QStringLiteral("o item tem mais de um grupo de ICMS."));
    if (nomes.isEmpty()) item.Recusar(QStringLiteral("o grupo do ICMS não é aceito pelo sistema") + aceitos());
    const QString nome = QString::fromUtf8(nomes.first());
    const Leitor l = impostos.Grupo(nome);
    // The group's row in the table of groups: a group the table has not is not read.
    const GrupoImposto *grupo = GrupoDeNome(nome);
    const MembroGrupo *situacao = grupo && grupo->tributo == Tributo::ICMS ? grupo->membroDaSituacao() : nullptr;
    if (!situacao) l.Recusar(QStringLiteral("o grupo do ICMS %1 não é aceito pelo sistema").arg(nome) + aceitos());
    TXMLNode &g = *no.ChildObject(nomes.first().constData());

    const QString codigo = l.Texto(g.ChildText(situacao->elemento), situacao->elemento);
    if (!grupo->situacoes.contains(codigo)) {
        const QString citado = codigo.isEmpty() ? QStringLiteral("vazia") : codigo;
        if (qstrcmp(situacao->elemento, "CST") == 0) {
            l.Recusar(QStringLiteral("a situação tributária do ICMS (CST) %1 não é aceita no grupo %2.").arg(citado, nome));
        }
        l.Recusar(QStringLiteral("a situação tributária do ICMS (%1) %2 não é aceita pelo sistema.")
                      .arg(QLatin1String(situacao->elemento), citado));
    }
    i.BASE_ICMS = i.ALIQUOTA_ICMS = i.VALOR_ICMS = Decimal();
    i.MODBC_ICMS = QStringLiteral("0");
    for (const MembroGrupo &m : grupo->membrosNoLeiaute(leiaute)) LerMembro(g, m, i, l);
    const QList<MembroGrupo> membros = grupo->membrosNoLeiaute(leiaute);
    const bool comST = std::any_of(membros.begin(), membros.end(), [&g](const MembroGrupo &m) {
        return m.parte == kST && !g.ChildText(m.elemento).isEmpty();
    });
    if (comST) GuardarValoresST(i, ValoresSTDoItem(i));
}

// The child element `nome` of `no`; nullptr where it has none (looked up without making one).
xmlNode *Filho(xmlNode *no, const char *nome) {
    for (xmlNode *c = no ? no->children : nullptr; c; c = c->next) {
        if (c->type == XML_ELEMENT_NODE && xmlStrEqual(c->name, reinterpret_cast<const xmlChar *>(nome))) return c;
    }
    return nullptr;
}

QString TextoDe(xmlNode *no) {
    if (!no) return QString();
    xmlChar *texto = xmlNodeGetContent(no);
    const QString lido = QString::fromUtf8(reinterpret_cast<const char *>(texto));
    xmlFree(texto);
    return lido;
}

// The reform's IBS and CBS (4.00) of the item, group by group as the table of the IBS/CBS groups
// lists them, into the columns the generation writes them from, the deferral (gDif) too. A sum the
// document works out (vIBS) and the values the program keeps none of (returns) are not read; a group
// the table has not (the monophasic taxation, credit transfers, returns ...) is refused naming it.
void LerGrupoIBSCBS(xmlNode *no, const QString &caminho, ItemPedido &i, const Leitor &l) {
    const GrupoIBSCBS *grupo = GrupoIBSCBSDoCaminho(caminho);
    QStringList conhecidos;
    for (const MembroIBSCBS &m : grupo->membros) conhecidos << QLatin1String(m.elemento);
    for (xmlNode *c = no->children; c; c = c->next) {
        const QString nome = c->type == XML_ELEMENT_NODE ? QString::fromUtf8(reinterpret_cast<const char *>(c->name))
                                                         : QString();
        if (!nome.isEmpty() && !conhecidos.contains(nome)) {
            const QString onde = QString(caminho).replace(QStringLiteral("IBSCBS"), QStringLiteral("imposto/IBSCBS"));
            l.Recusar(QStringLiteral("o grupo %1/%2 não é aceito pelo sistema.").arg(onde, nome));
        }
    }
    for (const MembroIBSCBS &m : grupo->membros) {
        xmlNode *filho = Filho(no, m.elemento);
        switch (m.forma) {
            case FormaIBSCBS::Grupo:
                if (filho) LerGrupoIBSCBS(filho, caminho + QLatin1Char('/') + QLatin1String(m.elemento), i,
                                          l.Grupo(QLatin1String(m.elemento)));
                break;
            case FormaIBSCBS::Codigo:
                i.*m.codigo = l.Texto(TextoDe(filho), m.elemento);
                break;
            case FormaIBSCBS::Valor:
            case FormaIBSCBS::Taxa:
                if (const MembroGrupo::Coluna coluna = ColunaDoMembro(m))
                    i.*coluna = l.Valor(TextoDe(filho), m.elemento, std::nullopt);
                break;
        }
    }
}

void LerIBSCBS(IXMLImposto &imposto, ItemPedido &i, const Leitor &item) {
    xmlNode *ibscbs = Filho(dynamic_cast<TXMLNode &>(imposto).DomNode(), "IBSCBS");
    if (!ibscbs) return;
    LerGrupoIBSCBS(ibscbs, QStringLiteral("IBSCBS"), i, item.Grupo(QStringLiteral("imposto/IBSCBS")));
}

// The destination state's share of an interstate sale to a final consumer who pays no ICMS.
void LerICMSUFDest(IXMLImposto &imposto, ItemPedido &i, const Leitor &item) {
    const auto g = imposto.Get_ICMSUFDest();
    if (!Presente(g)) return;
    const Leitor l = item.Grupo(QStringLiteral("imposto/ICMSUFDest"));
    i.BASE_ICMS_UFDEST = l.Valor(g->Get_vBCUFDest(), "vBCUFDest");
    i.BASE_FCP_UFDEST = l.Opcional(g->Get_vBCFCPUFDest(), "vBCFCPUFDest");
    i.PERC_FCP_UFDEST = l.Opcional(g->Get_pFCPUFDest(), "pFCPUFDest");
    i.PERC_ICMS_UFDEST = l.Valor(g->Get_pICMSUFDest(), "pICMSUFDest");
    i.PERC_ICMS_INTER = l.Valor(g->Get_pICMSInter(), "pICMSInter");
    i.PERC_ICMS_INTER_PART = l.Valor(g->Get_pICMSInterPart(), "pICMSInterPart");
    i.VALOR_FCP_UFDEST = l.Opcional(g->Get_vFCPUFDest(), "vFCPUFDest");
    i.VALOR_ICMS_UFDEST = l.Valor(g->Get_vICMSUFDest(), "vICMSUFDest");
    i.VALOR_ICMS_UFREMET = l.Valor(g->Get_vICMSUFRemet(), "vICMSUFRemet");
}

// The situations of the IPI group `nome` as the table of groups has them: those the generation
// writes in it.
QStringList SituacoesDoIPI(const char *nome) {
    const GrupoImposto *grupo = GrupoDeNome(QLatin1String(nome));
    return grupo && grupo->tributo == Tributo::IPI ? grupo->situacoes : QStringList();
}

void LerIPI(IXMLImposto &imposto, ItemPedido &i, const Leitor &item) {
    const auto ipi = imposto.Get_IPI();
    if (!Presente(ipi)) return;
    const Leitor l = item.Grupo(QStringLiteral("imposto/IPI"));
    i.COD_ENQ_IPI = l.Texto(ipi->Get_cEnq(), "cEnq");
    if (l.Declara("clEnq")) i.CLASSE_ENQ_IPI = l.Texto(ipi->Get_clEnq(), "clEnq");
    if (const auto g = ipi->Get_IPITrib(); Presente(g)) {
        const Leitor trib = l.Grupo(QStringLiteral("IPITrib"));
        i.CST_IPI = trib.Codigo(g->Get_CST(), "CST");
        if (!SituacoesDoIPI("IPITrib").contains(i.CST_IPI)) {
            trib.Recusar(
                QStringLiteral("a situação tributária do IPI %1 não é aceita no grupo IPITrib.").arg(i.CST_IPI));
        }
        if (g->Get_vBC().isEmpty() && !trib.Texto(g->Get_qUnid(), "qUnid").isEmpty()) {
            trib.Recusar(QStringLiteral("o IPI por unidade (qUnid, vUnid) não é aceito pelo sistema."));
        }
        i.BASE_IPI = trib.Valor(g->Get_vBC(), "vBC");
        i.ALIQUOTA_IPI = trib.Valor(g->Get_pIPI(), "pIPI");
        i.VALOR_IPI = trib.Valor(g->Get_vIPI(), "vIPI");
    } else if (const auto nt = ipi->Get_IPINT(); Presente(nt)) {
        const Leitor naoTrib = l.Grupo(QStringLiteral("IPINT"));
        i.CST_IPI = naoTrib.Codigo(nt->Get_CST(), "CST");
        if (!SituacoesDoIPI("IPINT").contains(i.CST_IPI)) {
            naoTrib.Recusar(
                QStringLiteral("a situação tributária do IPI %1 não é aceita no grupo IPINT.").arg(i.CST_IPI));
        }
    }
}

// The order item's columns of PIS or COFINS.
struct ColunasContribuicao {
    QString &cst;
    std::optional<Decimal> &base;
    std::optional<Decimal> &aliquota;
    std::optional<Decimal> &valor;
    std::optional<Decimal> &quantidade;    // qBCProd
    std::optional<Decimal> &valorUnidade;  // vAliqProd
};

// PIS or COFINS (`tributo`) from whichever of its groups the document has: by rate (Aliq), by
// quantity (Qtde), not taxed (NT) or any other situation (Outr, by rate or by quantity). The
// layout's own list of situations for each group is checked as the group is read.
template <class Aliq, class Qtde, class NT, class Outr, class Percentual, class ValorDe>
void LerContribuicao(const std::shared_ptr<Aliq> &aliq, const std::shared_ptr<Qtde> &qtde,
                     const std::shared_ptr<NT> &nt, const std::shared_ptr<Outr> &outr, const char *tributo,
                     const Leitor &item, ColunasContribuicao c, Percentual percentual, ValorDe valorDe) {
    const QString nome = QString::fromLatin1(tributo);
    const Leitor grupo = item.Grupo(QStringLiteral("imposto/") + nome);
    const QByteArray campoAliquota = "p" + nome.toLatin1();
    const QByteArray campoValor = "v" + nome.toLatin1();
    c.base = c.aliquota = c.valor = Decimal();
    const auto porQuantidade = [&](auto &g, const Leitor &l) {
        c.quantidade = l.Valor(g.Get_qBCProd(), "qBCProd", std::nullopt);
        c.valorUnidade = l.Valor(g.Get_vAliqProd(), "vAliqProd", std::nullopt);
    };
    if (Presente(aliq)) {
        const Leitor l = grupo.Grupo(nome + QStringLiteral("Aliq"));
        c.cst = l.Codigo(aliq->Get_CST(), "CST");
        c.base = l.Valor(aliq->Get_vBC(), "vBC");
        c.aliquota = l.Valor(percentual(*aliq), campoAliquota.constData());
        c.valor = l.Valor(valorDe(*aliq), campoValor.constData());
    } else if (Presente(qtde)) {
        const Leitor l = grupo.Grupo(nome + QStringLiteral("Qtde"));
        c.cst = l.Codigo(qtde->Get_CST(), "CST");
        porQuantidade(*qtde, l);
        c.valor = l.Valor(valorDe(*qtde), campoValor.constData());
    } else if (Presente(nt)) {
        c.cst = grupo.Grupo(nome + QStringLiteral("NT")).Codigo(nt->Get_CST(), "CST");
    } else if (Presente(outr)) {
        const Leitor l = grupo.Grupo(nome + QStringLiteral("Outr"));
        c.cst = l.Codigo(outr->Get_CST(), "CST");
        if (outr->Get_vBC().isEmpty() && !outr->Get_qBCProd().isEmpty()) {
            porQuantidade(*outr, l);
        } else {
            c.base = l.Valor(outr->Get_vBC(), "vBC");
            c.aliquota = l.Valor(percentual(*outr), campoAliquota.constData());
        }
        c.valor = l.Valor(valorDe(*outr), campoValor.constData());
    }
}

// The item's batches and its medicine's data, where the layout has them as 4.00 does.
void LerRastroEMedicamento(IXMLProd &prod, const Leitor &l, Leiaute leiaute, ItemPedido &i) {
    if (RegistroDoLeiaute(leiaute).rastro) {
        const Leitor r = l.Grupo(QStringLiteral("rastro"));
        const auto lista = prod.Get_rastro();
        for (int n = 0; n < l.Quantos(lista->Count(), "rastro"); ++n) {
            IXMLRastro &rastro = *lista->Get_Item(n);
            LoteItem lote;
            lote.LOTE = r.Texto(rastro.Get_nLote(), "nLote");
            lote.QUANTIDADE = r.Valor(rastro.Get_qLote(), "qLote", std::nullopt);
            lote.DATA_FABRICACAO = r.Data(rastro.Get_dFab(), "dFab");
            lote.DATA_VALIDADE = r.Data(rastro.Get_dVal(), "dVal");
            lote.COD_AGREGACAO = r.Texto(rastro.Get_cAgreg(), "cAgreg");
            i.LOTES.append(lote);
        }
    }
    if (RegistroDoLeiaute(leiaute).medAnvisa && prod.Get_med()->Count() > 0) {
        const Leitor m = l.Grupo(QStringLiteral("med"));
        IXMLMed &med = *prod.Get_med()->Get_Item(0);
        i.COD_ANVISA = m.Texto(med.Get_cProdANVISA(), "cProdANVISA");
        i.MOTIVO_ISENCAO_ANVISA = m.Texto(med.Get_xMotivoIsencao(), "xMotivoIsencao");
        i.PRECO_MAXIMO_CONSUMIDOR = m.Valor(med.Get_vPMC(), "vPMC", std::nullopt);
    }
}

ItemPedido LerItem(IXMLDet &det, int posicao, Leiaute leiaute) {
    IXMLProd &prod = *det.Get_prod();
    const Leitor item(QStringLiteral("Item %1 (código %2)").arg(posicao).arg(Citado(prod.Get_cProd())),
                      QStringLiteral("NFe/infNFe/det"), leiaute);
    const Leitor l = item.Grupo(QStringLiteral("prod"));
    ItemPedido i;
    i.COD_PRODUTOS = 0;
    i.REF_PRODUTOS = l.Texto(prod.Get_cProd(), "cProd");
    i.PRODUTO = l.Texto(prod.Get_xProd(), "xProd");
    i.CEAN = l.Texto(prod.Get_cEAN(), "cEAN");
    i.NCM = l.Texto(prod.Get_NCM(), "NCM");
    i.CFOP = QString::number(l.Inteiro(prod.Get_CFOP(), "CFOP"));
    i.APR_UND = l.Texto(prod.Get_uCom(), "uCom");
    i.QUANTIDADE = l.Valor(prod.Get_qCom(), "qCom");
    i.PRECO_UNITARIO_COM = l.Preco(prod.Get_vUnCom(), "vUnCom");
    i.PRC_VENDA = i.PRECO_UNITARIO_COM->arredondado();
    i.VALOR_UNIT_COM = i.PRC_VENDA;
    i.SUBTOTAL = l.Valor(prod.Get_vProd(), "vProd");
    i.CEANTRIB = l.Texto(prod.Get_cEANTrib(), "cEANTrib");
    i.UN_TRIB = l.Texto(prod.Get_uTrib(), "uTrib");
    i.QTD_TRIB = l.Valor(prod.Get_qTrib(), "qTrib");
    i.PRECO_UNITARIO_TRIB = l.Preco(prod.Get_vUnTrib(), "vUnTrib");
    i.VALOR_UNTRIB = i.PRECO_UNITARIO_TRIB->arredondado();
    i.VALOR_DESCONTO = l.Valor(prod.Get_vDesc(), "vDesc");
    i.VALOR_OUTROS = l.Valor(prod.Get_vOutro(), "vOutro");
    i.IND_TOT = l.Inteiro(prod.Get_indTot(), "indTot");
    if (l.Declara("cBenef")) i.CBENEF = l.Texto(prod.Get_cBenef(), "cBenef");
    if (l.Declara("CEST")) i.CEST = l.Texto(prod.Get_CEST(), "CEST");
    LerRastroEMedicamento(prod, l, leiaute, i);
    // The discount rate of the line's value, as the item editor computes it; none for a line of 0.
    i.PERC_DESCONTO = Decimal();
    if (!i.SUBTOTAL->isZero()) {
        const auto centuplo = Decimal::product(*i.VALOR_DESCONTO, Decimal::fromInteger(100));
        i.PERC_DESCONTO = centuplo ? Decimal::quotient(*centuplo, *i.SUBTOTAL, Decimal::kScale) : std::nullopt;
        if (!i.PERC_DESCONTO)
            l.Recusar(QStringLiteral("o desconto (vDesc %1) não cabe em percentual do valor do produto (vProd %2).")
                          .arg(i.VALOR_DESCONTO->toString(2), i.SUBTOTAL->toString(2)));
    }

    IXMLImposto &imposto = *det.Get_imposto();
    i.VTOTTRIB = item.Grupo(QStringLiteral("imposto")).Valor(imposto.Get_vTotTrib(), "vTotTrib");
    LerICMS(*imposto.Get_ICMS(), i, item, leiaute);
    LerICMSUFDest(imposto, i, item);
    LerIPI(imposto, i, item);
    LerIBSCBS(imposto, i, item);
    i.BASE_II = i.VALOR_II = i.VALOR_DESP_ADU = i.VALOR_IOF = Decimal();
    if (const auto ii = imposto.Get_II(); Presente(ii)) {
        const Leitor g = item.Grupo(QStringLiteral("imposto/II"));
        i.BASE_II = g.Valor(ii->Get_vBC(), "vBC");
        i.VALOR_DESP_ADU = g.Valor(ii->Get_vDespAdu(), "vDespAdu");
        i.VALOR_II = g.Valor(ii->Get_vII(), "vII");
        i.VALOR_IOF = g.Valor(ii->Get_vIOF(), "vIOF");
    }
    const auto pis = imposto.Get_PIS();
    LerContribuicao(pis->Get_PISAliq(), pis->Get_PISQtde(), pis->Get_PISNT(), pis->Get_PISOutr(), "PIS", item,
                    {i.CST_PIS, i.VALOR_BC_PIS, i.ALIQ_PIS, i.VALOR_PIS, i.QTD_BC_PIS, i.VALOR_ALIQ_PIS},
                    [](auto &g) { return g.Get_pPIS(); }, [](auto &g) { return g.Get_vPIS(); });
    const auto cofins = imposto.Get_COFINS();
    LerContribuicao(cofins->Get_COFINSAliq(), cofins->Get_COFINSQtde(), cofins->Get_COFINSNT(),
                    cofins->Get_COFINSOutr(), "COFINS", item,
                    {i.CST_COFINS, i.VALOR_BC_COFINS, i.ALIQ_COFINS, i.VALOR_COFINS, i.QTD_BC_COFINS,
                     i.VALOR_ALIQ_COFINS},
                    [](auto &g) { return g.Get_pCOFINS(); }, [](auto &g) { return g.Get_vCOFINS(); });
    return i;
}

// The document's totals into the header, beside the program's calculation of the same items: a
// total the layout does not have is the calculation's.
void ManterTotais(IXMLInfNFe &inf, NFeImportada &nota, Leiaute leiaute) {
    Pedido &p = nota.cabecalho;
    const TotaisNota calculados = CalculodeImposto(nota.itens, {p.VALOR_FRETE, p.VALOR_SEGURO, leiaute});
    if (!calculados.error.isEmpty()) FalharImportacao(QStringLiteral("Nota: ") + calculados.error);
    const Leitor totais(QStringLiteral("Nota"), QStringLiteral("NFe/infNFe/total/ICMSTot"), leiaute);
    TXMLNode &icmsTot = dynamic_cast<TXMLNode &>(*inf.Get_total()->Get_ICMSTot());
    TotaisNota documento = calculados;
    for (const CampoTotal &campo : CamposDosTotais()) {
        if (totais.Declara(campo.elemento) && !icmsTot.ChildText(campo.elemento).isEmpty())
            documento.*campo.membro = *totais.Valor(icmsTot.ChildText(campo.elemento), campo.elemento);
    }
    AplicarTotais(documento, p);
    // Layout 3.10 has no FCP: the order keeps none, as one typed for 3.10 does.
    if (!totais.Declara("vFCP")) p.VALOR_FCP = p.VALOR_FCPST = p.VALOR_FCPST_RET = std::nullopt;
    nota.diferencasTotais = DiferencasDosTotais(documento, calculados);
    p.TOTAIS_DO_DOCUMENTO = !nota.diferencasTotais.isEmpty();
}

// An element or group that the document has more often than the layout allows, or two groups of
// which the layout takes one, is refused naming it; the reading would take one and drop the other.
// A missing one is read as empty.
void RecusarRepeticoes(IXMLTNFe &nfe) {
    const std::optional<LayoutFault> falta = CheckLayout(nfe, LayoutScope::Occurrences);
    if (!falta) return;
    const bool noItem = falta->item > 0;
    const auto itens = nfe.Get_infNFe()->Get_det();
    const QString codigo =
        noItem && falta->item <= itens->Count() ? itens->Get_Item(falta->item - 1)->Get_prod()->Get_cProd() : QString();
    const QString onde = noItem ? QStringLiteral("Item %1 (código %2)").arg(falta->item).arg(Citado(codigo))
                                : QStringLiteral("Nota");
    const QString quem = noItem ? QStringLiteral("o item") : QStringLiteral("a nota");
    const auto caminho = [&](const LayoutTypes::Element *e) {
        return e->path.section(QLatin1Char('/'), noItem ? 3 : 2);
    };
    if (falta->kind == LayoutFault::Kind::Excess || falta->others.isEmpty())
        FalharImportacao(QStringLiteral("%1: %2 tem %3 elementos %4; o leiaute aceita no máximo %5.")
                             .arg(onde, quem)
                             .arg(falta->count)
                             .arg(caminho(falta->element))
                             .arg(falta->allowed));
    FalharImportacao(QStringLiteral("%1: %2 tem os grupos %3 e %4 juntos; o leiaute aceita só um deles.")
                         .arg(onde, quem, caminho(falta->element), caminho(falta->others.value(0))));
}

}  // namespace

NFeImportada LerDocumentoImportacao(IXMLTNFe &nfe) {
    NFeImportada lida;
    try {
        const std::optional<Leiaute> leiaute = LeiauteDoDocumento(nfe);
        if (!leiaute) {
            FalharImportacao(QStringLiteral("Nota: a versão do leiaute (infNFe/versao \"%1\") não é aceita pelo "
                                            "sistema (aceitas: 3.10 e 4.00).")
                                 .arg(Citado(nfe.Get_infNFe()->Get_versao())));
        }
        RecusarRepeticoes(nfe);
        IXMLInfNFe &inf = *nfe.Get_infNFe();
        const int quantidade = Leitor(QStringLiteral("Nota"), QStringLiteral("NFe/infNFe"), *leiaute)
                                   .Quantos(inf.Get_det()->Count(), "det");
        LerCabecalho(inf, lida, *leiaute);
        for (int d = 0; d < quantidade; ++d) lida.itens.append(LerItem(*inf.Get_det()->Get_Item(d), d + 1, *leiaute));
        ManterTotais(inf, lida, *leiaute);
    } catch (const QvNFeError &erro) {
        NFeImportada falha;
        falha.error = erro.message();
        return falha;
    } catch (const std::exception &e) {
        NFeImportada falha;
        falha.error = QString::fromUtf8(e.what());
        return falha;
    }
    return lida;
}
