#include "engine/generation/gerar_xml_nfe.h"

#include "common/app_folder.h"
#include "common/user_questions.h"
#include "engine/database/pedido_records.h"
#include "engine/database/sql_statement.h"
#include "engine/generation/erro_geracao.h"
#include "engine/generation/generation_stages.h"
#include "engine/invoice/tabela_ibscbs.h"
#include "engine/text_helpers.h"

#include <QDebug>
#include <QDir>
#include <QMap>

#include <algorithm>

namespace {

const QString kPastaAssinar = QStringLiteral("1. Assinar");

// The key and the layout of the document it names go together: a reader of the order's document
// takes its rules from VERSAO_LEIAUTE.
// The document's emission moments go with them too: the row shows the dates the document carries.
void GravarChave(TDM1 &dm, int codPedidos, const QString &digito, const QString &chave, Leiaute leiaute,
                 const Pedido &datas) {
    const records::ColumnTable<Pedido> &pedidos = PedidoColumns();
    StatementHolder gravar;
    records::ComposeUpdate(gravar, pedidos.table(),
                           pedidos.values({{&Pedido::COD_DV, digito.toInt()},
                                           {&Pedido::CHAVE_NFE, chave},
                                           {&Pedido::VERSAO_LEIAUTE, VersaoDoLeiaute(leiaute)},
                                           {&Pedido::DATAHORA_EMISSAO, datas.DATAHORA_EMISSAO},
                                           {&Pedido::DATAHORA_SAIDAENTRADA, datas.DATAHORA_SAIDAENTRADA}}),
                           pedidos.keyColumn(), codPedidos);
    try {
        executeSql(dm, gravar.sql(), gravar.params());
    } catch (const DatabaseError &e) {
        throw ErroGeracao(QStringLiteral("Erro ao gravar a chave de acesso no pedido: %1").arg(e.message()));
    }
}

// How far a typed emission may lie from the moment of the generation, as the authority takes it: a
// dhEmi after its receipt is refused (703; a few minutes allowed for the clocks' difference), one more
// than 30 days old is refused (228) in a normal emission or SVC, whose contingency types (FS-IA, EPEC,
// FS-DA) it may authorise out of time (150).
constexpr int kAdiantamentoEmissaoSegundos = 5 * 60;
constexpr int kAtrasoEmissaoDias = 30;

// The emission moment of the document: the clerk's typed one, refused here as the authority would
// refuse it, naming the field; otherwise the moment the document is generated, however long ago the
// order was saved. A departure before that moment moves with it.
void MomentoDaEmissao(Pedido &pedido, const QDateTime &agora, const QString &formaEmissao) {
    const QDateTime momento = agora.addMSecs(-agora.time().msec());
    if (pedido.DATAHORA_EMISSAO_DIGITADA.value_or(0) != 1 || !pedido.DATAHORA_EMISSAO.isValid()) {
        pedido.DATAHORA_EMISSAO = momento;
        if (pedido.DATAHORA_SAIDAENTRADA.isValid() && pedido.DATAHORA_SAIDAENTRADA < momento)
            pedido.DATAHORA_SAIDAENTRADA = momento;
        return;
    }
    const QString campo = QStringLiteral("\"Data de Emissão\" (Dados NFe, ide/dhEmi): ");
    const QString digitada = pedido.DATAHORA_EMISSAO.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    if (pedido.DATAHORA_EMISSAO > momento.addSecs(kAdiantamentoEmissaoSegundos)) {
        throw ErroGeracao(campo + QStringLiteral("%1 é depois de agora (%2); a SEFAZ recusa uma emissão no futuro "
                                                 "(703). Corrija a data e a hora de emissão.")
                                      .arg(digitada, momento.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"))));
    }
    const bool noPrazo = formaEmissao == QLatin1String("1") || formaEmissao == QLatin1String("6") ||
                         formaEmissao == QLatin1String("7");
    if (noPrazo && pedido.DATAHORA_EMISSAO < momento.addDays(-kAtrasoEmissaoDias)) {
        throw ErroGeracao(campo + QStringLiteral("%1 é de mais de %2 dias atrás; a SEFAZ recusa uma emissão tão "
                                                 "atrasada (228). Corrija a data de emissão.")
                                      .arg(digitada)
                                      .arg(kAtrasoEmissaoDias));
    }
}

// The environment stored with the order: 1 production, 2 homologação. It decides the document's
// tpAmb, the counter that numbers the order and the parties' names alike.
int AmbienteDoPedido(const LinhaPedido &pedido) {
    const QString ambiente = pedido.Texto(&Pedido::TP_AMB).trimmed();
    if (ambiente != QLatin1String("1") && ambiente != QLatin1String("2")) {
        pedido.Falhar(
            QStringLiteral("o ambiente da nota (TP_AMB) \"%1\" não é 1 (produção) nem 2 (homologação).").arg(ambiente));
    }
    return ambiente.toInt();
}

// The emission type is stored as the position in the window's list ("", Normal, FS-IA, EPEC, FS-DA,
// SVC-AN, SVC-RS); the layout numbers them 1, 2, 4, 5, 6 and 7 (3 was SCAN, which the list lacks).
QString FormaDeEmissao(const LinhaPedido &pedido) {
    static const QMap<QString, QString> codigos = {
        {QStringLiteral("1"), QStringLiteral("1")}, {QStringLiteral("2"), QStringLiteral("2")},
        {QStringLiteral("3"), QStringLiteral("4")}, {QStringLiteral("4"), QStringLiteral("5")},
        {QStringLiteral("5"), QStringLiteral("6")}, {QStringLiteral("6"), QStringLiteral("7")}};
    const QString item = pedido.Texto(&Pedido::TIPO_EMIS_NFE).trimmed();
    const QString codigo = codigos.value(item);
    if (codigo.isEmpty()) {
        pedido.Falhar(QStringLiteral("a forma de emissão (TIPO_EMIS_NFE) \"%1\" não pode ser escrita na NF-e (tpEmis); "
                                     "escolha Normal ou uma das contingências.")
                          .arg(item));
    }
    return codigo;
}

void EscreverIdentificacao(IXMLIde &ide, const LinhaPedido &pedido, const QString &codigoNumerico, const QString &serie,
                           const QString &numero, const QString &formaEmissao, const QString &digito,
                           const QTimeZone &fuso, Leiaute leiaute, const GeracaoNFe &geracao) {
    ide.Set_cUF(pedido.Limpo(&Pedido::COD_UF_EMITENTE, u'N', 2));
    ide.Set_cNF(codigoNumerico);
    ide.Set_natOp(pedido.Limpo(&Pedido::NATUREZA_OP, u'C', 60));
    // In 4.00 the payment's form goes with its means (pag/detPag/indPag).
    if (RegistroDoLeiaute(leiaute).indPagNaIde) ide.Set_indPag(pedido.Limpo(&Pedido::FORMA_PGT, u'N', 1));
    ide.Set_mod(pedido.Limpo(&Pedido::MODELO_NF, u'N', 2));
    ide.Set_serie(LimparCampo(serie, u'N', 3));
    ide.Set_nNF(LimparCampo(numero, u'N', 9));
    ide.Set_dhEmi(TextoDataHora(pedido.DataHora(&Pedido::DATAHORA_EMISSAO, "dhEmi"), fuso));
    ide.Set_dhSaiEnt(TextoDataHora(pedido.DataHora(&Pedido::DATAHORA_SAIDAENTRADA, "dhSaiEnt"), fuso));
    ide.Set_tpNF(pedido.Texto(&Pedido::TP_NF));
    ide.Set_idDest(pedido.Limpo(&Pedido::IDDEST, u'N', 1));
    if (!pedido.Texto(&Pedido::COD_MUNFG).isEmpty()) ide.Set_cMunFG(pedido.Limpo(&Pedido::COD_MUNFG, u'N', 7));
    ide.Set_tpImp(pedido.Limpo(&Pedido::TIPO_IMP_DANFE, u'N', 1));
    ide.Set_tpEmis(formaEmissao);
    ide.Set_cDV(LimparCampo(digito, u'N', 1));
    ide.Set_tpAmb(pedido.Limpo(&Pedido::TP_AMB, u'N', 1));
    ide.Set_finNFe(pedido.Limpo(&Pedido::FIN_NFE, u'N', 1));
    ide.Set_indFinal(pedido.Limpo(&Pedido::INDFINAL, u'N', 1));
    const QString presenca = pedido.Limpo(&Pedido::INDPRESS, u'N', 1);
    ide.Set_indPres(presenca);
    if (RegistroDoLeiaute(leiaute).indIntermed && IndicaIntermediador(presenca))
        ide.Set_indIntermed(VendaComIntermediador(pedido) ? QStringLiteral("1") : QStringLiteral("0"));
    ide.Set_procEmi(QStringLiteral("0"));
    ide.Set_verProc(QStringLiteral("1.00"));
    // The authority refuses a contingency without when and why it began (557), and either of them
    // on a normal emission (556).
    if (formaEmissao != QLatin1String("1") && geracao.InicioContingencia.isValid()) {
        ide.Set_dhCont(TextoDataHora(geracao.InicioContingencia, fuso));
        ide.Set_xJust(geracao.JustificativaContingencia.simplified());
    }
}

// The last group the program writes: the company that keeps it, as the settings name it.
void EscreverResponsavelTecnico(IXMLInfNFe &inf, const ResponsavelTecnico &r) {
    if (r.vazio()) return;
    IXMLTInfRespTec &g = *inf.Get_infRespTec();
    g.Set_CNPJ(DocumentoLimpo(r.CNPJ.trimmed()));
    g.Set_xContato(LimparCampo(r.xContato, u'C', 60));
    // The address and the number as typed but for the telephone's punctuation: what the layout
    // would not take is named by its check, not mended here.
    g.Set_email(r.email.trimmed());
    g.Set_fone(FoneDoResponsavelTecnico(r.fone.trimmed()));
}

}  // namespace

bool IndicaIntermediador(const QString &indPres) {
    const QString codigo = indPres.trimmed();
    return codigo == QLatin1String("2") || codigo == QLatin1String("3") || codigo == QLatin1String("9");
}

bool VendaComIntermediador(const LinhaPedido &pedido) {
    return IndicaIntermediador(pedido.Texto(&Pedido::INDPRESS)) && pedido.Texto(&Pedido::IND_INTERMED).trimmed() == QLatin1String("1");
}

const records::ColumnTable<Pedido> &ColunasDoDocumento() {
    static const records::ColumnTable<Pedido> colunas = PedidoColumns().only({
        // The identification.
        &Pedido::NUM_NF,
        &Pedido::MODELO_NF,
        &Pedido::SERIE_NF,
        &Pedido::NATUREZA_OP,
        &Pedido::FORMA_PGT,
        &Pedido::MEIO_PAGAMENTO,
        &Pedido::DESCRICAO_MEIO_PAGAMENTO,
        &Pedido::DATAHORA_EMISSAO,
        &Pedido::DATAHORA_EMISSAO_DIGITADA,
        &Pedido::DATAHORA_SAIDAENTRADA,
        &Pedido::TP_NF,
        &Pedido::IDDEST,
        &Pedido::COD_MUNFG,
        &Pedido::TIPO_IMP_DANFE,
        &Pedido::TIPO_EMIS_NFE,
        &Pedido::TP_AMB,
        &Pedido::FIN_NFE,
        &Pedido::INDFINAL,
        &Pedido::INDPRESS,
        &Pedido::IND_INTERMED,
        &Pedido::CNPJ_INTERMED,
        &Pedido::ID_CAD_INT_TRAN,
        &Pedido::AUTXML_CNPJCPF,
        // The issuer.
        &Pedido::NOME_EMITENTE,
        &Pedido::NOME_FANTASIA_EMITENTE,
        &Pedido::CNPJ_EMITENTE,
        &Pedido::IE_EMITENTE,
        &Pedido::IM_EMITENTE,
        &Pedido::CNAE_EMITENTE,
        &Pedido::CRT_EMITENTE,
        &Pedido::FONE_EMITENTE,
        &Pedido::ENDERECO_EMITENTE,
        &Pedido::NRO_EMITENTE,
        &Pedido::COMPLEMENTO_EMITENTE,
        &Pedido::BAIRRO_EMITENTE,
        &Pedido::CEP_EMITENTE,
        &Pedido::CIDADE_EMITENTE,
        &Pedido::COD_MUN_EMITENTE,
        &Pedido::UF_EMITENTE,
        &Pedido::COD_UF_EMITENTE,
        &Pedido::PAIS_EMITENTE,
        &Pedido::COD_PAIS_EMITENTE,
        // The recipient.
        &Pedido::NOME_DESTINATARIO,
        &Pedido::CNPJ_DESTINATARIO,
        &Pedido::IE_DESTINATARIO,
        &Pedido::INDIE_DESTINATARIO,
        &Pedido::FONE_DESTINATARIO,
        &Pedido::EMAIL_DESTINATARIO,
        &Pedido::ENDERECO_DESTINATARIO,
        &Pedido::NRO_DESTINATARIO,
        &Pedido::COMPLEMENTO_DESTINATARIO,
        &Pedido::BAIRRO_DESTINATARIO,
        &Pedido::CEP_DESTINATARIO,
        &Pedido::CIDADE_DESTINATARIO,
        &Pedido::COD_MUN_DESTINATARIO,
        &Pedido::UF_DESTINATARIO,
        &Pedido::PAIS_DESTINATARIO,
        &Pedido::COD_PAIS_DESTINATARIO,
        // The pickup and delivery places.
        &Pedido::END_RETIRADA_DIF,
        &Pedido::CPFCNPJ_RETIRADA,
        &Pedido::LOGRADOURO_RETIRADA,
        &Pedido::NUMERO_RETIRADA,
        &Pedido::COMPLEMENTO_RETIRADA,
        &Pedido::BAIRRO_RETIRADA,
        &Pedido::MUN_RETIRADA,
        &Pedido::COD_MUN_RETIRADA,
        &Pedido::UF_RETIRADA,
        &Pedido::END_ENTREGA_DIF,
        &Pedido::CPFCNPJ_ENTREGA,
        &Pedido::LOGRADOURO_ENTREGA,
        &Pedido::NUMERO_ENTREGA,
        &Pedido::COMPLEMENTO_ENTREGA,
        &Pedido::BAIRRO_ENTREGA,
        &Pedido::MUN_ENTREGA,
        &Pedido::COD_MUN_ENTREGA,
        &Pedido::UF_ENTREGA,
        // The totals.
        &Pedido::BASE_ICMS,
        &Pedido::VALOR_ICMS,
        &Pedido::VALOR_ICMS_DESONERADO,
        &Pedido::VALOR_FCP,
        &Pedido::VALOR_FCPST,
        &Pedido::VALOR_FCPST_RET,
        &Pedido::VALOR_FCP_UFDEST,
        &Pedido::VALOR_ICMS_UFDEST,
        &Pedido::VALOR_ICMS_UFREMET,
        &Pedido::BASE_ICMS_SUBST,
        &Pedido::VALOR_ICMS_SUBST,
        &Pedido::VALOR_TOTALPRODUTO,
        &Pedido::VALOR_FRETE,
        &Pedido::VALOR_SEGURO,
        &Pedido::DESCONTO,
        &Pedido::VALOR_TOTAL_II,
        &Pedido::VALOR_IPI,
        &Pedido::VALOR_PIS,
        &Pedido::VALOR_COFINS,
        &Pedido::VALOR_TOTAL_OUTROS,
        &Pedido::VALOR_TOTALNF,
        &Pedido::VTOTTRIB,
        // The transport.
        &Pedido::TRANSP_FRETE_CONTA,
        &Pedido::TRANSP_NOME,
        &Pedido::TRANSP_CNPJ_CPF,
        &Pedido::TRANSP_IE,
        &Pedido::TRANSP_ENDER,
        &Pedido::TRANSP_MUNICIPIO,
        &Pedido::TRANSP_UF,
        &Pedido::TRANSP_PLACA_VEICULO,
        &Pedido::TRANSP_UF_VEICULO,
        &Pedido::TRANSP_REBOQUE_P1,
        &Pedido::TRANSP_UF_P1,
        &Pedido::TRANSP_REBOQUE_P2,
        &Pedido::TRANSP_UF_P2,
        &Pedido::TRANSP_QNT,
        &Pedido::TRANSP_ESPECIE,
        &Pedido::TRANSP_MARCA,
        &Pedido::TRANSP_NRO,
        &Pedido::TRANSP_PESO_L,
        &Pedido::TRANSP_PESO_B,
        // The bill and the additional information.
        &Pedido::NUMERO_FATURA,
        &Pedido::VALOR_ORIGINAL_FATURA,
        &Pedido::VALOR_DESCONTO_FATURA,
        &Pedido::VALOR_LIQUIDO_FATURA,
        &Pedido::INFADFISCO,
        &Pedido::INFO_COMPLEMENTAR,
    });
    return colunas;
}

IBSCBSDoDocumento IBSCBSDaNota(const LinhaPedido &pedido, const QList<ItemPedido> &itens, Leiaute leiaute) {
    IBSCBSDoDocumento ibscbs;
    const bool regimeNormal = pedido.Registro().CRT_EMITENTE == 3;
    const bool algum = std::any_of(itens.begin(), itens.end(), [](const ItemPedido &i) {
        return !i.IBSCBS_CST.trimmed().isEmpty() || !i.IBSCBS_CCLASSTRIB.trimmed().isEmpty();
    });
    if (!RegistroDoLeiaute(leiaute).ibscbs || !regimeNormal || !algum) return ibscbs;
    ibscbs.tabela = TabelaClassificacaoIBSCBS();
    const TabelaIBSCBS &tabela = ibscbs.tabela;
    ibscbs.escrito = true;
    ibscbs.ano = pedido.Registro().DATAHORA_EMISSAO.date().year();
    ibscbs.totais = TotaisIBSCBS(itens, tabela);
    for (const GrupoIBSCBS &g : GruposIBSCBSTot()) {
        for (const MembroIBSCBS &m : g.membros) {
            if (m.forma == FormaIBSCBS::Valor)
                ibscbs.somas.insert(QLatin1String(g.caminho) + QLatin1Char('/') + QLatin1String(m.elemento),
                                    SomaIBSCBS(itens, tabela, m.parcelas));
        }
    }
    return ibscbs;
}

Pedido LerPedidoDoDocumento(TDM1 &dm, int codPedidos) { return PedidoDaGeracao(dm, codPedidos, ColunasDoDocumento()); }

ResultadoGeracao GerarXMLNFe(TDM1 &dm, const GeracaoNFe &geracao, const AmbienteGeracao &ambiente) {
    ResultadoGeracao resultado;

    QString pasta = AppFolder::fromStoredPath(geracao.Pasta);
    while (pasta.size() > 1 && pasta.endsWith(QLatin1Char('/'))) pasta.chop(1);
    const QString pastaDestino = geracao.ExportandoXML ? pasta : pasta + QLatin1Char('/') + kPastaAssinar;
    // A folder that cannot be made shows as a failed save below.
    QDir().mkpath(pastaDestino);

    const auto falha = [&](const QString &titulo, const QString &motivo) {
        qWarning().noquote() << "NF-e of order" << geracao.COD_PEDIDOS << "not generated:" << motivo;
        resultado.error = dateTimeText(ambiente.Relogio()) + titulo + QLatin1Char('\n') + motivo;
        resultado.Arquivo.clear();
        resultado.CaminhoArquivo.clear();
        resultado.avisos = {{resultado.error, UserQuestions::Icon::Error}};
        return resultado;
    };

    std::shared_ptr<IXMLTNFe> nfe;
    try {
        const std::optional<Leiaute> lido = LeiauteDaVersao(geracao.Versao);
        if (!lido) {
            throw ErroGeracao(
                QStringLiteral("A versão do leiaute \"%1\" (VersaoXML da seção [NFe] da configuração) não é 3.10 nem "
                               "4.00.")
                    .arg(geracao.Versao));
        }
        const Leiaute leiaute = *lido;
        nfe = NewNFe();
        nfe->OwnerDocument()->SetEncoding(QStringLiteral("UTF-8"));

        Pedido gravado = LerPedidoDoDocumento(dm, geracao.COD_PEDIDOS);
        const LinhaPedido pedido(gravado, ColunasDoDocumento(), QStringLiteral("Nota"));
        // Checked before the order takes a number or a key.
        const int tpAmb = AmbienteDoPedido(pedido);
        const QString formaEmissao = FormaDeEmissao(pedido);
        // An export writes the order as it stands; the road issues it now.
        if (!geracao.ExportandoXML) MomentoDaEmissao(gravado, ambiente.Relogio(), formaEmissao);
        ItensPedido itens = LerItens(dm, geracao.COD_PEDIDOS);
        const QList<ReferenciaNFe> referencias = LerReferencias(dm, geracao.COD_PEDIDOS);
        const QString documento = DocumentoLimpo(pedido.Texto(&Pedido::CNPJ_EMITENTE));
        QString serie = pedido.Limpo(&Pedido::SERIE_NF, u'N', 3);
        if (serie.isEmpty()) serie = QStringLiteral("0");

        const int sorteado = ambiente.Sorteio ? ambiente.Sorteio(99999999) : NumeroAleatorio(99999999);
        const QString codigoNumerico = CompletarZerosEsquerda(QString::number(sorteado), 8);
        const QDateTime emissao = pedido.DataHora(&Pedido::DATAHORA_EMISSAO, "dhEmi");
        const auto chaveDoNumero = [&](const QString &numero) {
            return MontarChaveAcesso(pedido.Texto(&Pedido::COD_UF_EMITENTE), emissao.toString(QStringLiteral("yyMM")),
                                     documento, CompletarZerosEsquerda(pedido.Texto(&Pedido::MODELO_NF), 2),
                                     CompletarZerosEsquerda(serie, 3), CompletarZerosEsquerda(numero, 9), formaEmissao,
                                     codigoNumerico, true);
        };

        // A number, once given, stays with the order, and its key is stored before the document is
        // filled, so that the row keeps the key even when a later step fails. An order without a
        // number is filled first, with a stand-in that its number and key then replace: whatever
        // the order's own data refuses stops here, and no number is spent on an order never sent.
        resultado.NumNFAtual = pedido.Texto(&Pedido::NUM_NF).trimmed();
        const bool semNumero = resultado.NumNFAtual.isEmpty();
        // The stand-in is a number the layout takes, so that the whole document is checked before
        // the order takes its own.
        const QString numeroEscrito = semNumero ? QStringLiteral("1") : resultado.NumNFAtual;
        QString chave = chaveDoNumero(numeroEscrito);
        if (!semNumero) {
            GravarChave(dm, geracao.COD_PEDIDOS, chave.right(1), chave, leiaute, gravado);
            resultado.ChaveNFe = chave;
        }
        const std::shared_ptr<IXMLInfNFe> inf = nfe->Get_infNFe();
        inf->Set_versao(VersaoDoLeiaute(leiaute));
        inf->Set_Id(QStringLiteral("NFe") + chave);
        EscreverIdentificacao(*inf->Get_ide(), pedido, codigoNumerico, serie, numeroEscrito, formaEmissao,
                              chave.right(1), ambiente.FusoHorario, leiaute, geracao);
        EscreverReferencias(*inf->Get_ide(), referencias);
        EscreverPartes(*inf, pedido, tpAmb);
        const IBSCBSDoDocumento ibscbs = IBSCBSDaNota(pedido, itens.itens, leiaute);
        EscreverItens(*inf, itens, pedido.Valor(&Pedido::VALOR_FRETE, "vFrete"),
                      pedido.Valor(&Pedido::VALOR_SEGURO, "vSeg"), leiaute, ibscbs);
        EscreverFechamento(dm, *inf, pedido, geracao.COD_PEDIDOS, leiaute, ibscbs);
        if (RegistroDoLeiaute(leiaute).infRespTec) EscreverResponsavelTecnico(*inf, geracao.RespTec);
        ConferirLeiaute(*nfe);

        if (semNumero) {
            resultado.Numeracao = ProximoNumeroNF(dm, geracao.COD_PEDIDOS);
            static const records::ColumnTable<Pedido> numero = PedidoColumns().only({&Pedido::NUM_NF});
            resultado.NumNFAtual = PedidoDaGeracao(dm, geracao.COD_PEDIDOS, numero).NUM_NF.trimmed();
            if (resultado.NumNFAtual.isEmpty()) {
                throw ErroGeracao(QStringLiteral("A nota não recebeu número."));
            }
            chave = chaveDoNumero(resultado.NumNFAtual);
            inf->Set_Id(QStringLiteral("NFe") + chave);
            inf->Get_ide()->Set_nNF(LimparCampo(resultado.NumNFAtual, u'N', 9));
            inf->Get_ide()->Set_cDV(LimparCampo(chave.right(1), u'N', 1));
            GravarChave(dm, geracao.COD_PEDIDOS, chave.right(1), chave, leiaute, gravado);
            resultado.ChaveNFe = chave;
        }
    } catch (const std::exception &e) {
        // ErroGeracao, ConversionError and XmlError alike carry the reason for the user.
        return falha(QStringLiteral(" - Erro ao Gerar Nota Fiscal Eletrônica!"), QString::fromUtf8(e.what()));
    }

    const QString nome = QStringLiteral("NFe_") + resultado.NumNFAtual + QLatin1Char('_') +
                         ambiente.Relogio().date().toString(QStringLiteral("ddMMyyyy")) + QStringLiteral(".xml");
    const QString caminho = pastaDestino + QLatin1Char('/') + nome;
    try {
        resultado.Gravado = nfe->OwnerDocument()->SaveToFile(caminho);
    } catch (const std::exception &e) {
        return falha(QStringLiteral(" - Erro ao Salvar Nota Fiscal Eletrônica!"), QString::fromUtf8(e.what()));
    }
    resultado.CaminhoArquivo = caminho;
    resultado.Documento = nfe->OwnerDocument();
    if (geracao.ExportandoXML) {
        resultado.avisos = {{QStringLiteral("XML gerado.")}};
    } else {
        resultado.Arquivo = nome;
    }
    return resultado;
}
