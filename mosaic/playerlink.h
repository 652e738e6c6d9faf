#pragma once

#include <QDateTime>
#include <QSharedPointer>
#include <QString>
#include <QUrl>

#include <functional>

class Context;
class OmCameraRef;
class OmConnection;

// A link of a page shown in a website cell to a camera's recordings on a connected server:
// "/player/<kind>/<camera id>" with optional "timestamp", "start" and "stop" in milliseconds
// since 1970 UTC. The values come from a web page: they are read as checked 64-bit numbers, and
// one outside the dates the client can show counts as absent.
class PlayerLink
{
public:
    // A link of another shape gives a link that is not valid.
    static PlayerLink parse(const QUrl &url, const QDateTime &now = QDateTime::currentDateTimeUtc());

    bool isValid() const { return m_valid; }
    QString kind() const { return m_kind; }
    int cameraId() const { return m_cameraId; }
    QString host() const { return m_host; }
    int port() const { return m_port; }
    // The moment shown and the period around it, in milliseconds since 1970 UTC.
    qint64 moment() const { return m_moment; }
    qint64 start() const { return m_start; }
    qint64 stop() const { return m_stop; }

    // The connection of the cluster whose server the link names (same host, same port), null
    // when none does.
    OmConnection *connectionOf(OmConnection *master) const;
    // Opens the linked recordings in a new main window; nothing when no connection serves it.
    static void open(const QSharedPointer<Context> &context, const QUrl &url);
    // Shows the link's recordings of the camera, whose reference carries the moment: the records
    // cells fill it in at start-up (registerPlayerLinkOpener); without one a link opens nothing.
    using Opener = std::function<void(const QSharedPointer<Context> &context, const PlayerLink &link,
                                      const OmCameraRef &camera)>;
    static void setOpener(const Opener &opener);

private:
    bool m_valid = false;
    QString m_kind;
    int m_cameraId = 0;
    QString m_host;
    int m_port = 0;
    qint64 m_moment = 0;
    qint64 m_start = -1;
    qint64 m_stop = -1;
};
