#include "engine/database/preco_unitario.h"

namespace {

__extension__ using Largo = __int128;

// |n| ÷ 10^potencia rounded half away from zero, with n's sign.
Largo DividirArredondando(Largo n, int potencia) {
    Largo divisor = 1;
    for (int i = 0; i < potencia; ++i) divisor *= 10;
    const bool negativo = n < 0;
    const Largo absoluto = negativo ? -n : n;
    Largo quociente = absoluto / divisor;
    if ((absoluto % divisor) * 2 >= divisor) ++quociente;
    return negativo ? -quociente : quociente;
}

}  // namespace

std::optional<PrecoUnitario> PrecoUnitario::parse(QStringView texto) {
    texto = texto.trimmed();
    qsizetype i = 0;
    bool negativo = false;
    if (i < texto.size() && (texto[i] == u'-' || texto[i] == u'+')) {
        negativo = texto[i] == u'-';
        ++i;
    }
    Largo magnitude = 0;
    int casas = 0;
    bool separador = false;
    bool algarismo = false;
    for (; i < texto.size(); ++i) {
        const QChar c = texto[i];
        if (c == u'.' || c == u',') {
            if (separador) return std::nullopt;
            separador = true;
            continue;
        }
        if (c < u'0' || c > u'9') return std::nullopt;
        algarismo = true;
        if (separador && ++casas > kCasas) return std::nullopt;
        magnitude = magnitude * 10 + (c.unicode() - u'0');
        if (magnitude > Largo(kMaxUnidades) * 10) return std::nullopt;
    }
    if (!algarismo) return std::nullopt;
    for (; casas < kCasas; ++casas) magnitude *= 10;
    if (magnitude > kMaxUnidades) return std::nullopt;
    PrecoUnitario preco;
    preco.unidades_ = negativo ? -qint64(magnitude) : qint64(magnitude);
    return preco;
}

std::optional<PrecoUnitario> PrecoUnitario::deDecimal(const Decimal &valor) {
    const Largo unidades = Largo(valor.units()) * 1'000'000;
    if (unidades > kMaxUnidades || unidades < -kMaxUnidades) return std::nullopt;
    PrecoUnitario preco;
    preco.unidades_ = qint64(unidades);
    return preco;
}

int PrecoUnitario::casas() const {
    qint64 resto = unidades_ < 0 ? -unidades_ : unidades_;
    int casas = kCasas;
    while (casas > 0 && resto % 10 == 0) {
        resto /= 10;
        --casas;
    }
    return casas;
}

QString PrecoUnitario::toString(int minimo) const {
    const int mostradas = qBound(0, qMax(casas(), minimo), kCasas);
    const qint64 absoluto = unidades_ < 0 ? -unidades_ : unidades_;
    const QString algarismos = QString::number(absoluto).rightJustified(kCasas + 1, u'0');
    QString texto = algarismos.left(algarismos.size() - kCasas);
    if (mostradas > 0) texto += QLatin1Char('.') + algarismos.right(kCasas).left(mostradas);
    return unidades_ < 0 ? QLatin1Char('-') + texto : texto;
}

Decimal PrecoUnitario::arredondado() const {
    return Decimal::fromUnits(qint64(DividirArredondando(unidades_, kCasas - Decimal::kScale)));
}

std::optional<Decimal> PrecoUnitario::vezes(const Decimal &quantidade, const PrecoUnitario &preco, int casas) {
    if (casas < 0 || casas > Decimal::kScale) return std::nullopt;
    // Units of 10^-4 times units of 10^-10: 10^-14; down to 10^-casas, then back to Decimal's units.
    Largo produto = 0;
    if (__builtin_mul_overflow(Largo(quantidade.units()), Largo(preco.unidades_), &produto)) return std::nullopt;
    Largo resultado = DividirArredondando(produto, Decimal::kScale + kCasas - casas);
    for (int i = casas; i < Decimal::kScale; ++i) resultado *= 10;
    if (resultado > Decimal::kMaxUnits || resultado < -Decimal::kMaxUnits) return std::nullopt;
    return Decimal::fromUnits(qint64(resultado));
}
