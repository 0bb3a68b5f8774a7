// The binding units of the messages exchanged with the authority's web services, one C++ namespace
// per unit. A unit named for 3.10 reads and writes the message in 4.00 as well where the two layouts
// give it the same form (the version attribute aside): consStatServ, inutNFe, consReciNFe and their
// answers; the protocol query exists in 4.00 only. Same-named classes of two units (IXMLInfEvento,
// IXMLTProtNFe ...) are distinct types.
#pragma once

#include "messages/CCe_v100.h"
#include "messages/consReciNFe_v310.h"
#include "messages/consSitNFe_v400.h"
#include "messages/consStatServ_v310.h"
#include "messages/eventoCancNFe_v100.h"
#include "messages/inutNFe_v310.h"
#include "messages/retConsReciNFe_v310.h"
#include "messages/retConsSitNFe_v400.h"
#include "messages/retConsStatServ_v310.h"
#include "messages/retEnvEvento_v100.h"
#include "messages/retEnviNFe_v310.h"
#include "messages/retInutNFe_v310.h"
