// The register values the NF-e layout would refuse: telephone, CEP, e-mail and state registration
// of the issuer, a customer (the recipient) and a carrier, each refused with its reason; an empty
// field passes (whether it is required is the page's check).
#include "engine/database/register_field_rules.h"

#include <QtTest>

namespace {

QString Refusals(const QList<CampoRecusado> &refused) {
    QStringList lines;
    for (const CampoRecusado &r : refused) lines << r.motivo;
    return lines.join(QLatin1Char('\n'));
}

}  // namespace

class TestRegisterFieldRules : public QObject {
    Q_OBJECT

private slots:
    void fields_data() {
        QTest::addColumn<QString>("party");  // "issuer", "customer" (indicator 1), "exempt customer", "carrier"
        QTest::addColumn<QString>("telefone");
        QTest::addColumn<QString>("cep");
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("ie");
        QTest::addColumn<QString>("refused");  // the reasons, one a line; empty when accepted
        QTest::newRow("issuer, every field fits")
            << "issuer" << "1133334444" << "01310-100" << "nfe@loja.com.br; fiscal@loja.com.br" << "110.042.490.114" << "";
        QTest::newRow("empty fields pass") << "customer" << "" << "" << "" << "" << "";
        QTest::newRow("issuer ISENTO") << "issuer" << "" << "" << "" << "ISENTO" << "";
        QTest::newRow("carrier ISENTO") << "carrier" << "" << "" << "" << "ISENTO" << "";
        QTest::newRow("telephone of 5 digits")
            << "customer" << "12345" << "" << "" << ""
            << "deve ter de 6 a 14 dígitos (DDD e número), sem outros sinais: \"12345\".";
        QTest::newRow("telephone of 15 digits")
            << "issuer" << "551133334444555" << "" << "" << ""
            << "deve ter de 6 a 14 dígitos (DDD e número), sem outros sinais: \"551133334444555\".";
        QTest::newRow("telephone with punctuation")
            << "carrier" << "(11) 3333-4444" << "" << "" << ""
            << "deve ter de 6 a 14 dígitos (DDD e número), sem outros sinais: \"(11) 3333-4444\".";
        QTest::newRow("CEP of 7 digits") << "customer" << "" << "4001000" << "" << ""
                                         << "deve ter 8 dígitos: \"4001000\".";
        QTest::newRow("e-mail without domain") << "issuer" << "" << "" << "nfe@" << ""
                                               << "\"nfe@\" não é um endereço de e-mail válido.";
        QTest::newRow("second e-mail broken")
            << "customer" << "" << "" << "a@loja.com.br; b loja.com.br" << ""
            << "\"b loja.com.br\" não é um endereço de e-mail válido.";
        QTest::newRow("e-mail of 61 characters")
            << "customer" << "" << "" << QString(49, QLatin1Char('a')) + "@loja.com.br" << ""
            << "deve ter no máximo 60 caracteres (tem 61).";
        QTest::newRow("issuer IE isento in small letters")
            << "issuer" << "" << "" << "" << "isento" << "deve ter de 2 a 14 dígitos, ou ISENTO: \"isento\".";
        QTest::newRow("customer IE of 15 digits") << "customer" << "" << "" << "" << "123456789012345"
                                                  << "deve ter de 2 a 14 dígitos: \"123456789012345\".";
        QTest::newRow("customer IE ISENTO")
            << "customer" << "" << "" << "" << "ISENTO"
            << "o destinatário isento não tem inscrição na NF-e: escolha o indicador \"2 - Contribuinte isento\" e "
               "deixe o campo vazio.";
        // An exempt recipient's invoice carries no registration: whatever the field holds is not judged.
        QTest::newRow("exempt customer's IE") << "exempt customer" << "" << "" << "" << "ISENTO" << "";
        QTest::newRow("every field at once")
            << "carrier" << "123" << "123" << "x" << "1"
            << "deve ter de 6 a 14 dígitos (DDD e número), sem outros sinais: \"123\".\n"
               "deve ter 8 dígitos: \"123\".\n"
               "\"x\" não é um endereço de e-mail válido.\n"
               "deve ter de 2 a 14 dígitos, ou ISENTO: \"1\".";
    }
    void fields() {
        QFETCH(QString, party);
        QFETCH(QString, telefone);
        QFETCH(QString, cep);
        QFETCH(QString, email);
        QFETCH(QString, ie);
        QFETCH(QString, refused);
        QList<CampoRecusado> result;
        if (party == QLatin1String("issuer")) {
            Emitente e;
            e.TELEFONE = telefone;
            e.CEP = cep;
            e.EMAIL = email;
            e.INSC_EST = ie;
            result = CamposRecusadosDoEmitente(e);
        } else {
            Cliente c;
            c.FONE = telefone;
            c.CEP = cep;
            c.EMAIL = email;
            c.INSCEST = ie;
            c.TIPO = party == QLatin1String("carrier") ? QStringLiteral("T") : QStringLiteral("C");
            c.INDIE_CLIENTE = party == QLatin1String("exempt customer") ? 2 : 1;
            result = CamposRecusadosDoCliente(c);
        }
        QCOMPARE(Refusals(result), refused);
    }

    // Each reason names its own field, so that the page marks the right caption.
    void reasonsNameTheirField() {
        Cliente c;
        c.TIPO = QStringLiteral("C");
        c.INDIE_CLIENTE = 1;
        c.FONE = QStringLiteral("1");
        c.INSCEST = QStringLiteral("A");
        const QList<CampoRecusado> refused = CamposRecusadosDoCliente(c);
        QCOMPARE(refused.size(), 2);
        QCOMPARE(refused.at(0).campo, CampoCadastro::Telefone);
        QCOMPARE(refused.at(1).campo, CampoCadastro::InscricaoEstadual);
    }
};

QTEST_GUILESS_MAIN(TestRegisterFieldRules)
#include "test_register_field_rules.moc"
