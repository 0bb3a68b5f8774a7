// The settings that features keep beside themselves in QvNFeConfig.ini (the update's
// engine/update/atualizacao_settings.h, the mail's engine/mail/email_settings.h): the one place
// that lists them, so that CreateIniFile writes their defaults without knowing the features. A
// feature with settings of its own adds its list here.
#pragma once

#include "engine/configuration.h"

#include <QList>

// Every feature's keys, in the order CreateIniFile writes them when missing.
QList<DefaultKey> featureDefaultKeys();
