/*
 * Turns the binary state of a tab into JSON, or into an empty object when the version is too low
 * or the bytes cannot be read.
 */
#include "servertree/servertab.h"

#include "servertree/serverwidget.h"

#include <QDataStream>
#include <QJsonObject>

QJsonValue ServerTab::stateFromLegacy(const QByteArray &bytes)
{
    QDataStream stream(bytes);
    quint32 version = 0;
    stream >> version;
    if (version > 0x104FF)
        stream.setVersion(QDataStream::Qt_5_0);
    if (version <= 0x1FFFF)
        return QJsonObject();
    OmServer server;
    QByteArray pane;
    stream >> server >> pane;
    // Reads past the end do not throw; a short array shows only in the status.
    if (stream.status() != QDataStream::Ok)
        return QJsonObject();
    return QJsonObject({{QStringLiteral("serverId"), server.id().toString()},
                        {QStringLiteral("serverWidget"), ServerWidget::stateFromLegacy(pane)}});
}
