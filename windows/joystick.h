#pragma once

#include <QObject>

// The joystick poller, one per process; its signals are emitted on the GUI thread.
class Joystick : public QObject
{
    Q_OBJECT

public:
    static Joystick *instance();
    static void destroyInstance();

signals:
    void axesMoved(int x, int y, int z);
    void buttonPressed(int button);

private:
    Joystick();
};
