#include "engine/invoice/rateio_frete.h"

#include <algorithm>

QList<Decimal> RateioFrete(const Decimal &frete, const QList<Decimal> &valores) {
    // In cents; the products of two amounts may pass 64 bits.
    __extension__ using Largo = __int128;
    const qint64 total = frete.scaled(2);
    QList<qint64> centavos;
    Largo soma = 0;
    for (const Decimal &valor : valores) {
        centavos.append(valor.scaled(2));
        soma += centavos.last();
    }
    QList<Decimal> cotas;
    qint64 repartido = 0;
    for (qsizetype i = 0; i < centavos.size(); ++i) {
        qint64 cota = total - repartido;  // the last item takes what rounding left over
        if (i + 1 < centavos.size()) {
            const Largo proporcional = soma > 0 ? (2 * Largo(total) * centavos[i] + soma) / (2 * soma) : 0;
            // Shares rounded up may not leave the last one below zero.
            cota = qint64(std::min<Largo>(proporcional, total - repartido));
        }
        repartido += cota;
        cotas.append(Decimal::fromUnits(cota * 100));
    }
    return cotas;
}

Decimal FreteDoItem(const Decimal &frete, const QList<Decimal> &valores, qsizetype indice) {
    return RateioFrete(frete, valores).value(indice);
}
