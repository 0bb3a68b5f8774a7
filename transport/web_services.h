// Where each web service of the authority is reached: by the issuer's state, the environment and the
// transmission mode. Paths, WSDL namespaces and SOAP actions are fixed here; the host of each
// authority and environment comes from the host table in the application folder, which the user can
// correct when an authority moves its servers.
#pragma once

#include <QString>

#include <array>
#include <cstddef>

enum class WebService { NfeInutilizacao, NfeStatusServico, RecepcaoEvento, NfeAutorizacao, NfeRetAutorizacao };
inline constexpr std::size_t kQuantidadeServicosWs = 5;

// The service's WSDL name, as in its namespace ("NfeStatusServico").
QString webServiceName(WebService servico);

struct EnderecoWs {
    QString URL;  // empty: the service is not offered for this state, environment and mode
    QString Namespace;
    QString SoapAction;
    // Why the URL is empty although the service is offered: its host is missing from the host table
    // (or the table is unreadable). Empty otherwise.
    QString HostAusente;
};

// The endpoint set that DefinirWebServices fills.
struct TEnderecosWs {
    std::array<EnderecoWs, kQuantidadeServicosWs> Servicos;

    EnderecoWs &operator[](WebService servico) { return Servicos[std::size_t(servico)]; }
    const EnderecoWs &operator[](WebService servico) const { return Servicos[std::size_t(servico)]; }
};

// The endpoint set of the last call of DefinirWebServices.
extern TEnderecosWs EnderecosWs;

// Fills EnderecosWs for state `iUF` (IBGE code, 91 for the national environment, -1 SVAN, -2 SVRS),
// environment `iTipo` (1 production, 2 homologação) and transmission mode `iContingencia` (0 normal,
// 1 SCAN, 2 SVC-AN, 3 SVC-RS). Every call first empties all URLs, so that a failed lookup never
// leaves the previous call's (possibly production) addresses to be used. Returns 0, -3 for an
// unknown environment in normal mode or -4 for an unknown state in normal mode.
int DefinirWebServices(int iUF, int iTipo, int iContingencia);

// The host table: "<application folder>/sefaz_hosts_3.10.csv", lines "authority;environment;host"
// after a header line, the environment "producao" or "homologacao", the host a name or address
// that may carry ":port".
QString hostTableFile();
// Copies the table installed with the program into the application folder when it holds none.
// False when it could not be written.
bool installHostTable();
