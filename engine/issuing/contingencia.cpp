#include "engine/issuing/contingencia.h"

#include "common/ini_file.h"

#include <QFile>

namespace {

const QString kFormatoInicio = QStringLiteral("yyyy-MM-ddTHH:mm:ss");

void Gravar(const QList<std::pair<IniKey, QString>> &valores) {
    IniFile ini(CreateIniFile());
    for (const auto &[chave, valor] : valores) ini.writeString(chave.section, chave.key, valor);
    if (!ini.save())
        throw ErroConfiguracao(QStringLiteral("O arquivo de configuração não foi gravado: ") + ini.fileName());
}

}  // namespace

Contingencia ContingenciaConfigurada() {
    const IniFile ini(CreateIniFile());
    Contingencia c;
    c.modo = readSettingInteger(ini, kNFeModoTransmissao);
    c.inicio = QDateTime::fromString(readSetting(ini, kNFeInicioContingencia).trimmed(), kFormatoInicio);
    c.justificativa = readSetting(ini, kNFeJustificativaContingencia).trimmed();
    return c;
}

QString MotivoJustificativaRecusada(const QString &justificativa) {
    const qsizetype tamanho = justificativa.trimmed().size();
    if (tamanho >= kJustificativaMinima && tamanho <= kJustificativaMaxima) return {};
    return QStringLiteral("A justificativa da entrada em contingência deve ter de %1 a %2 caracteres (tem %3).")
        .arg(kJustificativaMinima)
        .arg(kJustificativaMaxima)
        .arg(tamanho);
}

void EntrarEmContingencia(int modo, const QString &justificativa, const QDateTime &inicio) {
    if (modo != kModoSvcAn && modo != kModoSvcRs)
        throw ErroConfiguracao(QStringLiteral("Escolha a contingência SVC-AN ou SVC-RS."));
    const QString recusa = MotivoJustificativaRecusada(justificativa);
    if (!recusa.isEmpty()) throw ErroConfiguracao(recusa);
    if (!inicio.isValid()) throw ErroConfiguracao(QStringLiteral("O início da contingência não é uma data válida."));
    // The moment is kept to the second, as the documents write it.
    Gravar({{kNFeModoTransmissao, QString::number(modo)},
            {kNFeInicioContingencia, inicio.toString(kFormatoInicio)},
            {kNFeJustificativaContingencia, justificativa.trimmed().simplified()}});
}

void SairDaContingencia() {
    Gravar({{kNFeModoTransmissao, QString::number(kModoNormal)},
            {kNFeInicioContingencia, QString()},
            {kNFeJustificativaContingencia, QString()}});
}

std::optional<SvcDoEstado> SvcDaUF(const QString &uf) {
    QFile file(QStringLiteral(":/qvnfe/issuing/autorizadores_uf.csv"));
    // Built into the program: a table that does not open is a build without its resources.
    if (!file.open(QIODevice::ReadOnly)) qFatal("autorizadores_uf.csv is not built into the program");
    const QStringList linhas = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (qsizetype i = 1; i < linhas.size(); ++i) {
        // uf;codigo_uf;autorizador;autorizador_svc;nota
        const QStringList campos = linhas[i].trimmed().split(QLatin1Char(';'));
        if (campos.size() < 4 || campos[0] != uf.trimmed().toUpper()) continue;
        SvcDoEstado svc;
        svc.modo = campos[3] == QLatin1String("SVC-AN") ? kModoSvcAn : kModoSvcRs;
        svc.nota = campos.size() > 4 ? campos.mid(4).join(QLatin1Char(';')).trimmed() : QString();
        // The table's notes say where its sources disagree or were not confirmed.
        for (const char *duvida : {"diverg", "nao confirmado", "confianca"})
            svc.incerto = svc.incerto || svc.nota.contains(QLatin1String(duvida), Qt::CaseInsensitive);
        return svc;
    }
    return std::nullopt;
}

QString NomeDoModo(int modo) {
    switch (modo) {
        case kModoNormal:
            return QStringLiteral("Transmissão Normal");
        case kModoScan:
            return QStringLiteral("SCAN");
        case kModoSvcAn:
            return QStringLiteral("SVC-AN");
        case kModoSvcRs:
            return QStringLiteral("SVC-RS");
        default:
            return QString::number(modo);
    }
}

int ModoDaEmissao(std::optional<int> tipoEmissao) {
    switch (tipoEmissao.value_or(0)) {
        case 5:
            return kModoSvcAn;
        case 6:
            return kModoSvcRs;
        default:
            return kModoNormal;
    }
}

int TipoEmissaoDoModo(int modo) {
    return modo == kModoSvcAn ? 5 : modo == kModoSvcRs ? 6 : 1;
}

QString MotivoCartaEmContingencia(const Contingencia &contingencia) {
    if (!contingencia.ativa()) return {};
    return QStringLiteral(
               "A contingência %1 não registra Carta de Correção: envie a carta depois de sair da contingência "
               "(Configurações → Nota Fiscal → Sair da Contingência), quando a SEFAZ do estado voltar.")
        .arg(NomeDoModo(contingencia.modo));
}

QString MotivoInutilizacaoEmContingencia(const Contingencia &contingencia) {
    if (!contingencia.ativa()) return {};
    return QStringLiteral(
               "A contingência %1 não inutiliza números: inutilize a faixa depois de sair da contingência "
               "(Configurações → Nota Fiscal → Sair da Contingência), quando a SEFAZ do estado voltar.")
        .arg(NomeDoModo(contingencia.modo));
}
