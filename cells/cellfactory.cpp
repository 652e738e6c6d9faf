#include "cellfactory.h"

#include "cameracell.h"
#include "emptycell.h"
#include "omcameraref.h"

#include <QHash>

namespace CellFactory {

namespace {

struct Registration
{
    Creator creator;
    Binder binder;
};

QHash<int, Registration> &registered()
{
    static QHash<int, Registration> registrations;
    return registrations;
}

DeviceTypeRule &deviceRule()
{
    static DeviceTypeRule rule;
    return rule;
}

} // namespace

void registerType(int type, const Creator &creator, const Binder &binder)
{
    if (creator)
        registered().insert(type, {creator, binder});
    else
        registered().remove(type);
}

bool isRegistered(int type)
{
    return registered().contains(type);
}

Cell *make(int type, const QSharedPointer<Context> &context, QWidget *parent)
{
    // A registered class stands in for a built-in one (tests of the mosaics use that).
    if (const Creator creator = registered().value(type).creator)
        return creator(context, parent);
    switch (type) {
    case 0:
        return new EmptyCell(context, parent);
    default:
        return nullptr;
    }
}

bool bind(Cell *cell, const QVariant &object)
{
    if (!cell)
        return false;
    if (const Binder binder = registered().value(cell->type()).binder)
        return binder(cell, object);
    auto *cameraCell = qobject_cast<CameraCell *>(cell);
    if (cameraCell && object.metaType() == QMetaType::fromType<OmCameraRef>()) {
        cameraCell->setCamera(object.value<OmCameraRef>());
        return true;
    }
    return false;
}

void setDeviceTypeRule(const DeviceTypeRule &rule)
{
    deviceRule() = rule;
}

int deviceType(const QSharedPointer<Context> &context)
{
    return deviceRule() ? deviceRule()(context) : 13;
}

} // namespace CellFactory
