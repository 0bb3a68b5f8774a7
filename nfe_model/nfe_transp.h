// Transport.
#pragma once

#include "xml_binding.h"

// clang-format off
#define QVNFE_MEMBERS_Transp(A, T, E, L, S, N)
QVNFE_NODE(Transp)
// clang-format on
