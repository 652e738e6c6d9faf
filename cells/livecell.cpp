/*
 * Shows one camera's live stream in a cell and lets the user steer the camera, choose a stream,
 * hear sound and show the objects laid over the picture. setCamera() picks a stream, restores the
 * camera's saved ticks and connects the updates that keep status and sliders current. Clicks,
 * keys, sliders and joystick end in calls on OmCameras; continuous speeds are first marked
 * pending, then sent by sendPtzSpeeds() at once or at a timer tick. The menus filled in setupUi()
 * hold actions made in createMenu(), which must therefore have run. While objectsButton is ticked,
 * the mouse, keys and joystick leave the camera alone.
 */
#include "cells/livecell.h"

#include "cells/borderoverlay.h"
#include "cells/cellfactory.h"
#include "cells/cellhost.h"
#include "cells/cellslots.h"
#include "cells/presetguardlist.h"
#include "cells/viewermap.h"
#include "connection/omconnection.h"
#include "connection/serverreply.h"
#include "core/appstate.h"
#include "core/utils.h"
#include "model/celloption.h"
#include "model/levelitem.h"
#include "model/omcameras.h"
#include "profiles/profilesettings.h"
#include "session/clientshell.h"
#include "session/context.h"
#include "session/windowopener.h"

#include <QAction>
#include <QActionGroup>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QNetworkReply>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

// These code points are drawn with AppState::iconFont(), so a button that shows one needs that
// font set; in a text font they come out as other characters.
const QChar UpGlyph(0x00A2);
const QChar DownGlyph(0x00A3);
const QChar LeftGlyph(0x008D);
const QChar RightGlyph(0x008E);
const QChar ZoomInGlyph(0x008F);
const QChar EditObjectsGlyph(0x008A);
// A mark drawn for a day stays until it is erased.
constexpr int KeepMs = 86400000;

// Falls back to the given default when no profile is current, so callers need no null check of
// their own.
QVariant setting(int key, const QVariant &defaultValue = QVariant())
{
    const ProfileSettings *profile = ProfileSettings::current();
    return profile ? profile->value(key, defaultValue) : defaultValue;
}

// The index is the stream number used throughout the cell, as in CellOption::Stream and the data
// of the stream actions: 0 is HD, 1 is SD, and whatever else comes in is labelled LD.
QString streamLabel(int index)
{
    switch (index) {
    case 0:
        return LiveCell::tr("HD");
    case 1:
        return LiveCell::tr("SD");
    default:
        return LiveCell::tr("LD");
    }
}

} // namespace

LiveCell::LiveCell(const QSharedPointer<Context> &context, QWidget *parent) : RealTimeCell(context, parent)
{
    // The live cell decides itself when a new camera refreshes it.
    setRefreshOnCameraChange(false);
}

// The connections are cut by hand because QObject would do it only after this class's members are
// gone; a signal arriving in between would run a slot on a half-destroyed cell.
LiveCell::~LiveCell()
{
    disconnect(cameraUpdatesConnection);
    disconnect(imageRectConnection);
    disconnect(cameraReturnConnection);
    // The sliders go before the style they use.
    delete horizontalPanel;
    // QWidget::setStyle() takes no ownership, and sliderStyle is a member, destroyed before
    // QWidget deletes its remaining children. Left to that later step, the sliders would still
    // point at a dead style.
    delete verticalPanel;
    delete zoomPanel;
}

// A cell with no stored choice counts as SD (1). The steering commands pass this number too, so
// they name the same stream as the address built in streamUrl().
int LiveCell::streamIndex() const
{
    return hasOption(CellOption::Stream) ? option(CellOption::Stream).toInt() : 1;
}

// Fills in CellOption::Stream only when nothing is stored yet, so a user's choice or a restored
// one wins. The camera is looked up through ref, not camera(), because setCamera() calls this
// before the base class has taken the new camera. If the camera list doesn't hold the camera yet,
// the option stays unset and a later setCamera() can still choose.
void LiveCell::chooseDefaultStream(const OmCameraRef &ref)
{
    if (hasOption(CellOption::Stream))
        return;
    OmConnection *root = context() ? context()->connection() : nullptr;
    OmConnection *node = root ? root->nodeConnection(ref.nodeId()) : nullptr;
    OmCameras *collection = node ? node->cameras() : nullptr;
    if (!collection || !collection->contains(ref))
        return;
    const OmCamera shown = collection->get(ref);
    // Several cells share the screen: the standard stream first; a cell alone: the best one.
    const QList<int> order = mosaicSize() > 1 ? QList<int>{1, 2, 0} : QList<int>{0, 2, 1};
    // Stream 0 is the answer when the camera reports none of the three. Otherwise the first match
    // in the order wins: a camera with streams 0 and 2 gets 2 in a mosaic, since 1 is missing, and
    // 0 when alone.
    int chosen = 0;
    for (int index : order) {
        if (shown.hasStream(index)) {
            chosen = index;
            break;
        }
    }
    setOption(CellOption::Stream, chosen);
}

// Gives an empty string until both the camera and its list are known. With playback switched off
// the address is that of the snapshot.
QString LiveCell::streamUrl() const
{
    const OmCamera shown = camera();
    const OmCameras *collection = cameras();
    if (!shown.isValid() || !collection)
        return QString();
    return isPlaybackEnabled() ? collection->streamUrl(shown.ref(), 1, streamIndex()) : collection->snapshotUrl();
}

// Builds the video area on the first call and hands back the same widget afterwards. The sliders
// start without a range; updatePtzHeader() sets the ranges and decides which panels show.
QWidget *LiveCell::viewerArea()
{
    if (videoArea)
        return videoArea;
    // The video with the preset panel at its right; the grid leaves room for slider panels.
    videoArea = new QWidget(this);
    videoGrid = new QGridLayout;
    videoGrid->setContentsMargins(0, 0, 0, 0);
    videoGrid->setSpacing(0);
    // The viewer spans rows and columns 0 to 19. The vertical sliders take columns 20 and 21 and
    // the horizontal one row 20, so a hidden panel gives its room back to the video.
    videoGrid->addWidget(viewer(), 0, 0, 20, 20);
    verticalSlider = createPtzSlider(Qt::Vertical);
    verticalSlider->setToolTip(tr("Vertical control"));
    verticalPanel = createSliderPanel(verticalSlider, Qt::Vertical, UpGlyph, QString(DownGlyph));
    zoomSlider = createPtzSlider(Qt::Vertical);
    zoomSlider->setToolTip(tr("Zoom"));
    zoomPanel = createSliderPanel(zoomSlider, Qt::Vertical, ZoomInGlyph, QStringLiteral("-"));
    // findChildren() lists the buttons in the order they were created, so entry 1 is the lowering
    // button of createSliderPanel(). value() gives null instead of failing if there is no such
    // entry.
    if (auto *minus = zoomPanel->findChildren<QPushButton *>().value(1)) {
        QFont bold = minus->font();
        bold.setWeight(QFont::Bold);
        minus->setFont(bold);
    }
    horizontalSlider = createPtzSlider(Qt::Horizontal);
    horizontalSlider->setToolTip(tr("Horizontal control"));
    horizontalPanel = createSliderPanel(horizontalSlider, Qt::Horizontal, RightGlyph, QString(LeftGlyph));
    videoGrid->addWidget(verticalPanel, 0, 20, 20, 1);
    videoGrid->addWidget(zoomPanel, 0, 21, 20, 1);
    videoGrid->addWidget(horizontalPanel, 20, 0, 1, 20);
    // From here on a change of slider value is a command to the camera. Code that only mirrors the
    // camera's position or range in a slider has to block its signals first.
    connect(horizontalSlider, &QSlider::valueChanged, this, [this] { absolutePanTilt(); });
    connect(verticalSlider, &QSlider::valueChanged, this, [this] { absolutePanTilt(); });
    connect(zoomSlider, &QSlider::valueChanged, this, [this] { absoluteZoom(); });
    verticalPanel->hide();
    horizontalPanel->hide();
    presetPanel = new PresetGuardList(this);
    presetPanel->hide();
    connectPresetPanel();
    auto *areaLayout = new QHBoxLayout(videoArea);
    areaLayout->setContentsMargins(0, 0, 0, 0);
    areaLayout->setSpacing(0);
    areaLayout->addLayout(videoGrid, 20);
    areaLayout->addWidget(presetPanel);
    return videoArea;
}

// Builds the header buttons, timers and viewer connections on top of the base cell, and stops if
// the base set-up fails. It uses the actions of createMenu(), so these have to exist once the base
// part is done.
bool LiveCell::setupUi()
{
    if (!RealTimeCell::setupUi())
        return false;

    // Two timers share the continuous movements. The repeating one sends the latest pending speeds
    // at each tick; the single-shot one ends a movement begun by a key or a zoom step, for which
    // no release is awaited.
    ptzTimer = new QTimer(this);
    ptzTimer->setInterval(PtzTickMs);
    connect(ptzTimer, &QTimer::timeout, this, &LiveCell::sendPtzSpeeds);
    ptzStopTimer = new QTimer(this);
    ptzStopTimer->setInterval(PtzStopMs);
    ptzStopTimer->setSingleShot(true);
    connect(ptzStopTimer, &QTimer::timeout, this, &LiveCell::stopPtzMovements);

    streamButton = new QToolButton(this);
    streamButton->setPopupMode(QToolButton::InstantPopup);
    streamButton->setObjectName(QStringLiteral("flux"));

    audioButton = new QToolButton(this);
    audioButton->setObjectName(QStringLiteral("audio"));
    audioButton->setAutoRaise(true);
    audioButton->setText(QStringLiteral("AUDIO"));
    connect(audioButton, &QToolButton::clicked, this, &LiveCell::toggleAudio);

    ptzButton = new QToolButton(this);
    ptzButton->setObjectName(QStringLiteral("ptz"));
    ptzButton->setAutoRaise(true);
    ptzButton->setText(QStringLiteral("PTZ"));
    ptzButton->setToolTip(tr("Pan Tilt Zoom Control"));
    ptzButton->setPopupMode(QToolButton::InstantPopup);
    // Disabled until updatePtzHeader() finds a camera that can be steered.
    ptzButton->setEnabled(false);
    ptzControlsMenu = new QMenu(tr("Show PTZ controls"), this);
    ptzControlsMenu->addActions({showHorizontalAction, showVerticalAction, showZoomAction});
    // The button's menu and the PTZ menu of the context menu hold the same QAction objects, so a
    // tick or a disabled state set once shows in both.
    ptzButtonMenu = new QMenu(ptzButton);
    ptzButtonMenu->addActions({zoomOutAction, continuousMoveAction, continuousZoomAction});
    ptzButtonMenu->addMenu(ptzControlsMenu);
    ptzButtonMenu->addSeparator();
    ptzButton->setMenu(ptzButtonMenu);

    objectsButton = new QToolButton(this);
    objectsButton->setCheckable(true);
    objectsButton->setIcon(QIcon(QStringLiteral(":/images/layers.svg")));
    objectsButton->setToolTip(tr("Show camera's objects"));
    connect(objectsButton, &QToolButton::clicked, this, &LiveCell::setObjectsVisible);
    editObjectsButton = new QToolButton(this);
    editObjectsButton->setFont(AppState::iconFont(13));
    editObjectsButton->setText(QString(EditObjectsGlyph));
    editObjectsButton->setToolTip(tr("Edit camera's objects"));
    connect(editObjectsButton, &QToolButton::clicked, this, &LiveCell::editObjects);

    // Each index counts the widgets inserted just before it: the audio button's 3 already includes
    // the stream button put at 1. Reordering these lines shifts the buttons.
    headerLeftLayout->insertWidget(1, streamButton, 0);
    headerLeftLayout->insertWidget(3, audioButton, 0);
    headerRightLayout->insertWidget(1, ptzButton, 1);
    headerRightLayout->insertWidget(2, objectsButton, 1);
    headerRightLayout->insertWidget(3, editObjectsButton, 1);

    connect(viewer(), &ViewerMap::clicked, this, &LiveCell::centreOn);
    connect(viewer(), &ViewerMap::selected, this, &LiveCell::onAreaSelected);
    connect(viewer(), &ViewerMap::mouseMoved, this, &LiveCell::onMouseMoved);
    connect(viewer(), &ViewerMap::mouseUp, this, &LiveCell::onMouseUp);
    connect(viewer(), &ViewerMap::openRequested, this, &LiveCell::onObjectsOpenRequested);
    connect(viewer(), &ViewerMap::cameraOpenedInCell, this, &LiveCell::onObjectsCameraInCell);
    connect(viewer(), &ViewerMap::mapOpenedInCell, this, &LiveCell::onObjectsMapInCell);
    connect(viewer(), &ViewerMap::cameraOpened, this, &LiveCell::onObjectsOpenCams);

    const bool audio = viewer()->isAudioAvailable();
    audioButton->setEnabled(audio);
    audioAction->setEnabled(audio);
    setAudioState(audio ? QStringLiteral("available") : QStringLiteral("disabled"));

    // The list is refilled as a whole because the live buttons stand in between those of the base
    // cell, which appending could not achieve.
    headerWidgets.clear();
    headerWidgets << titleLabel << streamButton << playerModeButton << alarmButton << recordButton << ptzButton << snapshotButton
                  << metadataButton << audioButton << modeButton << objectsButton << editObjectsButton << enlargeButton
                  << optionsButton;
    for (QWidget *button : {streamButton, audioButton, ptzButton, objectsButton, editObjectsButton})
        button->setProperty("textWidth", 25);

    updateStreamActions();
    for (QWidget *widget : {static_cast<QWidget *>(audioButton), static_cast<QWidget *>(streamButton),
                            static_cast<QWidget *>(streamMenu), static_cast<QWidget *>(ptzButton),
                            static_cast<QWidget *>(ptzButtonMenu), static_cast<QWidget *>(ptzMenu),
                            static_cast<QWidget *>(objectsButton), static_cast<QWidget *>(editObjectsButton)})
        addScaledFont(widget, 11);
    applyFontSizes();
    // The arrow keys and Control are handled in keyPressEvent(), so the cell must be able to take
    // the keyboard focus by click and by tab.
    setFocusPolicy(Qt::StrongFocus);
    return true;
}

// Extends the base menu by placing the live entries before known base actions
// (streamModeMenuAction, alarmAction, magnifierAction). The actions belong to the cell, not to the
// menu, because the header button's menu uses them as well. Their handlers hang on triggered,
// which QAction emits for a user's click but not for setChecked(); restoring ticks in code
// therefore writes nothing back to the saved settings.
QMenu *LiveCell::createMenu()
{
    QMenu *menu = RealTimeCell::createMenu();
    streamMenu = new QMenu(tr("Flux"), menu);
    audioAction = new QAction(QStringLiteral("AUDIO"), this);
    audioAction->setObjectName(QStringLiteral("audio"));
    connect(audioAction, &QAction::triggered, this, &LiveCell::toggleAudio);

    zoomOutAction = new QAction(tr("Zoom Out"), this);
    connect(zoomOutAction, &QAction::triggered, this, [this] {
        if (OmCameras *collection = cameras(); collection && !cameraRef().isNull())
            collection->ptzZoomOut(cameraRef(), streamIndex());
    });
    continuousMoveAction = new QAction(tr("Continuous Movements"), this);
    continuousMoveAction->setCheckable(true);
    // updateMouseMode() reads this tick to choose between following the pointer and clicking or
    // selecting. The zoom tick below has no part in that choice.
    connect(continuousMoveAction, &QAction::triggered, this, [this](bool checked) {
        OmCameraInfo info = cameraInfo();
        info.continuousDeplacement = checked;
        storeCameraInfo(info);
        refresh();
    });
    continuousZoomAction = new QAction(tr("Continuous Zoom"), this);
    continuousZoomAction->setCheckable(true);
    connect(continuousZoomAction, &QAction::triggered, this, [this](bool checked) {
        OmCameraInfo info = cameraInfo();
        info.continuousZoom = checked;
        storeCameraInfo(info);
    });
    // Makes one show/hide action per slider panel. The panel and the saved flag come as member
    // pointers, and the panel is looked up when the action is triggered, so the menu can be made
    // before viewerArea() has built the panels.
    const auto panelAction = [this](const QString &text, QWidget *LiveCell::*panel, bool OmCameraInfo::*field) {
        auto *action = new QAction(text, this);
        action->setCheckable(true);
        connect(action, &QAction::triggered, this, [this, panel, field](bool checked) {
            if (QWidget *shown = this->*panel)
                shown->setVisible(checked);
            OmCameraInfo info = cameraInfo();
            info.*field = checked;
            storeCameraInfo(info);
            // The picture moved inside the viewer.
            QTimer::singleShot(50, this, [this] { updateViewer(); });
        });
        return action;
    };
    showHorizontalAction = panelAction(tr("Horizontal"), &LiveCell::horizontalPanel, &OmCameraInfo::showPtzHControl);
    showVerticalAction = panelAction(tr("Vertical"), &LiveCell::verticalPanel, &OmCameraInfo::showPtzVControl);
    showZoomAction = panelAction(tr("Zoom"), &LiveCell::zoomPanel, &OmCameraInfo::showPtzZoomControl);
    ptzControlsSubmenu = new QMenu(tr("Show PTZ controls"), this);
    ptzControlsSubmenu->addActions({showHorizontalAction, showVerticalAction, showZoomAction});
    ptzMenu = new QMenu(QStringLiteral("PTZ"), this);
    ptzMenu->setObjectName(QStringLiteral("ptzSand"));
    ptzMenu->addActions({zoomOutAction, continuousMoveAction, continuousZoomAction});
    ptzMenu->addMenu(ptzControlsSubmenu);

    objectsAction = new QAction(tr("Show camera's objects"), this);
    objectsAction->setCheckable(true);
    connect(objectsAction, &QAction::triggered, this, &LiveCell::setObjectsVisible);
    editObjectsAction = new QAction(tr("Edit camera's objects"), this);
    connect(editObjectsAction, &QAction::triggered, this, &LiveCell::editObjects);

    menu->insertSeparator(streamModeMenuAction);
    menu->insertMenu(streamModeMenuAction, streamMenu);
    menu->insertAction(alarmAction, audioAction);
    menu->insertSeparator(alarmAction);
    menu->insertMenu(alarmAction, ptzMenu);
    menu->insertSeparator(alarmAction);
    menu->insertActions(alarmAction, {objectsAction, editObjectsAction});
    menu->insertSeparator(magnifierAction);
    return menu;
}

// Lists the streams in rising order, so HD comes first whenever the camera has it.
// toggleEnlarged() relies on this when it takes the first action as the best stream.
QList<int> LiveCell::offeredStreams() const
{
    QList<int> streams;
    const OmCamera shown = camera();
    if (!shown.isValid())
        return streams;
    for (int index = 0; index < 3; ++index) {
        if (shown.hasStream(index))
            streams << index;
    }
    return streams;
}

// Returns the present group untouched if there is one, so a caller who wants new actions must drop
// the old group first. Without a valid camera and without a group the result is null. A valid
// camera with no streams gets a group that is empty but not null, and updateStreamActions() treats
// the two differently.
QActionGroup *LiveCell::createStreamActions()
{
    if (!camera().isValid() || streamGroup)
        return streamGroup;
    streamGroup = new QActionGroup(this);
    streamGroup->setExclusive(true);
    for (int index : offeredStreams()) {
        QAction *action = streamGroup->addAction(streamLabel(index));
        action->setCheckable(true);
        action->setData(index);
        // With no stored choice, nothing is ticked and the button's text is left alone.
        if (hasOption(CellOption::Stream) && option(CellOption::Stream).toInt() == index) {
            action->setChecked(true);
            streamButton->setText(action->text());
        }
    }
    connect(streamGroup, &QActionGroup::triggered, this, [this] { onStreamChanged(); });
    return streamGroup;
}

// Keeps the stream button and the stream menu in step with the camera. It rebuilds the actions
// when the offered streams change, and otherwise only moves the tick to the stored option, which
// toggleEnlarged() may have changed. Before setupUi() has made the button it does nothing.
void LiveCell::updateStreamActions()
{
    if (!streamButton)
        return;
    const bool valid = camera().isValid();
    const QList<int> streams = offeredStreams();
    // The last test catches a camera that becomes valid, or stops being so, while its stream list
    // stays the same, for instance empty both times.
    if (!m_streamsBuilt || streams != m_builtStreams || bool(streamGroup) != valid) {
        // Status lines come several times a second: the actions change only with the camera's
        // streams, and the old ones go later, after leaving every menu.
        if (QMenu *menu = streamButton->menu())
            menu->clear();
        streamMenu->clear();
        // The actions are children of the group and go with it. deleteLater() matters because this
        // can run while one of them is still emitting its signal. The pointer is cleared at once
        // so that createStreamActions() builds a new group.
        if (streamGroup) {
            streamGroup->deleteLater();
            streamGroup = nullptr;
        }
        m_builtStreams = streams;
        m_streamsBuilt = true;
        if (createStreamActions()) {
            QMenu *menu = streamButton->menu();
            if (!menu) {
                menu = new QMenu(this);
                streamButton->setMenu(menu);
                // This menu can be made after setupUi() has applied the font sizes, so it gets its
                // size here as well as its entry among the scaled widgets.
                addScaledFont(menu, 11);
                Utils::setScaledFont(menu, 11);
            }
            menu->addActions(streamGroup->actions());
            streamMenu->addActions(streamGroup->actions());
        }
    } else if (streamGroup) {
        for (QAction *action : streamGroup->actions()) {
            if (hasOption(CellOption::Stream) && action->data().toInt() == option(CellOption::Stream).toInt()) {
                action->setChecked(true);
                streamButton->setText(action->text());
            }
        }
    }
    if (streamGroup) {
        streamButton->setEnabled(true);
        streamMenu->setEnabled(true);
    } else {
        streamButton->setText(QString());
        streamButton->setEnabled(false);
        streamMenu->setEnabled(false);
    }
}

// Stores the chosen stream and lets updateViewer() build the new address from it. The option has
// to be set first, since streamUrl() reads it.
void LiveCell::onStreamChanged()
{
    QAction *checked = streamGroup ? streamGroup->checkedAction() : nullptr;
    if (!checked)
        return;
    streamButton->setText(checked->text());
    setOption(CellOption::Stream, checked->data().toInt());
    updateViewer();
}

// Moves the cell to another camera; it can run many times on one cell. The stream is chosen before
// the base class takes the camera, so whatever the base does with it finds the option set. A
// waiting cell, or one without a camera, stops halfway: its old connections are gone, and the new
// ones are made only by a later call.
void LiveCell::setCamera(const OmCameraRef &ref)
{
    chooseDefaultStream(ref);
    m_cameraAwaySaid = false;
    disconnect(cameraReturnConnection);
    RealTimeCell::setCamera(ref);
    const bool waiting = isWaiting();
    if (!waiting) {
        if (viewer()) {
            viewer()->setCamera(ref);
            // Whether the objects start visible comes from the profile, with one setting for a
            // cell among several in a mosaic and another for a cell on its own. Without a profile
            // they start hidden.
            if (viewer()->mapRef().isValid()) {
                const int key = inGroupWidget() && mosaicSize() > 1 ? ProfileSettings::CellObjectsShowMosaic
                                                                    : ProfileSettings::CellObjectsShow;
                showObjects(setting(key, false).toBool());
            }
        }
        // When the profile hides the presets, this is where the panel's parts are switched off;
        // updatePtzHeader() then leaves them alone.
        if (presetPanel && setting(ProfileSettings::HidePTZPreset).toBool()) {
            presetPanel->setPresetsVisible(false);
            presetPanel->setGuardToursVisible(false);
            presetPanel->setContentVisible(false);
        }
    }
    // Dropped before the early return below and before new ones are made. Otherwise each change of
    // camera would add one more set of handlers to the same cell, and the former camera's list
    // would still call it.
    disconnect(cameraUpdatesConnection);
    disconnect(imageRectConnection);
    // A server mosaic's position may play before the server names its camera.
    if (!hasCamera() || waiting)
        return;
    // The saved ticks go in before the refresh, because the header reads them to decide which
    // slider panels to show.
    applyCameraSettings();
    refresh();
    if (OmCameras *collection = cameras()) {
        cameraUpdatesConnection =
            connect(collection, &OmCameras::updated, this,
                    [this](const OmCameraMap &, const OmCameraMap &updated, const OmCameraMap &, OmCameras::eventType type) {
                        // The signal covers the server's whole camera list, so updates that leave
                        // this cell's camera out are dropped here. The reference is read when the
                        // signal comes, not when the connection is made.
                        if (!updated.contains(cameraRef().cameraId()))
                            return;
                        if (type == OmCameras::StateEvent) {
                            updateStatus();
                        } else {
                            syncSlidersFromCamera();
                            followCameraStatus();
                        }
                    });
    }
    // The session's return clears the dark picture's notice: a camera still disconnected says
    // so again.
    if (OmConnection *node = connection())
        cameraReturnConnection = connect(node, &OmConnection::connected, this, &LiveCell::followCameraStatus);
    followCameraStatus();
    if (viewer()) {
        // Skips empty rectangles: a QRect of width 0 has right() equal to left() - 1, so the
        // comparison fails and the viewer isn't updated for it.
        imageRectConnection = connect(viewer(), &ViewerMap::imageRectChanged, this, [this](const QRect &rect) {
            if (rect.right() >= rect.left() && rect.bottom() >= rect.top())
                updateViewer();
        });
    }
}

// Shows a notice while the camera's status is 0 and restarts the stream once when the status
// changes back. m_cameraAwaySaid remembers that the notice was given: without it, each ordinary
// update of a connected camera would call start() on a stream already playing. setCamera() resets
// the flag so that it never carries over to another camera.
void LiveCell::followCameraStatus()
{
    ViewerMap *shown = viewer();
    const OmCamera watched = camera();
    if (!shown || !watched.isValid())
        return;
    if (watched.status() == 0) {
        // The stream keeps trying on its own; the picture says why it is dark.
        shown->setStoppedNotice(tr("Stream stopped: the camera is disconnected on its server."));
        m_cameraAwaySaid = true;
        return;
    }
    if (!m_cameraAwaySaid)
        return;
    // Back on its server: it plays at once, not at the stream's next try.
    m_cameraAwaySaid = false;
    shown->setStoppedNotice(QString());
    shown->start();
}

// Brings the viewer in line with the cell's state. Without a camera the address is emptied and the
// mouse switched off, a hidden cell only stops its stream, and a visible one gets its address
// again. It is called often, for instance at each change of the picture's rectangle, so what it
// does must bear repeating.
void LiveCell::updateViewer()
{
    RealTimeCell::updateViewer();
    ViewerMap *shown = viewer();
    if (!hasCamera()) {
        shown->setUrl(QString());
        shown->setClickEnabled(false);
        shown->setMouseTrackingEnabled(false);
        shown->setSelectionEnabled(false);
        return;
    }
    if (isHidden()) {
        shown->stop();
        updateMouseMode();
        return;
    }
    if (isPlaybackEnabled()) {
        const OmConnection *node = cameras() ? cameras()->connection() : nullptr;
        // Cookie, login and time offset go in before the address, so that a stream opened by
        // setUrl() already has them. Without a server connection they are empty, and the offset is
        // -1.
        shown->setCookie(node ? node->sessionCookie() : QString());
        shown->setCredentials(node ? node->userName() : QString(), node ? node->password() : QString(),
                              node ? node->serverTimeOffset() : -1);
        shown->setUrl(streamUrl());
        // Sound that was on when the state was saved comes back after a delay. The timer isn't
        // restarted while it runs, or frequent updates of the viewer would keep pushing the moment
        // away. restoreAudio() clears the saved state, after which this branch is no longer taken.
        if (savedAudioState == QLatin1String("enabled")) {
            if (!m_audioRestoreTimer) {
                m_audioRestoreTimer = new QTimer(this);
                m_audioRestoreTimer->setSingleShot(true);
                m_audioRestoreTimer->setInterval(AudioRestoreDelayMs);
                connect(m_audioRestoreTimer, &QTimer::timeout, this, &LiveCell::restoreAudio);
            }
            if (!m_audioRestoreTimer->isActive())
                m_audioRestoreTimer->start();
        }
    } else {
        shown->setUrl(QString());
        shown->setClickEnabled(false);
        shown->setMouseTrackingEnabled(false);
        shown->setSelectionEnabled(false);
    }
    updateMouseMode();
}

// Keeps the same state on the button and on the menu action. "enabled" means that the sound is on,
// "available" that it could be turned on. The button's property is also what saveState() writes,
// so these words end up in saved layouts and restoreAudio() compares against them.
void LiveCell::setAudioState(const QString &state)
{
    if (audioButton)
        setStyleState(audioButton, "state", state);
    if (audioAction)
        audioAction->setProperty("state", state);
}

// Reads the viewer's state once, before changing it, and derives both the mark and the new setting
// from that reading. The sound state is part of the saved layout, hence the save.
void LiveCell::toggleAudio()
{
    if (!viewer())
        return;
    const bool active = viewer()->isAudioActive();
    setAudioState(active ? QStringLiteral("available") : QStringLiteral("enabled"));
    viewer()->setAudioEnabled(!active);
    if (ClientShell *shell = ClientShell::instance())
        shell->scheduleSave();
}

void LiveCell::restoreAudio()
{
    // Once, and only for the state read back: a toggle meanwhile has the last word.
    if (savedAudioState != QLatin1String("enabled") || !viewer())
        return;
    savedAudioState.clear();
    viewer()->setAudioEnabled(true);
    setAudioState(QStringLiteral("enabled"));
    viewer()->setAudioEnabled(true);
}

// Refreshes the whole header for the present camera, starting with the base part and ending with
// the layout, once texts, visibility and widths are settled.
void LiveCell::updateHeader()
{
    RealTimeCell::updateHeader();
    const bool audio = viewer()->isAudioAvailable();
    audioButton->setEnabled(audio);
    audioAction->setEnabled(audio);
    if (audio) {
        const bool active = viewer()->isAudioActive();
        setAudioState(active ? QStringLiteral("enabled") : QStringLiteral("available"));
        viewer()->setAudioEnabled(active);
    } else {
        setAudioState(QString());
    }

    // The order matters: updatePtzHeader() enables the PTZ button and records in "isCameraPtz"
    // whether the camera can be steered. updateObjectsHeader() then reads that property and
    // disables the button again if the objects are shown.
    updatePtzHeader();
    updateObjectsHeader();
    const bool hideMenu = option(CellOption::HideMenu).toBool() || isOnPassiveScreen();
    ptzButton->setVisible(!hideMenu);
    ptzButton->setProperty("visibled", !hideMenu);
    ptzMenu->menuAction()->setVisible(!hideMenu);

    ptzButton->setProperty("textWidth", 40);
    audioButton->setProperty("textWidth", 50);
    streamButton->setProperty("textWidth", 30);
    updateStreamActions();

    if (omFocus() && focusOverlay()) {
        applyFocusStyle();
        focusOverlay()->raise();
    }
    updateHeaderLayout();
}

ViewerCell *LiveCell::snapshotShooter(QDateTime *)
{
    // The picture of the present.
    return this;
}

// Enlarging a cell switches it to its best stream, and shrinking it returns to the one used
// before. With SD (1) playing and HD offered, enlarging remembers 1 and sets 0; the next call sets
// 1 again. The base class is called last, because the test on enlargedSlot() needs the state from
// before the switch. A cell without a slot in a group does nothing.
void LiveCell::toggleEnlarged()
{
    const int slot = inGroupWidget() ? position() : -1;
    if (slot < 0)
        return;
    const QList<QAction *> streams = streamGroup ? streamGroup->actions() : QList<QAction *>();
    if (cellSlots()->enlargedSlot() == slot) {
        // Back to the stream used before, when there was one.
        if (!streams.isEmpty() && streamBeforeEnlarge >= 0) {
            // setChecked() doesn't emit triggered, so onStreamChanged() won't run and the option
            // has to be written here.
            setOption(CellOption::Stream, streamBeforeEnlarge);
            QAction *match = streams.first();
            for (QAction *action : streams) {
                if (action->data().toInt() == streamBeforeEnlarge) {
                    match = action;
                    break;
                }
            }
            match->setChecked(true);
        }
        streamBeforeEnlarge = -1;
    } else if (!streams.isEmpty()) {
        // -1 stands for "no stream was stored", in which case shrinking leaves the stream as it
        // is.
        streamBeforeEnlarge = hasOption(CellOption::Stream) ? option(CellOption::Stream).toInt() : -1;
        // The best stream the camera has: HD before SD before LD.
        setOption(CellOption::Stream, streams.first()->data().toInt());
        streams.first()->setChecked(true);
    }
    RealTimeCell::toggleEnlarged();
}

// Applies an option chosen for the whole group to this cell: 4 shows or hides the objects, 1
// selects a stream, and other numbers go to the base class. A camera that doesn't offer the wanted
// stream keeps its present one.
void LiveCell::applyGroupOption(int action, const QVariant &value)
{
    if (action == 4) {
        // Compared with the button first, so a cell already in the wanted state isn't switched
        // again.
        if (objectsButton && value.toBool() != objectsButton->isChecked())
            setObjectsVisible(value.toBool());
        return;
    }
    if (action != 1) {
        RealTimeCell::applyGroupOption(action, value);
        return;
    }
    if (!streamGroup)
        return;
    for (QAction *entry : streamGroup->actions()) {
        if (entry->data().toInt() != value.toInt())
            continue;
        if (!entry->isChecked()) {
            entry->setChecked(true);
            // setChecked() only moves the tick. Emitting triggered by hand makes the group report
            // it, which runs onStreamChanged() just as a user's click would.
            emit entry->triggered(true);
        }
        return;
    }
}

// The header depends on the host: updateObjectsHeader() offers no editing inside one, and
// omFocus() asks it for the focus.
void LiveCell::setHostCell(Cell *host)
{
    hostCell = host;
    updateHeader();
}

// A cell embedded in another has no focus of its own and reports its host's. Outside a group and
// without a host, the answer is false.
bool LiveCell::omFocus() const
{
    if (inGroupWidget())
        return RealTimeCell::omFocus();
    return hostCell && hostCell->omFocus();
}

// Losing the focus also ends centre mode. The release of Control may then go to another widget,
// and without this step the cell would stay in centre mode with its rectangle drawn.
void LiveCell::setOmFocus(bool focus)
{
    if (inGroupWidget())
        RealTimeCell::setOmFocus(focus);
    else if (hostCell)
        hostCell->setOmFocus(focus);
    if (!focus && centreMode && viewer()) {
        centreMode = false;
        drawCentreRectangle(viewer()->imageWidth() / 2, viewer()->imageHeight() / 2, -1);
        updateViewer();
    }
}

// Tries the keys in a fixed order: "O" for the objects, then the steering keys, then preset and
// tour shortcuts, then the base class. While the objects are shown the steering keys are skipped,
// so digits, "+" and "-" fall through to the later groups. On a camera that cannot zoom out, "0"
// is used up without effect.
void LiveCell::handleShortcut(const QKeySequence &keys)
{
    const QString key = keys.toString(QKeySequence::PortableText);
    static const QStringList padKeys{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4"),
                                     QStringLiteral("6"), QStringLiteral("7"), QStringLiteral("8"), QStringLiteral("9")};
    if (key == QLatin1String("O")) {
        // click() toggles the tick and emits clicked, so it takes the same path as the mouse. On a
        // disabled button, as when the camera has no objects map, it does nothing.
        if (objectsButton)
            objectsButton->click();
        return;
    }
    const bool steering = !objectsShown();
    if (steering && key == QLatin1String("0")) {
        if (camera().isValid() && camera().supportsOut() && cameras())
            cameras()->ptzZoomOut(cameraRef(), streamIndex());
    } else if (steering && padKeys.contains(key)) {
        keyPadMove(key.toInt());
    } else if (steering && (key == QLatin1String("+") || key == QLatin1String("-"))) {
        keyZoom(key == QLatin1String("+") ? 1 : -1);
    } else if (presetPanel && presetPanel->isPresetShortcutKey(key))
        presetPanel->triggerPresetShortcut(key);
    else if (presetPanel && presetPanel->isGuardTourShortcutKey(key))
        presetPanel->triggerGuardTourShortcut(key);
    else
        RealTimeCell::handleShortcut(keys);
}

QJsonValue LiveCell::saveState() const
{
    QJsonObject state = RealTimeCell::saveState().toObject();
    state.insert(QStringLiteral("audio"), audioButton ? audioButton->property("state").toString() : QString());
    return state;
}

// The saved sound state is read before the base class restores the rest, so an updateViewer()
// caused by that already sees it. The sound itself is turned on later, by restoreAudio().
void LiveCell::restoreState(const QJsonValue &state)
{
    savedAudioState = state.toObject().value(QStringLiteral("audio")).toString();
    RealTimeCell::restoreState(state);
}

// ---- Pan-tilt-zoom steering

QSlider *LiveCell::createPtzSlider(Qt::Orientation orientation)
{
    auto *slider = new QSlider(orientation);
    slider->setObjectName(QStringLiteral("ptz"));
    slider->setFocusPolicy(Qt::StrongFocus);
    slider->setTickPosition(QSlider::TicksBothSides);
    slider->setTickInterval(10);
    slider->setSingleStep(1);
    slider->setStyle(&sliderStyle);
    return slider;
}

// Puts a slider between two buttons that move it by one. The first glyph belongs to the button
// that raises the value: on top in a vertical panel, at the right in a horizontal one. Keep the
// raising button created first, since viewerArea() finds the lowering one by its place among the
// children.
QWidget *LiveCell::createSliderPanel(QSlider *slider, Qt::Orientation orientation, QChar raise, const QString &lowerText)
{
    auto *panel = new QWidget;
    const auto glyphButton = [this, panel](const QString &text) {
        auto *button = new QPushButton(text, panel);
        button->setFont(AppState::iconFont(13));
        return button;
    };
    QPushButton *up = glyphButton(QString(raise));
    QPushButton *down = glyphButton(lowerText);
    connect(up, &QPushButton::clicked, this, [this, slider] { stepSlider(slider, 1); });
    connect(down, &QPushButton::clicked, this, [this, slider] { stepSlider(slider, -1); });
    if (orientation == Qt::Vertical) {
        auto *grid = new QGridLayout(panel);
        grid->setContentsMargins(0, 2, 0, 2);
        grid->addWidget(up, 0, 0);
        grid->addWidget(slider, 1, 0, 5, 1);
        grid->addWidget(down, 6, 0);
    } else {
        auto *row = new QHBoxLayout(panel);
        row->setContentsMargins(5, 0, 0, 5);
        row->addWidget(down, 0);
        row->addWidget(slider, 10);
        row->addWidget(up, 0);
    }
    return panel;
}

int LiveCell::arrowStep(const QSlider *slider, const QKeyEvent *event)
{
    // A press moves by 1, for the fine aim; a held key's repeats cross the range in about
    // ArrowRepeatsPerRange repeats, under two seconds at the usual 25 repeats a second.
    if (!event->isAutoRepeat())
        return 1;
    // Whole-number division gives 0 for a range smaller than ArrowRepeatsPerRange; the lower bound
    // of 1 keeps the slider moving there too.
    return qMax(1, (slider->maximum() - slider->minimum()) / ArrowRepeatsPerRange);
}

// setValue() keeps the value inside the slider's range and emits valueChanged only if it really
// changed. Each effective step thus sends one command to the camera, and a press at the end of the
// range sends none.
void LiveCell::stepSlider(QSlider *slider, int step)
{
    slider->setValue(slider->value() + step);
}

// Gives the settings saved for this camera, or a fresh record carrying only its id when there is
// no context.
OmCameraInfo LiveCell::cameraInfo() const
{
    if (!context())
        return OmCameraInfo(cameraRef().cameraId());
    return context()->server().cameraInfo(cameraRef().nodeId(), cameraRef().cameraId());
}

// Replaces the camera's whole record, so a caller changing one field must start from cameraInfo()
// or it will lose the others. An unchanged record is not written, which spares a save.
void LiveCell::storeCameraInfo(const OmCameraInfo &info)
{
    if (!context() || info == cameraInfo())
        return;
    OmServer record = context()->server();
    record.setCameraInfo(cameraRef().nodeId(), info);
    context()->setServer(record);
    // Written in its place in the saved servers, once changes come to rest.
    context()->saveServerSoon();
    if (ClientShell *shell = ClientShell::instance())
        shell->scheduleSave();
}

// Carries the camera's saved choices into the actions, limited to what the camera supports. The
// setChecked() calls emit no triggered, so reading the settings doesn't store them again.
// updatePtzHeader() later unticks what this leaves untouched on a less capable camera.
void LiveCell::applyCameraSettings()
{
    const OmCamera shown = camera();
    const OmCameraInfo info = cameraInfo();
    continuousZoomAction->setChecked(shown.supportsCzm() && info.continuousZoom);
    if (shown.supportsCptm())
        continuousMoveAction->setChecked(info.continuousDeplacement);
    if (shown.supportsAbsoluteMove()) {
        showHorizontalAction->setChecked(info.showPtzHControl);
        showVerticalAction->setChecked(info.showPtzVControl);
        showZoomAction->setChecked(info.showPtzZoomControl);
        queryPtzPosition();
    }
}

// Decides whether the PTZ button, menu and panels are offered: one of the four abilities is
// enough.
bool LiveCell::isSteerable() const
{
    const OmCamera shown = camera();
    return shown.isValid() && (shown.supportsArea() || shown.supportsOut() || shown.supportsCenter() || shown.supportsCptm());
}

// Fits the steering controls to what the camera can do. On a passive screen, or with a camera that
// can't be steered, everything is hidden or disabled and "isCameraPtz" is false, so
// lockPtzForObjects() leaves the button alone. Otherwise unsupported actions are unticked as well
// as disabled, because the steering code looks at the ticks.
void LiveCell::updatePtzHeader()
{
    const OmCamera shown = camera();
    if (!isSteerable() || isOnPassiveScreen()) {
        ptzButton->setEnabled(false);
        ptzMenu->setEnabled(false);
        verticalPanel->hide();
        horizontalPanel->hide();
        zoomPanel->hide();
        presetPanel->hide();
        ptzButton->setProperty("isCameraPtz", false);
        return;
    }
    ptzButton->setEnabled(true);
    ptzMenu->setEnabled(true);
    zoomOutAction->setEnabled(shown.supportsOut());
    ptzButton->setProperty("isCameraPtz", true);
    if (!shown.supportsCptm())
        continuousMoveAction->setChecked(false);
    continuousMoveAction->setEnabled(shown.supportsCptm());
    if (!shown.supportsCzm())
        continuousZoomAction->setChecked(false);
    continuousZoomAction->setEnabled(shown.supportsCzm());

    if (shown.supportsAbsoluteMove()) {
        ptzControlsMenu->setEnabled(true);
        ptzControlsSubmenu->setEnabled(true);
        verticalPanel->setVisible(showVerticalAction->isChecked());
        horizontalPanel->setVisible(showHorizontalAction->isChecked());
        zoomPanel->setVisible(showZoomAction->isChecked());
        const OmCamera::PanTiltRange panTilt = shown.panTiltRange(OmCamera::AbsoluteMove);
        const OmCamera::ZoomRange zoomRange = shown.zoomRange(OmCamera::AbsoluteMove);
        const auto setRange = [](QSlider *slider, int minimum, int maximum) {
            // A new range can force the slider to another value, and that would send the camera a
            // move nobody asked for. The blocker prevents it. The ticks divide the range into ten:
            // 0 to 1000 gives an interval of 100.
            const QSignalBlocker blocker(slider);
            slider->setRange(minimum, maximum);
            slider->setTickInterval((maximum - minimum) / 10);
        };
        setRange(zoomSlider, zoomRange.zMin, zoomRange.zMax);
        setRange(horizontalSlider, panTilt.xMin, panTilt.xMax);
        setRange(verticalSlider, panTilt.yMin, panTilt.yMax);
    } else {
        // A slider left ticked by the previous camera must not come back for one that takes no
        // absolute positions.
        for (QAction *action : {showHorizontalAction, showVerticalAction, showZoomAction})
            action->setChecked(false);
        ptzControlsMenu->setEnabled(false);
        ptzControlsSubmenu->setEnabled(false);
        verticalPanel->hide();
        horizontalPanel->hide();
        zoomPanel->hide();
    }

    // Filled again only when something it shows changed: a refill forgets open menus and dialogs.
    const OmCameraInfo info = cameraInfo();
    // m_panelFilled forces the first fill, when a camera without presets or tours would look the
    // same as the still empty copies. Each copy must be updated along with the panel, or the
    // comparison would refill it at every header update.
    if (!m_panelFilled || m_shownPresets != shown.presets() || m_shownTours != shown.tours()
        || m_shownActiveTour != shown.activeTour() || m_shownInfo != info) {
        presetPanel->setPresets(shown.presets(), info.presetShortcuts, info.presetFavoris);
        presetPanel->setGuardTours(shown.tours(), info.guardToursShortcuts, shown.activeTour(), info.guardToursFavoris);
        m_shownPresets = shown.presets();
        m_shownTours = shown.tours();
        m_shownActiveTour = shown.activeTour();
        m_shownInfo = info;
        m_panelFilled = true;
    }
    const bool panel = !shown.presets().isEmpty() || !shown.tours().isEmpty();
    presetPanel->setVisible(panel);
    // Under the profile's hide setting the parts stay as setCamera() left them. Otherwise a part
    // shows only if it has entries and the camera's saved choice asks for it.
    if (!setting(ProfileSettings::HidePTZPreset).toBool()) {
        presetPanel->setPresetsVisible(!shown.presets().isEmpty() && info.showPtzPreset);
        presetPanel->setGuardToursVisible(!shown.tours().isEmpty() && info.showPtzGuard);
        if (panel)
            presetPanel->setContentVisible(info.showPtzPresetGuardContent);
    }
}

// Chooses one of three ways to use the mouse: not at all, following the pointer for continuous
// movement, or clicking and selecting. Centre mode, held with Control, suspends the
// pointer-following so that a click can aim the camera.
void LiveCell::updateMouseMode()
{
    ViewerMap *shown = viewer();
    if (objectsShown() || isOnPassiveScreen()) {
        // The objects take the mouse; on a wall screen nothing steers the camera.
        shown->setClickEnabled(false);
        shown->setMouseTrackingEnabled(false);
        shown->setSelectionEnabled(false);
        return;
    }
    const OmCamera steered = camera();
    if (steered.supportsCptm() && continuousMoveAction->isChecked() && !centreMode) {
        shown->setClickEnabled(false);
        shown->setMouseTrackingEnabled(true);
        shown->setSelectionEnabled(false);
    } else {
        // Clicks are taken directly only where no area can be drawn. With area support a click
        // arrives as a tiny selection, which onAreaSelected() passes on to centreOn().
        shown->setClickEnabled(steered.supportsCenter() && !steered.supportsArea());
        shown->setMouseTrackingEnabled(false);
        shown->setSelectionEnabled(steered.supportsArea());
    }
    if (steered.supportsCptm() && isJoystickConnected() && !hasMovingGroupFocus())
        drawCentreCross(0, 0, true);
}

// Takes speeds from -100 to 100, with positive y pointing down as on the screen, and draws them as
// an arrow. The first change goes out at once and starts the timer; later ones only replace the
// stored speeds and leave at the next tick, so a fast-moving pointer doesn't flood the server. A
// stop given while the timer runs is sent the same way, and then the timer ends itself.
void LiveCell::setPanTiltSpeed(int x, int y)
{
    if (!camera().isValid())
        return;
    // Must come before the new speeds are stored: the arrow to be taken away is found by the old
    // ones.
    drawDirectionArrow(panSpeed, tiltSpeed, -1);
    clearZoomIndicator();
    drawDirectionArrow(x, y, KeepMs);
    drawCentreCross(0, 0, x == 0 && y == 0);
    // Compared with the old speeds, so it has to stand before they are overwritten. An earlier
    // change still waiting for its tick stays pending.
    panTiltPending = panTiltPending || x != panSpeed || y != tiltSpeed;
    panSpeed = x;
    tiltSpeed = y;
    panTiltActive = x != 0 || y != 0;
    if (!ptzTimer->isActive()) {
        if (panTiltActive)
            ptzTimer->start();
        sendPtzSpeeds();
    }
}

// Without continuous zoom, the speed becomes single steps of 20: 45 gives 2 steps, -20 gives -1,
// and values between -19 and 19 do nothing. With it, the speed is stored and sent through the
// timer like the pan and tilt speeds.
void LiveCell::setZoomSpeed(int z)
{
    if (!continuousZoomAction->isChecked()) {
        if (const int steps = z / 20)
            zoom(steps);
        return;
    }
    if (!camera().isValid())
        return;
    clearZoomIndicator();
    drawZoomIndicator(z);
    // A change not sent yet stays pending: a repeated report of the same value must not drop it.
    zoomPending = zoomPending || z != zoomSpeed;
    zoomSpeed = z;
    zoomActive = z != 0;
    if (!ptzTimer->isActive()) {
        if (zoomActive)
            ptzTimer->start();
        sendPtzSpeeds();
    }
}

// Sends what changed since the last call and clears the marks. The tilt is negated because y grows
// downwards on the screen: pad key 8 sets -20, which leaves as +20. The timer stops only after the
// pending speeds are out, so the zero that ends a movement is still sent.
void LiveCell::sendPtzSpeeds()
{
    OmCameras *collection = cameras();
    if (panTiltPending) {
        if (collection)
            collection->ptzContinuousMove(cameraRef(), panSpeed, -tiltSpeed, streamIndex());
        panTiltPending = false;
    }
    if (zoomPending) {
        if (collection)
            collection->ptzContinuousZoom(cameraRef(), zoomSpeed, streamIndex());
        zoomPending = false;
    }
    if (!panTiltActive && !zoomActive)
        ptzTimer->stop();
}

// The zoom is marked pending without comparing, so a zero is sent even if the stored speed was
// already 0. Once both movements are inactive, the direct call to sendPtzSpeeds() sends the stop
// without waiting for a tick and ends the timer.
void LiveCell::stopPtzMovements()
{
    zoomActive = false;
    zoomPending = true;
    zoomSpeed = 0;
    setPanTiltSpeed(0, 0);
    sendPtzSpeeds();
}

// Turns the pointer's place in the video into speeds, with rest in the middle. In a video 640
// wide, x = 480 gives 75 percent and so speed 50, x = 320 gives 0 and x = 0 gives -100. The first
// move over a cell without focus only takes the focus. Requiring 0 <= x < w also rules out a width
// of 0, and so a division by it.
void LiveCell::onMouseMoved(int, int x, int y)
{
    if (!omFocus()) {
        setOmFocus(true);
        return;
    }
    if (objectsShown())
        return;
    const int w = viewer()->videoWidth();
    const int h = viewer()->videoHeight();
    if (x >= 0 && x < w && y >= 0 && y < h && camera().isValid())
        setPanTiltSpeed(x * 100 / w * 2 - 100, y * 100 / h * 2 - 100);
}

// Ends a running movement when the button is released. Only if none was running does the release
// count as a click to centre on, so letting go after steering doesn't also aim the camera.
void LiveCell::onMouseUp(int index, int x, int y)
{
    if (!omFocus()) {
        setOmFocus(true);
        return;
    }
    if (objectsShown())
        return;
    if (panTiltActive)
        setPanTiltSpeed(0, 0);
    else if (camera().supportsCenter())
        centreOn(index, x, y);
}

// The first click on a cell without focus only selects it. Points outside the video are ignored;
// the video's size goes along with the point, since the coordinates mean nothing without it.
void LiveCell::centreOn(int, int x, int y)
{
    if (!omFocus()) {
        setOmFocus(true);
        return;
    }
    if (objectsShown())
        return;
    const int w = viewer()->videoWidth();
    const int h = viewer()->videoHeight();
    OmCameras *collection = cameras();
    if (x >= 0 && x < w && y >= 0 && y < h && collection)
        collection->ptzCenter(cameraRef(), x, y, w, h, streamIndex());
}

void LiveCell::onAreaSelected(int, int x1, int y1, int x2, int y2)
{
    if (!omFocus())
        setOmFocus(true);
    if (objectsShown())
        return;
    // A selection of at most 4 pixels each way counts as a click: from (100, 100) to (103, 98) the
    // camera is centred on (100, 100).
    if (qAbs(x1 - x2) <= 4 && qAbs(y1 - y2) <= 4) {
        centreOn(0, x1, y1);
        return;
    }
    if (OmCameras *collection = cameras())
        collection->ptzArea(cameraRef(), x1, y1, x2, y2, viewer()->videoWidth(), viewer()->videoHeight(), streamIndex());
}

// Control begins centre mode, and the arrows move those sliders that are not hidden. While the
// objects are shown the keys go straight to QWidget. The test on centreMode makes the repeats of a
// held Control harmless.
void LiveCell::keyPressEvent(QKeyEvent *event)
{
    if (objectsShown()) {
        QWidget::keyPressEvent(event);
        return;
    }
    if (event->key() == Qt::Key_Control && ptzButton && ptzButton->isEnabled() && !centreMode) {
        centreMode = true;
        drawCentreRectangle(viewer()->imageWidth() / 2, viewer()->imageHeight() / 2, KeepMs);
        updateViewer();
    } else if (horizontalPanel && !horizontalPanel->isHidden() && (event->key() == Qt::Key_Left || event->key() == Qt::Key_Right)) {
        stepSlider(horizontalSlider, (event->key() == Qt::Key_Right ? 1 : -1) * arrowStep(horizontalSlider, event));
    } else if (verticalPanel && !verticalPanel->isHidden() && (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down)) {
        stepSlider(verticalSlider, (event->key() == Qt::Key_Up ? 1 : -1) * arrowStep(verticalSlider, event));
    }
    QWidget::keyPressEvent(event);
}

void LiveCell::keyReleaseEvent(QKeyEvent *event)
{
    if (!objectsShown() && event->key() == Qt::Key_Control && centreMode) {
        centreMode = false;
        drawCentreRectangle(viewer()->imageWidth() / 2, viewer()->imageHeight() / 2, -1);
        updateViewer();
    }
    QWidget::keyReleaseEvent(event);
}

// Steers by the number pad, laid out like the picture. A camera that can centre is aimed at a
// quarter point: in a 640 x 360 video, key 7 means (160, 90) and key 6 means (480, 180). Only the
// eight outer keys may come here, since one not in the table would read as (0, 0).
void LiveCell::keyPadMove(int key)
{
    const OmCamera shown = camera();
    if (!shown.isValid())
        return;
    OmCameras *collection = cameras();
    if (shown.supportsCenter()) {
        const int w = viewer()->videoWidth();
        const int h = viewer()->videoHeight();
        const QHash<int, QPoint> points{{7, {w / 4, h / 4}},         {8, {w / 2, h / 4}},
                                        {9, {3 * w / 4, h / 4}},     {4, {w / 4, h / 2}},
                                        {6, {3 * w / 4, h / 2}},     {1, {w / 4, 3 * h / 4}},
                                        {2, {w / 2, 3 * h / 4}},     {3, {3 * w / 4, 3 * h / 4}}};
        const QPoint point = points.value(key);
        if (collection && point.x() >= 0 && point.y() >= 0)
            collection->ptzCenter(cameraRef(), point.x(), point.y(), w, h, streamIndex());
        return;
    }
    struct Move
    {
        int direction;
        int x;
        int y;
    };
    // Other cameras know only the four straight directions, numbered clockwise from up; the
    // diagonal keys do nothing. The x and y values are speeds, used only for continuous movement.
    const QHash<int, Move> moves{{8, {1, 0, -20}}, {6, {2, 20, 0}}, {2, {3, 0, 20}}, {4, {4, -20, 0}}};
    if (!moves.contains(key))
        return;
    const Move move = moves.value(key);
    if (continuousMoveAction->isChecked()) {
        setPanTiltSpeed(move.x, move.y);
        // Each press restarts the countdown, so a held key keeps the camera moving until PtzStopMs
        // after its last repeat.
        ptzStopTimer->start();
    } else if (collection) {
        collection->ptzMove(cameraRef(), move.direction);
    }
}

// Zooms by the first means that applies: the zoom slider if it isn't hidden, then continuous zoom,
// then one single step.
void LiveCell::keyZoom(int direction)
{
    if (!camera().isValid())
        return;
    if (!zoomPanel->isHidden()) {
        stepSlider(zoomSlider, direction);
        return;
    }
    if (continuousZoomAction->isChecked()) {
        clearZoomIndicator();
        drawZoomIndicator(20 * direction);
        zoomPending = true;
        zoomActive = true;
        if (!ptzTimer->isActive()) {
            zoomSpeed = 20 * direction;
            sendPtzSpeeds();
            ptzTimer->start();
        } else {
            // While the timer runs, each further press adds 20 up to the limit of 100: three quick
            // presses of "+" give 20, 40 and 60. The new speed leaves at the next tick.
            zoomSpeed = qBound(-100, zoomSpeed + 20 * direction, 100);
        }
        ptzStopTimer->start();
        return;
    }
    if (OmCameras *collection = cameras())
        collection->ptzZoom(cameraRef(), direction, streamIndex());
}

// Zooms by a number of steps, positive to zoom in. With continuous zoom each step is worth a speed
// of 20, added to the present one while the timer runs and kept within -100 to 100.
void LiveCell::zoom(int steps)
{
    if (!ptzStopTimer || objectsShown())
        return;
    // Stopped first, so that the end of the previous zoom can't fall into this one; the last line
    // starts the full delay anew.
    ptzStopTimer->stop();
    if (!camera().isValid())
        return;
    if (!continuousZoomAction->isChecked()) {
        if (OmCameras *collection = cameras())
            collection->ptzZoom(cameraRef(), steps, streamIndex());
        return;
    }
    clearZoomIndicator();
    const int speed = steps * 20;
    drawZoomIndicator(speed);
    zoomPending = true;
    zoomActive = true;
    if (ptzTimer->isActive()) {
        zoomSpeed = qBound(-100, zoomSpeed + speed, 100);
    } else {
        zoomSpeed = speed;
        sendPtzSpeeds();
        ptzTimer->start();
    }
    ptzStopTimer->start();
}

// Uses the same convention as setPanTiltSpeed(). A camera without continuous movement ignores the
// joystick altogether, its zoom axis included.
void LiveCell::joystickAxesMoved(int x, int y, int z)
{
    if (objectsShown() || !camera().isValid() || !camera().supportsCptm())
        return;
    // Pan and tilt come first: setPanTiltSpeed() wipes the zoom marks, and drawZoomIndicator()
    // places the new ones by the pan and tilt speeds just stored.
    setPanTiltSpeed(x, y);
    setZoomSpeed(z);
}

void LiveCell::absoluteZoom()
{
    if (OmCameras *collection = cameras())
        collection->ptzAbsoluteZoom(cameraRef(), zoomSlider->value(), streamIndex());
}

// The command carries both axes, so moving one slider also sends the other's present value. That
// value must therefore already match the camera, which queryPtzPosition() and
// syncSlidersFromCamera() see to.
void LiveCell::absolutePanTilt()
{
    if (OmCameras *collection = cameras())
        collection->ptzAbsoluteMove(cameraRef(), horizontalSlider->value(), verticalSlider->value(), streamIndex());
}

// Asks the server where the camera points, then records the answer and moves the sliders there.
// Nothing is asked of a camera that takes no absolute positions.
void LiveCell::queryPtzPosition()
{
    OmConnection *node = connection();
    if (!node || !cameras() || !camera().supportsAbsoluteMove())
        return;
    const OmCameraRef asked = cameraRef();
    m_positionAsked = asked;
    QNetworkReply *reply = node->get(QStringLiteral("/api/v1.2/cameras/%1/ptz/position").arg(asked.cameraId()).toLatin1().constData());
    if (!reply)
        return;
    // Bound to this cell, and to the camera that asked: a later camera ignores the answer.
    ServerReply::whenFinished(reply, this, [this, asked](const ServerReply::Answer &answer) {
        if (asked != cameraRef() || asked != m_positionAsked)
            return;
        OmCameras *collection = cameras();
        if (!collection)
            return;
        // A body that isn't a JSON object reads as an empty one. Each coordinate is taken over
        // only if it is a number, so a missing one keeps the value already recorded.
        const QJsonObject position = QJsonDocument::fromJson(answer.body).object();
        const QJsonValue atX = position.value(QStringLiteral("x"));
        const QJsonValue atY = position.value(QStringLiteral("y"));
        const QJsonValue atZ = position.value(QStringLiteral("z"));
        // Made again on a camera list being read meanwhile, when it lands.
        const OmCamera record = collection->change(asked, [atX, atY, atZ](OmCamera &camera) {
            if (atX.isDouble())
                camera.setPositionX(int(atX.toDouble()));
            if (atY.isDouble())
                camera.setPositionY(int(atY.toDouble()));
            if (atZ.isDouble())
                camera.setPositionZ(int(atZ.toDouble()));
        });
        // The sliders follow the camera here. Without the blockers each setValue() would send the
        // position back as a move command.
        const QSignalBlocker h(horizontalSlider), v(verticalSlider), z(zoomSlider);
        horizontalSlider->setValue(record.positionX());
        verticalSlider->setValue(record.positionY());
        zoomSlider->setValue(record.positionZ());
    });
}

// Called when the camera's record is updated. The blockers keep a position reported by the server
// from returning to it as a command; before viewerArea() has made the sliders there is nothing to
// do.
void LiveCell::syncSlidersFromCamera()
{
    const OmCamera shown = camera();
    if (!shown.supportsAbsoluteMove() || !horizontalSlider)
        return;
    const QSignalBlocker h(horizontalSlider), v(verticalSlider), z(zoomSlider);
    horizontalSlider->setValue(shown.positionX());
    verticalSlider->setValue(shown.positionY());
    zoomSlider->setValue(shown.positionZ());
}

// Draws the speeds as an arrow from the middle of the picture. The drawing's name is built from x
// and y, so taking an arrow away with a duration of -1 needs the very values it was drawn with.
void LiveCell::drawDirectionArrow(int x, int y, int duration)
{
    ViewerMap *shown = viewer();
    const int w = shown->imageWidth();
    const int h = shown->imageHeight();
    const QPoint centre(w / 2, h / 2);
    // Maps -100..100 to 0..100 percent of the picture: in a 640 x 360 image, x = 50 and y = 0 put
    // the tip at (480, 180).
    const QPoint tip(w * ((x + 100) / 2) / 100, h * ((y + 100) / 2) / 100);
    // A tenth of the shaft, pointing back from the tip, is turned 45 degrees either way to make
    // the barbs; the factor is the sine and cosine of 45 degrees. For the tip at (480, 180) dx is
    // -16 and dy is 0, so the barbs end at (468, 168) and (468, 191).
    const double dx = std::round((centre.x() - tip.x()) / 10.0);
    const double dy = std::round((centre.y() - tip.y()) / 10.0);
    const double a = dx * 0.7071067811865476;
    const double b = dy * 0.7071067811865476;
    const QList<QPoint> points{centre,
                               tip,
                               QPoint(int(tip.x() + a - b), int(tip.y() + a + b)),
                               tip,
                               QPoint(int(tip.x() + a + b), int(tip.y() - a + b)),
                               tip};
    shown->drawPolygon(QStringLiteral("%1-%2-Arraw").arg(x).arg(y), QColor(Qt::red), QSize(w, h), points, duration);
}

// Like the arrow, this rectangle is named after its coordinates, so erasing it takes the same x
// and y as drawing it.
void LiveCell::drawCentreRectangle(int x, int y, int duration)
{
    ViewerMap *shown = viewer();
    const QList<QPoint> points{{x - 10, y - 10}, {x + 10, y - 10}, {x + 10, y + 10}, {x - 10, y + 10}};
    shown->drawPolygon(QStringLiteral("%1-%2-RectCenter").arg(x).arg(y), QColor(Qt::red),
                       QSize(shown->imageWidth(), shown->imageHeight()), points, duration);
}

// Uses the same mapping of -100..100 as the arrow, shifted by the picture's place in the viewer.
// setPanTiltSpeed() draws it red at rest and black during a movement.
void LiveCell::drawCentreCross(int x, int y, bool red)
{
    ViewerMap *shown = viewer();
    shown->drawText(shown->imageLeft() + shown->imageWidth() * ((x + 100) / 2) / 100,
                    shown->imageTop() + shown->imageHeight() * ((y + 100) / 2) / 100, QString(QChar(0x253C)), -9, 24,
                    red ? QColor(Qt::red) : QColor(Qt::black), QColor());
}

// Puts four corner marks around the point the pan and tilt speeds aim at, or around the middle
// when these are at rest: a pan speed of 50 places them about 75 percent across. Only the sign of
// z counts. Zooming in draws the corners as a frame, zooming out swaps them so that they face
// inwards, and 0 writes empty texts in the four places.
void LiveCell::drawZoomIndicator(int z)
{
    ViewerMap *shown = viewer();
    const int c = panTiltActive ? (panSpeed + 100) / 2 : 50;
    const int r = panTiltActive ? (tiltSpeed + 100) / 2 : 50;
    const int px = c * shown->width() / 100;
    const int py = r * shown->height() / 100;
    QList<QChar> marks;
    if (z > 0)
        marks = {QChar(0x250C), QChar(0x2510), QChar(0x2514), QChar(0x2518)};
    else if (z < 0)
        marks = {QChar(0x2518), QChar(0x2514), QChar(0x2510), QChar(0x250C)};
    const QList<QPoint> places{{px - 50, py - 30}, {px + 50, py - 30}, {px - 50, py + 30}, {px + 50, py + 30}};
    for (int i = 0; i < places.size(); ++i)
        shown->drawText(places.at(i).x(), places.at(i).y(), marks.isEmpty() ? QString() : QString(marks.at(i)), -9, 24,
                        QColor(Qt::red), QColor());
}

// Connects the panel's signals to the camera's commands and to its saved settings. The helpers
// take a member pointer, so presets and guard tours share one piece of code each.
void LiveCell::connectPresetPanel()
{
    connect(presetPanel, &PresetGuardList::triggeredPreset, this, [this](const QString &id) {
        if (OmCameras *collection = cameras(); collection && !id.isEmpty())
            collection->ptzGotoPreset(cameraRef(), id, streamIndex());
    });
    connect(presetPanel, &PresetGuardList::triggeredGuardTour, this, [this](const QString &id) {
        // Unlike a preset, a guard tour with an empty id is passed on.
        if (OmCameras *collection = cameras())
            collection->setActiveTour(cameraRef(), id);
    });
    const auto bindKey = [this](QMap<QString, QString> OmCameraInfo::*field, const QString &id, const QString &value) {
        if (id.isEmpty())
            return;
        OmCameraInfo info = cameraInfo();
        // An empty value removes the shortcut instead of storing an empty one.
        if (value.isEmpty())
            (info.*field).remove(id);
        else
            (info.*field).insert(id, value);
        storeCameraInfo(info);
    };
    connect(presetPanel, &PresetGuardList::addShortcutPreset, this,
            [bindKey](const QString &id, const QString &value) { bindKey(&OmCameraInfo::presetShortcuts, id, value); });
    connect(presetPanel, &PresetGuardList::addShortcutGuardTour, this,
            [bindKey](const QString &id, const QString &value) { bindKey(&OmCameraInfo::guardToursShortcuts, id, value); });
    const auto markFavorite = [this](QStringList OmCameraInfo::*field, const QString &id, bool value) {
        if (id.isEmpty())
            return;
        OmCameraInfo info = cameraInfo();
        // A favourite already in the list isn't added twice, and removing clears each occurrence.
        if (value && !(info.*field).contains(id))
            (info.*field).append(id);
        else if (!value)
            (info.*field).removeAll(id);
        storeCameraInfo(info);
    };
    connect(presetPanel, &PresetGuardList::editFavorisPreset, this,
            [markFavorite](const QString &id, bool value) { markFavorite(&OmCameraInfo::presetFavoris, id, value); });
    connect(presetPanel, &PresetGuardList::editFavorisGuardTour, this,
            [markFavorite](const QString &id, bool value) { markFavorite(&OmCameraInfo::guardToursFavoris, id, value); });
    const auto showPart = [this](bool OmCameraInfo::*field, bool show) {
        // When the profile hides the panel's parts, their visibility isn't the user's choice for
        // this camera, so it must not overwrite the saved one.
        if (setting(ProfileSettings::HidePTZPreset).toBool())
            return;
        OmCameraInfo info = cameraInfo();
        info.*field = show;
        storeCameraInfo(info);
    };
    connect(presetPanel, &PresetGuardList::showPreset, this, [showPart](bool show) { showPart(&OmCameraInfo::showPtzPreset, show); });
    connect(presetPanel, &PresetGuardList::showGuard, this, [showPart](bool show) { showPart(&OmCameraInfo::showPtzGuard, show); });
    connect(presetPanel, &PresetGuardList::showContent, this,
            [showPart](bool show) { showPart(&OmCameraInfo::showPtzPresetGuardContent, show); });
}

// ---- Camera objects

bool LiveCell::objectsShown() const
{
    // The button's tick is the one record of whether the objects are shown; before the button
    // exists the answer is no.
    return objectsButton && objectsButton->isChecked();
}

// The full switch, used for a user's request: it shows the objects, locks the PTZ controls and
// adapts the mouse. Switching off goes through updateViewer(), which itself calls
// updateMouseMode(). Without a valid map for the camera nothing happens.
void LiveCell::setObjectsVisible(bool on)
{
    if (!objectsButton || !viewer() || !viewer()->mapRef().isValid())
        return;
    showObjects(on);
    lockPtzForObjects(on);
    if (on)
        updateMouseMode();
    else
        updateViewer();
}

// Only changes what is shown and disables the slider panels; locking the PTZ button is left to
// lockPtzForObjects(). setChecked() emits neither clicked nor triggered, so the two ticks can be
// aligned here without calling setObjectsVisible() again. The panels may not exist yet, hence the
// null test.
void LiveCell::showObjects(bool on)
{
    if (!objectsButton)
        return;
    viewer()->setMapVisible(on);
    objectsButton->setChecked(on);
    objectsAction->setChecked(on);
    objectsButton->setToolTip(on ? tr("Hide camera's objects") : tr("Show camera's objects"));
    for (QWidget *panel : {zoomPanel, horizontalPanel, verticalPanel}) {
        if (panel)
            panel->setDisabled(on);
    }
}

// Relies on the "isCameraPtz" property set by updatePtzHeader(). Without that check, hiding the
// objects would enable the PTZ button of a camera that can't be steered.
void LiveCell::lockPtzForObjects(bool on)
{
    if (!ptzButton->property("isCameraPtz").toBool())
        return;
    setStyleState(ptzButton, "objectCameraIsVisible", on);
    ptzButton->setEnabled(!on);
    ptzMenu->setEnabled(!on);
    ptzButton->setToolTip(on ? tr("PTZ has been disabled because objects are displayed in the video stream. Hide the "
                                  "objects (keyboard shortcut “o”) to restore PTZ")
                             : tr("Pan Tilt Zoom Control"));
}

// Shows the object controls only if the server offers the maps stream, and enables them only if
// the camera has a map. Losing the map also unticks them, so objectsShown() can't go on blocking
// the steering.
void LiveCell::updateObjectsHeader()
{
    if (!objectsButton)
        return;
    const OmConnection *node = connection();
    if (!node || !node->offers(OmConnection::MapsStream)) {
        for (QToolButton *button : {objectsButton, editObjectsButton}) {
            button->hide();
            button->setProperty("visibled", false);
        }
        objectsAction->setVisible(false);
        editObjectsAction->setVisible(false);
        return;
    }
    objectsButton->show();
    objectsAction->setVisible(true);
    objectsButton->setProperty("visibled", true);
    const bool hasMap = viewer()->mapRef().isValid();
    if (!hasMap) {
        objectsButton->setChecked(false);
        objectsAction->setChecked(false);
    }
    objectsButton->setEnabled(hasMap);
    objectsAction->setEnabled(hasMap);
    // Editing happens in the mosaic's slot: a host cell's embedded video never offers it.
    const bool editable = !hostCell && node->isAdministrator();
    editObjectsButton->setVisible(editable);
    editObjectsButton->setProperty("visibled", editable);
    editObjectsAction->setVisible(editable);
    // Applied again at each header update, because updatePtzHeader() has just enabled the button
    // without regard to the objects.
    lockPtzForObjects(objectsButton->isChecked());
}

// Replaces this cell by a map cell that edits the camera's objects. The new cell is ours until
// replaceInSlot() takes it, so it is deleted if either binding fails. The || also keeps the order:
// the map is bound only after the camera was accepted.
void LiveCell::editObjects()
{
    if (position() < 0 || !viewer())
        return;
    Cell *mapCell = CellFactory::make(int(CellType::Map), context(), parentWidget());
    if (!mapCell)
        return;
    LevelItem item;
    item.setOption(CellOption::Type, int(CellType::Map));
    mapCell->setOptions(item.options());
    // The camera first: the map cell then edits that camera's objects on the map that follows.
    if (!CellFactory::bind(mapCell, QVariant::fromValue(cameraRef()))
        || !CellFactory::bind(mapCell, QVariant::fromValue(viewer()->mapRef()))) {
        delete mapCell;
        return;
    }
    mapCell->setFocusable(isFocusable());
    replaceInSlot(mapCell);
}

// Opens in a new window or in this cell's group. A cell outside a group has no place to show the
// content, so a request without a new window is then ignored.
void LiveCell::onObjectsOpenRequested(const GroupContent &content, bool inNewWindow)
{
    if (inNewWindow) {
        if (WindowOpener *opener = context() ? WindowOpener::instance() : nullptr)
            opener->open(context()->server(), content);
    } else if (inGroupWidget()) {
        host()->showContent(content);
    }
}

void LiveCell::onObjectsOpenCams(const OmCamera &camera, const OmCameraRef &ref, bool inNewWindow)
{
    if (!inNewWindow)
        showCameraLater(ref);
    else if (WindowOpener *opener = context() ? WindowOpener::instance() : nullptr)
        opener->open(context()->server(), GroupContent::fromCamera(camera, int(CellType::Live)));
}

// The reference is copied into the lambda because the caller's may be gone by then. With the cell
// as the timer's context, the call is dropped if the cell is deleted first.
void LiveCell::showCameraLater(const OmCameraRef &ref)
{
    // Another camera clears the objects, the asking item among them: it must not be deleted
    // while it is still handling its click or menu.
    QTimer::singleShot(0, this, [this, ref] { setCamera(ref); });
}

void LiveCell::onObjectsCameraInCell(const OmCameraRef &ref)
{
    showCameraLater(ref);
}

void LiveCell::onObjectsMapInCell(const OmMapRef &ref)
{
    // A map opens in this cell's slot; without a slot nothing is built.
    if (position() < 0)
        return;
    Cell *mapCell = CellFactory::make(int(CellType::Map), context(), parentWidget());
    if (!mapCell)
        return;
    if (!CellFactory::bind(mapCell, QVariant::fromValue(ref))) {
        delete mapCell;
        return;
    }
    // The slot keeps its focus behaviour.
    mapCell->setFocusable(isFocusable());
    // From here on only the new cell is touched; it takes the focus once it stands in the slot.
    replaceInSlot(mapCell);
    mapCell->setOmFocus(true);
}
