#pragma once

#include "connection/omconnection.h"
#include "fakeplaybackpeer.h"
#include "logcapture.h"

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

// The pace of a connection of any generation against servers that do not keep a session: one
// that takes the control channel and closes it after every login line, one that accepts every
// login and closes the channel at once, with or without a "check" line of its own. Each is
// retried at once the first time and only after the retry delay later, and each failure is
// logged once. A session that lasted (it answered a keep-alive the client sent) is still retried
// at once when it is lost. The connection is not connected yet; its
// control channel is peer, which answers nothing until serverLine is scripted here.
inline void checkRefusedSessions(OmConnection &connection, const QTimer *reconnectionTimer,
                                 FakePlaybackPeer &peer, int retryDelay,
                                 const QString &failureText, const QByteArray &serverLine)
{
    // Keep-alives are answered, over a WebSocket too (where the line keeps its line feed).
    peer.script("check", {"check"});
    peer.script("check\n", {"check"});
    peer.closeAfter("login");
    {
        LogCapture log;
        connection.connectToServer();
        // Long enough for the first attempt, its immediate retry and one retry after the delay.
        QTest::qWait(retryDelay + retryDelay / 3);
        const int attempts = peer.connectionCount();
        QVERIFY2(attempts >= 2 && attempts <= 3, qPrintable(QStringLiteral("%1 attempts").arg(attempts)));
        QCOMPARE(peer.commands("login").size(), attempts);
        QVERIFY(reconnectionTimer->isActive());
        QCOMPARE(reconnectionTimer->interval(), retryDelay);
        QCOMPARE(LogCapture::count(failureText), attempts);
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
        QTest::qWait(retryDelay + retryDelay / 3);
        const int attempts = peer.connectionCount() - before;
        QVERIFY2(attempts >= 2 && attempts <= 3,
                 qPrintable(QStringLiteral("%1 attempts, answers %2")
                                .arg(attempts)
                                .arg(QString::fromLatin1(answers.join(" | ")))));
        QCOMPARE(connected.count(), attempts);
        QVERIFY(reconnectionTimer->isActive());
        QCOMPARE(reconnectionTimer->interval(), retryDelay);
        connection.disconnectFromServer();
    }
    peer.script("login", {serverLine});

    peer.closeAfter("login", false);
    QSignalSpy connected(&connection, &OmConnection::connected);
    connection.connectToServer();
    QTRY_COMPARE(connected.count(), 1);
    // Each loss of a session that lasted is retried at once, the second one too.
    for (int loss = 1; loss <= 2; ++loss) {
        QVERIFY(waitForAnsweredKeepAlive(peer));
        peer.drop();
        QTRY_COMPARE_WITH_TIMEOUT(connected.count(), 1 + loss, retryDelay / 2);
    }
    connection.disconnectFromServer();
}

// A connection of any generation whose session is lost and whose every later login is refused
// (refuse makes the server refuse them, at the step of its choice): after the one silent retry
// the state is Disconnected, announced, within the retry delay, and stays so until a session is
// accepted again. The connection is not connected yet; its control channel is peer.
inline void checkLostThenRefused(OmConnection &connection, FakePlaybackPeer &peer, int retryDelay,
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
    QTRY_COMPARE_WITH_TIMEOUT(connection.state(), OmConnection::Disconnected, retryDelay);
    QVERIFY(!states.isEmpty());
    QCOMPARE(states.last().at(0).value<OmConnection::State>(), OmConnection::Disconnected);
    // Further refused attempts keep it so: it is never shown connected again.
    QTest::qWait(retryDelay + retryDelay / 3);
    for (const QList<QVariant> &state : qAsConst(states))
        QVERIFY(state.at(0).value<OmConnection::State>() != OmConnection::Connected);
    QCOMPARE(connected.count(), 1);
    connection.disconnectFromServer();
}
