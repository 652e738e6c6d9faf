/*
 * Gives the entry its JSON form and derives the stream form from it, so both carry the same four
 * fields. Reading overwrites the whole entry, with a default for each key that is absent. The
 * types are registered when the application object is constructed.
 */
#include "profiles/entries/omwebsite.h"

#include "profiles/entries/jsonstream.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QDebug>
#include <QJsonObject>

namespace {

void registerOmWebsiteTypes()
{
    qRegisterMetaType<OmWebsite>("OmWebsite");
    qRegisterMetaType<OmWebsiteList>("OmWebsiteList");
    qRegisterMetaType<OmWebsiteMap>("OmWebsiteMap");
}
Q_COREAPP_STARTUP_FUNCTION(registerOmWebsiteTypes)

} // namespace

bool OmWebsite::operator==(const OmWebsite &other) const
{
    // The zoom factor is not compared, so a change of zoom alone does not make two entries
    // unequal.
    return id == other.id && name == other.name && url == other.url;
}

QJsonValue OmWebsite::toJson() const
{
    QJsonObject object;
    object.insert(QStringLiteral("id"), id);
    object.insert(QStringLiteral("name"), name);
    object.insert(QStringLiteral("url"), url);
    object.insert(QStringLiteral("zoomFactor"), zoomFactor);
    return object;
}

void OmWebsite::fromJson(const QJsonValue &value)
{
    const QJsonObject object = value.toObject();
    id = object.value(QStringLiteral("id")).toInt(0);
    name = object.value(QStringLiteral("name")).toString();
    url = object.value(QStringLiteral("url")).toString();
    // The fallback equals the member's initial value and must be given here, because toInt would
    // otherwise return 0 for an absent key.
    zoomFactor = object.value(QStringLiteral("zoomFactor")).toInt(100);
}

QDataStream &operator<<(QDataStream &stream, const OmWebsite &entry)
{
    JsonStream::write(stream, entry.toJson());
    return stream;
}

QDataStream &operator>>(QDataStream &stream, OmWebsite &entry)
{
    entry.fromJson(JsonStream::read(stream));
    return stream;
}

QDebug operator<<(QDebug debug, const OmWebsite &entry)
{
    QDebugStateSaver saver(debug);
    debug.nospace() << "OmWebsiter(" << entry.id << ", " << entry.name << ", " << entry.url << ")";
    return debug;
}
