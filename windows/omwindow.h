#pragma once

#include <QMainWindow>

// The base of the client's top-level windows: the main windows and the passive screen window.
class OmWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit OmWindow(QWidget *parent = nullptr);

    // The passive screen window shows its mosaics without headers.
    virtual bool isScreenWindow() const { return false; }

public slots:
    virtual void joystickButtonPressed(int button);
    virtual void joystickAxesMoved(int x, int y, int z);

signals:
    // After a change of the window state: back from minimised (or any change that leaves the
    // window not minimised), and minimised. The cells start and stop their video on them.
    void shownNormal();
    void shownMinimized();

protected:
    void changeEvent(QEvent *event) override;
};
