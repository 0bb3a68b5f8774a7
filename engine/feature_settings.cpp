#include "engine/feature_settings.h"

#include "engine/mail/email_settings.h"
#include "engine/update/atualizacao_settings.h"

QList<DefaultKey> featureDefaultKeys() { return atualizacaoDefaultKeys() + emailDefaultKeys(); }
