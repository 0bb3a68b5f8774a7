#include "engine/database/register_field_rules.h"

#include "engine/mail/smtp_client.h"
#include "engine/registers/inscricao_estadual.h"
#include "engine/text_helpers.h"

#include <QRegularExpression>

#include <optional>

namespace {

// The layout's limit for an e-mail (dest/email); the document would cut a longer one.
constexpr int kEmailMaximo = 60;

bool Casa(const QString &padrao, const QString &texto) {
    return QRegularExpression(QStringLiteral("^(?:%1)$").arg(padrao)).match(texto).hasMatch();
}

std::optional<QString> MotivoTelefone(const QString &telefone) {
    const QString t = telefone.trimmed();
    if (t.isEmpty() || Casa(QStringLiteral("[0-9]{6,14}"), t)) return std::nullopt;
    return QStringLiteral("deve ter de 6 a 14 dígitos (DDD e número), sem outros sinais: \"%1\".").arg(t);
}

// The document carries the CEP without its point and hyphen.
std::optional<QString> MotivoCep(const QString &cep) {
    QString c = cep.trimmed();
    RemoverPontoHifen(c);
    if (c.isEmpty() || Casa(QStringLiteral("[0-9]{8}"), c)) return std::nullopt;
    return QStringLiteral("deve ter 8 dígitos: \"%1\".").arg(cep.trimmed());
}

// One address or several separated by "," or ";", as the mail sends them.
std::optional<QString> MotivoEmail(const QString &email) {
    const QString e = email.trimmed();
    if (e.isEmpty()) return std::nullopt;
    if (e.size() > kEmailMaximo) {
        return QStringLiteral("deve ter no máximo %1 caracteres (tem %2).").arg(kEmailMaximo).arg(e.size());
    }
    for (const QString &entrada : e.split(QRegularExpression(QStringLiteral("[,;]")))) {
        const QString endereco = entrada.trimmed();
        if (!endereco.isEmpty() && !isPlainAddress(endereco)) {
            return QStringLiteral("\"%1\" não é um endereço de e-mail válido.").arg(endereco);
        }
    }
    return std::nullopt;
}

// The registration as the document carries it: without points, hyphens and slashes.
QString InscricaoDoDocumento(const QString &inscricao) {
    QString i = inscricao.trimmed();
    LimparInscricao(i);
    return i;
}

// The issuer's and a carrier's registration may be ISENTO; a recipient's may not: an exempt
// recipient is told by its indicator and has no registration in the document.
// Past the layout, the number must be one the register's state gives.
std::optional<QString> MotivoInscricao(const QString &inscricao, const QString &uf, bool aceitaIsento) {
    const QString i = InscricaoDoDocumento(inscricao);
    if (i.isEmpty()) return std::nullopt;
    if (Casa(aceitaIsento ? QStringLiteral("[0-9]{2,14}|ISENTO") : QStringLiteral("[0-9]{2,14}"), i)) {
        return MotivoInscricaoNaUF(i, uf.trimmed());
    }
    if (aceitaIsento) return QStringLiteral("deve ter de 2 a 14 dígitos, ou ISENTO: \"%1\".").arg(inscricao.trimmed());
    if (i.compare(QLatin1String("ISENTO"), Qt::CaseInsensitive) == 0) {
        return QStringLiteral(
            "o destinatário isento não tem inscrição na NF-e: escolha o indicador \"2 - Contribuinte isento\" e "
            "deixe o campo vazio.");
    }
    return QStringLiteral("deve ter de 2 a 14 dígitos: \"%1\".").arg(inscricao.trimmed());
}

void Anotar(QList<CampoRecusado> &recusados, CampoCadastro campo, const std::optional<QString> &motivo) {
    if (motivo) recusados.append({campo, *motivo});
}

}  // namespace

QList<CampoRecusado> CamposRecusadosDoEmitente(const Emitente &emitente) {
    QList<CampoRecusado> recusados;
    Anotar(recusados, CampoCadastro::Telefone, MotivoTelefone(emitente.TELEFONE));
    Anotar(recusados, CampoCadastro::Cep, MotivoCep(emitente.CEP));
    Anotar(recusados, CampoCadastro::Email, MotivoEmail(emitente.EMAIL));
    Anotar(recusados, CampoCadastro::InscricaoEstadual, MotivoInscricao(emitente.INSC_EST, emitente.UF, true));
    return recusados;
}

QList<CampoRecusado> CamposRecusadosDoCliente(const Cliente &cliente) {
    QList<CampoRecusado> recusados;
    Anotar(recusados, CampoCadastro::Telefone, MotivoTelefone(cliente.FONE));
    Anotar(recusados, CampoCadastro::Cep, MotivoCep(cliente.CEP));
    Anotar(recusados, CampoCadastro::Email, MotivoEmail(cliente.EMAIL));
    // A recipient's invoice carries the registration only as a contributor's (indicator 1); a
    // carrier's always carries it.
    const bool transportadora = cliente.TIPO == QLatin1String("T");
    if (transportadora || cliente.INDIE_CLIENTE == 1) {
        Anotar(recusados, CampoCadastro::InscricaoEstadual, MotivoInscricao(cliente.INSCEST, cliente.UF, transportadora));
    }
    return recusados;
}
