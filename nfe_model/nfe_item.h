// Items (det) and products.
#pragma once

#include "xml_binding.h"

// clang-format off
#define QVNFE_MEMBERS_Det(A, T, E, L, S, N)
QVNFE_NODE(Det)

QVNFE_LIST(Det)
// clang-format on
