/*
 * Draws the bar above a mosaic and turns its buttons, menus and level tabs into signals for the
 * owner. setContent() stores the content and decides which controls it gets. The tab bar holds the
 * current level: a click, setCurrentLevelIndex() and the end of the countdown all change the tab,
 * and its currentChanged handler reports the level and restarts the countdown. m_cycle tells
 * whether that countdown runs, while the cycle button keeps the operator's choice, so that a lost
 * connection can stop the cycle and a new one resume it.
 */
#include "mosaic/groupheader.h"

#include "cells/ommenu.h"
#include "connection/omconnection.h"
#include "core/appstate.h"
#include "core/menuwithtooltips.h"
#include "core/utils.h"
#include "model/omcameraref.h"
#include "model/omgroupref.h"
#include "mosaic/leveltimeoutbar.h"
#include "profiles/profilesettings.h"
#include "session/context.h"

#include <QApplication>
#include <QDrag>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int GlyphSize = 13;
constexpr int BaseFontSize = 11;

const char *const LockOpenIcon = ":/images/lock-open.svg";
const char *const LockIcon = ":/images/lock.svg";

// Codes of actionGroupMenu.
constexpr int AspectRatioAction = 0;
// The value sent with it is the position in the stream submenu: 0 for HD, 1 for SD, 2 for LD.
constexpr int StreamAction = 1;
constexpr int MagnifierAction = 2;
constexpr int LiveStreamAction = 3;
constexpr int CameraObjectsAction = 4;

} // namespace

GroupHeader::GroupHeader(const QSharedPointer<Context> &context, QWidget *parent)
    : QFrame(parent), m_context(context)
{
    setupUi();
    if (m_context) {
        watchConnection(m_context->connection());
        connect(m_context.data(), &Context::connectionChanged, this, &GroupHeader::watchConnection);
    }
}

// Stops font changes from reaching a header that is being destroyed. If there was no profile, the
// handle was never set and disconnecting it does nothing.
GroupHeader::~GroupHeader()
{
    disconnect(m_fontConnection);
}

QToolButton *GroupHeader::glyphButton(ushort glyph, const QString &toolTip)
{
    auto *button = new QToolButton(this);
    button->setObjectName(QStringLiteral("icon"));
    button->setFont(AppState::iconFont(GlyphSize));
    button->setText(QString(QChar(glyph)));
    button->setToolTip(toolTip);
    return button;
}

// Order matters in places: the cycle button and the tabs have handlers that use m_bar, which is
// created near the end, so neither may change state in here once it is connected. The fonts are
// applied last, when all entries of m_fontBases are in.
void GroupHeader::setupUi()
{
    m_title = new QLabel(this);
    m_title->setAlignment(Qt::AlignCenter);

    m_padlock = new QToolButton(this);
    m_padlock->setCheckable(true);
    m_padlock->setIcon(QIcon(QString::fromLatin1(LockOpenIcon)));
    m_padlock->setToolTip(
        tr("The operator can close the padlock to lock the Mosaic display. If an administrator makes "
           "changes to the Mosaic, the operator will not see these changes until the padlock is reopened."));
    m_padlock->hide();
    // clicked fires for the operator but not for setChecked(), so setLocked() and setContent() can
    // move the padlock without emitting lock().
    connect(m_padlock, &QToolButton::clicked, this, [this](bool checked) {
        showPadlock(checked);
        emit lock(checked);
    });

    m_cycleButton = glyphButton(0x82, tr("Toggle Automatic Cycle"));
    m_cycleButton->setCheckable(true);
    // Set before the connection below is made; a toggle would otherwise run setCycleEnabled()
    // while m_bar does not exist yet.
    m_cycleButton->setChecked(m_cycle);
    connect(m_cycleButton, &QToolButton::toggled, this, &GroupHeader::setCycleEnabled);

    m_saveButton = glyphButton(0x9D, tr("Save Mosaic"));
    QPalette savePalette = m_saveButton->palette();
    savePalette.setColor(QPalette::Active, QPalette::ButtonText, QColor(0xCC, 0x00, 0x00));
    savePalette.setColor(QPalette::Inactive, QPalette::ButtonText, QColor(0xCC, 0x00, 0x00));
    m_saveButton->setPalette(savePalette);
    connect(m_saveButton, &QToolButton::clicked, this, &GroupHeader::saveMosaic);

    m_tabs = new QTabBar(this);
    m_tabs->setExpanding(false);
    // The one place where a level change is announced. QTabBar emits this only when the index
    // really changes, so choosing the current level again neither emits levelIndexChanged() nor
    // restarts its countdown.
    connect(m_tabs, &QTabBar::currentChanged, this, [this](int index) {
        emit levelIndexChanged(index);
        restartLevelTimer();
    });

    m_menuButton = glyphButton(0x80, tr("Mosaic Menu"));
    m_menuButton->setPopupMode(QToolButton::InstantPopup);
    m_menuButton->setMenu(buildMosaicMenu());

    m_acquitButton = new QToolButton(this);
    m_acquitButton->setObjectName(QStringLiteral("acquit"));
    m_acquitButton->setText(tr("Acknow"));
    m_acquitButton->setToolTip(tr("Group Alarms Acknowledge"));
    connect(m_acquitButton, &QToolButton::clicked, this, &GroupHeader::groupAcquitAlarm);

    m_recordButton = new QToolButton(this);
    m_recordButton->setObjectName(QStringLiteral("record"));
    m_recordButton->setText(tr("Record"));
    m_recordButton->setToolTip(tr("Group Recording Control"));
    m_recordButton->setAutoRaise(true);
    m_recordButton->setPopupMode(QToolButton::InstantPopup);
    auto *recordMenu = new QMenu(m_recordButton);
    connect(recordMenu->addAction(tr("Start forced recording")), &QAction::triggered, this,
            &GroupHeader::groupStartForceRecord);
    connect(recordMenu->addAction(tr("Stop forced recording")), &QAction::triggered, this,
            &GroupHeader::groupStopForceRecord);
    m_recordButton->setMenu(recordMenu);

    m_modeButton = new QToolButton(this);
    m_modeButton->setObjectName(QStringLiteral("mode"));
    m_modeButton->setText(tr("Mode"));
    m_modeButton->setToolTip(tr("Group Streams Mode"));
    m_modeButton->setAutoRaise(true);
    m_modeButton->setPopupMode(QToolButton::InstantPopup);
    auto *modeMenu = new MenuWithTooltips(m_modeButton);
    // Each entry is connected straight to one of the header's signals, so choosing it emits that
    // signal with no slot in between.
    auto addMode = [&](const QString &text, const QString &toolTip, void (GroupHeader::*signal)()) {
        QAction *action = modeMenu->addAction(text);
        action->setToolTip(toolTip);
        connect(action, &QAction::triggered, this, signal);
    };
    addMode(tr("Live stream"), tr("Live Video stream display (permanent display)"), &GroupHeader::groupLiveStream);
    addMode(tr("Live stream if alarm"),
            tr("The Live Video stream will be displayed only if an alarm is currently active"),
            &GroupHeader::groupAlarmStream);
    addMode(tr("Replay latest alarm"), tr("Loop replay of lastest alarm (this is not a Live Video stream)"),
            &GroupHeader::groupReplayStream);
    m_modeButton->setMenu(modeMenu);

    m_synchronizedButton = glyphButton(0x99, tr("Synchronized Player Mode"));
    connect(m_synchronizedButton, &QToolButton::clicked, this, &GroupHeader::recordingsRequested);
    m_liveButton = glyphButton(0x98, tr("Live Mode"));
    connect(m_liveButton, &QToolButton::clicked, this, &GroupHeader::realTimeRequested);

    m_fullScreenButton = glyphButton(0x88, tr("Full Screen Mode"));
    m_fullScreenButton->hide();
    m_windowedButton = glyphButton(0x89, tr("Windowed Mode"));
    m_windowedButton->setCheckable(true);
    m_windowedButton->hide();
    // The two buttons take each other's place at once on a click. resizeEvent() later sets them by
    // the window's real state.
    connect(m_fullScreenButton, &QToolButton::clicked, this, [this]() {
        emit fullScreenRequested(true);
        m_fullScreenButton->hide();
        m_windowedButton->show();
    });
    connect(m_windowedButton, &QToolButton::clicked, this, [this]() {
        emit fullScreenRequested(false);
        m_windowedButton->hide();
        m_fullScreenButton->show();
    });

    m_closeButton = glyphButton(0x81, tr("Close Cells"));
    connect(m_closeButton, &QToolButton::clicked, this, &GroupHeader::closeTriggered);

    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    // The spare width is split 6 to 4 around the title: of 100 spare pixels, 60 go before it and
    // 40 after it.
    row->addStretch(6);
    row->addWidget(m_title);
    row->addStretch(4);
    row->addWidget(m_padlock);
    row->addWidget(m_cycleButton);
    row->addWidget(m_saveButton);
    row->addWidget(m_tabs);
    row->addSpacing(4);
    for (QWidget *widget : {static_cast<QWidget *>(m_menuButton), static_cast<QWidget *>(m_acquitButton),
                            static_cast<QWidget *>(m_recordButton), static_cast<QWidget *>(m_modeButton),
                            static_cast<QWidget *>(m_synchronizedButton), static_cast<QWidget *>(m_liveButton),
                            static_cast<QWidget *>(m_fullScreenButton), static_cast<QWidget *>(m_windowedButton),
                            static_cast<QWidget *>(m_closeButton)})
        row->addWidget(widget);

    m_bar = new LevelTimeoutBar(this);
    // Closes the loop of the cycle: the timeout moves to the next tab, and the tab change starts
    // the bar again with that level's duration.
    connect(m_bar, &LevelTimeoutBar::timeout, this, &GroupHeader::nextLevel);

    auto *box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);
    box->addLayout(row);
    box->addWidget(m_bar);
    // The row of buttons may not keep a small window (an alarm pop-up) from its size.
    box->setSizeConstraint(QLayout::SetNoConstraint);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);

    for (QWidget *widget : {static_cast<QWidget *>(m_title), static_cast<QWidget *>(m_cycleButton),
                            static_cast<QWidget *>(m_tabs), static_cast<QWidget *>(m_menuButton),
                            static_cast<QWidget *>(m_acquitButton), static_cast<QWidget *>(m_recordButton),
                            static_cast<QWidget *>(m_modeButton), static_cast<QWidget *>(m_synchronizedButton),
                            static_cast<QWidget *>(m_liveButton), static_cast<QWidget *>(m_closeButton),
                            static_cast<QWidget *>(m_fullScreenButton), static_cast<QWidget *>(m_windowedButton),
                            static_cast<QWidget *>(recordMenu), static_cast<QWidget *>(modeMenu)})
        m_fontBases.insert(widget, BaseFontSize);

    if (ProfileSettings *profile = ProfileSettings::current())
        m_fontConnection = connect(profile, &ProfileSettings::fontSizeChanged, this, &GroupHeader::applyFontSizes);
    applyFontSizes();
}

// Registers the menu and its submenus in m_fontBases, so it has to run before setupUi() applies
// the fonts. Entries report through actionGroupMenu() with a code and a value, and the owner
// carries them out.
QMenu *GroupHeader::buildMosaicMenu()
{
    auto *menu = new OmMenu(this);
    m_fontBases.insert(menu, BaseFontSize);
    auto submenu = [&](const QString &title) {
        auto *sub = new OmMenu(menu);
        sub->setTitle(title);
        menu->addMenu(sub);
        m_fontBases.insert(sub, BaseFontSize);
        return sub;
    };

    QMenu *live = submenu(tr("Live Stream"));
    addMenuEntry(live, tr("Activate"), LiveStreamAction, true);
    addMenuEntry(live, tr("Disable"), LiveStreamAction, false);

    QMenu *magnifier = submenu(tr("Magnifier"));
    addMenuEntry(magnifier, tr("Add Magnifier"), MagnifierAction, true);
    addMenuEntry(magnifier, tr("Remove Magnifier"), MagnifierAction, false);

    QMenu *ratio = submenu(tr("Aspect Ratio"));
    const QStringList ratios = {tr("Stream"), tr("Cell"), QStringLiteral("4:3"), QStringLiteral("16:9"),
                                QStringLiteral("2:1"), QStringLiteral("1:1")};
    // The position in the list is the value sent, so 16:9 sends 3. Reordering the list changes
    // what the receivers of the signal get.
    for (int i = 0; i < ratios.size(); ++i)
        addMenuEntry(ratio, ratios.at(i), AspectRatioAction, i);

    QMenu *stream = submenu(tr("Stream"));
    const QStringList streams = {tr("HD"), tr("SD"), tr("LD")};
    for (int i = 0; i < streams.size(); ++i)
        addMenuEntry(stream, streams.at(i), StreamAction, i);

    m_cameraObjectsAction = menu->addAction(tr("Display cameras objects"));
    m_cameraObjectsAction->setCheckable(true);
    m_cameraObjectsAction->setChecked(false);
    // triggered, unlike toggled, stays silent when setContent() sets the check mark from the
    // profile, so loading a mosaic sends no command.
    connect(m_cameraObjectsAction, &QAction::triggered, this,
            [this](bool checked) { emit actionGroupMenu(CameraObjectsAction, checked); });
    return menu;
}

// The lambda holds its own copies of the code and the value, so the caller's loop variable may
// change afterwards.
QAction *GroupHeader::addMenuEntry(QMenu *menu, const QString &text, int action, const QVariant &value)
{
    QAction *entry = menu->addAction(text);
    connect(entry, &QAction::triggered, this, [this, action, value]() { emit actionGroupMenu(action, value); });
    return entry;
}

// Each size is worked out from the stored base and not from the widget's present font, so repeated
// changes do not add up.
void GroupHeader::applyFontSizes()
{
    for (auto it = m_fontBases.cbegin(); it != m_fontBases.cend(); ++it)
        Utils::setScaledFont(it.key(), it.value());
}

// Called with the first connection and again on each connectionChanged. A null connection ends the
// watching; handles that were never set disconnect without effect.
void GroupHeader::watchConnection(OmConnection *connection)
{
    // One pair of handles: a replaced connection is followed, never counted twice.
    disconnect(m_connectedConnection);
    disconnect(m_disconnectedConnection);
    if (!connection)
        return;
    m_connectedConnection = connect(connection, &OmConnection::connected, this, &GroupHeader::onConnected);
    m_disconnectedConnection = connect(connection, &OmConnection::disconnected, this, &GroupHeader::onDisconnected);
}

// The button's check mark outlives the outage and tells whether the cycle was wanted. If it is
// unchecked, only the controls come back.
void GroupHeader::onConnected()
{
    setCycleControlsEnabled(true);
    if (m_cycleButton->isChecked())
        setCycleEnabled(true);
}

// Clears m_cycle and stops the bar but leaves the button checked, which is what onConnected()
// looks at to resume.
void GroupHeader::onDisconnected()
{
    setCycleControlsEnabled(false);
    setCycleEnabled(false);
}

void GroupHeader::setCycleControlsEnabled(bool enabled)
{
    m_cycleButton->setEnabled(enabled);
    m_tabs->setEnabled(enabled);
}

// Sets up the bar for new content and starts at its first level. It emits no levelIndexChanged()
// for that, so whoever calls it has to show the first level without waiting for the signal.
void GroupHeader::setContent(const GroupContent &content)
{
    m_content = content;
    const int cells = content.layout().count();
    const int levels = int(content.levels().size());
    const bool pushMode = content.pushMode();

    {
        // Removing and adding tabs changes the current index and would announce levels of a
        // half-built bar. The block ends with this scope, so later tab changes are reported again.
        const QSignalBlocker blocker(m_tabs);
        while (m_tabs->count() > 0)
            m_tabs->removeTab(0);
        // Tabs and cycle need at least two levels, and a push mode mosaic gets neither, however
        // many levels it has.
        const bool withTabs = levels >= 2 && !pushMode;
        m_tabs->setVisible(withTabs);
        m_cycleButton->setVisible(withTabs);
        if (withTabs) {
            for (int i = 0; i < levels; ++i) {
                const Level &level = content.levels().at(i);
                // A level named after its mosaic would only repeat the title. In a mosaic "Lobby",
                // the second level "Lobby 2" becomes "Level 2", while a level "Night" keeps its
                // name.
                const QString text = level.name().startsWith(content.name()) ? tr("Level %1").arg(i + 1)
                                                                             : level.name();
                const int tab = m_tabs->addTab(text);
                m_tabs->setTabToolTip(tab, tr("%1 (%2s)").arg(text).arg(level.seconds()));
            }
            m_tabs->setCurrentIndex(0);
        }
    }
    // The blocked signals also kept the countdown from restarting, so it is done by hand. With the
    // cycle off, setCycleEnabled(true) will do it later.
    if (m_cycle)
        restartLevelTimer();

    if (cells == 1 || (levels >= 2 && !pushMode)) {
        m_synchronizedButton->hide();
        m_liveButton->hide();
    }
    // Offered for a grid of two or more cells that does not come from a stored group; the padlock
    // below is for those that do.
    m_saveButton->setVisible(cells >= 2 && !content.hasGroupRef());

    m_padlock->setVisible(content.hasGroupRef());
    // In push mode the padlock is forced open and cannot be used. setChecked() changes neither the
    // icon nor emits lock(), so the icon is set separately.
    if (pushMode) {
        m_padlock->setChecked(false);
        showPadlock(false);
        m_padlock->setEnabled(false);
    } else {
        m_padlock->setEnabled(true);
    }

    const OmConnection *connection = m_context ? m_context->connection() : nullptr;
    const bool objects = connection && connection->offers(OmConnection::MapsStream);
    m_cameraObjectsAction->setVisible(objects);
    // The check mark starts from the profile's setting for mosaics, and from unchecked when there
    // is no profile. With a single cell it is left alone, as the menu button is hidden then.
    if (objects && cells > 1) {
        const ProfileSettings *profile = ProfileSettings::current();
        m_cameraObjectsAction->setChecked(
            profile && profile->value(ProfileSettings::CellObjectsShowMosaic, false).toBool());
    }
    m_menuButton->setVisible(cells > 1);
}

void GroupHeader::setTitle(const QString &title)
{
    m_title->setText(title);
}

// The icon needs its own call, because only a click by the operator runs the handler that changes
// it.
void GroupHeader::setLocked(bool locked)
{
    m_padlock->setChecked(locked);
    showPadlock(locked);
}

void GroupHeader::showPadlock(bool locked)
{
    m_padlock->setIcon(QIcon(QString::fromLatin1(locked ? LockIcon : LockOpenIcon)));
}

// Without tabs, as with a single level or in push mode, the answer is 0, the first level. The
// clamp also turns QTabBar's -1 for no current tab into 0.
int GroupHeader::currentLevelIndex() const
{
    if (m_tabs->count() == 0)
        return 0;
    return std::clamp(m_tabs->currentIndex(), 0, m_tabs->count() - 1);
}

// Goes through the tab bar, so a real change is announced and restarts the countdown just like a
// click. QTabBar ignores an index that has no tab.
void GroupHeader::setCurrentLevelIndex(int index)
{
    m_tabs->setCurrentIndex(index);
}

// Does not touch the button's check mark, so the button can stay checked while the cycle is paused
// by a lost connection.
void GroupHeader::setCycleEnabled(bool on)
{
    // Set before the calls below, since restartLevelTimer() starts the bar only when m_cycle is
    // already true.
    m_cycle = on;
    // Resuming counts down the level shown now, not the one the bar last ran for.
    if (on)
        restartLevelTimer();
    else
        m_bar->stop();
}

// Loads the current level's duration into the bar in either case, but starts it only while the
// cycle is on.
void GroupHeader::restartLevelTimer()
{
    // A level of 0 seconds stays until the operator moves on: the bar gets no duration, so a
    // countdown left from the level before cannot end it.
    int seconds = 0;
    // The index comes from the tabs and the list from m_content, so it is held to the last level.
    // Content without levels keeps 0 seconds.
    if (!m_content.levels().isEmpty())
        seconds = m_content.levels().at(std::min<int>(currentLevelIndex(), m_content.levels().size() - 1)).seconds();
    // Seconds become milliseconds, and a negative duration counts as 0. The widening to 64 bits
    // comes before the multiplication: 3000000 s give 3000000000 ms, more than a 32-bit int holds.
    m_bar->setDuration(qint64(std::max(seconds, 0)) * 1000);
    if (m_cycle)
        m_bar->start();
}

// After the last level it starts over: with three levels, index 2 gives 3, which is not below 3,
// so 0 follows. With two or more tabs the index always changes, and that change restarts the
// countdown; without tabs nothing happens.
void GroupHeader::nextLevel()
{
    const int next = currentLevelIndex() + 1;
    m_tabs->setCurrentIndex(next < m_content.levels().size() ? next : 0);
}

// The buttons still belong to the header, so a caller may show, hide or enable them but must not
// delete them.
QList<QToolButton *> GroupHeader::groupCommandButtons() const
{
    return {m_modeButton, m_recordButton, m_acquitButton};
}

// A group reference wins over a camera reference, so a stored mosaic is dragged as a whole. Null
// means there is nothing to drag; otherwise the caller owns the result.
QMimeData *GroupHeader::dragMimeData() const
{
    QByteArray bytes;
    const char *type = nullptr;
    if (m_content.hasGroupRef()) {
        type = OmGroupRef::mimeType;
        bytes = m_content.groupRef().toByteArray();
    } else if (m_content.hasCameraRef()) {
        type = OmCameraRef::mimeType;
        bytes = m_content.cameraRef().toByteArray();
    } else {
        return nullptr;
    }
    auto *mime = new QMimeData;
    mime->setData(QString::fromLatin1(type), bytes);
    return mime;
}

void GroupHeader::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QFrame::mousePressEvent(event);
        return;
    }
    // Kept as the start for the distance in mouseMoveEvent(). Accepting the press makes Qt send
    // the following moves to this widget.
    m_pressPoint = event->position().toPoint();
    event->accept();
}

void GroupHeader::mouseMoveEvent(QMouseEvent *event)
{
    // Compares the whole set of buttons, so holding a second one as well starts no drag.
    const bool leftOnly = event->buttons() == Qt::LeftButton;
    const int distance = (event->position().toPoint() - m_pressPoint).manhattanLength();
    // The data is built only once the mouse has gone far enough. With a drag distance of 10, a
    // move by 7 and 4 pixels counts as 11 and starts the drag, while 6 and 4 does not.
    QMimeData *mime = leftOnly && distance > QApplication::startDragDistance() ? dragMimeData() : nullptr;
    if (!mime) {
        QFrame::mouseMoveEvent(event);
        return;
    }
    auto *drag = new QDrag(this);
    // The drag takes over the data, so it is not deleted here.
    drag->setMimeData(mime);
    drag->exec(Qt::CopyAction);
}

// Entering or leaving full screen resizes the window, so this also corrects the two buttons when
// the change did not come from them. It is also what first shows one of them, as setupUi() hides
// both.
void GroupHeader::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    const bool fullScreen = window()->isFullScreen();
    m_fullScreenButton->setVisible(!fullScreen);
    m_windowedButton->setVisible(fullScreen);
}
