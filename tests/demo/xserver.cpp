#include "xserver.h"

#include "omtest.h"

#include <cerrno>
#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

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
    const pid_t parent = ::getpid();
    m_pid = ::fork();
    if (m_pid == 0) {
        // The server ends with the test however the test ends, on SIGTERM, which lets it remove
        // its lock file.
        if (!OmTest::endWithParent(parent, SIGTERM))
            ::_exit(127);
        ::execvp("Xvfb", const_cast<char **>(arguments));
        ::_exit(127);
    }
    const int forkError = errno;
    ::close(pipe[1]);
    if (m_pid < 0) {
        ::close(pipe[0]);
        *error = QStringLiteral("Xvfb cannot be started: %1").arg(QString::fromLocal8Bit(std::strerror(forkError)));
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
