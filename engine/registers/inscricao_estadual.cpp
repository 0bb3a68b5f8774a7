#include "engine/registers/inscricao_estadual.h"

#include <QList>
#include <QRegularExpression>

#include <functional>
#include <vector>

namespace {

using Digitos = std::vector<int>;

// How a state turns the weighted sum into its digit.
enum class Calculo {
    Modulo11,    // remainder 0 or 1 gives 0, else 11 - remainder
    MenosDez,    // 11 - remainder, less 10 when it is 10 or 11 (RO, PE's old form)
    Resto10,     // the last figure of the remainder (SP)
    Vezes10,     // (sum x 10) mod 11, 10 giving 0 (AL, RN)
    Modulo9,     // the remainder by 9 (RR)
    Modulo10,    // 10 - remainder by 10, 0 staying 0 (BA)
};

int Digito(int soma, Calculo calculo) {
    switch (calculo) {
        case Calculo::Modulo11: {
            const int r = soma % 11;
            return r < 2 ? 0 : 11 - r;
        }
        case Calculo::MenosDez: {
            const int d = 11 - soma % 11;
            return d >= 10 ? d - 10 : d;
        }
        case Calculo::Resto10:
            return soma % 11 % 10;
        case Calculo::Vezes10: {
            const int d = soma * 10 % 11;
            return d == 10 ? 0 : d;
        }
        case Calculo::Modulo9:
            return soma % 9;
        case Calculo::Modulo10: {
            const int r = soma % 10;
            return r == 0 ? 0 : 10 - r;
        }
    }
    return -1;
}

// The weights apply to the figures from `inicio` on; the digit found must be the one at `posicao`.
struct Verificador {
    int posicao;
    QList<int> pesos;
    Calculo calculo = Calculo::Modulo11;
    int inicio = 0;
};

int Soma(const Digitos &d, const QList<int> &pesos, int inicio) {
    int soma = 0;
    for (int i = 0; i < pesos.size(); ++i) soma += d[static_cast<size_t>(inicio + i)] * pesos.at(i);
    return soma;
}

bool Confere(const Digitos &d, const Verificador &v) {
    return Digito(Soma(d, v.pesos, v.inicio), v.calculo) == d[static_cast<size_t>(v.posicao)];
}

// One form of a state's registration: the figures it takes (a pattern, the prefix included) and
// the digits that check it, or code where a state's rule is more than weights.
struct Forma {
    QString padrao;
    QList<Verificador> verificadores;
    std::function<bool(const Digitos &)> regra;
};

struct Estado {
    QString uf;
    QString tamanhos;  // as the refusal names them
    QList<Forma> formas;
};

const QList<int> k9a2{9, 8, 7, 6, 5, 4, 3, 2};

// Amapá: the band of the number adds a constant to the sum and gives the digit when it is 11.
bool ConfereAP(const Digitos &d) {
    long numero = 0;
    for (size_t i = 0; i < 8; ++i) numero = numero * 10 + d[i];
    int p = 0;
    int seOnze = 0;
    if (numero <= 3017000) {
        p = 5;
    } else if (numero <= 3019022) {
        p = 9;
        seOnze = 1;
    }
    int digito = 11 - (p + Soma(d, k9a2, 0)) % 11;
    if (digito == 10) digito = 0;
    if (digito == 11) digito = seOnze;
    return digito == d[8];
}

// Bahia: the last digit is found first and counts in the other; the modulus follows the first
// figure (8 figures) or the second (9 figures).
bool ConfereBA(const Digitos &d) {
    const int n = static_cast<int>(d.size());
    const int chave = n == 8 ? d[0] : d[1];
    const Calculo calculo = (chave == 6 || chave == 7 || chave == 9) ? Calculo::Modulo11 : Calculo::Modulo10;
    QList<int> pesos;
    for (int p = n - 1; p >= 2; --p) pesos << p;
    if (Digito(Soma(d, pesos, 0), calculo) != d[static_cast<size_t>(n - 1)]) return false;
    Digitos comSegundo(d.begin(), d.end() - 2);
    comSegundo.push_back(d[static_cast<size_t>(n - 1)]);
    pesos.prepend(n);
    return Digito(Soma(comSegundo, pesos, 0), calculo) == d[static_cast<size_t>(n - 2)];
}

// Goiás: a remainder of 1 gives 1 in one band of old numbers, 0 elsewhere.
bool ConfereGO(const Digitos &d) {
    long numero = 0;
    for (size_t i = 0; i < 8; ++i) numero = numero * 10 + d[i];
    const int r = Soma(d, k9a2, 0) % 11;
    int digito = r == 0 ? 0 : 11 - r;
    if (r == 1) digito = (numero >= 10103105 && numero <= 10119997) ? 1 : 0;
    return digito == d[8];
}

// Minas Gerais: the first digit adds the figures of the products (weights 1 and 2, a 0 put after
// the municipality's three figures) up to the next ten.
bool ConfereMG(const Digitos &d) {
    Digitos comZero(d.begin(), d.begin() + 3);
    comZero.push_back(0);
    comZero.insert(comZero.end(), d.begin() + 3, d.begin() + 11);
    int soma = 0;
    for (size_t i = 0; i < comZero.size(); ++i) {
        const int produto = comZero[i] * (i % 2 == 0 ? 1 : 2);
        soma += produto / 10 + produto % 10;
    }
    if ((10 - soma % 10) % 10 != d[11]) return false;
    return Confere(d, {12, {3, 2, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2}});
}

// Tocantins' older form of 11 figures: the 3rd and 4th (the kind of company) stay out of the sum.
bool ConfereTO11(const Digitos &d) {
    Digitos semTipo(d.begin(), d.begin() + 2);
    semTipo.insert(semTipo.end(), d.begin() + 4, d.end());
    return Confere(semTipo, {8, k9a2});
}

// Mato Grosso: a shorter number is read with zeros on its left up to 11 figures.
bool ConfereMT(const Digitos &d) {
    Digitos onze(11 - d.size(), 0);
    onze.insert(onze.end(), d.begin(), d.end());
    return Confere(onze, {10, {3, 2, 9, 8, 7, 6, 5, 4, 3, 2}});
}

// The rule of each state, from its published "roteiro de crítica". A state missing here is not
// judged.
const QList<Estado> &Estados() {
    static const QList<Estado> estados{
        {"AC", "13",
         {{"01[0-9]{11}",
           {{11, {4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2}}, {12, {5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2}}}, {}}}},
        {"AL", "9", {{"24[03578][0-9]{6}", {{8, k9a2, Calculo::Vezes10}}, {}}}},
        {"AP", "9", {{"03[0-9]{7}", {}, ConfereAP}}},
        {"AM", "9", {{"[0-9]{9}", {{8, k9a2}}, {}}}},
        {"BA", "8 ou 9", {{"[0-9]{8,9}", {}, ConfereBA}}},
        {"CE", "9", {{"[0-9]{9}", {{8, k9a2}}, {}}}},
        {"DF", "13",
         {{"07[0-9]{11}",
           {{11, {4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2}}, {12, {5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2}}}, {}}}},
        {"ES", "9", {{"[0-9]{9}", {{8, k9a2}}, {}}}},
        {"GO", "9", {{"(?:1[01]|2[0-9])[0-9]{7}", {}, ConfereGO}}},
        {"MA", "9", {{"12[0-9]{7}", {{8, k9a2}}, {}}}},
        {"MG", "13", {{"[0-9]{13}", {}, ConfereMG}}},
        // Mato Grosso do Sul: 28 and six figures, the digit by modulo 11 (a remainder of 0 or 1 gives 0).
        {"MS", "9", {{"28[0-9]{7}", {{8, k9a2}}, {}}}},
        {"MT", "de 9 a 11", {{"[0-9]{9,11}", {}, ConfereMT}}},
        {"PA", "9", {{"15[0-9]{7}", {{8, k9a2}}, {}}}},
        {"PB", "9", {{"[0-9]{9}", {{8, k9a2}}, {}}}},
        {"PE", "9 ou 14",
         {{"[0-9]{9}", {{7, {8, 7, 6, 5, 4, 3, 2}}, {8, k9a2}}, {}},
          {"[0-9]{14}", {{13, {5, 4, 3, 2, 1, 9, 8, 7, 6, 5, 4, 3, 2}, Calculo::MenosDez}}, {}}}},
        {"PI", "9", {{"[0-9]{9}", {{8, k9a2}}, {}}}},
        {"PR", "10", {{"[0-9]{10}", {{8, {3, 2, 7, 6, 5, 4, 3, 2}}, {9, {4, 3, 2, 7, 6, 5, 4, 3, 2}}}, {}}}},
        {"RJ", "8", {{"[0-9]{8}", {{7, {2, 7, 6, 5, 4, 3, 2}}}, {}}}},
        {"RN", "9 ou 10",
         {{"20[0-9]{7}", {{8, k9a2, Calculo::Vezes10}}, {}},
          {"20[0-9]{8}", {{9, {10, 9, 8, 7, 6, 5, 4, 3, 2}, Calculo::Vezes10}}, {}}}},
        {"RS", "10", {{"[0-9]{10}", {{9, {2, 9, 8, 7, 6, 5, 4, 3, 2}}}, {}}}},
        {"RO", "14", {{"[0-9]{14}", {{13, {6, 5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2}, Calculo::MenosDez}}, {}}}},
        {"RR", "9", {{"24[0-9]{7}", {{8, {1, 2, 3, 4, 5, 6, 7, 8}, Calculo::Modulo9}}, {}}}},
        {"SC", "9", {{"[0-9]{9}", {{8, k9a2}}, {}}}},
        // The rural producer's form, "P" and 12 figures, has only the first digit, at the 9th place.
        {"SP", "12",
         {{"[0-9]{12}",
           {{8, {1, 3, 4, 5, 6, 7, 8, 10}, Calculo::Resto10}, {11, {3, 2, 10, 9, 8, 7, 6, 5, 4, 3, 2}, Calculo::Resto10}},
           {}},
          {"P[0-9]{12}", {{8, {1, 3, 4, 5, 6, 7, 8, 10}, Calculo::Resto10}}, {}}}},
        {"SE", "9", {{"[0-9]{9}", {{8, k9a2}}, {}}}},
        {"TO", "9 ou 11",
         {{"[0-9]{9}", {{8, k9a2}}, {}}, {"[0-9]{2}(?:01|02|03|99)[0-9]{7}", {}, ConfereTO11}}},
    };
    return estados;
}

Digitos Figuras(const QString &texto) {
    Digitos d;
    for (const QChar c : texto) {
        if (c.isDigit()) d.push_back(c.digitValue());
    }
    return d;
}

}  // namespace

std::optional<QString> MotivoInscricaoNaUF(const QString &inscricao, const QString &uf) {
    if (inscricao.isEmpty() || inscricao == QLatin1String("ISENTO")) return std::nullopt;
    for (const Estado &estado : Estados()) {
        if (estado.uf != uf) continue;
        bool temForma = false;
        for (const Forma &forma : estado.formas) {
            if (!QRegularExpression(QStringLiteral("^(?:%1)$").arg(forma.padrao)).match(inscricao).hasMatch()) continue;
            temForma = true;
            const Digitos d = Figuras(inscricao);
            bool valida = !forma.regra || forma.regra(d);
            for (const Verificador &v : forma.verificadores) valida = valida && Confere(d, v);
            if (valida) return std::nullopt;
        }
        if (temForma) {
            return QStringLiteral("\"%1\" não é uma inscrição válida em %2: o dígito verificador não confere.")
                .arg(inscricao, uf);
        }
        return QStringLiteral("\"%1\" não é uma inscrição válida em %2 (%3 dígitos).")
            .arg(inscricao, uf, estado.tamanhos);
    }
    return std::nullopt;
}
