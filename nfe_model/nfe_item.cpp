#include "nfe_v310.h"

QVNFE_NODE_IMPL(Det)
QVNFE_LIST_IMPL(Det)
