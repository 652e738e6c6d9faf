#pragma once

#include "connection/omconnection.h"
#include "core/backoff.h"
#include "fakeplaybackpeer.h"
#include "logcapture.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

#include <algorithm>
#include <functional>

// Keep-alive lines the client has sent on the channel peer, over TCP or a WebSocket.
inline int keepAlivesSent(const FakePlaybackPeer &peer)
{
    const QList<QByteArray> &commands = peer.commands();
    return int(std::count_if(commands.begin(), commands.end(),
                             [](const QByteArray &command) { return command.trimmed() == "check"; }));
}

// Waits until the connection's current session has answered a keep-alive: a session that lasted.
inline bool waitForAnsweredKeepAlive(FakePlaybackPeer &peer)
{
    const int before = keepAlivesSent(peer);
    if (!QTest::qWaitFor([&] { return keepAlivesSent(peer) > before; }, 8000))
        return false;
    // The answer leaves at once; let the client read it.
    QTest::qWait(300);
    return true;
}

// Waits until attempt `attempt` (1 for the first) of the connection has failed and its retry is
// armed, and checks that the retry waits the session back-off's wait after that many failures.
inline bool retryArmedAfter(const QTimer *reconnectionTimer, const std::function<int()> &attempts,
                            int attempt)
{
    if (!QTest::qWaitFor([&] { return attempts() >= attempt && reconnectionTimer->isActive(); },
                         Backoff::Session.capMs + 5000)) {
        qWarning("attempt %d: %d made, retry %s", attempt, attempts(),
                 reconnectionTimer->isActive() ? "armed" : "not armed");
        return false;
    }
    const int nominal = Backoff::nominalMs(Backoff::Session, attempt);
    const int wait = reconnectionTimer->interval();
    if (wait < nominal * 4 / 5 || wait > nominal * 6 / 5) {
        qWarning("attempt %d: a wait of %d ms, %d expected within a fifth", attempt, wait, nominal);
        return false;
    }
    return true;
}

// The pace of a connection of any generation against servers that do not keep a session: one
// that takes the control channel and closes it after every login line, one that accepts every
// login and closes the channel at once, with or without a "check" line of its own. Each is
// retried after the session back-off's waits (1 s, then doubled), and each failure is logged
// once. A session that lasted (it answered a keep-alive the client sent) starts the waits again:
// its loss is retried after the first one. The connection is not connected yet; its control
// channel is peer, which answers nothing until serverLine is scripted here.
inline void checkRefusedSessions(OmConnection &connection, const QTimer *reconnectionTimer,
                                 FakePlaybackPeer &peer, const QString &failureText,
                                 const QByteArray &serverLine)
{
    // Keep-alives are answered, over a WebSocket too (where the line keeps its line feed).
    peer.script("check", {"check"});
    peer.script("check\n", {"check"});
    peer.closeAfter("login");
    const auto attempts = [&peer] { return peer.connectionCount(); };
    {
        LogCapture log;
        connection.connectToServer();
        for (int attempt = 1; attempt <= 3; ++attempt)
            QVERIFY(retryArmedAfter(reconnectionTimer, attempts, attempt));
        QCOMPARE(peer.connectionCount(), 3);
        QCOMPARE(peer.commands("login").size(), 3);
        QCOMPARE(LogCapture::count(failureText), 3);
    }
    connection.disconnectFromServer();

    // Every login accepted, every channel closed at once: no session lasts, also when the
    // server sends a "check" of its own after the "server" line (no answer to a keep-alive).
    const QList<QList<QByteArray>> acceptances{{serverLine}, {serverLine, "check"}};
    for (const QList<QByteArray> &answers : acceptances) {
        peer.script("login", answers);
        QSignalSpy connected(&connection, &OmConnection::connected);
        const int before = peer.connectionCount();
        connection.connectToServer();
        const auto made = [&peer, before] { return peer.connectionCount() - before; };
        for (int attempt = 1; attempt <= 3; ++attempt)
            QVERIFY2(retryArmedAfter(reconnectionTimer, made, attempt),
                     qPrintable(QString::fromLatin1(answers.join(" | "))));
        QCOMPARE(connected.count(), 3);
        connection.disconnectFromServer();
    }
    peer.script("login", {serverLine});

    peer.closeAfter("login", false);
    QSignalSpy connected(&connection, &OmConnection::connected);
    connection.connectToServer();
    QTRY_COMPARE(connected.count(), 1);
    // Each loss of a session that lasted is retried after the first wait, the second one too.
    for (int loss = 1; loss <= 2; ++loss) {
        QVERIFY(waitForAnsweredKeepAlive(peer));
        QElapsedTimer clock;
        clock.start();
        peer.drop();
        QTRY_COMPARE_WITH_TIMEOUT(connected.count(), 1 + loss, Backoff::Session.firstMs * 3);
        QVERIFY2(clock.elapsed() >= Backoff::Session.firstMs * 4 / 5 - 50, qPrintable(QString::number(clock.elapsed())));
    }
    connection.disconnectFromServer();
}

// A connection of any generation whose session is lost and whose every later login is refused
// (refuse makes the server refuse them, at the step of its choice): after the one silent retry
// the state is Disconnected, announced, soon after the first wait, and stays so until a session
// is accepted again. The connection is not connected yet; its control channel is peer.
inline void checkLostThenRefused(OmConnection &connection, FakePlaybackPeer &peer,
                                 const QByteArray &serverLine, const std::function<void()> &refuse)
{
    peer.script("check", {"check"});
    peer.script("check\n", {"check"});
    peer.script("login", {serverLine});
    QSignalSpy connected(&connection, &OmConnection::connected);
    connection.connectToServer();
    QTRY_COMPARE(connected.count(), 1);
    QVERIFY(waitForAnsweredKeepAlive(peer));

    QSignalSpy states(&connection, &OmConnection::stateChanged);
    refuse();
    peer.drop();
    QTRY_COMPARE_WITH_TIMEOUT(connection.state(), OmConnection::Disconnected, Backoff::Session.firstMs * 3);
    QVERIFY(!states.isEmpty());
    QCOMPARE(states.last().at(0).value<OmConnection::State>(), OmConnection::Disconnected);
    // Further refused attempts keep it so: it is never shown connected again.
    QTest::qWait(Backoff::nominalMs(Backoff::Session, 2) + Backoff::nominalMs(Backoff::Session, 3));
    for (const QList<QVariant> &state : qAsConst(states))
        QVERIFY(state.at(0).value<OmConnection::State>() != OmConnection::Connected);
    QCOMPARE(connected.count(), 1);
    connection.disconnectFromServer();
}
