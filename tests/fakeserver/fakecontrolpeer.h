#pragma once

#include "fakeplaybackpeer.h"

// The server side of a line-based TCP control channel on 127.0.0.1: records the client's lines,
// answers lines by their first word as scripted (each answer gets a line feed), pushes any line
// and can drop the connection. "check" is answered with "check" unless turned off.
class FakeControlPeer : public FakePlaybackPeer
{
    Q_OBJECT

public:
    explicit FakeControlPeer(QObject *parent = nullptr) : FakePlaybackPeer(parent)
    {
        setTerminator('\n');
        setInputTerminator('\n');
        setAnswerCheck(true);
    }

    bool listen() { return listenTcp(); }
    // Stops accepting connections; those already open stay.
    void close() { stopListening(); }
    void setAnswerCheck(bool answer)
    {
        script("check", answer ? QList<QByteArray>{"check"} : QList<QByteArray>{});
    }

    // Received lines without their line feed.
    const QList<QByteArray> &lines() const { return commands(); }
    QList<QByteArray> lines(const QByteArray &word) const { return commands(word); }
    void clearLines() { clearCommands(); }
};
