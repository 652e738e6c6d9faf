/*
 * Writes and reads a one-key object; a value that is no object reads as 0 too.
 */
#include "model/entryref.h"

#include <QJsonObject>

namespace EntryRef {

QJsonValue toJson(const char *key, qint32 id)
{
    QJsonObject object;
    object.insert(QLatin1String(key), id);
    return object;
}

qint32 fromJson(const char *key, const QJsonValue &value)
{
    return value.toObject().value(QLatin1String(key)).toInt(0);
}

} // namespace EntryRef
