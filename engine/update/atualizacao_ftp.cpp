#include "engine/update/atualizacao_ftp.h"

#include "common/app_folder.h"
#include "common/atomic_file.h"
#include "common/ini_file.h"
#include "common/secret_store.h"
#include "common/user_questions.h"
#include "engine/audit_log.h"
#include "engine/database/dm1.h"
#include "engine/database/sql_script.h"
#include "transport/curl_session.h"
#include "transport/tls_trust.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringDecoder>
#include <QUrl>

#include <curl/curl.h>

#include <algorithm>
#include <optional>

namespace {

// The signature is 64 bytes; anything much larger is not one.
constexpr qsizetype kTamanhoMaximoAssinatura = 4096;
// The update server's read time-out: no byte for this long ends the transfer.
constexpr long kSemDadosSegundos = 10;

const QString kPrefixoConexao = QStringLiteral("Erro ao acessar o servidor de atualização: ");
const QString kPrefixoDownload = QStringLiteral("Erro ao baixar a atualização: ");

bool falha(QString *error, const QString &texto) {
    if (error) *error = texto;
    return false;
}

// Where the bytes of one download go, with the limit the signed list allows.
struct Destino {
    QByteArray *memoria = nullptr;
    QFile *arquivo = nullptr;
    qint64 limite = 0;
    qint64 recebidos = 0;
    bool excedeu = false;
    bool erroEscrita = false;
    const ProgressoAtualizacao *progresso = nullptr;
    qint64 ultimoInformado = -1;
};

size_t receber(char *bytes, size_t size, size_t count, void *data) {
    auto *destino = static_cast<Destino *>(data);
    const qint64 length = qint64(size * count);
    if (destino->recebidos + length > destino->limite) {
        destino->excedeu = true;
        return 0;  // ends the transfer
    }
    if (destino->memoria) {
        destino->memoria->append(bytes, qsizetype(length));
    } else if (destino->arquivo->write(bytes, length) != length) {
        destino->erroEscrita = true;
        return 0;
    }
    destino->recebidos += length;
    return size_t(length);
}

int informarProgresso(void *data, curl_off_t, curl_off_t agora, curl_off_t, curl_off_t) {
    auto *destino = static_cast<Destino *>(data);
    if (destino->progresso && destino->progresso->IdFTP1Work && agora != destino->ultimoInformado) {
        destino->ultimoInformado = agora;
        destino->progresso->IdFTP1Work(qint64(agora));
    }
    return 0;
}

// Removes a folder of the update area without ever following a symbolic link: a link goes as a
// link, never what it points at (QDir::removeRecursively() empties the folder a link names; it
// follows no link below it). A path that is not there is no failure.
bool removerPasta(const QString &pasta) {
    const QFileInfo info(pasta);
    if (info.isSymLink()) return QFile::remove(pasta);
    return !info.exists() || QDir(pasta).removeRecursively();
}

bool lerArquivo(const QString &caminho, qsizetype limite, QByteArray &conteudo, QString *error) {
    QFile file(caminho);
    if (!file.open(QIODevice::ReadOnly))
        return falha(error, QStringLiteral("%1 não pôde ser lido: %2").arg(caminho, file.errorString()));
    if (file.size() > limite) return falha(error, QStringLiteral("%1 é grande demais.").arg(caminho));
    conteudo = file.readAll();
    return true;
}

// The signed list of an installed version's folder, checked with the key.
bool lerManifestoDaPasta(const QString &pasta, const QByteArray &chavePublica, ManifestoAtualizacao &manifesto,
                         QByteArray *conteudo, QString *error) {
    QByteArray lista, assinatura;
    if (!lerArquivo(pasta + QLatin1Char('/') + nomeManifestoAtualizacao(), kTamanhoMaximoManifesto, lista, error) ||
        !lerArquivo(pasta + QLatin1Char('/') + nomeAssinaturaAtualizacao(), kTamanhoMaximoAssinatura, assinatura,
                    error) ||
        !lerManifestoAssinado(lista, assinatura, chavePublica, manifesto, error)) {
        return false;
    }
    if (manifesto.versao.texto() != QFileInfo(pasta).fileName()) {
        return falha(error, QStringLiteral("a pasta %1 guarda a versão %2.")
                                .arg(QFileInfo(pasta).fileName(), manifesto.versao.texto()));
    }
    if (conteudo) *conteudo = lista;
    return true;
}

QString caminhoScript(const QString &pasta, const QString &nome) { return pasta + QStringLiteral("/scripts/") + nome; }

// Every file of `manifesto` in `pasta` as the list gives it.
bool pastaConfere(const QString &pasta, const ManifestoAtualizacao &manifesto, QString *error) {
    if (!conferirArquivo(pasta + QLatin1Char('/') + nomeProgramaAtualizacao(), manifesto.programa, error)) return false;
    for (const ArquivoAtualizacao &script : manifesto.scripts) {
        if (!conferirArquivo(caminhoScript(pasta, script.nome), script, error)) return false;
    }
    return true;
}

// Statements that would end the script's one transaction.
bool controlaTransacao(const QString &comando) {
    const QString simples = comando.simplified().toUpper();
    return simples.startsWith(QLatin1String("COMMIT")) || simples.startsWith(QLatin1String("ROLLBACK")) ||
           simples.startsWith(QLatin1String("SET TRANSACTION")) || simples.startsWith(QLatin1String("SET AUTODDL"));
}

enum class Registro { Registrado, NaoRegistrado, Falhou };

Registro scriptRegistrado(TDM1 &dm, const QString &nome, QString *error) {
    QSqlQuery query(dm.IBDatabase1.handle());
    if (!query.prepare(QStringLiteral("SELECT COUNT(*) FROM VERSAO_SCHEMA WHERE SCRIPT = ?"))) {
        falha(error, query.lastError().text().trimmed());
        return Registro::Falhou;
    }
    query.addBindValue(nome);
    if (!query.exec() || !query.next()) {
        falha(error, query.lastError().text().trimmed());
        return Registro::Falhou;
    }
    const int vezes = query.value(0).toInt();
    query.finish();
    return vezes > 0 ? Registro::Registrado : Registro::NaoRegistrado;
}

// One script and its VERSAO_SCHEMA row inside the open scope; the reason of a failure in `error`.
bool aplicarScript(TDM1 &dm, const QString &caminho, const ArquivoAtualizacao &script, QString *error) {
    if (!conferirArquivo(caminho, script, error)) return false;
    QByteArray bytes;
    if (!lerArquivo(caminho, qsizetype(script.tamanho) + 1, bytes, error)) return false;
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString texto = utf8(bytes);
    if (utf8.hasError()) return falha(error, QStringLiteral("o script não está em UTF-8."));
    QList<SqlScriptStatement> comandos;
    if (!splitSqlScript(texto, comandos, error)) return false;
    QSqlDatabase db = dm.IBDatabase1.handle();
    for (const SqlScriptStatement &comando : comandos) {
        if (controlaTransacao(comando.text)) {
            return falha(error, QStringLiteral("linha %1: um script não encerra a própria transação (%2).")
                                    .arg(comando.line)
                                    .arg(comando.text.section(QLatin1Char(' '), 0, 0)));
        }
        QSqlQuery query(db);
        if (!query.exec(comando.text)) {
            return falha(error,
                         QStringLiteral("linha %1: %2").arg(comando.line).arg(query.lastError().text().trimmed()));
        }
        query.finish();
    }
    QSqlQuery versao(db);
    if (!versao.exec(QStringLiteral("SELECT COALESCE(MAX(VERSAO), 0) + 1 FROM VERSAO_SCHEMA")) || !versao.next())
        return falha(error, versao.lastError().text().trimmed());
    const int proxima = versao.value(0).toInt();
    versao.finish();
    QSqlQuery registro(db);
    if (!registro.prepare(QStringLiteral("INSERT INTO VERSAO_SCHEMA (VERSAO, SCRIPT) VALUES (?, ?)")))
        return falha(error, registro.lastError().text().trimmed());
    registro.addBindValue(proxima);
    registro.addBindValue(script.nome);
    if (!registro.exec()) return falha(error, registro.lastError().text().trimmed());
    registro.finish();
    return true;
}

}  // namespace

QString pastaAtualizacoes() { return AppFolder::filePath(QStringLiteral("Atualizacao")); }

struct AtualizacaoFTP::Impl {
    QByteArray chavePublica;
    // Kept from one command to the next, and with it the logged-in connection.
    std::optional<CurlSession> sessao;
    bool conectado = false;
    QString servidor;
    QString usuario;
    QString pasta;
    QString senha;

    bool temManifesto = false;
    QByteArray lista;
    QByteArray assinatura;
    ManifestoAtualizacao manifesto;
    QString pastaInstalada;

    QString url(const QString &arquivo) const {
        QStringList partes;
        for (const QString &parte : (pasta + QLatin1Char('/') + arquivo).split(QLatin1Char('/'), Qt::SkipEmptyParts))
            partes << QString::fromLatin1(QUrl::toPercentEncoding(parte));
        return QStringLiteral("ftp://") + servidor + QLatin1Char('/') + partes.join(QLatin1Char('/')) +
               (arquivo.isEmpty() ? QStringLiteral("/") : QString());
    }

    // One command on the kept connection: a download into `destino`, or only the login and the
    // change to the folder when `destino` is null.
    bool executar(const QString &endereco, Destino *destino, QString *error) {
        if (!sessao) sessao.emplace();
        if (!sessao->started()) {
            sessao.reset();
            return falha(error, QStringLiteral("o cliente FTP não pôde ser iniciado."));
        }
        CurlTransfer transferencia;
        transferencia.url = endereco;
        transferencia.protocol = "ftp";
        // A download takes as long as it takes while bytes keep coming.
        transferencia.totalTimeLimit = false;
        if (!sessao->prepare(transferencia)) return falha(error, sessao->error());
        CURL *handle = sessao->handle();
        const QByteArray usuarioUtf8 = usuario.toUtf8();
        const QByteArray senhaUtf8 = senha.toUtf8();
        curl_easy_setopt(handle, CURLOPT_USE_SSL, long(CURLUSESSL_ALL));
        curl_easy_setopt(handle, CURLOPT_FTPSSLAUTH, long(CURLFTPAUTH_TLS));
        if (!usuario.isEmpty()) {
            curl_easy_setopt(handle, CURLOPT_USERNAME, usuarioUtf8.constData());
            curl_easy_setopt(handle, CURLOPT_PASSWORD, senhaUtf8.constData());
        }
        curl_easy_setopt(handle, CURLOPT_FTP_USE_EPSV, 1L);
        curl_easy_setopt(handle, CURLOPT_FTP_SKIP_PASV_IP, 1L);
        curl_easy_setopt(handle, CURLOPT_TRANSFERTEXT, 0L);
        curl_easy_setopt(handle, CURLOPT_SERVER_RESPONSE_TIMEOUT, kSemDadosSegundos);
        curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME, kSemDadosSegundos);
        if (destino) {
            curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, receber);
            curl_easy_setopt(handle, CURLOPT_WRITEDATA, destino);
            curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
            curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, informarProgresso);
            curl_easy_setopt(handle, CURLOPT_XFERINFODATA, destino);
        } else {
            curl_easy_setopt(handle, CURLOPT_NOBODY, 1L);
        }
        if (sessao->perform() == CURLE_OK) return true;
        if (destino && destino->excedeu) {
            return falha(
                error,
                QStringLiteral("o servidor enviou mais do que os %1 bytes da lista assinada.").arg(destino->limite));
        }
        if (destino && destino->erroEscrita) {
            return falha(error, QStringLiteral("o arquivo não pôde ser gravado: ") + destino->arquivo->errorString());
        }
        return falha(error, sessao->libraryError());
    }

    bool baixarMemoria(const QString &arquivo, qsizetype limite, QByteArray &conteudo, QString *error) {
        conteudo.clear();
        Destino destino;
        destino.memoria = &conteudo;
        destino.limite = limite;
        if (executar(url(arquivo), &destino, error)) return true;
        if (error) *error = arquivo + QStringLiteral(": ") + *error;
        return false;
    }

    bool baixarArquivo(const QString &remoto, const QString &local, const ArquivoAtualizacao &esperado,
                       const ProgressoAtualizacao &progresso, QString *error) {
        QFile file(local);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return falha(error, QStringLiteral("%1 não pôde ser criado: %2").arg(local, file.errorString()));
        Destino destino;
        destino.arquivo = &file;
        destino.limite = esperado.tamanho;
        destino.progresso = &progresso;
        if (progresso.IdFTP1WorkBegin) progresso.IdFTP1WorkBegin(esperado.tamanho);
        const bool baixado = executar(url(remoto), &destino, error);
        if (!file.flush() && baixado) return falha(error, file.errorString());
        file.close();
        if (!baixado) {
            if (error) *error = remoto + QStringLiteral(": ") + *error;
            return false;
        }
        return conferirArquivo(local, esperado, error);
    }
};

AtualizacaoFTP::AtualizacaoFTP(QByteArray chavePublica) : d_(std::make_unique<Impl>()) {
    d_->chavePublica = std::move(chavePublica);
}

AtualizacaoFTP::~AtualizacaoFTP() = default;

bool AtualizacaoFTP::servidorConfigurado() {
    const IniFile ini(AppFolder::configFilePath());
    return !ini.readString(atualizacaoSection(), atualizacaoServidorKey(), QString()).trimmed().isEmpty();
}

void AtualizacaoFTP::desconectar() {
    d_->sessao.reset();
    d_->conectado = false;
}

QString AtualizacaoFTP::pastaInstalada() const { return d_->pastaInstalada; }

bool AtualizacaoFTP::ConectarFTP(QString *error) {
    desconectar();
    d_->temManifesto = false;
    const auto recusar = [error](const QString &motivo) {
        UserQuestions::current().inform(kPrefixoConexao + motivo);
        return falha(error, motivo);
    };
    const IniFile ini(AppFolder::configFilePath());
    d_->servidor = ini.readString(atualizacaoSection(), atualizacaoServidorKey(), QString()).trimmed();
    d_->usuario = ini.readString(atualizacaoSection(), atualizacaoUsuarioKey(), QString()).trimmed();
    d_->pasta = AppFolder::fromStoredPath(
        ini.readString(atualizacaoSection(), atualizacaoPastaKey(), atualizacaoPastaPadrao()).trimmed());
    if (d_->servidor.isEmpty()) return recusar(QStringLiteral("nenhum servidor de atualização configurado."));
    static const QRegularExpression hostPorta(QStringLiteral("^[A-Za-z0-9.-]+(:[0-9]{1,5})?$"));
    if (!hostPorta.match(d_->servidor).hasMatch())
        return recusar(QStringLiteral("endereço do servidor inválido: ") + d_->servidor);
    // A further CA file that cannot be read ends the attempt before the password is asked.
    const ExtraTrust trust = readExtraTrust();
    if (!trust.error.isEmpty()) return recusar(trust.error);
    d_->senha.clear();
    if (!d_->usuario.isEmpty()) {
        SecretStore store;
        const std::optional<QString> senha = store.password(
            atualizacaoSenhaKey(), QStringLiteral("Informe a senha do servidor de atualização:"), QString());
        if (!senha) return recusar(QStringLiteral("a senha não foi informada."));
        d_->senha = *senha;
    }
    QString motivo;
    if (!d_->executar(d_->url(QString()), nullptr, &motivo)) {
        desconectar();
        return recusar(motivo);
    }
    d_->conectado = true;
    return true;
}

VersaoPrograma AtualizacaoFTP::VersaoAtual(const QString &versaoAplicativo) {
    return VersaoPrograma::ler(versaoAplicativo.trimmed());
}

VersaoPrograma AtualizacaoFTP::VersaoServidor(QString *error) {
    d_->temManifesto = false;
    d_->manifesto = {};
    if (!d_->conectado) {
        falha(error, QStringLiteral("não conectado ao servidor de atualização."));
        return {};
    }
    QByteArray lista, assinatura;
    if (!d_->baixarMemoria(nomeManifestoAtualizacao(), kTamanhoMaximoManifesto, lista, error) ||
        !d_->baixarMemoria(nomeAssinaturaAtualizacao(), kTamanhoMaximoAssinatura, assinatura, error)) {
        return {};
    }
    ManifestoAtualizacao manifesto;
    if (!lerManifestoAssinado(lista, assinatura, d_->chavePublica, manifesto, error)) return {};
    d_->lista = lista;
    d_->assinatura = assinatura;
    d_->manifesto = manifesto;
    d_->temManifesto = true;
    return manifesto.versao;
}

bool AtualizacaoFTP::BaixarAtualizacao(QString *error) {
    QString motivo;
    const auto recusar = [&]() {
        UserQuestions::current().inform(kPrefixoDownload + motivo);
        return falha(error, motivo);
    };
    if (!d_->temManifesto) {
        motivo = QStringLiteral("a versão do servidor não foi lida.");
        return recusar();
    }
    const ManifestoAtualizacao &manifesto = d_->manifesto;
    const QString base = pastaAtualizacoes();
    const QString destino = base + QLatin1Char('/') + manifesto.versao.texto();

    // An earlier attempt of this very list left every file in place: its scripts resume. A link in
    // its place is never taken: the scripts' mark would be written wherever it points.
    if (QFileInfo(destino).isDir() && !QFileInfo(destino).isSymLink()) {
        QByteArray instalada;
        ManifestoAtualizacao anterior;
        if (lerManifestoDaPasta(destino, d_->chavePublica, anterior, &instalada, nullptr) && instalada == d_->lista &&
            pastaConfere(destino, manifesto, nullptr)) {
            d_->pastaInstalada = destino;
            return true;
        }
    }

    // Nothing is written or removed through a link: the update area is the program's own folder.
    if (QFileInfo(base).isSymLink()) {
        motivo =
            QStringLiteral("a pasta %1 é um link simbólico, e a atualização não grava através de links.").arg(base);
        return recusar();
    }
    if (!QDir().mkpath(base)) {
        motivo = QStringLiteral("a pasta %1 não pôde ser criada.").arg(base);
        return recusar();
    }
    AppFolder::restrictInstalledProgram(base);
    // What a download cut short by the end of the program left behind (one program runs per
    // application folder, so no other download is under way).
    for (const QString &resto : QDir(base).entryList(
             {QStringLiteral(".baixando-*")}, QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot)) {
        removerPasta(base + QLatin1Char('/') + resto);
    }
    const QString temporaria =
        base + QStringLiteral("/.baixando-") + QString::number(QRandomGenerator::global()->generate64(), 16);
    // Made here and now, so no link can stand in its place.
    if (!QDir().mkdir(temporaria) || !QDir().mkdir(temporaria + QStringLiteral("/scripts"))) {
        motivo = QStringLiteral("a pasta %1 não pôde ser criada.").arg(temporaria);
        removerPasta(temporaria);
        return recusar();
    }
    bool ok = true;
    const QString programa = temporaria + QLatin1Char('/') + nomeProgramaAtualizacao();
    TamanhoDownload = manifesto.programa.tamanho;
    ok = d_->baixarArquivo(QStringLiteral("atualizacao/") + nomeProgramaAtualizacao(), programa, manifesto.programa,
                           progresso, &motivo);
    TamanhoDownload = 0;
    for (qsizetype i = 0; ok && i < manifesto.scripts.size(); ++i) {
        const ArquivoAtualizacao &script = manifesto.scripts.at(i);
        ok = d_->baixarArquivo(QStringLiteral("scripts/") + script.nome, caminhoScript(temporaria, script.nome), script,
                               ProgressoAtualizacao{}, &motivo);
    }
    ok = ok && ranThrough<FileError>(
                   [&] {
                       writeFileAtomically(temporaria + QLatin1Char('/') + nomeManifestoAtualizacao(), d_->lista);
                       writeFileAtomically(temporaria + QLatin1Char('/') + nomeAssinaturaAtualizacao(), d_->assinatura);
                   },
                   &motivo);
    if (ok) {
        QFile::setPermissions(programa, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        AppFolder::restrictInstalledProgram(temporaria);
        // A folder of this version that did not check is replaced; it never ran (it is newer than
        // the running program, and start-up runs only a version marked done).
        if (!removerPasta(destino)) {
            motivo = QStringLiteral("a pasta %1 não pôde ser substituída.").arg(destino);
            ok = false;
        } else if (!QDir().rename(temporaria, destino)) {
            motivo = QStringLiteral("a pasta %1 não pôde ser criada.").arg(destino);
            ok = false;
        }
    }
    if (!ok) {
        removerPasta(temporaria);
        return recusar();
    }
    d_->pastaInstalada = destino;
    return true;
}

bool AtualizacaoFTP::ExecutarScripts(TDM1 &dm, QString *error) {
    if (d_->pastaInstalada.isEmpty()) return true;
    return ExecutarScripts(dm, d_->pastaInstalada, d_->chavePublica, error);
}

bool AtualizacaoFTP::ExecutarScripts(TDM1 &dm, const QString &pasta, const QByteArray &chavePublica, QString *error) {
    ManifestoAtualizacao manifesto;
    QString motivo;
    if (!lerManifestoDaPasta(pasta, chavePublica, manifesto, nullptr, &motivo)) {
        UserQuestions::current().inform(QStringLiteral("Erro ao executar os scripts da atualização: ") + motivo);
        return falha(error, motivo);
    }
    Transaction &transaction = dm.IBTransaction1;
    // Each script is a transaction of its own, not a part of the shared one.
    TransactionPause pausa(transaction);
    if (!pausa.began()) {
        motivo = pausa.error();
        UserQuestions::current().inform(QStringLiteral("Erro ao executar os scripts da atualização: ") + motivo);
        return falha(error, motivo);
    }
    QString falhou;
    for (const ArquivoAtualizacao &script : manifesto.scripts) {
        TransactionScope scope(transaction);
        if (!scope.began()) {
            falhou = script.nome;
            motivo = scope.error();
            break;
        }
        const Registro registro = scriptRegistrado(dm, script.nome, &motivo);
        if (registro == Registro::Registrado) continue;
        if (registro == Registro::Falhou || !aplicarScript(dm, caminhoScript(pasta, script.nome), script, &motivo) ||
            !scope.commit(&motivo)) {
            falhou = script.nome;
            break;
        }
        GravarLog(QStringLiteral("Script de atualização executado: ") + script.nome, true);
    }
    pausa.resume();
    if (!falhou.isEmpty()) {
        const QString texto = QStringLiteral("Erro ao executar o script de atualização %1: %2").arg(falhou, motivo);
        GravarLog(QStringLiteral("Erro :: Falha no script de atualização ") + falhou, true);
        GravarLog(QStringLiteral("Msg  :: ") + texto, false);
        UserQuestions::current().inform(texto, UserQuestions::Icon::Error);
        return falha(error, falhou + QStringLiteral(": ") + motivo);
    }
    if (!ranThrough<FileError>(
            [&] {
                writeFileAtomically(pasta + QLatin1Char('/') + marcaAtualizacaoConcluida(),
                                    manifesto.versao.texto().toUtf8() + '\n');
            },
            &motivo)) {
        UserQuestions::current().inform(QStringLiteral("Erro ao concluir a atualização: ") + motivo);
        return falha(error, motivo);
    }
    return true;
}

ResultadoAtualizacao AtualizarSistema(TDM1 &dm, AtualizacaoFTP &ftp, const QString &versaoAplicativo) {
    if (!AtualizacaoFTP::servidorConfigurado()) {
        UserQuestions::current().inform(QStringLiteral("Nenhum servidor de atualização está configurado."));
        return ResultadoAtualizacao::SemServidor;
    }
    if (!ftp.ConectarFTP()) return ResultadoAtualizacao::NaoConectou;
    const VersaoPrograma atual = AtualizacaoFTP::VersaoAtual(versaoAplicativo);
    QString error;
    const VersaoPrograma servidor = ftp.VersaoServidor(&error);
    if (!servidor.valida) {
        UserQuestions::current().inform(kPrefixoConexao + error);
        return ResultadoAtualizacao::Falhou;
    }
    if (!maisNova(servidor, atual)) {
        UserQuestions::current().inform(QStringLiteral("O sistema já está atualizado."));
        return ResultadoAtualizacao::JaAtualizado;
    }
    if (!ftp.BaixarAtualizacao() || !ftp.ExecutarScripts(dm)) return ResultadoAtualizacao::Falhou;
    UserQuestions::current().inform(QStringLiteral("O sistema foi atualizado com sucesso!"));
    return ResultadoAtualizacao::Atualizado;
}

bool ExisteAtualizacao(AtualizacaoFTP &ftp, const QString &versaoAplicativo) {
    if (!AtualizacaoFTP::servidorConfigurado() || !ftp.ConectarFTP()) return false;
    QString error;
    const VersaoPrograma servidor = ftp.VersaoServidor(&error);
    if (!servidor.valida) {
        GravarLog(QStringLiteral("Erro :: Verificação de atualização"), true);
        GravarLog(QStringLiteral("Msg  :: ") + error, false);
        return false;
    }
    return maisNova(servidor, AtualizacaoFTP::VersaoAtual(versaoAplicativo));
}

std::optional<BuildInstalado> buildMaisNovo(const VersaoPrograma &atual, const QByteArray &chavePublica,
                                            QStringList *recusados) {
    const QDir base(pastaAtualizacoes());
    if (!base.exists()) return std::nullopt;
    QList<VersaoPrograma> versoes;
    for (const QString &nome : base.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const VersaoPrograma versao = VersaoPrograma::ler(nome);
        if (maisNova(versao, atual)) versoes.append(versao);
    }
    std::sort(versoes.begin(), versoes.end(),
              [](const VersaoPrograma &a, const VersaoPrograma &b) { return a.numeros > b.numeros; });
    for (const VersaoPrograma &versao : versoes) {
        const QString pasta = base.filePath(versao.texto());
        if (!QFileInfo::exists(pasta + QLatin1Char('/') + marcaAtualizacaoConcluida())) continue;
        ManifestoAtualizacao manifesto;
        QString motivo;
        const QString programa = pasta + QLatin1Char('/') + nomeProgramaAtualizacao();
        if (lerManifestoDaPasta(pasta, chavePublica, manifesto, nullptr, &motivo) &&
            conferirArquivo(programa, manifesto.programa, &motivo)) {
            return BuildInstalado{versao, programa};
        }
        if (recusados) recusados->append(pasta + QStringLiteral(": ") + motivo);
    }
    return std::nullopt;
}
