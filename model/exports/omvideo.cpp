/*
 * Holds the values of a recording and shows its times in the zone of its server. Times are stored
 * as given and converted on each read, so a change of connection changes what from and to return
 * but not the stored data. The connection is held weakly and can turn null at any time between
 * calls.
 */
#include "model/exports/omvideo.h"

#include "connection/omconnection.h"

namespace {

QDateTime inServerZone(const QDateTime &time, const OmConnection *connection)
{
    // Without a connection the stored time is returned as it is. Otherwise the instant stays the
    // same and only the zone changes: 12:00 UTC reads as 14:00 for a server at UTC+2.
    if (!connection || time.isNull())
        return time;
    return time.toTimeZone(connection->timeZone());
}

} // namespace

OmVideo::Period::Period(OmConnection *connection) : m_connection(connection) {}

OmConnection *OmVideo::Period::connection() const
{
    return m_connection.data();
}

void OmVideo::Period::setConnection(OmConnection *connection)
{
    m_connection = connection;
}

QDateTime OmVideo::Period::from() const
{
    return inServerZone(fromTime, connection());
}

QDateTime OmVideo::Period::to() const
{
    return inServerZone(toTime, connection());
}

bool OmVideo::Period::operator==(const Period &other) const
{
    return fromTime == other.fromTime && toTime == other.toTime && comment == other.comment
           && cameraId == other.cameraId && type == other.type
           && connection() == other.connection();
}

bool OmVideo::Md5Sum::operator==(const Md5Sum &other) const
{
    return mode == other.mode && path == other.path && sum == other.sum;
}

// Each construction draws a new uuid while a copy keeps it, so a copy equals its source but two
// records built alike do not.
OmVideo::OmVideo(OmConnection *connection)
    : m_uuid(QUuid::createUuid()), m_connection(connection)
{
}

OmConnection *OmVideo::connection() const
{
    return m_connection.data();
}

void OmVideo::setConnection(OmConnection *connection)
{
    m_connection = connection;
}

QDateTime OmVideo::from() const
{
    return inServerZone(parameter(QStringLiteral("from")).toDateTime(), connection());
}

QDateTime OmVideo::to() const
{
    return inServerZone(parameter(QStringLiteral("to")).toDateTime(), connection());
}

bool OmVideo::isNull() const
{
    // A record that never got a parameter also becomes null when its connection goes away.
    return !connection() && m_parameters.isEmpty();
}

OmExports *OmVideo::exports() const
{
    const OmConnection *c = connection();
    return c ? c->exports() : nullptr;
}

bool OmVideo::operator==(const OmVideo &other) const
{
    return m_uuid == other.m_uuid && connection() == other.connection()
           && m_parameters == other.m_parameters && m_periods == other.m_periods
           && m_md5Sums == other.m_md5Sums;
}
