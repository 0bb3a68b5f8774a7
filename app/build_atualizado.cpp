#include "app/build_atualizado.h"

#include "engine/audit_log.h"
#include "engine/update/atualizacao_ftp.h"

#include <QDebug>
#include <QFile>

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace {

// Set in the environment of the build we hand over to.
const char kIniciadoPorAtualizacao[] = "QVNFE_INICIADO_POR_ATUALIZACAO";

}  // namespace

void ExecutarBuildAtualizado(const QString &versaoPropria, const QByteArray &chavePublica,
                             const QStringList &argumentos) {
    if (qEnvironmentVariableIsSet(kIniciadoPorAtualizacao)) {
        qunsetenv(kIniciadoPorAtualizacao);
        return;
    }
    QStringList recusados;
    const std::optional<BuildInstalado> build =
        buildMaisNovo(AtualizacaoFTP::VersaoAtual(versaoPropria), chavePublica, &recusados);
    for (const QString &recusado : recusados) {
        GravarLog(QStringLiteral("Erro :: Versão instalada recusada"), true);
        GravarLog(QStringLiteral("Msg  :: ") + recusado, false);
    }
    if (!build) return;

    const QByteArray programa = QFile::encodeName(build->programa);
    std::vector<QByteArray> textos{programa};
    for (const QString &argumento : argumentos) textos.push_back(argumento.toLocal8Bit());
    std::vector<char *> argv;
    for (QByteArray &texto : textos) argv.push_back(texto.data());
    argv.push_back(nullptr);
    qputenv(kIniciadoPorAtualizacao, build->versao.texto().toUtf8());
    ::execv(programa.constData(), argv.data());
    const int erro = errno;
    qunsetenv(kIniciadoPorAtualizacao);
    qWarning().noquote() << "Installed update not started:" << build->programa << std::strerror(erro);
    GravarLog(QStringLiteral("Erro :: Falha ao executar a versão atualizada ") + build->versao.texto(), true);
    GravarLog(QStringLiteral("Msg  :: ") + build->programa + QStringLiteral(": ") +
                  QString::fromLocal8Bit(std::strerror(erro)),
              false);
}
