#pragma once

#include "groupcontent.h"

#include <QSharedPointer>
#include <QWidget>

class Cell;
class Context;
class GroupLayout;

// The mosaic of cells shown in a server pane: the grid of the shown content, one cell per slot,
// and the routing of the window's keys and joystick to the cell that has the focus.
class GroupWidget : public QWidget
{
    Q_OBJECT

public:
    explicit GroupWidget(const QSharedPointer<Context> &context, QWidget *parent = nullptr);

    QSharedPointer<Context> context() const { return m_context; }
    const GroupContent &content() const { return m_content; }
    // Lays out the content's grid with the cells of its first level; an empty content empties
    // the mosaic.
    void setContent(const GroupContent &content);
    void clear();
    // The grid of cells; cells find their slot and their neighbours through it.
    GroupLayout *groupLayout() const { return m_grid; }
    // The first cell, in slot order, that has the focus; null when none.
    Cell *focusedCell() const;
    bool isJoystickConnected() const;

public slots:
    // Shows or hides the mosaic's header from the cursor position.
    void updateHeaderVisibility();
    void onJoystickButton(int button);
    void onJoystickAxes(int x, int y, int z);

signals:
    void cleared();

private:
    QSharedPointer<Context> m_context;
    GroupLayout *m_grid = nullptr;
    GroupContent m_content;
};
