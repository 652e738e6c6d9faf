#include "connectattempts.h"

#include <QHash>
#include <QMutex>
#include <QSet>

#include <arpa/inet.h>
#include <cerrno>
#include <dlfcn.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace {

QMutex &guard()
{
    static QMutex mutex;
    return mutex;
}

// Attempts started, by port; sockets whose attempt is still pending.
QHash<quint16, int> &started()
{
    static QHash<quint16, int> counts;
    return counts;
}

QSet<int> &pending()
{
    static QSet<int> sockets;
    return sockets;
}

quint16 portOf(const sockaddr *address)
{
    if (!address)
        return 0;
    if (address->sa_family == AF_INET)
        return ntohs(reinterpret_cast<const sockaddr_in *>(address)->sin_port);
    if (address->sa_family == AF_INET6)
        return ntohs(reinterpret_cast<const sockaddr_in6 *>(address)->sin6_port);
    return 0;
}

} // namespace

extern "C" int connect(int socket, const sockaddr *address, socklen_t length)
{
    using Connect = int (*)(int, const sockaddr *, socklen_t);
    static const auto real = reinterpret_cast<Connect>(dlsym(RTLD_NEXT, "connect"));
    const int result = real(socket, address, length);
    const int error = errno;
    const quint16 port = portOf(address);
    if (port != 0) {
        QMutexLocker lock(&guard());
        // A new attempt answers EINPROGRESS (a socket whose attempt was dropped may be numbered
        // again); a call on a pending socket only reads its result.
        const bool waiting = result == -1 && (error == EINPROGRESS || error == EALREADY);
        if ((result == -1 && error == EINPROGRESS) || !pending().contains(socket))
            ++started()[port];
        if (waiting)
            pending().insert(socket);
        else
            pending().remove(socket);
    }
    errno = error;
    return result;
}

int ConnectAttempts::to(quint16 port)
{
    QMutexLocker lock(&guard());
    return started().value(port);
}
