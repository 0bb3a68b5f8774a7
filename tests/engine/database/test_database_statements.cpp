// The statement holder, the buffered query and the row reader on a real embedded database: exact
// amounts, dates, names of parameters, returned keys and LIKE patterns from typed text.
#include "engine/database/schema.h"
#include "engine/database/sql_statement.h"
#include "tests/support/test_database.h"

#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QtTest>

// Runs the database layer against a real embedded database: StatementHolder and executeSql for
// writes, and BufferedQuery with its RowReader and ColumnPositions for reads. initTestCase creates
// the database once, with a VALORES table holding numbers at three scales, a timestamp, a date and
// a name. All tests share that database and the data module's transaction, so rows pile up across
// tests. Checks therefore count rows before and after, or filter by markers, rather than assume an
// empty table. Several tests run the same SQL through a plain QSqlQuery and compare its record
// with the buffered one. Refusals are caught by QVERIFY_REFUSED as a DatabaseError together with
// its message.
class TestDatabaseStatements : public QObject {
    Q_OBJECT

    testsupport::TestDatabase db_;
    TDM1 &dm() { return db_.Dm(); }

    // Appends the argument to the count query, so a caller may pass a table followed by a where
    // clause, as in RowsOf("VALORES where NOME = 'depois'"). When the open throws DatabaseError
    // the count is -1, so the comparison fails instead of the test aborting.
    int RowsOf(const QString &table) {
        BufferedQuery query;
        if (!ranThrough<DatabaseError>([&] { query.open(dm(), QStringLiteral("select count(*) N from ") + table); }))
            return -1;
        return query.reader().integer("N");
    }

private slots:
    void initTestCase() {
        QVERIFY_OK(db_.Create(&error_));
        // Scales 2, 3 and 4 let one bound amount show how each column rounds it.
        QVERIFY_RUNS(
            applySqlScript(dm(),
                           "CREATE TABLE VALORES (ID INTEGER NOT NULL PRIMARY KEY, N2 NUMERIC(18,2), "
                           "N3 NUMERIC(18,3), N4 NUMERIC(18,4), QUANDO TIMESTAMP, DIA DATE, NOME VARCHAR(40));"));
    }

    // The driver would pass an amount through a double and round 1.005 down to 1.00; the holder
    // hands Firebird the decimal text, which rounds half away from zero to the column's scale.
    void amountsAreStoredExactly_data() {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("n2");
        QTest::addColumn<QString>("n3");
        QTest::addColumn<QString>("n4");
        // clang-format off
        QTest::newRow("half a cent") << "1.005" << "1.01" << "1.005" << "1.005";
        QTest::newRow("negative half") << "-1.005" << "-1.01" << "-1.005" << "-1.005";
        QTest::newRow("10.125") << "10.125" << "10.13" << "10.125" << "10.125";
        // At scale 3, 2.0005 rounds half away to 2.001. At scale 2 it becomes 2.00, which reads
        // back as "2" because amounts are written without trailing zeros.
        QTest::newRow("fourth decimal") << "2.0005" << "2" << "2.001" << "2.0005";
        QTest::newRow("large") << "123456789012.3456" << "123456789012.35" << "123456789012.346" << "123456789012.3456";
        // Rounding to 2 or 3 places carries 999999999.9999 into the next whole number, 1000000000.
        QTest::newRow("thirteen places") << "999999999.9999" << "1000000000" << "1000000000" << "999999999.9999";
        QTest::newRow("fourteen places") << "1234567890.1234" << "1234567890.12" << "1234567890.123" << "1234567890.1234";
        QTest::newRow("ten-thousandth") << "-0.0001" << "0" << "0" << "-0.0001";
        QTest::newRow("zero") << "0" << "0" << "0" << "0";
        // Beyond a double's 15 or 16 significant places: read from the stored integer.
        QTest::newRow("eighteen places") << "90000000000000.1234" << "90000000000000.12" << "90000000000000.123" << "90000000000000.1234";
        QTest::newRow("largest") << "99999999999999.9999" << "100000000000000" << "100000000000000" << "99999999999999.9999";
        QTest::newRow("most negative") << "-99999999999999.9999" << "-100000000000000" << "-100000000000000" << "-99999999999999.9999";
        QTest::newRow("every place") << "12345678901234.5678" << "12345678901234.57" << "12345678901234.568" << "12345678901234.5678";
        QTest::newRow("last unit") << "-70368744177664.0001" << "-70368744177664" << "-70368744177664" << "-70368744177664.0001";
        // clang-format on
    }
    void amountsAreStoredExactly() {
        QFETCH(QString, value);
        QFETCH(QString, n2);
        QFETCH(QString, n3);
        QFETCH(QString, n4);
        // Every row's text is a valid amount, so the parse result is used directly.
        const QVariant amount = QVariant::fromValue(*Decimal::parse(value));
        StatementHolder holder;
        // "returning ID" makes run() put the new key into result.returned, which is read by column
        // name below.
        holder.setSql(
            {"insert into VALORES (ID, N2, N3, N4)", "values (gen_id(GEN_LOGNFE, 1), :N2, :N3, :N4)", "returning ID"});
        // The same Decimal goes to all three columns, and each column's scale does its own
        // rounding.
        holder.bind("N2", amount);
        holder.bind("N3", amount);
        holder.bind("N4", amount);
        StatementResult result;
        QVERIFY_RUNS(result = holder.run(dm()));
        const int id = result.returned.value("ID").toInt();

        BufferedQuery query;
        QVERIFY_RUNS(query.open(dm(), "select N2, N3, N4 from VALORES where ID = :ID", {{"ID", id}}));
        RowReader row = query.reader();
        QCOMPARE(row.amount("N2").toString(), n2);
        QCOMPARE(row.amount("N3").toString(), n3);
        QCOMPARE(row.amount("N4").toString(), n4);
        // ok() is still true only if every read above found its column with a fitting type.
        QVERIFY(row.ok());

        // The stored value is found by the same amount.
        QVERIFY_RUNS(
            query.open(dm(), "select ID from VALORES where N4 = :N4 and ID = :ID", {{"N4", amount}, {"ID", id}}));
        QCOMPARE(query.recordCount(), 1);
    }

    void datesAndTextsRoundTrip() {
        // Day 5 and month 3 here, with 3 May in DIA, so swapped day and month would show up in D,
        // M or DIA.
        const QDateTime quando(QDate(2016, 3, 5), QTime(14, 5, 9));
        // Non-ASCII letters check that text keeps its encoding both ways.
        const QString nome = QStringLiteral("Ação São João");
        StatementResult result;
        QVERIFY_RUNS(result = executeSql(
                         dm(),
                         "insert into VALORES (ID, QUANDO, DIA, NOME) values (gen_id(GEN_LOGNFE, 1), :Q, :D, :N) "
                         "returning ID",
                         {{"Q", quando}, {"D", QDate(2016, 5, 3)}, {"N", nome}}));
        BufferedQuery query;
        QVERIFY_RUNS(query.open(dm(),
                                "select QUANDO, DIA, NOME, extract(day from QUANDO) D, extract(month from QUANDO) M "
                                "from VALORES where ID = :ID",
                                {{"ID", result.returned.value(0)}}));
        RowReader row = query.reader();
        QCOMPARE(row.dateTime("QUANDO"), quando);
        QCOMPARE(row.date("DIA"), QDate(2016, 5, 3));
        QCOMPARE(row.text("NOME"), nome);
        // Extracted by the server, so this checks what was stored, not just that writing and
        // reading are symmetric.
        QCOMPARE(row.integer("D"), 5);
        QCOMPARE(row.integer("M"), 3);
    }

    // ":cod" is not ":COD" for the driver: a statement whose names differ from the bound ones would
    // run with NULLs and change nothing. It is refused instead, naming both.
    void mismatchedParameterNamesAreRefused() {
        StatementHolder holder;
        // The statement names :NOME while the bind below uses "nome".
        holder.setSql({"insert into VALORES (ID, NOME) values (gen_id(GEN_LOGNFE, 1), :NOME)"});
        holder.bind("nome", "x");
        const int before = RowsOf("VALORES");
        QString error;
        QVERIFY_REFUSED(DatabaseError, error, holder.run(dm()));
        QVERIFY2(error.contains("NOME") && error.contains("nome"), qPrintable(error));
        // An unchanged count shows the refusal came before any insert.
        QCOMPARE(RowsOf("VALORES"), before);

        holder.bind("NOME", "y");
        QVERIFY_REFUSED(DatabaseError, error, holder.run(dm()));  // "nome" is still bound and unused
        QCOMPARE(RowsOf("VALORES"), before);
    }

    void holderWaitsUntilRun() {
        StatementHolder holder;
        QString error;
        // With no SQL set yet, run is refused.
        QVERIFY_REFUSED(DatabaseError, error, holder.run(dm()));
        holder.setSql({"insert into VALORES (ID, NOME)", "values (gen_id(GEN_LOGNFE, 1), :NOME)", "returning ID"});
        holder.bind("NOME", "depois");
        // Binding alone executes nothing.
        QCOMPARE(RowsOf("VALORES where NOME = 'depois'"), 0);
        StatementResult result;
        QVERIFY_RUNS(result = holder.run(dm()));
        QVERIFY(result.returned.value("ID").toInt() > 0);
        QCOMPARE(result.rowsAffected, 1);
        QCOMPARE(RowsOf("VALORES where NOME = 'depois'"), 1);
        // close() drops the SQL and every bound parameter, so the holder can be composed again
        // from nothing.
        holder.close();
        QVERIFY(!holder.isComposed());
        QVERIFY(holder.params().isEmpty());
    }

    // A failed statement changes nothing and leaves the shared transaction usable.
    void failureLeavesTheTransactionUsable() {
        QString error;
        // A fixed key, so the second insert with the same ID breaks the primary key.
        QVERIFY_RUNS(executeSql(dm(), "insert into VALORES (ID, NOME) values (-1, 'first')", {}));
        QVERIFY_REFUSED(DatabaseError, error,
                        executeSql(dm(), "insert into VALORES (ID, NOME) values (-1, 'again')", {}));
        QVERIFY(!error.isEmpty());
        // The error did not end IBTransaction1, so later statements can still use it.
        QVERIFY(dm().IBTransaction1.inTransaction());
        QVERIFY_RUNS(executeSql(dm(), "insert into VALORES (ID, NOME) values (gen_id(GEN_LOGNFE, 1), 'after')", {}));
        QCOMPARE(RowsOf("VALORES where NOME = 'after'"), 1);
    }

    // Statements left for a later commit go together: a rollback takes all of them back.
    void statementsCanCommitTogether() {
        const int before = RowsOf("VALORES");
        // SqlCommit::Later leaves both inserts uncommitted in the shared transaction.
        for (const char *nome : {"junto 1", "junto 2"}) {
            QVERIFY_RUNS(executeSql(dm(), "insert into VALORES (ID, NOME) values (gen_id(GEN_LOGNFE, 1), :N)",
                                    {{"N", QString::fromLatin1(nome)}}, SqlCommit::Later));
        }
        // This transaction's own count already sees both uncommitted rows.
        QCOMPARE(RowsOf("VALORES"), before + 2);
        QVERIFY_RUNS(dm().IBTransaction1.rollback());
        // Restarts the shared transaction, which the following tests and RowsOf need.
        QVERIFY_RUNS(dm().IBTransaction1.startTransaction());
        QCOMPARE(RowsOf("VALORES"), before);
    }

    void likePatternsMatchTypedTextLiterally_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("found");
        // clang-format off
        QTest::newRow("percent sign") << "10%" << QStringList{"10% off"};
        QTest::newRow("underscore") << "a_b" << QStringList{"a_b"};
        QTest::newRow("backslash") << "c\\d" << QStringList{"c\\d"};
        // Plain text still matches anywhere in the name; results come in NOME order.
        QTest::newRow("plain") << "off" << QStringList{"10% off", "100 off"};
        // clang-format on
    }
    void likePatternsMatchTypedTextLiterally() {
        QFETCH(QString, typed);
        QFETCH(QStringList, found);
        // The test function runs once per data row, so the static flag inserts the names on the
        // first row only and keeps them for the rest.
        static bool filled = false;
        if (!filled) {
            for (const char *name : {"10% off", "100 off", "a_b", "axb", "c\\d"}) {
                QVERIFY_RUNS(executeSql(dm(), "insert into VALORES (ID, NOME) values (gen_id(GEN_LOGNFE, 1), :N)",
                                        {{"N", QString::fromLatin1(name)}}));
            }
            filled = true;
        }
        BufferedQuery query;
        QVERIFY_RUNS(query.open(dm(),
                                "select NOME from VALORES where UPPER(NOME) like UPPER(:P) escape '\\' order by NOME",
                                {{"P", "%" + escapeLikeText(typed) + "%"}}));
        QStringList names;
        for (query.first(); !query.eof(); query.next()) names << query.reader().text("NOME");
        QCOMPARE(names, found);
    }

    // Rows held by the buffered query are the rows the driver's own record() gives: the same columns
    // with their types and scale, and each row its own values, NULLs included.
    void bufferedRowsMatchTheDriversRecords() {
        // The marker lets the select pick out only the rows inserted here among rows left by
        // earlier tests.
        const QString marker = QStringLiteral("buffered %1");
        for (int i = 0; i < 3; ++i) {
            QVERIFY_RUNS(executeSql(
                dm(),
                "insert into VALORES (ID, N2, N4, DIA, NOME) "
                "values (gen_id(GEN_LOGNFE, 1), :N2, :N4, :DIA, :NOME)",
                {{"N2", i == 1 ? QVariant() : QVariant::fromValue(*Decimal::parse(QStringLiteral("%1.25").arg(i)))},
                 {"N4", QVariant::fromValue(*Decimal::parse(QStringLiteral("0.%1").arg(i) + "005"))},
                 {"DIA", QDate(2016, 1, i + 1)},
                 {"NOME", marker.arg(i)}}));
        }
        const QString sql = "select ID, N2, N4, DIA, NOME from VALORES where NOME like 'buffered %' order by NOME";
        BufferedQuery buffered;
        QVERIFY_RUNS(buffered.open(dm(), sql));
        QCOMPARE(buffered.recordCount(), 3);

        // A plain QSqlQuery on the same connection handle gives the driver's own records to
        // compare against.
        QSqlQuery direct(dm().IBDatabase1.handle());
        direct.setForwardOnly(true);
        direct.setNumericalPrecisionPolicy(QSql::LowPrecisionDouble);
        QVERIFY2(direct.exec(sql), qPrintable(direct.lastError().text()));
        int rows = 0;
        for (buffered.first(); !buffered.eof(); buffered.next(), ++rows) {
            QVERIFY(direct.next());
            const QSqlRecord expected = direct.record();
            const QSqlRecord row = buffered.record();
            QCOMPARE(row.count(), expected.count());
            for (int i = 0; i < expected.count(); ++i) {
                QCOMPARE(row.fieldName(i), expected.fieldName(i));
                QCOMPARE(row.field(i).metaType(), expected.field(i).metaType());
                QCOMPARE(row.field(i).precision(), expected.field(i).precision());
                QCOMPARE(row.isNull(i), expected.isNull(i));
                // A scaled number is held exact, where the driver gives the double nearest to it.
                if (row.value(i).metaType() == QMetaType::fromType<Decimal>()) {
                    QCOMPARE(row.value(i).value<Decimal>().toDouble(), expected.value(i).toDouble());
                } else {
                    QCOMPARE(row.value(i), expected.value(i));
                }
            }
            RowReader reader = buffered.reader();
            QCOMPARE(reader.text("NOME"), marker.arg(rows));
            QCOMPARE(reader.amount("N4").toString(), QStringLiteral("0.%1").arg(rows) + "005");
            QCOMPARE(reader.isNull("N2"), rows == 1);
            QVERIFY(reader.ok());
        }
        // Both readers end after the same three rows.
        QVERIFY(!direct.next());
        QCOMPARE(rows, 3);
        QVERIFY(buffered.record().isEmpty());  // past the end
    }

    // The same for the columns of the schema's widest tables, every type among them.
    void columnsMatchTheDriversRecord_data() {
        QTest::addColumn<QString>("table");
        for (const char *table : {"PEDIDOS", "PEDIDOS_ITENS", "IMPORTACAO_NFE", "SINTEGRA_INFO", "CADASTRO"})
            QTest::newRow(table) << table;
    }
    void columnsMatchTheDriversRecord() {
        QFETCH(QString, table);
        // RDB$DATABASE has one row, so the left join gives one row even when the table is empty,
        // with its columns NULL, and the column list can be compared whatever the database holds.
        const QString sql = "select first 1 T.* from RDB$DATABASE left join " + table + " T on 1 = 1";
        BufferedQuery buffered;
        QVERIFY_RUNS(buffered.open(dm(), sql));
        QSqlQuery direct(dm().IBDatabase1.handle());
        direct.setForwardOnly(true);
        direct.setNumericalPrecisionPolicy(QSql::LowPrecisionDouble);
        QVERIFY2(direct.exec(sql), qPrintable(direct.lastError().text()));
        const QSqlRecord expected = direct.record();
        const QSqlRecord row = buffered.record();
        // More than ten columns, so a wide table is really covered.
        QVERIFY(expected.count() > 10);
        QCOMPARE(row.count(), expected.count());
        for (int i = 0; i < expected.count(); ++i) {
            QCOMPARE(row.fieldName(i), expected.fieldName(i));
            QCOMPARE(row.field(i).metaType(), expected.field(i).metaType());
            QCOMPARE(row.field(i).precision(), expected.field(i).precision());
        }
    }

    void readerNamesWhatIsMissingOrWrong() {
        BufferedQuery query;
        QVERIFY_RUNS(query.open(dm(), "select 'abc' TEXTO, cast(null as integer) NADA from RDB$DATABASE"));
        RowReader row = query.reader();
        // A NULL integer reads as 0 and is not an error.
        QCOMPARE(row.integer("NADA"), 0);
        QVERIFY(row.ok());
        // Reading text as an integer records an error that names the column.
        row.integer("TEXTO");
        QVERIFY(row.error().contains("TEXTO"));
        // A fresh reader starts with no error from the previous one.
        RowReader other = query.reader();
        other.text("NAO_EXISTE");
        QVERIFY(other.error().contains("NAO_EXISTE"));
    }

    // A name the result gives twice is read at its first place, as the driver's record finds it.
    void readerFindsARepeatedNameFirst() {
        BufferedQuery query;
        QVERIFY_RUNS(query.open(dm(), "select 1 N, 2 N from RDB$DATABASE"));
        // The record's indexOf finds the first N, and the reader must agree.
        QCOMPARE(query.record().indexOf("N"), 0);
        QCOMPARE(query.reader().integer("N"), 1);
        // Names match regardless of case, so "n" also finds the first column.
        QCOMPARE(query.reader().integer("n"), 1);
    }

    // Names are found as the driver's record finds them, whatever the spelling or the kind of text,
    // the first time and every time after, also once many other spellings have been searched for.
    void positionsFindNamesAsTheRecordDoes_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("index");
        QTest::newRow("exact") << "VALOR" << 0;
        QTest::newRow("lower case") << "valor" << 0;
        QTest::newRow("mixed case") << "Valor_Total" << 1;
        // A prefix or a longer name is not found: only whole names match.
        QTest::newRow("prefix of another") << "VALOR_T" << -1;
        QTest::newRow("longer than a name") << "VALOR_TOTAL_" << -1;
        // "cEAN" is quoted in the SQL so the column keeps its mixed case, yet both spellings must
        // find it.
        QTest::newRow("quoted mixed name") << "cEAN" << 2;
        QTest::newRow("quoted name in capitals") << "CEAN" << 2;
        QTest::newRow("missing") << "NAO_EXISTE" << -1;
        QTest::newRow("not ASCII") << QStringLiteral("VALÔR") << -1;
        QTest::newRow("empty") << "" << -1;
    }
    void positionsFindNamesAsTheRecordDoes() {
        QFETCH(QString, name);
        QFETCH(int, index);
        BufferedQuery query;
        QVERIFY_RUNS(query.open(dm(), "select 1 VALOR, 2 VALOR_TOTAL, 3 \"cEAN\" from RDB$DATABASE"));
        const ColumnPositions &positions = *query.positions();
        // The record's own indexOf is the reference every other lookup must equal.
        QCOMPARE(positions.structure().indexOf(name), index);
        const QByteArray utf8 = name.toUtf8();
        // Two rounds with a hundred other names searched in between show that the answer does not
        // change with what was looked up before.
        for (int round = 0; round < 2; ++round) {
            QCOMPARE(positions.indexOf(name), index);
            // The same bytes are given as a UTF-8 view and as a Latin-1 view, so every kind of
            // text is checked; for "VALÔR" neither reading is found.
            QCOMPARE(positions.indexOf(QUtf8StringView(utf8)), index);
            QCOMPARE(positions.indexOf(QLatin1StringView(utf8)), index);
            for (int other = 0; other < 100; ++other) positions.indexOf(QStringLiteral("OUTRO_%1").arg(other));
        }
        // has() agrees with the index: true exactly when the name was found.
        QCOMPARE(query.reader().has(name), index >= 0);
    }

    // A script stops at the statement the database refuses and names its line; the statements before
    // it stay, each committed on its own, and the shared transaction goes on.
    void refusedScriptStatementNamesItsLine() {
        QString error;
        QVERIFY_REFUSED(DatabaseError, error,
                        applySqlScript(dm(), "CREATE TABLE ANTES_DA_FALHA (X INTEGER);\n\n"
                                             "CREATE TABLE FALHA (Y NO_SUCH_TYPE);\n"
                                             "CREATE TABLE DEPOIS_DA_FALHA (Z INTEGER);\n"));
        // The line is counted in the script text with the blank line included, so 3 points at the
        // CREATE TABLE FALHA statement.
        QVERIFY2(error.startsWith(QLatin1String("Erro no comando da linha 3 do script: ")), qPrintable(error));
        QVERIFY(dm().IBTransaction1.inTransaction());
        // A count of 0, not -1, shows the first table exists and was committed before the failure.
        QCOMPARE(RowsOf("ANTES_DA_FALHA"), 0);
        BufferedQuery tables;
        QVERIFY_RUNS(tables.open(dm(), "select RDB$RELATION_NAME from RDB$RELATIONS where RDB$RELATION_NAME in "
                                       "('FALHA', 'DEPOIS_DA_FALHA')"));
        // Neither the refused table nor the one after it was created.
        QVERIFY(tables.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestDatabaseStatements)
#include "test_database_statements.moc"
