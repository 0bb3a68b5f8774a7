// Item taxes and totals: every tax group family in a complete invoice checked against the authority's
// schema and read back from the saved file, and the group getters that the readers probe.
#include "nfe_model/nfe_v310.h"
#include "tests/support/schema_validation.h"
#include "tests/support/test_helpers.h"

#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <type_traits>

namespace {

using testsupport::ErrorOf;

// Binds the root NFe element of a parsed document to the invoice interface, under the namespace
// that both the skeleton and LoadItem declare; every test reaches its groups through this binding.
std::shared_ptr<IXMLTNFe> BindNFe(const std::shared_ptr<IXMLDocument> &doc) {
    return GetDocBinding<IXMLTNFe>(doc, "NFe", &NewTXMLTNFe, NFE_NAMESPACE);
}

// Takes the first det of infNFe; the skeleton and LoadItem each hold exactly one det, so index 0
// is the only item the tests touch.
std::shared_ptr<IXMLDet> FirstItem(const std::shared_ptr<IXMLTNFe> &nfe) {
    return nfe->Get_infNFe()->Get_det()->Get_Item(0);
}

// A complete invoice without taxes: total stands empty where the schema puts it, before transp.
const QByteArray kSkeleton =
    R"(<?xml version="1.0" encoding="UTF-8"?>)"
    R"(<NFe xmlns="http://www.portalfiscal.inf.br/nfe"><infNFe versao="3.10" Id="NFe35150112345678000195550010000000011000000011">)"
    R"(<ide><cUF>35</cUF><cNF>00000001</cNF><natOp>VENDA</natOp><indPag>0</indPag><mod>55</mod><serie>1</serie>)"
    R"(<nNF>1</nNF><dhEmi>2015-01-05T10:00:00-03:00</dhEmi><tpNF>1</tpNF><idDest>1</idDest><cMunFG>3550308</cMunFG>)"
    R"(<tpImp>1</tpImp><tpEmis>1</tpEmis><cDV>1</cDV><tpAmb>2</tpAmb><finNFe>1</finNFe><indFinal>0</indFinal>)"
    R"(<indPres>1</indPres><procEmi>0</procEmi><verProc>1.0</verProc></ide>)"
    R"(<emit><CNPJ>12345678000195</CNPJ><xNome>EMPRESA TESTE</xNome><enderEmit><xLgr>RUA A</xLgr><nro>1</nro>)"
    R"(<xBairro>CENTRO</xBairro><cMun>3550308</cMun><xMun>SAO PAULO</xMun><UF>SP</UF><CEP>01001000</CEP></enderEmit>)"
    R"(<IE>111111111111</IE><CRT>3</CRT></emit>)"
    R"(<det nItem="1"><prod><cProd>1</cProd><cEAN></cEAN><xProd>PRODUTO</xProd><NCM>84713012</NCM><CFOP>5102</CFOP>)"
    R"(<uCom>UN</uCom><qCom>1.0000</qCom><vUnCom>100.00</vUnCom><vProd>100.00</vProd><cEANTrib></cEANTrib>)"
    R"(<uTrib>UN</uTrib><qTrib>1.0000</qTrib><vUnTrib>100.00</vUnTrib><indTot>1</indTot></prod></det>)"
    R"(<total/><transp><modFrete>9</modFrete></transp></infNFe></NFe>)";

// One filler both builds a document (writing each value through its setter) and checks a loaded one
// (reading it back through its getter).
class Values {
public:
    // Write fills a fresh document; Check reads a loaded one and records differences instead of
    // stopping, so one run lists every wrong member.
    enum Mode { Write, Check };
    explicit Values(Mode mode) : mode_(mode) {}

    // G is deduced from the group object, so the getter and setter must be members of that same
    // class with exactly these signatures; PUT supplies them by name.
    template <class G>
    void Put(G &group, QString (G::*get)(), void (G::*set)(const QString &), const char *name, const QString &value) {
        // In Write mode nothing is read back, so mismatches stays empty and the write pass cannot
        // fail on its own.
        if (mode_ == Write) return (group.*set)(value);
        const QString got = (group.*get)();
        // Each difference is recorded as group/member with both texts, e.g. ICMS00/vBC: "" instead
        // of "100.00" when a member was lost between saving and loading.
        if (got != value)
            mismatches << QStringLiteral("%1/%2: \"%3\" instead of \"%4\"").arg(group.LocalName(), name, got, value);
    }

    // Compared against an empty list at the end of schemaValidAndReadBack, so QCOMPARE prints
    // every differing member at once.
    QStringList mismatches;

private:
    Mode mode_;
};

// Forms the Get_ and Set_ member pointers and the label from one member token. Because decltype is
// unevaluated, the group expression runs only once, so a getter chain such as
// imposto.Get_PIS()->Get_PISNT() can be passed directly. remove_cvref_t strips the reference that
// dereferencing yields.
#define PUT(values, group, member, text)                                           \
    (values).Put(*(group), &std::remove_cvref_t<decltype(*(group))>::Get_##member, \
                 &std::remove_cvref_t<decltype(*(group))>::Set_##member, #member, QString::fromUtf8(text))

using ItemFill = std::function<void(Values &, IXMLDet &)>;
using TotalFill = std::function<void(Values &, IXMLTotal &)>;

// --- the groups that rows share ---------------------------------------------------------------------

void Icms00(Values &v, IXMLImposto &imposto) {
    // 18% of a 100.00 base gives vICMS 18.00, the same vICMS that EngineTotals writes.
    auto g = imposto.Get_ICMS()->Get_ICMS00();
    PUT(v, g, orig, "0");
    PUT(v, g, CST, "00");
    PUT(v, g, modBC, "3");
    PUT(v, g, vBC, "100.00");
    PUT(v, g, pICMS, "18.00");
    PUT(v, g, vICMS, "18.00");
}

void IcmsSn102(Values &v, IXMLImposto &imposto) {
    // The shortest ICMS group, with only orig and CSOSN, so rows that test other taxes still carry
    // ICMS while adding little else to check.
    auto g = imposto.Get_ICMS()->Get_ICMSSN102();
    PUT(v, g, orig, "0");
    PUT(v, g, CSOSN, "400");
}

// The members that the issuing engine writes, in table order.
void EngineTotals(Values &v, IXMLTotal &total) {
    // These totals are fixed values, not sums over the item; schema validation checks structure
    // and formats, not arithmetic, so every row can share them. vNF equals vProd because every
    // addition and deduction is zero.
    auto t = total.Get_ICMSTot();
    PUT(v, t, vBC, "100.00");
    PUT(v, t, vICMS, "18.00");
    PUT(v, t, vICMSDeson, "0.00");
    PUT(v, t, vBCST, "0.00");
    PUT(v, t, vST, "0.00");
    PUT(v, t, vProd, "100.00");
    PUT(v, t, vFrete, "0.00");
    PUT(v, t, vSeg, "0.00");
    PUT(v, t, vDesc, "0.00");
    PUT(v, t, vII, "0.00");
    PUT(v, t, vIPI, "0.00");
    PUT(v, t, vPIS, "0.00");
    PUT(v, t, vCOFINS, "0.00");
    PUT(v, t, vOutro, "0.00");
    PUT(v, t, vNF, "100.00");
    PUT(v, t, vTotTrib, "31.45");
}

// ICMSTot with the interstate sharing, the freight, insurance, discount and other costs.
void UfDestTotals(Values &v, IXMLTotal &total) {
    // vNF is derived as 100.00 products + 1.00 freight + 2.00 insurance - 3.00 discount + 4.00
    // other = 104.00. The three interstate members repeat the item values from the ICMSUFDest row.
    auto t = total.Get_ICMSTot();
    PUT(v, t, vBC, "100.00");
    PUT(v, t, vICMS, "18.00");
    PUT(v, t, vICMSDeson, "0.00");
    PUT(v, t, vFCPUFDest, "2.00");
    PUT(v, t, vICMSUFDest, "2.40");
    PUT(v, t, vICMSUFRemet, "3.60");
    PUT(v, t, vBCST, "0.00");
    PUT(v, t, vST, "0.00");
    PUT(v, t, vProd, "100.00");
    PUT(v, t, vFrete, "1.00");
    PUT(v, t, vSeg, "2.00");
    PUT(v, t, vDesc, "3.00");
    PUT(v, t, vII, "0.00");
    PUT(v, t, vIPI, "0.00");
    PUT(v, t, vPIS, "0.00");
    PUT(v, t, vCOFINS, "0.00");
    PUT(v, t, vOutro, "4.00");
    PUT(v, t, vNF, "104.00");
    PUT(v, t, vTotTrib, "31.45");
}

// The engine's totals with ISSQNtot and retTrib.
void IssqnTotals(Values &v, IXMLTotal &total) {
    // ICMSTot is written first, then ISSQNtot, then retTrib, the order these groups follow under
    // total.
    EngineTotals(v, total);
    auto iss = total.Get_ISSQNtot();
    PUT(v, iss, vServ, "100.00");
    PUT(v, iss, vBC, "95.00");
    PUT(v, iss, vISS, "5.00");
    PUT(v, iss, vPIS, "1.65");
    PUT(v, iss, vCOFINS, "7.60");
    PUT(v, iss, dCompet, "2015-01-05");
    PUT(v, iss, vDeducao, "1.00");
    PUT(v, iss, vOutro, "2.00");
    PUT(v, iss, vDescIncond, "3.00");
    PUT(v, iss, vDescCond, "4.00");
    PUT(v, iss, vISSRet, "5.00");
    PUT(v, iss, cRegTrib, "6");
    auto ret = total.Get_retTrib();
    PUT(v, ret, vRetPIS, "0.65");
    PUT(v, ret, vRetCOFINS, "3.00");
    PUT(v, ret, vRetCSLL, "1.00");
    PUT(v, ret, vBCIRRF, "100.00");
    PUT(v, ret, vIRRF, "1.50");
    PUT(v, ret, vBCRetPrev, "100.00");
    PUT(v, ret, vRetPrev, "11.00");
}

// Runs `fill` on the item's imposto, after vTotTrib, which the schema puts first.
ItemFill Taxes(std::function<void(Values &, IXMLImposto &)> fill) {
    // fill is captured by value so the returned ItemFill outlives this call; the same closure runs
    // once in each pass.
    return [fill](Values &v, IXMLDet &det) {
        auto imposto = det.Get_imposto();
        // Written before fill so that it lands ahead of every tax group; the value matches
        // vTotTrib in the totals.
        PUT(v, imposto, vTotTrib, "31.45");
        fill(v, *imposto);
    };
}

// --- the row builder: a row's item taxes and totals, and the member runs that groups share -------

using ImpostoFill = std::function<void(Values &, IXMLImposto &)>;

// A row whose item carries the taxes `fill` writes (after vTotTrib) and the totals `totals`.
void TaxRow(const char *name, ImpostoFill fill, const TotalFill &totals = EngineTotals) {
    // Both values are streamed as ItemFill and TotalFill, the types the columns were declared
    // with; QTest checks each streamed value's type against its column.
    QTest::newRow(name) << Taxes(std::move(fill)) << totals;
}

// The origin and the tax situation (CST, or CSOSN in Simples Nacional) that open an ICMS group.
template <class G>
void Cst(Values &v, const std::shared_ptr<G> &g, const char *orig, const char *cst) {
    // The parameter shares the member's name: PUT uses the token orig to form Get_orig, Set_orig
    // and the label, and uses the parameter orig as the text.
    PUT(v, g, orig, orig);
    PUT(v, g, CST, cst);
}
template <class G>
void Csosn(Values &v, const std::shared_ptr<G> &g, const char *orig, const char *csosn) {
    PUT(v, g, orig, orig);
    PUT(v, g, CSOSN, csosn);
}

// The tax substitution members, in the schema's order.
struct St {
    // Filled positionally in the rows, e.g. {"4","40.00","10.00","126.00","18.00","4.68"}; the
    // field order is the order PutSt writes them.
    const char *modBCST, *pMVAST, *pRedBCST, *vBCST, *pICMSST, *vICMSST;
};
template <class G>
void PutSt(Values &v, const std::shared_ptr<G> &g, const St &st) {
    PUT(v, g, modBCST, st.modBCST);
    PUT(v, g, pMVAST, st.pMVAST);
    PUT(v, g, pRedBCST, st.pRedBCST);
    PUT(v, g, vBCST, st.vBCST);
    PUT(v, g, pICMSST, st.pICMSST);
    PUT(v, g, vICMSST, st.vICMSST);
}

// The relieved ICMS and the reason of the relief.
template <class G>
void Desoneracao(Values &v, const std::shared_ptr<G> &g, const char *vICMSDeson, const char *motDesICMS) {
    // Used here by ICMS20, ICMS30, ICMS40, ICMS70 and ICMS90.
    PUT(v, g, vICMSDeson, vICMSDeson);
    PUT(v, g, motDesICMS, motDesICMS);
}

// The base and the ICMS-ST withheld before.
template <class G>
void Retido(Values &v, const std::shared_ptr<G> &g, const char *vBCSTRet, const char *vICMSSTRet) {
    // Used here by ICMS60, ICMSST and ICMSSN500.
    PUT(v, g, vBCSTRet, vBCSTRet);
    PUT(v, g, vICMSSTRet, vICMSSTRet);
}

// The Simples Nacional credit.
template <class G>
void CreditoSn(Values &v, const std::shared_ptr<G> &g, const char *pCredSN, const char *vCredICMSSN) {
    // Used by ICMSSN101, ICMSSN201 and ICMSSN900; in ICMSSN101, a 2.56 rate on the 100.00 item
    // gives a credit of 2.56.
    PUT(v, g, pCredSN, pCredSN);
    PUT(v, g, vCredICMSSN, vCredICMSSN);
}

// PIS and COFINS by value (base, rate, tax) and by quantity (quantity, amount per unit, tax).
template <class G>
void PisPorValor(Values &v, const std::shared_ptr<G> &g, const char *vBC, const char *pPIS, const char *vPIS) {
    // By value, the tax is base times rate: 100.00 at 1.65% gives 1.65. The same template serves
    // PISAliq, PISOutr and PISST.
    PUT(v, g, vBC, vBC);
    PUT(v, g, pPIS, pPIS);
    PUT(v, g, vPIS, vPIS);
}
template <class G>
void CofinsPorValor(Values &v, const std::shared_ptr<G> &g, const char *vBC, const char *pCOFINS, const char *vCOFINS) {
    PUT(v, g, vBC, vBC);
    PUT(v, g, pCOFINS, pCOFINS);
    PUT(v, g, vCOFINS, vCOFINS);
}
template <class G>
void PisPorQuantidade(Values &v, const std::shared_ptr<G> &g, const char *qBCProd, const char *vAliqProd,
                      const char *vPIS) {
    // By quantity, the tax is quantity times the amount per unit: 10.0000 × 0.1000 gives 1.00 for
    // PIS, and 10.0000 × 0.2000 gives 2.00 for COFINS in the rows.
    PUT(v, g, qBCProd, qBCProd);
    PUT(v, g, vAliqProd, vAliqProd);
    PUT(v, g, vPIS, vPIS);
}
template <class G>
void CofinsPorQuantidade(Values &v, const std::shared_ptr<G> &g, const char *qBCProd, const char *vAliqProd,
                         const char *vCOFINS) {
    PUT(v, g, qBCProd, qBCProd);
    PUT(v, g, vAliqProd, vAliqProd);
    PUT(v, g, vCOFINS, vCOFINS);
}

// --- the groups the probe tests reach ---------------------------------------------------------------

using Getter = std::pair<QString, std::function<std::shared_ptr<IXMLNode>()>>;
// Pairs the stringized tag with a closure that keeps its own copy of the parent pointer. The tag
// doubles as the expected LocalName, so a getter whose name differs from its element fails the
// probe.
#define GROUP(parent, tag)                                                                        \
    Getter {                                                                                      \
        QStringLiteral(#tag), [parent] { return std::shared_ptr<IXMLNode>(parent->Get_##tag()); } \
    }

// Returned by GroupsOf: the parent whose children the probe lists, and the getters in the order
// they are called.
struct Groups {
    std::shared_ptr<IXMLNode> parent;
    std::vector<Getter> getters;  // every group getter of the parent, in table order
};

// Chooses the parent by name. Any name other than imposto, ICMS, PIS or COFINS falls through to
// IPI, which is how the IPI rows reach it.
Groups GroupsOf(const std::shared_ptr<IXMLImposto> &imposto, const QString &parent) {
    if (parent == QLatin1String("imposto"))
        return {
            imposto,
            {GROUP(imposto, ICMS), GROUP(imposto, IPI), GROUP(imposto, II), GROUP(imposto, ISSQN), GROUP(imposto, PIS),
             GROUP(imposto, PISST), GROUP(imposto, COFINS), GROUP(imposto, COFINSST), GROUP(imposto, ICMSUFDest)}};
    if (parent == QLatin1String("ICMS")) {
        auto icms = imposto->Get_ICMS();
        return {
            icms,
            {GROUP(icms, ICMS00), GROUP(icms, ICMS10), GROUP(icms, ICMS20), GROUP(icms, ICMS30), GROUP(icms, ICMS40),
             GROUP(icms, ICMS51), GROUP(icms, ICMS60), GROUP(icms, ICMS70), GROUP(icms, ICMS90), GROUP(icms, ICMSPart),
             GROUP(icms, ICMSST), GROUP(icms, ICMSSN101), GROUP(icms, ICMSSN102), GROUP(icms, ICMSSN201),
             GROUP(icms, ICMSSN202), GROUP(icms, ICMSSN500), GROUP(icms, ICMSSN900)}};
    }
    if (parent == QLatin1String("PIS")) {
        auto pis = imposto->Get_PIS();
        return {pis, {GROUP(pis, PISAliq), GROUP(pis, PISQtde), GROUP(pis, PISNT), GROUP(pis, PISOutr)}};
    }
    if (parent == QLatin1String("COFINS")) {
        auto cofins = imposto->Get_COFINS();
        return {
            cofins,
            {GROUP(cofins, COFINSAliq), GROUP(cofins, COFINSQtde), GROUP(cofins, COFINSNT), GROUP(cofins, COFINSOutr)}};
    }
    auto ipi = imposto->Get_IPI();
    return {ipi, {GROUP(ipi, IPITrib), GROUP(ipi, IPINT)}};
}

// Direct children only, in document order, by local name.
QStringList ChildNames(const std::shared_ptr<IXMLNode> &node) {
    QStringList names;
    for (int i = 0; i < node->ChildNodeCount(); ++i) names << node->ChildNode(i)->LocalName();
    return names;
}

// Wraps the fragment in a bare NFe/infNFe/det that lacks the other required groups, so these
// documents serve the getter probes only and are never validated.
std::shared_ptr<IXMLTNFe> LoadItem(const QByteArray &itemContent) {
    return BindNFe(LoadXMLData(R"(<NFe xmlns="http://www.portalfiscal.inf.br/nfe"><infNFe><det nItem="1">)" +
                               itemContent + "</det></infNFe></NFe>"));
}

}  // namespace

// The std::function types must be registered before QTest::addColumn and QFETCH can carry them.
Q_DECLARE_METATYPE(ItemFill)
Q_DECLARE_METATYPE(TotalFill)

class TestNfeTaxes : public QObject {
    Q_OBJECT

private slots:
    // Runs once before the other slots, so the schema set is copied once for all rows.
    void initTestCase();
    void schemaValidAndReadBack_data();
    void schemaValidAndReadBack();
    void groupGettersCreateEmptyGroups_data();
    void groupGettersCreateEmptyGroups();
    void ipiClassFollowsItsParent();
    void totalsOnANewDocument();

private:
    // Kept as a member so the copied schemas stay on disk until the test object is destroyed,
    // after the last row has been validated.
    QTemporaryDir schemaDir_;
    QString schemas_;
};

void TestNfeTaxes::initTestCase() {
    QVERIFY(schemaDir_.isValid());
    // An empty returned path fails here, before any row can reach validation.
    schemas_ = testsupport::CopySchemasWithOptionalSignature(QStringLiteral("PL_008i2"), schemaDir_.path());
    QVERIFY(!schemas_.isEmpty());
}

void TestNfeTaxes::schemaValidAndReadBack_data() {
    // Each row carries two closures, run first with a Write filler and then with a Check filler,
    // so one definition serves both passes.
    QTest::addColumn<ItemFill>("item");
    QTest::addColumn<TotalFill>("totals");

    // Regular ICMS: every member of each group, in table order.
    TaxRow("ICMS00", Icms00);
    TaxRow("ICMS10", [](Values &v, IXMLImposto &imposto) {
        auto g = imposto.Get_ICMS()->Get_ICMS10();
        Cst(v, g, "0", "10");
        PUT(v, g, modBC, "3");
        PUT(v, g, vBC, "100.00");
        PUT(v, g, pICMS, "18.00");
        PUT(v, g, vICMS, "18.00");
        // Worked: the 100.00 base raised 40% is 140.00, and reduced 10% it is 126.00; 18% of that
        // is 22.68, minus the item's own 18.00 leaves 4.68.
        PutSt(v, g, {"4", "40.00", "10.00", "126.00", "18.00", "4.68"});
    });
    TaxRow("ICMS20", [](Values &v, IXMLImposto &imposto) {
        auto g = imposto.Get_ICMS()->Get_ICMS20();
        Cst(v, g, "1", "20");
        PUT(v, g, modBC, "3");
        // Reducing 100.00 by 33.33% leaves 66.67, and 18% of it is 12.00; the relieved 6.00 is the
        // 18.00 a full base owes minus 12.00.
        PUT(v, g, pRedBC, "33.33");
        PUT(v, g, vBC, "66.67");
        PUT(v, g, pICMS, "18.00");
        PUT(v, g, vICMS, "12.00");
        Desoneracao(v, g, "6.00", "9");
    });
    TaxRow("ICMS30", [](Values &v, IXMLImposto &imposto) {
        auto g = imposto.Get_ICMS()->Get_ICMS30();
        Cst(v, g, "2", "30");
        // 100.00 raised 30% is 130.00, and reduced 5% it is 123.50; 18% gives 22.23 in full, since
        // this group has no vICMS of its own to subtract.
        PutSt(v, g, {"5", "30.00", "5.00", "123.50", "18.00", "22.23"});
        Desoneracao(v, g, "1.00", "7");
    });
    TaxRow("ICMS40", [](Values &v, IXMLImposto &imposto) {
        auto g = imposto.Get_ICMS()->Get_ICMS40();
        Cst(v, g, "0", "41");
        Desoneracao(v, g, "18.00", "16");
    });
    TaxRow("ICMS51", [](Values &v, IXMLImposto &imposto) {
        auto g = imposto.Get_ICMS()->Get_ICMS51();
        Cst(v, g, "0", "51");
        PUT(v, g, modBC, "3");
        PUT(v, g, pRedBC, "10.00");
        PUT(v, g, vBC, "90.00");
        PUT(v, g, pICMS, "18.00");
        // vICMSOp is 18% of the 90.00 base, 16.20; deferring 50% puts 8.10 in vICMSDif and leaves
        // 8.10 as vICMS.
        PUT(v, g, vICMSOp, "16.20");
        PUT(v, g, pDif, "50.00");
        PUT(v, g, vICMSDif, "8.10");
        PUT(v, g, vICMS, "8.10");
    });
    TaxRow("ICMS60", [](Values &v, IXMLImposto &imposto) {
        auto g = imposto.Get_ICMS()->Get_ICMS60();
        Cst(v, g, "0", "60");
        Retido(v, g, "100.00", "18.00");
    });
    TaxRow("ICMS70", [](Values &v, IXMLImposto &imposto) {
        auto g = imposto.Get_ICMS()->Get_ICMS70();
        Cst(v, g, "0", "70");
        PUT(v, g, modBC, "3");
        PUT(v, g, pRedBC, "10.00");
        PUT(v, g, vBC, "90.00");
        PUT(v, g, pICMS, "18.00");
        PUT(v, g, vICMS, "16.20");
        // 90.00 raised 40% is 126.00, and reduced 10% it is 113.40; 18% is 20.41, minus the own
        // 16.20 leaves 4.21. The relief of 1.80 is 18.00 minus 16.20.
        PutSt(v, g, {"4", "40.00", "10.00", "113.40", "18.00", "4.21"});
        Desoneracao(v, g, "1.80", "3");
    });
    TaxRow("ICMS90", [](Values &v, IXMLImposto &imposto) {
        auto g = imposto.Get_ICMS()->Get_ICMS90();
        Cst(v, g, "0", "90");
        PUT(v, g, modBC, "3");
        PUT(v, g, vBC, "100.00");
        // vBC comes before pRedBC in this group. vICMS 11.40 is 12% of 100.00 reduced by 5%, and
        // the relief of 0.60 is 12.00 minus 11.40.
        PUT(v, g, pRedBC, "5.00");
        PUT(v, g, pICMS, "12.00");
        PUT(v, g, vICMS, "11.40");
        // 100.00 raised 20% and reduced 5% is 114.00; 18% is 20.52, minus 11.40 leaves 9.12.
        PutSt(v, g, {"0", "20.00", "5.00", "114.00", "18.00", "9.12"});
        Desoneracao(v, g, "0.60", "12");
    });

    // Sharing, substitution and Simples Nacional.
    TaxRow("ICMSPart", [](Values &v, IXMLImposto &imposto) {
        auto g = imposto.Get_ICMS()->Get_ICMSPart();
        Cst(v, g, "0", "90");
        PUT(v, g, modBC, "3");
        PUT(v, g, vBC, "100.00");
        PUT(v, g, pRedBC, "5.00");
        PUT(v, g, pICMS, "12.00");
        PUT(v, g, vICMS, "11.40");
        // The ST base of 123.50 at 18% is 22.23, minus the own 11.40 leaves 10.83; pBCOp and UFST
        // follow the ST members.
        PutSt(v, g, {"4", "30.00", "5.00", "123.50", "18.00", "10.83"});
        PUT(v, g, pBCOp, "100.00");
        PUT(v, g, UFST, "MG");
    });
    TaxRow("ICMSST", [](Values &v, IXMLImposto &imposto) {
        auto g = imposto.Get_ICMS()->Get_ICMSST();
        Cst(v, g, "0", "41");
        Retido(v, g, "100.00", "18.00");
        PUT(v, g, vBCSTDest, "100.00");
        PUT(v, g, vICMSSTDest, "12.00");
    });
    TaxRow("ICMSSN101", [](Values &v, IXMLImposto &imposto) {
        auto g = imposto.Get_ICMS()->Get_ICMSSN101();
        Csosn(v, g, "0", "101");
        CreditoSn(v, g, "2.56", "2.56");
    });
    TaxRow("ICMSSN102", IcmsSn102);
    TaxRow("ICMSSN201", [](Values &v, IXMLImposto &imposto) {
        auto g = imposto.Get_ICMS()->Get_ICMSSN201();
        Csosn(v, g, "0", "201");
        PutSt(v, g, {"4", "40.00", "10.00", "126.00", "18.00", "4.68"});
        CreditoSn(v, g, "1.25", "1.25");
    });
    TaxRow("ICMSSN202", [](Values &v, IXMLImposto &imposto) {
        auto g = imposto.Get_ICMS()->Get_ICMSSN202();
        Csosn(v, g, "0", "203");
        PutSt(v, g, {"4", "40.00", "10.00", "126.00", "18.00", "4.68"});
    });
    TaxRow("ICMSSN500", [](Values &v, IXMLImposto &imposto) {
        auto g = imposto.Get_ICMS()->Get_ICMSSN500();
        Csosn(v, g, "0", "500");
        Retido(v, g, "100.00", "18.00");
    });
    TaxRow("ICMSSN900", [](Values &v, IXMLImposto &imposto) {
        auto g = imposto.Get_ICMS()->Get_ICMSSN900();
        Csosn(v, g, "0", "900");
        PUT(v, g, modBC, "3");
        PUT(v, g, vBC, "100.00");
        PUT(v, g, pRedBC, "5.00");
        PUT(v, g, pICMS, "18.00");
        PUT(v, g, vICMS, "17.10");
        // A 5% reduction leaves 95.00, and 18% of it is 17.10; the ST base of 126.00 at 18% is
        // 22.68, minus 17.10 leaves 5.58.
        PutSt(v, g, {"4", "40.00", "10.00", "126.00", "18.00", "5.58"});
        CreditoSn(v, g, "2.00", "2.00");
    });

    // PIS and COFINS: one alternative per document, the schema's choice being exclusive.
    TaxRow("PISAliq, COFINSAliq", [](Values &v, IXMLImposto &imposto) {
        // Written first so that ICMS precedes PIS and COFINS under imposto.
        IcmsSn102(v, imposto);
        auto p = imposto.Get_PIS()->Get_PISAliq();
        PUT(v, p, CST, "01");
        PisPorValor(v, p, "100.00", "1.65", "1.65");
        auto c = imposto.Get_COFINS()->Get_COFINSAliq();
        PUT(v, c, CST, "02");
        CofinsPorValor(v, c, "100.00", "7.60", "7.60");
    });
    TaxRow("PISQtde, COFINSQtde", [](Values &v, IXMLImposto &imposto) {
        IcmsSn102(v, imposto);
        auto p = imposto.Get_PIS()->Get_PISQtde();
        PUT(v, p, CST, "03");
        PisPorQuantidade(v, p, "10.0000", "0.1000", "1.00");
        auto c = imposto.Get_COFINS()->Get_COFINSQtde();
        PUT(v, c, CST, "03");
        CofinsPorQuantidade(v, c, "10.0000", "0.2000", "2.00");
    });
    TaxRow("PISNT, COFINSNT, PISST and COFINSST by value", [](Values &v, IXMLImposto &imposto) {
        IcmsSn102(v, imposto);
        // PISNT carries only its CST; PISST is a separate group under imposto, so it sits beside
        // PISNT here.
        PUT(v, imposto.Get_PIS()->Get_PISNT(), CST, "07");
        PisPorValor(v, imposto.Get_PISST(), "100.00", "1.65", "1.65");
        PUT(v, imposto.Get_COFINS()->Get_COFINSNT(), CST, "06");
        CofinsPorValor(v, imposto.Get_COFINSST(), "100.00", "7.60", "7.60");
    });
    TaxRow("PISST and COFINSST by quantity", [](Values &v, IXMLImposto &imposto) {
        IcmsSn102(v, imposto);
        // PISST and COFINSST appear here with no PIS or COFINS group at all.
        PisPorQuantidade(v, imposto.Get_PISST(), "10.0000", "0.1000", "1.00");
        CofinsPorQuantidade(v, imposto.Get_COFINSST(), "10.0000", "0.2000", "2.00");
    });
    TaxRow("PISOutr, COFINSOutr by value", [](Values &v, IXMLImposto &imposto) {
        IcmsSn102(v, imposto);
        auto p = imposto.Get_PIS()->Get_PISOutr();
        PUT(v, p, CST, "99");
        PisPorValor(v, p, "100.00", "0.65", "0.65");
        auto c = imposto.Get_COFINS()->Get_COFINSOutr();
        PUT(v, c, CST, "99");
        CofinsPorValor(v, c, "100.00", "3.00", "3.00");
    });
    TaxRow("PISOutr, COFINSOutr by quantity", [](Values &v, IXMLImposto &imposto) {
        IcmsSn102(v, imposto);
        auto p = imposto.Get_PIS()->Get_PISOutr();
        PUT(v, p, CST, "49");
        PisPorQuantidade(v, p, "10.0000", "0.1000", "1.00");
        auto c = imposto.Get_COFINS()->Get_COFINSOutr();
        PUT(v, c, CST, "49");
        CofinsPorQuantidade(v, c, "10.0000", "0.2000", "2.00");
    });

    // IPI, import tax, ISSQN, interstate ICMS, returned tax.
    TaxRow("IPI with IPITrib by rate, II", [](Values &v, IXMLImposto &imposto) {
        Icms00(v, imposto);
        auto ipi = imposto.Get_IPI();
        // This row sets every optional member ahead of cEnq, while the by-unit row sets only cEnq,
        // so both the full and the bare IPI header make the round trip.
        PUT(v, ipi, clEnq, "ABCDE");
        PUT(v, ipi, CNPJProd, "12345678000195");
        PUT(v, ipi, cSelo, "SELO-1");
        PUT(v, ipi, qSelo, "10");
        PUT(v, ipi, cEnq, "999");
        // vIPI 10.00 is 10% of the 100.00 base.
        auto trib = ipi->Get_IPITrib();
        PUT(v, trib, CST, "50");
        PUT(v, trib, vBC, "100.00");
        PUT(v, trib, pIPI, "10.00");
        PUT(v, trib, vIPI, "10.00");
        auto ii = imposto.Get_II();
        PUT(v, ii, vBC, "90.00");
        PUT(v, ii, vDespAdu, "5.00");
        PUT(v, ii, vII, "9.00");
        PUT(v, ii, vIOF, "0.00");
    });
    TaxRow("IPI with IPITrib by unit", [](Values &v, IXMLImposto &imposto) {
        Icms00(v, imposto);
        auto ipi = imposto.Get_IPI();
        PUT(v, ipi, cEnq, "999");
        auto trib = ipi->Get_IPITrib();
        PUT(v, trib, CST, "99");
        // 10.0000 units at 1.5000 each give vIPI 15.00.
        PUT(v, trib, qUnid, "10.0000");
        PUT(v, trib, vUnid, "1.5000");
        PUT(v, trib, vIPI, "15.00");
    });
    TaxRow(
        "ICMSUFDest, all of ICMSTot",
        [](Values &v, IXMLImposto &imposto) {
            Icms00(v, imposto);
            auto g = imposto.Get_ICMSUFDest();
            // The gap between 18% and 12% on 100.00 is 6.00; 40% of it goes to the destination
            // (2.40) and the rest to the sender (3.60), and 2% FCP on 100.00 is 2.00.
            PUT(v, g, vBCUFDest, "100.00");
            PUT(v, g, pFCPUFDest, "2.00");
            PUT(v, g, pICMSUFDest, "18.00");
            PUT(v, g, pICMSInter, "12.00");
            PUT(v, g, pICMSInterPart, "40.00");
            PUT(v, g, vFCPUFDest, "2.00");
            PUT(v, g, vICMSUFDest, "2.40");
            PUT(v, g, vICMSUFRemet, "3.60");
        },
        UfDestTotals);
    TaxRow(
        "ISSQN with IPINT, ISSQNtot, retTrib",
        [](Values &v, IXMLImposto &imposto) {
            // This row writes no ICMS: IPI is cut down to cEnq and IPINT, then ISSQN follows,
            // where 5% of 100.00 gives vISSQN 5.00.
            auto ipi = imposto.Get_IPI();
            PUT(v, ipi, cEnq, "999");
            PUT(v, ipi->Get_IPINT(), CST, "53");
            auto g = imposto.Get_ISSQN();
            PUT(v, g, vBC, "100.00");
            PUT(v, g, vAliq, "5.00");
            PUT(v, g, vISSQN, "5.00");
            PUT(v, g, cMunFG, "3550308");
            PUT(v, g, cListServ, "01.01");
            PUT(v, g, vDeducao, "1.00");
            PUT(v, g, vOutro, "2.00");
            PUT(v, g, vDescIncond, "3.00");
            PUT(v, g, vDescCond, "4.00");
            PUT(v, g, vISSRet, "5.00");
            PUT(v, g, indISS, "1");
            PUT(v, g, cServico, "0101");
            PUT(v, g, cMun, "3550308");
            PUT(v, g, cPais, "1058");
            PUT(v, g, nProcesso, "123");
            PUT(v, g, indIncentivo, "2");
        },
        IssqnTotals);
    // Built with newRow instead of TaxRow because impostoDevol belongs to det, not to imposto: the
    // Taxes closure is called inline and the det-level group is written after it. tv and v are the
    // same filler.
    QTest::newRow("impostoDevol beside the IPI of imposto") << ItemFill([](Values &v, IXMLDet &det) {
        Taxes([](Values &tv, IXMLImposto &imposto) {
            Icms00(tv, imposto);
            auto ipi = imposto.Get_IPI();
            PUT(tv, ipi, cEnq, "999");
            auto trib = ipi->Get_IPITrib();
            PUT(tv, trib, CST, "50");
            PUT(tv, trib, vBC, "100.00");
            PUT(tv, trib, pIPI, "10.00");
            PUT(tv, trib, vIPI, "10.00");
        })(v, det);
        auto devol = det.Get_impostoDevol();
        PUT(v, devol, pDevol, "50.00");
        // 50% (pDevol) of the 10.00 IPI written above gives 5.00; this IPI is reached through
        // impostoDevol, apart from the one under imposto.
        PUT(v, devol->Get_IPI(), vIPIDevol, "5.00");
    }) << TotalFill(EngineTotals);
}

// Every row makes the same round trip: fill the skeleton, save it, validate the file against the
// schema, then reload it and read every value back.
void TestNfeTaxes::schemaValidAndReadBack() {
    QFETCH(ItemFill, item);
    QFETCH(TotalFill, totals);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("nota.xml"));
    {
        // The written document and its filler are released at the end of this block, so the checks
        // see only what was saved.
        auto nfe = BindNFe(LoadXMLData(kSkeleton));
        Values write(Values::Write);
        item(write, *FirstItem(nfe));
        totals(write, *nfe->Get_infNFe()->Get_total());
        nfe->OwnerDocument()->SaveToFile(path);
    }
    const QByteArray saved = testsupport::ReadAll(path);
    const QString errors = testsupport::ValidateAgainstSchema(saved, schemas_ + QStringLiteral("/nfe_v3.10.xsd"));
    // On failure, the validator's messages are printed together with the saved XML, which shows
    // where an element landed.
    QVERIFY2(errors.isEmpty(), qPrintable(errors + QLatin1Char('\n') + QString::fromUtf8(saved)));

    // Every value comes back from where it was written: reading creates nothing.
    Values check(Values::Check);
    // Items are read from a document bound with BindNFe and totals from one opened with LoadNFe,
    // so both loading paths face the same file.
    auto loaded = BindNFe(LoadXMLDocument(path));
    item(check, *FirstItem(loaded));
    auto nfe = LoadNFe(path);
    totals(check, *nfe->Get_infNFe()->Get_total());
    QCOMPARE(check.mismatches, QStringList());
    // Re-serialising both reloaded documents byte for byte shows that the Check pass created
    // nothing: a getter that missed its group would have appended an empty one and changed the
    // output.
    QCOMPARE(loaded->OwnerDocument()->SaveToXML(), saved);
    QCOMPARE(nfe->OwnerDocument()->SaveToXML(), saved);
}

void TestNfeTaxes::groupGettersCreateEmptyGroups_data() {
    // parent names the node GroupsOf probes, present names the one group the fragment carries, and
    // imposto holds the raw fragment placed inside imposto.
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QString>("present");
    QTest::addColumn<QByteArray>("imposto");
    QTest::newRow("ICMS holding ICMS00") << "ICMS"
                                         << "ICMS00"
                                         << QByteArray("<ICMS><ICMS00><orig>0</orig><CST>00</CST></ICMS00></ICMS>");
    QTest::newRow("ICMS holding ICMS20") << "ICMS"
                                         << "ICMS20"
                                         << QByteArray("<ICMS><ICMS20><orig>0</orig><CST>20</CST></ICMS20></ICMS>");
    QTest::newRow("ICMS holding ICMSSN101")
        << "ICMS"
        << "ICMSSN101" << QByteArray("<ICMS><ICMSSN101><orig>0</orig></ICMSSN101></ICMS>");
    QTest::newRow("ICMS holding ICMSSN900")
        << "ICMS"
        << "ICMSSN900" << QByteArray("<ICMS><ICMSSN900><orig>0</orig></ICMSSN900></ICMS>");
    QTest::newRow("PIS holding PISOutr") << "PIS"
                                         << "PISOutr" << QByteArray("<PIS><PISOutr><CST>99</CST></PISOutr></PIS>");
    QTest::newRow("COFINS holding COFINSAliq")
        << "COFINS"
        << "COFINSAliq" << QByteArray("<COFINS><COFINSAliq><CST>01</CST></COFINSAliq></COFINS>");
    QTest::newRow("IPI holding IPITrib") << "IPI"
                                         << "IPITrib"
                                         << QByteArray("<IPI><cEnq>999</cEnq><IPITrib><CST>50</CST></IPITrib></IPI>");
    QTest::newRow("IPI holding IPINT") << "IPI"
                                       << "IPINT" << QByteArray("<IPI><IPINT><CST>53</CST></IPINT></IPI>");
    // The fragment is II itself, since imposto is the parent here; every other imposto group is
    // absent.
    QTest::newRow("imposto holding II") << "imposto"
                                        << "II" << QByteArray("<II><vBC>1.00</vBC></II>");
}

void TestNfeTaxes::groupGettersCreateEmptyGroups() {
    QFETCH(QString, parent);
    QFETCH(QString, present);
    QFETCH(QByteArray, imposto);
    auto nfe = LoadItem("<imposto>" + imposto + "</imposto>");
    const Groups groups = GroupsOf(FirstItem(nfe)->Get_imposto(), parent);
    // Captured before any getter runs; existing children that no getter names, such as IPI's cEnq,
    // stay in the list.
    const QStringList before = ChildNames(groups.parent);

    // Each getter gives its own group; an absent one is appended empty, so the child-node test tells
    // which group the document carried.
    QStringList expected = before;
    std::vector<IXMLNode *> objects;
    // Absent groups are appended after the existing children in getter order: for the ICMS20 row,
    // the list ends as ICMS20, ICMS00, ICMS10, ICMS30, ICMS40 and so on.
    for (const auto &[tag, get] : groups.getters) {
        auto group = get();
        QCOMPARE(group->LocalName(), tag);
        // In each row only the present group has children, since a freshly created group is empty.
        QCOMPARE(group->HasChildNodes(), tag == present);
        if (!before.contains(tag)) expected << tag;
        // The raw pointers are kept only to compare identity in the second round; they are never
        // dereferenced.
        objects.push_back(group.get());
    }
    QCOMPARE(ChildNames(groups.parent), expected);

    // A second round finds the same objects and creates nothing.
    for (size_t i = 0; i < groups.getters.size(); ++i) QCOMPARE(groups.getters[i].second().get(), objects[i]);
    // An unchanged list after the second round shows that no duplicate group was appended.
    QCOMPARE(ChildNames(groups.parent), expected);
}

void TestNfeTaxes::ipiClassFollowsItsParent() {
    // Both imposto and impostoDevol hold an element named IPI, with different members.
    auto nfe = LoadItem(
        "<imposto><IPI><cEnq>999</cEnq><IPITrib><CST>50</CST></IPITrib></IPI></imposto>"
        "<impostoDevol><pDevol>50.00</pDevol><IPI><vIPIDevol>5.00</vIPIDevol></IPI></impostoDevol>");
    auto det = FirstItem(nfe);
    auto taxIpi = det->Get_imposto()->Get_IPI();
    auto returnedIpi = det->Get_impostoDevol()->Get_IPI();
    QCOMPARE(taxIpi->Get_cEnq(), QStringLiteral("999"));
    QCOMPARE(taxIpi->Get_IPITrib()->Get_CST(), QStringLiteral("50"));
    QCOMPARE(returnedIpi->Get_vIPIDevol(), QStringLiteral("5.00"));
    // Casting imposto's IPI to IXMLIPI and impostoDevol's IPI to IXMLTIpi both throw XmlError, so
    // each IPI is bound by where it sits, not by its tag alone.
    QCOMPARE(ErrorOf<XmlError>([&] { InterfaceCast<IXMLIPI>(taxIpi); }), QStringLiteral("Interface not supported"));
    QCOMPARE(ErrorOf<XmlError>([&] { InterfaceCast<IXMLTIpi>(returnedIpi); }),
             QStringLiteral("Interface not supported"));
}

void TestNfeTaxes::totalsOnANewDocument() {
    // As the expected XML shows, the new document holds only NFe and infNFe; total and ICMSTot are
    // created by the first walk.
    auto nfe = NewNFe();
    nfe->Get_infNFe()->Get_total()->Get_ICMSTot()->Set_vBC(QStringLiteral("1.00"));
    // Walking from the root again for the next member finds the same groups.
    nfe->Get_infNFe()->Get_total()->Get_ICMSTot()->Set_vICMS(QStringLiteral("0.18"));
    // Setting vBC again replaces its text in place: the output holds 2.00 once, still ahead of
    // vICMS.
    nfe->Get_infNFe()->Get_total()->Get_ICMSTot()->Set_vBC(QStringLiteral("2.00"));
    // An absent ISSQNtot reads as empty values, as the printing of every engine-made invoice does.
    auto iss = nfe->Get_infNFe()->Get_total()->Get_ISSQNtot();
    QCOMPARE(iss->Get_vServ(), QString());
    QCOMPARE(iss->Get_vBC(), QString());
    QCOMPARE(iss->Get_vISS(), QString());
    const QByteArray expected =
        R"(<NFe xmlns="http://www.portalfiscal.inf.br/nfe"><infNFe><total>)"
        R"(<ICMSTot><vBC>2.00</vBC><vICMS>0.18</vICMS></ICMSTot>)"
        R"(<ISSQNtot><vServ></vServ><vBC></vBC><vISS></vISS></ISSQNtot></total></infNFe></NFe>)";
    // The expected XML has no XML declaration, unlike the skeleton loaded in the round-trip test.
    QCOMPARE(nfe->XML(), expected);
}

// QTEST_GUILESS_MAIN runs the slots without a GUI application; the moc include is needed because
// the Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(TestNfeTaxes)
#include "test_nfe_taxes.moc"
