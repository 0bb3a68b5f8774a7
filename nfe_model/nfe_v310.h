// The NF-e 3.10 document model: every binding class of the NF-e schema and the XML signature.
#pragma once

#include "nfe_namespaces.h"
#include "xml_binding.h"

#include "nfe_root.h"
#include "nfe_ide.h"
#include "nfe_parties.h"
#include "nfe_item.h"
#include "nfe_specific.h"
#include "nfe_icms.h"
#include "nfe_icms_sn.h"
#include "nfe_pis_cofins.h"
#include "nfe_other_taxes.h"
#include "nfe_total.h"
#include "nfe_transp.h"
#include "nfe_billing.h"
#include "nfe_additional.h"
#include "nfe_signature.h"
