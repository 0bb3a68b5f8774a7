// The register values the NF-e layout would refuse: telephone, CEP, e-mail and state registration
// of the issuer, a customer (the recipient) and a carrier, each refused with its reason; an empty
// field passes (whether it is required is the page's check).
#include "engine/database/register_field_rules.h"
#include "engine/registers/inscricao_estadual.h"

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

    // Each state's published examples (SINTEGRA, "Conferência de Inscrições Estaduais", the
    // state's "roteiro de crítica", sintegra.gov.br/Cad_Estados/cad_<UF>.html; Bahia's also at
    // sefaz.ba.gov.br, "cálculo dos dígitos verificadores"). The refused ones are a published
    // example with one figure changed, or of a length the state does not give.
    void stateRegistrations_data() {
        QTest::addColumn<QString>("uf");
        QTest::addColumn<QString>("ie");
        QTest::addColumn<bool>("accepted");
        const struct {
            const char *uf;
            const char *ie;
            bool accepted;
        } casos[] = {
            {"AC", "01.004.823/001-12", true},   {"AC", "01.004.823/001-13", false},
            {"AL", "24000004-8", true},          {"AL", "24000004-9", false},
            {"AP", "03.012.345-9", true},        {"AP", "03.012.345-8", false},
            {"AM", "99.999.999-0", true},        {"AM", "99.999.999-1", false},
            {"BA", "123456-63", true},           {"BA", "612345-57", true},
            {"BA", "1234567-48", true},          {"BA", "1234567-84", false},
            {"BA", "612345-75", false},          {"CE", "06000001-5", true},
            {"CE", "06000001-6", false},         {"DF", "07.300001.001-09", true},
            {"DF", "07.300001.001-08", false},   {"ES", "99999999-0", true},
            {"ES", "99999999-1", false},         {"GO", "10.987.654-7", true},
            {"GO", "10.987.654-8", false},       {"MA", "12000038-5", true},
            {"MA", "12000038-6", false},         {"MG", "062.307.904/0081", true},
            // Goiás from 20 to 29: 2×9 + 0×8 + 1×7 + 2×6 + 3×5 + 4×4 + 5×3 + 6×2 = 95, 95 mod 11 = 7,
            // 11 − 7 = 4; 29876543 sums 256, 256 mod 11 = 3, digit 8.
            {"GO", "20.123.456-4", true},        {"GO", "20.123.456-5", false},
            {"GO", "29.876.543-8", true},        {"GO", "29.876.543-9", false},
            // Mato Grosso do Sul: 28000000 sums 2×9 + 8×8 = 82, 82 mod 11 = 5, 11 − 5 = 6; 28312345 sums
            // 153, remainder 10, digit 1; 28000009 sums 100, remainder 1, digit 0; 27000000 has the right
            // digit (74 mod 11 = 8, 11 − 8 = 3) but not the state's 28.
            {"MS", "28.000.000-6", true},        {"MS", "28.000.000-7", false},
            {"MS", "28.312.345-1", true},        {"MS", "28.000.009-0", true},
            {"MS", "28.000.009-1", false},       {"MS", "27.000.000-3", false},
            {"MG", "062.307.904/0082", false},   {"MG", "062.307.904/0091", false},
            {"MT", "0013000001-9", true},        {"MT", "0013000001-8", false},
            {"PA", "15-999999-5", true},         {"PA", "15-999999-4", false},
            {"PB", "06000001-5", true},          {"PB", "06000001-4", false},
            {"PE", "0321418-40", true},          {"PE", "18.1.001.0000004-9", true},
            {"PE", "0321418-41", false},         {"PE", "18.1.001.0000004-8", false},
            {"PI", "19.301.656-7", true},        {"PI", "19.301.656-8", false},
            {"PR", "123.45678-50", true},        {"PR", "123.45678-51", false},
            {"RJ", "99.999.99-3", true},         {"RJ", "99.999.99-4", false},
            {"RN", "20.040.040-1", true},        {"RN", "20.0.040.040-0", true},
            {"RN", "20.040.040-2", false},       {"RS", "224/3658792", true},
            {"RS", "224/3658793", false},        {"RO", "0000000062521-3", true},
            {"RO", "0000000062521-4", false},    {"RO", "101.62521-3", false},
            {"RR", "24006628-1", true},          {"RR", "24006628-2", false},
            {"SC", "251.040.852", true},         {"SC", "251.040.853", false},
            {"SP", "110.042.490.114", true},     {"SP", "110.042.490.115", false},
            {"SP", "110.042.491.114", false},    {"SP", "12", false},
            {"SE", "27123456-3", true},          {"SE", "27123456-4", false},
            {"TO", "29.01.022783-6", true},      {"TO", "29.022783-6", true},
            {"TO", "29.01.022783-7", false},     {"TO", "29.04.022783-6", false},
        };
        for (const auto &caso : casos) {
            QTest::addRow("%s %s", caso.uf, caso.ie) << caso.uf << caso.ie << caso.accepted;
        }
    }
    // The issuer's, a contributor recipient's and a carrier's registration alike, each judged
    // against its own register's state; the refusal names the number and the state.
    void stateRegistrations() {
        QFETCH(QString, uf);
        QFETCH(QString, ie);
        QFETCH(bool, accepted);
        Emitente e;
        e.UF = uf;
        e.INSC_EST = ie;
        Cliente c;
        c.UF = uf;
        c.INSCEST = ie;
        c.TIPO = QStringLiteral("C");
        c.INDIE_CLIENTE = 1;
        Cliente t = c;
        t.TIPO = QStringLiteral("T");
        for (const QList<CampoRecusado> &refused :
             {CamposRecusadosDoEmitente(e), CamposRecusadosDoCliente(c), CamposRecusadosDoCliente(t)}) {
            if (accepted) {
                QCOMPARE(Refusals(refused), QString());
            } else {
                QCOMPARE(refused.size(), 1);
                QCOMPARE(refused.at(0).campo, CampoCadastro::InscricaoEstadual);
                QVERIFY2(refused.at(0).motivo.contains(QStringLiteral(" em ") + uf), qPrintable(refused.at(0).motivo));
            }
        }
    }

    // The wording the clerk reads, for a length the state does not give and for a wrong digit; a
    // state whose rule is not known here, or no state, refuses nothing; ISENTO stays the issuer's.
    void stateRegistrationWording_data() {
        QTest::addColumn<QString>("uf");
        QTest::addColumn<QString>("ie");
        QTest::addColumn<QString>("refused");
        QTest::newRow("SP, too short") << "SP" << "12" << "\"12\" não é uma inscrição válida em SP (12 dígitos).";
        QTest::newRow("BA, two lengths") << "BA" << "1234" << "\"1234\" não é uma inscrição válida em BA (8 ou 9 dígitos).";
        QTest::newRow("SP, wrong digit")
            << "SP" << "110.042.490.115"
            << "\"110042490115\" não é uma inscrição válida em SP: o dígito verificador não confere.";
        QTest::newRow("SP, ISENTO") << "SP" << "ISENTO" << "";
        QTest::newRow("no state") << "" << "12" << "";
        QTest::newRow("abroad") << "EX" << "12" << "";
    }
    void stateRegistrationWording() {
        QFETCH(QString, uf);
        QFETCH(QString, ie);
        QFETCH(QString, refused);
        Emitente e;
        e.UF = uf;
        e.INSC_EST = ie;
        QCOMPARE(Refusals(CamposRecusadosDoEmitente(e)), refused);
    }

    // São Paulo's rural producer, "P" and 12 figures, checked by its own digit (the layout's
    // digits-only rule keeps it out of an invoice, so only the state's rule judges it).
    void ruralProducerOfSaoPaulo() {
        QCOMPARE(MotivoInscricaoNaUF(QStringLiteral("P011004243002"), QStringLiteral("SP")), std::nullopt);
        QVERIFY(MotivoInscricaoNaUF(QStringLiteral("P011004244002"), QStringLiteral("SP")).has_value());
        QVERIFY(MotivoInscricaoNaUF(QStringLiteral("P011004243002"), QStringLiteral("MG")).has_value());
    }
};

QTEST_GUILESS_MAIN(TestRegisterFieldRules)
#include "test_register_field_rules.moc"
