#pragma once

#include <QWidget>

// The mosaic of cells shown in a main window's tab.
class GroupWidget : public QWidget
{
    Q_OBJECT

public:
    explicit GroupWidget(QWidget *parent = nullptr);

public slots:
    // Shows or hides the mosaic's header from the cursor position.
    void updateHeaderVisibility();
    void onJoystickButton(int button);
};
