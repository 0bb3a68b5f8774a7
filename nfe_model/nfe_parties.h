// Issuer, recipient, pickup and delivery places, authorised readers.
#pragma once

#include "xml_binding.h"

// clang-format off
#define QVNFE_MEMBERS_Emit(A, T, E, L, S, N)
QVNFE_NODE(Emit)

#define QVNFE_MEMBERS_Avulsa(A, T, E, L, S, N)
QVNFE_NODE(Avulsa)

#define QVNFE_MEMBERS_Dest(A, T, E, L, S, N)
QVNFE_NODE(Dest)

#define QVNFE_MEMBERS_TLocal(A, T, E, L, S, N)
QVNFE_NODE(TLocal)

#define QVNFE_MEMBERS_AutXML(A, T, E, L, S, N)
QVNFE_NODE(AutXML)
// clang-format on
