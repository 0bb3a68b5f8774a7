// The NF-e of a saved order on a real embedded database: the whole document against the authority's
// schema, the access key and random code of a known order, the date texts with their real offset,
// the parties of a foreign sale, the export, and what a failure leaves behind.
#include "engine/generation/linha_geracao.h"
#include "engine/text_helpers.h"
#include "tests/engine/generation/generation_fixture.h"
#include "tests/support/test_helpers.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QtTest>

using testsupport::ReadAll;

// A Qt Test class driving NF-e generation through one fixture that every test function shares;
// initTestCase builds it once, init resets it before each function and data row, and cleanup fails
// the test if the fixture recorded any problem with the questions put to the user.
class TestGerarXMLNFe : public QObject {
    Q_OBJECT

private slots:
    // Runs once before any test function; if SetUp fails, the whole test case stops here.
    void initTestCase() { QVERIFY_OK(fixture_.SetUp(&error_)); }
    // Runs before every test function and every data row, so no row inherits rows, numbers or
    // counters left by an earlier one.
    void init() {
        fixture_.Reset();
        fixture_.ForgetNumbers();
    }
    // Runs after every test function; the fixture's problems are joined one per line so that each
    // appears in the failure message.
    void cleanup() {
        const QStringList problems = fixture_.Questions().problems();
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
    }

    // The broadest check: a homologação sample order must give a schema-valid file in the signing
    // stage, with the expected values throughout, and the key must be stored on this order alone.
    void sampleOrderGivesAValidDocument() {
        // The issuer's own next number is 120, but this order is numbered 1 (see the file name
        // below), as homologação orders are.
        const int order = fixture_.InsertSampleOrder(fixture_.InsertIssuer(120));
        // Another order with the same invoice number, of another series, keeps its own key.
        const int other = fixture_.InsertOrder(testsupport::SampleOrder(0));
        // This row shares NUM_NF 1 with the order under test but has series 2; its stored key must
        // survive the generation untouched, so the order cannot be found by its number alone.
        fixture_.Update(QStringLiteral("PEDIDOS"), QStringLiteral("COD_PEDIDOS"), other,
                        {{QStringLiteral("NUM_NF"), QStringLiteral("1")},
                         {QStringLiteral("SERIE_NF"), QStringLiteral("2")},
                         {QStringLiteral("CHAVE_NFE"), QStringLiteral("chave da outra nota")}});

        const ResultadoGeracao r = fixture_.Generate(order);
        QVERIFY2(r.error.isEmpty(), qPrintable(r.error));
        // The name is NFe_<number>_<day, month and year of the generation's clock>: number 1 and
        // 10/12/2015 give NFe_1_10122015.xml.
        QCOMPARE(r.Arquivo, QStringLiteral("NFe_1_10122015.xml"));
        // A regular generation writes into the "1. Assinar" folder under the month folder.
        QCOMPARE(r.CaminhoArquivo, fixture_.MonthFolder() + QStringLiteral("/1. Assinar/NFe_1_10122015.xml"));
        // A successful regular generation asks the user nothing; the export below, by contrast,
        // shows one message.
        QVERIFY(fixture_.Questions().asked().isEmpty());

        const QByteArray xml = ReadAll(r.CaminhoArquivo);
        // The file must begin with the XML declaration naming UTF-8.
        QVERIFY(xml.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
        const QString errors = fixture_.SchemaErrors(xml);
        QVERIFY2(errors.isEmpty(), qPrintable(errors));

        // Elements keys each value by its path: "@name" selects an attribute, and "[2]" selects
        // the second repetition of an element, while a path without an index selects the first.
        const QMap<QString, QString> e = testsupport::GenerationFixture::Elements(xml);
        const QString homologacao = QStringLiteral("NF-E EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL");
        QCOMPARE(e.value(QStringLiteral("infNFe@versao")), QStringLiteral("3.10"));
        QCOMPARE(e.value(QStringLiteral("ide/natOp")), QStringLiteral("Venda de mercadoria adquirida de terceiros"));
        QCOMPARE(e.value(QStringLiteral("ide/serie")), QStringLiteral("1"));
        // The value 2 follows from the order being saved under homologação;
        // environmentFollowsTheOrder checks the production case.
        QCOMPARE(e.value(QStringLiteral("ide/tpAmb")), QStringLiteral("2"));
        QCOMPARE(e.value(QStringLiteral("ide/cMunFG")), QStringLiteral("3550308"));
        QCOMPARE(e.value(QStringLiteral("ide/indPres")), QStringLiteral("1"));
        QCOMPARE(e.value(QStringLiteral("emit/CNPJ")), QStringLiteral("11222333000181"));
        // Only the recipient's name is replaced in homologação; the issuer keeps its real name.
        QCOMPARE(e.value(QStringLiteral("emit/xNome")), QStringLiteral("Industria Acoriana Ltda"));  // its own
        QCOMPARE(e.value(QStringLiteral("emit/IE")), QStringLiteral("110042490114"));
        QCOMPARE(e.value(QStringLiteral("emit/enderEmit/xMun")), QStringLiteral("Sao Paulo"));
        QCOMPARE(e.value(QStringLiteral("emit/enderEmit/CEP")), QStringLiteral("01310100"));
        // The recipient's name becomes the homologação placeholder, while its documents and
        // address stay as stored.
        QCOMPARE(e.value(QStringLiteral("dest/xNome")), homologacao);
        QCOMPARE(e.value(QStringLiteral("dest/CNPJ")), QStringLiteral("12345678000195"));
        QCOMPARE(e.value(QStringLiteral("dest/IE")), QStringLiteral("81234567"));
        QCOMPARE(e.value(QStringLiteral("dest/enderDest/CEP")), QStringLiteral("20010000"));
        // Place and reader documents lose their punctuation before their kind is told by length.
        QCOMPARE(e.value(QStringLiteral("retirada/CNPJ")), QStringLiteral("44555666000177"));
        // An 11-digit document is written as CPF; a 14-digit one, as in retirada, is written as
        // CNPJ.
        QCOMPARE(e.value(QStringLiteral("entrega/CPF")), QStringLiteral("98765432100"));
        QCOMPARE(e.value(QStringLiteral("entrega/xMun")), QStringLiteral("Niteroi"));
        QCOMPARE(e.value(QStringLiteral("autXML/CNPJ")), QStringLiteral("99999999000191"));

        // Items are numbered from 1 in nItem.
        QCOMPARE(e.value(QStringLiteral("det@nItem")), QStringLiteral("1"));
        QCOMPARE(e.value(QStringLiteral("det[2]@nItem")), QStringLiteral("2"));
        QCOMPARE(e.value(QStringLiteral("det/prod/xProd")), QStringLiteral("Parafuso sextavado acoriano 10mm"));
        // The first item carries 0.50 in other costs, which matches total/ICMSTot/vOutro below.
        QCOMPARE(e.value(QStringLiteral("det/prod/vOutro")), QStringLiteral("0.50"));
        QCOMPARE(e.value(QStringLiteral("det[2]/prod/qCom")), QStringLiteral("0.1250"));
        // The second item has no discount or other costs, so those elements are left out rather
        // than written as zero.
        QVERIFY(!e.contains(QStringLiteral("det[2]/prod/vDesc")));
        QVERIFY(!e.contains(QStringLiteral("det[2]/prod/vOutro")));
        // The first item has no import tax group; the second item, which carries an import
        // declaration, does.
        QVERIFY(!e.contains(QStringLiteral("det/imposto/II")));
        QCOMPARE(e.value(QStringLiteral("det[2]/prod/DI/nDI")), QStringLiteral("1620001234"));
        QCOMPARE(e.value(QStringLiteral("det[2]/prod/DI/dDI")), QStringLiteral("2015-11-20"));
        QCOMPARE(e.value(QStringLiteral("det[2]/prod/DI/vAFRMM")), QStringLiteral("12.50"));
        QCOMPARE(e.value(QStringLiteral("det[2]/prod/DI/adi/nSeqAdic")), QStringLiteral("1"));
        // The first addition has no discount, so vDescDI is absent; the second addition carries
        // 1.50.
        QVERIFY(!e.contains(QStringLiteral("det[2]/prod/DI/adi/vDescDI")));
        QCOMPARE(e.value(QStringLiteral("det[2]/prod/DI/adi[2]/nSeqAdic")), QStringLiteral("2"));
        QCOMPARE(e.value(QStringLiteral("det[2]/prod/DI/adi[2]/vDescDI")), QStringLiteral("1.50"));
        QCOMPARE(e.value(QStringLiteral("det[2]/prod/DI/adi[2]/nDraw")), QStringLiteral("20150001"));
        QCOMPARE(e.value(QStringLiteral("det[2]/imposto/II/vII")), QStringLiteral("10.00"));
        QCOMPARE(e.value(QStringLiteral("det[2]/imposto/IPI/clEnq")), QStringLiteral("A1"));
        QCOMPARE(e.value(QStringLiteral("det[2]/imposto/IPI/IPINT/CST")), QStringLiteral("02"));
        QCOMPARE(e.value(QStringLiteral("det[2]/imposto/COFINS/COFINSAliq/CST")), QStringLiteral("01"));

        // The freight of 0.13 is split over the items as 0.08 and 0.05, and the two shares sum
        // exactly to the total.
        QCOMPARE(e.value(QStringLiteral("total/ICMSTot/vFrete")), QStringLiteral("0.13"));
        QCOMPARE(e.value(QStringLiteral("det/prod/vFrete")), QStringLiteral("0.08"));
        QCOMPARE(e.value(QStringLiteral("det[2]/prod/vFrete")), QStringLiteral("0.05"));
        // At the totals level, insurance is written as 0.00 even though it is zero.
        QCOMPARE(e.value(QStringLiteral("total/ICMSTot/vSeg")), QStringLiteral("0.00"));
        QCOMPARE(e.value(QStringLiteral("total/ICMSTot/vOutro")), QStringLiteral("0.50"));
        QCOMPARE(e.value(QStringLiteral("total/ICMSTot/vNF")), QStringLiteral("10.13"));
        // The carrier's IE is written as the word ISENTO.
        QCOMPARE(e.value(QStringLiteral("transp/transporta/IE")), QStringLiteral("ISENTO"));
        QCOMPARE(e.value(QStringLiteral("transp/reboque[2]/placa")), QStringLiteral("GHI9012"));
        QCOMPARE(e.value(QStringLiteral("transp/vol/nVol")), QStringLiteral("12"));
        QCOMPARE(e.value(QStringLiteral("transp/vol/pesoL")), QStringLiteral("10.125"));
        QCOMPARE(e.value(QStringLiteral("cobr/fat/vDesc")), QStringLiteral("0.50"));
        // Instalments in the order of their due dates.
        QCOMPARE(e.value(QStringLiteral("cobr/dup/nDup")), QStringLiteral("555/1"));
        // The first dup is the earliest due date (10/01/2016); the second falls a month later.
        QCOMPARE(e.value(QStringLiteral("cobr/dup/dVenc")), QStringLiteral("2016-01-10"));
        QCOMPARE(e.value(QStringLiteral("cobr/dup/vDup")), QStringLiteral("100.00"));
        QCOMPARE(e.value(QStringLiteral("cobr/dup[2]/dVenc")), QStringLiteral("2016-02-10"));
        QCOMPARE(e.value(QStringLiteral("infAdic/infCpl")), QStringLiteral("Pedido n 123;entrega as 8h"));

        // The key went to this order alone.
        QCOMPARE(
            fixture_.Value(QStringLiteral("PEDIDOS"), QStringLiteral("COD_PEDIDOS"), order, QStringLiteral("CHAVE_NFE"))
                .toString(),
            r.ChaveNFe);
        // The other order, which has the same number but another series, still has the text it was
        // given.
        QCOMPARE(
            fixture_.Value(QStringLiteral("PEDIDOS"), QStringLiteral("COD_PEDIDOS"), other, QStringLiteral("CHAVE_NFE"))
                .toString(),
            QStringLiteral("chave da outra nota"));
    }

    // Each row is the AmbieteDestino setting ("1" homologação, "0" production), the expected
    // number and the expected 44-digit key.
    void accessKeyOfAKnownOrder_data() {
        QTest::addColumn<QString>("ambiente");
        QTest::addColumn<QString>("numero");
        QTest::addColumn<QString>("chave");
        // Traced through the checks below: after its first two digits the key has 1512, the
        // issuer's CNPJ, 55, series 001, number 000000001, emission type 1, random code 00004567
        // (from 4567) and check digit 4.
        QTest::newRow("homologação, first test number") << "1"
                                                        << "1"
                                                        << "35151211222333000181550010000000011000045674";
        // In production the issuer's counter supplies the number, so 000000120 replaces 000000001,
        // and the check digit changes to 5.
        QTest::newRow("production, issuer's next number 120") << "0"
                                                              << "120"
                                                              << "35151211222333000181550010000001201000045675";
    }
    // The document is issued at the moment it is generated, however long before the order was saved,
    // unless the clerk typed the moment; a typed one the authority would refuse (in the future, 703;
    // more than 30 days old, 228) stops the generation before the order takes a number, naming the
    // field. The generation's clock says 10/12/2015 09:30.
    void emissionMoment_data() {
        // A null value means the clerk did not type the moment; 1 means the stored moment was
        // typed.
        QTest::addColumn<QVariant>("typed");  // DATAHORA_EMISSAO_DIGITADA
        QTest::addColumn<QDateTime>("stored");
        // An empty text marks a row that must be refused; in that case refusal is a fragment the
        // error must contain.
        QTest::addColumn<QString>("dhEmi");  // empty: refused
        QTest::addColumn<QString>("refusal");
        // Five days before the generation's clock of 10/12/2015 09:30.
        const QDateTime saved(QDate(2015, 12, 5), QTime(14, 7, 9));
        // The moment is not typed, so dhEmi is the generation's clock, and the offset is -02:00
        // because São Paulo was on summer time then.
        QTest::newRow("saved days before, not typed: the generation's moment")
            << QVariant() << saved << "2015-12-10T09:30:00-02:00" << QString();
        QTest::newRow("typed: as typed") << QVariant(1) << saved << "2015-12-05T14:07:09-02:00" << QString();
        // 10:00 on the same day is half an hour after the clock, so the moment is in the future.
        QTest::newRow("typed in the future") << QVariant(1) << QDateTime(QDate(2015, 12, 10), QTime(10, 0))
                                             << QString() << "no futuro (703)";
        // From 09/11 09:00 to 10/12 09:30 is more than 30 days.
        QTest::newRow("typed 31 days before") << QVariant(1) << QDateTime(QDate(2015, 11, 9), QTime(9, 0))
                                              << QString() << "de mais de 30 dias atrás";
    }
    void emissionMoment() {
        QFETCH(QVariant, typed);
        QFETCH(QDateTime, stored);
        QFETCH(QString, dhEmi);
        QFETCH(QString, refusal);
        // The second argument saves the order under homologação, so Prox_NF_Hom is the counter
        // that a refusal must leave alone.
        const int order = fixture_.InsertSampleOrder(fixture_.InsertIssuer(120), 1);
        fixture_.Update(QStringLiteral("PEDIDOS"), QStringLiteral("COD_PEDIDOS"), order,
                        {{QStringLiteral("DATAHORA_EMISSAO"), stored},
                         {QStringLiteral("DATAHORA_EMISSAO_DIGITADA"), typed}});
        // Taken before generating, so that a refusal can be shown to have left the counter
        // unchanged.
        const QString counter = fixture_.Config(QStringLiteral("Prox_NF_Hom"));

        const ResultadoGeracao r = fixture_.Generate(order);
        const auto column = [&](const char *name) {
            return fixture_.Value(QStringLiteral("PEDIDOS"), QStringLiteral("COD_PEDIDOS"), order,
                                  QString::fromLatin1(name));
        };
        // Refused rows: the error names the field label, the window section and the XML path, no
        // number is assigned, the counter does not move, and the stored moment is kept.
        if (dhEmi.isEmpty()) {
            QVERIFY2(r.error.contains(QStringLiteral("\"Data de Emissão\" (Dados NFe, ide/dhEmi): ")) &&
                         r.error.contains(refusal),
                     qPrintable(r.error));
            QVERIFY(column("NUM_NF").toString().isEmpty());
            QCOMPARE(fixture_.Config(QStringLiteral("Prox_NF_Hom")), counter);
            QCOMPARE(column("DATAHORA_EMISSAO").toDateTime(), stored);
            return;
        }
        QVERIFY2(r.error.isEmpty(), qPrintable(r.error));
        const QMap<QString, QString> e = testsupport::GenerationFixture::Elements(ReadAll(r.CaminhoArquivo));
        QCOMPARE(e.value(QStringLiteral("ide/dhEmi")), dhEmi);
        // The row shows the moment the document carries.
        QCOMPARE(column("DATAHORA_EMISSAO").toDateTime().toString(Qt::ISODate), dhEmi.left(19));
    }

    void accessKeyOfAKnownOrder() {
        QFETCH(QString, ambiente);
        QFETCH(QString, numero);
        QFETCH(QString, chave);
        // The setting and the order's saved environment (the same number, passed below) both take
        // the row's value.
        fixture_.SetConfig(QStringLiteral("AmbieteDestino"), ambiente);
        const int order = fixture_.InsertSampleOrder(fixture_.InsertIssuer(120), ambiente.toInt());

        // The second argument fixes the random code, which becomes cNF padded to eight digits.
        const ResultadoGeracao r = fixture_.Generate(order, 4567);
        QVERIFY2(r.error.isEmpty(), qPrintable(r.error));
        QCOMPARE(r.NumNFAtual, numero);
        QCOMPARE(r.ChaveNFe, chave);
        const QMap<QString, QString> e = testsupport::GenerationFixture::Elements(ReadAll(r.CaminhoArquivo));
        QCOMPARE(e.value(QStringLiteral("infNFe@Id")), QStringLiteral("NFe") + chave);
        QCOMPARE(e.value(QStringLiteral("ide/cNF")), QStringLiteral("00004567"));
        QCOMPARE(e.value(QStringLiteral("ide/nNF")), numero);
        // cDV and the COD_DV column both hold the key's last digit.
        QCOMPARE(e.value(QStringLiteral("ide/cDV")), chave.right(1));
        // The saved moment of 05/12/2015 14:07:09 is written here, not the generation's clock.
        QCOMPARE(e.value(QStringLiteral("ide/dhEmi")), QStringLiteral("2015-12-05T14:07:09-02:00"));
        QCOMPARE(
            fixture_.Value(QStringLiteral("PEDIDOS"), QStringLiteral("COD_PEDIDOS"), order, QStringLiteral("COD_DV"))
                .toInt(),
            chave.right(1).toInt());

        // Generated again the same day: the same file name, a new random code and key, the number kept.
        const ResultadoGeracao again = fixture_.Generate(order, 12);
        QCOMPARE(again.Arquivo, r.Arquivo);
        QCOMPARE(again.NumNFAtual, numero);
        // Zero-based, positions 35 to 42 are the random code, which comes right after the emission
        // type at 34.
        QCOMPARE(again.ChaveNFe.mid(35, 8), QStringLiteral("00000012"));
        QCOMPARE(
            testsupport::GenerationFixture::Elements(ReadAll(again.CaminhoArquivo)).value(QStringLiteral("ide/cNF")),
            QStringLiteral("00000012"));
        QCOMPARE(
            fixture_.Value(QStringLiteral("PEDIDOS"), QStringLiteral("COD_PEDIDOS"), order, QStringLiteral("CHAVE_NFE"))
                .toString(),
            again.ChaveNFe);
    }

    // The emission type is kept as the window's list position ("", Normal, FS-IA, EPEC, FS-DA,
    // SVC-AN, SVC-RS) and written as the layout's code, in tpEmis and in the key's 35th digit.
    void emissionTypeWrittenAsItsCode_data() {
        // item is the saved list position; code is the digit expected in tpEmis. Position 3 maps
        // to 4 and the later positions follow, so code 3 is never produced.
        QTest::addColumn<QVariant>("item");
        QTest::addColumn<QString>("code");  // empty when refused
        QTest::newRow("Normal") << QVariant(1) << "1";
        QTest::newRow("FS-IA") << QVariant(2) << "2";
        QTest::newRow("EPEC") << QVariant(3) << "4";
        QTest::newRow("FS-DA") << QVariant(4) << "5";
        QTest::newRow("SVC-AN") << QVariant(5) << "6";
        QTest::newRow("SVC-RS") << QVariant(6) << "7";
        // Position 0 (the empty entry) and a null value are both refused; the message quotes
        // item.toString(), which is "0" or an empty text.
        QTest::newRow("empty entry") << QVariant(0) << QString();
        QTest::newRow("none") << QVariant() << QString();
    }
    void emissionTypeWrittenAsItsCode() {
        QFETCH(QVariant, item);
        QFETCH(QString, code);
        // The sample order is inserted bare, with a single plain item, and its TIPO_EMIS_NFE is
        // then set to the row's value.
        const int order = fixture_.InsertOrder(testsupport::SampleOrder(fixture_.InsertIssuer(120)));
        fixture_.Update(QStringLiteral("PEDIDOS"), QStringLiteral("COD_PEDIDOS"), order,
                        {{QStringLiteral("TIPO_EMIS_NFE"), item}});
        fixture_.InsertItem(order, testsupport::GenerationFixture::PlainItem());

        const ResultadoGeracao r = fixture_.Generate(order);
        if (code.isEmpty()) {
            QVERIFY2(r.error.contains(QStringLiteral("Nota: a forma de emissão (TIPO_EMIS_NFE) \"%1\" não pode ser "
                                                     "escrita na NF-e (tpEmis)")
                                          .arg(item.toString())),
                     qPrintable(r.error));
            // The refusal is the only text shown to the user.
            QCOMPARE(fixture_.Questions().texts(), QStringList{r.error});
            // Refused before the order took a number or a key.
            QCOMPARE(r.NumNFAtual, QString());
            // The homologação counter is still at its starting value of 1, and the order has
            // neither a number nor a key.
            QCOMPARE(fixture_.Config(QStringLiteral("Prox_NF_Hom")), QStringLiteral("1"));
            QVERIFY(
                fixture_
                    .Value(QStringLiteral("PEDIDOS"), QStringLiteral("COD_PEDIDOS"), order, QStringLiteral("CHAVE_NFE"))
                    .isNull());
            return;
        }
        QVERIFY2(r.error.isEmpty(), qPrintable(r.error));
        const QByteArray xml = ReadAll(r.CaminhoArquivo);
        const QString errors = fixture_.SchemaErrors(xml);
        QVERIFY2(errors.isEmpty(), qPrintable(errors));
        const QMap<QString, QString> e = testsupport::GenerationFixture::Elements(xml);
        QCOMPARE(e.value(QStringLiteral("ide/tpEmis")), code);
        // Zero-based index 34 is the key's 35th digit, the emission type; the last digit is the
        // modulus-11 check digit over the first 43.
        QCOMPARE(r.ChaveNFe.size(), 44);
        QCOMPARE(r.ChaveNFe.mid(34, 1), code);
        QCOMPARE(r.ChaveNFe.right(1), CalcularDigitoModulo11(r.ChaveNFe.left(43)));
        QCOMPARE(e.value(QStringLiteral("ide/cDV")), r.ChaveNFe.right(1));
    }

    // The order's own environment decides tpAmb, the counter that numbers it and the parties'
    // names, whatever the setting says now.
    void environmentFollowsTheOrder_data() {
        QTest::addColumn<QString>("setting");   // [NFe] AmbieteDestino
        QTest::addColumn<int>("orderSetting");  // the setting the order was saved under
        QTest::addColumn<QString>("tpAmb");
        QTest::addColumn<QString>("numero");
        QTest::addColumn<QString>("nextTestNumber");
        QTest::addColumn<int>("issuerCounter");
        QTest::addColumn<bool>("homologationNames");
        // A homologação order under a production setting: tpAmb 2, number 1 from Prox_NF_Hom
        // (which moves to 2), the issuer's counter stays at 120, and the placeholder name is used.
        QTest::newRow("homologação order, setting production") << "0" << 1 << "2"
                                                               << "1"
                                                               << "2" << 120 << true;
        // A production order under a homologação setting: tpAmb 1, number 120 from the issuer
        // (whose counter moves to 121), Prox_NF_Hom stays at 1, and the real names are used.
        QTest::newRow("production order, setting homologação") << "1" << 0 << "1"
                                                               << "120"
                                                               << "1" << 121 << false;
    }
    void environmentFollowsTheOrder() {
        QFETCH(QString, setting);
        QFETCH(int, orderSetting);
        QFETCH(QString, tpAmb);
        QFETCH(QString, numero);
        QFETCH(QString, nextTestNumber);
        QFETCH(int, issuerCounter);
        QFETCH(bool, homologationNames);
        const int issuer = fixture_.InsertIssuer(120);
        const int order = fixture_.InsertSampleOrder(issuer, orderSetting);
        // The setting changes only after the order is saved, so the expected values can come only
        // from the order's stored environment.
        fixture_.SetConfig(QStringLiteral("AmbieteDestino"), setting);

        const ResultadoGeracao r = fixture_.Generate(order);
        QVERIFY2(r.error.isEmpty(), qPrintable(r.error));
        QCOMPARE(r.NumNFAtual, numero);
        QCOMPARE(fixture_.Config(QStringLiteral("Prox_NF_Hom")), nextTestNumber);
        // The issuer's counter lives in SINTEGRA_INFO.NUM_PROX_NF.
        QCOMPARE(fixture_
                     .Value(QStringLiteral("SINTEGRA_INFO"), QStringLiteral("COD_SINTEGRA_INFO"), issuer,
                            QStringLiteral("NUM_PROX_NF"))
                     .toInt(),
                 issuerCounter);
        const QByteArray xml = ReadAll(r.CaminhoArquivo);
        const QString errors = fixture_.SchemaErrors(xml);
        QVERIFY2(errors.isEmpty(), qPrintable(errors));
        const QMap<QString, QString> e = testsupport::GenerationFixture::Elements(xml);
        QCOMPARE(e.value(QStringLiteral("ide/tpAmb")), tpAmb);
        QCOMPARE(e.value(QStringLiteral("ide/nNF")), numero);
        const QString homologacao = QStringLiteral("NF-E EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL");
        // The placeholder goes to the recipient alone.
        QCOMPARE(e.value(QStringLiteral("emit/xNome")), QStringLiteral("Industria Acoriana Ltda"));
        QCOMPARE(e.value(QStringLiteral("dest/xNome")),
                 homologationNames ? homologacao : QStringLiteral("Joao da Silva Avila"));
    }

    // The offset is the one of that instant in the zone, not a fixed "-03:00".
    void dateTimeTextsCarryTheRealOffset_data() {
        // Each row gives a wall-clock moment, an IANA zone name and the expected text with that
        // instant's offset.
        QTest::addColumn<QDateTime>("momento");
        QTest::addColumn<QByteArray>("fuso");
        QTest::addColumn<QString>("texto");
        // Within the 2015/16 summer time the offset is -02:00.
        QTest::newRow("São Paulo, summer time of 2015")
            << QDateTime(QDate(2015, 12, 5), QTime(14, 7, 9)) << QByteArray("America/Sao_Paulo")
            << "2015-12-05T14:07:09-02:00";
        // The same zone in early March 2016, after summer time ended, gives -03:00.
        QTest::newRow("São Paulo, standard time") << QDateTime(QDate(2016, 3, 5), QTime(8, 0, 0))
                                                  << QByteArray("America/Sao_Paulo") << "2016-03-05T08:00:00-03:00";
        QTest::newRow("São Paulo, after summer time ended for good")
            << QDateTime(QDate(2024, 1, 15), QTime(23, 59, 59)) << QByteArray("America/Sao_Paulo")
            << "2024-01-15T23:59:59-03:00";
        QTest::newRow("Manaus") << QDateTime(QDate(2015, 12, 5), QTime(0, 0, 0)) << QByteArray("America/Manaus")
                                << "2015-12-05T00:00:00-04:00";
        // UTC is written as "+00:00", not as "Z".
        QTest::newRow("UTC") << QDateTime(QDate(2016, 7, 1), QTime(12, 0, 0)) << QByteArray("UTC")
                             << "2016-07-01T12:00:00+00:00";
    }
    void dateTimeTextsCarryTheRealOffset() {
        QFETCH(QDateTime, momento);
        QFETCH(QByteArray, fuso);
        QFETCH(QString, texto);
        // Guards against a machine without this zone's data, where the comparison would mean
        // nothing.
        QVERIFY(QTimeZone(fuso).isValid());
        QCOMPARE(TextoDataHora(momento, QTimeZone(fuso)), texto);
    }

    // A foreign recipient in production: real names, idEstrangeiro instead of CNPJ and IE, the
    // exterior city, and no separate places.
    void foreignRecipientInProduction() {
        // Combined with saving the order under 0 below, both the setting and the order are
        // production.
        fixture_.SetConfig(QStringLiteral("AmbieteDestino"), QStringLiteral("0"));
        Pedido p = testsupport::SampleOrder(fixture_.InsertIssuer(300));
        // UF "EX" marks the recipient as foreign; the formatted CNPJ is then dropped, and
        // idEstrangeiro is written present but empty.
        p.UF_DESTINATARIO = QStringLiteral("EX");
        p.CNPJ_DESTINATARIO = QStringLiteral("12.345.678/0001-95");
        // Code 0 and a blank city and CEP become cMun 9999999 and xMun "Exterior", and CEP is left
        // out.
        p.COD_MUN_DESTINATARIO = 0;
        p.CIDADE_DESTINATARIO.clear();
        p.CEP_DESTINATARIO.clear();
        p.COD_PAIS_DESTINATARIO = 1600;
        p.PAIS_DESTINATARIO = QStringLiteral("CHINA");
        // Without different pickup or delivery addresses, retirada and entrega are omitted.
        p.END_RETIRADA_DIF = false;
        p.END_ENTREGA_DIF = false;
        // A punctuated CPF is written in autXML as its 11 digits.
        p.AUTXML_CNPJCPF = QStringLiteral("123.456.789-09");
        const int order = fixture_.InsertOrder(p, 0);
        fixture_.InsertItem(order, testsupport::GenerationFixture::PlainItem());

        const ResultadoGeracao r = fixture_.Generate(order);
        QVERIFY2(r.error.isEmpty(), qPrintable(r.error));
        const QByteArray xml = ReadAll(r.CaminhoArquivo);
        const QString errors = fixture_.SchemaErrors(xml);
        QVERIFY2(errors.isEmpty(), qPrintable(errors));
        const QMap<QString, QString> e = testsupport::GenerationFixture::Elements(xml);
        QCOMPARE(e.value(QStringLiteral("emit/xNome")), QStringLiteral("Industria Acoriana Ltda"));
        QCOMPARE(e.value(QStringLiteral("dest/xNome")), QStringLiteral("Joao da Silva Avila"));
        QVERIFY(e.contains(QStringLiteral("dest/idEstrangeiro")));
        QCOMPARE(e.value(QStringLiteral("dest/idEstrangeiro")), QString());
        QVERIFY(!e.contains(QStringLiteral("dest/CNPJ")));
        QVERIFY(!e.contains(QStringLiteral("dest/IE")));
        QCOMPARE(e.value(QStringLiteral("dest/enderDest/cMun")), QStringLiteral("9999999"));
        QCOMPARE(e.value(QStringLiteral("dest/enderDest/xMun")), QStringLiteral("Exterior"));
        QVERIFY(!e.contains(QStringLiteral("dest/enderDest/CEP")));
        QVERIFY(!e.contains(QStringLiteral("retirada")));
        QVERIFY(!e.contains(QStringLiteral("entrega")));
        QCOMPARE(e.value(QStringLiteral("autXML/CPF")), QStringLiteral("12345678909"));
        // No instalment is written for this order.
        QVERIFY(!e.contains(QStringLiteral("cobr/dup")));
    }

    // The authorised reader: a CPF or CNPJ with right check digits goes into autXML; a wrong one (the
    // placeholder of older configurations among them) or none leaves it out.
    void authorisedReader_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("element");  // empty: no autXML
        QTest::addColumn<QString>("value");
        // Valid 14- and 11-digit documents go into the matching element.
        QTest::newRow("CNPJ") << "11222333000181" << "autXML/CNPJ" << "11222333000181";
        QTest::newRow("CPF") << "12345678909" << "autXML/CPF" << "12345678909";
        // Rejected by its check digits, like the wrong CPF below; the 10-digit value fits neither
        // length.
        QTest::newRow("old placeholder") << "99999999000199" << "" << "";
        QTest::newRow("CPF with wrong digits") << "12345678900" << "" << "";
        QTest::newRow("neither length") << "1234567890" << "" << "";
        QTest::newRow("none") << "" << "" << "";
    }
    void authorisedReader() {
        QFETCH(QString, stored);
        QFETCH(QString, element);
        QFETCH(QString, value);
        // Each row gets a fresh issuer, because init resets the fixture.
        Pedido p = testsupport::SampleOrder(fixture_.InsertIssuer(310));
        p.AUTXML_CNPJCPF = stored;
        const int order = fixture_.InsertOrder(p, 0);
        fixture_.InsertItem(order, testsupport::GenerationFixture::PlainItem());
        const ResultadoGeracao r = fixture_.Generate(order);
        QVERIFY2(r.error.isEmpty(), qPrintable(r.error));
        const QByteArray xml = ReadAll(r.CaminhoArquivo);
        const QString errors = fixture_.SchemaErrors(xml);
        QVERIFY2(errors.isEmpty(), qPrintable(errors));
        const QMap<QString, QString> e = testsupport::GenerationFixture::Elements(xml);
        // At most one autXML element is allowed, so a valid document never produces both CPF and
        // CNPJ.
        const QStringList reader = e.keys().filter(QRegularExpression(QStringLiteral("^autXML/")));
        QCOMPARE(reader, element.isEmpty() ? QStringList() : QStringList{element});
        if (!element.isEmpty()) QCOMPARE(e.value(element), value);
    }

    // Export writes straight into the chosen folder, creates no stage folder, leaves Arquivo empty
    // and tells the user "XML gerado.".
    void exportSavesInTheChosenFolder() {
        const int order = fixture_.InsertSampleOrder(fixture_.InsertIssuer(120));
        const QString folder = fixture_.Home() + QStringLiteral("/exportacao");
        // The arguments are the order, the random code, the export flag and the folder; with the
        // flag set, the file goes straight into the folder.
        const ResultadoGeracao r = fixture_.Generate(order, 4567, true, folder);
        QVERIFY2(r.error.isEmpty(), qPrintable(r.error));
        QCOMPARE(r.Arquivo, QString());
        QCOMPARE(r.CaminhoArquivo, folder + QStringLiteral("/NFe_1_10122015.xml"));
        QVERIFY(QFile::exists(r.CaminhoArquivo));
        QVERIFY(!QDir(folder + QStringLiteral("/1. Assinar")).exists());
        QCOMPARE(fixture_.Questions().texts(), QStringList{QStringLiteral("XML gerado.")});
    }

    // A generation that fails after the key is stored keeps that new key, returns no file, and
    // leaves the earlier file byte for byte.
    void generationFailureKeepsTheKeyAndTheEarlierFile() {
        const int order = fixture_.InsertSampleOrder(fixture_.InsertIssuer(120));
        const ResultadoGeracao good = fixture_.Generate(order, 1111);
        QVERIFY2(good.error.isEmpty(), qPrintable(good.error));
        const QByteArray goodFile = ReadAll(good.CaminhoArquivo);

        fixture_.Update(QStringLiteral("PEDIDOS"), QStringLiteral("COD_PEDIDOS"), order,
                        {{QStringLiteral("DATAHORA_SAIDAENTRADA"), QVariant()}});
        // This is the only question put: it starts with the clock and the error header, names the
        // column and its XML path, and equals r.error.
        const ResultadoGeracao r = fixture_.Generate(order, 2222);
        QCOMPARE(r.Arquivo, QString());
        QCOMPARE(r.CaminhoArquivo, QString());
        QCOMPARE(fixture_.Questions().texts().size(), 1);
        const QString message = fixture_.Questions().texts().constFirst();
        QVERIFY2(message.startsWith(QStringLiteral("10/12/2015 09:30:00 - Erro ao Gerar Nota Fiscal Eletrônica!\n")),
                 qPrintable(message));
        QVERIFY2(message.contains(QStringLiteral("DATAHORA_SAIDAENTRADA (dhSaiEnt)")), qPrintable(message));
        QCOMPARE(r.error, message);
        // The key was stored before the document was filled; the good file is untouched.
        QCOMPARE(r.ChaveNFe.mid(35, 8), QStringLiteral("00002222"));
        QCOMPARE(
            fixture_.Value(QStringLiteral("PEDIDOS"), QStringLiteral("COD_PEDIDOS"), order, QStringLiteral("CHAVE_NFE"))
                .toString(),
            r.ChaveNFe);
        // The earlier file keeps its exact bytes, because the failed run wrote nothing over it.
        QCOMPARE(ReadAll(good.CaminhoArquivo), goodFile);
    }

    // A value the layout refuses stops the generation before the order takes a number or any file
    // is written, naming the field as the window shows it, the value and what the layout asks.
    void layoutRefusalNamesTheField_data() {
        // Each row is the table and column to change, the bad value, and the reason expected after
        // the error header.
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("reason");
        // Five digits, against the 6 to 14 the layout accepts.
        QTest::newRow("customer's telephone")
            << "PEDIDOS" << "FONE_DESTINATARIO" << "12345"
            << "\"Telefone\" (Dados Cliente, dest/enderDest/fone): o leiaute não aceita \"12345\" (6 a 14 dígitos).";
        // The quoted value is "1234": the trailing dash is stripped before the 8-digit rule is
        // applied.
        QTest::newRow("issuer's CEP") << "PEDIDOS" << "CEP_EMITENTE" << "1234-"
                                      << "\"CEP\" (Dados Emitente, emit/enderEmit/CEP): o leiaute não aceita \"1234\" "
                                         "(8 dígitos).";
        // For an item field the message is prefixed with the item number, and NCM accepts 2 or 8
        // digits.
        QTest::newRow("item's NCM") << "PEDIDOS_ITENS" << "NCM" << "123"
                                    << "Item 1: \"NCM\" (Dados Produtos, det/prod/NCM): o leiaute não aceita \"123\" "
                                       "(2 dígitos ou 8 dígitos).";
    }
    void layoutRefusalNamesTheField() {
        QFETCH(QString, table);
        QFETCH(QString, column);
        QFETCH(QString, value);
        QFETCH(QString, reason);
        const int order = fixture_.InsertSampleOrder(fixture_.InsertIssuer(120));
        // Both tables are updated by COD_PEDIDOS, so the bad value reaches the order's items too.
        fixture_.Update(table, QStringLiteral("COD_PEDIDOS"), order, {{column, value}});
        const QDir stage(fixture_.MonthFolder() + QStringLiteral("/1. Assinar"));
        const QStringList files = stage.entryList(QDir::Files);
        const ResultadoGeracao r = fixture_.Generate(order);
        QCOMPARE(r.error, QStringLiteral("10/12/2015 09:30:00 - Erro ao Gerar Nota Fiscal Eletrônica!\n") + reason);
        QCOMPARE(fixture_.Questions().texts(), QStringList{r.error});
        QCOMPARE(r.Arquivo, QString());
        // Numeracao stays false, and NUM_NF stays empty, so no number was taken.
        QVERIFY(!r.Numeracao);
        QCOMPARE(
            fixture_.Value(QStringLiteral("PEDIDOS"), QStringLiteral("COD_PEDIDOS"), order, QStringLiteral("NUM_NF"))
                .toString(),
            QString());
        QCOMPARE(stage.entryList(QDir::Files), files);
    }

    // A plain file in place of the stage folder makes the save fail; the message then says
    // "Salvar" rather than "Gerar", and no file name is returned.
    void saveFailureIsReported() {
        const int order = fixture_.InsertSampleOrder(fixture_.InsertIssuer(120));
        // A file where the stage folder should be: nothing can be saved there.
        const QString folder = fixture_.Home() + QStringLiteral("/bloqueada");
        QVERIFY(QDir().mkpath(folder));
        testsupport::WriteAll(folder + QStringLiteral("/1. Assinar"), "not a folder");

        // With the export flag false, the folder is a base, and the file would go into its "1.
        // Assinar" subfolder, which is blocked here.
        const ResultadoGeracao r = fixture_.Generate(order, 4567, false, folder);
        QCOMPARE(r.Arquivo, QString());
        QCOMPARE(r.CaminhoArquivo, QString());
        QVERIFY2(r.error.startsWith(QStringLiteral("10/12/2015 09:30:00 - Erro ao Salvar Nota Fiscal Eletrônica!")),
                 qPrintable(r.error));
        QCOMPARE(fixture_.Questions().texts(), QStringList{r.error});
    }

private:
    // Shared by every test function and reset before each by init.
    testsupport::GenerationFixture fixture_;
};

// Runs the test with a non-GUI application object, as nothing here needs a display.
QTEST_GUILESS_MAIN(TestGerarXMLNFe)
#include "test_gerar_xml_nfe.moc"
