/*
 * Reads the marker ahead of an old reference and tells the caller whether to read on; a failed
 * read leaves the stream version alone.
 */
#include "model/legacyref.h"

#include <QDataStream>

namespace LegacyRef {

bool readMarker(QDataStream &stream)
{
    quint32 marker = 0;
    stream >> marker;
    if (stream.status() != QDataStream::Ok)
        return false;
    if (marker >= 0x20000) {
        stream.setVersion(13);
        return true;
    }
    // Markers from 0x10500 to 0x1ffff set the version too, yet still end as corrupt.
    if (marker >= 0x10500)
        stream.setVersion(13);
    stream.setStatus(QDataStream::ReadCorruptData);
    return false;
}

} // namespace LegacyRef
