#include "engine/text_helpers.h"

#include "engine/conversion_error.h"

#include <QRandomGenerator>
#include <QRegularExpression>

#include <array>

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

QStringView TrimBranco(QStringView texto) {
    qsizetype inicio = 0;
    qsizetype fim = texto.size();
    while (inicio < fim && texto.at(inicio).unicode() <= 0x20) ++inicio;
    while (fim > inicio && texto.at(fim - 1).unicode() <= 0x20) --fim;
    return texto.mid(inicio, fim - inicio);
}

// FiltrarCaracteres over a fixed set, and then a fixed replacement of letters, in one pass: the
// answer of each Latin-1 character is looked up in a table made once.
class FiltroFixo {
public:
    FiltroFixo(const QString &permitidos, const QString &de = QString(), const QString &para = QString())
        : permitidos_(permitidos) {
        for (char16_t c = 0; c < 256; ++c) {
            permitido_[c] = permitidos.contains(MaiusculaAZ(QChar(c)));
            const qsizetype posicao = de.indexOf(QChar(c));
            troca_[c] = posicao >= 0 ? para.at(posicao).unicode() : c;
        }
    }
    QString aplicar(QStringView texto) const {
        QString resultado;
        resultado.reserve(texto.size());
        for (const QChar c : texto) {
            const char16_t code = c.unicode();
            if (code < 256) {
                if (permitido_[code]) resultado.append(QChar(troca_[code]));
            } else if (permitidos_.contains(c)) {
                resultado.append(c);
            }
        }
        return resultado;
    }

private:
    QString permitidos_;
    std::array<bool, 256> permitido_{};
    std::array<char16_t, 256> troca_{};
};

// Each character of `texto` found in `de` replaced by the one at the same place in `para`.
QString TrocarLetras(const QString &texto, const QString &de, const QString &para) {
    QString resultado = texto;
    for (QChar &c : resultado) {
        const qsizetype posicao = de.indexOf(c);
        if (posicao >= 0) c = para.at(posicao);
    }
    return resultado;
}

const QString &TabelaDigitos() {
    static const QString table = QStringLiteral("0123456789,");
    return table;
}

// Digits of `s` (only 0-9 and the comma are left by SomenteNumeros), cut to `size`, padded with
// zeros on the right; nothing when empty or when a comma is among them.
std::optional<std::array<int, 14>> DigitosDocumento(const QString &s, int size) {
    QString d = SomenteNumeros(s).left(size);
    if (d.isEmpty() || d.contains(QLatin1Char(','))) return std::nullopt;
    d = d.leftJustified(size, QLatin1Char('0'));
    std::array<int, 14> digits{};
    for (int i = 0; i < size; ++i) digits[static_cast<std::size_t>(i)] = d.at(i).unicode() - '0';
    return digits;
}

int DigitoVerificador(int soma) {
    const int resto = soma % 11;
    return resto < 2 ? 0 : 11 - resto;
}

struct LinhaUF {
    const char *sigla;
    int codigo;
};

// clang-format off
constexpr LinhaUF kTabelaUF[] = {
    {"RO", 11}, {"AC", 12}, {"AM", 13}, {"RR", 14}, {"PA", 15}, {"AP", 16}, {"TO", 17},
    {"MA", 21}, {"PI", 22}, {"CE", 23}, {"RN", 24}, {"PB", 25}, {"PE", 26}, {"AL", 27},
    {"SE", 28}, {"BA", 29}, {"MG", 31}, {"ES", 32}, {"RJ", 33}, {"SP", 35}, {"PR", 41},
    {"SC", 42}, {"RS", 43}, {"MS", 50}, {"MT", 51}, {"GO", 52}, {"DF", 53},
    {"CO", -1}, {"VN", -2}, {"VR", -3},
};
// clang-format on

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

QString SemPontuacao(QString texto) {
    RemoverPontuacao(texto);
    return texto;
}

namespace {

const QString &Acentuadas() {
    static const QString acentuadas = QStringLiteral("áéíóúàèìòùâêîôûäëïöüãõñçÁÉÍÓÚÀÈÌÒÙÂÊÎÔÛÄËÏÖÜÃÕÑÇ");
    return acentuadas;
}

const QString &SemAcento() {
    static const QString simples = QStringLiteral("aeiouaeiouaeiouaeiouaoncAEIOUAEIOUAEIOUAEIOUAONC");
    return simples;
}

}  // namespace

QString TrocarAcentos(const QString &texto) { return TrocarLetras(texto, Acentuadas(), SemAcento()); }

QString LimparCampo(const QString &texto, QChar tipo, int tamanhoMaximo) {
    QStringView resultado = TrimBranco(texto);
    if (tamanhoMaximo != -1) resultado = tamanhoMaximo < 0 ? QStringView() : resultado.left(tamanhoMaximo);
    switch (MaiusculaAZ(tipo).toLatin1()) {
        case 'C': {
            // FiltrarCaracteres with the text set, then TrocarAcentos.
            static const FiltroFixo filtro(ConjuntoTexto(), Acentuadas(), SemAcento());
            return filtro.aplicar(resultado);
        }
        case 'D':
        case 'H':
        case 'N': {
            static const FiltroFixo filtro(ConjuntoNumero());
            return filtro.aplicar(resultado).left(255);
        }
        default:
            return resultado.toString();
    }
}

QString LinhasSeparadas(const QString &texto) {
    static const QRegularExpression quebra(QStringLiteral("\\r\\n|\\r|\\n"));
    QStringList linhas;
    for (const QString &linha : texto.split(quebra)) {
        if (!linha.trimmed().isEmpty()) linhas << linha.trimmed();
    }
    return linhas.join(kSeparadorDeLinhas);
}

QString LinhasDoDanfe(const QString &infCpl) {
    QStringList linhas = infCpl.split(kSeparadorDeLinhas);
    for (QString &linha : linhas) linha = linha.trimmed();
    return linhas.join(u'\r');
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
        // An alphanumeric CNPJ brings upper-case letters into the key; each counts as its code minus
        // that of '0', so a key of digits keeps its digit.
        const bool digito = c >= QLatin1Char('0') && c <= QLatin1Char('9');
        const bool letra = c >= QLatin1Char('A') && c <= QLatin1Char('Z');
        if (!digito && !letra) {
            throw ConversionError(QStringLiteral("'%1' is not a valid integer value").arg(c));
        }
        soma = (soma + (c.unicode() - '0') * peso) % 11;
        peso = peso == 9 ? 2 : peso + 1;
    }
    return soma < 2 ? QStringLiteral("0") : QString::number(11 - soma);
}

bool ChaveAcessoBemFormada(const QString &chave) {
    static const QRegularExpression forma(QStringLiteral("^[0-9]{6}[0-9A-Z]{12}[0-9]{26}$"));
    return forma.match(chave).hasMatch();
}

int NumeroAleatorio(int limite, QRandomGenerator *fonte) {
    if (limite < 2) return 0;
    QRandomGenerator *gerador = fonte ? fonte : QRandomGenerator::system();
    return gerador->bounded(limite);
}

QString SomenteDigitos(const QString &texto) {
    QString digitos;
    for (const QChar c : texto) {
        if (c >= u'0' && c <= u'9') digitos += c;
    }
    return digitos;
}

std::optional<int> NumeroInteiro(const QString &texto) {
    bool ok = false;
    const int numero = texto.trimmed().toInt(&ok);
    if (!ok) return std::nullopt;
    return numero;
}

bool CaracterNumerico(QChar c) { return TabelaDigitos().contains(c); }

QString SomenteNumeros(const QString &s) {
    QString result;
    for (QChar c : s) {
        if (CaracterNumerico(c)) result.append(c);
    }
    return result;
}

bool ValidarCPF(const QString &s) {
    const auto d = DigitosDocumento(s, 11);
    if (!d) return false;
    int soma = 0;
    for (int i = 0; i < 9; ++i) soma += (*d)[static_cast<std::size_t>(i)] * (10 - i);
    // 11 - (sum mod 11), with 10 and 11 giving 0, is the same as a remainder below 2 giving 0.
    const int dv1 = DigitoVerificador(soma);
    if (dv1 != (*d)[9]) return false;
    soma = 0;
    for (int i = 0; i < 9; ++i) soma += (*d)[static_cast<std::size_t>(i)] * (11 - i);
    soma += dv1 * 2;
    return DigitoVerificador(soma) == (*d)[10];
}

QString DocumentoLimpo(const QString &texto) {
    QString limpo;
    for (const QChar c : texto) {
        const QChar maiuscula = c.toUpper();
        if ((maiuscula >= u'0' && maiuscula <= u'9') || (maiuscula >= u'A' && maiuscula <= u'Z')) limpo += maiuscula;
    }
    return limpo;
}

bool CnpjAlfanumerico(const QString &s) {
    for (const QChar c : DocumentoLimpo(s)) {
        if (c >= u'A' && c <= u'Z') return true;
    }
    return false;
}

namespace {

// The check digits of a CNPJ over its first 12 characters' values.
bool DigitosCnpjConferem(const std::array<int, 14> &d) {
    constexpr int pesos1[12] = {5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2};
    constexpr int pesos2[12] = {6, 5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3};
    int soma1 = 0;
    int soma2 = 0;
    for (std::size_t i = 0; i < 12; ++i) {
        soma1 += d[i] * pesos1[i];
        soma2 += d[i] * pesos2[i];
    }
    const int dv1 = DigitoVerificador(soma1);
    const int dv2 = DigitoVerificador(soma2 + dv1 * 2);
    return dv1 == d[12] && dv2 == d[13];
}

}  // namespace

bool ValidarCNPJ(const QString &s) {
    if (SomenteNumeros(s).isEmpty()) return true;
    if (CnpjAlfanumerico(s)) {
        // The Receita's alphanumeric form is exact: 12 letters or digits, then two digits, each
        // character worth its code minus that of '0'.
        const QString limpo = DocumentoLimpo(s);
        if (limpo.size() != 14 || !limpo.at(12).isDigit() || !limpo.at(13).isDigit()) return false;
        std::array<int, 14> valores{};
        for (int i = 0; i < 14; ++i) valores[static_cast<std::size_t>(i)] = limpo.at(i).unicode() - '0';
        return DigitosCnpjConferem(valores);
    }
    const auto d = DigitosDocumento(s, 14);
    return d && DigitosCnpjConferem(*d);
}

QString RemoverCaracter(const QString &c, const QString &s) {
    if (c.size() != 1) return s;
    QString result = s;
    result.remove(c.at(0));
    return result;
}

QString RemoverTexto(const QString &sub, const QString &s) { return ExcluirTexto(sub, s); }

int CodigoUF(const QString &sigla) {
    if (sigla.trimmed().isEmpty()) return -1;
    for (const LinhaUF &linha : kTabelaUF) {
        if (sigla == QLatin1String(linha.sigla)) return linha.codigo;
    }
    return -1;
}

QString monthText(const QDate &date) { return date.toString(QStringLiteral("MMyyyy")); }

QString dateTimeText(const QDateTime &moment) {
    const QString date = moment.date().toString(QStringLiteral("dd/MM/yyyy"));
    if (moment.time() == QTime(0, 0)) return date;
    return date + QLatin1Char(' ') + moment.time().toString(QStringLiteral("hh:mm:ss"));
}

QString escapeControlCharacters(const QString &texto) {
    QString escaped;
    escaped.reserve(texto.size());
    for (const QChar c : texto) {
        if (c == u'\r') {
            escaped += QStringLiteral("\\r");
        } else if (c == u'\n') {
            escaped += QStringLiteral("\\n");
        } else if (c == u'\t') {
            escaped += QStringLiteral("\\t");
        } else if (c.category() == QChar::Other_Control) {
            escaped += QStringLiteral("\\x") + QString::number(c.unicode(), 16).toUpper().rightJustified(2, u'0');
        } else if (c == QChar::LineSeparator || c == QChar::ParagraphSeparator) {
            escaped += QStringLiteral("\\u") + QString::number(c.unicode(), 16).toUpper();
        } else {
            escaped += c;
        }
    }
    return escaped;
}
