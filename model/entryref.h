#pragma once

#include <QJsonValue>

// The JSON form that the website, image and date-time references share: a one-key object
// holding the identifier.
namespace EntryRef {

QJsonValue toJson(const char *key, qint32 id);
// 0 when the key is absent or not a whole number.
qint32 fromJson(const char *key, const QJsonValue &value);

} // namespace EntryRef
