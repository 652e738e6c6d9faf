#pragma once

#include "connection/omconnection.h"
#include "fakeplaybackpeer.h"
#include "logcapture.h"

#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

// The pace of a connection of any generation against a server that takes the control channel and
// closes it after every login line: the first failure is retried at once, every later one only
// after the retry delay, and each failure is logged once. A session that the server accepted is
// still retried at once when it is lost. The connection is not connected yet; its control channel
// is peer, which answers nothing until serverLine is scripted here.
inline void checkRefusedSessions(OmConnection &connection, const QTimer *reconnectionTimer,
                                 FakePlaybackPeer &peer, int retryDelay,
                                 const QString &failureText, const QByteArray &serverLine)
{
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

    peer.closeAfter("login", false);
    peer.script("login", {serverLine});
    QSignalSpy connected(&connection, &OmConnection::connected);
    connection.connectToServer();
    QTRY_COMPARE(connected.count(), 1);
    // Each loss of an accepted session is retried at once, the second one too.
    for (int loss = 1; loss <= 2; ++loss) {
        peer.drop();
        QTRY_COMPARE_WITH_TIMEOUT(connected.count(), 1 + loss, retryDelay / 2);
    }
    connection.disconnectFromServer();
}
