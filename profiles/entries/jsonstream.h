#pragma once

#include <QJsonObject>
#include <QJsonValue>

class QDataStream;

// The current data-stream form of the saved value types: the indented JSON document of the
// value, written as one QByteArray.
namespace JsonStream {

void write(QDataStream &stream, const QJsonValue &value);

// An empty object when the bytes are not a JSON object (the stream status tells a short read).
QJsonObject read(QDataStream &stream);

// True while a profile file of the previous format is imported: the stream readers then read
// the old binary forms.
bool readingLegacy();

} // namespace JsonStream
