#pragma once

#include <QObject>

class QTimer;
struct _SDL_Joystick;

// The joystick poller, one per process: the first controller SDL lists, polled every 100 ms on
// the GUI thread, as axes in percent, button presses and the controller's coming and going.
// The mosaics, the joystick settings page and the windows all read it, so this input service
// sits in the lowest widget folder.
class Joystick : public QObject
{
    Q_OBJECT

public:
    static Joystick *instance();
    static void destroyInstance();

    // Whether a controller is open.
    bool isConnected() const { return handle != nullptr; }
    int axisCount() const;
    int buttonCount() const;

    void open();
    void close();
    // Drains SDL's events; the timer runs it every 100 ms.
    void poll();

    // The percent of a raw axis value, truncated towards zero.
    static int percent(int raw) { return raw * 100 / 32767; }

signals:
    void connected();
    void disconnected();
    void axesMoved(int x, int y, int z);
    void buttonPressed(int button);

private:
    Joystick();
    ~Joystick() override;

    _SDL_Joystick *handle = nullptr;
    bool atRest = true;
    int axisX = 0;
    int axisY = 0;
    int axisZ = 0;
    QTimer *m_timer = nullptr;
};
