// Reading SQL text: splitting scripts into statements, finding placeholders, escaping LIKE text.
#include "engine/database/sql_script.h"
#include "engine/database/sql_statement.h"
#include "tests/support/test_helpers.h"

#include <QtTest>

class TestSqlText : public QObject {
    Q_OBJECT

private slots:
    void split_data() {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QStringList>("statements");
        QTest::addColumn<QList<int>>("lines");

        // clang-format off
        QTest::newRow("two statements") << "CREATE TABLE A (X INTEGER);\nCREATE TABLE B (Y INTEGER);\n"
                                        << QStringList{"CREATE TABLE A (X INTEGER)", "CREATE TABLE B (Y INTEGER)"}
                                        << QList<int>{1, 2};
        QTest::newRow("terminator inside a string")
            << "INSERT INTO T VALUES ('a;b', 'it''s; fine');" << QStringList{"INSERT INTO T VALUES ('a;b', 'it''s; fine')"}
            << QList<int>{1};
        QTest::newRow("terminator inside comments")
            << "-- one; two\nSELECT 1 FROM X; /* three;\nfour */ SELECT 2 FROM Y;"
            << QStringList{"-- one; two\nSELECT 1 FROM X", "/* three;\nfour */ SELECT 2 FROM Y"} << QList<int>{1, 2};
        QTest::newRow("terminator inside a quoted name")
            << "CREATE TABLE \"A;B\" (X INTEGER);" << QStringList{"CREATE TABLE \"A;B\" (X INTEGER)"} << QList<int>{1};
        QTest::newRow("set term around a trigger")
            << "SET TERM ^ ;\nCREATE TRIGGER T FOR X AS\nBEGIN\n  NEW.A = 1;\nEND^\nSET TERM ; ^\nSELECT 1 FROM Y;"
            << QStringList{"CREATE TRIGGER T FOR X AS\nBEGIN\n  NEW.A = 1;\nEND", "SELECT 1 FROM Y"} << QList<int>{2, 7};
        QTest::newRow("two-character terminator")
            << "SET TERM ^^ ;\nCREATE PROCEDURE P AS\nBEGIN\n  EXIT;\nEND^^\nSET TERM ; ^^\nSELECT 1 FROM Y;"
            << QStringList{"CREATE PROCEDURE P AS\nBEGIN\n  EXIT;\nEND", "SELECT 1 FROM Y"} << QList<int>{2, 7};
        QTest::newRow("statement right after SET TERM")
            << "SET TERM ^^ ;X^^SET TERM ; ^^Y;" << QStringList{"X", "Y"} << QList<int>{1, 1};
        QTest::newRow("q-string with braces")
            << "INSERT INTO T VALUES (q'{it's; q}');\nSELECT 2 FROM Y;"
            << QStringList{"INSERT INTO T VALUES (q'{it's; q}')", "SELECT 2 FROM Y"} << QList<int>{1, 2};
        QTest::newRow("q-string delimiters")
            << "SELECT Q'(a;')', q'[b;']', q'<c;'>', q'!d;'!' FROM X;"
            << QStringList{"SELECT Q'(a;')', q'[b;']', q'<c;'>', q'!d;'!' FROM X"} << QList<int>{1};
        QTest::newRow("q-string over lines")
            << "SELECT q'{a\n';\n}' FROM X;\nSELECT 2 FROM Y;"
            << QStringList{"SELECT q'{a\n';\n}' FROM X", "SELECT 2 FROM Y"} << QList<int>{1, 4};
        QTest::newRow("q-string right after a terminator ending in a letter")
            << "SET TERM GO ;\nSELECT 1 FROM XGOq'{it's GO}'GO" << QStringList{"SELECT 1 FROM X", "q'{it's GO}'"}
            << QList<int>{2, 2};
        QTest::newRow("q ending a name is no q-string")
            << "SELECT 1 FROM seq'';\nSELECT 2 FROM Y;" << QStringList{"SELECT 1 FROM seq''", "SELECT 2 FROM Y"}
            << QList<int>{1, 2};
        QTest::newRow("last statement without terminator")
            << "SELECT 1 FROM X;\n\nSELECT 2 FROM Y  \n" << QStringList{"SELECT 1 FROM X", "SELECT 2 FROM Y"}
            << QList<int>{1, 3};
        QTest::newRow("only comments and blanks") << "-- nothing\n/* at all */\n;;\n" << QStringList{} << QList<int>{};
        // clang-format on
    }
    void split() {
        QFETCH(QString, script);
        QFETCH(QStringList, statements);
        QFETCH(QList<int>, lines);
        QList<SqlScriptStatement> found;
        QVERIFY_RUNS(found = splitSqlScript(script));
        QStringList texts;
        QList<int> starts;
        for (const SqlScriptStatement &s : found) {
            texts << s.text;
            starts << s.line;
            QCOMPARE(script.mid(s.position, s.text.size()), s.text);
        }
        QCOMPARE(texts, statements);
        QCOMPARE(starts, lines);
    }

    void splitRefusesOpenText_data() {
        QTest::addColumn<QString>("script");
        // clang-format off
        QTest::newRow("string") << "SELECT 1 FROM X;\nINSERT INTO T VALUES ('open;";
        QTest::newRow("comment") << "SELECT 1 FROM X; /* never closed";
        QTest::newRow("q-string") << "SELECT 1 FROM X;\nSELECT q'{open' FROM X;";

        // clang-format on
    }
    void splitRefusesOpenText() {
        QFETCH(QString, script);
        QList<SqlScriptStatement> found;
        QString error;
        QVERIFY_REFUSED(DatabaseError, error, found = splitSqlScript(script));
        QVERIFY(error.contains(QLatin1String("linha")));
    }

    void placeholders_data() {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QStringList>("names");
        // clang-format off
        QTest::newRow("exact spelling, once each")
            << "update PEDIDOS set NUM_NF = :NUM_NF where COD_PEDIDOS = :COD_PEDIDOS or COD_PEDIDOS = :cod_pedidos "
               "or NUM_NF = :NUM_NF"
            << QStringList{"NUM_NF", "COD_PEDIDOS", "cod_pedidos"};
        QTest::newRow("not in strings or comments")
            << "select ':X' from T -- :Y\n where A = :A /* :B */" << QStringList{"A"};
        QTest::newRow("numbered, as the searches write them") << "where UPPER(NOME) LIKE UPPER(:1)"
                                                               << QStringList{"1"};
        QTest::newRow("a name with a prefix of another") << "values (:VALOR, :VALOR_TOTAL)"
                                                         << QStringList{"VALOR", "VALOR_TOTAL"};
        // clang-format on
    }
    void placeholders() {
        QFETCH(QString, sql);
        QFETCH(QStringList, names);
        QCOMPARE(sqlPlaceholders(sql), names);
    }

    void likeText() {
        QCOMPARE(escapeLikeText(QStringLiteral("10% a_b \\x")), QStringLiteral("10\\% a\\_b \\\\x"));
        QCOMPARE(escapeLikeText(QStringLiteral("São Paulo")), QStringLiteral("São Paulo"));
    }
};

QTEST_GUILESS_MAIN(TestSqlText)
#include "test_sql_text.moc"
