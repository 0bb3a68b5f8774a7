// Files of the issuing road: where a step's file lies, the free name it is written under, and the
// authority's answer read from an answer file without changing it.
#pragma once

#include "common/file_error.h"
#include "engine/database/dm1.h"

#include <QByteArray>
#include <QString>

// The stage folders of a month, under the issuer's document folder.
inline QString PastaAssinar() { return QStringLiteral("1. Assinar"); }
inline QString PastaAssinadas() { return QStringLiteral("2. Assinadas_ATransmitir"); }
inline QString PastaLote() { return QStringLiteral("2.1 Lote"); }
inline QString PastaTransmitidas() { return QStringLiteral("3. Transmitidas"); }
inline QString PastaConsulta() { return QStringLiteral("4. Consulta"); }
inline QString PastaRetorno() { return QStringLiteral("5. Retorno"); }
inline QString PastaExport() { return QStringLiteral("6. XML_Export"); }

// The file path of a path stored relative to the issuer's folder, as every reader of a stored path
// takes it. Rows keep what their writer wrote: "/" or "\" (the Windows program's, and this program's
// events), with or without a leading separator (the inutilização's), blanks around it.
QString caminhoArmazenado(const QString &pastaArquivos, const QString &relativo);
// The month folder ("mmyyyy") of a stored path: its first part.
QString mesDoArmazenado(const QString &relativo);
// The stored form of a file of `mes`'s stage folder `pasta`: "mmyyyy/<pasta>/<nome>".
QString relativoDoPasso(const QString &mes, const QString &pasta, const QString &nome);

// The name under which a step writes `nome` into the stage folder "<mes>/<pasta>": `nome` itself
// unless another order's row holds that file, or, for an authority's answer (`resposta`), unless
// any file of that name exists; then "_2", "_3"... before ".xml". Throws DatabaseError when the
// database cannot be asked, FileError when no name is free.
QString nomeLivre(TDM1 &dm, int codPedidos, const QString &pastaArquivos, const QString &mes, const QString &pasta,
                  const QString &nome, bool resposta);

// Renames `origem` over `destino` in one step (same file system); throws FileError with the reason
// otherwise.
void renomearSobre(const QString &origem, const QString &destino);

// The element `elemento` (NF-e namespace) of an answer file's content as a document of its own: from
// the operation's result that the transport keeps (the element itself or a direct child of it), or
// from the answer part of a detailed exchange (the request as sent, then the answer as received),
// read by the same rules as an answer from the wire. Empty when there is none.
QByteArray elementoDaResposta(const QByteArray &conteudo, const QString &elemento);

// The whole content of a file; throws FileError with the reason when it cannot be read.
QByteArray lerArquivo(const QString &caminho);
