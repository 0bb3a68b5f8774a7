#include "engine/invoice/item_field_rules.h"

QList<CampoItemRecusado> CamposRecusadosDoItem(const ValoresItem &item) {
    const QString maiorQueZero = QStringLiteral("o valor deve ser maior que zero.");
    QList<CampoItemRecusado> recusados;
    if (item.Quantidade < Decimal()) recusados.append({CampoItem::Quantidade, maiorQueZero});
    if (item.Valor_Produto < Decimal()) recusados.append({CampoItem::Valor_Produto, maiorQueZero});
    return recusados;
}
