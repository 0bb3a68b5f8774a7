#include "engine/orders/meio_pagamento.h"

#include <QFile>

namespace {

QList<MeioPagamento> LerTabela() {
    QFile file(QStringLiteral(":/qvnfe/orders/meios_pagamento.csv"));
    // Built into the program: a table that does not open is a build without its resources.
    if (!file.open(QIODevice::ReadOnly)) qFatal("meios_pagamento.csv is not built into the program");
    QList<MeioPagamento> meios;
    const QStringList linhas = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (qsizetype i = 1; i < linhas.size(); ++i) {
        const QStringList campos = linhas[i].trimmed().split(QLatin1Char(';'));
        if (campos.size() >= 2 && !campos[0].isEmpty())
            meios.append({campos[0], campos[1], campos.value(2) == QLatin1String("1")});
    }
    return meios;
}

}  // namespace

const QList<MeioPagamento> &MeiosPagamento() {
    static const QList<MeioPagamento> meios = LerTabela();
    return meios;
}

std::optional<MeioPagamento> MeioPagamentoDoCodigo(const QString &codigo) {
    for (const MeioPagamento &meio : MeiosPagamento()) {
        if (meio.codigo == codigo) return meio;
    }
    return std::nullopt;
}

QString TextoMeioPagamento(const QString &tPag, const QString &xPag) {
    const std::optional<MeioPagamento> meio = MeioPagamentoDoCodigo(tPag);
    const QString texto = meio ? meio->texto() : tPag;
    return xPag.trimmed().isEmpty() ? texto : texto + QStringLiteral(": ") + xPag.trimmed();
}

bool MeioPagamentoExigido(std::optional<Leiaute> leiaute, std::optional<int> finNFe) {
    return (!leiaute || RegistroDoLeiaute(*leiaute).detPag) && finNFe != 3 && finNFe != 4;
}

bool DescricaoMeioPagamentoExigida(const QString &codigo) { return codigo == kMeioPagamentoOutros; }

bool MeioSemValorPago(const QString &codigo) {
    const std::optional<MeioPagamento> meio = MeioPagamentoDoCodigo(codigo);
    return meio && meio->semValorPago;
}

QString RecusaDescricaoMeioPagamento(const QString &codigo, const QString &descricao) {
    const qsizetype tamanho = descricao.trimmed().size();
    if (!DescricaoMeioPagamentoExigida(codigo) || tamanho == 0 || (tamanho >= 2 && tamanho <= 60)) return QString();
    return QStringLiteral("informe de 2 a 60 caracteres (\"%1\" tem %2).")
        .arg(descricao.trimmed())
        .arg(tamanho);
}
