#pragma once

#include <QObject>

// The windows of the client: the joystick poller, the about dialog, the help window and the
// embedded web views.
class TestWindows : public QObject
{
    Q_OBJECT

private slots:
    // Joystick poller
    void joystickPercent_data();
    void joystickPercent();
    void joystickAxesAndButtons();
    void joystickHotPlug();
};
