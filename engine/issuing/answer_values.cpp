#include "engine/issuing/answer_values.h"

#include <QMap>
#include <QRegularExpression>

QString ForaDoTipo(ValorDaResposta campo, const QString &valor) {
    struct Tipo {
        const char *nome;
        const char *padrao;
        const char *descricao;
    };
    static const QMap<ValorDaResposta, Tipo> tipos = {
        {ValorDaResposta::cStat, {"código de situação (cStat)", "^[0-9]{3,4}$", "3 ou 4"}},
        {ValorDaResposta::nRec, {"número do recibo (nRec)", "^[0-9]{15}$", "15"}},
        {ValorDaResposta::nProt, {"número de protocolo (nProt)", "^([0-9]{15}|[0-9]{17})$", "15 ou 17"}},
    };
    if (valor.isEmpty()) return {};
    const Tipo tipo = tipos.value(campo);
    if (QRegularExpression(QString::fromLatin1(tipo.padrao)).match(valor).hasMatch()) return {};
    return QStringLiteral("A SEFAZ enviou como %1 \"%2\" (%3 caracteres), e ele tem %4 dígitos.")
        .arg(QString::fromUtf8(tipo.nome), valor)
        .arg(valor.size())
        .arg(QString::fromLatin1(tipo.descricao));
}
