// The update's signed list "VersaoFTP.ini": the published version and every file of the update
// with its size and SHA-256, signed by the publisher's Ed25519 key in "VersaoFTP.ini.sig" (the 64
// bytes of the signature of the list's exact bytes).
//
//   [VersaoFTP]
//   Numero=3.1.0.7
//   [Programa]
//   qvnfe=<size in bytes> <SHA-256 in hex>
//   [Scripts]
//   ATUALIZA0001.sql=<size in bytes> <SHA-256 in hex>
//
// Scripts run in the order listed. Names are plain file names (letters, digits, "_", "-", "."),
// scripts end in ".sql"; the program is always "qvnfe".
#pragma once

#include "engine/update/erro_atualizacao.h"
#include "engine/update/versao_programa.h"

#include <QByteArray>
#include <QList>
#include <QString>

inline QString nomeManifestoAtualizacao() { return QStringLiteral("VersaoFTP.ini"); }
inline QString nomeAssinaturaAtualizacao() { return QStringLiteral("VersaoFTP.ini.sig"); }
inline QString nomeProgramaAtualizacao() { return QStringLiteral("qvnfe"); }

// A list larger than this is not a list of ours.
inline constexpr qsizetype kTamanhoMaximoManifesto = 256 * 1024;

struct ArquivoAtualizacao {
    QString nome;
    qint64 tamanho = 0;
    QByteArray sha256;  // 32 bytes
};

struct ManifestoAtualizacao {
    VersaoPrograma versao;
    ArquivoAtualizacao programa;
    QList<ArquivoAtualizacao> scripts;
};

// Checks that `assinatura` is the Ed25519 signature of `conteudo` by `chavePublica` (a PEM public
// key, or its 32 raw bytes); throws ErroAtualizacao when it is not.
void verificarAssinatura(const QByteArray &conteudo, const QByteArray &assinatura, const QByteArray &chavePublica);

// Reads a list whose signature was checked. Throws ErroAtualizacao for a list without a valid
// four-number version, without the program, with a name that is not plain or given twice, or with
// a malformed line.
ManifestoAtualizacao lerManifesto(const QByteArray &conteudo);

// Both: the signature first, then the list.
ManifestoAtualizacao lerManifestoAssinado(const QByteArray &conteudo, const QByteArray &assinatura,
                                          const QByteArray &chavePublica);

// Checks that the file at `caminho` has the size and SHA-256 the list gives for it; throws
// ErroAtualizacao when it cannot be read or does not.
void conferirArquivo(const QString &caminho, const ArquivoAtualizacao &arquivo);
