#include "tst_windows.h"

#include "session/joystick.h"

#include <QSignalSpy>
#include <QTest>

#include <SDL.h>

#include <csignal>

namespace {

// A controller of SDL's own, plugged in and out by the test.
struct VirtualJoystick
{
    SDL_JoystickID id = -1;
    SDL_Joystick *joystick = nullptr;

    VirtualJoystick()
    {
        const int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 3, 4, 0);
        if (index >= 0)
            id = SDL_JoystickGetDeviceInstanceID(index);
    }
    ~VirtualJoystick() { unplug(); }
    bool plugged() const { return id >= 0; }
    // Device indexes shift as controllers come and go; the instance id stays.
    int index() const
    {
        for (int i = 0; i < SDL_NumJoysticks(); ++i) {
            if (SDL_JoystickGetDeviceInstanceID(i) == id)
                return i;
        }
        return -1;
    }
    // The test's own handle, to set values through.
    bool take()
    {
        joystick = SDL_JoystickOpen(index());
        return joystick;
    }
    void axis(int number, int value) { SDL_JoystickSetVirtualAxis(joystick, number, Sint16(value)); }
    void button(int number, bool down) { SDL_JoystickSetVirtualButton(joystick, number, down ? 1 : 0); }
    void unplug()
    {
        if (joystick)
            SDL_JoystickClose(joystick);
        joystick = nullptr;
        if (index() >= 0)
            SDL_JoystickDetachVirtual(index());
        id = -1;
    }
};

QList<int> axes(const QList<QVariant> &signal)
{
    return {signal.at(0).toInt(), signal.at(1).toInt(), signal.at(2).toInt()};
}

} // namespace

void TestWindows::joystickPercent_data()
{
    QTest::addColumn<int>("raw");
    QTest::addColumn<int>("percent");
    QTest::newRow("inside the dead zone") << 1310 << 3;
    QTest::newRow("just outside") << 1639 << 5;
    QTest::newRow("full") << 32767 << 100;
    QTest::newRow("full back") << -32768 << -100;
}

void TestWindows::joystickPercent()
{
    QFETCH(int, raw);
    QFETCH(int, percent);
    QCOMPARE(Joystick::percent(raw), percent);
}

void TestWindows::joystickKeepsStopSignals()
{
    // The poller's SDL must not take over the signals that stop the client. SDL takes only
    // signals left to their default, so the test runner's own handlers step aside meanwhile.
    Joystick::destroyInstance();
    struct sigaction runnerTerm = {};
    struct sigaction runnerInt = {};
    struct sigaction byDefault = {};
    byDefault.sa_handler = SIG_DFL;
    ::sigaction(SIGTERM, &byDefault, &runnerTerm);
    ::sigaction(SIGINT, &byDefault, &runnerInt);
    Joystick::instance();
    struct sigaction term = {};
    struct sigaction interrupt = {};
    ::sigaction(SIGTERM, &runnerTerm, &term);
    ::sigaction(SIGINT, &runnerInt, &interrupt);
    QVERIFY(term.sa_handler == SIG_DFL);
    QVERIFY(interrupt.sa_handler == SIG_DFL);
}

void TestWindows::joystickAxesAndButtons()
{
    Joystick *joystick = Joystick::instance();
    QSignalSpy moved(joystick, &Joystick::axesMoved);
    QSignalSpy pressed(joystick, &Joystick::buttonPressed);
    VirtualJoystick stick;
    QVERIFY(stick.plugged());
    joystick->poll();
    QVERIFY(joystick->isConnected());
    QVERIFY(stick.take());
    QCOMPARE(joystick->axisCount(), 3);
    QCOMPARE(joystick->buttonCount(), 4);

    // Leaving rest is only noted; the next poll with axis events reports.
    stick.axis(0, 1310);
    stick.axis(1, 1639);
    joystick->poll();
    QCOMPARE(moved.size(), 0);
    // Two presses in one poll come in order, before that poll's axes.
    QList<QString> order;
    connect(joystick, &Joystick::buttonPressed, this, [&](int b) { order << QStringLiteral("button %1").arg(b); });
    connect(joystick, &Joystick::axesMoved, this, [&] { order << QStringLiteral("axes"); });
    stick.button(0, true);
    stick.button(2, true);
    stick.axis(0, 32767);
    joystick->poll();
    QCOMPARE(pressed.size(), 2);
    QCOMPARE(moved.size(), 1);
    QCOMPARE(axes(moved.takeFirst()), (QList<int>{100, 5, 0}));
    // In the order of SDL's events (the virtual controller sends its buttons by number).
    QCOMPARE(order, (QList<QString>{"button 0", "button 2", "axes"}));

    // Held still: nothing. Back to the centre: reported once.
    joystick->poll();
    QCOMPARE(moved.size(), 0);
    stick.axis(0, 0);
    stick.axis(1, -1000);
    joystick->poll();
    QCOMPARE(axes(moved.takeFirst()), (QList<int>{0, 0, 0}));
    stick.axis(1, 100);
    joystick->poll();
    QCOMPARE(moved.size(), 0);
    disconnect(joystick, nullptr, this, nullptr);
}

void TestWindows::joystickHotPlug()
{
    Joystick *joystick = Joystick::instance();
    joystick->poll();
    QSignalSpy connected(joystick, &Joystick::connected);
    QSignalSpy disconnected(joystick, &Joystick::disconnected);
    {
        VirtualJoystick first;
        joystick->poll();
        QCOMPARE(connected.size(), 1);
        VirtualJoystick second;
        joystick->poll();
        // A second controller is ignored.
        QCOMPARE(connected.size(), 1);
        first.unplug();
        joystick->poll();
        QCOMPARE(disconnected.size(), 1);
        QVERIFY(!joystick->isConnected());
        // Plugging any controller in afterwards opens the first one SDL lists.
        VirtualJoystick third;
        joystick->poll();
        QCOMPARE(connected.size(), 2);
        QVERIFY(joystick->isConnected());
    }
    joystick->poll();
    QVERIFY(!joystick->isConnected());
    QCOMPARE(disconnected.size(), 2);
}
