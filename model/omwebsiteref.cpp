#include "omwebsiteref.h"

#include "jsonstream.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QJsonObject>

const char *const OmWebsiteRef::mimeType = "application/vnd.ormelian.websiteref";

namespace {

void registerOmWebsiteRef()
{
    qRegisterMetaType<OmWebsiteRef>("OmWebsiteRef");
}
Q_COREAPP_STARTUP_FUNCTION(registerOmWebsiteRef)

} // namespace

QJsonValue OmWebsiteRef::toJson() const
{
    QJsonObject object;
    object.insert(QStringLiteral("websiteId"), websiteId);
    return object;
}

void OmWebsiteRef::fromJson(const QJsonValue &value)
{
    websiteId = value.toObject().value(QStringLiteral("websiteId")).toInt(0);
}

QByteArray OmWebsiteRef::toByteArray() const
{
    QByteArray bytes;
    if (isNull())
        return bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream.setVersion(QDataStream::Qt_5_0);
    stream << *this;
    return bytes;
}

OmWebsiteRef OmWebsiteRef::fromByteArray(const QByteArray &bytes)
{
    OmWebsiteRef ref;
    QDataStream stream(bytes);
    stream.setVersion(QDataStream::Qt_5_0);
    stream >> ref;
    return ref;
}

QDataStream &operator<<(QDataStream &stream, const OmWebsiteRef &ref)
{
    JsonStream::write(stream, ref.toJson());
    return stream;
}

QDataStream &operator>>(QDataStream &stream, OmWebsiteRef &ref)
{
    ref.fromJson(JsonStream::read(stream));
    return stream;
}
