#pragma once

#include "omcameraref.h"

#include <QMetaType>
#include <QString>

class OmCamera;

// What a mosaic shows: its name and the camera of a one-cell mosaic with the cell's type.
class GroupContent
{
public:
    // A one-cell mosaic named after the camera; cell type 1 is the live video cell.
    static GroupContent fromCamera(const OmCamera &camera, int cellType);

    QString name;
    int cellType = 0;
    OmCameraRef camera;
};

Q_DECLARE_METATYPE(GroupContent)
