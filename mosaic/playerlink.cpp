/*
 * Turns a player link into a camera id, a server address, a moment and a period around it, then
 * hands them to a registered opener. parse() reads the link without needing a connection;
 * connectionOf() matches its host and port against the connections of a master; open() chains the
 * two and calls the opener set through setOpener().
 */
#include "mosaic/playerlink.h"

#include "connection/omconnection.h"
#include "model/omcameraref.h"
#include "session/context.h"

#include <QStringList>
#include <QUrlQuery>

namespace {

PlayerLink::Opener theOpener;

constexpr qint64 HalfPeriodMs = 1800000;
constexpr qint64 ShortestPeriodMs = 10000;

int defaultedPort(const QUrl &url)
{
    return url.port(url.scheme() == QLatin1String("http") ? 80 : 443);
}

// A query item in milliseconds; -1 when absent, not a number or not a date the client shows.
qint64 milliseconds(const QUrlQuery &query, const QString &key)
{
    if (!query.hasQueryItem(key))
        return -1;
    bool ok = false;
    const qint64 value = query.queryItemValue(key).toLongLong(&ok, 10);
    if (!ok || !QDateTime::fromMSecsSinceEpoch(value, Qt::UTC).isValid())
        return -1;
    // Within the years the date widgets show, so that sums and differences cannot overflow.
    static const qint64 latest = QDateTime(QDate(9999, 12, 31), QTime(0, 0), Qt::UTC).toMSecsSinceEpoch();
    return value < -latest || value > latest ? -1 : value;
}

} // namespace

PlayerLink PlayerLink::parse(const QUrl &url, const QDateTime &now)
{
    PlayerLink link;
    const QString path = url.path();
    // The leading slash gives an empty first part: "/player/x/12" splits into "", "player", "x"
    // and "12", hence four parts with the id at index 3.
    const QStringList parts = path.split(QLatin1Char('/'), Qt::KeepEmptyParts);
    if (!path.startsWith(QLatin1String("/player")) || parts.size() != 4)
        return link;
    link.m_valid = true;
    link.m_kind = parts.at(2);
    link.m_cameraId = parts.at(3).toInt();
    link.m_host = url.host();
    link.m_port = defaultedPort(url);

    const QUrlQuery query(url);
    const qint64 timestamp = milliseconds(query, QStringLiteral("timestamp"));
    qint64 start = milliseconds(query, QStringLiteral("start"));
    qint64 stop = milliseconds(query, QStringLiteral("stop"));
    qint64 t = 0;
    // An explicit timestamp wins, then the middle of a period longer than 10 s, then one hour
    // before now. The tests for positive values also turn away the -1 of an absent item.
    if (timestamp > 0)
        t = timestamp;
    else if (start >= 1 && stop >= 1 && stop - start > ShortestPeriodMs)
        t = start + (stop - start) / 2;
    else
        t = now.toMSecsSinceEpoch() - 3600 * 1000;
    // A missing bound, or one on the wrong side of the moment, moves to 30 minutes from it: a
    // timestamp of 10000000 alone gives 8200000 to 11800000.
    if (start < 1 || start > t)
        start = t - HalfPeriodMs;
    if (stop < 1 || stop < t)
        stop = t + HalfPeriodMs;
    // Both bounds can be in order around a timestamp and still lie 10 s or less apart; the full
    // hour replaces them.
    if (stop - start <= ShortestPeriodMs) {
        start = t - HalfPeriodMs;
        stop = t + HalfPeriodMs;
    }
    link.m_moment = t;
    link.m_start = start;
    link.m_stop = stop;
    return link;
}

OmConnection *PlayerLink::connectionOf(OmConnection *master) const
{
    if (!m_valid || !master)
        return nullptr;
    for (OmConnection *connection : master->connections()) {
        const QUrl url = connection->server().url();
        if (url.host() == m_host && defaultedPort(url) == m_port)
            return connection;
    }
    return nullptr;
}

void PlayerLink::open(const QSharedPointer<Context> &context, const QUrl &url)
{
    const PlayerLink link = parse(url);
    OmConnection *master = context ? context->connection() : nullptr;
    const OmConnection *node = link.connectionOf(master);
    // A node also proves that master is set, since connectionOf() returns null without one.
    if (!node || !theOpener)
        return;
    OmCameraRef ref(master->rootId(), node->nodeId(), link.cameraId());
    ref.setHasTime(true);
    ref.setTime(QDateTime::fromMSecsSinceEpoch(link.moment(), Qt::UTC));
    theOpener(context, link, ref);
}

void PlayerLink::setOpener(const Opener &opener)
{
    theOpener = opener;
}
