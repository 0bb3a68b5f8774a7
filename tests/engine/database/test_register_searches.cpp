// The register searches by typed text over a real embedded database: a text as long as the column
// it is sought in finds its row, one letter longer finds none, without an error either way, and
// "%" and "_" are taken as typed.
#include "engine/database/list_queries.h"
#include "engine/database/sql_statement.h"
#include "tests/support/test_database.h"

#include <QtTest>

#include <functional>

using Search = std::function<ListQuery(const QString &texto)>;
Q_DECLARE_METATYPE(Search)

class TestRegisterSearches : public QObject {
    Q_OBJECT

    testsupport::TestDatabase db_;

    // Each searched column filled to its length: the name is the letter `letra` repeated.
    static QString full(QChar letra, int length) { return QString(length, letra); }

private slots:
    void initTestCase() {
        QVERIFY_OK(db_.Create(&error_));
        TDM1 &dm = db_.Dm();
        QVERIFY_RUNS(executeSql(dm,
                                QStringLiteral("insert into SINTEGRA_INFO (NOME_CONTRIBUINTE, CGC) values (:N, :C)"),
                                {{QStringLiteral("N"), full(u'E', 65)}, {QStringLiteral("C"), full(u'1', 30)}}));
        for (const auto &[tipo, letra] : {std::pair{"C", u'C'}, std::pair{"T", u'T'}}) {
            QVERIFY_RUNS(
                executeSql(dm, QStringLiteral("insert into CADASTRO (NOME, TIPO) values (:N, :T)"),
                           {{QStringLiteral("N"), full(letra, 65)}, {QStringLiteral("T"), QString::fromLatin1(tipo)}}));
        }
        QVERIFY_RUNS(executeSql(dm, QStringLiteral("insert into PRODUTOS (NOME, REFERENCIA) values (:N, :R)"),
                                {{QStringLiteral("N"), full(u'P', 120)}, {QStringLiteral("R"), full(u'R', 60)}}));
        for (const char *nome : {"100% A_B", "100X AXB"})
            QVERIFY_RUNS(executeSql(dm, QStringLiteral("insert into PRODUTOS (NOME) values (:N)"),
                                    {{QStringLiteral("N"), QString::fromLatin1(nome)}}));
    }

    void textAsLongAsItsColumn_data() {
        QTest::addColumn<Search>("search");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("rows");
        const auto add = [](const char *name, Search search, QChar letra, int length) {
            const QString stored = full(letra, length);
            QTest::addRow("%s, the whole text", name) << search << stored << 1;
            QTest::addRow("%s, one letter less", name) << search << stored.left(length - 1) << 1;
            QTest::addRow("%s, one letter more", name) << search << stored + letra << 0;
        };
        const Search clientes = [](const QString &t) { return PesquisaCadastros(t, QStringLiteral("C")); };
        const Search transportadoras = [](const QString &t) { return PesquisaCadastrosDaNota(t, QStringLiteral("T")); };
        const Search produtos = [](const QString &t) { return PesquisaProdutos(t, CampoProduto::Nome, false); };
        const Search referencias = [](const QString &t) { return PesquisaProdutos(t, CampoProduto::Referencia, true); };
        add("issuer by name", PesquisaEmitentesPorNome, u'E', 65);
        add("issuer by CNPJ", PesquisaEmitentesPorCnpj, u'1', 30);
        add("issuer of the invoice", PesquisaEmitentesDaNota, u'E', 65);
        add("customer", clientes, u'C', 65);
        add("carrier of the invoice", transportadoras, u'T', 65);
        add("product by name", produtos, u'P', 120);
        add("product of the invoice by reference", referencias, u'R', 60);
        QTest::newRow("issuer by name, longer than any column")
            << Search(PesquisaEmitentesPorNome) << full(u'E', 9000) << 0;
        // The longest code a CFOP column holds has ten digits.
        QTest::newRow("CFOP, the whole code") << Search(PesquisaCFOP) << QStringLiteral("5102") << 1;
        QTest::newRow("CFOP, longer than any code") << Search(PesquisaCFOP) << full(u'5', 11) << 0;
    }
    // The whole text and one letter less find the row; one letter more finds none, and no search
    // fails.
    void textAsLongAsItsColumn() {
        QFETCH(Search, search);
        QFETCH(QString, text);
        QFETCH(int, rows);
        const ListQuery query = search(text);
        BufferedQuery found;
        QVERIFY_RUNS(found.open(db_.Dm(), query.sql, query.params));
        QCOMPARE(found.recordCount(), rows);
    }

    // "%" and "_" are letters of the text, not wildcards.
    void wildcardsAreLetters_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("rows");
        QTest::newRow("percent") << "0%" << 1;
        QTest::newRow("underscore") << "A_B" << 1;
    }
    void wildcardsAreLetters() {
        QFETCH(QString, text);
        QFETCH(int, rows);
        const ListQuery query = PesquisaProdutos(text, CampoProduto::Nome, false);
        BufferedQuery found;
        QVERIFY_RUNS(found.open(db_.Dm(), query.sql, query.params));
        QCOMPARE(found.recordCount(), rows);
    }
};

QTEST_GUILESS_MAIN(TestRegisterSearches)
#include "test_register_searches.moc"
