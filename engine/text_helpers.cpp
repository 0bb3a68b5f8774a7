#include "text_helpers.h"

#include "conversion_error.h"

#include <QRandomGenerator>

namespace {

// The characters a text field of a document may hold (kind C), compared in upper-case form.
const QString &ConjuntoTexto() {
    static const QString set = QStringLiteral(
        "ABCDEFGHIJKLMNOPQRSTUVWXYZ"
        "àâêôûãõáéíóúçüÀÂÊÔÛÃÕÁÉÍÓÚÇÜ"
        " 0123456789"
        ".;,<>?/[]{}*&^%$#@!_+-=~:()\"`\\");
    return set;
}

// Numbers, dates and times (kinds D, H, N).
const QString &ConjuntoNumero() {
    static const QString set = QStringLiteral("0123456789.:");
    return set;
}

// What RemoverAcentos leaves: plain ASCII.
const QString &ConjuntoSimples() {
    static const QString set = QStringLiteral(
        "ABCDEFGHIJKLMNOPQRSTUVWXYZ"
        " 0123456789"
        ".;,<>?/[]{}*&^%$#@!_+-=~:\"`|\\");
    return set;
}

QChar MaiusculaAZ(QChar c) {
    if (c >= QLatin1Char('a') && c <= QLatin1Char('z')) return QChar(c.unicode() - 'a' + 'A');
    return c;
}

QString TrimBranco(const QString &texto) {
    qsizetype inicio = 0;
    qsizetype fim = texto.size();
    while (inicio < fim && texto.at(inicio).unicode() <= 0x20) ++inicio;
    while (fim > inicio && texto.at(fim - 1).unicode() <= 0x20) --fim;
    return texto.mid(inicio, fim - inicio);
}

// Each character of `texto` found in `de` replaced by the one at the same place in `para`.
QString TrocarLetras(const QString &texto, const QString &de, const QString &para) {
    QString resultado = texto;
    for (QChar &c : resultado) {
        const qsizetype posicao = de.indexOf(c);
        if (posicao >= 0) c = para.at(posicao);
    }
    return resultado;
}

}  // namespace

QString FiltrarCaracteres(const QString &permitidos, const QString &texto) {
    QString resultado;
    resultado.reserve(texto.size());
    for (QChar c : texto) {
        if (permitidos.contains(MaiusculaAZ(c))) resultado.append(c);
    }
    return resultado;
}

QString FiltrarCaracteresCurto(const QString &permitidos, const QString &texto) {
    return FiltrarCaracteres(permitidos, texto).left(255);
}

QString ExcluirTexto(const QString &parte, const QString &texto) {
    if (parte.isEmpty()) return texto;
    QString resultado;
    qsizetype inicio = 0;
    for (qsizetype achado = texto.indexOf(parte); achado >= 0; achado = texto.indexOf(parte, inicio)) {
        resultado += texto.mid(inicio, achado - inicio);
        inicio = achado + parte.size();
    }
    return resultado + texto.mid(inicio);
}

void LimparInscricao(QString &texto) {
    for (const char *marca : {"NO", "PP", "ME", "EP", "EPP", ".", "-", "/"}) {
        texto = ExcluirTexto(QLatin1String(marca), texto);
    }
}

QString CompletarZerosEsquerda(const QString &texto, int tamanho) {
    if (tamanho == 0) return QString();
    if (texto.size() >= tamanho) return texto;
    return QString(tamanho - texto.size(), QLatin1Char('0')) + texto;
}

void RemoverPontoHifen(QString &texto) {
    texto = ExcluirTexto(QStringLiteral("-"), ExcluirTexto(QStringLiteral("."), texto));
}

void RemoverPontuacao(QString &texto) {
    RemoverPontoHifen(texto);
    texto = ExcluirTexto(QStringLiteral("/"), texto);
}

QString TrocarAcentos(const QString &texto) {
    static const QString acentuadas = QStringLiteral("áéíóúàèìòùâêîôûäëïöüãõñçÁÉÍÓÚÀÈÌÒÙÂÊÎÔÛÄËÏÖÜÃÕÑÇ");
    static const QString simples = QStringLiteral("aeiouaeiouaeiouaeiouaoncAEIOUAEIOUAEIOUAEIOUAONC");
    return TrocarLetras(texto, acentuadas, simples);
}

QString LimparCampo(const QString &texto, QChar tipo, int tamanhoMaximo) {
    QString resultado = TrimBranco(texto);
    if (tamanhoMaximo != -1) resultado = tamanhoMaximo < 0 ? QString() : resultado.left(tamanhoMaximo);
    switch (MaiusculaAZ(tipo).toLatin1()) {
        case 'C':
            return TrocarAcentos(FiltrarCaracteres(ConjuntoTexto(), resultado));
        case 'D':
        case 'H':
        case 'N':
            return FiltrarCaracteresCurto(ConjuntoNumero(), resultado);
        default:
            return resultado;
    }
}

QString RemoverAcentos(const QString &texto) {
    static const QString acentuadas = QStringLiteral("àâêôûãõáéíóúçüÀÂÊÔÛÃÕÁÉÍÓÚÇÜ");
    static const QString simples = QStringLiteral("aaeouaoaeioucuAAEOUAOAEIOUCU");
    return FiltrarCaracteres(ConjuntoSimples(), TrocarLetras(texto, acentuadas, simples));
}

QString MontarChaveAcesso(const QString &cUF, const QString &anoMes, const QString &documento, const QString &modelo,
                          const QString &serie, const QString &numero, const QString &tipoEmissao,
                          const QString &codigoNumerico, bool comDigito) {
    const QString chave = cUF + anoMes + documento + modelo + serie + numero + tipoEmissao + codigoNumerico;
    return comDigito ? chave + CalcularDigitoModulo11(chave) : chave;
}

QString CalcularDigitoModulo11(const QString &digitos) {
    int soma = 0;
    int peso = 2;
    for (qsizetype i = digitos.size() - 1; i >= 0; --i) {
        const QChar c = digitos.at(i);
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) {
            throw ConversionError(QStringLiteral("'%1' is not a valid integer value").arg(c));
        }
        soma = (soma + (c.unicode() - '0') * peso) % 11;
        peso = peso == 9 ? 2 : peso + 1;
    }
    return soma < 2 ? QStringLiteral("0") : QString::number(11 - soma);
}

int NumeroAleatorio(int limite, QRandomGenerator *fonte) {
    if (limite < 2) return 0;
    QRandomGenerator *gerador = fonte ? fonte : QRandomGenerator::system();
    return gerador->bounded(limite);
}
