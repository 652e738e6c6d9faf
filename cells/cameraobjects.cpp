/*
 * Keeps one maker function for the whole process and builds camera views through it; until one is
 * set, create returns null.
 */
#include "cells/cameraobjects.h"

namespace {

CameraObjects::Maker &maker()
{
    static CameraObjects::Maker theMaker;
    return theMaker;
}

} // namespace

void CameraObjects::setMaker(const Maker &newMaker)
{
    maker() = newMaker;
}

CameraObjects *CameraObjects::create(const QSharedPointer<Context> &context, Cell *cameraCell, OmViewer *viewer,
                                     QWidget *parent)
{
    return maker() ? maker()(context, cameraCell, viewer, parent) : nullptr;
}
