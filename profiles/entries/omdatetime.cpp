/*
 * Gives the entry its equality, JSON, stream and debug forms, and registers its types once the
 * application object is constructed. The stream operators only pass the result of toJson and the
 * input of fromJson through JsonStream, so a new field has to be added to both of those and is
 * then streamed as well.
 */
#include "profiles/entries/omdatetime.h"

#include "profiles/entries/jsonstream.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QDebug>
#include <QJsonObject>

namespace {

void registerOmDateTimeTypes()
{
    qRegisterMetaType<OmDateTime>("OmDateTime");
    qRegisterMetaType<OmDateTimeList>("OmDateTimeList");
    qRegisterMetaType<OmDateTimeMap>("OmDateTimeMap");
}
Q_COREAPP_STARTUP_FUNCTION(registerOmDateTimeTypes)

} // namespace

bool OmDateTime::operator==(const OmDateTime &other) const
{
    // The format takes no part: entries that differ only there compare equal.
    return id == other.id && name == other.name;
}

QJsonValue OmDateTime::toJson() const
{
    QJsonObject object;
    object.insert(QStringLiteral("id"), id);
    object.insert(QStringLiteral("name"), name);
    object.insert(QStringLiteral("format"), format);
    return object;
}

void OmDateTime::fromJson(const QJsonValue &value)
{
    const QJsonObject object = value.toObject();
    // An absent id reads as 0, not the -1 of a fresh entry; isNull treats both alike.
    id = object.value(QStringLiteral("id")).toInt(0);
    name = object.value(QStringLiteral("name")).toString();
    format = object.value(QStringLiteral("format")).toString();
}

QDataStream &operator<<(QDataStream &stream, const OmDateTime &entry)
{
    JsonStream::write(stream, entry.toJson());
    return stream;
}

QDataStream &operator>>(QDataStream &stream, OmDateTime &entry)
{
    entry.fromJson(JsonStream::read(stream));
    return stream;
}

QDebug operator<<(QDebug debug, const OmDateTime &entry)
{
    QDebugStateSaver saver(debug);
    debug.nospace() << "OmDateTime(" << entry.id << ", " << entry.name << ")";
    return debug;
}
