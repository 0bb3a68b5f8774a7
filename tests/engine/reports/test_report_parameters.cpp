// The printed documents' parameters: one table over the document's edge cases (masks, number
// formats, freight, volumes, bills, taxes, dates, places, trailers), the pt_BR presentation under
// any locale, and the event parameters taken from the answer's own retEvento.
#include "engine/reports/report_parameters.h"

#include <QCryptographicHash>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <QtTest>

using Trocas = QMap<QString, QString>;

namespace {

// Marks a parameter that is absent, or a formatter that gave no value. No real parameter reads
// "<unset>", so absent is told apart from empty: "foreign recipient" expects "" while "modFrete 3"
// expects this marker.
const QString kUnset = QStringLiteral("<unset>");
// Access key of the test document, 44 digits. It goes into the infNFe Id, every retEvento, and the
// order and event rows, so that the event parameters can match them.
const QString kChave = QStringLiteral("35151211222333000181550010000001231000045678");

// The parts of a small NF-e; a case replaces some of them.
QMap<QString, QString> Partes() {
    // "locais" and "pag" are empty, so the base document has no pickup or delivery place and no
    // payment group. "versao" becomes the infNFe version attribute: 3.10 unless a case sets 4.00.
    return {
        {QStringLiteral("ide"),
         QStringLiteral(
             "<ide><natOp>Venda</natOp><serie>1</serie><nNF>123</nNF><dhEmi>2015-04-20T10:00:00-03:00</dhEmi>"
             "<dhSaiEnt>2015-04-21T08:15:30-03:00</dhSaiEnt><tpNF>1</tpNF></ide>")},
        {QStringLiteral("emit"),
         QStringLiteral(
             "<emit><CNPJ>11222333000181</CNPJ><xNome>Indústria Açoriana Ltda</xNome><enderEmit><xLgr>Rua A</xLgr>"
             "<nro>10</nro><xCpl>Sala 2</xCpl><xBairro>Centro</xBairro><xMun>São Paulo</xMun><UF>SP</UF>"
             "<CEP>01001000</CEP><fone>1133334444</fone></enderEmit><IE>111222333444</IE></emit>")},
        {QStringLiteral("dest"), QStringLiteral("<dest><CNPJ>12345678000195</CNPJ><xNome>Cliente</"
                                                "xNome><enderDest><xLgr>Rua B</xLgr></enderDest></dest>")},
        {QStringLiteral("locais"), QString()},
        {QStringLiteral("det"),
         QStringLiteral(
             "<det nItem=\"1\"><prod><cProd>P0001</cProd><xProd>Pão de açúcar nº 7</xProd><NCM>19059090</NCM>"
             "<CFOP>5102</CFOP><uCom>UN</uCom><qCom>2.0000</qCom><vUnCom>10.1234567890</vUnCom>"
             "<vProd>20.25</vProd></prod><imposto><ICMS><ICMS00><orig>0</orig><CST>00</CST><modBC>3</modBC>"
             "<vBC>20.25</vBC><pICMS>18.00</pICMS><vICMS>3.65</vICMS></ICMS00></ICMS>"
             "<IPI><cEnq>999</cEnq><IPITrib><CST>50</CST><vBC>20.25</vBC><pIPI>5.00</pIPI><vIPI>1.01</vIPI>"
             "</IPITrib></IPI></imposto></det>")},
        {QStringLiteral("total"),
         QStringLiteral(
             "<total><ICMSTot><vBC>20.25</vBC><vICMS>3.65</vICMS><vICMSDeson>0.00</vICMSDeson><vBCST>0.00</vBCST>"
             "<vST>0.00</vST><vProd>1234.5</vProd><vFrete>0.00</vFrete><vSeg>0.00</vSeg><vDesc>1.005</vDesc>"
             "<vII>0.00</vII><vIPI>1.01</vIPI><vPIS>0.00</vPIS><vCOFINS>0.00</vCOFINS><vOutro>0.00</vOutro>"
             "<vNF>1234.50</vNF></ICMSTot></total>")},
        {QStringLiteral("transp"),
         QStringLiteral(
             "<transp><modFrete>0</modFrete><transporta><CPF>12345678901</CPF><xNome>Transportes</xNome>"
             "</transporta><reboque><placa>AAA1111</placa><UF>SP</UF></reboque><reboque><placa>BBB2222</placa>"
             "<UF>RJ</UF></reboque><reboque><placa>CCC3333</placa><UF>MG</UF></reboque><vol><qVol>3</qVol>"
             "<esp>Caixa</esp><marca>M</marca><nVol>1</nVol><pesoL>12.5</pesoL><pesoB>13.2566</pesoB></vol>"
             "<vol><qVol>9</qVol></vol></transp>")},
        {QStringLiteral("cobr"),
         QStringLiteral(
             "<cobr><fat><nFat>F1</nFat><vOrig>1234.5</vOrig><vLiq>1000</vLiq></fat><dup><nDup>001</nDup>"
             "<dVenc>2015-05-20</dVenc><vDup>500.00</vDup></dup><dup><nDup>002</nDup><dVenc>2015-06-20</dVenc>"
             "<vDup>500.00</vDup></dup></cobr>")},
        {QStringLiteral("pag"), QString()},
        {QStringLiteral("infAdic"),
         QStringLiteral("<infAdic><infAdFisco>Fisco</infAdFisco><infCpl>Obs</infCpl></infAdic>")},
        {QStringLiteral("versao"), QStringLiteral("3.10")},
    };
}

// Assembles the NF-e with the case's replacements applied, joining the parts in a fixed order. An
// empty replacement drops that part, as "two means of 4.00, no bill" does with cobr.
QByteArray Documento(const QMap<QString, QString> &trocas) {
    QMap<QString, QString> p = Partes();
    // A key absent from Partes is added to the map but never read by the concatenation below, so
    // it has no effect.
    for (auto it = trocas.begin(); it != trocas.end(); ++it) p[it.key()] = it.value();
    return (QStringLiteral(
                "<?xml version=\"1.0\" encoding=\"UTF-8\"?><NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\">"
                "<infNFe versao=\"") +
            p[QStringLiteral("versao")] + QStringLiteral("\" Id=\"NFe") + kChave + QStringLiteral("\">") +
            p[QStringLiteral("ide")] + p[QStringLiteral("emit")] + p[QStringLiteral("dest")] +
            p[QStringLiteral("locais")] + p[QStringLiteral("det")] + p[QStringLiteral("total")] +
            p[QStringLiteral("transp")] + p[QStringLiteral("cobr")] + p[QStringLiteral("pag")] +
            p[QStringLiteral("infAdic")] + QStringLiteral("</infNFe></NFe>"))
        .toUtf8();
}

// A cobr with count duplicatas, all due 2015-05-01 for 1.5, numbered with three zero-padded
// digits. For example, i = 12 gives 012, shown later as "Dup. Num.: 012 / Venc.: 01/05/2015 / Vlr:
// 1,50".
QString Dups(int count) {
    QString out = QStringLiteral("<cobr>");
    for (int i = 1; i <= count; ++i)
        out += QStringLiteral("<dup><nDup>%1</nDup><dVenc>2015-05-01</dVenc><vDup>1.5</vDup></dup>")
                   .arg(i, 3, 10, QLatin1Char('0'));
    return out + QStringLiteral("</cobr>");
}

// A single item carrying only the given ICMS group and no IPI group, which the "no IPI" row relies
// on.
QString Item(const QString &icms) {
    return QStringLiteral(
               "<det nItem=\"1\"><prod><cProd>P1</cProd><xProd>X</xProd><qCom>1</qCom><vUnCom>1</vUnCom>"
               "<vProd>1</vProd></prod><imposto><ICMS>") +
           icms + QStringLiteral("</ICMS></imposto></det>");
}

// A place element named by tag, with the given CPF or CNPJ element first; %1 fills both the
// opening and the closing tag.
QString Local(const QString &tag, const QString &documento) {
    return QStringLiteral(
               "<%1>%2<xLgr>Rua C</xLgr><nro>5</nro><xCpl>Fundos</xCpl><xBairro>Vila</xBairro><cMun>3550308</cMun>"
               "<xMun>Osasco</xMun><UF>SP</UF></%1>")
        .arg(tag, documento);
}

// An answer of the authority with the given retEvento elements.
QByteArray Resposta(const QString &tpAmb, const QStringList &eventos) {
    // The lot-level cStat is fixed at 128. tpAmb is inserted as given, so an empty one yields an
    // empty element.
    return (QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><retEnvEvento versao=\"1.00\" "
                           "xmlns=\"http://www.portalfiscal.inf.br/nfe\"><idLote>1</idLote><tpAmb>") +
            tpAmb + QStringLiteral("</tpAmb><cStat>128</cStat>") + eventos.join(QString()) +
            QStringLiteral("</retEnvEvento>"))
        .toUtf8();
}

// The first arg call fills %1 to %3 with nProt, chave and tpEvento, and the second fills the
// remaining %4 with seq. nProt also forms the Id, so nProt 135000000000002 gives Id
// ID135000000000002.
QString RetEvento(const QString &chave, const QString &tpEvento, int seq, const QString &nProt) {
    return QStringLiteral(
               "<retEvento versao=\"1.00\"><infEvento Id=\"ID%1\"><tpAmb>2</tpAmb><cStat>135</cStat>"
               "<xMotivo>Evento registrado e vinculado a NF-e</xMotivo><chNFe>%2</chNFe><tpEvento>%3</tpEvento>"
               "<nSeqEvento>%4</nSeqEvento><dhRegEvento>2015-06-01T10:00:00-03:00</dhRegEvento>"
               "<nProt>%1</nProt></infEvento></retEvento>")
        .arg(nProt, chave, tpEvento)
        .arg(seq);
}

}  // namespace

// Builds documents and answers in memory, writes them to files in dir_, and checks single
// parameters by name.
class TestReportParameters : public QObject {
    Q_OBJECT

private slots:
    // The C locale is the baseline that every test changing the default locale restores.
    void initTestCase() {
        QVERIFY(dir_.isValid());
        QLocale::setDefault(QLocale::c());
    }

    // kind picks the function presentation calls; expected is the text under both locales.
    void presentation_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        QTest::newRow("money grouped") << "money"
                                       << "1234.5"
                                       << "1.234,50";
        QTest::newRow("money many decimals") << "money"
                                             << "10.1234567890"
                                             << "10,12";
        // 1.005 rounds up to 1,01 and -1.005 down to -1,01, so a half goes away from zero on
        // either sign.
        QTest::newRow("money half away from zero") << "money"
                                                   << "1.005"
                                                   << "1,01";
        QTest::newRow("money negative half") << "money"
                                             << "-1.005"
                                             << "-1,01";
        QTest::newRow("money millions") << "money"
                                        << "1234567.891"
                                        << "1.234.567,89";
        // -0.001 rounds to zero and is shown without a minus sign.
        QTest::newRow("money small negative rounds to zero") << "money"
                                                             << "-0.001"
                                                             << "0,00";
        // Quantities keep three decimals: 2.0000 becomes 2,000, and 13.2566 rounds to 13,257.
        QTest::newRow("quantity") << "quantity"
                                  << "2.0000"
                                  << "2,000";
        QTest::newRow("quantity rounds") << "quantity"
                                         << "13.2566"
                                         << "13,257";
        // Input that is not a point-decimal number gives no value, shown as kUnset; so does empty
        // input.
        QTest::newRow("money not a number") << "money"
                                            << "12,5x" << kUnset;
        QTest::newRow("money empty") << "money"
                                     << "" << kUnset;
        QTest::newRow("CNPJ 14") << "mask"
                                 << "12345678000195"
                                 << "12.345.678/0001-95";
        QTest::newRow("CPF 11") << "mask"
                                << "12345678901"
                                << "123.456.789-01";
        // 13 characters fit neither the CPF nor the CNPJ length and give an empty text, not the
        // input.
        QTest::newRow("13 characters") << "mask"
                                       << "1234567890123"
                                       << "";
        // A CNPJ already stored with punctuation comes back unchanged.
        QTest::newRow("CNPJ stored punctuated") << "mask"
                                                << "11.222.333/0001-81"
                                                << "11.222.333/0001-81";
        QTest::newRow("date") << "date"
                              << "2015-04-20T10:00:00-03:00"
                              << "20/04/2015";
        // An alphanumeric CNPJ keeps its letters and is masked in the same groups as a numeric
        // one.
        QTest::newRow("alphanumeric CNPJ mask") << "mask"
                                                << "12ABC34501DE35"
                                                << "12.ABC.345/01DE-35";
        // An empty date still gives the two slashes of the dd/MM/yyyy pattern.
        QTest::newRow("empty date") << "date"
                                    << ""
                                    << "//";
    }
    // Each row runs under a point-decimal and a comma-decimal locale, so a formatter that followed
    // the default locale would fail one of the two.
    void presentation() {
        QFETCH(QString, kind);
        QFETCH(QString, input);
        QFETCH(QString, expected);
        // A locale with a decimal point and another with a comma give the same texts.
        for (const QLocale &locale :
             {QLocale(QLocale::English, QLocale::UnitedStates), QLocale(QLocale::Portuguese, QLocale::Brazil)}) {
            QLocale::setDefault(locale);
            QString got;
            // Money and quantity return an optional that is empty when the input isn't a number;
            // the mask and the date return a text directly.
            if (kind == QLatin1String("money")) got = formatoMoeda(input).value_or(kUnset);
            if (kind == QLatin1String("quantity")) got = formatoQuantidade(input).value_or(kUnset);
            if (kind == QLatin1String("mask")) got = mascaraCpfCnpj(input);
            if (kind == QLatin1String("date")) got = dataDocumento(input);
            QCOMPARE(got, expected);
        }
        // Restores the baseline locale for the tests that follow.
        QLocale::setDefault(QLocale::c());
    }

    // Each row builds a document from trocas and an order from the two flags and the trailer
    // plate, then reads one parameter by name.
    void danfe_data() {
        QTest::addColumn<Trocas>("trocas");
        QTest::addColumn<bool>("retirada");
        QTest::addColumn<bool>("entrega");
        QTest::addColumn<QString>("reboque");
        QTest::addColumn<QString>("name");  // "item1.x", "dup12", or a fixed parameter
        QTest::addColumn<QString>("expected");
        using M = Trocas;
        const M none;
        // The key shown in groups of four separated by spaces; the bar code row below takes it
        // plain.
        QTest::newRow("key in groups") << none << false << false << ""
                                       << "chave_acesso"
                                       << "3515 1211 2223 3300 0181 5500 1000 0001 2310 0004 5678";
        QTest::newRow("key for the bar code") << none << false << false << ""
                                              << "barra_chave_acesso" << kChave;
        QTest::newRow("vNF") << none << false << false << ""
                             << "vNF_ICMSTot"
                             << "1.234,50";
        // vDesc in Partes is 1.005, shown as 1,01.
        QTest::newRow("vDesc rounded once") << none << false << false << ""
                                            << "vDesc_ICMSTot"
                                            << "1,01";
        QTest::newRow("issuer CNPJ") << none << false << false << ""
                                     << "CNPJ_Emit"
                                     << "11.222.333/0001-81";
        // Joined from enderEmit in this order: street, number, complement, district, city, state,
        // CEP and phone.
        QTest::newRow("header address")
            << none << false << false << ""
            << "End_Cab"
            << "Rua A, 10 - Sala 2 - Centro - São Paulo - SP- CEP: 01001000 - Fone: 1133334444";
        QTest::newRow("recipient CPF") << M{{QStringLiteral("dest"),
                                             QStringLiteral("<dest><CPF>12345678901</CPF><xNome>F</xNome></dest>")}}
                                       << false << false << ""
                                       << "CPF_CNPJ_Dest"
                                       << "123.456.789-01";
        QTest::newRow("recipient CNPJ") << none << false << false << ""
                                        << "CPF_CNPJ_Dest"
                                        << "12.345.678/0001-95";
        // With idEstrangeiro and no CPF or CNPJ, the parameter is present but empty rather than
        // kUnset.
        QTest::newRow("foreign recipient")
            << M{{QStringLiteral("dest"),
                  QStringLiteral("<dest><idEstrangeiro>X1</idEstrangeiro><xNome>F</xNome></dest>")}}
            << false << false << ""
            << "CPF_CNPJ_Dest"
            << "";
        // The carrier's CPF is masked, under a parameter named for a CNPJ.
        QTest::newRow("carrier CPF") << none << false << false << ""
                                     << "CNPJ_Transporta"
                                     << "123.456.789-01";
        // From dhSaiEnt 2015-04-21T08:15:30-03:00: the date and the time are the ones written, not
        // shifted by the offset.
        QTest::newRow("dates") << none << false << false << ""
                               << "DSaiEnt_Ide"
                               << "21/04/2015";
        QTest::newRow("exit time") << none << false << false << ""
                                   << "HSaiEnt_Ide"
                                   << "08:15:30";
        // An ide without dhSaiEnt. The date falls back to the empty-date text "//" and the time to
        // an empty text.
        const M semSaida{
            {QStringLiteral("ide"), QStringLiteral("<ide><nNF>1</nNF><dhEmi>2015-04-20T10:00:00-03:00</dhEmi></ide>")}};
        QTest::newRow("no dhSaiEnt: date") << semSaida << false << false << ""
                                           << "DSaiEnt_Ide"
                                           << "//";
        QTest::newRow("no dhSaiEnt: time") << semSaida << false << false << ""
                                           << "HSaiEnt_Ide"
                                           << "";
        QTest::newRow("modFrete 0") << none << false << false << ""
                                    << "modFrete"
                                    << "0 - Emitente";
        // modFrete 9 gets its text just as 0 does.
        QTest::newRow("modFrete 9") << M{{QStringLiteral("transp"),
                                          QStringLiteral("<transp><modFrete>9</modFrete></transp>")}}
                                    << false << false << ""
                                    << "modFrete"
                                    << "9 - Sem Frete";
        // For modFrete 3 no parameter is set, so the lookup gives kUnset.
        QTest::newRow("modFrete 3") << M{{QStringLiteral("transp"),
                                          QStringLiteral("<transp><modFrete>3</modFrete></transp>")}}
                                    << false << false << ""
                                    << "modFrete" << kUnset;
        // A transp with no vol: each of the six volume parameters is left out, with one row per
        // name.
        const M semVol{{QStringLiteral("transp"), QStringLiteral("<transp><modFrete>1</modFrete></transp>")}};
        for (const char *name : {"qVol_Transporta", "esp_Transporta", "marca_Transporta", "nvol", "pesoB", "pesoL"})
            QTest::newRow(qPrintable(QStringLiteral("no vol: ") + QLatin1String(name)))
                << semVol << false << false << "" << name << kUnset;
        // Only the first vol is read: its qVol 3 is shown and the second vol's 9 is not.
        QTest::newRow("first vol only") << none << false << false << ""
                                        << "qVol_Transporta"
                                        << "3";
        // pesoB 13.2566 and pesoL 12.5 take the quantity format with three decimals.
        QTest::newRow("gross weight") << none << false << false << ""
                                      << "pesoB"
                                      << "13,257";
        QTest::newRow("net weight") << none << false << false << ""
                                    << "pesoL"
                                    << "12,500";
        // Built from fat: nFat, then vOrig and vLiq in the money format.
        QTest::newRow("Fat_Cobr") << none << false << false << ""
                                  << "Fat_Cobr"
                                  << "Pagto a Prazo / Num.: F1 / V. Orig.: 1.234,50 / V. Liq.: 1.000,00";
        // A fat without vLiq gives no Fat_Cobr at all.
        QTest::newRow("Fat_Cobr without vLiq")
            << M{{QStringLiteral("cobr"), QStringLiteral("<cobr><fat><nFat>F1</nFat><vOrig>1</vOrig></fat></cobr>")}}
            << false << false << ""
            << "Fat_Cobr" << kUnset;
        // The payment's means follow the bill, in either layout, each with its value when it has one.
        const QString fatura = QStringLiteral("Pagto a Prazo / Num.: F1 / V. Orig.: 1.234,50 / V. Liq.: 1.000,00 / ");
        // Version 4.00 layout, with detPag inside pag. The means follow the bill text after " / ",
        // with tPag's code and name and vPag in the money format.
        QTest::newRow("means of 4.00")
            << M{{QStringLiteral("versao"), QStringLiteral("4.00")},
                 {QStringLiteral("pag"), QStringLiteral("<pag><detPag><indPag>1</indPag><tPag>03</tPag>"
                                                        "<vPag>1234.50</vPag></detPag></pag>")}}
            << false << false << ""
            << "Fat_Cobr" << fatura + QStringLiteral("Meio de Pagamento: 03 - Cartão de Crédito / Vlr: 1.234,50");
        // Without cobr the text starts at the means. The two detPag are joined with "; ", tPag 99
        // adds its xPag after "Outros: ", and vTroco does not appear.
        QTest::newRow("two means of 4.00, no bill")
            << M{{QStringLiteral("versao"), QStringLiteral("4.00")},
                 {QStringLiteral("cobr"), QString()},
                 {QStringLiteral("pag"), QStringLiteral("<pag><detPag><tPag>99</tPag><xPag>Permuta</xPag><vPag>1000"
                                                        "</vPag></detPag><detPag><tPag>01</tPag><vPag>234.5</vPag>"
                                                        "</detPag><vTroco>0.00</vTroco></pag>")}}
            << false << false << ""
            << "Fat_Cobr"
            << "Meio de Pagamento: 99 - Outros: Permuta / Vlr: 1.000,00; 01 - Dinheiro / Vlr: 234,50";
        // A detPag without vPag is shown with no " / Vlr" part.
        QTest::newRow("no payment, no value")
            << M{{QStringLiteral("versao"), QStringLiteral("4.00")},
                 {QStringLiteral("cobr"), QString()},
                 {QStringLiteral("pag"), QStringLiteral("<pag><detPag><tPag>90</tPag></detPag></pag>")}}
            << false << false << ""
            << "Fat_Cobr"
            << "Meio de Pagamento: 90 - Sem pagamento";
        // Version 3.10 layout, with tPag and vPag directly under pag, gives the same text as 4.00.
        QTest::newRow("means of 3.10")
            << M{{QStringLiteral("pag"), QStringLiteral("<pag><tPag>15</tPag><vPag>1234.50</vPag></pag>")}} << false
            << false << ""
            << "Fat_Cobr" << fatura + QStringLiteral("Meio de Pagamento: 15 - Boleto Bancário / Vlr: 1.234,50");
        // A duplicata's nDup entry holds its whole printed line, with dVenc as dd/MM/yyyy and vDup
        // in the money format.
        QTest::newRow("duplicata") << none << false << false << ""
                                   << "dup1"
                                   << "Dup. Num.: 001 / Venc.: 20/05/2015 / Vlr: 500,00";
        QTest::newRow("twelve duplicatas") << M{{QStringLiteral("cobr"), Dups(12)}} << false << false << ""
                                           << "dup12"
                                           << "Dup. Num.: 012 / Venc.: 01/05/2015 / Vlr: 1,50";
        // With twelve given, index 13 is past the list's size, so got stays kUnset.
        QTest::newRow("no thirteenth") << M{{QStringLiteral("cobr"), Dups(12)}} << false << false << ""
                                       << "dup13" << kUnset;
        QTest::newRow("item code") << none << false << false << ""
                                   << "item1.cProd_Prod"
                                   << "P0001";
        QTest::newRow("item description") << none << false << false << ""
                                          << "item1.xDesc_Prod"
                                          << "Pão de açúcar nº 7";
        QTest::newRow("qCom") << none << false << false << ""
                              << "item1.qCom_Prod"
                              << "2,000";
        // vUnCom 10.1234567890 takes the money format with two decimals.
        QTest::newRow("vUnCom") << none << false << false << ""
                                << "item1.UnCom_Prod"
                                << "10,12";
        // The origin before the situation, as the DANFE shows it.
        QTest::newRow("ICMS00 origin and CST") << none << false << false << ""
                                               << "item1.cst_Prod"
                                               << "000";
        // The origin digit comes before the situation: orig 2 with CST 60 gives 260.
        QTest::newRow("ICMS60 of imported goods")
            << M{{QStringLiteral("det"), Item(QStringLiteral("<ICMS60><orig>2</orig><CST>60</CST></ICMS60>"))}} << false
            << false << ""
            << "item1.cst_Prod"
            << "260";
        // The base emit has no CRT and gets the CST heading; CRT 1 turns it into CSOSN.
        QTest::newRow("normal regime's column heading") << none << false << false << ""
                                                        << "Titulo_CST"
                                                        << "CST";
        QTest::newRow("Simples Nacional's column heading")
            << M{{QStringLiteral("emit"),
                  QStringLiteral("<emit><CNPJ>11222333000181</CNPJ><xNome>Mercearia</xNome><enderEmit><xLgr>Rua A</xLgr>"
                                 "</enderEmit><IE>111222333444</IE><CRT>1</CRT></emit>")}}
            << false << false << ""
            << "Titulo_CST"
            << "CSOSN";
        // pICMS 18.00 in the money format.
        QTest::newRow("ICMS00 rate") << none << false << false << ""
                                     << "item1.Aliq_ICMS"
                                     << "18,00";
        QTest::newRow("IPI") << none << false << false << ""
                             << "item1.Total_IPI"
                             << "1,01";
        // An ICMS40 item has no vBC, and the Item helper adds no IPI group. Both values come out
        // as 0,00 rather than absent.
        const M icms40{{QStringLiteral("det"), Item(QStringLiteral("<ICMS40><orig>0</orig><CST>40</CST></ICMS40>"))}};
        QTest::newRow("ICMS40 CST") << icms40 << false << false << ""
                                    << "item1.cst_Prod"
                                    << "040";
        QTest::newRow("ICMS40 base") << icms40 << false << false << ""
                                     << "item1.Base_ICMS"
                                     << "0,00";
        QTest::newRow("no IPI") << icms40 << false << false << ""
                                << "item1.Aliq_IPI"
                                << "0,00";
        // A Simples Nacional group gives four digits: orig 0 followed by CSOSN 102 makes 0102.
        const M sn102{
            {QStringLiteral("det"), Item(QStringLiteral("<ICMSSN102><orig>0</orig><CSOSN>102</CSOSN></ICMSSN102>"))}};
        QTest::newRow("ICMSSN102 CSOSN") << sn102 << false << false << ""
                                         << "item1.cst_Prod"
                                         << "0102";
        // ICMSSN102 carries no vICMS, and the value column shows 0,00.
        QTest::newRow("ICMSSN102 value") << sn102 << false << false << ""
                                         << "item1.Total_ICMS"
                                         << "0,00";
        const M sn201{{QStringLiteral("det"),
                       Item(QStringLiteral("<ICMSSN201><orig>0</orig><CSOSN>201</CSOSN><modBCST>4</modBCST>"
                                           "<vBCST>35</vBCST><pICMSST>18</pICMSST><vICMSST>1.8</vICMSST>"
                                           "</ICMSSN201>"))}};
        QTest::newRow("ICMSSN201 CSOSN") << sn201 << false << false << ""
                                         << "item1.cst_Prod"
                                         << "0201";
        const M sn500{{QStringLiteral("det"), Item(QStringLiteral("<ICMSSN500><orig>0</orig><CSOSN>500</CSOSN>"
                                                                  "<vBCSTRet>30</vBCSTRet></ICMSSN500>"))}};
        QTest::newRow("ICMSSN500 CSOSN") << sn500 << false << false << ""
                                         << "item1.cst_Prod"
                                         << "0500";
        // ICMSSN900 carries its own vBC and vICMS, which fill the base and value columns.
        const M sn900{{QStringLiteral("det"),
                       Item(QStringLiteral("<ICMSSN900><orig>0</orig><CSOSN>900</CSOSN><modBC>3</modBC>"
                                           "<vBC>100</vBC><pICMS>12</pICMS><vICMS>12</vICMS></ICMSSN900>"))}};
        QTest::newRow("ICMSSN900 CSOSN") << sn900 << false << false << ""
                                         << "item1.cst_Prod"
                                         << "0900";
        QTest::newRow("ICMSSN900 base") << sn900 << false << false << ""
                                        << "item1.Base_ICMS"
                                        << "100,00";
        QTest::newRow("ICMSSN900 value") << sn900 << false << false << ""
                                         << "item1.Total_ICMS"
                                         << "12,00";
        // Each semicolon in infCpl becomes a carriage return, and the text ends with two more, the
        // same two seen after Obs in the base document.
        QTest::newRow("the clerk's lines")
            << M{{QStringLiteral("infAdic"), QStringLiteral("<infAdic><infCpl>Pedido 123;entrega</infCpl></infAdic>")}}
            << false << false << ""
            << "info_cpl"
            << "Pedido 123\rentrega\r\r";
        QTest::newRow("no place, no trailer") << none << false << false << ""
                                              << "info_cpl"
                                              << "Obs\r\r";
        // With the order's trailer plate filled, the plates of the document's first two reboque
        // elements are listed; the third, CCC3333, is left out.
        QTest::newRow("trailer plates: first two")
            << none << false << false << "AAA1111"
            << "info_cpl"
            << "Obs\r\rPlaca Reboque:AAA1111. UF:SP\rPlaca Reboque:BBB2222. UF:RJ";
        // Both places are in the document for each of these rows; the order's retirada and entrega
        // flags decide which are shown.
        const M locais{{QStringLiteral("locais"),
                        Local(QStringLiteral("retirada"), QStringLiteral("<CPF>12345678901</CPF>")) +
                            Local(QStringLiteral("entrega"), QStringLiteral("<CNPJ>12345678000195</CNPJ>"))}};
        // Pickup only: its line sits between the two line breaks that follow Obs, and the CPF is
        // masked.
        QTest::newRow("pickup with CPF")
            << locais << true << false << ""
            << "info_cpl"
            << "Obs\rRetirada: 123.456.789-01 / Rua C, 5, Fundos. Bairro:Vila. Munípio:Osasco. UF:SP\r";
        // Both places, pickup first, each on its own line; the delivery's CNPJ is masked too.
        QTest::newRow("both places")
            << locais << true << true << ""
            << "info_cpl"
            << "Obs\rRetirada: 123.456.789-01 / Rua C, 5, Fundos. Bairro:Vila. Munípio:Osasco. UF:SP"
               "\rEntrega: 12.345.678/0001-95 / Rua C, 5, Fundos. Bairro:Vila. Munípio:Osasco. UF:SP\r";
        // infAdFisco is passed through as written.
        QTest::newRow("fisco") << none << false << false << ""
                               << "InfAdFisco"
                               << "Fisco";
        // The logo path passed to DanfeParameters comes back unchanged as pFoto.
        QTest::newRow("logo") << none << false << false << ""
                              << "pFoto"
                              << "/logo.png";
        // textoProtocolo joins the order's NUM_PROT and DATAHORA_AUTORIZACAO, the time shown as
        // dd/MM/yyyy HH:mm:ss.
        QTest::newRow("protocol") << none << false << false << ""
                                  << "dados_nfe"
                                  << "135150000000001 - 20/04/2015 10:05:00";
    }
    // Writes the document, builds the parameters under a point-decimal default locale and checks
    // one value, then checks that the file is unchanged.
    void danfe() {
        QFETCH(Trocas, trocas);
        QFETCH(bool, retirada);
        QFETCH(bool, entrega);
        QFETCH(QString, reboque);
        QFETCH(QString, name);
        QFETCH(QString, expected);
        // Every row overwrites the same nfe.xml in the test's temporary folder.
        const QString file = dir_.filePath(QStringLiteral("nfe.xml"));
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        const QByteArray bytes = Documento(trocas);
        out.write(bytes);
        out.close();

        Pedido pedido;
        // The flags and the plate go to the order, not the document; they choose what info_cpl
        // shows.
        pedido.END_RETIRADA_DIF = retirada;
        pedido.END_ENTREGA_DIF = entrega;
        pedido.TRANSP_REBOQUE_P1 = reboque;
        pedido.NUM_PROT = QStringLiteral("135150000000001");
        pedido.DATAHORA_AUTORIZACAO = QDateTime(QDate(2015, 4, 20), QTime(10, 5, 0));
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));  // a "."-decimal system
        const ReportParameters p = DanfeParameters(file, pedido, QStringLiteral("/logo.png"), textoProtocolo(pedido));
        QLocale::setDefault(QLocale::c());
        QVERIFY2(p.ok(), qPrintable(p.error));

        QString got = kUnset;
        // For a name like item1.cProd_Prod, the number between "item" and the dot picks the item
        // (here 1) and the text after the dot is the key.
        if (name.startsWith(QLatin1String("item"))) {
            const int dot = name.indexOf(QLatin1Char('.'));
            const int n = name.mid(4, dot - 4).toInt();
            // A number past the item count fails the row instead of indexing out of range.
            QVERIFY(n <= p.itens.size());
            got = p.itens[n - 1].value(name.mid(dot + 1), kUnset);
        } else if (name.startsWith(QLatin1String("dup"))) {
            // dup12 gives 12; a number past the list's size leaves got as kUnset.
            const int n = name.mid(3).toInt();
            if (n <= p.duplicatas.size()) got = p.duplicatas[n - 1].value(QStringLiteral("nDup"));
        } else {
            got = p.values.value(name, kUnset);
        }
        QCOMPARE(got, expected);
        // The file is only read.
        QFile again(file);
        QVERIFY(again.open(QIODevice::ReadOnly));
        // Byte for byte what was written, so building the parameters did not rewrite the file.
        QCOMPARE(again.readAll(), bytes);
    }

    // The reason is matched as part of the error text; an empty one accepts any error.
    void danfeFailures_data() {
        QTest::addColumn<QByteArray>("document");
        QTest::addColumn<QString>("reason");
        // A vBC that is not a number is reported with its parameter's name and the quoted value.
        QTest::newRow("not a number") << Documento(
                                             {{QStringLiteral("total"),
                                               QStringLiteral("<total><ICMSTot><vBC>abc</vBC></ICMSTot></total>")}})
                                      << "vBC_ICMSTot: \"abc\"";
        QTest::newRow("modFrete not an integer")
            << Documento({{QStringLiteral("transp"), QStringLiteral("<transp><modFrete>x</modFrete></transp>")}})
            << "modFrete";
        QTest::newRow("payment's value not a number")
            << Documento({{QStringLiteral("versao"), QStringLiteral("4.00")},
                          {QStringLiteral("pag"),
                           QStringLiteral("<pag><detPag><tPag>01</tPag><vPag>1O</vPag></detPag></pag>")}})
            << "vPag: \"1O\"";
        // A truncated start tag is not XML.
        QTest::newRow("not XML") << QByteArray("<NFe") << "";
    }
    void danfeFailures() {
        QFETCH(QByteArray, document);
        QFETCH(QString, reason);
        const QString file = dir_.filePath(QStringLiteral("bad.xml"));
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(document);
        out.close();
        // An empty order, logo and protocol text, so the failure can only come from the document.
        const ReportParameters p = DanfeParameters(file, Pedido(), QString(), QString());
        QVERIFY(!p.ok());
        QVERIFY2(p.error.contains(reason), qPrintable(p.error));
    }

    // carta picks a letter of correction (type 110110, sequence 2) or a cancellation (type 110111,
    // sequence 1) in Evento. cnpj goes to the order and condUsoDaLinha to the event row's
    // XCOND_USO.
    void events_data() {
        QTest::addColumn<bool>("carta");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("cnpj");
        QTest::addColumn<QString>("condUsoDaLinha");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        const QString cce = QStringLiteral("110110");
        // One retEvento matching the letter's row: same key, type 110110 and sequence 2.
        const QByteArray one =
            Resposta(QStringLiteral("2"), {RetEvento(kChave, cce, 2, QStringLiteral("135000000000002"))});
        const QByteArray production = Resposta(QStringLiteral("1"), {RetEvento(kChave, cce, 2, QStringLiteral("1"))});
        // The same answer with an empty tpAmb, which is shown as 2 - Homologação.
        const QByteArray noAmb = Resposta(QString(), {RetEvento(kChave, cce, 2, QStringLiteral("1"))});
        // Two retEvento for the same key and type, with sequences 1 and 2; only sequence 2 is the
        // row's own.
        const QByteArray two =
            Resposta(QStringLiteral("2"), {RetEvento(kChave, cce, 1, QStringLiteral("135000000000001")),
                                           RetEvento(kChave, cce, 2, QStringLiteral("135000000000002"))});
        const QString cnpj = QStringLiteral("11222333000181");
        QTest::newRow("homologação") << true << one << cnpj << ""
                                     << "Ambiente"
                                     << "2 - Homologação";
        QTest::newRow("produção") << true << production << cnpj << ""
                                  << "Ambiente"
                                  << "1 - Produção";
        QTest::newRow("empty tpAmb") << true << noAmb << cnpj << ""
                                     << "Ambiente"
                                     << "2 - Homologação";
        // The protocol comes from the matching retEvento, 135000000000002, not from the row's
        // NUM_PROT_RET_EVENTO, which Evento sets to another number.
        QTest::newRow("the event's own retEvento") << true << two << cnpj << ""
                                                   << "Protocolo"
                                                   << "135000000000002";
        QTest::newRow("its Id") << true << two << cnpj << ""
                                << "Id_Evento"
                                << "ID135000000000002";
        QTest::newRow("sequence") << true << two << cnpj << ""
                                  << "Seq_Evento"
                                  << "2";
        // cStat and xMotivo of the matching retEvento, joined by " - ".
        QTest::newRow("message") << true << one << cnpj << ""
                                 << "Men_Aut"
                                 << "135 - Evento registrado e vinculado a NF-e";
        QTest::newRow("version") << true << one << cnpj << ""
                                 << "Versao"
                                 << "1.00";
        // The order's UF_EMITENTE_NFE together with the state name that Evento passes.
        QTest::newRow("state") << true << one << cnpj << ""
                               << "Org_Rec"
                               << "35 - São Paulo";
        QTest::newRow("CNPJ") << true << one << cnpj << ""
                              << "CNPJCPF"
                              << "11.222.333/0001-81";
        QTest::newRow("CPF issuer") << true << one << "12345678901"
                                    << ""
                                    << "CNPJCPF"
                                    << "123.456.789-01";
        // As in the mask rows above, 13 characters give an empty text.
        QTest::newRow("13 characters") << true << one << "1234567890123"
                                       << ""
                                       << "CNPJCPF"
                                       << "";
        // Data_Evento follows the row's DATAHORA_EVENTO, 09:59:58, two seconds before the
        // registration time in the next row.
        QTest::newRow("event time") << true << one << cnpj << ""
                                    << "Data_Evento"
                                    << "01/06/2015 09:59:58";
        QTest::newRow("registration time") << true << one << cnpj << ""
                                           << "Data_Aut"
                                           << "01/06/2015 10:00:00";
        QTest::newRow("letter text") << true << one << cnpj << ""
                                     << "Texto_Carta"
                                     << "Corrige o CFOP";
        QTest::newRow("type") << true << one << cnpj << ""
                              << "Tipo_Evento"
                              << "110110 - Carta de Correção";
        // The row's XCOND_USO is empty, so the conditions text passed to EventReportParameters is
        // shown; a filled one, as in the next row, takes its place.
        QTest::newRow("conditions from the configuration") << true << one << cnpj << ""
                                                           << "Cond_Uso"
                                                           << "A B  D E";
        QTest::newRow("conditions registered") << true << one << cnpj << "Registradas"
                                               << "Cond_Uso"
                                               << "Registradas";
        // The event header joins the order's address fields, with CEP and FONE after the state.
        QTest::newRow("header") << true << one << cnpj << ""
                                << "End_Cab"
                                << "Rua A, 10 - Sala 2 - Centro - São Paulo - SP CEP: 01001000 FONE: 1133334444";
        // The matching retEvento of a cancellation: type 110111, sequence 1.
        const QByteArray cancel = Resposta(
            QStringLiteral("2"), {RetEvento(kChave, QStringLiteral("110111"), 1, QStringLiteral("135000000000009"))});
        QTest::newRow("cancel: type") << false << cancel << cnpj << ""
                                      << "Tipo_Evento"
                                      << "110111 - Cancelamento";
        // For a cancellation, Texto_Carta takes the row's XJUSTIFICATIVA instead of XCORRECAO.
        QTest::newRow("cancel: justification") << false << cancel << cnpj << ""
                                               << "Texto_Carta"
                                               << "Pedido desistido";
        // A cancellation sets neither Seq_Evento nor Cond_Uso.
        QTest::newRow("cancel: no sequence") << false << cancel << cnpj << ""
                                             << "Seq_Evento" << kUnset;
        QTest::newRow("cancel: no conditions") << false << cancel << cnpj << ""
                                               << "Cond_Uso" << kUnset;
        QTest::newRow("cancel: description") << false << cancel << cnpj << ""
                                             << "Desc_Evento"
                                             << "Cancelamento";
    }
    void events() {
        QFETCH(bool, carta);
        QFETCH(QByteArray, answer);
        QFETCH(QString, cnpj);
        QFETCH(QString, condUsoDaLinha);
        QFETCH(QString, name);
        QFETCH(QString, expected);
        // Writes the answer, builds the order and event row, and computes the parameters.
        const ReportParameters p = Evento(carta, answer, cnpj, condUsoDaLinha);
        QVERIFY2(p.ok(), qPrintable(p.error));
        QCOMPARE(p.values.value(name, kUnset), expected);
    }

    // Each answer lacks a retEvento with the row's key, type 110110 and sequence 2, and the error
    // names the type.
    void eventFailures_data() {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("reason");
        const QString cce = QStringLiteral("110110");
        QTest::newRow("no retEvento") << Resposta(QStringLiteral("2"), {}) << "110110";
        // Only sequence 1 is there, while the row is sequence 2.
        QTest::newRow("another sequence")
            << Resposta(QStringLiteral("2"), {RetEvento(kChave, cce, 1, QStringLiteral("1"))}) << "110110";
        // The key with its first two characters changed, so no retEvento is for this invoice.
        QTest::newRow("another invoice") << Resposta(QStringLiteral("2"),
                                                     {RetEvento(QString(kChave).replace(0, 2, QStringLiteral("41")),
                                                                cce, 2, QStringLiteral("1"))})
                                         << "110110";
        QTest::newRow("another event type")
            << Resposta(QStringLiteral("2"), {RetEvento(kChave, QStringLiteral("110111"), 2, QStringLiteral("1"))})
            << "110110";
        // A line that is not XML; any error text is accepted.
        QTest::newRow("an error line") << QByteArray("-1 Erro de comunicação") << "";
    }
    // Always a letter of correction, so every row is checked against type 110110.
    void eventFailures() {
        QFETCH(QByteArray, answer);
        QFETCH(QString, reason);
        const ReportParameters p = Evento(true, answer, QStringLiteral("11222333000181"), QString());
        QVERIFY(!p.ok());
        QVERIFY2(p.error.contains(reason), qPrintable(p.error));
    }

    // An event registered while its answer was lost: the answer on file is the duplicate, which
    // may not name the event at all; the page says the protocol is not at hand instead of failing.
    void eventWithoutProtocol_data() {
        QTest::addColumn<QByteArray>("answer");
        QTest::newRow("the duplicate") << Resposta(
            QStringLiteral("2"), {RetEvento(kChave, QStringLiteral("110110"), 2, QStringLiteral("1"))});
        QTest::newRow("no retEvento of this event") << Resposta(QStringLiteral("2"), {});
    }
    // Turns the answer into a duplicate: the 135 status becomes 573 and every nProt is removed.
    // With no retEvento, as in the second row, there is nothing to change.
    void eventWithoutProtocol() {
        QFETCH(QByteArray, answer);
        QString duplicate = QString::fromUtf8(answer);
        duplicate.replace(QStringLiteral("<cStat>135</cStat>"), QStringLiteral("<cStat>573</cStat>"));
        duplicate.remove(QRegularExpression(QStringLiteral("<nProt>[^<]*</nProt>")));
        // protocolo false leaves the row's NUM_PROT_RET_EVENTO unset.
        const ReportParameters p = Evento(true, duplicate.toUtf8(), QStringLiteral("11222333000181"), QString(), false);
        QVERIFY2(p.ok(), qPrintable(p.error));
        QCOMPARE(p.values.value(QStringLiteral("Men_Aut")),
                 QStringLiteral("A SEFAZ já tem este evento registrado; o protocolo do registro não está disponível "
                                "neste computador."));
        QCOMPARE(p.values.value(QStringLiteral("Protocolo")), QStringLiteral("Não disponível"));
        // With no protocol, the Id is built from the row: ID, type 110110, the key, and the
        // sequence as two digits, 02.
        QCOMPARE(p.values.value(QStringLiteral("Id_Evento")), QStringLiteral("ID110110") + kChave + "02");
        QCOMPARE(p.values.value(QStringLiteral("Seq_Evento")), QStringLiteral("2"));
    }

private:
    // The parameters of an event row as the events store it: with the protocol of its answer,
    // unless `protocolo` is false (registered, its protocol not at hand).
    ReportParameters Evento(bool carta, const QByteArray &answer, const QString &cnpj, const QString &condUso,
                            bool protocolo = true) {
        // Every call overwrites answer.xml in the temporary folder.
        const QString file = dir_.filePath(QStringLiteral("answer.xml"));
        QFile out(file);
        // If the file can't be written, a default ReportParameters is returned.
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) return ReportParameters();
        out.write(answer);
        out.close();
        Pedido pedido;
        pedido.NOME_EMITENTE = QStringLiteral("Indústria Açoriana Ltda");
        pedido.CNPJ_EMITENTE = cnpj;
        pedido.ENDERECO_EMITENTE = QStringLiteral("Rua A");
        pedido.NRO_EMITENTE = QStringLiteral("10");
        pedido.COMPLEMENTO_EMITENTE = QStringLiteral("Sala 2");
        pedido.BAIRRO_EMITENTE = QStringLiteral("Centro");
        pedido.CIDADE_EMITENTE = QStringLiteral("São Paulo");
        pedido.UF_EMITENTE = QStringLiteral("SP");
        pedido.CEP_EMITENTE = QStringLiteral("01001000");
        pedido.FONE_EMITENTE = QStringLiteral("1133334444");
        pedido.CHAVE_NFE = kChave;
        pedido.UF_EMITENTE_NFE = 35;
        EventoNfeRow evento;
        // The two kinds differ in type and sequence, which must match the retEvento the rows
        // build.
        evento.TP_EVENTO = carta ? QStringLiteral("110110") : QStringLiteral("110111");
        evento.NSEQEVENTO = carta ? 2 : 1;
        evento.CHAVE_NFE = kChave;
        evento.DATAHORA_EVENTO = QDateTime(QDate(2015, 6, 1), QTime(9, 59, 58));
        evento.DATAHORA_REGEVENTO = QDateTime(QDate(2015, 6, 1), QTime(10, 0, 0));
        // Both texts are set, and the kind decides which one becomes Texto_Carta.
        evento.XCORRECAO = QStringLiteral("Corrige o CFOP");
        evento.XJUSTIFICATIVA = QStringLiteral("Pedido desistido");
        evento.XCOND_USO = condUso;
        if (protocolo) evento.NUM_PROT_RET_EVENTO = QStringLiteral("135150000000002");
        // The state name, an empty text and the configured conditions A B  D E are the same for
        // every row.
        return EventReportParameters(carta ? EventReportKind::CartaCorrecao : EventReportKind::Cancelamento, file,
                                     pedido, evento, QStringLiteral("São Paulo"), QString(),
                                     QStringLiteral("A B  D E"));
    }

    // Shared by every test; nfe.xml, bad.xml and answer.xml are truncated and rewritten for each
    // row.
    QTemporaryDir dir_;
};

// Runs the test object with a core application only, without a GUI.
QTEST_GUILESS_MAIN(TestReportParameters)
#include "test_report_parameters.moc"
