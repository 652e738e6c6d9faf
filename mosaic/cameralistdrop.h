#pragma once

#include "model/groupcontent.h"
#include "model/omcameraref.h"

#include <QByteArray>
#include <QList>

// A drop of several server tree rows ("application/vnd.ormelian.list"): the camera rows among
// them, shown as a mosaic of live cells on a near-square grid.
class CameraListDrop
{
public:
    static constexpr const char *MimeType = "application/vnd.ormelian.list";
    static constexpr int CameraItemType = 1003;
    // A grid holds cell indices as signed bytes.
    static constexpr int MaxCameras = 128;

    // The camera references of the payload, in order, at most MaxCameras; truncated tells
    // that more were listed. A damaged payload ends the list where it becomes unreadable.
    static QList<OmCameraRef> cameras(const QByteArray &payload, bool *truncated = nullptr);
    // n cameras on s = floor(sqrt(n)) rows (one more when n is not a multiple of s) of n / s
    // columns; the last camera spans the rest of the last row. Empty for no camera.
    static GroupContent content(const QList<OmCameraRef> &cameras);
};
