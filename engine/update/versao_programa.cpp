#include "engine/update/versao_programa.h"

#include <QRegularExpression>
#include <QStringList>

VersaoPrograma VersaoPrograma::ler(const QString &texto) {
    static const QRegularExpression forma(
        QStringLiteral("^([0-9]{1,6})\\.([0-9]{1,6})\\.([0-9]{1,6})\\.([0-9]{1,6})$"));
    VersaoPrograma versao;
    const QRegularExpressionMatch match = forma.match(texto);
    if (!match.hasMatch()) return versao;
    for (int i = 0; i < 4; ++i) versao.numeros[size_t(i)] = match.captured(i + 1).toInt();
    versao.valida = true;
    return versao;
}

QString VersaoPrograma::texto() const {
    if (!valida) return QString();
    QStringList partes;
    for (const int numero : numeros) partes << QString::number(numero);
    return partes.join(QLatin1Char('.'));
}

bool maisNova(const VersaoPrograma &candidata, const VersaoPrograma &atual) {
    return candidata.valida && atual.valida && candidata.numeros > atual.numeros;
}
