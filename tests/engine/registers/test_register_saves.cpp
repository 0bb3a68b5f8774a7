// The registers' saves on a real embedded database: each writes its row in a transaction of its own
// and gives its key, refuses by the register's rules before anything is written, and leaves nothing
// behind when the database refuses the row.
#include "engine/database/list_queries.h"
#include "engine/registers/register_saves.h"
#include "tests/support/temporary_app_folder.h"
#include "tests/support/test_database.h"
#include "tests/support/test_helpers.h"

#include <QtTest>

#include <functional>

namespace {

// Fixture customer the saves accept, with CODCLI left unset so that saving it inserts a row.
// insertThenUpdate saves it as it is. Each refused row below changes one field of it, so that
// field alone explains the refusal.
Cliente NovoCliente() {
    Cliente c;
    c.NOME = QStringLiteral("João da Silva Ávila");
    c.ENDERECO = QStringLiteral("Rua São Bento");
    c.NRO = QStringLiteral("120");
    c.BAIRRO = QStringLiteral("Centro");
    c.CEP = QStringLiteral("01010000");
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
    c.INDIE_CLIENTE = 1;
    return c;
}

// Fixture issuer whose CNPJ and telephone the issuer's save accepts. The refused rows differ from
// it only in the CNPJ's last digit or in a punctuated telephone. COD_SINTEGRA_INFO is unset, so
// the first save inserts.
Emitente NovoEmitente() {
    Emitente e;
    e.NOME_CONTRIBUINTE = QStringLiteral("Indústria Açoriana Ltda");
    e.CGC = QStringLiteral("11.222.333/0001-81");
    e.INSC_EST = QStringLiteral("110042490114");
    e.LOGRADOURO = QStringLiteral("Avenida Paulista");
    e.NRO = QStringLiteral("1000");
    e.BAIRRO = QStringLiteral("Bela Vista");
    e.CEP = QStringLiteral("01310100");
    e.TELEFONE = QStringLiteral("1122223333");
    e.UF = QStringLiteral("SP");
    e.COD_UF = 35;
    e.CRT = 2;
    e.SERIE_NF = QStringLiteral("001");
    e.MODELO_NF = QStringLiteral("55");
    e.NUM_PROX_NF = QStringLiteral("15");
    return e;
}

// Fixture product with only name, reference, NCM and unit set. The refused rows add one value to
// it, so that value alone is what the register's rules reject.
Produto NovoProduto() {
    Produto p;
    p.NOME = QStringLiteral("Pão de açúcar orgânico");
    p.REFERENCIA = QStringLiteral("PA-001");
    p.NCM = QStringLiteral("19059090");
    p.APR_UND = QStringLiteral("UN");
    return p;
}

}  // namespace

using Save = std::function<int(TDM1 &)>;
// Registers the save's type with Qt's meta-type system, which QTest::addColumn<Save> and QFETCH
// need to carry a callable in the data table.
Q_DECLARE_METATYPE(Save)

class TestRegisterSaves : public QObject {
    Q_OBJECT

    // The classification table the product's save reads is installed here.
    testsupport::TemporaryAppFolder home_;
    // One embedded database for the whole test case, created in initTestCase. Every save and every
    // check goes through its single TDM1, so they all share its connection and transaction.
    testsupport::TestDatabase db_;
    TDM1 &dm() { return db_.Dm(); }

    // Counts the table's rows through the same connection the saves use. n starts at -1, so a
    // query that never assigns it gives a value no real count can have.
    int count(const QString &table) {
        int n = -1;
        QVNFE_RUN_OR_FAIL(
            n = readList(dm(), {QStringLiteral("select count(*) from ") + table, {}}).rows.first().value(0).toInt());
        return n;
    }
    // Reads one column of the row whose key column equals cod. The value is trimmed, so blanks
    // around the stored text play no part in comparisons.
    QString column(const QString &table, const QString &key, int cod, const QString &name) {
        return testsupport::RowOf(dm(), table, key, cod).value(name).toString().trimmed();
    }

private slots:
    // Created once, before any test. Rows saved by insertThenUpdate are still there when
    // refusedWritesNothing runs, which is why that test compares counts before and after instead
    // of expecting an empty table.
    void initTestCase() { QVERIFY_OK(db_.Create(&error_)); }

    // A new row is inserted and its key given; the same record with that key changes that row.
    // A carrier is stored as one, and keeps being one when saved as a customer record.
    void insertThenUpdate() {
        int cliente = 0;
        // NovoCliente has no key, so this save is an insert; the key it returns must be positive.
        QVERIFY_RUNS(cliente = SalvarCliente(dm(), NovoCliente()));
        QVERIFY(cliente > 0);
        // A row saved through SalvarCliente is marked as a customer, TIPO C.
        QCOMPARE(column("CADASTRO", "CODCLI", cliente, "TIPO"), QStringLiteral("C"));

        // A copy of the fixture, still without a key, so the carrier's save also inserts a new
        // row.
        Cliente t = NovoCliente();
        t.NOME = QStringLiteral("Transportes Ligeiros");
        int transportadora = 0;
        QVERIFY_RUNS(transportadora = SalvarTransportadora(dm(), t));
        QCOMPARE(column("CADASTRO", "CODCLI", transportadora, "TIPO"), QStringLiteral("T"));
        // Giving the record its key turns the next save into an update of that row, and the save
        // must return the same key.
        t.CODCLI = transportadora;
        t.NOME = QStringLiteral("Transportes Ligeiros e Filhos");
        int mesma = 0;
        QVERIFY_RUNS(mesma = SalvarCliente(dm(), t));
        QCOMPARE(mesma, transportadora);
        QCOMPARE(column("CADASTRO", "CODCLI", transportadora, "NOME"), t.NOME);
        QCOMPARE(column("CADASTRO", "CODCLI", transportadora, "TIPO"), QStringLiteral("T"));

        Emitente e = NovoEmitente();
        // The returned key is kept in the record, so the second save below updates that row
        // instead of adding another issuer.
        QVERIFY_RUNS(e.COD_SINTEGRA_INFO = SalvarEmitente(dm(), e));
        e.NOME_CONTRIBUINTE = QStringLiteral("Indústria Açoriana S.A.");
        QCOMPARE(SalvarEmitente(dm(), e), e.COD_SINTEGRA_INFO);
        QCOMPARE(column("SINTEGRA_INFO", "COD_SINTEGRA_INFO", e.COD_SINTEGRA_INFO, "NOME_CONTRIBUINTE"),
                 e.NOME_CONTRIBUINTE);

        Produto p = NovoProduto();
        // Same insert-then-update pattern as the issuer, keyed by COD_PRODUTOS.
        QVERIFY_RUNS(p.COD_PRODUTOS = SalvarProduto(dm(), p));
        p.NOME = QStringLiteral("Pão de mel");
        QCOMPARE(SalvarProduto(dm(), p), p.COD_PRODUTOS);
        QCOMPARE(column("PRODUTOS", "COD_PRODUTOS", p.COD_PRODUTOS, "NOME"), p.NOME);

        // A situation and classification pair the installed table has: the save accepts it and
        // stores both columns. The refused row "classification of another situation" uses the same
        // 200034 with situation 000.
        p.IBSCBS_CST = QStringLiteral("200");
        p.IBSCBS_CCLASSTRIB = QStringLiteral("200034");
        QCOMPARE(SalvarProduto(dm(), p), p.COD_PRODUTOS);
        QCOMPARE(column("PRODUTOS", "COD_PRODUTOS", p.COD_PRODUTOS, "IBSCBS_CCLASSTRIB"), p.IBSCBS_CCLASSTRIB);
        QCOMPARE(column("PRODUTOS", "COD_PRODUTOS", p.COD_PRODUTOS, "IBSCBS_CST"), p.IBSCBS_CST);
    }

    // Refused by the rule or by the database: the reason comes back and no row is written or
    // changed; the save's transaction is over either way.
    void refusedWritesNothing_data() {
        // Each row names the table whose row count must not change, the save to run, and the start
        // of the refusal's text.
        QTest::addColumn<QString>("table");
        QTest::addColumn<Save>("save");
        QTest::addColumn<QString>("reason");  // what the reason begins with
        // Differs from the accepted 11.222.333/0001-81 only in the last digit, which the issuer's
        // rule rejects with the text below.
        QTest::newRow("issuer's CNPJ") << "SINTEGRA_INFO" << Save([](TDM1 &dm) {
            Emitente e = NovoEmitente();
            e.CGC = QStringLiteral("11.222.333/0001-82");
            return SalvarEmitente(dm, e);
        }) << "Aviso: Número de CNPJ 11.222.333/0001-82 inválido!";
        // The accepted fixture's telephone is digits only. The same number with parentheses, a
        // space and a hyphen is refused, and only the field's label is checked.
        QTest::newRow("issuer's telephone") << "SINTEGRA_INFO" << Save([](TDM1 &dm) {
            Emitente e = NovoEmitente();
            e.TELEFONE = QStringLiteral("(11) 2222-3333");
            return SalvarEmitente(dm, e);
        }) << "Telefone: ";
        QTest::newRow("customer's CPF") << "CADASTRO" << Save([](TDM1 &dm) {
            Cliente c = NovoCliente();
            c.CGCCPF = QStringLiteral("123.456.789-00");
            return SalvarCliente(dm, c);
        }) << "Aviso: Número de CPF ou CNPJ 123.456.789-00 inválido!";
        // Four digits where the fixture's accepted CEP has eight, refused through the carrier's
        // save.
        QTest::newRow("carrier's CEP") << "CADASTRO" << Save([](TDM1 &dm) {
            Cliente t = NovoCliente();
            t.CEP = QStringLiteral("0101");
            return SalvarTransportadora(dm, t);
        }) << "CEP: ";
        // Builds a product save with the given situation and classification. The pointers refer to
        // string literals, so capturing them by value keeps them valid when the row runs later.
        const auto classificado = [](const char *cst, const char *cClassTrib) {
            return Save([cst, cClassTrib](TDM1 &dm) {
                Produto p = NovoProduto();
                p.IBSCBS_CST = QLatin1String(cst);
                p.IBSCBS_CCLASSTRIB = QLatin1String(cClassTrib);
                return SalvarProduto(dm, p);
            });
        };
        // 200999 is refused because the installed table lacks it, and the text names the code.
        QTest::newRow("classification the table lacks")
            << "PRODUTOS" << classificado("200", "200999")
            << "Classificação IBS/CBS: a tabela de classificações do IBS e da CBS não tem a classificação 200999.";
        QTest::newRow("classification not for the NF-e")
            << "PRODUTOS" << classificado("000", "000002")
            << "Classificação IBS/CBS: a classificação 000002 não é das que a NF-e pode levar.";
        QTest::newRow("classification of another situation")
            << "PRODUTOS" << classificado("000", "200034")
            << "Classificação IBS/CBS: a classificação 200034 é da situação 200, não da situação \"000\".";
        // Situation 410 with an empty classification: the rule asks for the cClassTrib instead of
        // taking the empty value.
        QTest::newRow("situation without classification")
            << "PRODUTOS" << classificado("410", "")
            << "Classificação IBS/CBS: informe a classificação (cClassTrib) da situação 410.";
        // The values every item of the product would be refused for, named as the register shows them.
        const auto produto = [](std::function<void(Produto &)> mudar) {
            // The change is applied to a fresh fixture inside the save, so each row starts from
            // the accepted product.
            return Save([mudar](TDM1 &dm) {
                Produto p = NovoProduto();
                mudar(p);
                return SalvarProduto(dm, p);
            });
        };
        QTest::newRow("product's ICMS rate over 100")
            << "PRODUTOS" << produto([](Produto &p) { p.ALIQUOTA_ICMS = Decimal::fromInteger(150); })
            << "ICMS (%): a alíquota não pode passar de 100 %.";
        // Just over the limit: 100.01 is refused as well as 150, so the bound is on the exact
        // value, not on its whole part.
        QTest::newRow("product's COFINS rate over 100")
            << "PRODUTOS" << produto([](Produto &p) { p.ALIQUOTA_COFINS = Decimal::parse(u"100.01"); })
            << "COFINS (%): a alíquota não pode passar de 100 %.";
        QTest::newRow("product's negative IPI rate")
            << "PRODUTOS" << produto([](Produto &p) { p.ALIQUOTA_IPI = Decimal::parse(u"-1"); })
            << "IPI (%): o valor não pode ser negativo.";
        // A price one cent below zero is refused, and the text uses the register's label for the
        // field.
        QTest::newRow("product's negative price")
            << "PRODUTOS" << produto([](Produto &p) { p.PRC_VENDA = Decimal::parse(u"-0.01"); })
            << "Valor Unit. Com.: o valor não pode ser negativo.";
        // Three characters where the rule wants 8 or 10; only the start of the text is checked.
        QTest::newRow("product's cBenef of a wrong shape")
            << "PRODUTOS" << produto([](Produto &p) { p.CBENEF = QStringLiteral("ABC"); })
            << "cBenef: o código tem 8 ou 10 caracteres";
        // A 2000-character name that the database refuses. The empty reason matches any text,
        // since every string starts with an empty one.
        QTest::newRow("product the database refuses") << "PRODUTOS" << Save([](TDM1 &dm) {
            Produto p = NovoProduto();
            p.NOME = QString(2000, QLatin1Char('x'));
            return SalvarProduto(dm, p);
        }) << "";
        // A key with no row behind it makes the save an update that finds nothing. The save
        // reports this instead of returning the key.
        QTest::newRow("update of a row gone") << "PRODUTOS" << Save([](TDM1 &dm) {
            Produto p = NovoProduto();
            p.COD_PRODUTOS = 987654;
            return SalvarProduto(dm, p);
        }) << "Nenhuma alteração foi gravada: o cadastro 987654 não foi encontrado.";
    }
    void refusedWritesNothing() {
        QFETCH(QString, table);
        QFETCH(Save, save);
        QFETCH(QString, reason);
        // Counted before the save, as the table may hold rows from earlier tests.
        const int before = count(table);
        QString error;
        // The save must fail with a DatabaseError; its message is what the next line compares with
        // the row's reason.
        QVERIFY_REFUSED(DatabaseError, error, save(dm()));
        QVERIFY2(error.startsWith(reason), qPrintable(error));
        // What a later commit of the shared transaction would take along: nothing of this save.
        QVERIFY_RUNS(dm().IBTransaction1.commitRetaining());
        // An equal count after the commit shows that the refused save left no row in the shared
        // transaction.
        QCOMPARE(count(table), before);
    }
};

// Runs the test object with a core application only, without a GUI.
QTEST_GUILESS_MAIN(TestRegisterSaves)
#include "test_register_saves.moc"
