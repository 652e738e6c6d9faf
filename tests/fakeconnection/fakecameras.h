#pragma once

#include "model/omcameras.h"

// A camera collection whose cameras a test puts in place; it fetches nothing.
class FakeCameras : public OmCameras
{
    Q_OBJECT

public:
    using OmCameras::OmCameras;

    void hold(const OmCamera &camera) { held.insert(camera.id(), camera); }
    void fetch() override {}
};
