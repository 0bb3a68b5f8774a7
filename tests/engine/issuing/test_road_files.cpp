// A path stored relative to the issuer's folder, read back as a file path whatever form its writer
// gave it: the Windows program's and the events' backslashes, the inutilização's leading separator.
#include "engine/issuing/road_files.h"

#include <QtTest>

class TestRoadFiles : public QObject {
    Q_OBJECT

private slots:
    // Each row gives the issuer folder, the stored relative path, the file path caminhoArmazenado
    // must build from both, and the month mesDoArmazenado must read from the stored text alone.
    // The first six rows expect the same file, so they differ only in the form the writer gave:
    // separators, a leading separator, blanks, or the folder's own trailing separator.
    void storedPath_data() {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("month");
        // The one expected result for the first six rows: forward slashes only, and a single
        // separator between folder and stored part.
        const QString file = QStringLiteral("/notas/LOJA 1/122015/CartaCorrecao/4. Retorno/CCe_NF_7_01122015_.xml");
        QTest::newRow("slashes") << "/notas/LOJA 1"
                                 << "122015/CartaCorrecao/4. Retorno/CCe_NF_7_01122015_.xml" << file << "122015";
        QTest::newRow("backslashes") << "/notas/LOJA 1"
                                     << "122015\\CartaCorrecao\\4. Retorno\\CCe_NF_7_01122015_.xml" << file << "122015";
        // A stored path that opens with a backslash still joins the folder with one slash, not
        // two.
        QTest::newRow("leading backslash")
            << "/notas/LOJA 1"
            << "\\122015\\CartaCorrecao\\4. Retorno\\CCe_NF_7_01122015_.xml" << file << "122015";
        QTest::newRow("leading slash") << "/notas/LOJA 1"
                                       << "/122015/CartaCorrecao/4. Retorno/CCe_NF_7_01122015_.xml" << file << "122015";
        // One blank before and two after the stored text, and a folder ending in "/", still give
        // the same path with no blanks and no doubled separator.
        QTest::newRow("blanks around, folder with its separator")
            << "/notas/LOJA 1/"
            << " 122015\\CartaCorrecao\\4. Retorno\\CCe_NF_7_01122015_.xml  " << file << "122015";
        // A folder written with backslashes and ending in one is read back in the forward-slash
        // form.
        QTest::newRow("folder as the Windows program kept it")
            << "\\notas\\LOJA 1\\"
            << "122015/CartaCorrecao/4. Retorno/CCe_NF_7_01122015_.xml" << file << "122015";
        // With nothing stored, the path is the folder followed by one separator and the month is
        // empty.
        QTest::newRow("nothing stored names the folder") << "/notas/LOJA 1"
                                                         << ""
                                                         << "/notas/LOJA 1/"
                                                         << "";
    }
    void storedPath() {
        QFETCH(QString, folder);
        QFETCH(QString, stored);
        QFETCH(QString, path);
        QFETCH(QString, month);
        // Both functions run on the same stored text, so each row also shows that the month is its
        // first folder in every form the writer used.
        QCOMPARE(caminhoArmazenado(folder, stored), path);
        QCOMPARE(mesDoArmazenado(stored), month);
    }
};

QTEST_GUILESS_MAIN(TestRoadFiles)
#include "test_road_files.moc"
