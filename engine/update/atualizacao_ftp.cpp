/*
 * Checks, downloads, installs and applies a signed program update from an FTP server over TLS.
 * ConectarFTP reads the server settings and logs in through Impl::executar. VersaoServidor
 * downloads the signed list and its signature into memory, checks them with the key, and keeps
 * them in Impl. baixar then downloads the program and the scripts into a random temporary folder,
 * writes the kept list and signature beside them, and renames the folder to the version.
 * ExecutarScripts runs each unrecorded script in its own transaction and then writes the done
 * mark, which buildMaisNovo needs before start-up picks a folder. The calls must come in that
 * order: each step refuses to run without the state the step before it stored.
 */
#include "engine/update/atualizacao_ftp.h"

#include "common/app_folder.h"
#include "common/atomic_file.h"
#include "common/ini_file.h"
#include "common/secret_store.h"
#include "common/user_questions.h"
#include "engine/audit_log.h"
#include "engine/configuration.h"
#include "engine/database/dm1.h"
#include "engine/database/sql_script.h"
#include "transport/curl_session.h"
#include "transport/tls_trust.h"
#include "transport/transport_error.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QScopeGuard>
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

// Put in front of an error's message to make the notice the user sees. AtualizarSistema also uses
// kPrefixoConexao for a version read that failed.
const QString kPrefixoConexao = QStringLiteral("Erro ao acessar o servidor de atualização: ");
const QString kPrefixoDownload = QStringLiteral("Erro ao baixar a atualização: ");

// Where the bytes of one download go, with the limit the signed list allows.
struct Destino {
    // The callers set either memoria or arquivo: receber appends to memoria when it is set and
    // otherwise writes through arquivo.
    QByteArray *memoria = nullptr;
    QFile *arquivo = nullptr;
    // The most bytes the transfer may deliver. For a file this is its size in the signed list; for
    // the list and the signature it is a fixed cap. recebidos counts the bytes accepted so far.
    qint64 limite = 0;
    qint64 recebidos = 0;
    // receber sets these before it returns 0. curl reports both cases only as a write error, so
    // these flags are how executar tells them apart.
    bool excedeu = false;
    bool erroEscrita = false;
    const ProgressoAtualizacao *progresso = nullptr;
    // Starts at -1, so the first callback is reported even when its count is 0.
    qint64 ultimoInformado = -1;
};

// curl's write callback. Returning less than it was given makes curl abort the transfer. The limit
// is checked before any byte is kept. Example: with limite 100, recebidos 90 and a 20-byte chunk,
// 110 is over 100, so none of the chunk is stored and excedeu is set.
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

// curl's transfer-info callback. Only the count downloaded so far is used, and a count equal to
// the last one is not passed on again. Returning 0 lets the transfer go on.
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
    // isSymLink is checked before exists, because exists follows the link and would report on its
    // target.
    const QFileInfo info(pasta);
    if (info.isSymLink()) return QFile::remove(pasta);
    return !info.exists() || QDir(pasta).removeRecursively();
}

// The size is compared before readAll, so a file above limite is refused without being loaded into
// memory.
QByteArray lerArquivo(const QString &caminho, qsizetype limite) {
    QFile file(caminho);
    if (!file.open(QIODevice::ReadOnly))
        throw ErroAtualizacao(QStringLiteral("%1 não pôde ser lido: %2").arg(caminho, file.errorString()));
    if (file.size() > limite) throw ErroAtualizacao(QStringLiteral("%1 é grande demais.").arg(caminho));
    return file.readAll();
}

// The signed list of an installed version's folder, checked with the key; its bytes in `conteudo`
// when given.
ManifestoAtualizacao lerManifestoDaPasta(const QString &pasta, const QByteArray &chavePublica,
                                         QByteArray *conteudo = nullptr) {
    const QByteArray lista = lerArquivo(pasta + QLatin1Char('/') + nomeManifestoAtualizacao(), kTamanhoMaximoManifesto);
    const QByteArray assinatura =
        lerArquivo(pasta + QLatin1Char('/') + nomeAssinaturaAtualizacao(), kTamanhoMaximoAssinatura);
    ManifestoAtualizacao manifesto = lerManifestoAssinado(lista, assinatura, chavePublica);
    // The list must name the folder it sits in. A list of 1.2.3 stored in folder 1.2.4 is refused,
    // so buildMaisNovo can go by folder names.
    if (manifesto.versao.texto() != QFileInfo(pasta).fileName()) {
        throw ErroAtualizacao(QStringLiteral("a pasta %1 guarda a versão %2.")
                                  .arg(QFileInfo(pasta).fileName(), manifesto.versao.texto()));
    }
    // Filled only after the signature and the version both checked.
    if (conteudo) *conteudo = lista;
    return manifesto;
}

QString caminhoScript(const QString &pasta, const QString &nome) { return pasta + QStringLiteral("/scripts/") + nome; }

// Every file of `manifesto` in `pasta` as the list gives it.
void conferirPasta(const QString &pasta, const ManifestoAtualizacao &manifesto) {
    // Checks the program first, then each script in list order; the first file that fails stops
    // the check.
    conferirArquivo(pasta + QLatin1Char('/') + nomeProgramaAtualizacao(), manifesto.programa);
    for (const ArquivoAtualizacao &script : manifesto.scripts)
        conferirArquivo(caminhoScript(pasta, script.nome), script);
}

// Statements that would end the script's one transaction.
bool controlaTransacao(const QString &comando) {
    // simplified() collapses whitespace and toUpper() ignores case, so "  commit   work" is caught
    // as COMMIT.
    const QString simples = comando.simplified().toUpper();
    return simples.startsWith(QLatin1String("COMMIT")) || simples.startsWith(QLatin1String("ROLLBACK")) ||
           simples.startsWith(QLatin1String("SET TRANSACTION")) || simples.startsWith(QLatin1String("SET AUTODDL"));
}

// The database's reason for a statement that failed, as the script's failure.
[[noreturn]] void falhaDoBanco(const QSqlQuery &query, const QString &antes = QString()) {
    // antes is put in front of the driver's text, for example "linha 12: " for a statement of a
    // script.
    throw ErroAtualizacao(antes + query.lastError().text().trimmed());
}

bool scriptRegistrado(TDM1 &dm, const QString &nome) {
    // The statement fails the script when it cannot be prepared, cannot run, or returns no row.
    // finish() releases the result before the count is returned.
    QSqlQuery query(dm.IBDatabase1.handle());
    if (!query.prepare(QStringLiteral("SELECT COUNT(*) FROM VERSAO_SCHEMA WHERE SCRIPT = ?"))) falhaDoBanco(query);
    query.addBindValue(nome);
    if (!query.exec() || !query.next()) falhaDoBanco(query);
    const int vezes = query.value(0).toInt();
    query.finish();
    return vezes > 0;
}

// One script and its VERSAO_SCHEMA row inside the open scope.
void aplicarScript(TDM1 &dm, const QString &caminho, const ArquivoAtualizacao &script) {
    // The file is checked against the list again here, right before it is read, because it may
    // have been on disk since its download.
    conferirArquivo(caminho, script);
    const QByteArray bytes = lerArquivo(caminho, qsizetype(script.tamanho) + 1);
    // The stateful decoder lets hasError() catch invalid UTF-8 anywhere in the bytes;
    // QString::fromUtf8 would replace such bytes without saying so.
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString texto = utf8(bytes);
    if (utf8.hasError()) throw ErroAtualizacao(QStringLiteral("o script não está em UTF-8."));
    QList<SqlScriptStatement> comandos;
    try {
        // The splitter's DatabaseError is passed on as an ErroAtualizacao carrying the same
        // message.
        comandos = splitSqlScript(texto);
    } catch (const DatabaseError &e) {
        throw ErroAtualizacao(e.message());
    }
    QSqlDatabase db = dm.IBDatabase1.handle();
    for (const SqlScriptStatement &comando : comandos) {
        // Statements are checked one by one as they come. The ones before a refused statement have
        // already run inside the caller's scope, and that scope undoes them.
        if (controlaTransacao(comando.text)) {
            throw ErroAtualizacao(QStringLiteral("linha %1: um script não encerra a própria transação (%2).")
                                      .arg(comando.line)
                                      .arg(comando.text.section(QLatin1Char(' '), 0, 0)));
        }
        QSqlQuery query(db);
        if (!query.exec(comando.text)) falhaDoBanco(query, QStringLiteral("linha %1: ").arg(comando.line));
        query.finish();
    }
    QSqlQuery versao(db);
    // The next row number is taken inside the same transaction as the script. An empty table gives
    // 0 + 1 = 1; rows up to 7 give 8.
    if (!versao.exec(QStringLiteral("SELECT COALESCE(MAX(VERSAO), 0) + 1 FROM VERSAO_SCHEMA")) || !versao.next())
        falhaDoBanco(versao);
    const int proxima = versao.value(0).toInt();
    versao.finish();
    QSqlQuery registro(db);
    if (!registro.prepare(QStringLiteral("INSERT INTO VERSAO_SCHEMA (VERSAO, SCRIPT) VALUES (?, ?)")))
        falhaDoBanco(registro);
    registro.addBindValue(proxima);
    registro.addBindValue(script.nome);
    if (!registro.exec()) falhaDoBanco(registro);
    registro.finish();
}

}  // namespace

// The folder is taken from the application folder each time this is called.
QString pastaAtualizacoes() { return AppFolder::filePath(QStringLiteral("Atualizacao")); }

// The state kept between the public calls: the connection and the credentials from ConectarFTP,
// and the list read by VersaoServidor.
struct AtualizacaoFTP::Impl {
    QByteArray chavePublica;
    // Kept from one command to the next, and with it the logged-in connection.
    std::optional<CurlSession> sessao;
    // Set only after a login succeeded. desconectar clears it, and VersaoServidor refuses to run
    // without it.
    bool conectado = false;
    QString servidor;
    QString usuario;
    QString pasta;
    QString senha;

    // lista, assinatura and manifesto belong together only while this is true. ConectarFTP and
    // VersaoServidor clear it before they do anything.
    bool temManifesto = false;
    // The exact bytes that were checked. They are written into the installed folder and compared
    // with an earlier attempt's list byte for byte.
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
    // change to the folder when `destino` is null. Throws TransportError when the connection or
    // the command failed, ErroAtualizacao when the download broke the list's size or could not be
    // written.
    void executar(const QString &endereco, Destino *destino) {
        // The session is made on first use. When it cannot start it is dropped, so the next call
        // tries again.
        if (!sessao) sessao.emplace();
        if (!sessao->started()) {
            sessao.reset();
            throw TransportError(QStringLiteral("o cliente FTP não pôde ser iniciado."), true);
        }
        CurlTransfer transferencia;
        transferencia.url = endereco;
        transferencia.protocol = "ftp";
        // A download takes as long as it takes while bytes keep coming.
        transferencia.totalTimeLimit = false;
        // The FTP options below are set after prepare(), so they apply to this transfer on top of
        // it.
        sessao->prepare(transferencia);
        CURL *handle = sessao->handle();
        const QByteArray usuarioUtf8 = usuario.toUtf8();
        const QByteArray senhaUtf8 = senha.toUtf8();
        // CURLUSESSL_ALL makes curl require TLS on both the control and the data connection and
        // fail if the server refuses it. The login below therefore never travels in clear text.
        curl_easy_setopt(handle, CURLOPT_USE_SSL, long(CURLUSESSL_ALL));
        curl_easy_setopt(handle, CURLOPT_FTPSSLAUTH, long(CURLFTPAUTH_TLS));
        // With no user set, curl logs in anonymously.
        if (!usuario.isEmpty()) {
            curl_easy_setopt(handle, CURLOPT_USERNAME, usuarioUtf8.constData());
            curl_easy_setopt(handle, CURLOPT_PASSWORD, senhaUtf8.constData());
        }
        // With EPSV and SKIP_PASV_IP, the data connection goes to the control connection's host,
        // not to an address the server's reply names.
        curl_easy_setopt(handle, CURLOPT_FTP_USE_EPSV, 1L);
        curl_easy_setopt(handle, CURLOPT_FTP_SKIP_PASV_IP, 1L);
        // A binary transfer, so the bytes arrive unchanged for conferirArquivo.
        curl_easy_setopt(handle, CURLOPT_TRANSFERTEXT, 0L);
        curl_easy_setopt(handle, CURLOPT_SERVER_RESPONSE_TIMEOUT, kSemDadosSegundos);
        // A rate below 1 byte per second for kSemDadosSegundos aborts the transfer, while the
        // total time stays unlimited.
        curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME, kSemDadosSegundos);
        if (destino) {
            curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, receber);
            curl_easy_setopt(handle, CURLOPT_WRITEDATA, destino);
            // curl calls the XFERINFOFUNCTION only when NOPROGRESS is 0.
            curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
            curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, informarProgresso);
            curl_easy_setopt(handle, CURLOPT_XFERINFODATA, destino);
        } else {
            // With no body, the command only logs in and changes to the folder; no file is
            // transferred.
            curl_easy_setopt(handle, CURLOPT_NOBODY, 1L);
        }
        if (sessao->perform() == CURLE_OK) return;
        // These flags are tested before the library error, which for both cases would only be a
        // write error.
        if (destino && destino->excedeu) {
            throw ErroAtualizacao(
                QStringLiteral("o servidor enviou mais do que os %1 bytes da lista assinada.").arg(destino->limite));
        }
        if (destino && destino->erroEscrita) {
            throw ErroAtualizacao(QStringLiteral("o arquivo não pôde ser gravado: ") + destino->arquivo->errorString());
        }
        throw TransportError(sessao->libraryError());
    }

    // `executar` for the file `arquivo`, its failure's reason after the file's name.
    void executarArquivo(const QString &arquivo, Destino &destino) {
        // The file name goes in front of the message, and notWritten() is carried over, so the
        // error keeps its type and its flag.
        try {
            executar(url(arquivo), &destino);
        } catch (const TransportError &e) {
            throw TransportError(arquivo + QStringLiteral(": ") + e.message(), e.notWritten());
        } catch (const ErroAtualizacao &e) {
            throw ErroAtualizacao(arquivo + QStringLiteral(": ") + e.message());
        }
    }

    QByteArray baixarMemoria(const QString &arquivo, qsizetype limite) {
        QByteArray conteudo;
        Destino destino;
        destino.memoria = &conteudo;
        destino.limite = limite;
        executarArquivo(arquivo, destino);
        return conteudo;
    }

    // Truncate starts the local file empty. The signed size is the receiving limit, so a larger
    // file is cut off. A shorter file passes the limit but then fails conferirArquivo after close.
    void baixarArquivo(const QString &remoto, const QString &local, const ArquivoAtualizacao &esperado,
                       const ProgressoAtualizacao &progresso) {
        QFile file(local);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            throw ErroAtualizacao(QStringLiteral("%1 não pôde ser criado: %2").arg(local, file.errorString()));
        Destino destino;
        destino.arquivo = &file;
        destino.limite = esperado.tamanho;
        destino.progresso = &progresso;
        // The window is told the listed size before the first byte arrives.
        if (progresso.IdFTP1WorkBegin) progresso.IdFTP1WorkBegin(esperado.tamanho);
        executarArquivo(remoto, destino);
        if (!file.flush()) throw ErroAtualizacao(file.errorString());
        file.close();
        conferirArquivo(local, esperado);
    }
};

AtualizacaoFTP::AtualizacaoFTP(QByteArray chavePublica) : d_(std::make_unique<Impl>()) {
    d_->chavePublica = std::move(chavePublica);
}

AtualizacaoFTP::~AtualizacaoFTP() = default;

// Reads the configuration file again on each call, so a changed setting counts without a restart.
bool AtualizacaoFTP::servidorConfigurado() {
    const IniFile ini(AppFolder::configFilePath());
    return !readSetting(ini, kAtualizacaoServidor).trimmed().isEmpty();
}

void AtualizacaoFTP::desconectar() {
    // Resetting the session closes the connection. The list read by VersaoServidor is kept.
    d_->sessao.reset();
    d_->conectado = false;
}

QString AtualizacaoFTP::pastaInstalada() const { return d_->pastaInstalada; }

void AtualizacaoFTP::ConectarFTP() {
    // Each call starts from a fresh session, and any list read before it no longer counts.
    desconectar();
    d_->temManifesto = false;
    try {
        const IniFile ini(AppFolder::configFilePath());
        d_->servidor = readSetting(ini, kAtualizacaoServidor).trimmed();
        d_->usuario = readSetting(ini, kAtualizacaoUsuario).trimmed();
        d_->pasta = AppFolder::fromStoredPath(readSetting(ini, kAtualizacaoPasta).trimmed());
        if (d_->servidor.isEmpty())
            throw ErroAtualizacao(QStringLiteral("nenhum servidor de atualização configurado."));
        // Only a host and an optional port reach the URL. "servidor.local:2121" passes; a value
        // carrying "@", "/" or a scheme does not.
        static const QRegularExpression hostPorta(QStringLiteral("^[A-Za-z0-9.-]+(:[0-9]{1,5})?$"));
        if (!hostPorta.match(d_->servidor).hasMatch())
            throw ErroAtualizacao(QStringLiteral("endereço do servidor inválido: ") + d_->servidor);
        // A further CA file that cannot be read ends the attempt before the password is asked.
        readExtraTrust();
        // Cleared, so a password from an earlier call is never sent for an account that now has no
        // user.
        d_->senha.clear();
        if (!d_->usuario.isEmpty()) {
            SecretStore store;
            const std::optional<QString> senha = store.password(
                atualizacaoSenhaKey(), QStringLiteral("Informe a senha do servidor de atualização:"), QString());
            if (!senha) throw ErroAtualizacao(QStringLiteral("a senha não foi informada."));
            d_->senha = *senha;
        }
        // A command with no body: it proves the TLS handshake, the login and the folder.
        d_->executar(d_->url(QString()), nullptr);
    } catch (QvNFeError &e) {
        desconectar();
        e.setNotice({kPrefixoConexao + e.message()});
        throw;
    }
    d_->conectado = true;
}

VersaoPrograma AtualizacaoFTP::VersaoAtual(const QString &versaoAplicativo) {
    return VersaoPrograma::ler(versaoAplicativo.trimmed());
}

// The old list is dropped before anything else, so a failed read leaves baixar nothing to install.
// The members are assigned only after lerManifestoAssinado accepted the bytes.
VersaoPrograma AtualizacaoFTP::VersaoServidor() {
    d_->temManifesto = false;
    d_->manifesto = {};
    if (!d_->conectado) throw ErroAtualizacao(QStringLiteral("não conectado ao servidor de atualização."));
    const QByteArray lista = d_->baixarMemoria(nomeManifestoAtualizacao(), kTamanhoMaximoManifesto);
    const QByteArray assinatura = d_->baixarMemoria(nomeAssinaturaAtualizacao(), kTamanhoMaximoAssinatura);
    const ManifestoAtualizacao manifesto = lerManifestoAssinado(lista, assinatura, d_->chavePublica);
    d_->lista = lista;
    d_->assinatura = assinatura;
    d_->manifesto = manifesto;
    d_->temManifesto = true;
    return manifesto.versao;
}

void AtualizacaoFTP::BaixarAtualizacao() {
    try {
        baixar();
    } catch (QvNFeError &e) {
        e.setNotice({kPrefixoDownload + e.message()});
        throw;
    }
}

void AtualizacaoFTP::baixar() {
    // Needs a successful VersaoServidor() since the last ConectarFTP().
    if (!d_->temManifesto) throw ErroAtualizacao(QStringLiteral("a versão do servidor não foi lida."));
    const ManifestoAtualizacao &manifesto = d_->manifesto;
    const QString base = pastaAtualizacoes();
    const QString destino = base + QLatin1Char('/') + manifesto.versao.texto();

    // An earlier attempt of this very list left every file in place: its scripts resume. A link in
    // its place is never taken: the scripts' mark would be written wherever it points.
    if (QFileInfo(destino).isDir() && !QFileInfo(destino).isSymLink()) {
        QByteArray instalada;
        if (ranThrough<ErroAtualizacao>([&] { lerManifestoDaPasta(destino, d_->chavePublica, &instalada); }) &&
            instalada == d_->lista && ranThrough<ErroAtualizacao>([&] { conferirPasta(destino, manifesto); })) {
            d_->pastaInstalada = destino;
            return;
        }
    }

    // Nothing is written or removed through a link: the update area is the program's own folder.
    if (QFileInfo(base).isSymLink()) {
        throw ErroAtualizacao(
            QStringLiteral("a pasta %1 é um link simbólico, e a atualização não grava através de links.").arg(base));
    }
    if (!QDir().mkpath(base)) throw ErroAtualizacao(QStringLiteral("a pasta %1 não pôde ser criada.").arg(base));
    AppFolder::restrictInstalledProgram(base);
    // What a download cut short by the end of the program left behind (one program runs per
    // application folder, so no other download is under way).
    for (const QString &resto : QDir(base).entryList(
             {QStringLiteral(".baixando-*")}, QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot)) {
        removerPasta(base + QLatin1Char('/') + resto);
    }
    // A random 64-bit hex suffix, for example ".baixando-3f9a…", keeps this attempt's folder apart
    // from any leftover.
    const QString temporaria =
        base + QStringLiteral("/.baixando-") + QString::number(QRandomGenerator::global()->generate64(), 16);
    try {
        // Made here and now, so no link can stand in its place.
        if (!QDir().mkdir(temporaria) || !QDir().mkdir(temporaria + QStringLiteral("/scripts")))
            throw ErroAtualizacao(QStringLiteral("a pasta %1 não pôde ser criada.").arg(temporaria));
        const QString programa = temporaria + QLatin1Char('/') + nomeProgramaAtualizacao();
        // Set only while the program downloads. The scope guard puts it back to 0 even when the
        // download throws; the scripts leave it at 0.
        TamanhoDownload = manifesto.programa.tamanho;
        {
            const auto fimDoPrograma = qScopeGuard([&] { TamanhoDownload = 0; });
            d_->baixarArquivo(QStringLiteral("atualizacao/") + nomeProgramaAtualizacao(), programa, manifesto.programa,
                              progresso);
        }
        for (const ArquivoAtualizacao &script : manifesto.scripts) {
            d_->baixarArquivo(QStringLiteral("scripts/") + script.nome, caminhoScript(temporaria, script.nome), script,
                              ProgressoAtualizacao{});
        }
        // Written from the bytes VersaoServidor checked, not downloaded again.
        writeFileAtomically(temporaria + QLatin1Char('/') + nomeManifestoAtualizacao(), d_->lista);
        writeFileAtomically(temporaria + QLatin1Char('/') + nomeAssinaturaAtualizacao(), d_->assinatura);
        // The program becomes readable, writable and runnable by its owner only.
        QFile::setPermissions(programa, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        AppFolder::restrictInstalledProgram(temporaria);
        // A folder of this version that did not check is replaced; it never ran (it is newer than
        // the running program, and start-up runs only a version marked done).
        if (!removerPasta(destino))
            throw ErroAtualizacao(QStringLiteral("a pasta %1 não pôde ser substituída.").arg(destino));
        if (!QDir().rename(temporaria, destino))
            throw ErroAtualizacao(QStringLiteral("a pasta %1 não pôde ser criada.").arg(destino));
    } catch (const QvNFeError &) {
        // Any failure removes the partial folder, so destino keeps whatever it held before.
        removerPasta(temporaria);
        throw;
    }
    d_->pastaInstalada = destino;
}

void AtualizacaoFTP::ExecutarScripts(TDM1 &dm) {
    // Does nothing until BaixarAtualizacao has set a folder in this object.
    if (d_->pastaInstalada.isEmpty()) return;
    ExecutarScripts(dm, d_->pastaInstalada, d_->chavePublica);
}

void AtualizacaoFTP::ExecutarScripts(TDM1 &dm, const QString &pasta, const QByteArray &chavePublica) {
    // The error's message is only the reason; the notice adds the step in front of it.
    const auto recusar = [](const QString &antes, const QString &motivo) {
        ErroAtualizacao recusa(motivo);
        recusa.setNotice({antes + motivo});
        throw recusa;
    };
    ManifestoAtualizacao manifesto;
    // A list that does not read or check stops the run before the database is touched.
    const QString ilegivel = reasonOf<ErroAtualizacao>([&] { manifesto = lerManifestoDaPasta(pasta, chavePublica); });
    if (!ilegivel.isEmpty()) recusar(QStringLiteral("Erro ao executar os scripts da atualização: "), ilegivel);
    Transaction &transaction = dm.IBTransaction1;
    // Each script is a transaction of its own, not a part of the shared one.
    std::optional<TransactionPause> pausa;
    try {
        // Pausing the shared transaction can fail; that failure is refused in the same way, before
        // any script runs.
        pausa.emplace(transaction);
    } catch (const DatabaseError &e) {
        recusar(QStringLiteral("Erro ao executar os scripts da atualização: "), e.message());
    }
    QString falhou;
    QString motivo;
    for (const ArquivoAtualizacao &script : manifesto.scripts) {
        try {
            // A scope for each script. When a script is already recorded, continue leaves the
            // scope uncommitted and skips the log line below.
            TransactionScope scope(transaction);
            if (scriptRegistrado(dm, script.nome)) continue;
            aplicarScript(dm, caminhoScript(pasta, script.nome), script);
            scope.commit();
        } catch (const QvNFeError &e) {
            falhou = script.nome;
            motivo = e.message();
            break;
        }
        // Logged only after the commit.
        GravarLog(QStringLiteral("Script de atualização executado: ") + script.nome, true);
    }
    // A shared transaction that does not start again fails the next statement, which tells why.
    ranThrough<DatabaseError>([&] { pausa->resume(); });
    // Reached only after resume() was tried, so the shared transaction is restarted even when a
    // script failed.
    if (!falhou.isEmpty()) {
        const QString texto = QStringLiteral("Erro ao executar o script de atualização %1: %2").arg(falhou, motivo);
        GravarLog(QStringLiteral("Erro :: Falha no script de atualização ") + falhou, true);
        GravarLog(QStringLiteral("Msg  :: ") + texto, false);
        ErroAtualizacao falha(falhou + QStringLiteral(": ") + motivo);
        falha.setNotice({texto, UserQuestions::Icon::Error});
        throw falha;
    }
    try {
        // The mark is written only when no script failed. buildMaisNovo checks only that the file
        // exists.
        writeFileAtomically(pasta + QLatin1Char('/') + marcaAtualizacaoConcluida(),
                            manifesto.versao.texto().toUtf8() + '\n');
    } catch (const FileError &e) {
        recusar(QStringLiteral("Erro ao concluir a atualização: "), e.message());
    }
}

// Runs the steps in order and turns each failure into a result instead of an exception. A failed
// version read shows kPrefixoConexao and the bare message, not the error's own notice.
RetornoAtualizacao AtualizarSistema(TDM1 &dm, AtualizacaoFTP &ftp, const QString &versaoAplicativo) {
    if (!AtualizacaoFTP::servidorConfigurado())
        return {ResultadoAtualizacao::SemServidor,
                {{QStringLiteral("Nenhum servidor de atualização está configurado.")}}};
    // Each step's failure carries its own box, but for the version's.
    const auto falhou = [](ResultadoAtualizacao resultado, const QvNFeError &e) {
        return RetornoAtualizacao{resultado, e.notice() ? QList<Notice>{*e.notice()} : QList<Notice>{}};
    };
    try {
        ftp.ConectarFTP();
    } catch (const QvNFeError &e) {
        return falhou(ResultadoAtualizacao::NaoConectou, e);
    }
    const VersaoPrograma atual = AtualizacaoFTP::VersaoAtual(versaoAplicativo);
    VersaoPrograma servidor;
    try {
        servidor = ftp.VersaoServidor();
    } catch (const QvNFeError &e) {
        return {ResultadoAtualizacao::Falhou, {{kPrefixoConexao + e.message()}}};
    }
    // A version equal to or below the running one counts as already up to date.
    if (!maisNova(servidor, atual))
        return {ResultadoAtualizacao::JaAtualizado, {{QStringLiteral("O sistema já está atualizado.")}}};
    try {
        ftp.BaixarAtualizacao();
        // Runs the scripts of the folder BaixarAtualizacao just set; one handler covers both
        // steps.
        ftp.ExecutarScripts(dm);
    } catch (const QvNFeError &e) {
        return falhou(ResultadoAtualizacao::Falhou, e);
    }
    return {ResultadoAtualizacao::Atualizado, {{QStringLiteral("O sistema foi atualizado com sucesso!")}}};
}

VerificacaoAtualizacao ExisteAtualizacao(AtualizacaoFTP &ftp, const QString &versaoAplicativo) {
    // With no server configured it returns false and no notices.
    if (!AtualizacaoFTP::servidorConfigurado()) return {};
    try {
        ftp.ConectarFTP();
    } catch (const QvNFeError &e) {
        return {false, e.notice() ? QList<Notice>{*e.notice()} : QList<Notice>{}};
    }
    try {
        // Both versions are compared only after the server's list checked.
        return {maisNova(ftp.VersaoServidor(), AtualizacaoFTP::VersaoAtual(versaoAplicativo)), {}};
    } catch (const QvNFeError &e) {
        GravarLog(QStringLiteral("Erro :: Verificação de atualização"), true);
        GravarLog(QStringLiteral("Msg  :: ") + e.message(), false);
        return {};
    }
}

// Folder names that are not above atual are dropped. The rest are tried highest first, and the
// first one that is done and whose program matches its list is returned. Example: with atual 1.2,
// a 1.4 without the mark, and a done 1.3 whose program checks, 1.4 is skipped and 1.3 is returned.
std::optional<BuildInstalado> buildMaisNovo(const VersaoPrograma &atual, const QByteArray &chavePublica,
                                            QStringList *recusados) {
    const QDir base(pastaAtualizacoes());
    if (!base.exists()) return std::nullopt;
    QList<VersaoPrograma> versoes;
    for (const QString &nome : base.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const VersaoPrograma versao = VersaoPrograma::ler(nome);
        if (maisNova(versao, atual)) versoes.append(versao);
    }
    // Highest first, by comparing numeros.
    std::sort(versoes.begin(), versoes.end(),
              [](const VersaoPrograma &a, const VersaoPrograma &b) { return a.numeros > b.numeros; });
    for (const VersaoPrograma &versao : versoes) {
        const QString pasta = base.filePath(versao.texto());
        // A folder without the done mark is skipped without being named in recusados.
        if (!QFileInfo::exists(pasta + QLatin1Char('/') + marcaAtualizacaoConcluida())) continue;
        const QString programa = pasta + QLatin1Char('/') + nomeProgramaAtualizacao();
        const QString motivo = reasonOf<ErroAtualizacao>(
            [&] { conferirArquivo(programa, lerManifestoDaPasta(pasta, chavePublica).programa); });
        if (motivo.isEmpty()) return BuildInstalado{versao, programa};
        if (recusados) recusados->append(pasta + QStringLiteral(": ") + motivo);
    }
    return std::nullopt;
}
