#include "engine/invoice/cest.h"

#include "engine/invoice/tax_situations.h"

#include <QRegularExpression>

bool ItemSobICMSST(const ItemPedido &item) {
    const std::optional<GrupoICMS> grupo = GrupoDoICMS(item.S_TRIB);
    if (!grupo) return false;
    switch (*grupo) {
        case GrupoICMS::ICMS10:
        case GrupoICMS::ICMS30:
        case GrupoICMS::ICMS60:
        case GrupoICMS::ICMS70:
        case GrupoICMS::ICMSSN201:
        case GrupoICMS::ICMSSN202:
        case GrupoICMS::ICMSSN500:
            return true;
        case GrupoICMS::ICMS90: {
            const ColunasICMS colunas = ColunasDoICMS(*grupo);
            const auto typed = [&item](std::optional<Decimal> ItemPedido::*coluna) {
                return (item.*coluna).has_value() && !(item.*coluna)->isZero();
            };
            const bool modalidade = item.MODBCST.has_value() && *item.MODBCST != -1;
            return modalidade || typed(colunas.vBCST) || typed(colunas.vICMSST);
        }
        default:
            return false;
    }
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
    if (leiaute == Leiaute::V400 && cest.isEmpty() && ItemSobICMSST(item)) {
        return QStringLiteral("o item da situação tributária %1 está sob ICMS-ST e precisa do CEST do produto "
                              "(7 dígitos).")
            .arg(item.S_TRIB.trimmed());
    }
    return QString();
}
