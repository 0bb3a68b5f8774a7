// The schema script and the reference data on a real embedded database: creation, keys, counters,
// and the delete-and-reinsert sequences with which the windows save an order's child rows.
#include "engine/database/schema.h"
#include "engine/database/sql_statement.h"
#include "tests/support/test_database.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtTest>

#include <algorithm>
#include <atomic>
#include <tuple>

namespace {

int Scalar(TDM1 &dm, const QString &sql, const SqlParams &params = {}) {
    BufferedQuery query;
    try {
        query.open(dm, sql, params);
    } catch (const DatabaseError &e) {
        QVNFE_FAIL_TEST(sql + QStringLiteral(": ") + e.message());
    }
    return query.isEmpty() ? -1 : query.reader().integer(query.record().fieldName(0));
}

int Insert(TDM1 &dm, const QString &sql, const SqlParams &params = {}) {
    StatementResult result;
    try {
        result = executeSql(dm, sql, params);
    } catch (const DatabaseError &e) {
        QVNFE_FAIL_TEST(sql + QStringLiteral(": ") + e.message());
    }
    return result.returned.value(0).toInt();
}

void exec(TDM1 &dm, const QString &sql) {
    try {
        executeSql(dm, sql, {});
    } catch (const DatabaseError &e) {
        QVNFE_FAIL_TEST(sql + QStringLiteral(": ") + e.message());
    }
}

QStringList Column(TDM1 &dm, const QString &sql) {
    BufferedQuery query;
    try {
        query.open(dm, sql);
    } catch (const DatabaseError &e) {
        QVNFE_FAIL_TEST(sql + QStringLiteral(": ") + e.message());
    }
    QStringList values;
    for (query.first(); !query.eof(); query.next()) values << query.record().value(0).toString().trimmed();
    return values;
}

QByteArray FileHash(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

// One line per row of `sql`, its columns joined by blanks; texts (the sources' BLOBs among them)
// are decoded, and a source is given by a digest, which tells a change as well as its text would.
QStringList Lines(TDM1 &dm, const QString &prefix, const QString &sql, int sourceColumn = -1) {
    BufferedQuery query;
    try {
        query.open(dm, sql);
    } catch (const DatabaseError &e) {
        QVNFE_FAIL_TEST(sql + QStringLiteral(": ") + e.message());
    }
    QStringList lines;
    for (query.first(); !query.eof(); query.next()) {
        const QSqlRecord record = query.record();
        QStringList fields{prefix};
        for (int i = 0; i < record.count(); ++i) {
            const QVariant value = record.value(i);
            QString text = value.isNull()                            ? QStringLiteral("-")
                           : value.typeId() == QMetaType::QByteArray ? QString::fromUtf8(value.toByteArray())
                                                                     : value.toString();
            text = text.trimmed();
            if (i == sourceColumn)
                text = QString::fromLatin1(
                    QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex().left(16));
            fields << text.replace(QLatin1Char('\n'), QLatin1Char(' '));
        }
        lines << fields.join(QLatin1Char(' '));
    }
    return lines;
}

// SchemaMetadata of the schema this program knows, kept beside this test.
QStringList KnownSchemaMetadata() {
    QFile known(QStringLiteral(QVNFE_SCHEMA_METADATA));
    if (!known.open(QIODevice::ReadOnly | QIODevice::Text)) QVNFE_FAIL_TEST(known.fileName() + known.errorString());
    return QString::fromUtf8(known.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// What the schema defines, read from Firebird's own tables: every table and its columns with their
// types, defaults and nullability, the keys and indexes, generators, triggers and procedures with
// their parameters and sources. Names Firebird makes up (the columns' own domains, the NOT NULL
// constraints) depend on the order things were made in and are left out.
QStringList SchemaMetadata(TDM1 &dm) {
    const QString user = QStringLiteral("coalesce(%1RDB$SYSTEM_FLAG, 0) = 0");
    QStringList lines;
    lines << Lines(
        dm, "TABLE",
        "select RDB$RELATION_NAME, RDB$RELATION_TYPE from RDB$RELATIONS where " + user.arg("") + " order by 1");
    lines << Lines(dm, "COLUMN",
                   "select rf.RDB$RELATION_NAME, rf.RDB$FIELD_POSITION, rf.RDB$FIELD_NAME, f.RDB$FIELD_TYPE, "
                   "f.RDB$FIELD_SUB_TYPE, f.RDB$FIELD_LENGTH, f.RDB$CHARACTER_LENGTH, f.RDB$FIELD_PRECISION, "
                   "f.RDB$FIELD_SCALE, f.RDB$CHARACTER_SET_ID, rf.RDB$COLLATION_ID, rf.RDB$NULL_FLAG, "
                   "f.RDB$NULL_FLAG, rf.RDB$DEFAULT_SOURCE, f.RDB$DEFAULT_SOURCE, f.RDB$COMPUTED_SOURCE, "
                   "iif(rf.RDB$FIELD_SOURCE starting with 'RDB$', '-', rf.RDB$FIELD_SOURCE) "
                   "from RDB$RELATION_FIELDS rf join RDB$FIELDS f on f.RDB$FIELD_NAME = rf.RDB$FIELD_SOURCE where " +
                       user.arg("rf.") + " order by 1, 2");
    lines << Lines(dm, "CONSTRAINT",
                   "select c.RDB$RELATION_NAME, c.RDB$CONSTRAINT_NAME, c.RDB$CONSTRAINT_TYPE, c.RDB$INDEX_NAME, "
                   "r.RDB$CONST_NAME_UQ, r.RDB$UPDATE_RULE, r.RDB$DELETE_RULE from RDB$RELATION_CONSTRAINTS c "
                   "left join RDB$REF_CONSTRAINTS r on r.RDB$CONSTRAINT_NAME = c.RDB$CONSTRAINT_NAME "
                   "join RDB$RELATIONS t on t.RDB$RELATION_NAME = c.RDB$RELATION_NAME "
                   "where c.RDB$CONSTRAINT_TYPE <> 'NOT NULL' and " +
                       user.arg("t.") + " order by 1, 2");
    lines << Lines(dm, "INDEX",
                   "select i.RDB$RELATION_NAME, i.RDB$INDEX_NAME, i.RDB$UNIQUE_FLAG, i.RDB$INDEX_TYPE, "
                   "i.RDB$INDEX_INACTIVE, i.RDB$FOREIGN_KEY, i.RDB$EXPRESSION_SOURCE from RDB$INDICES i where " +
                       user.arg("i.") + " order by 1, 2");
    lines << Lines(dm, "SEGMENT",
                   "select s.RDB$INDEX_NAME, s.RDB$FIELD_POSITION, s.RDB$FIELD_NAME from RDB$INDEX_SEGMENTS s "
                   "join RDB$INDICES i on i.RDB$INDEX_NAME = s.RDB$INDEX_NAME where " +
                       user.arg("i.") + " order by 1, 2");
    lines << Lines(dm, "GENERATOR",
                   "select RDB$GENERATOR_NAME, RDB$INITIAL_VALUE, RDB$GENERATOR_INCREMENT from RDB$GENERATORS "
                   "where " +
                       user.arg("") + " order by 1");
    lines << Lines(dm, "TRIGGER",
                   "select RDB$TRIGGER_NAME, RDB$RELATION_NAME, RDB$TRIGGER_TYPE, RDB$TRIGGER_SEQUENCE, "
                   "RDB$TRIGGER_INACTIVE, RDB$TRIGGER_SOURCE from RDB$TRIGGERS where " +
                       user.arg("") + " order by 1",
                   5);
    lines << Lines(dm, "PROCEDURE",
                   "select RDB$PROCEDURE_NAME, RDB$PROCEDURE_TYPE, RDB$PROCEDURE_SOURCE from RDB$PROCEDURES where " +
                       user.arg("") + " order by 1",
                   2);
    lines << Lines(dm, "PARAMETER",
                   "select p.RDB$PROCEDURE_NAME, p.RDB$PARAMETER_TYPE, p.RDB$PARAMETER_NUMBER, p.RDB$PARAMETER_NAME, "
                   "f.RDB$FIELD_TYPE, f.RDB$FIELD_SUB_TYPE, f.RDB$FIELD_LENGTH, f.RDB$FIELD_PRECISION, "
                   "f.RDB$FIELD_SCALE, p.RDB$NULL_FLAG, p.RDB$PARAMETER_MECHANISM, p.RDB$DEFAULT_SOURCE "
                   "from RDB$PROCEDURE_PARAMETERS p join RDB$FIELDS f on f.RDB$FIELD_NAME = p.RDB$FIELD_SOURCE "
                   "where " +
                       user.arg("p.") + " order by 1, 2, 3");
    return lines;
}

// Orders enough for several stretches of an update that goes over them, each recipient with the
// parts "CLI" and "LTD".
constexpr int kOrders = 400;
// Orders per stretch where a test sets it.
constexpr int kStretch = 25;

void InsertOrders(TDM1 &dm, int count) {
    try {
        applySqlScript(
            dm, QStringLiteral("SET TERM ^ ; EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < %1) DO BEGIN "
                               "INSERT INTO PEDIDOS (NUM_NF, NOME_DESTINATARIO, DATAHORA_EMISSAO) VALUES (:I, "
                               "'CLIENTE ' || :I || ' COMERCIO LTDA', DATEADD(:I MINUTE TO TIMESTAMP '2024-01-01 "
                               "08:00')); I = I + 1; END END^ SET TERM ; ^")
                    .arg(count));
    } catch (const DatabaseError &e) {
        QVNFE_FAIL_TEST(e.message());
    }
}

// Every row of the search parts, one a line.
QStringList SearchParts(TDM1 &dm) {
    return Column(dm, QStringLiteral("select CAMPO || '|' || PARTE || '|' || COD_PEDIDOS || '|' || "
                                     "coalesce(cast(DATAHORA_EMISSAO as varchar(30)), '-') from PEDIDOS_BUSCA_PARTES "
                                     "order by 1"));
}

// Takes a database back to the release before (schema version 7): the search of schema 6, without
// the pieces that end in blanks and the index of the access keys.
QString ReleaseBefore() {
    QFile ordem(QStringLiteral(":/qvnfe/database/sql/pedidos_busca_ordem.sql"));
    if (!ordem.open(QIODevice::ReadOnly)) QVNFE_FAIL_TEST(ordem.errorString());
    return QString::fromUtf8(ordem.readAll()) +
           QStringLiteral(
               "DELETE FROM PEDIDOS_BUSCA_PARTES WHERE POSITION(ASCII_CHAR(1) IN PARTE) > 0; "
               "DROP INDEX IX_PEDIDOS_CHAVE_NFE; UPDATE VERSAO_SCHEMA SET VERSAO = 7;");
}

// Takes a database back to before the parts had their emission (schema version 5), and their
// pieces ending in blanks (version 8).
const QString kWithoutPartsEmission = QStringLiteral(
    "DELETE FROM PEDIDOS_BUSCA_PARTES WHERE POSITION(ASCII_CHAR(1) IN PARTE) > 0; "
    "DROP TRIGGER PEDIDOS_BUSCA_PARTES_AIUD; DROP PROCEDURE PEDIDOS_BUSCA_ACHAR; "
    "DROP PROCEDURE PEDIDOS_BUSCA_GRAVAR_PARTES; "
    "DROP PROCEDURE PEDIDOS_BUSCA_APAGAR_PARTES; DROP INDEX IX_PEDIDOS_BUSCA_PARTES_LISTA; "
    "ALTER TABLE PEDIDOS_BUSCA_PARTES DROP DATAHORA_EMISSAO; ");

}  // namespace

class TestDatabaseSchema : public QObject {
    Q_OBJECT

    testsupport::TestDatabase db_;
    TDM1 &dm() { return db_.Dm(); }

    // An order with two items (products 7 and 8), two instalments, a referenced document, an event,
    // a log row, and an import declaration with two additions on the item of product 7.
    struct Order {
        int pedido = 0;
        int item7 = 0;
        int declaracao = 0;
    };
    Order MakeOrder() {
        Order o;
        o.pedido = Insert(dm(), QStringLiteral("insert into PEDIDOS (NOME_DESTINATARIO) values ('Cliente') "
                                               "returning COD_PEDIDOS"));
        const SqlParams pedido{{QStringLiteral("P"), o.pedido}};
        const QString item = QStringLiteral(
            "insert into PEDIDOS_ITENS (COD_PEDIDOS, NUM_ITEM, COD_PRODUTOS) "
            "values (:P, :N, :PROD) returning COD_PEDIDOS_ITENS");
        o.item7 = Insert(dm(), item, pedido + SqlParams{{"N", 1}, {"PROD", 7}});
        Insert(dm(), item, pedido + SqlParams{{"N", 2}, {"PROD", 8}});
        const QString parcela = QStringLiteral(
            "insert into COBRANCA_NFE (COD_PEDIDOS, NUM_DUPLICATA, DATA_VENC, VALOR, "
            "NUM_ITEM) values (:P, :D, :V, :X, :N) returning COD_COBRANCA_NFE");
        Insert(dm(), parcela,
               pedido + SqlParams{{"D", "001"},
                                  {"V", QDate(2024, 3, 10)},
                                  {"X", QVariant::fromValue(Decimal::fromInteger(50))},
                                  {"N", 1}});
        Insert(dm(), parcela,
               pedido + SqlParams{{"D", "002"},
                                  {"V", QDate(2024, 4, 10)},
                                  {"X", QVariant::fromValue(Decimal::fromInteger(50))},
                                  {"N", 2}});
        Insert(dm(),
               QStringLiteral("insert into NOTA_REFERENCIADA (COD_PEDIDOS, TIPO_DOC, CHAVE_ACESSO) values (:P, 0, "
                              "'35240112345678000195550010000000011000000019') returning COD_NOTA_REFERENCIADA"),
               pedido);
        Insert(dm(),
               QStringLiteral("insert into EVENTO_NFE (COD_PEDIDOS, TP_EVENTO, NSEQEVENTO) values (:P, '110110', 1) "
                              "returning COD_EVENTO_NFE"),
               pedido);
        Insert(dm(),
               QStringLiteral("insert into LOGNFE (COD_PEDIDOS, FNC_NFE, DATAHORA) values (:P, 'geraNota', :D) "
                              "returning COD_LOGNFE"),
               pedido + SqlParams{{"D", QDateTime(QDate(2024, 3, 1), QTime(9, 30))}});
        o.declaracao = Insert(dm(),
                              QStringLiteral("insert into IMPORTACAO_NFE (COD_IMPORTACAO, COD_PEDIDOS, "
                                             "COD_PEDIDOS_ITENS, COD_PRODUTOS, NUMERO, DATA) values (:K, :P, :I, 7, "
                                             "'DI-1', '2024-02-20') returning COD_IMPORTACAO"),
                              pedido + SqlParams{{"K", QVariant()}, {"I", o.item7}});
        const QString adicao = QStringLiteral(
            "insert into ADICAO_IMPORTACAO_NFE (COD_IMPORTACAO, NUMERO, DESCONTO) "
            "values (:D, :N, 0) returning COD_ADICAO_IMPORTACAO_NFE");
        Insert(dm(), adicao, {{"D", QString::number(o.declaracao)}, {"N", "1"}});
        Insert(dm(), adicao, {{"D", QString::number(o.declaracao)}, {"N", "2"}});
        return o;
    }

    int CountOf(const QString &table, int pedido) {
        return Scalar(dm(), QStringLiteral("select count(*) from %1 where COD_PEDIDOS = :P").arg(table),
                      {{"P", pedido}});
    }
    int AdditionsOf(int declaracao) {
        return Scalar(dm(), QStringLiteral("select count(*) from ADICAO_IMPORTACAO_NFE where COD_IMPORTACAO = :D"),
                      {{"D", declaracao}});
    }

private slots:
    void initTestCase() { QVERIFY_OK(db_.Create(&error_)); }

    void referenceDataIsLoaded_data() {
        QTest::addColumn<QString>("table");
        QTest::addColumn<int>("rows");
        // clang-format off
        QTest::newRow("states and EX") << "UF" << 28;
        QTest::newRow("municipalities") << "MUNICIPIO" << 5571;
        QTest::newRow("countries") << "PAISES" << 252;
        QTest::newRow("CFOP") << "CFOP_CODIGO" << 587;
        QTest::newRow("tax situations") << "SITUACAO_TRIBUTARIA" << 68;
        QTest::newRow("schema version") << "VERSAO_SCHEMA" << 1;
        // clang-format on
    }
    void referenceDataIsLoaded() {
        QFETCH(QString, table);
        QFETCH(int, rows);
        QCOMPARE(Scalar(dm(), QStringLiteral("select count(*) from ") + table), rows);
    }

    void referenceTextsKeepTheirAccents() {
        QCOMPARE(Column(dm(), "select DESC_MUN from MUNICIPIO where COD_MUN_IBGE = 3550308"), QStringList{"São Paulo"});
        QCOMPARE(Column(dm(), "select DESC_UF from UF where COD_UF_IBGE = 99"), QStringList{"EX"});
        QCOMPARE(Column(dm(), "select DESC_PAIS from PAISES where COD_PAIS_BACEN = 1058"), QStringList{"BRASIL"});
        QCOMPARE(Column(dm(), "select DESC_OPERACAO from CFOP_CODIGO where COD_CFOP_CODIGO = 5102"),
                 QStringList{"Venda de mercadoria adquirida ou recebida de terceiros"});
    }

    void everyIcmsSituationIsOffered() {
        QCOMPARE(Column(dm(),
                        "select COD_ST from SITUACAO_TRIBUTARIA where ICMS = 1 and ENABLED = 1 and "
                        "SIMPLES_NACIONAL = 1 order by COD_ST"),
                 (QStringList{"101", "102", "103", "201", "202", "203", "300", "400", "500", "900"}));
        QCOMPARE(Column(dm(),
                        "select COD_ST from SITUACAO_TRIBUTARIA where ICMS = 1 and ENABLED = 1 and "
                        "SIMPLES_NACIONAL = 0 order by COD_ST"),
                 (QStringList{"00", "10", "20", "30", "40", "41", "50", "51", "60", "70", "90"}));
        // One code, two taxes: each has its own row.
        QCOMPARE(Scalar(dm(), "select count(*) from SITUACAO_TRIBUTARIA where COD_ST = '00'"), 2);
    }

    void schemaVersionIsRecorded() {
        int version = 0;
        QVERIFY_RUNS(version = readSchemaVersion(dm()));
        QCOMPARE(version, kSchemaVersion);
    }

    // A new database is the first schema with every update applied in order: it must define what
    // the schema known to this program defines, object for object.
    void newDatabaseHasTheKnownSchema() {
        const QStringList made = SchemaMetadata(dm());
        const QStringList expected = KnownSchemaMetadata();
        QVERIFY(!expected.isEmpty());
        if (made != expected) {
            QFile actual(QStringLiteral("schema_metadata.actual.txt"));
            if (actual.open(QIODevice::WriteOnly | QIODevice::Text))
                actual.write((made.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
            for (qsizetype i = 0; i < std::max(made.size(), expected.size()); ++i) {
                QCOMPARE(made.value(i), expected.value(i));
            }
        }
    }

    void noColumnIsFixedWidthText() {
        // Type 14 is CHAR; its blank padding would break exact comparisons of codes.
        QCOMPARE(Column(dm(),
                        "select trim(rf.RDB$RELATION_NAME) || '.' || trim(rf.RDB$FIELD_NAME) "
                        "from RDB$RELATION_FIELDS rf join RDB$FIELDS f on f.RDB$FIELD_NAME = rf.RDB$FIELD_SOURCE "
                        "join RDB$RELATIONS r on r.RDB$RELATION_NAME = rf.RDB$RELATION_NAME "
                        "where coalesce(r.RDB$SYSTEM_FLAG, 0) = 0 and f.RDB$FIELD_TYPE = 14"),
                 QStringList{});
    }

    void missingKeysAreGenerated_data() {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("columns");
        QTest::addColumn<QString>("values");
        const QString order = QStringLiteral("(select max(COD_PEDIDOS) from PEDIDOS)");
        // clang-format off
        QTest::newRow("PEDIDOS") << "PEDIDOS" << "COD_PEDIDOS" << "NUM_NF" << "'1'";
        QTest::newRow("PEDIDOS_ITENS") << "PEDIDOS_ITENS" << "COD_PEDIDOS_ITENS" << "COD_PEDIDOS" << order;
        QTest::newRow("COBRANCA_NFE") << "COBRANCA_NFE" << "COD_COBRANCA_NFE" << "COD_PEDIDOS" << order;
        QTest::newRow("NOTA_REFERENCIADA") << "NOTA_REFERENCIADA" << "COD_NOTA_REFERENCIADA" << "COD_PEDIDOS" << order;
        QTest::newRow("EVENTO_NFE") << "EVENTO_NFE" << "COD_EVENTO_NFE" << "COD_PEDIDOS" << order;
        QTest::newRow("LOGNFE") << "LOGNFE" << "COD_LOGNFE" << "COD_PEDIDOS" << order;
        QTest::newRow("IMPORTACAO_NFE") << "IMPORTACAO_NFE" << "COD_IMPORTACAO" << "COD_PEDIDOS" << order;
        QTest::newRow("ADICAO_IMPORTACAO_NFE") << "ADICAO_IMPORTACAO_NFE" << "COD_ADICAO_IMPORTACAO_NFE"
                                               << "COD_IMPORTACAO" << "(select max(COD_IMPORTACAO) from IMPORTACAO_NFE)";
        QTest::newRow("INUTILIZACAO_NF") << "INUTILIZACAO_NF" << "COD_INUTILIZACAO" << "COD_INUTILIZACAO_NF" << "1";
        QTest::newRow("SINTEGRA_INFO") << "SINTEGRA_INFO" << "COD_SINTEGRA_INFO" << "NOME_CONTRIBUINTE" << "'E'";
        QTest::newRow("CADASTRO") << "CADASTRO" << "CODCLI" << "NOME" << "'C'";
        QTest::newRow("PRODUTOS") << "PRODUTOS" << "COD_PRODUTOS" << "NOME" << "'P'";
        QTest::newRow("MUNICIPIO") << "MUNICIPIO" << "COD_MUN" << "COD_MUN_IBGE, DESC_MUN"
                                   << "(select max(COD_MUN_IBGE) + 1 from MUNICIPIO), 'Teste'";
        QTest::newRow("SITUACAO_TRIBUTARIA") << "SITUACAO_TRIBUTARIA" << "COD_SITUACAO_TRIBUTARIA" << "COD_ST, DESCRICAO"
                                             << "'99', 'Teste'";
        // clang-format on
    }
    void missingKeysAreGenerated() {
        QFETCH(QString, table);
        QFETCH(QString, key);
        QFETCH(QString, columns);
        QFETCH(QString, values);
        if (table != QLatin1String("PEDIDOS") && Scalar(dm(), "select count(*) from PEDIDOS") == 0) {
            Insert(dm(), "insert into PEDIDOS (NUM_NF) values ('0') returning COD_PEDIDOS");
        }
        if (table == QLatin1String("ADICAO_IMPORTACAO_NFE") &&
            Scalar(dm(), "select count(*) from IMPORTACAO_NFE") == 0) {
            Insert(dm(),
                   "insert into IMPORTACAO_NFE (COD_PEDIDOS) select max(COD_PEDIDOS) from PEDIDOS "
                   "returning COD_IMPORTACAO");
        }
        // Left out, named with NULL, named with 0 (the driver's form of a NULL for a NOT NULL column):
        // each gets the next number.
        const int first = Insert(
            dm(), QStringLiteral("insert into %1 (%2) values (%3) returning %4").arg(table, columns, values, key));
        const QString named = QStringLiteral("insert into %1 (%4, %2) values (%5, %3) returning %4");
        const int second = Insert(dm(), named.arg(table, columns, values, key, "NULL"));
        const int third = Insert(dm(), named.arg(table, columns, values, key, ":K"), {{"K", QVariant()}});
        QVERIFY(first > 0);
        QCOMPARE(second, first + 1);
        QCOMPARE(third, first + 2);
    }

    void issuerCountersHaveDefaults() {
        const int emitente = Insert(
            dm(), "insert into SINTEGRA_INFO (NOME_CONTRIBUINTE) values ('Contadores') returning COD_SINTEGRA_INFO");
        BufferedQuery row;
        QVERIFY_RUNS(row.open(dm(),
                              "select NUM_PROX_NF, COD_ENVLOTE, COD_ENVLOTE_EVENTO from SINTEGRA_INFO "
                              "where COD_SINTEGRA_INFO = :E",
                              {{"E", emitente}}));
        RowReader r = row.reader();
        QCOMPARE(r.integer("NUM_PROX_NF"), 1);
        QCOMPARE(r.integer("COD_ENVLOTE"), 0);
        QCOMPARE(r.integer("COD_ENVLOTE_EVENTO"), 0);
        QString error;
        QVERIFY_REFUSED(DatabaseError, error,
                        executeSql(dm(), "update SINTEGRA_INFO set COD_ENVLOTE = NULL where COD_SINTEGRA_INFO = :E",
                                   {{"E", emitente}}));
    }

    // Editing an order: the items are deleted and inserted again, then the declarations of each
    // product are linked to the new item; the declarations and their additions survive.
    void itemsAreReplacedAndDeclarationsRelinked() {
        const Order o = MakeOrder();
        QVERIFY_RUNS(executeSql(dm(), "delete from PEDIDOS_ITENS where COD_PEDIDOS = :COD_PEDIDOS",
                                {{"COD_PEDIDOS", o.pedido}}));
        QCOMPARE(
            Scalar(dm(), "select count(*) from IMPORTACAO_NFE where COD_IMPORTACAO = :D and COD_PEDIDOS_ITENS is null",
                   {{"D", o.declaracao}}),
            1);
        QCOMPARE(AdditionsOf(o.declaracao), 2);

        const int novoItem = Insert(dm(),
                                    "insert into PEDIDOS_ITENS (COD_PEDIDOS, NUM_ITEM, COD_PRODUTOS) values "
                                    "(:COD_PEDIDOS, 1, 7) returning COD_PEDIDOS_ITENS",
                                    {{"COD_PEDIDOS", o.pedido}});
        QVERIFY(novoItem != o.item7);
        QVERIFY_RUNS(executeSql(dm(),
                                "update IMPORTACAO_NFE set\nCOD_PEDIDOS_ITENS = :COD_PEDIDOS_ITENS where COD_PEDIDOS = "
                                ":COD_PEDIDOS and COD_PRODUTOS = :COD_PRODUTOS",
                                {{"COD_PEDIDOS_ITENS", novoItem}, {"COD_PEDIDOS", o.pedido}, {"COD_PRODUTOS", 7}}));
        QCOMPARE(Scalar(dm(), "select COD_PEDIDOS_ITENS from IMPORTACAO_NFE where COD_IMPORTACAO = :D",
                        {{"D", o.declaracao}}),
                 novoItem);
        QCOMPARE(AdditionsOf(o.declaracao), 2);
    }

    void instalmentsAndReferencesAreReplaced() {
        const Order o = MakeOrder();
        QVERIFY_RUNS(
            executeSql(dm(), "delete from Cobranca_nfe where COD_PEDIDOS = :COD_PEDIDOS", {{"COD_PEDIDOS", o.pedido}}));
        QVERIFY_RUNS(executeSql(dm(),
                                "Insert into COBRANCA_NFE\n(COD_PEDIDOS, NUM_DUPLICATA, DATA_VENC, VALOR, NUM_ITEM)\n"
                                "values\n(:COD_PEDIDOS, :NUM_DUPLICATA, :DATA_VENC, :VALOR, :NUM_ITEM)",
                                {{"COD_PEDIDOS", o.pedido},
                                 {"NUM_DUPLICATA", "003"},
                                 {"DATA_VENC", QDate(2024, 5, 10)},
                                 {"VALOR", QVariant::fromValue(*Decimal::parse(QStringLiteral("33.33")))},
                                 {"NUM_ITEM", 1}}));
        QCOMPARE(CountOf("COBRANCA_NFE", o.pedido), 1);
        QCOMPARE(
            Column(dm(), QStringLiteral("select DATA_VENC from COBRANCA_NFE where COD_PEDIDOS = %1").arg(o.pedido)),
            QStringList{"2024-05-10"});

        // An empty list deletes every referenced document of the order.
        QVERIFY_RUNS(executeSql(dm(), "delete from NOTA_REFERENCIADA where COD_PEDIDOS = :COD_PEDIDOS",
                                {{"COD_PEDIDOS", o.pedido}}));
        QCOMPARE(CountOf("NOTA_REFERENCIADA", o.pedido), 0);
    }

    // Removing an item from the invoice: its product's declarations by order and product, then the
    // additions of each; deleting one declaration takes its additions along.
    void declarationsGoWithTheirAdditions() {
        const Order o = MakeOrder();
        QVERIFY_RUNS(executeSql(dm(),
                                "delete from IMPORTACAO_NFE where COD_PEDIDOS = :COD_PEDIDOS AND COD_PRODUTOS = "
                                ":COD_PRODUTOS",
                                {{"COD_PEDIDOS", o.pedido}, {"COD_PRODUTOS", 7}}));
        QVERIFY_RUNS(executeSql(dm(), "delete from ADICAO_IMPORTACAO_NFE where COD_IMPORTACAO = :COD_IMPORTACAO",
                                {{"COD_IMPORTACAO", o.declaracao}}));
        QCOMPARE(CountOf("IMPORTACAO_NFE", o.pedido), 0);
        QCOMPARE(AdditionsOf(o.declaracao), 0);

        const Order other = MakeOrder();
        QVERIFY_RUNS(executeSql(dm(), "delete from IMPORTACAO_NFE where COD_IMPORTACAO = :COD_IMPORTACAO",
                                {{"COD_IMPORTACAO", other.declaracao}}));
        QCOMPARE(AdditionsOf(other.declaracao), 0);
    }

    // Deleting an order (the order row, then its items) leaves none of its rows behind.
    void deletingAnOrderTakesItsRowsAlong() {
        const Order o = MakeOrder();
        const Order kept = MakeOrder();
        QVERIFY_RUNS(
            executeSql(dm(), "delete from PEDIDOS where COD_PEDIDOS = :COD_PEDIDOS", {{"COD_PEDIDOS", o.pedido}}));
        QVERIFY_RUNS(executeSql(dm(), "delete from PEDIDOS_ITENS where COD_PEDIDOS = :COD_PEDIDOS",
                                {{"COD_PEDIDOS", o.pedido}}));
        for (const char *table :
             {"PEDIDOS_ITENS", "COBRANCA_NFE", "NOTA_REFERENCIADA", "EVENTO_NFE", "LOGNFE", "IMPORTACAO_NFE"}) {
            QCOMPARE(CountOf(QLatin1String(table), o.pedido), 0);
            QVERIFY(CountOf(QLatin1String(table), kept.pedido) > 0);
        }
        QCOMPARE(AdditionsOf(o.declaracao), 0);
        QCOMPARE(AdditionsOf(kept.declaracao), 2);
    }

    // Statements of the windows and steps as they stand, with their values bound as they bind them
    // (codes as texts, keys as integers): the column types chosen here must take them.
    void statementsOfTheWindowsRun_data() {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<SqlParams>("params");
        QTest::addColumn<int>("rows");  // rows found by a select, -1 for other statements
        const int pedido = Insert(dm(),
                                  "insert into PEDIDOS (NUM_NF, DATAHORA_AUTORIZACAO) values ('77', "
                                  "'2017-10-19 10:15:30') returning COD_PEDIDOS");
        Insert(dm(),
               "insert into EVENTO_NFE (COD_PEDIDOS, TP_EVENTO, NSEQEVENTO) values (:P, '110110', 1) "
               "returning COD_EVENTO_NFE",
               {{"P", pedido}});
        // clang-format off
        QTest::newRow("municipalities of a state")
            << "Select * from MUNICIPIO where COD_MUN <> 0 and UPPER(COD_MUN_IBGE) LIKE UPPER(:1)\n order by DESC_MUN"
            << SqlParams{{"1", "%5300108%"}} << 1;
        QTest::newRow("CFOP search")
            << "Select COD_CFOP_CODIGO, DESC_OPERACAO from CFOP_CODIGO where COD_CFOP_CODIGO <> 0 and "
               "UPPER(COD_CFOP_CODIGO) LIKE UPPER(:1)\norder by COD_CFOP_CODIGO"
            << SqlParams{{"1", "%5102%"}} << 1;
        QTest::newRow("orders authorised on a day")
            << "Select * from PEDIDOS where COD_PEDIDOS <> 0 and UPPER(DATAHORA_AUTORIZACAO) LIKE UPPER(:1)\n"
               " order by DATAHORA_EMISSAO DESC"
            << SqlParams{{"1", "%2017-10-19%"}} << 1;
        QTest::newRow("correction letters of an order")
            << "select * FROM EVENTO_NFE WHERE COD_PEDIDOS = :COD_PEDIDOS and TP_EVENTO = 110110"
            << SqlParams{{"COD_PEDIDOS", pedido}} << 1;
        QTest::newRow("ICMS situations of the normal regime")
            << "Select * from SITUACAO_TRIBUTARIA where ICMS = 1 and ENABLED = 1\nand SIMPLES_NACIONAL = 0"
            << SqlParams{} << 11;
        QTest::newRow("state by abbreviation")
            << "SELECT * FROM UF\nWHERE DESC_UF = :DESC_UF \nORDER BY DESC_UF" << SqlParams{{"DESC_UF", "EX"}} << 1;
        QTest::newRow("status stored as text")
            << "UPDATE PEDIDOS SET status = :status WHERE NUM_NF = :NUM_NF"
            << SqlParams{{"status", "2"}, {"NUM_NF", "77"}} << -1;
        QTest::newRow("log row with texts")
            << " INSERT INTO LOGNFE (COD_PEDIDOS, VERSAODLL, FNC_NFE, nNF, STATUS_TRANSMISSAO, STATUS_RETORNO, "
               "XML_TRANSMISSAO, XML_RETORNO, DATAHORA) VALUES (:COD_PEDIDOS, :VERSAODLL, :FNC_NFE, :nNF, "
               ":STATUS_TRANSMISSAO, :STATUS_RETORNO, :XML_TRANSMISSAO, :XML_RETORNO, :DATAHORA) "
            << SqlParams{{"COD_PEDIDOS", QString::number(pedido)}, {"VERSAODLL", "3.10"}, {"FNC_NFE", "geraNota"},
                         {"nNF", "77"}, {"STATUS_TRANSMISSAO", "0"}, {"STATUS_RETORNO", "0"}, {"XML_TRANSMISSAO", ""},
                         {"XML_RETORNO", "102017\\1. Assinar\\NFe_77_19102017.xml"},
                         {"DATAHORA", QDateTime(QDate(2017, 10, 19), QTime(10, 0))}} << -1;
        QTest::newRow("batch counter")
            << "UPDATE sintegra_info SET cod_envlote = :cod_envlote\n WHERE cod_sintegra_info = :cod_emitente "
            << SqlParams{{"cod_envlote", 1}, {"cod_emitente", 0}} << -1;
        // clang-format on
    }
    void statementsOfTheWindowsRun() {
        QFETCH(QString, sql);
        QFETCH(SqlParams, params);
        QFETCH(int, rows);
        if (rows < 0) {
            QVERIFY_RUNS(executeSql(dm(), sql, params));
        } else {
            BufferedQuery query;
            QVERIFY_RUNS(query.open(dm(), sql, params));
            QCOMPARE(query.recordCount(), rows);
        }
    }

    void childRowsNeedTheirOrder() {
        QString error;
        QVERIFY_REFUSED(DatabaseError, error,
                        executeSql(dm(), "insert into COBRANCA_NFE (COD_PEDIDOS) values (:P)", {{"P", 987654}}));
        QVERIFY(error.contains(QLatin1String("FOREIGN KEY"), Qt::CaseInsensitive));
    }

    void creationThatFailsLeavesNoFile_data() {
        QTest::addColumn<QString>("broken");
        // clang-format off
        QTest::newRow("script fails half-way") << "script";
        QTest::newRow("reference data fails") << "data";
        // clang-format on
    }
    void creationThatFailsLeavesNoFile() {
        QFETCH(QString, broken);
        QTemporaryDir folder;
        SchemaSources sources;
        if (broken == QLatin1String("script")) {
            QFile script(sources.scriptFile);
            QVERIFY(script.open(QIODevice::ReadOnly));
            QByteArray text = script.readAll();
            text.insert(text.indexOf("CREATE TABLE PEDIDOS "), "CREATE TABLE BROKEN (X UNKNOWN_TYPE);\n");
            sources.scriptFile = folder.filePath("schema.sql");
            QFile copy(sources.scriptFile);
            QVERIFY(copy.open(QIODevice::WriteOnly));
            copy.write(text);
        } else {
            const QString data = folder.filePath("data");
            QDir().mkpath(data);
            for (const QString &name : QDir(sources.dataFolder).entryList(QDir::Files)) {
                QVERIFY(QFile::copy(sources.dataFolder + '/' + name, data + '/' + name));
                QFile::setPermissions(data + '/' + name, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
            }
            QFile paises(data + "/paises.csv");
            QVERIFY(paises.open(QIODevice::Append));
            paises.write("ABC;NOT A NUMBER\n");
            sources.dataFolder = data;
        }
        const QString target = folder.filePath("banco/QvAutoIB.GDB");
        DatabaseSettings settings;
        settings.databasePath = target;
        QString error;
        QVERIFY_REFUSED(DatabaseError, error, createDatabase(settings, sources));
        QVERIFY(!error.isEmpty());
        QVERIFY(!QFile::exists(target));
        QCOMPARE(QDir(folder.filePath("banco")).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList{});
    }

    // The embedded engine holds as many pages as a database's header asks, else a server's 2,048:
    // a database asks for 256 from its next opening on, and a new one is opened once while built.
    void embeddedDatabaseKeepsAFewPagesInMemory() {
        QCOMPARE(Scalar(dm(), QStringLiteral("select MON$PAGE_BUFFERS from MON$DATABASE")), 256);
    }

    void existingDatabaseIsNeverReplaced() {
        const QByteArray before = FileHash(db_.Path());
        dm().IBDatabase1.close();
        DatabaseSettings settings;
        settings.databasePath = db_.Path();
        QString error;
        QVERIFY_REFUSED(DatabaseError, error, createDatabase(settings));
        QVERIFY(error.contains(QStringLiteral("já existe")));
        bool created = true;
        QVERIFY_RUNS(created = createDatabaseIfMissing(settings));
        QVERIFY(!created);
        QCOMPARE(FileHash(db_.Path()), before);
        QVERIFY_RUNS(dm().connect(settings));
    }

    // A database built before the order list's search copy, the parts of its texts, the indexes of
    // the steps' files, the index of the items' order, the parts' emission or their pieces that end
    // in blanks existed, or whose upgrade stopped part way, gets the copy, the parts, their triggers
    // and procedures and the indexes at start-up, filled from the orders already stored; a database
    // of this schema is left as it is.
    void olderDatabaseIsUpgraded_data() {
        QTest::addColumn<QString>("older");
        QTest::addColumn<int>("recorded");       // runs of pedidos_busca.sql
        QTest::addColumn<int>("recordedParts");  // runs of pedidos_busca_partes.sql
        QTest::addColumn<int>("recordedOrder");  // runs of pedidos_busca_ordem.sql
        const QString withoutPartsOrder = QStringLiteral(
            "DELETE FROM PEDIDOS_BUSCA_PARTES WHERE POSITION(ASCII_CHAR(1) IN PARTE) > 0; "
            "DROP TRIGGER PEDIDOS_BUSCA_PARTES_AIUD; DROP PROCEDURE PEDIDOS_BUSCA_ACHAR; "
            "DROP PROCEDURE PEDIDOS_BUSCA_GRAVAR_PARTES; DROP PROCEDURE PEDIDOS_BUSCA_APAGAR_PARTES; "
            "DROP INDEX IX_PEDIDOS_BUSCA_PARTES_LISTA; DROP INDEX IX_PEDIDOS_CHAVE_NFE; "
            "ALTER TABLE PEDIDOS_BUSCA_PARTES DROP DATAHORA_EMISSAO; ");
        const QString withoutItemOrder = withoutPartsOrder + QStringLiteral("DROP INDEX IX_PEDIDOS_ITENS_ORDEM; ");
        const QString withoutFileIndexes = withoutItemOrder + QStringLiteral(
            "DROP INDEX IX_PEDIDOS_XML; DROP INDEX IX_PEDIDOS_XML_ASSINATURA; DROP INDEX IX_PEDIDOS_XML_LOTE; "
            "DROP INDEX IX_PEDIDOS_XML_TRANSMISSAO; DROP INDEX IX_PEDIDOS_XML_CONSULTA; "
            "DROP INDEX IX_PEDIDOS_XML_RETORNO; DROP INDEX IX_PEDIDOS_PATH; ");
        const QString withoutParts = withoutFileIndexes + QStringLiteral("DROP INDEX IX_PEDIDOS_AUTORIZACAO; ");
        QTest::newRow("earlier program") << withoutParts +
                                                "DROP TABLE PEDIDOS_BUSCA_PARTES; DROP TRIGGER PEDIDOS_BUSCA_AIUD; "
                                                "DROP INDEX IX_PEDIDOS_LISTA; DROP TABLE PEDIDOS_BUSCA; "
                                                "UPDATE VERSAO_SCHEMA SET VERSAO = 1;"
                                         << 1 << 1 << 1;
        QTest::newRow("upgrade stopped after the copy")
            << withoutParts +
                   "DROP TABLE PEDIDOS_BUSCA_PARTES; DROP TRIGGER PEDIDOS_BUSCA_AIUD; DROP INDEX "
                   "IX_PEDIDOS_BUSCA_LISTA; UPDATE VERSAO_SCHEMA SET VERSAO = 1;"
            << 1 << 1 << 1;
        QTest::newRow("search copy without parts")
            << withoutParts + "DROP TABLE PEDIDOS_BUSCA_PARTES; UPDATE VERSAO_SCHEMA SET VERSAO = 2;" << 0 << 1 << 1;
        QTest::newRow("upgrade stopped after the parts table")
            << withoutParts + "UPDATE VERSAO_SCHEMA SET VERSAO = 2;" << 0 << 1 << 1;
        // Firebird compares texts as if padded with blanks: the copy's script counts as applied.
        QTest::newRow("copy's script recorded with a trailing blank")
            << withoutParts +
                   "DROP TABLE PEDIDOS_BUSCA_PARTES; UPDATE VERSAO_SCHEMA SET VERSAO = 1; "
                   "INSERT INTO VERSAO_SCHEMA (VERSAO, SCRIPT) VALUES (2, 'pedidos_busca.sql ');"
            << 1 << 1 << 1;
        QTest::newRow("parts without the indexes of the steps' files")
            << withoutFileIndexes + "UPDATE VERSAO_SCHEMA SET VERSAO = 3;" << 0 << 0 << 1;
        QTest::newRow("file indexes without the items' order")
            << withoutItemOrder + "UPDATE VERSAO_SCHEMA SET VERSAO = 4;" << 0 << 0 << 1;
        QTest::newRow("parts without their emission")
            << withoutPartsOrder + "UPDATE VERSAO_SCHEMA SET VERSAO = 5;" << 0 << 0 << 1;
        // The search as version 7 left it, whose parts keep no piece that ends in a blank, and no
        // index of the access keys.
        QTest::newRow("parts without their blank ends") << ReleaseBefore() << 0 << 0 << 0;
        QTest::newRow("this schema") << "" << 0 << 0 << 0;
    }
    void olderDatabaseIsUpgraded() {
        QFETCH(QString, older);
        QFETCH(int, recorded);
        QFETCH(int, recordedParts);
        QFETCH(int, recordedOrder);
        testsupport::TestDatabase database;
        QVERIFY_OK(database.Create(&error_));
        TDM1 &dm = database.Dm();
        const QString order = QStringLiteral(
            "insert into PEDIDOS (NUM_NF, NOME_DESTINATARIO, DATAHORA_EMISSAO) values (:N, :D, :E) "
            "returning COD_PEDIDOS");
        const QDateTime emissao(QDate(2024, 3, 5), QTime(10, 0));
        Insert(dm, order, {{"N", "10"}, {"D", "Padaria Alfa"}, {"E", emissao}});
        Insert(dm, order, {{"N", QVariant()}, {"D", "Mercado"}, {"E", QVariant()}});
        Insert(dm, order, {{"N", "13"}, {"D", "Casa  Dois"}, {"E", emissao.addSecs(60)}});
        if (!older.isEmpty()) {
            QVERIFY_RUNS(applySqlScript(dm, older));
            // Orders written by the earlier program, which kept no copy.
            Insert(dm, order, {{"N", "11"}, {"D", "Loja"}, {"E", emissao.addDays(1)}});
            exec(dm, "delete from PEDIDOS where NUM_NF = '10'");
        }
        const auto sameRows = [&dm] {
            const QString columns = QStringLiteral(
                "COD_PEDIDOS || '|' || coalesce(NUM_NF, '-') || '|' || coalesce(NOME_DESTINATARIO, '-') || '|' || "
                "coalesce(cast(DATAHORA_EMISSAO as varchar(30)), '-')");
            return Column(dm, QStringLiteral("select %1 from PEDIDOS order by COD_PEDIDOS").arg(columns)) ==
                   Column(dm, QStringLiteral("select %1 from PEDIDOS_BUSCA order by COD_PEDIDOS").arg(columns));
        };
        // The parts find the orders a filter over PEDIDOS finds.
        const auto sameSearch = [&dm] {
            for (const auto &[campo, coluna, texto] : {std::tuple{1, "NUM_NF", "1"},
                                                       {1, "NUM_NF", "12"},
                                                       {2, "NOME_DESTINATARIO", "a"},
                                                       {2, "NOME_DESTINATARIO", "LOJ"},
                                                       {2, "NOME_DESTINATARIO", "outra"},
                                                       {2, "NOME_DESTINATARIO", "a "},
                                                       {2, "NOME_DESTINATARIO", "ia a"},
                                                       {2, "NOME_DESTINATARIO", "  "}}) {
                const QStringList found = Column(
                    dm, QStringLiteral("select COD_PEDIDOS from PEDIDOS_BUSCA_ACHAR(%1, '%2') order by 1").arg(campo).arg(texto));
                const QStringList expected = Column(
                    dm, QStringLiteral("select COD_PEDIDOS from PEDIDOS where %1 containing '%2' order by 1").arg(coluna, texto));
                if (found != expected) return false;
            }
            return true;
        };
        const QString upgrades =
            QStringLiteral("select count(*) from VERSAO_SCHEMA where SCRIPT = 'pedidos_busca.sql'");
        const QString partsUpgrades =
            QStringLiteral("select count(*) from VERSAO_SCHEMA where SCRIPT = 'pedidos_busca_partes.sql'");
        const QString orderUpgrades =
            QStringLiteral("select count(*) from VERSAO_SCHEMA where SCRIPT = 'pedidos_busca_ordem.sql'");

        QVERIFY_RUNS(upgradeSchema(dm));
        QCOMPARE(Scalar(dm, upgrades), recorded);
        QCOMPARE(Scalar(dm, partsUpgrades), recordedParts);
        QCOMPARE(Scalar(dm, orderUpgrades), recordedOrder);
        QVERIFY(dm.IBTransaction1.inTransaction());
        QCOMPARE(Column(dm,
                        "select RDB$TRIGGER_NAME from RDB$TRIGGERS where RDB$TRIGGER_NAME in ('PEDIDOS_BUSCA_AIUD', "
                        "'PEDIDOS_BUSCA_PARTES_AIUD') order by 1"),
                 (QStringList{"PEDIDOS_BUSCA_AIUD", "PEDIDOS_BUSCA_PARTES_AIUD"}));
        QCOMPARE(Column(dm,
                        "select RDB$INDEX_NAME from RDB$INDICES where RDB$INDEX_NAME in ('IX_PEDIDOS_LISTA', "
                        "'IX_PEDIDOS_BUSCA_LISTA') and RDB$INDEX_TYPE = 1 order by 1"),
                 (QStringList{"IX_PEDIDOS_BUSCA_LISTA", "IX_PEDIDOS_LISTA"}));
        QCOMPARE(Column(dm, "select RDB$INDEX_NAME from RDB$INDICES where RDB$INDEX_NAME = 'IX_PEDIDOS_AUTORIZACAO'"),
                 QStringList{"IX_PEDIDOS_AUTORIZACAO"});
        QCOMPARE(Scalar(dm, "select count(*) from RDB$INDICES where RDB$INDEX_NAME in ('IX_PEDIDOS_XML', "
                            "'IX_PEDIDOS_XML_ASSINATURA', 'IX_PEDIDOS_XML_LOTE', 'IX_PEDIDOS_XML_TRANSMISSAO', "
                            "'IX_PEDIDOS_XML_CONSULTA', 'IX_PEDIDOS_XML_RETORNO', 'IX_PEDIDOS_PATH')"),
                 7);
        QCOMPARE(Column(dm, "select RDB$INDEX_NAME from RDB$INDICES where RDB$INDEX_NAME = 'IX_PEDIDOS_ITENS_ORDEM'"),
                 QStringList{"IX_PEDIDOS_ITENS_ORDEM"});
        QCOMPARE(Column(dm, "select RDB$INDEX_NAME from RDB$INDICES where RDB$INDEX_NAME = "
                            "'IX_PEDIDOS_BUSCA_PARTES_LISTA' and RDB$INDEX_TYPE = 1"),
                 QStringList{"IX_PEDIDOS_BUSCA_PARTES_LISTA"});
        QVERIFY(sameRows());
        QVERIFY(sameSearch());
        // The same schema as a new database's, whichever update it started from.
        QCOMPARE(SchemaMetadata(dm), KnownSchemaMetadata());
        int version = 0;
        QVERIFY_RUNS(version = readSchemaVersion(dm));
        QCOMPARE(version, kSchemaVersion);

        // The trigger keeps the copy from now on; a second start changes nothing.
        const int novo = Insert(dm, order, {{"N", "12"}, {"D", "Nova"}, {"E", emissao.addDays(2)}});
        exec(dm, QStringLiteral("update PEDIDOS set NOME_DESTINATARIO = 'Outra' where COD_PEDIDOS = %1").arg(novo));
        exec(dm, "delete from PEDIDOS where NOME_DESTINATARIO = 'Mercado'");
        QVERIFY(sameRows());
        QVERIFY(sameSearch());
        QVERIFY_RUNS(upgradeSchema(dm));
        QCOMPARE(Scalar(dm, upgrades), recorded);
        QCOMPARE(Scalar(dm, partsUpgrades), recordedParts);
        QCOMPARE(Scalar(dm, orderUpgrades), recordedOrder);
        QVERIFY(sameRows());
        QVERIFY(sameSearch());
    }

    // An update that rewrites every order's search parts goes over the orders a stretch at a time,
    // telling how far it is, and writes the parts the trigger writes for a new order; once done,
    // a second start applies nothing.
    void upgradeGoesOverTheOrdersInStretches() {
        testsupport::TestDatabase database;
        QVERIFY_OK(database.Create(&error_));
        TDM1 &dm = database.Dm();
        InsertOrders(dm, kOrders);
        const QStringList parts = SearchParts(dm);
        QVERIFY(parts.size() > kOrders);
        QVERIFY_RUNS(
            applySqlScript(dm, kWithoutPartsEmission + QStringLiteral("UPDATE VERSAO_SCHEMA SET VERSAO = 5;")));

        QList<UpgradeProgress> told;
        UpgradeControl control;
        control.progress = [&](const UpgradeProgress &p) { told << p; };
        bool applied = false;
        QVERIFY_RUNS(applied = upgradeSchema(dm, control));
        QVERIFY(applied);
        QCOMPARE(SearchParts(dm), parts);
        QCOMPARE(readSchemaVersion(dm), kSchemaVersion);
        // Only the scripts after version 5 run.
        const QStringList applied5 = {"pedidos_busca.sql", "pedidos_busca_partes.sql", "pedidos_arquivos.sql",
                                      "pedidos_itens_ordem.sql"};
        QVERIFY(std::none_of(told.begin(), told.end(),
                             [&](const UpgradeProgress &p) { return applied5.contains(p.script); }));
        // The orders counted first, then several stretches, each further, up to the last order.
        QList<int> done;
        for (const UpgradeProgress &p : told) {
            if (p.pedidos == 0 || p.script != QLatin1String("pedidos_busca_ordem.sql")) continue;
            QCOMPARE(p.pedidos, kOrders);
            done << p.pedidosFeitos;
        }
        QVERIFY2(done.size() > 3, qPrintable(QString::number(done.size())));
        QCOMPARE(done.first(), 0);
        QCOMPARE(done.last(), kOrders);
        QVERIFY(std::is_sorted(done.begin(), done.end()) && std::adjacent_find(done.begin(), done.end()) == done.end());

        told.clear();
        QVERIFY_RUNS(applied = upgradeSchema(dm, control));
        QVERIFY(!applied);
        QVERIFY(told.isEmpty());
    }

    // A stop (a termination signal) ends the upgrade between two stretches, or cancels the
    // statement that runs (here one that waits for a row another connection holds): the script
    // is not recorded, and the next start completes the upgrade.
    void stoppedUpgradeKeepsTheOldVersion_data() {
        QTest::addColumn<bool>("waiting");
        QTest::newRow("between stretches") << false;
        QTest::newRow("while a statement waits") << true;
    }
    void stoppedUpgradeKeepsTheOldVersion() {
        QFETCH(bool, waiting);
        testsupport::TestDatabase database;
        QVERIFY_OK(database.Create(&error_));
        TDM1 &dm = database.Dm();
        InsertOrders(dm, kOrders);
        const QStringList parts = SearchParts(dm);
        // Recorded at version 5, with what the later scripts make already there.
        exec(dm, "UPDATE VERSAO_SCHEMA SET VERSAO = 5");
        QVERIFY_RUNS(dm.IBTransaction1.commitRetaining());

        DatabaseSettings settings;
        settings.databasePath = database.Path();
        settings.password = QStringLiteral("masterkey");
        TDM1 holder(QStringLiteral("holder"));
        if (waiting) {
            QVERIFY_RUNS(holder.connect(settings));
            QVERIFY_RUNS(executeSql(holder,
                                    QStringLiteral("delete from PEDIDOS_BUSCA_PARTES where COD_PEDIDOS = (select "
                                                   "max(COD_PEDIDOS) from PEDIDOS)"),
                                    {}, SqlCommit::Later));
        }
        std::atomic<bool> stop{false};
        UpgradeControl control;
        control.stop = &stop;
        // Waiting: as soon as the rewrite has counted the orders, before its first stretch runs into
        // the held row; else after its first stretch.
        control.progress = [&](const UpgradeProgress &p) {
            if (p.pedidos > 0 && (waiting ? p.pedidosFeitos == 0 : p.pedidosFeitos > 0)) stop = true;
        };
        QCOMPARE(reasonOf<DatabaseError>([&] { upgradeSchema(dm, control); }),
                 QStringLiteral("A atualização da base de dados foi interrompida."));
        QCOMPARE(readSchemaVersion(dm), 5);
        // The stretch that waited is rolled back; between stretches, the ones done stay committed.
        if (waiting) {
            QVERIFY_RUNS(holder.IBTransaction1.rollback());
            QCOMPARE(SearchParts(dm), parts);
        }

        QVERIFY_RUNS(upgradeSchema(dm));
        QCOMPARE(readSchemaVersion(dm), kSchemaVersion);
        QCOMPARE(SearchParts(dm), parts);
    }

    // Each stretch of a statement that goes over the orders commits: a stop after some of them
    // leaves the script unrecorded, the stretches done in the file and the rest as it was; the next
    // start goes over every order again and leaves the parts as a new database has them. The
    // upgrade of a local file does not force each write to the disk (it syncs each commit), and
    // forces them again as it ends, stopped or not. From
    // schema 5 the statement clears and writes again each order's parts; from schema 7 (the release
    // before) it adds the pieces that end in blanks, which the stretches done have and the others
    // not yet.
    void stoppedUpgradeKeepsTheStretchesDone_data() {
        QTest::addColumn<QString>("older");
        QTest::addColumn<int>("version");
        QTest::addColumn<QString>("script");     // the script stopped
        QTest::addColumn<int>("withBlankEnds");  // orders with pieces ending in blanks after the stop
        QTest::newRow("parts' emission") << kWithoutPartsEmission +
                                                QStringLiteral("UPDATE VERSAO_SCHEMA SET VERSAO = 5;")
                                         << 5 << "pedidos_busca_ordem.sql" << 0;
        QTest::newRow("blank ends of the release before")
            << ReleaseBefore() << 7 << "pedidos_lista.sql" << 3 * kStretch;
    }
    void stoppedUpgradeKeepsTheStretchesDone() {
        QFETCH(QString, older);
        QFETCH(int, version);
        QFETCH(QString, script);
        QFETCH(int, withBlankEnds);
        testsupport::TestDatabase database;
        QVERIFY_OK(database.Create(&error_));
        TDM1 &dm = database.Dm();
        InsertOrders(dm, kOrders);
        const QStringList parts = SearchParts(dm);
        QVERIFY_RUNS(applySqlScript(dm, older));
        QVERIFY_RUNS(dm.IBTransaction1.commitRetaining());
        const QString blankEnds = QStringLiteral(
            "select count(distinct COD_PEDIDOS) from PEDIDOS_BUSCA_PARTES where PARTE like '%' || ASCII_CHAR(1)");
        if (version == 7) QCOMPARE(Scalar(dm, blankEnds), 0);

        QCOMPARE(testsupport::ForcedWrites(database.Path()), 1);
        const qint64 sizeBefore = QFileInfo(database.Path()).size();

        std::atomic<bool> stop{false};
        UpgradeControl control;
        control.stop = &stop;
        control.pedidosPorTrecho = kStretch;
        control.database = DatabaseSettings{};
        control.database->databasePath = database.Path();
        control.database->password = QStringLiteral("masterkey");
        QList<int> done;
        QList<int> forced;
        control.progress = [&](const UpgradeProgress &p) {
            if (p.script != script || p.pedidos == 0) return;
            done << p.pedidosFeitos;
            forced << testsupport::ForcedWrites(database.Path());
            if (p.pedidosFeitos >= 3 * kStretch) stop = true;
        };
        QCOMPARE(reasonOf<DatabaseError>([&] { upgradeSchema(dm, control); }),
                 QStringLiteral("A atualização da base de dados foi interrompida."));
        QCOMPARE(done, (QList<int>{0, kStretch, 2 * kStretch, 3 * kStretch}));
        QCOMPARE(forced, (QList<int>{0, 0, 0, 0}));
        QCOMPARE(testsupport::ForcedWrites(database.Path()), 1);
        QCOMPARE(readSchemaVersion(dm), version);
        QCOMPARE(Scalar(dm, blankEnds), withBlankEnds);
        // While the writes are not forced, the file as it was before the upgrade stays beside it.
        const QString copy = database.Path() + QStringLiteral(".antes-da-atualizacao");
        QVERIFY(QFileInfo::exists(copy));
        QCOMPARE(QFileInfo(copy).size(), sizeBefore);

        control.stop = nullptr;
        QVERIFY_RUNS(upgradeSchema(dm, control));
        QVERIFY(!QFileInfo::exists(copy));
        QCOMPARE(testsupport::ForcedWrites(database.Path()), 1);
        QCOMPARE(readSchemaVersion(dm), kSchemaVersion);
        QCOMPARE(SearchParts(dm), parts);
    }

    // The upgrade of a local file first copies it beside itself a piece at a time, telling the MiB
    // copied: a stop in the middle of the copy removes what was copied and leaves the database at
    // its version with its writes forced, and the next start copies it again from the start; a copy
    // left by an upgrade that did not end is the older state, kept as it is and not made again.
    void copyBeforeTheUpgrade_data() {
        QTest::addColumn<bool>("stopped");  // a stop after the first MiB
        QTest::addColumn<bool>("present");  // a copy beside the database before the upgrade
        QTest::newRow("stopped mid-copy") << true << false;
        QTest::newRow("copy completes") << false << false;
        QTest::newRow("a copy present already") << false << true;
    }
    void copyBeforeTheUpgrade() {
        QFETCH(bool, stopped);
        QFETCH(bool, present);
        testsupport::TestDatabase database;
        QVERIFY_OK(database.Create(&error_));
        TDM1 &dm = database.Dm();
        QVERIFY_RUNS(applySqlScript(dm, QStringLiteral("UPDATE VERSAO_SCHEMA SET VERSAO = 18;")));
        QVERIFY_RUNS(dm.IBTransaction1.commitRetaining());
        const QString copy = database.Path() + QStringLiteral(".antes-da-atualizacao");
        const QByteArray older = "the file as an upgrade that did not end found it";
        if (present) testsupport::WriteAll(copy, older);
        const qint64 size = QFileInfo(database.Path()).size();
        const int megabytes = int((size + (1 << 20) - 1) >> 20);
        QVERIFY(megabytes >= 3);

        std::atomic<bool> stop{false};
        UpgradeControl control;
        control.stop = &stop;
        control.bytesPorPedacoDaCopia = 1 << 20;
        control.database = DatabaseSettings{};
        control.database->databasePath = database.Path();
        control.database->password = QStringLiteral("masterkey");
        QList<int> told;   // MiB copied, as told
        QByteArray found;  // the copy as the first script began
        control.progress = [&](const UpgradeProgress &p) {
            if (p.megabytes > 0) {
                told << (p.megabytes == megabytes ? p.megabytesCopiados : -1);
                if (stopped && p.megabytesCopiados == 1) stop = true;
            } else if (!p.script.isEmpty() && found.isNull()) {
                found = testsupport::ReadAll(copy);
            }
        };
        QList<int> whole;
        for (int mb = 0; mb <= megabytes; ++mb) whole << mb;
        const auto leftBeside = [&] {
            return QDir(QFileInfo(database.Path()).absolutePath())
                .entryList({QStringLiteral("*.creating-*")}, QDir::Files | QDir::Hidden);
        };
        if (stopped) {
            QCOMPARE(reasonOf<DatabaseError>([&] { upgradeSchema(dm, control); }),
                     QStringLiteral("A atualização da base de dados foi interrompida."));
            QCOMPARE(told, (QList<int>{0, 1}));
            QVERIFY(found.isNull());
            QVERIFY(!QFileInfo::exists(copy));
            QCOMPARE(leftBeside(), QStringList());
            QCOMPARE(testsupport::ForcedWrites(database.Path()), 1);
            QCOMPARE(readSchemaVersion(dm), 18);
            stop = false;
            stopped = false;
            told.clear();
        }
        QVERIFY_RUNS(upgradeSchema(dm, control));
        QCOMPARE(told, present ? QList<int>() : whole);
        if (present) {
            QCOMPARE(found, older);
        } else {
            QCOMPARE(found.size(), size);
        }
        QVERIFY(!QFileInfo::exists(copy));
        QCOMPARE(leftBeside(), QStringList());
        QCOMPARE(testsupport::ForcedWrites(database.Path()), 1);
        QCOMPARE(readSchemaVersion(dm), kSchemaVersion);
    }

    void missingLocalDatabaseIsCreated() {
        QTemporaryDir folder;
        DatabaseSettings settings;
        settings.databasePath = folder.filePath("Banco/QvAutoIB.GDB");
        bool created = false;
        QVERIFY_RUNS(created = createDatabaseIfMissing(settings));
        QVERIFY(created);
        TDM1 other(QStringLiteral("created-on-demand"));
        QVERIFY_RUNS(other.connect(settings));
        QCOMPARE(Scalar(other, "select count(*) from UF"), 28);
    }
};

QTEST_GUILESS_MAIN(TestDatabaseSchema)
#include "test_database_schema.moc"
