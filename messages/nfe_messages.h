// The binding units of the messages exchanged with the authority's web services, one C++ namespace
// per unit. Same-named classes of two units (IXMLInfEvento, IXMLTProtNFe ...) are distinct types.
#pragma once

#include "messages/CCe_v100.h"
#include "messages/consReciNFe_v310.h"
#include "messages/consStatServ_v310.h"
#include "messages/eventoCancNFe_v100.h"
#include "messages/inutNFe_v310.h"
#include "messages/retConsReciNFe_v310.h"
#include "messages/retConsStatServ_v310.h"
#include "messages/retEnvEvento_v100.h"
#include "messages/retEnviNFe_v310.h"
#include "messages/retInutNFe_v310.h"
