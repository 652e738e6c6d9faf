/*
 * Ties each type to a name at run time. Qt writes that name when it streams a QVariant holding
 * such a type and looks it up on reading, so values saved under a name need it to stay the same.
 */
#include "model/modelmetatypes.h"

#include "model/layout.h"
#include "model/level.h"
#include "model/omcameraref.h"
#include "model/omcommandref.h"
#include "model/omdeviceref.h"
#include "model/ommapref.h"
#include "model/omscreenref.h"

#include <QList>
#include <QMetaType>

void registerModelMetaTypes()
{
    qRegisterMetaType<OmCameraRef>("OmCameraRef");
    qRegisterMetaType<OmCommandRef>("OmCommandRef");
    qRegisterMetaType<OmDeviceRef>("OmDeviceRef");
    qRegisterMetaType<OmScreenRef>("OmScreenRef");
    qRegisterMetaType<OmMapRef>("OmMapRef");
    qRegisterMetaType<QList<OmCameraRef>>("QList<OmCameraRef>");
    qRegisterMetaType<Layout>("Layout");
    qRegisterMetaType<Level>("Level");
}
