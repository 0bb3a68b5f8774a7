#include "bench/bench_fixture.h"

#include "bench/worker.h"
#include "common/clock.h"
#include "common/ini_file.h"
#include "engine/configuration.h"
#include "engine/database/database_settings.h"
#include "engine/database/decimal.h"
#include "engine/database/pedido_records.h"
#include "engine/database/sql_statement.h"
#include "signing/certificate_choice.h"
#include "signing/certificate_store.h"
#include "signing/xml_signer.h"
#include "tests/support/sample_records.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTimeZone>

#include <ibase.h>
#include <openssl/evp.h>
#include <openssl/x509.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>
#include <ctime>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace bench {

void Fail(const QString &message) {
    std::fprintf(stderr, "bench: %s\n", qPrintable(message));
    std::exit(1);
}

QByteArray ReadAll(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) Fail(QStringLiteral("cannot read ") + path);
    return file.readAll();
}

void WriteAll(const QString &path, const QByteArray &bytes) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        Fail(QStringLiteral("cannot write ") + path);
}

QByteArray SignatureTemplate(const QByteArray &unsignedNFe) {
    const QRegularExpressionMatch id =
        QRegularExpression(QStringLiteral("Id=\"(NFe\\d{44})\"")).match(QString::fromLatin1(unsignedNFe));
    if (!id.hasMatch()) Fail(QStringLiteral("no access key in the document"));
    const QByteArray signature =
        "<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><SignedInfo>"
        "<CanonicalizationMethod Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/>"
        "<SignatureMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#rsa-sha1\"/>"
        "<Reference URI=\"#" +
        id.captured(1).toLatin1() +
        "\"><Transforms>"
        "<Transform Algorithm=\"http://www.w3.org/2000/09/xmldsig#enveloped-signature\"/>"
        "<Transform Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/></Transforms>"
        "<DigestMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#sha1\"/><DigestValue/></Reference>"
        "</SignedInfo><SignatureValue/><KeyInfo><X509Data/></KeyInfo></Signature>";
    QByteArray xml = unsignedNFe;
    const qsizetype end = xml.lastIndexOf("</NFe>");
    if (end < 0) Fail(QStringLiteral("no </NFe> in the document"));
    return xml.insert(end, signature);
}

QByteArray WithoutSignature(const QByteArray &signedNFe) {
    const qsizetype start = signedNFe.indexOf("<Signature ");
    const QByteArray close = "</Signature>";
    const qsizetype end = signedNFe.indexOf(close, start);
    if (start < 0 || end < 0) Fail(QStringLiteral("no signature in the signed document"));
    return signedNFe.left(start) + signedNFe.mid(end + close.size());
}

QStringList XmlsecSignArguments(const QString &keyPem, const QString &certificatePem, const QString &templatePath,
                                const QString &output) {
    return {QStringLiteral("--sign"),
            QStringLiteral("--privkey-pem"),
            keyPem + QLatin1Char(',') + certificatePem,
            QStringLiteral("--id-attr:Id"),
            QStringLiteral("http://www.portalfiscal.inf.br/nfe:infNFe"),
            QStringLiteral("--output"),
            output,
            templatePath};
}

QByteArray ElementText(const QByteArray &xml, const QByteArray &element) {
    const QByteArray open = '<' + element + '>';
    const qsizetype start = xml.indexOf(open);
    const qsizetype end = xml.indexOf("</" + element + '>', start);
    if (start < 0 || end < 0) return {};
    QByteArray text = xml.mid(start + open.size(), end - start - open.size());
    text.replace('\n', QByteArray()).replace('\r', QByteArray());
    return text;
}

namespace {

int gRuns = 7;

double ProcessCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

}  // namespace

Timing Measure(const std::function<void()> &work) {
    QElapsedTimer timer;
    const double cpu = ProcessCpuSeconds();
    timer.start();
    work();
    return {double(timer.nsecsElapsed()) / 1e9, ProcessCpuSeconds() - cpu};
}

double Median(QList<double> values) {
    if (values.isEmpty()) return 0;
    std::sort(values.begin(), values.end());
    const qsizetype middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

Timing Median(const QList<Timing> &timings) {
    QList<double> wall, cpu;
    for (const Timing &t : timings) {
        wall << t.wall;
        cpu << t.cpu;
    }
    return {Median(wall), Median(cpu)};
}

int Runs() { return gRuns; }

QList<int> ReadArguments(int argc, char **argv, const QList<int> &defaults) {
    QList<int> sizes;
    for (int i = 1; i < argc; ++i) {
        const QByteArray argument(argv[i]);
        bool number = false;
        if (argument.startsWith("--runs=")) {
            gRuns = argument.mid(7).toInt(&number);
            if (!number || gRuns < 1) Fail(QStringLiteral("bad ") + QString::fromLatin1(argument));
            continue;
        }
        const int size = argument.toInt(&number);
        if (!number || size < 1) Fail(QStringLiteral("unknown argument ") + QString::fromLatin1(argument));
        sizes << size;
    }
    return sizes.isEmpty() ? defaults : sizes;
}

Timing MedianOf(const std::function<void()> &work, int runs) {
    if (runs <= 0) runs = Runs();
    QList<Timing> timings;
    static const bool verbose = qEnvironmentVariableIsSet("QVNFE_BENCH_VERBOSE");
    for (int i = 0; i < runs; ++i) {
        timings << Measure(work);
        if (verbose)
            std::fprintf(stderr, "  run %d: %.1f ms wall, %.1f ms processor\n", i + 1, timings.last().wall * 1e3,
                         timings.last().cpu * 1e3);
    }
    return Median(timings);
}

namespace {

double StatusMiB(const QByteArray &key) {
    QFile file(QStringLiteral("/proc/self/status"));
    if (!file.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray &line : file.readAll().split('\n')) {
        if (line.startsWith(key)) return line.mid(key.size()).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return -1;
}

}  // namespace

double ResetPeakMemory() {
    // "5" resets the peak resident set size (VmHWM) to the present one.
    QFile file(QStringLiteral("/proc/self/clear_refs"));
    if (file.open(QIODevice::WriteOnly)) file.write("5");
    return StatusMiB("VmRSS:");
}

QString Milliseconds(const Timing &t) {
    return QStringLiteral("%1|%2").arg(t.wall * 1e3, 0, 'f', 1).arg(t.cpu * 1e3, 0, 'f', 1);
}

QString Ratio(const Timing &a, const Timing &b) {
    return QStringLiteral("%1|%2").arg(a.wall / b.wall, 0, 'f', 2).arg(a.cpu / b.cpu, 0, 'f', 2);
}

QString GrowthAgainstHundred(const Timing &total, int items, const std::optional<Timing> &hundredTotal) {
    if (!hundredTotal || items == 100) return QStringLiteral("-");
    return Ratio(Timing{total.wall / items, total.cpu / items},
                 Timing{hundredTotal->wall / 100, hundredTotal->cpu / 100});
}

double PeakMemoryMiB() { return StatusMiB("VmHWM:"); }

namespace {

// Runs a program to its end, its output thrown away; the usage is wait4's. Stops the benchmark when
// the program fails.
rusage Spawn(const QString &program, const QStringList &arguments) {
    QList<QByteArray> texts = {program.toLocal8Bit()};
    for (const QString &argument : arguments) texts << argument.toLocal8Bit();
    std::vector<char *> argv;
    for (QByteArray &text : texts) argv.push_back(text.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) Fail(QStringLiteral("%1 did not start").arg(program));
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        Fail(QStringLiteral("%1 %2 failed").arg(program, arguments.join(QLatin1Char(' '))));
    return usage;
}

double Seconds(const timeval &t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; }

}  // namespace

ChildRun RunChild(const QString &program, const QStringList &arguments, const QString &output) {
    // Started through bench_measure (beside this program), whose figures are the child's alone.
    const QString measure = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
    const QString result = QDir::tempPath() + QStringLiteral("/bench_measure-%1.txt").arg(getpid());
    Spawn(QFileInfo(measure).path() + QStringLiteral("/bench_measure"),
          QStringList{result, output.isEmpty() ? QStringLiteral("-") : output, program} + arguments);
    const QList<QByteArray> fields = ReadAll(result).trimmed().split(' ');
    QFile::remove(result);
    if (fields.size() != 4) Fail(QStringLiteral("bench_measure gave no figures for ") + program);
    ChildRun run;
    run.time.cpu = fields[0].toDouble() + fields[1].toDouble();
    run.systemCpu = fields[1].toDouble();
    run.peakMiB = fields[2].toDouble() / 1024.0;  // kilobytes
    run.time.wall = fields[3].toDouble();
    return run;
}

QString LoadAverage() {
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly)) return QStringLiteral("?");
    return QString::fromLatin1(file.readAll().split(' ').mid(0, 3).join(' '));
}

void SetDatabaseHeader(const QString &path, int pages, bool forcedWrites) {
    DatabaseSettings settings;
    settings.databasePath = path;
    settings.password = QStringLiteral("masterkey");
    QByteArray dpb = firebirdConnectionParameters(settings);
    dpb.append(char(isc_dpb_set_page_buffers)).append(char(4));
    for (int shift = 0; shift < 32; shift += 8) dpb.append(char((pages >> shift) & 0xFF));
    dpb.append(char(isc_dpb_force_write)).append(char(1)).append(char(forcedWrites ? 1 : 0));
    const QByteArray name = QFile::encodeName(path);
    ISC_STATUS_ARRAY status{};
    isc_db_handle db = 0;
    if (isc_attach_database(status, short(name.size()), name.constData(), &db, short(dpb.size()), dpb.constData()))
        Fail(QStringLiteral("cannot set the header of ") + path);
    isc_detach_database(status, &db);
}

double CountInstructions(const QString &program, const QStringList &arguments) {
    const QString valgrind = QStandardPaths::findExecutable(QStringLiteral("valgrind"));
    if (valgrind.isEmpty())
        Fail(QStringLiteral("no valgrind to count instructions: run scripts/install-bench-deps.sh"));
    const QString out = QDir::tempPath() + QStringLiteral("/bench_callgrind-%1.out").arg(getpid());
    RunTool(valgrind, QStringList{QStringLiteral("-q"), QStringLiteral("--tool=callgrind"),
                                  QStringLiteral("--callgrind-out-file=") + out, program} +
                          arguments);
    const QByteArray profile = ReadAll(out);
    QFile::remove(out);
    for (const QByteArray &line : profile.split('\n')) {
        if (line.startsWith("summary:")) return line.mid(8).trimmed().toDouble();
    }
    Fail(QStringLiteral("callgrind counted nothing for ") + program);
}

Timing RunTool(const QString &program, const QStringList &arguments) {
    // Started and awaited directly, so that wait4 gives the child's own processor time; the wall
    // time includes its start, as a user running it would see.
    QElapsedTimer timer;
    timer.start();
    const rusage usage = Spawn(program, arguments);
    return {double(timer.nsecsElapsed()) / 1e9, Seconds(usage.ru_utime) + Seconds(usage.ru_stime)};
}

namespace {

using Columns = QList<std::pair<QString, QVariant>>;

QVariant Amount(const QString &text) {
    const std::optional<Decimal> value = Decimal::parse(text);
    if (!value) Fail(QStringLiteral("bad amount ") + text);
    return QVariant::fromValue(*value);
}

QVariant Amount(double value, int decimals = 2) { return Amount(QString::number(value, 'f', decimals)); }

// The columns of one item by its position: the ICMS situations the generation writes taken in
// turn, each with IPI, PIS and COFINS situations of its own.
Columns ItemColumns(int index) {
    const int quantity = index % 50 + 1;
    const double price = 1.25 + (index % 7) * 0.5;
    const double subtotal = quantity * price;
    Columns c = {
        {QStringLiteral("NUM_ITEM"), index + 1},
        {QStringLiteral("REF_PRODUTOS"), QStringLiteral("P%1").arg(index + 1, 5, 10, QLatin1Char('0'))},
        {QStringLiteral("PRODUTO"), QStringLiteral("Parafuso sextavado açoriano nº %1").arg(index + 1)},
        {QStringLiteral("NCM"), QStringLiteral("73181500")},
        {QStringLiteral("CFOP"), 6102},
        {QStringLiteral("CEAN"), QStringLiteral("7891234567895")},
        {QStringLiteral("CEANTRIB"), QStringLiteral("7891234567895")},
        {QStringLiteral("APR_UND"), QStringLiteral("UN")},
        {QStringLiteral("UN_TRIB"), QStringLiteral("UN")},
        {QStringLiteral("QUANTIDADE"), Amount(quantity, 4)},
        {QStringLiteral("QTD_TRIB"), Amount(quantity, 4)},
        {QStringLiteral("PRC_VENDA"), Amount(price, 4)},
        {QStringLiteral("VALOR_UNTRIB"), Amount(price, 4)},
        {QStringLiteral("SUBTOTAL"), Amount(subtotal)},
        {QStringLiteral("VALOR_DESCONTO"), index % 3 == 0 ? Amount(1.0) : QVariant()},
        {QStringLiteral("VALOR_OUTROS"), index % 4 == 0 ? Amount(0.5) : QVariant()},
        {QStringLiteral("IND_TOT"), 1},
        {QStringLiteral("VTOTTRIB"), Amount(subtotal * 0.17)},
        {QStringLiteral("ORIGEM_MERCADORIA"), index % 10 == 9 ? 1 : 0},
        {QStringLiteral("MODBC_ICMS"), QStringLiteral("3")},
        {QStringLiteral("BASE_ICMS"), Amount(subtotal)},
        {QStringLiteral("ALIQUOTA_ICMS"), Amount(12.0, 4)},
        {QStringLiteral("VALOR_ICMS"), Amount(subtotal * 0.12)},
        {QStringLiteral("BASE_IPI"), Amount(subtotal)},
        {QStringLiteral("ALIQUOTA_IPI"), Amount(5.0, 4)},
        {QStringLiteral("VALOR_IPI"), Amount(subtotal * 0.05)},
        {QStringLiteral("VALOR_BC_PIS"), Amount(subtotal)},
        {QStringLiteral("ALIQ_PIS"), Amount(1.65, 4)},
        {QStringLiteral("VALOR_PIS"), Amount(subtotal * 0.0165)},
        {QStringLiteral("VALOR_BC_COFINS"), Amount(subtotal)},
        {QStringLiteral("ALIQ_COFINS"), Amount(7.6, 4)},
        {QStringLiteral("VALOR_COFINS"), Amount(subtotal * 0.076)},
    };
    struct Situation {
        const char *icms, *ipi, *pis, *cofins;
    };
    static const Situation kSituations[] = {
        {"00", "50", "01", "01"},  {"10", "02", "99", "1"}, {"101", "99", "49", "98"}, {"102", "51", "07", "07"},
        {"202", "00", "01", "99"}, {"400", "", "98", "49"}, {"900", "49", "01", "01"},
    };
    const Situation &s = kSituations[index % std::size(kSituations)];
    c.append({QStringLiteral("S_TRIB"), QString::fromLatin1(s.icms)});
    c.append({QStringLiteral("CST_IPI"), QString::fromLatin1(s.ipi)});
    c.append({QStringLiteral("CST_PIS"), QString::fromLatin1(s.pis)});
    c.append({QStringLiteral("CST_COFINS"), QString::fromLatin1(s.cofins)});
    if (*s.ipi) c.append({QStringLiteral("COD_ENQ_IPI"), QStringLiteral("999")});
    // Its product's CEST, which the items under ICMS-ST (10, 202) must carry.
    c.append({QStringLiteral("CEST"), QStringLiteral("0100100")});
    const QString icms = QString::fromLatin1(s.icms);
    if (icms == QLatin1String("10")) {
        c.append({QStringLiteral("MODBCST"), 4});
        c.append({QStringLiteral("PERC_MVAST"), Amount(40.0, 4)});
        c.append({QStringLiteral("VALOR_BCST"), Amount(subtotal * 1.4)});
        c.append({QStringLiteral("ALIQ_ICMSST"), Amount(18.0, 4)});
        c.append({QStringLiteral("VALOR_ICMSST"), Amount(subtotal * 1.4 * 0.18)});
    } else if (icms == QLatin1String("202")) {
        c.append({QStringLiteral("ICMSSN_PMVAST"), Amount(30.0, 4)});
    } else if (icms == QLatin1String("900")) {
        c.append({QStringLiteral("ICMSSN_MODBCST"), 4});
        c.append({QStringLiteral("ICMSSN_PMVAST"), Amount(30.0, 4)});
        c.append({QStringLiteral("ICMSSN_VBCST"), Amount(subtotal * 1.3)});
        c.append({QStringLiteral("ICMSSN_PICMSST"), Amount(18.0, 4)});
        c.append({QStringLiteral("ICMSSN_VICMSST"), Amount(subtotal * 1.3 * 0.18)});
        c.append({QStringLiteral("ICMSSN_PCREDSN"), Amount(2.5, 4)});
        c.append({QStringLiteral("ICMSSN_VCREDICMSSN"), Amount(subtotal * 0.025)});
    }
    if (index % 10 == 9) {
        c.append({QStringLiteral("BASE_II"), Amount(subtotal)});
        c.append({QStringLiteral("VALOR_DESP_ADU"), Amount(5.0)});
        c.append({QStringLiteral("VALOR_II"), Amount(subtotal * 0.1)});
        c.append({QStringLiteral("VALOR_IOF"), Amount(0.0)});
    }
    return c;
}

}  // namespace

RoadFixture::RoadFixture(Session session) : certificate_(std::make_unique<CertificateWithKey>()) {
    if (!home_.isValid()) Fail(QStringLiteral("no temporary folder"));
    if (qEnvironmentVariableIsSet("QVNFE_BENCH_KEEP")) {
        home_.setAutoRemove(false);
        std::fprintf(stderr, "bench: files kept in %s\n", qPrintable(home_.path()));
    }
    qputenv("QVNFE_HOME", home_.path().toUtf8());
    // No keyring and nobody to ask: the benchmark answers nothing.
    if (session == Session::WithoutBus)
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + home_.filePath(QStringLiteral("no-bus")).toUtf8());
    IniFile ini(CreateIniFile());
    ini.writeString(QStringLiteral("IBDB"), QStringLiteral("QvFcIbDBPath"), database_.Path());
    ini.writeString(QStringLiteral("NFe"), QStringLiteral("AmbieteDestino"), QStringLiteral("1"));
    ini.writeString(QStringLiteral("NFe"), QStringLiteral("Prox_NF_Hom"), QStringLiteral("1"));
    if (!ini.save()) Fail(ini.errorString());

    QString error;
    if (!database_.Create(&error)) Fail(QStringLiteral("database: ") + error);

    const Pedido sample = testsupport::SampleOrder(0);
    codEmitente_ = Insert(QStringLiteral("SINTEGRA_INFO"),
                          {{QStringLiteral("NOME_CONTRIBUINTE"), sample.NOME_EMITENTE},
                           {QStringLiteral("CGC"), sample.CNPJ_EMITENTE},
                           {QStringLiteral("INSC_EST"), sample.IE_EMITENTE},
                           {QStringLiteral("CRT"), 3},
                           {QStringLiteral("PATH_ARQUIVOS"), home_.filePath(QStringLiteral("emitente"))},
                           {QStringLiteral("NUM_PROX_NF"), 1}},
                          QStringLiteral("COD_SINTEGRA_INFO"));
    codCliente_ = Insert(QStringLiteral("CADASTRO"),
                         {{QStringLiteral("NOME"), sample.NOME_DESTINATARIO},
                          {QStringLiteral("ENDERECO"), sample.ENDERECO_DESTINATARIO},
                          {QStringLiteral("NRO"), sample.NRO_DESTINATARIO},
                          {QStringLiteral("BAIRRO"), sample.BAIRRO_DESTINATARIO},
                          {QStringLiteral("CEP"), sample.CEP_DESTINATARIO},
                          {QStringLiteral("CIDADE"), sample.CIDADE_DESTINATARIO},
                          {QStringLiteral("UF"), sample.UF_DESTINATARIO},
                          {QStringLiteral("COD_CIDADE"), sample.COD_MUN_DESTINATARIO.value_or(0)},
                          {QStringLiteral("CGCCPF"), sample.CNPJ_DESTINATARIO},
                          {QStringLiteral("INSCEST"), sample.IE_DESTINATARIO},
                          {QStringLiteral("TIPO"), QStringLiteral("C")},
                          {QStringLiteral("INDIE_CLIENTE"), 1}},
                         QStringLiteral("CODCLI"));
    try {
        database_.Dm().IBTransaction1.commitRetaining();
    } catch (const DatabaseError &e) {
        Fail(e.message());
    }

    // A company certificate as the tests make them; xmlsec1 reads the same key and certificate.
    const testsupport::TestCertificateAuthority authority;
    company_ = authority.issue(
        testsupport::CompanySpec(QStringLiteral("INDUSTRIA ACORIANA LTDA"), QStringLiteral("11222333000181")));
    if (company_.isNull() || !company_.writePrivateKeyPem(KeyPem()) || !company_.writeCertificatePem(CertificatePem()))
        Fail(QStringLiteral("test certificate not made"));
    certificate_->certificate.reset(X509_dup(company_.certificate()));
    EVP_PKEY_up_ref(company_.privateKey());
    certificate_->privateKey.reset(company_.privateKey());
}

RoadFixture::~RoadFixture() {
    if (!keptPassword_.isEmpty()) SecretStore().remove(keptPassword_);
}

QString RoadFixture::InstallCertificate() {
    // A name of its own: the keyring is shared with the tests that run beside it, whose
    // "empresa.pfx" must find no password there.
    const QString fileName = QStringLiteral("benchmark.pfx");
    const QString password = QStringLiteral("senha-do-benchmark");
    QDir().mkpath(CertificateStore::defaultFolder());
    const QString written =
        testsupport::WritePkcs12(CertificateStore::defaultFolder() + QLatin1Char('/') + fileName, company_, password);
    if (!written.isEmpty()) return written;
    QFile defaults(defaultCertificateFile());
    if (!defaults.open(QIODevice::WriteOnly) || defaults.write(company_.sha256().toHex().toUpper() + "\n") < 0)
        return defaults.fileName() + QStringLiteral(": ") + defaults.errorString();
    defaults.close();
    SecretStore secrets;
    if (!secrets.write(CertificateStore::passwordKey(fileName), password))
        return QStringLiteral("no keyring took the certificate's password");
    keptPassword_ = CertificateStore::passwordKey(fileName);
    return {};
}

void RoadFixture::CloseDatabase() {
    try {
        Dm().IBTransaction1.commit();
    } catch (const DatabaseError &e) {
        Fail(e.message());
    }
    Dm().IBDatabase1.close();
}

int RoadFixture::Insert(const QString &table, const QList<std::pair<QString, QVariant>> &values,
                        const QString &keyColumn) {
    QStringList columns;
    QStringList placeholders;
    for (const auto &value : values) {
        columns << value.first;
        placeholders << QLatin1Char(':') + value.first;
    }
    StatementResult result;
    try {
        result = executeSql(
            database_.Dm(),
            QStringLiteral("insert into %1 (%2) values (%3) returning %4")
                .arg(table, columns.join(QStringLiteral(", ")), placeholders.join(QStringLiteral(", ")), keyColumn),
            values, SqlCommit::Later);
    } catch (const DatabaseError &e) {
        Fail(QStringLiteral("insert into %1: %2").arg(table, e.message()));
    }
    return result.returned.value(0).toInt();
}

int RoadFixture::InsertOrder(int items) {
    Pedido pedido = testsupport::SampleOrder(codEmitente_);
    pedido.COD_CLI_DESTINATARIO = codCliente_;
    pedido.MEIO_PAGAMENTO = QStringLiteral("01");  // which layout 4.00 writes
    StatementHolder holder;
    QString error;
    if (!ranThrough([&] { InserirPedido(holder, pedido, 1); }, &error)) Fail(QStringLiteral("order: ") + error);
    StatementResult result;
    try {
        result = holder.run(Dm());
    } catch (const DatabaseError &e) {
        Fail(QStringLiteral("order: ") + e.message());
    }
    const int order = result.returned.value(0).toInt();

    for (int i = 0; i < items; ++i) {
        Columns columns = ItemColumns(i);
        columns.prepend({QStringLiteral("COD_PEDIDOS"), order});
        const int item = Insert(QStringLiteral("PEDIDOS_ITENS"), columns, QStringLiteral("COD_PEDIDOS_ITENS"));
        if (i % 10 != 9) continue;
        const int declaration =
            Insert(QStringLiteral("IMPORTACAO_NFE"),
                   {{QStringLiteral("COD_PEDIDOS"), order},
                    {QStringLiteral("COD_PEDIDOS_ITENS"), item},
                    {QStringLiteral("NUMERO"), QStringLiteral("16%1").arg(i, 8, 10, QLatin1Char('0'))},
                    {QStringLiteral("DATA"), QDate(2015, 11, 20)},
                    {QStringLiteral("LOCAL_ADUANEIRO"), QStringLiteral("Porto de Santos")},
                    {QStringLiteral("UF_ADUANEIRO"), QStringLiteral("SP")},
                    {QStringLiteral("DATA_ADUANEIRO"), QDate(2015, 11, 25)},
                    {QStringLiteral("COD_TRANSPORTE"), 1},
                    {QStringLiteral("VALOR_AFRMM"), Amount(12.5)},
                    {QStringLiteral("COD_TIPO_IMPORTACAO"), 1},
                    {QStringLiteral("COD_EXPORTADOR"), QStringLiteral("EXP-01")}},
                   QStringLiteral("COD_IMPORTACAO"));
        for (int addition = 1; addition <= 2; ++addition) {
            Insert(QStringLiteral("ADICAO_IMPORTACAO_NFE"),
                   {{QStringLiteral("COD_IMPORTACAO"), declaration},
                    {QStringLiteral("NUMERO"), QString::number(addition)},
                    {QStringLiteral("COD_FABRICANTE"), QStringLiteral("FAB-%1").arg(addition)},
                    {QStringLiteral("DESCONTO"), Amount(addition == 1 ? 0.0 : 1.5)}},
                   QStringLiteral("COD_ADICAO_IMPORTACAO_NFE"));
        }
    }
    for (int month = 1; month <= 2; ++month) {
        Insert(QStringLiteral("COBRANCA_NFE"),
               {{QStringLiteral("COD_PEDIDOS"), order},
                {QStringLiteral("NUM_DUPLICATA"), QStringLiteral("555")},
                {QStringLiteral("DATA_VENC"), QDate(2016, month, 10)},
                {QStringLiteral("VALOR"), Amount(100.0)}},
               QStringLiteral("COD_COBRANCA_NFE"));
    }
    try {
        Dm().IBTransaction1.commitRetaining();
    } catch (const DatabaseError &e) {
        Fail(e.message());
    }
    return order;
}

void RoadFixture::UseLayout(Leiaute leiaute) {
    leiaute_ = leiaute;
    IniFile ini(CreateIniFile());
    ini.writeString(QStringLiteral("NFe"), QStringLiteral("VersaoXML"), VersaoDoLeiaute(leiaute));
    if (!ini.save()) Fail(ini.errorString());
}

QString RoadFixture::Generate(int codPedidos) {
    GeracaoNFe geracao;
    geracao.COD_PEDIDOS = codPedidos;
    geracao.Versao = VersaoDoLeiaute(leiaute_);
    geracao.Pasta = home_.filePath(QStringLiteral("emitente/122015/"));
    AmbienteGeracao ambiente;
    ambiente.Relogio = fixedClock(IssueMoment());
    ambiente.FusoHorario = IssueZone();
    ambiente.Sorteio = IssueCode;
    const ResultadoGeracao resultado = GerarXMLNFe(Dm(), geracao, ambiente);
    if (resultado.CaminhoArquivo.isEmpty()) Fail(QStringLiteral("generation: ") + resultado.error);
    return resultado.CaminhoArquivo;
}

void RoadFixture::Sign(const QString &unsignedPath, const QString &signedPath) {
    std::shared_ptr<IXMLDocument> document;
    try {
        document = LoadXMLDocument(unsignedPath);
    } catch (const XmlError &e) {
        Fail(QStringLiteral("load: ") + e.message());
    }
    try {
        AssinarDocumentoXML(*document, *certificate_);
    } catch (const ErroAssinatura &e) {
        Fail(QStringLiteral("signature: ") + e.message());
    }
    try {
        document->SaveToFile(signedPath);
    } catch (const XmlError &e) {
        Fail(QStringLiteral("save: ") + e.message());
    }
}

}  // namespace bench
