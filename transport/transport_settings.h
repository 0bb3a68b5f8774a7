// The transport's settings in QvNFeConfig.ini, a section of their own after the original keys. The
// configuration writes them with these defaults on first start; the transport reads them on every
// call, so a change takes effect at the next request.
#pragma once

#include <QString>

// Section [Transmissao]
inline QString transmissionSection() { return QStringLiteral("Transmissao"); }
// A PEM file of further certificate authorities trusted for the authority's servers, beside the
// system's bundle and the ICP-Brasil roots installed with the program; empty for none. A relative
// path is taken from the application folder.
inline QString extraCaFileKey() { return QStringLiteral("ArquivoCAAdicional"); }
// Seconds allowed to open the connection (TCP, proxy and TLS handshake).
inline QString connectTimeoutKey() { return QStringLiteral("TempoLimiteConexao"); }
inline constexpr int kTempoLimiteConexaoPadrao = 20;
// Seconds allowed for the whole request, from connecting to the last byte of the answer.
inline QString totalTimeoutKey() { return QStringLiteral("TempoLimiteTotal"); }
inline constexpr int kTempoLimiteTotalPadrao = 60;
