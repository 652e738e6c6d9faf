#pragma once

#include <QJsonValue>
#include <QVariant>

// The JSON form of one profile value: by key first (the list keys), then by stored type.
namespace ProfileJson {

// An undefined value when the type has no JSON form (the key is then not written).
QJsonValue toJson(int key, const QVariant &value);

// An invalid variant when the JSON value is ignored for that key.
QVariant fromJson(int key, const QJsonValue &value);

} // namespace ProfileJson
