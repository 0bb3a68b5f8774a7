#include "tests/support/order_list_fixture.h"

#include "engine/database/database_error.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QSqlError>
#include <QSqlQuery>

namespace testsupport {

namespace {

bool Refused(const QSqlQuery &query, QString *error) {
    if (error) *error = query.lastError().text();
    return false;
}

bool Write(const QString &path, const QString &text, QString *error) {
    QFile file(path);
    if (QDir().mkpath(QFileInfo(path).path()) && file.open(QIODevice::WriteOnly) &&
        file.write(text.toUtf8()) == text.toUtf8().size())
        return true;
    if (error) *error = path + QStringLiteral(": ") + file.errorString();
    return false;
}

// The batch `numero` of the cancellation of `chave`, as sent.
QString Lote(int numero, const QString &chave) {
    return QStringLiteral(
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?><envEvento xmlns=\"http://www.portalfiscal.inf.br/nfe\" "
               "versao=\"1.00\"><idLote>%1</idLote><evento versao=\"1.00\"><infEvento Id=\"ID110111%201\">"
               "<cOrgao>35</cOrgao><tpAmb>2</tpAmb><CNPJ>11222333000181</CNPJ><chNFe>%2</chNFe>"
               "<dhEvento>2015-12-10T10:15:00-02:00</dhEvento><tpEvento>110111</tpEvento><nSeqEvento>1</nSeqEvento>"
               "<verEvento>1.00</verEvento><detEvento versao=\"1.00\"><descEvento>Cancelamento</descEvento>"
               "<nProt>135150000000001</nProt><xJust>Pedido cancelado pelo cliente</xJust></detEvento>"
               "</infEvento></evento></envEvento>")
        .arg(numero)
        .arg(chave);
}

// The authority's answer to the batch `numero`, which registered the cancellation of `chave`.
QString Resposta(int numero, const QString &chave) {
    return QStringLiteral(
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?><retEnvEvento xmlns=\"http://www.portalfiscal.inf.br/nfe\" "
               "versao=\"1.00\"><idLote>%1</idLote><tpAmb>2</tpAmb><verAplic>SP</verAplic><cOrgao>35</cOrgao>"
               "<cStat>128</cStat><xMotivo>Lote de evento processado</xMotivo><retEvento versao=\"1.00\"><infEvento>"
               "<tpAmb>2</tpAmb><verAplic>SP</verAplic><cOrgao>35</cOrgao><cStat>135</cStat>"
               "<xMotivo>Evento registrado e vinculado a NF-e</xMotivo><chNFe>%2</chNFe><tpEvento>110111</tpEvento>"
               "<nSeqEvento>1</nSeqEvento><dhRegEvento>2015-12-10T10:15:40-02:00</dhRegEvento>"
               "<nProt>135150000%1</nProt></infEvento></retEvento></retEnvEvento>")
        .arg(numero)
        .arg(chave);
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

bool WriteCancellationFiles(const CancellationFiles &files, QString *error) {
    int numero = 0;
    for (int m = files.months - 1; m >= 0; --m) {
        const QDate month = files.last.addMonths(-m);
        const QString cancelamento = files.folder + QLatin1Char('/') + month.toString(QStringLiteral("MMyyyy")) +
                                     QStringLiteral("/Cancelamento/");
        const auto batch = [&](const QString &chave, bool answered) {
            ++numero;
            const QString nome =
                QStringLiteral("%1_NF_%2_%3.xml").arg(numero).arg(numero).arg(month.toString("ddMMyyyy"));
            return Write(cancelamento + QStringLiteral("3. Lote_Transmitido/CancelamentoLote_") + nome,
                         Lote(numero, chave), error) &&
                   (!answered || Write(cancelamento + QStringLiteral("4. Retorno/CancelamentoRetorno_") + nome,
                                       Resposta(numero, chave), error));
        };
        for (int i = 0; i < files.perMonth; ++i) {
            // Keys of invoices that are no order of the list.
            if (!batch(QStringLiteral("3515121122233300018155001%1").arg(numero + 1, 19, 10, QLatin1Char('0')), true))
                return false;
        }
        if (m > 0) continue;
        for (const QString &chave : files.pending) {
            if (!batch(chave, false)) return false;
        }
    }
    return true;
}

}  // namespace testsupport
