/*
 * Gives a website reference its saved forms, each built on the one before: JSON under "websiteId",
 * a stream that wraps the JSON, and a drag payload that wraps the stream.
 */
#include "model/omwebsiteref.h"

#include "model/entryref.h"
#include "model/savedforms.h"

#include <QCoreApplication>

const char *const OmWebsiteRef::mimeType = "application/vnd.ormelian.websiteref";

namespace {

void registerOmWebsiteRef()
{
    // Runs when the application object is constructed, so the type can be looked up by name from
    // then on.
    qRegisterMetaType<OmWebsiteRef>("OmWebsiteRef");
}
Q_COREAPP_STARTUP_FUNCTION(registerOmWebsiteRef)

} // namespace

QJsonValue OmWebsiteRef::toJson() const { return EntryRef::toJson("websiteId", websiteId); }

void OmWebsiteRef::fromJson(const QJsonValue &value)
{
    websiteId = EntryRef::fromJson("websiteId", value);
}

QByteArray OmWebsiteRef::toByteArray() const { return SavedForms::toByteArray(*this); }

OmWebsiteRef OmWebsiteRef::fromByteArray(const QByteArray &bytes)
{
    return SavedForms::fromByteArray<OmWebsiteRef>(bytes);
}

QDataStream &operator<<(QDataStream &stream, const OmWebsiteRef &ref)
{
    return SavedForms::write(stream, ref);
}

QDataStream &operator>>(QDataStream &stream, OmWebsiteRef &ref)
{
    // Reads the JSON document directly, without the branch for old binary fields that
    // SavedForms::readMarked has.
    ref.fromJson(JsonStream::read(stream));
    return stream;
}
