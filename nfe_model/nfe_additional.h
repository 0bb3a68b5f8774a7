// Additional information, export, purchase and sugar cane.
#pragma once

#include "xml_binding.h"

// clang-format off
#define QVNFE_MEMBERS_InfAdic(A, T, E, L, S, N)
QVNFE_NODE(InfAdic)

#define QVNFE_MEMBERS_Exporta(A, T, E, L, S, N)
QVNFE_NODE(Exporta)

#define QVNFE_MEMBERS_Compra(A, T, E, L, S, N)
QVNFE_NODE(Compra)

#define QVNFE_MEMBERS_Cana(A, T, E, L, S, N)
QVNFE_NODE(Cana)
// clang-format on
