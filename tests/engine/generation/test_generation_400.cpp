// The NF-e of a saved order in layout 4.00: the sample order gives byte for byte the document kept in
// fixtures/ and valid against the authority's 4.00 package; the payment's means, form and finality
// become pag/detPag; a sale not made in person says it had no intermediary; the order keeps the
// layout its document was written in; and a version the program does not know, or a payment the
// layout refuses, stops the generation before the order takes a number.
#include "engine/text_helpers.h"
#include "tests/engine/generation/generation_fixture.h"
#include "tests/support/test_helpers.h"

#include <QtTest>

using testsupport::Columns;
using testsupport::GenerationFixture;
using testsupport::ReadAll;
using Expected = QMap<QString, QString>;

namespace {

// Adjacent string literals join, so the build's QVNFE_GENERATION_FIXTURES must expand to a quoted
// folder path. GoldenMismatch reads this file, or rewrites it when QVNFE_WRITE_GOLDEN is set.
const char kGoldenFile[] = QVNFE_GENERATION_FIXTURES "/sample_order_4.00.xml";

// Generate fixes the clock at 2015-12-10 09:30, so the date prefix of every refused generation is
// constant. Cases that check the whole message compare r.error with kTitle + reason.
const QString kTitle = QStringLiteral("10/12/2015 09:30:00 - Erro ao Gerar Nota Fiscal Eletrônica!\n");

}  // namespace

// Sets itself up as GenerationTest does, but every case starts in layout 4.00 unless it calls
// UseLayout itself.
class TestGeneration400 : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        QVERIFY_OK(fixture_.SetUp(&error_));
        // The issuer of every case except alphanumericCnpj, whose rows insert their own.
        issuer_ = fixture_.InsertIssuer(120);
    }
    void init() {
        // Reset puts the layout back to 3.10, so UseLayout must come after it. In the other order
        // each case would run in 3.10.
        fixture_.Reset();
        fixture_.UseLayout(QStringLiteral("4.00"));
    }
    void cleanup() {
        // A ScriptedQuestions problem fails the case that has just run, with the problems listed
        // one per line.
        const QStringList problems = fixture_.Questions().problems();
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
    }

    // Two items (the second imported, without a barcode and with an IPI class of framework), two
    // instalments, paid by bank slip a prazo.
    void sampleOrderGivesTheGoldenDocument() {
        // Two items, the second imported, and two instalments.
        const int order = fixture_.InsertSampleOrder(issuer_);
        // The sample order is given a means of payment before generating. It must come back
        // unchanged as pag/detPag/tPag, checked further down.
        fixture_.Update(QStringLiteral("PEDIDOS"), QStringLiteral("COD_PEDIDOS"), order,
                        {{QStringLiteral("MEIO_PAGAMENTO"), QStringLiteral("15")}});
        // With the default random code and the fixed clock and time zone, the output is
        // repeatable, which the byte-for-byte golden comparison relies on.
        const ResultadoGeracao r = fixture_.Generate(order);
        QString problem;
        // Empty when nothing valid was written; `problem` then says why.
        const QByteArray xml = fixture_.ValidDocument(r, &problem);
        QVERIFY2(!xml.isEmpty(), qPrintable(problem));

        // A repeated element's first occurrence has no index and the second is "[2]", so "det" is
        // the first item and "det[2]" the imported one.
        const QMap<QString, QString> e = GenerationFixture::Elements(xml);
        QCOMPARE(e.value(QStringLiteral("infNFe@versao")), QStringLiteral("4.00"));
        // In 4.00 the payment indicator leaves ide and appears as pag/detPag/indPag. The 3.10
        // document further down still has ide/indPag.
        QVERIFY(!e.contains(QStringLiteral("ide/indPag")));
        QVERIFY(!e.contains(QStringLiteral("ide/indIntermed")));  // a sale in person
        QCOMPARE(e.value(QStringLiteral("det/prod/cEAN")), QStringLiteral("7891234567895"));
        QCOMPARE(e.value(QStringLiteral("det[2]/prod/cEAN")), QStringLiteral("SEM GTIN"));
        QCOMPARE(e.value(QStringLiteral("det[2]/prod/cEANTrib")), QStringLiteral("SEM GTIN"));
        // clEnq is left out in 4.00, while the same item in 3.10 carries "A1".
        QVERIFY(!e.contains(QStringLiteral("det[2]/imposto/IPI/clEnq")));
        QCOMPARE(e.value(QStringLiteral("det[2]/imposto/IPI/IPINT/CST")), QStringLiteral("02"));
        // These four totals exist only in 4.00 and are zero for this order. The 3.10 document must
        // not have vFCP at all.
        for (const char *zero : {"vFCP", "vFCPST", "vFCPSTRet", "vIPIDevol"})
            QCOMPARE(e.value(QStringLiteral("total/ICMSTot/") + QLatin1String(zero)), QStringLiteral("0.00"));
        // 4.00 numbers the instalments 001 and 002, whereas 3.10 writes "555/2" for the second.
        QCOMPARE(e.value(QStringLiteral("cobr/dup/nDup")), QStringLiteral("001"));
        QCOMPARE(e.value(QStringLiteral("cobr/dup[2]/nDup")), QStringLiteral("002"));
        QCOMPARE(e.value(QStringLiteral("pag/detPag/indPag")), QStringLiteral("1"));
        QCOMPARE(e.value(QStringLiteral("pag/detPag/tPag")), QStringLiteral("15"));
        // The single payment carries the invoice's whole value.
        QCOMPARE(e.value(QStringLiteral("pag/detPag/vPag")), e.value(QStringLiteral("total/ICMSTot/vNF")));
        // The order records the layout its latest document was written in.
        QCOMPARE(fixture_
                     .Value(QStringLiteral("PEDIDOS"), QStringLiteral("COD_PEDIDOS"), order,
                            QStringLiteral("VERSAO_LEIAUTE"))
                     .toString(),
                 QStringLiteral("4.00"));

        const QString mismatch = GenerationFixture::GoldenMismatch(xml, QString::fromUtf8(kGoldenFile));
        QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));

        // The same order in 3.10 keeps that layout's form, and the order says so.
        fixture_.UseLayout(QStringLiteral("3.10"));
        // The order was already generated once in 4.00. Generating it again in 3.10 must succeed
        // and switch VERSAO_LEIAUTE back.
        const ResultadoGeracao v310 = fixture_.Generate(order);
        const QByteArray xml310 = fixture_.ValidDocument(v310, &problem);
        QVERIFY2(!xml310.isEmpty(), qPrintable(problem));
        const QMap<QString, QString> e310 = GenerationFixture::Elements(xml310);
        QCOMPARE(e310.value(QStringLiteral("ide/indPag")), QStringLiteral("1"));
        // QMap::value returns an empty QString both for an absent element and an empty one, so
        // this accepts either. It only rules out "SEM GTIN".
        QCOMPARE(e310.value(QStringLiteral("det[2]/prod/cEAN")), QString());
        QCOMPARE(e310.value(QStringLiteral("det[2]/imposto/IPI/clEnq")), QStringLiteral("A1"));
        QCOMPARE(e310.value(QStringLiteral("cobr/dup[2]/nDup")), QStringLiteral("555/2"));
        // 3.10 writes no pag group.
        QVERIFY(!e310.contains(QStringLiteral("pag")));
        QVERIFY(!e310.contains(QStringLiteral("total/ICMSTot/vFCP")));
        QCOMPARE(fixture_
                     .Value(QStringLiteral("PEDIDOS"), QStringLiteral("COD_PEDIDOS"), order,
                            QStringLiteral("VERSAO_LEIAUTE"))
                     .toString(),
                 QStringLiteral("3.10"));
    }

    // The order's "Forma de Pagamento" (FORMA_PGT), "Meio de Pagamento" with its description and
    // "Finalidade de Emissão" as the payment group says them; a payment the layout refuses names
    // the field before the order takes a number.
    void payment_data() {
        QTest::addColumn<Columns>("order");
        // "-" marks an element that must be absent. "vNF" stands for the document's own vNF total,
        // resolved in payment().
        QTest::addColumn<Expected>("payment");  // path under pag/detPag -> text; "-" absent
        QTest::addColumn<QString>("error");     // the reason when refused
        // Returning the QTestData reference lets each row append its expected map and error text
        // with further <<. A QVariant() argument leaves that column null.
        const auto row = [](const char *name, int forma, const QVariant &meio, const QVariant &descricao,
                            int finalidade) -> QTestData & {
            return QTest::newRow(name) << Columns{{QStringLiteral("FORMA_PGT"), forma},
                                                  {QStringLiteral("MEIO_PAGAMENTO"), meio},
                                                  {QStringLiteral("DESCRICAO_MEIO_PAGAMENTO"), descricao},
                                                  {QStringLiteral("FIN_NFE"), finalidade}};
        };
        // clang-format off
        row("cash, à vista", 0, "01", QVariant(), 1)
            << Expected{{"indPag", "0"}, {"tPag", "01"}, {"xPag", "-"}, {"vPag", "vNF"}} << QString();
        // The description only reaches xPag for means 99 (compare the next row). Here it is
        // dropped.
        row("credit card, a prazo; a description not written", 1, "03", "Cartão da loja", 1)
            << Expected{{"indPag", "1"}, {"tPag", "03"}, {"xPag", "-"}, {"vPag", "vNF"}} << QString();
        row("others with their description", 0, "99", "Permuta de mercadorias", 1)
            << Expected{{"indPag", "0"}, {"tPag", "99"}, {"xPag", "Permuta de mercadorias"}, {"vPag", "vNF"}}
            << QString();
        // FORMA_PGT 2 writes no indPag, while the means is still carried.
        row("forma \"outros\": no indicator", 2, "05", QVariant(), 1)
            << Expected{{"indPag", "-"}, {"tPag", "05"}, {"vPag", "vNF"}} << QString();
        // FIN_NFE 4 replaces the order's means with 90 and a zero value.
        row("return: no payment, whatever the order says", 0, "01", QVariant(), 4)
            << Expected{{"indPag", "-"}, {"tPag", "90"}, {"xPag", "-"}, {"vPag", "0.00"}} << QString();
        // With FIN_NFE 3, a missing means is not refused, unlike the "no means" row of a normal
        // invoice.
        row("adjustment without a means", 1, QVariant(), QVariant(), 3)
            << Expected{{"indPag", "-"}, {"tPag", "90"}, {"vPag", "0.00"}} << QString();
        // Means 90 on a normal invoice keeps tPag and pays 0.00. indPag is not checked in this
        // row.
        row("sem pagamento on a normal invoice: nothing paid", 0, "90", QVariant(), 1)
            << Expected{{"tPag", "90"}, {"vPag", "0.00"}} << QString();
        // Means 91 keeps the indicator but pays 0.00.
        row("pagamento posterior: nothing paid now", 1, "91", QVariant(), 1)
            << Expected{{"indPag", "1"}, {"tPag", "91"}, {"vPag", "0.00"}} << QString();
        row("PIX estático", 0, "20", QVariant(), 1) << Expected{{"tPag", "20"}, {"vPag", "vNF"}} << QString();
        // A refused row expects no elements, only the message.
        row("no means", 0, QVariant(), QVariant(), 1) << Expected{}
            << "\"Meio de Pagamento\" (Dados NFe, pag/detPag/tPag) não preenchido (o leiaute exige 2 dígitos).";
        // A description of only a space counts as not filled.
        row("others without a description", 0, "99", " ", 1) << Expected{}
            << "\"Meio de Pagamento\" (Dados NFe, pag/detPag/xPag) não preenchido (o leiaute exige de 2 a 60 "
               "caracteres).";
        // clang-format on
    }
    void payment() {
        QFETCH(Columns, order);
        QFETCH(Expected, payment);
        QFETCH(QString, error);
        // One plain item with no item changes, and only the row's four payment columns changed.
        const ResultadoGeracao r = fixture_.GenerateOneItemOrder(issuer_, order, {});
        if (!error.isEmpty()) {
            // The whole message must match exactly. FailureMismatch then checks it was shown once
            // and that nothing was written, numbered or keyed.
            QCOMPARE(r.error, kTitle + error);
            const QString mismatch = fixture_.FailureMismatch(r, error);
            QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
            return;
        }
        QString problem;
        const QByteArray xml = fixture_.ValidDocument(r, &problem);
        QVERIFY2(!xml.isEmpty(), qPrintable(problem));
        const QMap<QString, QString> e = GenerationFixture::Elements(xml);
        // Exactly one pag group holding exactly one detPag.
        QVERIFY(!e.contains(QStringLiteral("pag[2]")));
        QVERIFY(!e.contains(QStringLiteral("pag/detPag[2]")));
        for (auto it = payment.cbegin(); it != payment.cend(); ++it) {
            const QString path = QStringLiteral("pag/detPag/") + it.key();
            const QString expected =
                it.value() == QLatin1String("vNF") ? e.value(QStringLiteral("total/ICMSTot/vNF")) : it.value();
            // For "-", only absence is checked; value() alone could not tell absent from empty.
            if (expected == QLatin1String("-")) {
                QVERIFY2(!e.contains(path), qPrintable(path));
            } else {
                // The path is prefixed on both sides so a failing comparison names the element
                // that differed.
                QCOMPARE(path + QLatin1Char('=') + e.value(path), path + QLatin1Char('=') + expected);
            }
        }
    }

    // A sale not made in person says that no intermediary's platform took part.
    void intermediaryOfASaleNotInPerson_data() {
        // Written to the order's INDPRESS column.
        QTest::addColumn<int>("indPres");
        QTest::addColumn<QString>("indIntermed");  // empty: absent
        // Only 1 and 0 leave indIntermed out; 2, 3 and 9 must write "0".
        QTest::newRow("in person") << 1 << QString();
        QTest::newRow("internet") << 2 << "0";
        QTest::newRow("telephone") << 3 << "0";
        QTest::newRow("others") << 9 << "0";
        QTest::newRow("does not apply") << 0 << QString();
    }
    void intermediaryOfASaleNotInPerson() {
        QFETCH(int, indPres);
        QFETCH(QString, indIntermed);
        // A means is given so that the 4.00 payment check does not refuse the order first.
        const ResultadoGeracao r = fixture_.GenerateOneItemOrder(
            issuer_, {{QStringLiteral("INDPRESS"), indPres}, {QStringLiteral("MEIO_PAGAMENTO"), QStringLiteral("01")}},
            {});
        QString problem;
        const QByteArray xml = fixture_.ValidDocument(r, &problem);
        QVERIFY2(!xml.isEmpty(), qPrintable(problem));
        const QMap<QString, QString> e = GenerationFixture::Elements(xml);
        // value() gives "" both when the element is absent and when it is empty, so presence is
        // checked on its own.
        QCOMPARE(e.contains(QStringLiteral("ide/indIntermed")), !indIntermed.isEmpty());
        QCOMPARE(e.value(QStringLiteral("ide/indIntermed")), indIntermed);
    }

    // The configuration's version is the layout written; any other text stops before the order is
    // read, numbered or keyed.
    void unknownVersionIsRefused_data() {
        QTest::addColumn<QString>("versao");
        // Only the exact texts "3.10" and "4.00" are accepted, so "4,00" and the empty text fail
        // as well.
        QTest::newRow("an older layout") << "2.00";
        QTest::newRow("empty") << "";
        QTest::newRow("a comma") << "4,00";
    }
    void unknownVersionIsRefused() {
        QFETCH(QString, versao);
        // Overrides the 4.00 set by init, for this case only.
        fixture_.UseLayout(versao);
        const ResultadoGeracao r =
            fixture_.GenerateOneItemOrder(issuer_, {{QStringLiteral("MEIO_PAGAMENTO"), QStringLiteral("01")}}, {});
        const QString reason =
            QStringLiteral("A versão do leiaute \"%1\" (VersaoXML da seção [NFe] da configuração) não é 3.10 nem 4.00.")
                .arg(versao);
        QCOMPARE(r.error, kTitle + reason);
        const QString mismatch = fixture_.FailureMismatch(r, reason);
        QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
    }

    // The Receita's alphanumeric example as the issuer and another as the customer: 4.00 carries both,
    // the issuer's in the key; 3.10 cannot, and says so before a number is taken.
    void alphanumericCnpj_data() {
        QTest::addColumn<QString>("versao");
        QTest::addColumn<QString>("reason");
        QTest::newRow("4.00") << "4.00" << QString();
        // The 3.10 row must fail while the issuer is checked. FailureMismatch only needs the
        // message to contain this reason.
        QTest::newRow("3.10") << "3.10"
                              << "\"CNPJ\" (Dados Emitente, emit/CNPJ): o CNPJ alfanumérico \"12ABC34501DE35\" só é "
                                 "aceito no leiaute 4.00 (VersaoXML da seção [NFe] da configuração).";
    }
    void alphanumericCnpj() {
        QFETCH(QString, versao);
        QFETCH(QString, reason);
        fixture_.UseLayout(versao);
        // A new issuer for each row, with next number 300, so these generations do not number from
        // the shared issuer.
        const int issuer = fixture_.InsertIssuer(300, QStringLiteral("12.ABC.345/01DE-35"));
        // The order's CNPJs are punctuated, and the issuer's is in lower case. The document must
        // carry them as 14 unpunctuated upper-case characters (see the checks below).
        const Columns order{{QStringLiteral("CNPJ_EMITENTE"), QStringLiteral("12.abc.345/01de-35")},
                            {QStringLiteral("CNPJ_DESTINATARIO"), QStringLiteral("AB.CDE.FGH/0001-95")},
                            {QStringLiteral("MEIO_PAGAMENTO"), QStringLiteral("01")}};
        const ResultadoGeracao r = fixture_.GenerateOneItemOrder(issuer, order, {});
        if (!reason.isEmpty()) {
            const QString mismatch = fixture_.FailureMismatch(r, reason);
            QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
            return;
        }
        QString problem;
        const QByteArray xml = fixture_.ValidDocument(r, &problem);
        QVERIFY2(!xml.isEmpty(), qPrintable(problem));
        const QMap<QString, QString> e = GenerationFixture::Elements(xml);
        QCOMPARE(e.value(QStringLiteral("emit/CNPJ")), QStringLiteral("12ABC34501DE35"));
        QCOMPARE(e.value(QStringLiteral("dest/CNPJ")), QStringLiteral("ABCDEFGH000195"));
        // The NF-e key holds the two-digit state code and the four-digit year-month first, so
        // characters 6 to 19 (mid(6, 14)) are the issuer's CNPJ.
        QCOMPARE(r.ChaveNFe.mid(6, 14), QStringLiteral("12ABC34501DE35"));
        // The Id attribute is "NFe" followed by the 44-character key.
        QCOMPARE(e.value(QStringLiteral("infNFe@Id")), QStringLiteral("NFe") + r.ChaveNFe);
        // The check digit is the key's last character.
        QCOMPARE(e.value(QStringLiteral("ide/cDV")), r.ChaveNFe.right(1));
    }

    // A paper invoice's issuer (refNF) may have an alphanumeric CNPJ: 4.00 carries it cleaned, a
    // wrong check digit is refused before numbering, and 3.10 names the field it cannot carry.
    void paperReferenceCnpj_data() {
        QTest::addColumn<QString>("versao");
        QTest::addColumn<QString>("cnpj");
        QTest::addColumn<QString>("reason");
        QTest::newRow("alphanumeric, 4.00") << "4.00" << "12.abc.345/01de-35" << QString();
        QTest::newRow("numeric, 4.00") << "4.00" << "11.222.333/0001-81" << QString();
        // The same CNPJ as the valid row with its last digit changed from 5 to 6.
        QTest::newRow("wrong check digit")
            << "4.00" << "12.ABC.345/01DE-36"
            << "Documento referenciado 1: o CNPJ \"12.ABC.345/01DE-36\" da Nota Fiscal referenciada não é válido";
        // Thirteen characters, refused for length rather than for its check digit.
        QTest::newRow("too short") << "4.00" << "12ABC34501DE3"
                                   << "Documento referenciado 1: o CNPJ \"12ABC34501DE3\" da Nota Fiscal "
                                      "referenciada não tem 14 caracteres.";
        QTest::newRow("alphanumeric, 3.10") << "3.10" << "12.ABC.345/01DE-35"
                                            << "\"CNPJ (Somente Números)\" (NF-e/CT-e/Nota Fiscal Referenciada, "
                                               "ide/NFref/refNF/CNPJ): o CNPJ alfanumérico \"12ABC34501DE35\" só é "
                                               "aceito no leiaute 4.00";
    }
    void paperReferenceCnpj() {
        QFETCH(QString, versao);
        QFETCH(QString, cnpj);
        QFETCH(QString, reason);
        fixture_.UseLayout(versao);
        // Built by hand rather than through InsertOneItemOrder, because it needs a
        // referenced-document row before generating.
        const int order = fixture_.InsertOrder(testsupport::SampleOrder(issuer_));
        // FIN_NFE 4 (the return finality used in the payment rows) with a means, so the only thing
        // left to refuse is the reference.
        fixture_.Update("PEDIDOS", "COD_PEDIDOS", order, {{"FIN_NFE", 4}, {"MEIO_PAGAMENTO", "01"}});
        fixture_.InsertItem(order, GenerationFixture::PlainItem());
        // Becomes ide/NFref/refNF, as the 3.10 reason and the final check show. Its CNPJ is the
        // row's text as typed.
        fixture_.Insert("NOTA_REFERENCIADA",
                        {{"COD_PEDIDOS", order},
                         {"TIPO_DOC", 2},
                         {"UF", "SP"},
                         {"COD_UF", 35},
                         {"ANO_MES", "0315"},
                         {"CNPJ", cnpj},
                         {"MODELO_DOC", "1"},
                         {"SERIE", "1"},
                         {"NUM_NF", "123"}},
                        "COD_NOTA_REFERENCIADA");
        // Generated directly because the order already exists.
        const ResultadoGeracao r = fixture_.Generate(order);
        if (!reason.isEmpty()) {
            const QString mismatch = fixture_.FailureMismatch(r, reason);
            QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
            return;
        }
        QString problem;
        const QByteArray xml = fixture_.ValidDocument(r, &problem);
        QVERIFY2(!xml.isEmpty(), qPrintable(problem));
        // The expected text is DocumentoLimpo applied to the same input, so this check follows
        // that helper's cleaning for both the numeric and the alphanumeric rows.
        QCOMPARE(GenerationFixture::Elements(xml).value(QStringLiteral("ide/NFref/refNF/CNPJ")), DocumentoLimpo(cnpj));
    }

private:
    GenerationFixture fixture_;
    int issuer_ = 0;
};

// The tests need no GUI application object.
QTEST_GUILESS_MAIN(TestGeneration400)
#include "test_generation_400.moc"
