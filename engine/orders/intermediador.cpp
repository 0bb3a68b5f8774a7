#include "engine/orders/intermediador.h"

#include "engine/text_helpers.h"

bool IntermediadorAplicavel(std::optional<int> indPres) {
    return indPres == 2 || indPres == 3 || indPres == 9;
}

QList<CampoIntermediadorRecusado> RecusasDoIntermediador(const Pedido &pedido) {
    QList<CampoIntermediadorRecusado> recusados;
    if (!IntermediadorAplicavel(pedido.INDPRESS) || pedido.IND_INTERMED != 1) return recusados;
    const QString cnpj = DocumentoLimpo(pedido.CNPJ_INTERMED.trimmed());
    if (cnpj.isEmpty()) {
        recusados.append({&Pedido::CNPJ_INTERMED, QStringLiteral("informe o CNPJ do intermediador da venda.")});
    } else if (cnpj.size() != 14 || !ValidarCNPJ(cnpj)) {
        recusados.append({&Pedido::CNPJ_INTERMED, QStringLiteral("CNPJ inválido: %1.").arg(pedido.CNPJ_INTERMED.trimmed())});
    }
    const qsizetype tamanho = pedido.ID_CAD_INT_TRAN.trimmed().size();
    if (tamanho < 2 || tamanho > 60) {
        recusados.append({&Pedido::ID_CAD_INT_TRAN,
                          QStringLiteral("informe de 2 a 60 caracteres (\"%1\" tem %2).")
                              .arg(pedido.ID_CAD_INT_TRAN.trimmed())
                              .arg(tamanho)});
    }
    return recusados;
}

QString LegendaDoIntermediador(QString Pedido::*campo) {
    if (campo == &Pedido::CNPJ_INTERMED) return QStringLiteral("CNPJ do Intermediador");
    if (campo == &Pedido::ID_CAD_INT_TRAN) return QStringLiteral("Identificador no Intermediador");
    return QString();
}
