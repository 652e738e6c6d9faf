/*
 * Turns a server's snapshot object into fields and builds links, local time and camera from them
 * on request. Each of these goes through the connection, and without one they fall back to an
 * empty URL, the stored time or an empty camera. fromJson does not reject bad input: it leaves
 * zeros or empty values, which isValid then refuses.
 */
#include "model/omsnapshot.h"

#include "connection/omconnection.h"
#include "model/omcamera.h"
#include "model/omcameras.h"

#include <QJsonValue>

namespace {

// Gives 0 for a missing or non-numeric value, because the default 0.5 never equals its truncation
// 0. In the same way 7.5 gives 0, while 7.0 gives 7.
qint32 wholeNumber(const QJsonValue &value)
{
    const double number = value.toDouble(0.5);
    return number == qint32(number) ? qint32(number) : 0;
}

} // namespace

bool OmSnapshot::isValid() const
{
    return m_connection && m_id > 0 && m_cameraId > 0 && m_time.isValid()
        && !m_imagePath.isEmpty() && !m_reportPath.isEmpty();
}

QUrl OmSnapshot::serverUrl(const QString &path) const
{
    if (!m_connection)
        return QUrl();
    QUrl url = m_connection->server().url();
    // The connection's authentication query authenticates the link; the server's address must
    // not carry the saved user and password into a link that is shown or handed on.
    url.setUserInfo(QString());
    // DecodedMode takes the path literally: a "%20" in it stays a percent sign and two digits.
    url.setPath(path, QUrl::DecodedMode);
    url.setQuery(m_connection->authQuery());
    return url;
}

QUrl OmSnapshot::imageUrl() const { return serverUrl(m_imagePath); }

QUrl OmSnapshot::reportUrl() const { return serverUrl(m_reportPath); }

QDateTime OmSnapshot::localTime() const
{
    return m_connection ? m_time.toTimeZone(m_connection->timeZone()) : m_time;
}

OmCamera OmSnapshot::camera() const
{
    if (!m_connection)
        return OmCamera();
    if (OmCameras *cameras = m_connection->cameras())
        return cameras->get(m_cameraId, -1);
    return OmCamera();
}

void OmSnapshot::fromJson(const QJsonObject &object)
{
    m_id = wholeNumber(object.value(QLatin1String("id")));
    m_cameraId = wholeNumber(object.value(QLatin1String("cameraId")));
    m_time = QDateTime::fromString(object.value(QLatin1String("time")).toString(),
                                   Qt::ISODateWithMs);
    m_comment = object.value(QLatin1String("comment")).toString();
    m_imagePath = object.value(QLatin1String("imageUrl")).toString();
    m_reportPath = object.value(QLatin1String("reportUrl")).toString();
}
