// IPI, import tax, ISSQN, interstate ICMS and returned tax.
#pragma once

#include "xml_binding.h"

// clang-format off
#define QVNFE_MEMBERS_ImpostoDevol(A, T, E, L, S, N)
QVNFE_NODE(ImpostoDevol)

// clang-format on
