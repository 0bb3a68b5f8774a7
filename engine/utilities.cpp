#include "utilities.h"

#include "text_helpers.h"

#include <array>
#include <optional>

namespace {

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

bool ValidarCNPJ(const QString &s) {
    if (SomenteNumeros(s).isEmpty()) return true;
    const auto d = DigitosDocumento(s, 14);
    if (!d) return false;
    constexpr int pesos1[12] = {5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2};
    constexpr int pesos2[12] = {6, 5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3};
    int soma1 = 0;
    int soma2 = 0;
    for (std::size_t i = 0; i < 12; ++i) {
        soma1 += (*d)[i] * pesos1[i];
        soma2 += (*d)[i] * pesos2[i];
    }
    const int dv1 = DigitoVerificador(soma1);
    const int dv2 = DigitoVerificador(soma2 + dv1 * 2);
    return dv1 == (*d)[12] && dv2 == (*d)[13];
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

QString MonthText(const QDate &date) { return date.toString(QStringLiteral("MMyyyy")); }

QString DateTimeText(const QDateTime &moment) {
    const QString date = moment.date().toString(QStringLiteral("dd/MM/yyyy"));
    if (moment.time() == QTime(0, 0)) return date;
    return date + QLatin1Char(' ') + moment.time().toString(QStringLiteral("hh:mm:ss"));
}
