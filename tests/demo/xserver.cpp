#include "xserver.h"

#include <cerrno>
#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

// A bound only: Xvfb was seen to take 26 s to come up beside a whole suite.
constexpr int StartTimeoutMs = 60000;

} // namespace

XServer::~XServer()
{
    if (m_pid <= 0)
        return;
    ::kill(m_pid, SIGTERM);
    int status = 0;
    ::waitpid(m_pid, &status, 0);
}

bool XServer::start(int width, int height, QString *error)
{
    int pipe[2];
    if (::pipe(pipe) != 0) {
        *error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    // Only the write end goes to the server, which writes its display number there once ready.
    ::fcntl(pipe[0], F_SETFD, FD_CLOEXEC);
    const QByteArray fd = QByteArray::number(pipe[1]);
    const QByteArray screen = QByteArray::number(width) + 'x' + QByteArray::number(height) + "x24";
    const char *arguments[] = {"Xvfb", "-displayfd", fd.constData(), "-screen", "0", screen.constData(),
                               "-nolisten", "tcp", "-noreset", nullptr};
    const int spawned = ::posix_spawnp(&m_pid, "Xvfb", nullptr, nullptr, const_cast<char **>(arguments), environ);
    ::close(pipe[1]);
    if (spawned != 0) {
        ::close(pipe[0]);
        m_pid = -1;
        *error = QStringLiteral("Xvfb cannot be started: %1").arg(QString::fromLocal8Bit(std::strerror(spawned)));
        return false;
    }
    QByteArray number;
    pollfd wait{pipe[0], POLLIN, 0};
    while (!number.endsWith('\n') && ::poll(&wait, 1, StartTimeoutMs) > 0) {
        char buffer[16];
        const ssize_t count = ::read(pipe[0], buffer, sizeof buffer);
        if (count <= 0)
            break;
        number.append(buffer, int(count));
    }
    ::close(pipe[0]);
    if (!number.endsWith('\n')) {
        *error = QStringLiteral("Xvfb did not come up");
        return false;
    }
    m_display = QLatin1Char(':') + QString::fromLatin1(number.trimmed());
    return true;
}
