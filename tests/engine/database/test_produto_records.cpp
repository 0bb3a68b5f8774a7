// Product records on a real embedded database: the composed insert returns its key, what it stores
// loads back exactly (accents, a rate with four decimals), and the update changes the loaded row
// and no other.
#include "engine/database/produto_records.h"
#include "tests/support/test_database.h"

#include <QtTest>

namespace {

Decimal Amount(const char *text) { return *Decimal::parse(QString::fromLatin1(text)); }

Produto NovoProduto() {
    Produto p;
    p.NOME = QStringLiteral("Pão de açúcar orgânico");
    p.REFERENCIA = QStringLiteral("PA-001");
    p.EAN = QStringLiteral("7891234567895");
    p.NCM = QStringLiteral("19059090");
    p.APR_UND = QStringLiteral("UN");
    p.PRC_VENDA = Amount("12.3456");
    p.ALIQUOTA_IPI = Amount("10.125");
    p.ALIQUOTA_ICMS = Amount("18");
    p.ALIQUOTA_COFINS = Amount("7.6");
    return p;
}

}  // namespace

class TestProdutoRecords : public QObject {
    Q_OBJECT

    testsupport::TestDatabase db_;
    TDM1 &dm() { return db_.Dm(); }
    QSqlRecord Produtos(int cod) {
        return testsupport::RowOf(dm(), QStringLiteral("PRODUTOS"), QStringLiteral("COD_PRODUTOS"), cod);
    }

private slots:
    void initTestCase() { QVERIFY_OK(db_.Create(&error_)); }

    void insertReturnsKeyAndLoadsBack() {
        const Produto p = NovoProduto();
        StatementHolder qryProdIns;
        QVERIFY_RUNS(InserirProduto(qryProdIns, p));
        const int cod = testsupport::RunComposed(dm(), qryProdIns);
        QVERIFY(cod > 0);

        Produto loaded;
        QVERIFY_RUNS(CarregarProduto(Produtos(cod), loaded));
        QCOMPARE(loaded.COD_PRODUTOS, cod);
        QCOMPARE(loaded.NOME, p.NOME);
        QCOMPARE(loaded.REFERENCIA, p.REFERENCIA);
        QCOMPARE(loaded.EAN, p.EAN);
        QCOMPARE(loaded.NCM, p.NCM);
        QCOMPARE(loaded.APR_UND, p.APR_UND);
        QCOMPARE(loaded.PRC_VENDA, p.PRC_VENDA);
        QCOMPARE(loaded.ALIQUOTA_IPI, p.ALIQUOTA_IPI);
        QCOMPARE(loaded.ALIQUOTA_ICMS, p.ALIQUOTA_ICMS);
        QCOMPARE(loaded.ALIQUOTA_COFINS, p.ALIQUOTA_COFINS);
    }

    void updateChangesOnlyTheLoadedRow() {
        StatementHolder qryProdIns;
        QVERIFY_RUNS(InserirProduto(qryProdIns, NovoProduto()));
        const int first = testsupport::RunComposed(dm(), qryProdIns);
        QVERIFY_RUNS(InserirProduto(qryProdIns, NovoProduto()));
        const int second = testsupport::RunComposed(dm(), qryProdIns);

        Produto loaded;
        QVERIFY_RUNS(CarregarProduto(Produtos(first), loaded));
        loaded.NOME = QStringLiteral("Café torrado");
        loaded.PRC_VENDA = Amount("9.99");
        QVERIFY_RUNS(AlterarProduto(qryProdIns, loaded));
        StatementResult result;
        QVERIFY_RUNS(result = qryProdIns.run(dm()));
        QCOMPARE(result.rowsAffected, 1);

        Produto changed;
        QVERIFY_RUNS(CarregarProduto(Produtos(first), changed));
        QCOMPARE(changed.NOME, QStringLiteral("Café torrado"));
        QCOMPARE(changed.PRC_VENDA, Amount("9.99"));
        QCOMPARE(changed.ALIQUOTA_IPI, Amount("10.125"));  // rates kept by the edit
        Produto other;
        QVERIFY_RUNS(CarregarProduto(Produtos(second), other));
        QCOMPARE(other.NOME, NovoProduto().NOME);
    }

    void updateNeedsALoadedRow() {
        StatementHolder qryProdIns;
        QVERIFY_RUNS(InserirProduto(qryProdIns, NovoProduto()));
        QString error;
        QVERIFY_REFUSED(DatabaseError, error, AlterarProduto(qryProdIns, NovoProduto()));
        QVERIFY(!error.isEmpty());
        QVERIFY(!qryProdIns.isComposed());
    }
};

QTEST_GUILESS_MAIN(TestProdutoRecords)
#include "test_produto_records.moc"
