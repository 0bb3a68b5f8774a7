#include "engine/ping_ip.h"

#include "engine/audit_log.h"

#include <QDeadlineTimer>

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/ip_icmp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

thread_local QString tLastError;

class Socket {
public:
    explicit Socket(int fd) : fd_(fd) {}
    ~Socket() {
        if (fd_ >= 0) ::close(fd_);
    }
    Socket(const Socket &) = delete;
    Socket &operator=(const Socket &) = delete;
    int fd() const { return fd_; }

private:
    int fd_;
};

bool Fail(const QString &host, const QString &reason) {
    tLastError = reason;
    GravarLog(QStringLiteral("Erro :: Ping sem resposta de ") + host, true);
    GravarLog(QStringLiteral("Msg  :: ") + reason, false);
    return false;
}

QString SystemError(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

}  // namespace

QString pingIpError() { return tLastError; }

bool pingIp(const QString &host, int timeoutMs) {
    tLastError.clear();
    addrinfo hints{};
    hints.ai_family = AF_INET;
    addrinfo *found = nullptr;
    const int lookup = ::getaddrinfo(host.toUtf8().constData(), nullptr, &hints, &found);
    if (lookup != 0 || !found) {
        return Fail(host, QStringLiteral("Endereço desconhecido: ") + QString::fromLocal8Bit(gai_strerror(lookup)));
    }
    sockaddr_in target{};
    std::memcpy(&target, found->ai_addr, sizeof target);
    ::freeaddrinfo(found);

    const Socket socket(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_ICMP));
    if (socket.fd() < 0) {
        const int error = errno;
        return Fail(host, QStringLiteral("Socket ICMP recusado (net.ipv4.ping_group_range): ") + SystemError(error));
    }

    // The kernel fills in the identifier and the checksum of a datagram ping socket.
    icmphdr request{};
    request.type = ICMP_ECHO;
    request.code = 0;
    request.un.echo.sequence = 0;
    if (::sendto(socket.fd(), &request, sizeof request, 0, reinterpret_cast<const sockaddr *>(&target), sizeof target) <
        0) {
        const int error = errno;
        return Fail(host, QStringLiteral("Falha ao enviar o eco: ") + SystemError(error));
    }

    const QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        pollfd waiting{socket.fd(), POLLIN, 0};
        const int ready = ::poll(&waiting, 1, int(deadline.remainingTime()));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return Fail(host, QStringLiteral("Sem resposta em %1 ms.").arg(timeoutMs));
        unsigned char reply[1500];
        const ssize_t size = ::recv(socket.fd(), reply, sizeof reply, 0);
        if (size < 0) {
            const int error = errno;
            return Fail(host, QStringLiteral("Falha ao receber a resposta: ") + SystemError(error));
        }
        icmphdr answer{};
        if (size_t(size) >= sizeof answer) {
            std::memcpy(&answer, reply, sizeof answer);
            if (answer.type == ICMP_ECHOREPLY) return true;
        }
        if (deadline.hasExpired()) return Fail(host, QStringLiteral("Sem resposta em %1 ms.").arg(timeoutMs));
    }
}
