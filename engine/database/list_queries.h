// The statements of the lists the windows show: the reference lists (states, municipalities,
// countries, CFOP, tax situations), the register searches by typed text, and the stored events and
// inutilizações. A window opens them; their SQL lives here, beside the tables.
#pragma once

#include "engine/database/sql_statement.h"

#include <QString>

struct ListQuery {
    QString sql;
    SqlParams params;
};

// ---- reference lists ----

ListQuery ListaEstados();
ListQuery ListaMunicipios();
// The municipalities of the state `codUf` (its IBGE code), without the empty row.
ListQuery ListaMunicipiosDaUF(int codUf);
ListQuery ListaPaises();
ListQuery ListaCFOP();

enum class Tributo { ICMS, IPI, PIS, COFINS };
// The enabled situations of the tax.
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
