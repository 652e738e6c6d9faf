#include "groupwidget.h"

#include "cell.h"
#include "celloption.h"
#include "clientshell.h"
#include "context.h"
#include "emptycell.h"
#include "groupheader.h"
#include "grouplayout.h"
#include "grouplayoutitem.h"
#include "joystick.h"
#include "joysticksettingslist.h"
#include "omconnection.h"
#include "omgroups.h"
#include "omwindow.h"
#include "profilesettings.h"
#include "recordscontrols.h"

#include <QCoreApplication>
#include <QCursor>
#include <QToolButton>
#include <QDebug>
#include <QVBoxLayout>

#include <cstdlib>

namespace {

// Cell type numbers the mosaic treats apart.
constexpr int EmptyType = 0;
constexpr int LiveType = 1;
constexpr int RecordsType = 5;
constexpr int FileType = 7;
constexpr int MapType = 9;
constexpr int WebsiteType = 10;
constexpr int DateTimeType = 12;
constexpr int WebsiteEditCamType = 17;

// Joystick actions the mosaic handles itself or leaves to the window.
constexpr int MoveFocusAction = 1;
constexpr int NextWindowAction = 15;
constexpr int NextTabAction = 16;

// Axes within this distance of the centre move no focus.
constexpr int DeadZone = 20;

int sign(int value)
{
    return std::abs(value) <= DeadZone ? 0 : (value < 0 ? -1 : 1);
}

} // namespace

GroupWidget::GroupWidget(const QSharedPointer<Context> &context, QWidget *parent)
    : QWidget(parent), m_context(context), m_grid(new GroupLayout)
{
    m_header = new GroupHeader(m_context, this);
    m_controls = new RecordsControls(this);
    m_controls->setDisplayMode(1);
    m_controls->hide();

    auto *box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);
    box->addWidget(m_header, 0);
    box->addLayout(m_grid, 1);
    box->addWidget(m_controls, 0);

    connect(m_header, &GroupHeader::levelIndexChanged, this, [this]() { showLevel(false); });
    connect(m_header, &GroupHeader::fullScreenRequested, this, &GroupWidget::setFullScreen);
    connect(m_header, &GroupHeader::closeTriggered, this, &GroupWidget::clear);
    connect(m_header, &GroupHeader::closeTabRequested, this, &GroupWidget::closeTabRequested);
    connect(m_header, &GroupHeader::lock, this, &GroupWidget::onLock);
    connect(m_grid, &GroupLayout::contentChanged, this, &GroupWidget::contentChanged);
    connect(m_grid, &GroupLayout::contentChanged, this, [this]() { m_header->setTitle(title()); });
}

GroupWidget::~GroupWidget() = default;

void GroupWidget::runEvents()
{
    QCoreApplication::processEvents();
}

void GroupWidget::setContent(const GroupContent &content)
{
    if (m_busy) {
        qDebug() << "Reject Click ignore setContent";
        // Shown once the running build ends: the last request wins.
        m_pendingContent = content;
        m_hasPendingContent = true;
        m_pendingClear = false;
        return;
    }
    m_busy = true;
    m_content = content;
    m_header->setContent(content);
    if (content.hasGroupRef() && content.pushMode())
        setLocked(false);

    if (content.isLayoutEmpty()) {
        m_grid->setOmLayout(Layout());
    } else if (content.levels().isEmpty()) {
        m_grid->setOmLayout(content.layout());
        for (int slot = 0; slot < m_grid->count(); ++slot)
            m_grid->item(slot)->setWidget(new EmptyCell(m_context, this), true);
    } else {
        if (m_grid->omLayout() != content.layout())
            m_grid->setOmLayout(content.layout());
        buildLevel(true);
    }
    if (Cell *first = cellAt(0))
        first->setOmFocus(true);
    setSynchronized(content.playerMode());
    emit m_grid->contentChanged();
    finishBuild();
}

void GroupWidget::clear()
{
    if (m_busy) {
        m_pendingContent = GroupContent();
        m_hasPendingContent = true;
        m_pendingClear = true;
        return;
    }
    setContent(GroupContent());
    emit cleared();
}

void GroupWidget::finishBuild()
{
    m_busy = false;
    if (m_hasPendingContent) {
        const GroupContent next = m_pendingContent;
        const bool clearing = m_pendingClear;
        m_hasPendingContent = false;
        m_pendingClear = false;
        // A new content makes the level asked for the old one moot.
        m_pendingLevel = false;
        setContent(next);
        if (clearing)
            emit cleared();
        return;
    }
    if (m_pendingLevel) {
        m_pendingLevel = false;
        showLevel(false);
    }
}

void GroupWidget::showLevel(bool full)
{
    if (m_busy) {
        m_pendingLevel = true;
        return;
    }
    m_busy = true;
    buildLevel(full);
    finishBuild();
}

void GroupWidget::buildLevel(bool full)
{
    const QList<Level> &levels = m_content.levels();
    const int index = m_header->currentLevelIndex();
    const Level level = index < levels.size() ? levels.at(index) : Level();
    for (int slot = 0; slot < m_grid->count(); ++slot)
        placeSlot(slot, level.item(slot), full);
    emit contentChanged();
}

void GroupWidget::placeSlot(int index, const LevelItem &item, bool full)
{
    GroupLayoutItem *slot = m_grid->item(index);
    QPointer<Cell> old = qobject_cast<Cell *>(slot->widget());
    int wanted = item.option(CellOption::Type).toInt();
    if (wanted == LiveType && m_content.playerMode())
        wanted = RecordsType;

    // Image, website and date-time cells stay through level changes untouched.
    const bool keep = old && !full
                   && (old->type() == FileType || old->type() == WebsiteType || old->type() == DateTimeType);
    const bool rebuilt = old && (old->type() == MapType || old->type() == WebsiteEditCamType);
    bool reused = old && !rebuilt && (old->type() == wanted || keep);
    QPointer<Cell> cell = reused ? old : QPointer<Cell>(Cell::create(wanted, m_context, this));
    runEvents();
    if (keep && old && slot->widget() == old)
        return;
    // The cell left its slot while events ran (replaced, closed): it is about to be deleted.
    if (reused && (!old || slot->widget() != old)) {
        reused = false;
        cell = Cell::create(wanted, m_context, this);
    }
    if (!cell) {
        slot->setWidget(nullptr, true);
        return;
    }
    applyItem(slot, cell, item, reused);
}

void GroupWidget::applyItem(GroupLayoutItem *slot, Cell *target, const LevelItem &item, bool reused)
{
    const QPointer<Cell> cell = target;
    if (reused)
        return;
    cell->setOptions(item.options());
    place(slot, cell, true);
}

void GroupWidget::place(GroupLayoutItem *slot, const QPointer<Cell> &cell, bool notify)
{
    runEvents();
    if (!cell)
        return;
    slot->setWidget(cell, notify);
    runEvents();
}

Cell *GroupWidget::cellAt(int slot) const
{
    return qobject_cast<Cell *>(m_grid->widgetAt(slot));
}

Cell *GroupWidget::focusedCell() const
{
    for (int slot = 0; slot < m_grid->count(); ++slot) {
        Cell *cell = cellAt(slot);
        if (cell && cell->omFocus())
            return cell;
    }
    return nullptr;
}

int GroupWidget::emptyCellCount() const
{
    int empty = 0;
    for (int slot = 0; slot < m_grid->count(); ++slot) {
        const Cell *cell = cellAt(slot);
        if (!cell || cell->type() == EmptyType)
            ++empty;
    }
    return empty;
}

void GroupWidget::moveFocus(int dx, int dy)
{
    Cell *current = focusedCell();
    while (current) {
        auto *next = qobject_cast<Cell *>(m_grid->neighbourWidget(current->position(), dx, dy));
        if (!next)
            return;
        if (next->isFocusable()) {
            next->setMovingGroupFocus(true);
            return;
        }
        current = next;
    }
}

bool GroupWidget::isJoystickConnected() const
{
    return Joystick::instance()->isConnected();
}

void GroupWidget::onJoystickAxes(int x, int y, int z)
{
    Cell *cell = focusedCell();
    if (!cell)
        return;
    if (cell->hasMovingGroupFocus()) {
        const int dx = sign(x);
        const int dy = sign(y);
        if (dx || dy)
            moveFocus(dx, dy);
        return;
    }
    cell->joystickAxesMoved(x, y, z);
}

void GroupWidget::onJoystickButton(int button)
{
    const ProfileSettings *profile = ProfileSettings::current();
    const JoystickSettingsList bindings =
        profile ? profile->valueAs<JoystickSettingsList>(ProfileSettings::Joystick) : JoystickSettingsList();
    const QUuid server = m_context ? m_context->server().id() : QUuid();
    const int action = bindings.action(button, server);
    if (action == NextWindowAction || action == NextTabAction)
        return;
    Cell *cell = focusedCell();
    if (!cell)
        return;
    const int toggle = bindings.button(MoveFocusAction, server);
    if (button == toggle || (button == 0 && action == 0 && toggle == -1)) {
        cell->setMovingGroupFocus(!cell->hasMovingGroupFocus());
        return;
    }
    if (!cell->hasMovingGroupFocus())
        cell->joystickButtonPressed(button);
}

void GroupWidget::setLocked(bool locked)
{
    m_locked = locked;
    m_header->setLocked(locked);
}

void GroupWidget::onLock(bool lock)
{
    m_locked = lock;
    if (m_content.hasGroupRef() && !lock) {
        OmConnection *connection = m_context ? m_context->connection() : nullptr;
        if (OmGroups *groups = connection ? connection->groups() : nullptr)
            setContent(GroupContent::fromGroup(groups->get(m_content.groupRef())));
    }
    if (ClientShell *shell = ClientShell::instance())
        shell->scheduleSave();
}

void GroupWidget::setFullScreen(bool on)
{
    QWidget *top = window();
    if (on) {
        m_wasMaximized = top->isMaximized();
        top->showFullScreen();
        emit hideTreeRequested();
        return;
    }
    if (m_wasMaximized)
        top->showMaximized();
    else
        top->showNormal();
    emit showTreeRequested();
}

void GroupWidget::setSynchronized(bool on)
{
    const int cells = m_content.layout().count();
    const int levels = int(m_content.levels().size());
    if (on) {
        m_controls->show();
        m_controls->resetPlayback();
        m_header->synchronizedButton()->hide();
        m_header->liveButton()->show();
    } else {
        m_controls->hide();
        m_header->synchronizedButton()->setVisible(cells > 1 && levels < 2);
        m_header->liveButton()->hide();
    }
    for (QWidget *button : m_header->groupCommandButtons())
        button->setVisible(cells >= 2 && levels < 2);
}

bool GroupWidget::isSynchronized() const
{
    return !m_controls->isHidden();
}

QString GroupWidget::title() const
{
    if (m_content.hasGroupRef()) {
        OmConnection *connection = m_context ? m_context->connection() : nullptr;
        OmGroups *groups = connection ? connection->groups() : nullptr;
        const OmGroup group = groups ? groups->get(m_content.groupRef()) : OmGroup();
        if (group.isNull())
            return QString();
        const ProfileSettings *profile = ProfileSettings::current();
        const bool codes = !profile || profile->value(ProfileSettings::InterfaceCodeVueFrameEnabled, true).toBool();
        const QString prefix = group.displayCode() > 0 && codes ? QStringLiteral("(%1) ").arg(group.displayCode())
                                                                : QString();
        return QStringLiteral("%1%2").arg(prefix, group.name());
    }
    if (m_grid->count() == 1 && m_grid->widgetAt(0))
        return QString();
    return m_content.name();
}

void GroupWidget::updateHeaderVisibility()
{
    auto *top = qobject_cast<OmWindow *>(window());
    if (!top)
        return;
    if (top->isScreenWindow()) {
        m_header->hide();
        return;
    }
    if (!top->isFullScreen()) {
        m_header->show();
        return;
    }
    // Two rows at the top edge bring the header; it stays while the pointer is in the top 250.
    const QRect frame = top->geometry();
    const QRect band(frame.left(), frame.top(), frame.width(), m_header->isHidden() ? 2 : 250);
    m_header->setVisible(band.contains(QCursor::pos()));
}

void GroupWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    updateHeaderVisibility();
}

void GroupWidget::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    updateHeaderVisibility();
}
