// The replaceable tables' reading, over real files: the program's files copied into the application
// folder once, a file changed on disk read again while an earlier table stays usable, a broken file
// refused or replaced by the program's table (said in the log) by the owner's choice, and a file put
// in place by the program taken even when its time and size are the earlier file's.
#include "engine/replaceable_table.h"
#include "tests/support/temporary_app_folder.h"
#include "tests/support/test_helpers.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

using testsupport::ReadAll;
using testsupport::WriteAll;

namespace {

class ErroTabelaDeTeste : public QvNFeError {
public:
    explicit ErroTabelaDeTeste(const QString &message) : QvNFeError(message) {}
};

using Tabela = ReplaceableTable<QStringList, ErroTabelaDeTeste>;

// Two files, their lines one table; a line "x" is refused, naming the file.
Tabela::Reader LerLinhas() {
    return [](const QList<QByteArray> &conteudos, const QStringList &nomes) {
        QStringList linhas;
        for (qsizetype i = 0; i < conteudos.size(); ++i) {
            for (const QByteArray &linha : conteudos[i].split('\n')) {
                if (linha == "x") throw ErroTabelaDeTeste(nomes[i] + QStringLiteral(": linha x"));
                if (!linha.isEmpty()) linhas << QString::fromUtf8(linha);
            }
        }
        return linhas;
    };
}

}  // namespace

class TestReplaceableTable : public QObject {
    Q_OBJECT

    QTemporaryDir program_;  // the program's own files

    QString programa() const { return program_.path() + QLatin1Char('/'); }
    Tabela tabela(Tabela::WhenBroken quebrada) {
        return Tabela(ReplaceableFiles({QStringLiteral("a.csv"), QStringLiteral("b.csv")}, programa(),
                                       QStringLiteral("test table")),
                      QStringLiteral("A tabela de teste"), LerLinhas(), quebrada);
    }

private slots:
    void initTestCase() {
        QVERIFY(program_.isValid());
        WriteAll(programa() + QStringLiteral("a.csv"), "a1\n");
        WriteAll(programa() + QStringLiteral("b.csv"), "b1\nb2\n");
    }

    // Copied where missing, a file the user holds kept; a change on disk read again, the table read
    // before still there for whoever goes through it.
    void installedOnceAndReadAgainWhenChanged() {
        testsupport::TemporaryAppFolder home;
        WriteAll(home.filePath(QStringLiteral("b.csv")), "meu b\n");
        Tabela t = tabela(Tabela::WhenBroken::Refuse);
        const QStringList &antes = t.current();
        QCOMPARE(antes, (QStringList{"a1", "meu b"}));
        QCOMPARE(ReadAll(home.filePath(QStringLiteral("a.csv"))), QByteArray("a1\n"));
        QCOMPARE(&t.current(), &antes);

        WriteAll(home.filePath(QStringLiteral("a.csv")), "a1\na2\n");
        QCOMPARE(t.current(), (QStringList{"a1", "a2", "meu b"}));
        QCOMPARE(antes, (QStringList{"a1", "meu b"}));

        // Removed by hand: installed again.
        QVERIFY(QFile::remove(home.filePath(QStringLiteral("b.csv"))));
        QCOMPARE(t.current(), (QStringList{"a1", "a2", "b1", "b2"}));
    }

    // A file broken by hand: refused by name, and read again on the next call; or the program's own
    // table with the log saying why, until the file is corrected.
    void brokenFile() {
        testsupport::TemporaryAppFolder home;
        Tabela recusa = tabela(Tabela::WhenBroken::Refuse);
        Tabela instalada = tabela(Tabela::WhenBroken::UseInstalled);
        QCOMPARE(recusa.current().size(), 3);
        const QString a = home.filePath(QStringLiteral("a.csv"));
        WriteAll(a, "a1\nx\n");
        QCOMPARE(reasonOf<ErroTabelaDeTeste>([&] { recusa.current(); }), a + QStringLiteral(": linha x"));
        QCOMPARE(reasonOf<ErroTabelaDeTeste>([&] { recusa.current(); }), a + QStringLiteral(": linha x"));

        QTest::ignoreMessage(QtWarningMsg, qPrintable(a + QStringLiteral(": linha x")));
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".")));
        QCOMPARE(instalada.current(), (QStringList{"a1", "b1", "b2"}));
        QCOMPARE(instalada.current(), (QStringList{"a1", "b1", "b2"}));  // said once

        WriteAll(a, "a9\n");
        QCOMPARE(recusa.current(), (QStringList{"a9", "b1", "b2"}));
        QCOMPARE(instalada.current(), (QStringList{"a9", "b1", "b2"}));
    }

    // A file put in place by the program is read whole against the others first; refused, nothing
    // changes. Taken, it is what the next call gives, even with the time and size of the file before.
    void replacedByTheProgram() {
        testsupport::TemporaryAppFolder home;
        Tabela t = tabela(Tabela::WhenBroken::Refuse);
        QCOMPARE(t.current().size(), 3);
        const QString b = home.filePath(QStringLiteral("b.csv"));
        const QDateTime antes = QFileInfo(b).lastModified();

        const QString escolhido = home.filePath(QStringLiteral("escolhido.csv"));
        WriteAll(escolhido, "x\n");
        QCOMPARE(reasonOf<ErroTabelaDeTeste>([&] { t.replaceFrom(1, escolhido); }),
                 escolhido + QStringLiteral(": linha x"));
        QCOMPARE(ReadAll(b), QByteArray("b1\nb2\n"));
        const QString nenhum = home.filePath(QStringLiteral("nenhum.csv"));
        QVERIFY(reasonOf<ErroTabelaDeTeste>([&] { t.replaceFrom(1, nenhum); })
                    .startsWith(QStringLiteral("A tabela de teste %1 não pôde ser lida: ").arg(nenhum)));

        WriteAll(escolhido, "c1\nc2\n");
        t.replaceFrom(1, escolhido);
        {
            QFile f(b);
            QVERIFY(f.open(QIODevice::ReadWrite));
            QVERIFY(f.setFileTime(antes, QFileDevice::FileModificationTime));
        }
        QCOMPARE(QFileInfo(b).size(), qint64(6));
        QCOMPARE(t.current(), (QStringList{"a1", "c1", "c2"}));
    }
};

QTEST_GUILESS_MAIN(TestReplaceableTable)
#include "test_replaceable_table.moc"
