// The configuration file where no keyring answers (this process's session bus points nowhere):
// the file CreateIniFile writes, files it completes or finds written on Windows, the settings
// page's load and save rules, and the database password kept for the run.
#include "common/ini_file.h"
#include "common/secret_store.h"
#include "engine/audit_log.h"
#include "engine/configuration.h"
#include "tests/support/scripted_questions.h"

#include "tests/support/temporary_app_folder.h"
#include "tests/support/test_helpers.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using testsupport::ReadAll;
using testsupport::WriteAll;

// Returns the inode number of `fileName`, or 0 when stat fails. Comparing it before and after a
// call shows whether the file at that path was replaced by a new one.
ino_t Inode(const QString &fileName) {
    struct stat info {};
    return ::stat(QFile::encodeName(fileName).constData(), &info) == 0 ? info.st_ino : 0;
}

// Decodes the file as UTF-8 and splits it on '\n', dropping empty parts. A blank line in the file
// therefore leaves no entry, and a CRLF file would keep its '\r' at the end of each entry.
QStringList LinesOf(const QString &fileName) {
    return QString::fromUtf8(ReadAll(fileName)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// The file a first start writes, for the application folder `home`.
QByteArray GoldenFile(const QString &home) {
    // QString::arg fills every %1 with `home`, so the server name, database path and NFe folder
    // all start from the application folder. Trailing blanks inside some values are part of the
    // expected bytes, and the comparison is byte for byte. The sections hold 4+13+2+1+2+7+4+4+3+5
    // = 45 keys, which is the count goldenFileFromNothing checks.
    return QStringLiteral(
               "[IBDB]\n"
               "UserName=SYSDBA\n"
               "ConexaoRemota=0\n"
               "QvFcIbServerName=%1\n"
               "QvFcIbDBPath=%1/Banco/QvAutoIB.GDB\n"
               "[NFe]\n"
               "Prox_NF_Hom=1\n"
               "SerieNF=001\n"
               "ModeloNF=55\n"
               "UFDestino=BA\n"
               "ModoTransmissao=0\n"
               "AmbieteDestino=1\n"
               "VersaoXML=4.00\n"
               "CPFCNPJ_Autorizacao=\n"
               "RetornoDetalhado=0\n"
               "PastaNFe=%1/NFE/\n"
               "Complementares=\n"
               "Fisco=\n"
               "PISCOFINSSemICMS=1\n"
               "[EventoNFe]\n"
               "VersaoXMLEvento=1.00\n"
               "VersaoXMLInut=4.00\n"
               "[InutilizacaoNFe]\n"
               "xServico=INUTILIZAR\n"
               "[EventoNFe_Canc]\n"
               "CodigoEvento=110111\n"
               "DescricaoEvento=Cancelamento\n"
               "[EventoNFe_CCe]\n"
               "CodigoEvento=110110 \n"
               "DescricaoEvento=Carta de Correcao\n"
               "CondUsoCCe_1=A Carta de Correcao e disciplinada pelo paragrafo 1o-A do art. 7o do Convenio S/N, de "
               "15 de dezembro de 1970 \n"
               "CondUsoCCe_2=e pode ser utilizada para regularizacao de erro ocorrido na emissao de documento "
               "fiscal, desde que o erro nao \n"
               "CondUsoCCe_3=esteja relacionado com: I - as variaveis que determinam o valor do imposto tais como: "
               "base de calculo,\n"
               "CondUsoCCe_4=aliquota, diferenca de preco, quantidade, valor da operacao ou da prestacao; II - a "
               "correcao de dados \n"
               "CondUsoCCe_5=cadastrais que implique mudanca do remetente ou do destinatario; III - a data de "
               "emissao ou de saida.\n"
               "[Atualizacao]\n"
               "AtualizacaoAuto=1\n"
               "Servidor=\n"
               "Usuario=\n"
               "Pasta=public_html/downloads/atualizacao_Qv-NFe\n"
               "[RespTec]\n"
               "CNPJ=\n"
               "Contato=\n"
               "Email=\n"
               "Fone=\n"
               "[Transmissao]\n"
               "ArquivoCAAdicional=\n"
               "TempoLimiteConexao=20\n"
               "TempoLimiteTotal=60\n"
               "[Email]\n"
               "Servidor=\n"
               "Porta=587\n"
               "Usuario=\n"
               "Remetente=\n"
               "EmailSuporte=\n")
        .arg(home)
        .toUtf8();
}

// A file as the Windows program left it: CRLF, the Windows code page, backslashes, blanks around
// values, the password in clear.
const QByteArray kWindowsFile =
    "[IBDB]\r\nUserName=SYSDBA\r\nPassword=masterkey \r\nConexaoRemota=1\r\nQvFcIbServerName=servidor\r\n"
    "QvFcIbDBPath=C:\\Velto\\Banco\\QVAUTOIB.GDB\r\nQvFcIbDBDir=C:\\Velto\\Banco\r\n"
    "[NFe]\r\nProx_NF_Hom=17\r\nUFDestino = SP \r\nModoTransmissao=2\r\nAmbieteDestino=0\r\n"
    "RetornoDetalhado=1\r\nPastaNFe=C:\\Velto\\NFE\\\r\nComplementares=Isen\xe7\xe3o de ICMS\r\n"
    "[Atualizacao]\r\nAtualizacaoAuto=0\r\n";

}  // namespace

// Failure messages of QCOMPARE name every value of the page but the password.
char *toString(const Configuracoes &c) {
    // QTest looks up a free toString overload for a type to print both sides when QCOMPARE on it
    // fails. Values are joined with " | " in the order listed, so a mismatch can be found by
    // position.
    QStringList values = {c.UserName,
                          QString::number(c.ConexaoRemota),
                          c.QvFcIbServerName,
                          c.QvFcIbDBPath,
                          c.Prox_NF_Hom,
                          c.UFDestino,
                          QString::number(c.ModoTransmissao),
                          QString::number(c.AmbieteDestino),
                          c.VersaoXML,
                          QString::number(c.RetornoDetalhado),
                          c.CPFCNPJ_Autorizacao,
                          c.PastaNFe,
                          c.Complementares,
                          c.Fisco,
                          c.VersaoXMLEvento,
                          c.xServico,
                          c.VersaoXMLInut,
                          c.CodigoEventoCanc,
                          c.DescricaoEventoCanc,
                          c.CodigoEventoCCe,
                          c.DescricaoEventoCCe};
    // The conditions of use follow the event fields in array order, so the first one printed is
    // CondUsoCCe[0].
    for (const QString &line : c.CondUsoCCe) values.append(line);
    values.append(QString::number(c.AtualizacaoAuto));
    // qstrdup returns a heap copy, which QTest releases after printing the failure message.
    return qstrdup(values.join(QStringLiteral(" | ")).toUtf8().constData());
}

// QTest::addColumn needs the column type registered as a metatype, so these two enums can be
// data-test columns in declinedSaveWritesNothing.
Q_DECLARE_METATYPE(UserQuestions::Reply)
Q_DECLARE_METATYPE(SaveOutcome)

namespace {

// The loaded configuration with every value of the settings page changed.
Configuracoes EveryPageValueChanged() {
    // Starting from the loaded configuration means a field not set below keeps its loaded value.
    // In cases that write no file first, that loaded value is the default.
    Configuracoes c = CarregarConfiguracao();
    c.UserName = QStringLiteral("NFE");
    c.ConexaoRemota = 1;
    c.QvFcIbServerName = QStringLiteral("srv");
    c.QvFcIbDBPath = QStringLiteral("/dados/base.gdb");
    c.Prox_NF_Hom = QStringLiteral("250");
    c.UFDestino = QStringLiteral("CO");
    c.ModoTransmissao = 3;
    c.AmbieteDestino = 0;
    c.VersaoXML = QStringLiteral("4.00");
    c.RetornoDetalhado = true;
    c.CPFCNPJ_Autorizacao = QStringLiteral("11.222.333/0001-81");
    c.PastaNFe = QStringLiteral("/srv/nfe/");
    // The newline and '=' would split the value into a second key if written raw. The save stores
    // it on one entry with the newline turned into a blank (see everyPageValueRoundTrips).
    c.Complementares = QStringLiteral("Linha 1\nLinha 2=3");  // a memo: one line in the file
    // ';' and '#' are comment starters in many INI readers. The pinned file shows they survive as
    // part of the value.
    c.Fisco = QStringLiteral("Fisco;#");
    c.VersaoXMLEvento = QStringLiteral("1.01");
    c.xServico = QStringLiteral("INUT");
    c.VersaoXMLInut = QStringLiteral("4.00");
    c.CodigoEventoCanc = QStringLiteral("110112");
    c.DescricaoEventoCanc = QStringLiteral("Cancelamento!");
    c.CodigoEventoCCe = QStringLiteral("110113");
    // Non-ASCII text checks that the save writes UTF-8.
    c.DescricaoEventoCCe = QStringLiteral("Carta de Correção");
    // Entry i becomes "Cond i", and savedFileIsPinned expects it under CondUsoCCe_(i+1), from
    // "Cond 0" to "Cond 4".
    for (std::size_t i = 0; i < c.CondUsoCCe.size(); ++i) c.CondUsoCCe[i] = QStringLiteral("Cond %1").arg(i);
    c.AtualizacaoAuto = false;
    c.PISCOFINSSemICMS = false;
    c.RespTecCNPJ = QStringLiteral("11222333000181");
    c.RespTecContato = QStringLiteral("Suporte");
    c.RespTecEmail = QStringLiteral("suporte@example.com");
    c.RespTecFone = QStringLiteral("1133334444");
    // The password goes through the save, yet everyPageValueRoundTrips checks that it never
    // reaches the file and only serves the run.
    c.Password = QStringLiteral("nova");
    return c;
}

}  // namespace

// Each case starts from a new temporary application folder, no password known for the run, and a
// scripted set of answers to whatever the engine asks the user.
class TestConfiguration : public QObject {
    Q_OBJECT

private slots:
    // The session bus address points at a path inside an empty temporary folder, so no keyring can
    // answer and every case runs in the no-keyring mode. noBus_ lives for the whole run, so that
    // folder keeps existing.
    void initTestCase() {
        QVERIFY(noBus_.isValid());
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + noBus_.filePath(QStringLiteral("no-bus")).toUtf8());
    }

    void init() {
        // A new application folder is built for each case. Its path does not exist yet: cases that
        // need it call mkpath, and linkedAppFolderProtectedAtStartUp puts a link in its place.
        dir_.emplace(QStringLiteral("Qv-NFe"));
        QVERIFY(dir_->isValid());
        // The engine functions take no folder argument, yet the paths they derive are compared
        // against home_ (GoldenFile, freshDefaultsAsThePageShowsThem). So this folder is the one
        // the engine uses.
        home_ = dir_->path();
        ini_ = home_ + QStringLiteral("/QvNFeConfig.ini");
        questions_.clear();
        // Every question the engine asks goes to questions_. It replies with the answers queued by
        // the case and records each question.
        UserQuestions::setCurrent(&questions_);
        // Without a keyring the password is held only for the process. Removing it here keeps a
        // password from an earlier case from leaking into this one, which
        // freshDefaultsAsThePageShowsThem relies on.
        SecretStore().remove(databasePasswordKey());  // what an earlier case kept for the run
    }
    void cleanup() {
        // Fails the case if the scripted questions recorded any problem, with all of them joined
        // in the message.
        QVERIFY2(questions_.problems().isEmpty(), qPrintable(questions_.problems().join(QLatin1Char('\n'))));
        UserQuestions::setCurrent(nullptr);
        // Destroying the folder object removes it, so the next case starts with no configuration
        // file.
        dir_.reset();
    }

    void goldenFileFromNothing() {
        // CreateIniFile returns the path of the file it writes.
        QCOMPARE(CreateIniFile(), ini_);
        QCOMPARE(ReadAll(ini_), GoldenFile(home_));
        const IniFile written(ini_);
        int keys = 0;
        // Counts keys over all sections. The expected 45 is traced at GoldenFile.
        for (const QString &section : written.sections()) keys += int(written.keys(section).size());
        QCOMPARE(keys, 45);
        // A new file never carries the database password.
        QVERIFY(!written.valueExists(QStringLiteral("IBDB"), QStringLiteral("Password")));

        // A second call leaves the file alone: not even rewritten.
        const ino_t inode = Inode(ini_);
        // With the file present, the call returns the same path and keeps the same inode and
        // bytes, and no question is asked by either call.
        QCOMPARE(CreateIniFile(), ini_);
        QCOMPARE(Inode(ini_), inode);
        QCOMPARE(ReadAll(ini_), GoldenFile(home_));
        QVERIFY(questions_.asked().isEmpty());
    }

    // An existing file is completed rather than replaced: keys it has keep their place and value.
    // Missing keys are appended to their own section, and missing sections follow the existing
    // ones in the default order.
    void partialFileIsCompleted() {
        QVERIFY(QDir().mkpath(home_));
        WriteAll(ini_, "[NFe]\nVersaoXML=4.00\n");
        CreateIniFile();
        const IniFile ini(ini_);
        QCOMPARE(ini.readString(QStringLiteral("NFe"), QStringLiteral("VersaoXML"), QString()), QStringLiteral("4.00"));
        QCOMPARE(ini.sections(), QStringList({"NFe", "IBDB", "EventoNFe", "InutilizacaoNFe", "EventoNFe_Canc",
                                              "EventoNFe_CCe", "Atualizacao", "RespTec", "Transmissao", "Email"}));
        // VersaoXML stays first because it was already there. The default keys follow in their
        // default order, without a second VersaoXML.
        QCOMPARE(ini.keys(QStringLiteral("NFe")),
                 QStringList({"VersaoXML", "Prox_NF_Hom", "SerieNF", "ModeloNF", "UFDestino", "ModoTransmissao",
                              "AmbieteDestino", "CPFCNPJ_Autorizacao", "RetornoDetalhado", "PastaNFe", "Complementares",
                              "Fisco", "PISCOFINSSemICMS"}));
        // The fallback -9 differs from any written value, so reading 0 proves the default was
        // added.
        QCOMPARE(ini.readInteger(QStringLiteral("NFe"), QStringLiteral("ModoTransmissao"), -9), 0);
        // A file that names no database is not sent to the default one: the start reports it.
        QVERIFY(!ini.valueExists(QStringLiteral("IBDB"), QStringLiteral("QvFcIbDBPath")));
    }

    // A configuration written before keeps the layout it issues in: what it says, or 3.10, what a
    // missing key always meant; the inutilização's version is not added to it. Only a new file
    // says 4.00 (goldenFileFromNothing).
    void existingLayoutKept_data() {
        // Each row is a file written before loading, plus the VersaoXML that loading must report
        // and leave in the file.
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("versao");
        QTest::newRow("3.10") << QByteArray("[NFe]\nVersaoXML=3.10\n") << "3.10";
        QTest::newRow("4.00") << QByteArray("[NFe]\nVersaoXML=4.00\n") << "4.00";
        // A file without the key reports 3.10, and completing it writes 3.10 rather than the 4.00
        // a new file gets.
        QTest::newRow("no key") << QByteArray("[NFe]\nUFDestino=SP\n") << "3.10";
    }
    void existingLayoutKept() {
        QFETCH(QByteArray, file);
        QFETCH(QString, versao);
        QVERIFY(QDir().mkpath(home_));
        WriteAll(ini_, file);
        // Loading completes the file. The checks below read the file afterwards to show what
        // completion added and what it left out.
        const Configuracoes c = CarregarConfiguracao();
        QCOMPARE(c.VersaoXML, versao);
        // The inutilização version reads as 3.10 even though the file does not receive the key.
        QCOMPARE(c.VersaoXMLInut, QStringLiteral("3.10"));
        const IniFile ini(ini_);
        QCOMPARE(ini.readString(QStringLiteral("NFe"), QStringLiteral("VersaoXML"), QString()), versao);
        QVERIFY(!ini.valueExists(QStringLiteral("EventoNFe"), QStringLiteral("VersaoXMLInut")));
        // LeiauteConfigurado reads the layout from the file, so it follows the same rows: 4.00
        // gives V400, and 3.10 or a missing key gives V310.
        QCOMPARE(LeiauteConfigurado(), versao == QLatin1String("4.00") ? Leiaute::V400 : Leiaute::V310);
    }

    // The layout is issued only as one of the two versions; any other value is refused naming the
    // key, the value and the two versions, and the settings page shows why beside the list (and,
    // for 3.10, what to do).
    void layoutOfTheConfiguration_data() {
        QTest::addColumn<QString>("versao");
        // -1 marks a value that must be refused. Otherwise the column holds the Leiaute value as
        // an int, since the enum is not a registered metatype.
        QTest::addColumn<int>("leiaute");  // -1: refused
        QTest::addColumn<QString>("aviso");
        const QString recusa = QStringLiteral("A configuração [NFe] VersaoXML tem \"%1\", que não é uma versão do "
                                              "leiaute da NF-e: escolha 4.00 ou 3.10 em Configurações → Nota "
                                              "Fiscal → Versão XML.");
        QTest::newRow("4.00") << "4.00" << int(Leiaute::V400) << "";
        // Blanks around the value are trimmed before matching. 3.10 is accepted but still produces
        // a warning for the page.
        QTest::newRow("3.10 with blanks") << " 3.10 " << int(Leiaute::V310)
                                          << "A SEFAZ não aceita mais o leiaute 3.10: escolha 4.00 em Configurações "
                                             "→ Nota Fiscal → Versão XML.";
        // Matching is on the exact text, so "4.0" is refused even though it equals 4.00 as a
        // number.
        QTest::newRow("4.0") << "4.0" << -1 << recusa.arg("4.0");
        QTest::newRow("2.00") << "2.00" << -1 << recusa.arg("2.00");
        QTest::newRow("empty") << "" << -1 << recusa.arg("");
        // The tab appears in the message as the two characters backslash and t, so a control
        // character cannot break the message.
        QTest::newRow("control character") << "4.00\t1" << -1 << recusa.arg("4.00\\t1");
    }
    void layoutOfTheConfiguration() {
        QFETCH(QString, versao);
        QFETCH(int, leiaute);
        QFETCH(QString, aviso);
        // The page text is empty for 4.00, a warning for 3.10, and the refusal text otherwise,
        // which is also the refusal's own message.
        QCOMPARE(AvisoVersaoXML(versao), aviso);
        if (leiaute < 0) {
            QString error;
            // Expects LeiauteDaConfiguracao to refuse with ErroConfiguracao, and puts the
            // refusal's message into `error` for the next comparison.
            QVERIFY_REFUSED(ErroConfiguracao, error, LeiauteDaConfiguracao(versao));
            QCOMPARE(error, aviso);
        } else {
            QCOMPARE(int(LeiauteDaConfiguracao(versao)), leiaute);
        }
        // The same value read from the file.
        QVERIFY(QDir().mkpath(home_));
        // The same value is written to the file. reasonOf runs the lambda and returns the
        // ErroConfiguracao reason, or an empty string when nothing is refused.
        WriteAll(ini_, "[NFe]\nVersaoXML=" + versao.toUtf8() + "\n");
        const QString reason = reasonOf<ErroConfiguracao>([] { LeiauteConfigurado(); });
        QCOMPARE(reason.isEmpty(), leiaute >= 0);
    }

    // Without a keyring the password line stays in the file (it is the only copy) and serves the
    // run from memory: nobody is asked.
    void windowsFileIsRead() {
        // The file uses CRLF line ends, single-byte text, backslashed paths and blanks around a
        // key and around values.
        QVERIFY(QDir().mkpath(home_));
        WriteAll(ini_, kWindowsFile);
        const Configuracoes c = CarregarConfiguracao();
        QCOMPARE(c.UserName, QStringLiteral("SYSDBA"));
        // The trailing blank after the password in the file is trimmed from the value.
        QCOMPARE(c.Password, QStringLiteral("masterkey"));
        QCOMPARE(c.ConexaoRemota, 1);
        QCOMPARE(c.QvFcIbServerName, QStringLiteral("servidor"));
        // Backslashes are kept as they stand. Paths are not turned into this platform's form on
        // reading.
        QCOMPARE(c.QvFcIbDBPath, QStringLiteral("C:\\Velto\\Banco\\QVAUTOIB.GDB"));
        QCOMPARE(c.Prox_NF_Hom, QStringLiteral("17"));
        // "UFDestino = SP " yields key UFDestino and value SP, because blanks on both sides of '='
        // are trimmed.
        QCOMPARE(c.UFDestino, QStringLiteral("SP"));
        QCOMPARE(c.ModoTransmissao, 2);
        QCOMPARE(c.AmbieteDestino, 0);
        QCOMPARE(c.RetornoDetalhado, true);
        QCOMPARE(c.PastaNFe, QStringLiteral("C:\\Velto\\NFE\\"));
        // The single-byte text is read in the Windows code page and arrives as proper Unicode.
        QCOMPARE(c.Complementares, QStringLiteral("Isenção de ICMS"));
        QCOMPARE(c.AtualizacaoAuto, false);
        // The file has no VersaoXML, so the value of an existing file's missing key applies (see
        // existingLayoutKept).
        QCOMPARE(c.VersaoXML, QStringLiteral("3.10"));  // completed with its default
        // The password from the file serves the run directly, and questions_ confirms nobody was
        // asked.
        QCOMPARE(databasePassword(), std::optional<QString>(QStringLiteral("masterkey")));
        QVERIFY(questions_.asked().isEmpty());

        // The completed file keeps its CRLF line ends, its lines and its password; text is now UTF-8.
        const QByteArray after = ReadAll(ini_);
        // Completion appends but leaves original entries byte for byte, including the trailing
        // blank after the password.
        QVERIFY(after.startsWith("[IBDB]\r\nUserName=SYSDBA\r\nPassword=masterkey \r\nConexaoRemota=1\r\n"));
        QVERIFY(after.contains("UFDestino = SP \r\n"));
        QVERIFY(after.contains("Complementares=Isen\xc3\xa7\xc3\xa3o de ICMS\r\n"));
        // Completion adds no blank lines. Every '\n' is preceded by '\r', so the added entries use
        // CRLF as well.
        QVERIFY(!after.contains("\n\n"));
        QCOMPARE(after.count("\n"), after.count("\r\n"));
    }

    void freshDefaultsAsThePageShowsThem() {
        const Configuracoes c = CarregarConfiguracao();
        QCOMPARE(c.UserName, QStringLiteral("SYSDBA"));
        // An empty Password means not known. The page then shows an empty field.
        QCOMPARE(c.Password, QString());  // not known: no keyring, nothing kept for the run
        QCOMPARE(c.ConexaoRemota, 0);
        QCOMPARE(c.QvFcIbServerName, home_);
        QCOMPARE(c.QvFcIbDBPath, home_ + QStringLiteral("/Banco/QvAutoIB.GDB"));
        QCOMPARE(c.ModoTransmissao, 0);
        QCOMPARE(c.AmbieteDestino, 1);
        QCOMPARE(c.PastaNFe, home_ + QStringLiteral("/NFE/"));
        QCOMPARE(c.CPFCNPJ_Autorizacao, QString());
        QCOMPARE(c.CodigoEventoCanc, QStringLiteral("110111"));
        QCOMPARE(c.CodigoEventoCCe, QStringLiteral("110110"));
        QCOMPARE(c.VersaoXML, QStringLiteral("4.00"));
        QCOMPARE(c.VersaoXMLInut, QStringLiteral("4.00"));
        QCOMPARE(c.CondUsoCCe[2], QStringLiteral("esteja relacionado com: I - as variaveis que determinam o valor "
                                                 "do imposto tais como: base de calculo,"));
        QCOMPARE(c.AtualizacaoAuto, true);
        // The default return folder is derived from the default PastaNFe plus "5. Retorno/".
        QCOMPARE(RetonoXMLPadrao(), home_ + QStringLiteral("/NFE/5. Retorno/"));
    }

    void automaticUpdateOnlyWhenOne_data() {
        // Each row is the raw stored value, with whether the page's automatic-update box is
        // checked.
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<bool>("checked");
        QTest::newRow("1") << QByteArray("1") << true;
        // Blanks are trimmed, so " 1 " counts as 1. Any other text, including other numbers or
        // words, reads as unchecked.
        QTest::newRow("1 with blanks") << QByteArray(" 1 ") << true;
        QTest::newRow("0") << QByteArray("0") << false;
        QTest::newRow("2") << QByteArray("2") << false;
        QTest::newRow("sim") << QByteArray("sim") << false;
    }
    void automaticUpdateOnlyWhenOne() {
        QFETCH(QByteArray, stored);
        QFETCH(bool, checked);
        QVERIFY(QDir().mkpath(home_));
        WriteAll(ini_, "[Atualizacao]\nAtualizacaoAuto=" + stored + "\n");
        QCOMPARE(CarregarConfiguracao().AtualizacaoAuto, checked);
    }

    // The user is asked once, and the answer serves the rest of the run.
    void databasePasswordAskedOncePerRun() {
        // One typed password is queued. If the first call asked twice, questions_ would have no
        // answer left and would record a problem that cleanup reports.
        questions_.answerPassword(QStringLiteral("digitada"));
        QCOMPARE(databasePassword(), std::optional<QString>(QStringLiteral("digitada")));
        QCOMPARE(databasePassword(), std::optional<QString>(QStringLiteral("digitada")));
        // Exactly one question was asked for two calls, so the second call was served from memory.
        QCOMPARE(questions_.texts(), QStringList{QStringLiteral("Informe a senha do banco de dados:")});
        // Loading fills Password from the value kept for the run.
        QCOMPARE(CarregarConfiguracao().Password, QStringLiteral("digitada"));
    }

    // No and Cancel write nothing; the question offers Yes, No and Cancel, Yes the default.
    void declinedSaveWritesNothing_data() {
        QTest::addColumn<UserQuestions::Reply>("reply");
        QTest::addColumn<SaveOutcome>("outcome");
        QTest::newRow("No") << UserQuestions::Reply::No << SaveOutcome::Declined;
        QTest::newRow("Cancel") << UserQuestions::Reply::Cancel << SaveOutcome::Cancelled;
    }
    void declinedSaveWritesNothing() {
        QFETCH(UserQuestions::Reply, reply);
        QFETCH(SaveOutcome, outcome);
        // Loading first creates the file, so `file` holds the bytes that must survive the declined
        // save.
        const Configuracoes before = CarregarConfiguracao();
        const QByteArray file = ReadAll(ini_);
        Configuracoes changed = before;
        changed.UFDestino = QStringLiteral("RS");
        changed.AtualizacaoAuto = false;
        questions_.answerYesNoCancel(reply);
        QCOMPARE(SalvarConfiguracao(changed), outcome);
        // The confirmation's text, kind, default reply and caption are all pinned here.
        QCOMPARE(questions_.texts(), QStringList{QStringLiteral("Deseja Salvar as Configurações?")});
        QCOMPARE(questions_.asked().first().kind, ScriptedQuestions::Kind::YesNoCancel);
        QCOMPARE(questions_.asked().first().defaultReply, UserQuestions::Reply::Yes);
        QCOMPARE(questions_.asked().first().caption, QStringLiteral("Atenção!"));
        // The file is byte for byte as before: neither the changed state nor the changed automatic
        // update was written.
        QCOMPARE(ReadAll(ini_), file);
    }

    // The loaded configuration is local (ConexaoRemota 0). A server name given for a local
    // connection is dropped on save.
    void localConnectionClearsTheServer() {
        Configuracoes c = CarregarConfiguracao();
        c.QvFcIbServerName = QStringLiteral("ignored");
        questions_.answerYesNo(true);
        QCOMPARE(SalvarConfiguracao(c), SaveOutcome::Saved);
        // A local save writes the server as a single blank, which loading trims to an empty name.
        QVERIFY(ReadAll(ini_).contains("\nQvFcIbServerName= \n"));
        QCOMPARE(CarregarConfiguracao().QvFcIbServerName, QString());

        // Once the connection is remote, the server name given is written and read back unchanged.
        c.ConexaoRemota = 1;
        c.QvFcIbServerName = QStringLiteral("servidor.local");
        questions_.answerYesNo(true);
        QCOMPARE(SalvarConfiguracao(c), SaveOutcome::Saved);
        const Configuracoes remote = CarregarConfiguracao();
        QCOMPARE(remote.ConexaoRemota, 1);
        QCOMPARE(remote.QvFcIbServerName, QStringLiteral("servidor.local"));
    }

    // Only what differs is written: the database path brings its folder along, the automatic
    // update is always written, and lines whose value did not change stay exactly as they were.
    void onlyChangedKeysAreWritten_data() {
        // The folder written beside a database path is the text before its last separator, '\' or
        // '/'.
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("folder");
        QTest::newRow("Windows path") << "E:\\Base\\NFE.GDB"
                                      << "E:\\Base";
        QTest::newRow("our path") << "/srv/base/NFE.GDB"
                                  << "/srv/base";
        // "D:/Dados\BASE.GDB" is split at its last separator, the backslash, giving "D:/Dados".
        QTest::newRow("remote Windows path") << "D:/Dados\\BASE.GDB"
                                             << "D:/Dados";
        // A bare name has no separator, so an empty folder is written.
        QTest::newRow("bare name") << "NFE.GDB"
                                   << "";
    }
    void onlyChangedKeysAreWritten() {
        QFETCH(QString, path);
        QFETCH(QString, folder);
        QVERIFY(QDir().mkpath(home_));
        // Loading completes this file before `before` is taken, so `before` already holds the
        // completed entries, such as AtualizacaoAuto=1.
        WriteAll(ini_, "[IBDB]\nQvFcIbServerName= \nQvFcIbDBPath=" + home_.toUtf8() +
                           "/Banco/QvAutoIB.GDB\n[NFe]\nUFDestino = BA \n");
        Configuracoes c = CarregarConfiguracao();
        const QStringList before = LinesOf(ini_);

        c.QvFcIbDBPath = path;
        c.AtualizacaoAuto = false;
        questions_.answerYesNo(true);
        QCOMPARE(SalvarConfiguracao(c), SaveOutcome::Saved);

        QStringList expected = before;
        // pathLine is never 0 because [IBDB] comes first, so a result above zero means the path
        // entry was found.
        const qsizetype pathLine = expected.indexOf(QLatin1String("QvFcIbDBPath=") + home_ + "/Banco/QvAutoIB.GDB");
        QVERIFY(pathLine > 0);
        expected[pathLine] = QStringLiteral("QvFcIbDBPath=") + path;
        // A new key joins the end of its section.
        expected.insert(expected.indexOf(QStringLiteral("[NFe]")), QStringLiteral("QvFcIbDBDir=") + folder);
        expected[expected.indexOf(QStringLiteral("AtualizacaoAuto=1"))] = QStringLiteral("AtualizacaoAuto=0");
        // The unchanged entries, including "QvFcIbServerName= " and "UFDestino = BA " with their
        // blanks, must match exactly.
        QCOMPARE(LinesOf(ini_), expected);
    }

    void everyPageValueRoundTrips() {
        Configuracoes c = EveryPageValueChanged();
        questions_.answerYesNo(true);
        QCOMPARE(SalvarConfiguracao(c), SaveOutcome::Saved);

        Configuracoes expected = c;
        // The memo's newline becomes a blank on saving, and that flattened value is what loads
        // back.
        expected.Complementares = QStringLiteral("Linha 1 Linha 2=3");
        QCOMPARE(CarregarConfiguracao(), expected);
        const IniFile ini(ini_);
        // The memo's second half did not turn into a key of its own.
        QCOMPARE(ini.keys(QStringLiteral("NFe")).count(QStringLiteral("Linha 2")), 0);
        QVERIFY(!ini.valueExists(QStringLiteral("IBDB"), QStringLiteral("Password")));
        // The password text appears nowhere in the file, under any key.
        QVERIFY(!ReadAll(ini_).contains("nova"));
        QCOMPARE(databasePassword(), std::optional<QString>(QStringLiteral("nova")));  // kept for the run
    }

    // Every value of the page changed and saved: the file holds each where it stood, a key new to
    // the file at the end of its section, byte for byte.
    void savedFileIsPinned() {
        // The file is created first, so every key stands where GoldenFile puts it before the save
        // replaces values.
        CreateIniFile();
        Configuracoes c = EveryPageValueChanged();
        questions_.answerYesNo(true);
        QCOMPARE(SalvarConfiguracao(c), SaveOutcome::Saved);
        // Unchanged values keep their default entries (SerieNF, Pasta, the timeouts).
        // QvFcIbDBDir=/dados is new and closes [IBDB]. Changed values lose the trailing blanks the
        // defaults had.
        QCOMPARE(QString::fromUtf8(ReadAll(ini_)),
                 QStringLiteral("[IBDB]\n"
                                "UserName=NFE\n"
                                "ConexaoRemota=1\n"
                                "QvFcIbServerName=srv\n"
                                "QvFcIbDBPath=/dados/base.gdb\n"
                                "QvFcIbDBDir=/dados\n"
                                "[NFe]\n"
                                "Prox_NF_Hom=250\n"
                                "SerieNF=001\n"
                                "ModeloNF=55\n"
                                "UFDestino=CO\n"
                                "ModoTransmissao=3\n"
                                "AmbieteDestino=0\n"
                                "VersaoXML=4.00\n"
                                "CPFCNPJ_Autorizacao=11.222.333/0001-81\n"
                                "RetornoDetalhado=1\n"
                                "PastaNFe=/srv/nfe/\n"
                                "Complementares=Linha 1 Linha 2=3\n"
                                "Fisco=Fisco;#\n"
                                "PISCOFINSSemICMS=0\n"
                                "[EventoNFe]\n"
                                "VersaoXMLEvento=1.01\n"
                                "VersaoXMLInut=4.00\n"
                                "[InutilizacaoNFe]\n"
                                "xServico=INUT\n"
                                "[EventoNFe_Canc]\n"
                                "CodigoEvento=110112\n"
                                "DescricaoEvento=Cancelamento!\n"
                                "[EventoNFe_CCe]\n"
                                "CodigoEvento=110113\n"
                                "DescricaoEvento=Carta de Correção\n"
                                "CondUsoCCe_1=Cond 0\n"
                                "CondUsoCCe_2=Cond 1\n"
                                "CondUsoCCe_3=Cond 2\n"
                                "CondUsoCCe_4=Cond 3\n"
                                "CondUsoCCe_5=Cond 4\n"
                                "[Atualizacao]\n"
                                "AtualizacaoAuto=0\n"
                                "Servidor=\n"
                                "Usuario=\n"
                                "Pasta=public_html/downloads/atualizacao_Qv-NFe\n"
                                "[RespTec]\n"
                                "CNPJ=11222333000181\n"
                                "Contato=Suporte\n"
                                "Email=suporte@example.com\n"
                                "Fone=1133334444\n"
                                "[Transmissao]\n"
                                "ArquivoCAAdicional=\n"
                                "TempoLimiteConexao=20\n"
                                "TempoLimiteTotal=60\n"
                                "[Email]\n"
                                "Servidor=\n"
                                "Porta=587\n"
                                "Usuario=\n"
                                "Remetente=\n"
                                "EmailSuporte=\n"));
    }

    void saveFailureIsReported() {
        const Configuracoes c = CarregarConfiguracao();
        QVERIFY(QFile::remove(ini_));
        // A folder now sits at the file's path.
        QVERIFY(QDir().mkpath(ini_));  // the file's place is taken: it can be neither read nor written
        questions_.answerYesNo(true);
        QCOMPARE(SalvarConfiguracao(c), SaveOutcome::Failed);
        // The save's failure notice is shown as the window shows it, so its text and icon reach
        // questions_ as the last question.
        showNotices({FalhaAoSalvarConfiguracao()});  // as the window shows it
        QCOMPARE(questions_.asked().last().icon, UserQuestions::Icon::Error);
        // The message ends with the file's path on a new line.
        QCOMPARE(questions_.asked().last().text,
                 QStringLiteral("Erro ao gravar as configurações no arquivo: \n") + ini_);
    }

    // The user is told, the audit log records it, and the path still comes back.
    void createFailureIsReportedAndLogged() {
        // A folder at the file's path makes creation fail. CreateIniFile still returns the path
        // rather than an empty string.
        QVERIFY(QDir().mkpath(ini_));
        QCOMPARE(CreateIniFile(), ini_);
        QCOMPARE(questions_.texts(),
                 QStringList{QStringLiteral("Erro no processo de criação de arquivo INI de Configurações Default.")});
        QCOMPARE(questions_.asked().first().icon, UserQuestions::Icon::Error);
        // Audit entries are split on CRLF. The failure's entry is expected at index 7, with its
        // message at index 8.
        const QStringList log = QString::fromUtf8(ReadAll(auditLogFileName())).split(QStringLiteral("\r\n"));
        QVERIFY(log.size() >= 9);
        QVERIFY(
            log.at(7).endsWith(QStringLiteral(" - Erro :: Problemas ao Iniciar processo de criação de arquivo INI "
                                              "default - .Procedure CreateIniFile")));
        // The message entry starts with blanks where the error entry has its prefix, and then the
        // fixed text.
        QCOMPARE(log.at(8), QStringLiteral("                  - Msg  :: Erro ao iniciar processo de criação de "
                                           "arquivo INI com configurações Default."));
    }

    // An application folder that is a link: the folder it names is closed, and the log says so.
    void linkedAppFolderProtectedAtStartUp() {
        // The real folder sits beside the application folder's path and starts readable and
        // searchable by group and others.
        const QString named = QDir(dir_->rootPath()).filePath(QStringLiteral("Pasta Real"));
        QVERIFY(QDir().mkpath(named));
        QVERIFY(QFile::setPermissions(named, QFile::permissions(named) | QFile::ReadGroup | QFile::ExeGroup |
                                                 QFile::ReadOther | QFile::ExeOther));
        // home_ does not exist yet, so a symbolic link can take its name.
        QVERIFY(QFile::link(named, home_));
        // An empty list means nothing was left open.
        QCOMPARE(ProtectAppFolder(), QStringList());
        struct stat info {};
        QCOMPARE(::stat(QFile::encodeName(named).constData(), &info), 0);
        // stat follows the link, so this checks that the folder it names now allows only its
        // owner.
        QCOMPARE(info.st_mode & 07777, mode_t(0700));
        const QString log = QString::fromUtf8(ReadAll(auditLogFileName()));
        // The audit log records both the link and the folder it names, shown in full in the
        // failure message.
        QVERIFY2(log.contains(QStringLiteral(" - Msg  :: A pasta do aplicativo ") + home_ +
                              QStringLiteral(" é um link para ") + named),
                 qPrintable(log));
    }

    // Start-up closes the folder, its files and a local database kept elsewhere; what it cannot
    // close (a file of another user) goes to the audit log.
    void appFolderProtectedAtStartUp() {
        QVERIFY(QDir().mkpath(home_));
        // The database lies outside the application folder and is named as local
        // (ConexaoRemota=0), so start-up closes it as well.
        const QString database = QDir(dir_->rootPath()).filePath(QStringLiteral("Dados/NFE.GDB"));
        QVERIFY(QDir().mkpath(QFileInfo(database).absolutePath()));
        WriteAll(database, "x");
        WriteAll(ini_, "[IBDB]\nConexaoRemota=0\nQvFcIbDBPath=" + database.toUtf8() + "\n");
        const QString proxy = home_ + QStringLiteral("/proxy_config.res");
        WriteAll(proxy, "x");
        // Each path starts readable by group and others, so closing it can be observed.
        for (const QString &path : {home_, ini_, database, proxy}) {
            QVERIFY(QFile::setPermissions(path, QFile::permissions(path) | QFile::ReadGroup | QFile::ReadOther));
        }
        // Only root can give the proxy file another owner, so the case has two outcomes.
        const bool root = ::geteuid() == 0;
        if (root) QCOMPARE(::chown(QFile::encodeName(proxy).constData(), 65534, 65534), 0);

        const QStringList problems = ProtectAppFolder();
        // Whatever the user, these three paths lose read access for group and others.
        for (const QString &path : {home_, ini_, database}) {
            QCOMPARE(QFile::permissions(path) & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
        }
        if (!root) {
            // Without the owner change nothing is left that start-up cannot close, so no problem
            // is returned.
            QCOMPARE(problems, QStringList());
            return;
        }
        // As root, the one problem returned is the file of another user, and the audit log names
        // it with its full path.
        QCOMPARE(problems.size(), 1);
        const QString log = QString::fromUtf8(ReadAll(auditLogFileName()));
        QVERIFY2(log.contains(QStringLiteral(" - Erro :: Arquivo aberto a outros usuários - ") + proxy),
                 qPrintable(log));
    }

private:
    // The empty folder the session bus address points into. It is kept for the whole run.
    QTemporaryDir noBus_;
    // Held in an optional so init can build a new folder and cleanup can remove it in each case.
    std::optional<testsupport::TemporaryAppFolder> dir_;
    QString home_;
    QString ini_;
    // Cleared in init and installed as the current question handler, so each case starts with no
    // queued answers and no recorded questions.
    ScriptedQuestions questions_;
};

// Runs the cases under a core application without a GUI. The moc output is included because the
// Q_OBJECT class is declared in this .cpp.
QTEST_GUILESS_MAIN(TestConfiguration)
#include "test_configuration.moc"
