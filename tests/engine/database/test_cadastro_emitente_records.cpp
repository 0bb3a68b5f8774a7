// Customer, carrier and issuer records on a real embedded database: the composed statements run,
// and what they store loads back into the window's values.
#include "engine/database/cadastro_records.h"
#include "engine/database/emitente_records.h"
#include "tests/support/test_database.h"

#include <QtTest>

namespace {

// Every column is filled, with accented text and a punctuated CGCCPF, so the round trips can show
// which columns are stored as given and which are normalised.
Cliente NovoCliente() {
    Cliente c;
    c.NOME = QStringLiteral("João da Silva Ávila");
    c.ENDERECO = QStringLiteral("Rua São Bento");
    c.NRO = QStringLiteral("120");
    c.REFERENCIA = QStringLiteral("Sala 3");
    c.BAIRRO = QStringLiteral("Centro");
    c.CEP = QStringLiteral("01010-000");
    c.CIDADE = QStringLiteral("São Paulo");
    c.UF = QStringLiteral("SP");
    c.PAIS = QStringLiteral("BRASIL");
    c.COD_PAIS = 1058;
    c.COD_UF = 35;
    c.COD_CIDADE = 3550308;
    c.CGCCPF = QStringLiteral("12.345.678/0001-95");
    c.INSCEST = QStringLiteral("110042490114");
    c.FONE = QStringLiteral("1133334444");
    c.EMAIL = QStringLiteral("compras@cliente.com.br");
    c.TIPO = QStringLiteral("C");
    c.INDIE_CLIENTE = 1;
    return c;
}

// Numeric columns are given as text, SERIE_NF with leading zeros, so the tests can see the
// conversion to integers on insert and back to text on load.
Emitente NovoEmitente() {
    Emitente e;
    e.NOME_CONTRIBUINTE = QStringLiteral("Indústria Açoriana Ltda");
    e.NOME_FANTASIA = QStringLiteral("Açoriana");
    e.CGC = QStringLiteral("11.222.333/0001-81");
    e.INSC_EST = QStringLiteral("123456789");
    e.CNAE = QStringLiteral("4751201");
    e.INSC_MUNICIPAL = QStringLiteral("998877");
    e.LOGRADOURO = QStringLiteral("Avenida Paulista");
    e.COMPLEMENTO = QStringLiteral("Conjunto 5");
    e.NRO = QStringLiteral("1000");
    e.BAIRRO = QStringLiteral("Bela Vista");
    e.CEP = QStringLiteral("01310100");
    e.TELEFONE = QStringLiteral("1122223333");
    e.PAIS = QStringLiteral("BRASIL");
    e.UF = QStringLiteral("SP");
    e.MUNICIPIO = QStringLiteral("São Paulo");
    e.COD_PAIS = 1058;
    e.COD_UF = 35;
    e.COD_MUNICIPIO = 3550308;
    e.CRT = 2;
    e.SERIE_NF = QStringLiteral("001");
    e.MODELO_NF = QStringLiteral("55");
    e.LOGO_PATH = QStringLiteral("/home/user/logo.png");
    e.EMAIL = QStringLiteral("nfe@acoriana.com.br");
    e.PATH_ARQUIVOS = QStringLiteral("/home/user/NFe/Açoriana");
    e.NUM_PROX_NF = QStringLiteral("15");
    return e;
}

}  // namespace

class TestCadastroEmitenteRecords : public QObject {
    Q_OBJECT

    testsupport::TestDatabase db_;
    // Every case shares the single embedded database that initTestCase creates. Rows inserted by
    // earlier cases stay, so a case looks rows up by the key it got back.
    TDM1 &dm() { return db_.Dm(); }

    // Runs the composed statement and returns the integer that RunComposed gives, which the cases
    // use as the new row's key.
    int run(const StatementHolder &holder) { return testsupport::RunComposed(dm(), holder); }
    // Fetches the stored CADASTRO row by key, so a case can check exactly what the insert wrote.
    QSqlRecord Cadastro(int codcli) {
        return testsupport::RowOf(dm(), QStringLiteral("CADASTRO"), QStringLiteral("CODCLI"), codcli);
    }
    QSqlRecord Sintegra(int cod) {
        return testsupport::RowOf(dm(), QStringLiteral("SINTEGRA_INFO"), QStringLiteral("COD_SINTEGRA_INFO"), cod);
    }

private slots:
    void initTestCase() { QVERIFY_OK(db_.Create(&error_)); }

    // Each row gives the indicator's list position, the UF and the house number, then the stored
    // indicator, city and number. For example, position 3 is stored as 9. Only the exact UF "EX"
    // makes the city "Exterior", lowercase "ex" keeps the given city, and an empty number is
    // stored as "0".
    void customerCompositionRules_data() {
        QTest::addColumn<int>("item");
        QTest::addColumn<QString>("uf");
        QTest::addColumn<QString>("nro");
        QTest::addColumn<int>("storedIndicator");
        QTest::addColumn<QString>("storedCity");
        QTest::addColumn<QString>("storedNumber");
        // clang-format off
        QTest::newRow("contributor") << 1 << "SP" << "120" << 1 << "São Paulo" << "120";
        QTest::newRow("exempt") << 2 << "SP" << "120" << 2 << "São Paulo" << "120";
        QTest::newRow("non-contributor is 9") << 3 << "SP" << "120" << 9 << "São Paulo" << "120";
        QTest::newRow("no indicator") << 0 << "SP" << "120" << 0 << "São Paulo" << "120";
        QTest::newRow("abroad") << 3 << "EX" << "5" << 9 << "Exterior" << "5";
        QTest::newRow("EX compared exactly") << 3 << "ex" << "5" << 9 << "São Paulo" << "5";
        QTest::newRow("empty number") << 1 << "SP" << "" << 1 << "São Paulo" << "0";
        // clang-format on
    }
    void customerCompositionRules() {
        QFETCH(int, item);
        QFETCH(QString, uf);
        QFETCH(QString, nro);
        QFETCH(int, storedIndicator);
        QFETCH(QString, storedCity);
        QFETCH(QString, storedNumber);
        Cliente c = NovoCliente();
        // CodigoIndicadorIE turns the list position into the stored code. ItemIndicadorIE at the
        // end turns it back, with value_or(0) mapping a missing indicator to position 0.
        c.INDIE_CLIENTE = CodigoIndicadorIE(item);
        c.UF = uf;
        c.NRO = nro;
        StatementHolder qryCliIns;
        QVERIFY_RUNS(InserirCliente(qryCliIns, c));
        const int codcli = run(qryCliIns);
        QVERIFY(codcli > 0);

        RowReader stored(Cadastro(codcli));
        QCOMPARE(stored.integer("INDIE_CLIENTE"), storedIndicator);
        QCOMPARE(stored.text("CIDADE"), storedCity);
        QCOMPARE(stored.text("NRO"), storedNumber);

        Cliente loaded;
        QVERIFY_RUNS(CarregarCliente(Cadastro(codcli), loaded));
        QCOMPARE(ItemIndicadorIE(loaded.INDIE_CLIENTE.value_or(0)), item);
        QCOMPARE(loaded.CODCLI, codcli);
    }

    void customerAndCarrierRoundTrip() {
        const Cliente c = NovoCliente();
        StatementHolder qryCliIns;
        QVERIFY_RUNS(InserirCliente(qryCliIns, c));
        const int codcli = run(qryCliIns);
        // The stored CGCCPF keeps its punctuation. Only the loader below strips it to digits.
        QCOMPARE(RowReader(Cadastro(codcli)).text("CGCCPF"), c.CGCCPF);

        Cliente loaded;
        QVERIFY_RUNS(CarregarCliente(Cadastro(codcli), loaded));
        QCOMPARE(loaded.NOME, c.NOME);
        QCOMPARE(loaded.ENDERECO, c.ENDERECO);
        QCOMPARE(loaded.REFERENCIA, c.REFERENCIA);
        QCOMPARE(loaded.BAIRRO, c.BAIRRO);
        // CarregarCliente reduces CGCCPF to digits, while the CEP and the other text columns load
        // exactly as written.
        QCOMPARE(loaded.CGCCPF, QStringLiteral("12345678000195"));
        QCOMPARE(loaded.INSCEST, c.INSCEST);
        QCOMPARE(loaded.FONE, c.FONE);
        QCOMPARE(loaded.CEP, c.CEP);
        QCOMPARE(loaded.EMAIL, c.EMAIL);
        QCOMPARE(loaded.NRO, c.NRO);

        Transportadora t;
        // The carrier loader reads the same CADASTRO row and keeps CGCCPF punctuated, unlike the
        // customer loader.
        QVERIFY_RUNS(CarregarTransportadora(Cadastro(codcli), t));
        QCOMPARE(t.NOME, c.NOME);
        QCOMPARE(t.ENDERECO, c.ENDERECO);
        QCOMPARE(t.CGCCPF, c.CGCCPF);  // punctuation kept
        QCOMPARE(t.INSCEST, c.INSCEST);
        QCOMPARE(t.CIDADE, c.CIDADE);
        QCOMPARE(t.UF, c.UF);
    }

    // The update changes the row that was loaded, never its type, and no other row.
    void updateChangesOnlyTheLoadedRow() {
        // The row is inserted as a carrier, type "T", and a second, customer row is inserted next
        // to it. That second row is how the test shows the update touches nothing else.
        Cliente carrier = NovoCliente();
        carrier.TIPO = QStringLiteral("T");
        carrier.NOME = QStringLiteral("Transportes Rápidos");
        StatementHolder qryCliIns;
        QVERIFY_RUNS(InserirCliente(qryCliIns, carrier));
        const int codTransp = run(qryCliIns);
        // The same holder is composed again for the second insert, so composing replaces what it
        // held before.
        QVERIFY_RUNS(InserirCliente(qryCliIns, NovoCliente()));
        const int codCliente = run(qryCliIns);

        Cliente loaded;
        QVERIFY_RUNS(CarregarCliente(Cadastro(codTransp), loaded));
        loaded.NOME = QStringLiteral("Transportes Ágeis");
        // TIPO is changed on the loaded values only to show that AlterarCliente ignores it. The
        // stored type must stay "T".
        loaded.TIPO = QStringLiteral("C");
        loaded.INDIE_CLIENTE = CodigoIndicadorIE(3);
        QVERIFY_RUNS(AlterarCliente(qryCliIns, loaded));
        QVERIFY(!qryCliIns.isBound("TIPO"));
        StatementResult result;
        QVERIFY_RUNS(result = qryCliIns.run(dm()));
        // Exactly one row is affected, which together with the last check shows the update is
        // keyed on the loaded row.
        QCOMPARE(result.rowsAffected, 1);

        RowReader updated(Cadastro(codTransp));
        QCOMPARE(updated.text("NOME"), QStringLiteral("Transportes Ágeis"));
        QCOMPARE(updated.text("TIPO"), QStringLiteral("T"));
        QCOMPARE(updated.integer("INDIE_CLIENTE"), 9);
        QCOMPARE(RowReader(Cadastro(codCliente)).text("NOME"), NovoCliente().NOME);
    }

    void updateNeedsALoadedRow() {
        StatementHolder qryCliIns;
        // The holder is first composed with a valid insert. The refused update must clear it,
        // which is what the isComposed() check proves.
        QVERIFY_RUNS(InserirCliente(qryCliIns, NovoCliente()));
        QString error;
        // NovoCliente() was never loaded and so has no key, which is why AlterarCliente refuses
        // it.
        QVERIFY_REFUSED(DatabaseError, error, AlterarCliente(qryCliIns, NovoCliente()));
        QVERIFY(!error.isEmpty());
        QVERIFY(!qryCliIns.isComposed());
        StatementHolder qryEmiIns;
        QVERIFY_REFUSED(DatabaseError, error, AlterarEmitente(qryEmiIns, NovoEmitente()));
        QVERIFY(!qryEmiIns.isComposed());
    }

    void loadersNameAMissingColumn() {
        BufferedQuery query;
        // The query selects only NOME and CODCLI, so the loader lacks ENDERECO and must name that
        // column in its error.
        QVERIFY_RUNS(query.open(dm(), "select NOME, CODCLI from CADASTRO"));
        Cliente c;
        QString error;
        QVERIFY_REFUSED(DatabaseError, error, CarregarCliente(query.record(), c));
        QVERIFY2(error.contains("ENDERECO"), qPrintable(error));
    }

    void issuerRoundTrip() {
        const Emitente e = NovoEmitente();
        StatementHolder qryEmiIns;
        QVERIFY_RUNS(InserirEmitente(qryEmiIns, e));
        const int cod = run(qryEmiIns);
        QVERIFY(cod > 0);

        RowReader stored(Sintegra(cod));
        QCOMPARE(stored.text("NOME_CONTRIBUINTE"), e.NOME_CONTRIBUINTE);
        QCOMPARE(stored.text("CGC"), e.CGC);
        // Text numbers are stored as integers: "001" becomes 1. COD_ENVLOTE is stored as 0
        // although the sample has no such field.
        QCOMPARE(stored.integer("SERIE_NF"), 1);
        QCOMPARE(stored.integer("MODELO_NF"), 55);
        QCOMPARE(stored.integer("NRO"), 1000);
        QCOMPARE(stored.integer("CRT"), 2);
        QCOMPARE(stored.integer("NUM_PROX_NF"), 15);
        QCOMPARE(stored.integer("COD_MUNICIPIO"), 3550308);
        QCOMPARE(stored.integer("COD_ENVLOTE"), 0);

        Emitente loaded;
        QVERIFY_RUNS(CarregarEmitente(Sintegra(cod), loaded));
        QCOMPARE(loaded.COD_SINTEGRA_INFO, cod);
        QCOMPARE(loaded.NOME_CONTRIBUINTE, e.NOME_CONTRIBUINTE);
        QCOMPARE(loaded.CGC, QStringLiteral("11222333000181"));
        // Loading gives the integers back as text, so "001" returns as "1" and the leading zeros
        // are lost. CGC loads as digits only.
        QCOMPARE(loaded.SERIE_NF, QStringLiteral("1"));
        QCOMPARE(loaded.MODELO_NF, QStringLiteral("55"));
        QCOMPARE(loaded.NRO, QStringLiteral("1000"));
        QCOMPARE(loaded.CRT, 2);
        QCOMPARE(loaded.NUM_PROX_NF, QStringLiteral("15"));
        QCOMPARE(loaded.PATH_ARQUIVOS, e.PATH_ARQUIVOS);
        QCOMPARE(loaded.LOGO_PATH, e.LOGO_PATH);
        QCOMPARE(loaded.NOME_FANTASIA, e.NOME_FANTASIA);

        EmitenteInutilizacao inut;
        QVERIFY_RUNS(CarregarEmitenteInutilizacao(Sintegra(cod), inut));
        // The loader for the inutilização values keeps CGC punctuated, unlike CarregarEmitente.
        QCOMPARE(inut.CGC, e.CGC);  // punctuation kept
        QCOMPARE(inut.SERIE_NF, QStringLiteral("1"));
        QCOMPARE(inut.MODELO_NF, QStringLiteral("55"));
    }

    void issuerWithoutHouseNumberStoresZero() {
        Emitente e = NovoEmitente();
        // An empty house number is stored as 0. An empty series or next number is refused instead,
        // as the data rows below show.
        e.NRO.clear();
        StatementHolder qryEmiIns;
        QVERIFY_RUNS(InserirEmitente(qryEmiIns, e));
        QCOMPARE(RowReader(Sintegra(run(qryEmiIns))).integer("NRO"), 0);
    }

    // Each row puts one invalid value into an otherwise valid issuer: an empty or lettered series,
    // a non-numeric model, a lettered house number, or a next number that is empty or zero.
    void issuerNumbersMustBeWhole_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        // clang-format off
        QTest::newRow("empty series") << "SERIE_NF" << "";
        QTest::newRow("series with a letter") << "SERIE_NF" << "1a";
        QTest::newRow("model not a number") << "MODELO_NF" << "NFe";
        QTest::newRow("house number with a letter") << "NRO" << "12b";
        QTest::newRow("no next number") << "NUM_PROX_NF" << "";
        QTest::newRow("next number zero") << "NUM_PROX_NF" << "0";
        // clang-format on
    }
    void issuerNumbersMustBeWhole() {
        QFETCH(QString, field);
        QFETCH(QString, value);
        Emitente e = NovoEmitente();
        if (field == "SERIE_NF") e.SERIE_NF = value;
        if (field == "MODELO_NF") e.MODELO_NF = value;
        if (field == "NRO") e.NRO = value;
        if (field == "NUM_PROX_NF") e.NUM_PROX_NF = value;
        StatementHolder qryEmiIns;
        // A valid insert is composed first, so the refusal below has something to clear.
        QVERIFY_RUNS(InserirEmitente(qryEmiIns, NovoEmitente()));
        QString error;
        QVERIFY_REFUSED(DatabaseError, error, InserirEmitente(qryEmiIns, e));
        QVERIFY(!error.isEmpty());
        QVERIFY(!qryEmiIns.isComposed());  // nothing half bound is left for the save to run
    }

    // Invoices advance NUM_PROX_NF while the issuer page shows an older number; saving other details
    // keeps the advanced counter, while a number the user changed is stored.
    void issuerUpdateKeepsAnAdvancedCounter() {
        StatementHolder qryEmiIns;
        QVERIFY_RUNS(InserirEmitente(qryEmiIns, NovoEmitente()));
        const int cod = run(qryEmiIns);
        Emitente loaded;
        QVERIFY_RUNS(CarregarEmitente(Sintegra(cod), loaded));
        // The counter is advanced directly in the table, to 16, while the loaded values still hold
        // 15.
        QVERIFY_RUNS(executeSql(
            dm(), "update SINTEGRA_INFO set NUM_PROX_NF = NUM_PROX_NF + 1 where COD_SINTEGRA_INFO = :K", {{"K", cod}}));

        loaded.TELEFONE = QStringLiteral("1199990000");
        // NUM_PROX_NF on the loaded values is still the "15" it was loaded with, and the check
        // below expects the advanced 16 to survive this save.
        QVERIFY_RUNS(AlterarEmitente(qryEmiIns, loaded));
        run(qryEmiIns);
        RowReader afterEdit(Sintegra(cod));
        QCOMPARE(afterEdit.text("TELEFONE"), QStringLiteral("1199990000"));
        QCOMPARE(afterEdit.integer("NUM_PROX_NF"), 16);

        // Here the number differs from what was loaded, so 30 is stored. The series "002" is
        // stored as the integer 2.
        loaded.NUM_PROX_NF = QStringLiteral("30");
        loaded.SERIE_NF = QStringLiteral("002");
        QVERIFY_RUNS(AlterarEmitente(qryEmiIns, loaded));
        run(qryEmiIns);
        RowReader afterNumber(Sintegra(cod));
        QCOMPARE(afterNumber.integer("NUM_PROX_NF"), 30);
        QCOMPARE(afterNumber.integer("SERIE_NF"), 2);
    }
};

QTEST_GUILESS_MAIN(TestCadastroEmitenteRecords)
#include "test_cadastro_emitente_records.moc"
