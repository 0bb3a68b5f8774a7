// ICMP reachability of a host: one echo request on an unprivileged ICMP datagram socket (Linux
// "ping socket"), which the kernel allows to the groups of net.ipv4.ping_group_range. No raw socket,
// no root and no ping program.
#pragma once

#include <QString>

// True when `host` (a name or an IPv4 address) answers one echo request within `timeoutMs`
// milliseconds. False, written to the audit log with the reason, when the socket is refused, the
// host is unknown or no answer comes in time.
bool pingIp(const QString &host, int timeoutMs = 5000);

// Why the last pingIp() of this thread gave false; empty after a true.
QString pingIpError();
