// Every column of each record's column table, written to a real embedded database and loaded back:
// once with a value in every column, once with NULL wherever the table allows it.
#include "engine/database/cadastro_records.h"
#include "engine/database/emitente_records.h"
#include "engine/database/pedido_records.h"
#include "tests/support/sample_records.h"
#include "tests/support/test_database.h"

#include <QSqlDatabase>
#include <QSqlField>
#include <QtTest>

namespace {

// The values of a column as the statements bind them, for comparison: NULL as "<NULL>".
template <class R>
QString Shown(const records::Column<R> &column, const R &record) {
    QString error;
    const std::optional<QVariant> stored = column.value(record, &error);
    if (!stored) return error;
    const QVariant &value = *stored;
    if (!value.isValid() || value.isNull()) return QStringLiteral("<NULL>");
    if (value.metaType() == QMetaType::fromType<Decimal>()) return value.value<Decimal>().toString();
    if (value.metaType() == QMetaType::fromType<QDateTime>()) return value.toDateTime().toString(Qt::ISODate);
    return value.toString();
}

}  // namespace

class TestRecordColumns : public QObject {
    Q_OBJECT

    testsupport::TestDatabase db_;
    TDM1 &dm() { return db_.Dm(); }

    // A record with a value of its kind in every column, each distinct and fitting the column.
    template <class R>
    R Filled(const records::ColumnTable<R> &table, const QString &sqlTable) {
        const QSqlRecord shape = dm().IBDatabase1.handle().record(sqlTable);
        R record{};
        int n = 0;
        for (const records::Column<R> &column : table.columns()) {
            ++n;
            std::visit(
                [&](auto member) {
                    using M = std::remove_cvref_t<decltype(record.*member)>;
                    if constexpr (std::is_same_v<M, QString>) {
                        if (column.kind() == records::ColumnKind::Integer) {
                            record.*member = QString::number(40 + n);
                        } else {
                            // The driver gives the width in bytes, four per UTF8 character.
                            const int length = shape.field(column.name()).length() / 4;
                            const QString text = QStringLiteral("Ç%1 ão").arg(n);
                            record.*member = length > 0 ? text.left(length) : text;
                        }
                    } else if constexpr (std::is_same_v<M, int> || std::is_same_v<M, std::optional<int>>) {
                        record.*member = n;
                    } else if constexpr (std::is_same_v<M, std::optional<Decimal>>) {
                        record.*member = Decimal::parse(QStringLiteral("%1.25").arg(n));
                    } else if constexpr (std::is_same_v<M, std::optional<PrecoUnitario>>) {
                        record.*member = PrecoUnitario::parse(QStringLiteral("%1.1231600009").arg(n));
                    } else if constexpr (std::is_same_v<M, bool>) {
                        record.*member = true;
                    } else if constexpr (std::is_same_v<M, QDate>) {
                        record.*member = QDate(2016, 3, 5).addDays(n);
                    } else {
                        record.*member = QDateTime(QDate(2016, 3, 5).addDays(n), QTime(14, 5, 9));
                    }
                },
                column.memberPointer());
        }
        return record;
    }

    // Inserts every column of the table (not only the ones its save writes); the new key.
    template <class R>
    int InsertAll(const records::ColumnTable<R> &table, const R &record, const QString &sqlTable,
                  const QString &keyColumn) {
        records::ColumnValues values;
        for (const records::Column<R> &column : table.columns()) {
            QString error;
            const std::optional<QVariant> value = column.value(record, &error);
            if (!value) QVNFE_FAIL_TEST(error);
            values.append({column.name(), value.value_or(QVariant())});
        }
        StatementHolder insert;
        records::ComposeInsert(insert, sqlTable, values, keyColumn);
        return testsupport::RunComposed(dm(), insert);
    }

    template <class R>
    void RoundTrip(const records::ColumnTable<R> &table, const QString &sqlTable, const QString &keyColumn,
                   bool nulls) {
        const QSqlRecord shape = dm().IBDatabase1.handle().record(sqlTable);
        R original = nulls ? R{} : Filled(table, sqlTable);
        // Columns that refuse NULL keep a value.
        if (nulls) {
            const R filled = Filled(table, sqlTable);
            for (const records::Column<R> &column : table.columns()) {
                if (shape.field(column.name()).requiredStatus() != QSqlField::Required) continue;
                std::visit([&](auto member) { original.*member = filled.*member; }, column.memberPointer());
            }
        }
        const int key = InsertAll(table, original, sqlTable, keyColumn);
        const QSqlRecord row = testsupport::RowOf(dm(), sqlTable, keyColumn, key);
        RowReader stored(row);

        R loaded{};
        QVERIFY_RUNS(table.load(row, loaded));
        if (!table.keyColumn().isEmpty()) QCOMPARE(table.key(loaded), key);
        for (const records::Column<R> &column : table.columns()) {
            const QByteArray name = column.name().toLatin1();
            QVERIFY2(Shown(column, loaded) == Shown(column, original),
                     qPrintable(QStringLiteral("%1: %2 loaded, %3 written")
                                    .arg(column.name(), Shown(column, loaded), Shown(column, original))));
            // NULL is stored as NULL, but a flag, which stores 0.
            if (Shown(column, original) == QLatin1String("<NULL>")) QVERIFY2(stored.isNull(column.name()), name);
        }
        // The row view by column name gives what the row itself gives.
        const QSqlRecord view = table.row(loaded);
        RowReader viewed(view);
        for (const records::Column<R> &column : table.columns()) {
            const QByteArray name = column.name().toLatin1();
            QCOMPARE(viewed.isNull(column.name()),
                     stored.isNull(column.name()) && column.kind() != records::ColumnKind::Flag);
            if (column.kind() == records::ColumnKind::Decimal && !stored.isNull(column.name())) {
                QVERIFY2(viewed.amount(column.name()) == stored.amount(column.name()), name);
            } else if (column.kind() != records::ColumnKind::Flag) {
                QVERIFY2(viewed.text(column.name()) == stored.text(column.name()), name);
            }
        }
        QVERIFY(viewed.ok());
    }

private slots:
    void initTestCase() { QVERIFY_OK(db_.Create(&error_)); }

    void everyColumnRoundTrips_data() {
        QTest::addColumn<QString>("record");
        QTest::addColumn<bool>("nulls");
        for (const char *record : {"Pedido", "Emitente", "Cliente", "Transportadora"}) {
            QTest::newRow(QByteArray(record) + ", values") << QString::fromLatin1(record) << false;
            QTest::newRow(QByteArray(record) + ", NULLs") << QString::fromLatin1(record) << true;
        }
    }
    void everyColumnRoundTrips() {
        QFETCH(QString, record);
        QFETCH(bool, nulls);
        const QString cadastro = QStringLiteral("CADASTRO");
        if (record == QLatin1String("Pedido")) {
            RoundTrip(PedidoColumns(), QStringLiteral("PEDIDOS"), QStringLiteral("COD_PEDIDOS"), nulls);
        } else if (record == QLatin1String("Emitente")) {
            RoundTrip(EmitenteColumns(), QStringLiteral("SINTEGRA_INFO"), QStringLiteral("COD_SINTEGRA_INFO"), nulls);
        } else if (record == QLatin1String("Cliente")) {
            RoundTrip(ClienteColumns(), cadastro, QStringLiteral("CODCLI"), nulls);
        } else {
            RoundTrip(TransportadoraColumns(), cadastro, QStringLiteral("CODCLI"), nulls);
        }
    }

    // Every column of the record's table is in the database table, and none twice.
    void tablesNameRealColumns_data() {
        QTest::addColumn<QString>("sqlTable");
        QTest::addColumn<QStringList>("columns");
        const auto names = [](const auto &table) {
            QStringList list;
            for (const auto &column : table.columns()) list << column.name();
            if (!table.keyColumn().isEmpty()) list << table.keyColumn();
            return list;
        };
        QTest::newRow("Pedido") << "PEDIDOS" << names(PedidoColumns());
        QTest::newRow("Emitente") << "SINTEGRA_INFO" << names(EmitenteColumns());
        QTest::newRow("Cliente") << "CADASTRO" << names(ClienteColumns());
        QTest::newRow("Transportadora") << "CADASTRO" << names(TransportadoraColumns());
    }
    void tablesNameRealColumns() {
        QFETCH(QString, sqlTable);
        QFETCH(QStringList, columns);
        const QSqlRecord shape = dm().IBDatabase1.handle().record(sqlTable);
        for (const QString &column : columns) {
            QVERIFY2(shape.contains(column), qPrintable(column));
            QCOMPARE(columns.count(column), 1);
        }
    }

    // Code that names columns by member gets the table's names: a few columns with the key, a list
    // whose view shows its first columns, an update's values.
    void membersNameTheirColumns() {
        const records::ColumnTable<Pedido> part =
            PedidoColumns().only({&Pedido::CSTAT, &Pedido::COD_PEDIDOS, &Pedido::STATUS});
        QCOMPARE(part.table(), QStringLiteral("PEDIDOS"));
        QCOMPARE(part.selectList(), QStringLiteral("COD_PEDIDOS, CSTAT, STATUS"));
        QCOMPARE(part.selectList({&Pedido::STATUS}), QStringLiteral("STATUS, COD_PEDIDOS, CSTAT"));
        QCOMPARE(PedidoColumns().name(&Pedido::COD_PEDIDOS), QStringLiteral("COD_PEDIDOS"));
        QCOMPARE(PedidoColumns().name(&Pedido::DHRECBTO_ENVNFE), QStringLiteral("DHRECBTO_ENVNFE"));
        const records::ColumnValues values =
            PedidoColumns().values({{&Pedido::SITNFE, 4}, {&Pedido::NUM_LOTE_NFE, QVariant()}});
        QCOMPARE(values.size(), 2);
        QCOMPARE(values[0].first, QStringLiteral("SITNFE"));
        QCOMPARE(values[0].second, QVariant(4));
        QCOMPARE(values[1].first, QStringLiteral("NUM_LOTE_NFE"));
        QVERIFY(!values[1].second.isValid());

        // The few columns load alone from a row of the order.
        Pedido p = testsupport::SampleOrder(1);
        p.CSTAT = QStringLiteral("539");
        p.STATUS = -1;
        const int key = InsertAll(PedidoColumns(), p, QStringLiteral("PEDIDOS"), QStringLiteral("COD_PEDIDOS"));
        Pedido loaded;
        bool found = false;
        QVERIFY_RUNS(found = part.loadByKey(dm(), key, loaded));
        QVERIFY(found);
        QCOMPARE(loaded.COD_PEDIDOS, key);
        QCOMPARE(loaded.CSTAT, QStringLiteral("539"));
        QCOMPARE(loaded.STATUS.value_or(0), -1);
        QVERIFY(loaded.NOME_EMITENTE.isNull());
    }

    // A flag stored as NULL reads as not set; a number typed as text that is not a number is
    // refused by name.
    void flagAndTypedNumber() {
        Pedido p;
        p.END_RETIRADA_DIF = true;
        p.TRANSP_QNT = QStringLiteral("doze");
        QString error;
        QVERIFY_REFUSED(DatabaseError, error, PedidoColumns().savedValues(p));
        QVERIFY2(error.contains(QLatin1String("TRANSP_QNT")), qPrintable(error));

        p.TRANSP_QNT = QStringLiteral(" 12 ");
        const int key = InsertAll(PedidoColumns(), p, QStringLiteral("PEDIDOS"), QStringLiteral("COD_PEDIDOS"));
        QVERIFY_RUNS(executeSql(dm(),
                                QStringLiteral("update PEDIDOS set END_RETIRADA_DIF = NULL where COD_PEDIDOS = :K"),
                                {{QStringLiteral("K"), key}}));
        Pedido loaded;
        QVERIFY_RUNS(LerPedido(dm(), key, loaded));
        QVERIFY(!loaded.END_RETIRADA_DIF);
        QCOMPARE(loaded.TRANSP_QNT, QStringLiteral("12"));
    }
};

QTEST_GUILESS_MAIN(TestRecordColumns)
#include "test_record_columns.moc"
