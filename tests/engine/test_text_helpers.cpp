// The text helpers that clean every value of a document, the access key and its check digit, and
// the random numbers.
#include "engine/conversion_error.h"
#include "engine/text_helpers.h"

#include <QRandomGenerator>
#include <QSet>
#include <QtTest>

class TestTextHelpers : public QObject {
    Q_OBJECT

private slots:
    void filters_data() {
        QTest::addColumn<QString>("allowed");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("lower a-z pass an upper-case set") << "ABC"
                                                          << "aAbBzZ"
                                                          << "aAbB";
        // Raising "ß" as Unicode does ("SS") would shift every later position.
        QTest::newRow("sharp s is its own letter") << "ABCS" << QStringLiteral("ßabcß") << "abc";
        QTest::newRow("accented lower-case only when listed")
            << QStringLiteral("É") << QStringLiteral("éÉ") << QStringLiteral("É");
        QTest::newRow("accented lower-case listed")
            << QStringLiteral("é") << QStringLiteral("éÉ") << QStringLiteral("é");
        QTest::newRow("empty set") << ""
                                   << "abc"
                                   << "";
    }
    void filters() {
        QFETCH(QString, allowed);
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(FiltrarCaracteres(allowed, text), expected);
        QCOMPARE(FiltrarCaracteresCurto(allowed, text), expected);
    }

    void shortFilterKeeps255() {
        const QString digits(300, QLatin1Char('7'));
        QCOMPARE(FiltrarCaracteres(QStringLiteral("7"), digits).size(), 300);
        QCOMPARE(FiltrarCaracteresCurto(QStringLiteral("7"), digits), QString(255, QLatin1Char('7')));
    }

    void removals_data() {
        QTest::addColumn<QString>("routine");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("ExcluirTexto without overlap") << "ExcluirTexto aa"
                                                      << "aaaaa"
                                                      << "a";
        QTest::newRow("ExcluirTexto empty part") << "ExcluirTexto "
                                                 << "a.b"
                                                 << "a.b";
        QTest::newRow("ExcluirTexto absent part") << "ExcluirTexto x"
                                                  << "a.b"
                                                  << "a.b";
        QTest::newRow("inscription with ME") << "LimparInscricao"
                                             << "123.456.789-ME"
                                             << "123456789";
        QTest::newRow("ISENTO unchanged") << "LimparInscricao"
                                          << "ISENTO"
                                          << "ISENTO";
        QTest::newRow("PP goes before EPP") << "LimparInscricao"
                                            << "EPP"
                                            << "E";
        QTest::newRow("NO") << "LimparInscricao"
                            << "NO 12/3"
                            << " 123";
        QTest::newRow("point and hyphen") << "RemoverPontoHifen"
                                          << "12.345-6/7"
                                          << "123456/7";
        QTest::newRow("CNPJ punctuation") << "RemoverPontuacao"
                                          << "99.999.999/0001-99"
                                          << "99999999000199";
    }
    void removals() {
        QFETCH(QString, routine);
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QString result = text;
        if (routine.startsWith(QLatin1String("ExcluirTexto"))) {
            result = ExcluirTexto(routine.mid(13), text);
        } else if (routine == QLatin1String("LimparInscricao")) {
            LimparInscricao(result);
        } else if (routine == QLatin1String("RemoverPontoHifen")) {
            RemoverPontoHifen(result);
        } else {
            RemoverPontuacao(result);
        }
        QCOMPARE(result, expected);
    }

    void zerosOnTheLeft_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("length");
        QTest::addColumn<QString>("expected");
        QTest::newRow("padded") << "7" << 3 << "007";
        QTest::newRow("longer never cut") << "12345" << 3 << "12345";
        QTest::newRow("length 0 gives empty") << "7" << 0 << "";
        QTest::newRow("empty text") << "" << 2 << "00";
        QTest::newRow("already as long") << "123" << 3 << "123";
    }
    void zerosOnTheLeft() {
        QFETCH(QString, text);
        QFETCH(int, length);
        QFETCH(QString, expected);
        QCOMPARE(CompletarZerosEsquerda(text, length), expected);
    }

    void accents_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("trocar");
        QTest::addColumn<QString>("remover");
        QTest::newRow("the whole table") << QStringLiteral("áéíóúàèìòùâêîôûäëïöüãõñçÁÉÍÓÚÀÈÌÒÙÂÊÎÔÛÄËÏÖÜÃÕÑÇ")
                                         << "aeiouaeiouaeiouaeiouaoncAEIOUAEIOUAEIOUAEIOUAONC"
                                         << "aeiouaaeouuaocAEIOUAAEOUUAOC";
        QTest::newRow("apostrophe and parentheses")
            << QStringLiteral("D'Ávila (filial)") << QStringLiteral("D'Avila (filial)") << "DAvila filial";
        QTest::newRow("grave accent") << QStringLiteral("Crèche") << "Creche"
                                      << "Crche";
        QTest::newRow("vertical bar, sharp s, tab") << QStringLiteral("a|ß\tb") << QStringLiteral("a|ß\tb") << "a|b";
    }
    void accents() {
        QFETCH(QString, text);
        QFETCH(QString, trocar);
        QFETCH(QString, remover);
        QCOMPARE(TrocarAcentos(text), trocar);
        QCOMPARE(RemoverAcentos(text), remover);
    }

    void limparCampo_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("maximum");
        QTest::addColumn<QString>("expected");
        QTest::newRow("C trims and replaces") << QStringLiteral("  Pão de Açúcar  ") << "C" << 60 << "Pao de Acucar";
        QTest::newRow("C cuts before filtering") << QStringLiteral("  Pão de Açúcar  ") << "C" << 3 << "Pao";
        QTest::newRow("cut then filter, shorter") << QStringLiteral("D'Ávila") << "C" << 3 << "DA";
        QTest::newRow("C drops apostrophe") << QStringLiteral("D'Ávila (filial)") << "C" << -1 << "DAvila (filial)";
        QTest::newRow("C drops what the set lacks") << QStringLiteral("Crèche") << "C" << -1 << "Crche";
        QTest::newRow("C drops sharp s") << QStringLiteral("Straße 10") << "C" << -1 << "Strae 10";
        QTest::newRow("C drops line breaks and tabs") << QStringLiteral("a\r\nb\tc") << "C" << -1 << "abc";
        QTest::newRow("C drops what Latin-1 lacks") << QStringLiteral("Preço € 10") << "C" << -1 << "Preco  10";
        QTest::newRow("N cut to 255 after filtering") << QString(300, u'7') << "N" << -1 << QString(255, u'7');
        QTest::newRow("lower-case kind") << QStringLiteral("ç") << "c" << -1 << "c";
        QTest::newRow("N keeps point, drops comma") << "1.234,56"
                                                    << "N" << 15 << "1.23456";
        QTest::newRow("N drops minus") << "-5.00"
                                       << "N" << 15 << "5.00";
        QTest::newRow("H keeps colon") << "12:30"
                                       << "H" << -1 << "12:30";
        QTest::newRow("D date digits") << "2024-01-15"
                                       << "d" << -1 << "20240115";
        QTest::newRow("other kind trims and cuts")
            << QStringLiteral("  Açúcar;#  ") << "X" << 5 << QStringLiteral("Açúca");
        QTest::newRow("other kind no maximum") << QStringLiteral("\t'x'\n") << "z" << -1 << "'x'";
    }
    void limparCampo() {
        QFETCH(QString, text);
        QFETCH(QString, kind);
        QFETCH(int, maximum);
        QFETCH(QString, expected);
        QCOMPARE(LimparCampo(text, kind.at(0), maximum), expected);
    }

    // The clerk's lines of the additional information: one infCpl without line breaks, and back
    // into lines on the DANFE.
    void additionalInformationLines_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("infCpl");
        QTest::addColumn<QString>("danfe");
        QTest::newRow("two lines") << "123\nentrega" << "123;entrega" << "123\rentrega";
        QTest::newRow("Windows breaks, blank line, blanks") << "Pedido 7 \r\n\r\n entrega de manhã\r"
                                                            << "Pedido 7;entrega de manhã"
                                                            << "Pedido 7\rentrega de manhã";
        QTest::newRow("one line") << "Obs" << "Obs" << "Obs";
    }
    void additionalInformationLines() {
        QFETCH(QString, typed);
        QFETCH(QString, infCpl);
        QFETCH(QString, danfe);
        QCOMPARE(LinhasSeparadas(typed), infCpl);
        QCOMPARE(LinhasDoDanfe(infCpl), danfe);
    }

    void modulo11_data() {
        QTest::addColumn<QString>("digits");
        QTest::addColumn<QString>("expected");
        QTest::newRow("access key BA") << "2915129999999900019955001000000123100004567"
                                       << "4";
        QTest::newRow("access key SP") << "3516011234567800019555000000000001100000000"
                                       << "0";
        QTest::newRow("remainder 5") << "123"
                                     << "6";
        QTest::newRow("remainder 1") << "6"
                                     << "0";
        QTest::newRow("remainder 0") << "1234567890"
                                     << "0";
        QTest::newRow("weight 2 again at the ninth") << "100000000"
                                                     << "9";
        QTest::newRow("empty") << ""
                               << "0";
        // The issuer 12.ABC.345/01DE-35: each letter counts its code minus 48 ("A" is 17).
        QTest::newRow("access key with an alphanumeric CNPJ") << "35261212ABC34501DE3555001000000001112345678"
                                                               << "9";
        QTest::newRow("a letter alone, Z counting 42") << "Z"
                                        << "4";
    }
    void modulo11() {
        QFETCH(QString, digits);
        QFETCH(QString, expected);
        QCOMPARE(CalcularDigitoModulo11(digits), expected);
    }

    void modulo11RejectsOtherCharacters_data() {
        QTest::addColumn<QString>("digits");
        QTest::newRow("letter") << "12a4";
        QTest::newRow("blank") << "12 4";
        QTest::newRow("digit of another script") << QStringLiteral("12٣4");
    }
    void modulo11RejectsOtherCharacters() {
        QFETCH(QString, digits);
        QVERIFY_THROWS_EXCEPTION(ConversionError, CalcularDigitoModulo11(digits));
    }

    void accessKey() {
        const QStringList parts = {"29", "1512", "99999999000199", "55", "001", "000000123", "1", "00004567"};
        const QString joined = parts.join(QString());
        QCOMPARE(joined.size(), 43);
        QCOMPARE(
            MontarChaveAcesso(parts[0], parts[1], parts[2], parts[3], parts[4], parts[5], parts[6], parts[7], true),
            joined + QLatin1Char('4'));
        QCOMPARE(
            MontarChaveAcesso(parts[0], parts[1], parts[2], parts[3], parts[4], parts[5], parts[6], parts[7], false),
            joined);
        // Joined as given: no zeros added, nothing checked without the digit.
        QCOMPARE(MontarChaveAcesso("2", "", "X", "", "", "", "", "", false), QStringLiteral("2X"));
        // Upper-case letters count (an alphanumeric CNPJ); anything else cannot make a key.
        QCOMPARE(MontarChaveAcesso("2", "", "X", "", "", "", "", "", true), QStringLiteral("2X2"));
        QVERIFY_THROWS_EXCEPTION(ConversionError, MontarChaveAcesso("2", "", "x", "", "", "", "", "", true));
    }

    void randomNumbers() {
        QCOMPARE(NumeroAleatorio(1), 0);
        QCOMPARE(NumeroAleatorio(0), 0);

        QRandomGenerator seeded(1234);
        QRandomGenerator same(1234);
        QCOMPARE(NumeroAleatorio(99999999, &seeded), same.bounded(99999999));

        // Drawn from the secure source, not re-seeded from the clock: calls in the same instant differ.
        QSet<int> drawn;
        for (int i = 0; i < 20; ++i) {
            const int value = NumeroAleatorio(99999999);
            QVERIFY(value >= 0 && value < 99999999);
            drawn.insert(value);
        }
        QVERIFY(drawn.size() >= 19);
        for (int i = 0; i < 200; ++i) QVERIFY(NumeroAleatorio(3) < 3);
    }
};

QTEST_GUILESS_MAIN(TestTextHelpers)
#include "test_text_helpers.moc"
