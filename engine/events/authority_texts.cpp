#include "engine/events/authority_texts.h"

#include "common/app_folder.h"
#include "common/user_questions.h"
#include "engine/issuing/issuing_steps.h"
#include "engine/issuing/parada.h"
#include "engine/issuing/road_files.h"
#include "engine/text_helpers.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <exception>

QString Unir(const QString &pasta, const QString &nome) {
    QString p = pasta;
    while (p.size() > 1 && (p.endsWith(QLatin1Char('/')) || p.endsWith(QLatin1Char('\\')))) p.chop(1);
    return p + QLatin1Char('/') + nome;
}

QString Dia(const QDate &dia) { return dia.toString(QStringLiteral("ddMMyyyy")); }

QString TextoLimpo(const QString &texto) {
    QString t = texto;
    t.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    t.replace(QLatin1Char('\r'), QLatin1Char(' '));
    t.replace(QLatin1Char('\n'), QLatin1Char(' '));
    t.replace(QLatin1Char('\t'), QLatin1Char(' '));
    return RemoverAcentos(t).trimmed();
}

QByteArray answerElement(const QByteArray &conteudo, const QString &elemento) {
    QByteArray texto = conteudo;
    if (texto.startsWith("\xEF\xBB\xBF")) texto.remove(0, 3);
    static const QRegularExpression raiz(
        QStringLiteral("^\\s*(<\\?xml[^>]*\\?>)?\\s*<([A-Za-z_][\\w.-]*:)?(\\w+)[\\s>/]"));
    const QRegularExpressionMatch m = raiz.match(QString::fromUtf8(texto.left(512)));
    if (m.hasMatch() && m.captured(3) == elemento) return texto;
    return elementoDaResposta(conteudo, elemento);
}

QDateTime MomentoDoTexto(const QString &dh, const QTimeZone &fuso) {
    const QDateTime comFuso = QDateTime::fromString(dh.trimmed(), Qt::ISODate);
    if (comFuso.isValid() && comFuso.timeSpec() == Qt::OffsetFromUTC && fuso.isValid()) {
        const QDateTime local = comFuso.toTimeZone(fuso);
        return QDateTime(local.date(), local.time());
    }
    return QDateTime::fromString(dh.left(19), QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
}

QString EnviarArquivo(const QString &entrada, const QString &nomeResposta,
                      const std::function<int(const QString &entrada, FalhaWs *falha)> &chamada, bool *naoEnviado) {
    if (naoEnviado) *naoEnviado = true;
    if (!QFileInfo::exists(entrada)) PararComMensagem(QStringLiteral("Arquivo xml inexistente!"));
    FalhaWs falha;
    int codigo = kArquivoWsFalha;
    try {
        codigo = chamada(entrada, &falha);
    } catch (const std::exception &e) {
        if (naoEnviado) *naoEnviado = false;
        qWarning().noquote() << "Not sent:" << entrada << e.what();
        PararComMensagem(QStringLiteral("Erro no Retorno da Carta de Correção!"));
    }
    if (naoEnviado) *naoEnviado = codigo != kArquivoWsRespostaGravada && falha.naoEnviada;
    reportTransmissionResult(codigo, falha);
    return nomeResposta;
}

bool RegistradoSemProtocolo(const QString &cStat, bool cartaCorrecao) {
    return cStat == QLatin1String("573") || (!cartaCorrecao && cStat == QLatin1String("218"));
}

bool EventoRegistrado(const QString &cStat, bool cartaCorrecao) {
    const QString codigo = cStat.trimmed();
    return codigo == QLatin1String("135") || codigo == QLatin1String("136") ||
           (!cartaCorrecao && codigo == QLatin1String("155"));
}

QString TextoRegistradoSemProtocolo(const QString &cStat) {
    return cStat == QLatin1String("218")
               ? QStringLiteral(
                     "A SEFAZ já tem esta NF-e cancelada; o protocolo do cancelamento não está disponível "
                     "neste computador.")
               : QStringLiteral(
                     "A SEFAZ já tem este evento registrado; o protocolo do registro não está disponível "
                     "neste computador.");
}

QList<ArquivoDeRetorno> ArquivosDeRetorno(const QString &pastaArquivos, const QString &estagio) {
    QList<ArquivoDeRetorno> arquivos;
    const QDir raiz(AppFolder::fromStoredPath(pastaArquivos));
    for (const QString &mes : raiz.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        const QDir pasta(caminhoArmazenado(pastaArquivos, mes + QLatin1Char('/') + estagio));
        if (!pasta.exists()) continue;
        for (const QString &nome : pasta.entryList({QStringLiteral("*.xml")}, QDir::Files, QDir::Name))
            arquivos.append({mes, nome, pasta.filePath(nome)});
    }
    return arquivos;
}
