// The reform's IBS and CBS in the document: each item of a normal-regime issuer in layout 4.00
// carries imposto/IBSCBS from its columns (gIBSCBS where the situation is taxed, gRed where it
// reduces the rates, gDif where it defers, none for immunity), its vItem, and the invoice IBSCBSTot
// and vNFTot as the technical note adds them up (the deferred values too), valid against the
// authority's package; an issuer of the Simples Nacional and layout 3.10 carry none of it. A
// classification the table lacks, does not mark for the NF-e or gives another situation, a situation
// without its classification, a situation whose groups the program does not write and a value
// missing stop the generation before any number, naming the column.
#include "engine/importing/ler_nfe_importacao.h"
#include "engine/invoice/totais_ibscbs.h"
#include "tests/engine/generation/generation_fixture.h"
#include "tests/engine/generation/generation_test.h"
#include "tests/support/test_helpers.h"

#include <QtTest>

using testsupport::Columns;
using testsupport::GenerationFixture;
using Expected = QMap<QString, QString>;  // path -> text; "-" for an element left out

namespace {

Columns Com(Columns colunas, const QString &coluna, const QVariant &valor) {
    for (auto &[nome, v] : colunas) {
        if (nome == coluna) v = valor;
    }
    return colunas;
}

const QString kG = QStringLiteral("det/imposto/IBSCBS/");
const QString kT = QStringLiteral("total/IBSCBSTot/");

}  // namespace

class TestGenerationIBSCBS : public testsupport::GenerationTest {
    Q_OBJECT

public:
    TestGenerationIBSCBS() : GenerationTest(120) {}

private slots:
    void groupsOfTheItem_data() {
        QTest::addColumn<QString>("versao");
        QTest::addColumn<int>("crt");
        QTest::addColumn<Columns>("item");
        QTest::addColumn<Expected>("expected");
        QTest::newRow("000001 fully taxed")
            << "4.00" << 3 << GenerationFixture::IBSCBSIntegral()
            << Expected{{kG + "CST", "000"},
                        {kG + "cClassTrib", "000001"},
                        {kG + "gIBSCBS/vBC", "100.00"},
                        {kG + "gIBSCBS/gIBSUF/pIBSUF", "0.1000"},
                        {kG + "gIBSCBS/gIBSUF/gRed", "-"},
                        {kG + "gIBSCBS/gIBSUF/vIBSUF", "0.10"},
                        {kG + "gIBSCBS/gIBSMun/pIBSMun", "0.0000"},
                        {kG + "gIBSCBS/gIBSMun/vIBSMun", "0.00"},
                        {kG + "gIBSCBS/vIBS", "0.10"},
                        {kG + "gIBSCBS/gCBS/pCBS", "0.9000"},
                        {kG + "gIBSCBS/gCBS/vCBS", "0.90"},
                        {kT + "vBCIBSCBS", "100.00"},
                        {kG + "gIBSCBS/gIBSUF/gDif", "-"},
                        {kG + "gIBSCBS/gCBS/gDif", "-"},
                        {kT + "gIBS/gIBSUF/vDif", "0.00"},
                        {kT + "gIBS/gIBSUF/vIBSUF", "0.10"},
                        {kT + "gIBS/gIBSMun/vIBSMun", "0.00"},
                        {kT + "gIBS/vIBS", "0.10"},
                        {kT + "gIBS/vCredPres", "0.00"},
                        {kT + "gCBS/vCBS", "0.90"}};
        QTest::newRow("200034 with 60 % reduction")
            << "4.00" << 3 << GenerationFixture::IBSCBSReduzida()
            << Expected{{kG + "CST", "200"},
                        {kG + "cClassTrib", "200034"},
                        {kG + "gIBSCBS/gIBSUF/gRed/pRedAliq", "60.0000"},
                        {kG + "gIBSCBS/gIBSUF/gRed/pAliqEfet", "0.0400"},
                        {kG + "gIBSCBS/gIBSUF/vIBSUF", "0.04"},
                        {kG + "gIBSCBS/gIBSMun/gRed/pAliqEfet", "0.0000"},
                        {kG + "gIBSCBS/gCBS/gRed/pRedAliq", "60.0000"},
                        {kG + "gIBSCBS/gCBS/gRed/pAliqEfet", "0.3600"},
                        {kG + "gIBSCBS/gCBS/vCBS", "0.36"},
                        {kT + "gIBS/vIBS", "0.04"},
                        {kT + "gCBS/vCBS", "0.36"}};
        // gDif between the rate and gRed, as TCIBS orders them; the totals' vDif the items' sums.
        QTest::newRow("510001 deferred 100 %")
            << "4.00" << 3 << GenerationFixture::IBSCBSDiferida()
            << Expected{{kG + "CST", "510"},
                        {kG + "cClassTrib", "510001"},
                        {kG + "gIBSCBS/gIBSUF/pIBSUF", "0.1000"},
                        {kG + "gIBSCBS/gIBSUF/gDif/pDif", "100.0000"},
                        {kG + "gIBSCBS/gIBSUF/gDif/vDif", "0.10"},
                        {kG + "gIBSCBS/gIBSUF/gRed", "-"},
                        {kG + "gIBSCBS/gIBSUF/vIBSUF", "0.00"},
                        {kG + "gIBSCBS/gIBSMun/gDif/pDif", "100.0000"},
                        {kG + "gIBSCBS/gIBSMun/gDif/vDif", "0.00"},
                        {kG + "gIBSCBS/gCBS/gDif/pDif", "100.0000"},
                        {kG + "gIBSCBS/gCBS/gDif/vDif", "0.90"},
                        {kG + "gIBSCBS/gCBS/vCBS", "0.00"},
                        {kT + "gIBS/gIBSUF/vDif", "0.10"},
                        {kT + "gIBS/gIBSUF/vIBSUF", "0.00"},
                        {kT + "gIBS/gIBSMun/vDif", "0.00"},
                        {kT + "gIBS/vIBS", "0.00"},
                        {kT + "gCBS/vDif", "0.90"},
                        {kT + "gCBS/vCBS", "0.00"}};
        QTest::newRow("515001 reduced 60 %, deferred 40 %")
            << "4.00" << 3 << GenerationFixture::IBSCBSDiferidaReduzida()
            << Expected{{kG + "CST", "515"},
                        {kG + "cClassTrib", "515001"},
                        {kG + "gIBSCBS/gIBSUF/gDif/pDif", "40.0000"},
                        {kG + "gIBSCBS/gIBSUF/gDif/vDif", "0.02"},
                        {kG + "gIBSCBS/gIBSUF/gRed/pAliqEfet", "0.0400"},
                        {kG + "gIBSCBS/gIBSUF/vIBSUF", "0.02"},
                        {kG + "gIBSCBS/gCBS/gDif/vDif", "0.14"},
                        {kG + "gIBSCBS/gCBS/gRed/pAliqEfet", "0.3600"},
                        {kG + "gIBSCBS/gCBS/vCBS", "0.22"},
                        {kG + "gIBSCBS/vIBS", "0.02"},
                        {kT + "gIBS/gIBSUF/vDif", "0.02"},
                        {kT + "gIBS/gIBSUF/vIBSUF", "0.02"},
                        {kT + "gCBS/vDif", "0.14"},
                        {kT + "gCBS/vCBS", "0.22"}};
        QTest::newRow("410999 immune: no gIBSCBS")
            << "4.00" << 3 << GenerationFixture::IBSCBSImune()
            << Expected{{kG + "CST", "410"},
                        {kG + "cClassTrib", "410999"},
                        {kG + "gIBSCBS", "-"},
                        {kT + "vBCIBSCBS", "0.00"},
                        {kT + "gIBS", "-"},
                        {kT + "gCBS", "-"}};
        const Expected nenhum{{kG + "CST", "-"}, {"det/vItem", "-"}, {kT + "vBCIBSCBS", "-"}, {"total/vNFTot", "-"}};
        QTest::newRow("an issuer of the Simples Nacional in 2026") << "4.00" << 1 << GenerationFixture::IBSCBSIntegral() << nenhum;
        QTest::newRow("layout 3.10") << "3.10" << 3 << GenerationFixture::IBSCBSIntegral() << nenhum;
        QTest::newRow("an item without situation") << "4.00" << 3 << Columns{} << nenhum;
    }
    void groupsOfTheItem() {
        QFETCH(QString, versao);
        QFETCH(int, crt);
        QFETCH(Columns, item);
        QFETCH(Expected, expected);
        fixture_.UseLayout(versao);
        const ResultadoGeracao r =
            fixture_.GenerateOneItemOrder(
            issuer_, {{QStringLiteral("CRT_EMITENTE"), crt}, {QStringLiteral("MEIO_PAGAMENTO"), QStringLiteral("01")}}, item);
        QString problem;
        const QByteArray xml = fixture_.ValidDocument(r, &problem);
        QVERIFY2(!xml.isEmpty(), qPrintable(problem));
        const QMap<QString, QString> e = GenerationFixture::Elements(xml);
        for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
            QCOMPARE(it.key() + QLatin1Char('=') + e.value(it.key(), QStringLiteral("-")),
                     it.key() + QLatin1Char('=') + it.value());
        }
        // Emitted before 2027: the item's value and the invoice's total with the taxes leave IBS and
        // CBS out (an ICMS 00 item: no ST nor relief).
        if (e.contains(kT + "vBCIBSCBS")) {
            const auto v = [&e](const char *caminho) { return Decimal::parse(e.value(QLatin1String(caminho))).value_or(Decimal()); };
            const Decimal vItem = v("det/prod/vProd") - v("det/prod/vDesc") + v("det/prod/vFrete") +
                                  v("det/prod/vSeg") + v("det/prod/vOutro") + v("det/imposto/IPI/IPITrib/vIPI");
            QCOMPARE(e.value("det/vItem"), vItem.toString(2));
            QCOMPARE(e.value("total/vNFTot"), e.value("total/ICMSTot/vNF"));
        }
    }

    // Refused before the order takes a number, naming the column and the element.
    void refusedNamingTheField_data() {
        QTest::addColumn<Columns>("item");
        QTest::addColumn<QString>("error");
        QTest::newRow("a classification of another situation")
            << Com(GenerationFixture::IBSCBSIntegral(), QStringLiteral("IBSCBS_CCLASSTRIB"), QStringLiteral("200034"))
            << "Item 1 (código 1001): o campo IBSCBS_CCLASSTRIB (cClassTrib): a classificação 200034 é da situação 200";
        QTest::newRow("a classification the table has not")
            << Com(GenerationFixture::IBSCBSIntegral(), QStringLiteral("IBSCBS_CCLASSTRIB"), QStringLiteral("000999"))
            << "o campo IBSCBS_CCLASSTRIB (cClassTrib): a tabela de classificações do IBS e da CBS não tem a "
               "classificação 000999";
        QTest::newRow("a classification the NF-e does not carry")
            << Com(GenerationFixture::IBSCBSIntegral(), QStringLiteral("IBSCBS_CCLASSTRIB"), QStringLiteral("000002"))
            << "o campo IBSCBS_CCLASSTRIB (cClassTrib): a classificação 000002 não é das que a NF-e pode levar.";
        QTest::newRow("a situation without its classification")
            << Com(GenerationFixture::IBSCBSIntegral(), QStringLiteral("IBSCBS_CCLASSTRIB"), QVariant())
            << "o campo IBSCBS_CCLASSTRIB (cClassTrib): informe a classificação (cClassTrib) da situação 000.";
        // Each situation whose groups (gIBSCBSMono, gTransfCred, gAjusteCompet) have no columns.
        const auto situacao = [](const char *cst, const char *cClassTrib) {
            return Com(Com(GenerationFixture::IBSCBSIntegral(), QStringLiteral("IBSCBS_CST"), QLatin1String(cst)),
                       QStringLiteral("IBSCBS_CCLASSTRIB"), QLatin1String(cClassTrib));
        };
        QTest::newRow("monophasic") << situacao("620", "620001")
                                    << "o campo IBSCBS_CST (CST): a situação 620 (Tributação Monofásica)";
        QTest::newRow("transfer of credit") << situacao("810", "810001")
                                            << "o campo IBSCBS_CST (CST): a situação 810 (Ajuste de IBS na ZFM)";
        QTest::newRow("credit adjustment") << situacao("811", "811001")
                                           << "o campo IBSCBS_CST (CST): a situação 811 (Ajustes)";
        QTest::newRow("a deferral without its percentage")
            << Com(GenerationFixture::IBSCBSDiferida(), QStringLiteral("CBS_PDIF"), QVariant())
            << "o campo CBS_PDIF (pDif) está vazio.";
        QTest::newRow("a deferral without its value")
            << Com(GenerationFixture::IBSCBSDiferidaReduzida(), QStringLiteral("IBSUF_VDIF"), QVariant())
            << "o campo IBSUF_VDIF (vDif) está vazio.";
        QTest::newRow("a value missing") << Com(GenerationFixture::IBSCBSIntegral(), QStringLiteral("CBS_VALOR"), QVariant())
                                         << "o campo CBS_VALOR (vCBS) está vazio.";
        QTest::newRow("a reduced rate missing") << Com(GenerationFixture::IBSCBSReduzida(), QStringLiteral("CBS_PALIQEFET"), QVariant())
                                                << "o campo CBS_PALIQEFET (pAliqEfet) está vazio.";
    }
    void refusedNamingTheField() {
        QFETCH(Columns, item);
        QFETCH(QString, error);
        fixture_.UseLayout(QStringLiteral("4.00"));
        const ResultadoGeracao r =
            fixture_.GenerateOneItemOrder(issuer_, {{QStringLiteral("MEIO_PAGAMENTO"), QStringLiteral("01")}}, item);
        const QString mismatch = fixture_.FailureMismatch(r, error);
        QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
        fixture_.Questions().clear();
    }

    // "Importar XML" reads the groups back into the columns they were written from, field by field
    // as the table of the IBS/CBS groups lists them; a sum (vIBS) is not kept.
    void importedBack_data() {
        QTest::addColumn<Columns>("item");
        QTest::newRow("000001") << GenerationFixture::IBSCBSIntegral();
        QTest::newRow("200034") << GenerationFixture::IBSCBSReduzida();
        QTest::newRow("410999") << GenerationFixture::IBSCBSImune();
        QTest::newRow("510001") << GenerationFixture::IBSCBSDiferida();
        QTest::newRow("515001") << GenerationFixture::IBSCBSDiferidaReduzida();
    }
    void importedBack() {
        QFETCH(Columns, item);
        fixture_.UseLayout(QStringLiteral("4.00"));
        const ResultadoGeracao r =
            fixture_.GenerateOneItemOrder(issuer_, {{QStringLiteral("MEIO_PAGAMENTO"), QStringLiteral("01")}}, item);
        QVERIFY2(r.error.isEmpty(), qPrintable(r.error));
        const NFeImportada lida = LerNFeImportacao(r.CaminhoArquivo, fixture_.Dm());
        QVERIFY2(lida.error.isEmpty(), qPrintable(lida.error));
        QCOMPARE(lida.itens.size(), 1);
        const ItemPedido &i = lida.itens.first();
        QMap<QString, QVariant> escrito;
        for (const auto &[coluna, valor] : item) escrito.insert(coluna, valor);
        int lidos = 0;
        for (const GrupoIBSCBS &g : GruposIBSCBS()) {
            for (const MembroIBSCBS &m : g.membros) {
                if (m.codigo) {
                    const QString coluna = ItemPedidoColumns().name(m.codigo);
                    QCOMPARE(coluna + '=' + i.*m.codigo, coluna + '=' + escrito.value(coluna).toString());
                    ++lidos;
                } else if (const MembroGrupo::Coluna c = ColunaDoMembro(m)) {
                    const QString coluna = ItemPedidoColumns().name(c);
                    const QString esperado =
                        escrito.contains(coluna) ? escrito.value(coluna).value<Decimal>().toString(4) : QStringLiteral("-");
                    QCOMPARE(coluna + '=' + ((i.*c) ? (i.*c)->toString(4) : QStringLiteral("-")), coluna + '=' + esperado);
                    ++lidos;
                }
            }
        }
        QCOMPARE(lidos, 21);
    }

    // A document whose classification the table in use lacks is refused naming the item and field.
    void importRefusesAnUnknownClassification() {
        fixture_.UseLayout(QStringLiteral("4.00"));
        const ResultadoGeracao r = fixture_.GenerateOneItemOrder(
            issuer_, {{QStringLiteral("MEIO_PAGAMENTO"), QStringLiteral("01")}}, GenerationFixture::IBSCBSIntegral());
        QVERIFY2(r.error.isEmpty(), qPrintable(r.error));
        QFile arquivo(r.CaminhoArquivo);
        QVERIFY(arquivo.open(QIODevice::ReadOnly));
        QByteArray xml = arquivo.readAll();
        arquivo.close();
        QVERIFY(xml.contains("<cClassTrib>000001</cClassTrib>"));
        xml.replace("<cClassTrib>000001</cClassTrib>", "<cClassTrib>000999</cClassTrib>");
        QVERIFY(arquivo.open(QIODevice::WriteOnly | QIODevice::Truncate));
        arquivo.write(xml);
        arquivo.close();
        const NFeImportada lida = LerNFeImportacao(r.CaminhoArquivo, fixture_.Dm());
        QCOMPARE(lida.error, QStringLiteral("Item 1 (código 1001): o campo IBSCBS/cClassTrib: a tabela de classificações "
                                            "do IBS e da CBS não tem a classificação 000999."));
    }

    // The totals the window shows: the items that carry gIBSCBS summed; vNFTot adds the taxes from
    // 2027 on only.
    void totais() {
        const auto item = [](const char *cst, const char *base, const char *uf, const char *mun, const char *cbs) {
            ItemPedido i;
            i.IBSCBS_CST = QLatin1String(cst);
            i.IBSCBS_VBC = Decimal::parse(QString::fromLatin1(base));
            i.IBSUF_VALOR = Decimal::parse(QString::fromLatin1(uf));
            i.IBSMUN_VALOR = Decimal::parse(QString::fromLatin1(mun));
            i.CBS_VALOR = Decimal::parse(QString::fromLatin1(cbs));
            return i;
        };
        // An immune item's stray values count for nothing.
        const QList<ItemPedido> itens{item("000", "100", "0.10", "0", "0.90"), item("200", "100", "0.04", "0", "0.36"),
                                      item("410", "50", "0.05", "0", "0.45")};
        const TotalIBSCBS t = TotaisIBSCBS(itens);
        QCOMPARE(t.itens, 2);
        QCOMPARE(t.vBCIBSCBS.toString(2), QStringLiteral("200.00"));
        QCOMPARE(t.vIBSUF.toString(2), QStringLiteral("0.14"));
        QCOMPARE(t.vIBSMun.toString(2), QStringLiteral("0.00"));
        QCOMPARE(t.vIBS.toString(2), QStringLiteral("0.14"));
        QCOMPARE(t.vCBS.toString(2), QStringLiteral("1.26"));
        const Decimal vNF = *Decimal::parse(u"250");
        QCOMPARE(TotalComIBSCBS(vNF, t, 2026).toString(2), QStringLiteral("250.00"));
        QCOMPARE(TotalComIBSCBS(vNF, t, 2027).toString(2), QStringLiteral("251.40"));
    }
};

QTEST_GUILESS_MAIN(TestGenerationIBSCBS)
#include "test_generation_ibscbs.moc"
