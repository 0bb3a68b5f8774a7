// Item taxes (imposto) and the regular ICMS groups.
#pragma once

#include "xml_binding.h"

// clang-format off
#define QVNFE_MEMBERS_Imposto(A, T, E, L, S, N)
QVNFE_NODE(Imposto)

// clang-format on
