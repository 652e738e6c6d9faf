#pragma once

#include "cells/cellhost.h"
#include "model/level.h"
#include "model/omgroup.h"

#include <QPoint>
#include <QSharedPointer>
#include <QWidget>

class Context;
class EditGroupCell;
class GroupLayout;
class QAction;
class QActionGroup;
class QLabel;
class QMenu;
class QToolButton;

// The mosaic editor: edits one server mosaic of a v1.2 server level by level and saves it back.
// Without levels the operator merges and divides the grid's slots; with levels each slot shows
// the current level's item, which drops and the cells' menus change. The levels are worked on in
// the "Select level" actions and go into the group only when it is saved. Its positions see it
// as their CellHost.
class EditGroupWidget : public QWidget, public CellHost
{
    Q_OBJECT
    Q_INTERFACES(CellHost)

public:
    explicit EditGroupWidget(const QSharedPointer<Context> &context, QWidget *parent = nullptr);

    // Replaces the edited group, its grid, its levels and the cells; unsaved edits are dropped.
    void setGroup(const OmGroup &group);
    const OmGroup &group() const { return m_group; }
    GroupLayout *groupLayout() const { return m_grid; }
    CellSlots *cellSlots() const override;
    bool isEditor() const override { return true; }
    EditGroupCell *cellAt(int slot) const;

    QString titleText() const;
    // The levels as edited so far, in order, and the index of the current one (-1 for none).
    QList<Level> levels() const;
    int currentLevel() const;
    bool isSaving() const { return m_saving; }

    // The stream the item's camera offers in place of the requested one.
    int availableStream(const LevelItem &item, int stream) const;

public slots:
    void addLevel();
    void removeLevel();
    void editLevel();
    void selectLevel(int index);
    // Gives every item of every level the option (key 1: the nearest stream its camera has).
    void applyOption(int key, const QVariant &value);
    void divideCell(int slot, const QPoint &delta);
    void mergeCell(int slot, const QPoint &delta);
    void save();

signals:
    void closeTriggered();

private:
    void buildHeader();
    void buildMenu();
    void updateLevelsMenu();
    void showLevelEntries(bool shown);
    // Levels exist on a grid and no save is in flight.
    bool canSave() const;
    void updateSaveButton();
    QAction *addLevelAction(const Level &level);
    void onLevelSelected();
    void onItemChanged(EditGroupCell *cell);
    void updateCells();
    void setGrid(const Layout &grid);
    void updateTitle();
    // The item of the slot in the level; one holding only the slot when the level has none.
    static LevelItem itemOf(const Level &level, int slot);
    // Replaces the level's item at the item's position, or adds it when the level has none there.
    static void putItem(Level &level, const LevelItem &item);
    void onSaved(const OmGroup &saved, const QString &error, quint64 generation);

    QSharedPointer<Context> m_context;
    OmGroup m_group;
    // Counts the groups loaded, so that a save answer finds out whether its group is still shown.
    quint64 m_generation = 0;
    bool m_saving = false;

    GroupLayout *m_grid = nullptr;
    QLabel *m_title = nullptr;
    QToolButton *m_saveButton = nullptr;
    QToolButton *m_menuButton = nullptr;
    QToolButton *m_closeButton = nullptr;

    QMenu *m_menu = nullptr;
    QAction *m_addLevelAction = nullptr;
    QAction *m_removeLevelAction = nullptr;
    QAction *m_editLevelAction = nullptr;
    QMenu *m_selectMenu = nullptr;
    QMenu *m_settingsMenu = nullptr;
    QMenu *m_streamMenu = nullptr;
    QActionGroup *m_levelGroup = nullptr;
};
