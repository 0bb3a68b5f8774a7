// Groups of an invoice that several model tests write the same way through the binding interfaces:
// the billing of 243.61 in two instalments, and a card payment of that amount.
#pragma once

#include "nfe_model/nfe_v310.h"

#include <QString>

#include <memory>

inline void WriteBilling(const std::shared_ptr<IXMLInfNFe> &inf) {
    auto cobr = inf->Get_cobr();
    auto fat = cobr->Get_fat();
    fat->Set_nFat(QStringLiteral("123"));
    fat->Set_vOrig(QStringLiteral("254.61"));
    fat->Set_vDesc(QStringLiteral("11.00"));
    fat->Set_vLiq(QStringLiteral("243.61"));
    const char *dues[][2] = {{"2024-04-15", "121.81"}, {"2024-05-15", "121.80"}};
    for (int i = 0; i < 2; ++i) {
        cobr->Get_dup()->Add();
        auto dup = cobr->Get_dup()->Get_Item(i);
        dup->Set_nDup(QStringLiteral("123/%1").arg(i + 1));
        dup->Set_dVenc(QLatin1String(dues[i][0]));
        dup->Set_vDup(QLatin1String(dues[i][1]));
    }
}

// `tpIntegra`: 1 integrated payment, 2 not integrated.
inline void WriteCardPayment(const std::shared_ptr<IXMLInfNFe> &inf, const QString &tpIntegra) {
    auto pag = inf->Get_pag()->Add();
    pag->Set_tPag(QStringLiteral("03"));
    pag->Set_vPag(QStringLiteral("243.61"));
    auto card = pag->Get_card();
    card->Set_TpIntegra(tpIntegra);
    card->Set_CNPJ(QStringLiteral("01027058000191"));
    card->Set_tBand(QStringLiteral("01"));
    card->Set_cAut(QStringLiteral("A1B2C3"));
}
