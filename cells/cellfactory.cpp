/*
 * Turns a type number into a new cell and gives that cell the object it shows. Creation and
 * binding both look first in one shared table of registrations, then fall back to the classes
 * named here, so a registration overrides a built-in class of the same number. Binding is a
 * separate step after creation and reports whether the cell took the object. The number for a
 * device cell comes from a replaceable rule.
 */
#include "cells/cellfactory.h"

#include "cells/alarmcell.h"
#include "cells/cameracell.h"
#include "cells/datetimecell.h"
#include "cells/emptycell.h"
#include "cells/filecell.h"
#include "cells/groupcell.h"
#include "cells/livecell.h"
#include "cells/replaycell.h"
#include "cells/screenscell.h"
#include "cells/videocell.h"
#include "cells/websitecell.h"
#include "cells/websiteeditcamcell.h"
#include "model/omcameraref.h"
#include "model/omscreenref.h"

#include <QCursor>
#include <QHash>

namespace CellFactory {

namespace {

struct Registration
{
    Creator creator;
    Binder binder;
};

// Built on first use, so a registration made during static initialisation elsewhere already finds
// the table.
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
    // Registering a number again replaces the whole entry: leaving out the binder the second time
    // drops the earlier one.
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
    // An unregistered number yields an empty creator above and arrives here; one without a case
    // gives null, which bind answers with false.
    switch (CellType(type)) {
    case CellType::Empty:
        return new EmptyCell(context, parent);
    case CellType::Live:
        return new LiveCell(context, parent);
    case CellType::Alarm:
        return new AlarmCell(context, parent);
    case CellType::Replay:
        return new ReplayCell(context, parent);
    case CellType::Screens:
        return new ScreensCell(context, parent);
    case CellType::File:
        return new FileCell(context, parent);
    case CellType::Video:
        return new VideoCell(context, parent);
    case CellType::Website:
        return new WebsiteCell(context, parent);
    case CellType::Group:
        return new GroupCell(context, parent);
    case CellType::DateTime:
        return new DateTimeCell(context, parent);
    case CellType::WebsiteEditCam:
        return new WebsiteEditCamCell(context, parent);
    default:
        return nullptr;
    }
}

bool bind(Cell *cell, const QVariant &object)
{
    if (!cell)
        return false;
    // The binder's answer is final: when it returns false, the checks below are not tried.
    if (const Binder binder = registered().value(cell->type()).binder)
        return binder(cell, object);
    // The exact type is compared and nothing is converted, so an invalid variant or a plain string
    // matches no branch.
    const QMetaType kind = object.metaType();
    if (kind == QMetaType::fromType<OmCameraRef>()) {
        // The cast also accepts subclasses, so this branch serves cells derived from CameraCell
        // whatever their type number.
        if (auto *cameraCell = qobject_cast<CameraCell *>(cell)) {
            cameraCell->setCamera(object.value<OmCameraRef>());
            return true;
        }
        if (auto *adminCell = qobject_cast<WebsiteEditCamCell *>(cell)) {
            adminCell->setCamera(object.value<OmCameraRef>());
            return true;
        }
    } else if (kind == QMetaType::fromType<OmScreenRef>()) {
        if (auto *screens = qobject_cast<ScreensCell *>(cell)) {
            // Placed where the pointer is over the board, or in its middle.
            const QPoint cursor = screens->mapFromGlobal(QCursor::pos());
            // Both points are in the board's own coordinates: on a 400 by 300 board, a pointer at
            // (450, 100) is outside, so the screen goes to (199, 149).
            screens->setScreen(object.value<OmScreenRef>(),
                               screens->rect().contains(cursor) ? cursor : screens->rect().center());
            return true;
        }
    } else if (kind == QMetaType::fromType<OmImageRef>()) {
        if (auto *imageCell = qobject_cast<FileCell *>(cell)) {
            imageCell->setImage(object.value<OmImageRef>());
            return true;
        }
    } else if (kind == QMetaType::fromType<OmWebsiteRef>()) {
        if (auto *websiteCell = qobject_cast<WebsiteCell *>(cell)) {
            websiteCell->setWebsite(object.value<OmWebsiteRef>());
            return true;
        }
    } else if (kind == QMetaType::fromType<OmDateTimeRef>()) {
        if (auto *clock = qobject_cast<DateTimeCell *>(cell)) {
            clock->setDateTime(object.value<OmDateTimeRef>());
            return true;
        }
    }
    // Also reached when the reference is known but the cell is of another class, such as an image
    // for a clock.
    return false;
}

void setDeviceTypeRule(const DeviceTypeRule &rule)
{
    deviceRule() = rule;
}

int deviceType(const QSharedPointer<Context> &context)
{
    // The rule is asked on every call, and setting an empty one brings back the default.
    return deviceRule() ? deviceRule()(context) : int(CellType::V1Device);
}

} // namespace CellFactory
