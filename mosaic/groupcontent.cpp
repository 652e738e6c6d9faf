/*
 * Copies a camera's name and reference, not the camera itself, into one-cell content.
 */
#include "groupcontent.h"

#include "omcamera.h"

GroupContent GroupContent::fromCamera(const OmCamera &camera, int cellType)
{
    GroupContent content;
    content.name = camera.name();
    content.cellType = cellType;
    content.camera = camera.ref();
    return content;
}
