#include "livecell.h"

#include "borderoverlay.h"
#include "celloption.h"
#include "clientshell.h"
#include "context.h"
#include "grouplayout.h"
#include "grouplayoutitem.h"
#include "groupwidget.h"
#include "omcameras.h"
#include "omconnection.h"
#include "presetguardlist.h"
#include "profilesettings.h"
#include "utils.h"
#include "viewermap.h"

#include <QAction>
#include <QActionGroup>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QJsonObject>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const char FocusedStyle[] =
    "#header QLabel#title QToolTip{color: #ffffff; background-color: #2a82da; border: 1px solid white;}"
    "#header QLabel#title{background-color : %1;}";

QVariant setting(int key, const QVariant &defaultValue = QVariant())
{
    const ProfileSettings *profile = ProfileSettings::current();
    return profile ? profile->value(key, defaultValue) : defaultValue;
}

void repolish(QWidget *widget)
{
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
}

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

LiveCell::~LiveCell()
{
    disconnect(cameraUpdatesConnection);
    disconnect(imageRectConnection);
}

int LiveCell::streamIndex() const
{
    return hasOption(CellOption::Stream) ? option(CellOption::Stream).toInt() : 1;
}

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
    const GroupLayout *grid = groupLayout();
    // Several cells share the screen: the standard stream first; a cell alone: the best one.
    const QList<int> order = grid && grid->count() > 1 ? QList<int>{1, 2, 0} : QList<int>{0, 2, 1};
    int chosen = 0;
    for (int index : order) {
        if (shown.hasStream(index)) {
            chosen = index;
            break;
        }
    }
    setOption(CellOption::Stream, chosen);
}

QString LiveCell::streamUrl() const
{
    const OmCamera shown = camera();
    const OmCameras *collection = cameras();
    if (!shown.isValid() || !collection)
        return QString();
    return isPlaybackEnabled() ? collection->streamUrl(shown.ref(), 1, streamIndex()) : collection->snapshotUrl();
}

QWidget *LiveCell::viewerArea()
{
    if (videoArea)
        return videoArea;
    // The video with the preset panel at its right; the grid leaves room for slider panels.
    videoArea = new QWidget(this);
    videoGrid = new QGridLayout;
    videoGrid->setContentsMargins(0, 0, 0, 0);
    videoGrid->setSpacing(0);
    videoGrid->addWidget(viewer(), 0, 0, 20, 20);
    presetPanel = new PresetGuardList(this);
    presetPanel->hide();
    auto *areaLayout = new QHBoxLayout(videoArea);
    areaLayout->setContentsMargins(0, 0, 0, 0);
    areaLayout->setSpacing(0);
    areaLayout->addLayout(videoGrid, 20);
    areaLayout->addWidget(presetPanel);
    return videoArea;
}

bool LiveCell::setupUi()
{
    if (!RealTimeCell::setupUi())
        return false;

    streamButton = new QToolButton(this);
    streamButton->setPopupMode(QToolButton::InstantPopup);
    streamButton->setObjectName(QStringLiteral("flux"));

    audioButton = new QToolButton(this);
    audioButton->setObjectName(QStringLiteral("audio"));
    audioButton->setAutoRaise(true);
    audioButton->setText(QStringLiteral("AUDIO"));
    connect(audioButton, &QToolButton::clicked, this, &LiveCell::toggleAudio);

    headerLeftLayout->insertWidget(1, streamButton, 0);
    headerLeftLayout->insertWidget(3, audioButton, 0);

    const bool audio = viewer()->isAudioAvailable();
    audioButton->setEnabled(audio);
    audioAction->setEnabled(audio);
    setAudioState(audio ? QStringLiteral("available") : QStringLiteral("disabled"));

    headerWidgets.clear();
    headerWidgets << titleLabel << streamButton << playerModeButton << alarmButton << recordButton << snapshotButton
                  << metadataButton << audioButton << modeButton << enlargeButton << optionsButton;
    for (QWidget *button : {streamButton, audioButton})
        button->setProperty("textWidth", 25);

    updateStreamActions();
    for (QWidget *widget : {static_cast<QWidget *>(audioButton), static_cast<QWidget *>(streamButton),
                            static_cast<QWidget *>(streamMenu)})
        addScaledFont(widget, 11);
    applyFontSizes();
    setFocusPolicy(Qt::StrongFocus);
    return true;
}

QMenu *LiveCell::createMenu()
{
    QMenu *menu = RealTimeCell::createMenu();
    streamMenu = new QMenu(tr("Flux"), menu);
    audioAction = new QAction(QStringLiteral("AUDIO"), this);
    audioAction->setObjectName(QStringLiteral("audio"));
    connect(audioAction, &QAction::triggered, this, &LiveCell::toggleAudio);

    menu->insertSeparator(streamModeMenuAction);
    menu->insertMenu(streamModeMenuAction, streamMenu);
    menu->insertAction(alarmAction, audioAction);
    menu->insertSeparator(alarmAction);
    menu->insertSeparator(magnifierAction);
    return menu;
}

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
        if (hasOption(CellOption::Stream) && option(CellOption::Stream).toInt() == index) {
            action->setChecked(true);
            streamButton->setText(action->text());
        }
    }
    connect(streamGroup, &QActionGroup::triggered, this, [this] { onStreamChanged(); });
    return streamGroup;
}

void LiveCell::updateStreamActions()
{
    if (!streamButton)
        return;
    const bool valid = camera().isValid();
    const QList<int> streams = offeredStreams();
    if (!m_streamsBuilt || streams != m_builtStreams || bool(streamGroup) != valid) {
        // Status lines come several times a second: the actions change only with the camera's
        // streams, and the old ones go later, after leaving every menu.
        if (QMenu *menu = streamButton->menu())
            menu->clear();
        streamMenu->clear();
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

void LiveCell::onStreamChanged()
{
    QAction *checked = streamGroup ? streamGroup->checkedAction() : nullptr;
    if (!checked)
        return;
    streamButton->setText(checked->text());
    setOption(CellOption::Stream, checked->data().toInt());
    updateViewer();
}

void LiveCell::setCamera(const OmCameraRef &ref)
{
    chooseDefaultStream(ref);
    RealTimeCell::setCamera(ref);
    const bool waiting = isWaiting();
    if (!waiting) {
        if (viewer())
            viewer()->setCamera(ref);
        if (presetPanel && setting(ProfileSettings::HidePTZPreset).toBool()) {
            presetPanel->setPresetsVisible(false);
            presetPanel->setGuardToursVisible(false);
            presetPanel->setContentVisible(false);
        }
    }
    disconnect(cameraUpdatesConnection);
    disconnect(imageRectConnection);
    if (!camera().isValid() || waiting)
        return;
    refresh();
    if (OmCameras *collection = cameras()) {
        cameraUpdatesConnection =
            connect(collection, &OmCameras::updated, this,
                    [this](const OmCameraMap &, const OmCameraMap &updated, const OmCameraMap &, OmCameras::eventType type) {
                        if (updated.contains(cameraRef().cameraId()) && type == OmCameras::StateEvent)
                            updateStatus();
                    });
    }
    if (viewer()) {
        imageRectConnection = connect(viewer(), &ViewerMap::imageRectChanged, this, [this](const QRect &rect) {
            if (rect.right() >= rect.left() && rect.bottom() >= rect.top())
                updateViewer();
        });
    }
}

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
        return;
    }
    if (isPlaybackEnabled()) {
        const OmConnection *node = cameras() ? cameras()->connection() : nullptr;
        shown->setCookie(node ? node->sessionCookie() : QString());
        shown->setCredentials(node ? node->userName() : QString(), node ? node->password() : QString(),
                              node ? node->serverTimeOffset() : -1);
        shown->setUrl(streamUrl());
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
}

void LiveCell::setAudioState(const QString &state)
{
    if (audioButton) {
        audioButton->setProperty("state", state);
        repolish(audioButton);
    }
    if (audioAction)
        audioAction->setProperty("state", state);
}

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

    audioButton->setProperty("textWidth", 50);
    streamButton->setProperty("textWidth", 30);
    updateStreamActions();

    if (omFocus() && focusOverlay()) {
        setStyleSheet(QString::fromLatin1(FocusedStyle).arg(focusOverlay()->color().name()));
        focusOverlay()->raise();
    }
    updateHeaderLayout();
}

void LiveCell::toggleEnlarged()
{
    GroupLayout *grid = groupWidget() ? groupLayout() : nullptr;
    GroupLayoutItem *item = grid ? grid->itemForWidget(this) : nullptr;
    if (!item)
        return;
    const QList<QAction *> streams = streamGroup ? streamGroup->actions() : QList<QAction *>();
    if (grid->zoomedItem() == item) {
        // Back to the stream used before, when there was one.
        if (!streams.isEmpty() && streamBeforeEnlarge >= 0) {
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
        streamBeforeEnlarge = hasOption(CellOption::Stream) ? option(CellOption::Stream).toInt() : -1;
        // The best stream the camera has: HD before SD before LD.
        setOption(CellOption::Stream, streams.first()->data().toInt());
        streams.first()->setChecked(true);
    }
    RealTimeCell::toggleEnlarged();
}

void LiveCell::applyGroupOption(int action, const QVariant &value)
{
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
            emit entry->triggered(true);
        }
        return;
    }
}

void LiveCell::setHostCell(Cell *host)
{
    hostCell = host;
    updateHeader();
}

bool LiveCell::omFocus() const
{
    if (inGroupWidget())
        return RealTimeCell::omFocus();
    return hostCell && hostCell->omFocus();
}

void LiveCell::setOmFocus(bool focus)
{
    if (inGroupWidget())
        RealTimeCell::setOmFocus(focus);
    else if (hostCell)
        hostCell->setOmFocus(focus);
}

void LiveCell::handleShortcut(const QKeySequence &keys)
{
    const QString key = keys.toString(QKeySequence::PortableText);
    if (presetPanel && presetPanel->isPresetShortcutKey(key))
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

void LiveCell::restoreState(const QJsonValue &state)
{
    savedAudioState = state.toObject().value(QStringLiteral("audio")).toString();
    RealTimeCell::restoreState(state);
}
