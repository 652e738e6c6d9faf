/*
 * Reads typed values out of one line of the control channel. The constructor splits the line once,
 * and the accessors pick tokens by position, where an absent token reads as empty or 0. A caller
 * checks isComplete first to tell a short line from one that really carries such values.
 */
#include "connection/scamdline.h"

#include <QJsonDocument>
#include <QJsonValue>
#include <QUrl>

ScamdLine::ScamdLine(const QByteArray &line) : m_line(line.trimmed())
{
    // Splitting an empty array would still give one empty token. Skipping it leaves the count at
    // 0, so isComplete refuses a blank line.
    if (!m_line.isEmpty())
        m_tokens = m_line.split(' ');
}

int ScamdLine::requiredTokens() const
{
    const QByteArray f = form();
    if (f == "server")
        return 9;
    if (f == "event") {
        const QByteArray kind = token(1);
        if (kind == "connect" || kind == "regul" || kind == "encoding"
            || kind == "activetour-updated")
            return 4;
        return 3;
    }
    if (f == "popup")
        return 2;
    if (f == "screen-updated") {
        const QByteArray kind = token(2);
        if (kind == "camera")
            return 5;
        if (kind == "group")
            return 4;
        return 3;
    }
    if (f == "show") {
        const QByteArray kind = token(1);
        if (kind == "camera")
            return 4;
        return kind == "group" ? 3 : 2;
    }
    return 1;
}

QByteArray ScamdLine::payloadFrom(char c) const
{
    const int index = m_line.indexOf(c);
    return index < 0 ? QByteArray() : m_line.mid(index);
}

int ScamdLine::eventCameraId() const
{
    const QByteArray id = token(2);
    const int dot = id.indexOf('.');
    return (dot < 0 ? id : id.left(dot)).toInt();
}

int ScamdLine::alarmState() const
{
    // An alarm event passes isComplete with three tokens, so the length is checked here again.
    if (count() <= 6)
        return -1;
    const int a = intToken(3);
    const int b = intToken(5);
    // Token 5 decides first: at 0 the state is 0 whatever token 3 says. Otherwise token 3 gives 3
    // for 0, 1 for 1 and 2 for other values, so 4 and 7 in tokens 3 and 5 give 2.
    if (b == 0)
        return 0;
    if (a == 0)
        return 3;
    return a == 1 ? 1 : 2;
}

QString ScamdLine::messageSender() const
{
    return QString::fromUtf8(token(1));
}

QString ScamdLine::messageText() const
{
    if (count() < 3)
        return QString();
    // Joining with single spaces restores the text as sent, double spaces included, because they
    // were split into empty tokens.
    const QByteArray joined = m_tokens.mid(2).join(' ');
    return QString::fromLatin1(QByteArray::fromPercentEncoding(joined));
}

qint64 ScamdLine::serverTimestamp() const
{
    const QJsonObject object = QJsonDocument::fromJson(token(1)).object();
    const QJsonValue value = object.value(QStringLiteral("timestamp"));
    if (!value.isDouble())
        return 0;
    return value.toInteger();
}

int ScamdLine::spaceKind(const QString &space)
{
    if (space.endsWith(QLatin1String("Generic")))
        return 0;
    if (space.endsWith(QLatin1String("Spherical")))
        return 1;
    if (space.endsWith(QLatin1String("Millimeter")))
        return 2;
    return 3;
}

int ScamdLine::permissionFlags() const
{
    int flags = 0;
    for (int i = 0; i < 3; ++i) {
        // Tokens 6 to 8 reading "t f t" give 1 + 4 = 5.
        if (token(6 + i) == "t")
            flags |= 1 << i;
    }
    return flags;
}
