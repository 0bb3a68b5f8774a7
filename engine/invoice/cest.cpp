#include "engine/invoice/cest.h"

#include "engine/invoice/tax_groups.h"

#include <QRegularExpression>

bool ItemSobICMSST(const ItemPedido &item, Leiaute leiaute) {
    const GrupoImposto *grupo = GrupoDaSituacao(Tributo::ICMS, item.S_TRIB);
    if (!grupo) return false;
    switch (grupo->sobST) {
        case Quando::Nunca:
            return false;
        case Quando::Sempre:
            return true;
        case Quando::SeDigitado:
            return ParteNoDocumento(*grupo, kST, item, leiaute);
    }
    return false;
}

QString PadraoCEST() { return QStringLiteral("([0-9]{7})?"); }

QString RecusaFormaCEST(const QString &cest) {
    static const QRegularExpression kCest(QRegularExpression::anchoredPattern(PadraoCEST()));
    if (kCest.match(cest.trimmed()).hasMatch()) return QString();
    return QStringLiteral("o código tem 7 dígitos (\"%1\").").arg(cest.trimmed());
}

QString RecusaCEST(const ItemPedido &item, Leiaute leiaute) {
    const QString forma = RecusaFormaCEST(item.CEST);
    if (!forma.isEmpty()) return forma;
    const QString cest = item.CEST.trimmed();
    if (RegistroDoLeiaute(leiaute).cest && cest.isEmpty() && ItemSobICMSST(item, leiaute)) {
        return QStringLiteral("o item da situação tributária %1 está sob ICMS-ST e precisa do CEST do produto "
                              "(7 dígitos).")
            .arg(item.S_TRIB.trimmed());
    }
    return QString();
}
