#pragma once

#include "cells/cellhost.h"
#include "model/groupcontent.h"

#include <QJsonValue>
#include <QList>
#include <QPointer>
#include <QSharedPointer>
#include <QVariant>
#include <QWidget>

#include <functional>

class Cell;
class Context;
class GroupHeader;
class GroupLayout;
class GroupLayoutItem;
class LevelItem;
class OmCameraRef;
class QUrl;

// One mosaic: the cells of a content's current level on a grid under its header, reused when the
// level or the content changes so that unchanged video keeps playing, and the header's commands
// carried out on every cell at once. Its cells see it as their CellHost.
class GroupWidget : public QWidget, public CellHost
{
    Q_OBJECT
    Q_INTERFACES(CellHost)

public:
    explicit GroupWidget(const QSharedPointer<Context> &context, QWidget *parent = nullptr);
    ~GroupWidget() override;

    // How a cell of the mosaic stands to the shared bar: with its own controls; under the bar, at
    // its interval and position, playing or paused as the bar (a cell already under it is
    // brought back there); or under it unless the cell was opened on a recorded moment of its
    // own (an alarm dropped on it), which it then keeps, saying that it plays apart.
    enum class Follow { Own, Shared, SharedUnlessOwnTime };

    // The synchronized playback bar under the grid, which the recordings make (registerRecordsCells);
    // without a maker the bar is an empty widget. Its reset runs each time the mosaic turns
    // synchronized, once the bar is shown and before any cell follows it. Its follow puts a cell
    // of the mosaic where the Follow says; it leaves alone the cells that play no recordings.
    struct PlaybackBar
    {
        QWidget *widget = nullptr;
        std::function<void()> reset;
        std::function<void(Cell *cell, Follow how)> follow;
    };
    using PlaybackBarMaker = std::function<PlaybackBar(QWidget *parent)>;
    static void setPlaybackBarMaker(const PlaybackBarMaker &maker);

    QSharedPointer<Context> context() const { return m_context; }
    // Building the cells runs the event loop; a content asked for meanwhile is shown afterwards
    // (the last one wins).
    void setContent(const GroupContent &content);
    void showContent(const GroupContent &content) override { setContent(content); }
    const GroupContent &content() const { return m_content; }
    // Empties the mosaic; cleared follows once that is done.
    void clear() override;
    // The grid of cells; cells find their slot and their neighbours through it.
    GroupLayout *groupLayout() const { return m_grid; }
    CellSlots *cellSlots() const override;
    GroupHeader *header() const { return m_header; }
    // The synchronized playback bar.
    QWidget *controls() const { return m_controls; }
    // The first cell, in slot order, that has the focus; null when none.
    Cell *focusedCell() const override;
    Cell *cellAt(int slot) const;
    void moveFocus(int dx, int dy);
    bool isJoystickConnected() const override;

    // The header's "Display cameras objects" entry, as if it were clicked.
    void toggleCameraObjects();
    // Replace the cameras' cells by recordings cells, synchronized when there are several, or back.
    // On a synchronized mosaic every camera joins the shared bar, however few, and every cell
    // comes back to the bar's position and state, whether it played apart or strayed.
    void switchToRecordings();
    void switchToRealTime();
    // Replaces real-time cells by cells of that kind: 1 live, 2 live if alarm, 3 replay.
    void setStreamType(int type);
    void forceRecording(bool on);
    void acquitAlarms();
    // Hands a mosaic menu option to every cell that shows video.
    void onGroupMenuAction(int action, const QVariant &value);
    // Puts the cameras into the empty slots in order; warns when they do not all fit.
    void addCamerasToScene(const QList<OmCameraRef> &cameras);

    // The content, the player mode and one state per slot.
    QJsonValue saveState() const;
    void restoreState(const QJsonValue &state);
    // The state saved by the previous client generation (its binary form).
    static QJsonValue stateFromLegacy(const QByteArray &bytes);
    // Saves the shown mosaic on the server as a new server mosaic (the header's save button).
    void saveMosaic();

    // Slots without a cell or with an empty cell.
    int emptyCellCount() const;

    void setLocked(bool locked);
    bool isLocked() const { return m_locked; }
    void onLock(bool lock);
    void setFullScreen(bool on);
    void setSynchronized(bool on);
    bool isSynchronized() const;
    QString title() const;
    // Builds the cells of the header's current level; full for a new content.
    void showLevel(bool full);
    bool isBusy() const { return m_busy; }

public slots:
    // Shows or hides the header from the pointer position (full screen) and the window kind.
    void updateHeaderVisibility();
    void onJoystickButton(int button);
    void onJoystickAxes(int x, int y, int z);
    // A website cell's link to a camera's recordings: opened in a new window.
    void openPlayerLink(const QUrl &url);

signals:
    void hideTreeRequested();
    void showTreeRequested();
    void contentChanged();
    void cleared();
    void closeTabRequested();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    // False when the widget went during the build (a cell's nested event loop).
    bool buildLevel(bool full);
    void placeSlot(int slot, const LevelItem &item, bool full);
    void applyItem(GroupLayoutItem *slot, const QPointer<Cell> &cell, const LevelItem &item, bool reused);
    void applyCamera(GroupLayoutItem *slot, const QPointer<Cell> &cell, const LevelItem &item, bool reused);
    // Puts the cell into the slot unless it went, or a reused one left the slot, meanwhile.
    void place(GroupLayoutItem *slot, const QPointer<Cell> &cell, bool notify, bool reused);
    // Puts a new camera cell of that type on the camera into the slot; null, nothing changed,
    // when no cell class of the type is part of the program.
    // A synchronized one follows the shared bar before it takes its camera, so that its player
    // opens in step with the others.
    Cell *replaceByCamera(int slot, int type, const OmCameraRef &ref, bool synchronized = false);
    // The same, on the camera of the slot's camera cell: the new cell keeps the slot's focus, so
    // that the keys still reach the cell the operator chose.
    void replaceKeepingFocus(int slot, int type, bool synchronized = false);
    void followBar(Cell *cell, Follow how);
    // While synchronized, every recordings cell put into a slot by any road (a cell's own switch,
    // a drop, a swap with another mosaic) follows the shared bar; otherwise none does.
    void keepInStep();
    QList<int> realTimeSlots() const;
    // Ends a build and runs what was asked meanwhile.
    void finishBuild();
    // Every website cell of the mosaic hands its player links to openPlayerLink, once.
    void hookWebsiteCells();

    QSharedPointer<Context> m_context;
    GroupLayout *m_grid = nullptr;
    GroupContent m_content;
    GroupHeader *m_header = nullptr;
    QWidget *m_controls = nullptr;
    std::function<void()> m_resetControls;
    std::function<void(Cell *, Follow)> m_followControls;
    bool m_wasMaximized = false;
    bool m_locked = false;
    bool m_busy = false;

    // Asked for while a build ran.
    bool m_hasPendingContent = false;
    bool m_pendingClear = false;
    GroupContent m_pendingContent;
    bool m_pendingLevel = false;
    QList<OmCameraRef> m_pendingCameras;
};
