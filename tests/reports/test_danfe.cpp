// The DANFE printed from documents that the generation writes: every item on as many pages as the
// layout's rows give, the payment's means of layout 4.00, the key in groups and as a bar code that
// reads back, only embedded DejaVu fonts, the PDF in the month folder of the moment of printing with
// PEDIDOS.PDF_PATH, and the failures that leave the previous PDF and its path as they were.
#include "engine/database/sql_statement.h"
#include "engine/reports/report_parameters.h"
#include "reports/erro_relatorio.h"
#include "reports/gerar_relatorios.h"
#include "reports/layout.h"
#include "reports/layout_renderer.h"
#include "tests/engine/generation/generation_fixture.h"
#include "tests/engine/generation/generation_test.h"
#include "tests/reports/pdf_tools.h"
#include "tests/reports/recording_output.h"
#include "tests/support/test_helpers.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QLocale>
#include <QRegularExpression>
#include <QtTest>

#include <cmath>
#include <optional>

using testsupport::amount;
using testsupport::Columns;
using testsupport::GenerationFixture;
using testsupport::RecordingOutput;

namespace {

const QDateTime kMaio2016(QDate(2016, 5, 18), QTime(14, 0, 0));
const QDateTime kJunho2016(QDate(2016, 6, 2), QTime(9, 0, 0));

struct Documento {
    int order = 0;
    QString nfeFile;
    QString pdfName;
};

}  // namespace

class TestDanfe : public testsupport::GenerationTest {
    Q_OBJECT

public:
    TestDanfe() : GenerationTest(1) {}

private slots:
    void initTestCase() {
        QLocale::setDefault(QLocale::c());
        setUpFixture();
        if (QTest::currentTestFailed()) return;
        QVERIFY2(InstalarLayouts().isEmpty(), "layouts not installed");
    }

    void layoutsInstalledOnce() {
        const QString danfe = LayoutPath(QStringLiteral("DANFE_Retrato.json"));
        QVERIFY(QFileInfo::exists(danfe));
        QVERIFY(QFileInfo::exists(LayoutPath(QStringLiteral("CartaCorrecao.json"))));
        QVERIFY(QFileInfo::exists(LayoutPath(QStringLiteral("Cancelamento.json"))));
        // An edited copy is kept.
        QFile file(danfe);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray original = file.readAll();
        file.close();
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(original + "\n");
        file.close();
        QVERIFY(InstalarLayouts().isEmpty());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), original + "\n");
        file.close();
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(original);
    }

    void items_data() {
        QTest::addColumn<int>("count");
        QTest::newRow("1 item") << 1;
        QTest::newRow("60 items") << 60;
        QTest::newRow("990 items") << 990;
    }
    void items() {
        QFETCH(int, count);
        const Documento doc = Gerar(count);
        // The one-item DANFE carries the issuer's logo (a red square), the others none.
        QString logo;
        if (count == 1) {
            logo = fixture_.Home() + QStringLiteral("/logo.png");
            QImage red(200, 200, QImage::Format_RGB32);
            red.fill(Qt::red);
            QVERIFY(red.save(logo));
        }
        RecordingOutput output;
        QCOMPARE(Imprimir(doc, output, logo, QStringLiteral("135160000000001 - 18/05/2016 10:00:00")), QString());
        // The invoice is of December 2015; the PDF goes to the month of printing.
        const QString pdf = PastaDeMaio() + doc.pdfName;
        QVERIFY2(QFileInfo::exists(pdf), qPrintable(pdf));
        QCOMPARE(
            fixture_
                .Value(QStringLiteral("PEDIDOS"), QStringLiteral("COD_PEDIDOS"), doc.order, QStringLiteral("PDF_PATH"))
                .toString(),
            QStringLiteral("052016/DANFE/") + doc.pdfName);
        const QString png = testsupport::KeepForReview(pdf, QStringLiteral("danfe_%1_itens").arg(count));

        const int pages = ExpectedPages(count);
        QCOMPARE(testsupport::PdfPages(pdf), pages);
        QCOMPARE(output.offers.size(), 1);
        QCOMPARE(output.offers[0].pages, pages);
        QVERIFY(output.offers[0].drawn);

        const QString text = testsupport::PdfText(pdf);
        const QMap<QString, QString> elements = GenerationFixture::Elements(ReadFile(doc.nfeFile));
        for (int i = 1; i <= count; ++i) {
            const QString prefix = i == 1 ? QStringLiteral("det/prod/") : QStringLiteral("det[%1]/prod/").arg(i);
            QVERIFY2(text.contains(elements.value(prefix + QStringLiteral("cProd"))), qPrintable(QString::number(i)));
            QCOMPARE(text.count(QStringLiteral("P%1 ").arg(i, 4, 10, QLatin1Char('0'))), 1);
        }
        QCOMPARE(text.count(elements.value(QStringLiteral("det/prod/xProd"))), count);
        const QString key = elements.value(QStringLiteral("infNFe@Id")).mid(3);
        QCOMPARE(key.size(), 44);
        QStringList groups;
        for (int i = 0; i < 44; i += 4) groups << key.mid(i, 4);
        QVERIFY(text.contains(groups.join(QLatin1Char(' '))));
        for (int page = 1; page <= pages; ++page) {
            const QString pageText = testsupport::PdfText(pdf, page);
            QVERIFY2(pageText.contains(QStringLiteral("Folha %1 de %2").arg(page).arg(pages)),
                     qPrintable(QString::number(page)));
            QVERIFY(pageText.contains(groups.join(QLatin1Char(' '))));  // the header on every page
        }
        QVERIFY(text.contains(QStringLiteral("1.234,50")));
        for (const QString &accented : {QStringLiteral("DESTINATÁRIO"), QStringLiteral("INFORMAÇÕES COMPLEMENTARES"),
                                        QStringLiteral("CÁLCULO DO IMPOSTO"), QStringLiteral("ELETRÔNICA")})
            QVERIFY2(text.contains(accented), qPrintable(accented));

        const QStringList fonts = testsupport::PdfFonts(pdf);
        QVERIFY(!fonts.isEmpty());
        for (const QString &line : fonts) {
            QVERIFY2(line.contains(QStringLiteral("DejaVuSans")), qPrintable(line));
            QVERIFY2(line.contains(QStringLiteral(" yes ")), qPrintable(line));  // embedded
        }
        QCOMPARE(testsupport::ReadBarcodes(png), key);
        // The logo's box of the header: 6 to 28 mm across, 26 to 48 mm down on the first page.
        const QColor inLogo = QImage(png).pixelColor(int(17 / 25.4 * 300), int(37 / 25.4 * 300));
        const bool red = inLogo.red() > 200 && inLogo.green() < 60 && inLogo.blue() < 60;
        QCOMPARE(red, count == 1);
    }

    void reprintReplaces() {
        const Documento doc = Gerar(2);
        RecordingOutput output;
        QCOMPARE(Imprimir(doc, output), QString());
        const QString folder = PastaDeMaio();
        QFile::resize(folder + doc.pdfName, 10);  // a first PDF that the reprint must replace
        QCOMPARE(Imprimir(doc, output), QString());
        QVERIFY(QFileInfo(folder + doc.pdfName).size() > 1000);
        QCOMPARE(QDir(folder).entryList({doc.pdfName + QLatin1Char('*')}, QDir::Files), QStringList{doc.pdfName});
        QCOMPARE(testsupport::PdfPages(folder + doc.pdfName), 1);
    }

    void everyDuplicataAndTheWholeText() {
        // Twelve duplicatas and an additional text longer than its box: nothing is left out.
        Pedido pedido = testsupport::SampleOrder(issuer_);
        QStringList words;
        for (int i = 1; i <= 600; ++i) words << QStringLiteral("obs%1").arg(i, 3, 10, QLatin1Char('0'));
        pedido.INFO_COMPLEMENTAR = words.join(QLatin1Char(' '));
        const int order = fixture_.InsertOrder(pedido);
        fixture_.InsertItem(order,
                            GenerationFixture::With(GenerationFixture::PlainItem(), {{QStringLiteral("NUM_ITEM"), 1}}));
        for (int i = 1; i <= 12; ++i) {
            fixture_.Insert(QStringLiteral("COBRANCA_NFE"),
                            {{QStringLiteral("COD_PEDIDOS"), order},
                             {QStringLiteral("NUM_DUPLICATA"), QStringLiteral("D%1").arg(i, 2, 10, QLatin1Char('0'))},
                             {QStringLiteral("DATA_VENC"), QDate(2016, 1, 1).addMonths(i)},
                             {QStringLiteral("VALOR"), QVariant::fromValue(amount("16.625"))}},
                            QStringLiteral("COD_COBRANCA_NFE"));
        }
        const Documento doc = Gerado(order);
        QVERIFY(!doc.nfeFile.isEmpty());
        const QString pdf = ImprimirEmMaio(doc, QStringLiteral("danfe_duplicatas_texto_longo"));
        QVERIFY(!pdf.isEmpty());
        const int pages = testsupport::PdfPages(pdf);
        QVERIFY(pages >= 2);
        const QString text = testsupport::PdfText(pdf);
        QCOMPARE(text.count(QStringLiteral("Dup. Num.:")), 12);
        const QString simplified = text.simplified();
        for (const QString &word : words) QVERIFY2(simplified.contains(word), qPrintable(word));
        QVERIFY(text.contains(QStringLiteral("Folha %1 de %1").arg(pages)));
    }

    // A DANFE of layout 4.00 names the payment's means and its value beside the bill.
    void paymentMeansOf400() {
        const Documento doc = Gerar400({{QStringLiteral("MEIO_PAGAMENTO"), QStringLiteral("03")}});
        QVERIFY(!doc.nfeFile.isEmpty());
        const QString vPag = GenerationFixture::Elements(ReadFile(doc.nfeFile)).value(QStringLiteral("pag/detPag/vPag"));
        const QString pdf = ImprimirEmMaio(doc, QStringLiteral("danfe_meio_pagamento_400"));
        QVERIFY(!pdf.isEmpty());
        const QString text = testsupport::PdfText(pdf).simplified();
        const QString means = QStringLiteral("Meio de Pagamento: 03 - Cartão de Crédito / Vlr: ") + *formatoMoeda(vPag);
        QVERIFY2(text.contains(means), qPrintable(text.left(3000)));
        QVERIFY(text.contains(QStringLiteral("Pagto a Prazo / Num.: 555")));
    }

    // The relieved ICMS joins the second row of the tax block and the FCP of the ST withheld before
    // the first, each when the document has some: the DANFE adds up as the document does.
    void reliefAndWithheldFcp_data() {
        QTest::addColumn<QString>("vICMSDeson");
        QTest::addColumn<QString>("vFCPSTRet");
        QTest::newRow("neither") << "0.00" << "0.00";
        QTest::newRow("relief") << "12.34" << "0.00";
        QTest::newRow("FCP ST withheld") << "0.00" << "56.78";
    }
    void reliefAndWithheldFcp() {
        QFETCH(QString, vICMSDeson);
        QFETCH(QString, vFCPSTRet);
        const Documento doc = Gerar400({{QStringLiteral("MEIO_PAGAMENTO"), QStringLiteral("01")}});
        QVERIFY(!doc.nfeFile.isEmpty());
        QByteArray xml = ReadFile(doc.nfeFile);
        QVERIFY(xml.contains("<vICMSDeson>0.00</vICMSDeson>") && xml.contains("<vFCPSTRet>0.00</vFCPSTRet>"));
        xml.replace("<vICMSDeson>0.00</vICMSDeson>", "<vICMSDeson>" + vICMSDeson.toLatin1() + "</vICMSDeson>");
        xml.replace("<vFCPSTRet>0.00</vFCPSTRet>", "<vFCPSTRet>" + vFCPSTRet.toLatin1() + "</vFCPSTRet>");
        WriteFile(doc.nfeFile, xml);
        const QString pdf = ImprimirEmMaio(doc, QStringLiteral("danfe_desoneracao_") + QString::fromLatin1(QTest::currentDataTag()));
        QVERIFY(!pdf.isEmpty());
        const QString text = testsupport::PdfText(pdf).simplified();
        const bool relief = vICMSDeson != QLatin1String("0.00");
        const bool withheld = vFCPSTRet != QLatin1String("0.00");
        QCOMPARE(text.contains(QStringLiteral("V. ICMS DESONERADO")), relief);
        QCOMPARE(text.contains(QStringLiteral("V. FCP ST RET.")), withheld);
        if (relief) QVERIFY2(text.contains(QStringLiteral("12,34")), qPrintable(text.left(3000)));
        if (withheld) QVERIFY2(text.contains(QStringLiteral("56,78")), qPrintable(text.left(3000)));
        QVERIFY2(text.contains(QStringLiteral("VALOR TOTAL DA NOTA")), qPrintable(text.left(3000)));
    }

    // The item's column of the ICMS: headed "CSOSN" for a Simples Nacional issuer, "CST" for the
    // others, the goods' origin before the situation in either.
    void situationColumn_data() {
        QTest::addColumn<bool>("simples");
        QTest::addColumn<QString>("heading");
        QTest::addColumn<QString>("situation");
        QTest::newRow("normal regime") << false << "CST" << "000";
        QTest::newRow("Simples Nacional") << true << "CSOSN" << "0102";
    }
    void situationColumn() {
        QFETCH(bool, simples);
        QFETCH(QString, heading);
        QFETCH(QString, situation);
        const Documento doc = Gerar400({{QStringLiteral("MEIO_PAGAMENTO"), QStringLiteral("01")}});
        QVERIFY(!doc.nfeFile.isEmpty());
        QString xml = QString::fromUtf8(ReadFile(doc.nfeFile));
        static const QRegularExpression crt(QStringLiteral("<CRT>\\d</CRT>"));
        static const QRegularExpression icms(QStringLiteral("<ICMS>.*</ICMS>"),
                                             QRegularExpression::InvertedGreedinessOption);
        QVERIFY(xml.contains(crt) && xml.contains(icms));
        xml.replace(crt, simples ? QStringLiteral("<CRT>1</CRT>") : QStringLiteral("<CRT>3</CRT>"));
        if (simples)
            xml.replace(icms, QStringLiteral("<ICMS><ICMSSN102><orig>0</orig><CSOSN>102</CSOSN></ICMSSN102></ICMS>"));
        WriteFile(doc.nfeFile, xml.toUtf8());
        const QString pdf = ImprimirEmMaio(doc, QStringLiteral("danfe_situacao_") + QString::fromLatin1(QTest::currentDataTag()));
        QVERIFY(!pdf.isEmpty());
        const QStringList words = testsupport::PdfText(pdf).simplified().split(u' ');
        QVERIFY2(words.contains(heading), qPrintable(words.join(u' ').left(3000)));
        QCOMPARE(words.contains(QStringLiteral("CSOSN")), simples);
        QVERIFY2(words.contains(situation), qPrintable(words.join(u' ').left(3000)));
    }

    // The tax block of a 4.00 document: "V. FCP" and "V. FCP ST" take their place in the first row
    // when either is not zero; without FCP the row is as it always was.
    void fcpInTheTaxBlock_data() {
        QTest::addColumn<QString>("vFCP");
        QTest::addColumn<QString>("vFCPST");
        QTest::addColumn<bool>("shown");
        QTest::newRow("no FCP") << "0.00" << "0.00" << false;
        QTest::newRow("FCP") << "12.34" << "0.00" << true;
        QTest::newRow("FCP ST") << "0.00" << "56.78" << true;
        QTest::newRow("both") << "12.34" << "56.78" << true;
    }
    void fcpInTheTaxBlock() {
        QFETCH(QString, vFCP);
        QFETCH(QString, vFCPST);
        QFETCH(bool, shown);
        const Documento doc = Gerar400({{QStringLiteral("MEIO_PAGAMENTO"), QStringLiteral("01")}});
        QVERIFY(!doc.nfeFile.isEmpty());
        QByteArray xml = ReadFile(doc.nfeFile);
        QVERIFY(xml.contains("<vFCP>0.00</vFCP>") && xml.contains("<vFCPST>0.00</vFCPST>"));
        xml.replace("<vFCP>0.00</vFCP>", "<vFCP>" + vFCP.toLatin1() + "</vFCP>");
        xml.replace("<vFCPST>0.00</vFCPST>", "<vFCPST>" + vFCPST.toLatin1() + "</vFCPST>");
        WriteFile(doc.nfeFile, xml);
        const QString pdf = ImprimirEmMaio(doc, QStringLiteral("danfe_fcp_") + QString::fromLatin1(QTest::currentDataTag()));
        QVERIFY(!pdf.isEmpty());
        const QString text = testsupport::PdfText(pdf).simplified();
        const QString vBC = *formatoMoeda(GenerationFixture::Elements(xml).value(QStringLiteral("total/ICMSTot/vBC")));
        // The first row's other totals stay, under the captions of the row drawn.
        QVERIFY2(text.contains(vBC), qPrintable(text.left(3000)));
        QCOMPARE(text.contains(QStringLiteral("V. FCP ST")), shown);
        QCOMPARE(text.contains(QStringLiteral("V. FCP")), shown);
        QCOMPARE(text.contains(QStringLiteral("BASE DE CÁLCULO DO ICMS")), !shown);
        QCOMPARE(text.contains(QStringLiteral("VALOR TOTAL DOS PRODUTOS")), !shown);
        QCOMPARE(text.contains(QStringLiteral("V. TOTAL PRODUTOS")), shown);
        if (shown) {
            QVERIFY2(text.contains(*formatoMoeda(vFCP)) && text.contains(*formatoMoeda(vFCPST)),
                     qPrintable(text.left(3000)));
        } else {
            QVERIFY(!text.contains(QStringLiteral("12,34")) && !text.contains(QStringLiteral("56,78")));
        }
    }

    // The reform's IBS and CBS totals on the tax block's heading line where the document has
    // IBSCBSTot; nothing there for an issuer of the Simples Nacional.
    void ibscbsInTheTaxBlock_data() {
        QTest::addColumn<int>("crt");
        QTest::addColumn<bool>("shown");
        QTest::newRow("normal regime") << 3 << true;
        QTest::newRow("Simples Nacional") << 1 << false;
    }
    void ibscbsInTheTaxBlock() {
        QFETCH(int, crt);
        QFETCH(bool, shown);
        const Documento doc =
            Gerar400({{QStringLiteral("MEIO_PAGAMENTO"), QStringLiteral("01")}, {QStringLiteral("CRT_EMITENTE"), crt}},
                     GenerationFixture::IBSCBSReduzida());
        QVERIFY(!doc.nfeFile.isEmpty());
        QCOMPARE(ReadFile(doc.nfeFile).contains("<IBSCBSTot>"), shown);
        const QString pdf = ImprimirEmMaio(doc, QStringLiteral("danfe_ibscbs_") + QString::fromLatin1(QTest::currentDataTag()));
        QVERIFY(!pdf.isEmpty());
        const QString text = testsupport::PdfText(pdf).simplified();
        QCOMPARE(text.contains(QStringLiteral("V. TOTAL IBS: 0,04 V. TOTAL CBS: 0,36")), shown);
        QVERIFY2(text.contains(QStringLiteral("CÁLCULO DO IMPOSTO")), qPrintable(text.left(3000)));
    }

    void failures_data() {
        QTest::addColumn<QString>("situation");
        QTest::addColumn<QString>("expectedStart");
        QTest::newRow("missing NF-e") << "nfe"
                                      << "-2 ERRO: Caminho do arquivo XML inexistente. Verifique: ";
        QTest::newRow("order never signed") << "folder"
                                            << "-2 ERRO: Caminho do arquivo XML inexistente. Verifique: ";
        QTest::newRow("missing layout") << "layout"
                                        << "-3 ERRO: Arquivo DANFE_Retrato.json inexistente. Verifique.";
        QTest::newRow("broken layout") << "json"
                                       << "-1 ERRO: Erro durante o processo de Impressão do DANFE. Verifique: ";
        QTest::newRow("layout font not installed")
            << "font"
            << "-1 ERRO: Erro durante o processo de Impressão do DANFE. Verifique: ";
        QTest::newRow("unreadable value") << "value"
                                          << "-1 ERRO: Erro durante o processo de Impressão do DANFE. Verifique: ";
        QTest::newRow("unwritable DANFE folder")
            << "unwritable"
            << "-1 ERRO: Erro durante o processo de Impressão do DANFE. Verifique: ";
    }
    void failures() {
        QFETCH(QString, situation);
        QFETCH(QString, expectedStart);
        const Documento doc = Gerar(1);
        RecordingOutput output;
        // A good first print in May, then the failing one in June.
        QCOMPARE(Imprimir(doc, output), QString());
        const QString previous = PastaDeMaio() + doc.pdfName;
        const QByteArray previousBytes = ReadFile(previous);
        output.offers.clear();

        QString nfeFile = doc.nfeFile;
        const QString layout = LayoutPath(QStringLiteral("DANFE_Retrato.json"));
        const QByteArray layoutBytes = ReadFile(layout);
        const QByteArray nfeBytes = ReadFile(doc.nfeFile);
        const QString june = fixture_.Home() + QStringLiteral("/emitente/062016");
        if (situation == QLatin1String("nfe")) nfeFile += QStringLiteral(".missing");
        if (situation == QLatin1String("folder")) nfeFile = fixture_.Home() + QStringLiteral("/emitente/");
        if (situation == QLatin1String("layout")) QVERIFY(QFile::remove(layout));
        if (situation == QLatin1String("json")) WriteFile(layout, layoutBytes.left(layoutBytes.size() / 2));
        if (situation == QLatin1String("font"))
            WriteFile(layout, QByteArray(layoutBytes).replace("\"DejaVu Sans\"", "\"Fonte Inexistente\""));
        if (situation == QLatin1String("value"))
            WriteFile(doc.nfeFile, QByteArray(nfeBytes).replace("<vNF>", "<vNF>x"));
        if (situation == QLatin1String("unwritable")) {
            QDir(june).removeRecursively();  // an earlier case made the month's folders
            QVERIFY(QDir().mkpath(june));
            WriteFile(june + QStringLiteral("/DANFE"), "a file where the folder should be");
        }

        const QString result = reasonOf<ErroRelatorio>([&] {
            GerarDANFE(fixture_.Dm(), doc.order, nfeFile, QString(), QString(), output, fixedClock(kJunho2016));
        });
        WriteFile(layout, layoutBytes);
        WriteFile(doc.nfeFile, nfeBytes);
        QVERIFY2(result.startsWith(expectedStart), qPrintable(result));
        if (situation == QLatin1String("nfe")) QCOMPARE(result, expectedStart + nfeFile);
        QVERIFY(output.offers.isEmpty());
        QCOMPARE(ReadFile(previous), previousBytes);
        QCOMPARE(
            fixture_
                .Value(QStringLiteral("PEDIDOS"), QStringLiteral("COD_PEDIDOS"), doc.order, QStringLiteral("PDF_PATH"))
                .toString(),
            QStringLiteral("052016/DANFE/") + doc.pdfName);
        QVERIFY(!QFileInfo::exists(june + QStringLiteral("/DANFE/") + doc.pdfName));
    }

private:
    static QByteArray ReadFile(const QString &path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    static void WriteFile(const QString &path, const QByteArray &bytes) {
        QFile file(path);
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) file.write(bytes);
    }

    int ExpectedPages(int count) {
        std::optional<LayoutRenderer> renderer;
        try {
            renderer.emplace(Layout::load(LayoutPath(QStringLiteral("DANFE_Retrato.json"))), ReportParameters());
            renderer->prepare();
        } catch (const ErroRelatorio &) {
            return -1;
        }
        const int first = renderer->rowCapacity(true);
        const int other = renderer->rowCapacity(false);
        if (count <= first) return 1;
        return 1 + int(std::ceil(double(count - first) / other));
    }

    // An order of `count` items "P0001" ... "Pão de açúcar nº 7", vNF 1234.50, generated.
    Documento Gerar(int count) {
        Documento doc;
        doc.order = fixture_.InsertOrder(testsupport::SampleOrder(issuer_));
        for (int i = 1; i <= count; ++i) {
            fixture_.InsertItem(
                doc.order, GenerationFixture::With(
                               GenerationFixture::PlainItem(),
                               {{QStringLiteral("NUM_ITEM"), i},
                                {QStringLiteral("REF_PRODUTOS"), QStringLiteral("P%1").arg(i, 4, 10, QLatin1Char('0'))},
                                {QStringLiteral("PRODUTO"), QStringLiteral("Pão de açúcar nº 7")}}));
        }
        fixture_.Update(QStringLiteral("PEDIDOS"), QStringLiteral("COD_PEDIDOS"), doc.order,
                        {{QStringLiteral("VALOR_TOTALNF"), QVariant::fromValue(amount("1234.5"))}});
        return Gerado(doc.order);
    }

    // A one-item order of layout 4.00, the order's columns `pedido` and the item's `item` put in,
    // generated.
    Documento Gerar400(const Columns &pedido, const Columns &item = {}) {
        const int order = fixture_.InsertOrder(testsupport::SampleOrder(issuer_));
        fixture_.InsertItem(order, GenerationFixture::With(GenerationFixture::With(GenerationFixture::PlainItem(), item),
                                                           {{QStringLiteral("NUM_ITEM"), 1}}));
        fixture_.Update(QStringLiteral("PEDIDOS"), QStringLiteral("COD_PEDIDOS"), order, pedido);
        fixture_.UseLayout(QStringLiteral("4.00"));
        return Gerado(order);
    }

    // `order` generated: its document and the name its PDF takes. A generation that fails fails the
    // test with its reason and gives no document.
    Documento Gerado(int order) {
        const ResultadoGeracao result = fixture_.Generate(order);
        if (!result.error.isEmpty()) QVNFE_FAIL_TEST(QStringLiteral("generation failed: ") + result.error);
        Documento doc;
        doc.order = order;
        doc.nfeFile = result.CaminhoArquivo;
        doc.pdfName = QFileInfo(doc.nfeFile).fileName().replace(QStringLiteral(".xml"), QStringLiteral(".pdf"));
        return doc;
    }

    // Prints `doc`'s DANFE as in May 2016, with `logo` and the authorisation `protocolo`, offering it
    // to `output`: why it failed, empty when it printed.
    QString Imprimir(const Documento &doc, RecordingOutput &output, const QString &logo = QString(),
                     const QString &protocolo = QString()) {
        return reasonOf<ErroRelatorio>([&] {
            GerarDANFE(fixture_.Dm(), doc.order, doc.nfeFile, logo, protocolo, output, fixedClock(kMaio2016));
        });
    }
    // Where the PDFs printed in May 2016 go.
    QString PastaDeMaio() const { return fixture_.Home() + QStringLiteral("/emitente/052016/DANFE/"); }
    // `doc`'s DANFE printed as in May 2016: its PDF, kept for review as `review`. A print that fails
    // fails the test with its reason and gives no PDF.
    QString ImprimirEmMaio(const Documento &doc, const QString &review) {
        RecordingOutput output;
        const QString reason = Imprimir(doc, output);
        if (!reason.isEmpty()) {
            QVNFE_FAIL_TEST(reason);
            return QString();
        }
        const QString pdf = PastaDeMaio() + doc.pdfName;
        testsupport::KeepForReview(pdf, review);
        return pdf;
    }
};

QTEST_MAIN(TestDanfe)
#include "test_danfe.moc"
