/*
 * Polls SDL from a Qt timer and turns its events into signals. Each poll drains the queue: axis
 * motions are folded into three stored percentages, so at most one axesMoved goes out per poll,
 * while button presses are emitted one by one as they are read. Device events open and close the
 * single handle, and input from any other controller is dropped.
 */
#include "session/joystick.h"

#include <QDebug>
#include <QTimer>

#include <SDL.h>

namespace {

Joystick *theInstance = nullptr;
constexpr Uint32 Subsystems = SDL_INIT_JOYSTICK | SDL_INIT_EVENTS;

// Within ±4 % the stick counts as centred.
int deadZone(int value)
{
    // Raw 1638 gives 4 percent and counts as 0; raw 1639 gives 5 and passes.
    return value >= -4 && value <= 4 ? 0 : value;
}

} // namespace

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

Joystick::Joystick()
{
    // SDL's event subsystem would otherwise take SIGINT and SIGTERM for quit events nobody reads,
    // and the client could no longer be stopped by them.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // SDL reports a failure as a negative value for both.
    if (SDL_InitSubSystem(Subsystems) < 0 || SDL_JoystickEventState(SDL_ENABLE) <= 0)
        qCritical("SDL Error: %s", SDL_GetError());
    m_timer = new QTimer(this);
    m_timer->setInterval(100);
    connect(m_timer, &QTimer::timeout, this, &Joystick::poll, Qt::DirectConnection);
    m_timer->start();
    // Nothing can be connected to the signals yet, so a controller found here shows through
    // isConnected().
    open();
}

Joystick::~Joystick()
{
    // The handle has to be closed before its subsystem shuts down.
    close();
    SDL_QuitSubSystem(Subsystems);
}

int Joystick::axisCount() const
{
    return handle ? SDL_JoystickNumAxes(handle) : 0;
}

int Joystick::buttonCount() const
{
    return handle ? SDL_JoystickNumButtons(handle) : 0;
}

void Joystick::open()
{
    if (handle)
        return;
    // Index 0 is the first listed device; without one the handle stays null and a later device
    // event tries again.
    handle = SDL_JoystickOpen(0);
    if (handle)
        emit connected();
}

void Joystick::close()
{
    if (!handle)
        return;
    SDL_JoystickClose(handle);
    handle = nullptr;
    emit disconnected();
}

void Joystick::poll()
{
    bool axisSeen = false;
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        // Read anew for each event, since a device event earlier in the same drain may have
        // changed the handle.
        const SDL_JoystickID own = handle ? SDL_JoystickInstanceID(handle) : -1;
        switch (event.type) {
        case SDL_JOYAXISMOTION:
            if (!handle || event.jaxis.which != own)
                break;
            if (event.jaxis.axis == 0)
                axisX = percent(event.jaxis.value);
            else if (event.jaxis.axis == 1)
                axisY = percent(event.jaxis.value);
            else if (event.jaxis.axis == 2)
                axisZ = percent(event.jaxis.value);
            axisX = deadZone(axisX);
            axisY = deadZone(axisY);
            axisZ = deadZone(axisZ);
            axisSeen = true;
            break;
        case SDL_JOYBUTTONDOWN:
            if (handle && event.jbutton.which == own)
                emit buttonPressed(event.jbutton.button);
            break;
        case SDL_JOYDEVICEADDED:
            // One controller at a time: another one plugged in is ignored.
            if (!handle)
                open();
            if (handle)
                qDebug("joystick connected");
            break;
        case SDL_JOYDEVICEREMOVED:
            if (handle && event.jdevice.which == own) {
                close();
                qDebug("joystick disconnected");
            }
            break;
        default:
            break;
        }
    }
    if (!axisSeen)
        return;
    if (!atRest)
        emit axesMoved(axisX, axisY, axisZ);
    // Holds the state of the last poll that saw motion, so the return to 0, 0, 0 is still emitted.
    atRest = axisX == 0 && axisY == 0 && axisZ == 0;
}
