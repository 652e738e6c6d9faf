#include "modelmetatypes.h"

#include "layout.h"
#include "level.h"
#include "omcameraref.h"
#include "omcommandref.h"
#include "omdeviceref.h"
#include "ommapref.h"
#include "omscreenref.h"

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
