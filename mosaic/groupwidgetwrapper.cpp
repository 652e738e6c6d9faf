/*
 * Moves a pane between the layout chooser, a busy page, the mosaic and the editor, and turns
 * drops, typed codes and saved states into contents for the mosaic. A chosen, dropped or typed
 * content enters through setContent(), which leaves the work to showContent(): that passes it to
 * the mosaic widget, or connects to the object that may bring what is missing and runs again when
 * it emits. Meanwhile saveState() returns m_awaitedState, if one is held, instead of the mosaic's
 * own state. Snapshots pass through snapshotPath(), which settles both the file and the cell to
 * shoot.
 */
#include "mosaic/groupwidgetwrapper.h"

#include "cells/cameracell.h"
#include "cells/cell.h"
#include "cells/cellspinner.h"
#include "cells/viewercell.h"
#include "connection/omconnection.h"
#include "core/apparguments.h"
#include "core/appstate.h"
#include "model/omcamera.h"
#include "model/omcameras.h"
#include "model/omdatetimes.h"
#include "model/omdevices.h"
#include "model/omgroup.h"
#include "model/omgroups.h"
#include "model/omimages.h"
#include "model/omscreen.h"
#include "model/omscreens.h"
#include "model/omwebsites.h"
#include "mosaic/cameralistdrop.h"
#include "mosaic/cellsnapshot.h"
#include "mosaic/editgroupwidget.h"
#include "mosaic/grouplayout.h"
#include "mosaic/groupwidget.h"
#include "mosaic/groupwidgetplaceholder.h"
#include "mosaic/shuttersound.h"
#include "mosaic/snapshotfilename.h"
#include "mosaic/viewcodekeys.h"
#include "session/clientshell.h"
#include "session/context.h"

#include <QDataStream>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QJsonObject>
#include <QMimeData>
#include <QPointer>
#include <QShortcut>
#include <QStackedLayout>
#include <QTimeZone>

namespace {

// These names are part of the saved format, written here in several places and read back by
// restoreState(). With another spelling, states already saved would seem to lack the key, and a
// missing index falls back to the chooser page.
const QString IndexKey = QStringLiteral("index");
const QString LockedKey = QStringLiteral("locked");
const QString GroupWidgetKey = QStringLiteral("groupWidget");

} // namespace

GroupWidgetWrapper::GroupWidgetWrapper(const QSharedPointer<Context> &context, QWidget *parent)
    : QWidget(parent), m_context(context)
{
    m_pages = new QStackedLayout(this);
    m_placeHolder = new GroupWidgetPlaceHolder(m_context, this);
    // The chooser may not keep a small window (an alarm pop-up) from its size while a mosaic
    // shows: a hidden page of the stack still counts in its minimum size.
    m_placeHolder->layout()->setSizeConstraint(QLayout::SetNoConstraint);
    // With an Ignored policy Qt leaves a widget's size hints out of the minimum it computes for
    // the layout item. The editor page gets the same treatment below.
    m_placeHolder->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    m_spinner = new CellSpinner(this);
    m_group = new GroupWidget(m_context, this);
    // The pages must be added in the order of the Page enum, because showPage() uses its values
    // directly as stack indexes.
    m_pages->addWidget(m_placeHolder);
    m_pages->addWidget(m_spinner);
    m_pages->addWidget(m_group);
    m_editor = new EditGroupWidget(m_context, this);
    m_editor->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    m_pages->addWidget(m_editor);

    connect(m_placeHolder, &GroupWidgetPlaceHolder::layoutClicked, this,
            [this](const Layout &layout) { setContent(GroupContent::fromLayout(layout)); });
    connect(m_placeHolder, &GroupWidgetPlaceHolder::closeTabRequested, this, &GroupWidgetWrapper::closeTabRequested);
    connect(m_group, &GroupWidget::closeTabRequested, this, &GroupWidgetWrapper::closeTabRequested);
    connect(m_group, &GroupWidget::hideTreeRequested, this, &GroupWidgetWrapper::hideTreeRequested);
    connect(m_group, &GroupWidget::showTreeRequested, this, &GroupWidgetWrapper::showTreeRequested);
    connect(m_group, &GroupWidget::contentChanged, this, &GroupWidgetWrapper::contentChanged);
    // Queued: the mosaic finishes its own handling before the frame replaces its content.
    connect(m_group, &GroupWidget::cleared, this, [this]() { setContent(GroupContent()); }, Qt::QueuedConnection);
    connect(m_editor, &EditGroupWidget::closeTriggered, this, [this]() { setContent(GroupContent()); },
            Qt::QueuedConnection);

    ViewCodeKeys::Host keys;
    // The frame also takes Ctrl+L to the cells.
    keys.extraKeys = QStringList{QStringLiteral("Ctrl+L")};
    keys.helpText = tr("{/(num)/}:change cell   {/+(num)/}:change window   {/(num)-(num)/}:show cell in the "
                       "passif screen   {/*}:show name");
    // Looked up at each call, not captured once, so the keys follow the context when its
    // connection changes.
    keys.connection = [this] { return m_context ? m_context->connection() : nullptr; };
    // The connection handed in is not used: setContent() looks up the current one itself and waits
    // if there is none.
    keys.showCamera = [this](OmConnection *, const OmCamera &camera) {
        setContent(GroupContent::fromCamera(camera, int(CellType::Live)));
    };
    keys.showGroup = [this](OmConnection *, const OmGroup &group) { setContent(GroupContent::fromGroup(group)); };
    keys.escapeRest = [this] { setFullScreen(false); };
    m_keys = new ViewCodeKeys(this, m_group, keys);
    setupShortcuts();
    setAcceptDrops(true);
    showPage(ChooserPage);
}

GroupWidgetWrapper::~GroupWidgetWrapper()
{
    // Both connections run lambdas that use the pages. Qt would cut them only in the QObject
    // destructor, after the child widgets are deleted, so they are cut here while everything still
    // exists.
    disconnect(m_waitConnection);
    disconnect(m_groupWatch);
    // The pages go before the frame's QObject does: their changes reach nobody, least of all
    // a pane in its own destruction.
    blockSignals(true);
    m_pages->blockSignals(true);
}

// Pages and waits --------------------------------------------------------------------------------

void GroupWidgetWrapper::showPage(int page)
{
    // The index can come from a saved state. With four pages, 7 or -1 would name none of them, so
    // the chooser shows instead.
    if (page < 0 || page >= m_pages->count())
        page = ChooserPage;
    m_pages->setCurrentIndex(page);
}

int GroupWidgetWrapper::currentPage() const
{
    return m_pages->currentIndex();
}

// The connection handle itself serves as the flag. showContent() clears it before deciding
// anything, so a valid handle means that its latest run ended in a wait.
bool GroupWidgetWrapper::isWaiting() const
{
    return bool(m_waitConnection);
}

// The content is captured by value because the retry runs long after the caller's reference is
// gone. The retry calls showContent() and not setContent(), which would drop m_awaitedState
// although the content may still have to wait. The connection is not single-shot by itself:
// showContent() disconnects it as its first step.
template<class Sender, class Signal>
void GroupWidgetWrapper::waitFor(const Sender *sender, Signal signal, const GroupContent &content)
{
    m_waitConnection = connect(sender, signal, this, [this, content]() { showContent(content); });
}

void GroupWidgetWrapper::setContent(const GroupContent &content)
{
    // A new choice replaces whatever a restore or an earlier choice was still waiting to show.
    m_awaitedState.reset();
    const QPointer<GroupWidgetWrapper> self(this);
    showContent(content);
    // Saved as the state that shows it: a content that only names its mosaic or its camera is
    // built from the server after a restore, as it is now.
    if (self && isWaiting() && (content.hasGroupRef() || content.hasCameraRef() || !content.isLayoutEmpty())) {
        // The padlock is recorded as closed only for a content that brings its own layout. One
        // that merely names a mosaic has no cells to restore, so it is saved as unlocked and
        // restoreState() asks the server for it again.
        const bool locked = m_group->isLocked() && !content.isLayoutEmpty();
        // The mosaic page is recorded although the busy page is showing, since the state describes
        // the pane as it will be once the wait ends.
        m_awaitedState = QJsonObject{{IndexKey, MosaicPage},
                                     {LockedKey, locked},
                                     {GroupWidgetKey, QJsonObject{{QStringLiteral("content"), content.toJson()}}}};
    }
}

// Works through what the content needs, outermost first: the connection, then the cluster node,
// its collection and the entry itself. The first one missing decides which signal to wait for. For
// a camera on a node not yet known, the first run waits for nodesAdded; when the node is there but
// the camera is not listed, the next run waits for the node's camera collection to update; the run
// after that can fill the mosaic.
void GroupWidgetWrapper::showContent(const GroupContent &content)
{
    // Both go before anything new is shown: an old wait could bring back an earlier content, and
    // an old watch would overwrite the new one with changes to the mosaic shown before.
    disconnect(m_waitConnection);
    disconnect(m_groupWatch);
    // Cleared so that isWaiting() is false further down unless this run arms a wait.
    m_waitConnection = {};
    m_groupWatch = {};

    // Building the cells runs the event loop: the window, and this frame with it, may go.
    const QPointer<GroupWidgetWrapper> self(this);
    OmConnection *connection = m_context ? m_context->connection() : nullptr;
    if (!connection && m_context) {
        waitFor(m_context.data(), &Context::connectionChanged, content);
    } else if (!connection) {
        // A pane without a server has nothing to wait for.
        m_group->setContent(content);
    } else if (content.hasCameraRef()) {
        const OmCameraRef &ref = content.cameraRef();
        OmConnection *node = connection->nodeConnection(ref.nodeId());
        // A camera of a cluster node arrives in that node's collection.
        OmCameras *cameras = node ? node->cameras() : nullptr;
        if (!node) {
            // Any added node triggers the retry. If it is a different one, the lookup fails again
            // and the same wait is armed anew.
            waitFor(connection, &OmConnection::nodesAdded, content);
        } else if (!cameras) {
            // Collections come with the connection: only another connection can bring one.
            waitFor(m_context.data(), &Context::connectionChanged, content);
        } else {
            // A null camera means it is not listed yet. Once found, a content without cells
            // becomes a single live cell for it, while one that has its own is passed on
            // unchanged.
            const OmCamera camera = cameras->get(ref);
            if (camera.isNull())
                waitFor(cameras, &OmCameras::updated, content);
            else
                m_group->setContent(content.isEmpty() ? GroupContent::fromCamera(camera, int(CellType::Live)) : content);
        }
    } else if (content.hasGroupRef()) {
        OmGroups *groups = connection->groups();
        if (!groups) {
            waitFor(m_context.data(), &Context::connectionChanged, content);
        } else {
            const OmGroup group = groups->get(content.groupRef());
            if (group.isNull()) {
                waitFor(groups, &OmGroups::updated, content);
            } else {
                // Kept in a local because watchGroup() reads the group reference from it after the
                // mosaic has been filled.
                const GroupContent shown = content.isEmpty() ? GroupContent::fromGroup(group) : content;
                m_group->setContent(shown);
                // The watch is armed on this frame, so it must not be reached if the frame went
                // away while the cells were built.
                if (!self)
                    return;
                watchGroup(connection, shown);
            }
        }
    } else {
        m_group->setContent(content);
    }
    if (!self)
        return;

    if (isWaiting()) {
        showPage(BusyPage);
    } else {
        // The content has arrived, so from here on saveState() reads the mosaic itself again.
        m_awaitedState.reset();
        // Judged by what the mosaic widget now holds: an empty content, such as the one set when
        // the editor closes, leads back to the chooser.
        showPage(m_group->content().isLayoutEmpty() ? ChooserPage : MosaicPage);
    }
    // Done for a wait as well as for a shown content, as either can change what saveState()
    // returns. The shell may not exist, hence the test.
    if (ClientShell *shell = ClientShell::instance())
        shell->scheduleSave();
}

void GroupWidgetWrapper::watchGroup(OmConnection *connection, const GroupContent &shown)
{
    // The group of a cluster node changes in that node's collection: the master's holds other
    // groups under the same numbers.
    const OmGroupRef ref = shown.groupRef();
    // Falls back to the master's collection when the node or its groups are not there.
    OmConnection *node = connection->nodeConnection(ref.nodeId());
    OmGroups *groups = node && node->groups() ? node->groups() : connection->groups();
    // Only the number is captured, as the reference is a local of this method. The padlock is read
    // when the update arrives, so closing it later stops the following without touching the
    // connection. Changes that arrive while it is closed are skipped, not kept for later.
    m_groupWatch = connect(groups, &OmGroups::updated, this,
                           [this, id = ref.groupId()](const OmGroupMap &, const OmGroupMap &updated, const OmGroupMap &) {
                               // The mosaic is set directly and not through showContent(), which
                               // would cut this very watch and choose the page again.
                               const auto changed = updated.constFind(id);
                               if (changed != updated.cend() && !m_group->isLocked())
                                   m_group->setContent(GroupContent::fromGroup(changed.value()));
                           });
}

void GroupWidgetWrapper::editGroup(const OmGroup &group)
{
    // Read before the switch to the editor page, after which the answer would be false every time.
    const bool showingMosaic = currentPage() == MosaicPage;
    // Without this, a save during editing would still write the content awaited before. Now it
    // writes the chooser page, as saveState() does for the editor.
    m_awaitedState.reset();
    m_editor->setGroup(group);
    showPage(EditorPage);
    if (showingMosaic)
        m_group->setContent(GroupContent());
}

// The reference belongs to the mosaic widget. During a wait it still gives what that widget held
// before, not the awaited content, because showContent() hands nothing over until the wait ends.
const GroupContent &GroupWidgetWrapper::content() const
{
    return m_group->content();
}

QString GroupWidgetWrapper::title() const
{
    return m_group->title();
}

int GroupWidgetWrapper::emptyCellCount() const
{
    return currentPage() == MosaicPage ? m_group->emptyCellCount() : -1;
}

void GroupWidgetWrapper::addCamerasToScene(const QList<OmCameraRef> &cameras)
{
    if (currentPage() == MosaicPage)
        m_group->addCamerasToScene(cameras);
}

// Changes the page only and arms no wait, so the busy page stays until a later call such as
// setContent() or restoreState() replaces it.
void GroupWidgetWrapper::showLoading()
{
    showPage(BusyPage);
}

void GroupWidgetWrapper::setActive(bool active)
{
    if (active) {
        // An empty slot 0 has no cell, and then the focus is not moved.
        if (Cell *cell = m_group->cellAt(0))
            cell->setOmFocus(true);
        return;
    }
    Cell *cell = m_group->focusedCell();
    if (!cell)
        return;
    m_keys->cancel();
    cell->setOmFocus(false);
}

void GroupWidgetWrapper::setFullScreen(bool on)
{
    if (currentPage() == MosaicPage) {
        m_group->setFullScreen(on);
        return;
    }
    QWidget *top = window();
    if (on) {
        // Read before the switch, because showFullScreen() clears the window's maximised state. A
        // maximised window taken full screen here therefore comes back maximised, and any other
        // comes back in its normal size.
        m_wasMaximized = top->isMaximized();
        top->showFullScreen();
    } else if (top->isFullScreen()) {
        // Escape reaches here on any page: a window that was never full screen keeps its state.
        if (m_wasMaximized)
            top->showMaximized();
        else
            top->showNormal();
    }
}

// State ------------------------------------------------------------------------------------------

QJsonValue GroupWidgetWrapper::saveState() const
{
    // Handed back whole, so a restored state that has not been shown yet survives any number of
    // saves and restarts.
    if (m_awaitedState)
        return *m_awaitedState;
    // The edited group is not part of the state, so an open editor is saved as the chooser.
    const int page = currentPage() == EditorPage ? ChooserPage : currentPage();
    return QJsonObject{{IndexKey, page}, {LockedKey, m_group->isLocked()}, {GroupWidgetKey, m_group->saveState()}};
}

// A state takes one of three ways: an unlocked server mosaic is built anew from the server, a
// camera that is only named is awaited, and the rest is rebuilt from the saved cells. The first
// two end in showContent(), which also chooses the page.
void GroupWidgetWrapper::restoreState(const QJsonValue &state)
{
    m_awaitedState.reset();
    const AppArguments *arguments = AppState::arguments();
    // With this argument the saved state is not used at all: no cells are built and nothing is
    // awaited.
    if (arguments && arguments->isSet(QStringLiteral("safe"))) {
        showPage(ChooserPage);
        return;
    }
    const QJsonObject object = state.toObject();
    // The editor has nothing to show after a restore.
    int index = object.value(IndexKey).toInt(ChooserPage);
    if (index == EditorPage)
        index = ChooserPage;

    bool locked = false;
    // States from stateFromLegacy() carry no padlock key. For those the shell decides while it
    // restores a desk: if restoreFromServer() is false, the mosaic counts as locked and its saved
    // cells are used. Outside such a restore it counts as unlocked.
    if (object.contains(LockedKey)) {
        locked = object.value(LockedKey).toBool();
    } else if (ClientShell *shell = ClientShell::instance(); shell && shell->isRestoringDesk()) {
        locked = !shell->restoreFromServer();
    }
    const QJsonValue saved = object.value(GroupWidgetKey);
    GroupContent content;
    content.fromJson(saved.toObject().value(QStringLiteral("content")));
    if (!locked && content.hasGroupRef()) {
        // Rebuilt from the server's current definition of the mosaic, which it then follows.
        m_group->setLocked(false);
        // Takes the saved cells out, leaving the reference from which showContent() builds the
        // mosaic with fromGroup().
        content.setLayout(Layout());
        content.setLevels({});
        // Set before the call, since showContent() clears it again if the mosaic can be shown at
        // once, and since the frame may be gone afterwards.
        m_awaitedState = state;
        showContent(content);
        return;
    }
    if (content.hasCameraRef() && content.isLayoutEmpty()) {
        // Only named, as it was saved while awaited: built once the server lists the camera.
        m_awaitedState = state;
        showContent(content);
        return;
    }
    // What gets here is locked or names no server mosaic. With the padlock closed, a group watch
    // left from an earlier content changes nothing either.
    m_group->setLocked(true);
    // The page a window's restore shows (loading) stays until the saved mosaic is built.
    m_group->restoreState(saved);
    // A busy page saved while a content was awaited has nothing to wait for any more.
    if (index == BusyPage && !isWaiting())
        index = m_group->content().isLayoutEmpty() ? ChooserPage : MosaicPage;
    showPage(index);
}

// Reads a version number, then the page index and the mosaic's own block, which GroupWidget
// converts. Bytes that are too short or carry a low version give an empty object, and
// restoreState() turns that into the chooser page.
QJsonValue GroupWidgetWrapper::stateFromLegacy(const QByteArray &bytes)
{
    QDataStream stream(bytes);
    quint32 version = 0;
    stream >> version;
    // The lowest version accepted is 0x20000, that is 131072. Empty input fails the status test,
    // as reading past the end sets it.
    if (stream.status() != QDataStream::Ok || version <= 0x1FFFF)
        return QJsonObject();
    // Fixed before the remaining fields are read, so that their decoding does not depend on the Qt
    // version in use.
    stream.setVersion(QDataStream::Qt_5_0);
    qint8 index = 0;
    QByteArray group;
    stream >> index >> group;
    // The padlock key is left out on purpose of restoreState(), which treats its absence as a case
    // of its own.
    return QJsonObject{{IndexKey, int(index)}, {GroupWidgetKey, GroupWidget::stateFromLegacy(group)}};
}

// Drops ------------------------------------------------------------------------------------------

bool GroupWidgetWrapper::sameServer(const QUuid &rootId) const
{
    // A reference's numbers mean something only on the server it came from; on another they could
    // name a different camera or mosaic.
    return m_context && rootId == m_context->server().id();
}

void GroupWidgetWrapper::dragEnterEvent(QDragEnterEvent *event)
{
    const QMimeData *data = event->mimeData();
    // For a foreign server the event is left untouched, so this frame does not accept the drag.
    auto decide = [this, event](const QUuid &rootId) {
        if (sameServer(rootId))
            event->acceptProposedAction();
    };
    // The first format that matches decides. droppedContent() tests in the same order, so data
    // offering several formats is judged by the same one on entering and on dropping.
    if (data->hasFormat(QLatin1String(OmCameraRef::mimeType)))
        decide(OmCameraRef::fromByteArray(data->data(QLatin1String(OmCameraRef::mimeType))).rootId());
    else if (data->hasFormat(QLatin1String(OmDeviceRef::mimeType)))
        decide(OmDeviceRef::fromByteArray(data->data(QLatin1String(OmDeviceRef::mimeType))).rootId());
    else if (data->hasFormat(QLatin1String(OmGroupRef::mimeType)))
        decide(OmGroupRef::fromByteArray(data->data(QLatin1String(OmGroupRef::mimeType))).rootId());
    else if (data->hasFormat(QLatin1String(OmScreenRef::mimeType)))
        decide(OmScreenRef::fromByteArray(data->data(QLatin1String(OmScreenRef::mimeType))).rootId());
    else if (data->hasFormat(QLatin1String(OmWebsiteRef::mimeType)) || data->hasFormat(QLatin1String(OmImageRef::mimeType))
             || data->hasFormat(QLatin1String(OmDateTimeRef::mimeType))
             || data->hasFormat(QLatin1String(CameraListDrop::MimeType)))
        event->acceptProposedAction();
    else
        QWidget::dragEnterEvent(event);
}

void GroupWidgetWrapper::dropEvent(QDropEvent *event)
{
    const QMimeData *data = event->mimeData();
    // droppedContent() reads anything that is not one of the first seven formats as a camera list,
    // so only data with one of these eight may reach it. A new format has to be added here, in
    // dragEnterEvent() and there.
    const bool known = data->hasFormat(QLatin1String(OmCameraRef::mimeType))
                    || data->hasFormat(QLatin1String(OmDeviceRef::mimeType))
                    || data->hasFormat(QLatin1String(OmGroupRef::mimeType))
                    || data->hasFormat(QLatin1String(OmScreenRef::mimeType))
                    || data->hasFormat(QLatin1String(OmWebsiteRef::mimeType))
                    || data->hasFormat(QLatin1String(OmImageRef::mimeType))
                    || data->hasFormat(QLatin1String(OmDateTimeRef::mimeType))
                    || data->hasFormat(QLatin1String(CameraListDrop::MimeType));
    if (!known) {
        QWidget::dropEvent(event);
        return;
    }
    GroupContent content;
    if (!droppedContent(data, &content))
        return;
    setContent(content);
    event->acceptProposedAction();
}

// The output is written only on the paths that return true, so after false the caller's content is
// as it was. Each branch needs its collection, which is missing without a connection.
bool GroupWidgetWrapper::droppedContent(const QMimeData *data, GroupContent *content) const
{
    OmConnection *connection = m_context ? m_context->connection() : nullptr;
    if (data->hasFormat(QLatin1String(OmCameraRef::mimeType))) {
        const OmCameraRef ref = OmCameraRef::fromByteArray(data->data(QLatin1String(OmCameraRef::mimeType)));
        OmCameras *cameras = connection ? connection->cameras() : nullptr;
        if (!sameServer(ref.rootId()) || !cameras)
            return false;
        const OmCamera camera = cameras->get(ref);
        // A reference that carries a valid time opens a recordings cell and is passed on itself,
        // because the time is in the reference and not in the camera. Without one the camera opens
        // live.
        if (ref.hasTime() && ref.time().isValid())
            *content = GroupContent::fromCameraRef(ref, camera.name(), int(CellType::Records));
        else
            *content = GroupContent::fromCamera(camera, int(CellType::Live));
        return true;
    }
    if (data->hasFormat(QLatin1String(OmDeviceRef::mimeType))) {
        const OmDeviceRef ref = OmDeviceRef::fromByteArray(data->data(QLatin1String(OmDeviceRef::mimeType)));
        OmDevices *devices = connection ? connection->devices() : nullptr;
        if (!sameServer(ref.rootId()) || !devices)
            return false;
        // The second device generation has cells of its own.
        const bool second = connection->offers(OmConnection::SecondMetadata);
        *content = GroupContent::fromDevice(devices->get(ref), int(second ? CellType::V2Device : CellType::V1Device));
        return true;
    }
    if (data->hasFormat(QLatin1String(OmGroupRef::mimeType))) {
        const OmGroupRef ref = OmGroupRef::fromByteArray(data->data(QLatin1String(OmGroupRef::mimeType)));
        OmGroups *groups = connection ? connection->groups() : nullptr;
        if (!sameServer(ref.rootId()) || !groups)
            return false;
        *content = GroupContent::fromGroup(groups->get(ref));
        return true;
    }
    if (data->hasFormat(QLatin1String(OmScreenRef::mimeType))) {
        const OmScreenRef ref = OmScreenRef::fromByteArray(data->data(QLatin1String(OmScreenRef::mimeType)));
        OmScreens *screens = connection ? connection->screens() : nullptr;
        if (!sameServer(ref.rootId()) || !screens)
            return false;
        *content = GroupContent::fromScreen(screens->get(ref));
        return true;
    }
    if (data->hasFormat(QLatin1String(OmWebsiteRef::mimeType))) {
        OmWebsites *websites = connection ? connection->websites() : nullptr;
        if (!websites)
            return false;
        *content = GroupContent::fromWebsite(
            websites->value(OmWebsiteRef::fromByteArray(data->data(QLatin1String(OmWebsiteRef::mimeType)))));
        return true;
    }
    if (data->hasFormat(QLatin1String(OmImageRef::mimeType))) {
        OmImages *images = connection ? connection->images() : nullptr;
        if (!images)
            return false;
        *content = GroupContent::fromImage(
            images->value(OmImageRef::fromByteArray(data->data(QLatin1String(OmImageRef::mimeType)))));
        return true;
    }
    if (data->hasFormat(QLatin1String(OmDateTimeRef::mimeType))) {
        OmDateTimes *dateTimes = connection ? connection->dateTimes() : nullptr;
        if (!dateTimes)
            return false;
        *content = GroupContent::fromDateTime(
            dateTimes->value(OmDateTimeRef::fromByteArray(data->data(QLatin1String(OmDateTimeRef::mimeType)))));
        return true;
    }
    // The last format left. A list longer than MaxCameras is cut but still shown, with a line in
    // the log; only an empty one is refused.
    bool truncated = false;
    const QList<OmCameraRef> cameras = CameraListDrop::cameras(data->data(QLatin1String(CameraListDrop::MimeType)), &truncated);
    if (cameras.isEmpty())
        return false;
    if (truncated)
        qWarning().noquote() << tr("Only the first %1 cameras of the list are shown.").arg(CameraListDrop::MaxCameras);
    *content = CameraListDrop::content(cameras);
    return true;
}

// Keys -------------------------------------------------------------------------------------------

void GroupWidgetWrapper::setupShortcuts()
{
    // The window's state is read at the key press, so F11 also leaves a full screen that was
    // entered in some other way.
    connect(new QShortcut(QKeySequence(Qt::Key_F11), this), &QShortcut::activated, this,
            [this]() { setFullScreen(!window()->isFullScreen()); });
    connect(new QShortcut(QKeySequence(Qt::Key_S), this), &QShortcut::activated, this,
            [this]() { snapshotFocused(); });
    connect(new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_S), this), &QShortcut::activated, this,
            [this]() { snapshotAll(); });
}

void GroupWidgetWrapper::handleKeySequence(const QKeySequence &key)
{
    m_keys->handleKey(key);
}

bool GroupWidgetWrapper::isCommandMode() const
{
    return m_keys->isCommandMode();
}

QLabel *GroupWidgetWrapper::commandLabel() const
{
    return m_keys->commandLabel();
}

QLabel *GroupWidgetWrapper::helpLabel() const
{
    return m_keys->helpLabel();
}

// Snapshots --------------------------------------------------------------------------------------

QString GroupWidgetWrapper::snapshotPath(Cell *cell, ViewerCell **shooter) const
{
    // An empty path is the one sign that no snapshot is possible: no cell, no connection, no
    // viewer or no pictures folder.
    OmConnection *connection = m_context ? m_context->connection() : nullptr;
    if (!cell || !connection)
        return QString();
    const QTimeZone zone = connection->timeZone().isValid() ? connection->timeZone() : QTimeZone::utc();
    // The server's present moment; an offset not yet known counts as none.
    const auto now = [connection, &zone]() {
        // The offset is how far this computer's clock runs ahead of the server's, in milliseconds.
        // With 5000, a local 12:00:05 becomes 12:00:00. Without the test, the marker -1 would
        // shift the time by a millisecond.
        const qint64 offset = connection->serverTimeOffset() == -1 ? 0 : connection->serverTimeOffset();
        return QDateTime::currentDateTimeUtc().toTimeZone(zone).addMSecs(-offset);
    };
    QDateTime moment;
    // The cell that supplies the picture may be another than the one asked for. The moment stays
    // invalid when the picture has no time of its own, and the server's present is used.
    ViewerCell *shot = cell->snapshotShooter(&moment);
    // Without a viewer the cell writes no file.
    if (!shot || !shot->viewer())
        return QString();
    // The present is the server's; the moment of a recordings cell is read in the server's time
    // zone, that of the camera cell beside a device's events as it stands.
    const QDateTime time = !moment.isValid() ? now() : shot == cell ? moment.toTimeZone(zone) : moment;
    ClientShell *shell = ClientShell::instance();
    const QString pictures = shell ? shell->picturesDir() : QString();
    // Must be caught here, because a QDir made from an empty path means the current directory.
    if (pictures.isEmpty())
        return QString();
    // Filled only after every test has passed, so a path that is not empty comes with a valid
    // shooter.
    if (shooter)
        *shooter = shot;
    // Names from the server never lead out of the pictures folder.
    return SnapshotFileName::path(QDir(pictures), m_context->server().name(), shot->camera().name(), time);
}

bool GroupWidgetWrapper::snapshotCell(Cell *cell)
{
    // Each single snapshot gets a sound callback of its own, while snapshotAll() shares one among
    // its cells.
    return snapshotCell(cell, ShutterSound::once(this, [this] { playShutterSound(); }));
}

bool GroupWidgetWrapper::snapshotCell(Cell *cell, const std::function<void()> &saved)
{
    ViewerCell *shooter = nullptr;
    const QString path = snapshotPath(cell, &shooter);
    if (path.isEmpty() || !shooter)
        return false;
    return CellSnapshot::take(shooter, path, saved);
}

bool GroupWidgetWrapper::snapshotFocused()
{
    return snapshotCell(m_group->focusedCell());
}

bool GroupWidgetWrapper::snapshotAll()
{
    bool taken = false;
    // Created once outside the loop: one made per cell would sound for each image written.
    const std::function<void()> saved = ShutterSound::once(this, [this] { playShutterSound(); });
    GroupLayout *grid = m_group->groupLayout();
    for (int slot = 0; grid && slot < grid->count(); ++slot) {
        // The call stands to the left of the ||, so it runs for every cell. The other way round, a
        // success in slot 0 would short-circuit the expression and slots 1 and up would never be
        // shot.
        if (Cell *cell = m_group->cellAt(slot))
            taken = snapshotCell(cell, saved) || taken;
    }
    return taken;
}

void GroupWidgetWrapper::playShutterSound()
{
    ShutterSound::play(this);
}

void GroupWidgetWrapper::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The stacked layout does not place the key banners, so they are placed again after each
    // change of size.
    m_keys->placeBanners();
}
