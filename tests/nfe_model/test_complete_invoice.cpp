// A complete invoice built through the binding interfaces, group by group in the order the issuing engine
// writes them, is valid against the authority's schema (Signature made optional), and reads back the same.
#include "nfe_model/nfe_v310.h"
#include "tests/nfe_model/invoice_groups.h"
#include "tests/support/schema_validation.h"
#include "tests/support/test_helpers.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {

struct Item {
    const char *cProd, *xProd, *NCM, *CFOP, *uCom, *qCom, *vUnCom, *vProd, *vDesc, *vOutro;
    const char *vBC, *pICMS, *vICMS, *vIPI, *vPIS, *vCOFINS, *vTotTrib;
};

const Item ITEMS[] = {
    {"1001", "PARAFUSO SEXTAVADO 10MM", "73181500", "5101", "UN", "100.0000", "1.5000000000", "150.00", "10.00", "2.50",
     "142.50", "18.00", "25.65", "7.13", "2.35", "10.83", "45.97"},
    {"2002", "PORCA ACO CARBONO", "73181600", "5101", "CX", "2.0000", "45.0000000000", "90.00", "1.00", "0.50", "89.50",
     "18.00", "16.11", "4.48", "1.48", "6.80", "28.87"},
};

void WriteIdentification(const std::shared_ptr<IXMLInfNFe> &inf) {
    auto ide = inf->Get_ide();
    ide->Set_cUF(QStringLiteral("35"));
    ide->Set_cNF(QStringLiteral("12345678"));
    ide->Set_natOp(QStringLiteral("VENDA DE MERCADORIA"));
    ide->Set_indPag(QStringLiteral("1"));
    ide->Set_mod(QStringLiteral("55"));
    ide->Set_serie(QStringLiteral("1"));
    ide->Set_nNF(QStringLiteral("123"));
    ide->Set_dhEmi(QStringLiteral("2024-03-15T10:20:30-03:00"));
    ide->Set_dhSaiEnt(QStringLiteral("2024-03-15T10:20:30-03:00"));
    ide->Set_tpNF(QStringLiteral("1"));
    ide->Set_idDest(QStringLiteral("1"));
    ide->Set_cMunFG(QStringLiteral("3550308"));
    ide->Set_tpImp(QStringLiteral("1"));
    ide->Set_tpEmis(QStringLiteral("1"));
    ide->Set_cDV(QStringLiteral("7"));
    ide->Set_tpAmb(QStringLiteral("2"));
    ide->Set_finNFe(QStringLiteral("1"));
    ide->Set_indFinal(QStringLiteral("0"));
    ide->Set_indPres(QStringLiteral("1"));
    ide->Set_procEmi(QStringLiteral("0"));
    ide->Set_verProc(QStringLiteral("Qv-NFe 1.0"));
}

void WriteParties(const std::shared_ptr<IXMLInfNFe> &inf) {
    auto issuer = inf->Get_emit();
    issuer->Set_CNPJ(QStringLiteral("11222333000181"));
    issuer->Set_xNome(QStringLiteral("METALURGICA EXEMPLO LTDA"));
    issuer->Set_xFant(QStringLiteral("METALEX"));
    auto enderEmit = issuer->Get_enderEmit();
    enderEmit->Set_xLgr(QStringLiteral("RUA DAS INDUSTRIAS"));
    enderEmit->Set_nro(QStringLiteral("100"));
    enderEmit->Set_xCpl(QStringLiteral("GALPAO 2"));
    enderEmit->Set_xBairro(QStringLiteral("DISTRITO INDUSTRIAL"));
    enderEmit->Set_cMun(QStringLiteral("3550308"));
    enderEmit->Set_xMun(QStringLiteral("SAO PAULO"));
    enderEmit->Set_UF(QStringLiteral("SP"));
    enderEmit->Set_CEP(QStringLiteral("01001000"));
    enderEmit->Set_cPais(QStringLiteral("1058"));
    enderEmit->Set_xPais(QStringLiteral("BRASIL"));
    enderEmit->Set_fone(QStringLiteral("1133334444"));
    issuer->Set_IE(QStringLiteral("110042490114"));
    issuer->Set_IM(QStringLiteral("1234567"));
    issuer->Set_CNAE(QStringLiteral("2599399"));
    issuer->Set_CRT(QStringLiteral("3"));

    auto recipient = inf->Get_dest();
    recipient->Set_CNPJ(QStringLiteral("44555666000199"));
    recipient->Set_xNome(QStringLiteral("COMERCIO DE FERRAGENS SAO JOAO LTDA"));
    auto enderDest = recipient->Get_enderDest();
    enderDest->Set_xLgr(QStringLiteral("AVENIDA BRASIL"));
    enderDest->Set_nro(QStringLiteral("2500"));
    enderDest->Set_xCpl(QStringLiteral("LOJA 1"));
    enderDest->Set_xBairro(QStringLiteral("CENTRO"));
    enderDest->Set_cMun(QStringLiteral("3509502"));
    enderDest->Set_xMun(QStringLiteral("CAMPINAS"));
    enderDest->Set_UF(QStringLiteral("SP"));
    enderDest->Set_CEP(QStringLiteral("13010000"));
    enderDest->Set_cPais(QStringLiteral("1058"));
    enderDest->Set_xPais(QStringLiteral("BRASIL"));
    enderDest->Set_fone(QStringLiteral("1932325555"));
    recipient->Set_indIEDest(QStringLiteral("1"));
    recipient->Set_IE(QStringLiteral("244123456119"));
    recipient->Set_email(QStringLiteral("compras@ferragens.example"));
}

// Every value of an item is written through the list's Get_Item, as the engine reaches its items.
void WriteItems(const std::shared_ptr<IXMLInfNFe> &inf) {
    int index = 0;
    for (const Item &item : ITEMS) {
        inf->Get_det()->Add();
        auto det = [&] { return inf->Get_det()->Get_Item(index); };
        det()->Set_nItem(QString::number(index + 1));
        auto prod = det()->Get_prod();
        prod->Set_cProd(QLatin1String(item.cProd));
        prod->Set_cEAN(QString());
        prod->Set_xProd(QLatin1String(item.xProd));
        prod->Set_NCM(QLatin1String(item.NCM));
        prod->Set_CFOP(QLatin1String(item.CFOP));
        prod->Set_uCom(QLatin1String(item.uCom));
        prod->Set_qCom(QLatin1String(item.qCom));
        prod->Set_vUnCom(QLatin1String(item.vUnCom));
        prod->Set_vProd(QLatin1String(item.vProd));
        prod->Set_cEANTrib(QString());
        prod->Set_uTrib(QLatin1String(item.uCom));
        prod->Set_qTrib(QLatin1String(item.qCom));
        prod->Set_vUnTrib(QLatin1String(item.vUnCom));
        prod->Set_vDesc(QLatin1String(item.vDesc));
        prod->Set_vOutro(QLatin1String(item.vOutro));
        prod->Set_indTot(QStringLiteral("1"));

        det()->Get_imposto()->Set_vTotTrib(QLatin1String(item.vTotTrib));
        auto icms = det()->Get_imposto()->Get_ICMS()->Get_ICMS00();
        icms->Set_orig(QStringLiteral("0"));
        icms->Set_CST(QStringLiteral("00"));
        icms->Set_modBC(QStringLiteral("3"));
        icms->Set_vBC(QLatin1String(item.vBC));
        icms->Set_pICMS(QLatin1String(item.pICMS));
        icms->Set_vICMS(QLatin1String(item.vICMS));
        auto ipi = det()->Get_imposto()->Get_IPI();
        ipi->Set_cEnq(QStringLiteral("999"));
        auto ipiTrib = ipi->Get_IPITrib();
        ipiTrib->Set_CST(QStringLiteral("50"));
        ipiTrib->Set_vBC(QLatin1String(item.vBC));
        ipiTrib->Set_pIPI(QStringLiteral("5.00"));
        ipiTrib->Set_vIPI(QLatin1String(item.vIPI));
        auto pis = det()->Get_imposto()->Get_PIS()->Get_PISAliq();
        pis->Set_CST(QStringLiteral("01"));
        pis->Set_vBC(QLatin1String(item.vBC));
        pis->Set_pPIS(QStringLiteral("1.65"));
        pis->Set_vPIS(QLatin1String(item.vPIS));
        auto cofins = det()->Get_imposto()->Get_COFINS()->Get_COFINSAliq();
        cofins->Set_CST(QStringLiteral("01"));
        cofins->Set_vBC(QLatin1String(item.vBC));
        cofins->Set_pCOFINS(QStringLiteral("7.60"));
        cofins->Set_vCOFINS(QLatin1String(item.vCOFINS));
        ++index;
    }
}

void WriteTotals(const std::shared_ptr<IXMLInfNFe> &inf) {
    auto tot = inf->Get_total()->Get_ICMSTot();
    tot->Set_vBC(QStringLiteral("232.00"));
    tot->Set_vICMS(QStringLiteral("41.76"));
    tot->Set_vICMSDeson(QStringLiteral("0.00"));
    tot->Set_vBCST(QStringLiteral("0.00"));
    tot->Set_vST(QStringLiteral("0.00"));
    tot->Set_vProd(QStringLiteral("240.00"));
    tot->Set_vFrete(QStringLiteral("0.00"));
    tot->Set_vSeg(QStringLiteral("0.00"));
    tot->Set_vDesc(QStringLiteral("11.00"));
    tot->Set_vII(QStringLiteral("0.00"));
    tot->Set_vIPI(QStringLiteral("11.61"));
    tot->Set_vPIS(QStringLiteral("3.83"));
    tot->Set_vCOFINS(QStringLiteral("17.63"));
    tot->Set_vOutro(QStringLiteral("3.00"));
    tot->Set_vNF(QStringLiteral("243.61"));
    tot->Set_vTotTrib(QStringLiteral("74.84"));
}

void WriteTransport(const std::shared_ptr<IXMLInfNFe> &inf) {
    auto transp = inf->Get_transp();
    transp->Set_modFrete(QStringLiteral("0"));
    auto carrier = transp->Get_transporta();
    carrier->Set_CNPJ(QStringLiteral("77888999000155"));
    carrier->Set_xNome(QStringLiteral("TRANSPORTES RAPIDOS LTDA"));
    carrier->Set_IE(QStringLiteral("110042490114"));
    carrier->Set_xEnder(QStringLiteral("RODOVIA ANHANGUERA KM 20"));
    carrier->Set_xMun(QStringLiteral("SAO PAULO"));
    carrier->Set_UF(QStringLiteral("SP"));
    auto vehicle = transp->Get_veicTransp();
    vehicle->Set_placa(QStringLiteral("ABC1234"));
    vehicle->Set_UF(QStringLiteral("SP"));
    const char *trailers[] = {"DEF5678", "GHI9012"};
    for (int i = 0; i < 2; ++i) {
        transp->Get_reboque()->Add();
        transp->Get_reboque()->Get_Item(i)->Set_placa(QLatin1String(trailers[i]));
        transp->Get_reboque()->Get_Item(i)->Set_UF(QStringLiteral("SP"));
    }
    transp->Get_vol()->Add();
    if (transp->Get_vol()->Count() < 1) return;
    auto vol = transp->Get_vol()->Get_Item(0);
    vol->Set_qVol(QStringLiteral("3"));
    vol->Set_esp(QStringLiteral("CAIXA"));
    vol->Set_marca(QStringLiteral("METALEX"));
    vol->Set_nVol(QStringLiteral("1/3"));
    vol->Set_pesoL(QStringLiteral("25.500"));
    vol->Set_pesoB(QStringLiteral("27.000"));
}

void WriteAdditional(const std::shared_ptr<IXMLInfNFe> &inf) {
    auto infAdic = inf->Get_infAdic();
    infAdic->Set_infAdFisco(QStringLiteral("DOCUMENTO EMITIDO EM AMBIENTE DE HOMOLOGACAO"));
    infAdic->Set_infCpl(QStringLiteral("PEDIDO 4521 - ENTREGA NO PERIODO DA MANHA"));
}

}  // namespace

class TestCompleteInvoice : public QObject {
    Q_OBJECT

private slots:
    void builtInvoiceIsValidAndReadsBack_data();
    void builtInvoiceIsValidAndReadsBack();
};

void TestCompleteInvoice::builtInvoiceIsValidAndReadsBack_data() {
    QTest::addColumn<bool>("withCard");
    QTest::newRow("as the issuing engine writes it") << false;
    QTest::newRow("with a card payment") << true;
}

void TestCompleteInvoice::builtInvoiceIsValidAndReadsBack() {
    QFETCH(bool, withCard);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());

    auto nfe = NewNFe();
    nfe->OwnerDocument()->SetEncoding(QStringLiteral("UTF-8"));
    auto inf = nfe->Get_infNFe();
    inf->Set_versao(QStringLiteral("3.10"));
    inf->Set_Id(QStringLiteral("NFe35240311222333000181550010000001231123456787"));
    WriteIdentification(inf);
    WriteParties(inf);
    WriteItems(inf);
    WriteTotals(inf);
    WriteTransport(inf);
    WriteBilling(inf);
    if (withCard) WriteCardPayment(inf, QStringLiteral("1"));
    WriteAdditional(inf);

    const QString file = dir.filePath(QStringLiteral("NFe_123_15032024.xml"));
    nfe->OwnerDocument()->SaveToFile(file);
    const QByteArray xml = testsupport::ReadAll(file);
    QVERIFY(xml.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
    QCOMPARE(xml.contains("<tpIntegra>1</tpIntegra>"), withCard);

    const QString schemas = testsupport::CopySchemasWithOptionalSignature(QStringLiteral("PL_008i2"), dir.path());
    const QString errors = testsupport::ValidateAgainstSchema(xml, schemas + QStringLiteral("/nfe_v3.10.xsd"));
    QVERIFY2(errors.isEmpty(), qPrintable(errors));

    // What the printing reads back from the saved file.
    auto loaded = LoadNFe(file);
    auto loadedInf = loaded->Get_infNFe();
    QCOMPARE(loadedInf->Get_ide()->Get_nNF(), QStringLiteral("123"));
    QCOMPARE(loadedInf->Get_det()->Count(), 2);
    QCOMPARE(loadedInf->Get_det()->Get_Item(1)->Get_prod()->Get_xProd(), QStringLiteral("PORCA ACO CARBONO"));
    QCOMPARE(loadedInf->Get_det()->Get_Item(0)->Get_imposto()->Get_IPI()->Get_IPITrib()->Get_vIPI(),
             QStringLiteral("7.13"));
    QCOMPARE(loadedInf->Get_transp()->Get_reboque()->Get_Item(1)->Get_placa(), QStringLiteral("GHI9012"));
    auto dups = loadedInf->Get_cobr()->Get_dup();
    QCOMPARE(dups->Count(), 2);
    QCOMPARE(dups->Get_Item(1)->Get_dVenc(), QStringLiteral("2024-05-15"));
    QCOMPARE(loadedInf->Get_infAdic()->Get_infCpl(), QStringLiteral("PEDIDO 4521 - ENTREGA NO PERIODO DA MANHA"));
}

QTEST_GUILESS_MAIN(TestCompleteInvoice)
#include "test_complete_invoice.moc"
