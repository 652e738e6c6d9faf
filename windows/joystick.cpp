#include "joystick.h"

namespace {
Joystick *theInstance = nullptr;
}

Joystick::Joystick() = default;

Joystick *Joystick::instance()
{
    if (!theInstance)
        theInstance = new Joystick;
    return theInstance;
}

void Joystick::destroyInstance()
{
    delete theInstance;
    theInstance = nullptr;
}
