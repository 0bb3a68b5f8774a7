// One det per item of the order: the product, the item's import declarations with their
// additions, and its taxes.
#include "engine/database/sql_statement.h"
#include "engine/generation/erro_geracao.h"
#include "engine/generation/generation_stages.h"
#include "engine/text_helpers.h"

#include <QHash>
#include <QList>

#include <algorithm>

namespace {

void Abrir(TDM1 &dm, BufferedQuery &consulta, const QString &sql, const SqlParams &parametros) {
    try {
        consulta.open(dm, sql, parametros);
    } catch (const DatabaseError &e) {
        throw ErroGeracao(QStringLiteral("Erro ao ler a nota: ") + e.message());
    }
}

// The rows of `consulta` grouped by the integer key in `coluna`, each group in the query's order.
QHash<int, QList<ResultRow>> AgruparPor(BufferedQuery &consulta, const char *coluna) {
    QHash<int, QList<ResultRow>> grupos;
    for (consulta.first(); !consulta.eof(); consulta.next()) {
        const LinhaGeracao linha(consulta.row(), QString());
        grupos[linha.Texto(coluna).toInt()].append(consulta.row());
    }
    return grupos;
}

void EscreverProduto(IXMLProd &prod, const LinhaGeracao &item, const Decimal &frete) {
    prod.Set_cProd(item.Limpo("REF_PRODUTOS", u'C', 60));
    prod.Set_cEAN(item.Limpo("cEAN", u'N', 14));
    prod.Set_xProd(item.Limpo("PRODUTO", u'C', 120));
    prod.Set_NCM(item.Limpo("NCM", u'N', 8));
    prod.Set_CFOP(item.Limpo("CFOP", u'N', 4));
    prod.Set_uCom(item.Limpo("APR_UND", u'C', 6));
    prod.Set_qCom(item.Numero("QUANTIDADE", "qCom", 4));
    prod.Set_vUnCom(item.Numero("PRC_VENDA", "vUnCom"));
    prod.Set_vProd(item.Numero("SUBTOTAL", "vProd"));
    prod.Set_cEANTrib(item.Limpo("cEANTrib", u'N', 15));
    prod.Set_uTrib(item.Limpo("UN_TRIB", u'C', 6));
    prod.Set_qTrib(item.Numero("QTD_TRIB", "qTrib", 4));
    prod.Set_vUnTrib(item.Numero("VALOR_UNTRIB", "vUnTrib"));
    if (!frete.isZero()) prod.Set_vFrete(frete.toString(2));
    if (const auto desconto = item.NumeroOpcional("VALOR_DESCONTO", "vDesc")) prod.Set_vDesc(*desconto);
    if (const auto outros = item.NumeroOpcional("VALOR_OUTROS", "vOutro")) prod.Set_vOutro(*outros);
    prod.Set_indTot(item.Limpo("IND_TOT", u'N', 1));
}

void EscreverAdicoes(IXMLDI &di, const LinhaGeracao &declaracao, const ItensPedido &importacoes) {
    int sequencia = 0;
    for (const ResultRow &adicao : importacoes.adicoes.value(declaracao.Texto("COD_IMPORTACAO").toInt())) {
        ++sequencia;
        const LinhaGeracao linha(adicao, declaracao.Onde() + QStringLiteral(", adição %1").arg(sequencia));
        IXMLAdi &adi = *di.Get_adi()->Add();
        adi.Set_nAdicao(linha.Limpo("NUMERO", u'N', 3));
        adi.Set_nSeqAdic(LimparCampo(QString::number(sequencia), u'N', 3));
        adi.Set_cFabricante(linha.Limpo("COD_FABRICANTE", u'C', 60));
        if (const auto desconto = linha.NumeroOpcional("DESCONTO", "vDescDI")) adi.Set_vDescDI(*desconto);
        if (!linha.Texto("NUMERO_DRAWBACK").isEmpty()) adi.Set_nDraw(linha.Limpo("NUMERO_DRAWBACK", u'C', 60));
    }
}

// The import declarations of the item.
void EscreverImportacoes(IXMLProd &prod, const LinhaGeracao &item, const ItensPedido &importacoes) {
    for (const ResultRow &registro : importacoes.declaracoes.value(item.Texto("COD_PEDIDOS_ITENS").toInt())) {
        const LinhaGeracao linha(registro, QString());
        const LinhaGeracao declaracao(
            registro, item.Onde() + QStringLiteral(", declaração de importação ") + linha.Texto("NUMERO"));
        IXMLDI &di = *prod.Get_DI()->Add();
        di.Set_nDI(declaracao.Limpo("NUMERO", u'C', 60));
        di.Set_dDI(LimparCampo(declaracao.TextoDataAnulavel("DATA"), u'C', 60));
        di.Set_xLocDesemb(declaracao.Limpo("LOCAL_ADUANEIRO", u'C', 60));
        di.Set_UFDesemb(declaracao.Limpo("UF_ADUANEIRO", u'C', 60));
        di.Set_dDesemb(LimparCampo(declaracao.TextoDataAnulavel("DATA_ADUANEIRO"), u'C', 60));
        di.Set_tpViaTransp(declaracao.Limpo("COD_TRANSPORTE", u'C', 60));
        // Optional in the layout: left out rather than written empty.
        const QString afrmm = declaracao.NumeroAnulavel("VALOR_AFRMM", "vAFRMM");
        if (!afrmm.isEmpty()) di.Set_vAFRMM(afrmm);
        di.Set_tpIntermedio(declaracao.Limpo("COD_TIPO_IMPORTACAO", u'C', 60));
        if (!declaracao.Texto("CNPJ_ADQUIRENTE").isEmpty()) di.Set_CNPJ(declaracao.Limpo("CNPJ_ADQUIRENTE", u'C', 60));
        if (!declaracao.Texto("UF_ADQUIRENTE").isEmpty())
            di.Set_UFTerceiro(declaracao.Limpo("UF_ADQUIRENTE", u'C', 60));
        di.Set_cExportador(declaracao.Limpo("COD_EXPORTADOR", u'C', 60));
        EscreverAdicoes(di, declaracao, importacoes);
    }
}

// The current row of `itens`, named for the messages by its position `m` and its product code.
LinhaGeracao LinhaDoItem(BufferedQuery &itens, int m) {
    const LinhaGeracao semNome(itens.row(), QString());
    return LinhaGeracao(itens.row(), [m, codigo = semNome.Texto("REF_PRODUTOS")] {
        return QStringLiteral("Item %1 (código %2)").arg(m + 1).arg(codigo);
    });
}

// An item's import tax, IOF and customs values go into the document only inside its import group,
// which needs a numbered declaration; without one they would be lost from the item while the
// order's totals count them.
void ConferirImportacao(const ItensPedido &lidos, const LinhaGeracao &item) {
    const std::pair<const char *, const char *> valores[] = {
        {"VALOR_II", "vII"}, {"VALOR_IOF", "vIOF"}, {"VALOR_DESP_ADU", "vDespAdu"}};
    for (const auto &[coluna, elemento] : valores) {
        const std::optional<Decimal> valor = item.Valor(coluna, elemento);
        if (valor && valor->scaled(2) != 0 && !TemDeclaracaoNumerada(lidos, item)) {
            item.Falhar(QStringLiteral("o item tem valor de II, IOF ou despesas aduaneiras (%1 %2) sem uma "
                                       "declaração de importação numerada. Inclua a declaração na página "
                                       "\"Importação\" ou zere esses valores.")
                            .arg(QLatin1String(coluna), valor->toString(2)));
        }
    }
}

}  // namespace

bool TemDeclaracaoNumerada(const ItensPedido &itens, const LinhaGeracao &item) {
    const QList<ResultRow> declaracoes = itens.declaracoes.value(item.Texto("COD_PEDIDOS_ITENS").toInt());
    if (declaracoes.isEmpty()) return false;
    return !LinhaGeracao(declaracoes.last(), QString()).Texto("NUMERO").isEmpty();
}

QList<Decimal> RateioFrete(const Decimal &frete, const QList<Decimal> &valores) {
    // In cents; the products of two amounts may pass 64 bits.
    __extension__ using Largo = __int128;
    const qint64 total = frete.scaled(2);
    QList<qint64> centavos;
    Largo soma = 0;
    for (const Decimal &valor : valores) {
        centavos.append(valor.scaled(2));
        soma += centavos.last();
    }
    QList<Decimal> cotas;
    qint64 repartido = 0;
    for (qsizetype i = 0; i < centavos.size(); ++i) {
        qint64 cota = total - repartido;  // the last item takes what rounding left over
        if (i + 1 < centavos.size()) {
            const Largo proporcional = soma > 0 ? (2 * Largo(total) * centavos[i] + soma) / (2 * soma) : 0;
            // Shares rounded up may not leave the last one below zero.
            cota = qint64(std::min<Largo>(proporcional, total - repartido));
        }
        repartido += cota;
        cotas.append(Decimal::fromUnits(cota * 100));
    }
    return cotas;
}

ItensPedido LerItens(TDM1 &dm, int codPedidos) {
    const SqlParams pedido = {{QStringLiteral("COD_PEDIDOS"), codPedidos}};
    ItensPedido lidos;
    // Through the index that holds them in order: the engine's own choice would sort all the rows
    // of the order in its memory.
    Abrir(dm, lidos.itens,
          QStringLiteral("select * from PEDIDOS_ITENS where COD_PEDIDOS = :COD_PEDIDOS\n"
                         "plan (PEDIDOS_ITENS order IX_PEDIDOS_ITENS_ORDEM index (IX_PEDIDOS_ITENS_ORDEM))\n"
                         "order by COD_PEDIDOS, NUM_ITEM, COD_PEDIDOS_ITENS"),
          pedido);
    if (lidos.itens.recordCount() > kMaximoItens) {
        throw ErroGeracao(QStringLiteral("A nota tem %1 itens; uma NF-e aceita no máximo %2. "
                                         "Divida os itens em mais de uma nota.")
                              .arg(lidos.itens.recordCount())
                              .arg(kMaximoItens));
    }
    // One query for all declarations of the order and one for all their additions, instead of one
    // per item and one per declaration.
    BufferedQuery declaracoes;
    Abrir(dm, declaracoes,
          QStringLiteral("select d.* from IMPORTACAO_NFE d\n"
                         "join PEDIDOS_ITENS i on i.COD_PEDIDOS_ITENS = d.COD_PEDIDOS_ITENS\n"
                         "where i.COD_PEDIDOS = :COD_PEDIDOS\n"
                         "order by d.COD_PEDIDOS_ITENS, d.COD_IMPORTACAO"),
          pedido);
    lidos.declaracoes = AgruparPor(declaracoes, "COD_PEDIDOS_ITENS");
    BufferedQuery adicoes;
    Abrir(dm, adicoes,
          QStringLiteral("select a.* from ADICAO_IMPORTACAO_NFE a\n"
                         "join IMPORTACAO_NFE d on d.COD_IMPORTACAO = a.COD_IMPORTACAO\n"
                         "join PEDIDOS_ITENS i on i.COD_PEDIDOS_ITENS = d.COD_PEDIDOS_ITENS\n"
                         "where i.COD_PEDIDOS = :COD_PEDIDOS\n"
                         "order by a.COD_IMPORTACAO, a.COD_ADICAO_IMPORTACAO_NFE"),
          pedido);
    lidos.adicoes = AgruparPor(adicoes, "COD_IMPORTACAO");
    int m = 0;
    for (lidos.itens.first(); !lidos.itens.eof(); lidos.itens.next())
        ConferirImportacao(lidos, LinhaDoItem(lidos.itens, m++));
    return lidos;
}

void EscreverItens(IXMLInfNFe &inf, ItensPedido &lidos, const std::optional<Decimal> &frete) {
    BufferedQuery &itens = lidos.itens;
    // The total vFrete must be the sum of the items' vFrete: the order's freight is shared out by
    // the items' values. A missing value counts as nothing here; writing the item stops on it.
    QList<Decimal> valores;
    for (itens.first(); !itens.eof(); itens.next()) {
        valores.append(LinhaDoItem(itens, int(valores.size())).Valor("SUBTOTAL", "vProd").value_or(Decimal()));
    }
    const QList<Decimal> fretes = RateioFrete(frete.value_or(Decimal()), valores);
    int m = 0;
    for (itens.first(); !itens.eof(); itens.next()) {
        {
            const LinhaGeracao item = LinhaDoItem(itens, m);
            IXMLDet &det = *inf.Get_det()->Add();
            det.Set_nItem(QString::number(m + 1));
            IXMLProd &prod = *det.Get_prod();
            EscreverProduto(prod, item, fretes[m]);
            EscreverImportacoes(prod, item, lidos);
            EscreverImpostos(*det.Get_imposto(), item, TemDeclaracaoNumerada(lidos, item));
        }
        // The document grows by what the rows held: each row goes once it is written.
        itens.forgetRow();
        ++m;
    }
}
