// Identification, parties, items, transport and specific products of an invoice: written through the
// interfaces, saved, loaded back and validated. Member names, order and forms against the schema are
// test_conformance's.
#include "nfe_model/nfe_v310.h"
#include "tests/support/schema_validation.h"
#include "tests/support/test_helpers.h"

#include <QTemporaryDir>
#include <QtTest>

#include <vector>

namespace {

using testsupport::ErrorOf;

// One text member of an interface with the value a test gives it.
template <class I>
struct Field {
    const char *name;
    QString (I::*get)();
    void (I::*set)(const QString &);
    QString value;
};
#define FIELD(I, n, v) \
    Field<I> { #n, &I::Get_##n, &I::Set_##n, QString::fromUtf8(v) }

template <class I>
void Write(const std::shared_ptr<I> &node, const std::vector<Field<I>> &fields) {
    for (const Field<I> &f : fields) ((*node).*f.set)(f.value);
}

// Empty when every member reads back its value, else the first member that does not.
template <class I>
QString Mismatch(const std::shared_ptr<I> &node, const std::vector<Field<I>> &fields) {
    for (const Field<I> &f : fields) {
        const QString got = ((*node).*f.get)();
        if (got != f.value) return QStringLiteral("%1: '%2' instead of '%3'").arg(f.name, got, f.value);
    }
    return {};
}

#define CHECK_FIELDS(node, fields)                          \
    do {                                                    \
        const QString mismatch = Mismatch(node, fields);    \
        QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch)); \
    } while (false)

// The local names of a node's children, in document order.
QString Names(const std::shared_ptr<IXMLNode> &node) {
    QStringList names;
    for (int i = 0; i < node->ChildNodeCount(); ++i) names << node->ChildNode(i)->LocalName();
    return names.join(QLatin1Char(','));
}

std::shared_ptr<IXMLTNFe> LoadNFeData(const QByteArray &infNFeContent) {
    const QByteArray xml =
        R"(<NFe xmlns="http://www.portalfiscal.inf.br/nfe"><infNFe>)" + infNFeContent + "</infNFe></NFe>";
    return GetDocBinding<IXMLTNFe>(LoadXMLData(xml), "NFe", &NewTXMLTNFe, NFE_NAMESPACE);
}

// --- the values of the invoice built by invoiceRoundTrip ------------------------------------------

const std::vector<Field<IXMLIde>> kIde = {
    FIELD(IXMLIde, cUF, "35"),
    FIELD(IXMLIde, cNF, "12345678"),
    FIELD(IXMLIde, natOp, "Venda de mercadoria"),
    FIELD(IXMLIde, indPag, "0"),
    FIELD(IXMLIde, mod, "55"),
    FIELD(IXMLIde, serie, "1"),
    FIELD(IXMLIde, nNF, "1001"),
    FIELD(IXMLIde, dhEmi, "2016-03-10T10:20:30-03:00"),
    FIELD(IXMLIde, dhSaiEnt, "2016-03-10T11:00:00-03:00"),
    FIELD(IXMLIde, tpNF, "1"),
    FIELD(IXMLIde, idDest, "3"),
    FIELD(IXMLIde, cMunFG, "3550308"),
    FIELD(IXMLIde, tpImp, "1"),
    FIELD(IXMLIde, tpEmis, "1"),
    FIELD(IXMLIde, cDV, "7"),
    FIELD(IXMLIde, tpAmb, "2"),
    FIELD(IXMLIde, finNFe, "1"),
    FIELD(IXMLIde, indFinal, "0"),
    FIELD(IXMLIde, indPres, "9"),
    FIELD(IXMLIde, procEmi, "0"),
    FIELD(IXMLIde, verProc, "Qv-NFe 1.0"),
};
const std::vector<Field<IXMLEmit>> kEmitHead = {
    FIELD(IXMLEmit, CNPJ, "11222333000181"),
    FIELD(IXMLEmit, xNome, "Comércio de Peças Ação Ltda"),
    FIELD(IXMLEmit, xFant, "Peças & Cia"),
};
const std::vector<Field<IXMLEmit>> kEmitTail = {
    FIELD(IXMLEmit, IE, "110042490114"),
    FIELD(IXMLEmit, IM, "12345"),
    FIELD(IXMLEmit, CNAE, "4530703"),
    FIELD(IXMLEmit, CRT, "3"),
};
const std::vector<Field<IXMLTEnderEmi>> kEnderEmit = {
    FIELD(IXMLTEnderEmi, xLgr, "Rua das Flores"),
    FIELD(IXMLTEnderEmi, nro, "100"),
    FIELD(IXMLTEnderEmi, xCpl, "Sala 2"),
    FIELD(IXMLTEnderEmi, xBairro, "Centro"),
    FIELD(IXMLTEnderEmi, cMun, "3550308"),
    FIELD(IXMLTEnderEmi, xMun, "São Paulo"),
    FIELD(IXMLTEnderEmi, UF, "SP"),
    FIELD(IXMLTEnderEmi, CEP, "01001000"),
    FIELD(IXMLTEnderEmi, cPais, "1058"),
    FIELD(IXMLTEnderEmi, xPais, "BRASIL"),
    FIELD(IXMLTEnderEmi, fone, "1133334444"),
};
const std::vector<Field<IXMLDest>> kDestHead = {FIELD(IXMLDest, xNome, "Importadora del Sur SA")};
const std::vector<Field<IXMLDest>> kDestTail = {
    FIELD(IXMLDest, indIEDest, "9"),
    FIELD(IXMLDest, email, "compras@delsur.example"),
};
const std::vector<Field<IXMLTEndereco>> kEnderDest = {
    FIELD(IXMLTEndereco, xLgr, "Avenida Libertador"),
    FIELD(IXMLTEndereco, nro, "2000"),
    FIELD(IXMLTEndereco, xCpl, "Piso 3"),
    FIELD(IXMLTEndereco, xBairro, "Retiro"),
    FIELD(IXMLTEndereco, cMun, "9999999"),
    FIELD(IXMLTEndereco, xMun, "EXTERIOR"),
    FIELD(IXMLTEndereco, UF, "EX"),
    FIELD(IXMLTEndereco, CEP, "00000000"),
    FIELD(IXMLTEndereco, cPais, "0639"),
    FIELD(IXMLTEndereco, xPais, "ARGENTINA"),
    FIELD(IXMLTEndereco, fone, "541143215678"),
};
const std::vector<Field<IXMLTLocal>> kRetirada = {
    FIELD(IXMLTLocal, CNPJ, "11222333000262"),
    FIELD(IXMLTLocal, xLgr, "Rua do Depósito"),
    FIELD(IXMLTLocal, nro, "5"),
    FIELD(IXMLTLocal, xCpl, "Galpão 1"),
    FIELD(IXMLTLocal, xBairro, "Brás"),
    FIELD(IXMLTLocal, cMun, "3550308"),
    FIELD(IXMLTLocal, xMun, "São Paulo"),
    FIELD(IXMLTLocal, UF, "SP"),
};
const std::vector<Field<IXMLTLocal>> kEntrega = {
    FIELD(IXMLTLocal, CPF, "52998224725"), FIELD(IXMLTLocal, xLgr, "Rua do Porto"),
    FIELD(IXMLTLocal, nro, "77"),          FIELD(IXMLTLocal, xCpl, "Armazém 4"),
    FIELD(IXMLTLocal, xBairro, "Cais"),    FIELD(IXMLTLocal, cMun, "3548500"),
    FIELD(IXMLTLocal, xMun, "Santos"),     FIELD(IXMLTLocal, UF, "SP"),
};
const std::vector<Field<IXMLAutXML>> kAutXML = {FIELD(IXMLAutXML, CPF, "11144477735")};

std::vector<Field<IXMLProd>> ProdFields(const char *code, const char *name, const char *ncm) {
    return {
        FIELD(IXMLProd, cProd, code),
        FIELD(IXMLProd, cEAN, ""),
        FIELD(IXMLProd, xProd, name),
        FIELD(IXMLProd, NCM, ncm),
    };
}
const std::vector<Field<IXMLProd>> kProdValues = {
    FIELD(IXMLProd, CFOP, "7101"),
    FIELD(IXMLProd, uCom, "UN"),
    FIELD(IXMLProd, qCom, "2.0000"),
    FIELD(IXMLProd, vUnCom, "150.5000000000"),
    FIELD(IXMLProd, vProd, "301.00"),
    FIELD(IXMLProd, cEANTrib, ""),
    FIELD(IXMLProd, uTrib, "UN"),
    FIELD(IXMLProd, qTrib, "2.0000"),
    FIELD(IXMLProd, vUnTrib, "150.5000000000"),
    FIELD(IXMLProd, vDesc, "1.00"),
    FIELD(IXMLProd, vOutro, "0.50"),
    FIELD(IXMLProd, indTot, "1"),
};
const std::vector<Field<IXMLDI>> kDI = {
    FIELD(IXMLDI, nDI, "1601234567"), FIELD(IXMLDI, dDI, "2016-02-01"),     FIELD(IXMLDI, xLocDesemb, "Santos"),
    FIELD(IXMLDI, UFDesemb, "SP"),    FIELD(IXMLDI, dDesemb, "2016-02-03"), FIELD(IXMLDI, tpViaTransp, "1"),
    FIELD(IXMLDI, vAFRMM, "12.34"),   FIELD(IXMLDI, tpIntermedio, "2"),     FIELD(IXMLDI, CNPJ, "44555666000170"),
    FIELD(IXMLDI, UFTerceiro, "RJ"),  FIELD(IXMLDI, cExportador, "EXP-01"),
};
std::vector<Field<IXMLAdi>> AdiFields(const char *number) {
    return {
        FIELD(IXMLAdi, nAdicao, number), FIELD(IXMLAdi, nSeqAdic, number),     FIELD(IXMLAdi, cFabricante, "FAB-9"),
        FIELD(IXMLAdi, vDescDI, "0.00"), FIELD(IXMLAdi, nDraw, "20160000001"),
    };
}
const QStringList kNVE = {QStringLiteral("AA0001"), QStringLiteral("BB0002")};
const std::vector<Field<IXMLComb>> kComb = {
    FIELD(IXMLComb, cProdANP, "320102001"), FIELD(IXMLComb, pMixGN, "12.50"), FIELD(IXMLComb, CODIF, "123"),
    FIELD(IXMLComb, qTemp, "1000.0000"),    FIELD(IXMLComb, UFCons, "SP"),
};
const std::vector<Field<IXMLCIDE>> kCIDE = {
    FIELD(IXMLCIDE, qBCProd, "1000.0000"),
    FIELD(IXMLCIDE, vAliqProd, "0.1000"),
    FIELD(IXMLCIDE, vCIDE, "100.00"),
};
const std::vector<Field<IXMLEncerrante>> kEncerrante = {
    FIELD(IXMLEncerrante, nBico, "3"),          FIELD(IXMLEncerrante, nBomba, "1"),
    FIELD(IXMLEncerrante, nTanque, "2"),        FIELD(IXMLEncerrante, vEncIni, "1000.000"),
    FIELD(IXMLEncerrante, vEncFin, "2000.000"),
};
const std::vector<Field<IXMLTransporta>> kTransporta = {
    FIELD(IXMLTransporta, CNPJ, "33444555000190"), FIELD(IXMLTransporta, xNome, "Transportes Rápidos"),
    FIELD(IXMLTransporta, IE, "110042490114"),     FIELD(IXMLTransporta, xEnder, "Rodovia BR-116, km 10"),
    FIELD(IXMLTransporta, xMun, "Guarulhos"),      FIELD(IXMLTransporta, UF, "SP"),
};
const std::vector<Field<IXMLTVeiculo>> kVeicTransp = {
    FIELD(IXMLTVeiculo, placa, "ABC1234"), FIELD(IXMLTVeiculo, UF, "SP"), FIELD(IXMLTVeiculo, RNTC, "123456")};
const std::vector<Field<IXMLTVeiculo>> kReboque = {FIELD(IXMLTVeiculo, placa, "XYZ9876"),
                                                   FIELD(IXMLTVeiculo, UF, "PR")};
std::vector<Field<IXMLVol>> VolFields(const char *quantity, const char *number) {
    return {
        FIELD(IXMLVol, qVol, quantity), FIELD(IXMLVol, esp, "CAIXA"),    FIELD(IXMLVol, marca, "PEÇAS"),
        FIELD(IXMLVol, nVol, number),   FIELD(IXMLVol, pesoL, "10.500"), FIELD(IXMLVol, pesoB, "11.000"),
    };
}
const QList<QStringList> kSeals = {{QStringLiteral("L-001"), QStringLiteral("L-002")}, {QStringLiteral("L-003")}};

}  // namespace

class TestNfeStructure : public QObject {
    Q_OBJECT

private slots:
    void invoiceRoundTrip();
    void identificationAndReferencedDocuments();
    void partiesKeepTheirOwnElements();
    void itemsAndProductLists();
    void specificProducts();
    void transportVehiclesAndVolumes();
};

void TestNfeStructure::invoiceRoundTrip() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("NFe35160311222333000181550010000010011123456787.xml"));
    {
        auto nfe = NewNFe();
        nfe->OwnerDocument()->SetEncoding(QStringLiteral("UTF-8"));
        auto inf = nfe->Get_infNFe();
        inf->Set_versao(QStringLiteral("3.10"));
        inf->Set_Id(QStringLiteral("NFe35160311222333000181550010000010011123456787"));
        Write(inf->Get_ide(), kIde);

        auto issuer = inf->Get_emit();
        Write(issuer, kEmitHead);
        Write(issuer->Get_enderEmit(), kEnderEmit);
        Write(issuer, kEmitTail);

        auto dest = inf->Get_dest();
        dest->Get_idEstrangeiro();  // a foreign recipient gets an empty idEstrangeiro
        Write(dest, kDestHead);
        Write(dest->Get_enderDest(), kEnderDest);
        Write(dest, kDestTail);
        Write(inf->Get_retirada(), kRetirada);
        Write(inf->Get_entrega(), kEntrega);
        Write(inf->Get_autXML(), kAutXML);

        // Items are reached again by index for every value, as the invoice generation does.
        auto items = inf->Get_det();
        items->Add();
        items->Get_Item(0)->Set_nItem(QStringLiteral("1"));
        Write(items->Get_Item(0)->Get_prod(), ProdFields("P-100", "Motor elétrico", "85011019"));
        Write(items->Get_Item(0)->Get_prod(), kProdValues);
        auto declarations = items->Get_Item(0)->Get_prod()->Get_DI();
        declarations->Add();
        Write(declarations->Get_Item(0), kDI);
        for (const char *number : {"1", "2"}) {
            declarations->Get_Item(0)->Get_adi()->Add();
            const int last = declarations->Get_Item(0)->Get_adi()->Count() - 1;
            Write(declarations->Get_Item(0)->Get_adi()->Get_Item(last), AdiFields(number));
        }
        items->Get_Item(0)->Get_imposto();
        items->Get_Item(0)->Set_infAdProd(QStringLiteral("Importado"));

        items->Add();
        items->Get_Item(1)->Set_nItem(QStringLiteral("2"));
        auto fuel = items->Get_Item(1)->Get_prod();
        Write(fuel, ProdFields("C-200", "Óleo diesel S10", "27101921"));
        for (const QString &code : kNVE) fuel->Get_NVE()->Add(code);
        Write(fuel, kProdValues);
        Write(fuel->Get_comb(), kComb);
        Write(fuel->Get_comb()->Get_CIDE(), kCIDE);
        Write(fuel->Get_comb()->Get_encerrante(), kEncerrante);
        items->Get_Item(1)->Get_imposto();

        auto transp = inf->Get_transp();
        transp->Set_modFrete(QStringLiteral("0"));
        Write(transp->Get_transporta(), kTransporta);
        Write(transp->Get_veicTransp(), kVeicTransp);
        transp->Get_reboque()->Add();
        Write(transp->Get_reboque()->Get_Item(0), kReboque);
        for (int v = 0; v < 2; ++v) {
            transp->Get_vol()->Add();
            auto volume = transp->Get_vol()->Get_Item(v);
            Write(volume, VolFields(v == 0 ? "3" : "1", v == 0 ? "1/2" : "2/2"));
            for (const QString &seal : kSeals[v]) volume->Get_lacres()->Add()->Set_nLacre(seal);
        }

        QCOMPARE(Names(inf), QStringLiteral("ide,emit,dest,retirada,entrega,autXML,det,det,transp"));
        nfe->OwnerDocument()->SaveToFile(path);
    }

    const QByteArray saved = testsupport::ReadAll(path);
    QVERIFY(saved.startsWith(R"(<?xml version="1.0" encoding="UTF-8"?>)"));

    auto nfe = LoadNFe(path);
    auto inf = nfe->Get_infNFe();
    QCOMPARE(inf->Get_versao(), QStringLiteral("3.10"));
    QCOMPARE(Names(inf), QStringLiteral("ide,emit,dest,retirada,entrega,autXML,det,det,transp"));

    auto ide = inf->Get_ide();
    CHECK_FIELDS(ide, kIde);
    QCOMPARE(Names(ide), QStringLiteral("cUF,cNF,natOp,indPag,mod,serie,nNF,dhEmi,dhSaiEnt,tpNF,idDest,cMunFG,tpImp,"
                                        "tpEmis,cDV,tpAmb,finNFe,indFinal,indPres,procEmi,verProc"));
    QCOMPARE(ide->Get_NFref()->Count(), 0);

    auto issuer = inf->Get_emit();
    CHECK_FIELDS(issuer, kEmitHead);
    CHECK_FIELDS(issuer, kEmitTail);
    CHECK_FIELDS(issuer->Get_enderEmit(), kEnderEmit);
    QCOMPARE(Names(issuer), QStringLiteral("CNPJ,xNome,xFant,enderEmit,IE,IM,CNAE,CRT"));
    QCOMPARE(Names(issuer->Get_enderEmit()), QStringLiteral("xLgr,nro,xCpl,xBairro,cMun,xMun,UF,CEP,cPais,xPais,fone"));

    auto dest = inf->Get_dest();
    QCOMPARE(dest->Get_idEstrangeiro(), QString());
    CHECK_FIELDS(dest, kDestHead);
    CHECK_FIELDS(dest, kDestTail);
    CHECK_FIELDS(dest->Get_enderDest(), kEnderDest);
    QCOMPARE(Names(dest), QStringLiteral("idEstrangeiro,xNome,enderDest,indIEDest,email"));
    CHECK_FIELDS(inf->Get_retirada(), kRetirada);
    CHECK_FIELDS(inf->Get_entrega(), kEntrega);
    QCOMPARE(Names(inf->Get_entrega()), QStringLiteral("CPF,xLgr,nro,xCpl,xBairro,cMun,xMun,UF"));
    CHECK_FIELDS(inf->Get_autXML(), kAutXML);

    auto items = inf->Get_det();
    QCOMPARE(items->Count(), 2);
    auto first = items->Get_Item(0);
    QCOMPARE(first->Get_nItem(), QStringLiteral("1"));
    QCOMPARE(Names(first), QStringLiteral("prod,imposto,infAdProd"));
    QCOMPARE(first->Get_infAdProd(), QStringLiteral("Importado"));
    QVERIFY(!first->Get_imposto()->HasChildNodes());
    CHECK_FIELDS(first->Get_prod(), ProdFields("P-100", "Motor elétrico", "85011019"));
    CHECK_FIELDS(first->Get_prod(), kProdValues);
    QCOMPARE(Names(first->Get_prod()), QStringLiteral("cProd,cEAN,xProd,NCM,CFOP,uCom,qCom,vUnCom,vProd,cEANTrib,"
                                                      "uTrib,qTrib,vUnTrib,vDesc,vOutro,indTot,DI"));
    QCOMPARE(first->Get_prod()->Get_NVE()->Count(), 0);
    auto declarations = first->Get_prod()->Get_DI();
    QCOMPARE(declarations->Count(), 1);
    CHECK_FIELDS(declarations->Get_Item(0), kDI);
    QCOMPARE(Names(declarations->Get_Item(0)),
             QStringLiteral("nDI,dDI,xLocDesemb,UFDesemb,dDesemb,tpViaTransp,"
                            "vAFRMM,tpIntermedio,CNPJ,UFTerceiro,cExportador,adi,adi"));
    auto additions = declarations->Get_Item(0)->Get_adi();
    QCOMPARE(additions->Count(), 2);
    CHECK_FIELDS(additions->Get_Item(0), AdiFields("1"));
    CHECK_FIELDS(additions->Get_Item(1), AdiFields("2"));
    QCOMPARE(Names(additions->Get_Item(1)), QStringLiteral("nAdicao,nSeqAdic,cFabricante,vDescDI,nDraw"));

    auto second = items->Get_Item(1);
    QCOMPARE(second->Get_nItem(), QStringLiteral("2"));
    auto fuel = second->Get_prod();
    CHECK_FIELDS(fuel, ProdFields("C-200", "Óleo diesel S10", "27101921"));
    CHECK_FIELDS(fuel, kProdValues);
    QCOMPARE(fuel->Get_NVE()->Count(), 2);
    QCOMPARE(fuel->Get_NVE()->Get_Item(0), kNVE[0]);
    QCOMPARE(fuel->Get_NVE()->Get_Item(1), kNVE[1]);
    QCOMPARE(fuel->Get_DI()->Count(), 0);
    QCOMPARE(Names(fuel), QStringLiteral("cProd,cEAN,xProd,NCM,NVE,NVE,CFOP,uCom,qCom,vUnCom,vProd,cEANTrib,uTrib,"
                                         "qTrib,vUnTrib,vDesc,vOutro,indTot,comb"));
    CHECK_FIELDS(fuel->Get_comb(), kComb);
    CHECK_FIELDS(fuel->Get_comb()->Get_CIDE(), kCIDE);
    CHECK_FIELDS(fuel->Get_comb()->Get_encerrante(), kEncerrante);
    QCOMPARE(Names(fuel->Get_comb()), QStringLiteral("cProdANP,pMixGN,CODIF,qTemp,UFCons,CIDE,encerrante"));
    QCOMPARE(Names(fuel->Get_comb()->Get_encerrante()), QStringLiteral("nBico,nBomba,nTanque,vEncIni,vEncFin"));

    auto transp = inf->Get_transp();
    QCOMPARE(transp->Get_modFrete(), QStringLiteral("0"));
    QCOMPARE(Names(transp), QStringLiteral("modFrete,transporta,veicTransp,reboque,vol,vol"));
    CHECK_FIELDS(transp->Get_transporta(), kTransporta);
    CHECK_FIELDS(transp->Get_veicTransp(), kVeicTransp);
    QCOMPARE(transp->Get_reboque()->Count(), 1);
    CHECK_FIELDS(transp->Get_reboque()->Get_Item(0), kReboque);
    QCOMPARE(transp->Get_vol()->Count(), 2);
    for (int v = 0; v < 2; ++v) {
        auto volume = transp->Get_vol()->Get_Item(v);
        CHECK_FIELDS(volume, VolFields(v == 0 ? "3" : "1", v == 0 ? "1/2" : "2/2"));
        QCOMPARE(volume->Get_lacres()->Count(), int(kSeals[v].size()));
        for (int s = 0; s < kSeals[v].size(); ++s)
            QCOMPARE(volume->Get_lacres()->Get_Item(s)->Get_nLacre(), kSeals[v][s]);
    }
    QCOMPARE(Names(transp->Get_vol()->Get_Item(0)), QStringLiteral("qVol,esp,marca,nVol,pesoL,pesoB,lacres,lacres"));

    // Every member read was present, so reading added nothing to the document.
    QCOMPARE(nfe->OwnerDocument()->SaveToXML(), saved);
}

void TestNfeStructure::identificationAndReferencedDocuments() {
    auto nfe = NewNFe();
    auto ide = nfe->Get_infNFe()->Get_ide();
    ide->Set_verProc(QStringLiteral("1.0"));
    QCOMPARE(ide->Get_dhCont(), QString());  // an absent optional member is created on read, at the end
    QCOMPARE(Names(ide), QStringLiteral("verProc,dhCont"));

    auto refs = ide->Get_NFref();
    QCOMPARE(ide->Get_NFref().get(), refs.get());
    QCOMPARE(refs->Count(), 0);
    QCOMPARE(ErrorOf<XmlError>([&] { refs->Get_Item(0); }), QStringLiteral("List index out of bounds (0)"));
    const QString key1 = QStringLiteral("35160311222333000181550010000010011123456787");
    const QString key2 = QStringLiteral("35160311222333000181550010000010021123456780");
    auto a = refs->Add();
    a->Set_refNFe(key1);
    refs->Add()->Set_refNFe(key2);
    QCOMPARE(refs->Count(), 2);
    QCOMPARE(refs->Get_Item(1)->Get_refNFe(), key2);
    QCOMPARE(Names(ide), QStringLiteral("verProc,dhCont,NFref,NFref"));

    // The alternatives of a reference are not exclusive: reading another one adds it after the first.
    auto paper = a->Get_refNF();
    QVERIFY(!paper->HasChildNodes());
    paper->Set_nNF(QStringLiteral("77"));
    QCOMPARE(a->Get_refNFe(), key1);
    QCOMPARE(Names(a), QStringLiteral("refNFe,refNF"));
    QCOMPARE(ide->Get_nNF(), QString());  // nNF of refNF is not the invoice's own
    auto producer = refs->Add()->Get_refNFP();
    producer->Set_CPF(QStringLiteral("52998224725"));
    producer->Set_IE(QStringLiteral("ISENTO"));
    QCOMPARE(producer->Get_CNPJ(), QString());
    QCOMPARE(Names(producer), QStringLiteral("CPF,IE,CNPJ"));

    // Loaded references anywhere among the children of ide are items, in document order.
    auto loaded = LoadNFeData(
        "<ide><cUF>35</cUF><NFref><refNFe>1</refNFe></NFref><natOp>x</natOp><NFref><refCTe>2</refCTe></NFref>"
        "<NFref><refECF><mod>2D</mod><nECF>7</nECF><nCOO>123456</nCOO></refECF></NFref><mod>55</mod></ide>");
    auto loadedRefs = loaded->Get_infNFe()->Get_ide()->Get_NFref();
    QCOMPARE(loadedRefs->Count(), 3);
    QCOMPARE(loadedRefs->Get_Item(0)->Get_refNFe(), QStringLiteral("1"));
    QCOMPARE(loadedRefs->Get_Item(1)->Get_refCTe(), QStringLiteral("2"));
    QCOMPARE(loadedRefs->Get_Item(2)->Get_refECF()->Get_nCOO(), QStringLiteral("123456"));
    QCOMPARE(loadedRefs->Get_Item(2)->Get_refECF()->Get_mod(), QStringLiteral("2D"));
    QCOMPARE(loaded->Get_infNFe()->Get_ide()->Get_mod(), QStringLiteral("55"));
}

namespace {

// CNPJ and CPF are written side by side: the binding does not enforce the schema's choice.
template <class I>
QString BothIdentities(const std::shared_ptr<I> &node) {
    node->Set_CNPJ(QStringLiteral("11222333000181"));
    node->Set_CPF(QStringLiteral("52998224725"));
    if (node->Get_CNPJ() != QLatin1String("11222333000181") || node->Get_CPF() != QLatin1String("52998224725"))
        return QStringLiteral("values mixed up in ") + node->LocalName();
    return Names(node);
}

}  // namespace

void TestNfeStructure::partiesKeepTheirOwnElements() {
    auto nfe = NewNFe();
    auto inf = nfe->Get_infNFe();

    auto dest = inf->Get_dest();
    QCOMPARE(dest->Get_idEstrangeiro(), QString());
    QCOMPARE(dest->XML(), QByteArray("<dest><idEstrangeiro></idEstrangeiro></dest>"));

    QCOMPARE(BothIdentities(inf->Get_emit()), QStringLiteral("CNPJ,CPF"));
    QCOMPARE(BothIdentities(dest), QStringLiteral("idEstrangeiro,CNPJ,CPF"));
    QCOMPARE(BothIdentities(inf->Get_retirada()), QStringLiteral("CNPJ,CPF"));
    QCOMPARE(BothIdentities(inf->Get_entrega()), QStringLiteral("CNPJ,CPF"));
    QCOMPARE(BothIdentities(inf->Get_autXML()), QStringLiteral("CNPJ,CPF"));
    QCOMPARE(BothIdentities(inf->Get_transp()->Get_transporta()), QStringLiteral("CNPJ,CPF"));

    // retirada and entrega share a class, not an element.
    inf->Get_entrega()->Set_xLgr(QStringLiteral("Rua B"));
    inf->Get_retirada()->Set_xLgr(QStringLiteral("Rua A"));
    QCOMPARE(inf->Get_entrega()->Get_xLgr(), QStringLiteral("Rua B"));
    QCOMPARE(inf->Get_retirada()->Get_xLgr(), QStringLiteral("Rua A"));

    // The two address types stay apart although their members are named alike.
    inf->Get_emit()->Get_enderEmit()->Set_UF(QStringLiteral("SP"));
    QCOMPARE(inf->Get_emit()->Get_enderEmit()->Get_UF(), QStringLiteral("SP"));
    QCOMPARE(dest->Get_enderDest()->Get_UF(), QString());
    QCOMPARE(inf->Get_emit()->Get_enderEmit().get(), inf->Get_emit()->Get_enderEmit().get());
    QCOMPARE(ErrorOf<XmlError>(
                 [&] { InterfaceCast<IXMLTEndereco>(std::shared_ptr<IXMLNode>(inf->Get_emit()->Get_enderEmit())); }),
             QStringLiteral("Interface not supported"));
    QCOMPARE(ErrorOf<XmlError>([&] { InterfaceCast<IXMLTEnderEmi>(std::shared_ptr<IXMLNode>(dest->Get_enderDest())); }),
             QStringLiteral("Interface not supported"));

    // Of several authorised readers only the first is bound.
    auto loaded = LoadNFeData(
        "<autXML><CNPJ>1</CNPJ></autXML><autXML><CNPJ>2</CNPJ></autXML>"
        "<autXML><CNPJ>3</CNPJ></autXML>");
    auto reader = loaded->Get_infNFe()->Get_autXML();
    QCOMPARE(reader->Get_CNPJ(), QStringLiteral("1"));
    reader->Set_CPF(QStringLiteral("52998224725"));
    QCOMPARE(loaded->Get_infNFe()->XML(),
             QByteArray(R"(<infNFe><autXML><CNPJ>1</CNPJ><CPF>52998224725</CPF></autXML>)"
                        R"(<autXML><CNPJ>2</CNPJ></autXML><autXML><CNPJ>3</CNPJ></autXML></infNFe>)"));
}

void TestNfeStructure::itemsAndProductLists() {
    auto nfe = NewNFe();
    auto items = nfe->Get_infNFe()->Get_det();
    auto det = items->Add();
    QVERIFY(!det->HasAttribute(QStringLiteral("nItem")));  // numbering is the caller's
    QCOMPARE(det->XML(), QByteArray("<det/>"));

    auto prod = det->Get_prod();
    QCOMPARE(prod->Get_NVE()->Count(), 0);
    QCOMPARE(prod->Get_DI()->Count(), 0);
    QCOMPARE(prod->Get_detExport()->Count(), 0);
    QCOMPARE(prod->Get_med()->Count(), 0);
    QCOMPARE(prod->Get_arma()->Count(), 0);
    QVERIFY(!prod->HasChildNodes());  // list getters touch nothing
    QCOMPARE(prod->Get_DI().get(), prod->Get_DI().get());

    // NVE codes are text items of their own product only.
    prod->Set_NCM(QStringLiteral("85011019"));
    prod->Get_NVE()->Add(QStringLiteral("AA0001"));
    auto other = items->Add()->Get_prod();
    other->Get_NVE()->Add(QStringLiteral("ZZ9999"));
    prod->Get_NVE()->Add(QStringLiteral("BB0002"));
    QCOMPARE(prod->Get_NVE()->Count(), 2);
    QCOMPARE(prod->Get_NVE()->Get_Item(1), QStringLiteral("BB0002"));
    QCOMPARE(other->Get_NVE()->Count(), 1);
    QCOMPARE(prod->XML(), QByteArray("<prod><NCM>85011019</NCM><NVE>AA0001</NVE><NVE>BB0002</NVE></prod>"));

    // Additions belong to their own declaration.
    auto first = prod->Get_DI()->Add();
    first->Get_adi()->Add()->Set_nDraw(QStringLiteral("D1"));
    first->Get_adi()->Add();
    auto second = prod->Get_DI()->Add();
    QCOMPARE(first->Get_adi()->Count(), 2);
    QCOMPARE(second->Get_adi()->Count(), 0);
    QCOMPARE(prod->Get_DI()->Get_Item(1).get(), second.get());

    // nDraw of an addition and nDraw of an export detail are separate members.
    auto exportDetail = prod->Get_detExport()->Add();
    exportDetail->Set_nDraw(QStringLiteral("E1"));
    exportDetail->Get_exportInd()->Set_chNFe(QStringLiteral("35160311222333000181550010000010011123456787"));
    QCOMPARE(first->Get_adi()->Get_Item(0)->Get_nDraw(), QStringLiteral("D1"));
    QCOMPARE(exportDetail->Get_nDraw(), QStringLiteral("E1"));
    QCOMPARE(Names(exportDetail), QStringLiteral("nDraw,exportInd"));

    // An NVE element without text reads as an empty code.
    auto loaded = LoadNFeData("<det nItem=\"1\"><prod><NVE/><NVE>AB1234</NVE></prod></det>");
    auto codes = loaded->Get_infNFe()->Get_det()->Get_Item(0)->Get_prod()->Get_NVE();
    QCOMPARE(codes->Count(), 2);
    QCOMPARE(codes->Get_Item(0), QString());
    QCOMPARE(codes->Get_Item(1), QStringLiteral("AB1234"));
    QCOMPARE(loaded->Get_infNFe()->Get_det()->Get_Item(0)->Get_nItem(), QStringLiteral("1"));
}

void TestNfeStructure::specificProducts() {
    auto nfe = NewNFe();
    auto prod = nfe->Get_infNFe()->Get_det()->Add()->Get_prod();

    prod->Get_med()->Add()->Set_nLote(QStringLiteral("L1"));
    prod->Get_arma()->Add()->Set_nSerie(QStringLiteral("A-1"));
    prod->Get_med()->Add()->Set_nLote(QStringLiteral("L2"));
    QCOMPARE(prod->Get_med()->Count(), 2);
    QCOMPARE(prod->Get_arma()->Count(), 1);
    QCOMPARE(prod->Get_med()->Get_Item(1)->Get_nLote(), QStringLiteral("L2"));
    QCOMPARE(prod->Get_med()->Get_Item(1)->LocalName(), QStringLiteral("med"));

    // The schema's choice is not enforced, and every group stands where it was created.
    prod->Set_nRECOPI(QStringLiteral("20160310123456789012"));
    auto third = prod->Get_med()->Add();
    QCOMPARE(prod->Get_med()->Get_Item(2).get(), third.get());
    auto vehicle = prod->Get_veicProd();
    vehicle->Set_chassi(QStringLiteral("9BWZZZ377VT004251"));
    vehicle->Set_nSerie(QStringLiteral("V-9"));
    prod->Get_comb()->Set_cProdANP(QStringLiteral("320102001"));
    QCOMPARE(Names(prod), QStringLiteral("med,arma,med,nRECOPI,med,veicProd,comb"));

    // nSerie of a weapon is its own, apart from the vehicle's and the other weapons'.
    auto secondWeapon = prod->Get_arma()->Add();
    secondWeapon->Set_nSerie(QStringLiteral("A-2"));
    prod->Get_arma()->Get_Item(0)->Set_nSerie(QStringLiteral("A-1b"));
    QCOMPARE(vehicle->Get_nSerie(), QStringLiteral("V-9"));
    QCOMPARE(secondWeapon->Get_nSerie(), QStringLiteral("A-2"));
    QCOMPARE(prod->Get_arma()->Get_Item(0)->Get_nSerie(), QStringLiteral("A-1b"));

    auto fuel = prod->Get_comb();
    QVERIFY(!fuel->Get_CIDE()->HasChildNodes());
    QCOMPARE(fuel->XML(), QByteArray("<comb><cProdANP>320102001</cProdANP><CIDE/></comb>"));
    fuel->Get_encerrante()->Set_nBico(QStringLiteral("3"));
    QCOMPARE(Names(fuel), QStringLiteral("cProdANP,CIDE,encerrante"));
}

void TestNfeStructure::transportVehiclesAndVolumes() {
    auto nfe = NewNFe();
    auto transp = nfe->Get_infNFe()->Get_transp();
    transp->Get_veicTransp()->Set_placa(QStringLiteral("ABC1234"));
    QCOMPARE(transp->Get_reboque()->Count(), 0);
    QCOMPARE(Names(transp), QStringLiteral("veicTransp"));

    transp->Get_reboque()->Add()->Set_placa(QStringLiteral("R1"));
    transp->Get_reboque()->Add();
    transp->Get_reboque()->Get_Item(1)->Set_placa(QStringLiteral("R2"));
    QCOMPARE(transp->Get_reboque()->Count(), 2);
    QCOMPARE(transp->Get_reboque()->Get_Item(0)->Get_placa(), QStringLiteral("R1"));
    QCOMPARE(transp->Get_veicTransp()->Get_placa(), QStringLiteral("ABC1234"));

    transp->Set_vagao(QStringLiteral("VG-1"));
    transp->Set_balsa(QStringLiteral("BL-1"));
    QCOMPARE(Names(transp), QStringLiteral("veicTransp,reboque,reboque,vagao,balsa"));
    QCOMPARE(transp->Get_vagao(), QStringLiteral("VG-1"));
    QCOMPARE(transp->Get_retTransp()->Get_vServ(), QString());
    QCOMPARE(Names(transp->Get_retTransp()), QStringLiteral("vServ"));

    // Each volume holds its own seals.
    auto loaded = LoadNFeData(
        "<transp><modFrete>0</modFrete><vol><qVol>1</qVol><lacres><nLacre>A</nLacre></lacres>"
        "<lacres><nLacre>B</nLacre></lacres><lacres><nLacre>C</nLacre></lacres></vol>"
        "<vol><qVol>2</qVol><lacres><nLacre>D</nLacre></lacres></vol></transp>");
    auto loadedTransp = loaded->Get_infNFe()->Get_transp();
    auto volumes = loadedTransp->Get_vol();
    QCOMPARE(loadedTransp->Get_vol().get(), volumes.get());
    QCOMPARE(volumes->Count(), 2);
    QCOMPARE(volumes->Get_Item(0)->Get_lacres()->Count(), 3);
    QCOMPARE(volumes->Get_Item(0)->Get_lacres()->Get_Item(2)->Get_nLacre(), QStringLiteral("C"));
    volumes->Get_Item(0)->Get_lacres()->Add()->Set_nLacre(QStringLiteral("E"));
    QCOMPARE(volumes->Get_Item(0)->Get_lacres()->Count(), 4);
    QCOMPARE(volumes->Get_Item(1)->Get_lacres()->Count(), 1);
    QCOMPARE(volumes->Get_Item(1)->Get_lacres()->Get_Item(0)->Get_nLacre(), QStringLiteral("D"));
}

QTEST_GUILESS_MAIN(TestNfeStructure)
#include "test_nfe_structure.moc"
