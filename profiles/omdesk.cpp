/*
 * Converts a desk to and from JSON and data streams. Streams carry the JSON text as a byte array,
 * except while the legacy flag is raised, when reading expects the older field-by-field form.
 */
#include "profiles/omdesk.h"

#include "core/utils.h"
#include "profiles/legacyflags.h"

#include <QDataStream>
#include <QJsonDocument>
#include <QJsonObject>

// Each new desk gets its own random identifier, so two empty desks compare unequal; isNull() is
// the test for emptiness.
OmDesk::OmDesk() : id(QUuid::createUuid()) {}

bool OmDesk::operator==(const OmDesk &other) const
{
    return id == other.id && name == other.name && state == other.state;
}

QJsonValue OmDesk::toJson() const
{
    QJsonObject object;
    object.insert(QStringLiteral("id"), id.toString(QUuid::WithBraces));
    object.insert(QStringLiteral("name"), name);
    object.insert(QStringLiteral("state"), QString::fromLatin1(state.toBase64()));
    return object;
}

void OmDesk::fromJson(const QJsonValue &value)
{
    const QJsonObject object = value.toObject();
    // A missing or malformed identifier gives a null one, replacing the random one from the
    // constructor.
    id = QUuid::fromString(object.value(QStringLiteral("id")).toString());
    name = object.value(QStringLiteral("name")).toString();
    state = QByteArray::fromBase64(object.value(QStringLiteral("state")).toString().toLatin1());
}

QDataStream &operator<<(QDataStream &stream, const OmDesk &desk)
{
    stream << QJsonDocument(desk.toJson().toObject()).toJson(QJsonDocument::Indented);
    return stream;
}

QDataStream &operator>>(QDataStream &stream, OmDesk &desk)
{
    if (isImportingLegacyProfile) {
        qint16 version = 0;
        stream >> version;
        if (version != 1) {
            stream.setStatus(QDataStream::ReadCorruptData);
            return stream;
        }
        // Read into a local first, so a stream that breaks off leaves desk unchanged.
        OmDesk read;
        stream >> read.id >> read.name >> read.state;
        if (stream.status() == QDataStream::Ok)
            desk = read;
        return stream;
    }
    QByteArray bytes;
    stream >> bytes;
    desk.fromJson(jsonObject(bytes));
    return stream;
}
