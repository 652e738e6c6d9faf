#pragma once

#include <QtGlobal>

class QDataStream;

// The old binary form of the references starts with a format marker: from 0x20000 on the
// fields follow (read at stream version 13); older markers mark the stream corrupt.
namespace LegacyRef {

bool readMarker(QDataStream &stream);

} // namespace LegacyRef
