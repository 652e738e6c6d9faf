#pragma once

#include <QObject>

// The joystick poller, one per process; its signals are emitted on the GUI thread.
class Joystick : public QObject
{
    Q_OBJECT

public:
    static Joystick *instance();
    static void destroyInstance();

    // Whether a joystick is open.
    bool isConnected() const { return m_connected; }

signals:
    void axesMoved(int x, int y, int z);
    void buttonPressed(int button);
    void connected();
    void disconnected();

private:
    Joystick();

    bool m_connected = false;
};
