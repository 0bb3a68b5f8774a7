// The saves of the registers behind "Salvar": each takes the page's record, asks the register's
// rules, writes the row in a transaction of its own and commits it, or throws DatabaseError with
// the reason and leaves nothing written.
#pragma once

#include "engine/database/cadastro_records.h"
#include "engine/database/emitente_records.h"
#include "engine/database/produto_records.h"

class TDM1;

// The issuer: inserted when COD_SINTEGRA_INFO is 0, else updated. Refused when its CNPJ is not one
// or the layout refuses a value its invoices would carry (CamposRecusadosDoEmitente). Gives the
// row's key.
int SalvarEmitente(TDM1 &dm, const Emitente &emitente);

// A customer (TIPO "C") or a carrier (TIPO "T", SalvarTransportadora): inserted when CODCLI is 0,
// else updated (its TIPO stays as stored). Refused when its document is no CPF or CNPJ (abroad, UF
// "EX", it may have none) or the layout refuses a value (CamposRecusadosDoCliente). Gives the key.
int SalvarCliente(TDM1 &dm, const Cliente &cliente);
int SalvarTransportadora(TDM1 &dm, const Cliente &transportadora);

// The product: inserted when COD_PRODUTOS is 0, else updated. Gives the row's key.
int SalvarProduto(TDM1 &dm, const Produto &produto);

// What the save would refuse of the values themselves before it runs (a value its column cannot
// take, an update with no row loaded: `alteracao` with key 0), thrown as DatabaseError, so that
// the page tells it before "Salvando..." shows. The rules the page asks itself, to mark its fields
// (DocumentoValido, CamposRecusados*), are not repeated here.
void ConferirEmitente(const Emitente &emitente, bool alteracao);
void ConferirCliente(const Cliente &cliente, bool alteracao);
void ConferirProduto(const Produto &produto, bool alteracao);
