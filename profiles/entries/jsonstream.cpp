/*
 * Carries each JSON value through a data stream as one byte array, so the fields inside can vary
 * without changing the binary layout.
 */
#include "profiles/entries/jsonstream.h"

#include "core/utils.h"
#include "profiles/legacyflags.h"

#include <QDataStream>
#include <QJsonDocument>

namespace JsonStream {

void write(QDataStream &stream, const QJsonValue &value)
{
    // A value that is neither array nor object is written as an empty object.
    const QJsonDocument document = value.isArray() ? QJsonDocument(value.toArray())
                                                   : QJsonDocument(value.toObject());
    stream << document.toJson(QJsonDocument::Indented);
}

QJsonObject read(QDataStream &stream)
{
    QByteArray bytes;
    stream >> bytes;
    return jsonObject(bytes);
}

bool readingLegacy()
{
    return isImportingLegacyProfile;
}

} // namespace JsonStream
