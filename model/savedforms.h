#pragma once

#include "model/legacyref.h"
#include "profiles/entries/jsonstream.h"

#include <QByteArray>
#include <QDataStream>
#include <QIODevice>

// The saved forms that the object references and the mosaic types share.
namespace SavedForms {

// The drag-and-drop payload of a reference: the data-stream form at stream version 13; empty for a null
// reference.
template<class Ref>
QByteArray toByteArray(const Ref &ref)
{
    if (ref.isNull())
        return {};
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream.setVersion(13);
    stream << ref;
    return bytes;
}

template<class Ref>
Ref fromByteArray(const QByteArray &bytes)
{
    Ref ref;
    QDataStream stream(bytes);
    stream.setVersion(13);
    stream >> ref;
    return ref;
}

// The data-stream form: the reference's JSON document.
template<class Ref>
QDataStream &write(QDataStream &stream, const Ref &ref)
{
    JsonStream::write(stream, ref.toJson());
    return stream;
}

// Reads the JSON document; while a profile of the previous format is imported, readOld reads
// the old binary fields that follow the reference format marker instead.
template<class Ref, class ReadOld>
QDataStream &readMarked(QDataStream &stream, Ref &ref, ReadOld readOld)
{
    if (!JsonStream::readingLegacy())
        ref.fromJson(JsonStream::read(stream));
    else if (LegacyRef::readMarker(stream))
        readOld();
    return stream;
}

// As readMarked, for the mosaic types: their old binary form starts with a 16-bit version, and
// any version but 1 marks the stream corrupt.
template<class T, class ReadOld>
QDataStream &readVersioned(QDataStream &stream, T &value, ReadOld readOld)
{
    if (!JsonStream::readingLegacy()) {
        value.fromJson(JsonStream::read(stream));
        return stream;
    }
    qint16 version = 0;
    stream >> version;
    if (stream.status() != QDataStream::Ok)
        return stream;
    if (version != 1) {
        stream.setStatus(QDataStream::ReadCorruptData);
        return stream;
    }
    readOld();
    return stream;
}

} // namespace SavedForms
