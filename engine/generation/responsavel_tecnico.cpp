#include "engine/generation/responsavel_tecnico.h"

#include "engine/text_helpers.h"

#include <QRegularExpression>

bool ResponsavelTecnico::vazio() const {
    return CNPJ.trimmed().isEmpty() && xContato.trimmed().isEmpty() && email.trimmed().isEmpty() &&
           fone.trimmed().isEmpty();
}

QString FoneDoResponsavelTecnico(const QString &fone) {
    static const QRegularExpression kPontuacao(QStringLiteral("[\\s().+-]"));
    return QString(fone).remove(kPontuacao);
}

QList<CampoRespTecRecusado> RecusasDoResponsavelTecnico(const ResponsavelTecnico &r) {
    QList<CampoRespTecRecusado> recusados;
    if (r.vazio()) return recusados;
    const auto tamanho = [](const QString &texto, int minimo, int maximo) {
        const qsizetype n = texto.trimmed().size();
        return n >= minimo && n <= maximo;
    };
    const QString cnpj = DocumentoLimpo(r.CNPJ.trimmed());
    if (cnpj.isEmpty()) {
        recusados.append({QStringLiteral("CNPJ do Responsável Técnico"), QStringLiteral("informe o CNPJ.")});
    } else if (cnpj.size() != 14 || !ValidarCNPJ(cnpj)) {
        recusados.append({QStringLiteral("CNPJ do Responsável Técnico"),
                          QStringLiteral("CNPJ inválido: %1.").arg(r.CNPJ.trimmed())});
    }
    if (!tamanho(r.xContato, 2, 60)) {
        recusados.append({QStringLiteral("Contato do Responsável Técnico"),
                          QStringLiteral("informe de 2 a 60 caracteres.")});
    }
    static const QRegularExpression kEmail(QStringLiteral("^[^@\\s]+@[^@\\s]+$"));
    if (!tamanho(r.email, 6, 60) || !kEmail.match(r.email.trimmed()).hasMatch()) {
        recusados.append({QStringLiteral("E-mail do Responsável Técnico"),
                          QStringLiteral("informe um endereço de e-mail de 6 a 60 caracteres.")});
    }
    static const QRegularExpression kFone(QStringLiteral("^[0-9]{6,14}$"));
    if (!kFone.match(FoneDoResponsavelTecnico(r.fone.trimmed())).hasMatch()) {
        recusados.append({QStringLiteral("Telefone do Responsável Técnico"),
                          QStringLiteral("informe de 6 a 14 dígitos, com o código de área.")});
    }
    return recusados;
}
