#include "engine/database/list_queries.h"

#include "engine/database/cadastro_records.h"
#include "engine/database/emitente_records.h"
#include "engine/database/pedido_itens_records.h"
#include "engine/database/produto_records.h"

#include <QStringList>
#include <QTime>

namespace {

// The longest pattern a search binds, in characters: far longer than any column it is sought in.
constexpr qsizetype kLongestPattern = 8191;

// "`column` holds the typed text": the condition and its parameter. The pattern is bound as a text
// of its own length, not of the column's, which a text as long as the column and its two "%" would
// overflow; a text longer than the column is then in no row, as it is not (cut, it would find
// others). One too long for any column holds for no row.
ListQuery Contem(const QString &column, const QString &texto) {
    const QString padrao = QLatin1Char('%') + escapeLikeText(texto) + QLatin1Char('%');
    if (padrao.size() > kLongestPattern) return {QStringLiteral("1 = 0"), {}};
    return {QStringLiteral("UPPER(%1) LIKE UPPER(CAST(:TEXTO AS VARCHAR(%2))) ESCAPE '\\'")
                .arg(column)
                .arg(kLongestPattern),
            {{QStringLiteral("TEXTO"), padrao}}};
}

// The rows of `t` whose `column` holds `texto`, with `selectList`, ordered by `orderBy`; `extra`
// adds its conditions and parameters.
template <class R>
ListQuery PorTexto(const records::ColumnTable<R> &t, const QString &selectList, const QString &column,
                   const QString &texto, const QString &orderBy, const ListQuery &extra = {}) {
    ListQuery contem = Contem(column, texto);
    contem.params.append(extra.params);
    return {QStringLiteral("select %1 from %2 where %3 <> 0 and %4%5 order by %6")
                .arg(selectList, t.table(), t.keyColumn(), contem.sql, extra.sql, orderBy),
            contem.params};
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
    return PorTexto(t, t.selectList({}), nome, texto, nome);
}

ListQuery PesquisaEmitentesPorCnpj(const QString &texto) {
    const records::ColumnTable<Emitente> &t = EmitenteColumns();
    return PorTexto(t, t.selectList({}), t.name(&Emitente::CGC), texto, t.name(&Emitente::NOME_CONTRIBUINTE));
}

ListQuery PesquisaEmitentesDaNota(const QString &texto) {
    const records::ColumnTable<Emitente> &t = EmitenteColumns();
    const QString nome = t.name(&Emitente::NOME_CONTRIBUINTE);
    return PorTexto(t, t.selectList({&Emitente::NOME_CONTRIBUINTE, &Emitente::UF, &Emitente::CGC}), nome, texto, nome);
}

namespace {

ListQuery Cadastros(const QString &selectList, const QString &texto, const QString &tipo) {
    const records::ColumnTable<Cliente> &t = ClienteColumns();
    const QString nome = t.name(&Cliente::NOME);
    return PorTexto(t, selectList, nome, texto, nome,
                    {QStringLiteral(" and %1 = :TIPO").arg(t.name(&Cliente::TIPO)), {{QStringLiteral("TIPO"), tipo}}});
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
    return PorTexto(t, colunas, coluna, texto, t.keyColumn());
}

ListQuery PesquisaCFOP(const QString &texto) {
    const ListQuery contem = Contem(QStringLiteral("CAST(COD_CFOP_CODIGO AS VARCHAR(10))"), texto);
    return {QStringLiteral("select COD_CFOP_CODIGO, DESC_OPERACAO from CFOP_CODIGO where COD_CFOP_CODIGO <> 0 and %1 "
                           "order by COD_CFOP_CODIGO")
                .arg(contem.sql),
            contem.params};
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

using records::ColumnKind;

#define COLUMN(record, column, kind) \
    records::Column<record> { #column, &record::column, ColumnKind::kind }

const records::ColumnTable<PedidoBusca> &PedidoBuscaColumns() {
    // clang-format off
    static const records::ColumnTable<PedidoBusca> table("PEDIDOS_BUSCA", "COD_PEDIDOS", &PedidoBusca::COD_PEDIDOS, {
        COLUMN(PedidoBusca, NUM_NF, Text),
        COLUMN(PedidoBusca, NOME_DESTINATARIO, Text),
        COLUMN(PedidoBusca, DATAHORA_EMISSAO, Timestamp),
    });
    // clang-format on
    return table;
}

const records::ColumnTable<ParteBusca> &ParteBuscaColumns() {
    // clang-format off
    static const records::ColumnTable<ParteBusca> table("PEDIDOS_BUSCA_PARTES", "", nullptr, {
        COLUMN(ParteBusca, CAMPO, Integer),
        COLUMN(ParteBusca, PARTE, Text),
        COLUMN(ParteBusca, COD_PEDIDOS, Integer),
        COLUMN(ParteBusca, DATAHORA_EMISSAO, Timestamp),
    });
    // clang-format on
    return table;
}

#undef COLUMN

namespace {

// The columns' names, each once, optionally prefixed by a table's alias.
QString ListaDeColunas(const QList<ColunaPedido> &colunas, const QString &alias = QString()) {
    QStringList nomes;
    for (const ColunaPedido &coluna : colunas) nomes << PedidoColumns().name(coluna);
    nomes.removeDuplicates();
    if (!alias.isEmpty()) {
        for (QString &nome : nomes) nome.prepend(alias + QLatin1Char('.'));
    }
    return nomes.join(QStringLiteral(", "));
}

// The filter's and the page key's conditions of the pages read straight from PEDIDOS.
QString ListadosDepois(const std::optional<UltimoDaLista> &depoisDe, const QDate &autorizadosEm, SqlParams *params) {
    const records::ColumnTable<Pedido> &t = PedidoColumns();
    const QString chave = t.keyColumn();
    const QString emissao = t.name(&Pedido::DATAHORA_EMISSAO);
    QString condicoes = QStringLiteral(" where %1 <> 0").arg(chave);
    if (autorizadosEm.isValid()) {
        // The whole day, whatever the time of the authorisation.
        condicoes += QStringLiteral(" and %1 >= :DE and %1 < :ATE").arg(t.name(&Pedido::DATAHORA_AUTORIZACAO));
        params->append({QStringLiteral("DE"), QDateTime(autorizadosEm, QTime(0, 0))});
        params->append({QStringLiteral("ATE"), QDateTime(autorizadosEm.addDays(1), QTime(0, 0))});
    }
    if (!depoisDe) return condicoes;
    if (depoisDe->emissao.isValid()) {
        condicoes += QStringLiteral(" and (%1 < :ULTIMA or (%1 = :ULTIMA_IGUAL and %2 < :ULTIMO) or %1 is null)")
                         .arg(emissao, chave);
        params->append({QStringLiteral("ULTIMA"), depoisDe->emissao});
        params->append({QStringLiteral("ULTIMA_IGUAL"), depoisDe->emissao});
    } else {
        condicoes += QStringLiteral(" and %1 is null and %2 < :ULTIMO").arg(emissao, chave);
    }
    params->append({QStringLiteral("ULTIMO"), depoisDe->codPedidos});
    return condicoes;
}

}  // namespace

ListQuery PaginaDePedidos(const QList<ColunaPedido> &colunas, int tamanho, const std::optional<UltimoDaLista> &depoisDe,
                          const QDate &autorizadosEm) {
    const records::ColumnTable<Pedido> &t = PedidoColumns();
    SqlParams params;
    QString sql = QStringLiteral("select first %1 %2 from %3").arg(tamanho).arg(ListaDeColunas(colunas), t.table()) +
                  ListadosDepois(depoisDe, autorizadosEm, &params);
    // A date filter, which few rows pass, reads them in their stored order and then sorts them,
    // which is cheaper than walking the list's index row by row.
    sql += QLatin1String(autorizadosEm.isValid() ? " order by %1 + 0 desc nulls last, %2 + 0 desc"
                                                 : " order by %1 desc nulls last, %2 desc")
               .arg(t.name(&Pedido::DATAHORA_EMISSAO), t.keyColumn());
    return {sql, params};
}

ListQuery BuscaDePedidos(const QList<ColunaPedido> &colunas, int tamanho, CampoBuscaPedido campo, const QString &texto,
                         const std::optional<UltimoDaLista> &depoisDe) {
    // PEDIDOS_BUSCA_ACHAR yields the matching orders of the search copy in the list's order from the
    // last row read on; only the page's rows are then read from the wide PEDIDOS.
    const records::ColumnTable<PedidoBusca> &busca = PedidoBuscaColumns();
    const records::ColumnTable<Pedido> &pedidos = PedidoColumns();
    const QString chave = busca.keyColumn();
    const QString emissao = busca.name(&PedidoBusca::DATAHORA_EMISSAO);
    const QString sql =
        QStringLiteral(
            "select first %1 %2 from (select first %1 %3, %4 from "
            "PEDIDOS_BUSCA_ACHAR(:CAMPO, :TEXTO, :ULTIMA, :ULTIMO) where %3 <> 0) B "
            "join %5 P on P.%6 = B.%3 "
            "order by B.%4 desc nulls last, B.%3 desc")
            .arg(tamanho)
            .arg(ListaDeColunas(colunas, QStringLiteral("P")), chave, emissao, pedidos.table(), pedidos.keyColumn());
    return {
        sql,
        {{QStringLiteral("CAMPO"), int(campo)},
         {QStringLiteral("TEXTO"), texto},
         {QStringLiteral("ULTIMA"),
          depoisDe ? QVariant(depoisDe->emissao) : QVariant(QMetaType::fromType<QDateTime>())},
         {QStringLiteral("ULTIMO"), depoisDe ? QVariant(depoisDe->codPedidos) : QVariant(QMetaType::fromType<int>())}}};
}

ListRows readList(TDM1 &dm, const ListQuery &query) {
    BufferedQuery result;
    result.open(dm, query.sql, query.params);
    ListRows read;
    read.positions = result.positions();
    for (result.first(); !result.eof(); result.next()) read.rows.append(result.record());
    return read;
}
