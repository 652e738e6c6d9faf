#pragma once

#include <QByteArray>
#include <QJsonValue>

// Converts the binary cell states of the previous client generation into the cell state object.
// The references in them are read in their old binary form; the options are decoded and written
// again in the current form, so that none is lost to the older stream format.
namespace LegacyCellState {

QJsonValue convert(const QByteArray &bytes, int type);

} // namespace LegacyCellState
