// The IBS and CBS table of situations and classifications: the authority's files as shipped, read
// whole against the package's code types; the rows a replacement may not bring, each refused naming
// its line and column; and a file the clerk picks changing what is offered, a refused one changing
// nothing.
#include "engine/invoice/tabela_ibscbs.h"
#include "tests/support/test_helpers.h"

#include "tests/support/temporary_app_folder.h"

#include <QFile>
#include <QRegularExpression>
#include <QtTest>

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <functional>

using testsupport::ReadAll;
using testsupport::WriteAll;

namespace {

const QString kShared = QStringLiteral(QVNFE_DATA_DIR);

// The pattern of the simple type `nome` of the package's basic types of the DF-e.
QString PadraoDoTipo(const char *nome) {
    const QByteArray arquivo = QByteArray(QVNFE_SCHEMAS_DIR) + "/PL_010_V1.30/DFeTiposBasicos_v1.00.xsd";
    xmlDoc *doc = xmlReadFile(arquivo.constData(), nullptr, XML_PARSE_NONET);
    if (!doc) {
        QVNFE_FAIL_TEST(QStringLiteral("cannot read ") + QString::fromUtf8(arquivo));
        return {};
    }
    QString padrao;
    std::function<void(xmlNode *, bool)> procurar = [&](xmlNode *n, bool dentro) {
        for (xmlNode *c = n; c; c = c->next) {
            if (c->type != XML_ELEMENT_NODE) continue;
            xmlChar *name = xmlGetProp(c, reinterpret_cast<const xmlChar *>("name"));
            xmlChar *value = xmlGetProp(c, reinterpret_cast<const xmlChar *>("value"));
            const bool este = dentro || (xmlStrEqual(c->name, reinterpret_cast<const xmlChar *>("simpleType")) &&
                                         name && xmlStrEqual(name, reinterpret_cast<const xmlChar *>(nome)));
            if (este && xmlStrEqual(c->name, reinterpret_cast<const xmlChar *>("pattern")) && value)
                padrao = QString::fromUtf8(reinterpret_cast<const char *>(value));
            xmlFree(name);
            xmlFree(value);
            procurar(c->children, este);
        }
    };
    procurar(xmlDocGetRootElement(doc), false);
    xmlFreeDoc(doc);
    return padrao;
}

const QByteArray kSituacoes =
    "CST;descricao;tributacao;reducao;transfCredito;diferimento;monofasica;credPresumidoZFM;ajusteCredito\n"
    "000;Tributação integral;S;N;N;N;N;N;N\n"
    "200;Alíquota reduzida;S;A;N;N;N;N;N\n";
const QByteArray kCabecalhoClassificacoes =
    "cClassTrib;CST;descricao;pRedIBS;pRedCBS;reducaoBC;tribRegular;credPresumido;estornoCredito;tipoAliquota;"
    "documentos;anexoLC214\n";
const QByteArray kClassificacao000001 = "000001;000;Integral;0.0000;0.0000;N;N;N;N;Padrão;NFe,NFCe;0\n";

}  // namespace

class TestTabelaIBSCBS : public QObject {
    Q_OBJECT

private slots:
    // The authority's table as shipped: installed unchanged, every row read (a description in quotes
    // over two lines included), 88 of the 138 classifications marked for the NF-e.
    void realTableIsInstalledAndReadWhole() {
        testsupport::TemporaryAppFolder home;
        QVERIFY(!QFile::exists(classificacoesIBSCBSFile()));
        const TabelaIBSCBS &tabela = TabelaClassificacaoIBSCBS();
        QCOMPARE(ReadAll(classificacoesIBSCBSFile()), ReadAll(kShared + QStringLiteral("/ibscbs_cclasstrib.csv")));
        QCOMPARE(ReadAll(situacoesIBSCBSFile()), ReadAll(kShared + QStringLiteral("/ibscbs_cst.csv")));

        QCOMPARE(tabela.situacoes.size(), 18);
        QCOMPARE(tabela.classificacoes.size(), 138);
        QCOMPARE(tabela.classificacoesNFe().size(), 88);
        for (const ClassificacaoIBSCBS &c : tabela.classificacoes) {
            QCOMPARE(c.cst, CSTDaClassificacao(c.cClassTrib));
            QVERIFY2(tabela.situacao(c.cst), qPrintable(c.cClassTrib));
        }

        const ClassificacaoIBSCBS *integral = tabela.classificacao(QStringLiteral("000001"));
        QVERIFY(integral && integral->paraNFe());
        QCOMPARE(integral->pRedIBS, Decimal());
        QVERIFY(tabela.situacao(QStringLiteral("000"))->tributacao);

        const ClassificacaoIBSCBS *reduzida = tabela.classificacao(QStringLiteral("200034"));
        QVERIFY(reduzida && reduzida->paraNFe());
        QCOMPARE(reduzida->pRedIBS, Decimal::fromInteger(60));
        QCOMPARE(reduzida->pRedCBS, Decimal::fromInteger(60));
        QCOMPARE(reduzida->anexoLC214, QStringLiteral("7"));
        QVERIFY(tabela.situacao(QStringLiteral("200"))->temReducao());

        const ClassificacaoIBSCBS *semIncidencia = tabela.classificacao(QStringLiteral("410999"));
        QVERIFY(semIncidencia && semIncidencia->paraNFe());
        QCOMPARE(semIncidencia->tipoAliquota, QStringLiteral("Sem Alíquota"));
        QVERIFY(!tabela.situacao(QStringLiteral("410"))->tributacao);

        const ClassificacaoIBSCBS *emDuasLinhas = tabela.classificacao(QStringLiteral("410003"));
        QVERIFY(emDuasLinhas && emDuasLinhas->paraNFe());
        QVERIFY(emDuasLinhas->descricao.endsWith(QStringLiteral("de 2025.")));
        QCOMPARE(emDuasLinhas->documentos.last(), QStringLiteral("DERE"));

        QVERIFY(!tabela.classificacao(QStringLiteral("000002"))->paraNFe());
        QVERIFY(!tabela.classificacao(QStringLiteral("999999")));
        for (const ClassificacaoIBSCBS &c : tabela.classificacoesNFe(QStringLiteral("200"))) QCOMPARE(c.cst, "200");
        // 220 (fixed rate) has no classification for the NF-e, so no list offers it.
        QVERIFY(tabela.situacao(QStringLiteral("220")));
        const QList<SituacaoIBSCBS> oferecidas = tabela.situacoesNFe();
        QVERIFY(std::none_of(oferecidas.cbegin(), oferecidas.cend(),
                             [](const SituacaoIBSCBS &s) { return s.cst == QLatin1String("220"); }));
    }

    // Every code the table holds is one the package's types take.
    void codesAreThePackageTypes() {
        testsupport::TemporaryAppFolder home;
        QVERIFY(!PadraoDoTipo("TCST").isEmpty() && !PadraoDoTipo("TcClassTrib").isEmpty());
        const QRegularExpression cst(QRegularExpression::anchoredPattern(PadraoDoTipo("TCST")));
        const QRegularExpression classificacao(QRegularExpression::anchoredPattern(PadraoDoTipo("TcClassTrib")));
        QVERIFY(!cst.match(QStringLiteral("20")).hasMatch() && !classificacao.match(QStringLiteral("20003")).hasMatch());
        const TabelaIBSCBS &tabela = TabelaClassificacaoIBSCBS();
        for (const SituacaoIBSCBS &s : tabela.situacoes) QVERIFY2(cst.match(s.cst).hasMatch(), qPrintable(s.cst));
        for (const ClassificacaoIBSCBS &c : tabela.classificacoes)
            QVERIFY2(classificacao.match(c.cClassTrib).hasMatch(), qPrintable(c.cClassTrib));
    }

    void refusedClassifications_data() {
        QTest::addColumn<QByteArray>("arquivo");
        QTest::addColumn<QString>("motivo");
        const QByteArray h = kCabecalhoClassificacoes, ok = kClassificacao000001;
        QTest::newRow("column missing") << QByteArray(h).replace(";pRedCBS", "") + ok
                                        << QStringLiteral("linha 1, falta a coluna pRedCBS.");
        QTest::newRow("five digits")
            << h + ok + "20003;200;Reduzida;60;60;N;N;N;N;Padrão;NFe;7\n"
            << QStringLiteral("linha 3, coluna cClassTrib (\"20003\"): informe 6 dígitos.");
        QTest::newRow("situation not its first digits")
            << h + ok + "200034;000;Reduzida;60;60;N;N;N;N;Padrão;NFe;7\n"
            << QStringLiteral("linha 3, coluna CST (\"000\"): não são os três primeiros dígitos da classificação "
                              "200034.");
        QTest::newRow("situation the table lacks")
            << h + ok + "410999;410;Sem incidência;0;0;N;N;N;N;Sem Alíquota;NFe;0\n"
            << QStringLiteral("linha 3, coluna CST (\"410\"): a tabela de situações não tem essa situação.");
        QTest::newRow("reduction beyond 100")
            << h + ok + "200034;200;Reduzida;160;60;N;N;N;N;Padrão;NFe;7\n"
            << QStringLiteral("linha 3, coluna pRedIBS (\"160\"): informe um percentual de 0 a 100.");
        QTest::newRow("flag neither S nor N")
            << h + ok + "200034;200;Reduzida;60;60;N;X;N;N;Padrão;NFe;7\n"
            << QStringLiteral("linha 3, coluna tribRegular (\"X\"): informe S ou N.");
        QTest::newRow("code twice, after a description over two lines")
            << h + "000001;000;\"Integral\nem duas linhas\";0;0;N;N;N;N;Padrão;NFe;0\n" + ok
            << QStringLiteral("linha 4, coluna cClassTrib (\"000001\"): a classificação já está na tabela.");
        QTest::newRow("description blank") << h + "000001;000; ;0;0;N;N;N;N;Padrão;NFe;0\n"
                                           << QStringLiteral("linha 2, coluna descricao (\"\"): não pode ficar em branco.");
    }

    // A file with a row the program cannot use is refused whole, naming the file, line and column.
    void refusedClassifications() {
        QFETCH(QByteArray, arquivo);
        QFETCH(QString, motivo);
        const QString erro = reasonOf<ErroTabelaIBSCBS>(
            [&] { LerTabelaIBSCBS(kSituacoes, QStringLiteral("cst.csv"), arquivo, QStringLiteral("escolhido.csv")); });
        QCOMPARE(erro, QStringLiteral("A tabela do IBS e da CBS escolhido.csv não pode ser usada: ") + motivo);
    }

    void refusedSituations_data() {
        QTest::addColumn<QByteArray>("arquivo");
        QTest::addColumn<QString>("motivo");
        QTest::newRow("two digits") << QByteArray(kSituacoes).replace("\n200;", "\n20;")
                                    << QStringLiteral("linha 3, coluna CST (\"20\"): informe 3 dígitos.");
        QTest::newRow("reduction mark") << QByteArray(kSituacoes).replace(";S;A;", ";S;B;")
                                        << QStringLiteral("linha 3, coluna reducao (\"B\"): informe S, N ou A.");
        QTest::newRow("situation twice") << kSituacoes + "000;Outra;S;N;N;N;N;N;N\n"
                                         << QStringLiteral("linha 4, coluna CST (\"000\"): a situação já está na tabela.");
        QTest::newRow("empty") << QByteArray("\n")
                               << QStringLiteral("linha 1, o arquivo está vazio.");
    }

    void refusedSituations() {
        QFETCH(QByteArray, arquivo);
        QFETCH(QString, motivo);
        const QString erro = reasonOf<ErroTabelaIBSCBS>([&] {
            LerTabelaIBSCBS(arquivo, QStringLiteral("cst.csv"), kCabecalhoClassificacoes, QStringLiteral("c.csv"));
        });
        QCOMPARE(erro, QStringLiteral("A tabela do IBS e da CBS cst.csv não pode ser usada: ") + motivo);
    }

    // The authority's file in another column order, with a column more and a byte-order mark, read by
    // the columns' names.
    void columnsAreReadByName() {
        const TabelaIBSCBS tabela = LerTabelaIBSCBS(
            kSituacoes, QStringLiteral("cst.csv"),
            "\xEF\xBB\xBF"
            "documentos;anexoLC214;nova;CST;cClassTrib;descricao;pRedIBS;pRedCBS;reducaoBC;tribRegular;credPresumido;"
            "estornoCredito;tipoAliquota\r\n"
            "NFe;7;x;200;200034;\"Alimentos; \"\"cesta\"\"\";60,5;60;S;N;N;N;Padrão\r\n",
            QStringLiteral("c.csv"));
        QCOMPARE(tabela.classificacoes.size(), 1);
        const ClassificacaoIBSCBS &c = tabela.classificacoes.first();
        QCOMPARE(c.cClassTrib, QStringLiteral("200034"));
        QCOMPARE(c.descricao, QStringLiteral("Alimentos; \"cesta\""));
        QCOMPARE(c.pRedIBS, *Decimal::parse(u"60.5"));
        QVERIFY(c.reducaoBC && c.paraNFe());
    }

    // A file the clerk picks replaces the table and changes what is offered; one refused leaves the
    // file in use and the table as they were.
    void pickedFileReplacesTheTable() {
        testsupport::TemporaryAppFolder home;
        QCOMPARE(TabelaClassificacaoIBSCBS().classificacoesNFe().size(), 88);

        const QString escolhido = home.filePath(QStringLiteral("portal.csv"));
        WriteAll(escolhido, kCabecalhoClassificacoes + kClassificacao000001 +
                                "200034;200;Reduzida;60;60;N;N;N;N;Padrão;NFCe;7\n");
        SubstituirClassificacoesIBSCBS(escolhido);
        const QByteArray trocada = ReadAll(escolhido);
        QCOMPARE(ReadAll(classificacoesIBSCBSFile()), trocada);
        const TabelaIBSCBS &tabela = TabelaClassificacaoIBSCBS();
        QCOMPARE(tabela.classificacoes.size(), 2);
        QCOMPARE(tabela.classificacoesNFe().size(), 1);
        QVERIFY(!tabela.classificacao(QStringLiteral("410999")));

        WriteAll(escolhido, kCabecalhoClassificacoes + "200034;000;Reduzida;60;60;N;N;N;N;Padrão;NFe;7\n");
        QVERIFY(reasonOf<ErroTabelaIBSCBS>([&] { SubstituirClassificacoesIBSCBS(escolhido); })
                    .contains(QStringLiteral("linha 2, coluna CST")));
        QCOMPARE(ReadAll(classificacoesIBSCBSFile()), trocada);
        QCOMPARE(TabelaClassificacaoIBSCBS().classificacoes.size(), 2);

        // Situations without one the classifications in use name are refused too.
        WriteAll(escolhido, QByteArray(kSituacoes).replace("200;", "201;"));
        QVERIFY(reasonOf<ErroTabelaIBSCBS>([&] { SubstituirSituacoesIBSCBS(escolhido); })
                    .contains(QStringLiteral("a tabela de situações não tem essa situação.")));
        WriteAll(escolhido, kSituacoes);
        SubstituirSituacoesIBSCBS(escolhido);
        QCOMPARE(TabelaClassificacaoIBSCBS().situacoes.size(), 2);

        QVERIFY(reasonOf<ErroTabelaIBSCBS>([&] { SubstituirClassificacoesIBSCBS(home.filePath("nenhum.csv")); })
                    .contains(QStringLiteral("não pôde ser lida")));
    }

    // The file in the application folder corrected by hand is read again; broken, it is refused by name.
    void fileCorrectedByHandIsReadAgain() {
        testsupport::TemporaryAppFolder home;
        QCOMPARE(TabelaClassificacaoIBSCBS().classificacoes.size(), 138);
        WriteAll(classificacoesIBSCBSFile(), kCabecalhoClassificacoes + kClassificacao000001);
        QCOMPARE(TabelaClassificacaoIBSCBS().classificacoes.size(), 1);
        WriteAll(classificacoesIBSCBSFile(), kCabecalhoClassificacoes + "1;000;x;0;0;N;N;N;N;P;NFe;0\n");
        QCOMPARE(reasonOf<ErroTabelaIBSCBS>([] { TabelaClassificacaoIBSCBS(); }),
                 QStringLiteral("A tabela do IBS e da CBS %1 não pode ser usada: linha 2, coluna cClassTrib "
                                "(\"1\"): informe 6 dígitos.")
                     .arg(classificacoesIBSCBSFile()));
    }
};

QTEST_GUILESS_MAIN(TestTabelaIBSCBS)
#include "test_tabela_ibscbs.moc"
