/*
 * Drives one mosaic: it fills the grid with cells from a content, shows the content's levels and
 * carries out the header's commands on the cells. New contents, level changes and added cameras
 * build under one busy flag; a request that arrives meanwhile is parked, and finishBuild takes it
 * up. The synchronized mode has no flag of its own: it is on while the shared playback bar is not
 * hidden, and it decides whether a live item becomes a recordings cell and which controls a cell
 * follows. The grid's slots own the cells, so putting in a new one disposes of the old. Joystick
 * input goes to the focused cell or moves the focus.
 */
#include "mosaic/groupwidget.h"

#include "cells/cameracell.h"
#include "cells/cell.h"
#include "cells/cellfactory.h"
#include "cells/emptycell.h"
#include "cells/groupcell.h"
#include "cells/mosaicmessagebox.h"
#include "cells/viewercell.h"
#include "cells/websitecell.h"
#include "connection/omconnection.h"
#include "model/celloption.h"
#include "model/omcameras.h"
#include "model/omgroups.h"
#include "mosaic/groupdialog.h"
#include "mosaic/groupheader.h"
#include "mosaic/grouplayout.h"
#include "mosaic/grouplayoutitem.h"
#include "mosaic/playerlink.h"
#include "profiles/joysticksettingslist.h"
#include "profiles/profilesettings.h"
#include "session/clientshell.h"
#include "session/context.h"
#include "session/joystick.h"
#include "session/omwindow.h"

#include <QCursor>
#include <QDataStream>
#include <QDebug>
#include <QJsonArray>
#include <QJsonObject>
#include <QToolButton>
#include <QVBoxLayout>

#include <cstdlib>
#include <utility>

namespace {

// The previous binary state carries data only past this version.
constexpr quint32 LegacyStateVersion = 0x1FFFF;

// Joystick actions the mosaic handles itself or leaves to the window.
constexpr int MoveFocusAction = 1;
// This action and the next are left to the window: onJoystickButton returns on them before it
// looks at a cell.
constexpr int NextWindowAction = 15;
constexpr int NextTabAction = 16;

// Axes within this distance of the centre move no focus.
constexpr int DeadZone = 20;

// Reduces an axis to a direction: 20 and -20 give 0, 21 gives 1 and -21 gives -1.
int sign(int value)
{
    return std::abs(value) <= DeadZone ? 0 : (value < 0 ? -1 : 1);
}

// The live, live-if-alarm, replay and group-position cells.
CameraCell *realTimeCell(Cell *cell)
{
    // The cast alone is not enough: a recordings cell is a CameraCell too, and only its type keeps
    // it out.
    auto *camera = qobject_cast<CameraCell *>(cell);
    if (!camera)
        return nullptr;
    switch (CellType(camera->type())) {
    case CellType::Live:
    case CellType::Alarm:
    case CellType::Replay:
    case CellType::Group:
        return camera;
    default:
        return nullptr;
    }
}

bool isDeviceType(int type)
{
    switch (CellType(type)) {
    case CellType::OldV1Device:
    case CellType::V1Device:
    case CellType::V2Device:
        return true;
    default:
        return false;
    }
}

// Kinds a mosaic saved on the server cannot hold.
bool isPlanOrWidgetType(int type)
{
    switch (CellType(type)) {
    case CellType::File:
    case CellType::Map:
    case CellType::Website:
    case CellType::DateTime:
    case CellType::WebsiteEditCam:
        return true;
    default:
        return false;
    }
}

// Kinds whose level item is applied again and placed with notification whenever they stay.
bool isReappliedType(int type)
{
    return type == int(CellType::Screens) || isPlanOrWidgetType(type);
}

GroupWidget::PlaybackBarMaker &playbackBarMaker()
{
    // Created on first use, so it can be set at any point of the program's start.
    static GroupWidget::PlaybackBarMaker maker;
    return maker;
}

} // namespace

void GroupWidget::setPlaybackBarMaker(const PlaybackBarMaker &maker)
{
    // Read once in the constructor, so it reaches only the mosaics made after this call.
    playbackBarMaker() = maker;
}

GroupWidget::GroupWidget(const QSharedPointer<Context> &context, QWidget *parent)
    : QWidget(parent), m_context(context), m_grid(new GroupLayout)
{
    m_header = new GroupHeader(m_context, this);
    const PlaybackBar bar = playbackBarMaker() ? playbackBarMaker()(this) : PlaybackBar();
    // Without a maker, or when it gives no widget, a plain widget takes the bar's place, so that
    // m_controls is never null and isSynchronized always has something to ask.
    m_controls = bar.widget ? bar.widget : new QWidget(this);
    m_resetControls = bar.reset;
    m_followControls = bar.follow;
    // A hidden bar means the mode is off, so a new mosaic starts unsynchronized.
    m_controls->hide();

    auto *box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);
    box->addWidget(m_header, 0);
    box->addLayout(m_grid, 1);
    box->addWidget(m_controls, 0);

    connect(m_header, &GroupHeader::levelIndexChanged, this, [this]() { showLevel(false); });
    connect(m_header, &GroupHeader::recordingsRequested, this, &GroupWidget::switchToRecordings);
    connect(m_header, &GroupHeader::realTimeRequested, this, &GroupWidget::switchToRealTime);
    connect(m_header, &GroupHeader::fullScreenRequested, this, &GroupWidget::setFullScreen);
    connect(m_header, &GroupHeader::closeTriggered, this, &GroupWidget::clear);
    connect(m_header, &GroupHeader::groupLiveStream, this, [this]() { setStreamType(int(CellType::Live)); });
    connect(m_header, &GroupHeader::groupAlarmStream, this, [this]() { setStreamType(int(CellType::Alarm)); });
    connect(m_header, &GroupHeader::groupReplayStream, this, [this]() { setStreamType(int(CellType::Replay)); });
    connect(m_header, &GroupHeader::groupStartForceRecord, this, [this]() { forceRecording(true); });
    connect(m_header, &GroupHeader::groupStopForceRecord, this, [this]() { forceRecording(false); });
    connect(m_header, &GroupHeader::groupAcquitAlarm, this, &GroupWidget::acquitAlarms);
    connect(m_header, &GroupHeader::closeTabRequested, this, &GroupWidget::closeTabRequested);
    connect(m_header, &GroupHeader::actionGroupMenu, this, &GroupWidget::onGroupMenuAction);
    connect(m_header, &GroupHeader::saveMosaic, this, &GroupWidget::saveMosaic);
    connect(m_header, &GroupHeader::lock, this, &GroupWidget::onLock);
    connect(m_grid, &GroupLayout::contentChanged, this, &GroupWidget::contentChanged);
    connect(m_grid, &GroupLayout::contentChanged, this, &GroupWidget::keepInStep);
    connect(m_grid, &GroupLayout::contentChanged, this, [this]() { m_header->setTitle(title()); });
    // Both the grid's signal and the direct emits after a build end here, so a new website cell is
    // hooked whichever way it came in.
    connect(this, &GroupWidget::contentChanged, this, &GroupWidget::hookWebsiteCells);
}

GroupWidget::~GroupWidget() = default;

void GroupWidget::hookWebsiteCells()
{
    for (int slot = 0; slot < m_grid->count(); ++slot) {
        // Unique, as this runs after each change and finds the same cells again.
        if (auto *website = qobject_cast<WebsiteCell *>(cellAt(slot)))
            connect(website, &WebsiteCell::showRecord, this, &GroupWidget::openPlayerLink, Qt::UniqueConnection);
    }
}

void GroupWidget::openPlayerLink(const QUrl &url)
{
    PlayerLink::open(m_context, url);
}

void GroupWidget::setContent(const GroupContent &content)
{
    if (m_busy) {
        qDebug() << "Reject Click ignore setContent";
        // Shown once the running build ends: the last request wins.
        m_pendingContent = content;
        m_hasPendingContent = true;
        // A clear asked for earlier during the same build is overridden, and cleared is not
        // emitted for it.
        m_pendingClear = false;
        return;
    }
    m_busy = true;
    // Stored before setSynchronized is called, which reads the numbers of cells and levels from
    // it.
    m_content = content;
    m_header->setContent(content);
    if (content.hasGroupRef() && content.pushMode())
        setLocked(false);
    // Before the cells are built: those of a content in player mode take the shared bar's
    // interval as they open, and the cells kept from a content in player mode leave it.
    setSynchronized(content.playerMode());

    // Three cases: no layout gives a grid without slots, a layout without levels gives an empty
    // cell in each slot, and a layout with levels is filled from the current one.
    if (content.isLayoutEmpty()) {
        m_grid->setOmLayout(Layout());
    } else if (content.levels().isEmpty()) {
        m_grid->setOmLayout(content.layout());
        for (int slot = 0; slot < m_grid->count(); ++slot)
            m_grid->item(slot)->setWidget(new EmptyCell(m_context, this), true);
    } else {
        // An equal layout keeps its slots and their cells, so that placeSlot can reuse those of
        // the right type and unchanged video keeps running.
        if (m_grid->omLayout() != content.layout())
            m_grid->setOmLayout(content.layout());
        // False means that this widget was deleted during the build, so no member may be touched
        // after it.
        if (!buildLevel(true))
            return;
    }
    if (Cell *first = cellAt(0))
        first->setOmFocus(true);
    // Camera cells were placed without notification, so the grid's signal is sent once for all of
    // them and brings the header's title up to date. The build still counts as running here, so
    // keepInStep does nothing.
    emit m_grid->contentChanged();
    finishBuild();
}

void GroupWidget::clear()
{
    if (m_busy) {
        // Parked as an empty content in the same place as any other; the flag makes finishBuild
        // emit cleared once it is shown.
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
    // Reset first: the calls below would otherwise find the mosaic busy and park their request
    // again.
    m_busy = false;
    if (m_hasPendingContent) {
        // Copied, and the flags reset, before setContent runs, because that call ends in
        // finishBuild itself and would otherwise find the same request again.
        const GroupContent next = m_pendingContent;
        const bool clearing = m_pendingClear;
        m_hasPendingContent = false;
        m_pendingClear = false;
        // A new content makes the level and the cameras asked for the old one moot.
        m_pendingLevel = false;
        m_pendingCameras.clear();
        setContent(next);
        if (clearing)
            emit cleared();
        return;
    }
    // Cameras still parked are not lost by returning here: the finishBuild that ends this
    // showLevel takes them.
    if (m_pendingLevel) {
        m_pendingLevel = false;
        showLevel(false);
        return;
    }
    // The list is emptied before the call, so that cameras parked during it start a new list.
    if (!m_pendingCameras.isEmpty())
        addCamerasToScene(std::exchange(m_pendingCameras, {}));
}

void GroupWidget::showLevel(bool full)
{
    if (m_busy) {
        m_pendingLevel = true;
        return;
    }
    m_busy = true;
    // After false the widget is gone, and finishBuild would work on a deleted object.
    if (buildLevel(full))
        finishBuild();
}

bool GroupWidget::buildLevel(bool full)
{
    // Every cell is made and placed before the event loop runs again: the mosaic shows whole
    // in its first frame, and no cell's start waits for the build of the cells after it. A
    // cell's own code may still open a nested event loop (a question), in which this widget
    // may go or the slots change.
    const QPointer<GroupWidget> self(this);
    const QList<Level> &levels = m_content.levels();
    const int index = m_header->currentLevelIndex();
    // A copy, so the items stay valid while the cells are made. An index past the last level gives
    // a default Level, and each slot is still visited.
    const Level level = index < levels.size() ? levels.at(index) : Level();
    for (int slot = 0; slot < m_grid->count(); ++slot) {
        placeSlot(slot, level.item(slot), full);
        if (!self)
            return false;
    }
    emit contentChanged();
    return true;
}

void GroupWidget::placeSlot(int index, const LevelItem &item, bool full)
{
    GroupLayoutItem *slot = m_grid->item(index);
    // Guarded pointers throughout: making a cell may run an event loop in which the old one is
    // deleted.
    QPointer<Cell> old = qobject_cast<Cell *>(slot->widget());
    int wanted = item.option(CellOption::Type).toInt();
    // A level shown while synchronized, by the operator or by the level timer, plays in step too.
    if (wanted == int(CellType::Live) && isSynchronized())
        wanted = int(CellType::Records);

    // Image, website and date-time cells stay through level changes untouched.
    const bool keep = old && !full
                   && (old->type() == int(CellType::File) || old->type() == int(CellType::Website) || old->type() == int(CellType::DateTime));
    // These two are made anew each time, even when the wanted type is the same.
    const bool rebuilt = old && (old->type() == int(CellType::Map) || old->type() == int(CellType::WebsiteEditCam));
    // On a level change a live cell whose item is live is reused and takes the new item; an image
    // cell stays although its item is live. With full set, the image cell gives way to a live one.
    // A map is replaced even by a map.
    bool reused = old && !rebuilt && (old->type() == wanted || keep);
    QPointer<Cell> cell = reused ? old : QPointer<Cell>(Cell::create(wanted, m_context, this));
    // A kept cell leaves here, before the item's options could change it.
    if (keep && old && slot->widget() == old)
        return;
    // The cell left its slot while a new one was made (replaced, closed): it is about to be
    // deleted.
    if (reused && (!old || slot->widget() != old)) {
        reused = false;
        cell = Cell::create(wanted, m_context, this);
    }
    // No cell could be made for this type, so the slot is emptied and the change announced.
    if (!cell) {
        slot->setWidget(nullptr, true);
        return;
    }
    applyItem(slot, cell, item, reused);
}

void GroupWidget::applyItem(GroupLayoutItem *slot, const QPointer<Cell> &cell, const LevelItem &item, bool reused)
{
    // The group and the position come first, before the item's options reach the cell.
    if (auto *position = qobject_cast<GroupCell *>(cell.data())) {
        position->setGroupId(m_content.groupRef().groupId());
        position->setGroupPosition(slot->index());
    }
    if (qobject_cast<CameraCell *>(cell.data())) {
        applyCamera(slot, cell, item, reused);
        return;
    }
    const int type = cell->type();
    const QVariant shown = item.option(CellOption::Content);
    if (isDeviceType(type) || isReappliedType(type) || type == int(CellType::MetadataCam)) {
        // The options go in before bind hands over the content, and both before the cell is
        // placed.
        cell->setOptions(item.options());
        CellFactory::bind(cell, shown);
        // A metadata camera cell kept on its slot is not placed again.
        if (type == int(CellType::MetadataCam) && reused)
            return;
        // Device and metadata camera cells are placed silently; buildLevel announces the finished
        // level once for all slots.
        place(slot, cell, !isDeviceType(type) && type != int(CellType::MetadataCam), reused);
        return;
    }
    // Empty and local-video cells: a kept one stays as it is.
    if (reused)
        return;
    cell->setOptions(item.options());
    place(slot, cell, true, reused);
}

void GroupWidget::applyCamera(GroupLayoutItem *slot, const QPointer<Cell> &cell, const LevelItem &item, bool reused)
{
    const OmCameraRef ref = LevelItem::cameraRefOption(item, CellOption::Content);
    // Compared before the options are applied, since those carry the new camera.
    const bool sameCamera = reused && qobject_cast<CameraCell *>(cell)->cameraRef() == ref;
    cell->setOptions(item.options());
    // The cell may be deleted in an event loop that runs while it takes its options; the guarded
    // pointer then reads null.
    if (!cell)
        return;
    if (sameCamera) {
        // Unchanged video keeps running; only what the cell shows is updated.
        cell->refresh();
        return;
    }
    // The bar comes before the camera, so that the cell opens at the bar's interval.
    if (isSynchronized())
        followBar(cell, Follow::Shared);
    qobject_cast<CameraCell *>(cell)->setCamera(ref);
    place(slot, cell, false, reused);
}

void GroupWidget::place(GroupLayoutItem *target, const QPointer<Cell> &cell, bool notify, bool reused)
{
    // A cell that left its slot while it took its item (a nested event loop of its own) is
    // about to be deleted: it is never put back.
    const QPointer<GroupLayoutItem> slot = target;
    // A new cell goes in whatever the slot holds; a reused one only if the slot still holds that
    // very cell.
    if (!cell || !slot || (reused && slot->widget() != cell))
        return;
    slot->setWidget(cell, notify);
}

QList<int> GroupWidget::realTimeSlots() const
{
    // Slot numbers rather than cells, because callers replace the cells while they go through the
    // list and the numbers stay good.
    QList<int> found;
    for (int slot = 0; slot < m_grid->count(); ++slot) {
        if (realTimeCell(cellAt(slot)))
            found << slot;
    }
    return found;
}

Cell *GroupWidget::replaceByCamera(int slot, int type, const OmCameraRef &ref, bool synchronized)
{
    Cell *made = Cell::create(type, m_context, this);
    auto *camera = qobject_cast<CameraCell *>(made);
    // Also reached when no cell was made, as deleting null does nothing. The slot keeps its old
    // cell.
    if (!camera) {
        delete made;
        return nullptr;
    }
    if (synchronized)
        followBar(camera, Follow::Shared);
    camera->setCamera(ref);
    // The slot stops, hides and deletes the cell it held.
    m_grid->item(slot)->setWidget(camera, true);
    return camera;
}

void GroupWidget::switchToRecordings()
{
    // Outside the mode, no real-time cell means that nothing happens, and a single one is switched
    // alone. Inside the mode even a single one joins the bar.
    const QList<int> found = realTimeSlots();
    // Out of synchronized playback one camera keeps its own controls; several play together
    // under the shared bar.
    if (!isSynchronized() && found.size() < 2) {
        for (int slot : found)
            replaceKeepingFocus(slot, int(CellType::Records));
        return;
    }
    // The bar starts before the cells open, so that they all open where it stands; on a
    // mosaic already synchronized, the cells that play apart come back to it.
    setSynchronized(true);
    for (int slot : found)
        replaceKeepingFocus(slot, int(CellType::Records), true);
}

void GroupWidget::switchToRealTime()
{
    for (int slot = 0; slot < m_grid->count(); ++slot) {
        auto *camera = qobject_cast<CameraCell *>(cellAt(slot));
        if (camera && camera->type() == int(CellType::Records))
            replaceKeepingFocus(slot, int(CellType::Live));
    }
    // The mode ends after the replacements, so that one pass gives new and kept cells alike their
    // own controls.
    setSynchronized(false);
}

void GroupWidget::setStreamType(int type)
{
    for (int slot : realTimeSlots()) {
        // Cells already of this type are left alone, so their video is not opened again.
        // Group-position cells count as real-time cells and are turned into the given type too.
        if (realTimeCell(cellAt(slot))->type() != type)
            replaceKeepingFocus(slot, type);
    }
}

void GroupWidget::replaceKeepingFocus(int slot, int type, bool synchronized)
{
    // The slot must hold a camera cell: the result is used without a check. Both callers have
    // tested their slots.
    auto *old = qobject_cast<CameraCell *>(cellAt(slot));
    // Focus and camera are read before the replacement, which stops the old cell and marks it for
    // deletion.
    const bool focus = old->omFocus();
    // A copy: the old cell goes with the replacement.
    const OmCameraRef ref = old->cameraRef();
    if (Cell *made = replaceByCamera(slot, type, ref, synchronized))
        made->setOmFocus(focus);
}

void GroupWidget::forceRecording(bool on)
{
    OmConnection *connection = m_context ? m_context->connection() : nullptr;
    OmCameras *cameras = connection ? connection->cameras() : nullptr;
    if (!cameras)
        return;
    // Applies to the real-time cells only. A cell whose camera is not valid at the moment is
    // skipped.
    for (int slot : realTimeSlots()) {
        const OmCamera camera = realTimeCell(cellAt(slot))->camera();
        if (camera.isValid())
            cameras->forceRecording(camera.ref(), on);
    }
}

void GroupWidget::acquitAlarms()
{
    OmConnection *connection = m_context ? m_context->connection() : nullptr;
    OmCameras *cameras = connection ? connection->cameras() : nullptr;
    if (!cameras)
        return;
    // The camera must be known at this moment, although only its reference is sent.
    for (int slot : realTimeSlots()) {
        CameraCell *cell = realTimeCell(cellAt(slot));
        if (cell->camera().isValid())
            cameras->acquit(cell->cameraRef());
    }
}

void GroupWidget::onGroupMenuAction(int action, const QVariant &value)
{
    for (int slot = 0; slot < m_grid->count(); ++slot) {
        if (auto *viewerCell = qobject_cast<ViewerCell *>(cellAt(slot)))
            viewerCell->applyGroupOption(action, value);
    }
}

void GroupWidget::toggleCameraObjects()
{
    // Goes through the header's action, and so takes the same path as choosing the entry in its
    // menu.
    m_header->cameraObjectsAction()->trigger();
}

void GroupWidget::addCamerasToScene(const QList<OmCameraRef> &cameras)
{
    if (cameras.isEmpty())
        return;
    if (m_busy) {
        // Appended, so several requests made during one build add up, whereas a later content
        // replaces an earlier one.
        m_pendingCameras += cameras;
        return;
    }
    m_busy = true;
    int next = 0;
    for (int slot = 0; slot < m_grid->count() && next < cameras.size(); ++slot) {
        const Cell *cell = cellAt(slot);
        // A slot without a cell counts as free, like one with an empty cell. Five cameras on a
        // grid with three free slots fill those in slot order, and the warning follows for the
        // other two.
        if (cell && cell->type() != int(CellType::Empty))
            continue;
        // A synchronized mosaic plays the added cameras in step with the others.
        const int type = int(isSynchronized() ? CellType::Records : CellType::Live);
        Cell *made = Cell::create(type, m_context, this);
        auto *camera = qobject_cast<CameraCell *>(made);
        if (!camera) {
            delete made;
            break;
        }
        // The cell gets type and content as options, just as if a level item had described it.
        LevelItem item;
        item.setOption(CellOption::Type, type);
        item.setOption(CellOption::Content, QVariant::fromValue(cameras.at(next)));
        camera->setOptions(item.options());
        if (isSynchronized())
            followBar(camera, Follow::Shared);
        camera->setCamera(cameras.at(next));
        m_grid->item(slot)->setWidget(camera, true);
        ++next;
    }
    if (next < cameras.size())
        MosaicMessageBox::warning(this, tr("Warning"),
                                  tr("Objects could not be placed in the Scene because there were not enough "
                                     "empty Cells."));
    emit contentChanged();
    finishBuild();
}

QJsonValue GroupWidget::saveState() const
{
    QJsonArray cells;
    for (int slot = 0; slot < m_grid->count(); ++slot) {
        const Cell *cell = cellAt(slot);
        // A slot without a cell is written with type -1 rather than left out, because restoreState
        // matches array position to slot number.
        cells.append(cell ? QJsonObject{{"type", cell->type()}, {"cell", cell->saveState()}}
                          : QJsonObject{{"type", -1}, {"cell", QJsonValue()}});
    }
    return QJsonObject{{"content", m_content.toJson()}, {"ru", isSynchronized()}, {"cells", cells}};
}

void GroupWidget::restoreState(const QJsonValue &value)
{
    const QJsonObject state = value.toObject();
    GroupContent content;
    content.fromJson(state.value("content"));
    // The content builds the whole mosaic first; the saved cell states are then laid over it slot
    // by slot.
    setContent(content);
    // Switched before the cells take their states, since this replaces live cells and would
    // discard a state restored earlier.
    if (state.value("ru").toBool(false))
        switchToRecordings();
    const QJsonArray cells = state.value("cells").toArray();
    // Slots without a saved element keep the cell the content built.
    for (int slot = 0; slot < m_grid->count() && slot < cells.size(); ++slot) {
        const QJsonObject saved = cells.at(slot).toObject();
        const int type = saved.value("type").toInt(0);
        Cell *cell = cellAt(slot);
        // A cell of the saved type takes the state in place; another type is made anew and
        // replaces it.
        if (!cell || cell->type() != type)
            cell = Cell::create(type, m_context, this);
        // When no cell can be made, the slot keeps the one built from the content.
        if (!cell)
            continue;
        cell->restoreState(saved.value("cell"));
        m_grid->item(slot)->setWidget(cell, true);
    }
}

QJsonValue GroupWidget::stateFromLegacy(const QByteArray &bytes)
{
    QDataStream stream(bytes);
    quint32 version = 0;
    stream >> version;
    // A stream too short for a version, or a version up to and including 0x1FFFF, gives an empty
    // object; 0x20000 is the first that is read on.
    if (stream.status() != QDataStream::Ok || version <= LegacyStateVersion)
        return QJsonObject();
    // Set before the content is read, because it fixes how Qt's types are coded in the stream.
    stream.setVersion(13);
    GroupContent content;
    bool synchronized = false;
    stream >> content >> synchronized;
    QJsonArray cells;
    // A stream that breaks off keeps the cells read so far; restoreState then leaves the remaining
    // slots as the content built them.
    for (int i = 0; i < content.layout().count() && stream.status() == QDataStream::Ok; ++i) {
        qint32 type = 0;
        QByteArray cell;
        stream >> type >> cell;
        if (stream.status() != QDataStream::Ok)
            break;
        cells.append(QJsonObject{{"type", type}, {"cell", Cell::stateFromLegacy(cell, type)}});
    }
    return QJsonObject{{"content", content.toJson()}, {"ru", synchronized}, {"cells", cells}};
}

void GroupWidget::saveMosaic()
{
    OmConnection *connection = m_context ? m_context->connection() : nullptr;
    OmGroup group(connection);
    // The saved mosaic is the grid as it stands on screen, written as a single level; the levels
    // of the content are not carried over.
    const Layout grid = m_grid->omLayout();
    group.setLayout(grid);
    group.setRows(grid.height());
    group.setCols(grid.width());
    group.setPushMode(false);
    group.setFullScreen(false);
    group.setStayOnTop(false);
    Level level;
    level.setName(QStringLiteral("level 0"));
    level.setSeconds(10);
    for (int slot = 0; slot < m_grid->count(); ++slot) {
        LevelItem item;
        // Each slot gets an item, so an empty one is saved with its position alone.
        item.setPos(slot);
        const Cell *cell = cellAt(slot);
        const int type = cell ? cell->type() : -1;
        // One such cell stops the whole save, before anything has been changed or sent.
        if (isPlanOrWidgetType(type)) {
            MosaicMessageBox::critical(this, tr("Error"),
                                       tr("It is not possible to save a Plan/Widget in a Mosaic. Instead, save "
                                          "the Desk from the \"Ormelian Client\" menu."));
            return;
        }
        // Other kinds, recordings among them, add nothing here and are saved as a bare position.
        if (type == int(CellType::Live) || type == int(CellType::Alarm) || type == int(CellType::Replay)) {
            // Only options the cell really has are copied; the others stay absent from the item.
            for (int key : {CellOption::KeepRatio, CellOption::HideMenu, CellOption::Stream}) {
                if (cell->hasOption(key))
                    item.setOption(key, cell->option(key));
            }
            item.setOption(CellOption::Type, type);
            if (const auto *camera = qobject_cast<const CameraCell *>(cell))
                item.setOption(CellOption::Content, QVariant::fromValue(camera->cameraRef()));
        }
        level.addItem(item);
    }
    if (!connection || !connection->groups() || !connection->groups()->isEditable()) {
        MosaicMessageBox::critical(this, tr("Error"),
                                   tr("Mosaics can be saved only on a connected server of API version 1.2."));
        return;
    }
    group.setLevels({level});

    GroupDialog dialog(group);
    dialog.setSaveMode(true);
    // The dialog runs its own event loop, in which this mosaic may be closed and deleted.
    const QPointer<GroupWidget> self(this);
    const int result = dialog.exec();
    if (!self || result != QDialog::Accepted)
        return;
    // The connection may have been replaced while the dialog was open; the mosaic belongs to
    // the master server either way.
    const OmConnection *now = m_context->connection();
    const OmGroupRef saved = now ? OmGroupRef(now->rootId(), now->nodeId(), dialog.group().id())
                                 : OmGroupRef(m_context->server().id(), 0, dialog.group().id());
    // From here on the mosaic counts as a server one: title() takes its name from the group, and
    // unlocking it loads the group again.
    m_content.setGroupRef(saved);
    m_header->setContent(m_content);
    emit m_grid->contentChanged();
}

Cell *GroupWidget::cellAt(int slot) const
{
    // Null for an index out of range, for a slot without a widget and for a widget that is not a
    // Cell.
    return qobject_cast<Cell *>(m_grid->widgetAt(slot));
}

CellSlots *GroupWidget::cellSlots() const
{
    return m_grid;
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
        if (!cell || cell->type() == int(CellType::Empty))
            ++empty;
    }
    return empty;
}

void GroupWidget::moveFocus(int dx, int dy)
{
    Cell *current = focusedCell();
    // Steps over cells that cannot take the focus. In a row of three whose middle cell is not
    // focusable, moving right from the first lands on the third. At the edge the focus stays where
    // it was.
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
    // In this mode the axes steer the focus and never reach the cell: x 50 and y -10 move it one
    // cell to the right, as -10 lies in the dead zone.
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
    // Without a current profile, default bindings are used.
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
    // Button 0 also toggles the mode, but only while it has no action of its own and no button is
    // bound to moving the focus.
    if (button == toggle || (button == 0 && action == 0 && toggle == -1)) {
        cell->setMovingGroupFocus(!cell->hasMovingGroupFocus());
        return;
    }
    // While the focus is being moved, buttons are kept from the cell, as the axes are.
    if (!cell->hasMovingGroupFocus())
        cell->joystickButtonPressed(button);
}

void GroupWidget::setLocked(bool locked)
{
    // Sets the state without going through onLock, so nothing is loaded again and no save is
    // scheduled.
    m_locked = locked;
    m_header->setLocked(locked);
}

void GroupWidget::onLock(bool lock)
{
    m_locked = lock;
    // Unlocking a server mosaic builds it again from the group as the connection now holds it, so
    // cells changed since then are replaced.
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
        // Read before the switch to full screen, so that leaving it can bring back the same window
        // state.
        m_wasMaximized = top->isMaximized();
        top->showFullScreen();
        emit hideTreeRequested();
        return;
    }
    // Leaving full screen acts only on a window that is in it: a maximised window stays maximised.
    if (!top->isFullScreen())
        return;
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
    // Worked out before the bar is shown, since showing it is what turns the mode on. The bar is
    // reset only on a real start; a repeated call leaves it where it stands.
    const bool starting = on && !isSynchronized();
    if (on) {
        m_controls->show();
        if (starting && m_resetControls)
            m_resetControls();
        m_header->synchronizedButton()->hide();
        m_header->liveButton()->show();
    } else {
        m_controls->hide();
        // Offered only for several cells on a single level: 4 cells with one level show it, 4
        // cells with three levels or a lone cell do not.
        m_header->synchronizedButton()->setVisible(cells > 1 && levels < 2);
        m_header->liveButton()->hide();
    }
    for (QWidget *button : m_header->groupCommandButtons())
        button->setVisible(cells >= 2 && levels < 2);
    // Every recordings cell plays under the shared bar while it shows, and with its own
    // controls once it goes.
    for (int slot = 0; slot < m_grid->count(); ++slot)
        followBar(cellAt(slot), on ? Follow::Shared : Follow::Own);
}

void GroupWidget::followBar(Cell *cell, Follow how)
{
    // Does nothing for an empty slot, or when the maker of the bar gave no follow function.
    if (cell && m_followControls)
        m_followControls(cell, how);
}

void GroupWidget::keepInStep()
{
    // A build puts each cell it makes under the bar or not as the mode wants, before its camera.
    if (m_busy)
        return;
    // Milder than setSynchronized, which forces each cell under the bar: here a cell that plays at
    // its own time is left to it.
    const Follow how = isSynchronized() ? Follow::SharedUnlessOwnTime : Follow::Own;
    for (int slot = 0; slot < m_grid->count(); ++slot)
        followBar(cellAt(slot), how);
}

bool GroupWidget::isSynchronized() const
{
    // isHidden tells only whether the bar itself was hidden. isVisible would also turn false when
    // the whole mosaic is out of sight, and the mode would seem to end.
    return !m_controls->isHidden();
}

QString GroupWidget::title() const
{
    if (m_content.hasGroupRef()) {
        OmConnection *connection = m_context ? m_context->connection() : nullptr;
        OmGroups *groups = connection ? connection->groups() : nullptr;
        const OmGroup group = groups ? groups->get(m_content.groupRef()) : OmGroup();
        // With no connection, or a group it does not know, the title is empty rather than an
        // outdated name.
        if (group.isNull())
            return QString();
        const ProfileSettings *profile = ProfileSettings::current();
        // Codes are shown unless the profile turns them off: display code 12 and name Lobby give
        // "(12) Lobby", while code 0 gives just "Lobby".
        const bool codes = !profile || profile->value(ProfileSettings::InterfaceCodeVueFrameEnabled, true).toBool();
        const QString prefix = group.displayCode() > 0 && codes ? QStringLiteral("(%1) ").arg(group.displayCode())
                                                                : QString();
        return QStringLiteral("%1%2").arg(prefix, group.name());
    }
    // A single slot that holds a widget gets no title here; the content's name is used for larger
    // grids.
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
    // With the window's top at 0, a hidden header appears at pointer rows 0 and 1 and a shown one
    // stays down to row 249. The taller band lets the pointer reach the header's buttons without
    // losing it.
    const QRect band(frame.left(), frame.top(), frame.width(), m_header->isHidden() ? 2 : 250);
    m_header->setVisible(band.contains(QCursor::pos()));
}

void GroupWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Going into or out of full screen normally resizes the mosaic, which brings the header's
    // state up to date here.
    updateHeaderVisibility();
}

void GroupWidget::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    updateHeaderVisibility();
}
