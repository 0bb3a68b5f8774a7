#include "engine/database/list_queries.h"

#include "engine/database/cadastro_records.h"
#include "engine/database/emitente_records.h"
#include "engine/database/pedido_itens_records.h"
#include "engine/database/produto_records.h"

#include <QStringList>

namespace {

// The typed text as a LIKE pattern matching it anywhere.
SqlParams Texto(const QString &texto) {
    return {{QStringLiteral("TEXTO"), QLatin1Char('%') + escapeLikeText(texto) + QLatin1Char('%')}};
}

template <class R>
QString PorTexto(const records::ColumnTable<R> &t, const QString &selectList, const QString &column,
                 const QString &orderBy, const QString &extra = QString()) {
    return QStringLiteral("select %1 from %2 where %3 <> 0 and UPPER(%4) LIKE UPPER(:TEXTO) ESCAPE '\\'%5 order by %6")
        .arg(selectList, t.table(), t.keyColumn(), column, extra, orderBy);
}

}  // namespace

ListQuery ListaEstados() { return {QStringLiteral("select COD_UF_IBGE, DESC_UF from UF order by DESC_UF"), {}}; }

ListQuery ListaMunicipios() {
    return {QStringLiteral("select COD_MUN, COD_MUN_IBGE, DESC_MUN from MUNICIPIO order by DESC_MUN"), {}};
}

ListQuery ListaMunicipiosDaUF(int codUf) {
    // A municipality's IBGE code is the state's two digits followed by five.
    return {QStringLiteral("select COD_MUN, COD_MUN_IBGE, DESC_MUN from MUNICIPIO where COD_MUN <> 0 "
                           "and COD_MUN_IBGE between :DE and :ATE order by DESC_MUN"),
            {{QStringLiteral("DE"), codUf * 100000}, {QStringLiteral("ATE"), codUf * 100000 + 99999}}};
}

ListQuery ListaPaises() {
    return {QStringLiteral("select COD_PAIS_BACEN, DESC_PAIS from PAISES order by DESC_PAIS"), {}};
}

ListQuery ListaCFOP() {
    return {QStringLiteral("select COD_CFOP_CODIGO, DESC_OPERACAO from CFOP_CODIGO order by COD_CFOP_CODIGO"), {}};
}

ListQuery ListaSituacoesTributarias(Tributo tributo) {
    static const char *const colunas[] = {"ICMS", "IPI", "PIS", "COFINS"};
    return {QStringLiteral("select COD_SITUACAO_TRIBUTARIA, COD_ST, DESCRICAO from SITUACAO_TRIBUTARIA where %1 = 1 "
                           "and ENABLED = 1 order by COD_ST")
                .arg(QLatin1String(colunas[int(tributo)])),
            {}};
}

ListQuery ListaSituacoesICMS(bool simples) {
    return {QStringLiteral("select COD_SITUACAO_TRIBUTARIA, COD_ST, DESCRICAO from SITUACAO_TRIBUTARIA where ICMS = 1 "
                           "and ENABLED = 1 and SIMPLES_NACIONAL = :SIMPLES order by COD_ST"),
            {{QStringLiteral("SIMPLES"), simples ? 1 : 0}}};
}

ListQuery PesquisaEmitentesPorNome(const QString &texto) {
    const records::ColumnTable<Emitente> &t = EmitenteColumns();
    const QString nome = t.name(&Emitente::NOME_CONTRIBUINTE);
    return {PorTexto(t, t.selectList({}), nome, nome), Texto(texto)};
}

ListQuery PesquisaEmitentesPorCnpj(const QString &texto) {
    const records::ColumnTable<Emitente> &t = EmitenteColumns();
    return {PorTexto(t, t.selectList({}), t.name(&Emitente::CGC), t.name(&Emitente::NOME_CONTRIBUINTE)), Texto(texto)};
}

ListQuery PesquisaEmitentesDaNota(const QString &texto) {
    const records::ColumnTable<Emitente> &t = EmitenteColumns();
    const QString nome = t.name(&Emitente::NOME_CONTRIBUINTE);
    return {PorTexto(t, t.selectList({&Emitente::NOME_CONTRIBUINTE, &Emitente::UF, &Emitente::CGC}), nome, nome),
            Texto(texto)};
}

namespace {

ListQuery Cadastros(const QString &selectList, const QString &texto, const QString &tipo) {
    const records::ColumnTable<Cliente> &t = ClienteColumns();
    const QString nome = t.name(&Cliente::NOME);
    SqlParams params = Texto(texto);
    params.append({QStringLiteral("TIPO"), tipo});
    return {PorTexto(t, selectList, nome, nome, QStringLiteral(" and %1 = :TIPO").arg(t.name(&Cliente::TIPO))), params};
}

}  // namespace

ListQuery PesquisaCadastros(const QString &texto, const QString &tipo) {
    return Cadastros(ClienteColumns().selectList({}), texto, tipo);
}

ListQuery PesquisaCadastrosDaNota(const QString &texto, const QString &tipo) {
    return Cadastros(ClienteColumns().selectList({&Cliente::NOME, &Cliente::UF, &Cliente::CGCCPF}), texto, tipo);
}

ListQuery PesquisaProdutos(const QString &texto, CampoProduto campo, bool daNota) {
    const records::ColumnTable<Produto> &t = ProdutoColumns();
    const QString coluna = t.name(campo == CampoProduto::Nome ? &Produto::NOME : &Produto::REFERENCIA);
    const QString colunas = daNota ? t.selectList({&Produto::REFERENCIA, &Produto::NOME}) : t.selectList({});
    return {PorTexto(t, colunas, coluna, t.keyColumn()), Texto(texto)};
}

ListQuery PesquisaCFOP(const QString &texto) {
    return {QStringLiteral("select COD_CFOP_CODIGO, DESC_OPERACAO from CFOP_CODIGO where COD_CFOP_CODIGO <> 0 and "
                           "CAST(COD_CFOP_CODIGO AS VARCHAR(10)) LIKE :TEXTO ESCAPE '\\' order by COD_CFOP_CODIGO"),
            Texto(texto)};
}

ListQuery EventosDoPedido(int codPedidos, const QString &tipoEvento) {
    static const QStringList todas =
        QStringLiteral("NSEQEVENTO DESC_EVENTO DATAHORA_EVENTO NUM_PROT_RET_EVENTO COD_PEDIDOS COD_EVENTO_NFE ID "
                       "CORGAO_UF TP_AMB CPF_CNPJ CHAVE_NFE TP_EVENTO VERSAO_EVENTO XCORRECAO XCOND_USO "
                       "XJUSTIFICATIVA NUM_PROT_NF XML_ASSINATURA XML_RETORNO DATAHORA_REGEVENTO")
            .split(QLatin1Char(' '));
    // The columns the event's grid shows lead, in the grid's order: a cancellation has no sequence.
    QStringList colunas = todas;
    if (tipoEvento != QLatin1String("110110")) colunas.move(0, 4);
    return {QStringLiteral("select %1 from EVENTO_NFE where TP_EVENTO = :TP_EVENTO and COD_PEDIDOS = :COD_PEDIDOS")
                .arg(colunas.join(QStringLiteral(", "))),
            {{QStringLiteral("TP_EVENTO"), tipoEvento}, {QStringLiteral("COD_PEDIDOS"), codPedidos}}};
}

ListQuery EventoPorChave(int codEvento) {
    return {QStringLiteral("select * from EVENTO_NFE where COD_EVENTO_NFE = :COD_EVENTO_NFE"),
            {{QStringLiteral("COD_EVENTO_NFE"), codEvento}}};
}

ListQuery ItensParaImportacao(int codPedidos) {
    const records::ColumnTable<ItemPedido> &t = ItemPedidoColumns();
    return {QStringLiteral("select %1, %2, %3, %4 from %5 where %3 = :COD_PEDIDOS order by %6, %1")
                .arg(t.keyColumn(), t.name(&ItemPedido::PRODUTO), t.name(&ItemPedido::COD_PEDIDOS),
                     t.name(&ItemPedido::COD_PRODUTOS), t.table(), t.name(&ItemPedido::NUM_ITEM)),
            {{QStringLiteral("COD_PEDIDOS"), codPedidos}}};
}

ListQuery ListaInutilizacoes() {
    return {QStringLiteral("select * from INUTILIZACAO_NF order by COD_INUTILIZACAO"), {}};
}

ListQuery LogoDoEmitente(int codEmitente) {
    const records::ColumnTable<Emitente> &t = EmitenteColumns();
    return {QStringLiteral("select %1, %2 from %3 where %1 = :COD_EMITENTE")
                .arg(t.keyColumn(), t.name(&Emitente::LOGO_PATH), t.table()),
            {{QStringLiteral("COD_EMITENTE"), codEmitente}}};
}
