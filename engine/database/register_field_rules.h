// The register values that the NF-e layout would refuse in a document (telephone, CEP, e-mail,
// state registration, which must also be one its register's state gives: MotivoInscricaoNaUF): a
// register refuses them at "Salvar", naming the field, so that no invoice takes them to the
// authority. An empty field passes here; whether it is required is the page's
// required-field check.
#pragma once

#include "engine/database/cadastro_records.h"
#include "engine/database/emitente_records.h"

#include <QList>
#include <QString>

enum class CampoCadastro { Telefone, Cep, Email, InscricaoEstadual };

// A field whose value the layout refuses, and why, as the clerk reads it after the field's caption.
struct CampoRecusado {
    CampoCadastro campo;
    QString motivo;
};

// The issuer's values that its invoices would carry and the layout refuses, in the order above.
QList<CampoRecusado> CamposRecusadosDoEmitente(const Emitente &emitente);

// The same for a customer (the recipient of its invoices: a state registration of digits only, an
// exempt recipient has none) or a carrier (TIPO "T": digits or ISENTO).
QList<CampoRecusado> CamposRecusadosDoCliente(const Cliente &cliente);
