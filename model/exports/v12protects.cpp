/*
 * Moves the inherited create, remove and search to the v1.2 address by overriding apiUrl(), and
 * replaces the refusal of removeComment with a real request. That request goes to commentUrl(),
 * which is virtual as well.
 */
#include "model/exports/v12protects.h"

#include "connection/omconnection.h"
#include "model/exports/exportswire.h"

V12Protects::V12Protects(OmConnection *connection, QObject *parent)
    : V11Protects(connection, parent)
{
}

QUrl V12Protects::apiUrl() const
{
    return QUrl(QStringLiteral("/api/v1.2/precords"));
}

QUrl V12Protects::commentUrl() const
{
    return QUrl(QStringLiteral("/api/v1.2/precords/comment"));
}

void V12Protects::removeComment(const OmVideo::Period &period, QObject *context,
                                const Done &done)
{
    // The stored times, not the ones shown in the server's zone.
    QUrl url = commentUrl();
    // No record id is sent: camera, both times and type together name the period.
    appendQueryItem(url, QStringLiteral("cameraId"), QString::number(period.cameraId));
    appendQueryItem(url, QStringLiteral("from"), period.fromTime.toString(Qt::ISODateWithMs));
    appendQueryItem(url, QStringLiteral("to"), period.toTime.toString(Qt::ISODateWithMs));
    appendQueryItem(url, QStringLiteral("type"), QString(QChar::fromLatin1(period.type)));
    ExportsWire::sendForResult(this, connection(), url, QStringLiteral("delete"), QByteArray(),
                               context, done);
}
