// One table over the issuer and customer registers an order may carry: every document that comes out,
// in either layout, is valid against the authority's schema, unsigned and, once signed with a test company
// certificate, against the schema as published (signature required); a register the layout cannot
// take stops the generation with a message that names the recipient and the field.
#include "signing/xml_signer.h"
#include "tests/engine/generation/generation_fixture.h"
#include "tests/support/schema_validation.h"
#include "tests/support/test_certificates.h"
#include "tests/support/test_helpers.h"

#include <QtTest>

#include <openssl/evp.h>
#include <openssl/x509.h>

using testsupport::amount;
using testsupport::Columns;
using testsupport::GenerationFixture;
using Expected = QMap<QString, QString>;

namespace {

const QString kAbsent = QStringLiteral("<absent>");

CertificateWithKey SigningCertificate(const testsupport::TestCertificate &certificate) {
    CertificateWithKey signer;
    X509_up_ref(certificate.certificate());
    signer.certificate.reset(certificate.certificate());
    EVP_PKEY_up_ref(certificate.privateKey());
    signer.privateKey.reset(certificate.privateKey());
    return signer;
}

}  // namespace

class TestGenerationRegisters : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        QVERIFY_OK(fixture_.SetUp(&error_));
        issuer_ = fixture_.InsertIssuer(1);
        const testsupport::TestCertificateAuthority authority;
        certificate_ = authority.issue(
            testsupport::CompanySpec(QStringLiteral("INDUSTRIA ACORIANA LTDA"), QStringLiteral("11222333000181")));
        QVERIFY(!certificate_.isNull());
    }
    void init() { fixture_.Reset(); }

    void registersGiveValidDocuments_data() {
        QTest::addColumn<Columns>("order");  // changes to the order row
        QTest::addColumn<Columns>("item");   // changes to the one item
        QTest::addColumn<Expected>("values");
        QTest::addColumn<QString>("error");  // part of the message; empty when none

        QTest::newRow("issuer with IM and CNAE")
            << Columns{} << Columns{} << Expected{{"emit/IM", "998877"}, {"emit/CNAE", "4751201"}} << QString();
        // The layout takes the CNAE only after the IM.
        QTest::newRow("issuer with CNAE, without IM")
            << Columns{{"IM_EMITENTE", QVariant()}} << Columns{}
            << Expected{{"emit/IM", kAbsent}, {"emit/CNAE", kAbsent}, {"emit/CRT", "3"}} << QString();
        QTest::newRow("issuer with IM, without CNAE")
            << Columns{{"CNAE_EMITENTE", QVariant()}} << Columns{}
            << Expected{{"emit/IM", "998877"}, {"emit/CNAE", kAbsent}} << QString();
        QTest::newRow("issuer with neither IM nor CNAE")
            << Columns{{"IM_EMITENTE", QVariant()}, {"CNAE_EMITENTE", QVariant()}} << Columns{}
            << Expected{{"emit/IM", kAbsent}, {"emit/CNAE", kAbsent}} << QString();
        QTest::newRow("issuer IM without digits")
            << Columns{{"IM_EMITENTE", "ISENTO"}} << Columns{} << Expected{{"emit/IM", kAbsent}, {"emit/CNAE", kAbsent}}
            << QString();

        QTest::newRow("CPF consumer, not a contributor") << Columns{{"CNPJ_DESTINATARIO", "123.456.789-09"},
                                                                    {"INDIE_DESTINATARIO", 9},
                                                                    {"IE_DESTINATARIO", QVariant()},
                                                                    {"INDFINAL", 1}}
                                                         << Columns{}
                                                         << Expected{{"dest/CPF", "12345678909"},
                                                                     {"dest/CNPJ", kAbsent},
                                                                     {"dest/indIEDest", "9"},
                                                                     {"dest/IE", kAbsent},
                                                                     {"ide/indFinal", "1"}}
                                                         << QString();
        QTest::newRow("exempt contributor")
            << Columns{{"INDIE_DESTINATARIO", 2}, {"IE_DESTINATARIO", "ISENTO"}} << Columns{}
            << Expected{{"dest/CNPJ", "12345678000195"}, {"dest/indIEDest", "2"}, {"dest/IE", kAbsent}} << QString();
        QTest::newRow("Simples Nacional without IPI, PIS and COFINS exempt")
            << Columns{{"CRT_EMITENTE", 1}}
            << Columns{{"S_TRIB", "102"}, {"CST_IPI", QString()}, {"CST_PIS", "07"}, {"CST_COFINS", "07"}}
            << Expected{{"emit/CRT", "1"},
                        {"det/imposto/ICMS/ICMSSN102/CSOSN", "102"},
                        {"det/imposto/IPI", kAbsent},
                        {"det/imposto/PIS/PISNT/CST", "07"},
                        {"det/imposto/COFINS/COFINSNT/CST", "07"}}
            << QString();

        const Columns foreign = {{"UF_DESTINATARIO", "EX"},
                                 {"COD_MUN_DESTINATARIO", 0},
                                 {"CIDADE_DESTINATARIO", QVariant()},
                                 {"CEP_DESTINATARIO", QVariant()},
                                 {"COD_PAIS_DESTINATARIO", 1600},
                                 {"PAIS_DESTINATARIO", "CHINA"},
                                 {"IDDEST", 3},
                                 {"END_ENTREGA_DIF", 0}};
        // The customer register does not ask a foreign buyer for the indicator.
        QTest::newRow("foreign recipient without indicator")
            << GenerationFixture::With(foreign, {{"INDIE_DESTINATARIO", QVariant()}}) << Columns{}
            << Expected{{"dest/idEstrangeiro", ""},
                        {"dest/indIEDest", "9"},
                        {"dest/IE", kAbsent},
                        {"dest/enderDest/cMun", "9999999"},
                        {"dest/enderDest/xMun", "Exterior"}}
            << QString();
        QTest::newRow("foreign recipient with indicator 0")
            << GenerationFixture::With(foreign, {{"INDIE_DESTINATARIO", 0}}) << Columns{}
            << Expected{{"dest/indIEDest", "9"}} << QString();

        QTest::newRow("texts with & < > \" and a line break")
            << Columns{{"NOME_FANTASIA_EMITENTE", "Ferragens \"A & B\" <Filial>"},
                       {"COMPLEMENTO_DESTINATARIO", "Loja 2 & 3"},
                       {"INFO_COMPLEMENTAR", "Entregar < 5 & > 2 \"urgente\"\nfim"}}
            << Columns{{"PRODUTO", "Parafuso \"M10\" & porca <inox>"}}
            << Expected{{"emit/xFant", "Ferragens \"A & B\" <Filial>"},
                        {"dest/enderDest/xCpl", "Loja 2 & 3"},
                        {"det/prod/xProd", "Parafuso \"M10\" & porca <inox>"},
                        {"infAdic/infCpl", "Entregar < 5 & > 2 \"urgente\";fim"}}
            << QString();

        QTest::newRow("empty IE indicator")
            << Columns{{"INDIE_DESTINATARIO", QVariant()}} << Columns{} << Expected{}
            << "Nota: o indicador da inscrição estadual do destinatário João da Silva Ávila "
               "(IndIE_Destinatario, indIEDest) \"\" não pode ser escrito na NF-e";
        QTest::newRow("IE indicator 0")
            << Columns{{"INDIE_DESTINATARIO", 0}} << Columns{} << Expected{}
            << "Nota: o indicador da inscrição estadual do destinatário João da Silva Ávila "
               "(IndIE_Destinatario, indIEDest) \"0\" não pode ser escrito na NF-e";
    }

    void registersGiveValidDocuments() {
        QFETCH(Columns, order);
        QFETCH(Columns, item);
        QFETCH(Expected, values);
        QFETCH(QString, error);

        const ResultadoGeracao r = fixture_.GenerateOneItemOrder(issuer_, order, item);
        if (!error.isEmpty()) {
            const QString mismatch = fixture_.FailureMismatch(r, error);
            QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
            return;
        }
        QString problem;
        const QByteArray xml = fixture_.ValidDocument(r, &problem);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        const QMap<QString, QString> elements = GenerationFixture::Elements(xml);
        for (auto it = values.cbegin(); it != values.cend(); ++it) {
            QCOMPARE(elements.value(it.key(), kAbsent), it.value());
        }

        // Signed as the issuing chain signs it: valid against the schema as published.
        QVERIFY2(SignedIsValid(xml, QStringLiteral("/PL_008i2/nfe_v3.10.xsd"), &problem), qPrintable(problem));

        // The same order in layout 4.00, paid in cash: valid against its own package, signed too.
        fixture_.UseLayout(QStringLiteral("4.00"));
        const ResultadoGeracao r400 = fixture_.GenerateOneItemOrder(
            issuer_, GenerationFixture::With(order, {{QStringLiteral("MEIO_PAGAMENTO"), QStringLiteral("01")}}), item);
        const QByteArray xml400 = fixture_.ValidDocument(r400, &problem);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        QVERIFY2(SignedIsValid(xml400, QStringLiteral("/PL_010_V1.30/nfe_v4.00.xsd"), &problem), qPrintable(problem));
    }

private:
    // Whether `xml`, signed with the company certificate, is valid against the published `schema`
    // (below the schemas' folder), which requires the signature.
    bool SignedIsValid(const QByteArray &xml, const QString &schema, QString *problem) {
        const std::shared_ptr<IXMLDocument> document = LoadXMLData(xml);
        try {
            AssinarDocumentoXML(*document, SigningCertificate(certificate_));
        } catch (const ErroAssinatura &e) {
            *problem = e.message();
            return false;
        }
        *problem = testsupport::ValidateAgainstSchema(document->SaveToXML(), testsupport::SchemasDir() + schema);
        return problem->isEmpty();
    }

    GenerationFixture fixture_;
    testsupport::TestCertificate certificate_;
    int issuer_ = 0;
};

QTEST_GUILESS_MAIN(TestGenerationRegisters)
#include "test_generation_registers.moc"
