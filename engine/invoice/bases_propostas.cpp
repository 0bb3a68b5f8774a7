#include "engine/invoice/bases_propostas.h"

BasesPropostas ProporBases(const EntradaBases &) { return {}; }
