#pragma once

#include <QWidget>

// The base of the client's top-level windows that show mosaics: the main windows and the passive
// screen window. It turns window-state changes into the signals the cells follow, and receives
// the joystick input the application routes to the active window. It is the seam through which
// cells and mosaics see the window that holds them, so it sits in the lowest widget folder,
// below the windows that derive from it.
class OmWindow : public QWidget
{
    Q_OBJECT

public:
    // Always top level.
    OmWindow();

    // The passive screen window shows its mosaics without headers.
    virtual bool isScreenWindow() const = 0;
    virtual void joystickButtonPressed(int button) = 0;
    virtual void joystickAxesMoved(int x, int y, int z) = 0;

signals:
    // After every window-state change, followed by exactly one of the three others.
    void shownChanged();
    void shownFullScreen();
    void shownMinimized();
    void shownNormal();

protected:
    void changeEvent(QEvent *event) override;
};
