/*
 * Turns the entry into JSON and back, and builds the stream form on that pair, so the key names
 * used here are the saved format: renaming one makes existing data read as its default. The types
 * are registered with the meta-object system when the application object is constructed.
 */
#include "profiles/entries/omimage.h"

#include "profiles/entries/jsonstream.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QDebug>
#include <QJsonObject>

namespace {

void registerOmImageTypes()
{
    qRegisterMetaType<OmImage>("OmImage");
    qRegisterMetaType<OmImageList>("OmImageList");
    qRegisterMetaType<OmImageMap>("OmImageMap");
}
Q_COREAPP_STARTUP_FUNCTION(registerOmImageTypes)

} // namespace

bool OmImage::operator==(const OmImage &other) const
{
    return id == other.id && name == other.name && url == other.url;
}

QJsonValue OmImage::toJson() const
{
    QJsonObject object;
    object.insert(QStringLiteral("id"), id);
    object.insert(QStringLiteral("name"), name);
    object.insert(QStringLiteral("url"), url);
    return object;
}

void OmImage::fromJson(const QJsonValue &value)
{
    const QJsonObject object = value.toObject();
    id = object.value(QStringLiteral("id")).toInt(0);
    name = object.value(QStringLiteral("name")).toString();
    url = object.value(QStringLiteral("url")).toString();
}

QDataStream &operator<<(QDataStream &stream, const OmImage &entry)
{
    JsonStream::write(stream, entry.toJson());
    return stream;
}

QDataStream &operator>>(QDataStream &stream, OmImage &entry)
{
    // Bytes that hold no JSON object arrive as an empty one, leaving id 0 and empty texts, for
    // which isNull is true.
    entry.fromJson(JsonStream::read(stream));
    return stream;
}

QDebug operator<<(QDebug debug, const OmImage &entry)
{
    // Restores the caller's spacing, which nospace would otherwise leave changed.
    QDebugStateSaver saver(debug);
    debug.nospace() << "OmImage(" << entry.id << ", " << entry.name << ", " << entry.url << ")";
    return debug;
}
