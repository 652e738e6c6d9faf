/*
 * Converts an image reference to and from JSON, bytes and data streams, and registers its type
 * when the application object is built. Reading from a stream takes a JSON value and ends in
 * fromJson().
 */
#include "model/omimageref.h"

#include "model/entryref.h"
#include "model/savedforms.h"

#include <QCoreApplication>

const char *const OmImageRef::mimeType = "application/vnd.ormelian.imageref";

namespace {

void registerOmImageRef()
{
    qRegisterMetaType<OmImageRef>("OmImageRef");
}
Q_COREAPP_STARTUP_FUNCTION(registerOmImageRef)

} // namespace

QJsonValue OmImageRef::toJson() const { return EntryRef::toJson("imageId", imageId); }

void OmImageRef::fromJson(const QJsonValue &value)
{
    // The key has to match the one toJson() writes, or saved references no longer read back.
    imageId = EntryRef::fromJson("imageId", value);
}

QByteArray OmImageRef::toByteArray() const { return SavedForms::toByteArray(*this); }

OmImageRef OmImageRef::fromByteArray(const QByteArray &bytes)
{
    return SavedForms::fromByteArray<OmImageRef>(bytes);
}

QDataStream &operator<<(QDataStream &stream, const OmImageRef &ref)
{
    return SavedForms::write(stream, ref);
}

QDataStream &operator>>(QDataStream &stream, OmImageRef &ref)
{
    ref.fromJson(JsonStream::read(stream));
    return stream;
}
