// The program's update from the publisher's FTP server.
//
// The server holds, in the folder [Atualizacao] Pasta of the account [Atualizacao] Usuario (its
// password in the keyring under "Atualizacao/Senha"): the signed list "VersaoFTP.ini" with its
// signature "VersaoFTP.ini.sig", the program "atualizacao/qvnfe" and the scripts
// "scripts/<name>.sql" the list names. Every connection is FTP with explicit TLS on the control
// and the data connections, passive, the server's certificate verified against the system's bundle
// and the further authorities of [Transmissao] ArquivoCAAdicional; a server without TLS never sees
// the user name or the password.
//
// An update is installed in "Atualizacao/<version>/" of the application folder (the program, the
// scripts, the signed list and its signature), never over the running program: the files are
// downloaded into a temporary folder beside it, each checked against the signed list, and the
// folder takes its name only when all are there. Its scripts then run against the database, each
// in one transaction with its VERSAO_SCHEMA row; once all of them are recorded the folder is
// marked done, and start-up runs that program from then on (buildMaisNovo).
#pragma once

#include "engine/update/atualizacao_settings.h"
#include "engine/update/erro_atualizacao.h"
#include "engine/update/manifesto_atualizacao.h"
#include "engine/update/versao_programa.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class TDM1;

// "<application folder>/Atualizacao", where updates are installed.
QString pastaAtualizacoes();
// The file that marks an installed update whose scripts have all run.
inline QString marcaAtualizacaoConcluida() { return QStringLiteral("concluida"); }

// The progress of a download, for the progress window.
struct ProgressoAtualizacao {
    // A download of `tamanho` bytes begins.
    std::function<void(qint64 tamanho)> IdFTP1WorkBegin;
    // `feitos` bytes of it have arrived.
    std::function<void(qint64 feitos)> IdFTP1Work;
};

class AtualizacaoFTP {
public:
    // `chavePublica`: the publisher's Ed25519 public key (PEM or 32 raw bytes) that the signed list
    // must be signed with.
    explicit AtualizacaoFTP(QByteArray chavePublica);
    ~AtualizacaoFTP();
    AtualizacaoFTP(const AtualizacaoFTP &) = delete;
    AtualizacaoFTP &operator=(const AtualizacaoFTP &) = delete;

    ProgressoAtualizacao progresso;
    // The size of the file being downloaded, from the signed list.
    qint64 TamanhoDownload = 0;

    // Whether [Atualizacao] Servidor names a server.
    static bool servidorConfigurado();

    // Drops any connection, then connects and logs in (TLS first). On failure it throws the reason,
    // whose notice() is "Erro ao acessar o servidor de atualização: " and the reason: TransportError
    // when the connection failed, ErroAtualizacao when it was not tried.
    void ConectarFTP();
    // The running program's version, from its version text.
    static VersaoPrograma VersaoAtual(const QString &versaoAplicativo);
    // The published version: the signed list and its signature downloaded and checked with the key.
    // Throws ErroAtualizacao (TransportError for a download that failed) when either is missing or
    // the signature or the list is not valid; nothing is installed from such a server.
    VersaoPrograma VersaoServidor();
    // Installs the version VersaoServidor() read in "Atualizacao/<version>/". An earlier attempt's
    // folder of that version whose files all check is taken as it is. No symbolic link is followed
    // to remove or write anything: a link in "Atualizacao/" goes as a link, and an "Atualizacao"
    // that is itself a link stops the update. On failure it throws the reason (ErroAtualizacao, or
    // TransportError for a download that failed), whose notice() is "Erro ao baixar a atualização: "
    // and the reason; nothing installed changes.
    void BaixarAtualizacao();
    // The scripts of the version BaixarAtualizacao() installed (none installed: nothing to do).
    void ExecutarScripts(TDM1 &dm);
    // The scripts of the installed version in `pasta`, in the order of its signed list: a script
    // that VERSAO_SCHEMA records is not run again; each other one runs in one transaction with its
    // VERSAO_SCHEMA row. A failing script is rolled back and ends the run: the user reads its name
    // and the database's message, its file stays, later scripts do not run and the version is not
    // marked done. After the last one the version is marked done. Every failure is thrown as
    // ErroAtualizacao ("<script>: <reason>" for a script), whose notice() tells it to the user.
    static void ExecutarScripts(TDM1 &dm, const QString &pasta, const QByteArray &chavePublica);

    // The folder of the version BaixarAtualizacao() installed; empty before.
    QString pastaInstalada() const;
    // Drops the connection.
    void desconectar();

private:
    void baixar();

    struct Impl;
    std::unique_ptr<Impl> d_;
};

// The "Atualizar" command: connects, compares the versions, installs and runs the scripts, and
// returns the outcome with the box that tells it ("O sistema já está atualizado.", "O sistema foi
// atualizado com sucesso!" or the failure's message).
enum class ResultadoAtualizacao { SemServidor, NaoConectou, JaAtualizado, Atualizado, Falhou };
struct RetornoAtualizacao {
    ResultadoAtualizacao resultado = ResultadoAtualizacao::SemServidor;
    QList<Notice> avisos;
};
RetornoAtualizacao AtualizarSistema(TDM1 &dm, AtualizacaoFTP &ftp, const QString &versaoAplicativo);

// The start-up check: a server is configured, it answers, and it publishes a signed version above
// the running one. A server whose version cannot be read is logged, not shown; one that cannot be
// reached gives the connection's box.
struct VerificacaoAtualizacao {
    bool existe = false;
    QList<Notice> avisos;
};
VerificacaoAtualizacao ExisteAtualizacao(AtualizacaoFTP &ftp, const QString &versaoAplicativo);

// An installed update that start-up runs in place of itself.
struct BuildInstalado {
    VersaoPrograma versao;
    QString programa;  // the executable's path
};

// The newest installed version above `atual` that is marked done, whose signed list checks with
// the key and names its folder's version, and whose program matches the list. Versions passed
// over for a fault are named in `recusados` ("<folder>: <reason>").
std::optional<BuildInstalado> buildMaisNovo(const VersaoPrograma &atual, const QByteArray &chavePublica,
                                            QStringList *recusados = nullptr);
