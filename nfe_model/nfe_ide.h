// Identification (ide) and referenced documents.
#pragma once

#include "xml_binding.h"

// clang-format off
#define QVNFE_MEMBERS_Ide(A, T, E, L, S, N)
QVNFE_NODE(Ide)
// clang-format on
