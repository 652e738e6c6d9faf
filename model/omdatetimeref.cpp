/*
 * Saves a date-time reference as JSON holding its identifier, and leaves the byte array form and
 * stream writing to SavedForms.
 */
#include "model/omdatetimeref.h"

#include "model/entryref.h"
#include "model/savedforms.h"

#include <QCoreApplication>

const char *const OmDateTimeRef::mimeType = "application/vnd.ormelian.datetimeref";

namespace {

// Runs when the application object is built, so the type is known by name before anything looks it
// up.
void registerOmDateTimeRef()
{
    qRegisterMetaType<OmDateTimeRef>("OmDateTimeRef");
}
Q_COREAPP_STARTUP_FUNCTION(registerOmDateTimeRef)

} // namespace

QJsonValue OmDateTimeRef::toJson() const { return EntryRef::toJson("dateTimeId", dateTimeId); }

void OmDateTimeRef::fromJson(const QJsonValue &value)
{
    dateTimeId = EntryRef::fromJson("dateTimeId", value);
}

QByteArray OmDateTimeRef::toByteArray() const { return SavedForms::toByteArray(*this); }

OmDateTimeRef OmDateTimeRef::fromByteArray(const QByteArray &bytes)
{
    return SavedForms::fromByteArray<OmDateTimeRef>(bytes);
}

QDataStream &operator<<(QDataStream &stream, const OmDateTimeRef &ref)
{
    return SavedForms::write(stream, ref);
}

QDataStream &operator>>(QDataStream &stream, OmDateTimeRef &ref)
{
    // There is no binary branch here, unlike for command references: ref is replaced by whatever
    // the JSON holds.
    ref.fromJson(JsonStream::read(stream));
    return stream;
}
