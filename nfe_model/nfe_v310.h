// The NF-e document model of layouts 3.10 and 4.00: every binding class of the NF-e schemas and the
// XML signature. One class binds an element in both layouts; the members of either are in its table.
#pragma once

#include "nfe_model/nfe_namespaces.h"
#include "nfe_model/xml_binding.h"

#include "nfe_model/nfe_additional.h"
#include "nfe_model/nfe_billing.h"
#include "nfe_model/nfe_icms.h"
#include "nfe_model/nfe_icms_sn.h"
#include "nfe_model/nfe_ide.h"
#include "nfe_model/nfe_item.h"
#include "nfe_model/nfe_other_taxes.h"
#include "nfe_model/nfe_parties.h"
#include "nfe_model/nfe_pis_cofins.h"
#include "nfe_model/nfe_root.h"
#include "nfe_model/nfe_signature.h"
#include "nfe_model/nfe_specific.h"
#include "nfe_model/nfe_total.h"
#include "nfe_model/nfe_transp.h"
