/*
 * Plays one camera's recordings and keeps the player connection, the timeline controls, the tag
 * strip and the picture in agreement. The operator's actions go from the controls to the player,
 * and the player's reports come back to move the cursor, the overlay and the button states.
 * setCamera replaces the player and the index connection, and a cell may have neither. In a
 * synchronized mosaic the cell follows a master bar: keepInStep judges each reported time against
 * it, and m_takeUp holds what to restore when a lost channel is ready again.
 */
#include "records/recordscell.h"

#include "cells/cellfactory.h"
#include "cells/cellhost.h"
#include "cells/viewermap.h"
#include "connection/indexconnection.h"
#include "connection/omconnection.h"
#include "core/appstate.h"
#include "core/utils.h"
#include "exports/downloadwindow.h"
#include "hwdecoder/omviewer.h"
#include "model/celloption.h"
#include "model/exports/omvideo.h"
#include "model/omcameras.h"
#include "profiles/profilesettings.h"
#include "records/playbacksettings.h"
#include "records/recordscontrols.h"
#include "records/statusoverlay.h"
#include "records/tagfeeds.h"
#include "records/tagtimeline.h"
#include "records/timeline.h"
#include "session/clientshell.h"
#include "session/context.h"
#include "session/windowopener.h"

#include <QAction>
#include <QDeadlineTimer>
#include <QDebug>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QJsonObject>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QSplitter>
#include <QTimeZone>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <utility>

namespace {

// These are codes in the icon font, so a button that shows one must also be given
// AppState::iconFont.
const QChar LiveGlyph(0x0096);
const QChar TagsShownGlyph(0x00A3);
const QChar TagsHiddenGlyph(0x00A2);
const QChar ExportGlyph(0x00A6);
const QChar EditObjectsGlyph(0x008A);
// The mosaic header's "Display cameras objects".
constexpr int ObjectsGroupOption = 4;
// The consultation right on a connection's permissions.
constexpr int ConsultationRight = 4;

void scheduleSave()
{
    if (ClientShell *shell = ClientShell::instance())
        shell->scheduleSave();
}

// Saved times are the low 32 bits of the count of seconds, read back as unsigned.
qint32 savedSeconds(const QDateTime &time)
{
    // The count wraps into the negative half after January 2038: 2147483648 is saved as
    // -2147483648, and the mask in restoredSeconds turns it back into 2147483648. Dates before
    // 1970 do not survive the round trip.
    return qint32(quint32(quint64(time.toSecsSinceEpoch()) & 0xFFFFFFFFu));
}

QDateTime restoredSeconds(const QJsonValue &value)
{
    // A missing or non-numeric value reads as 0, which gives the start of 1970.
    const quint32 seconds = quint32(qint64(value.toDouble(0)) & 0xFFFFFFFF);
    return QDateTime::fromSecsSinceEpoch(qint64(seconds), QTimeZone::utc());
}

// The client's monotonic clock, in milliseconds.
qint64 monotonicMs()
{
    return QDeadlineTimer::current().deadline();
}

// The first dropped URL as a local file, or an empty text.
QString droppedFile(const QMimeData *data)
{
    // Only the first URL counts, so a drop of several files acts on the first one alone.
    if (!data || !data->hasUrls() || data->urls().isEmpty() || !data->urls().first().isLocalFile())
        return {};
    return data->urls().first().toLocalFile();
}

} // namespace

RecordsCell::RecordsCell(const QSharedPointer<Context> &context, QWidget *parent) : ViewerCell(context, parent)
{
}

RecordsCell::~RecordsCell()
{
    // The player's and the index connection's last signals may not reach a half-destroyed cell.
    if (m_player)
        m_player->disconnect(this);
    if (m_indexConnection)
        m_indexConnection->disconnect(this);
}

// Stacks three panes in a splitter: the picture, a strip at most 10 pixels high with the tags
// button, and the tag timeline. The caller gets the viewer itself, while viewerArea hands out the
// splitter built here, so this has to run first.
ViewerMap *RecordsCell::createViewer()
{
    ViewerMap *viewer = ViewerCell::createViewer();
    m_tagTimeLine = new TagTimeLine(this);
    m_tagFeeds = new TagFeeds(m_tagTimeLine, this);

    auto *strip = new QWidget(this);
    m_collapseStrip = strip;
    strip->setMaximumHeight(10);
    auto *stripLayout = new QVBoxLayout(strip);
    stripLayout->setContentsMargins(0, 0, 0, 0);
    stripLayout->setSpacing(0);
    m_collapseButton = new QPushButton(strip);
    m_collapseButton->setObjectName(QStringLiteral("collapseBtn"));
    m_collapseButton->setStyleSheet(QStringLiteral("border:none;"));
    m_collapseButton->setFont(AppState::iconFont(13));
    m_collapseButton->setText(TagsShownGlyph);
    m_collapseButton->setFixedWidth(100);
    m_collapseButton->setMaximumHeight(10);
    m_collapseButton->setToolTip(tr("Show/hide Tags"));
    stripLayout->addWidget(m_collapseButton, 0, Qt::AlignHCenter);
    connect(m_collapseButton, &QPushButton::clicked, this, &RecordsCell::toggleTags);

    m_splitter = new QSplitter(Qt::Vertical, this);
    m_splitter->addWidget(viewer);
    m_splitter->addWidget(strip);
    m_splitter->addWidget(m_tagTimeLine);
    // Added height goes to the picture; the strip and the tags keep theirs.
    m_splitter->setStretchFactor(0, 1);
    m_splitter->setStretchFactor(1, 0);
    m_splitter->setStretchFactor(2, 0);
    // A pane that cannot be collapsed cannot be dragged down to nothing. The tags are hidden
    // through setTagsShown or setCamera, which also set the button's glyph.
    for (int i = 0; i < m_splitter->count(); ++i)
        m_splitter->setCollapsible(i, false);
    // saveState stores the splitter's position, so moving a handle asks for a save as well as a
    // new place for the overlay.
    connect(m_splitter, &QSplitter::splitterMoved, this, [this] {
        placeOverlayNow();
        scheduleSave();
    });
    return viewer;
}

QWidget *RecordsCell::viewerArea()
{
    return m_splitter;
}

bool RecordsCell::setupUi()
{
    // The base setup comes first: the code below uses the viewer and the tag timeline that
    // createViewer makes.
    if (!ViewerCell::setupUi())
        return false;

    buildHeaderButtons();
    // Needs the button just built and also m_exportAction, which createMenu made during the base
    // setup.
    updateExportActions();

    viewer()->setMouseTrackingEnabled(true);
    viewer()->setGridLineOpacity(0);
    // These connections are made once while players come and go with the camera, so each handler
    // looks up the present player when the signal arrives.
    connect(viewer(), &ViewerMap::status, this, [this](int, const QString &line) {
        if (m_player)
            m_player->parseStatus(line);
    });
    connect(viewer(), &ViewerMap::closed, this, [this](int, const QString &) {
        if (m_player)
            m_player->closeStream();
    });
    connect(viewer(), &ViewerMap::openRequested, this, &RecordsCell::onOpenRequested);
    connect(viewer(), &ViewerMap::cameraOpenedInCell, this, &RecordsCell::onCameraInCell);
    connect(viewer(), &ViewerMap::mapOpenedInCell, this, &RecordsCell::onMapInCell);
    connect(viewer(), &ViewerMap::cameraOpened, this, &RecordsCell::onOpenCams);

    m_statusOverlay = new StatusOverlay(this);
    m_statusOverlay->hide();
    // eventFilter stores the height of the tag timeline when it is resized, and moves the overlay
    // when the picture is resized or moved.
    m_tagTimeLine->installEventFilter(this);
    viewer()->installEventFilter(this);

    m_controls = new RecordsControls(this);
    // The bar stays disabled until a player reports that it has finished loading; createPlayer
    // connects that report.
    m_controls->setEnabled(false);
    connectControls();
    contentLayout()->addWidget(m_controls);

    m_objectsWarning = new QLabel(tr("It is impossible to draw for indexing because objects are displayed in the video "
                                     "stream. Hide the objects using the keyboard shortcut “o” in order to be able to "
                                     "draw (if indexing is active)."), this);
    m_objectsWarning->setContentsMargins(5, 0, 5, 5);
    m_objectsWarning->setStyleSheet(QStringLiteral("color: orange;"));
    m_objectsWarning->setWordWrap(true);
    m_objectsWarning->hide();
    contentLayout()->addWidget(m_objectsWarning);
    m_playerError = new QLabel(this);
    m_playerError->setObjectName(QStringLiteral("playerError"));
    // The label receives the connection's error text, which is displayed as it stands and not read
    // as rich text.
    m_playerError->setTextFormat(Qt::PlainText);
    m_playerError->setContentsMargins(5, 0, 5, 5);
    m_playerError->setStyleSheet(QStringLiteral("color: orange;"));
    m_playerError->setWordWrap(true);
    m_playerError->hide();
    contentLayout()->addWidget(m_playerError);
    m_apartNotice = new QLabel(tr("Plays apart from the other cells: Shift+P brings it back in step."), this);
    m_apartNotice->setObjectName(QStringLiteral("playsApart"));
    m_apartNotice->setContentsMargins(5, 0, 5, 5);
    m_apartNotice->setStyleSheet(QStringLiteral("color: orange;"));
    m_apartNotice->setWordWrap(true);
    m_apartNotice->hide();
    contentLayout()->addWidget(m_apartNotice);
    m_nothingRecorded = new QLabel(this);
    m_nothingRecorded->setObjectName(QStringLiteral("nothingRecorded"));
    m_nothingRecorded->setContentsMargins(5, 0, 5, 5);
    m_nothingRecorded->setStyleSheet(QStringLiteral("color: orange;"));
    m_nothingRecorded->setWordWrap(true);
    m_nothingRecorded->hide();
    contentLayout()->addWidget(m_nothingRecorded);
    // Runs while the cell waits past a span without recordings. waitForRecording starts it, and
    // isActive() on it tells the cursorMoved handler that the cell was waiting.
    m_joinTimer = new QTimer(this);
    m_joinTimer->setSingleShot(true);
    connect(m_joinTimer, &QTimer::timeout, this, [this] { joinTheBar(); });
    if (QWidget *area = contentWidget()->parentWidget())
        area->setAutoFillBackground(false);

    headerWidgets.clear();
    headerWidgets << titleLabel << m_liveButton << snapshotButton << m_metadataButton << m_exportButton
                  << m_objectsButton << m_editObjectsButton << enlargeButton;
    for (QWidget *button : {static_cast<QWidget *>(m_liveButton), static_cast<QWidget *>(m_exportButton),
                            static_cast<QWidget *>(m_metadataButton), static_cast<QWidget *>(m_objectsButton),
                            static_cast<QWidget *>(m_editObjectsButton)})
        button->setProperty("textWidth", 25);

    for (QWidget *widget : {static_cast<QWidget *>(m_liveButton), static_cast<QWidget *>(m_exportButton),
                            static_cast<QWidget *>(m_controls), static_cast<QWidget *>(m_objectsButton),
                            static_cast<QWidget *>(m_editObjectsButton)})
        addScaledFont(widget, 11);
    applyFontSizes();

    connect(this, &Cell::shown, m_statusOverlay, [this] { placeOverlayNow(); });
    return true;
}

void RecordsCell::buildHeaderButtons()
{
    m_exportButton = new QToolButton(this);
    m_exportButton->setObjectName(QStringLiteral("icon"));
    m_exportButton->setFont(AppState::iconFont(13));
    m_exportButton->setText(ExportGlyph);
    m_exportButton->setToolTip(tr("Export and/or protect the sequence"));
    connect(m_exportButton, &QToolButton::clicked, this, &RecordsCell::exportSequence);

    m_liveButton = new QToolButton(this);
    m_liveButton->setObjectName(QStringLiteral("switchPlayerLive"));
    m_liveButton->setFont(AppState::iconFont(13));
    m_liveButton->setText(LiveGlyph);
    m_liveButton->setToolTip(tr("Live Mode"));
    connect(m_liveButton, &QToolButton::clicked, this, [this] { switchType(int(CellType::Live)); });

    m_metadataButton = new QToolButton(this);
    m_metadataButton->setObjectName(QStringLiteral("icon"));
    m_metadataButton->setIcon(QIcon(QStringLiteral(":/images/ic_camdata.svg")));
    m_metadataButton->setToolTip(tr("Display metadata linked with this camera"));
    connect(m_metadataButton, &QToolButton::clicked, this, [this] { switchType(int(CellType::MetadataCam)); });

    m_objectsButton = new QToolButton(this);
    m_objectsButton->setCheckable(true);
    m_objectsButton->setIcon(QIcon(QStringLiteral(":/images/layers.svg")));
    m_objectsButton->setToolTip(tr("Show camera's objects"));
    // Qt flips a checkable button before it emits clicked, so the handler receives the new state.
    // setChecked emits neither clicked nor triggered, which lets showCameraObjects set the button
    // and the menu entry without calling itself again.
    connect(m_objectsButton, &QToolButton::clicked, this, &RecordsCell::showCameraObjects);

    m_editObjectsButton = new QToolButton(this);
    m_editObjectsButton->setFont(AppState::iconFont(13));
    m_editObjectsButton->setText(EditObjectsGlyph);
    m_editObjectsButton->setToolTip(tr("Edit camera's objects"));
    connect(m_editObjectsButton, &QToolButton::clicked, this, &RecordsCell::editCameraObjects);

    headerCentreLayout->addWidget(m_liveButton);
    // The indexes rise by one, so the buttons end up in this order after the layout's first item:
    // objects, edit, export, metadata.
    headerRightLayout->insertWidget(1, m_objectsButton, 1);
    headerRightLayout->insertWidget(2, m_editObjectsButton, 1);
    headerRightLayout->insertWidget(3, m_exportButton);
    headerRightLayout->insertWidget(4, m_metadataButton);
}

void RecordsCell::buildActions()
{
    m_objectsAction = new QAction(tr("Show camera's objects"), this);
    m_objectsAction->setCheckable(true);
    connect(m_objectsAction, &QAction::triggered, this, &RecordsCell::showCameraObjects);

    m_editObjectsAction = new QAction(tr("Edit camera's objects"), this);
    connect(m_editObjectsAction, &QAction::triggered, this, &RecordsCell::editCameraObjects);

    m_exportAction = new QAction(tr("Export and/or protect the sequence"), this);
    m_exportAction->setObjectName(QStringLiteral("icon"));
    m_exportAction->setToolTip(tr("Export and/or protect the sequence"));
    connect(m_exportAction, &QAction::triggered, this, &RecordsCell::exportSequence);

    m_metadataAction = new QAction(tr("Metadata Connector"), this);
    m_metadataAction->setObjectName(QStringLiteral("icon"));
    connect(m_metadataAction, &QAction::triggered, this, [this] { switchType(int(CellType::MetadataCam)); });

    m_liveAction = new QAction(tr("Live Mode"), this);
    m_liveAction->setObjectName(QStringLiteral("icon"));
    m_liveAction->setToolTip(tr("Live Mode"));
    connect(m_liveAction, &QAction::triggered, this, [this] { switchType(int(CellType::Live)); });
}

void RecordsCell::connectControls()
{
    // This signal brings no cursor: the player gets a null current time, and listeners get the
    // cursor that the controls show.
    connect(m_controls, &RecordsControls::intervalTimeChanged, this, [this](const QDateTime &b, const QDateTime &e) {
        if (!m_player)
            return;
        m_player->setInterval(b, e, QDateTime());
        emit intervalChanged(b, e, m_controls->cursorTime());
    });
    // Here the cursor comes with the bounds and goes to both the player and the listeners.
    connect(m_controls, &RecordsControls::intervalTimeChangedEx, this,
            [this](const QDateTime &b, const QDateTime &e, const QDateTime &c) {
                if (!m_player)
                    return;
                m_player->setInterval(b, e, c);
                emit intervalChanged(b, e, c);
            });
    // Only the length of the span is known here, not its bounds, so listeners receive two null
    // dates with the cursor. The jump afterwards keeps the player on the cursor in the new span.
    connect(m_controls, &RecordsControls::intervalChanged, this, [this](PlayerInterval interval) {
        if (!m_player)
            return;
        m_player->setSpan(interval);
        m_player->goTo(m_controls->cursorTime());
        emit intervalChanged(QDateTime(), QDateTime(), m_controls->cursorTime());
    });
    // A deliberate jump is no drift, so the drift state is settled before the player moves. Every
    // move reaches the player, but only one made by the operator is announced to listeners.
    connect(m_controls, &RecordsControls::cursorMoved, this, [this](const QDateTime &time, bool withUser) {
        m_drift.settle();
        // A cell that waited past a span of nothing recorded plays again from the new time.
        const bool waited = m_joinTimer->isActive();
        stopWaiting();
        if (m_player)
            m_player->goTo(time);
        if (waited)
            joinTheBar();
        else if (RecordsControls *master = isSynchronized() && m_player && m_player->isPlaying() ? m_controls->master() : nullptr)
            awaitFirstPicture(master);
        if (withUser)
            emit cursorMoved(time);
    });
    // A move on the tag timeline goes to the player and is always announced.
    connect(m_tagTimeLine, &TagTimeLine::cursorMoved, this, [this](const QDateTime &time) {
        if (m_player)
            m_player->goTo(time);
        emit cursorMoved(time);
    });
    connect(m_controls, &RecordsControls::currentBarChanged, this, &RecordsCell::onCurrentBarChanged);
    connect(m_controls, &RecordsControls::freqChanged, this, [this](int freq) {
        if (m_player)
            m_player->setFreq(freq);
    });
    // A step of 1 is sent as 0 when the codec is not 1, and as 1 when it is; a step of 5 is sent
    // as 5 in both cases.
    connect(m_controls, &RecordsControls::stepChanged, this, [this](int step) {
        if (!m_player)
            return;
        // A step of one picture is the server's default (0) except on JPEG streams.
        m_player->setStep(step == 1 && viewer()->codecId() != 1 ? 0 : step);
    });
    connect(m_controls, &RecordsControls::speedChanged, this, [this](double speed) {
        if (m_player)
            m_player->setSyncSpeed(speed);
    });
    connect(m_controls, &RecordsControls::playBackToggled, this, [this](bool on) { onControlsPlay(on, false); });
    connect(m_controls, &RecordsControls::playForwToggled, this, [this](bool on) { onControlsPlay(on, true); });
    // Play started from the tags runs without jumping over gaps. Clearing m_startedFromControls
    // before playing makes onPlayingChanged show the running state on the tag timeline and disable
    // the playback buttons of the controls.
    connect(m_tagTimeLine, &TagTimeLine::playForwToggled, this, [this](bool on) {
        setAutoJump(false);
        m_startedFromControls = false;
        playForward(on);
    });
    connect(m_controls, &RecordsControls::playPrevClicked, this, [this] {
        if (m_player)
            m_player->playPrevious();
    });
    connect(m_controls, &RecordsControls::playNextClicked, this, [this] {
        if (m_player)
            m_player->playNext();
    });
    // The drawn tags belong to the interval being left; onPlayerInterval asks for new ones once
    // the player reports where it landed.
    connect(m_controls, &RecordsControls::timeLineIsMoving, m_tagTimeLine, &TagTimeLine::clearTags);
    connect(m_controls, &RecordsControls::showRecord, this, &RecordsCell::goToRecord);
    connect(m_controls, &RecordsControls::postIndexingClicked, this, &RecordsCell::onPostIndexingClicked);
}

void RecordsCell::onControlsPlay(bool on, bool forward)
{
    // The operator's request replaces what was to be taken up after an outage.
    if (m_takeUp == TakeUp::OwnState)
        m_takeUp = TakeUp::Nothing;
    stopWaiting();
    // Starting under a master bar notes the start for the drift measure and makes the bar wait for
    // this cell's first picture. A stop, or a cell without a bar, has nothing to wait for and only
    // settles the drift.
    if (RecordsControls *master = isSynchronized() && m_controls ? m_controls->master() : nullptr; on && master) {
        m_drift.started(monotonicMs());
        awaitFirstPicture(master);
    } else {
        m_drift.settle();
    }
    if (autoPassInterval())
        setAutoJump(true);
    // Set before play, because onPlayingChanged reads it to choose which of the two toolbars shows
    // the running state.
    m_startedFromControls = true;
    play(on, forward);
}

QMenu *RecordsCell::createMenu()
{
    QMenu *menu = ViewerCell::createMenu();
    // The cell's interface builds its menu before this cell's header buttons: the entries are
    // made here, once.
    if (!m_objectsAction)
        buildActions();
    // The menu reads: ..., aspect ratio, the records entries, "Take Snapshot", the viewer's toggles.
    QAction *before = snapshotAction;
    menu->insertSeparator(before);
    // Each entry is inserted directly before the snapshot entry, so they keep the order of this
    // list.
    for (QAction *action : {m_objectsAction, m_editObjectsAction, m_exportAction, m_metadataAction, m_liveAction})
        menu->insertAction(before, action);
    menu->insertSeparator(magnifierAction);
    return menu;
}

void RecordsCell::updateHeader()
{
    ViewerCell::updateHeader();
    // The viewer cell's interface refreshes its header before this cell's buttons exist.
    if (!m_liveButton)
        return;
    const bool metadataCell = isMetadataCell();
    const bool hideMenu = option(CellOption::HideMenu).toBool();
    // Shown again only by the end of synchronized playback.
    if (hideMenu || metadataCell || isSynchronized())
        m_liveButton->hide();
    // Unlike the button, the menu entry stays available while the cell is synchronized.
    m_liveAction->setVisible(!(hideMenu || metadataCell));

    const OmConnection *node = connection();
    const bool metadata = !metadataCell && node && node->offers(OmConnection::SecondMetadata);
    m_metadataButton->setVisible(metadata);
    m_metadataAction->setVisible(metadata);
    // A synchronized cell keeps its live button hidden (the mosaic's master bar goes live).
    m_liveButton->setProperty("visibled", !metadataCell && !isSynchronized());

    // There are three cases. Without the maps stream, both object buttons go. In a metadata cell,
    // editing goes and the rest depends on the display mode. Otherwise showing objects needs a map
    // linked to the camera, and editing needs an administrator.
    if (node && node->offers(OmConnection::MapsStream)) {
        m_objectsButton->show();
        m_objectsAction->setVisible(true);
        m_objectsButton->setProperty("visibled", true);
        if (metadataCell) {
            m_editObjectsButton->hide();
            m_editObjectsAction->setVisible(false);
            m_editObjectsButton->setProperty("visibled", false);
            // True without controls or in display mode 3: a metadata cell in mode 0 gets its
            // objects, snapshot and export buttons disabled.
            const bool enabled = !(m_controls && m_controls->displayMode() != 3);
            for (QWidget *button : {static_cast<QWidget *>(m_objectsButton), static_cast<QWidget *>(snapshotButton),
                                    static_cast<QWidget *>(m_exportButton)})
                button->setEnabled(enabled);
            for (QAction *action : {m_objectsAction, snapshotAction, m_exportAction}) {
                if (action)
                    action->setEnabled(enabled);
            }
        } else {
            const bool linked = viewer()->mapRef().isValid();
            // A camera without a map shows no objects, so the mark is cleared before the button is
            // disabled; otherwise it would stay checked with no way to uncheck it.
            if (!linked) {
                m_objectsAction->setChecked(false);
                m_objectsButton->setChecked(false);
            }
            m_objectsAction->setEnabled(linked);
            m_objectsButton->setEnabled(linked);
            const bool administrator = node->isAdministrator();
            m_editObjectsButton->setVisible(administrator);
            m_editObjectsAction->setVisible(administrator);
            m_editObjectsButton->setProperty("visibled", administrator);
        }
    } else {
        m_objectsButton->hide();
        m_objectsAction->setVisible(false);
        m_editObjectsButton->hide();
        m_editObjectsAction->setVisible(false);
        m_objectsButton->setProperty("visibled", false);
        m_editObjectsButton->setProperty("visibled", false);
    }
    updateHeaderLayout();
}

void RecordsCell::setCamera(const OmCameraRef &ref)
{
    // Another camera starts afresh; the same one bound again takes up what it did.
    const OmCameraRef &shownBefore = cameraRef();
    if (ref.rootId() != shownBefore.rootId() || ref.nodeId() != shownBefore.nodeId()
        || ref.cameraId() != shownBefore.cameraId())
        m_takeUp = TakeUp::Nothing;
    ViewerCell::setCamera(ref);
    // Without an interface the reference is stored and nothing more can be done.
    if (!hasLayout())
        return;
    if (!isWaiting()) {
        viewer()->setCamera(ref);
        // Cells in a mosaic and cells shown alone have separate preferences. cellsInMosaic gives 0
        // outside a mosaic, which picks the same key as a mosaic of one.
        const int key = cellsInMosaic() > 1 ? ProfileSettings::CellObjectsShowMosaic : ProfileSettings::CellObjectsShow;
        showCameraObjects(PlaybackSettings::value(key, false).toBool());
    }

    // The old player goes before another is made: its connections end with it, so none of its
    // reports can reach the cell once it shows another camera.
    delete m_player;
    m_playerReady = false;
    delete m_indexConnection;
    m_playerError->hide();
    m_tagFeeds->cancel();
    m_controls->setEnabled(false);
    m_tagsHeldBack = false;

    const OmCamera shown = camera();
    OmConnection *node = connection();
    // The right is one bit of the permissions: 12 contains 4 and passes, 3 does not. A cell that
    // fails any of these tests gets no player, and its viewer is emptied.
    if (!isWaiting() && shown.isValid() && node && (node->permissions() & ConsultationRight)) {
        const OmCameraInfo info = context() ? context()->server().cameraInfo(cameraRef().nodeId(), cameraRef().cameraId())
                                            : OmCameraInfo();
        m_tagTimeLine->resize(width(), info.tagTimeLineHeight);
        // The splitter decides the toolbar's height: the viewer gives way to the stored one.
        m_splitter->setSizes({qMax(1, m_splitter->height() - 10 - info.tagTimeLineHeight), 10, info.tagTimeLineHeight});
        // A synchronized cell hides the tags even when the profile wants them. m_tagsHeldBack
        // remembers this, so that setSynchronized can show them when the cell leaves the mosaic's
        // bar.
        const bool wanted = PlaybackSettings::value(ProfileSettings::CellTagsRecordShow, false).toBool();
        const bool tags = wanted && !isSynchronized();
        m_tagsHeldBack = wanted && !tags;
        // Comes before fitToRoom, which looks at whether the tags are hidden to decide about the
        // strip.
        m_tagTimeLine->setVisible(tags);
        m_collapseButton->setText(tags ? TagsShownGlyph : TagsHiddenGlyph);
        fitToRoom();
        createPlayer(cameraRef(), info.tagTimeLineHeight);
        setupIndexConnection();
    } else {
        viewer()->setUrl(QString());
    }
    updateExportActions();

    const OmCameraRef &current = cameraRef();
    // A reference that carries a time opens around it. At 12:00:00 with a duration of 60 the
    // interval is 11:59:50 to 12:01:00, and without a duration 11:30 to 12:30. In a synchronized
    // cell the bar decides the time instead.
    if (current.hasTime() && !isSynchronized()) {
        const QDateTime t = current.time();
        if (current.duration() > 0)
            goToRecord(t.addSecs(-10), t.addSecs(current.duration()), t);
        else
            goToRecord(t.addSecs(-1800), t.addSecs(1800), t);
    }
}

void RecordsCell::createPlayer(const OmCameraRef &ref, int tagHeight)
{
    OmConnection *node = connection();
    // The connection may give no player; the cell then stays without one and its controls stay
    // disabled.
    m_player = node->newPlayerConnection(this);
    if (!m_player)
        return;
    m_player->setCameraRef(ref);
    // In step, the player opens where the mosaic's bar stands, to the millisecond: the cell's own
    // bar leaves out changes of less than a second.
    const RecordsControls *shown = isSynchronized() && m_controls->master() ? m_controls->master() : m_controls;
    // The interval, position, bar, step and speed are all set before connectToServer, so the
    // player has them when it opens.
    m_player->setInterval(shown->beginTime(), shown->endTime(), QDateTime());
    m_player->setCurrentTime(shown->cursorTime());
    m_player->setBarType(m_controls->currentBar());
    m_player->setBarLength(BarLength);
    m_player->setStep(m_controls->step());
    m_player->setFreq(m_controls->freq());
    if (isSynchronized()) {
        m_player->setSynchronized(true);
        if (RecordsControls *master = m_controls->master())
            m_player->setSyncSpeed(master->speed());
    }
    // A synchronized player opens where the bar stands and then plays or pauses as it does.
    if (isSynchronized())
        m_takeUp = TakeUp::BarState;
    connect(m_player, &PlayerConnection::ready, this, [this] {
        m_playerReady = true;
        // A channel opening under the bar gets the bar's position with its first interval, so
        // that it does not first play from where it stood before.
        RecordsControls *master = isSynchronized() ? m_controls->master() : nullptr;
        if (m_takeUp == TakeUp::BarState && master && m_player)
            m_player->setCurrentTime(master->cursorTime());
    });
    // A loss counts once, and only after the channel was ready. An opening that fails finds the
    // flag false and changes nothing, so the noted state is not replaced by that of a player that
    // never ran.
    connect(m_player, &PlayerConnection::disconnected, this, [this] {
        if (std::exchange(m_playerReady, false))
            noteChannelLost();
    });
    connect(m_player, &PlayerConnection::isLoadingChanged, this, [this](bool loading) {
        if (!loading)
            onInitApplied();
    });
    // A failed opening may be told at once.
    connect(m_player, &PlayerConnection::errorChanged, this, &RecordsCell::onPlayerError);
    connect(m_player, &PlayerConnection::connected, m_playerError, &QWidget::hide);
    m_player->connectToServer();

    connect(m_player, &PlayerConnection::isLoadingChanged, this, &RecordsCell::isLoadingChanged);
    // The loading flag disables the bar, so the end of loading is what enables it after setCamera
    // disabled it.
    connect(m_player, &PlayerConnection::isLoadingChanged, m_controls, &QWidget::setDisabled);
    connect(m_player, &PlayerConnection::isPlayingChanged, this, &RecordsCell::onPlayingChanged);
    connect(m_player, &PlayerConnection::streamUrlAvailable, this, &RecordsCell::onStreamUrl);
    connect(m_player, &PlayerConnection::intervalChanged, this, &RecordsCell::onPlayerInterval);
    connect(m_player, &PlayerConnection::currentTimeChanged, this, &RecordsCell::onPlayerTime);
    connect(m_player, &PlayerConnection::barDataChanged, this, &RecordsCell::onBarData);
    connect(m_player, &PlayerConnection::recordFreqChanged, this, [this] {
        if (m_player)
            m_controls->setRecordFreq(m_player->recordFreq());
    });

    const QTimeZone serverZone = node->timeZone();
    m_controls->setTimeZone(serverZone);
    m_statusOverlay->setBarType(m_controls->currentBar());
    m_statusOverlay->setDateTime(m_controls->cursorTime(), m_controls->isUtc(), serverZone);
    // The controls may not be laid out yet, so their size hint stands in for their height.
    // placeOverlayNow fits the overlay to the picture at its next move or resize.
    placeOverlay(m_controls->sizeHint().height(), tagHeight);
    m_statusOverlay->setVisible(showsOwnStrip());
}

// Called for a new camera and again at each interval the player reports, so the previous
// connection is deleted first. The new one is a child of the cell and reports to the controls.
void RecordsCell::setupIndexConnection()
{
    delete m_indexConnection;
    OmConnection *node = connection();
    if (!camera().isValid() || !node)
        return;
    m_indexConnection = node->newIndexConnection(this);
    if (!m_indexConnection)
        return;
    connect(m_indexConnection, &IndexConnection::isIndexingChanged, m_controls, &RecordsControls::setIndexingStatus);
    connect(m_indexConnection, &IndexConnection::progressChanged, m_controls, &RecordsControls::setIndexingProgress);
}

// The cookie and the credentials are given before the URL, so the viewer has them when it is told
// what to open. They come from two lookups, and either is skipped when its connection is absent.
void RecordsCell::onStreamUrl(const QString &url)
{
    if (OmConnection *node = connection())
        viewer()->setCookie(node->sessionCookie());
    if (OmCameras *collection = cameras()) {
        if (OmConnection *owner = collection->connection())
            viewer()->setCredentials(owner->userName(), owner->password(), owner->serverTimeOffset());
    }
    viewer()->forceVideoURL(url);
    viewer()->setAudioEnabled(true);
}

void RecordsCell::onPlayerInterval(const QDateTime &begin, const QDateTime &end)
{
    // Requests for the former interval are cancelled before the controls take the new one and its
    // tags are fetched.
    m_tagFeeds->cancel();
    setupIndexConnection();
    m_controls->setInterval(begin, end);
    refreshTags(begin, end);
    scheduleSave();
}

void RecordsCell::refreshTags(const QDateTime &begin, const QDateTime &end)
{
    // Every request goes through the camera's own connection; a cell without one fetches nothing.
    m_tagFeeds->refresh(camera().connection(), cameraRef().cameraId(), begin, end);
}

void RecordsCell::onPlayerTime(const QDateTime &time)
{
    const OmConnection *node = connection();
    m_controls->setCursorTime(time);
    m_tagTimeLine->setCursorTime(time);
    // Must come before the overlay is set: it may change m_pictureHoldMs, which the next lines
    // use.
    keepInStep(time);
    // The overlay tells the time of the picture: one the display holds back to keep the cell on
    // its bar shows later than its report, when the bar reaches it.
    const RecordsControls *master = m_controls->master();
    // The hold is in real time and the overlay shows recorded time, so it is multiplied by the
    // speed. A hold of 400 ms at speed 2 shifts the shown time by 800 ms, back when playing
    // forward and ahead when playing backward.
    const qint64 heldMs = m_player && master && m_pictureHoldMs > 0 ? qint64(m_pictureHoldMs * master->speed()) : 0;
    const QDateTime shown = time.addMSecs(m_player && m_player->isPlayingBackward() ? heldMs : -heldMs);
    m_statusOverlay->setDateTime(shown, m_controls->isUtc(), node ? node->timeZone() : QTimeZone::utc());
    emit currentTimeChanged(time);
}

void RecordsCell::keepInStep(const QDateTime &time)
{
    RecordsControls *master = isSynchronized() && m_controls ? m_controls->master() : nullptr;
    // While the bar waits for the cells' first pictures its clock stands, and it plays on.
    const bool barPlays = master && (master->isCursorAnimationRunning() || master->awaitsFirstPictures());
    // 1 stands for forward, -1 for backward and 0 for a bar that is missing or does not play.
    // Multiplying a difference by it makes "ahead of the bar" positive both ways.
    const int direction = !barPlays                    ? 0
                          : master->isPlayingForward()  ? 1
                          : master->isPlayingBackward() ? -1
                                                        : 0;
    if (!m_player || direction == 0 || !(direction > 0 ? m_player->isPlayingForward() : m_player->isPlayingBackward())) {
        // A cell that plays apart, or stands still, shows its pictures as its display would.
        holdPictures(-1);
        return;
    }
    const qint64 bar = master->cursorTime().toMSecsSinceEpoch();
    // Playing backward with the bar at 10000, a report of 9000 gives -1 times -1000, that is 1000
    // ms ahead. The first picture may be behind by the tolerance or ahead by the time a picture
    // can be held, scaled by the speed.
    const qint64 reported = time.toMSecsSinceEpoch();
    // The first picture of a play or a seek has come where the bar stands (not past a gap).
    if (m_awaitsFirstPicture && direction * (reported - bar) >= -SyncDrift::ToleranceMs
        && direction * (reported - bar) <= qint64(SyncDrift::HoldMs * master->speed())) {
        // Cleared first, so the bar is told once for each start or seek.
        m_awaitsFirstPicture = false;
        master->firstPictureCame(m_controls);
    }
    // A lag of -1 stands for unknown, when there is no picture display or the bar's clock is still
    // standing.
    OmViewer *pictures = viewer()->omViewer();
    // Judged on the pictures painted, and only once the bar's clock runs.
    const qint64 paintedLag = pictures && master->isCursorAnimationRunning() ? pictures->pictureLagMs() : -1;
    // One call yields three results: the position to jump to, negative for none, the time to hold
    // pictures, and the place where recordings resume. They are used in the order hold, wait,
    // jump, because a waiting cell must not jump.
    const qint64 target = m_drift.correction(reported, bar, direction, master->speed(), monotonicMs(), paintedLag);
    holdPictures(int(m_drift.hold()));
    if (m_drift.recordedFrom() >= 0) {
        waitForRecording(m_drift.recordedFrom(), bar, direction, master->speed());
        return;
    }
    if (target < 0)
        return;
    qInfo().noquote() << QStringLiteral("[%1] Player %2 ms off the mosaic's bar, its pictures %3 ms, sent to it")
                             .arg(camera().name())
                             .arg(reported - bar)
                             .arg(reported - direction * qint64(paintedLag * master->speed()) - bar);
    m_player->goTo(QDateTime::fromMSecsSinceEpoch(target, QTimeZone::utc()));
}

void RecordsCell::waitForRecording(qint64 recordedFrom, qint64 bar, int direction, double speed)
{
    // Played on, it would show pictures from after the span while the others show the bar's
    // time: it stands still where its recordings go on, says so, and plays again once the bar
    // is as far from there as a restart of its pictures takes.
    m_player->stop();
    const QDateTime from = QDateTime::fromMSecsSinceEpoch(recordedFrom, QTimeZone::utc());
    const QString at = Utils::formatDateTime(m_controls->isUtc() ? from : from.toTimeZone(zone()), QStringLiteral("HH:mm:ss"));
    m_nothingRecorded->setText(direction > 0 ? tr("The camera recorded nothing at this time: its next recording starts at %1.").arg(at)
                                             : tr("The camera recorded nothing at this time: its last recording before it ends at %1.").arg(at));
    m_nothingRecorded->show();
    // The distance in recorded time is divided by the speed to get the real wait. With recordings
    // resuming 60 s ahead at speed 2 the wait is 30 s, less the restart time, so that pictures
    // appear as the bar arrives. A speed of 0 counts as 1.
    const qint64 wait = qint64(double(direction * (recordedFrom - bar)) / (speed > 0 ? speed : 1.0)) - m_drift.restartMs();
    // The timer takes an int, so a negative wait becomes 0 and starts at once, and one beyond
    // about 24 days is cut to that.
    m_joinTimer->start(int(std::clamp(wait, qint64(0), qint64(std::numeric_limits<int>::max()))));
}

void RecordsCell::stopWaiting()
{
    // The timer and the notice go together: a notice left behind would claim a gap after the cell
    // has moved on.
    m_joinTimer->stop();
    m_nothingRecorded->hide();
}

void RecordsCell::joinTheBar()
{
    stopWaiting();
    RecordsControls *master = isSynchronized() && m_controls ? m_controls->master() : nullptr;
    // The bar is read now and not when the wait began, so a bar stopped meanwhile leaves the cell
    // standing and a turned one is joined in its new direction.
    if (!master || !m_player || !(master->isPlayingForward() || master->isPlayingBackward()))
        return;
    // The bar is already running, so the cell joins it without awaitFirstPicture and does not hold
    // the other cells.
    m_drift.started(monotonicMs());
    play(true, master->isPlayingForward());
}

void RecordsCell::awaitFirstPicture(RecordsControls *master)
{
    // Set before the bar is told. From then on the bar counts on keepInStep to announce this
    // cell's first picture.
    m_awaitsFirstPicture = true;
    master->awaitFirstPicture(m_controls);
}

void RecordsCell::holdPictures(int milliseconds)
{
    OmViewer *pictures = viewer()->omViewer();
    // An unchanged value is not sent again. Without a display the field keeps its old value, so
    // the hold is tried again at a later call.
    if (!pictures || milliseconds == m_pictureHoldMs)
        return;
    m_pictureHoldMs = milliseconds;
    pictures->setPictureHoldMs(milliseconds);
}

void RecordsCell::onBindingLost()
{
    // Noted before the base class handles the loss, because the note depends on which way the
    // player is running.
    noteChannelLost();
    ViewerCell::onBindingLost();
}

void RecordsCell::noteChannelLost()
{
    // Under a bar the cell's own state does not count: it will copy the bar. The bar is held for
    // these controls until takeBarState releases it.
    if (isSynchronized()) {
        m_takeUp = TakeUp::BarState;
        if (RecordsControls *master = m_controls->master())
            master->holdFor(m_controls);
        return;
    }
    // A channel lost again before one came back keeps the state of the first loss.
    if (m_takeUp == TakeUp::OwnState)
        return;
    m_takeUp = TakeUp::OwnState;
    // 1 resumes forward, -1 backward, and 0 leaves the cell stopped, which is also the case when
    // there was no player.
    m_resumeDirection = !m_player ? 0 : m_player->isPlayingForward() ? 1 : m_player->isPlayingBackward() ? -1 : 0;
}

void RecordsCell::onInitApplied()
{
    // Loading ends after other requests too, so most often there is nothing to take up. A player
    // not ready keeps the noted state for a later call.
    if (!m_player || !m_player->isReady() || m_takeUp == TakeUp::Nothing)
        return;
    // Emptied before it is acted on, so the state is restored once.
    const TakeUp takeUp = std::exchange(m_takeUp, TakeUp::Nothing);
    if (takeUp == TakeUp::BarState)
        takeBarState(true);
    else if (m_resumeDirection != 0)
        play(true, m_resumeDirection > 0);
}

void RecordsCell::takeBarState()
{
    // This form is for a channel that may be running: what the player says about itself is
    // believed.
    takeBarState(false);
}

void RecordsCell::takeBarState(bool standsStill)
{
    RecordsControls *master = isSynchronized() && m_controls ? m_controls->master() : nullptr;
    // Without a player: the one to come opens where the bar stands and takes its state then.
    if (!master || !m_player)
        return;
    // The wish is kept until the player is ready, when onInitApplied calls back here.
    if (!m_player->isReady()) {
        m_takeUp = TakeUp::BarState;
        return;
    }
    m_takeUp = TakeUp::Nothing;
    const QDateTime bar = master->cursorTime();
    // Within the tolerance the player stays where it is, which spares it a seek. An invalid bar
    // time is ignored.
    if (bar.isValid() && std::abs(m_player->currentTime().msecsTo(bar)) > SyncDrift::ToleranceMs)
        m_player->goTo(bar);
    m_drift.settle();
    const bool forward = master->isPlayingForward();
    // A true result means that the cell has to play, and it is started unless it already runs the
    // same way. Otherwise a running cell is stopped when the bar plays in neither direction.
    if (master->releaseFor(m_controls)) {
        // A channel just opened stands still, whatever its player said before.
        const bool plays = !standsStill && (forward ? m_player->isPlayingForward() : m_player->isPlayingBackward());
        if (!plays) {
            m_drift.started(monotonicMs());
            play(true, forward);
        }
    } else if (!master->isPlayingForward() && !master->isPlayingBackward() && !standsStill && m_player->isPlaying()) {
        m_player->stop();
    }
}

void RecordsCell::onBarData(BarType type, const PlayerBar &bar)
{
    if (type == RegularBar) {
        // Data for the regular bar also tells whether a mask may be drawn, by whether it has a
        // lower part. While another bar is shown this is only remembered, and it takes effect when
        // the regular bar returns.
        if (m_controls->currentBar() != RegularBar) {
            m_maskEditingWanted = isSynchronized() || isMetadataCell() ? false : bar.hasLower();
        } else {
            viewer()->setGridVisible(true);
            // The first call stores the wish. The second applies it again together with the state
            // of the objects button, and can switch drawing off without losing the wish.
            setMaskEditing(bar.hasLower() && !isMetadataCell(), true);
            setMaskEditing(maskEditingAllowed(), false);
        }
    }
    m_controls->setBar(type, bar);
}

void RecordsCell::onCurrentBarChanged(BarType bar)
{
    if (m_player)
        m_player->setBarType(bar);
    if (hasLayout())
        m_statusOverlay->setBarType(bar);
    // The alarm bar clears the mask and hides the grid. The index bar keeps the mask that it was
    // computed from and only stops the drawing.
    switch (bar) {
    case RegularBar:
        viewer()->setGridVisible(true);
        setMaskEditing(maskEditingAllowed(), false);
        break;
    case AlarmBar:
        viewer()->setGridVisible(false);
        viewer()->setGridMask(QString());
        setMaskEditing(false, false);
        break;
    case IndexBar:
        setMaskEditing(false, false);
        break;
    }
}

bool RecordsCell::maskEditingAllowed() const
{
    // Objects in the picture rule out drawing, but the wish itself stays stored for when they are
    // hidden.
    return !(m_objectsAction && m_objectsAction->isChecked()) && m_maskEditingWanted;
}

void RecordsCell::setInterval(const QDateTime &begin, const QDateTime &end, const QDateTime &current)
{
    if (!m_player)
        return;
    if (!m_controls)
        setupUi();
    if (!m_controls)
        return;
    // The player gets its position before the interval, and the interval call carries a null
    // current time that stands for "keep it". goToRecord uses the same order.
    m_controls->setInterval(begin, end);
    m_player->setCurrentTime(current);
    m_player->setInterval(begin, end, QDateTime());
}

void RecordsCell::goToRecord(const QDateTime &begin, const QDateTime &end, const QDateTime &when)
{
    if (!m_player)
        return;
    if (!m_controls)
        setupUi();
    if (!m_controls)
        return;
    // A moment within the loaded interval needs only a jump, and the end of the record is not
    // looked at. With 10:00 to 11:00 loaded, a record from 10:50 to 11:10 asked for at 10:55 just
    // moves the cursor.
    if (m_player->isOpen() && begin >= m_controls->beginTime() && when < m_controls->endTime()) {
        m_player->goTo(when);
        return;
    }
    m_controls->setInterval(begin, end);
    m_player->setCurrentTime(when);
    m_player->setInterval(begin, end, QDateTime());
}

ViewerCell *RecordsCell::snapshotShooter(QDateTime *moment)
{
    // The caller's moment is written only when a cell is returned; without a valid cursor it is
    // left as it was.
    const QDateTime cursor = cursorTime();
    if (!cursor.isValid())
        return nullptr;
    *moment = cursor;
    return this;
}

QDateTime RecordsCell::cursorTime() const
{
    // The player's own time is preferred, because the bar leaves out changes of less than a
    // second. The two methods below choose their source the same way.
    if (m_player)
        return m_player->currentTime();
    return m_controls ? m_controls->cursorTime() : QDateTime();
}

QDateTime RecordsCell::beginTime() const
{
    if (m_player)
        return m_player->startTime();
    return m_controls ? m_controls->beginTime() : QDateTime();
}

QDateTime RecordsCell::endTime() const
{
    if (m_player)
        return m_player->endTime();
    return m_controls ? m_controls->endTime() : QDateTime();
}

void RecordsCell::playForward(bool on)
{
    play(on, true);
}

void RecordsCell::playBackward(bool on)
{
    play(on, false);
}

void RecordsCell::play(bool on, bool forward)
{
    // At most two rounds: a changed mask on the regular bar switches to the index bar, the index
    // bar sends it, and the next round plays.
    for (int round = 0; round < 3; ++round) {
        if (!m_controls || !m_player)
            return;
        // A stop needs neither the direction nor the mask.
        if (!on) {
            m_player->stop();
            return;
        }
        if (!isMaskChanged()) {
            forward ? m_player->playForward() : m_player->playBackward();
            return;
        }
        // Starting on the regular bar with a changed mask, the first pass switches bars. The
        // second sends the mask, which makes isMaskChanged false, and goes to the start, or to the
        // end when playing backward. The third plays. The alarm bar does not use the mask and
        // plays at once.
        switch (m_controls->currentBar()) {
        case RegularBar:
            m_controls->setCurrentBar(IndexBar);
            m_player->setBarType(IndexBar);
            break;
        case IndexBar:
            sendMask();
            forward ? m_player->goToStart() : m_player->goToEnd();
            break;
        case AlarmBar:
            forward ? m_player->playForward() : m_player->playBackward();
            return;
        }
    }
}

void RecordsCell::setAutoJump(bool autoJump)
{
    if (m_player)
        m_player->setAutoJump(autoJump);
}

void RecordsCell::onPlayingChanged()
{
    if (!m_player || !m_controls)
        return;
    // The toolbar that started the play shows it and the other one is disabled, so two sources
    // cannot drive one player. The tag timeline only starts forward play, so backward play needs
    // no look at m_startedFromControls.
    if (m_player->isPlayingBackward()) {
        saveSnapshot(QString(), 0);
        m_controls->showPlayingBackward();
        m_tagTimeLine->showStopped();
        m_tagTimeLine->setButtonsDisabled(true);
    } else if (m_player->isPlayingForward() && m_startedFromControls) {
        saveSnapshot(QString(), 0);
        m_controls->showPlayingForward();
        m_tagTimeLine->showStopped();
        m_tagTimeLine->setButtonsDisabled(true);
    } else if (m_player->isPlayingForward()) {
        saveSnapshot(QString(), 0);
        m_controls->showStopped();
        m_controls->setPlaybackDisabled(true);
        m_tagTimeLine->showPlayingForward();
    } else {
        // When the player stops, the snapshot gets 2 if the current time has passed the end of the
        // interval and 1 otherwise; while playing it gets 0. Both toolbars are then freed.
        saveSnapshot(QString(), m_player->endTime() < m_player->currentTime() ? 2 : 1);
        m_controls->showStopped();
        m_tagTimeLine->showStopped();
        m_tagTimeLine->setButtonsDisabled(false);
        m_controls->setPlaybackDisabled(false);
    }
}

void RecordsCell::setMaskEditing(bool on, bool remember)
{
    // A synchronized cell never allows drawing, and when the caller asks to remember, the refusal
    // is what gets stored.
    on = on && !isSynchronized();
    viewer()->setGridEditable(on);
    viewer()->setSelectionEnabled(on);
    if (on)
        viewer()->setGridBlockSize(viewer()->autoGridBlockSize());
    if (remember)
        m_maskEditingWanted = on;
}

bool RecordsCell::isMaskChanged() const
{
    return viewer()->gridMask() != m_lastMask;
}

void RecordsCell::sendMask()
{
    if (!m_player)
        return;
    const QString mask = viewer()->gridMask();
    if (mask == m_lastMask)
        return;
    // m_lastMask is what isMaskChanged compares with. It changes only when there is a player to
    // receive the mask, so a mask drawn without one still counts as changed.
    m_lastMask = mask;
    m_player->setMask(m_lastMask);
}

void RecordsCell::clearMask()
{
    // The index results belong to the mask being removed, so they are emptied with it and the
    // regular bar returns. sendMask comes last and sends nothing if the player already had an
    // empty mask.
    viewer()->setGridMask(QString());
    m_controls->setBar(IndexBar, PlayerBar(0));
    m_controls->setCurrentBar(RegularBar);
    if (m_player)
        m_player->setBarType(RegularBar);
    sendMask();
}

void RecordsCell::mousePressEvent(QMouseEvent *event)
{
    ViewerCell::mousePressEvent(event);
    // A right click clears the mask even where the base class also answers it.
    if (event->button() == Qt::RightButton && m_controls)
        clearMask();
}

void RecordsCell::zoom(int steps)
{
    if (!hasLayout())
        return;
    // Three steps up from 1.0 give 1.3 and switch the magnifier on. Three steps down from 1.2 give
    // 0.9, which is brought back to exactly 1.0 with the magnifier off. Drawing is suspended
    // without being forgotten, so it returns at normal size.
    const double z = viewer()->zoom() + steps * 0.1;
    if (z > 1) {
        setMaskEditing(false, false);
        viewer()->setMagnifierEnabled(true);
        viewer()->setZoom(z);
        setOption(CellOption::Magnifier, true);
        return;
    }
    const bool regular = m_controls && m_controls->currentBar() == RegularBar;
    setMaskEditing(regular && maskEditingAllowed(), false);
    viewer()->setMagnifierEnabled(false);
    viewer()->setZoom(1.0);
    setOption(CellOption::Magnifier, false);
}

void RecordsCell::setSynchronized(bool on)
{
    if (!m_controls)
        setupUi();
    if (m_controls)
        m_controls->setDisplayMode(on ? 2 : 0);
    if (m_liveButton) {
        m_liveButton->setVisible(!on);
        m_liveButton->setProperty("visibled", !on);
    }
    if (m_player)
        m_player->setSynchronized(on);
    // Tags that were held back for synchronized playback are shown again once; the exchange clears
    // the flag, so a second call does not override a later choice.
    if (!on && std::exchange(m_tagsHeldBack, false))
        setTagsShown(true);
    // Comes last because the room depends on the display mode and on the tags, which may both have
    // just changed.
    fitToRoom();
}

bool RecordsCell::isSynchronized() const
{
    return m_controls && m_controls->displayMode() == 2;
}

void RecordsCell::followControls(RecordsControls *master)
{
    if (!m_controls)
        setupUi();
    if (m_controls)
        m_controls->followControls(master);
}

void RecordsCell::setPlaysApart(bool apart)
{
    m_playsApart = apart;
    if (!m_apartNotice)
        setupUi();
    if (m_apartNotice)
        m_apartNotice->setVisible(apart);
}

void RecordsCell::setBar(BarType bar)
{
    m_controls->setCurrentBar(bar);
}

bool RecordsCell::autoPassInterval() const
{
    // Under a bar a cell must not skip a gap alone, whatever the profile says, or it would leave
    // the others; waitForRecording deals with gaps there.
    if (isSynchronized())
        return false;
    return PlaybackSettings::value(ProfileSettings::AutoPassIntervalPlayer, true).toBool();
}

bool RecordsCell::isMetadataCell() const
{
    return type() == int(CellType::RecordsMetadata);
}

void RecordsCell::toggleTags()
{
    // The operator's choice replaces the held-back wish, so leaving synchronized playback will not
    // bring back tags that were just hidden.
    m_tagsHeldBack = false;
    setTagsShown(m_tagTimeLine->isHidden());
}

void RecordsCell::setTagsShown(bool shown)
{
    // The height is noted while the timeline is still shown.
    if (!shown)
        m_tagTimeLine->setProperty("mysize", m_tagTimeLine->height());
    m_tagTimeLine->setVisible(shown);
    m_collapseButton->setText(shown ? TagsShownGlyph : TagsHiddenGlyph);
    placeOverlayNow();
}

void RecordsCell::placeOverlay(int controlsHeight, int tagsHeight)
{
    // In a cell 500 pixels high, controls of 80 and tags of 120 leave 290 for the overlay, the
    // last 10 being the strip with the tags button.
    if (m_statusOverlay)
        m_statusOverlay->setGeometry(0, 0, width(), height() - controlsHeight - tagsHeight - 10);
}

void RecordsCell::placeOverlayNow()
{
    if (!m_controls)
        return;
    // Once laid out, the overlay covers the picture alone: the date at its foot stays off the
    // header above it and off the strip, the tags and the timeline below it.
    ViewerMap *picture = viewer();
    if (m_statusOverlay && picture && !picture->size().isEmpty()) {
        // The picture lies inside the splitter and the overlay directly in the cell, so the
        // position is converted to the cell's coordinates.
        m_statusOverlay->setGeometry(QRect(picture->mapTo(this, QPoint()), picture->size()));
        return;
    }
    placeOverlay(m_controls->height(), m_tagTimeLine->height());
}

bool RecordsCell::eventFilter(QObject *watched, QEvent *event)
{
    // Resizes made by the program arrive here as well as the operator's; storeTagHeight drops
    // those that change nothing. The events are only watched and still go on to the base class.
    if (watched == m_tagTimeLine && event->type() == QEvent::Resize)
        storeTagHeight(m_tagTimeLine->height());
    if (watched == viewer() && (event->type() == QEvent::Resize || event->type() == QEvent::Move))
        placeOverlayNow();
    return ViewerCell::eventFilter(watched, event);
}

void RecordsCell::storeTagHeight(int height)
{
    if (!context() || cameraRef().isNull())
        return;
    // The change is made on a local server value and reaches the context through updateServer.
    OmServer server = context()->server();
    const OmCameraRef &ref = cameraRef();
    OmCameraInfo info = server.cameraInfo(ref.nodeId(), ref.cameraId());
    // The height is written only when it changes: the profile is saved on every write.
    if (info.tagTimeLineHeight == height)
        return;
    info.tagTimeLineHeight = height;
    server.setCameraInfo(ref.nodeId(), info);
    context()->updateServer(server, server.name());
    scheduleSave();
}

QSize RecordsCell::sizeHint() const
{
    const QSize hint = ViewerCell::sizeHint();
    if (!m_controls)
        return hint;
    // What lies beside the bar in the cell: its margins and frame.
    const int beside = m_controls->isVisible() ? std::max(0, width() - m_controls->width()) : 0;
    return QSize(m_controls->sizeHint().width() + beside, PlaybackSettings::scaled(LowCellHeight));
}

// A cell of a mosaic of nine keeps some picture beside the bar: the bar takes one row, and the
// strip that shows the hidden tags gives its room too (an enlarged cell has it back).
void RecordsCell::fitToRoom()
{
    if (!m_controls)
        return;
    const bool low = height() < PlaybackSettings::scaled(LowCellHeight);
    // Set before showsOwnStrip is asked, because the room mode can change the height that the
    // controls ask for.
    m_controls->setLowRoom(low);
    // In a low cell the strip stays as long as the tags are shown, since its button is what hides
    // them.
    m_collapseStrip->setVisible(!low || !m_tagTimeLine->isHidden());
    const bool strip = showsOwnStrip();
    m_controls->setVisible(strip);
    // The date over so low a picture would hide most of it; the mosaic's bar shows the time.
    if (m_player)
        m_statusOverlay->setVisible(strip);
}

// A synchronized cell's strip gives way where the picture would keep less than half of the
// cell beside it: the mosaic's bar shows the cell's recordings and drives it. The rule reads
// the cell's height and what the header and the strip ask for, never the picture's height,
// which grows when the strip goes.
bool RecordsCell::showsOwnStrip() const
{
    if (!isSynchronized())
        return true;
    const QWidget *header = headerWidget();
    const int headerHeight = header && !header->isHidden() ? header->sizeHint().height() : 0;
    // In a cell of 300 with a header of 30, a strip of 100 leaves 170, and twice that is at least
    // 300, so it shows. A strip of 130 leaves 140, and 280 is too little.
    return 2 * (height() - headerHeight - m_controls->sizeHint().height()) >= height();
}

void RecordsCell::resizeEvent(QResizeEvent *event)
{
    if (m_player && m_player->barLength() != BarLength)
        m_player->setBarLength(BarLength);
    // The bar's visibility and row count are settled before the overlay is placed around them.
    fitToRoom();
    if (hasLayout())
        placeOverlayNow();
    ViewerCell::resizeEvent(event);
}

void RecordsCell::handleShortcut(const QKeySequence &keys)
{
    if (keys == QKeySequence(Qt::Key_L)) {
        switchType(int(CellType::Live));
    } else if (keys == QKeySequence(Qt::Key_O)) {
        // Clicking the button keeps one path for key and mouse: the checked state flips as usual,
        // and a disabled button ignores the key.
        if (m_objectsButton)
            m_objectsButton->click();
    } else {
        // Any other key goes to the base class and then to the controls, so both can act on it.
        ViewerCell::handleShortcut(keys);
        if (m_controls)
            m_controls->handleShortcut(keys);
    }
}

void RecordsCell::joystickButtonPressed(int button)
{
    switch (joystickAction(button)) {
    case 4:
        switchType(int(CellType::Live));
        break;
    case 5:
        switchType(int(CellType::Alarm));
        break;
    case 6:
        switchType(int(CellType::Replay));
        break;
    case 10:
        switchType(int(CellType::Records));
        break;
    // The camera is attached to the button's own data and is bound only if it is still known, so a
    // button left pointing to a removed camera does nothing.
    case 11: {
        const auto ref = joystickData(button).value<OmCameraRef>();
        if (isKnownCamera(ref))
            setCamera(ref);
        break;
    }
    default:
        ViewerCell::joystickButtonPressed(button);
        break;
    }
}

void RecordsCell::dragEnterEvent(QDragEnterEvent *event)
{
    // A local file is accepted only inside a mosaic; other drags are left to the base class, as in
    // dropEvent.
    if (inGroupWidget() && !droppedFile(event->mimeData()).isEmpty()) {
        event->acceptProposedAction();
        return;
    }
    ViewerCell::dragEnterEvent(event);
}

void RecordsCell::dropEvent(QDropEvent *event)
{
    const QString file = droppedFile(event->mimeData());
    if (!inGroupWidget() || file.isEmpty() || !m_controls || !m_player) {
        ViewerCell::dropEvent(event);
        return;
    }
    // Many file systems keep no birth time: the last change is the next best guess of when the
    // file was recorded; a file with neither says nothing about where to go.
    const QFileInfo info(file);
    QDateTime t = info.fileTime(QFileDevice::FileBirthTime);
    if (!t.isValid())
        t = info.fileTime(QFileDevice::FileModificationTime);
    if (!t.isValid()) {
        event->ignore();
        return;
    }
    // A file dated 14:20 shows 13:20 to 15:20 with the cursor at 14:20, or only moves the cursor
    // when goToRecord finds that time already loaded.
    t = t.toUTC();
    goToRecord(t.addSecs(-3600), t.addSecs(3600), t);
    event->acceptProposedAction();
    scheduleSave();
}

void RecordsCell::applyGroupOption(int key, const QVariant &value)
{
    // An option that already matches is ignored: showing the objects clears the mask, which would
    // be lost without any change in the picture.
    if (key == ObjectsGroupOption && m_objectsButton && value.toBool() != m_objectsButton->isChecked())
        showCameraObjects(value.toBool());
}

void RecordsCell::updateExportActions()
{
    if (!m_exportButton)
        return;
    // The right to export comes from the camera's own connection; without one, both the button and
    // the menu entry are disabled.
    const OmConnection *owner = camera().connection();
    const bool exports = owner && owner->exports();
    m_exportButton->setEnabled(exports);
    m_exportAction->setEnabled(exports);
}

void RecordsCell::exportSequence()
{
    OmConnection *owner = camera().connection();
    if (!owner || !m_controls)
        return;
    OmVideo video(owner);
    video.setParameter(QStringLiteral("cameraId"), cameraRef().cameraId());
    // The export covers the whole interval of the bar and not the cursor's position. Its type is
    // 'a' when the player is on the alarm bar and 'r' otherwise, including on the index bar or
    // without a player.
    video.setParameter(QStringLiteral("from"), m_controls->beginTime());
    video.setParameter(QStringLiteral("to"), m_controls->endTime());
    video.setParameter(QStringLiteral("type"), QChar(m_player && m_player->barType() == AlarmBar ? 'a' : 'r'));
    DownloadWindow::instance()->addVideo(video, this);
}

void RecordsCell::onPlayerError()
{
    // The channel keeps trying; the text stays until it opens.
    if (!m_player || m_player->isOpen())
        return;
    // The connection may give no reason, and the shorter sentence then avoids ending in a bare
    // colon.
    const QString reason = m_player->errorString();
    m_playerError->setText(reason.isEmpty()
                               ? tr("The recordings of this camera cannot be reached on its server.")
                               : tr("The recordings of this camera cannot be reached on its server: %1").arg(reason));
    m_playerError->show();
}

QTimeZone RecordsCell::zone() const
{
    const OmConnection *node = connection();
    return node ? node->timeZone() : QTimeZone::utc();
}

void RecordsCell::onPostIndexingClicked()
{
    if (!m_indexConnection || !m_controls)
        return;
    // The same button starts and stops: while indexing runs, a click ends it without a question.
    if (m_indexConnection->isIndexing()) {
        m_indexConnection->stopIndexing();
        return;
    }
    const QString dateFormat = PlaybackSettings::value(ProfileSettings::DateFormat, QStringLiteral("dd/MM/yyyy")).toString();
    QDateTime from = m_controls->beginTime();
    QDateTime to = m_controls->endTime();
    QString format;
    if (m_controls->isUtc()) {
        format = dateFormat + QStringLiteral(" hh:mm:ss UTC");
        // Only the copies for the message are converted. The request itself uses the times of the
        // controls.
        from = from.toUTC();
        to = to.toUTC();
    } else {
        format = dateFormat + QStringLiteral(" hh:mm:ss");
        from = from.toTimeZone(zone());
        to = to.toTimeZone(zone());
    }
    const QString text = tr("You will launch the Post-indexing process on the following interval: from %1 to %2. "
                            "This operation may take some time if the selected interval is long.")
                             .arg(from.toString(format), to.toString(format));
    // The question runs its own event loop, in which this cell can be deleted. The pointer then
    // reads as null, and it is tested before the members are touched.
    const QPointer<RecordsCell> self(this);
    const auto answer = QMessageBox::question(nullptr, tr("Post-indexing"), text, QMessageBox::Yes | QMessageBox::No);
    // The cell or its index connection may have gone while the question was open.
    if (answer != QMessageBox::Yes || !self || !m_indexConnection || !m_controls)
        return;
    m_indexConnection->startIndexing(cameraRef().cameraId(), m_controls->beginTime(), m_controls->endTime());
}

void RecordsCell::showCameraObjects(bool show)
{
    // Without a linked map there is nothing to show, and updateHeader keeps the button unchecked
    // and disabled.
    if (!hasLayout() || !viewer()->mapRef().isValid())
        return;
    // Objects and the drawn mask exclude each other, so showing the objects first empties the mask
    // and the index results and returns to the regular bar, as clearMask does.
    if (show && m_controls && m_player) {
        viewer()->setGridMask(QString());
        m_controls->setBar(IndexBar, PlayerBar(0));
        m_controls->setCurrentBar(RegularBar);
        m_player->setBarType(RegularBar);
        sendMask();
    }
    viewer()->setMapVisible(show);
    m_objectsButton->setChecked(show);
    m_objectsAction->setChecked(show);
    m_objectsButton->setToolTip(show ? tr("Hide camera's objects") : tr("Show camera's objects"));
    m_objectsWarning->setVisible(show);
    // Hiding the objects gives back the drawing that m_maskEditingWanted remembers; showing them
    // suspends it without changing that wish.
    if (m_controls && m_controls->currentBar() == RegularBar)
        setMaskEditing(show ? false : m_maskEditingWanted, false);
}

void RecordsCell::editCameraObjects()
{
    // A negative position means that the cell fills no slot, so there is nothing for the map to
    // replace.
    if (position() < 0 || !m_controls)
        return;
    // A copy carries the moment shown to the map cell, and this cell's own reference stays
    // unchanged.
    OmCameraRef ref = cameraRef();
    ref.setHasTime(true);
    ref.setTime(m_controls->cursorTime());
    Cell *mapCell = CellFactory::make(int(CellType::Map), context(), parentWidget());
    if (!mapCell)
        return;
    mapCell->setOptions({{CellOption::Type, int(CellType::Map)}});
    // The camera first: it puts the map cell in its camera-objects mode for the map that follows.
    if (!CellFactory::bind(mapCell, QVariant::fromValue(ref))
        || !CellFactory::bind(mapCell, QVariant::fromValue(viewer()->mapRef()))) {
        // The new cell is not in a slot yet, so when it refuses either binding it has to be
        // deleted here, and this cell stays in place.
        delete mapCell;
        return;
    }
    replaceInSlot(mapCell);
}

void RecordsCell::onOpenRequested(const GroupContent &content, bool inNewWindow)
{
    // A new window needs a context and an opener and is otherwise not opened. In place, the
    // content goes to the host, which only a cell in a mosaic has use for.
    if (inNewWindow) {
        if (WindowOpener *opener = context() ? WindowOpener::instance() : nullptr)
            opener->open(context()->server(), content);
    } else if (inGroupWidget()) {
        host()->showContent(content);
    }
}

void RecordsCell::onCameraInCell(const OmCameraRef &camera)
{
    // The other camera, around the moment this cell shows.
    OmCameraRef ref = camera;
    ref.setHasTime(true);
    ref.setTime(m_controls ? m_controls->cursorTime() : QDateTime());
    showCameraLater(ref);
}

void RecordsCell::onMapInCell(const OmMapRef &ref)
{
    if (position() < 0)
        return;
    Cell *mapCell = CellFactory::make(int(CellType::Map), context(), parentWidget());
    if (!mapCell)
        return;
    // Bound before it is placed, so a map that cannot be shown does not cost the operator the
    // present cell.
    if (!CellFactory::bind(mapCell, QVariant::fromValue(ref))) {
        delete mapCell;
        return;
    }
    replaceInSlot(mapCell);
    mapCell->setOmFocus(true);
}

void RecordsCell::onOpenCams(const OmCamera &camera, const OmCameraRef &cameraRef, bool inNewWindow)
{
    OmCameraRef ref = cameraRef;
    ref.setHasTime(true);
    ref.setTime(m_controls ? m_controls->cursorTime() : QDateTime());
    // In place, this cell takes the camera itself; in a new window it opens as a single records
    // cell. Both start at the time the cursor shows here.
    if (!inNewWindow)
        showCameraLater(ref);
    else if (WindowOpener *opener = context() ? WindowOpener::instance() : nullptr)
        opener->open(context()->server(), GroupContent::fromCameraRef(ref, camera.name(), int(CellType::Records)));
}

// The reference is copied into the delayed call because the caller's may be gone by then. With the
// cell as its context, the call is dropped if the cell is destroyed first.
void RecordsCell::showCameraLater(const OmCameraRef &ref)
{
    // Another camera clears the objects, the asking item among them: it must not be deleted
    // while it is still handling its click or menu.
    QTimer::singleShot(0, this, [this, ref] { setCamera(ref); });
}

QJsonValue RecordsCell::saveState() const
{
    QJsonObject state = ViewerCell::saveState().toObject();
    // Without controls there is no time or zone to save, and the base state is returned alone.
    if (!m_controls)
        return state;
    state.insert(QStringLiteral("utc"), m_controls->isUtc());
    const QTimeZone zone = m_controls->timeZone();
    // A zone with an id is saved by name, which keeps its clock changes. One without is saved as
    // its offset at this moment.
    if (!zone.id().isEmpty())
        state.insert(QStringLiteral("timeZoneId"), QString::fromLatin1(zone.id()));
    else
        state.insert(QStringLiteral("offsetFromUtc"), zone.offsetFromUtc(QDateTime::currentDateTime().toTimeZone(zone)));
    state.insert(QStringLiteral("begTime"), savedSeconds(m_controls->beginTime()));
    state.insert(QStringLiteral("endTime"), savedSeconds(m_controls->endTime()));
    state.insert(QStringLiteral("cursorTime"), savedSeconds(m_controls->cursorTime()));
    // JSON holds text and no raw bytes, so the splitter's state is encoded and decoded again in
    // restoreState.
    state.insert(QStringLiteral("vSplitter"), QString::fromLatin1(m_splitter->saveState().toBase64()));
    return state;
}

void RecordsCell::restoreState(const QJsonValue &value)
{
    ViewerCell::restoreState(value);
    // The state is applied to the controls and the splitter, so the interface is built first if
    // needed; if that fails, nothing more is restored.
    if (!m_controls)
        setupUi();
    if (!m_controls)
        return;
    const QJsonObject state = value.toObject();
    m_controls->setUtc(state.value(QStringLiteral("utc")).toBool(false));
    // A zone saved on another machine may be unknown here: its offset, else UTC, stands in.
    const QTimeZone named(state.value(QStringLiteral("timeZoneId")).toString().toLatin1());
    if (state.contains(QStringLiteral("timeZoneId")) && named.isValid())
        m_controls->setTimeZone(named);
    else
        m_controls->setTimeZone(QTimeZone(state.value(QStringLiteral("offsetFromUtc")).toInt(0)));
    // The times go to the controls alone. createPlayer reads them from there, so a player made
    // afterwards opens on the restored interval and cursor.
    m_controls->setInterval(restoredSeconds(state.value(QStringLiteral("begTime"))),
                            restoredSeconds(state.value(QStringLiteral("endTime"))));
    m_controls->setCursorTime(restoredSeconds(state.value(QStringLiteral("cursorTime"))));
    m_splitter->restoreState(QByteArray::fromBase64(state.value(QStringLiteral("vSplitter")).toString().toLatin1()));
}

int RecordsCell::cellsInMosaic() const
{
    // 0 means that the cell stands outside a mosaic, so callers can tell it from a mosaic of one.
    return inGroupWidget() ? mosaicSize() : 0;
}
