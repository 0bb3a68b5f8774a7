#include "tests/engine/issuing/road_fixture.h"

#include "common/ini_file.h"
#include "engine/database/database_settings.h"
#include "engine/database/pedido_itens_records.h"
#include "engine/database/pedido_records.h"
#include "engine/invoice/invoice_totals.h"
#include "engine/database/sql_statement.h"
#include "tests/support/sample_records.h"
#include "tests/support/schema_validation.h"
#include "tests/support/test_helpers.h"
#include "transport/transport_settings.h"

#include <QDir>
#include <QProcess>

#include <stdexcept>
#include <utility>

namespace testsupport {

namespace {
const QString kPassword = QStringLiteral("senha-do-teste");
}

QString RoadFixture::CertificatePassword() { return kPassword; }

void RoadFixture::CloseConnections() {
    for (TDM1 *dm : {&generation_.Dm(), &generation_.OtherWorkstation()}) {
        dm->IBTransaction1.commit();
        dm->IBDatabase1.close();
    }
}

bool RoadFixture::ReopenConnections(QString *error) {
    const std::optional<DatabaseSettings> settings = databaseSettingsFromConfiguration();
    if (!settings) {
        *error = QStringLiteral("no database settings");
        return false;
    }
    DatabaseSettings other = *settings;
    other.password = QStringLiteral("masterkey");
    return ranThrough<DatabaseError>(
        [&] {
            generation_.Dm().connect(*settings);
            generation_.OtherWorkstation().connect(other);
        },
        error);
}

bool RoadFixture::SetUp(QString *error) {
    if (!scratch_.isValid()) {
        *error = QStringLiteral("no temporary folder");
        return false;
    }
    server_certificate_ = ca_.issue(LocalServerSpec());
    if (!ca_.certificate().writeCertificatePem(CaFile()) ||
        !server_certificate_.writeCertificatePem(scratch_.filePath(QStringLiteral("sign.pem"))) ||
        !server_certificate_.writePrivateKeyPem(scratch_.filePath(QStringLiteral("sign.key")))) {
        *error = QStringLiteral("certificate files not written");
        return false;
    }
    // The server starts before the database is opened: a process started later inherits the
    // engine's open database file, with its lock, and holds it as long as it runs.
    if (!server_.start(server_certificate_, ca_.certificate(), error)) return false;
    if (!generation_.SetUp(error)) return false;
    if (!UseCompanyCertificate(QStringLiteral("11222333000181"), error)) return false;
    const QString home = generation_.Home();
    chooser_ = std::make_unique<PasswordChooser>(kPassword);
    chooserInUse_ = std::make_unique<ScopedCertificateChooser>(*chooser_);
    QFile hosts(home + QStringLiteral("/sefaz_hosts_3.10.csv"));
    if (!hosts.open(QIODevice::WriteOnly)) return false;
    hosts.write(server_.hostTable());
    QFile addresses(home + QStringLiteral("/sefaz_urls_4.00.csv"));
    if (!addresses.open(QIODevice::WriteOnly)) return false;
    addresses.write(server_.addressTable400());
    return true;
}

bool RoadFixture::UseCompanyCertificate(const QString &cnpj, QString *error) {
    company_ = ca_.issue(CompanySpec(QStringLiteral("INDUSTRIA ACORIANA LTDA"), cnpj));
    const QString home = generation_.Home();
    QDir().mkpath(home + QStringLiteral("/Certificados"));
    const QString written = WritePkcs12(home + QStringLiteral("/Certificados/empresa.pfx"), company_, kPassword);
    if (!written.isEmpty()) {
        *error = written;
        return false;
    }
    QFile defaults(defaultCertificateFile());
    if (!defaults.open(QIODevice::WriteOnly)) {
        *error = QStringLiteral("the default certificate's file not written");
        return false;
    }
    defaults.write(company_.sha256().toHex().toUpper() + "\n");
    return true;
}

void RoadFixture::SetLayout(Leiaute leiaute) {
    leiaute_ = leiaute;
    generation_.SetConfig(QStringLiteral("VersaoXML"), VersaoDoLeiaute(leiaute));
}

QString RoadFixture::PathOf(const QString &servico400) const {
    if (leiaute_ == Leiaute::V400) return SefazTestServer::path400(servico400);
    if (servico400 == QLatin1String("NFeAutorizacao4")) return SefazTestServer::autorizacaoPath();
    if (servico400 == QLatin1String("NFeRetAutorizacao4")) return SefazTestServer::retAutorizacaoPath();
    return {};  // no protocol query in 3.10
}

void RoadFixture::SetDetailed(bool detailed) {
    generation_.SetConfig(QStringLiteral("RetornoDetalhado"), detailed ? QStringLiteral("1") : QStringLiteral("0"));
}

int RoadFixture::NewOrder(const SefazTestServer::Authority &authority, const QString &numNF, bool keepAuthority) {
    generation_.Reset();
    IniFile ini(generation_.ConfigFile());
    ini.writeString(transmissionSection(), extraCaFileKey(), CaFile());
    ini.writeString(transmissionSection(), connectTimeoutKey(), QStringLiteral("5"));
    ini.writeString(transmissionSection(), totalTimeoutKey(), QStringLiteral("30"));
    ini.writeString(QStringLiteral("NFe"), QStringLiteral("RetornoDetalhado"), QStringLiteral("0"));
    ini.save();
    SefazTestServer::Authority signedAuthority = authority;
    // The sample order's days: issued on 5 December 2015, sent on the 10th.
    if (!signedAuthority.now.isValid())
        signedAuthority.now = QDateTime(QDate(2015, 12, 10), QTime(9, 30), QTimeZone("America/Sao_Paulo"));
    signedAuthority.signCertificate = scratch_.filePath(QStringLiteral("sign.pem"));
    signedAuthority.signKey = scratch_.filePath(QStringLiteral("sign.key"));
    if (!keepAuthority) {
        server_.setAuthority(signedAuthority);
        server_.clearRecords();
    }

    codEmitente_ = generation_.InsertIssuer(120);
    Pedido pedido = SampleOrder(codEmitente_);
    pedido.COD_UF_EMITENTE = 29;
    pedido.UF_EMITENTE = QStringLiteral("BA");
    const int order = generation_.InsertOrder(pedido);
    const QList<Columns> colunas = itens_.isEmpty() ? QList<Columns>{Columns()} : itens_;
    for (qsizetype n = 0; n < colunas.size(); ++n) {
        Columns item = GenerationFixture::PlainItem();
        for (const auto &[coluna, valor] : colunas[n]) item.append({coluna, valor});
        item.append({QStringLiteral("NUM_ITEM"), int(n + 1)});
        generation_.InsertItem(order, item);
    }
    if (!numNF.isEmpty())
        generation_.Update(QStringLiteral("PEDIDOS"), QStringLiteral("COD_PEDIDOS"), order,
                           {{QStringLiteral("NUM_NF"), numNF}});
    if (leiaute_ == Leiaute::V400) {
        // The 4.00 authority adds up the items: the order's totals are its item's, as the invoice
        // page computes and stores them.
        QList<ItemPedido> itens;
        MostrarItensPedidos(generation_.Dm(), order, itens);
        Pedido lido;
        LerPedido(generation_.Dm(), order, lido);
        const TotaisNota t = CalculodeImposto(itens, {lido.VALOR_FRETE, lido.VALOR_SEGURO, Leiaute::V400});
        if (!t.error.isEmpty()) throw std::runtime_error(t.error.toStdString());
        const auto v = [](const Decimal &d) { return QVariant::fromValue(d); };
        generation_.Update(QStringLiteral("PEDIDOS"), QStringLiteral("COD_PEDIDOS"), order,
                           {{QStringLiteral("MEIO_PAGAMENTO"), QStringLiteral("01")},
                            {QStringLiteral("BASE_ICMS"), v(t.BASE_ICMS)},
                            {QStringLiteral("VALOR_ICMS"), v(t.VALOR_ICMS)},
                            {QStringLiteral("BASE_ICMS_SUBST"), v(t.BASE_ICMS_SUBST)},
                            {QStringLiteral("VALOR_ICMS_SUBST"), v(t.VALOR_ICMS_SUBST)},
                            {QStringLiteral("VALOR_PIS"), v(t.VALOR_PIS)},
                            {QStringLiteral("VALOR_COFINS"), v(t.VALOR_COFINS)},
                            {QStringLiteral("BASE_IPI"), v(t.BASE_IPI)},
                            {QStringLiteral("VALOR_IPI"), v(t.VALOR_IPI)},
                            {QStringLiteral("VALOR_TOTAL_II"), v(t.VALOR_TOTAL_II)},
                            {QStringLiteral("DESCONTO"), v(t.DESCONTO)},
                            {QStringLiteral("VALOR_TOTALPRODUTO"), v(t.VALOR_TOTALPRODUTO)},
                            {QStringLiteral("VALOR_TOTAL_OUTROS"), v(t.VALOR_TOTAL_OUTROS)},
                            {QStringLiteral("VTOTTRIB"), v(t.VTOTTRIB)},
                            {QStringLiteral("VALOR_TOTALNF"), v(t.VALOR_TOTALNF)},
                            {QStringLiteral("VALOR_ICMS_DESONERADO"), v(Decimal())}});
    }
    return order;
}

ResultadoTransmissao RoadFixture::Click(int codPedidos, const QDateTime &moment, IssuingObserver *observer) {
    return shown(Road(codPedidos, moment, observer));
}

ResultadoTransmissao RoadFixture::Road(int codPedidos, const QDateTime &moment, IssuingObserver *observer) {
    // The authority's clock is the road's.
    server_.setNow(QDateTime(moment.date(), moment.time(), QTimeZone("America/Sao_Paulo")));
    AmbienteEmissao ambiente;
    ambiente.Observador = observer;
    ambiente.Relogio = fixedClock(moment);
    ambiente.FusoHorario = QTimeZone("America/Sao_Paulo");
    ambiente.Sorteio = [](int) { return 4567; };
    ambiente.Espera = [this](int segundos) {
        waits_ << segundos;
        if (std::exchange(interruptNextWait_, false)) throw std::runtime_error("wait interrupted");
    };
    return TransmitirPedido(generation_.Dm(), codPedidos, ambiente);
}

QString RoadFixture::Column(int codPedidos, const QString &column) {
    const QVariant value =
        generation_.Value(QStringLiteral("PEDIDOS"), QStringLiteral("COD_PEDIDOS"), codPedidos, column);
    return value.isNull() ? QString() : value.toString().trimmed();
}

QStringList RoadFixture::LogFunctions(int codPedidos) {
    BufferedQuery query;
    try {
        query.open(generation_.Dm(),
                   QStringLiteral("select FNC_NFE from LOGNFE where COD_PEDIDOS = :COD_PEDIDOS order by COD_LOGNFE"),
                   {{QStringLiteral("COD_PEDIDOS"), codPedidos}});
    } catch (const DatabaseError &e) {
        QVNFE_FAIL_TEST(QStringLiteral("LOGNFE not read: ") + e.message());
    }
    QStringList functions;
    for (query.first(); !query.eof(); query.next()) functions << query.record().value(0).toString().trimmed();
    return functions;
}

QList<QByteArray> RoadFixture::Posted(const QString &path) const {
    QList<QByteArray> bodies;
    for (const SefazTestServer::Request &request : server_.requests()) {
        if (request.path == path) bodies << request.body;
    }
    return bodies;
}

QString RoadFixture::SchemaErrors(const QByteArray &xml, const QString &schema) {
    return ValidateAgainstSchema(xml, SchemasDir() + QStringLiteral("/PL_008i2/") + schema);
}

QString RoadFixture::SchemaErrors400(const QByteArray &xml, const QString &schema) {
    return ValidateAgainstSchema(xml, SchemasDir() + QStringLiteral("/PL_010_V1.30/") + schema);
}

QString RoadFixture::VerifySignature(const QByteArray &xml, const QString &idElement) const {
    const QString file = scratch_.filePath(QStringLiteral("verify.xml"));
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) return QStringLiteral("not written");
    out.write(xml);
    out.close();
    QProcess xmlsec;
    xmlsec.setProcessChannelMode(QProcess::MergedChannels);
    xmlsec.start(QStringLiteral("xmlsec1"),
                 {QStringLiteral("--verify"), QStringLiteral("--trusted-pem"), CaFile(), QStringLiteral("--id-attr:Id"),
                  QStringLiteral("http://www.portalfiscal.inf.br/nfe:") + idElement, file});
    if (!xmlsec.waitForFinished(30000)) return QStringLiteral("xmlsec1 did not finish");
    const QByteArray output = xmlsec.readAll();
    return xmlsec.exitCode() == 0 ? QString() : QString::fromUtf8(output);
}

}  // namespace testsupport
