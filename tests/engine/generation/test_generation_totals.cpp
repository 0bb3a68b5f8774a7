// What the document carries beside its items: the order's totals, computed from its stored items
// the way the totals page computes them, equal the sums of the items' values and stay valid
// against the schema of either layout (4.00's vNF formula, with its FCP and IPI returned as nothing,
// gives the order's stored total, which the payment carries); the referenced documents become NFref; import values that no numbered
// declaration carries stop the generation before the order takes a number.
#include "engine/database/pedido_itens_records.h"
#include "engine/invoice/invoice_totals.h"
#include "tests/engine/generation/generation_fixture.h"
#include "tests/support/test_helpers.h"

#include <QtTest>

using testsupport::amount;
using testsupport::Columns;
using testsupport::GenerationFixture;
using Expected = QMap<QString, QString>;
using References = QList<Columns>;

namespace {

// The plain item of a product with its CEST: an item under ICMS-ST carries it, or the generation
// refuses it before numbering.
Columns ItemWithCEST() { return GenerationFixture::With(GenerationFixture::PlainItem(), {{"CEST", "0100100"}}); }


// Wraps the test helper's decimal amount in a QVariant so it can stand as a column value. Fixtures
// then write amounts as text such as "7.777" and carry them as that decimal type.
QVariant A(const char *text) { return QVariant::fromValue(amount(text)); }

// Path prefix that matches the det element of any item, written either as det/ or with an index
// such as det[3]/. This lets Sum add one value across every item of the document.
const QString kDet = QStringLiteral(R"(det(\[\d+\])?/)");

// Builds a Simples Nacional item in layers. First the CEST item, then the given REF_PRODUTOS, an
// empty CST_IPI and PIS and COFINS CST 07, and last the row's changes. Because the changes go in
// last, they can override anything set before them.
Columns SimplesItem(const char *ref, const Columns &changes) {
    return GenerationFixture::With(ItemWithCEST(),
                                   GenerationFixture::With({{"REF_PRODUTOS", QString::fromLatin1(ref)},
                                                            {"CST_IPI", QString()},
                                                            {"CST_PIS", "07"},
                                                            {"CST_COFINS", "07"}},
                                                           changes));
}

}  // namespace

// Each test inserts an order and its items through GenerationFixture, then generates the document.
// It validates the document against the layout's schema and reads its elements back as a map from
// path to text.
class TestGenerationTotals : public QObject {
    Q_OBJECT

private slots:
    // Runs once before all test functions. The issuer inserted here is kept in issuer_ and used by
    // every order that any row inserts.
    void initTestCase() {
        QVERIFY_OK(fixture_.SetUp(&error_));
        issuer_ = fixture_.InsertIssuer(1);
    }
    // Runs before every data row, so each row starts from the fixture's reset state rather than
    // from the orders of an earlier row.
    void init() { fixture_.Reset(); }

    void totalsEqualTheItems_data() {
        // The rows cross the two tax regimes with the two layouts. versao chooses the schema that
        // the generated document must pass.
        QTest::addColumn<bool>("simples");
        QTest::addColumn<QString>("versao");

        QTest::newRow("Simples Nacional: 101, 102, 202 with ST, 900") << true << "3.10";
        QTest::newRow("regime normal: 00, 10 with ST, IPI 50, PIS and COFINS 01, an import") << false << "3.10";
        QTest::newRow("Simples Nacional in 4.00") << true << "4.00";
        QTest::newRow("regime normal in 4.00") << false << "4.00";
    }

    void totalsEqualTheItems() {
        QFETCH(bool, simples);
        QFETCH(QString, versao);
        // Chosen before any insert or generation, so the order is built and checked under the
        // row's layout.
        fixture_.UseLayout(versao);

        int order = 0;
        // The Simples branch uses an order with no items of its own and adds four items, one for
        // each CSOSN named in the row.
        if (simples) {
            order = fixture_.InsertOrder(testsupport::SampleOrder(issuer_));
            // Item 1, CSOSN 101: it carries a credit rate of 2.56 and a value of 3.84. The check
            // at the end shows these never reach vICMS.
            fixture_.InsertItem(order, SimplesItem("101", {{"NUM_ITEM", 1},
                                                           {"S_TRIB", "101"},
                                                           {"ALIQUOTA_ICMS", A("2.56")},
                                                           {"VALOR_ICMS", A("3.84")}}));
            // Item 2, CSOSN 102: its discount of 3.33 joins the vDesc sum.
            fixture_.InsertItem(
                order, SimplesItem("102", {{"NUM_ITEM", 2}, {"S_TRIB", "102"}, {"VALOR_DESCONTO", A("3.33")}}));
            // Item 3, CSOSN 202 with ST on a base of 195. Its stored ICMS of 8.10 is reported as
            // ST: with item 4's 16, vST comes to 8.10 + 16 = 24.10. Its discount is set to null.
            fixture_.InsertItem(order, SimplesItem("202", {{"NUM_ITEM", 3},
                                                           {"S_TRIB", "202"},
                                                           {"MODBC_ICMS", "4"},
                                                           {"ICMSSN_PMVAST", A("30")},
                                                           {"BASE_ICMS", A("195")},
                                                           {"ALIQUOTA_ICMS", A("18")},
                                                           {"VALOR_ICMS", A("8.10")},
                                                           {"VALOR_DESCONTO", QVariant()}}));
            // Item 4, CSOSN 900: it has its own ST base of 182.6 and ST value of 16. Its 2.25 of
            // other expenses joins vOutro.
            fixture_.InsertItem(order, SimplesItem("900", {{"NUM_ITEM", 4},
                                                           {"S_TRIB", "900"},
                                                           {"ICMSSN_MODBCST", 4},
                                                           {"ICMSSN_VBCST", A("182.6")},
                                                           {"ICMSSN_PICMSST", A("18")},
                                                           {"ICMSSN_VICMSST", A("16")},
                                                           {"VALOR_OUTROS", A("2.25")}}));
        } else {
            // Item 1: 00, IPI 50, PIS and COFINS 01; item 2: 10 with ST, an import with II.
            order = fixture_.InsertSampleOrder(issuer_);
            // Adds an item numbered 3 beside the sample order's own items. Its subtotal 33.33,
            // discount 1.11 and other expenses 4 join the vProd, vDesc and vOutro sums.
            fixture_.InsertItem(order,
                                GenerationFixture::With(ItemWithCEST(), {{"NUM_ITEM", 3},
                                                                                         {"REF_PRODUTOS", "3003"},
                                                                                         {"SUBTOTAL", A("33.33")},
                                                                                         {"VALOR_DESCONTO", A("1.11")},
                                                                                         {"VALOR_OUTROS", A("4")}}));
        }
        // The freight has three decimals, 7.777, and the document writes it rounded to 7.78, as
        // fromPage expects. The null insurance is written as 0.00. Payment method 01 applies to
        // both branches.
        fixture_.Update("PEDIDOS", "COD_PEDIDOS", order,
                        {{"VALOR_FRETE", A("7.777")}, {"VALOR_SEGURO", QVariant()}, {"MEIO_PAGAMENTO", "01"}});

        // The totals as the page computes them from the stored items, stored with the order.
        QList<ItemPedido> itens;
        // Reads the items and the order the way the totals page does, so the totals below come
        // from the same stored rows that generation will read.
        QVERIFY_RUNS(MostrarItensPedidos(fixture_.Dm(), order, itens));
        Pedido pedido;
        QVERIFY_RUNS(LerPedido(fixture_.Dm(), order, pedido));
        // The header passed to CalculodeImposto carries the order's freight, its insurance and a
        // layout.
        const TotaisNota totais = CalculodeImposto(itens, {pedido.VALOR_FRETE, pedido.VALOR_SEGURO, Leiaute::V400});
        // An empty error means the calculation accepted every item. With a message here, the
        // totals would not be fit to store.
        QCOMPARE(totais.error, QString());
        // AplicarTotais copies the computed totals into the Pedido's fields. The loop below reads
        // them back out through the column bindings.
        AplicarTotais(totais, pedido);
        Columns stored;
        // Each listed total column is looked up by name in PedidoColumns and its binding is read
        // from pedido. The stored row therefore holds exactly what AplicarTotais set. A name with
        // no binding leaves a null value.
        for (const char *column : {"BASE_ICMS", "VALOR_ICMS", "BASE_ICMS_SUBST", "VALOR_ICMS_SUBST", "VALOR_PIS",
                                   "VALOR_COFINS", "BASE_IPI", "VALOR_IPI", "VALOR_TOTAL_II", "DESCONTO",
                                   "VALOR_TOTALPRODUTO", "VALOR_TOTAL_OUTROS", "VTOTTRIB", "VALOR_TOTALNF"}) {
            QVariant value;
            for (const auto &c : PedidoColumns().columns()) {
                if (c.name() == QLatin1String(column)) {
                    // The binding returns an optional; an empty one fails the row instead of
                    // storing a null.
                    const std::optional<QVariant> bound = c.value(pedido);
                    QVERIFY(bound);
                    value = *bound;
                }
            }
            stored.append({QString::fromLatin1(column), value});
        }
        // Generation reads the totals from the order row, so they are written there before
        // Generate runs.
        fixture_.Update("PEDIDOS", "COD_PEDIDOS", order, stored);

        const ResultadoGeracao r = fixture_.Generate(order);
        QVERIFY2(r.error.isEmpty(), qPrintable(r.error));
        QString problem;
        // ValidDocument returns an empty array and fills problem when the document fails schema
        // validation.
        const QByteArray xml = fixture_.ValidDocument(r, &problem);
        QVERIFY2(!xml.isEmpty(), qPrintable(problem));
        // Elements flattens the XML into a map from element path to text, for example
        // total/ICMSTot/vNF. Repeated siblings carry an index, such as NFref[2].
        const QMap<QString, QString> e = GenerationFixture::Elements(xml);
        // Reading a total the document lacks gives an empty string, which then fails the
        // comparison against a formatted number.
        const auto total = [&e](const char *element) { return e.value(QStringLiteral("total/ICMSTot/") + element); };

        // Each total is what the page computed ...
        const Expected fromPage = {{"vBC", totais.BASE_ICMS.toString(2)},
                                   {"vICMS", totais.VALOR_ICMS.toString(2)},
                                   {"vBCST", totais.BASE_ICMS_SUBST.toString(2)},
                                   {"vST", totais.VALOR_ICMS_SUBST.toString(2)},
                                   {"vProd", totais.VALOR_TOTALPRODUTO.toString(2)},
                                   {"vFrete", "7.78"},
                                   {"vSeg", "0.00"},
                                   {"vDesc", totais.DESCONTO.toString(2)},
                                   {"vII", totais.VALOR_TOTAL_II.toString(2)},
                                   {"vIPI", totais.VALOR_IPI.toString(2)},
                                   {"vPIS", totais.VALOR_PIS.toString(2)},
                                   {"vCOFINS", totais.VALOR_COFINS.toString(2)},
                                   {"vOutro", totais.VALOR_TOTAL_OUTROS.toString(2)},
                                   {"vNF", totais.VALOR_TOTALNF.toString(2)},
                                   {"vTotTrib", totais.VTOTTRIB.toString(2)}};
        // The key is prefixed on both sides so that a failure message names the total that
        // differs.
        for (auto it = fromPage.cbegin(); it != fromPage.cend(); ++it) {
            QCOMPARE(it.key() + " " + total(qPrintable(it.key())), it.key() + " " + it.value());
        }
        // ... and the sum of what the items carry.
        const Expected fromItems = {{"vBC", kDet + "imposto/ICMS/[^/]+/vBC"},
                                    {"vICMS", kDet + "imposto/ICMS/[^/]+/vICMS"},
                                    {"vBCST", kDet + "imposto/ICMS/[^/]+/vBCST"},
                                    {"vST", kDet + "imposto/ICMS/[^/]+/vICMSST"},
                                    {"vProd", kDet + "prod/vProd"},
                                    {"vFrete", kDet + "prod/vFrete"},
                                    {"vDesc", kDet + "prod/vDesc"},
                                    {"vII", kDet + "imposto/II/vII"},
                                    {"vIPI", kDet + "imposto/IPI/IPITrib/vIPI"},
                                    {"vPIS", kDet + "imposto/PIS/[^/]+/vPIS"},
                                    {"vCOFINS", kDet + "imposto/COFINS/[^/]+/vCOFINS"},
                                    {"vOutro", kDet + "prod/vOutro"},
                                    {"vTotTrib", kDet + "imposto/vTotTrib"}};
        // Sum adds the text of every element whose path matches the pattern, across all items.
        for (auto it = fromItems.cbegin(); it != fromItems.cend(); ++it) {
            QCOMPARE(it.key() + " " + total(qPrintable(it.key())),
                     it.key() + " " + GenerationFixture::Sum(e, it.value()).toString(2));
        }
        // A missing or unparsable total counts as a zero Decimal. This lets a single formula serve
        // both layouts.
        const auto v = [&total](const char *element) { return Decimal::parse(total(element)).value_or(Decimal()); };
        // vFCPST and vIPIDevol are 4.00's; absent from a 3.10 document, they count as nothing.
        const Decimal vNF = v("vProd") - v("vDesc") - v("vICMSDeson") + v("vST") + v("vFCPST") + v("vFrete") +
                            v("vSeg") + v("vOutro") + v("vII") + v("vIPI") + v("vIPIDevol");
        QCOMPARE(total("vNF"), vNF.toString(2));
        // No item here carries FCP or returned IPI, so 4.00 writes each of those totals as 0.00.
        // The payment's vPag must carry vNF.
        if (versao == QLatin1String("4.00")) {
            for (const char *nothing : {"vFCP", "vFCPST", "vFCPSTRet", "vIPIDevol"}) QCOMPARE(total(nothing), "0.00");
            QCOMPARE(e.value(QStringLiteral("pag/detPag/vPag")), total("vNF"));
        } else {
            // In 3.10 the vFCP total is not written at all; it is not written as zero.
            QVERIFY(!e.contains(QStringLiteral("total/ICMSTot/vFCP")));
        }
        if (simples) {
            QCOMPARE(total("vICMS"), QStringLiteral("16.86"));  // 900 only: the 101 credit is no ICMS
            QCOMPARE(total("vST"), QStringLiteral("24.10"));    // 202 and 900
        } else {
            // vII of 10.00 is the import tax of the sample order's second item. It is the same
            // 10.00 that the unnumbered-declaration row reports.
            QCOMPARE(total("vST"), QStringLiteral("19.80"));
            QCOMPARE(total("vII"), QStringLiteral("10.00"));
        }
    }

    // Every ICMS group with its relief, FCP and the destination state's share: the totals the page
    // computes and stores are what ICMSTot carries, equal to the items' sums and to a hand
    // calculation, in both layouts.
    void everyGroupTotalled_data() {
        // Each row holds its expected ICMSTot text by element. "<absent>" marks an element that
        // the layout must not write.
        QTest::addColumn<QString>("versao");
        QTest::addColumn<Expected>("totals");
        // Five items of 150 less 10 discount, 0.50 other expenses and 7.50 IPI each:
        //   vBC = 140.50 (00) + 140.50 (10) + 112.40 (20) = 393.40; vICMS = 16.86 + 16.86 + 13.49 = 47.21
        //   vICMSDeson = 3.37 (20) + 16.86 (40) = 20.23; vBCST 196.70, vST 18.55, vFCPST 3.93 (10)
        //   vFCP 2.81 (00), vFCPSTRet 2.40 (60); the destination state: FCP 2.81, ICMS 8.43
        //   vNF 4.00 = 750 − 50 − 20.23 + 18.55 + 3.93 + 2.50 + 37.50 = 742.25
        //   vNF 3.10 = 750 − 50 − 20.23 + 18.55 + 2.50 + 37.50 = 738.32
        const Expected common = {{"vBC", "393.40"},        {"vICMS", "47.21"},       {"vICMSDeson", "20.23"},
                                 {"vBCST", "196.70"},      {"vST", "18.55"},         {"vFCPUFDest", "2.81"},
                                 {"vICMSUFDest", "8.43"},  {"vICMSUFRemet", "0.00"}, {"vProd", "750.00"},
                                 {"vDesc", "50.00"},       {"vOutro", "2.50"},       {"vIPI", "37.50"}};
        // The 4.00 row adds the three FCP totals, and its vNF includes vFCPST 3.93.
        Expected v400 = common;
        v400.insert({{"vFCP", "2.81"}, {"vFCPST", "3.93"}, {"vFCPSTRet", "2.40"}, {"vNF", "742.25"}});
        // The 3.10 row has no FCP totals, and its vNF leaves out vFCPST: 742.25 − 3.93 = 738.32.
        Expected v310 = common;
        v310.insert({{"vFCP", "<absent>"}, {"vFCPST", "<absent>"}, {"vFCPSTRet", "<absent>"}, {"vNF", "738.32"}});
        QTest::newRow("4.00") << "4.00" << v400;
        QTest::newRow("3.10") << "3.10" << v310;
    }

    void everyGroupTotalled() {
        QFETCH(QString, versao);
        QFETCH(Expected, totals);
        fixture_.UseLayout(versao);
        // The order starts with no items, so the five items below make up every total.
        const int order = fixture_.InsertOrder(testsupport::SampleOrder(issuer_));
        // Each entry holds only the columns of one CST. Each is layered over the CEST item, which
        // supplies the shared 150 product value, 10 discount, 0.50 other expenses and 7.50 IPI.
        // The 00 item carries the destination state's share, and the 60 item carries retained ST
        // and FCP.
        const QList<Columns> items = {
            {{"S_TRIB", "00"},
             {"PERC_FCP", A("2")},
             {"VALOR_FCP", A("2.81")},
             {"BASE_ICMS_UFDEST", A("140.5")},
             {"PERC_ICMS_UFDEST", A("18")},
             {"PERC_ICMS_INTER", A("12")},
             {"PERC_ICMS_INTER_PART", A("100")},
             {"VALOR_ICMS_UFDEST", A("8.43")},
             {"VALOR_ICMS_UFREMET", A("0")},
             {"BASE_FCP_UFDEST", A("140.5")},
             {"PERC_FCP_UFDEST", A("2")},
             {"VALOR_FCP_UFDEST", A("2.81")}},
            {{"S_TRIB", "10"},
             {"MODBCST", 4},
             {"PERC_MVAST", A("40")},
             {"VALOR_BCST", A("196.7")},
             {"ALIQ_ICMSST", A("18")},
             {"VALOR_ICMSST", A("18.55")},
             {"BASE_FCPST", A("196.7")},
             {"PERC_FCPST", A("2")},
             {"VALOR_FCPST", A("3.93")}},
            {{"S_TRIB", "20"},
             {"PERC_REDBC", A("20")},
             {"BASE_ICMS", A("112.4")},
             {"VALOR_ICMS", A("13.49")},
             {"VALOR_ICMS_DESON", A("3.37")},
             {"MOT_DES_ICMS", "9"}},
            {{"S_TRIB", "40"}, {"VALOR_ICMS_DESON", A("16.86")}, {"MOT_DES_ICMS", "9"}},
            {{"S_TRIB", "60"},
             {"VALOR_BCST_RET", A("120")},
             {"PERC_ST_RET", A("18")},
             {"VALOR_ICMSST_RET", A("12.6")},
             {"BASE_FCPST_RET", A("120")},
             {"PERC_FCPST_RET", A("2")},
             {"VALOR_FCPST_RET", A("2.4")}}};
        // NUM_ITEM is i + 1, so the items are numbered 1 to 5 in list order.
        for (qsizetype i = 0; i < items.size(); ++i) {
            fixture_.InsertItem(order, GenerationFixture::With(ItemWithCEST(),
                                                               GenerationFixture::With(items[i], {{"NUM_ITEM", int(i + 1)}})));
        }
        // Zero freight and null insurance keep vNF to the terms traced in the data function.
        fixture_.Update("PEDIDOS", "COD_PEDIDOS", order,
                        {{"VALOR_FRETE", A("0")}, {"VALOR_SEGURO", QVariant()}, {"MEIO_PAGAMENTO", "01"}});

        QList<ItemPedido> itens;
        QVERIFY_RUNS(MostrarItensPedidos(fixture_.Dm(), order, itens));
        Pedido pedido;
        QVERIFY_RUNS(LerPedido(fixture_.Dm(), order, pedido));
        // LeiauteDaVersao is dereferenced directly; the rows use only "4.00" and "3.10". Here the
        // layout follows the row, so 3.10's total leaves out vFCPST.
        const CabecalhoTotais cabecalho{pedido.VALOR_FRETE, pedido.VALOR_SEGURO, *LeiauteDaVersao(versao)};
        const TotaisNota calculados = CalculodeImposto(itens, cabecalho);
        QCOMPARE(calculados.error, QString());
        AplicarTotais(calculados, pedido);
        // StoreTotals writes the wider set of columns, including the relief, FCP and
        // destination-state totals this test checks.
        QVERIFY_RUNS(StoreTotals(pedido, order));

        QString problem;
        // The generation result goes straight to ValidDocument, which gives an empty array if
        // generation or validation fails.
        const QByteArray xml = fixture_.ValidDocument(fixture_.Generate(order), &problem);
        QVERIFY2(!xml.isEmpty(), qPrintable(problem));
        const QMap<QString, QString> e = GenerationFixture::Elements(xml);
        for (auto it = totals.cbegin(); it != totals.cend(); ++it) {
            // The "<absent>" default lets the 3.10 row prove that the FCP totals are not written,
            // rather than merely empty.
            QCOMPARE(it.key() + " " + e.value(QStringLiteral("total/ICMSTot/") + it.key(), QStringLiteral("<absent>")),
                     it.key() + " " + it.value());
        }
        // Each sum is what the items carry.
        const Expected fromItems = {{"vICMSDeson", kDet + "imposto/ICMS/[^/]+/vICMSDeson"},
                                    {"vFCP", kDet + "imposto/ICMS/[^/]+/vFCP"},
                                    {"vFCPST", kDet + "imposto/ICMS/[^/]+/vFCPST"},
                                    {"vFCPSTRet", kDet + "imposto/ICMS/[^/]+/vFCPSTRet"},
                                    {"vFCPUFDest", kDet + "imposto/ICMSUFDest/vFCPUFDest"},
                                    {"vICMSUFDest", kDet + "imposto/ICMSUFDest/vICMSUFDest"},
                                    {"vBC", kDet + "imposto/ICMS/[^/]+/vBC"},
                                    {"vICMS", kDet + "imposto/ICMS/[^/]+/vICMS"}};
        for (auto it = fromItems.cbegin(); it != fromItems.cend(); ++it) {
            // An element the layout does not write reads as empty here, because no default is
            // given.
            const QString written = e.value(QStringLiteral("total/ICMSTot/") + it.key());
            if (written.isEmpty()) continue;  // not in this layout
            QCOMPARE(it.key() + " " + written, it.key() + " " + GenerationFixture::Sum(e, it.value()).toString(2));
        }
        // In 4.00 the payment's vPag carries the same vNF that the row expects.
        if (versao == QLatin1String("4.00")) QCOMPARE(e.value(QStringLiteral("pag/detPag/vPag")), totals.value("vNF"));
    }

    void references_data() {
        // Each reference is a set of NOTA_REFERENCIADA columns. TIPO_DOC is 0 for an NF-e key, 1
        // for a CT-e key, 2 for a paper invoice and -1 when no type is chosen.
        QTest::addColumn<References>("references");
        QTest::addColumn<Expected>("elements");  // path under ide -> text
        QTest::addColumn<QString>("error");      // part of the message; empty when none

        // Two 44-character keys. The 43-digit row cuts the NF-e key short by one character.
        const QString nfe = QStringLiteral("35151211222333000181550010000001231000012345");
        const QString cte = QStringLiteral("35151211222333000181570010000004561000045678");
        const Columns paper = {{"TIPO_DOC", 2},
                               {"UF", "SP"},
                               {"COD_UF", 35},
                               {"ANO_MES", "0315"},
                               {"CNPJ", "11.222.333/0001-81"},
                               {"MODELO_DOC", "1"},
                               {"SERIE", "001"},
                               {"NUM_NF", "000123"}};

        QTest::newRow("an NF-e by its key")
            << References{{{"TIPO_DOC", 0}, {"CHAVE_ACESSO", nfe}}} << Expected{{"NFref/refNFe", nfe}} << QString();
        // The spaces around the key are trimmed before it becomes refCTe.
        QTest::newRow("a CT-e by its key") << References{{{"TIPO_DOC", 1}, {"CHAVE_ACESSO", " " + cte + " "}}}
                                           << Expected{{"NFref/refCTe", cte}} << QString();
        // ANO_MES "0315" is written as AAMM "1503", with the two halves swapped. The CNPJ loses
        // its punctuation, the model "1" becomes "01", and the leading zeros of series and number
        // are dropped.
        QTest::newRow("a paper invoice, month turned round")
            << References{paper}
            << Expected{{"NFref/refNF/cUF", "35"}, {"NFref/refNF/AAMM", "1503"}, {"NFref/refNF/CNPJ", "11222333000181"},
                        {"NFref/refNF/mod", "01"}, {"NFref/refNF/serie", "1"},   {"NFref/refNF/nNF", "123"}}
            << QString();
        // References become NFref, NFref[2] and NFref[3] in the order they were saved. An empty
        // series is written as "0", and "1214" becomes "1412".
        QTest::newRow("all three in the order saved")
            << References{{{"TIPO_DOC", 1}, {"CHAVE_ACESSO", cte}},
                          GenerationFixture::With(paper, {{"SERIE", ""}, {"ANO_MES", "1214"}}),
                          {{"TIPO_DOC", 0}, {"CHAVE_ACESSO", nfe}}}
            << Expected{{"NFref/refCTe", cte},
                        {"NFref[2]/refNF/AAMM", "1412"},
                        {"NFref[2]/refNF/serie", "0"},
                        {"NFref[3]/refNFe", nfe}}
            << QString();
        QTest::newRow("no references, no NFref") << References{} << Expected{{"NFref", "<absent>"}} << QString();
        // The expected error is a part of the message. References are counted from 1 in the order
        // saved.
        QTest::newRow("a key of 43 digits")
            << References{{{"TIPO_DOC", 0}, {"CHAVE_ACESSO", nfe.left(43)}}} << Expected{}
            << "Documento referenciado 1: a chave de acesso da NF-e referenciada";
        QTest::newRow("no type chosen") << References{{{"TIPO_DOC", -1}, {"CHAVE_ACESSO", nfe}}} << Expected{}
                                        << "Documento referenciado 1: o tipo do documento não foi escolhido";
        // Month 13 is refused. The message names reference 2 even though reference 1 is valid, so
        // each reference is checked in turn.
        QTest::newRow("a month that is none")
            << References{{{"TIPO_DOC", 0}, {"CHAVE_ACESSO", nfe}},
                          GenerationFixture::With(paper, {{"ANO_MES", "1315"}})}
            << Expected{} << "Documento referenciado 2: o mês e ano da emissão \"1315\"";
        QTest::newRow("a paper invoice without its state")
            << References{GenerationFixture::With(paper, {{"COD_UF", 0}, {"UF", ""}})} << Expected{}
            << "Documento referenciado 1: a UF da Nota Fiscal referenciada não foi escolhida.";
        QTest::newRow("a paper invoice of another model")
            << References{GenerationFixture::With(paper, {{"MODELO_DOC", "55"}})} << Expected{}
            << "Documento referenciado 1: o modelo \"55\"";
    }

    void references() {
        QFETCH(References, references);
        QFETCH(Expected, elements);
        QFETCH(QString, error);

        const int order = fixture_.InsertOrder(testsupport::SampleOrder(issuer_));
        fixture_.Update("PEDIDOS", "COD_PEDIDOS", order, {{"FIN_NFE", 4}});
        fixture_.InsertItem(order, ItemWithCEST());
        // Each reference is linked to the order through COD_PEDIDOS. The insert order decides the
        // NFref order checked above.
        for (const Columns &reference : references) {
            fixture_.Insert("NOTA_REFERENCIADA", GenerationFixture::With({{"COD_PEDIDOS", order}}, reference),
                            "COD_NOTA_REFERENCIADA");
        }
        const ResultadoGeracao r = fixture_.Generate(order);

        if (!error.isEmpty()) {
            // FailureMismatch returns an empty string when the result failed with a message
            // containing error. Otherwise it returns a description of the difference.
            const QString mismatch = fixture_.FailureMismatch(r, error);
            QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
            // Stopped before the order took a number.
            QCOMPARE(fixture_.Value("PEDIDOS", "COD_PEDIDOS", order, "NUM_NF").toString(), QString());
            return;
        }
        QVERIFY2(r.error.isEmpty(), qPrintable(r.error));
        QString problem;
        const QByteArray xml = fixture_.ValidDocument(r, &problem);
        QVERIFY2(!xml.isEmpty(), qPrintable(problem));
        const QMap<QString, QString> e = GenerationFixture::Elements(xml);
        // Paths are relative to ide. "<absent>" lets a row require that no NFref is written.
        for (auto it = elements.cbegin(); it != elements.cend(); ++it) {
            QCOMPARE(e.value(QStringLiteral("ide/") + it.key(), QStringLiteral("<absent>")), it.value());
        }
    }

    // The import tax, IOF and customs values reach the document only inside the import group, which
    // needs a numbered declaration.
    void importValuesNeedANumberedDeclaration_data() {
        QTest::addColumn<Columns>("item");
        // When true, the sample order is used with its second item's declaration number cleared.
        // When false, a single item with the row's columns is used.
        QTest::addColumn<bool>("declaration");  // the sample's declaration, its number removed
        QTest::addColumn<QString>("error");

        // The amount in the message is formatted to two decimals: 10 appears as 10.00.
        QTest::newRow("import tax without a declaration")
            << Columns{{"VALOR_II", A("10")}} << false
            << "Item 1 (código 1001): o item tem valor de II, IOF ou despesas aduaneiras (VALOR_II 10.00)";
        QTest::newRow("IOF without a declaration")
            << Columns{{"VALOR_IOF", A("0.01")}} << false
            << "Item 1 (código 1001): o item tem valor de II, IOF ou despesas aduaneiras (VALOR_IOF 0.01)";
        // The sample order's item 2 carries import tax of 10.00. Clearing the number of its
        // declaration is enough to stop generation.
        QTest::newRow("import values under an unnumbered declaration")
            << Columns{} << true
            << "Item 2 (código 2002): o item tem valor de II, IOF ou despesas aduaneiras (VALOR_II 10.00)";
        // A zero II and a base alone do not stop generation, and neither does IOF 0.004, even
        // though 0.01 does in the second row.
        QTest::newRow("zero values and a base without a declaration pass")
            << Columns{{"VALOR_II", A("0")}, {"VALOR_IOF", A("0.004")}, {"BASE_II", A("100")}} << false << QString();
    }

    void importValuesNeedANumberedDeclaration() {
        QFETCH(Columns, item);
        QFETCH(bool, declaration);
        QFETCH(QString, error);

        int order = 0;
        if (declaration) {
            order = fixture_.InsertSampleOrder(issuer_);
            QList<ItemPedido> itens;
            QVERIFY_RUNS(MostrarItensPedidos(fixture_.Dm(), order, itens));
            // itens[1] is the second item. Its declaration is found through that item's key.
            const QVariant declarationKey =
                fixture_.Value("IMPORTACAO_NFE", "COD_PEDIDOS_ITENS", itens[1].COD_PEDIDOS_ITENS, "COD_IMPORTACAO");
            // Setting NUMERO to null leaves the declaration in place without a number.
            fixture_.Update("IMPORTACAO_NFE", "COD_IMPORTACAO", declarationKey.toInt(), {{"NUMERO", QVariant()}});
        } else {
            order = fixture_.InsertOrder(testsupport::SampleOrder(issuer_));
            fixture_.InsertItem(order, GenerationFixture::With(ItemWithCEST(), item));
        }
        const ResultadoGeracao r = fixture_.Generate(order);
        // A row that passes must still produce a document that is valid against the schema.
        if (error.isEmpty()) {
            QString problem;
            QVERIFY2(!fixture_.ValidDocument(r, &problem).isEmpty(), qPrintable(problem));
            return;
        }
        const QString mismatch = fixture_.FailureMismatch(r, error);
        QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
        // NUM_NF stays empty, so the check stopped generation before the order took a number.
        QCOMPARE(fixture_.Value("PEDIDOS", "COD_PEDIDOS", order, "NUM_NF").toString(), QString());
    }

private:
    // Stores the order's total columns as AplicarTotais left them.
    void StoreTotals(const Pedido &pedido, int order) {
        Columns stored;
        // The same lookup by binding name as in the first test, over the wider list of columns. A
        // name with no binding adds nothing.
        for (const char *column :
             {"BASE_ICMS", "VALOR_ICMS", "VALOR_ICMS_DESONERADO", "BASE_ICMS_SUBST", "VALOR_ICMS_SUBST", "VALOR_FCP",
              "VALOR_FCPST", "VALOR_FCPST_RET", "VALOR_FCP_UFDEST", "VALOR_ICMS_UFDEST", "VALOR_ICMS_UFREMET",
              "VALOR_PIS", "VALOR_COFINS", "BASE_IPI", "VALOR_IPI", "VALOR_TOTAL_II", "DESCONTO", "VALOR_TOTALPRODUTO",
              "VALOR_TOTAL_OUTROS", "VTOTTRIB", "VALOR_TOTALNF"}) {
            for (const auto &c : PedidoColumns().columns()) {
                if (c.name() == QLatin1String(column)) stored.append({QString::fromLatin1(column), c.value(pedido).value()});
            }
        }
        // Generation reads these totals from the order row, so this write must come before
        // Generate.
        fixture_.Update("PEDIDOS", "COD_PEDIDOS", order, stored);
    }

    // The fixture owns the database and the generation; Reset clears it before every row.
    GenerationFixture fixture_;
    // Key of the issuer inserted once in initTestCase, which SampleOrder is given for each order.
    int issuer_ = 0;
};

// Runs the tests under a QCoreApplication, without a GUI.
QTEST_GUILESS_MAIN(TestGenerationTotals)
#include "test_generation_totals.moc"
