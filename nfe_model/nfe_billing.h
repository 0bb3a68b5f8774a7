// Billing and payment.
#pragma once

#include "xml_binding.h"

// clang-format off
#define QVNFE_MEMBERS_Cobr(A, T, E, L, S, N)
QVNFE_NODE(Cobr)

#define QVNFE_MEMBERS_Pag(A, T, E, L, S, N)
QVNFE_NODE(Pag)

QVNFE_LIST(Pag)
// clang-format on
