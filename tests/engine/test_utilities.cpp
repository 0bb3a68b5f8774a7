// Digit filter, CPF and CNPJ check digits, text removal, state codes and the date texts.
#include "engine/text_helpers.h"

#include <QLocale>
#include <QtTest>

class TestUtilities : public QObject {
    Q_OBJECT

private slots:
    void digits_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("comma kept") << "12.345,67-A"
                                    << "12345,67";
        QTest::newRow("letter before") << "C3"
                                       << "3";
        QTest::newRow("none") << "abc"
                              << "";
        QTest::newRow("other scripts are not digits") << QStringLiteral("١٢3") << "3";
    }
    void digits() {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(SomenteNumeros(text), expected);
        QVERIFY(CaracterNumerico(QLatin1Char(',')));
        QVERIFY(!CaracterNumerico(QLatin1Char('.')));
    }

    void cpf_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::newRow("valid") << "529.982.247-25" << true;
        QTest::newRow("wrong second digit") << "529.982.247-24" << false;
        QTest::newRow("wrong first digit") << "529.982.247-35" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("no digits") << "abc" << false;
        QTest::newRow("single zero, padded") << "0" << true;
        QTest::newRow("eleven equal digits") << "111.111.111-11" << true;
        QTest::newRow("comma") << "1,2" << false;
        QTest::newRow("judged on the first 11 digits") << "52998224725999" << true;
        QTest::newRow("short, padded with zeros") << "5299822472" << false;
    }
    void cpf() {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QCOMPARE(ValidarCPF(text), valid);
    }

    void cnpj_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::newRow("valid") << "11.222.333/0001-81" << true;
        QTest::newRow("wrong second digit") << "11.222.333/0001-80" << false;
        QTest::newRow("wrong first digit") << "11.222.333/0001-91" << false;
        QTest::newRow("empty passes") << "" << true;
        QTest::newRow("no digits passes") << "abc" << true;
        QTest::newRow("placeholder") << "99.999.999/0001-99" << false;
        QTest::newRow("comma") << "11,222" << false;
        QTest::newRow("judged on the first 14 digits") << "112223330001819" << true;
        QTest::newRow("alphanumeric, Receita's example") << "12.ABC.345/01DE-35" << true;
        QTest::newRow("alphanumeric, lower case") << "12.abc.345/01de-35" << true;
        QTest::newRow("alphanumeric, wrong second digit") << "12.ABC.345/01DE-36" << false;
        QTest::newRow("alphanumeric, wrong first digit") << "12.ABC.345/01DE-45" << false;
        QTest::newRow("alphanumeric, not cut to 14") << "12ABC34501DE350" << false;
    }
    void cnpj() {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QCOMPARE(ValidarCNPJ(text), valid);
    }

    void removal_data() {
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("caracter");
        QTest::addColumn<QString>("texto");
        QTest::newRow("slashes of a date") << "/"
                                           << "15/01/2024"
                                           << "15012024"
                                           << "15012024";
        QTest::newRow("thousands points") << "."
                                          << "1.234.567"
                                          << "1234567"
                                          << "1234567";
        QTest::newRow("two characters") << "//"
                                        << "a//b/c"
                                        << "a//b/c"
                                        << "ab/c";
        QTest::newRow("empty") << ""
                               << "a.b"
                               << "a.b"
                               << "a.b";
        QTest::newRow("no overlap") << "aa"
                                    << "aaa"
                                    << "aaa"
                                    << "a";
    }
    void removal() {
        QFETCH(QString, what);
        QFETCH(QString, text);
        QFETCH(QString, caracter);
        QFETCH(QString, texto);
        QCOMPARE(RemoverCaracter(what, text), caracter);
        QCOMPARE(RemoverTexto(what, text), texto);
    }

    void stateCodes_data() {
        QTest::addColumn<QString>("sigla");
        QTest::addColumn<int>("code");
        const QList<std::pair<const char *, int>> table = {
            {"RO", 11}, {"AC", 12}, {"AM", 13}, {"RR", 14}, {"PA", 15}, {"AP", 16}, {"TO", 17}, {"MA", 21},
            {"PI", 22}, {"CE", 23}, {"RN", 24}, {"PB", 25}, {"PE", 26}, {"AL", 27}, {"SE", 28}, {"BA", 29},
            {"MG", 31}, {"ES", 32}, {"RJ", 33}, {"SP", 35}, {"PR", 41}, {"SC", 42}, {"RS", 43}, {"MS", 50},
            {"MT", 51}, {"GO", 52}, {"DF", 53}, {"CO", -1}, {"VN", -2}, {"VR", -3}};
        for (const auto &[sigla, code] : table) QTest::newRow(sigla) << QString::fromLatin1(sigla) << code;
        QTest::newRow("lower case") << "ba" << -1;
        QTest::newRow("leading blank") << " BA" << -1;
        QTest::newRow("empty") << "" << -1;
        QTest::newRow("blank") << "  " << -1;
        QTest::newRow("unknown") << "EX" << -1;
    }
    void stateCodes() {
        QFETCH(QString, sigla);
        QFETCH(int, code);
        QCOMPARE(CodigoUF(sigla), code);
    }

    void dateTexts_data() {
        QTest::addColumn<QDateTime>("moment");
        QTest::addColumn<QString>("month");
        QTest::addColumn<QString>("dateTime");
        QTest::newRow("day") << QDateTime(QDate(2024, 1, 15), QTime(9, 5, 7)) << "012024"
                             << "15/01/2024 09:05:07";
        QTest::newRow("exactly midnight") << QDateTime(QDate(2024, 12, 1), QTime(0, 0)) << "122024"
                                          << "01/12/2024";
        QTest::newRow("just after midnight") << QDateTime(QDate(2024, 12, 1), QTime(0, 0, 1)) << "122024"
                                             << "01/12/2024 00:00:01";
    }
    void dateTexts() {
        QFETCH(QDateTime, moment);
        QFETCH(QString, month);
        QFETCH(QString, dateTime);
        // The texts never follow the locale.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        QCOMPARE(monthText(moment.date()), month);
        QCOMPARE(dateTimeText(moment), dateTime);
        QLocale::setDefault(QLocale::c());
    }
};

QTEST_GUILESS_MAIN(TestUtilities)
#include "test_utilities.moc"
