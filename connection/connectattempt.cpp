/*
 * Finds out whether a host takes TCP connections, using non-blocking system sockets driven by the
 * Qt event loop. start looks the host up, onLookedUp stores the addresses and tryNextAddress works
 * through them in order. A connect still under way is settled by onWritable, which ends the
 * attempt or moves on to the next address. One timer covers the lookup and the addresses together,
 * and each outcome leaves through finish.
 */
#include "connection/connectattempt.h"

#include <QHostInfo>
#include <QSocketNotifier>
#include <QTimer>

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

ConnectAttempt::ConnectAttempt(QObject *parent)
    : QObject(parent)
{
    m_timeout = new QTimer(this);
    m_timeout->setSingleShot(true);
    connect(m_timeout, &QTimer::timeout, this, [this] { finish(false); });
}

ConnectAttempt::~ConnectAttempt()
{
    abort();
}

void ConnectAttempt::start(const QString &host, quint16 port)
{
    abort();
    m_port = port;
    m_timeout->start(TimeoutMs);
    m_lookupId = QHostInfo::lookupHost(host, this, &ConnectAttempt::onLookedUp);
}

void ConnectAttempt::abort()
{
    if (m_lookupId != -1)
        QHostInfo::abortHostLookup(m_lookupId);
    m_lookupId = -1;
    m_addresses.clear();
    m_timeout->stop();
    closeSocket();
}

void ConnectAttempt::onLookedUp(const QHostInfo &info)
{
    // The answer to a lookup that has since been replaced or dropped is recognised by its id.
    if (info.lookupId() != m_lookupId)
        return;
    m_lookupId = -1;
    m_addresses = info.addresses();
    // A failed lookup has no addresses, so this ends in finish(false).
    tryNextAddress();
}

void ConnectAttempt::tryNextAddress()
{
    closeSocket();
    while (!m_addresses.isEmpty()) {
        const QHostAddress address = m_addresses.takeFirst();
        // Large enough for either address family, and zeroed so that the fields not set below are
        // 0.
        sockaddr_storage storage{};
        socklen_t length = 0;
        if (address.protocol() == QAbstractSocket::IPv4Protocol) {
            auto *in = reinterpret_cast<sockaddr_in *>(&storage);
            in->sin_family = AF_INET;
            in->sin_port = htons(m_port);
            in->sin_addr.s_addr = htonl(address.toIPv4Address());
            length = sizeof(sockaddr_in);
        } else if (address.protocol() == QAbstractSocket::IPv6Protocol) {
            auto *in6 = reinterpret_cast<sockaddr_in6 *>(&storage);
            in6->sin6_family = AF_INET6;
            in6->sin6_port = htons(m_port);
            const Q_IPV6ADDR bytes = address.toIPv6Address();
            std::memcpy(&in6->sin6_addr, bytes.c, sizeof(bytes.c));
            bool numeric = false;
            const uint scope = address.scopeId().toUInt(&numeric);
            if (numeric)
                in6->sin6_scope_id = scope;
            length = sizeof(sockaddr_in6);
        } else {
            continue;
        }
        m_socket = ::socket(storage.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (m_socket == -1)
            continue;
        if (::connect(m_socket, reinterpret_cast<const sockaddr *>(&storage), length) == 0) {
            finish(true);
            return;
        }
        if (errno == EINPROGRESS) {
            // The answer comes as the socket turns writable.
            m_notifier = new QSocketNotifier(m_socket, QSocketNotifier::Write, this);
            connect(m_notifier, &QSocketNotifier::activated, this, &ConnectAttempt::onWritable);
            return;
        }
        // Failed at once: closed here, so that the next turn can put a new socket in m_socket.
        closeSocket();
    }
    finish(false);
}

void ConnectAttempt::onWritable()
{
    int error = 0;
    socklen_t length = sizeof(error);
    // Writable does not yet mean connected: a refusal wakes the notifier too, and SO_ERROR tells
    // the two apart.
    if (::getsockopt(m_socket, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0)
        finish(true);
    else
        tryNextAddress();
}

void ConnectAttempt::closeSocket()
{
    if (m_notifier) {
        // Disabled before the descriptor is closed, as the system may hand the same number out
        // again. Deletion is put off because this can run inside the notifier's own signal.
        m_notifier->setEnabled(false);
        m_notifier->deleteLater();
        m_notifier = nullptr;
    }
    if (m_socket != -1)
        ::close(m_socket);
    m_socket = -1;
}

void ConnectAttempt::finish(bool reached)
{
    // Cleared before the signal, so a slot may call start at once without its new attempt being
    // aborted here.
    abort();
    emit finished(reached);
}
