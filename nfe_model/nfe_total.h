// Totals.
#pragma once

#include "xml_binding.h"

// clang-format off
#define QVNFE_MEMBERS_Total(A, T, E, L, S, N)
QVNFE_NODE(Total)
// clang-format on
