// The XML import over documents the program's own generation wrote and a supplier's document of
// layout 4.00: each tax code imported, saved and generated again gives the same items; the header,
// the final-consumer indicator, the bill with its instalments and the payment's means come from
// the document, the issuer from the register; an nfeProc is read as its NFe, its totals kept; a
// file that is not an importable NF-e gives its error and nothing else.
#include "engine/database/importacao_records.h"
#include "engine/database/pedido_itens_records.h"
#include "engine/importing/ler_nfe_importacao.h"
#include "engine/invoice/campos_icms.h"
#include "engine/invoice/invoice_totals.h"
#include "engine/invoice/tax_groups.h"
#include "engine/orders/importacao_do_pedido.h"
#include "engine/orders/salvar_nota.h"
#include "tests/engine/database/order_lines_samples.h"
#include "tests/engine/generation/generation_fixture.h"
#include "tests/support/test_helpers.h"

#include <QFile>
#include <QRegularExpression>
#include <QtTest>

#include <algorithm>

using testsupport::amount;
using testsupport::Columns;
using testsupport::GenerationFixture;

namespace {

QVariant A(const char *text) { return QVariant::fromValue(amount(text)); }

// A column's value as text, a decimal without its trailing zeros: "NULL" for none.
QString Shown(const QVariant &value) {
    if (!value.isValid() || value.isNull()) return QStringLiteral("NULL");
    if (value.canConvert<Decimal>() && value.userType() == qMetaTypeId<Decimal>()) return value.value<Decimal>().toString();
    return value.toString();
}

QByteArray Read(const QString &path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) QVNFE_FAIL_TEST(QStringLiteral("cannot read ") + path);
    return f.readAll();
}

// The supplier's document of layout 4.00 (signed with a key of its own).
QString SupplierDocument() { return QStringLiteral(QVNFE_IMPORT_FIXTURES "/fornecedor_4.00.xml"); }

// The nfeProc that keeps the signed `nfe` with a protocol; with `inheritedNamespace` its NFe does
// not declare the NF-e namespace, which only the nfeProc around it does.
QByteArray NfeProc(QByteArray nfe, bool inheritedNamespace = false) {
    if (nfe.startsWith("<?xml")) nfe = nfe.mid(nfe.indexOf("?>") + 2).trimmed();
    if (inheritedNamespace) nfe.replace("<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\">", "<NFe>");
    const QByteArray versao = nfe.contains("versao=\"4.00\"") ? "4.00" : "3.10";
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><nfeProc xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"" +
           versao + "\">" + nfe + "<protNFe versao=\"" + versao +
           "\"><infProt><tpAmb>2</tpAmb><verAplic>SP_NFE_PL009_V4</verAplic><chNFe>"
           "35260311222333000181550010000001231123456781</chNFe><dhRecbto>2026-03-13T10:16:02-03:00</dhRecbto>"
           "<nProt>135260000000001</nProt><cStat>100</cStat><xMotivo>Autorizado o uso da NF-e</xMotivo>"
           "</infProt></protNFe></nfeProc>";
}

// The total columns of an order that holds `t`.
Columns TotalColumns(const TotaisNota &t) {
    const auto v = [](const Decimal &d) { return QVariant::fromValue(d); };
    return {{"BASE_ICMS", v(t.BASE_ICMS)},
            {"VALOR_ICMS", v(t.VALOR_ICMS)},
            {"BASE_ICMS_SUBST", v(t.BASE_ICMS_SUBST)},
            {"VALOR_ICMS_SUBST", v(t.VALOR_ICMS_SUBST)},
            {"VALOR_PIS", v(t.VALOR_PIS)},
            {"VALOR_COFINS", v(t.VALOR_COFINS)},
            {"BASE_IPI", v(t.BASE_IPI)},
            {"VALOR_IPI", v(t.VALOR_IPI)},
            {"VALOR_TOTAL_II", v(t.VALOR_TOTAL_II)},
            {"DESCONTO", v(t.DESCONTO)},
            {"VALOR_TOTALPRODUTO", v(t.VALOR_TOTALPRODUTO)},
            {"VALOR_TOTAL_OUTROS", v(t.VALOR_TOTAL_OUTROS)},
            {"VTOTTRIB", v(t.VTOTTRIB)},
            {"VALOR_TOTALNF", v(t.VALOR_TOTALNF)}};
}

Duplicata Instalment(const QString &numero, const QDate &vencimento, const char *valor) {
    Duplicata d;
    d.NUM_DUPLICATA = numero;
    d.DATA_VENC = vencimento;
    d.VALOR = amount(valor);
    return d;
}

// `xml` with its one det element written `times` times.
QByteArray Repeated(const QByteArray &xml, int times) {
    const qsizetype start = xml.indexOf("<det ");
    const qsizetype end = xml.indexOf("</det>") + 6;
    if (start < 0 || end < start) QVNFE_FAIL_TEST(QStringLiteral("no det"));
    return xml.left(start) + xml.mid(start, end - start).repeated(times) + xml.mid(end);
}

// The det elements of a document (every item's product and taxes).
QMap<QString, QString> Items(const QByteArray &xml) {
    QMap<QString, QString> items;
    const auto all = GenerationFixture::Elements(xml);
    for (auto it = all.cbegin(); it != all.cend(); ++it) {
        if (it.key().startsWith(QLatin1String("det"))) items.insert(it.key(), it.value());
    }
    return items;
}

// A value of the import as text, by its column's name ("referenciadas": each document as
// "type:key" or "type:cUF:UF:mmaa:CNPJ:model:series:number", separated by blanks).
QString Field(const NFeImportada &lida, const QString &nome) {
    const Pedido &p = lida.cabecalho;
    const auto inteiro = [](const std::optional<int> &v) { return v ? QString::number(*v) : QStringLiteral("NULL"); };
    if (nome == QLatin1String("FIN_NFE")) return inteiro(p.FIN_NFE);
    if (nome == QLatin1String("TP_NF")) return inteiro(p.TP_NF);
    if (nome == QLatin1String("FORMA_PGT")) return inteiro(p.FORMA_PGT);
    if (nome == QLatin1String("INDPRESS")) return inteiro(p.INDPRESS);
    if (nome == QLatin1String("TRANSP_FRETE_CONTA")) return inteiro(p.TRANSP_FRETE_CONTA);
    if (nome == QLatin1String("VALOR_SEGURO")) return Shown(p.VALOR_SEGURO ? QVariant::fromValue(*p.VALOR_SEGURO) : QVariant());
    if (nome == QLatin1String("MEIO_PAGAMENTO")) return p.MEIO_PAGAMENTO;
    if (nome == QLatin1String("CST_IPI")) return lida.itens.value(0).CST_IPI;
    const auto preco = [](const std::optional<PrecoUnitario> &v) { return v ? v->toString() : QStringLiteral("NULL"); };
    if (nome == QLatin1String("vUnCom")) return preco(lida.itens.value(0).PRECO_UNITARIO_COM);
    if (nome == QLatin1String("vUnTrib")) return preco(lida.itens.value(0).PRECO_UNITARIO_TRIB);
    if (nome == QLatin1String("PRC_VENDA")) return Shown(QVariant::fromValue(lida.itens.value(0).PRC_VENDA.value_or(Decimal())));
    if (nome == QLatin1String("VALOR_TOTALNF")) return Shown(QVariant::fromValue(p.VALOR_TOTALNF.value_or(Decimal())));
    if (nome == QLatin1String("VALOR_TOTAL_II")) return Shown(QVariant::fromValue(p.VALOR_TOTAL_II.value_or(Decimal())));
    if (nome == QLatin1String("TOTAIS_DO_DOCUMENTO")) return QString::number(p.TOTAIS_DO_DOCUMENTO);
    // Each total the calculation gives otherwise: element, the document's value, the calculated one.
    if (nome == QLatin1String("diferencas")) {
        QStringList diferencas;
        for (const DiferencaTotal &d : lida.diferencasTotais)
            diferencas << QStringList{d.elemento, d.documento.toString(2), d.calculado.toString(2)}.join(u':');
        return diferencas.join(u' ');
    }
    if (nome == QLatin1String("referenciadas")) {
        QStringList notas;
        for (const NotaReferenciada &n : lida.referenciadas) {
            if (n.TIPO_DOC != 2) {
                notas << inteiro(n.TIPO_DOC) + u':' + n.CHAVE_ACESSO;
                continue;
            }
            notas << QStringList{inteiro(n.TIPO_DOC), inteiro(n.COD_UF), n.UF, n.ANO_MES, n.CNPJ, n.MODELO_DOC, n.SERIE,
                                 n.NUM_NF}
                         .join(u':');
        }
        return notas.join(u' ');
    }
    QVNFE_FAIL_TEST(QStringLiteral("no field ") + nome);
    return QString();
}

}  // namespace

class TestLerNFeImportacao : public QObject {
    Q_OBJECT

    GenerationFixture fixture_;
    int issuer_ = 0;
    QTemporaryDir files_;

    // The document generated for `order`.
    QString Generated(int order) {
        const ResultadoGeracao r = fixture_.Generate(order);
        if (!r.error.isEmpty()) QVNFE_FAIL_TEST(r.error);
        return r.CaminhoArquivo;
    }
    // `xml` saved as a file of its own.
    QString Written(const QByteArray &xml, const QString &name) {
        const QString path = files_.filePath(name);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(xml) != xml.size()) QVNFE_FAIL_TEST(path);
        return path;
    }
    NFeImportada Import(const QString &path) { return LerNFeImportacao(path, fixture_.Dm()); }
    int Orders() {
        BufferedQuery q;
        q.open(fixture_.Dm(), QStringLiteral("select count(*) as N from PEDIDOS"));
        return q.reader().integer(QStringLiteral("N"));
    }

private slots:
    void initTestCase() {
        QVERIFY_OK(fixture_.SetUp(&error_));
        issuer_ = fixture_.InsertIssuer(1);
    }
    void init() { fixture_.Reset(); }

    // The generation's tax codes: imported, stored under a new order and generated again, the
    // items come out the same.
    void documentsComeBackAsTheyWere_data() {
        QTest::addColumn<Columns>("changes");
        QTest::newRow("ICMS 00") << Columns{};
        QTest::newRow("ICMS 10 with ST") << Columns{
            {"S_TRIB", "10"},         {"MODBCST", 4},           {"PERC_MVAST", A("40")},    {"PERC_REDBCST", A("0")},
            {"VALOR_BCST", A("210")}, {"ALIQ_ICMSST", A("18")}, {"VALOR_ICMSST", A("19.8")}};
        QTest::newRow("CSOSN 101") << Columns{
            {"S_TRIB", "101"}, {"ICMSSN_PCREDSN", A("2.56")}, {"ICMSSN_VCREDICMSSN", A("3.84")}};
        QTest::newRow("CSOSN 102") << Columns{{"S_TRIB", "102"}};
        QTest::newRow("CSOSN 400") << Columns{{"S_TRIB", "400"}};
        QTest::newRow("CSOSN 202") << Columns{
            {"S_TRIB", "202"}, {"ICMSSN_PMVAST", QVariant()}, {"ICMSSN_PREDBCST", A("10")}};
        QTest::newRow("CSOSN 900 with ST and credit")
            << Columns{{"S_TRIB", "900"},           {"ICMSSN_PREDBC", A("10")},   {"ICMSSN_MODBCST", 4},
                       {"ICMSSN_PMVAST", A("30")},  {"ICMSSN_VBCST", A("182.6")}, {"ICMSSN_PICMSST", A("18")},
                       {"ICMSSN_VICMSST", A("16")}, {"ICMSSN_PCREDSN", A("2.5")}, {"ICMSSN_VCREDICMSSN", A("3.75")}};
        QTest::newRow("CSOSN 900 without ST") << Columns{
            {"S_TRIB", "900"}, {"ICMSSN_MODBCST", -1}, {"ICMSSN_PCREDSN", A("2.5")}, {"ICMSSN_VCREDICMSSN", A("3.75")}};
        QTest::newRow("IPI 04 not taxed") << Columns{{"CST_IPI", "04"}};
        QTest::newRow("IPI 05 not taxed") << Columns{{"CST_IPI", "05"}};
        QTest::newRow("IPI 52 not taxed") << Columns{{"CST_IPI", "52"}};
        QTest::newRow("IPI 53 not taxed") << Columns{{"CST_IPI", "53"}};
        QTest::newRow("no IPI") << Columns{{"CST_IPI", QString()}, {"CLASSE_ENQ_IPI", "A1"}};
        QTest::newRow("PIS 1 and COFINS 1") << Columns{{"CST_PIS", "1"}, {"CST_COFINS", "1"}};
        QTest::newRow("PIS 49 and COFINS 99") << Columns{{"CST_PIS", "49"}, {"CST_COFINS", "99 "}};
        QTest::newRow("PIS and COFINS 07, no group") << Columns{{"CST_PIS", "07"}, {"CST_COFINS", "07"}};
        QTest::newRow("four-decimal quantity and price, discount, other")
            << Columns{{"QUANTIDADE", A("3.1234")},    {"QTD_TRIB", A("3.1234")}, {"PRC_VENDA", A("10.4321")},
                       {"VALOR_UNTRIB", A("10.4321")}, {"SUBTOTAL", A("32.58")},  {"VALOR_DESCONTO", A("1.11")},
                       {"VALOR_OUTROS", A("2.22")}};
    }
    void documentsComeBackAsTheyWere() {
        QFETCH(Columns, changes);
        const int order = fixture_.InsertOrder(testsupport::SampleOrder(issuer_));
        Columns second = GenerationFixture::With(GenerationFixture::PlainItem(), changes);
        second.append({QStringLiteral("NUM_ITEM"), 2});
        fixture_.InsertItem(
            order, GenerationFixture::With(GenerationFixture::PlainItem(), {{"NUM_ITEM", 1}, {"REF_PRODUTOS", "A-1"}}));
        fixture_.InsertItem(order, second);
        const QString path = Generated(order);
        const QByteArray original = Read(path);

        const NFeImportada lida = Import(path);
        QVERIFY2(lida.error.isEmpty(), qPrintable(lida.error));
        QCOMPARE(lida.itens.size(), 2);
        QCOMPARE(lida.itens[0].REF_PRODUTOS, QStringLiteral("A-1"));  // document order
        QCOMPARE(lida.itens[1].COD_PRODUTOS, 0);

        // Stored under a copy of the same header, the items generate the same det elements.
        const int copy = fixture_.InsertOrder(testsupport::SampleOrder(issuer_));
        Pedido cabecalho;
        QVERIFY_RUNS(LerPedido(fixture_.Dm(), copy, cabecalho));
        ListasDaNota listas;
        listas.itens = lida.itens;
        int cod = copy;
        QVERIFY_RUNS(SalvarNotaInteira(fixture_.Dm(), cabecalho, 1, cod, listas));
        const QByteArray again = Read(Generated(copy));
        QCOMPARE(Items(again), Items(original));
    }

    // Every tax group of both layouts, written by hand into a document the schemas accept (the
    // program's own item with its ICMS, PIS or COFINS group replaced, an ICMSUFDest or a cBenef
    // put in), is read into the item's columns field by field: NULL where the document has no member.
    void everyTaxGroupIntoItsColumns_data() {
        QTest::addColumn<QString>("versao");
        QTest::addColumn<QStringList>("groups");  // "ICMS|PIS|COFINS|ICMSUFDest|cBenef=<xml>"
        QTest::addColumn<Columns>("expected");
        const QVariant null;
        QTest::newRow("00 with FCP")
            << "4.00"
            << QStringList{"ICMS=<ICMS00><orig>0</orig><CST>00</CST><modBC>3</modBC><vBC>100.00</vBC><pICMS>18.00</pICMS>"
                           "<vICMS>18.00</vICMS><pFCP>2.0000</pFCP><vFCP>2.00</vFCP></ICMS00>"}
            << Columns{{"S_TRIB", "00"},        {"MODBC_ICMS", "3"},       {"BASE_ICMS", A("100")},
                       {"ALIQUOTA_ICMS", A("18")}, {"VALOR_ICMS", A("18")}, {"BASE_FCP", null},
                       {"PERC_FCP", A("2")},    {"VALOR_FCP", A("2")},     {"VALOR_ICMS_DESON", null}};
        QTest::newRow("10 with FCP and FCP ST")
            << "4.00"
            << QStringList{"ICMS=<ICMS10><orig>1</orig><CST>10</CST><modBC>0</modBC><vBC>100.00</vBC><pICMS>12.00</pICMS>"
                           "<vICMS>12.00</vICMS><vBCFCP>100.00</vBCFCP><pFCP>1.00</pFCP><vFCP>1.00</vFCP>"
                           "<modBCST>4</modBCST><pMVAST>40.00</pMVAST><vBCST>140.00</vBCST><pICMSST>18.00</pICMSST>"
                           "<vICMSST>13.20</vICMSST><vBCFCPST>140.00</vBCFCPST><pFCPST>2.00</pFCPST>"
                           "<vFCPST>2.80</vFCPST></ICMS10>"}
            << Columns{{"S_TRIB", "10"},          {"ORIGEM_MERCADORIA", 1},    {"MODBC_ICMS", "0"},
                       {"VALOR_ICMS", A("12")},   {"BASE_FCP", A("100")},      {"PERC_FCP", A("1")},
                       {"VALOR_FCP", A("1")},     {"MODBCST", 4},              {"PERC_MVAST", A("40")},
                       {"PERC_REDBCST", null},    {"VALOR_BCST", A("140")},    {"ALIQ_ICMSST", A("18")},
                       {"VALOR_ICMSST", A("13.2")}, {"ICMSSN_VBCST", A("140")}, {"ICMSSN_VICMSST", A("13.2")},
                       {"BASE_FCPST", A("140")},  {"PERC_FCPST", A("2")},      {"VALOR_FCPST", A("2.8")}};
        QTest::newRow("20 reduced, with its relief")
            << "4.00"
            << QStringList{"ICMS=<ICMS20><orig>0</orig><CST>20</CST><modBC>3</modBC><pRedBC>33.33</pRedBC>"
                           "<vBC>66.67</vBC><pICMS>18.00</pICMS><vICMS>12.00</vICMS><vBCFCP>66.67</vBCFCP>"
                           "<pFCP>2.00</pFCP><vFCP>1.33</vFCP><vICMSDeson>6.00</vICMSDeson>"
                           "<motDesICMS>9</motDesICMS></ICMS20>"}
            << Columns{{"S_TRIB", "20"},          {"PERC_REDBC", A("33.33")}, {"BASE_ICMS", A("66.67")},
                       {"VALOR_ICMS", A("12")},   {"BASE_FCP", A("66.67")},  {"VALOR_FCP", A("1.33")},
                       {"VALOR_ICMS_DESON", A("6")}, {"MOT_DES_ICMS", "9"},   {"MODBCST", null}};
        QTest::newRow("30 with FCP ST and relief")
            << "4.00"
            << QStringList{"ICMS=<ICMS30><orig>0</orig><CST>30</CST><modBCST>5</modBCST><pRedBCST>10.00</pRedBCST>"
                           "<vBCST>90.00</vBCST><pICMSST>18.00</pICMSST><vICMSST>16.20</vICMSST>"
                           "<vBCFCPST>90.00</vBCFCPST><pFCPST>2.00</pFCPST><vFCPST>1.80</vFCPST>"
                           "<vICMSDeson>16.20</vICMSDeson><motDesICMS>7</motDesICMS></ICMS30>"}
            << Columns{{"S_TRIB", "30"},          {"BASE_ICMS", A("0")},       {"VALOR_ICMS", A("0")},
                       {"MODBCST", 5},            {"PERC_REDBCST", A("10")},   {"PERC_MVAST", null},
                       {"VALOR_BCST", A("90")},   {"ALIQ_ICMSST", A("18")},    {"VALOR_ICMSST", A("16.2")},
                       {"ICMSSN_MODBCST", 5},     {"BASE_FCPST", A("90")},     {"VALOR_FCPST", A("1.8")},
                       {"PERC_FCP", null},        {"VALOR_ICMS_DESON", A("16.2")}, {"MOT_DES_ICMS", "7"}};
        QTest::newRow("40 with relief")
            << "4.00"
            << QStringList{"ICMS=<ICMS40><orig>0</orig><CST>40</CST><vICMSDeson>18.00</vICMSDeson>"
                           "<motDesICMS>1</motDesICMS></ICMS40>"}
            << Columns{{"S_TRIB", "40"}, {"BASE_ICMS", A("0")}, {"VALOR_ICMS_DESON", A("18")}, {"MOT_DES_ICMS", "1"},
                       {"IND_DEDUZ_DESON", 0}};
        // A document without the indicator deducts nothing (above); one that says so, deducts.
        QTest::newRow("40 with relief deducted")
            << "4.00"
            << QStringList{"ICMS=<ICMS40><orig>0</orig><CST>40</CST><vICMSDeson>18.00</vICMSDeson>"
                           "<motDesICMS>1</motDesICMS><indDeduzDeson>1</indDeduzDeson></ICMS40>"}
            << Columns{{"S_TRIB", "40"}, {"VALOR_ICMS_DESON", A("18")}, {"IND_DEDUZ_DESON", 1}};
        QTest::newRow("41 in the group of 40")
            << "4.00" << QStringList{"ICMS=<ICMS40><orig>2</orig><CST>41</CST></ICMS40>"}
            << Columns{{"S_TRIB", "41"}, {"ORIGEM_MERCADORIA", 2}, {"VALOR_ICMS_DESON", null}, {"MOT_DES_ICMS", ""}};
        QTest::newRow("50 in the group of 40")
            << "4.00" << QStringList{"ICMS=<ICMS40><orig>0</orig><CST>50</CST></ICMS40>"} << Columns{{"S_TRIB", "50"}};
        QTest::newRow("51 deferred, with FCP")
            << "4.00"
            << QStringList{"ICMS=<ICMS51><orig>0</orig><CST>51</CST><modBC>3</modBC><vBC>100.00</vBC><pICMS>18.00</pICMS>"
                           "<vICMSOp>18.00</vICMSOp><pDif>33.3333</pDif><vICMSDif>6.00</vICMSDif><vICMS>12.00</vICMS>"
                           "<vBCFCP>100.00</vBCFCP><pFCP>2.00</pFCP><vFCP>2.00</vFCP></ICMS51>"}
            << Columns{{"S_TRIB", "51"},          {"MODBC_ICMS", "3"},        {"BASE_ICMS", A("100")},
                       {"ALIQUOTA_ICMS", A("18")}, {"VALOR_ICMS_OP", A("18")}, {"PERC_DIF", A("33.3333")},
                       {"VALOR_ICMS_DIF", A("6")}, {"VALOR_ICMS", A("12")},    {"PERC_REDBC", null},
                       {"BASE_FCP", A("100")},    {"VALOR_FCP", A("2")}};
        QTest::newRow("51 with its CST alone")
            << "4.00" << QStringList{"ICMS=<ICMS51><orig>0</orig><CST>51</CST></ICMS51>"}
            << Columns{{"S_TRIB", "51"}, {"MODBC_ICMS", ""}, {"BASE_ICMS", A("0")}, {"PERC_DIF", null}};
        QTest::newRow("60 retained, with FCP")
            << "4.00"
            << QStringList{"ICMS=<ICMS60><orig>0</orig><CST>60</CST><vBCSTRet>100.00</vBCSTRet><pST>20.00</pST>"
                           "<vICMSSubstituto>8.00</vICMSSubstituto><vICMSSTRet>10.00</vICMSSTRet>"
                           "<vBCFCPSTRet>100.00</vBCFCPSTRet><pFCPSTRet>2.00</pFCPSTRet>"
                           "<vFCPSTRet>2.00</vFCPSTRet></ICMS60>"}
            << Columns{{"S_TRIB", "60"},                {"BASE_ICMS", A("0")},         {"VALOR_BCST_RET", A("100")},
                       {"PERC_ST_RET", A("20")},        {"VALOR_ICMS_SUBSTITUTO", A("8")}, {"VALOR_ICMSST_RET", A("10")},
                       {"BASE_FCPST_RET", A("100")},    {"PERC_FCPST_RET", A("2")},    {"VALOR_FCPST_RET", A("2")},
                       {"VALOR_BCST", null},            {"BASE_ICMS_EFET", null}};
        QTest::newRow("60 with the effective ICMS")
            << "4.00"
            << QStringList{"ICMS=<ICMS60><orig>0</orig><CST>60</CST><pRedBCEfet>10.00</pRedBCEfet>"
                           "<vBCEfet>90.00</vBCEfet><pICMSEfet>18.00</pICMSEfet><vICMSEfet>16.20</vICMSEfet></ICMS60>"}
            << Columns{{"S_TRIB", "60"},          {"PERC_REDBC_EFET", A("10")}, {"BASE_ICMS_EFET", A("90")},
                       {"ALIQUOTA_ICMS_EFET", A("18")}, {"VALOR_ICMS_EFET", A("16.2")}, {"VALOR_BCST_RET", null}};
        QTest::newRow("70 reduced with ST")
            << "4.00"
            << QStringList{"ICMS=<ICMS70><orig>0</orig><CST>70</CST><modBC>3</modBC><pRedBC>10.00</pRedBC>"
                           "<vBC>90.00</vBC><pICMS>18.00</pICMS><vICMS>16.20</vICMS><modBCST>4</modBCST>"
                           "<pMVAST>30.00</pMVAST><pRedBCST>10.00</pRedBCST><vBCST>105.30</vBCST>"
                           "<pICMSST>18.00</pICMSST><vICMSST>2.75</vICMSST><vICMSDeson>1.80</vICMSDeson>"
                           "<motDesICMS>3</motDesICMS></ICMS70>"}
            << Columns{{"S_TRIB", "70"},           {"PERC_REDBC", A("10")},     {"BASE_ICMS", A("90")},
                       {"VALOR_ICMS", A("16.2")},  {"MODBCST", 4},              {"PERC_MVAST", A("30")},
                       {"PERC_REDBCST", A("10")},  {"VALOR_BCST", A("105.3")},  {"VALOR_ICMSST", A("2.75")},
                       {"ICMSSN_PREDBCST", A("10")}, {"VALOR_ICMS_DESON", A("1.8")}, {"MOT_DES_ICMS", "3"},
                       {"BASE_FCPST", null}};
        QTest::newRow("90 with ICMS and ST")
            << "4.00"
            << QStringList{"ICMS=<ICMS90><orig>0</orig><CST>90</CST><modBC>3</modBC><vBC>100.00</vBC>"
                           "<pICMS>18.00</pICMS><vICMS>18.00</vICMS><vBCFCP>100.00</vBCFCP><pFCP>2.00</pFCP>"
                           "<vFCP>2.00</vFCP><modBCST>4</modBCST><vBCST>50.00</vBCST><pICMSST>18.00</pICMSST>"
                           "<vICMSST>9.00</vICMSST></ICMS90>"}
            << Columns{{"S_TRIB", "90"},        {"MODBC_ICMS", "3"},    {"BASE_ICMS", A("100")},
                       {"VALOR_ICMS", A("18")}, {"VALOR_FCP", A("2")},  {"MODBCST", 4},
                       {"VALOR_BCST", A("50")}, {"VALOR_ICMSST", A("9")}, {"PERC_REDBC", null}};
        QTest::newRow("90 with its CST alone")
            << "4.00" << QStringList{"ICMS=<ICMS90><orig>0</orig><CST>90</CST></ICMS90>"}
            << Columns{{"S_TRIB", "90"}, {"MODBC_ICMS", ""}, {"BASE_ICMS", A("0")}, {"MODBCST", null},
                       {"VALOR_BCST", null}};
        QTest::newRow("CSOSN 103") << "4.00" << QStringList{"ICMS=<ICMSSN102><orig>0</orig><CSOSN>103</CSOSN></ICMSSN102>"}
                                   << Columns{{"S_TRIB", "103"}, {"BASE_ICMS", A("0")}};
        QTest::newRow("CSOSN 300") << "4.00" << QStringList{"ICMS=<ICMSSN102><orig>0</orig><CSOSN>300</CSOSN></ICMSSN102>"}
                                   << Columns{{"S_TRIB", "300"}};
        QTest::newRow("CSOSN 201 with credit and FCP ST")
            << "4.00"
            << QStringList{"ICMS=<ICMSSN201><orig>0</orig><CSOSN>201</CSOSN><modBCST>4</modBCST><pMVAST>40.00</pMVAST>"
                           "<vBCST>140.00</vBCST><pICMSST>18.00</pICMSST><vICMSST>13.20</vICMSST>"
                           "<vBCFCPST>140.00</vBCFCPST><pFCPST>2.00</pFCPST><vFCPST>2.80</vFCPST>"
                           "<pCredSN>2.00</pCredSN><vCredICMSSN>2.00</vCredICMSSN></ICMSSN201>"}
            << Columns{{"S_TRIB", "201"},         {"BASE_ICMS", A("0")},         {"VALOR_ICMS", A("0")},
                       {"MODBCST", 4},            {"PERC_MVAST", A("40")},       {"VALOR_BCST", A("140")},
                       {"ALIQ_ICMSST", A("18")},  {"VALOR_ICMSST", A("13.2")},   {"ICMSSN_VBCST", A("140")},
                       {"VALOR_FCPST", A("2.8")}, {"ICMSSN_PCREDSN", A("2")},    {"ICMSSN_VCREDICMSSN", A("2")}};
        QTest::newRow("CSOSN 202 with FCP ST")
            << "4.00"
            << QStringList{"ICMS=<ICMSSN202><orig>0</orig><CSOSN>202</CSOSN><modBCST>4</modBCST><pMVAST>40.00</pMVAST>"
                           "<vBCST>140.00</vBCST><pICMSST>18.00</pICMSST><vICMSST>25.20</vICMSST>"
                           "<vBCFCPST>140.00</vBCFCPST><pFCPST>2.00</pFCPST><vFCPST>2.80</vFCPST></ICMSSN202>"}
            << Columns{{"S_TRIB", "202"},        {"MODBC_ICMS", "4"},       {"BASE_ICMS", A("140")},
                       {"ALIQUOTA_ICMS", A("18")}, {"VALOR_ICMS", A("25.2")}, {"ICMSSN_MODBCST", 4},
                       {"ICMSSN_PMVAST", A("40")}, {"MODBCST", null},       {"VALOR_BCST", null},
                       {"BASE_FCPST", A("140")},  {"VALOR_FCPST", A("2.8")}};
        QTest::newRow("CSOSN 203 in the group of 202")
            << "4.00"
            << QStringList{"ICMS=<ICMSSN202><orig>0</orig><CSOSN>203</CSOSN><modBCST>4</modBCST>"
                           "<vBCST>140.00</vBCST><pICMSST>18.00</pICMSST><vICMSST>25.20</vICMSST></ICMSSN202>"}
            << Columns{{"S_TRIB", "203"},          {"MODBC_ICMS", "4"},       {"BASE_ICMS", A("140")},
                       {"ALIQUOTA_ICMS", A("18")},  {"VALOR_ICMS", A("25.2")}, {"ICMSSN_MODBCST", 4},
                       {"MODBCST", null},           {"VALOR_BCST", null},      {"ICMSSN_PMVAST", null},
                       {"VALOR_FCPST", null}};
        QTest::newRow("CSOSN 500 retained")
            << "4.00"
            << QStringList{"ICMS=<ICMSSN500><orig>0</orig><CSOSN>500</CSOSN><vBCSTRet>100.00</vBCSTRet><pST>20.00</pST>"
                           "<vICMSSubstituto>8.00</vICMSSubstituto><vICMSSTRet>10.00</vICMSSTRet>"
                           "<vBCFCPSTRet>100.00</vBCFCPSTRet><pFCPSTRet>2.00</pFCPSTRet>"
                           "<vFCPSTRet>2.00</vFCPSTRet></ICMSSN500>"}
            << Columns{{"S_TRIB", "500"},             {"VALOR_BCST_RET", A("100")}, {"PERC_ST_RET", A("20")},
                       {"VALOR_ICMS_SUBSTITUTO", A("8")}, {"VALOR_ICMSST_RET", A("10")}, {"VALOR_FCPST_RET", A("2")}};
        QTest::newRow("CSOSN 900 with FCP ST")
            << "4.00"
            << QStringList{"ICMS=<ICMSSN900><orig>0</orig><CSOSN>900</CSOSN><modBCST>4</modBCST>"
                           "<vBCST>140.00</vBCST><pICMSST>18.00</pICMSST><vICMSST>25.20</vICMSST>"
                           "<vBCFCPST>140.00</vBCFCPST><pFCPST>2.00</pFCPST><vFCPST>2.80</vFCPST></ICMSSN900>"}
            << Columns{{"S_TRIB", "900"},         {"MODBC_ICMS", "-1"},      {"ICMSSN_MODBCST", 4},
                       {"ICMSSN_VBCST", A("140")}, {"ICMSSN_VICMSST", A("25.2")}, {"MODBCST", null},
                       {"BASE_FCPST", A("140")},  {"PERC_FCPST", A("2")},    {"VALOR_FCPST", A("2.8")}};
        QTest::newRow("PIS and COFINS 02 by rate")
            << "4.00"
            << QStringList{"PIS=<PISAliq><CST>02</CST><vBC>100.00</vBC><pPIS>2.0000</pPIS><vPIS>2.00</vPIS></PISAliq>",
                           "COFINS=<COFINSAliq><CST>02</CST><vBC>100.00</vBC><pCOFINS>9.6000</pCOFINS>"
                           "<vCOFINS>9.60</vCOFINS></COFINSAliq>"}
            << Columns{{"CST_PIS", "02"},         {"VALOR_BC_PIS", A("100")},   {"ALIQ_PIS", A("2")},
                       {"VALOR_PIS", A("2")},     {"CST_COFINS", "02"},         {"ALIQ_COFINS", A("9.6")},
                       {"VALOR_COFINS", A("9.6")}, {"QTD_BC_PIS", null}};
        QTest::newRow("PIS and COFINS 03 by quantity")
            << "4.00"
            << QStringList{"PIS=<PISQtde><CST>03</CST><qBCProd>100.0000</qBCProd><vAliqProd>0.1234</vAliqProd>"
                           "<vPIS>12.34</vPIS></PISQtde>",
                           "COFINS=<COFINSQtde><CST>03</CST><qBCProd>50.5000</qBCProd><vAliqProd>0.5000</vAliqProd>"
                           "<vCOFINS>25.25</vCOFINS></COFINSQtde>"}
            << Columns{{"CST_PIS", "03"},           {"QTD_BC_PIS", A("100")},      {"VALOR_ALIQ_PIS", A("0.1234")},
                       {"VALOR_PIS", A("12.34")},   {"VALOR_BC_PIS", A("0")},      {"CST_COFINS", "03"},
                       {"QTD_BC_COFINS", A("50.5")}, {"VALOR_ALIQ_COFINS", A("0.5")}, {"VALOR_COFINS", A("25.25")}};
        QTest::newRow("PIS and COFINS 06 not taxed")
            << "4.00" << QStringList{"PIS=<PISNT><CST>06</CST></PISNT>", "COFINS=<COFINSNT><CST>08</CST></COFINSNT>"}
            << Columns{{"CST_PIS", "06"}, {"VALOR_PIS", A("0")}, {"CST_COFINS", "08"}, {"VALOR_COFINS", A("0")}};
        QTest::newRow("PIS 50 by rate and COFINS 99 by quantity in Outr")
            << "4.00"
            << QStringList{"PIS=<PISOutr><CST>50</CST><vBC>100.00</vBC><pPIS>1.6500</pPIS><vPIS>1.65</vPIS></PISOutr>",
                           "COFINS=<COFINSOutr><CST>99</CST><qBCProd>10.0000</qBCProd><vAliqProd>0.2500</vAliqProd>"
                           "<vCOFINS>2.50</vCOFINS></COFINSOutr>"}
            << Columns{{"CST_PIS", "50"},          {"VALOR_BC_PIS", A("100")},   {"ALIQ_PIS", A("1.65")},
                       {"VALOR_PIS", A("1.65")},   {"QTD_BC_PIS", null},         {"CST_COFINS", "99"},
                       {"QTD_BC_COFINS", A("10")}, {"VALOR_ALIQ_COFINS", A("0.25")}, {"VALOR_COFINS", A("2.5")}};
        QTest::newRow("interstate sale to a final consumer, with the benefit code")
            << "4.00"
            << QStringList{"ICMSUFDest=<ICMSUFDest><vBCUFDest>100.00</vBCUFDest><vBCFCPUFDest>100.00</vBCFCPUFDest>"
                           "<pFCPUFDest>2.0000</pFCPUFDest><pICMSUFDest>18.0000</pICMSUFDest><pICMSInter>12.00</pICMSInter>"
                           "<pICMSInterPart>100.0000</pICMSInterPart><vFCPUFDest>2.00</vFCPUFDest>"
                           "<vICMSUFDest>6.00</vICMSUFDest><vICMSUFRemet>0.00</vICMSUFRemet></ICMSUFDest>",
                           "cBenef=<cBenef>RJ850001</cBenef>"}
            << Columns{{"BASE_ICMS_UFDEST", A("100")},  {"BASE_FCP_UFDEST", A("100")},  {"PERC_FCP_UFDEST", A("2")},
                       {"PERC_ICMS_UFDEST", A("18")},   {"PERC_ICMS_INTER", A("12")},   {"PERC_ICMS_INTER_PART", A("100")},
                       {"VALOR_FCP_UFDEST", A("2")},    {"VALOR_ICMS_UFDEST", A("6")},  {"VALOR_ICMS_UFREMET", A("0")},
                       {"CBENEF", "RJ850001"}};
        QTest::newRow("without ICMSUFDest nor cBenef")
            << "4.00" << QStringList{} << Columns{{"BASE_ICMS_UFDEST", null}, {"VALOR_ICMS_UFDEST", null}, {"CBENEF", ""}};
        // Layout 3.10 has no FCP: the same groups leave those columns empty.
        QTest::newRow("3.10: 20 with its relief")
            << "3.10"
            << QStringList{"ICMS=<ICMS20><orig>0</orig><CST>20</CST><modBC>3</modBC><pRedBC>33.33</pRedBC>"
                           "<vBC>66.67</vBC><pICMS>18.00</pICMS><vICMS>12.00</vICMS><vICMSDeson>6.00</vICMSDeson>"
                           "<motDesICMS>9</motDesICMS></ICMS20>"}
            << Columns{{"S_TRIB", "20"},  {"PERC_REDBC", A("33.33")}, {"VALOR_ICMS", A("12")}, {"VALOR_ICMS_DESON", A("6")},
                       {"MOT_DES_ICMS", "9"}, {"PERC_FCP", null},    {"VALOR_FCP", null}};
        QTest::newRow("3.10: 60 retained")
            << "3.10"
            << QStringList{"ICMS=<ICMS60><orig>0</orig><CST>60</CST><vBCSTRet>100.00</vBCSTRet>"
                           "<vICMSSTRet>10.00</vICMSSTRet></ICMS60>"}
            << Columns{{"S_TRIB", "60"}, {"VALOR_BCST_RET", A("100")}, {"VALOR_ICMSST_RET", A("10")},
                       {"PERC_ST_RET", null}, {"VALOR_FCPST_RET", null}};
        QTest::newRow("3.10: 70 with ST")
            << "3.10"
            << QStringList{"ICMS=<ICMS70><orig>0</orig><CST>70</CST><modBC>3</modBC><pRedBC>10.00</pRedBC>"
                           "<vBC>90.00</vBC><pICMS>18.00</pICMS><vICMS>16.20</vICMS><modBCST>4</modBCST>"
                           "<vBCST>105.30</vBCST><pICMSST>18.00</pICMSST><vICMSST>2.75</vICMSST></ICMS70>"}
            << Columns{{"S_TRIB", "70"}, {"PERC_REDBC", A("10")}, {"MODBCST", 4}, {"VALOR_BCST", A("105.3")},
                       {"VALOR_ICMSST", A("2.75")}, {"VALOR_FCP", null}, {"VALOR_FCPST", null}};
        QTest::newRow("3.10: CSOSN 203 and PIS 04 not taxed")
            << "3.10"
            << QStringList{"ICMS=<ICMSSN202><orig>0</orig><CSOSN>203</CSOSN><modBCST>4</modBCST>"
                           "<vBCST>140.00</vBCST><pICMSST>18.00</pICMSST><vICMSST>25.20</vICMSST></ICMSSN202>",
                           "PIS=<PISNT><CST>04</CST></PISNT>"}
            << Columns{{"S_TRIB", "203"}, {"MODBC_ICMS", "4"}, {"VALOR_ICMS", A("25.2")}, {"VALOR_FCPST", null},
                       {"CST_PIS", "04"}};
        QTest::newRow("3.10: ICMSUFDest")
            << "3.10"
            << QStringList{"ICMSUFDest=<ICMSUFDest><vBCUFDest>100.00</vBCUFDest><pFCPUFDest>2.0000</pFCPUFDest>"
                           "<pICMSUFDest>18.0000</pICMSUFDest><pICMSInter>12.00</pICMSInter>"
                           "<pICMSInterPart>40.0000</pICMSInterPart><vFCPUFDest>2.00</vFCPUFDest>"
                           "<vICMSUFDest>2.40</vICMSUFDest><vICMSUFRemet>3.60</vICMSUFRemet></ICMSUFDest>"}
            << Columns{{"BASE_ICMS_UFDEST", A("100")}, {"BASE_FCP_UFDEST", null}, {"PERC_ICMS_INTER_PART", A("40")},
                       {"VALOR_FCP_UFDEST", A("2")},   {"VALOR_ICMS_UFDEST", A("2.4")}, {"VALOR_ICMS_UFREMET", A("3.6")}};
    }
    void everyTaxGroupIntoItsColumns() {
        QFETCH(QString, versao);
        QFETCH(QStringList, groups);
        QFETCH(Columns, expected);
        const int order = fixture_.InsertOrder(testsupport::SampleOrder(issuer_));
        fixture_.InsertItem(order, GenerationFixture::PlainItem());
        fixture_.Update("PEDIDOS", "COD_PEDIDOS", order, {{"MEIO_PAGAMENTO", "01"}});
        fixture_.UseLayout(versao);
        QString xml = QString::fromUtf8(Read(Generated(order)));
        for (const QString &group : groups) {
            const QString name = group.section(u'=', 0, 0);
            const QString element = group.section(u'=', 1);
            if (name == QLatin1String("ICMSUFDest")) {
                xml.replace(QStringLiteral("</imposto>"), element + QStringLiteral("</imposto>"));
            } else if (name == QLatin1String("cBenef")) {
                xml.replace(QStringLiteral("<CFOP>"), element + QStringLiteral("<CFOP>"));
            } else {
                const QRegularExpression whole(QStringLiteral("<%1>.*</%1>").arg(name),
                                               QRegularExpression::DotMatchesEverythingOption |
                                                   QRegularExpression::InvertedGreedinessOption);
                QVERIFY2(whole.match(xml).hasMatch(), qPrintable(name));
                xml.replace(whole, QStringLiteral("<%1>%2</%1>").arg(name, element));
            }
        }
        const QByteArray document = xml.toUtf8();
        QCOMPARE(fixture_.SchemaErrors(document), QString());

        const NFeImportada lida = Import(Written(document, QStringLiteral("grupo.xml")));
        QVERIFY2(lida.error.isEmpty(), qPrintable(lida.error));
        QCOMPARE(lida.itens.size(), 1);
        const auto &columns = ItemPedidoColumns().columns();
        for (const auto &[name, value] : expected) {
            const auto column = std::find_if(columns.cbegin(), columns.cend(),
                                             [&name](const auto &c) { return c.name() == name; });
            QVERIFY2(column != columns.cend(), qPrintable(name));
            QCOMPARE(name + u'=' + Shown(*column->value(lida.itens[0])), name + u'=' + Shown(value));
        }
    }

    // Every ICMS group of the table in each layout, written with every member it has there filled
    // (each value its own), comes back member by member into the columns it was written from.
    void everyICMSGroupComesBackWithAllItsMembers_data() {
        QTest::addColumn<QString>("versao");
        QTest::addColumn<QString>("grupo");
        for (const RegistroLeiaute &registro : RegistrosLeiaute()) {
            for (const GrupoImposto &g : GruposImposto()) {
                if (g.tributo != Tributo::ICMS) continue;
                const QString versao = QLatin1String(registro.versao);
                QTest::newRow(qPrintable(versao + u' ' + QLatin1String(g.nome))) << versao << QString::fromLatin1(g.nome);
            }
        }
    }
    void everyICMSGroupComesBackWithAllItsMembers() {
        QFETCH(QString, versao);
        QFETCH(QString, grupo);
        const Leiaute leiaute = *LeiauteDaVersao(versao);
        const GrupoImposto &g = *GrupoDeNome(grupo);
        const records::ColumnTable<ItemPedido> &colunas = ItemPedidoColumns();
        const QString situacao = g.situacoes.first();
        // An item under ST needs its CEST in 4.00; the code of the relief is one the group takes.
        Columns changes{{"CEST", "0100100"}};
        QHash<QString, QString> escritos;  // column, as the document should bring it back
        int valor = 10;
        for (const MembroGrupo &m : g.membrosNoLeiaute(leiaute)) {
            if (m.fixo) continue;
            if (m.ehCodigo()) {
                const QString nome = colunas.name(m.codigo);
                QString codigo = QStringLiteral("3");
                if (nome == QLatin1String("S_TRIB")) codigo = situacao;
                if (nome == QLatin1String("ORIGEM_MERCADORIA")) codigo = QStringLiteral("2");
                if (nome == QLatin1String("MOT_DES_ICMS")) codigo = g.motivos.first();
                if (qstrcmp(m.elemento, "modBCST") == 0) codigo = QStringLiteral("4");
                if (qstrcmp(m.elemento, "indDeduzDeson") == 0) codigo = QStringLiteral("0");
                const bool inteiro = std::holds_alternative<std::optional<int> ItemPedido::*>(m.codigo);
                changes.append({nome, inteiro ? QVariant(codigo.toInt()) : QVariant(codigo)});
                escritos.insert(nome, codigo);
            } else {
                const QString nome = colunas.name(m.coluna);
                const QString texto = QString::number(valor++) + QStringLiteral(".25");
                changes.append({nome, QVariant::fromValue(amount(texto.toLatin1().constData()))});
                escritos.insert(nome, texto);
            }
        }
        const int order = fixture_.InsertOrder(testsupport::SampleOrder(issuer_));
        fixture_.Update("PEDIDOS", "COD_PEDIDOS", order, {{"MEIO_PAGAMENTO", "01"}});
        fixture_.InsertItem(order, GenerationFixture::With(GenerationFixture::PlainItem(), changes));
        fixture_.UseLayout(versao);
        const NFeImportada lida = Import(Generated(order));
        QVERIFY2(lida.error.isEmpty(), qPrintable(lida.error));
        QCOMPARE(lida.itens.size(), 1);
        const ItemPedido &item = lida.itens[0];
        for (const MembroGrupo &m : g.membrosNoLeiaute(leiaute)) {
            if (m.fixo) continue;
            const QString nome = m.ehCodigo() ? colunas.name(m.codigo) : colunas.name(m.coluna);
            const QString lido = m.ehCodigo() ? TextoDoCodigo(item, m.codigo)
                                              : ((item.*m.coluna) ? (item.*m.coluna)->toString(2) : QStringLiteral("NULL"));
            QCOMPARE(QLatin1String(m.elemento) + u'=' + lido, QLatin1String(m.elemento) + u'=' + escritos.value(nome));
        }
    }

    // The document's totals of the relief, the FCP and the destination state's share come into the
    // order's columns; layout 3.10 has no FCP totals.
    void documentTotalsOfTheNewMembers_data() {
        QTest::addColumn<QString>("versao");
        QTest::newRow("3.10") << "3.10";
        QTest::newRow("4.00") << "4.00";
    }
    void documentTotalsOfTheNewMembers() {
        QFETCH(QString, versao);
        const int order = fixture_.InsertOrder(testsupport::SampleOrder(issuer_));
        fixture_.InsertItem(order, GenerationFixture::PlainItem());
        fixture_.Update("PEDIDOS", "COD_PEDIDOS", order, {{"MEIO_PAGAMENTO", "01"}});
        fixture_.UseLayout(versao);
        QString xml = QString::fromUtf8(Read(Generated(order)));
        const bool v400 = versao == QLatin1String("4.00");
        const QList<std::pair<QString, QString>> members = {
            {"vICMSDeson", "1.11"}, {"vFCPUFDest", "2.22"}, {"vICMSUFDest", "3.33"}, {"vICMSUFRemet", "4.44"},
            {"vFCP", "5.55"},       {"vFCPST", "6.66"},     {"vFCPSTRet", "7.77"}};
        // The destination state's share is left out when there is none: put it in after the relief.
        if (!xml.contains(QStringLiteral("<vICMSUFDest>")))
            xml.replace(QStringLiteral("</vICMSDeson>"), QStringLiteral("</vICMSDeson><vFCPUFDest>0.00</vFCPUFDest>"
                                                                          "<vICMSUFDest>0.00</vICMSUFDest>"
                                                                          "<vICMSUFRemet>0.00</vICMSUFRemet>"));
        for (const auto &[member, value] : members) {
            const QRegularExpression element(QStringLiteral("<%1>[^<]*</%1>").arg(member));
            const QRegularExpressionMatch m = element.match(xml, xml.indexOf(QStringLiteral("<ICMSTot>")));
            if (!m.hasMatch()) {
                QVERIFY2(!v400 && member.startsWith(QLatin1String("vFCP")), qPrintable(member));
                continue;
            }
            xml.replace(m.capturedStart(), m.capturedLength(), QStringLiteral("<%1>%2</%1>").arg(member, value));
        }
        const QByteArray document = xml.toUtf8();
        QCOMPARE(fixture_.SchemaErrors(document), QString());
        const NFeImportada lida = Import(Written(document, QStringLiteral("totais.xml")));
        QVERIFY2(lida.error.isEmpty(), qPrintable(lida.error));
        const Pedido &p = lida.cabecalho;
        QCOMPARE(p.VALOR_ICMS_DESONERADO, amount("1.11"));
        QCOMPARE(p.VALOR_FCP_UFDEST, amount("2.22"));
        QCOMPARE(p.VALOR_ICMS_UFDEST, amount("3.33"));
        QCOMPARE(p.VALOR_ICMS_UFREMET, amount("4.44"));
        QCOMPARE(p.VALOR_FCP, v400 ? std::optional(amount("5.55")) : std::nullopt);
        QCOMPARE(p.VALOR_FCPST, v400 ? std::optional(amount("6.66")) : std::nullopt);
        QCOMPARE(p.VALOR_FCPST_RET, v400 ? std::optional(amount("7.77")) : std::nullopt);
    }

    // Every mapped value of a document with accents, several items, an import declaration with two
    // additions, two instalments and an operation with a foreign country.
    void headerAndItemsOfAnImportDocument() {
        const int order = fixture_.InsertSampleOrder(issuer_);
        fixture_.Update("PEDIDOS", "COD_PEDIDOS", order, {{"IDDEST", 3}, {"INDIE_DESTINATARIO", 9}});
        // The document does not carry the issuer's e-mail: the import takes it from the register.
        fixture_.Update("SINTEGRA_INFO", "COD_SINTEGRA_INFO", issuer_,
                        {{"EMAIL", QStringLiteral("fiscal@acoriana.com.br")}});
        const QString path = Generated(order);
        const auto elements = GenerationFixture::Elements(Read(path));
        QVERIFY(elements.contains("det[2]/prod/DI/adi[2]/nAdicao"));
        QVERIFY(elements.contains("cobr/dup[2]/nDup"));

        const NFeImportada lida = Import(path);
        QVERIFY2(lida.error.isEmpty(), qPrintable(lida.error));
        QVERIFY(lida.operacaoComExterior);
        const Pedido &p = lida.cabecalho;
        Pedido fonte;
        QVERIFY_RUNS(LerPedido(fixture_.Dm(), order, fonte));
        QCOMPARE(p.COD_EMITENTE, issuer_);
        QCOMPARE(p.COD_CLI_DESTINATARIO, 0);
        QCOMPARE(p.IDDEST, 3);
        QCOMPARE(p.NATUREZA_OP, elements.value("ide/natOp"));
        QCOMPARE(p.FORMA_PGT, fonte.FORMA_PGT);
        QCOMPARE(p.TP_NF, fonte.TP_NF);
        QCOMPARE(p.TIPO_EMIS_NFE, fonte.TIPO_EMIS_NFE);  // the list position, as stored
        QCOMPARE(p.DATAHORA_EMISSAO, fonte.DATAHORA_EMISSAO);
        QCOMPARE(p.DATAHORA_SAIDAENTRADA, fonte.DATAHORA_SAIDAENTRADA);
        QCOMPARE(p.UF_EMITENTE_NFE, elements.value("ide/cUF").toInt());
        QCOMPARE(p.COD_MUNFG, elements.value("emit/enderEmit/cMun").toInt());
        QCOMPARE(p.NOME_EMITENTE, elements.value("emit/xNome"));
        QCOMPARE(p.CNPJ_EMITENTE, elements.value("emit/CNPJ"));
        QCOMPARE(p.CRT_EMITENTE, fonte.CRT_EMITENTE);
        QCOMPARE(p.ENDERECO_EMITENTE, elements.value("emit/enderEmit/xLgr"));
        QCOMPARE(p.EMAIL_EMITENTE, QStringLiteral("fiscal@acoriana.com.br"));
        QCOMPARE(p.NOME_DESTINATARIO, elements.value("dest/xNome"));
        QCOMPARE(elements.value("dest/indIEDest"), QStringLiteral("9"));
        QCOMPARE(p.INDIE_DESTINATARIO, 9);
        QCOMPARE(p.CNPJ_DESTINATARIO,
                 elements.value("dest/CPF").isEmpty() ? elements.value("dest/CNPJ") : elements.value("dest/CPF"));
        QCOMPARE(p.BAIRRO_DESTINATARIO, elements.value("dest/enderDest/xBairro"));
        QVERIFY(p.COD_UF_DESTINATARIO.has_value());
        QCOMPARE(*p.COD_UF_DESTINATARIO, fonte.COD_UF_DESTINATARIO.value_or(-1));
        QCOMPARE(p.COD_MUN_DESTINATARIO, fonte.COD_MUN_DESTINATARIO);
        QCOMPARE(p.TRANSP_NOME, elements.value("transp/transporta/xNome"));
        QCOMPARE(p.TRANSP_PLACA_VEICULO, elements.value("transp/veicTransp/placa"));
        QCOMPARE(p.TRANSP_QNT, elements.value("transp/vol/qVol"));
        QCOMPARE(p.TRANSP_PESO_B, fonte.TRANSP_PESO_B);
        QCOMPARE(p.VALOR_FRETE->toString(2), elements.value("total/ICMSTot/vFrete"));
        QCOMPARE(p.INFO_COMPLEMENTAR, elements.value("infAdic/infCpl"));

        QCOMPARE(lida.itens.size(), 2);
        const ItemPedido &importado = lida.itens[1];
        QCOMPARE(importado.PRODUTO, elements.value("det[2]/prod/xProd"));
        QCOMPARE(importado.QUANTIDADE->toString(), QStringLiteral("0.125"));
        QCOMPARE(importado.PRC_VENDA->toString(), QStringLiteral("800"));
        QCOMPARE(importado.SUBTOTAL->toString(), QStringLiteral("100"));
        QCOMPARE(importado.S_TRIB, QStringLiteral("10"));
        QCOMPARE(importado.MODBCST, 4);
        QCOMPARE(importado.VALOR_ICMSST->toString(), QStringLiteral("19.8"));
        QCOMPARE(importado.ICMSSN_VICMSST, importado.VALOR_ICMSST);  // the editor's ST group shows it
        QCOMPARE(importado.ICMSSN_MODBCST, 4);
        QCOMPARE(importado.CST_IPI, QStringLiteral("02"));
        QCOMPARE(importado.BASE_II->toString(2), elements.value("det[2]/imposto/II/vBC"));
        const ItemPedido &primeiro = lida.itens[0];
        QCOMPARE(primeiro.PRODUTO, QStringLiteral("Parafuso sextavado acoriano 10mm"));  // as the document has it
        QCOMPARE(primeiro.VALOR_DESCONTO->toString(), QStringLiteral("10"));
        QCOMPARE(primeiro.PERC_DESCONTO->toString(), QStringLiteral("6.6667"));  // 10 of 150
        QCOMPARE(primeiro.CFOP, QStringLiteral("6102"));
    }

    // A supplier's document of layout 4.00, as it comes (NFe) and as it is kept (nfeProc, also with
    // the namespace declared on the nfeProc alone), field by field: the final consumer "0 - Não",
    // the first of its payment's means ("99" with its description), the bill and both instalments.
    void supplierDocumentOfLayout400_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("NFe") << "NFe";
        QTest::newRow("nfeProc") << "nfeProc";
        QTest::newRow("nfeProc declaring the namespace") << "inherited";
    }
    void supplierDocumentOfLayout400() {
        QFETCH(QString, kind);
        const QByteArray nfe = Read(SupplierDocument());
        const QString path = kind == QLatin1String("NFe")
                                 ? SupplierDocument()
                                 : Written(NfeProc(nfe, kind == QLatin1String("inherited")), QStringLiteral("proc.xml"));
        const NFeImportada lida = Import(path);
        QVERIFY2(lida.error.isEmpty(), qPrintable(lida.error));
        const Pedido &p = lida.cabecalho;
        QCOMPARE(p.COD_EMITENTE, issuer_);
        QCOMPARE(p.NOME_EMITENTE, QStringLiteral("Papelaria Açoriana Ltda"));
        QCOMPARE(p.CNPJ_EMITENTE, QStringLiteral("11222333000181"));
        QCOMPARE(p.NATUREZA_OP, QStringLiteral("Venda de mercadoria"));
        QCOMPARE(p.MODELO_NF, QStringLiteral("55"));
        QCOMPARE(p.SERIE_NF, QStringLiteral("1"));
        QCOMPARE(p.DATAHORA_EMISSAO, QDateTime(QDate(2026, 3, 13), QTime(10, 15)));
        QCOMPARE(p.DATAHORA_SAIDAENTRADA, QDateTime(QDate(2026, 3, 13), QTime(11, 0)));
        QCOMPARE(p.TP_NF, 1);
        QCOMPARE(p.IDDEST, 1);
        QCOMPARE(p.INDFINAL, 0);
        QCOMPARE(p.FORMA_PGT, 1);  // the first means' indPag
        QCOMPARE(p.MEIO_PAGAMENTO, QStringLiteral("99"));
        QCOMPARE(p.DESCRICAO_MEIO_PAGAMENTO, QStringLiteral("Permuta de mercadorias"));
        QCOMPARE(p.NOME_DESTINATARIO, QStringLiteral("Escola Estadual Modelo"));
        QCOMPARE(p.CNPJ_DESTINATARIO, QStringLiteral("12345678000195"));
        QCOMPARE(p.INDIE_DESTINATARIO, 9);
        QCOMPARE(p.EMAIL_DESTINATARIO, QStringLiteral("compras@escola.sp.gov.br"));
        QCOMPARE(p.CIDADE_DESTINATARIO, QStringLiteral("São Paulo"));
        QCOMPARE(p.NUMERO_FATURA, QStringLiteral("1234"));
        QCOMPARE(p.VALOR_ORIGINAL_FATURA, amount("100"));
        QCOMPARE(p.VALOR_DESCONTO_FATURA, amount("0"));
        QCOMPARE(p.VALOR_LIQUIDO_FATURA, amount("100"));
        QCOMPARE(p.VALOR_FRETE, amount("0"));
        QCOMPARE(p.INFO_COMPLEMENTAR, QStringLiteral("Pedido 77 da escola"));
        QCOMPARE(lida.duplicatas, (QList<Duplicata>{Instalment("001", QDate(2026, 4, 13), "50"),
                                                    Instalment("002", QDate(2026, 5, 13), "50")}));
        QCOMPARE(lida.itens.size(), 2);
        const ItemPedido &caneta = lida.itens[0];
        QCOMPARE(caneta.REF_PRODUTOS, QStringLiteral("P-10"));
        QCOMPARE(caneta.PRODUTO, QStringLiteral("Caneta esferográfica azul"));
        QCOMPARE(caneta.CFOP, QStringLiteral("5102"));
        QCOMPARE(caneta.QUANTIDADE, amount("10"));
        QCOMPARE(caneta.PRC_VENDA, amount("2.5"));
        QCOMPARE(caneta.S_TRIB, QStringLiteral("00"));
        QCOMPARE(caneta.VALOR_ICMS, amount("4.5"));
        QCOMPARE(caneta.VALOR_PIS, amount("0.41"));
        QCOMPARE(lida.itens[1].PRODUTO, QStringLiteral("Caderno universitário 200 folhas"));
        QCOMPARE(lida.itens[1].SUBTOTAL, amount("75"));
        QCOMPARE(lida.itens[1].VALOR_COFINS, amount("5.7"));
        // The order's totals, as the invoice page computes them from these items, are the document's.
        const TotaisNota totais = CalculodeImposto(lida.itens, {p.VALOR_FRETE, std::nullopt, Leiaute::V400});
        QCOMPARE(totais.VALOR_TOTALPRODUTO, amount("100"));
        QCOMPARE(totais.VALOR_ICMS, amount("18"));
        QCOMPARE(totais.VALOR_TOTALNF, amount("100"));
    }

    // Documents shaped as other systems write them (the supplier's document, changed where each
    // shape differs): every field the shape is about comes in as the file has it, or the file is
    // refused naming the field and why. `edits` are pattern → replacement; `fields` name → value
    // as Field() shows it.
    void documentsOfOtherSystems_data() {
        QTest::addColumn<QStringList>("edits");
        QTest::addColumn<Columns>("fields");
        QTest::addColumn<QString>("error");
        const QString chave = QStringLiteral("35260211222333000181550010000000991123456780");
        QTest::newRow("devolução with its referenced NF-e")
            << QStringList{"<finNFe>1</finNFe>", "<finNFe>4</finNFe>", "<tpNF>1</tpNF>", "<tpNF>0</tpNF>",
                           "</ide>", "<NFref><refNFe>" + chave + "</refNFe></NFref></ide>"}
            << Columns{{"FIN_NFE", 4}, {"TP_NF", 0}, {"referenciadas", "0:" + chave}} << QString();
        QTest::newRow("devolução referring to a paper invoice and a CT-e")
            << QStringList{"<finNFe>1</finNFe>", "<finNFe>4</finNFe>", "</ide>",
                           "<NFref><refNF><cUF>35</cUF><AAMM>2602</AAMM><CNPJ>11222333000181</CNPJ><mod>01</mod>"
                           "<serie>2</serie><nNF>4471</nNF></refNF></NFref><NFref><refCTe>" +
                               chave + "</refCTe></NFref></ide>"}
            << Columns{{"FIN_NFE", 4},
                       {"referenciadas", "2:35:SP:0226:11222333000181:01:2:4471 1:" + chave}}
            << QString();
        QTest::newRow("complementary invoice") << QStringList{"<finNFe>1</finNFe>", "<finNFe>2</finNFe>"}
                                               << Columns{{"FIN_NFE", 2}, {"referenciadas", ""}} << QString();
        QTest::newRow("sem frete") << QStringList{} << Columns{{"TRANSP_FRETE_CONTA", 9}} << QString();
        QTest::newRow("freight by the recipient")
            << QStringList{"<modFrete>9</modFrete>", "<modFrete>1</modFrete>"} << Columns{{"TRANSP_FRETE_CONTA", 1}}
            << QString();
        QTest::newRow("sale over the internet") << QStringList{"<indPres>1</indPres>", "<indPres>2</indPres>"}
                                                << Columns{{"INDPRESS", 2}} << QString();
        QTest::newRow("insurance") << QStringList{"<vSeg>0.00</vSeg>", "<vSeg>5.00</vSeg>", "<vNF>100.00</vNF>",
                                                  "<vNF>105.00</vNF>"}
                                   << Columns{{"VALOR_SEGURO", "5"}} << QString();
        // 5,1231600 × 10 = 51,23: four decimals (5,1232) would write 51,23 with a price that gives 51,232.
        QTest::newRow("seven-decimal unit price")
            << QStringList{"<vUnCom>2.50</vUnCom><vProd>25.00</vProd>", "<vUnCom>5.1231600</vUnCom><vProd>51.23</vProd>",
                           "<vUnTrib>2.50</vUnTrib>", "<vUnTrib>5.1231600</vUnTrib>", "<vProd>100.00</vProd>",
                           "<vProd>126.23</vProd>", "<vNF>100.00</vNF>", "<vNF>126.23</vNF>"}
            << Columns{{"vUnCom", "5.12316"}, {"vUnTrib", "5.12316"}, {"PRC_VENDA", "5.1232"},
                       {"VALOR_TOTALNF", "126.23"}, {"diferencas", ""}}
            << QString();
        // An import (CFOP 3101) carries its II in the products' value: the total does not add it again.
        QTest::newRow("import invoice with its II")
            << QStringList{"<CFOP>5102</CFOP><uCom>UN</uCom><qCom>10.0000</qCom>",
                           "<CFOP>3101</CFOP><uCom>UN</uCom><qCom>10.0000</qCom>",
                           "</ICMS><PIS><PISAliq><CST>01</CST><vBC>25.00",
                           "</ICMS><II><vBC>23.00</vBC><vDespAdu>0.00</vDespAdu><vII>2.00</vII><vIOF>0.00</vIOF></II>"
                           "<PIS><PISAliq><CST>01</CST><vBC>25.00",
                           "<vII>0.00</vII>", "<vII>2.00</vII>"}
            << Columns{{"VALOR_TOTAL_II", "2"}, {"VALOR_TOTALNF", "100"}, {"TOTAIS_DO_DOCUMENTO", "0"},
                       {"diferencas", ""}}
            << QString();
        // A total the calculation of the items does not give is kept as authorised, and told.
        QTest::newRow("total the items do not give")
            << QStringList{"<vNF>100.00</vNF>", "<vNF>95.70</vNF>"}
            << Columns{{"VALOR_TOTALNF", "95.7"}, {"TOTAIS_DO_DOCUMENTO", "1"}, {"diferencas", "vNF:95.70:100.00"}}
            << QString();
        QTest::newRow("IPI 53 in IPINT")
            << QStringList{"</ICMS><PIS><PISAliq><CST>01</CST><vBC>25.00",
                           "</ICMS><IPI><cEnq>999</cEnq><IPINT><CST>53</CST></IPINT></IPI><PIS><PISAliq><CST>01</"
                           "CST><vBC>25.00"}
            << Columns{{"CST_IPI", "53"}} << QString();
        QTest::newRow("PIX of today") << QStringList{"<tPag>99</tPag><xPag>Permuta de mercadorias</xPag>",
                                                     "<tPag>17</tPag>"}
                                      << Columns{{"MEIO_PAGAMENTO", "17"}, {"FORMA_PGT", 1}} << QString();
        QTest::newRow("return without a payment's form")
            << QStringList{"<finNFe>1</finNFe>", "<finNFe>4</finNFe>", "<indPag>1</indPag><tPag>99</tPag>",
                           "<tPag>90</tPag>"}
            << Columns{{"MEIO_PAGAMENTO", "90"}, {"FORMA_PGT", 2}} << QString();
        QTest::newRow("tPag 77") << QStringList{"<tPag>99</tPag>", "<tPag>77</tPag>"} << Columns{}
                                 << "Nota: o campo detPag/tPag traz o meio de pagamento \"77\", que não está na tabela "
                                    "de meios de pagamento do sistema.";
        QTest::newRow("NFC-e") << QStringList{"<mod>55</mod>", "<mod>65</mod>"} << Columns{}
                               << "Nota: o campo ide/mod traz o modelo \"65\"; o sistema importa só a NF-e (modelo 55).";
        QTest::newRow("freight by the sender's own vehicle")
            << QStringList{"<modFrete>9</modFrete>", "<modFrete>3</modFrete>"} << Columns{}
            << "Nota: a modalidade do frete (transp/modFrete) 3 não é aceita pelo sistema (aceitas: 0, 1, 2 e 9).";
        QTest::newRow("referenced rural producer's invoice")
            << QStringList{"</ide>",
                           "<NFref><refNFP><cUF>35</cUF><AAMM>2602</AAMM><CPF>12345678909</CPF><IE>ISENTO</IE>"
                           "<mod>04</mod><serie>0</serie><nNF>12</nNF></refNFP></NFref></ide>"}
            << Columns{}
            << "Nota: o documento referenciado 1 (NFref/refNFP) é uma nota de produtor rural, que o sistema não "
               "aceita como referência.";
    }
    void documentsOfOtherSystems() {
        QFETCH(QStringList, edits);
        QFETCH(Columns, fields);
        QFETCH(QString, error);
        QString xml = QString::fromUtf8(Read(SupplierDocument()));
        for (qsizetype e = 0; e + 1 < edits.size(); e += 2) {
            QVERIFY2(xml.contains(edits[e]), qPrintable(edits[e]));
            xml.replace(edits[e], edits[e + 1]);
        }
        const NFeImportada lida = Import(Written(xml.toUtf8(), QStringLiteral("outro_sistema.xml")));
        QCOMPARE(lida.error, error);
        if (!error.isEmpty()) {
            QVERIFY(lida.itens.isEmpty());
            return;
        }
        for (const auto &[nome, valor] : fields) QCOMPARE(nome + u'=' + Field(lida, nome), nome + u'=' + valor.toString());
    }

    // The final-consumer indicator and the billing the program's own documents carry, in either
    // layout: "0 - Não" stays "0", the bill and the instalments come back as the order had them (a
    // 3.10 instalment's number without the place the generation adds; 4.00 numbers them by place).
    void finalConsumerAndBillingOfBothLayouts_data() {
        QTest::addColumn<QString>("versao");
        QTest::newRow("3.10") << "3.10";
        QTest::newRow("4.00") << "4.00";
    }
    void finalConsumerAndBillingOfBothLayouts() {
        QFETCH(QString, versao);
        const int order = fixture_.InsertSampleOrder(issuer_);
        fixture_.Update("PEDIDOS", "COD_PEDIDOS", order, {{"INDFINAL", 0}, {"MEIO_PAGAMENTO", "03"}});
        fixture_.UseLayout(versao);
        const QString path = Generated(order);
        const auto elements = GenerationFixture::Elements(Read(path));
        QCOMPARE(elements.value("ide/indFinal"), QStringLiteral("0"));
        QCOMPARE(elements.value("cobr/fat/nFat"), QStringLiteral("555"));

        const NFeImportada lida = Import(path);
        QVERIFY2(lida.error.isEmpty(), qPrintable(lida.error));
        Pedido fonte;
        QList<Duplicata> duplicatas;
        QVERIFY_RUNS(LerPedido(fixture_.Dm(), order, fonte));
        QVERIFY_RUNS(MostrarCobrancas(fixture_.Dm(), order, duplicatas));
        QCOMPARE(duplicatas.size(), 2);
        // The document lists them by due date.
        std::sort(duplicatas.begin(), duplicatas.end(),
                  [](const Duplicata &a, const Duplicata &b) { return a.DATA_VENC < b.DATA_VENC; });
        const Pedido &p = lida.cabecalho;
        QCOMPARE(p.INDFINAL, 0);
        QCOMPARE(p.NUMERO_FATURA, fonte.NUMERO_FATURA);
        QCOMPARE(p.VALOR_ORIGINAL_FATURA, fonte.VALOR_ORIGINAL_FATURA);
        QCOMPARE(p.VALOR_DESCONTO_FATURA, fonte.VALOR_DESCONTO_FATURA);
        QCOMPARE(p.VALOR_LIQUIDO_FATURA, fonte.VALOR_LIQUIDO_FATURA);
        QCOMPARE(p.MEIO_PAGAMENTO, versao == QLatin1String("4.00") ? QStringLiteral("03") : QString());
        QCOMPARE(lida.duplicatas.size(), 2);
        for (qsizetype i = 0; i < duplicatas.size(); ++i) {
            const QString numero = versao == QLatin1String("4.00") ? QStringLiteral("00%1").arg(i + 1)
                                                                   : duplicatas[i].NUM_DUPLICATA;
            Duplicata esperada = duplicatas[i];
            esperada.COD_COBRANCA_NFE = esperada.COD_PEDIDOS = 0;
            esperada.NUM_ITEM.reset();
            esperada.NUM_DUPLICATA = numero;
            QVERIFY2(lida.duplicatas[i] == esperada, qPrintable(lida.duplicatas[i].NUM_DUPLICATA));
        }
    }

    // The program's own document of layout 4.00, kept as its nfeProc, gives an order whose totals,
    // as the invoice page computes them from the imported items, are the document's.
    void ownNfeProcKeepsItsTotals() {
        const int order = fixture_.InsertSampleOrder(issuer_);
        fixture_.Update("PEDIDOS", "COD_PEDIDOS", order, {{"VALOR_SEGURO", A("2.5")}, {"MEIO_PAGAMENTO", "01"}});
        QList<ItemPedido> itens;
        QVERIFY_RUNS(MostrarItensPedidos(fixture_.Dm(), order, itens));
        Pedido fonte;
        QVERIFY_RUNS(LerPedido(fixture_.Dm(), order, fonte));
        // Stored as the invoice page stores them.
        const TotaisNota calculados = CalculodeImposto(itens, {fonte.VALOR_FRETE, fonte.VALOR_SEGURO, Leiaute::V400});
        QVERIFY2(calculados.error.isEmpty(), qPrintable(calculados.error));
        fixture_.Update("PEDIDOS", "COD_PEDIDOS", order, TotalColumns(calculados));
        fixture_.UseLayout(QStringLiteral("4.00"));
        const QByteArray nfe = Read(Generated(order));
        const auto elements = GenerationFixture::Elements(nfe);

        const NFeImportada lida = Import(Written(NfeProc(nfe), QStringLiteral("proprio-procNFe.xml")));
        QVERIFY2(lida.error.isEmpty(), qPrintable(lida.error));
        const TotaisNota importados =
            CalculodeImposto(lida.itens, {lida.cabecalho.VALOR_FRETE, lida.cabecalho.VALOR_SEGURO, Leiaute::V400});
        const QList<std::pair<const char *, Decimal>> documento = {
            {"vBC", importados.BASE_ICMS},         {"vICMS", importados.VALOR_ICMS},
            {"vBCST", importados.BASE_ICMS_SUBST}, {"vST", importados.VALOR_ICMS_SUBST},
            {"vProd", importados.VALOR_TOTALPRODUTO}, {"vDesc", importados.DESCONTO},
            {"vII", importados.VALOR_TOTAL_II},    {"vIPI", importados.VALOR_IPI},
            {"vPIS", importados.VALOR_PIS},        {"vCOFINS", importados.VALOR_COFINS},
            {"vOutro", importados.VALOR_TOTAL_OUTROS}, {"vNF", importados.VALOR_TOTALNF},
            {"vTotTrib", importados.VTOTTRIB}};
        for (const auto &[nome, valor] : documento) {
            const QString campo = QStringLiteral("total/ICMSTot/") + QLatin1String(nome);
            QCOMPARE(campo + u'=' + valor.toString(2), campo + u'=' + elements.value(campo));
        }
        QCOMPARE(lida.cabecalho.VALOR_FRETE->toString(2), elements.value("total/ICMSTot/vFrete"));
        QCOMPARE(lida.cabecalho.VALOR_SEGURO->toString(2), QStringLiteral("2.50"));
        QCOMPARE(importados.VALOR_TOTALNF, calculados.VALOR_TOTALNF);
    }

    // What the order's save stores is what the generation reads: items, duplicatas, a declaration
    // with its additions.
    void savedListsAreWhatTheGenerationWrites() {
        const int order = fixture_.InsertOrder(testsupport::SampleOrder(issuer_));
        ListasDaNota listas;
        ItemPedido st = testsupport::SampleItem(QStringLiteral("ST-202"), 5);
        st.S_TRIB = QStringLiteral("202");
        st.MODBC_ICMS = QStringLiteral("4");
        st.BASE_ICMS = amount("21.34");
        st.ALIQUOTA_ICMS = amount("18");
        st.VALOR_ICMS = amount("3.84");
        listas.itens = {testsupport::SampleItem(QStringLiteral("A"), 4), st};
        listas.duplicatas = {testsupport::SampleDuplicata("001", QDate(2016, 1, 10), "10.5"),
                             testsupport::SampleDuplicata("002", QDate(2016, 2, 10), "5.25")};
        Pedido cabecalho;
        QVERIFY_RUNS(LerPedido(fixture_.Dm(), order, cabecalho));
        int cod = order;
        QVERIFY_RUNS(SalvarNotaInteira(fixture_.Dm(), cabecalho, 1, cod, listas));
        ImportacaoNFe di;
        di.COD_PEDIDOS_ITENS = listas.itens[1].COD_PEDIDOS_ITENS;
        di.NUMERO = QStringLiteral("DI-2015-1");
        di.DATA = QDate(2015, 11, 3);
        di.DATA_ADUANEIRO = QDate(2015, 11, 5);
        di.LOCAL_ADUANEIRO = QStringLiteral("Santos");
        di.UF_ADUANEIRO = QStringLiteral("SP");
        di.COD_TRANSPORTE = 1;
        di.COD_TIPO_IMPORTACAO = 1;
        di.COD_EXPORTADOR = QStringLiteral("EXP-9");
        QVERIFY_RUNS(IncluirImportacao(fixture_.Dm(), di));
        for (const char *numero : {"1", "2"}) {
            AdicaoImportacao adi;
            adi.COD_IMPORTACAO = di.COD_IMPORTACAO;
            adi.NUMERO = QString::fromLatin1(numero);
            adi.COD_FABRICANTE = QStringLiteral("FAB");
            QVERIFY_RUNS(IncluirAdicao(fixture_.Dm(), adi));
        }
        // Saved again: the declaration stays with its item.
        QVERIFY_RUNS(SalvarNotaInteira(fixture_.Dm(), cabecalho, 1, cod, listas));

        const QByteArray xml = Read(Generated(order));
        QCOMPARE(fixture_.SchemaErrors(xml), QString());
        const auto e = GenerationFixture::Elements(xml);
        QCOMPARE(e.value("det[2]/prod/cProd"), QStringLiteral("ST-202"));
        QCOMPARE(e.value("det[2]/imposto/ICMS/ICMSSN202/modBCST"), QStringLiteral("4"));
        QCOMPARE(e.value("det[2]/imposto/ICMS/ICMSSN202/vICMSST"), QStringLiteral("3.84"));
        QCOMPARE(e.value("det[2]/prod/DI/nDI"), QStringLiteral("DI-2015-1"));
        QCOMPARE(e.value("det[2]/prod/DI/adi[2]/nAdicao"), QStringLiteral("2"));
        QCOMPARE(e.value("det/prod/qCom"), QStringLiteral("12.3456"));
        QCOMPARE(e.value("cobr/dup/nDup"), QStringLiteral("001/1"));
        QCOMPARE(e.value("cobr/dup/dVenc"), QStringLiteral("2016-01-10"));
        QCOMPARE(e.value("cobr/dup[2]/vDup"), QStringLiteral("5.25"));
    }

    // Hostile documents: each value read outside its layout type, and what the import cannot take,
    // is refused naming the field (its group and element), and nothing is read.
    void filesThatCannotBeImported_data() {
        QTest::addColumn<QString>("from");  // a pattern replaced (first match) in a generated document
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("error");
        QTest::newRow("nfeProc without its NFe") << "nfeProc"
                                                 << ""
                                                 << "O arquivo não é uma NF-e";
        QTest::newRow("layout 2.00") << "<infNFe versao=\"3.10\""
                                     << "<infNFe versao=\"2.00\""
                                     << "Nota: a versão do leiaute (infNFe/versao \"2.00\") não é aceita pelo "
                                        "sistema (aceitas: 3.10 e 4.00).";
        QTest::newRow("bill value with a comma") << "<vLiq>[^<]*</vLiq>"
                                                 << "<vLiq>10,00</vLiq>"
                                                 << "Nota: o campo fat/vLiq não aceita \"10,00\"";
        QTest::newRow("indFinal 2") << "<indFinal>[^<]*</indFinal>"
                                    << "<indFinal>2</indFinal>"
                                    << "Nota: o campo ide/indFinal não aceita \"2\"";
        QTest::newRow("not XML") << "not xml"
                                 << ""
                                 << "O arquivo não é uma NF-e";
        QTest::newRow("quantity not a number") << "<qCom>100.0000</qCom>"
                                               << "<qCom>1OO</qCom>"
                                               << "Item 1 (código 1001): o campo prod/qCom não aceita \"1OO\" (";
        QTest::newRow("decimal comma") << "<vProd>150.00</vProd>"
                                       << "<vProd>150,00</vProd>"
                                       << "o campo prod/vProd não aceita \"150,00\"";
        QTest::newRow("vProd past 64 bits")
            << "<vProd>150.00</vProd>"
            << "<vProd>922337203685477.5807</vProd>"
            << "Item 1 (código 1001): o campo prod/vProd não aceita \"922337203685477.5807\" (Valor bruto do produto "
               "ou serviço.; TDec_1302: Tipo Decimal com 15 dígitos, sendo 13 de corpo e 2 decimais).";
        QTest::newRow("negative quantity") << "<qCom>100.0000</qCom>"
                                           << "<qCom>-1.0000</qCom>"
                                           << "o campo prod/qCom não aceita \"-1.0000\"";
        QTest::newRow("negative price") << "<vUnCom>[^<]*</vUnCom>"
                                        << "<vUnCom>-1.50</vUnCom>"
                                        << "o campo prod/vUnCom não aceita \"-1.50\"";
        QTest::newRow("CFOP 4102") << "<CFOP>[^<]*</CFOP>"
                                   << "<CFOP>4102</CFOP>"
                                   << "o campo prod/CFOP não aceita \"4102\"";
        QTest::newRow("cUF -1") << "<cUF>[^<]*</cUF>"
                                << "<cUF>-1</cUF>"
                                << "Nota: o campo ide/cUF não aceita \"-1\" (";
        QTest::newRow("tpNF not a number") << "<tpNF>1</tpNF>"
                                           << "<tpNF>x</tpNF>"
                                           << "Nota: o campo ide/tpNF não aceita \"x\"";
        QTest::newRow("tpNF 99") << "<tpNF>1</tpNF>"
                                 << "<tpNF>99</tpNF>"
                                 << "Nota: o campo ide/tpNF não aceita \"99\" (Tipo do Documento Fiscal (0 - entrada; "
                                    "1 - saída); valores do leiaute: 0, 1).";
        QTest::newRow("idDest 7") << "<idDest>[^<]*</idDest>"
                                  << "<idDest>7</idDest>"
                                  << "Nota: o campo ide/idDest não aceita \"7\"";
        QTest::newRow("indPag 5") << "<indPag>[^<]*</indPag>"
                                  << "<indPag>5</indPag>"
                                  << "Nota: o campo ide/indPag não aceita \"5\"";
        QTest::newRow("CRT 4") << "<CRT>[^<]*</CRT>"
                               << "<CRT>4</CRT>"
                               << "Nota: o campo emit/CRT não aceita \"4\"";
        QTest::newRow("dhEmi without its offset") << "<dhEmi>(.{19})[^<]*</dhEmi>"
                                                  << "<dhEmi>\\1</dhEmi>"
                                                  << "Nota: o campo ide/dhEmi não aceita \"2015-";
        QTest::newRow("CEP with a letter") << "<CEP>[^<]*</CEP>"
                                           << "<CEP>4O000000</CEP>"
                                           << "Nota: o campo enderEmit/CEP não aceita \"4O000000\"";
        QTest::newRow("recipient's state unknown") << "<enderDest>(.*)<UF>[^<]*</UF>"
                                                   << "<enderDest>\\1<UF>XX</UF>"
                                                   << "Nota: o campo enderDest/UF não aceita \"XX\"";
        QTest::newRow("a name that forges lines")
            << "<xNome>[^<]*</xNome>"
            << "<xNome>Padaria&#13;&#10;Data/Hora: 01/01/2000&#9;</xNome>"
            << "Nota: o campo emit/xNome não aceita \"Padaria\\r\\nData/Hora: 01/01/2000\\t\" (";
        QTest::newRow("ICMS origin 9") << "<orig>0</orig>"
                                       << "<orig>9</orig>"
                                       << "Item 1 (código 1001): o campo ICMS00/orig não aceita \"9\"";
        QTest::newRow("ICMS rate of 1000") << "<pICMS>[^<]*</pICMS>"
                                           << "<pICMS>1000.00</pICMS>"
                                           << "o campo ICMS00/pICMS não aceita \"1000.00\"";
        QTest::newRow("PIS situation 77") << "<PISAliq><CST>01</CST>"
                                          << "<PISAliq><CST>77</CST>"
                                          << "o campo PISAliq/CST não aceita \"77\"";
        QTest::newRow("a discount no percentage holds")
            << "<vProd>150.00</vProd>(.*)<vDesc>[^<]*</vDesc>"
            << "<vProd>0.01</vProd>\\1<vDesc>9999999999999.99</vDesc>"
            << "Item 1 (código 1001): o desconto (vDesc 9999999999999.99) não cabe em percentual do valor do produto "
               "(vProd 0.01).";
        QTest::newRow("991 items") << "991 det"
                                   << ""
                                   << "Nota: a nota tem 991 elementos det; o leiaute aceita no máximo 990.";
        QTest::newRow("issuer not registered") << "<CNPJ>11222333000181</CNPJ>"
                                               << "<CNPJ>99888777000161</CNPJ>"
                                               << "O emitente da nota (CNPJ 99888777000161) não está cadastrado.";
        QTest::newRow("CSOSN 101 in the group of 102")
            << "<ICMS00><orig>0</orig><CST>00</CST><modBC>3</modBC><vBC>140.50</vBC><pICMS>12.00</pICMS><vICMS>16.86</"
               "vICMS></ICMS00>"
            << "<ICMSSN102><orig>0</orig><CSOSN>101</CSOSN></ICMSSN102>"
            << "Item 1 (código 1001): o campo ICMSSN102/CSOSN não aceita \"101\"";
        QTest::newRow("CST 41 in the group of 20")
            << "<ICMS00><orig>0</orig><CST>00</CST><modBC>3</modBC><vBC>140.50</vBC><pICMS>12.00</pICMS><vICMS>16.86</"
               "vICMS></ICMS00>"
            << "<ICMS20><orig>0</orig><CST>41</CST></ICMS20>"
            << "Item 1 (código 1001): o campo ICMS20/CST não aceita \"41\"";
        QTest::newRow("ICMS sharing between states") << "<ICMS00><orig>0</orig><CST>00</CST><modBC>3</modBC><vBC>140.50</vBC><pICMS>12.00</"
                                    "pICMS><vICMS>16.86</vICMS></ICMS00>"
                                 << "<ICMSPart><orig>0</orig><CST>10</CST></ICMSPart>"
                                 << "Item 1 (código 1001): o grupo do ICMS ICMSPart não é aceito pelo sistema";
        QTest::newRow("PIS by a negative quantity") << "<PISAliq>.*</PISAliq>"
                                       << "<PISQtde><CST>03</CST><qBCProd>-1.0000</qBCProd><vAliqProd>0.1000</vAliqProd>"
                                          "<vPIS>0.10</vPIS></PISQtde>"
                                       << "o campo PISQtde/qBCProd não aceita \"-1.0000\"";
        QTest::newRow("tpEmis 3") << "<tpEmis>1</tpEmis>"
                                  << "<tpEmis>3</tpEmis>"
                                  << "a forma de emissão (tpEmis) 3 não é aceita";
        // Groups more often than the layout allows: the reading would take the first and drop the rest.
        QTest::newRow("two emit") << "(<emit>.*</emit>)"
                                  << "\\1\\1"
                                  << "Nota: a nota tem 2 elementos emit; o leiaute aceita no máximo 1.";
        QTest::newRow("two enderDest") << "(<enderDest>.*</enderDest>)"
                                       << "\\1\\1"
                                       << "Nota: a nota tem 2 elementos dest/enderDest; o leiaute aceita no máximo 1.";
        QTest::newRow("two prod in one det")
            << "(<prod>.*</prod>)"
            << "\\1\\1"
            << "Item 1 (código 1001): o item tem 2 elementos prod; o leiaute aceita no máximo 1.";
        QTest::newRow("two ICMS in one det")
            << "(<ICMS>.*</ICMS>)"
            << "\\1\\1"
            << "Item 1 (código 1001): o item tem 2 elementos imposto/ICMS; o leiaute aceita no máximo 1.";
        QTest::newRow("two ICMS00 in one ICMS")
            << "(<ICMS00>.*</ICMS00>)"
            << "\\1\\1"
            << "Item 1 (código 1001): o item tem 2 elementos imposto/ICMS/ICMS00; o leiaute aceita no máximo 1.";
        QTest::newRow("ICMS00 and ICMS10 in one ICMS")
            << "(<ICMS00>.*</ICMS00>)"
            << "\\1<ICMS10><orig>0</orig><CST>10</CST></ICMS10>"
            << "Item 1 (código 1001): o item tem os grupos imposto/ICMS/ICMS00 e imposto/ICMS/ICMS10 juntos; o "
               "leiaute aceita só um deles.";
        QTest::newRow("two PISAliq in one PIS")
            << "(<PISAliq>.*</PISAliq>)"
            << "\\1\\1"
            << "Item 1 (código 1001): o item tem 2 elementos imposto/PIS/PISAliq; o leiaute aceita no máximo 1.";
    }
    void filesThatCannotBeImported() {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QString, error);
        const int order = fixture_.InsertOrder(testsupport::SampleOrder(issuer_));
        fixture_.InsertItem(order, GenerationFixture::PlainItem());
        QByteArray xml = Read(Generated(order));
        if (from == "nfeProc") {
            // The protocol alone, as a failed export may leave it.
            xml = NfeProc(xml);
            xml.remove(xml.indexOf("<NFe"), xml.indexOf("</NFe>") + 6 - xml.indexOf("<NFe"));
        } else if (from == "not xml") {
            xml = "CNPJ;nome\n11222333000181;Indústria\n";
        } else if (from == "991 det") {
            xml = Repeated(xml, 991);
        } else {
            const QRegularExpression pattern(
                from, QRegularExpression::DotMatchesEverythingOption | QRegularExpression::InvertedGreedinessOption);
            const QString text = QString::fromUtf8(xml);
            const QRegularExpressionMatch match = pattern.match(text);
            QVERIFY2(match.hasMatch(), qPrintable(from));
            QString replaced = to;
            replaced.replace(QStringLiteral("\\1"), match.captured(1));
            xml = (text.left(match.capturedStart()) + replaced + text.mid(match.capturedEnd())).toUtf8();
        }
        const int orders = Orders();
        const NFeImportada lida = Import(Written(xml, QStringLiteral("nota.xml")));
        QVERIFY2(lida.error.contains(error), qPrintable(lida.error));
        QCOMPARE(Orders(), orders);
        // A refused value is quoted on one line (the loader's own message may quote the file's lines).
        if (!lida.error.startsWith(QStringLiteral("O arquivo não é uma NF-e")))
            QVERIFY2(!lida.error.contains(u'\r') && !lida.error.contains(u'\n'), qPrintable(lida.error));
        QVERIFY(lida.itens.isEmpty());
        QCOMPARE(lida.cabecalho.NATUREZA_OP, QString());
    }

    // A group the document leaves out is read as empty, as before: the import refuses only what
    // occurs too often.
    // The effective ICMS of a 60 or 500 item of layout 4.00 goes into the document where any of it
    // is typed, and comes back into its columns.
    void effectiveICMSComesBack_data() {
        QTest::addColumn<QString>("situacao");
        QTest::addColumn<bool>("efetivo");
        QTest::newRow("60") << "60" << true;
        QTest::newRow("500") << "500" << true;
        QTest::newRow("60 without it") << "60" << false;
    }
    void effectiveICMSComesBack() {
        QFETCH(QString, situacao);
        QFETCH(bool, efetivo);
        const int order = fixture_.InsertOrder(testsupport::SampleOrder(issuer_));
        Columns item = GenerationFixture::With(GenerationFixture::PlainItem(),
                                               {{"S_TRIB", situacao}, {"BASE_ICMS", A("0")}, {"VALOR_ICMS", A("0")},
                                                {"CEST", "0100100"}});
        if (efetivo) {
            item = GenerationFixture::With(item, {{"PERC_REDBC_EFET", A("10")}, {"BASE_ICMS_EFET", A("90")},
                                                  {"ALIQUOTA_ICMS_EFET", A("18")}, {"VALOR_ICMS_EFET", A("16.2")}});
        }
        fixture_.InsertItem(order, item);
        fixture_.Update("PEDIDOS", "COD_PEDIDOS", order, {{"MEIO_PAGAMENTO", "01"}});
        fixture_.UseLayout(QStringLiteral("4.00"));
        const QString path = Generated(order);
        const QByteArray xml = Read(path);
        QCOMPARE(fixture_.SchemaErrors(xml), QString());
        const QString grupo = situacao == QLatin1String("60") ? QStringLiteral("ICMS60") : QStringLiteral("ICMSSN500");
        const QMap<QString, QString> elementos = GenerationFixture::Elements(xml);
        const QString em = QStringLiteral("det/imposto/ICMS/") + grupo + QLatin1Char('/');
        QCOMPARE(elementos.value(em + "pRedBCEfet"), efetivo ? QStringLiteral("10.00") : QString());
        QCOMPARE(elementos.value(em + "vICMSEfet"), efetivo ? QStringLiteral("16.20") : QString());

        const NFeImportada lida = Import(path);
        QVERIFY2(lida.error.isEmpty(), qPrintable(lida.error));
        const ItemPedido &i = lida.itens.value(0);
        QCOMPARE(i.BASE_ICMS_EFET, efetivo ? std::optional(amount("90")) : std::nullopt);
        QCOMPARE(i.VALOR_ICMS_EFET, efetivo ? std::optional(amount("16.2")) : std::nullopt);
    }

    // A group taken out of the table of tax groups leaves the editor, the generation and the import
    // together: its situation shows no field, is not written, and its document is not read.
    void aGroupOutOfTheTableLeavesEveryone() {
        const Columns item60 = GenerationFixture::With(
            GenerationFixture::PlainItem(), {{"S_TRIB", "60"}, {"BASE_ICMS", A("0")}, {"VALOR_ICMS", A("0")},
                                             {"VALOR_BCST_RET", A("100")}, {"VALOR_ICMSST_RET", A("10")},
                                             {"CEST", "0100100"}});
        int order = fixture_.InsertOrder(testsupport::SampleOrder(issuer_));
        fixture_.InsertItem(order, item60);
        const QString path = Generated(order);
        order = fixture_.InsertOrder(testsupport::SampleOrder(issuer_));
        fixture_.InsertItem(order, item60);
        QVERIFY(!CamposDoICMS(QStringLiteral("60"), Leiaute::V310).isEmpty());

        QList<GrupoImposto> semO60 = GruposImposto();
        semO60.removeIf([](const GrupoImposto &g) { return g.icms == GrupoICMS::ICMS60; });
        const GruposImpostoSubstituidos tabela(semO60);
        QCOMPARE(CamposDoICMS(QStringLiteral("60"), Leiaute::V310), QList<CampoICMS>{});
        QCOMPARE(CamposDoICMS(QStringLiteral("60"), Leiaute::V400), QList<CampoICMS>{});
        const QString falha = fixture_.FailureMismatch(fixture_.Generate(order), QStringLiteral("(S_TRIB) \"60\""));
        QVERIFY2(falha.isEmpty(), qPrintable(falha));
        const NFeImportada lida = Import(path);
        QVERIFY2(lida.error.contains(QStringLiteral("o grupo do ICMS ICMS60 não é aceito pelo sistema")),
                 qPrintable(lida.error));
        // The other groups stay as they were.
        QVERIFY(!CamposDoICMS(QStringLiteral("00"), Leiaute::V400).isEmpty());
    }

    void missingGroupsAreReadAsEmpty() {
        const int order = fixture_.InsertOrder(testsupport::SampleOrder(issuer_));
        fixture_.InsertItem(order, GenerationFixture::PlainItem());
        QByteArray xml = Read(Generated(order));
        for (const QByteArray &group : {QByteArray("transp"), QByteArray("dest"), QByteArray("infAdic")}) {
            const qsizetype start = xml.indexOf("<" + group + ">");
            const qsizetype end = xml.indexOf("</" + group + ">");
            QVERIFY2(start > 0 && end > start, group.constData());
            xml.remove(start, end + group.size() + 3 - start);
        }
        const NFeImportada lida = Import(Written(xml, QStringLiteral("sem_grupos.xml")));
        QVERIFY2(lida.error.isEmpty(), qPrintable(lida.error));
        QCOMPARE(lida.itens.size(), 1);
        QCOMPARE(lida.cabecalho.NOME_DESTINATARIO, QString());
    }

    // As many items as the layout allows come in.
    void nineHundredNinetyItems() {
        const int order = fixture_.InsertOrder(testsupport::SampleOrder(issuer_));
        fixture_.InsertItem(order, GenerationFixture::PlainItem());
        const NFeImportada lida = Import(Written(Repeated(Read(Generated(order)), 990), QStringLiteral("990.xml")));
        QVERIFY2(lida.error.isEmpty(), qPrintable(lida.error));
        QCOMPARE(lida.itens.size(), 990);
    }
};

QTEST_GUILESS_MAIN(TestLerNFeImportacao)
#include "test_ler_nfe_importacao.moc"
