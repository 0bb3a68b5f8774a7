// The application folder and the INI file: reading files written on Windows, keeping their order
// and lines, writing values as given, and never leaving a half-written file.
#include "common/app_folder.h"
#include "common/ini_file.h"

#include "tests/support/temporary_app_folder.h"
#include "tests/support/test_helpers.h"

#include <QFile>
#include <QStandardPaths>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QtTest>

#include <optional>

namespace {

using testsupport::ReadAll;
using testsupport::WriteAll;

}  // namespace

class TestIniFile : public QObject {
    Q_OBJECT

private slots:
    void init() {
        QVERIFY(dir_.isValid());
        fileName_ = dir_.filePath(QStringLiteral("test.ini"));
        QFile::remove(fileName_);
    }

    void appFolderFromEnvironment() {
        const testsupport::TemporaryAppFolder appFolder(QStringLiteral("a/b/Qv-NFe"));
        const QString home = appFolder.path();
        QCOMPARE(AppFolder::path(), home);
        QVERIFY(QFileInfo(home).isDir());
        QCOMPARE(QFileInfo(home).permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
        QCOMPARE(AppFolder::filePath(QStringLiteral("Banco\\QvAutoIB.GDB")),
                 home + QStringLiteral("/Banco/QvAutoIB.GDB"));
        QCOMPARE(AppFolder::filePath(QStringLiteral("/logs/x.txt")), home + QStringLiteral("/logs/x.txt"));
    }

    void appFolderDefaultsToUserDataFolder() {
        QStandardPaths::setTestModeEnabled(true);
        const QString expected = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
        QCOMPARE(AppFolder::path(), expected);
        QVERIFY(QFileInfo(expected).isDir());
        QDir(expected).removeRecursively();
        QStandardPaths::setTestModeEnabled(false);
    }

    void readsWindowsFiles_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");

        // "Pastas" and "Codigos" as the Windows program left them: CRLF, blanks around "=", backslashes,
        // names in another case, text in the Windows code page.
        const QByteArray windows =
            "[NFe]\r\nPastaNFe = C:\\Velto\\NFE\\ \r\n  UFDestino=  BA\r\n"
            "Complementares=Isen\xe7\xe3o de ICMS \x96 art. 5\xba\r\n"
            "[EventoNFe_CCe]\r\nCodigoEvento=110110 \r\n";
        QTest::newRow("backslashes, blanks around") << windows << "NFe"
                                                    << "PastaNFe"
                                                    << "C:\\Velto\\NFE\\";
        QTest::newRow("leading blanks of the line") << windows << "NFe"
                                                    << "UFDestino"
                                                    << "BA";
        QTest::newRow("Windows code page") << windows << "NFe"
                                           << "Complementares" << QStringLiteral("Isenção de ICMS – art. 5º");
        QTest::newRow("trailing blank") << windows << "EventoNFe_CCe"
                                        << "CodigoEvento"
                                        << "110110";
        QTest::newRow("names without case") << windows << "nfe"
                                            << "pastanfe"
                                            << "C:\\Velto\\NFE\\";
        QTest::newRow("missing key gives default") << windows << "NFe"
                                                   << "Fisco"
                                                   << "<default>";
        QTest::newRow("missing section gives default") << windows << "IBDB"
                                                       << "UserName"
                                                       << "<default>";

        const QByteArray utf8 = "\xEF\xBB\xBF[NFe]\nComplementares=Isen\xc3\xa7\xc3\xa3o\nVazio=\nSo=  \nX=a=b\n";
        QTest::newRow("UTF-8 with byte-order mark") << utf8 << "NFe"
                                                    << "Complementares" << QStringLiteral("Isenção");
        QTest::newRow("empty value") << utf8 << "NFe"
                                     << "Vazio"
                                     << "";
        QTest::newRow("only blanks") << utf8 << "NFe"
                                     << "So"
                                     << "";
        QTest::newRow("equals sign inside the value") << utf8 << "NFe"
                                                      << "X"
                                                      << "a=b";
        // One stray Windows byte decides for its own line only.
        const QByteArray mixed =
            "[NFe]\nComplementares=Isen\xc3\xa7\xc3\xa3o\nFisco=Observa\xe7\xe3o\n"
            "UFDestino=S\xc3\xa3o\nCorte=ol\xc3\n";
        QTest::newRow("UTF-8 line before a Windows line") << mixed << "NFe"
                                                          << "Complementares" << QStringLiteral("Isenção");
        QTest::newRow("Windows line among UTF-8 lines") << mixed << "NFe"
                                                        << "Fisco" << QStringLiteral("Observação");
        QTest::newRow("UTF-8 line after a Windows line") << mixed << "NFe"
                                                         << "UFDestino" << QStringLiteral("São");
        QTest::newRow("UTF-8 cut at the line end") << mixed << "NFe"
                                                   << "Corte" << QStringLiteral("olÃ");
        QTest::newRow("key before any section is not read") << QByteArray("A=1\n[S]\nB=2\n") << "S"
                                                            << "A"
                                                            << "<default>";
        QTest::newRow("comment is not a key") << QByteArray("[S]\n;A=1\n") << "S"
                                              << ";A"
                                              << "<default>";
    }
    void readsWindowsFiles() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        WriteAll(fileName_, bytes);
        const IniFile ini(fileName_);
        QVERIFY(ini.isReadable());
        QCOMPARE(ini.readString(section, key, QStringLiteral(" <default> ")), expected);
    }

    void readsNumbersAndFlags_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("integer");
        QTest::addColumn<bool>("flag");
        QTest::newRow("one") << "1" << 1 << true;
        QTest::newRow("zero with blanks") << " 0 " << 0 << false;
        QTest::newRow("other number is true") << "2" << 2 << true;
        QTest::newRow("negative") << "-1" << -1 << true;
        QTest::newRow("not a number gives the default") << "sim" << 7 << true;
        QTest::newRow("empty gives the default") << "" << 7 << true;
    }
    void readsNumbersAndFlags() {
        QFETCH(QString, stored);
        QFETCH(int, integer);
        QFETCH(bool, flag);
        WriteAll(fileName_, "[S]\nK=" + stored.toUtf8() + "\n");
        const IniFile ini(fileName_);
        QCOMPARE(ini.readInteger(QStringLiteral("S"), QStringLiteral("K"), 7), integer);
        QCOMPARE(ini.readBool(QStringLiteral("S"), QStringLiteral("K"), true), flag);
    }

    // A rewrite changes only what was written: other lines, their spacing, comments and the CRLF
    // line ends of a Windows file stay; a new key joins the end of its section, a new section the
    // end of the file; the file comes out in UTF-8.
    void writesInPlaceKeepingTheRest() {
        WriteAll(fileName_,
                 "; Qv-NFe\r\n[IBDB]\r\nUserName = SYSDBA \r\nQvFcIbDBPath=C:\\Banco\\A.GDB\r\n\r\n"
                 "[NFe]\r\nFisco=Isen\xe7\xe3o\r\n");
        IniFile ini(fileName_);
        ini.writeString(QStringLiteral("ibdb"), QStringLiteral("qvfcibdbpath"), QStringLiteral("D:\\Dados\\B.GDB"));
        ini.writeString(QStringLiteral("IBDB"), QStringLiteral("QvFcIbDBDir"), QStringLiteral("D:\\Dados"));
        ini.writeInteger(QStringLiteral("Novo"), QStringLiteral("N"), 42);
        ini.writeBool(QStringLiteral("Novo"), QStringLiteral("B"), true);
        QVERIFY(ini.isModified());
        QVERIFY(ini.save());
        QVERIFY(!ini.isModified());
        const QByteArray expected =
            "; Qv-NFe\r\n[IBDB]\r\nUserName = SYSDBA \r\nQvFcIbDBPath=D:\\Dados\\B.GDB\r\nQvFcIbDBDir=D:\\Dados\r\n\r\n"
            "[NFe]\r\nFisco=Isen\xc3\xa7\xc3\xa3o\r\n[Novo]\r\nN=42\r\nB=1\r\n";
        QCOMPARE(ReadAll(fileName_), expected);
        const IniFile again(fileName_);
        QCOMPARE(again.sections(), QStringList({"IBDB", "NFe", "Novo"}));
        QCOMPARE(again.keys(QStringLiteral("IBDB")), QStringList({"UserName", "QvFcIbDBPath", "QvFcIbDBDir"}));
    }

    // A save writes every line in UTF-8, each decoded as it was read; the byte-order mark stays.
    void mixedEncodingsSurviveASave() {
        WriteAll(fileName_, "\xEF\xBB\xBF[NFe]\r\nA=Isen\xc3\xa7\xc3\xa3o\r\nB=Observa\xe7\xe3o\r\n");
        IniFile ini(fileName_);
        ini.writeString(QStringLiteral("NFe"), QStringLiteral("C"), QStringLiteral("ação"));
        QVERIFY(ini.save());
        QCOMPARE(ReadAll(fileName_),
                 QByteArray("\xEF\xBB\xBF[NFe]\r\nA=Isen\xc3\xa7\xc3\xa3o\r\nB=Observa\xc3\xa7\xc3\xa3o\r\n"
                            "C=a\xc3\xa7\xc3\xa3o\r\n"));
        const IniFile again(fileName_);
        QCOMPARE(again.readString(QStringLiteral("NFe"), QStringLiteral("A"), QString()), QStringLiteral("Isenção"));
        QCOMPARE(again.readString(QStringLiteral("NFe"), QStringLiteral("B"), QString()), QStringLiteral("Observação"));
    }

    // A file a Windows editor saved in UTF-16 or UTF-32 with its byte-order mark reads in that
    // encoding, and a save writes it as this class writes every file: UTF-8, without a mark.
    void unicodeFileWithAMark_data() {
        QTest::addColumn<int>("encoding");
        QTest::newRow("UTF-16LE") << int(QStringConverter::Utf16LE);
        QTest::newRow("UTF-16BE") << int(QStringConverter::Utf16BE);
        QTest::newRow("UTF-32LE") << int(QStringConverter::Utf32LE);
        QTest::newRow("UTF-32BE") << int(QStringConverter::Utf32BE);
    }
    void unicodeFileWithAMark() {
        QFETCH(int, encoding);
        const QString text = QStringLiteral(
            "[IBDB]\r\nQvFcIbDBPath=/dados/Banco \U0001F4BE/BASE.GDB\r\n"
            "[NFe]\r\nFisco=Observação €\r\n");
        QStringEncoder encoder(QStringConverter::Encoding(encoding), QStringConverter::Flag::WriteBom);
        WriteAll(fileName_, encoder.encode(text));
        IniFile ini(fileName_);
        QVERIFY2(ini.isReadable(), qPrintable(ini.errorString()));
        QCOMPARE(ini.readString(QStringLiteral("IBDB"), QStringLiteral("QvFcIbDBPath"), QString()),
                 QStringLiteral("/dados/Banco \U0001F4BE/BASE.GDB"));
        QCOMPARE(ini.readString(QStringLiteral("NFe"), QStringLiteral("Fisco"), QString()),
                 QStringLiteral("Observação €"));
        ini.writeString(QStringLiteral("NFe"), QStringLiteral("SerieNF"), QStringLiteral("001"));
        QVERIFY(ini.save());
        QCOMPARE(ReadAll(fileName_), (text + QStringLiteral("SerieNF=001\r\n")).toUtf8());
    }

    // Bytes that are no text in any encoding the file could be in: nothing is read and the file is
    // never replaced.
    void unreadableText_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("reason");
        const QString nul = QStringLiteral("bytes nulos");
        QTest::newRow("NUL bytes without a mark") << QByteArray("[S]\0\nK=v\0\n", 10) << nul;
        QTest::newRow("NUL bytes after a UTF-8 mark") << QByteArray("\xEF\xBB\xBF[S]\nK=\0v\n", 12) << nul;
        QTest::newRow("UTF-16 without its mark") << QByteArray("[\0S\0]\0\n\0", 8) << nul;
        QTest::newRow("UTF-16 cut in a character") << QByteArray("\xFF\xFE[\0S\0]", 7) << "UTF-16LE";
        QTest::newRow("UTF-16 half a surrogate pair") << QByteArray("\xFE\xFF\0[\xD8\x3D\0]", 8) << "UTF-16BE";
        QTest::newRow("UTF-16 NUL character") << QByteArray("\xFF\xFE[\0\0\0]\0", 8) << "UTF-16LE";
        QTest::newRow("UTF-32 beyond Unicode") << QByteArray("\xFF\xFE\0\0[\0\0\0\0\0\x20\0", 12) << "UTF-32LE";
    }
    void unreadableText() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, reason);
        WriteAll(fileName_, bytes);
        IniFile ini(fileName_);
        QVERIFY(!ini.isReadable());
        QVERIFY2(ini.errorString().contains(reason), qPrintable(ini.errorString()));
        QVERIFY(ini.sections().isEmpty());
        ini.writeString(QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("w"));
        QVERIFY(!ini.save());
        QCOMPARE(ReadAll(fileName_), bytes);
    }

    // A NUL in a value is written as a blank: the file stays one this class can read.
    void nulInAValueIsWrittenAsABlank() {
        IniFile ini(fileName_);
        ini.writeString(QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("a") + QChar(0) + QStringLiteral("b"));
        QVERIFY(ini.save());
        QCOMPARE(ReadAll(fileName_), QByteArray("[S]\nK=a b\n"));
        QVERIFY(IniFile(fileName_).isReadable());
    }

    // A text that begins with U+FEFF keeps it: read back, a mark in front of it is dropped, not it.
    void leadingByteOrderMarkCharacterSurvives() {
        WriteAll(fileName_, "\xEF\xBB\xBF\xEF\xBB\xBF[S]\nK=v\n");
        IniFile ini(fileName_);
        QVERIFY(!ini.sectionExists(QStringLiteral("S")));
        ini.writeString(QStringLiteral("T"), QStringLiteral("K"), QStringLiteral("w"));
        QVERIFY(ini.save());
        const IniFile again(fileName_);
        QVERIFY(!again.sectionExists(QStringLiteral("S")));
        QCOMPARE(again.sections(), QStringList{"T"});
    }

    // A repeated section or key: reads give the first, readStrings() every one, and a deletion
    // leaves none.
    void repeatedKeysAndSections() {
        WriteAll(fileName_, "[S]\nK=1\nK= 2 \n[T]\nK=x\n[s]\nk=3\n");
        IniFile ini(fileName_);
        QCOMPARE(ini.readString(QStringLiteral("S"), QStringLiteral("K"), QString()), QStringLiteral("1"));
        QCOMPARE(ini.readStrings(QStringLiteral("S"), QStringLiteral("K")), QStringList({"1", "2", "3"}));
        ini.deleteKey(QStringLiteral("S"), QStringLiteral("K"));
        QVERIFY(ini.save());
        QCOMPARE(ReadAll(fileName_), QByteArray("[S]\n[T]\nK=x\n[s]\n"));
    }

    void writesValuesAsGiven() {
        IniFile ini(fileName_);
        ini.writeString(QStringLiteral("S"), QStringLiteral("Blank"), QStringLiteral("110110 "));
        ini.writeString(QStringLiteral("S"), QStringLiteral("Quoted"), QStringLiteral("\"a;b\" = c\\"));
        ini.writeString(QStringLiteral("S"), QStringLiteral("Memo"), QStringLiteral("one\r\ntwo\nX=injected\rthree"));
        QVERIFY(ini.save());
        QCOMPARE(ReadAll(fileName_),
                 QByteArray("[S]\nBlank=110110 \nQuoted=\"a;b\" = c\\\nMemo=one two X=injected three\n"));
        const IniFile again(fileName_);
        QCOMPARE(again.readString(QStringLiteral("S"), QStringLiteral("Blank"), QString()), QStringLiteral("110110"));
        QCOMPARE(again.keys(QStringLiteral("S")), QStringList({"Blank", "Quoted", "Memo"}));
    }

    void unchangedWriteIsNoModification() {
        WriteAll(fileName_, "[S]\nK=v\n");
        IniFile ini(fileName_);
        ini.writeString(QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("v"));
        ini.deleteKey(QStringLiteral("S"), QStringLiteral("Missing"));
        QVERIFY(!ini.isModified());
        ini.deleteKey(QStringLiteral("s"), QStringLiteral("k"));
        QVERIFY(ini.isModified());
        QVERIFY(!ini.valueExists(QStringLiteral("S"), QStringLiteral("K")));
    }

    void failedSaveKeepsTheFile_data() {
        QTest::addColumn<QString>("target");  // inside the folder
        QTest::addColumn<qint64>("room");     // bytes a file may hold; 0: no limit
        // A folder that cannot be written, even by root: a path below a regular file.
        QTest::newRow("folder below a file") << "test.ini/sub/x.ini" << qint64(0);
        QTest::newRow("disk full half-way") << "test.ini" << qint64(1024);
    }
    void failedSaveKeepsTheFile() {
        QFETCH(QString, target);
        QFETCH(qint64, room);
        WriteAll(fileName_, "[S]\nK=v\n");
        IniFile ini(dir_.filePath(target));
        ini.writeString(QStringLiteral("S"), QStringLiteral("K"), QString(4096, QLatin1Char('w')));
        {
            std::optional<testsupport::FileSizeLimit> limit;
            if (room > 0) limit.emplace(rlim_t(room));
            QVERIFY(!ini.save());
        }
        QVERIFY(!ini.errorString().isEmpty());
        QCOMPARE(ReadAll(fileName_), QByteArray("[S]\nK=v\n"));
        QCOMPARE(QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"test.ini"});
    }

    void unreadableFileIsNeverReplaced() {
        QVERIFY(QDir().mkpath(fileName_));  // a folder where the file should be cannot be read
        IniFile ini(fileName_);
        ini.writeString(QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("v"));
        QVERIFY(!ini.save());
        QVERIFY(QFileInfo(fileName_).isDir());
        QDir(fileName_).removeRecursively();
    }

private:
    QTemporaryDir dir_;
    QString fileName_;
};

QTEST_GUILESS_MAIN(TestIniFile)
#include "test_ini_file.moc"
