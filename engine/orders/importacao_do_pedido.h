// The import declarations of an order's items as the invoice page changes them: each change is
// committed on its own, and only while the order may still be changed (PedidoAlteravel).
#pragma once

#include "engine/database/importacao_records.h"

// Stores a new declaration of a stored item and commits it; `importacao` receives its key. Refused
// when the item does not belong to the order, or when the order may no longer be changed
// (PedidoAlteravel).
void IncluirImportacao(TDM1 &dm, ImportacaoNFe &importacao);
// Stores a new addition of the declaration `adicao.COD_IMPORTACAO` and commits it; `adicao`
// receives its key and the declaration's number. Refused as above.
void IncluirAdicao(TDM1 &dm, AdicaoImportacao &adicao);

// Delete the declaration with its additions (`QryDeleta_Import`), or one addition of it
// (`QryDeleta_Adic`), and commit. Refused as above.
void ExcluirImportacao(TDM1 &dm, int codImportacao);
void ExcluirAdicao(TDM1 &dm, int codImportacao, int codAdicao);
