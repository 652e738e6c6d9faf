#pragma once

#include <QSharedPointer>
#include <QVariant>

#include <functional>

class Cell;
class Context;
class QWidget;

// The constructors behind Cell::create. The cells of this folder are built in; the cells of other
// folders (recordings, device and metadata, map cells) are registered by the application at
// start-up, and tests register stand-ins, so that this folder needs none of them.
namespace CellFactory {

using Creator = std::function<Cell *(const QSharedPointer<Context> &context, QWidget *parent)>;
// Gives a new cell of the type the object it shows (a reference in a QVariant); false when the
// cell takes no such object.
using Binder = std::function<bool(Cell *cell, const QVariant &object)>;
// The type number of the device cell that a server's connection takes.
using DeviceTypeRule = std::function<int(const QSharedPointer<Context> &context)>;

// Registers (or, with an empty creator, removes) the class behind a type number. A camera cell
// needs no binder: it is given camera references with setCamera.
void registerType(int type, const Creator &creator, const Binder &binder = {});
bool isRegistered(int type);

// A cell of the type whether or not Cell::create offers it (a cell's change of type reaches the
// recordings cell with metadata this way); null when no class stands behind the number.
Cell *make(int type, const QSharedPointer<Context> &context, QWidget *parent);
bool bind(Cell *cell, const QVariant &object);

// The first metadata interface's cell until the alarms folder registers its rule.
void setDeviceTypeRule(const DeviceTypeRule &rule);
int deviceType(const QSharedPointer<Context> &context);

} // namespace CellFactory
