// The time of day as routines whose result depends on it see it. Production code takes the
// system clock; tests hand in a fixed one so that month files and date texts are known.
#pragma once

#include <QDateTime>

#include <functional>

using Clock = std::function<QDateTime()>;

inline Clock systemClock() {
    return [] { return QDateTime::currentDateTime(); };
}

inline Clock fixedClock(const QDateTime &moment) {
    return [moment] { return moment; };
}
