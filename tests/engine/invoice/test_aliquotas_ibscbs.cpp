// The IBS and CBS rates by year: 2026's as the law fixes them, installed once; a year the table lacks
// answered with nothing, never a guess; the settings' table written whole or refused naming the field.
#include "engine/invoice/aliquotas_ibscbs.h"
#include "tests/support/test_helpers.h"

#include "tests/support/temporary_app_folder.h"

#include <QFile>
#include <QtTest>

using testsupport::ReadAll;

namespace {

Decimal D(const char *texto) { return *Decimal::parse(QString::fromLatin1(texto)); }

}  // namespace

class TestAliquotasIBSCBS : public QObject {
    Q_OBJECT

private slots:
    void ratesOf2026AreTheLaws() {
        testsupport::TemporaryAppFolder home;
        QVERIFY(!QFile::exists(aliquotasIBSCBSFile()));
        const std::optional<AliquotasIBSCBS> ano2026 = AliquotasDoAno(2026);
        QVERIFY(QFile::exists(aliquotasIBSCBSFile()));
        QCOMPARE(ano2026, (AliquotasIBSCBS{2026, D("0.9"), D("0.1"), D("0")}));
        QCOMPARE(AliquotasDoAno(2027), std::nullopt);
        QVERIFY(FaltamAliquotasIBSCBS(2027).contains(QStringLiteral("não tem o ano 2027")));
    }

    // The settings add a year; the file is written by year and read back the same.
    void settingsAddAYear() {
        testsupport::TemporaryAppFolder home;
        const QList<AliquotasIBSCBS> tabela = {{2027, D("8.8"), D("0.05"), D("0.05")},
                                               {2026, D("0.9"), D("0.1"), D("0")}};
        SalvarAliquotasIBSCBS(tabela);
        QCOMPARE(ReadAll(aliquotasIBSCBSFile()),
                 QByteArray("ano;pCBS;pIBSUF;pIBSMun\n2026;0.9000;0.1000;0.0000\n2027;8.8000;0.0500;0.0500\n"));
        QCOMPARE(AliquotasDoAno(2027), tabela.first());
        QCOMPARE(TabelaAliquotasIBSCBS().size(), 2);
    }

    // What the clerk typed in the settings, with a decimal comma; a refusal names his row.
    void typedRows() {
        QCOMPARE(AliquotasDigitadas({{"2026", "0,9", "0,1", "0"}, {" 2027 ", "8.8", "0,05", "0,05"}}),
                 (QList<AliquotasIBSCBS>{{2026, D("0.9"), D("0.1"), D("0")}, {2027, D("8.8"), D("0.05"), D("0.05")}}));
        QCOMPARE(reasonOf<ErroTabelaIBSCBS>([] { AliquotasDigitadas({{"2026", "0,9", "0,1", "0"}, {"2027", "", "0", "0"}}); }),
                 QStringLiteral("A tabela do IBS e da CBS de alíquotas não pode ser usada: linha 2, coluna pCBS (\"\"): "
                                "informe um percentual de 0 a 100 com até quatro decimais."));
    }

    void refusedRates_data() {
        QTest::addColumn<QList<AliquotasIBSCBS>>("tabela");
        QTest::addColumn<QString>("motivo");
        QTest::newRow("year twice") << QList<AliquotasIBSCBS>{{2026, D("0.9"), D("0.1"), {}}, {2026, {}, {}, {}}}
                                    << QStringLiteral("linha 3, coluna ano (\"2026\"): o ano já está na tabela.");
        QTest::newRow("year before the reform")
            << QList<AliquotasIBSCBS>{{2025, {}, {}, {}}}
            << QStringLiteral("linha 2, coluna ano (\"2025\"): informe um ano de quatro dígitos a partir de 2026.");
        QTest::newRow("rate beyond 100")
            << QList<AliquotasIBSCBS>{{2026, D("0.9"), D("100.01"), {}}}
            << QStringLiteral("linha 2, coluna pIBSUF (\"100.0100\"): informe um percentual de 0 a 100 com até "
                              "quatro decimais.");
        QTest::newRow("negative rate")
            << QList<AliquotasIBSCBS>{{2026, D("0.9"), D("0.1"), D("-1")}}
            << QStringLiteral("linha 2, coluna pIBSMun (\"-1.0000\"): informe um percentual de 0 a 100 com até "
                              "quatro decimais.");
    }

    // A table refused leaves the file in use as it was.
    void refusedRates() {
        QFETCH(QList<AliquotasIBSCBS>, tabela);
        QFETCH(QString, motivo);
        testsupport::TemporaryAppFolder home;
        QVERIFY(installAliquotasIBSCBS());
        const QByteArray antes = ReadAll(aliquotasIBSCBSFile());
        QCOMPARE(reasonOf<ErroTabelaIBSCBS>([&] { SalvarAliquotasIBSCBS(tabela); }),
                 QStringLiteral("A tabela do IBS e da CBS %1 não pode ser usada: ").arg(aliquotasIBSCBSFile()) +
                     motivo);
        QCOMPARE(ReadAll(aliquotasIBSCBSFile()), antes);
    }

    // The file corrected by hand is read by its columns' names; one the program cannot use is refused.
    void fileByHand() {
        QCOMPARE(LerAliquotasIBSCBS("pIBSMun;ano;pCBS;pIBSUF\r\n0;2028;8,8;0,1\r\n\r\n", QStringLiteral("a.csv")),
                 (QList<AliquotasIBSCBS>{{2028, D("8.8"), D("0.1"), D("0")}}));
        QCOMPARE(reasonOf<ErroTabelaIBSCBS>([] { LerAliquotasIBSCBS("ano;pCBS;pIBSUF\n", QStringLiteral("a.csv")); }),
                 QStringLiteral("A tabela do IBS e da CBS a.csv não pode ser usada: linha 1, falta a coluna pIBSMun."));
        QCOMPARE(reasonOf<ErroTabelaIBSCBS>(
                     [] { LerAliquotasIBSCBS("ano;pCBS;pIBSUF;pIBSMun\n2026;0.90001;0;0\n", QStringLiteral("a.csv")); }),
                 QStringLiteral("A tabela do IBS e da CBS a.csv não pode ser usada: linha 2, coluna pCBS (\"0.90001\"): "
                                "informe um percentual de 0 a 100 com até quatro decimais."));
    }
};

QTEST_GUILESS_MAIN(TestAliquotasIBSCBS)
#include "test_aliquotas_ibscbs.moc"
