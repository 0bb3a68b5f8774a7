#include "tests/support/order_list_fixture.h"

#include "engine/database/database_error.h"

#include <QDateTime>
#include <QList>
#include <QSqlError>
#include <QSqlQuery>

namespace testsupport {

namespace {

bool Refused(const QSqlQuery &query, QString *error) {
    if (error) *error = query.lastError().text();
    return false;
}

}  // namespace

QString OrderListCustomer(int index) { return QStringLiteral("CLIENTE %1 LTDA").arg(index, 5, 10, QLatin1Char('0')); }

bool FillOrderList(TDM1 &dm, const OrderListFixture &fixture, QString *error) {
    QSqlQuery cliente(dm.IBDatabase1.handle());
    if (!cliente.prepare(QStringLiteral("insert into CADASTRO (NOME, UF, CGCCPF, TIPO) values (?, 'SP', ?, 'C') "
                                        "returning CODCLI")))
        return Refused(cliente, error);
    QList<int> codigos;
    const auto addCustomer = [&](const QString &nome) {
        cliente.addBindValue(nome);
        cliente.addBindValue(QString::number(10000000000LL + codigos.size()));
        if (!cliente.exec() || !cliente.next()) return false;
        codigos.append(cliente.value(0).toInt());
        cliente.finish();
        return true;
    };
    for (int i = 0; i < fixture.customers; ++i)
        if (!addCustomer(OrderListCustomer(i))) return Refused(cliente, error);
    if (fixture.oldOrders > 0 && !addCustomer(QString::fromLatin1(OrderListFixture::kOldCustomer)))
        return Refused(cliente, error);
    QSqlQuery pedido(dm.IBDatabase1.handle());
    if (!pedido.prepare(QStringLiteral(
            "insert into PEDIDOS (COD_CLI_DESTINATARIO, NOME_DESTINATARIO, NOME_EMITENTE, NUM_NF, SERIE_NF, TP_NF, "
            "STATUS, SITUACAO_NF, DATAHORA_EMISSAO, DATAHORA_AUTORIZACAO, UF_DESTINATARIO) values (?, ?, 'EMITENTE', "
            "?, '1', 1, ?, 'N', ?, ?, 'SP')")))
        return Refused(pedido, error);
    const QDateTime start(QDate(2020, 1, 1), QTime(8, 0));
    for (int i = 0; i < fixture.orders; ++i) {
        const bool old = i < fixture.oldOrders;
        const int c = old ? fixture.customers : i % fixture.customers;
        const QDateTime emissao = start.addSecs(qint64(i) * 600);
        pedido.addBindValue(codigos[c]);
        pedido.addBindValue(old ? QString::fromLatin1(OrderListFixture::kOldCustomer) : OrderListCustomer(c));
        pedido.addBindValue(QString::number(i + 1));
        pedido.addBindValue(i % 3 == 0 ? 0 : 1);
        pedido.addBindValue(emissao);
        pedido.addBindValue(i % 3 == 0 ? QVariant() : QVariant(emissao.addSecs(60)));
        if (!pedido.exec()) return Refused(pedido, error);
    }
    try {
        dm.IBTransaction1.commitRetaining();
    } catch (const DatabaseError &e) {
        if (error) *error = e.message();
        return false;
    }
    return true;
}

}  // namespace testsupport
