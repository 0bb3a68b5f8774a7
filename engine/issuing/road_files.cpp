#include "engine/issuing/road_files.h"

#include "common/app_folder.h"
#include "engine/database/record_columns.h"
#include "engine/issuing/road_order.h"
#include "nfe_model/nfe_namespaces.h"
#include "transport/soap_envelope.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// A stored relative path with "/" for its separators and none in front.
QString SemSeparadorInicial(const QString &relativo) {
    QString resto = AppFolder::fromStoredPath(relativo.trimmed());
    while (resto.startsWith(QLatin1Char('/'))) resto.remove(0, 1);
    return resto;
}

}  // namespace

QString caminhoArmazenado(const QString &pastaArquivos, const QString &relativo) {
    QString pasta = AppFolder::fromStoredPath(pastaArquivos);
    while (pasta.endsWith(QLatin1Char('/'))) pasta.chop(1);
    return pasta + QLatin1Char('/') + SemSeparadorInicial(relativo);
}

QString mesDoArmazenado(const QString &relativo) {
    return SemSeparadorInicial(relativo).section(QLatin1Char('/'), 0, 0);
}

QString relativoDoPasso(const QString &mes, const QString &pasta, const QString &nome) {
    return mes + QLatin1Char('/') + pasta + QLatin1Char('/') + nome;
}

QString nomeLivre(TDM1 &dm, int codPedidos, const QString &pastaArquivos, const QString &mes, const QString &pasta,
                  const QString &nome, bool resposta) {
    const QString base = nome.endsWith(QStringLiteral(".xml")) ? nome.chopped(4) : nome;
    for (int n = 1; n < 10000; ++n) {
        const QString candidato =
            n == 1 ? nome : base + QStringLiteral("_%1").arg(n) + (nome.endsWith(QStringLiteral(".xml")) ? ".xml" : "");
        const QString relativo = relativoDoPasso(mes, pasta, candidato);
        if (resposta && QFileInfo::exists(caminhoArmazenado(pastaArquivos, relativo))) continue;
        if (!arquivoDeOutroPedido(dm, codPedidos, relativo)) return candidato;
    }
    throw FileError(QStringLiteral("Nenhum nome livre para %1.").arg(nome));
}

void renomearSobre(const QString &origem, const QString &destino) {
    if (std::rename(QFile::encodeName(origem).constData(), QFile::encodeName(destino).constData()) == 0) return;
    throw FileError(QStringLiteral("%1 não renomeado para %2: %3")
                        .arg(origem, destino, QString::fromLocal8Bit(std::strerror(errno))));
}

QByteArray elementoDaResposta(const QByteArray &conteudo, const QString &elemento) {
    QByteArray texto = conteudo;
    if (texto.startsWith("\xEF\xBB\xBF")) texto.remove(0, 3);
    const QString nfe = QLatin1String(NFE_NAMESPACE);
    static const QRegularExpression fimEnvelope(QStringLiteral("</([A-Za-z_][\\w.-]*:)?Envelope\\s*>"));
    const QString comoTexto = QString::fromUtf8(texto);
    const QRegularExpressionMatch fim = fimEnvelope.match(comoTexto);
    if (fim.hasMatch()) {
        // A whole answer, or a detailed exchange: the request's envelope first, the answer after it.
        QByteArray achado = ExtrairElemento(texto, elemento, nfe);
        if (!achado.isEmpty()) return achado;
        return ExtrairElemento(comoTexto.mid(fim.capturedEnd()).trimmed().toUtf8(), elemento, nfe);
    }
    // The operation's result as the transport keeps it, out of its envelope: read it where it stood,
    // in soap:Body, so that the answer element is taken only as that result or a direct child of it.
    QByteArray resultado = texto.trimmed();
    if (resultado.startsWith("<?xml")) {
        const qsizetype fimDeclaracao = resultado.indexOf("?>");
        if (fimDeclaracao < 0) return {};
        resultado = resultado.mid(fimDeclaracao + 2).trimmed();
    }
    if (resultado.isEmpty()) return {};
    return ExtrairElemento("<soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\"><soap:Body>" +
                               resultado + "</soap:Body></soap:Envelope>",
                           elemento, nfe);
}

QByteArray lerArquivo(const QString &caminho) {
    QFile file(caminho);
    if (!file.open(QIODevice::ReadOnly)) throw FileError(QStringLiteral("%1: %2").arg(caminho, file.errorString()));
    return file.readAll();
}
