/*
 * Lets a user edit a mosaic: its grid, its levels and the items of its cells. setGroup loads a
 * group into the grid and the level menu. From then on the levels live as copies in the data of
 * the actions of m_levelGroup, and the checked action is the current level. A cell's change goes
 * through onItemChanged into that level, while applyOption changes every level. Dividing or
 * merging a cell replaces the grid and updates the cells. save gathers grid and levels into
 * m_group and sends it, and onSaved takes the answer.
 */
#include "mosaic/editgroupwidget.h"

#include "cells/editgroupcell.h"
#include "cells/gridedit.h"
#include "cells/mosaicmessagebox.h"
#include "cells/ommenu.h"
#include "connection/omconnection.h"
#include "core/appstate.h"
#include "core/utils.h"
#include "model/celloption.h"
#include "model/omcamera.h"
#include "model/omcameras.h"
#include "model/omgroups.h"
#include "mosaic/groupdialog.h"
#include "mosaic/grouplayout.h"
#include "mosaic/grouplayoutitem.h"
#include "mosaic/levelinfodialog.h"
#include "profiles/profilesettings.h"
#include "session/context.h"

#include <QAction>
#include <QActionGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QPalette>
#include <QPointer>
#include <QToolButton>
#include <QDebug>
#include <QVBoxLayout>

namespace {

constexpr int GlyphSize = 13;
constexpr int BaseFontSize = 11;
const QChar SaveGlyph(0x009D);
const QChar MenuGlyph(0x0080);
const QChar CloseGlyph(0x0081);

QToolButton *glyphButton(QWidget *parent, QChar glyph, const QString &toolTip)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(QStringLiteral("icon"));
    button->setFont(AppState::iconFont(GlyphSize));
    button->setText(QString(glyph));
    button->setToolTip(toolTip);
    return button;
}

// Returns a copy: a changed level counts only once it is put back with setData. An action that
// holds none gives a default Level.
Level levelOf(const QAction *action)
{
    return action->data().value<Level>();
}

} // namespace

EditGroupWidget::EditGroupWidget(const QSharedPointer<Context> &context, QWidget *parent)
    : QWidget(parent), m_context(context), m_group(context ? context->connection() : nullptr)
{
    auto *box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);
    // The order matters: buildHeader adds to the box layout, buildMenu hangs the menu on a button
    // the header made, and updateLevelsMenu asks the grid for its count to set the save button.
    buildHeader();
    buildMenu();
    m_grid = new GroupLayout;
    box->addLayout(m_grid, 1);
    updateLevelsMenu();
    updateTitle();
}

void EditGroupWidget::buildHeader()
{
    auto *header = new QWidget(this);
    header->setObjectName(QStringLiteral("header"));
    // A plain widget paints the style sheet's background only when asked to.
    header->setAttribute(Qt::WA_StyledBackground);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    m_title = new QLabel(header);
    Utils::setScaledFont(m_title, BaseFontSize);
    if (ProfileSettings *profile = ProfileSettings::current())
        connect(profile, &ProfileSettings::fontSizeChanged, m_title, [this] { Utils::setScaledFont(m_title, BaseFontSize); });
    m_saveButton = glyphButton(header, SaveGlyph, tr("Save Mosaic"));
    QPalette red = m_saveButton->palette();
    // The disabled colour group is left as it is, so the red marks a button that can be clicked.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
        red.setColor(group, QPalette::ButtonText, QColor(0xcc, 0x00, 0x00));
    m_saveButton->setPalette(red);
    connect(m_saveButton, &QToolButton::clicked, this, &EditGroupWidget::save);
    m_menuButton = glyphButton(header, MenuGlyph, tr("Mosaic Menu"));
    m_menuButton->setPopupMode(QToolButton::InstantPopup);
    m_closeButton = glyphButton(header, CloseGlyph, QString());
    connect(m_closeButton, &QToolButton::clicked, this, &EditGroupWidget::closeTriggered);
    row->addStretch(5);
    row->addWidget(m_title);
    row->addStretch(5);
    row->addWidget(m_saveButton);
    row->addWidget(m_menuButton);
    row->addWidget(m_closeButton);
    layout()->addWidget(header);
}

void EditGroupWidget::buildMenu()
{
    m_menu = new OmMenu(this);
    m_addLevelAction = m_menu->addAction(tr("Add level"), this, &EditGroupWidget::addLevel);
    m_removeLevelAction = m_menu->addAction(tr("Remove level"), this, &EditGroupWidget::removeLevel);
    m_editLevelAction = m_menu->addAction(tr("Edit level"), this, &EditGroupWidget::editLevel);
    m_selectMenu = new OmMenu(tr("Select level"), this);
    m_menu->addMenu(m_selectMenu);

    m_settingsMenu = new OmMenu(tr("Settings"), this);
    // Each entry keeps its own key and value, copied into the closure, and hands them to
    // applyOption, so a choice here reaches the items of every level and not just those of the
    // current one.
    auto option = [this](QMenu *menu, const QString &text, int key, const QVariant &value) {
        menu->addAction(text, this, [this, key, value] { applyOption(key, value); });
    };
    QMenu *keepRatio = m_settingsMenu->addMenu(tr("Keep ratio"));
    option(keepRatio, tr("Stream"), CellOption::KeepRatio, true);
    option(keepRatio, tr("Cell"), CellOption::KeepRatio, false);
    QMenu *menuShown = m_settingsMenu->addMenu(tr("Menu"));
    option(menuShown, tr("Show"), CellOption::HideMenu, false);
    option(menuShown, tr("Hide"), CellOption::HideMenu, true);
    QMenu *modes = m_settingsMenu->addMenu(tr("Modes"));
    option(modes, tr("Video"), CellOption::Type, int(CellType::Live));
    option(modes, tr("Alarm"), CellOption::Type, int(CellType::Alarm));
    option(modes, tr("Replay alarm"), CellOption::Type, int(CellType::Replay));
    m_menu->addMenu(m_settingsMenu);

    // The streams count down in quality, 0 for HD, 1 for SD and 2 for LD; the fallbacks in
    // availableStream go by these numbers.
    m_streamMenu = new OmMenu(tr("Stream"), this);
    option(m_streamMenu, tr("HD"), CellOption::Stream, 0);
    option(m_streamMenu, tr("SD"), CellOption::Stream, 1);
    option(m_streamMenu, tr("LD"), CellOption::Stream, 2);
    m_menu->addMenu(m_streamMenu);
    m_menuButton->setMenu(m_menu);
}

void EditGroupWidget::setGroup(const OmGroup &group)
{
    m_group = group;
    // A save still under way belongs to the group held before. The new number lets onSaved see
    // that its answer is not for this one.
    ++m_generation;
    // A group without a layout gets a plain numbered grid of its columns and rows, each taken as
    // at least 1, so 0 by 3 becomes 1 by 3. Above MaxSlots the grid stays empty and the user is
    // told.
    Layout grid = group.layout();
    const int columns = qMax(1, group.cols());
    const int rows = qMax(1, group.rows());
    if (grid.isEmpty() && columns * rows <= GridEdit::MaxSlots)
        grid = GroupDialog::numberedGrid(columns, rows);
    else if (grid.isEmpty())
        MosaicMessageBox::critical(this, tr("Error"),
                                   tr("A Mosaic cannot hold more than %1 cells.").arg(GridEdit::MaxSlots));
    // The grid comes first, because updateLevelsMenu sets the save button by its count and
    // updateCells walks its slots. updateCells also reads the new level actions, so it follows the
    // menu.
    m_grid->setOmLayout(grid);
    updateLevelsMenu();
    updateCells();
    updateTitle();
}

CellSlots *EditGroupWidget::cellSlots() const
{
    return m_grid;
}

// Null when the slot holds no cell or one of another kind, so callers have to test it.
EditGroupCell *EditGroupWidget::cellAt(int slot) const
{
    return qobject_cast<EditGroupCell *>(m_grid->widgetAt(slot));
}

QString EditGroupWidget::titleText() const
{
    QString text;
    if (!m_group.isNull()) {
        const ProfileSettings *profile = ProfileSettings::current();
        // The code shows only when it is above 0 and the profile allows it; without a profile it
        // is allowed. Code 12, name Hall and a checked level Night give "(12) Hall - Night".
        const bool codes = !profile || profile->value(ProfileSettings::InterfaceCodeVueFrameEnabled, true).toBool();
        const QString code = m_group.displayCode() > 0 && codes ? QStringLiteral("(%1) ").arg(m_group.displayCode())
                                                                : QString();
        text = QStringLiteral("%1%2").arg(code, m_group.name());
    }
    if (const QAction *current = m_levelGroup ? m_levelGroup->checkedAction() : nullptr)
        text += QStringLiteral(" - %1").arg(levelOf(current).name());
    return text;
}

void EditGroupWidget::updateTitle()
{
    m_title->setText(titleText());
}

QList<Level> EditGroupWidget::levels() const
{
    QList<Level> held;
    for (const QAction *action : m_levelGroup->actions())
        held << levelOf(action);
    return held;
}

int EditGroupWidget::currentLevel() const
{
    const QAction *current = m_levelGroup->checkedAction();
    return current ? int(m_levelGroup->actions().indexOf(current)) : -1;
}

// These entries need a level to act on, so without one only "Add level" stays. The save button is
// updated along with them, since canSave asks for a level too.
void EditGroupWidget::showLevelEntries(bool shown)
{
    for (QAction *entry : {m_removeLevelAction, m_editLevelAction, m_selectMenu->menuAction(),
                           m_settingsMenu->menuAction(), m_streamMenu->menuAction()})
        entry->setVisible(shown);
    updateSaveButton();
}

bool EditGroupWidget::canSave() const
{
    return m_levelGroup && !m_levelGroup->actions().isEmpty() && m_grid && m_grid->count() > 0 && !m_saving;
}

void EditGroupWidget::updateSaveButton()
{
    // One save at a time: a second click would send a second request, or create a second mosaic.
    m_saveButton->setEnabled(canSave());
}

void EditGroupWidget::updateLevelsMenu()
{
    // The old actions go with their group.
    if (m_levelGroup)
        m_levelGroup->deleteLater();
    m_levelGroup = new QActionGroup(this);
    m_levelGroup->setExclusive(true);
    connect(m_levelGroup, &QActionGroup::triggered, this, [this] { onLevelSelected(); });
    // QMenu::clear deletes only actions the menu itself owns. These are children of the old action
    // group and stay until it goes.
    m_selectMenu->clear();
    const QList<Level> levels = m_group.levels();
    for (const Level &level : levels)
        addLevelAction(level);
    // setChecked does not emit the group's triggered signal, so no cell is filled here; setGroup
    // does that afterwards through updateCells.
    if (!levels.isEmpty())
        m_levelGroup->actions().first()->setChecked(true);
    showLevelEntries(!levels.isEmpty());
}

QAction *EditGroupWidget::addLevelAction(const Level &level)
{
    auto *action = new QAction(level.name(), m_levelGroup);
    action->setCheckable(true);
    action->setData(QVariant::fromValue(level));
    m_levelGroup->addAction(action);
    m_selectMenu->addAction(action);
    return action;
}

// Searches by position, since the index of an item within its level need not be its slot number.
LevelItem EditGroupWidget::itemOf(const Level &level, int slot)
{
    for (int index = 0; index < level.count(); ++index) {
        if (level.itemAt(index).pos() == slot)
            return level.itemAt(index);
    }
    // A level from the server may lack the slot's item: the cell still edits its own slot.
    LevelItem item;
    item.setPos(slot);
    return item;
}

// An item of the same position is replaced, so this never adds a second one for a slot.
void EditGroupWidget::putItem(Level &level, const LevelItem &item)
{
    for (int index = 0; index < level.count(); ++index) {
        if (level.itemAt(index).pos() == item.pos()) {
            level.setItem(item.pos(), item);
            return;
        }
    }
    level.addItem(item);
}

void EditGroupWidget::addLevel()
{
    const QList<QAction *> actions = m_levelGroup->actions();
    // A further level starts as a copy of the last one, items included, but with the group's
    // default duration and a name made from the count: after two levels it is level_3.
    Level level = actions.isEmpty() ? Level() : levelOf(actions.last());
    level.setSeconds(m_group.defaultLevelDuration());
    level.setName(QStringLiteral("level_%1").arg(actions.size() + 1));

    const QPointer<EditGroupWidget> self(this);
    LevelInfoDialog dialog(level, this);
    const int result = dialog.exec();
    // The dialog ran the event loop: the editor may have been closed or given another group.
    if (!self || result != QDialog::Accepted)
        return;
    level.setName(dialog.level().name());
    level.setSeconds(dialog.level().seconds());

    // The first level has nothing to copy, so it gets a bare item for each slot. The cells are
    // filled before the level is checked: a change that a cell reports meanwhile finds no current
    // level, and onItemChanged drops it.
    const bool first = m_levelGroup->actions().isEmpty();
    if (first) {
        for (int slot = 0; slot < m_grid->count(); ++slot) {
            LevelItem item;
            item.setPos(slot);
            level.addItem(item);
        }
        for (int slot = 0; slot < m_grid->count(); ++slot) {
            if (EditGroupCell *cell = cellAt(slot)) {
                cell->updateActions(1, m_grid->omLayout(), slot);
                cell->setItem(itemOf(level, slot));
            }
        }
    }
    addLevelAction(level)->setChecked(true);
    if (!first)
        onLevelSelected();
    else
        updateTitle();
    if (m_levelGroup->actions().size() == 1)
        showLevelEntries(true);
}

void EditGroupWidget::removeLevel()
{
    QAction *current = m_levelGroup->checkedAction();
    if (!current)
        return;
    const int place = int(m_levelGroup->actions().indexOf(current));
    m_levelGroup->removeAction(current);
    m_selectMenu->removeAction(current);
    current->deleteLater();
    const QList<QAction *> remaining = m_levelGroup->actions();
    if (!remaining.isEmpty()) {
        // The level after the removed one moves up into its place; if there is none, the new last
        // one is taken. Of three levels, removing the second selects the old third, and removing
        // the third selects the second.
        remaining.at(qMin(place, int(remaining.size()) - 1))->setChecked(true);
        onLevelSelected();
        return;
    }
    // The last level is gone: the entries that need one are hidden, saving is switched off, and
    // the cells fall back to bare items.
    showLevelEntries(false);
    for (int slot = 0; slot < m_grid->count(); ++slot) {
        if (EditGroupCell *cell = cellAt(slot)) {
            LevelItem item;
            item.setPos(slot);
            cell->updateActions(0, m_grid->omLayout(), slot);
            cell->setItem(item);
        }
    }
    updateTitle();
}

void EditGroupWidget::editLevel()
{
    QAction *current = m_levelGroup->checkedAction();
    if (!current)
        return;
    const QPointer<EditGroupWidget> self(this);
    const QPointer<QAction> edited(current);
    LevelInfoDialog dialog(levelOf(current), this);
    const int result = dialog.exec();
    if (!self || !edited || result != QDialog::Accepted)
        return;
    // Read again from the action after the dialog, which supplies only the name and the duration,
    // so that the items stored in the action are kept.
    Level level = levelOf(edited);
    level.setName(dialog.level().name());
    level.setSeconds(dialog.level().seconds());
    edited->setData(QVariant::fromValue(level));
    edited->setText(level.name());
    updateTitle();
}

void EditGroupWidget::selectLevel(int index)
{
    const QList<QAction *> actions = m_levelGroup->actions();
    if (index < 0 || index >= actions.size())
        return;
    actions.at(index)->setChecked(true);
    onLevelSelected();
}

// Runs with the new level already checked, so a change that a cell reports while it takes its item
// is stored in that level and not in the one left. Without a checked level each cell gets a bare
// item for its slot.
void EditGroupWidget::onLevelSelected()
{
    const QAction *current = m_levelGroup->checkedAction();
    const int count = int(m_levelGroup->actions().size());
    const Level level = current ? levelOf(current) : Level();
    for (int slot = 0; slot < m_grid->count(); ++slot) {
        if (EditGroupCell *cell = cellAt(slot)) {
            cell->updateActions(count, m_grid->omLayout(), slot);
            cell->setItem(itemOf(level, slot));
        }
    }
    updateTitle();
}

// Writes the cell's item into the checked level. With no level checked, or for a cell that is in
// no slot, nothing is stored.
void EditGroupWidget::onItemChanged(EditGroupCell *cell)
{
    QAction *current = m_levelGroup->checkedAction();
    GroupLayoutItem *slot = m_grid->itemForWidget(cell);
    if (!current || !slot) {
        if (!slot)
            qDebug() << "EditGroupWidget: item change of a cell in no slot";
        return;
    }
    LevelItem item = cell->item();
    // The slot decides where the item goes, whatever position it carries.
    item.setPos(slot->index());
    Level level = levelOf(current);
    putItem(level, item);
    current->setData(QVariant::fromValue(level));
}

// Sets one option on the items of every level. The cells are told only about the checked level,
// whose items they edit. An item that already has the value is left alone.
void EditGroupWidget::applyOption(int key, const QVariant &value)
{
    const QAction *currentAction = m_levelGroup->checkedAction();
    for (QAction *action : m_levelGroup->actions()) {
        Level level = levelOf(action);
        const bool current = action == currentAction;
        for (int index = 0; index < level.count(); ++index) {
            LevelItem item = level.itemAt(index);
            if (item.option(key) == value)
                continue;
            // Only the stream depends on the camera: what is stored is the stream that
            // availableStream picks for this item, so one choice can leave different streams in
            // different cells.
            const QVariant stored = key == CellOption::Stream ? QVariant(availableStream(item, value.toInt())) : value;
            item.setOption(key, stored);
            level.setItem(item.pos(), item);
            if (current) {
                if (EditGroupCell *cell = cellAt(item.pos()))
                    cell->setItemOption(key, stored);
            }
        }
        action->setData(QVariant::fromValue(level));
    }
}

// Gives the wanted stream when the camera has it, or else a fallback: for 0 it tries 1, then takes
// 2; for 1 it tries 2, then takes 0; for 2 it tries 1, then takes 0. A camera with only stream 2,
// asked for 0, gives 2.
int EditGroupWidget::availableStream(const LevelItem &item, int stream) const
{
    const OmConnection *connection = m_context ? m_context->connection() : nullptr;
    const OmCameras *cameras = connection ? connection->cameras() : nullptr;
    const OmCamera camera = cameras ? cameras->get(LevelItem::cameraRefOption(item, CellOption::Content)) : OmCamera();
    if (camera.hasStream(stream))
        return stream;
    switch (stream) {
    case 0:
        return camera.hasStream(1) ? 1 : 2;
    case 1:
        return camera.hasStream(2) ? 2 : 0;
    case 2:
        return camera.hasStream(1) ? 1 : 0;
    default:
        return stream;
    }
}

// Works on a copy of the grid, which is put to use only when the division succeeds. A full grid is
// explained to the user; other refusals pass without a message.
void EditGroupWidget::divideCell(int slot, const QPoint &delta)
{
    Layout grid = m_grid->omLayout();
    if (!GridEdit::divide(grid, slot, delta)) {
        if (grid.count() >= GridEdit::MaxSlots)
            MosaicMessageBox::critical(this, tr("Error"),
                                       tr("A Mosaic cannot hold more than %1 cells.").arg(GridEdit::MaxSlots));
        return;
    }
    setGrid(grid);
}

void EditGroupWidget::mergeCell(int slot, const QPoint &delta)
{
    Layout grid = m_grid->omLayout();
    if (GridEdit::merge(grid, slot, delta))
        setGrid(grid);
}

void EditGroupWidget::setGrid(const Layout &grid)
{
    // The cells go with their slots, later: the one whose menu asked for this is still running.
    m_grid->setOmLayout(grid);
    updateCells();
}

// A slot's cell is used again when it is an EditGroupCell, and made otherwise. Only a new cell is
// connected, as connecting a kept one again would run each handler twice.
void EditGroupWidget::updateCells()
{
    const int count = int(m_levelGroup->actions().size());
    const Level first = count > 0 ? levelOf(m_levelGroup->actions().first()) : Level();
    for (int slot = 0; slot < m_grid->count(); ++slot) {
        GroupLayoutItem *item = m_grid->item(slot);
        auto *cell = qobject_cast<EditGroupCell *>(item->widget());
        const bool made = !cell;
        if (made) {
            if (item->widget())
                qDebug() << "EditGroupWidget: slot" << slot << "holds another kind of cell";
            cell = new EditGroupCell(m_context, this);
        }
        cell->setPushMode(m_group.pushMode());
        cell->updateActions(count, m_grid->omLayout(), slot);
        if (count > 0)
            cell->setItem(itemOf(first, slot));
        if (made) {
            connect(cell, &EditGroupCell::itemChanged, this, [this, cell] { onItemChanged(cell); });
            // The slot is looked up when the signal comes rather than captured, since the cell may
            // have left the grid by then; in that case nothing happens.
            connect(cell, &EditGroupCell::merge, this, [this, cell](QPoint delta) {
                if (GroupLayoutItem *held = m_grid->itemForWidget(cell))
                    mergeCell(held->index(), delta);
            });
            connect(cell, &EditGroupCell::divide, this, [this, cell](QPoint delta) {
                if (GroupLayoutItem *held = m_grid->itemForWidget(cell))
                    divideCell(held->index(), delta);
            });
        }
        item->setWidget(cell, true);
    }
}

void EditGroupWidget::save()
{
    if (!canSave())
        return;
    OmConnection *connection = m_context ? m_context->connection() : nullptr;
    OmGroups *groups = connection ? connection->groups() : nullptr;
    if (!groups || !groups->isEditable()) {
        MosaicMessageBox::critical(this, tr("Error"),
                                   tr("Mosaics can be saved only on a connected server of API version 1.2."));
        return;
    }
    // Only here do the edits reach m_group; until then they live in the grid and in the level
    // actions.
    m_group.setLayout(m_grid->omLayout());
    m_group.setLevels(levels());
    // Set before the request goes out, so that an answer given within the call would still find it
    // set and clear it.
    m_saving = true;
    updateSaveButton();
    const quint64 generation = m_generation;
    groups->save(m_group, this, [this, generation](const OmGroup &saved, const QString &error) {
        onSaved(saved, error, generation);
    });
}

void EditGroupWidget::onSaved(const OmGroup &saved, const QString &error, quint64 generation)
{
    // Cleared on each answer, also a failed one or one for a group since replaced, because
    // setGroup does not reset it and saving would stay off.
    m_saving = false;
    updateSaveButton();
    if (!error.isEmpty()) {
        MosaicMessageBox::critical(this, tr("Error"), error);
        return;
    }
    // The answer is for the group that was saved; another one loaded meanwhile keeps its own id.
    if (generation == m_generation)
        m_group.setId(saved.id());
    MosaicMessageBox::information(this, tr("Edit Mosaic"),
                                  tr("Mosaic saved, but user rights must be assigned on the DE-Zezura "
                                     "administration web interface (Profiles page)"));
}
