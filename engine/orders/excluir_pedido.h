// The delete of an order ("Deletar Nota").
#pragma once

#include "engine/database/database_error.h"
#include "engine/database/dm1.h"

#include <QString>

// Deletes the order `codPedidos` with every row that belongs to it (items, instalments, import
// declarations, references, events, log rows) in one transaction, when the order allows it as it
// stands at that moment: another workstation may have transmitted it since it was listed. Otherwise
// nothing is deleted and DatabaseError gives the reason for the user (the rule's, "not found", or
// the database's message).
void ExcluirPedido(TDM1 &dm, int codPedidos);
