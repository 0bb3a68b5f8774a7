// The parties of an invoice as the registers hold them: the document number a party may carry, and
// the issuer's and customer's register rows copied into the order that names them.
#pragma once

#include "engine/database/dm1.h"
#include "engine/database/pedido_records.h"

#include <QString>

// The document numbers a party may carry: 11 digits are a CPF (not all of one digit) and 14 digits
// or letters a CNPJ (letters taken in upper case), each with its check digits. The issuer is a company (a CNPJ); a party in Brazil has a CPF or a CNPJ; a foreign party
// and a carrier may have none.
enum class DocumentoAceito { Cnpj, CpfOuCnpj, CpfCnpjOuNenhum };

// Whether `documento`, punctuated or not, is a document the party may carry.
bool DocumentoValido(const QString &documento, DocumentoAceito aceito);

// The issuer's register row `codEmitente` (SINTEGRA_INFO) into the order: its key and address.
// The names, documents and contacts are the invoice's own fields. Throws DatabaseError, with
// "Emitente não encontrado no cadastro." or the database's message, when the row cannot be read.
void CopiarEmitenteParaPedido(TDM1 &dm, int codEmitente, Pedido &pedido);

// The customer's register row `codCliente` (CADASTRO) into the order as its recipient: its key and
// address. Throws DatabaseError with "Cliente não encontrado no cadastro." or the database's message.
void CopiarClienteParaPedido(TDM1 &dm, int codCliente, Pedido &pedido);

// A recipient without a register row (key 0): the address of `origem`'s recipient (an imported
// document's, or the stored one of the order being edited) into the order.
void CopiarDestinatarioSemCadastro(const Pedido &origem, Pedido &pedido);
