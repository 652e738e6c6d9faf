/*
 * Shows a camera's stream in a ViewerMap and turns what the viewer and the server connection
 * report into header state, overlay texts and entries of the camera list. setCamera hooks the cell
 * to the connection's signals, which hand the viewer its session cookie, start and stop it, and
 * hold or release the retry gate. The viewer's status lines come back through onViewerStatus,
 * which updates the camera's entry and then the header. Choices made by menu or key go straight to
 * the viewer, and those stored as cell options are applied again by each refresh. setupUi has to
 * make the viewer before anything is drawn.
 */
#include "cells/viewercell.h"

#include "cells/cellfactory.h"
#include "cells/cellslots.h"
#include "cells/streamretrygate.h"
#include "cells/viewermap.h"
#include "connection/omconnection.h"
#include "core/appstate.h"
#include "model/celloption.h"
#include "model/omcameras.h"
#include "profiles/profilesettings.h"
#include "session/context.h"
#include "session/windowopener.h"

#include <QAction>
#include <QActionGroup>
#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// One editor serves all cells. As a static inside a function it is built at the first call, so
// setSnapshotEditor may run at any time; until then it is empty and a snapshot click does nothing.
ViewerCell::SnapshotEditor &snapshotEditor()
{
    static ViewerCell::SnapshotEditor editor;
    return editor;
}

const QChar SnapshotGlyph(0x00A4);
const QColor FocusCornerColor(0, 255, 0);
// How long a snapshot's outcome stays over the video.
constexpr int SnapshotNoticeMs = 4000;

QVariant setting(int key, const QVariant &defaultValue = QVariant())
{
    // With no current profile and no default given the result is an invalid QVariant, which
    // callers read as 0 or false.
    const ProfileSettings *profile = ProfileSettings::current();
    return profile ? profile->value(key, defaultValue) : defaultValue;
}

// The words of a status line: trimmed, split at single spaces, empty words kept; a word the line
// does not have reads as empty.
QString word(const QStringList &words, int index)
{
    return words.value(index);
}

// Which of the recording bits of a status line wins: a later one overrides an earlier one.
int recordingStateOfFlags(int flags)
{
    // The order of the tests is the ranking, and it is not the order of the bit values: 5 (1 and
    // 4) gives 2, 7 gives 3, and any value with bit 8 gives -1.
    int state = 0;
    if (flags & 1)
        state = 1;
    if (flags & 4)
        state = 2;
    if (flags & 2)
        state = 3;
    if (flags & 8)
        state = -1;
    return state;
}

} // namespace

ViewerCell::ViewerCell(const QSharedPointer<Context> &context, QWidget *parent)
    : CameraCell(context, parent)
    , m_retryGate(std::make_shared<StreamRetryGate>())
{
    // Five updates a second, but only while the info lines are on: setInfosVisible starts and
    // stops the timer.
    m_infoTimer = new QTimer(this);
    m_infoTimer->setInterval(200);
    connect(m_infoTimer, &QTimer::timeout, this, &ViewerCell::updateInfos);
}

ViewerCell::~ViewerCell()
{
    // No signal of the viewer may reach a cell being destroyed.
    if (m_viewer)
        m_viewer->disconnect();
    // QObject's own destructor would cut these as well, but only after this class's members are
    // gone, and the slots use m_viewer and m_retryGate. A handle that was never connected does no
    // harm here.
    disconnect(m_cookieConnection);
    disconnect(m_startConnection);
    disconnect(m_stopConnection);
    disconnect(m_lostConnection);
    disconnect(m_retryConnection);
}

void ViewerCell::saveSnapshot(const QString &path, int mode)
{
    if (m_viewer)
        m_viewer->takeSnapshot(path, mode);
}

void ViewerCell::cancelSnapshot(const QString &path)
{
    if (m_viewer)
        m_viewer->cancelSnapshot(path);
}

void ViewerCell::showSnapshotResult(const QString &path, const QString &error)
{
    if (!m_viewer)
        return;
    // Made at the first notice and used again for later ones. The handle 0 stands for no notice on
    // screen.
    if (!m_snapshotNoticeTimer) {
        m_snapshotNoticeTimer = new QTimer(this);
        m_snapshotNoticeTimer->setSingleShot(true);
        connect(m_snapshotNoticeTimer, &QTimer::timeout, this, [this] {
            if (m_viewer && m_snapshotNotice)
                m_viewer->clearText(m_snapshotNotice);
            m_snapshotNotice = 0;
        });
    }
    const QString name = QFileInfo(path).fileName();
    const QString text = error.isEmpty() ? tr("Snapshot saved: %1").arg(name)
                                         : tr("Snapshot not saved: %1").arg(error);
    // A notice still showing is replaced, not stacked. Starting the running timer again below
    // gives the new one its full 4 seconds, and the old timeout cannot cut it short.
    if (m_snapshotNotice)
        m_viewer->clearText(m_snapshotNotice);
    m_snapshotNotice = m_viewer->drawText(10, m_viewer->height() - 10, QLatin1Char(' ') + text + QLatin1Char(' '), -4,
                                          14, QColor(Qt::white), error.isEmpty() ? QColor("#2E7D32") : QColor("#C62828"));
    m_snapshotNoticeTimer->start(SnapshotNoticeMs);
}

bool ViewerCell::isMagnifierChecked() const
{
    return magnifierAction && magnifierAction->isChecked();
}

void ViewerCell::toggleMagnifier()
{
    if (!magnifierAction)
        return;
    magnifierAction->setChecked(!magnifierAction->isChecked());
    // setChecked emits toggled but not triggered, and the handler from createMenu that stores the
    // option and switches the viewer listens to triggered. It is therefore emitted by hand, after
    // the check mark has its new value.
    emit magnifierAction->triggered(magnifierAction->isChecked());
}

bool ViewerCell::setupUi()
{
    // updateHeader and updateViewer call setupUi at every refresh. The code below relies on the
    // base returning false once the cell is built; otherwise each refresh would add another button
    // and another viewer.
    if (!CameraCell::setupUi())
        return false;

    snapshotButton = new QToolButton(this);
    snapshotButton->setObjectName(QStringLiteral("icon"));
    snapshotButton->setFont(AppState::iconFont(13));
    snapshotButton->setToolTip(tr("Take Snapshot"));
    snapshotButton->setText(SnapshotGlyph);
    connect(snapshotButton, &QToolButton::clicked, this, &ViewerCell::onSnapshotTriggered);
    headerRightLayout->insertWidget(1, snapshotButton);

    m_viewer = createViewer();
    // The gate is shared with the viewer from the start, so what setCamera sets on it later
    // reaches the viewer without another call.
    m_viewer->setRetryGate(m_retryGate);
    updateBackground();

    connect(m_viewer, &ViewerMap::status, this, [this](int, const QString &line) { onViewerStatus(line); });
    connect(m_viewer, &ViewerMap::snapshotSaved, this, &ViewerCell::snapshotSaved);
    connect(m_viewer, &ViewerMap::wheel, this, [this](int, int value) { zoom(2 * value); });
    // The setting is read at each double click, so a change of profile counts at once.
    connect(m_viewer, &ViewerMap::doubleClicked, this, [this](int, int, int) {
        if (!setting(ProfileSettings::CellBlockEnlargeCell, false).toBool())
            clickEnlargeButton();
    });
    contentLayout()->addWidget(viewerArea(), 1);

    setFocusable(true);
    // updateViewer places its texts from the viewer's width and height at that moment; a new size
    // needs a refresh to move them.
    setRefreshOnResize(true);
    headerLayout()->parentWidget()->hide();

    snapshotButton->setProperty("textWidth", 25);
    headerWidgets.clear();
    headerWidgets << titleLabel << snapshotButton << enlargeButton;

    addScaledFont(snapshotButton, 11);
    addScaledFont(aspectRatioMenu, 11);
    return true;
}

// setupUi puts this widget into the content layout, after createViewer has set m_viewer.
QWidget *ViewerCell::viewerArea()
{
    return m_viewer;
}

ViewerMap *ViewerCell::createViewer()
{
    // The type comes from the profile as it is when the viewer is made, 0 if there is none.
    m_viewer = ViewerMap::create(context(), setting(ProfileSettings::ViewerType, 0).toInt(), this, this);
    return m_viewer;
}

void ViewerCell::setCamera(const OmCameraRef &ref)
{
    // The hooks of a connection the context no longer holds go too: its end stops no stream of
    // the next one.
    disconnect(m_cookieConnection);
    disconnect(m_startConnection);
    disconnect(m_stopConnection);
    disconnect(m_lostConnection);
    disconnect(m_retryConnection);
    // Goes before the questions below, which are about the camera just set and its connection.
    CameraCell::setCamera(ref);
    // A cell that no longer waits loses its notice, and one whose camera is gone gets its own. A
    // cell waiting for another reason keeps the notice it had.
    if (m_viewer && !isWaiting())
        m_viewer->setStoppedNotice(QString());
    else if (m_viewer && isCameraGone())
        m_viewer->setStoppedNotice(tr("Stream stopped: the camera is no longer on the server."));
    if (OmConnection *node = connection()) {
        // The viewer needs the new session before it starts on the returning connection.
        m_cookieConnection = connect(node, &OmConnection::connected, this, [this] {
            if (m_viewer && connection())
                m_viewer->setCookie(connection()->sessionCookie());
        });
        // Has to be connected after the cookie hook: Qt runs the slots of one signal in the order
        // of their connection, so the viewer has the new cookie when start is called.
        m_startConnection = connect(node, &OmConnection::connected, this, [this] {
            if (!m_viewer)
                return;
            m_viewer->setStoppedNotice(QString());
            m_viewer->start();
        });
        m_stopConnection = connect(node, &OmConnection::disconnected, this, &ViewerCell::stopWithConnection);
        // A server that can no longer be reached is tried again by its connection, and the
        // stream waits for it: until the connection is back the dark picture says why.
        m_lostConnection = connect(node, &OmConnection::stateChanged, this, [this](OmConnection::State state) {
            if (state == OmConnection::Disconnected && m_viewer && !cameraRef().isNull())
                m_viewer->setStoppedNotice(connectionLostText());
        });
        // While the session is tried again the stream waits for it rather than knocking on its
        // own: a site of many cells would otherwise meet its returning server with a flood.
        m_retryGate->setHeld(node->isReconnecting());
        // The signal tells only of changes, so the state of this moment is set first, in the line
        // above.
        m_retryConnection = connect(node, &OmConnection::reconnectingChanged, this,
                                    [this](bool reconnecting) { m_retryGate->setHeld(reconnecting); });
    } else {
        // The signal of the former connection is cut by now. A gate left held would have nothing
        // to release it, and the stream would not be tried again.
        m_retryGate->setHeld(false);
    }
}

// onViewerStatus compares the viewer's notice with this text to know why it is shown. Each place
// that sets this notice must take it from here, or it will not be cleared when pictures return.
QString ViewerCell::connectionLostText()
{
    return tr("Stream stopped: the connection to the server is lost.");
}

void ViewerCell::onBindingLost()
{
    // What plays belongs to the session that went; the camera plays again once bound anew.
    stopWithConnection();
    CameraCell::onBindingLost();
}

void ViewerCell::stopWithConnection()
{
    if (!m_viewer)
        return;
    m_viewer->stop();
    // A cell without a camera had no stream to lose and gets no message.
    if (!cameraRef().isNull())
        m_viewer->setStoppedNotice(connectionLostText());
}

// updateHeader goes first: it checks the entry of the aspect ratio group that updateViewer then
// reads and applies.
void ViewerCell::refresh()
{
    CameraCell::refresh();
    updateHeader();
    updateViewer();
}

void ViewerCell::stop()
{
    if (m_viewer)
        m_viewer->stop();
}

// The corner marks of the focus are drawn by updateViewer, so the texts are drawn anew to add or
// remove them.
void ViewerCell::movingGroupFocusChanged()
{
    updateViewer();
}

void ViewerCell::updateBackground()
{
    if (!m_viewer)
        return;
    // Black if the profile asks for no colour or there is no context, otherwise the server's
    // colour.
    const QColor color = setting(ProfileSettings::CellWithoutBgColor, false).toBool() || !context()
        ? QColor(Qt::black) : context()->server().colorInfo().color;
    m_viewer->setBackgroundColor(color.name());
}

void ViewerCell::updateHeader()
{
    // The button and the viewer are used below without a check, so they must exist from here on.
    setupUi();
    const OmCamera shown = camera();
    showCameraTitle();

    const bool hideMenu = option(CellOption::HideMenu).toBool();
    // Whether snapshots are allowed is asked of the context's connection, not of connection(),
    // whose signals setCamera follows. Without one the button stays hidden.
    OmConnection *root = context() ? context()->connection() : nullptr;
    const bool snapshots = !hideMenu && root && root->snapshots();
    snapshotButton->setVisible(snapshots);
    // Kept out of the header's width allocation, which would show it again.
    snapshotButton->setProperty("visibled", snapshots);
    if (snapshotAction)
        snapshotAction->setVisible(snapshots);
    menuButton->setVisible(!hideMenu);
    // setChecked does not emit triggered, so showing the stored option does not write it back or
    // reset the zoom.
    if (magnifierAction)
        magnifierAction->setChecked(option(CellOption::Magnifier).toBool());

    // The cell's own AspectRatio comes first, then KeepRatio, where true counts as 0 (Stream) and
    // false as 1 (Cell), and last the profile's default. A cell with KeepRatio false and no
    // AspectRatio thus fills the cell, whatever the profile says.
    int ratio = 0;
    if (hasOption(CellOption::AspectRatio))
        ratio = option(CellOption::AspectRatio).toInt();
    else if (hasOption(CellOption::KeepRatio))
        ratio = option(CellOption::KeepRatio).toBool() ? 0 : 1;
    else
        ratio = setting(ProfileSettings::DefaultAspectRatio).toInt();
    if (aspectRatioGroup) {
        const QList<QAction *> entries = aspectRatioGroup->actions();
        for (QAction *entry : entries) {
            if (entry->data().toInt() == ratio) {
                // This does not emit the group's triggered signal, so onAspectRatioChanged stays
                // out of it and a profile default is not stored as the cell's own choice.
                entry->setChecked(true);
                break;
            }
        }
        // A value of no entry leaves the entry checked before in force.
        if (QAction *checked = aspectRatioGroup->checkedAction())
            m_viewer->setAspectRatio(checked->data().toInt());
    }

    snapshotButton->setEnabled(shown.isValid());
    if (snapshotAction)
        snapshotAction->setEnabled(shown.isValid());
    updateHeaderLayout();
}

void ViewerCell::updateViewer()
{
    setupUi();
    // Everything below draws anew; without this each refresh would lay another set of texts over
    // the last.
    m_viewer->clearTexts();
    // mid(1) leaves out the first character of the version: "v2.3" would be sent as "2.3".
    m_viewer->setUserAgent(QStringLiteral("OrmelianViewer Omcl/") + QCoreApplication::applicationVersion().mid(1));
    m_viewer->setKeepRatio(option(CellOption::KeepRatio).toBool());
    m_viewer->setMagnifierEnabled(option(CellOption::Magnifier).toBool());
    if (QAction *checked = aspectRatioGroup ? aspectRatioGroup->checkedAction() : nullptr)
        m_viewer->setAspectRatio(checked->data().toInt());

    const int w = m_viewer->width();
    const int h = m_viewer->height();
    const OmCamera shown = camera();
    if (shown.isValid()) {
        // The warning sign needs both the error and the right to play records; a user without that
        // right does not see it.
        if (shown.hasRecordingError() && shown.playRecordsAllowed())
            m_viewer->drawText(10, h - 10, QStringLiteral(" ! "), -4, 42, QColor("#000000"), QColor("#F4A427"));
        m_viewer->setUpsideDown(shown.isUpsideDown());
    }
    // Four box-drawing corners frame the picture. Their positions lie 10 beyond its top and bottom
    // edges, at y -10 and h + 10, and 10 inside its left and right ones.
    if (hasMovingGroupFocus()) {
        m_viewer->drawText(10, -10, QString(QChar(0x250C)), -1, 70, FocusCornerColor, QColor());
        m_viewer->drawText(w - 10, -10, QString(QChar(0x2510)), -2, 70, FocusCornerColor, QColor());
        m_viewer->drawText(10, h + 10, QString(QChar(0x2514)), -4, 70, FocusCornerColor, QColor());
        m_viewer->drawText(w - 10, h + 10, QString(QChar(0x2518)), -3, 70, FocusCornerColor, QColor());
    }
    if (isTitleOverlayShown())
        drawLargeTitle();
    updateInfos();
}

void ViewerCell::drawLargeTitle()
{
    const int w = m_viewer->width();
    const int h = m_viewer->height();
    const QColor text = palette().color(QPalette::HighlightedText);
    const QColor background = palette().color(QPalette::Highlight);
    // The first size from 20 up whose text reaches 70 % of the viewer's width stays.
    for (int size = 20; size <= 490; size += 10) {
        const qulonglong handle = m_viewer->drawText(w / 2, h / 2, title(), -6, size, text, background);
        // lastTextWidth is read for the text just drawn, so nothing may be drawn in between. In a
        // viewer 1000 wide the title stays at the first size measuring 700 or more; each narrower
        // try is removed again, so no two sizes lie over each other.
        if (0.7 * w <= m_viewer->lastTextWidth())
            return;
        m_viewer->clearText(handle);
    }
}

void ViewerCell::setInfosVisible(bool on)
{
    // The flag is set before updateInfos reads it: switching on draws the lines at once instead of
    // after the first 200 ms, and switching off removes them.
    m_infosVisible = on;
    if (on)
        m_infoTimer->start();
    else
        m_infoTimer->stop();
    updateInfos();
}

// Help and info lines share m_textIds, and help has precedence: while it is on, updateInfos
// returns at once. After it is switched off, info lines that are still on come back at the next
// tick of the timer.
void ViewerCell::setHelpVisible(bool on)
{
    m_helpVisible = on;
    updateHelp();
}

void ViewerCell::applyGroupOption(int, const QVariant &)
{
}

// Empty here, so the wheel steps that setupUi passes on doubled have no effect at this level.
void ViewerCell::zoom(int)
{
}

void ViewerCell::updateStatus()
{
}

// Uses the viewer unchecked: updateInfos and updateHelp return before this call when there is
// none. The list is emptied so that no handle is cleared twice.
void ViewerCell::clearOverlayLines()
{
    for (qulonglong handle : std::as_const(m_textIds))
        m_viewer->clearText(handle);
    m_textIds.clear();
}

void ViewerCell::updateInfos()
{
    if (m_helpVisible || !m_viewer)
        return;
    // Stands before the test of the flag, so that the call made when the lines are switched off
    // still removes them.
    clearOverlayLines();
    if (!m_infosVisible)
        return;

    QStringList lines{tr("Server: %1").arg(server().name()), tr("Internal Id: %1").arg(cameraRef().cameraId())};
    const int videoWidth = m_viewer->videoWidth();
    const int videoHeight = m_viewer->videoHeight();
    // Until the video's size is known only the server and camera lines are shown. The ratios below
    // also divide by these two values.
    if (videoWidth != 0 && videoHeight != 0) {
        const int imageWidth = m_viewer->imageWidth();
        const int imageHeight = m_viewer->imageHeight();
        // The ratios are image size over video size with two significant digits: an image 1280
        // wide from a video 1920 wide shows 0.67.
        lines << tr("Size: %1x%2 : %3x%4").arg(videoWidth).arg(videoHeight).arg(m_viewer->decodedWidth()).arg(m_viewer->decodedHeight())
              << tr("Ratio: %1/%2 (%3x%4)")
                     .arg(double(imageWidth) / videoWidth, 0, 'g', 2)
                     .arg(double(imageHeight) / videoHeight, 0, 'g', 2)
                     .arg(imageWidth)
                     .arg(imageHeight)
              << tr("Frequency: %1 fps").arg(m_viewer->fps())
              << tr("Weight: %1 KB").arg(m_viewer->frameSize() / 1024)
              << tr("Bandwidth: %1 KBps").arg(m_viewer->bandwidth() / 1024)
              << tr("Encoding: %1").arg(m_viewer->codecName()) << QStringLiteral("\n")
              << m_viewer->statusReport().split(QLatin1Char('\n'));
    }

    const double scale = setting(ProfileSettings::InterfaceFontSize, 1.0).toDouble();
    for (int i = 0; i < lines.size(); ++i) {
        // Position and font size grow together and are cut to whole numbers: at scale 1.5 the
        // third line (i = 2) is at 39 with size 18.
        m_textIds << m_viewer->drawText(0, int(13 * i * scale), QLatin1Char(' ') + lines.at(i), -1, int(12 * scale),
                                        QColor("#95c3c2"), QColor("#000000"));
    }
}

void ViewerCell::updateHelp()
{
    if (!m_viewer)
        return;
    // Removes info lines as well as old help lines, since both are kept in the same list.
    clearOverlayLines();
    if (!m_helpVisible)
        return;
    const QStringList lines{tr("p: Play Last Alarm"),
                            tr("v: Live Stream"),
                            tr("i: Info On/Off"),
                            tr("I: Info On/Off (Mosaic)"),
                            tr("r: Forced Recording On/Off"),
                            tr("R: Forced Recording On/Off (Mosaic)"),
                            tr("space: Video Stream On/Off"),
                            tr("+/-: Zoom In/Out (PTZ)"),
                            tr("0: Full Zoom Out (PTZ)"),
                            tr("2,4,6,8: Move (PTZ)")};
    for (int i = 0; i < lines.size(); ++i) {
        m_textIds << m_viewer->drawText(0, 18 * i, QLatin1Char(' ') + lines.at(i), -1, 16, QColor("#00FF00"),
                                        QColor("#000000"));
    }
}

void ViewerCell::onViewerStatus(const QString &line)
{
    if (!hasCamera())
        return;
    // Pictures move again: the notice that the connection was lost has no cause left.
    if (line.contains(QLatin1String(" local_connect ")) && m_viewer
        && m_viewer->stoppedNotice() == connectionLostText())
        m_viewer->setStoppedNotice(QString());
    // The word must have something before it: a match at index 0 does not count. A line holding
    // both words is taken as a camera line. Lines of other kinds return without touching the
    // header, while an "audiodec " line changes no entry but still updates it.
    if (line.indexOf(QLatin1String(" camera ")) > 0) {
        applyCameraLine(line.trimmed().split(QLatin1Char(' ')));
    } else if (line.indexOf(QLatin1String(" status ")) > 0) {
        applyStatusLine(line.trimmed().split(QLatin1Char(' ')));
    } else if (!line.startsWith(QLatin1String("audiodec "))) {
        return;
    }
    updateHeader();
}

void ViewerCell::applyCameraLine(const QStringList &words)
{
    OmCameras *collection = cameras();
    if (!collection)
        return;
    // The entry is changed in place, and it is that of the cell's own camera: the camera named in
    // the line is not looked at. With "record" as word 4 and "acquit" as word 5 (counted from 0),
    // recording is first 1, then alarm becomes 1 and recording 3.
    OmCamera &entry = collection->ref(cameraRef());
    if (word(words, 3) == QLatin1String("readonly")) {
        entry.setStatus(1);
        entry.setRecordingState(-1);
    } else {
        // A line too short to have the word reads as "none" and gives 0; the alarm word below is
        // treated the same way.
        const QString recording = words.size() < 5 ? QStringLiteral("none") : word(words, 4);
        if (recording == QLatin1String("forced"))
            entry.setRecordingState(2);
        else if (recording == QLatin1String("record"))
            entry.setRecordingState(1);
        else if (recording == QLatin1String("werror"))
            entry.setRecordingState(-1);
        else
            entry.setRecordingState(0);
    }
    const QString alarm = words.size() < 6 ? QStringLiteral("none") : word(words, 5);
    if (alarm == QLatin1String("acquit") || alarm == QLatin1String("delay")) {
        entry.setAlarmState(alarm == QLatin1String("acquit") ? 1 : 2);
        // An alarm that is "acquit" or "delay" also means recording state 3, except over -1: a
        // read-only camera or one with a recording error keeps showing that.
        if (entry.recordingState() != -1)
            entry.setRecordingState(3);
    } else if (alarm == QLatin1String("norec")) {
        entry.setAlarmState(3);
    } else {
        entry.setAlarmState(0);
    }
}

void ViewerCell::applyStatusLine(const QStringList &words)
{
    const QString cameraWord = word(words, 2);
    // No camera on the stream: a cell that follows the stream drops its camera id, others ignore
    // the line.
    if (cameraWord == QLatin1String("0.0")) {
        if (followsStreamCamera())
            replaceCameraId(0);
        return;
    }
    const QStringList parts = cameraWord.split(QLatin1Char('.'));
    if (parts.size() != 2)
        return;
    // "12.1" is camera 12, stream 1. Text that is not a number reads as 0, so such a camera id
    // ends at the check below.
    const int cameraId = parts.at(0).toInt();
    const int streamId = parts.at(1).toInt();
    if (cameraId <= 0)
        return;

    // Taken before replaceCameraId can change the cell's reference; the stream check further down
    // needs the camera the cell had when the line came. The line's camera is looked for under the
    // same root and node.
    const OmCameraRef ownRef = cameraRef();
    const OmCameraRef lineRef(ownRef.rootId(), ownRef.nodeId(), cameraId);
    if (followsStreamCamera())
        replaceCameraId(cameraId);
    OmCameras *collection = cameras();
    if (!collection)
        return;
    // The stream index is the cell's own choice: a stream of another camera does not change it.
    if (collection->contains(lineRef) && (followsStreamCamera() || cameraId == ownRef.cameraId())) {
        // The option holds the stream's position in the camera's list, not its id. An id the
        // camera does not have leaves the choice as it is.
        const int index = collection->get(lineRef).indexOfStreamId(streamId);
        if (index >= 0)
            setOption(CellOption::Stream, index);
    }

    // Read out before the lambda, which holds copies and neither the words nor the cell: it may
    // run again after this method has returned.
    const QString state = word(words, 3);
    const int recording = recordingStateOfFlags(word(words, 4).toInt());
    const int alarm = word(words, 5).toInt();
    // Made again on a camera list being read meanwhile, when it lands.
    collection->change(lineRef, [state, recording, alarm](OmCamera &entry) {
        // A list without this camera is left alone.
        if (!entry.isValid())
            return;
        if (state == QLatin1String("disconn"))
            entry.setStatus(0);
        else if (state == QLatin1String("connect"))
            entry.setStatus(1);
        else if (state == QLatin1String("onerror"))
            entry.setStatus(-1);
        entry.setRecordingState(recording);
        // The line's numbers are not those of the entry: 1 is stored as 2, like "delay" in a
        // camera line, and 2 as 1, like "acquit". Other numbers keep the alarm state.
        if (alarm == 0)
            entry.setAlarmState(0);
        else if (alarm == 1)
            entry.setAlarmState(2);
        else if (alarm == 2)
            entry.setAlarmState(1);
    });
}

QMenu *ViewerCell::createMenu()
{
    auto *newWindowAction = new QAction(tr("New Window"), this);
    newWindowAction->setVisible(inGroupWidget());
    connect(newWindowAction, &QAction::triggered, this, &ViewerCell::onNewWindowTriggered);

    magnifierAction = new QAction(tr("Magnifier"), this);
    magnifierAction->setCheckable(true);
    connect(magnifierAction, &QAction::triggered, this, [this](bool checked) {
        setOption(CellOption::Magnifier, checked);
        if (m_viewer) {
            m_viewer->setMagnifierEnabled(checked);
            // Each switch of the magnifier, on or off, starts again from the unzoomed picture.
            m_viewer->setZoom(1.0);
        }
    });

    auto *pixelCounterAction = new QAction(tr("Pixel Counter"), this);
    pixelCounterAction->setCheckable(true);
    // Goes to the viewer only: unlike the magnifier, this choice is not stored as a cell option.
    connect(pixelCounterAction, &QAction::triggered, this, [this](bool checked) {
        if (m_viewer)
            m_viewer->setPixelCounterEnabled(checked);
    });

    snapshotAction = new QAction(tr("Take Snapshot"), this);
    snapshotAction->setObjectName(QStringLiteral("icon"));
    snapshotAction->setToolTip(tr("Take Snapshot"));
    connect(snapshotAction, &QAction::triggered, this, &ViewerCell::onSnapshotTriggered);

    QMenu *ratioMenu = createAspectRatioMenu();
    // The base's entries come first and those of this class are added after them.
    QMenu *menu = CameraCell::createMenu();
    menu->addAction(newWindowAction);
    menu->addMenu(ratioMenu);
    menu->addAction(snapshotAction);
    menu->addAction(magnifierAction);
    menu->addAction(pixelCounterAction);
    return menu;
}

QMenu *ViewerCell::createAspectRatioMenu()
{
    aspectRatioGroup = new QActionGroup(this);
    aspectRatioGroup->setExclusive(true);
    // These numbers are what the AspectRatio option stores and setAspectRatio receives. The order
    // of the entries may change, but a changed number would give options already stored another
    // meaning.
    const std::pair<QString, int> entries[] = {
        {tr("Stream"), 0}, {tr("Cell"), 1}, {QStringLiteral("4:3"), 2},
        {QStringLiteral("16:9"), 3}, {QStringLiteral("2:1"), 4}, {QStringLiteral("1:1"), 5},
    };
    for (const auto &[text, value] : entries) {
        QAction *entry = aspectRatioGroup->addAction(text);
        entry->setCheckable(true);
        entry->setData(value);
    }
    connect(aspectRatioGroup, &QActionGroup::triggered, this, &ViewerCell::onAspectRatioChanged);
    aspectRatioMenu = new QMenu(tr("Aspect Ratio"), this);
    aspectRatioMenu->addActions(aspectRatioGroup->actions());
    return aspectRatioMenu;
}

void ViewerCell::onAspectRatioChanged()
{
    QAction *checked = aspectRatioGroup ? aspectRatioGroup->checkedAction() : nullptr;
    if (!checked)
        return;
    // Once stored, this option overrides both KeepRatio and the profile's default in updateHeader.
    setOption(CellOption::AspectRatio, checked->data().toInt());
    if (m_viewer)
        m_viewer->setAspectRatio(checked->data().toInt());
}

void ViewerCell::handleShortcut(const QKeySequence &keys)
{
    if (keys == QKeySequence(Qt::Key_I))
        toggleInfos();
    else if (keys == QKeySequence(Qt::SHIFT | Qt::Key_I))
        toggleInfosOfGroup();
    else if (keys == QKeySequence(Qt::Key_C))
        changeColorSpace();
    else if (keys == QKeySequence(Qt::SHIFT | Qt::Key_Minus))
        adjustContrast(-1);
    else if (keys == QKeySequence(Qt::SHIFT | Qt::Key_Plus))
        adjustContrast(1);
    else if (keys == QKeySequence(Qt::CTRL | Qt::Key_Minus))
        adjustBrightness(-1);
    else if (keys == QKeySequence(Qt::CTRL | Qt::Key_Plus))
        adjustBrightness(1);
    else if (keys == QKeySequence(Qt::Key_M))
        toggleMagnifier();
    else if (keys == QKeySequence(Qt::SHIFT | Qt::Key_M))
        onPipActionOfGroup();
    else
        CameraCell::handleShortcut(keys);
}

QList<ViewerCell *> ViewerCell::viewerCellsOfGroup() const
{
    QList<ViewerCell *> cells;
    // Outside a group widget the list stays empty, without even this cell, and the group actions
    // do nothing. Empty slots and cells of other kinds are skipped by the cast.
    const CellSlots *grid = inGroupWidget() ? cellSlots() : nullptr;
    if (!grid)
        return cells;
    for (int i = 0; i < grid->slotCount(); ++i) {
        if (auto *cell = qobject_cast<ViewerCell *>(grid->cellIn(i)))
            cells << cell;
    }
    return cells;
}

void ViewerCell::toggleInfos()
{
    setInfosVisible(!infosVisible());
}

void ViewerCell::toggleInfosOfGroup()
{
    const QList<ViewerCell *> cells = viewerCellsOfGroup();
    // Fewer than half shown switches the lines on everywhere, otherwise off. Of 4 cells the limit
    // is 5 / 2 = 2: one shown turns all on, two turn all off. A lone cell has limit 1 and simply
    // toggles.
    const int shown = int(std::count_if(cells.begin(), cells.end(), [](ViewerCell *cell) { return cell->infosVisible(); }));
    // The minority follows the majority; a tie turns everything off.
    const bool target = shown < (cells.size() + 1) / 2;
    for (ViewerCell *cell : cells) {
        if (cell->infosVisible() != target)
            cell->toggleInfos();
    }
}

void ViewerCell::onPipActionOfGroup()
{
    const QList<ViewerCell *> cells = viewerCellsOfGroup();
    const int shown = int(std::count_if(cells.begin(), cells.end(), [](ViewerCell *cell) { return cell->isMagnifierChecked(); }));
    const bool target = shown < (cells.size() + 1) / 2;
    for (ViewerCell *cell : cells) {
        // Only cells that differ are toggled; toggling one that is already right would turn it the
        // wrong way. toggleMagnifier also stores the option in each cell.
        if (cell->isMagnifierChecked() != target)
            cell->toggleMagnifier();
    }
}

void ViewerCell::changeColorSpace()
{
    if (m_viewer)
        m_viewer->changeColorSpace();
}

void ViewerCell::adjustContrast(int inc)
{
    if (m_viewer)
        m_viewer->adjustContrast(inc);
}

void ViewerCell::adjustBrightness(int inc)
{
    if (m_viewer)
        m_viewer->adjustBrightness(inc);
}

// The header button and the menu entry both end here.
void ViewerCell::onSnapshotTriggered()
{
    // Every recordings cell (with or without metadata) takes the snapshot at its cursor.
    if (snapshotEditor())
        snapshotEditor()(context(), cameraRef(), snapshotTime(), this);
}

void ViewerCell::setSnapshotEditor(const SnapshotEditor &editor)
{
    snapshotEditor() = editor;
}

void ViewerCell::onNewWindowTriggered()
{
    WindowOpener *opener = WindowOpener::instance();
    if (!opener || !context())
        return;
    // Made without a parent, as the copy is meant for a window of its own.
    Cell *copy = clone(nullptr);
    // A type that cannot be made again gives nothing to show.
    if (!copy)
        return;
    copy->restoreState(copy->saveState());
    opener->openCell(context()->server(), copy);
}

bool ViewerCell::switchType(int type)
{
    static const QList<int> switchable{int(CellType::Live),    int(CellType::Alarm),       int(CellType::Replay),
                                       int(CellType::Records), int(CellType::MetadataCam), int(CellType::RecordsMetadata)};
    // Only a cell in a slot can change places with a new one, and only between the kinds listed.
    // The same type, or any other, is left to the base.
    if (position() < 0 || type == this->type() || !switchable.contains(type))
        return CameraCell::switchType(type);
    Cell *cell = CellFactory::make(type, context(), parentWidget());
    if (!cell)
        return false;
    // The new cell is in no slot yet, so on failure it is deleted here and the present cell stays
    // in place. The camera reference is what is handed over.
    if (!CellFactory::bind(cell, QVariant::fromValue(cameraRef()))) {
        delete cell;
        return false;
    }
    // Read before the replacement, while this cell is still the one in the slot.
    const bool focused = omFocus();
    // The new cell is built by its first refresh in the slot; only then can it take the focus,
    // and the dying cell must give it up so that keys and joystick reach the new one.
    replaceInSlot(cell);
    if (focused) {
        // Called on the replaced cell, so replaceInSlot must not delete this object before the
        // method returns.
        clearOmFocus();
        cell->setOmFocus(true);
    }
    return true;
}
