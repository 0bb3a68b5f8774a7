// The XML signature (W3C XML-DSig element names).
#pragma once

#include "xml_binding.h"

// clang-format off
#define QVNFE_MEMBERS_SignatureType(A, T, E, L, S, N)
QVNFE_NODE(SignatureType)
// clang-format on
