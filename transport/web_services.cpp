#include "transport/web_services.h"

#include "common/app_folder.h"
#include "common/atomic_file.h"

#include <QDebug>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QUrl>

#include <optional>

TEnderecosWs EnderecosWs;

namespace {

using Caminhos = std::array<const char *, kQuantidadeServicosWs>;  // in the order of WebService; nullptr: none

struct Autoridade {
    const char *nome;  // as in the host table
    Caminhos producao;
    Caminhos homologacao;
};

// clang-format off
const Caminhos kCaminhosSvrs = {
    "/ws/nfeinutilizacao/nfeinutilizacao2.asmx",
    "/ws/NfeStatusServico/NfeStatusServico2.asmx",
    "/ws/recepcaoevento/recepcaoevento.asmx",
    "/ws/NfeAutorizacao/NFeAutorizacao.asmx",
    "/ws/NfeRetAutorizacao/NFeRetAutorizacao.asmx",
};

const Autoridade kAutoridades[] = {
    {"SVRS", kCaminhosSvrs, kCaminhosSvrs},
    {"RS", kCaminhosSvrs, kCaminhosSvrs},
    {"SVAN",
     {"/NFeInutilizacao2/NFeInutilizacao2.asmx",
      "/NFeStatusServico2/NFeStatusServico2.asmx",
      "/RecepcaoEvento/RecepcaoEvento.asmx",
      "/NfeAutorizacao/NfeAutorizacao.asmx",
      "/NfeRetAutorizacao/NfeRetAutorizacao.asmx"},
     {"/NfeInutilizacao2/NfeInutilizacao2.asmx",
      "/NfeStatusServico2/NfeStatusServico2.asmx",
      "/RecepcaoEvento/RecepcaoEvento.asmx",
      "/NfeAutorizacao/NfeAutorizacao.asmx",
      "/NfeRetAutorizacao/NfeRetAutorizacao.asmx"}},
    {"AM",
     {"/services2/services/NfeInutilizacao2",
      "/services2/services/NfeStatusServico2",
      "/services2/services/RecepcaoEvento",
      "/services2/services/NfeAutorizacao",
      "/services2/services/NfeRetAutorizacao"},
     {"/services2/services/NfeInutilizacao2",
      "/services2/services/NfeStatusServico2",
      "/services2/services/RecepcaoEvento",
      "/services2/services/NfeAutorizacao",
      "/services2/services/NfeRetAutorizacao"}},
    {"CE",
     {"/nfe2/services/NfeInutilizacao2",
      "/nfe2/services/NfeStatusServico2",
      "/nfe2/services/RecepcaoEvento",
      "/nfe2/services/NfeAutorizacao",
      "/nfe2/services/NfeRetAutorizacao"},
     {"/nfe2/services/NfeInutilizacao2",
      "/nfe2/services/NfeStatusServico2",
      "/nfe2/services/RecepcaoEvento",
      "/nfe2/services/NfeAutorizacao?wsdl",
      "/nfe2/services/NfeRetAutorizacao?wsdl"}},
    {"PE",
     {"/nfe-service/services/NfeInutilizacao2",
      "/nfe-service/services/NfeStatusServico2",
      "/nfe-service/services/RecepcaoEvento",
      "/nfe-service/services/NfeAutorizacao?wsdl",
      "/nfe-service/services/NfeRetAutorizacao?wsdl"},
     {"/nfe-service/services/NfeInutilizacao2",
      "/nfe-service/services/NfeStatusServico2",
      "/nfe-service/services/RecepcaoEvento",
      "/nfe-service/services/NfeAutorizacao?wsdl",
      "/nfe-service/services/NfeRetAutorizacao?wsdl"}},
    {"BA",
     {"/webservices/NfeInutilizacao/NfeInutilizacao.asmx",
      "/webservices/NfeStatusServico/NfeStatusServico.asmx",
      "/webservices/sre/RecepcaoEvento.asmx",
      "/webservices/NfeAutorizacao/NfeAutorizacao.asmx",
      "/webservices/NfeRetAutorizacao/NfeRetAutorizacao.asmx"},
     {"/webservices/NfeInutilizacao/NfeInutilizacao.asmx",
      "/webservices/NfeStatusServico/NfeStatusServico.asmx",
      "/webservices/sre/RecepcaoEvento.asmx",
      "/webservices/NfeAutorizacao/NfeAutorizacao.asmx",
      "/webservices/NfeRetAutorizacao/NfeRetAutorizacao.asmx"}},
    {"MG",
     {"/nfe2/services/NfeInutilizacao2",
      "/nfe2/services/NfeStatus2",
      "/nfe2/services/RecepcaoEvento",
      "/nfe2/services/NfeAutorizacao",
      "/nfe2/services/NfeRetAutorizacao"},
     {"/nfe2/services/NfeInutilizacao2",
      "/nfe2/services/NfeStatus2",
      "/nfe2/services/RecepcaoEvento",
      "/nfe2/services/NfeAutorizacao",
      "/nfe2/services/NfeRetAutorizacao"}},
    {"SP",
     {"/ws/nfeinutilizacao2.asmx",
      "/ws/nfestatusservico2.asmx",
      "/ws/recepcaoevento.asmx",
      "/ws/nfeautorizacao.asmx",
      "/ws/nferetautorizacao.asmx"},
     {"/ws/nfeinutilizacao2.asmx",
      "/ws/nfestatusservico2.asmx",
      "/ws/recepcaoevento.asmx",
      "/ws/nfeautorizacao.asmx",
      "/ws/nferetautorizacao.asmx"}},
    {"PR",
     {"/nfe/NFeInutilizacao3",
      "/nfe/NFeStatusServico3",
      "/nfe/NFeRecepcaoEvento",
      "/nfe/NFeAutorizacao3",
      "/nfe/NFeRetAutorizacao3"},
     {"/nfe/NFeInutilizacao3",
      "/nfe/NFeStatusServico3",
      "/nfe/NFeRecepcaoEvento",
      "/nfe/NFeAutorizacao3",
      "/nfe/NFeRetAutorizacao3"}},
    {"MS",
     {"/producao/services2/NfeInutilizacao2",
      "/producao/services2/NfeStatusServico2",
      "/producao/services2/RecepcaoEvento",
      "/producao/services2/NfeAutorizacao",
      "/producao/services2/NfeRetAutorizacao"},
     {"/homologacao/services2/NfeInutilizacao2",
      "/homologacao/services2/NfeStatusServico2",
      "/homologacao/services2/RecepcaoEvento",
      "/homologacao/services2/NfeAutorizacao",
      "/homologacao/services2/NfeRetAutorizacao"}},
    {"MT",
     {"/nfews/v2/services/NfeInutilizacao2",
      "/nfews/v2/services/NfeStatusServico2",
      "/nfews/v2/services/RecepcaoEvento",
      "/nfews/v2/services/NfeAutorizacao",
      "/nfews/v2/services/NfeRetAutorizacao"},
     {"/nfews/v2/services/NfeInutilizacao2",
      "/nfews/v2/services/NfeStatusServico2",
      "/nfews/v2/services/RecepcaoEvento",
      "/nfews/v2/services/NfeAutorizacao",
      "/nfews/v2/services/NfeRetAutorizacao"}},
    {"GO",
     {"/nfe/services/v2/NfeInutilizacao2",
      "/nfe/services/v2/NfeStatusServico2",
      "/nfe/services/v2/RecepcaoEvento",
      "/nfe/services/v2/NfeAutorizacao?wsdl",
      "/nfe/services/v2/NfeRetAutorizacao?wsdl"},
     {"/nfe/services/v2/NfeInutilizacao2",
      "/nfe/services/v2/NfeStatusServico2",
      "/nfe/services/v2/RecepcaoEvento",
      "/nfe/services/v2/NfeAutorizacao?wsdl",
      "/nfe/services/v2/NfeRetAutorizacao?wsdl"}},
    // The national environment receives events only.
    {"AN",
     {nullptr, nullptr, "/RecepcaoEvento/RecepcaoEvento.asmx", nullptr, nullptr},
     {nullptr, nullptr, "/RecepcaoEvento/RecepcaoEvento.asmx", nullptr, nullptr}},
};

// Contingency services, whatever the state. Each names the authority whose host serves it.
struct Contingencia {
    const char *hostProducao;
    Caminhos producao;
    const char *hostHomologacao;
    Caminhos homologacao;
};

const Contingencia kScan = {
    "SCAN",
    {"/NfeInutilizacao2/NfeInutilizacao2.asmx",
     "/NFeStatusServico2/NFeStatusServico2.asmx",
     "/RecepcaoEvento/RecepcaoEvento.asmx",
     "/NfeAutorizacao/NfeAutorizacao.asmx",
     "/NfeRetAutorizacao/NfeRetAutorizacao.asmx"},
    "AN",
    {"/SCAN/NfeInutilizacao2/NfeInutilizacao2.asmx",
     "/SCAN/NfeStatusServico2/NfeStatusServico2.asmx",
     "/SCAN/RecepcaoEvento/RecepcaoEvento.asmx",
     nullptr,
     nullptr},
};
const Caminhos kCaminhosSvcAn = {
    nullptr,
    "/NfeStatusServico2/NfeStatusServico2.asmx",
    "/RecepcaoEvento/RecepcaoEvento.asmx",
    "/NfeAutorizacao/NfeAutorizacao.asmx",
    "/NfeRetAutorizacao/NfeRetAutorizacao.asmx",
};
const Contingencia kSvcAn = {"SVC-AN", kCaminhosSvcAn, "SVC-AN", kCaminhosSvcAn};
const Contingencia kSvcRs = {"SVRS", kCaminhosSvrs, "SVRS", kCaminhosSvrs};

// The authority serving each state in normal mode: production, homologação (nullptr: none).
struct Estado {
    int codigo;
    const char *producao;
    const char *homologacao;
};

const Estado kEstados[] = {
    {11, "SVRS", "SVRS"}, {12, "SVRS", "SVRS"}, {13, "AM", "AM"},     {14, "SVRS", "SVRS"},
    {15, "SVAN", "SVAN"}, {16, "SVRS", "SVRS"}, {17, "SVRS", "SVRS"}, {21, "SVAN", "SVAN"},
    {22, "SVAN", "SVAN"}, {23, "CE", "CE"},     {24, "SVRS", "SVRS"}, {25, "SVRS", "SVRS"},
    {26, "PE", "PE"},     {27, "SVRS", "SVRS"}, {28, "SVRS", "SVRS"}, {29, "BA", "BA"},
    {31, "MG", "MG"},     {32, "SVRS", "SVRS"}, {33, "SVRS", "SVRS"}, {35, "SP", "SP"},
    {41, "PR", "PR"},     {42, "SVRS", "SVRS"}, {43, "RS", "RS"},     {50, "MS", "MS"},
    {51, "MT", "MT"},     {52, "GO", "GO"},     {53, "SVRS", "SVRS"}, {91, "AN", "AN"},
    {-1, "SVAN", nullptr}, {-2, "SVRS", nullptr},
};

// WSDL namespace name and operation of each service in normal use.
struct Nomes {
    const char *namespaceName;
    const char *operacao;
};
const Nomes kNomesPadrao[kQuantidadeServicosWs] = {
    {"NfeInutilizacao2", "nfeInutilizacaoNF2"},
    {"NfeStatusServico2", "nfeStatusServicoNF2"},
    {"RecepcaoEvento", "nfeRecepcaoEvento"},
    {"NfeAutorizacao", "nfeAutorizacaoLote"},
    {"NfeRetAutorizacao", "nfeRetAutorizacaoLote"},
    {"NfeConsulta2", "nfeConsultaNF2"},
};

// Where a state's own services were published under other names (normal mode only).
struct NomesProprios {
    int estado;
    WebService servico;
    Nomes nomes;
};
const NomesProprios kNomesProprios[] = {
    {41, WebService::NfeInutilizacao, {"NfeInutilizacao3", "nfeInutilizacaoNF"}},
    {41, WebService::NfeStatusServico, {"NfeStatusServico3", "nfeStatusServicoNF"}},
    {41, WebService::NfeAutorizacao, {"NfeAutorizacao3", "nfeAutorizacaoLote"}},
    {41, WebService::NfeRetAutorizacao, {"NfeRetAutorizacao3", "NfeRetAutorizacaoLote"}},
    {29, WebService::NfeInutilizacao, {"NfeInutilizacao", "nfeInutilizacaoNF"}},
    {29, WebService::NfeStatusServico, {"NfeStatusServico", "nfeStatusServicoNF"}},
};
// clang-format on

const QString kNamespaceBase = QStringLiteral("http://www.portalfiscal.inf.br/nfe/wsdl/");
const QString kNomeTabelaHosts = QStringLiteral("sefaz_hosts_3.10.csv");

void DefinirNomes(EnderecoWs &endereco, const Nomes &nomes) {
    endereco.Namespace = kNamespaceBase + QLatin1String(nomes.namespaceName);
    endereco.SoapAction = endereco.Namespace + QLatin1Char('/') + QLatin1String(nomes.operacao);
}

QString Ambiente(int iTipo) { return iTipo == 1 ? QStringLiteral("producao") : QStringLiteral("homologacao"); }

// The environment column as people write it: with or without accents, in any case.
std::optional<int> TipoDoAmbiente(QString texto) {
    texto = texto.trimmed().toLower();
    texto.replace(QStringLiteral("ç"), QStringLiteral("c")).replace(QStringLiteral("ã"), QStringLiteral("a"));
    if (texto == QLatin1String("producao")) return 1;
    if (texto == QLatin1String("homologacao")) return 2;
    return std::nullopt;
}

// A host name or IPv4 address, or an IPv6 address in brackets, with an optional port: nothing that
// could carry a path, a user or a second URL into the address.
bool HostValido(const QString &host) {
    static const QRegularExpression pattern(
        QStringLiteral("^(?:[A-Za-z0-9](?:[A-Za-z0-9.-]*[A-Za-z0-9])?|\\[[0-9A-Fa-f:.]+\\])(?::[0-9]{1,5})?$"));
    return pattern.match(host).hasMatch();
}

struct TabelaHosts {
    QHash<QString, QString> hosts;  // "AUTHORITY|iTipo" -> host
    QString error;                  // the table could not be read

    QString host(const QString &autoridade, int iTipo) const {
        return hosts.value(autoridade.toUpper() + QLatin1Char('|') + QString::number(iTipo));
    }
};

TabelaHosts LerTabelaHosts() {
    TabelaHosts tabela;
    installHostTable();
    QFile file(hostTableFile());
    if (!file.open(QIODevice::ReadOnly)) {
        tabela.error = QStringLiteral("A tabela de hosts dos web services não pôde ser lida (%1): %2")
                           .arg(file.fileName(), file.errorString());
        return tabela;
    }
    QString text = QString::fromUtf8(file.readAll());
    if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);
    const QStringList lines = text.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
    for (qsizetype i = 1; i < lines.size(); ++i) {  // line 1 is the header
        const QStringList fields = lines[i].split(QLatin1Char(';'));
        if (fields.size() < 3) continue;
        const QString autoridade = fields[0].trimmed().toUpper();
        const std::optional<int> tipo = TipoDoAmbiente(fields[1]);
        const QString host = fields[2].trimmed();
        if (autoridade.isEmpty() || !tipo) continue;
        if (!HostValido(host)) {
            qWarning().noquote() << "Host table" << file.fileName() << "line" << i + 1
                                 << "ignored: not a host:" << host;
            continue;
        }
        tabela.hosts.insert(autoridade + QLatin1Char('|') + QString::number(*tipo), host);
    }
    return tabela;
}

// Fills the URLs of the services that `caminhos` names, on the host of `autoridade`.
void PreencherURLs(const TabelaHosts &tabela, const QString &autoridade, int iTipo, const Caminhos &caminhos) {
    const QString host = tabela.host(autoridade, iTipo);
    const QString ausente = !tabela.error.isEmpty()
                                ? tabela.error
                                : QStringLiteral("A tabela de hosts dos web services (%1) não tem o host de %2 em %3.")
                                      .arg(hostTableFile(), autoridade, Ambiente(iTipo));
    for (std::size_t i = 0; i < kQuantidadeServicosWs; ++i) {
        if (caminhos[i] == nullptr) continue;
        if (host.isEmpty()) {
            EnderecosWs.Servicos[i].HostAusente = ausente;
        } else {
            EnderecosWs.Servicos[i].URL = QStringLiteral("https://") + host + QLatin1String(caminhos[i]);
        }
    }
}

const Contingencia *ContingenciaDoModo(int iContingencia) {
    switch (iContingencia) {
        case 1:
            return &kScan;
        case 2:
            return &kSvcAn;
        case 3:
            return &kSvcRs;
        default:
            return nullptr;
    }
}

// Layout 4.00.

const QString kNomeTabelaEnderecos400 = QStringLiteral("sefaz_urls_4.00.csv");

const char *const kNomes400[kQuantidadeServicosWs] = {"NFeInutilizacao4",   "NFeStatusServico4",
                                                      "NFeRecepcaoEvento4", "NFeAutorizacao4",
                                                      "NFeRetAutorizacao4", "NFeConsultaProtocolo4"};

// The authority serving each state in normal mode.
struct Autorizador400 {
    int codigo;
    const char *nome;
};
// clang-format off
const Autorizador400 kAutorizadores400[] = {
    {11, "SVRS"}, {12, "SVRS"}, {13, "AM"},   {14, "SVRS"}, {15, "SVRS"}, {16, "SVRS"}, {17, "SVRS"},
    {21, "SVAN"}, {22, "SVRS"}, {23, "SVRS"}, {24, "SVRS"}, {25, "SVRS"}, {26, "PE"},   {27, "SVRS"},
    {28, "SVRS"}, {29, "BA"},   {31, "MG"},   {32, "SVRS"}, {33, "SVRS"}, {35, "SP"},   {41, "PR"},
    {42, "SVRS"}, {43, "RS"},   {50, "MS"},   {51, "MT"},   {52, "GO"},   {53, "SVRS"}, {91, "AN"},
    {-1, "SVAN"}, {-2, "SVRS"},
};
// clang-format on

using Oferecidos = std::array<bool, kQuantidadeServicosWs>;  // in the order of WebService
constexpr Oferecidos kTodos = {true, true, true, true, true, true};
// The national environment receives events only.
constexpr Oferecidos kSomenteEventos = {false, false, true, false, false, false};
// The contingency services void no numbers.
constexpr Oferecidos kContingencia400 = {false, true, true, true, true, true};

struct TabelaEnderecos400 {
    struct Endereco {
        QString url;
        QString acao;
    };
    QHash<QString, Endereco> enderecos;  // "AUTHORITY|iTipo|SERVICE"
    QString error;                       // the table could not be read

    static QString chave(const QString &autoridade, int iTipo, const QString &servico) {
        return autoridade.toUpper() + QLatin1Char('|') + QString::number(iTipo) + QLatin1Char('|') + servico.toUpper();
    }
};

// An https address with a host, and nothing that could carry credentials or a second address.
bool UrlValida(const QString &url) {
    static const QRegularExpression blankOrControl(QStringLiteral("[\\s\\x00-\\x1f\\x7f]"));
    if (url.isEmpty() || url.contains(blankOrControl)) return false;
    const QUrl parsed(url, QUrl::StrictMode);
    return parsed.isValid() && parsed.scheme() == QLatin1String("https") && !parsed.host().isEmpty() &&
           parsed.userInfo().isEmpty() && !parsed.hasFragment();
}

// The action goes into a header: printable ASCII without blanks or quotes.
bool AcaoValida(const QString &acao) {
    static const QRegularExpression pattern(QStringLiteral("^[!#-~]+$"));
    return pattern.match(acao).hasMatch();
}

TabelaEnderecos400 LerTabelaEnderecos400() {
    TabelaEnderecos400 tabela;
    installAddressTable400();
    QFile file(addressTable400File());
    if (!file.open(QIODevice::ReadOnly)) {
        tabela.error = QStringLiteral("A tabela de endereços 4.00 dos web services não pôde ser lida (%1): %2")
                           .arg(file.fileName(), file.errorString());
        return tabela;
    }
    QString text = QString::fromUtf8(file.readAll());
    if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);
    const QStringList lines = text.split(QRegularExpression(QStringLiteral("\\r\\n|\\n|\\r")));
    QStringList cabecalho;
    for (const QString &coluna : lines.value(0).split(QLatin1Char(';'))) cabecalho << coluna.trimmed().toLower();
    qsizetype colunas[5] = {};
    const char *const nomes[5] = {"autorizador", "ambiente", "servico", "url", "acao"};
    for (int i = 0; i < 5; ++i) {
        colunas[i] = cabecalho.indexOf(QLatin1String(nomes[i]));
        if (colunas[i] < 0) {
            tabela.error = QStringLiteral("A tabela de endereços 4.00 dos web services (%1) não tem a coluna %2.")
                               .arg(file.fileName(), QLatin1String(nomes[i]));
            return tabela;
        }
    }
    for (qsizetype i = 1; i < lines.size(); ++i) {
        if (lines[i].trimmed().isEmpty()) continue;
        const QStringList fields = lines[i].split(QLatin1Char(';'));
        const auto campo = [&fields](qsizetype coluna) { return fields.value(coluna).trimmed(); };
        const QString autoridade = campo(colunas[0]);
        const std::optional<int> tipo = TipoDoAmbiente(campo(colunas[1]));
        const QString servico = campo(colunas[2]);
        const QString url = campo(colunas[3]);
        const QString acao = campo(colunas[4]);
        if (autoridade.isEmpty() || !tipo || servico.isEmpty()) continue;
        if (!UrlValida(url) || !AcaoValida(acao)) {
            qWarning().noquote() << "Address table" << file.fileName() << "line" << i + 1
                                 << "ignored: not an https address and a SOAP action:" << url << acao;
            continue;
        }
        tabela.enderecos.insert(TabelaEnderecos400::chave(autoridade, *tipo, servico), {url, acao});
    }
    return tabela;
}

// Fills the addresses of the services `oferecidos` names, from the rows of `autoridade`.
void PreencherEnderecos400(const TabelaEnderecos400 &tabela, const QString &autoridade, int iTipo,
                           const Oferecidos &oferecidos) {
    for (std::size_t i = 0; i < kQuantidadeServicosWs; ++i) {
        if (!oferecidos[i]) continue;
        EnderecoWs &endereco = EnderecosWs.Servicos[i];
        const QString servico = QLatin1String(kNomes400[i]);
        const auto achado = tabela.enderecos.constFind(TabelaEnderecos400::chave(autoridade, iTipo, servico));
        if (achado == tabela.enderecos.cend()) {
            endereco.HostAusente =
                !tabela.error.isEmpty()
                    ? tabela.error
                    : QStringLiteral(
                          "A tabela de endereços 4.00 dos web services (%1) não tem o serviço %2 de %3 em %4.")
                          .arg(addressTable400File(), servico, autoridade, Ambiente(iTipo));
            continue;
        }
        endereco.URL = achado->url;
        endereco.SoapAction = achado->acao;
    }
}

int DefinirWebServices400(int iUF, int iTipo, int iContingencia) {
    for (std::size_t i = 0; i < kQuantidadeServicosWs; ++i) {
        EnderecoWs &endereco = EnderecosWs.Servicos[i];
        endereco.Namespace = kNamespaceBase + QLatin1String(kNomes400[i]);
        endereco.SoapAction.clear();  // the table's
    }
    if (iContingencia == 2 || iContingencia == 3) {
        if (iTipo == 1 || iTipo == 2) {
            PreencherEnderecos400(LerTabelaEnderecos400(),
                                  iContingencia == 2 ? QStringLiteral("SVC-AN") : QStringLiteral("SVC-RS"), iTipo,
                                  kContingencia400);
        }
        return 0;
    }
    // SCAN and modes the program does not know leave every URL empty.
    if (iContingencia != 0) return 0;

    if (iTipo != 1 && iTipo != 2) return -3;
    const char *nomeAutoridade = nullptr;
    for (const Autorizador400 &autorizador : kAutorizadores400) {
        if (autorizador.codigo == iUF) nomeAutoridade = autorizador.nome;
    }
    if (nomeAutoridade == nullptr) return -4;
    PreencherEnderecos400(LerTabelaEnderecos400(), QLatin1String(nomeAutoridade), iTipo,
                          iUF == 91 ? kSomenteEventos : kTodos);
    return 0;
}

}  // namespace

QString webServiceName(WebService servico, Leiaute leiaute) {
    static const char *const nomes[kQuantidadeServicosWs] = {"NfeInutilizacao",   "NfeStatusServico",
                                                             "RecepcaoEvento",    "NfeAutorizacao",
                                                             "NfeRetAutorizacao", "NfeConsultaProtocolo"};
    return QLatin1String(RegistroDoLeiaute(leiaute).enderecoPorServico ? kNomes400[std::size_t(servico)]
                                                                       : nomes[std::size_t(servico)]);
}

QString addressTable400File() { return AppFolder::filePath(kNomeTabelaEnderecos400); }

bool installAddressTable400() {
    const QString target = addressTable400File();
    if (QFile::exists(target)) return true;
    QFile installed(QStringLiteral(":/qvnfe/data/") + kNomeTabelaEnderecos400);
    if (!installed.open(QIODevice::ReadOnly)) {
        qWarning().noquote() << "Installed address table missing:" << installed.fileName();
        return false;
    }
    QString error;
    if (ranThrough<FileError>([&] { writeFileAtomically(target, installed.readAll()); }, &error)) return true;
    qWarning().noquote() << "Address table not copied to" << target << ":" << error;
    return false;
}

QString hostTableFile() { return AppFolder::filePath(kNomeTabelaHosts); }

bool installHostTable() {
    const QString target = hostTableFile();
    if (QFile::exists(target)) return true;
    QFile installed(QStringLiteral(":/qvnfe/data/") + kNomeTabelaHosts);
    if (!installed.open(QIODevice::ReadOnly)) {
        qWarning().noquote() << "Installed host table missing:" << installed.fileName();
        return false;
    }
    // Written whole or not at all, and writable by the user (the resource itself is read-only).
    QString error;
    if (ranThrough<FileError>([&] { writeFileAtomically(target, installed.readAll()); }, &error)) return true;
    qWarning().noquote() << "Host table not copied to" << target << ":" << error;
    return false;
}

int DefinirWebServices(int iUF, int iTipo, int iContingencia, Leiaute leiaute) {
    EnderecosWs = TEnderecosWs{};
    if (RegistroDoLeiaute(leiaute).enderecoPorServico) return DefinirWebServices400(iUF, iTipo, iContingencia);
    for (std::size_t i = 0; i < kQuantidadeServicosWs; ++i) DefinirNomes(EnderecosWs.Servicos[i], kNomesPadrao[i]);

    if (iContingencia == 0) {
        for (const NomesProprios &proprio : kNomesProprios) {
            if (proprio.estado == iUF) DefinirNomes(EnderecosWs[proprio.servico], proprio.nomes);
        }
    }

    if (const Contingencia *contingencia = ContingenciaDoModo(iContingencia)) {
        if (iTipo == 1 || iTipo == 2) {
            const TabelaHosts tabela = LerTabelaHosts();
            if (iTipo == 1) {
                PreencherURLs(tabela, QLatin1String(contingencia->hostProducao), 1, contingencia->producao);
            } else {
                PreencherURLs(tabela, QLatin1String(contingencia->hostHomologacao), 2, contingencia->homologacao);
            }
        }
        return 0;
    }
    // Modes the program does not know leave every URL empty.
    if (iContingencia != 0) return 0;

    if (iTipo != 1 && iTipo != 2) return -3;
    const char *nomeAutoridade = nullptr;
    for (const Estado &estado : kEstados) {
        if (estado.codigo == iUF) nomeAutoridade = iTipo == 1 ? estado.producao : estado.homologacao;
    }
    if (nomeAutoridade == nullptr) return -4;
    for (const Autoridade &autoridade : kAutoridades) {
        if (qstrcmp(autoridade.nome, nomeAutoridade) != 0) continue;
        PreencherURLs(LerTabelaHosts(), QLatin1String(autoridade.nome), iTipo,
                      iTipo == 1 ? autoridade.producao : autoridade.homologacao);
    }
    return 0;
}
