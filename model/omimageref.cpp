#include "omimageref.h"

#include "jsonstream.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QJsonObject>

const char *const OmImageRef::mimeType = "application/vnd.ormelian.imageref";

namespace {

void registerOmImageRef()
{
    qRegisterMetaType<OmImageRef>("OmImageRef");
}
Q_COREAPP_STARTUP_FUNCTION(registerOmImageRef)

} // namespace

QJsonValue OmImageRef::toJson() const
{
    QJsonObject object;
    object.insert(QStringLiteral("imageId"), imageId);
    return object;
}

void OmImageRef::fromJson(const QJsonValue &value)
{
    imageId = value.toObject().value(QStringLiteral("imageId")).toInt(0);
}

QByteArray OmImageRef::toByteArray() const
{
    QByteArray bytes;
    if (isNull())
        return bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream.setVersion(QDataStream::Qt_5_0);
    stream << *this;
    return bytes;
}

OmImageRef OmImageRef::fromByteArray(const QByteArray &bytes)
{
    OmImageRef ref;
    QDataStream stream(bytes);
    stream.setVersion(QDataStream::Qt_5_0);
    stream >> ref;
    return ref;
}

QDataStream &operator<<(QDataStream &stream, const OmImageRef &ref)
{
    JsonStream::write(stream, ref.toJson());
    return stream;
}

QDataStream &operator>>(QDataStream &stream, OmImageRef &ref)
{
    ref.fromJson(JsonStream::read(stream));
    return stream;
}
