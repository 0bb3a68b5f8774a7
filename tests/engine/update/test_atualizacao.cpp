// The self-update against an FTP server with explicit TLS on loopback (pyftpdlib), serving a tree
// the test signs with its own Ed25519 key, over a real embedded database: an update installed and
// its scripts recorded, then run by start-up in place of the program; an equal version; every way
// a download can be wrong (nothing installed, database untouched); a failing script and the rerun
// that resumes after it; the version comparison and the signed list's rules.
#include "common/app_folder.h"
#include "common/ini_file.h"
#include "common/secret_store.h"
#include "engine/audit_log.h"
#include "engine/configuration.h"
#include "engine/update/atualizacao_ftp.h"
#include "engine/update/manifesto_atualizacao.h"
#include "engine/update/versao_programa.h"
#include "tests/support/loopback_script.h"
#include "tests/support/private_keyring.h"
#include "tests/support/scripted_questions.h"
#include "tests/support/temporary_app_folder.h"
#include "tests/support/test_certificates.h"
#include "tests/support/test_database.h"
#include "tests/support/test_helpers.h"
#include "transport/transport_settings.h"

#include <QCryptographicHash>
#include <QDir>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include <openssl/evp.h>
#include <openssl/pem.h>

#include <memory>

using namespace testsupport;

namespace {

// The FTP server in Iniciar is started with this user and kSenha. init also stores kSenha in the
// secret store, and the first case checks that it never appears in a file of the application
// folder.
const QString kUsuario = QStringLiteral("qvnfe");
const QString kSenha = QStringLiteral("senha-do-ftp");
// Path under the server root where Publicar writes the tree, and the folder Iniciar configures the
// client to read.
const QString kPasta = QStringLiteral("pub/atualizacao_Qv-NFe");
// The version every case passes as the running one. kVersaoNova's first number, 99 against 1,
// makes it newer on the first comparison alone.
const QString kVersaoAtual = QStringLiteral("1.0.0.0");
const QString kVersaoNova = QStringLiteral("99.0.0.1");

// Deleter so that a Pkey frees its EVP_PKEY with OpenSSL's own free function when the test object
// is destroyed.
struct PkeyFree {
    void operator()(EVP_PKEY *key) const { EVP_PKEY_free(key); }
};
using Pkey = std::unique_ptr<EVP_PKEY, PkeyFree>;

// Makes a fresh Ed25519 key pair each call, or a null Pkey if generation fails, which initTestCase
// checks. The test holds two: one signs the published list and the other plays the foreign signer.
Pkey NovaChave() { return Pkey(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519")); }

// Writes only the public half as PEM into a memory BIO. The bytes are copied into the QByteArray
// before BIO_free, because BIO_get_mem_data only points into the BIO's own buffer.
QByteArray ChavePublicaPem(EVP_PKEY *key) {
    BIO *bio = BIO_new(BIO_s_mem());
    PEM_write_bio_PUBKEY(bio, key);
    char *data = nullptr;
    const long size = BIO_get_mem_data(bio, &data);
    QByteArray pem(data, int(size));
    BIO_free(bio);
    return pem;
}

// One-shot Ed25519 signing: the digest argument to EVP_DigestSignInit is null because Ed25519
// signs the whole message itself. The buffer starts at 64 bytes and is cut to the size
// EVP_DigestSign writes back.
QByteArray Assinar(EVP_PKEY *key, const QByteArray &conteudo) {
    EVP_MD_CTX *ctx = EVP_MD_CTX_new();
    size_t size = 64;
    QByteArray assinatura(64, '\0');
    EVP_DigestSignInit(ctx, nullptr, nullptr, nullptr, key);
    EVP_DigestSign(ctx, reinterpret_cast<unsigned char *>(assinatura.data()), &size,
                   reinterpret_cast<const unsigned char *>(conteudo.constData()), size_t(conteudo.size()));
    EVP_MD_CTX_free(ctx);
    assinatura.resize(qsizetype(size));
    return assinatura;
}

// Creates the parent folders first, so nested paths such as ".baixando-velho/guardar.txt" can be
// written in one call. Returns true only if the file opened and every byte was written.
bool Gravar(const QString &caminho, const QByteArray &conteudo) {
    QDir().mkpath(QFileInfo(caminho).absolutePath());
    QFile file(caminho);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(conteudo) == conteudo.size();
}

// An unreadable or missing file reads as an empty array, so comparing it with expected content
// fails instead of throwing.
QByteArray Ler(const QString &caminho) {
    QFile file(caminho);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// One manifest line, "name=size sha256hex". A script of 10 bytes named A1.sql gives "A1.sql=10 "
// followed by the 64 hex digits of its digest and a newline.
QString Linha(const QString &nome, const QByteArray &conteudo) {
    return QStringLiteral("%1=%2 %3\n")
        .arg(nome)
        .arg(conteudo.size())
        .arg(QString::fromLatin1(QCryptographicHash::hash(conteudo, QCryptographicHash::Sha256).toHex()));
}

// The build a test publishes: a small program that says which build it is and what it was given.
QByteArray ProgramaDeTeste(const QString &versao) {
    return QStringLiteral("#!/bin/sh\necho \"build %1 $*\"\nexit 0\n").arg(versao).toUtf8();
}

// Script 2 stops on a row of TRAVA_TESTE that a test may put in its way.
const QList<QPair<QString, QByteArray>> kScripts = {
    {QStringLiteral("A1.sql"), "CREATE TABLE ATUALIZA_TESTE (ID INTEGER NOT NULL PRIMARY KEY, NOME VARCHAR(20));\n"},
    {QStringLiteral("A2.sql"),
     "INSERT INTO ATUALIZA_TESTE (ID, NOME) VALUES (1, 'um');\n"
     "INSERT INTO ATUALIZA_TESTE (ID, NOME) VALUES (2, 'dois; e meio');\n"
     "INSERT INTO TRAVA_TESTE (ID) VALUES (1);\n"},
    {QStringLiteral("A3.sql"), QStringLiteral("INSERT INTO ATUALIZA_TESTE (ID, NOME) VALUES (3, 'três');\n").toUtf8()},
};

}  // namespace

// The server root and application folder are new for each case, while one database is shared and
// reset in init. A case publishes a tree with Publicar, then starts the server with Iniciar, which
// also writes the client's configuration; cleanup stops the server.
class TestAtualizacao : public QObject {
    Q_OBJECT

private slots:
    // Runs once. It prepares the keyring, the Firebird lock, both signing keys and the certificate
    // files that Iniciar and the refused cases point at.
    void initTestCase() {
        QVERIFY(scratch_.isValid());
        // keyring_ records whether a private keyring is in use. startupQuestionYesUpdates adds a
        // password answer for the driver only when it is not.
        keyring_ = UsePrivateKeyringOrNone(scratch_.path());
        UsePrivateFirebirdLock();
        chave_ = NovaChave();
        outraChave_ = NovaChave();
        QVERIFY(chave_ && outraChave_);
        // The server's certificate comes from ca_, whose ca.pem Iniciar sets as the extra CA.
        // other-ca.pem, from an unrelated authority, is used only by the "unknown-ca" case.
        const TestCertificate servidor = ca_.issue(LocalServerSpec());
        QVERIFY(servidor.writeCertificatePem(scratch_.filePath(QStringLiteral("server.pem"))));
        QVERIFY(servidor.writePrivateKeyPem(scratch_.filePath(QStringLiteral("server.key"))));
        QVERIFY(ca_.certificate().writeCertificatePem(scratch_.filePath(QStringLiteral("ca.pem"))));
        QVERIFY(outraCa_.certificate().writeCertificatePem(scratch_.filePath(QStringLiteral("other-ca.pem"))));
        // The public key written here is what Driver passes to the start-up driver as
        // --update-key, so it trusts the same signer as the in-process client.
        QVERIFY(Gravar(scratch_.filePath(QStringLiteral("update-key.pem")), ChavePublicaPem(chave_.get())));
    }

    // Gives each case a new application folder and server root. The FTP password goes into the
    // secret store before any configuration, so every client in the case finds it.
    void init() {
        home_ = std::make_unique<TemporaryAppFolder>();
        root_ = std::make_unique<QTemporaryDir>();
        // The server is started with --record pointing here; Comandos and Retrieved read back the
        // FTP commands it logged.
        record_ = root_->filePath(QStringLiteral("commands.log"));
        CreateIniFile();
        SecretStore().write(atualizacaoSenhaKey(), kSenha);
        // One database for all cases, brought back to the schema's state before each.
        if (!database_) {
            database_ = std::make_unique<TestDatabase>();
            QVERIFY_OK(database_->Create(&error_));
            // Created once with the database. A2's third statement inserts ID 1 here, so a case
            // that puts that row in first makes A2 fail on the primary key.
            QVERIFY(Executar(QStringLiteral("CREATE TABLE TRAVA_TESTE (ID INTEGER NOT NULL PRIMARY KEY)")));
        }
        // ATUALIZA_TESTE is made by A1 in earlier cases. It is looked up in RDB$RELATIONS first,
        // so DROP runs only when the table exists.
        if (Consultar(
                QStringLiteral("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'ATUALIZA_TESTE'")) ==
            QStringList{QStringLiteral("1")}) {
            QVERIFY(Executar(QStringLiteral("DROP TABLE ATUALIZA_TESTE")));
        }
        // Leaves only the schema's own row, which is the state NadaMudou and the script lists
        // expect.
        QVERIFY(Executar(QStringLiteral("DELETE FROM VERSAO_SCHEMA WHERE SCRIPT <> 'schema.sql'")));
        QVERIFY(Executar(QStringLiteral("DELETE FROM TRAVA_TESTE")));
        // Routes every message and question to questions_, whose texts() the cases compare.
        UserQuestions::setCurrent(&questions_);
    }

    // The shared database is dropped only here, after the last case.
    void cleanupTestCase() { database_.reset(); }

    // The server stops before root_ is removed, because it serves from that folder. The questions
    // object is unhooked before it is cleared.
    void cleanup() {
        server_.stop();
        UserQuestions::setCurrent(nullptr);
        questions_.clear();
        root_.reset();
        home_.reset();
    }

    // A newer signed version: the program and the scripts installed in Atualizacao/<version> (and
    // nothing else left there), the scripts recorded in order, the progress told; start-up then runs it in place of itself, with
    // its arguments, and a build it cannot start is logged and passed over.
    void newerVersionInstalledAndRunByStartup() {
        Publicar(kVersaoNova);
        QVERIFY(Iniciar());
        AtualizacaoFTP ftp(ChavePublicaPem(chave_.get()));
        // inicio keeps the size from the first WorkBegin and ultimo the last Work count, stopping
        // once it reaches inicio. With a program of S bytes both end at S, which the checks below
        // expect.
        qint64 inicio = -1, ultimo = -1;
        ftp.progresso.IdFTP1WorkBegin = [&](qint64 tamanho) {
            if (inicio < 0) inicio = tamanho;
        };
        ftp.progresso.IdFTP1Work = [&](qint64 feitos) {
            if (inicio >= 0 && ultimo < inicio) ultimo = feitos;
        };
        // What an earlier download cut short by the program's end left behind goes.
        QVERIFY(QDir().mkpath(pastaAtualizacoes() + QStringLiteral("/.baixando-anterior/scripts")));
        // The leftover ".baixando-anterior" made above must not stop the update.
        QCOMPARE(shown(AtualizarSistema(database_->Dm(), ftp, kVersaoAtual)).resultado,
                 ResultadoAtualizacao::Atualizado);
        QCOMPARE(questions_.texts(), QStringList{QStringLiteral("O sistema foi atualizado com sucesso!")});
        const QString pasta = pastaAtualizacoes() + QLatin1Char('/') + kVersaoNova;
        // The installed program is byte for byte the published one, and the next check shows it
        // was made executable.
        QCOMPARE(Ler(pasta + QStringLiteral("/qvnfe")), ProgramaDeTeste(kVersaoNova));
        QVERIFY(QFileInfo(pasta + QStringLiteral("/qvnfe")).isExecutable());
        QCOMPARE(inicio, qint64(ProgramaDeTeste(kVersaoNova).size()));
        QCOMPARE(ultimo, inicio);
        // schema.sql first, then A1 to A3 in publishing order, each once.
        QCOMPARE(ScriptsRegistrados(), (QStringList{QStringLiteral("schema.sql"), QStringLiteral("A1.sql"),
                                                    QStringLiteral("A2.sql"), QStringLiteral("A3.sql")}));
        // Row 2's name holds a semicolon inside a string literal, and it still arrives whole.
        QCOMPARE(LinhasAtualizaTeste(),
                 (QStringList{QStringLiteral("1 um"), QStringLiteral("2 dois; e meio"), QStringLiteral("3 três")}));
        // Hidden is needed to list dot-folders, so this shows the leftover download is gone and
        // only the version folder remains.
        QCOMPARE(QDir(pastaAtualizacoes()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{kVersaoNova});
        // No password in any file of the application folder.
        for (const QString &nome : QDir(home_->path()).entryList(QDir::Files))
            QVERIFY2(!Ler(home_->filePath(nome)).contains(kSenha.toUtf8()), qPrintable(nome));

        // Start-up hands over to it.
        const QStringList saida = Driver({QStringLiteral("--"), QStringLiteral("ns")});
        // The arguments after "--" reach the new build: "ns" comes out after its build line.
        QVERIFY2(saida.contains(QStringLiteral("build 99.0.0.1 ns")), qPrintable(saida.join('\n')));
        // "mode: Browse" is the output seen when start-up runs the program itself, as the check
        // after the permission change shows; here it must be missing.
        QVERIFY(!saida.contains(QStringLiteral("mode: Browse")));

        // A build it cannot start: logged, and start-up goes on with itself.
        QFile::setPermissions(pasta + QStringLiteral("/qvnfe"), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        // With only read and write for the owner, the installed file can no longer be started.
        const QStringList propria = Driver({QStringLiteral("--"), QStringLiteral("ns")});
        QVERIFY2(propria.contains(QStringLiteral("mode: Browse")), qPrintable(propria.join('\n')));
        QVERIFY(!propria.contains(QStringLiteral("build 99.0.0.1 ns")));
        // The failed hand-over is written to the audit log with the version it tried.
        QVERIFY(QString::fromUtf8(Ler(auditLogFileName()))
                    .contains(QStringLiteral("Erro :: Falha ao executar a versão atualizada 99.0.0.1")));
    }

    // A symbolic link in the update folder, or the update folder itself a link, to a folder of the
    // user's: the update never removes or writes anything there. A link under "Atualizacao" goes as
    // a link and the update installs; an "Atualizacao" that is a link stops it, and says so.
    void linksAreNeverFollowed_data() {
        // "link" is the name under the update folder that becomes a symbolic link to a user's
        // folder. An empty name makes the update folder itself the link.
        QTest::addColumn<QString>("link");
        QTest::addColumn<bool>("installs");
        QTest::newRow("version folder") << kVersaoNova << true;
        QTest::newRow("leftover download") << ".baixando-anterior" << true;
        QTest::newRow("update folder") << "" << false;
    }
    void linksAreNeverFollowed() {
        QFETCH(QString, link);
        QFETCH(bool, installs);
        // Stands for the user's folder; its two files and their contents must be exactly as
        // written once the update has run.
        QTemporaryDir fora;
        QVERIFY(Gravar(fora.filePath(QStringLiteral("guardar.txt")), "do usuário"));
        QVERIFY(Gravar(fora.filePath(QStringLiteral(".baixando-velho/guardar.txt")), "também"));
        const QString base = pastaAtualizacoes();
        // For the update folder itself only its parent is created, so the link can take the
        // folder's place. Otherwise the folder is created and the link goes inside it.
        QVERIFY(QDir().mkpath(link.isEmpty() ? QFileInfo(base).absolutePath() : base));
        const QString caminho = link.isEmpty() ? base : base + QLatin1Char('/') + link;
        // QFile::link makes a symbolic link on Unix, pointing at the user's folder.
        QVERIFY(QFile::link(fora.path(), caminho));
        Publicar(kVersaoNova);
        QVERIFY(Iniciar());

        AtualizacaoFTP ftp(ChavePublicaPem(chave_.get()));
        const ResultadoAtualizacao resultado = shown(AtualizarSistema(database_->Dm(), ftp, kVersaoAtual)).resultado;
        QCOMPARE(Ler(fora.filePath(QStringLiteral("guardar.txt"))), QByteArray("do usuário"));
        QCOMPARE(Ler(fora.filePath(QStringLiteral(".baixando-velho/guardar.txt"))), QByteArray("também"));
        // The user's folder holds just its own two entries: nothing was written into or deleted
        // from it through the link.
        QCOMPARE(QDir(fora.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 (QStringList{QStringLiteral(".baixando-velho"), QStringLiteral("guardar.txt")}));
        if (installs) {
            QCOMPARE(resultado, ResultadoAtualizacao::Atualizado);
            const QFileInfo instalada(base + QLatin1Char('/') + kVersaoNova);
            // The version folder is now a real folder and not the link that had that name.
            QVERIFY(instalada.isDir() && !instalada.isSymLink());
            QVERIFY(QFile::exists(instalada.filePath() + QLatin1Char('/') + marcaAtualizacaoConcluida()));
            // QDir::System also lists broken symbolic links, so this proves the link was removed
            // and not merely left pointing somewhere.
            QCOMPARE(QDir(base).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot),
                     QStringList{kVersaoNova});
        } else {
            QCOMPARE(resultado, ResultadoAtualizacao::Falhou);
            QCOMPARE(questions_.texts().size(), 1);
            // The message says why: the update folder is a symbolic link.
            QVERIFY2(questions_.texts().first().startsWith(QStringLiteral("Erro ao baixar a atualização: a pasta ")) &&
                         questions_.texts().first().contains(QStringLiteral("é um link simbólico")),
                     qPrintable(questions_.texts().first()));
            QCOMPARE(ScriptsRegistrados(), QStringList{QStringLiteral("schema.sql")});
            // The link is left in place, and the database shows no script run.
            QVERIFY(QFileInfo(base).isSymLink());
        }
    }

    // The same version on both sides, or an older one on the server: nothing beyond the signed list
    // is fetched and nothing changes.
    void notNewer_data() {
        // The version the server publishes against the running kVersaoAtual.
        QTest::addColumn<QString>("servidor");
        QTest::newRow("equal") << kVersaoAtual;
        QTest::newRow("older") << QStringLiteral("0.9.9.9");
    }
    void notNewer() {
        QFETCH(QString, servidor);
        Publicar(servidor);
        QVERIFY(Iniciar());
        AtualizacaoFTP ftp(ChavePublicaPem(chave_.get()));
        QCOMPARE(shown(AtualizarSistema(database_->Dm(), ftp, kVersaoAtual)).resultado,
                 ResultadoAtualizacao::JaAtualizado);
        QCOMPARE(questions_.texts(), QStringList{QStringLiteral("O sistema já está atualizado.")});
        // Only the list and its signature are fetched; the program and scripts are never
        // requested.
        QCOMPARE(Retrieved(), (QStringList{QStringLiteral("VersaoFTP.ini"), QStringLiteral("VersaoFTP.ini.sig")}));
        NadaMudou();
        // The availability check used at start-up agrees and reports no update.
        QVERIFY(!shown(ExisteAtualizacao(ftp, kVersaoAtual)).existe);
    }

    // Every way the update can be wrong: the message says why, the update folder is as it was and the
    // database untouched. Without TLS or with a server nobody vouches for, the user name and password
    // never reach the server.
    void refused_data() {
        // Per case: the prefix the message must start with, whether "USER" reached the server and
        // a word the message must contain.
        QTest::addColumn<QString>("caso");
        QTest::addColumn<QString>("mensagem");
        QTest::addColumn<bool>("login");
        QTest::addColumn<QString>("motivo");
        const QString conexao = QStringLiteral("Erro ao acessar o servidor de atualização: ");
        const QString download = QStringLiteral("Erro ao baixar a atualização: ");
        // Changes to program or script bytes are caught by their digest while downloading; changes
        // to the list, its signature or its signer are caught when connecting.
        QTest::newRow("flipped byte in the program") << "flip-program" << download << true << "qvnfe não confere";
        QTest::newRow("flipped byte in a script") << "flip-script" << download << true << "A3.sql não confere";
        QTest::newRow("list changed after signing") << "flip-list" << conexao << true << "assinatura";
        QTest::newRow("foreign key") << "foreign-key" << conexao << true << "assinatura";
        QTest::newRow("no signature") << "no-sig" << conexao << true << "VersaoFTP.ini.sig";
        QTest::newRow("cut transfer") << "cut" << download << true << "atualizacao/qvnfe";
        // plain, unknown-ca: with no TLS or an untrusted certificate, the login must not be sent,
        // so login is false.
        QTest::newRow("plain FTP") << "plain" << conexao << false << "SSL";
        QTest::newRow("unknown CA") << "unknown-ca" << conexao << false << "certificate";
        QTest::newRow("wrong password") << "wrong-password" << conexao << true << "530";
    }
    void refused() {
        QFETCH(QString, caso);
        QFETCH(QString, mensagem);
        QFETCH(bool, login);
        QFETCH(QString, motivo);
        // In the foreign-key case the list is signed with the second key, while the client below
        // still trusts only chave_.
        Publicar(kVersaoNova, caso == QLatin1String("foreign-key") ? outraChave_.get() : chave_.get());
        const QString servida = root_->filePath(kPasta);
        // Inverter flips one bit after publishing, so the list's size and digest or its signature
        // no longer match that file.
        if (caso == QLatin1String("flip-program")) Inverter(servida + QStringLiteral("/atualizacao/qvnfe"));
        if (caso == QLatin1String("flip-script")) Inverter(servida + QStringLiteral("/scripts/A3.sql"));
        if (caso == QLatin1String("flip-list")) Inverter(servida + QStringLiteral("/VersaoFTP.ini"));
        if (caso == QLatin1String("no-sig")) QVERIFY(QFile::remove(servida + QStringLiteral("/VersaoFTP.ini.sig")));
        // Set before Iniciar, which fills the extra CA only when it is empty, so this case keeps
        // the unrelated authority.
        if (caso == QLatin1String("unknown-ca"))
            Configurar(transmissionSection(), extraCaFileKey(), scratch_.filePath(QStringLiteral("other-ca.pem")));
        if (caso == QLatin1String("wrong-password"))
            SecretStore().write(atualizacaoSenhaKey(), QStringLiteral("errada"));
        QStringList opcoes;
        // These options go to the server script unchanged, after its standard arguments.
        if (caso == QLatin1String("cut")) opcoes << QStringLiteral("--cut") << QStringLiteral("qvnfe");
        if (caso == QLatin1String("plain")) opcoes << QStringLiteral("--plain");
        QVERIFY(Iniciar(opcoes));

        AtualizacaoFTP ftp(ChavePublicaPem(chave_.get()));
        const ResultadoAtualizacao resultado = shown(AtualizarSistema(database_->Dm(), ftp, kVersaoAtual)).resultado;
        // Either result counts as refusal; the checks that follow pin down the message and what
        // stayed untouched.
        QVERIFY(resultado == ResultadoAtualizacao::Falhou || resultado == ResultadoAtualizacao::NaoConectou);
        QCOMPARE(questions_.texts().size(), 1);
        QVERIFY2(questions_.texts().first().startsWith(mensagem), qPrintable(questions_.texts().first()));
        QVERIFY2(questions_.texts().first().contains(motivo), qPrintable(questions_.texts().first()));
        NadaMudou();
        // Depends on the server's record of commands: "USER qvnfe" appears only when the client
        // got as far as logging in.
        QCOMPARE(Comandos().contains(QStringLiteral("USER ") + kUsuario), login);
        // No installed build newer than the running one is found, so start-up would keep the
        // current program.
        QVERIFY(!buildMaisNovo(AtualizacaoFTP::VersaoAtual(kVersaoAtual), ChavePublicaPem(chave_.get())));
    }

    // The second script fails: the first stays applied and recorded, the second is rolled back
    // whole, the third never runs, the version is not the one start-up runs, and the message names
    // the script and the database's reason. Once the obstacle is gone, the update runs again from
    // the installed files: the first script is not run twice.
    void failingScriptStopsAndRerunResumes() {
        // The blocking row makes A2's third statement fail on TRAVA_TESTE's primary key.
        QVERIFY(Executar(QStringLiteral("INSERT INTO TRAVA_TESTE (ID) VALUES (1)")));
        Publicar(kVersaoNova);
        QVERIFY(Iniciar());
        {
            AtualizacaoFTP ftp(ChavePublicaPem(chave_.get()));
            QCOMPARE(shown(AtualizarSistema(database_->Dm(), ftp, kVersaoAtual)).resultado,
                     ResultadoAtualizacao::Falhou);
        }
        QCOMPARE(questions_.texts().size(), 1);
        const QString mensagem = questions_.texts().first();
        // "linha 3" is A2's insert into TRAVA_TESTE, its third statement.
        QVERIFY2(mensagem.startsWith(QStringLiteral("Erro ao executar o script de atualização A2.sql: linha 3")),
                 qPrintable(mensagem));
        QCOMPARE(ScriptsRegistrados(), (QStringList{QStringLiteral("schema.sql"), QStringLiteral("A1.sql")}));
        // Empty although A1 created the table: A2's two rows were rolled back with it and A3 never
        // ran.
        QCOMPARE(LinhasAtualizaTeste(), QStringList());
        const QString pasta = pastaAtualizacoes() + QLatin1Char('/') + kVersaoNova;
        QVERIFY(QFile::exists(pasta + QStringLiteral("/scripts/A2.sql")));
        // The files stay installed but without the completion marker, which the next check shows
        // keeps the build from being chosen.
        QVERIFY(!QFile::exists(pasta + QLatin1Char('/') + marcaAtualizacaoConcluida()));
        QVERIFY(!buildMaisNovo(AtualizacaoFTP::VersaoAtual(kVersaoAtual), ChavePublicaPem(chave_.get())));

        // Clearing the questions and deleting the command log makes the checks below see only the
        // second run.
        QVERIFY(Executar(QStringLiteral("DELETE FROM TRAVA_TESTE")));
        questions_.clear();
        QFile::remove(record_);
        AtualizacaoFTP ftp(ChavePublicaPem(chave_.get()));
        QCOMPARE(shown(AtualizarSistema(database_->Dm(), ftp, kVersaoAtual)).resultado,
                 ResultadoAtualizacao::Atualizado);
        // Only the list and signature are fetched again; the scripts come from the installed
        // files.
        QCOMPARE(Retrieved(), (QStringList{QStringLiteral("VersaoFTP.ini"), QStringLiteral("VersaoFTP.ini.sig")}));
        // A1 is recorded once, so the rerun started from A2.
        QCOMPARE(ScriptsRegistrados(), (QStringList{QStringLiteral("schema.sql"), QStringLiteral("A1.sql"),
                                                    QStringLiteral("A2.sql"), QStringLiteral("A3.sql")}));
        QCOMPARE(LinhasAtualizaTeste().size(), 3);
        // With the marker written, the new build is now the newest one found for the running
        // version.
        const std::optional<BuildInstalado> build =
            buildMaisNovo(AtualizacaoFTP::VersaoAtual(kVersaoAtual), ChavePublicaPem(chave_.get()));
        QVERIFY(build);
        QCOMPARE(build->versao.texto(), kVersaoNova);
    }

    // "Atualizar Automaticamente" at start-up: the question, Yes installs the update and closes the
    // program; the next start runs the new build.
    void startupQuestionYesUpdates() {
        // Only A1 and A3 are published, leaving out A2 and its insert into TRAVA_TESTE.
        Publicar(kVersaoNova, chave_.get(), {kScripts.at(0), kScripts.at(2)});
        QVERIFY(Iniciar());
        QStringList respostas;
        if (!keyring_) respostas << QStringLiteral("pw:") + kSenha;
        respostas << QStringLiteral("yes");
        // The answers are handed to the driver in order, joined by commas, before "--" and the
        // program's arguments.
        const QStringList saida = Driver({QStringLiteral("--answers=") + respostas.join(QLatin1Char(',')),
                                          QStringLiteral("--"), QStringLiteral("ns")});
        const QString texto = saida.join(QLatin1Char('\n'));
        QVERIFY2(
            saida.contains(QStringLiteral("question: Atenção! | Existem atualizações disponíveis. Deseja atualizar "
                                          "agora? Se sim, aguarde até o aplicativo fechar sozinho. -> yes")),
            qPrintable(texto));
        QVERIFY2(saida.contains(QStringLiteral("inform: Atenção! | O sistema foi atualizado com sucesso!")),
                 qPrintable(texto));
        // The whole run must produce no line marked "problem:".
        QVERIFY2(!texto.contains(QStringLiteral("problem:")), qPrintable(texto));
        const QString pasta = pastaAtualizacoes() + QLatin1Char('/') + kVersaoNova;
        QVERIFY(QFile::exists(pasta + QLatin1Char('/') + marcaAtualizacaoConcluida()));
        // A second start, with no answers, hands over to the installed build.
        const QStringList seguinte = Driver({QStringLiteral("--"), QStringLiteral("ns")});
        QVERIFY2(seguinte.contains(QStringLiteral("build 99.0.0.1 ns")), qPrintable(seguinte.join('\n')));
    }

    // No server configured: no check at start-up, and the command says so without connecting.
    void noServerConfigured() {
        // An empty server value stands for no update server configured.
        Configurar(kAtualizacaoServidor.section, kAtualizacaoServidor.key, QString());
        AtualizacaoFTP ftp(ChavePublicaPem(chave_.get()));
        // The check reports nothing and shows no question, so start-up stays silent.
        QVERIFY(!shown(ExisteAtualizacao(ftp, kVersaoAtual)).existe);
        QVERIFY(questions_.texts().isEmpty());
        // The command itself returns SemServidor, and NadaMudou shows no file was written and no
        // script run.
        QCOMPARE(shown(AtualizarSistema(database_->Dm(), ftp, kVersaoAtual)).resultado,
                 ResultadoAtualizacao::SemServidor);
        NadaMudou();
    }

    // Four numbers compared one by one, never as one number with the points removed.
    void versionOrder_data() {
        // Each row gives a candidate, the running version and whether the candidate counts as
        // newer.
        QTest::addColumn<QString>("candidata");
        QTest::addColumn<QString>("atual");
        QTest::addColumn<bool>("newer");
        QTest::newRow("3.1.0.7 > 3.1.0.6") << "3.1.0.7"
                                           << "3.1.0.6" << true;
        // Removing the points would give 3110 against 31010 and the wrong order. Compared number
        // by number, the third, 1 against 0, decides.
        QTest::newRow("3.1.1.0 > 3.1.0.10") << "3.1.1.0"
                                            << "3.1.0.10" << true;
        QTest::newRow("3.1.0.10 < 3.1.1.0") << "3.1.0.10"
                                            << "3.1.1.0" << false;
        QTest::newRow("3.10.0.10 > 3.9.9.9") << "3.10.0.10"
                                             << "3.9.9.9" << true;
        // 3101 against 3999 with the points removed, but 10 beats 9 in the second number.
        QTest::newRow("3.10.0.1 > 3.9.9.9") << "3.10.0.1"
                                            << "3.9.9.9" << true;
        // A first number of 40 must still compare correctly.
        QTest::newRow("past 16 bits") << "40.0.0.0"
                                      << "3.9.9.9" << true;
        QTest::newRow("equal") << "3.1.0.7"
                               << "3.1.0.7" << false;
        // A version with only three numbers, an empty one, one with a letter, or an unreadable
        // running version is never newer.
        QTest::newRow("three numbers") << "3.1.1"
                                       << "3.1.0.6" << false;
        QTest::newRow("empty") << ""
                               << "3.1.0.6" << false;
        QTest::newRow("not a number") << "3.1.0.7a"
                                      << "3.1.0.6" << false;
        QTest::newRow("running version unreadable") << "3.1.0.7"
                                                    << "" << false;
    }
    void versionOrder() {
        QFETCH(QString, candidata);
        QFETCH(QString, atual);
        QFETCH(bool, newer);
        // Both strings go through VersaoPrograma::ler, so unreadable input reaches maisNova as
        // whatever ler returns for it.
        QCOMPARE(maisNova(VersaoPrograma::ler(candidata), VersaoPrograma::ler(atual)), newer);
    }

    // The signed list names plain files only, each once, with the program and a version.
    void signedListRules_data() {
        // A well-formed entry with size 10 and a 64-character digest field. Its content is never
        // checked here, only the list's form.
        const QByteArray programa = "qvnfe=10 " + QByteArray(64, 'a') + "\n";
        const QByteArray script = " 10 " + QByteArray(64, 'b') + "\n";
        QTest::addColumn<QByteArray>("lista");
        QTest::addColumn<bool>("valid");
        QTest::newRow("good") << "[VersaoFTP]\nNumero=3.1.0.7\n[Programa]\n" + programa + "[Scripts]\nA.sql=" + script
                              << true;
        // Script names with "../" or a folder part are refused, so a script cannot be placed
        // outside the scripts folder.
        QTest::newRow("parent folder") << "[VersaoFTP]\nNumero=3.1.0.7\n[Programa]\n" + programa +
                                              "[Scripts]\n../A.sql=" + script
                                       << false;
        QTest::newRow("sub folder") << "[VersaoFTP]\nNumero=3.1.0.7\n[Programa]\n" + programa +
                                           "[Scripts]\nx/A.sql=" + script
                                    << false;
        // A.sql and a.SQL differ only in case and count as the same script named twice.
        QTest::newRow("twice") << "[VersaoFTP]\nNumero=3.1.0.7\n[Programa]\n" + programa +
                                      "[Scripts]\nA.sql=" + script + "a.SQL=" + script
                               << false;
        QTest::newRow("not sql") << "[VersaoFTP]\nNumero=3.1.0.7\n[Programa]\n" + programa + "[Scripts]\nA.sh=" + script
                                 << false;
        // Also refused: no [Programa] section, no [VersaoFTP] number, or a program line with a
        // size but no digest.
        QTest::newRow("no program") << QByteArray("[VersaoFTP]\nNumero=3.1.0.7\n") << false;
        QTest::newRow("no version") << "[Programa]\n" + programa << false;
        QTest::newRow("no digest") << QByteArray("[VersaoFTP]\nNumero=3.1.0.7\n[Programa]\nqvnfe=10\n") << false;
    }
    void signedListRules() {
        QFETCH(QByteArray, lista);
        QFETCH(bool, valid);
        // Empty when lerManifesto throws no ErroAtualizacao, so emptiness must match the row's
        // verdict.
        QString error = reasonOf<ErroAtualizacao>([&] { lerManifesto(lista); });
        QCOMPARE(error.isEmpty(), valid);
        // The signature is checked apart from the list's form: it holds for the exact bytes and
        // the right key only.
        const QByteArray assinatura = Assinar(chave_.get(), lista);
        QVERIFY_RUNS(verificarAssinatura(lista, assinatura, ChavePublicaPem(chave_.get())));
        // One extra trailing space after signing is enough for refusal.
        QVERIFY_REFUSED(ErroAtualizacao, error,
                        verificarAssinatura(lista + " ", assinatura, ChavePublicaPem(chave_.get())));
        // The right bytes checked against the other public key are refused too.
        QVERIFY_REFUSED(ErroAtualizacao, error,
                        verificarAssinatura(lista, assinatura, ChavePublicaPem(outraChave_.get())));
    }

private:
    // The server's tree for `versao`, its list signed with `chave`.
    void Publicar(const QString &versao, EVP_PKEY *chave = nullptr,
                  const QList<QPair<QString, QByteArray>> &scripts = kScripts) {
        // Writes the program, each script and the list under kPasta. The list is signed last, over
        // the same UTF-8 bytes that are written, so any later change to the file breaks the
        // signature.
        const QString pasta = root_->filePath(kPasta);
        const QByteArray programa = ProgramaDeTeste(versao);
        // The list gives [VersaoFTP] Numero, the program line under [Programa], then one line per
        // script under [Scripts], in the order given.
        QString lista = QStringLiteral("[VersaoFTP]\nNumero=%1\n[Programa]\n").arg(versao) +
                        Linha(QStringLiteral("qvnfe"), programa) + QStringLiteral("[Scripts]\n");
        QVERIFY(Gravar(pasta + QStringLiteral("/atualizacao/qvnfe"), programa));
        for (const auto &[nome, conteudo] : scripts) {
            lista += Linha(nome, conteudo);
            QVERIFY(Gravar(pasta + QStringLiteral("/scripts/") + nome, conteudo));
        }
        QVERIFY(Gravar(pasta + QStringLiteral("/VersaoFTP.ini"), lista.toUtf8()));
        // A null key means the trusted chave_; the foreign-key case passes the other one.
        QVERIFY(Gravar(pasta + QStringLiteral("/VersaoFTP.ini.sig"),
                       Assinar(chave ? chave : chave_.get(), lista.toUtf8())));
    }

    // Starts the FTP server script with the root, credentials, TLS certificate and command log,
    // plus any per-case options. Then it writes the client's server, user and folder settings.
    bool Iniciar(const QStringList &opcoes = {}) {
        QString error;
        if (!server_.start(
                QStringLiteral("ftp_test_server.py"),
                QStringList{QStringLiteral("--root"), root_->path(), QStringLiteral("--user"), kUsuario,
                            QStringLiteral("--password"), kSenha, QStringLiteral("--cert"),
                            scratch_.filePath(QStringLiteral("server.pem")), QStringLiteral("--key"),
                            scratch_.filePath(QStringLiteral("server.key")), QStringLiteral("--record"), record_} +
                    opcoes,
                QByteArray(), &error)) {
            qWarning().noquote() << error;
            return false;
        }
        // Written after start because the port is known only once the server is running.
        Configurar(kAtualizacaoServidor.section, kAtualizacaoServidor.key, QStringLiteral("127.0.0.1:%1").arg(server_.port()));
        Configurar(kAtualizacaoUsuario.section, kAtualizacaoUsuario.key, kUsuario);
        Configurar(kAtualizacaoPasta.section, kAtualizacaoPasta.key, kPasta);
        // Leaves an extra CA already configured by the case untouched; otherwise it trusts ca_,
        // which issued the server certificate.
        if (IniFile(AppFolder::configFilePath())
                .readString(transmissionSection(), extraCaFileKey(), QString())
                .isEmpty())
            Configurar(transmissionSection(), extraCaFileKey(), scratch_.filePath(QStringLiteral("ca.pem")));
        return true;
    }

    // Each call reopens, writes and saves the configuration file, so later readers see every
    // change made before.
    static void Configurar(const QString &section, const QString &key, const QString &value) {
        IniFile ini(AppFolder::configFilePath());
        ini.writeString(section, key, value);
        QVERIFY(ini.save());
    }

    // Flips the lowest bit of the middle byte, for example byte 10 of a 20-byte file. Size stays
    // the same while digest and signature no longer match.
    static void Inverter(const QString &caminho) {
        QByteArray conteudo = Ler(caminho);
        QVERIFY(!conteudo.isEmpty());
        conteudo[conteudo.size() / 2] = char(conteudo[conteudo.size() / 2] ^ 0x01);
        QVERIFY(Gravar(caminho, conteudo));
    }

    // Runs one statement in its own transaction and commits it. Returns false, with a warning, if
    // the statement or the commit fails.
    bool Executar(const QString &sql) {
        TransactionScope scope(database_->Dm());
        QSqlQuery query(database_->Dm().IBDatabase1.handle());
        if (!query.exec(sql)) {
            qWarning().noquote() << sql << query.lastError().text();
            return false;
        }
        // Releases the statement before the commit.
        query.finish();
        return ranThrough<DatabaseError>([&] { scope.commit(); });
    }

    // Returns each row as its fields joined by spaces. A failed query comes back as a single
    // "error: ..." line, so any comparison with it fails and shows the reason.
    QStringList Consultar(const QString &sql) {
        QStringList linhas;
        QSqlQuery query(database_->Dm().IBDatabase1.handle());
        if (!query.exec(sql)) return {QStringLiteral("error: ") + query.lastError().text()};
        while (query.next()) {
            QStringList campos;
            for (int i = 0; i < query.record().count(); ++i) campos << query.value(i).toString();
            linhas << campos.join(QLatin1Char(' '));
        }
        query.finish();
        return linhas;
    }

    // Ordered by VERSAO, so the list shows the order in which scripts were recorded.
    QStringList ScriptsRegistrados() {
        return Consultar(QStringLiteral("SELECT SCRIPT FROM VERSAO_SCHEMA ORDER BY VERSAO"));
    }

    // Looks for the table first, so a missing table gives an empty list instead of an error line.
    QStringList LinhasAtualizaTeste() {
        const QStringList existe =
            Consultar(QStringLiteral("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'ATUALIZA_TESTE'"));
        if (existe != QStringList{QStringLiteral("1")}) return {};
        return Consultar(QStringLiteral("SELECT ID, NOME FROM ATUALIZA_TESTE ORDER BY ID"));
    }

    // Nothing installed, no leftover, the database as the schema made it.
    void NadaMudou() {
        // The update folder is empty or absent; either way the listing is empty.
        QCOMPARE(QDir(pastaAtualizacoes()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList());
        QCOMPARE(ScriptsRegistrados(), QStringList{QStringLiteral("schema.sql")});
        QCOMPARE(
            Consultar(QStringLiteral("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'ATUALIZA_TESTE'")),
            QStringList{QStringLiteral("0")});
    }

    // One entry per command line the server recorded; a missing log gives no lines.
    QStringList Comandos() const {
        return QString::fromUtf8(Ler(record_)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    // File names after "RETR ", in request order, for example "VersaoFTP.ini".
    QStringList Retrieved() const {
        QStringList arquivos;
        for (const QString &linha : Comandos()) {
            if (linha.startsWith(QLatin1String("RETR "))) arquivos << linha.mid(5);
        }
        return arquivos;
    }

    // The start-up driver in this application folder with the test's key; `argumentos` are the
    // driver's options, "--" and the program's arguments.
    QStringList Driver(const QStringList &argumentos) {
        // The driver path comes from QVNFE_STARTUP_DRIVER. The test's public key always comes
        // first, then the given arguments.
        QProcess driver;
        driver.setProgram(QStringLiteral(QVNFE_STARTUP_DRIVER));
        driver.setArguments(
            QStringList{QStringLiteral("--update-key=") + scratch_.filePath(QStringLiteral("update-key.pem"))} +
            argumentos);
        // Merged channels put the driver's error output in the same lines the cases search.
        driver.setProcessChannelMode(QProcess::MergedChannels);
        driver.start();
        // A driver still running after 120 seconds is killed. Whatever it printed is still
        // returned, so the case fails on its output.
        if (!driver.waitForFinished(120000)) {
            driver.kill();
            driver.waitForFinished();
        }
        return QString::fromUtf8(driver.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    // Holds the key, certificates and keyring for the whole run.
    QTemporaryDir scratch_;
    bool keyring_ = false;
    TestCertificateAuthority ca_;
    TestCertificateAuthority outraCa_{QStringLiteral("Outra AC de Teste")};
    Pkey chave_;
    Pkey outraChave_;
    // Both folders are new in each case, set in init and removed in cleanup.
    std::unique_ptr<TemporaryAppFolder> home_;
    std::unique_ptr<QTemporaryDir> root_;
    // Created by the first init and kept until cleanupTestCase.
    std::unique_ptr<TestDatabase> database_;
    QString record_;
    // The FTP server process started by Iniciar and stopped in cleanup.
    LoopbackScript server_;
    // Takes the place of the real user questions from init until cleanup and records every text
    // shown.
    ScriptedQuestions questions_;
};

// Runs the test cases without a GUI application.
QTEST_GUILESS_MAIN(TestAtualizacao)
#include "test_atualizacao.moc"
