#pragma once

#include <QByteArray>
#include <QHash>
#include <QVariant>

class QDataStream;

// The cell options of a level item in their stored binary form: a 32-bit entry count, then
// each key as a 32-bit integer and its value as a QVariant.
namespace OptionsBlock {

QByteArray write(const QHash<int, QVariant> &options);

// False, with options left empty, when the block cannot be read to its end.
bool read(const QByteArray &bytes, QHash<int, QVariant> &options);

// Reads the same layout straight from a stream (the old profile form); false on a failed read.
bool readFrom(QDataStream &stream, QHash<int, QVariant> &options);

} // namespace OptionsBlock
