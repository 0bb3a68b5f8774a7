// One det per item of the order: the product, the item's import declarations with their
// additions, and its taxes.
#include "engine/database/sql_statement.h"
#include "engine/generation/erro_geracao.h"
#include "engine/generation/generation_stages.h"
#include "engine/invoice/cest.h"
#include "engine/invoice/rastro_medicamento.h"
#include "engine/invoice/tabela_ibscbs.h"
#include "engine/invoice/tax_groups.h"
#include "nfe_model/xml_node.h"
#include "engine/text_helpers.h"

#include <QHash>
#include <QList>
#include <QStringList>

#include <algorithm>

#include <libxml/tree.h>

namespace {

// The item columns the document reads, with every column of the table of tax groups.
QList<records::ColumnTable<ItemPedido>::Member> ComOsDaTabela(QList<records::ColumnTable<ItemPedido>::Member> colunas) {
    using Membro = records::ColumnTable<ItemPedido>::Member;
    const auto juntar = [&colunas](const Membro &coluna) {
        if (!colunas.contains(coluna)) colunas << coluna;
    };
    for (const GrupoImposto &g : GruposImposto()) {
        for (const MembroGrupo &m : g.membros) {
            if (m.coluna) juntar(m.coluna);
            if (m.antes) juntar(m.antes);
            if (m.ehCodigo()) juntar(m.codigo);
        }
    }
    for (const GrupoIBSCBS &g : GruposIBSCBS()) {
        for (const MembroIBSCBS &m : g.membros) {
            if (m.codigo) juntar(m.codigo);
            for (MembroGrupo::Coluna coluna : m.parcelas) juntar(coluna);
        }
    }
    return colunas;
}

const records::ColumnTable<ItemPedido> &ColunasDoItem() {
    static const records::ColumnTable<ItemPedido> colunas = ItemPedidoColumns().only(ComOsDaTabela({
        &ItemPedido::REF_PRODUTOS,
        &ItemPedido::CEAN,
        &ItemPedido::PRODUTO,
        &ItemPedido::NCM,
        &ItemPedido::CFOP,
        &ItemPedido::APR_UND,
        &ItemPedido::QUANTIDADE,
        &ItemPedido::PRC_VENDA,
        &ItemPedido::PRECO_UNITARIO_COM,
        &ItemPedido::SUBTOTAL,
        &ItemPedido::CEANTRIB,
        &ItemPedido::UN_TRIB,
        &ItemPedido::QTD_TRIB,
        &ItemPedido::VALOR_UNTRIB,
        &ItemPedido::PRECO_UNITARIO_TRIB,
        &ItemPedido::VALOR_DESCONTO,
        &ItemPedido::VALOR_OUTROS,
        &ItemPedido::IND_TOT,
        &ItemPedido::VTOTTRIB,
        &ItemPedido::S_TRIB,
        &ItemPedido::ORIGEM_MERCADORIA,
        &ItemPedido::MODBC_ICMS,
        &ItemPedido::BASE_ICMS,
        &ItemPedido::ALIQUOTA_ICMS,
        &ItemPedido::VALOR_ICMS,
        &ItemPedido::MODBCST,
        &ItemPedido::PERC_MVAST,
        &ItemPedido::PERC_REDBCST,
        &ItemPedido::VALOR_BCST,
        &ItemPedido::ALIQ_ICMSST,
        &ItemPedido::VALOR_ICMSST,
        &ItemPedido::ICMSSN_MODBCST,
        &ItemPedido::ICMSSN_PMVAST,
        &ItemPedido::ICMSSN_PREDBCST,
        &ItemPedido::ICMSSN_VBCST,
        &ItemPedido::ICMSSN_PICMSST,
        &ItemPedido::ICMSSN_VICMSST,
        &ItemPedido::ICMSSN_PREDBC,
        &ItemPedido::ICMSSN_PCREDSN,
        &ItemPedido::ICMSSN_VCREDICMSSN,
        &ItemPedido::CST_IPI,
        &ItemPedido::CLASSE_ENQ_IPI,
        &ItemPedido::COD_ENQ_IPI,
        &ItemPedido::BASE_IPI,
        &ItemPedido::ALIQUOTA_IPI,
        &ItemPedido::VALOR_IPI,
        &ItemPedido::BASE_II,
        &ItemPedido::VALOR_DESP_ADU,
        &ItemPedido::VALOR_II,
        &ItemPedido::VALOR_IOF,
        &ItemPedido::CST_PIS,
        &ItemPedido::VALOR_BC_PIS,
        &ItemPedido::ALIQ_PIS,
        &ItemPedido::VALOR_PIS,
        &ItemPedido::CST_COFINS,
        &ItemPedido::VALOR_BC_COFINS,
        &ItemPedido::ALIQ_COFINS,
        &ItemPedido::VALOR_COFINS,
        &ItemPedido::PERC_REDBC,
        &ItemPedido::VALOR_ICMS_DESON,
        &ItemPedido::MOT_DES_ICMS,
        &ItemPedido::VALOR_ICMS_OP,
        &ItemPedido::PERC_DIF,
        &ItemPedido::VALOR_ICMS_DIF,
        &ItemPedido::VALOR_BCST_RET,
        &ItemPedido::PERC_ST_RET,
        &ItemPedido::VALOR_ICMS_SUBSTITUTO,
        &ItemPedido::VALOR_ICMSST_RET,
        &ItemPedido::BASE_FCP,
        &ItemPedido::PERC_FCP,
        &ItemPedido::VALOR_FCP,
        &ItemPedido::BASE_FCPST,
        &ItemPedido::PERC_FCPST,
        &ItemPedido::VALOR_FCPST,
        &ItemPedido::BASE_FCPST_RET,
        &ItemPedido::PERC_FCPST_RET,
        &ItemPedido::VALOR_FCPST_RET,
        &ItemPedido::QTD_BC_PIS,
        &ItemPedido::VALOR_ALIQ_PIS,
        &ItemPedido::QTD_BC_COFINS,
        &ItemPedido::VALOR_ALIQ_COFINS,
        &ItemPedido::BASE_ICMS_UFDEST,
        &ItemPedido::BASE_FCP_UFDEST,
        &ItemPedido::PERC_FCP_UFDEST,
        &ItemPedido::PERC_ICMS_UFDEST,
        &ItemPedido::PERC_ICMS_INTER,
        &ItemPedido::PERC_ICMS_INTER_PART,
        &ItemPedido::VALOR_FCP_UFDEST,
        &ItemPedido::VALOR_ICMS_UFDEST,
        &ItemPedido::VALOR_ICMS_UFREMET,
        &ItemPedido::CBENEF,
        &ItemPedido::CEST,
        &ItemPedido::COD_ANVISA,
        &ItemPedido::MOTIVO_ISENCAO_ANVISA,
        &ItemPedido::PRECO_MAXIMO_CONSUMIDOR,
    }));
    return colunas;
}

// The declaration and addition columns the document reads, with the column each is grouped by.
const records::ColumnTable<ImportacaoNFe> &ColunasDaDeclaracao() {
    static const records::ColumnTable<ImportacaoNFe> colunas = ImportacaoNFeColumns().only({
        &ImportacaoNFe::COD_PEDIDOS_ITENS,
        &ImportacaoNFe::NUMERO,
        &ImportacaoNFe::DATA,
        &ImportacaoNFe::LOCAL_ADUANEIRO,
        &ImportacaoNFe::UF_ADUANEIRO,
        &ImportacaoNFe::DATA_ADUANEIRO,
        &ImportacaoNFe::COD_TRANSPORTE,
        &ImportacaoNFe::VALOR_AFRMM,
        &ImportacaoNFe::COD_TIPO_IMPORTACAO,
        &ImportacaoNFe::CNPJ_ADQUIRENTE,
        &ImportacaoNFe::UF_ADQUIRENTE,
        &ImportacaoNFe::COD_EXPORTADOR,
    });
    return colunas;
}

const records::ColumnTable<AdicaoImportacao> &ColunasDaAdicao() {
    static const records::ColumnTable<AdicaoImportacao> colunas = AdicaoImportacaoColumns().only({
        &AdicaoImportacao::COD_IMPORTACAO,
        &AdicaoImportacao::NUMERO,
        &AdicaoImportacao::COD_FABRICANTE,
        &AdicaoImportacao::DESCONTO,
        &AdicaoImportacao::NUMERO_DRAWBACK,
    });
    return colunas;
}

// The columns of `colunas` for a select in which its table goes by `apelido`.
template <class R>
QString ListaComApelido(const records::ColumnTable<R> &colunas, const QString &apelido) {
    QStringList nomes{apelido + QLatin1Char('.') + colunas.keyColumn()};
    for (const records::Column<R> &coluna : colunas.columns()) nomes << apelido + QLatin1Char('.') + coluna.name();
    return nomes.join(QStringLiteral(", "));
}

// The rows of `sql` as records of `colunas`.
template <class R>
QList<R> Ler(TDM1 &dm, const records::ColumnTable<R> &colunas, const QString &sql, const SqlParams &parametros) {
    QList<R> lidos;
    try {
        BufferedQuery consulta;
        consulta.open(dm, sql, parametros);
        lidos.reserve(consulta.recordCount());
        for (consulta.first(); !consulta.eof(); consulta.next()) {
            colunas.load(consulta.row(), lidos.emplace_back());
            consulta.forgetRow();
        }
    } catch (const DatabaseError &e) {
        throw ErroGeracao(QStringLiteral("Erro ao ler a nota: ") + e.message());
    }
    return lidos;
}

// `linhas` grouped by `chave`, each group in the order of `linhas`.
template <class R, class Chave>
QHash<int, QList<R>> AgruparPor(const QList<R> &linhas, Chave chave) {
    QHash<int, QList<R>> grupos;
    for (const R &linha : linhas) grupos[chave(linha)].append(linha);
    return grupos;
}

// A product without a barcode: an empty element in 3.10; layout 4.00 asks it to say so.
QString CodigoDeBarras(const LinhaItem &item, QString ItemPedido::*coluna, int tamanho, Leiaute leiaute) {
    const QString codigo = item.Limpo(coluna, u'N', tamanho);
    return codigo.isEmpty() && RegistroDoLeiaute(leiaute).semGtin ? QStringLiteral("SEM GTIN") : codigo;
}

void EscreverProduto(IXMLProd &prod, const LinhaItem &item, const Decimal &frete, const Decimal &seguro,
                     Leiaute leiaute) {
    prod.Set_cProd(item.Limpo(&ItemPedido::REF_PRODUTOS, u'C', 60));
    prod.Set_cEAN(CodigoDeBarras(item, &ItemPedido::CEAN, 14, leiaute));
    prod.Set_xProd(item.Limpo(&ItemPedido::PRODUTO, u'C', 120));
    prod.Set_NCM(item.Limpo(&ItemPedido::NCM, u'N', 8));
    // The goods' code under tax substitution, as layout 4.00 places it.
    if (RegistroDoLeiaute(leiaute).cest && !item.Texto(&ItemPedido::CEST).trimmed().isEmpty())
        prod.Set_CEST(item.Limpo(&ItemPedido::CEST, u'N', 7));
    // The state's benefit code came with layout 4.00.
    if (RegistroDoLeiaute(leiaute).cBenef && !item.Texto(&ItemPedido::CBENEF).trimmed().isEmpty())
        prod.Set_cBenef(item.Limpo(&ItemPedido::CBENEF, u'C', 10));
    prod.Set_CFOP(item.Limpo(&ItemPedido::CFOP, u'N', 4));
    prod.Set_uCom(item.Limpo(&ItemPedido::APR_UND, u'C', 6));
    prod.Set_qCom(item.Numero(&ItemPedido::QUANTIDADE, "qCom", 4));
    prod.Set_vUnCom(item.Preco(&ItemPedido::PRECO_UNITARIO_COM, &ItemPedido::PRC_VENDA, "vUnCom"));
    prod.Set_vProd(item.Numero(&ItemPedido::SUBTOTAL, "vProd"));
    prod.Set_cEANTrib(CodigoDeBarras(item, &ItemPedido::CEANTRIB, 15, leiaute));
    prod.Set_uTrib(item.Limpo(&ItemPedido::UN_TRIB, u'C', 6));
    prod.Set_qTrib(item.Numero(&ItemPedido::QTD_TRIB, "qTrib", 4));
    prod.Set_vUnTrib(item.Preco(&ItemPedido::PRECO_UNITARIO_TRIB, &ItemPedido::VALOR_UNTRIB, "vUnTrib"));
    if (!frete.isZero()) prod.Set_vFrete(frete.toString(2));
    if (!seguro.isZero()) prod.Set_vSeg(seguro.toString(2));
    if (const auto desconto = item.NumeroOpcional(&ItemPedido::VALOR_DESCONTO, "vDesc")) prod.Set_vDesc(*desconto);
    if (const auto outros = item.NumeroOpcional(&ItemPedido::VALOR_OUTROS, "vOutro")) prod.Set_vOutro(*outros);
    prod.Set_indTot(item.Limpo(&ItemPedido::IND_TOT, u'N', 1));
}

// The item's batches and its medicine's data, in the places layout 4.00 gives them (after nFCI,
// med in the choice of specific products).
void EscreverRastroEMedicamento(IXMLProd &prod, const LinhaItem &item, Leiaute leiaute) {
    const ItemPedido &registro = item.Registro();
    if (RegistroDoLeiaute(leiaute).rastro) {
        for (const LoteItem &lote : registro.LOTES) {
            IXMLRastro &rastro = *prod.Get_rastro()->Add();
            rastro.Set_nLote(LimparCampo(lote.LOTE.trimmed(), u'C', 20));
            rastro.Set_qLote(lote.QUANTIDADE.value_or(Decimal()).toString());
            rastro.Set_dFab(lote.DATA_FABRICACAO.toString(Qt::ISODate));
            rastro.Set_dVal(lote.DATA_VALIDADE.toString(Qt::ISODate));
            if (!lote.COD_AGREGACAO.trimmed().isEmpty())
                rastro.Set_cAgreg(LimparCampo(lote.COD_AGREGACAO.trimmed(), u'C', 20));
        }
    }
    if (RegistroDoLeiaute(leiaute).medAnvisa && !registro.COD_ANVISA.trimmed().isEmpty()) {
        IXMLMed &med = *prod.Get_med()->Add();
        med.Set_cProdANVISA(registro.COD_ANVISA.trimmed());
        if (!registro.MOTIVO_ISENCAO_ANVISA.trimmed().isEmpty())
            med.Set_xMotivoIsencao(item.Limpo(&ItemPedido::MOTIVO_ISENCAO_ANVISA, u'C', 255));
        med.Set_vPMC(item.Numero(&ItemPedido::PRECO_MAXIMO_CONSUMIDOR, "vPMC"));
    }
}

// What the layout would refuse in the item's batches, medicine and CEST, named by the field
// before the order takes a number: the same rules as the item editor's "Adicionar", for items
// that came another way (an import, an older save).
void ConferirCamposDoItem(const LinhaItem &item, Leiaute leiaute) {
    const ItemPedido &registro = item.Registro();
    // A code of another shape is left to the layout check, which names it by its place.
    const QString cest = RecusaFormaCEST(registro.CEST).isEmpty() ? RecusaCEST(registro, leiaute) : QString();
    if (!cest.isEmpty()) item.Falhar(QStringLiteral("CEST: ") + cest);
    if (!RegistroDoLeiaute(leiaute).rastro) return;
    QList<RecusaDeCampo> recusados = RecusasDosLotes(registro.LOTES);
    recusados += RecusasDoMedicamento(registro.COD_ANVISA, registro.MOTIVO_ISENCAO_ANVISA,
                                      registro.PRECO_MAXIMO_CONSUMIDOR);
    if (!recusados.isEmpty()) item.Falhar(recusados.first().legenda + QStringLiteral(": ") + recusados.first().motivo);
}

void EscreverAdicoes(IXMLDI &di, const LinhaGeracao<ImportacaoNFe> &declaracao, const ItensPedido &importacoes) {
    int sequencia = 0;
    for (const AdicaoImportacao &adicao : importacoes.adicoes.value(declaracao.Registro().COD_IMPORTACAO)) {
        ++sequencia;
        const LinhaGeracao linha(adicao, ColunasDaAdicao(),
                                 declaracao.Onde() + QStringLiteral(", adição %1").arg(sequencia));
        IXMLAdi &adi = *di.Get_adi()->Add();
        adi.Set_nAdicao(linha.Limpo(&AdicaoImportacao::NUMERO, u'N', 3));
        adi.Set_nSeqAdic(LimparCampo(QString::number(sequencia), u'N', 3));
        adi.Set_cFabricante(linha.Limpo(&AdicaoImportacao::COD_FABRICANTE, u'C', 60));
        if (const auto desconto = linha.NumeroOpcional(&AdicaoImportacao::DESCONTO, "vDescDI"))
            adi.Set_vDescDI(*desconto);
        if (!linha.Texto(&AdicaoImportacao::NUMERO_DRAWBACK).isEmpty())
            adi.Set_nDraw(linha.Limpo(&AdicaoImportacao::NUMERO_DRAWBACK, u'C', 60));
    }
}

// The import declarations of the item.
void EscreverImportacoes(IXMLProd &prod, const LinhaItem &item, const ItensPedido &importacoes) {
    for (const ImportacaoNFe &registro : importacoes.declaracoes.value(item.Registro().COD_PEDIDOS_ITENS)) {
        const LinhaGeracao declaracao(registro, ColunasDaDeclaracao(),
                                      item.Onde() + QStringLiteral(", declaração de importação ") + registro.NUMERO);
        IXMLDI &di = *prod.Get_DI()->Add();
        di.Set_nDI(declaracao.Limpo(&ImportacaoNFe::NUMERO, u'C', 60));
        di.Set_dDI(LimparCampo(declaracao.TextoDataAnulavel(&ImportacaoNFe::DATA), u'C', 60));
        di.Set_xLocDesemb(declaracao.Limpo(&ImportacaoNFe::LOCAL_ADUANEIRO, u'C', 60));
        di.Set_UFDesemb(declaracao.Limpo(&ImportacaoNFe::UF_ADUANEIRO, u'C', 60));
        di.Set_dDesemb(LimparCampo(declaracao.TextoDataAnulavel(&ImportacaoNFe::DATA_ADUANEIRO), u'C', 60));
        di.Set_tpViaTransp(declaracao.Limpo(&ImportacaoNFe::COD_TRANSPORTE, u'C', 60));
        // Optional in the layout: left out rather than written empty.
        const QString afrmm = declaracao.NumeroAnulavel(&ImportacaoNFe::VALOR_AFRMM, "vAFRMM");
        if (!afrmm.isEmpty()) di.Set_vAFRMM(afrmm);
        di.Set_tpIntermedio(declaracao.Limpo(&ImportacaoNFe::COD_TIPO_IMPORTACAO, u'C', 60));
        if (!declaracao.Texto(&ImportacaoNFe::CNPJ_ADQUIRENTE).isEmpty())
            di.Set_CNPJ(declaracao.Limpo(&ImportacaoNFe::CNPJ_ADQUIRENTE, u'C', 60));
        if (!declaracao.Texto(&ImportacaoNFe::UF_ADQUIRENTE).isEmpty())
            di.Set_UFTerceiro(declaracao.Limpo(&ImportacaoNFe::UF_ADQUIRENTE, u'C', 60));
        di.Set_cExportador(declaracao.Limpo(&ImportacaoNFe::COD_EXPORTADOR, u'C', 60));
        EscreverAdicoes(di, declaracao, importacoes);
    }
}

// The item at position `m`, named for the messages by its position and its product code.
LinhaItem LinhaDoItem(const ItemPedido &item, int m) {
    return LinhaItem(item, ColunasDoItem(), [m, codigo = item.REF_PRODUTOS] {
        return QStringLiteral("Item %1 (código %2)").arg(m + 1).arg(codigo);
    });
}

// An item's import tax, IOF and customs values go into the document only inside its import group,
// which needs a numbered declaration; without one they would be lost from the item while the
// order's totals count them.
void ConferirImportacao(const ItensPedido &lidos, const LinhaItem &item) {
    const std::pair<LinhaItem::MembroValor, const char *> valores[] = {
        {&ItemPedido::VALOR_II, "vII"}, {&ItemPedido::VALOR_IOF, "vIOF"}, {&ItemPedido::VALOR_DESP_ADU, "vDespAdu"}};
    for (const auto &[coluna, elemento] : valores) {
        const std::optional<Decimal> valor = item.Valor(coluna, elemento);
        if (valor && valor->scaled(2) != 0 && !TemDeclaracaoNumerada(lidos, item.Registro())) {
            item.Falhar(QStringLiteral("o item tem valor de II, IOF ou despesas aduaneiras (%1 %2) sem uma "
                                       "declaração de importação numerada. Inclua a declaração na página "
                                       "\"Importação\" ou zere esses valores.")
                            .arg(item.Coluna(coluna), valor->toString(2)));
        }
    }
}

// The value of the element at `caminho` ("imposto/ICMS/*/vICMSST": `*` any child) under `no`, summed
// over every element the path reaches; nothing is made.
Decimal ValorEscrito(xmlNode *no, const QStringList &caminho) {
    if (caminho.isEmpty()) {
        xmlChar *texto = xmlNodeGetContent(no);
        const auto valor = Decimal::parse(QString::fromUtf8(reinterpret_cast<const char *>(texto)));
        xmlFree(texto);
        return valor.value_or(Decimal());
    }
    Decimal soma;
    for (xmlNode *c = no->children; c; c = c->next) {
        if (c->type != XML_ELEMENT_NODE) continue;
        const QString nome = QString::fromUtf8(reinterpret_cast<const char *>(c->name));
        if (caminho.first() == QLatin1String("*") || nome == caminho.first()) soma = soma + ValorEscrito(c, caminho.mid(1));
    }
    return soma;
}

// vItem, the item's part of the invoice's total, from what its det carries (rule VB01-10 of
// NT 2025.002): vProd - vDesc - vICMSDeson (where its group deducts it, indDeduzDeson 1) + vICMSST
// + vFCPST + vFrete + vSeg + vOutro + vII + vIPI + vIPIDevol, with vIBS and vCBS only where they add
// to the total (not in 2026, IBSCBSSomaAoTotal).
Decimal ValorDoItem(xmlNode *det, int ano) {
    const auto v = [det](const char *caminho) {
        return ValorEscrito(det, QString::fromLatin1(caminho).split(QLatin1Char('/')));
    };
    Decimal desonerado;
    for (xmlNode *icms = det->children; icms; icms = icms->next) {
        if (icms->type != XML_ELEMENT_NODE || !xmlStrEqual(icms->name, BAD_CAST "imposto")) continue;
        for (xmlNode *g = icms->children; g; g = g->next) {
            if (g->type != XML_ELEMENT_NODE || !xmlStrEqual(g->name, BAD_CAST "ICMS")) continue;
            for (xmlNode *grupo = g->children; grupo; grupo = grupo->next) {
                if (grupo->type != XML_ELEMENT_NODE) continue;
                const bool deduz = ValorEscrito(grupo, {QStringLiteral("indDeduzDeson")}) == Decimal::fromInteger(1);
                if (deduz) desonerado = desonerado + ValorEscrito(grupo, {QStringLiteral("vICMSDeson")});
            }
        }
    }
    Decimal valor = v("prod/vProd") - v("prod/vDesc") - desonerado + v("imposto/ICMS/*/vICMSST") +
                    v("imposto/ICMS/*/vFCPST") + v("prod/vFrete") + v("prod/vSeg") + v("prod/vOutro") +
                    v("imposto/II/vII") + v("imposto/IPI/IPITrib/vIPI") + v("impostoDevol/IPI/vIPIDevol");
    if (IBSCBSSomaAoTotal(ano))
        valor = valor + v("imposto/IBSCBS/gIBSCBS/vIBS") + v("imposto/IBSCBS/gIBSCBS/gCBS/vCBS");
    return valor;
}

}  // namespace

bool TemDeclaracaoNumerada(const ItensPedido &itens, const ItemPedido &item) {
    const auto declaracoes = itens.declaracoes.constFind(item.COD_PEDIDOS_ITENS);
    if (declaracoes == itens.declaracoes.cend() || declaracoes->isEmpty()) return false;
    return !declaracoes->last().NUMERO.isEmpty();
}

ItensPedido LerItens(TDM1 &dm, int codPedidos) {
    const records::ColumnTable<ItemPedido> &colunasItem = ColunasDoItem();
    const QString pedidoItem = ItemPedidoColumns().name(&ItemPedido::COD_PEDIDOS);
    const SqlParams pedido = {{pedidoItem, codPedidos}};
    ItensPedido lidos;
    // Through the index that holds them in order: the engine's own choice would sort all the rows
    // of the order in its memory.
    lidos.itens = Ler(dm, colunasItem,
                      QStringLiteral("select %1 from %2 where %3 = :%3\n"
                                     "plan (%2 order IX_PEDIDOS_ITENS_ORDEM index (IX_PEDIDOS_ITENS_ORDEM))\n"
                                     "order by %3, %4, %5")
                          .arg(colunasItem.selectList(), colunasItem.table(), pedidoItem,
                               ItemPedidoColumns().name(&ItemPedido::NUM_ITEM), colunasItem.keyColumn()),
                      pedido);
    if (lidos.itens.size() > kMaximoItens) {
        throw ErroGeracao(QStringLiteral("A nota tem %1 itens; uma NF-e aceita no máximo %2. "
                                         "Divida os itens em mais de uma nota.")
                              .arg(lidos.itens.size())
                              .arg(kMaximoItens));
    }
    // One query for all declarations of the order and one for all their additions, instead of one
    // per item and one per declaration.
    const records::ColumnTable<ImportacaoNFe> &colunasDeclaracao = ColunasDaDeclaracao();
    const QString itemDaDeclaracao = colunasDeclaracao.name(&ImportacaoNFe::COD_PEDIDOS_ITENS);
    const QList<ImportacaoNFe> declaracoes =
        Ler(dm, colunasDeclaracao,
            QStringLiteral("select %1 from %2 d\n"
                           "join %3 i on i.%4 = d.%5\n"
                           "where i.%6 = :%6\n"
                           "order by d.%5, d.%7")
                .arg(ListaComApelido(colunasDeclaracao, QStringLiteral("d")), colunasDeclaracao.table(),
                     colunasItem.table(), colunasItem.keyColumn(), itemDaDeclaracao, pedidoItem,
                     colunasDeclaracao.keyColumn()),
            pedido);
    lidos.declaracoes = AgruparPor(declaracoes, [](const ImportacaoNFe &d) { return d.COD_PEDIDOS_ITENS.value_or(0); });
    const records::ColumnTable<AdicaoImportacao> &colunasAdicao = ColunasDaAdicao();
    const QList<AdicaoImportacao> adicoes = Ler(
        dm, colunasAdicao,
        QStringLiteral("select %1 from %2 a\n"
                       "join %3 d on d.%4 = a.%5\n"
                       "join %6 i on i.%7 = d.%8\n"
                       "where i.%9 = :%9\n"
                       "order by a.%5, a.%10")
            .arg(ListaComApelido(colunasAdicao, QStringLiteral("a")), colunasAdicao.table(), colunasDeclaracao.table(),
                 colunasDeclaracao.keyColumn(), colunasAdicao.name(&AdicaoImportacao::COD_IMPORTACAO),
                 colunasItem.table(), colunasItem.keyColumn(), itemDaDeclaracao, pedidoItem, colunasAdicao.keyColumn()),
        pedido);
    lidos.adicoes = AgruparPor(adicoes, [](const AdicaoImportacao &a) { return a.COD_IMPORTACAO; });
    try {
        const QHash<int, QList<LoteItem>> lotes = LotesDoPedido(dm, codPedidos);
        for (ItemPedido &item : lidos.itens) item.LOTES = lotes.value(item.COD_PEDIDOS_ITENS);
    } catch (const DatabaseError &e) {
        throw ErroGeracao(QStringLiteral("Erro ao ler a nota: ") + e.message());
    }
    for (qsizetype m = 0; m < lidos.itens.size(); ++m) ConferirImportacao(lidos, LinhaDoItem(lidos.itens[m], int(m)));
    return lidos;
}

void EscreverItens(IXMLInfNFe &inf, ItensPedido &lidos, const std::optional<Decimal> &frete,
                   const std::optional<Decimal> &seguro, Leiaute leiaute, const IBSCBSDoDocumento &ibscbs) {
    QList<ItemPedido> &itens = lidos.itens;
    // The total vFrete must be the sum of the items' vFrete: the order's freight is shared out by
    // the items' values. A missing value counts as nothing here; writing the item stops on it.
    QList<Decimal> valores;
    for (const ItemPedido &item : itens) {
        valores.append(
            LinhaDoItem(item, int(valores.size())).Valor(&ItemPedido::SUBTOTAL, "vProd").value_or(Decimal()));
    }
    const QList<Decimal> fretes = RateioFrete(frete.value_or(Decimal()), valores);
    // So must the total vSeg be the items' vSeg: the insurance is shared out as the freight is.
    const QList<Decimal> seguros = RateioFrete(seguro.value_or(Decimal()), valores);
    for (qsizetype m = 0; m < itens.size(); ++m) {
        {
            const LinhaItem item = LinhaDoItem(itens[m], int(m));
            ConferirCamposDoItem(item, leiaute);
            IXMLDet &det = *inf.Get_det()->Add();
            det.Set_nItem(QString::number(m + 1));
            IXMLProd &prod = *det.Get_prod();
            EscreverProduto(prod, item, fretes[m], seguros[m], leiaute);
            EscreverImportacoes(prod, item, lidos);
            EscreverRastroEMedicamento(prod, item, leiaute);
            EscreverImpostos(*det.Get_imposto(), item, TemDeclaracaoNumerada(lidos, itens[m]), leiaute);
            if (ibscbs.escrito) {
                EscreverIBSCBS(*det.Get_imposto(), item, ibscbs.tabela);
                TXMLNode &no = dynamic_cast<TXMLNode &>(det);
                no.SetChildText("vItem", ValorDoItem(no.DomNode(), ibscbs.ano).toString(2));
            }
        }
        // The document grows by what the rows held: each row goes once it is written.
        itens[m] = ItemPedido();
    }
}
