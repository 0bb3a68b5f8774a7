// Where each web service of the authority is reached: by the issuer's state, the environment, the
// transmission mode and the layout.
//
// Layout 3.10: paths, WSDL namespaces and SOAP actions are fixed here; the host of each authority
// and environment comes from the host table in the application folder, which the user can correct
// when an authority moves its servers.
//
// Layout 4.00: each authority publishes a full address per service (its paths differ from one
// authority to the next), so the whole address and the SOAP action come from the address table in
// the application folder, one row per authority, environment and service, which the user can
// correct the same way. Only the WSDL namespace is fixed.
#pragma once

#include "common/layout_version.h"

#include <QString>

#include <array>
#include <cstddef>

// NfeConsultaProtocolo (the query of an invoice's standing by its access key) is offered in layout
// 4.00 only.
enum class WebService {
    NfeInutilizacao,
    NfeStatusServico,
    RecepcaoEvento,
    NfeAutorizacao,
    NfeRetAutorizacao,
    NfeConsultaProtocolo
};
inline constexpr std::size_t kQuantidadeServicosWs = 6;

// The service's name: in 3.10 as in its WSDL namespace ("NfeStatusServico"), in 4.00 as the
// authorities and the address table name it ("NFeStatusServico4").
QString webServiceName(WebService servico, Leiaute leiaute);

struct EnderecoWs {
    QString URL;  // empty: the service is not offered for this state, environment and mode
    QString Namespace;
    QString SoapAction;
    // Why the URL is empty although the service is offered: its host is missing from the host table,
    // its row from the 4.00 address table, or the table is unreadable. Empty otherwise.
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
// environment `iTipo` (1 production, 2 homologação), transmission mode `iContingencia` (0 normal,
// 1 SCAN, 2 SVC-AN, 3 SVC-RS) and layout. Every call first empties all URLs, so that a failed lookup
// never leaves the previous call's (possibly production) addresses to be used. Returns 0, -3 for an
// unknown environment in normal mode or -4 for an unknown state in normal mode.
//
// In 4.00 a state is served by its own authority (AM, BA, GO, MG, MS, MT, PE, PR, RS, SP), by SVAN
// (MA) or by SVRS (the others); the national environment (91) receives events only; SCAN no longer
// exists; the contingency services SVC-AN and SVC-RS offer everything but the inutilização.
int DefinirWebServices(int iUF, int iTipo, int iContingencia, Leiaute leiaute);

// The host table: "<application folder>/sefaz_hosts_3.10.csv", lines "authority;environment;host"
// after a header line, the environment "producao" or "homologacao", the host a name or address
// that may carry ":port".
QString hostTableFile();
// Copies the table installed with the program into the application folder when it holds none.
// False when it could not be written.
bool installHostTable();

// The 4.00 address table: "<application folder>/sefaz_urls_4.00.csv", a header line naming the
// columns (at least autorizador, ambiente, servico, url and acao, in any order), then one line per
// authority, environment ("producao" or "homologacao") and service ("NFeAutorizacao4" ...): its
// https address and its SOAP action as the service's WSDL names it. A later line for the same
// authority, environment and service replaces an earlier one.
QString addressTable400File();
// Copies the table installed with the program into the application folder when it holds none.
// False when it could not be written.
bool installAddressTable400();
