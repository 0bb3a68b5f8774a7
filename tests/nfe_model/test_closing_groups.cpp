// The groups that close infNFe: billing (cobr, fat, dup), payment (pag, card), additional information
// (infAdic, obsCont, obsFisco, procRef), export, purchase and sugar cane (cana, forDia, deduc).
#include "nfe_model/nfe_v310.h"
#include "tests/nfe_model/invoice_groups.h"
#include "tests/support/schema_validation.h"
#include "tests/support/test_helpers.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>

namespace {

using testsupport::ErrorOf;

// The fixtures directory comes from the QVNFE_FIXTURES_DIR compile definition.
const QString FIXTURES = QStringLiteral(QVNFE_FIXTURES_DIR);

// Wraps the given infNFe content in NFe/infNFe with the nfe namespace and binds the loaded
// document as IXMLTNFe. The fragments carry no ide or other required groups, so they test only the
// binding's behaviour, not schema validity.
std::shared_ptr<IXMLTNFe> LoadFragment(const QByteArray &infNFeContent) {
    const QByteArray xml =
        "<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe>" + infNFeContent + "</infNFe></NFe>";
    return GetDocBinding<IXMLTNFe>(LoadXMLData(xml), "NFe", &NewTXMLTNFe, NFE_NAMESPACE);
}

// Strips the infNFe tags from its serialization. E.g. "<infNFe><cana>…</cana></infNFe>" loses
// everything up to the first '>' (the 8-character start tag, which has no xmlns because the
// namespace is declared on NFe) and the final 9 characters, leaving "<cana>…</cana>".
QByteArray InfNFeBody(const std::shared_ptr<IXMLTNFe> &nfe) {
    QByteArray xml = nfe->Get_infNFe()->XML();
    xml.remove(0, xml.indexOf('>') + 1);
    xml.chop(QByteArray("</infNFe>").size());
    return xml;
}

// Writes every closing group, member by member in schema order, through the interfaces.
void WriteClosingGroups(const std::shared_ptr<IXMLInfNFe> &inf) {
    // The billing and card payment come from invoice_groups.h, the card with tpIntegra "2".
    WriteBilling(inf);
    WriteCardPayment(inf, QStringLiteral("2"));

    // Groups are first touched in the order cobr, pag, infAdic, exporta, compra, cana; since the
    // first touch decides element order, this sequence is what lets the saved NFe validate.
    auto infAdic = inf->Get_infAdic();
    infAdic->Set_infAdFisco(QStringLiteral("DOCUMENTO EMITIDO EM AMBIENTE DE HOMOLOGACAO"));
    infAdic->Set_infCpl(QStringLiteral("PEDIDO 4521"));
    // xCampo is written as an attribute and xTexto as a child element, as the obsFisco check in
    // everyClosingGroupWrittenIsValid shows.
    infAdic->Get_obsCont()->Set_xCampo(QStringLiteral("Vendedor"));
    infAdic->Get_obsCont()->Set_xTexto(QStringLiteral("JOAO"));
    infAdic->Get_obsFisco()->Set_xCampo(QStringLiteral("Regime"));
    infAdic->Get_obsFisco()->Set_xTexto(QStringLiteral("ESPECIAL"));
    infAdic->Get_procRef()->Set_nProc(QStringLiteral("0012345"));
    infAdic->Get_procRef()->Set_indProc(QStringLiteral("0"));

    auto exporta = inf->Get_exporta();
    exporta->Set_UFSaidaPais(QStringLiteral("SP"));
    exporta->Set_xLocExporta(QStringLiteral("PORTO DE SANTOS"));
    exporta->Set_xLocDespacho(QStringLiteral("RECINTO ALFANDEGADO"));

    auto compra = inf->Get_compra();
    compra->Set_xNEmp(QStringLiteral("NE 2024/001"));
    compra->Set_xPed(QStringLiteral("4521"));
    compra->Set_xCont(QStringLiteral("CT-77"));

    auto cana = inf->Get_cana();
    cana->Set_safra(QStringLiteral("2023/2024"));
    cana->Set_ref(QStringLiteral("03/2024"));
    // Two forDia are added, with dia as an attribute and each qtde 1500.5.
    for (int day = 1; day <= 2; ++day) {
        auto forDia = cana->Get_forDia()->Add();
        forDia->Set_dia(QString::number(day));
        forDia->Set_qtde(QStringLiteral("1500.5"));
    }
    // Set after the loop, so qTotMes follows the last forDia. The totals agree with each other: 2
    // × 1500.5 = 3001, 3001 + 10000 = 13001.
    cana->Set_qTotMes(QStringLiteral("3001"));
    cana->Set_qTotAnt(QStringLiteral("10000"));
    cana->Set_qTotGer(QStringLiteral("13001"));
    // deduc is first touched after qTotGer; vTotDed repeats its vDed of 100.00, and vLiqFor is
    // 5000.00 − 100.00 = 4900.00.
    cana->Get_deduc()->Set_xDed(QStringLiteral("FRETE"));
    cana->Get_deduc()->Set_vDed(QStringLiteral("100.00"));
    cana->Set_vFor(QStringLiteral("5000.00"));
    cana->Set_vTotDed(QStringLiteral("100.00"));
    cana->Set_vLiqFor(QStringLiteral("4900.00"));
}

}  // namespace

class TestClosingGroups : public QObject {
    Q_OBJECT

private slots:
    void everyClosingGroupWrittenIsValid();
    void instalments();
    void cardReadsTheSchemasName_data();
    void cardReadsTheSchemasName();
    void groupsBoundToTheirFirstElement_data();
    void groupsBoundToTheirFirstElement();
    void attributesAndListsOfTheClosingGroups();
};

// Loads a fixture that already holds infNFe up to transp, appends every closing group, checks
// three serialized spots and then validates the whole document against nfe_v3.10.xsd.
void TestClosingGroups::everyClosingGroupWrittenIsValid() {
    auto nfe = LoadNFe(FIXTURES + QStringLiteral("/nfe_ate_transp.xml"));
    WriteClosingGroups(nfe->Get_infNFe());
    const QByteArray xml = nfe->OwnerDocument()->SaveToXML();
    // The setter is Set_TpIntegra, but the element written is the schema's lowercase tpIntegra.
    QVERIFY(xml.contains("<card><tpIntegra>2</tpIntegra><CNPJ>"));
    QVERIFY(xml.contains("<obsFisco xCampo=\"Regime\"><xTexto>ESPECIAL</xTexto></obsFisco>"));
    QVERIFY(xml.contains("<forDia dia=\"2\"><qtde>1500.5</qtde></forDia><qTotMes>"));

    // A temporary directory local to this test, removed when the function returns.
    QTemporaryDir dir;
    const QString schemas = testsupport::CopySchemasWithOptionalSignature(QStringLiteral("PL_008i2"), dir.path());
    const QString errors = testsupport::ValidateAgainstSchema(xml, schemas + QStringLiteral("/nfe_v3.10.xsd"));
    QVERIFY2(errors.isEmpty(), qPrintable(errors));
}

void TestClosingGroups::instalments() {
    auto nfe = NewNFe();
    auto cobr = nfe->Get_infNFe()->Get_cobr();
    auto dups = cobr->Get_dup();
    QCOMPARE(dups->Count(), 0);
    // Repeated Get_dup calls return the same list object, so items added through one are seen
    // through the other.
    QCOMPARE(cobr->Get_dup().get(), dups.get());
    for (int n = 0; n < 3; ++n) {
        auto added = dups->Add();
        QCOMPARE(dups->Count(), n + 1);
        // Add appends and returns the new item, which is then found at index n.
        QCOMPARE(dups->Get_Item(n).get(), added.get());
    }
    dups->Get_Item(0)->Set_dVenc(QStringLiteral("15/03/2024"));  // stored as given, whatever its format
    // vDup, like dVenc, is read back exactly as given, with the comma intact.
    dups->Get_Item(0)->Set_vDup(QStringLiteral("1,50"));
    QCOMPARE(dups->Get_Item(0)->Get_vDup(), QStringLiteral("1,50"));
    // With three items, index 3 throws XmlError, and the message names the index.
    QCOMPARE(ErrorOf<XmlError>([&] { dups->Get_Item(3); }), QStringLiteral("List index out of bounds (3)"));
    // fat reached only now goes after the instalments; an insert at 0 goes before everything.
    cobr->Get_fat()->Set_nFat(QStringLiteral("9"));
    // The inserted dup becomes index 0, so the one carrying dVenc moves to index 1.
    auto first = dups->Insert(0);
    QCOMPARE(dups->Get_Item(0).get(), first.get());
    // Untouched dup items serialize as "<dup/>", and fat comes last because it was touched after
    // the instalments.
    QCOMPARE(cobr->XML(), QByteArray("<cobr><dup/><dup><dVenc>15/03/2024</dVenc><vDup>1,50</vDup></dup><dup/><dup/>"
                                     "<fat><nFat>9</nFat></fat></cobr>"));

    // A loaded cobr: its instalments in document order from the first call, other children left alone.
    auto loaded =
        LoadFragment("<cobr><fat><nFat>1</nFat></fat><dup><nDup>1/1</nDup></dup><dup><nDup>1/2</nDup></dup></cobr>");
    // In the loaded cobr, fat comes first in the document; Get_dup gathers both dup siblings after
    // it.
    auto loadedDups = loaded->Get_infNFe()->Get_cobr()->Get_dup();
    QCOMPARE(loadedDups->Count(), 2);
    QCOMPARE(loadedDups->Get_Item(1)->Get_nDup(), QStringLiteral("1/2"));
    // fat keeps its place and value; collecting the dup list did not move it.
    QCOMPARE(loaded->Get_infNFe()->Get_cobr()->Get_fat()->Get_nFat(), QStringLiteral("1"));
}

void TestClosingGroups::cardReadsTheSchemasName_data() {
    QTest::addColumn<QByteArray>("card");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QByteArray>("after");
    QTest::newRow("schema's name") << QByteArray("<tpIntegra>2</tpIntegra>") << "2"
                                   << QByteArray("<tpIntegra>2</tpIntegra>");
    // A card holding TpIntegra (capital T) is a different element, so the read finds nothing and
    // appends an empty tpIntegra after it, as with the absent row.
    QTest::newRow("capital T is another element") << QByteArray("<TpIntegra>2</TpIntegra>") << ""
                                                  << QByteArray("<TpIntegra>2</TpIntegra><tpIntegra></tpIntegra>");
    QTest::newRow("absent") << QByteArray("<CNPJ>1</CNPJ>") << ""
                            << QByteArray("<CNPJ>1</CNPJ><tpIntegra></tpIntegra>");
}

void TestClosingGroups::cardReadsTheSchemasName() {
    QFETCH(QByteArray, card);
    QFETCH(QString, value);
    QFETCH(QByteArray, after);
    // A minimal pag with one card; the card content comes from the row.
    auto nfe = LoadFragment("<pag><tPag>03</tPag><vPag>1.00</vPag><card>" + card + "</card></pag>");
    auto pags = nfe->Get_infNFe()->Get_pag();
    QCOMPARE(pags->Count(), 1);
    auto loadedCard = pags->Get_Item(0)->Get_card();
    QCOMPARE(loadedCard->Get_TpIntegra(), value);
    // The read appended the empty tpIntegra wherever none existed; the capitalised element stays
    // untouched.
    QCOMPARE(loadedCard->XML(), "<card>" + after + "</card>");
    // The setter writes into the lowercase tpIntegra, whether loaded or just appended by the read.
    loadedCard->Set_TpIntegra(QStringLiteral("1"));
    QCOMPARE(loadedCard->Get_TpIntegra(), QStringLiteral("1"));
    QVERIFY(loadedCard->XML().contains("<tpIntegra>1</tpIntegra>"));
}

// Each "before" holds repeated groups of one name; "after" differs only in the first of them.
void TestClosingGroups::groupsBoundToTheirFirstElement_data() {
    QTest::addColumn<QString>("group");
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("after");
    QTest::newRow("obsCont") << "obsCont"
                             << QByteArray(R"(<infAdic><obsCont xCampo="a"><xTexto>1</xTexto></obsCont>)"
                                           R"(<obsCont xCampo="b"><xTexto>2</xTexto></obsCont>)"
                                           R"(<obsCont xCampo="c"><xTexto>3</xTexto></obsCont></infAdic>)")
                             << QByteArray(R"(<infAdic><obsCont xCampo="a"><xTexto>novo</xTexto></obsCont>)"
                                           R"(<obsCont xCampo="b"><xTexto>2</xTexto></obsCont>)"
                                           R"(<obsCont xCampo="c"><xTexto>3</xTexto></obsCont></infAdic>)");
    QTest::newRow("obsFisco") << "obsFisco"
                              << QByteArray(R"(<infAdic><obsFisco xCampo="a"><xTexto>1</xTexto></obsFisco>)"
                                            R"(<obsFisco xCampo="b"><xTexto>2</xTexto></obsFisco></infAdic>)")
                              << QByteArray(R"(<infAdic><obsFisco xCampo="a"><xTexto>novo</xTexto></obsFisco>)"
                                            R"(<obsFisco xCampo="b"><xTexto>2</xTexto></obsFisco></infAdic>)");
    QTest::newRow("procRef")
        << "procRef"
        << QByteArray("<infAdic><procRef><nProc>1</nProc></procRef><procRef><nProc>2</nProc></procRef></infAdic>")
        << QByteArray("<infAdic><procRef><nProc>novo</nProc></procRef><procRef><nProc>2</nProc></procRef></infAdic>");
    QTest::newRow("deduc") << "deduc"
                           << QByteArray("<cana><deduc><xDed>1</xDed></deduc><deduc><xDed>2</xDed></deduc></cana>")
                           << QByteArray("<cana><deduc><xDed>novo</xDed></deduc><deduc><xDed>2</xDed></deduc></cana>");
}

// The singular getters bind to the first element of that name and leave the later siblings as
// loaded; the xCampo reads confirm it is the "a" element.
void TestClosingGroups::groupsBoundToTheirFirstElement() {
    QFETCH(QString, group);
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);
    auto nfe = LoadFragment(before);
    auto inf = nfe->Get_infNFe();
    const QString novo = QStringLiteral("novo");
    if (group == QLatin1String("obsCont")) {
        QCOMPARE(inf->Get_infAdic()->Get_obsCont()->Get_xCampo(), QStringLiteral("a"));
        inf->Get_infAdic()->Get_obsCont()->Set_xTexto(novo);
    } else if (group == QLatin1String("obsFisco")) {
        QCOMPARE(inf->Get_infAdic()->Get_obsFisco()->Get_xCampo(), QStringLiteral("a"));
        inf->Get_infAdic()->Get_obsFisco()->Set_xTexto(novo);
    } else if (group == QLatin1String("procRef")) {
        inf->Get_infAdic()->Get_procRef()->Set_nProc(novo);
    } else {
        inf->Get_cana()->Get_deduc()->Set_xDed(novo);
    }
    // The whole infNFe body is compared, so any change to a later sibling would also fail.
    QCOMPARE(InfNFeBody(nfe), after);
}

void TestClosingGroups::attributesAndListsOfTheClosingGroups() {
    // xCampo is an attribute: setting it leaves the xTexto element as it was.
    auto nfe = LoadFragment("<infAdic><obsFisco><xTexto>t</xTexto></obsFisco></infAdic>");
    // Loaded without an xCampo attribute.
    auto obsFisco = nfe->Get_infNFe()->Get_infAdic()->Get_obsFisco();
    obsFisco->Set_xCampo(QStringLiteral("c"));
    QCOMPARE(obsFisco->Get_xTexto(), QStringLiteral("t"));
    // The attribute goes on the start tag; the xTexto child keeps its text.
    QCOMPARE(obsFisco->XML(), QByteArray(R"(<obsFisco xCampo="c"><xTexto>t</xTexto></obsFisco>)"));

    // forDia: one list per cana, the forDia children in document order; dia is an attribute.
    auto loaded = LoadFragment(R"(<cana><safra>2024</safra><forDia dia="1"><qtde>10</qtde></forDia><ref>03/2024</ref>)"
                               R"(<forDia dia="2"><qtde>20</qtde></forDia></cana>)");
    // The forDia elements are split by ref, not adjacent.
    auto cana = loaded->Get_infNFe()->Get_cana();
    auto days = cana->Get_forDia();
    QCOMPARE(cana->Get_forDia().get(), days.get());
    // Both forDia are counted in document order, even with ref between them.
    QCOMPARE(days->Count(), 2);
    QCOMPARE(days->Get_Item(0)->Get_dia(), QStringLiteral("1"));
    QCOMPARE(days->Get_Item(1)->Get_qtde(), QStringLiteral("20"));
    auto added = days->Add();
    added->Set_dia(QStringLiteral("3"));
    added->Set_qtde(QStringLiteral("30"));
    QCOMPARE(days->Count(), 3);
    // Only the new item's own serialization is checked, not where it was placed in cana.
    QCOMPARE(added->XML(), QByteArray(R"(<forDia dia="3"><qtde>30</qtde></forDia>)"));
    // ref still reads back unchanged after the list was extended.
    QCOMPARE(cana->Get_ref(), QStringLiteral("03/2024"));
}

// Runs the tests under a QCoreApplication; the moc include is needed because the Q_OBJECT class is
// declared in this .cpp.
QTEST_GUILESS_MAIN(TestClosingGroups)
#include "test_closing_groups.moc"
