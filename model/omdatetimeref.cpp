#include "omdatetimeref.h"

#include "jsonstream.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QJsonObject>

const char *const OmDateTimeRef::mimeType = "application/vnd.ormelian.datetimeref";

namespace {

void registerOmDateTimeRef()
{
    qRegisterMetaType<OmDateTimeRef>("OmDateTimeRef");
}
Q_COREAPP_STARTUP_FUNCTION(registerOmDateTimeRef)

} // namespace

QJsonValue OmDateTimeRef::toJson() const
{
    QJsonObject object;
    object.insert(QStringLiteral("dateTimeId"), dateTimeId);
    return object;
}

void OmDateTimeRef::fromJson(const QJsonValue &value)
{
    dateTimeId = value.toObject().value(QStringLiteral("dateTimeId")).toInt(0);
}

QByteArray OmDateTimeRef::toByteArray() const
{
    QByteArray bytes;
    if (isNull())
        return bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream.setVersion(QDataStream::Qt_5_0);
    stream << *this;
    return bytes;
}

OmDateTimeRef OmDateTimeRef::fromByteArray(const QByteArray &bytes)
{
    OmDateTimeRef ref;
    QDataStream stream(bytes);
    stream.setVersion(QDataStream::Qt_5_0);
    stream >> ref;
    return ref;
}

QDataStream &operator<<(QDataStream &stream, const OmDateTimeRef &ref)
{
    JsonStream::write(stream, ref.toJson());
    return stream;
}

QDataStream &operator>>(QDataStream &stream, OmDateTimeRef &ref)
{
    ref.fromJson(JsonStream::read(stream));
    return stream;
}
