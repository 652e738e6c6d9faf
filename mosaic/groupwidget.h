#pragma once

#include <QWidget>

class GroupLayout;

// The mosaic of cells shown in a main window's tab.
class GroupWidget : public QWidget
{
    Q_OBJECT

public:
    explicit GroupWidget(QWidget *parent = nullptr);

    // The grid of cells; cells find their slot and their neighbours through it.
    GroupLayout *groupLayout() const { return m_grid; }

public slots:
    // Shows or hides the mosaic's header from the cursor position.
    void updateHeaderVisibility();
    void onJoystickButton(int button);

private:
    GroupLayout *m_grid = nullptr;
};
