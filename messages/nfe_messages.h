// The binding units of the messages exchanged with the authority's web services, one C++ namespace
// per unit. Same-named classes of two units (IXMLInfEvento, IXMLTProtNFe ...) are distinct types.
#pragma once

#include "consStatServ_v310.h"
#include "retConsStatServ_v310.h"
#include "retEnviNFe_v310.h"
#include "consReciNFe_v310.h"
#include "retConsReciNFe_v310.h"
#include "inutNFe_v310.h"
#include "retInutNFe_v310.h"
#include "CCe_v100.h"
#include "eventoCancNFe_v100.h"
#include "retEnvEvento_v100.h"
