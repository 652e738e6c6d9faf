#pragma once

#include <QSharedPointer>

#include <functional>

class Cell;
class Context;
class QWidget;

// The constructors behind Cell::create. The cells of this folder are built in; the cells of other
// folders (recordings, device and metadata, map cells) are registered by the application at
// start-up, and tests register stand-ins, so that this folder needs none of them.
namespace CellFactory {

using Creator = std::function<Cell *(const QSharedPointer<Context> &context, QWidget *parent)>;

// Registers (or, with an empty creator, removes) the class behind a type number.
void registerType(int type, const Creator &creator);
bool isRegistered(int type);

// A cell of the type whether or not Cell::create offers it (a cell's change of type reaches the
// recordings cell with metadata this way); null when no class stands behind the number.
Cell *make(int type, const QSharedPointer<Context> &context, QWidget *parent);

} // namespace CellFactory
