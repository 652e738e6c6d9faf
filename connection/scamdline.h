#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>

// One line of the control channel: trimmed, split at every single space into tokens (two spaces
// in a row give an empty token). Every accessor is bounds-checked, and `isComplete` tells whether
// the line carries every token its form reads, so a short line is never read past its end.
class ScamdLine
{
public:
    explicit ScamdLine(const QByteArray &line);

    const QByteArray &text() const { return m_line; }
    QByteArray form() const { return token(0); }
    int count() const { return m_tokens.size(); }
    QByteArray token(int index) const { return m_tokens.value(index); }
    QByteArray lastToken() const { return m_tokens.isEmpty() ? QByteArray() : m_tokens.last(); }
    // A token read as a decimal integer; 0 when absent or not a number.
    int intToken(int index) const { return token(index).toInt(); }

    // The number of tokens the line's form reads (1 for forms that read none or are unknown).
    int requiredTokens() const;
    bool isComplete() const { return count() >= requiredTokens(); }

    // The line from the first occurrence of `c` on; empty when `c` does not occur.
    QByteArray payloadFrom(char c) const;

    // "event": the camera id of token 2, read up to its first ".".
    int eventCameraId() const;
    // "event alarm": the alarm state from tokens 3 and 5, or -1 when the line is too short.
    int alarmState() const;
    // "msg": the sender and the percent-decoded message.
    QString messageSender() const;
    QString messageText() const;
    // "server": the rights the line grants, bits 1, 2 and 4 for a "t" in tokens 6, 7 and 8.
    int permissionFlags() const;
    // "server-time": seconds since the epoch, 0 when missing or not a number.
    qint64 serverTimestamp() const;

    // The kind of a position space name: 0 "...Generic", 1 "...Spherical", 2 "...Millimeter", 3
    // any other.
    static int spaceKind(const QString &space);

private:
    QByteArray m_line;
    QList<QByteArray> m_tokens;
};
