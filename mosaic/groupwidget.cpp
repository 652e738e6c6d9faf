#include "groupwidget.h"

#include "cell.h"
#include "celloption.h"
#include "grouplayout.h"
#include "grouplayoutitem.h"
#include "joystick.h"
#include "layout.h"
#include "level.h"
#include "levelitem.h"

#include <QVBoxLayout>

GroupWidget::GroupWidget(const QSharedPointer<Context> &context, QWidget *parent)
    : QWidget(parent), m_context(context), m_grid(new GroupLayout)
{
    auto *box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);
    box->addLayout(m_grid, 1);
}

void GroupWidget::setContent(const GroupContent &content)
{
    m_content = content;
    m_grid->setOmLayout(content.layout());
    const QList<Level> levels = content.levels();
    for (int slot = 0; slot < m_grid->count(); ++slot) {
        LevelItem item;
        if (!levels.isEmpty())
            item = levels.first().item(slot);
        Cell *cell = Cell::create(item.option(CellOption::Type).toInt(), m_context, this);
        if (!cell)
            cell = Cell::create(0, m_context, this);
        cell->setOptions(item.options());
        m_grid->item(slot)->setWidget(cell, true);
    }
}

void GroupWidget::clear()
{
    setContent(GroupContent());
    emit cleared();
}

Cell *GroupWidget::focusedCell() const
{
    for (int slot = 0; slot < m_grid->count(); ++slot) {
        auto *cell = qobject_cast<Cell *>(m_grid->widgetAt(slot));
        if (cell && cell->omFocus())
            return cell;
    }
    return nullptr;
}

bool GroupWidget::isJoystickConnected() const
{
    return Joystick::instance()->isConnected();
}

void GroupWidget::updateHeaderVisibility()
{
}

void GroupWidget::onJoystickButton(int button)
{
    if (Cell *cell = focusedCell(); cell && !cell->hasMovingGroupFocus())
        cell->joystickButtonPressed(button);
}

void GroupWidget::onJoystickAxes(int x, int y, int z)
{
    if (Cell *cell = focusedCell(); cell && !cell->hasMovingGroupFocus())
        cell->joystickAxesMoved(x, y, z);
}
