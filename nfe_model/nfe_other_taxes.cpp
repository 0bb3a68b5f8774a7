#include "nfe_v310.h"

QVNFE_NODE_IMPL(ImpostoDevol)
