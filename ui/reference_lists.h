// The reference lists that several pages look up: the states, the municipalities (of the state the
// register pages chose last) and the countries. The window holds them and opens them on its first
// activation.
#pragma once

#include "ui/list_model.h"

struct ReferenceLists {
    ListModel qryUF, QryUFNfe;
    ListModel qryMunicipio, qryPais;
};
