// The statements of the lists the windows show: the reference lists (states, municipalities,
// countries, CFOP, tax situations), the register searches by typed text, the stored events and
// inutilizações, and the order list's pages. A window opens them; their SQL lives here, beside the
// tables.
#pragma once

#include "engine/database/pedido_records.h"
#include "engine/database/sql_statement.h"

#include <QDate>
#include <QDateTime>
#include <QString>

#include <memory>
#include <optional>

struct ListQuery {
    QString sql;
    SqlParams params;
};

// The rows of a list's query read to its end, so that no cursor stays open in the shared
// transaction, and the column positions they share (null when the query gave no result).
struct ListRows {
    QList<QSqlRecord> rows;
    std::shared_ptr<const ColumnPositions> positions;
};
// Throws DatabaseError with the database's reason.
ListRows readList(TDM1 &dm, const ListQuery &query);

// ---- reference lists ----

ListQuery ListaEstados();
ListQuery ListaMunicipios();
// The municipalities of the state `codUf` (its IBGE code), without the empty row.
ListQuery ListaMunicipiosDaUF(int codUf);
ListQuery ListaPaises();
ListQuery ListaCFOP();

// The taxes of an item; the destination state's share (ICMSUFDest) has no situations of its own.
enum class Tributo { ICMS, IPI, PIS, COFINS, ICMSUFDest };
// The enabled situations of the tax (ICMS, IPI, PIS or COFINS).
ListQuery ListaSituacoesTributarias(Tributo tributo);
// The enabled ICMS situations of the Simples Nacional (`simples`) or of the normal regime.
ListQuery ListaSituacoesICMS(bool simples);

// ---- searches: rows whose column holds `texto` (case-insensitive, typed text taken literally) ----

// Issuers by name; every column of the register.
ListQuery PesquisaEmitentesPorNome(const QString &texto);
// Issuers by CNPJ; every column of the register.
ListQuery PesquisaEmitentesPorCnpj(const QString &texto);
// Issuers by name for the invoice: name, state and CNPJ first.
ListQuery PesquisaEmitentesDaNota(const QString &texto);
// Customers ("C") or carriers ("T") by name; every column of the register.
ListQuery PesquisaCadastros(const QString &texto, const QString &tipo);
// Customers or carriers by name for the invoice: name, state and document first.
ListQuery PesquisaCadastrosDaNota(const QString &texto, const QString &tipo);
// Products by name or by reference; every column of the register, ordered by key. For the invoice
// (`daNota`) the reference and the name come first.
enum class CampoProduto { Nome, Referencia };
ListQuery PesquisaProdutos(const QString &texto, CampoProduto campo, bool daNota);
// CFOP codes holding the typed digits.
ListQuery PesquisaCFOP(const QString &texto);

// ---- stored rows of an order ----

// The order's events of the type `tipoEvento` ("110110" letter, "110111" cancellation), every column,
// those the events' grids show first.
ListQuery EventosDoPedido(int codPedidos, const QString &tipoEvento);
// The event `codEvento`, every column.
ListQuery EventoPorChave(int codEvento);
// The order's items as the import declarations pick them: key and product first.
ListQuery ItensParaImportacao(int codPedidos);
// Every inutilização stored, every column, in the order they were made.
ListQuery ListaInutilizacoes();
// The issuer's logo path (LOGO_PATH) by its key.
ListQuery LogoDoEmitente(int codEmitente);

// ---- the order list: pages of PEDIDOS, newest emission first and those without one last ----

// The search copy of an order (PEDIDOS_BUSCA), which triggers keep: what the text filters read
// instead of the wide PEDIDOS rows.
struct PedidoBusca {
    int COD_PEDIDOS = 0;
    QString NUM_NF;
    QString NOME_DESTINATARIO;
    QDateTime DATAHORA_EMISSAO;
};
// A piece of one to three characters of an order's searched text (PEDIDOS_BUSCA_PARTES), written by
// the search copy's trigger; CAMPO 1 is the number, 2 the recipient.
struct ParteBusca {
    int CAMPO = 0;
    QString PARTE;
    int COD_PEDIDOS = 0;
    QDateTime DATAHORA_EMISSAO;
};
const records::ColumnTable<PedidoBusca> &PedidoBuscaColumns();
const records::ColumnTable<ParteBusca> &ParteBuscaColumns();

// The last row of the page read before: the next page starts after it.
struct UltimoDaLista {
    QDateTime emissao;  // invalid: the order has no emission
    int codPedidos = 0;
};

// A page of at most `tamanho` orders with the columns `colunas`, after `depoisDe` when given; with a
// valid `autorizadosEm` only the orders authorised that day.
ListQuery PaginaDePedidos(const QList<ColunaPedido> &colunas, int tamanho, const std::optional<UltimoDaLista> &depoisDe,
                          const QDate &autorizadosEm);

enum class CampoBuscaPedido { Numero = 1, Destinatario = 2 };
// A page of at most `tamanho` orders whose number or recipient holds `texto` (case-insensitive),
// with the columns `colunas`, after `depoisDe` when given.
ListQuery BuscaDePedidos(const QList<ColunaPedido> &colunas, int tamanho, CampoBuscaPedido campo, const QString &texto,
                         const std::optional<UltimoDaLista> &depoisDe);
