/*
 * Adds live controls to a viewer cell: stream mode, alarm, recording, camera options and metadata,
 * each offered in the header and in the menu. createMenu() makes the actions and setupUi() the
 * header buttons; updateHeader() then fits both to the camera and the cell's place, while
 * updateStatus() refreshes just the alarm and recording signs. User commands go to the cameras of
 * the context's connection and do nothing when that is gone. Changing the stream mode replaces the
 * cell, so no member may be used after switchType().
 */
#include "cells/realtimecell.h"

#include "cells/borderoverlay.h"
#include "cells/cellslots.h"
#include "cells/viewermap.h"
#include "connection/omconnection.h"
#include "core/appstate.h"
#include "core/menuwithtooltips.h"
#include "model/celloption.h"
#include "model/omcameras.h"
#include "model/omcommands.h"
#include "profiles/profilesettings.h"
#include "session/context.h"

#include <QAction>
#include <QActionGroup>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QResizeEvent>
#include <QStyle>
#include <QToolButton>

#include <algorithm>

namespace {

const QChar OptionsGlyph(0x009A);
const QChar PlayerModeGlyph(0x0097);
const QChar AutoSwitchGlyph(0x0082);
const QColor RecordErrorColor(244, 164, 39);

// One question for all cells, kept until it is replaced. While it is empty, askForcedRecording()
// shows its own dialog.
RealTimeCell::Question &question()
{
    static RealTimeCell::Question asked;
    return asked;
}

// Gives null when the context, its connection or the camera collection is absent, so callers test
// the result before each use. It is looked up anew each time instead of being stored, because the
// connection can go away.
OmCameras *rootCameras(const QSharedPointer<Context> &context)
{
    OmConnection *root = context ? context->connection() : nullptr;
    return root ? root->cameras() : nullptr;
}

} // namespace

RealTimeCell::RealTimeCell(const QSharedPointer<Context> &context, QWidget *parent) : ViewerCell(context, parent)
{
}

void RealTimeCell::setForcedRecordingQuestion(const Question &asked)
{
    question() = asked;
}

bool RealTimeCell::askForcedRecording(QWidget *cell)
{
    if (question())
        return question()(cell);
    // The box has no parent, so it is not destroyed along with a cell that is replaced while the
    // question is open. Closing it without choosing Yes counts as no.
    return QMessageBox::question(nullptr, tr("Forced Recording"), tr("Would you like to start a forced recording?"),
                                 QMessageBox::Yes | QMessageBox::No)
        == QMessageBox::Yes;
}

bool RealTimeCell::isPlaybackEnabled() const
{
    // Before createMenu() has made the action, the cell counts as playing, which is also the state
    // the action starts in.
    return !playAction || playAction->isChecked();
}

bool RealTimeCell::isAutoSwitchEnabled() const
{
    // False until setupUi() has made the button. From then on the button's checked state counts,
    // even while the button itself is hidden.
    return autoSwitchButton && autoSwitchButton->isChecked();
}

bool RealTimeCell::setupUi()
{
    // updateStatus() calls this on each run, and everything below creates widgets and connections,
    // so it goes on only when the base reports true. The menus made in createMenu() must exist by
    // then, as they are filled here.
    if (!ViewerCell::setupUi())
        return false;

    m_modeGroup = new QActionGroup(this);
    m_modeGroup->setExclusive(true);
    const struct
    {
        QString text;
        QString toolTip;
        int type;
    } modes[] = {
        {tr("Live stream"), tr("Live Video stream display (permanent display)"), int(CellType::Live)},
        {tr("Live stream if alarm"), tr("The Live Video stream will be displayed only if an alarm is currently active"),
         int(CellType::Alarm)},
        {tr("Replay latest alarm"), tr("Loop replay of lastest alarm (this is not a Live Video stream)"),
         int(CellType::Replay)},
    };

    modeButton = new QToolButton(this);
    modeButton->setObjectName(QStringLiteral("mode"));
    modeButton->setAutoRaise(true);
    modeButton->setPopupMode(QToolButton::InstantPopup);
    modeButton->setMenu(new MenuWithTooltips(this));
    addScaledFont(modeButton, 11);
    // The group type has no entry among the modes. Shown as live, it still gets a checked entry
    // and a button text.
    const int shownMode = type() == int(CellType::Group) ? int(CellType::Live) : type();
    // Each action is put into both the button's menu and the stream mode menu, so the check mark
    // agrees in the two places. The exclusive group keeps one mode checked at a time.
    for (const auto &mode : modes) {
        QAction *action = m_modeGroup->addAction(mode.text);
        action->setCheckable(true);
        action->setToolTip(mode.toolTip);
        if (mode.type == shownMode) {
            action->setChecked(true);
            modeButton->setText(mode.text);
        }
        // Copied so that the lambda holds a plain number; the array it comes from is gone once
        // setupUi() returns.
        const int target = mode.type;
        // The cell is replaced: nothing of it is touched afterwards.
        connect(action, &QAction::triggered, this, [this, target] { switchType(target); });
        modeButton->menu()->addAction(action);
        streamModeMenu->addAction(action);
    }

    optionsButton = new QToolButton(this);
    optionsButton->setObjectName(QStringLiteral("options"));
    optionsButton->setFont(AppState::iconFont(13));
    optionsButton->setText(OptionsGlyph);
    optionsButton->setMenu(new QMenu(this));
    connect(optionsButton->menu(), &QMenu::triggered, this, &RealTimeCell::onOptionTriggered);
    optionsButton->setPopupMode(QToolButton::InstantPopup);
    optionsButton->setArrowType(Qt::NoArrow);
    optionsButton->hide();
    // This property is kept apart from the real visibility. It tells the header's width allocation
    // whether the button has a place at all, so the two are changed together.
    optionsButton->setProperty("visibled", false);

    alarmButton = new QToolButton(this);
    alarmButton->setObjectName(QStringLiteral("alarm"));
    alarmButton->setToolTip(tr("Alarm Status/Acknowledge"));
    alarmButton->setAutoRaise(true);
    connect(alarmButton, &QToolButton::clicked, this, &RealTimeCell::acquitAlarm);

    recordButton = new QToolButton(this);
    recordButton->setObjectName(QStringLiteral("record"));
    recordButton->setToolTip(tr("Record Status/Mode"));
    recordButton->setAutoRaise(true);
    connect(recordButton, &QToolButton::clicked, this, &RealTimeCell::toggleForcedRecording);

    playerModeButton = new QToolButton(this);
    playerModeButton->setObjectName(QStringLiteral("switchPlayerLive"));
    playerModeButton->setFont(AppState::iconFont(13));
    playerModeButton->setText(PlayerModeGlyph);
    playerModeButton->setToolTip(tr("Player Mode"));
    // Stays disabled until setCamera() or updateHeader() finds a valid camera whose connection
    // grants the permission.
    playerModeButton->setEnabled(false);
    connect(playerModeButton, &QToolButton::clicked, this, [this] { switchType(int(CellType::Records)); });

    autoSwitchButton = new QToolButton(this);
    autoSwitchButton->setObjectName(QStringLiteral("switch"));
    autoSwitchButton->setFont(AppState::iconFont(13));
    autoSwitchButton->setText(AutoSwitchGlyph);
    autoSwitchButton->setToolTip(tr("Automatically switch the camera according to the last event"));
    autoSwitchButton->setCheckable(true);
    autoSwitchButton->hide();
    autoSwitchButton->setChecked(true);

    metadataButton = new QToolButton(this);
    metadataButton->setObjectName(QStringLiteral("icon"));
    metadataButton->setIcon(QIcon(QStringLiteral(":/images/ic_camdata.svg")));
    metadataButton->setToolTip(tr("Display metadata linked with this camera"));
    metadataButton->hide();
    connect(metadataButton, &QToolButton::clicked, this, [this] { switchType(int(CellType::MetadataCam)); });

    // The positions leave the first item of each side in front. The right side gets rising
    // indexes, which puts options, auto switch, alarm, record and metadata next to each other in
    // that order.
    headerLeftLayout->insertWidget(1, modeButton);
    headerCentreLayout->addWidget(playerModeButton);
    headerRightLayout->insertWidget(1, optionsButton);
    headerRightLayout->insertWidget(2, autoSwitchButton);
    headerRightLayout->insertWidget(3, alarmButton);
    headerRightLayout->insertWidget(4, recordButton);
    headerRightLayout->insertWidget(5, metadataButton);

    // The overlay belongs to no layout. updateStatusSigns() and resizeEvent() give it the size of
    // the cell by hand.
    recordErrorOverlay = new BorderOverlay(this);
    recordErrorOverlay->setColor(RecordErrorColor);
    recordErrorOverlay->hide();

    // The viewer is looked up when the signal arrives, not captured here, because it can be absent
    // or a different one by then.
    connect(this, &Cell::hidden, this, [this] {
        if (viewer())
            viewer()->stop();
    });
    connect(this, &Cell::shown, this, [this] {
        if (viewer())
            viewer()->start();
    });

    // The options entry stays out of the menu until updateHeader() finds a camera that has
    // options.
    optionsMenu->menuAction()->setVisible(false);

    // Replaces the list made so far. The auto-switch button is not in it and has neither a text
    // width nor a visibility mark, so updateHeader() sets just its real visibility.
    headerWidgets.clear();
    headerWidgets << titleLabel << playerModeButton << alarmButton << recordButton << snapshotButton << metadataButton
                  << modeButton << enlargeButton << optionsButton;

    updateModeButtonWidth();
    // These widths are fixed because the texts are short or a single glyph. The mode button's text
    // varies in length, so its width is measured instead.
    optionsButton->setProperty("textWidth", 45);
    alarmButton->setProperty("textWidth", 35);
    recordButton->setProperty("textWidth", 35);
    playerModeButton->setProperty("textWidth", 25);
    metadataButton->setProperty("textWidth", 25);

    // The casts give the list a single element type, since buttons and menus share no closer base
    // than QWidget.
    for (QWidget *widget : {static_cast<QWidget *>(alarmButton), static_cast<QWidget *>(recordButton),
                            static_cast<QWidget *>(playerModeButton), static_cast<QWidget *>(modeButton),
                            static_cast<QWidget *>(optionsButton), static_cast<QWidget *>(streamModeMenu),
                            static_cast<QWidget *>(optionsMenu)}) {
        addScaledFont(widget, 11);
    }
    return true;
}

void RealTimeCell::updateModeButtonWidth()
{
    // A text 90 pixels wide with no minimum width gives 110; with a minimum of 120 the result is
    // 140. The measure depends on the current font and text, so updateHeader() takes it again.
    const int advance = modeButton->fontMetrics().horizontalAdvance(modeButton->text());
    modeButton->setProperty("textWidth", std::max(advance, modeButton->minimumWidth()) + 20);
}

QMenu *RealTimeCell::createMenu()
{
    playAction = new QAction(tr("Play"), this);
    playAction->setCheckable(true);
    // Checked before the connection is made, so building the menu doesn't cause a refresh. Later
    // each change of the check mark does, whether it comes from a click or from code.
    playAction->setChecked(true);
    connect(playAction, &QAction::toggled, this, [this] { refresh(); });

    alarmAction = new QAction(this);
    alarmAction->setObjectName(QStringLiteral("alarm"));
    alarmAction->setToolTip(tr("Alarm Status/Acknowledge"));
    connect(alarmAction, &QAction::triggered, this, &RealTimeCell::acquitAlarm);

    recordAction = new QAction(this);
    recordAction->setObjectName(QStringLiteral("record"));
    recordAction->setToolTip(tr("Record Status/Mode"));
    connect(recordAction, &QAction::triggered, this, &RealTimeCell::toggleForcedRecording);

    playerModeAction = new QAction(tr("Player Mode"), this);
    playerModeAction->setObjectName(QStringLiteral("icon"));
    playerModeAction->setToolTip(tr("Player Mode"));
    connect(playerModeAction, &QAction::triggered, this, [this] { switchType(int(CellType::Records)); });

    streamModeMenu = new MenuWithTooltips(tr("Stream Mode"), this);
    streamModeMenu->setObjectName(QStringLiteral("mode"));

    optionsMenu = new QMenu(tr("Options"), this);
    connect(optionsMenu, &QMenu::triggered, this, &RealTimeCell::onOptionTriggered);

    metadataAction = new QAction(tr("Metadata Connector"), this);
    metadataAction->setObjectName(QStringLiteral("icon"));
    connect(metadataAction, &QAction::triggered, this, [this] { switchType(int(CellType::MetadataCam)); });

    // The base call must come before the insertions, because snapshotAction is the anchor for
    // them. Each entry goes directly before it, which gives play, stream mode, alarm, record,
    // metadata, player mode and then snapshot; the options follow at the end.
    QMenu *menu = ViewerCell::createMenu();
    menu->insertAction(snapshotAction, playAction);
    streamModeMenuAction = menu->insertMenu(snapshotAction, streamModeMenu);
    menu->insertAction(snapshotAction, alarmAction);
    menu->insertAction(snapshotAction, recordAction);
    menu->insertAction(snapshotAction, metadataAction);
    menu->insertAction(snapshotAction, playerModeAction);
    menu->addMenu(optionsMenu);
    return menu;
}

bool RealTimeCell::recordingsAllowed() const
{
    const OmConnection *node = connection();
    // The permissions are a bit mask and the bit of value 4 decides: 6 passes, 3 does not. Without
    // a valid camera or a connection the answer is no.
    return camera().isValid() && node && (node->permissions() & 4);
}

bool RealTimeCell::offersMetadata() const
{
    const OmConnection *node = connection();
    return node && node->offers(OmConnection::SecondMetadata);
}

void RealTimeCell::setCamera(const OmCameraRef &ref)
{
    ViewerCell::setCamera(ref);
    const bool allowed = recordingsAllowed();
    // A camera can be set before the controls are built, hence the checks. updateHeader() applies
    // the same rule again once they exist.
    if (playerModeButton)
        playerModeButton->setEnabled(allowed);
    if (playerModeAction)
        playerModeAction->setEnabled(allowed);
}

// Brings the alarm and recording signs up to date and returns the colour the header should blink
// in; an invalid colour means no blinking. It uses the buttons and the overlay unchecked, so
// setupUi() must have run before.
QColor RealTimeCell::updateStatusSigns()
{
    QColor blink;
    const OmCamera shown = camera();
    const bool valid = shown.isValid();
    const int alarm = shown.alarmState();
    QString alarmText = QStringLiteral("ALM");
    const bool inAlarm = valid && alarm != 0;
    // States 1 and 3 read ACK, while any other non-zero state keeps ALM. The button can be clicked
    // in all of them.
    if (inAlarm && (alarm == 1 || alarm == 3))
        alarmText = tr("ACK");
    if (inAlarm)
        blink = alarmButton->palette().color(QPalette::Window);
    alarmButton->setText(alarmText);
    alarmAction->setText(alarmText);
    alarmButton->setEnabled(inAlarm);
    alarmAction->setEnabled(inAlarm);

    if (valid) {
        // Hidden first and shown again only in the error case below, so the border goes away once
        // the error is over.
        recordErrorOverlay->hide();
        QString state;
        if (shown.recordingState() > 0) {
            recordButton->setText(QStringLiteral("REC"));
            recordAction->setText(QStringLiteral("REC"));
            // The order sets the priority: a forced recording is shown as forced even during an
            // alarm, and alarm states 1 and 2 come before regular.
            if (shown.isRecordingForced())
                state = QStringLiteral("forced");
            else if (alarm == 1 || alarm == 2)
                state = QStringLiteral("alarm");
            else
                state = QStringLiteral("regular");
        } else {
            recordButton->setText(QStringLiteral("NOREC"));
            recordAction->setText(QStringLiteral("NOREC"));
            // An error is shown just to users who may play the recordings. Otherwise the state
            // stays empty, as it does for a camera that simply isn't recording.
            if (shown.hasRecordingError() && shown.playRecordsAllowed()) {
                state = QStringLiteral("werror");
                // The border depends on the focus frame setting, but the blink colour does not. It
                // also replaces the alarm colour chosen above, so a recording error wins over an
                // alarm.
                recordErrorOverlay->setVisible(frameOnFocusEnabled());
                recordErrorOverlay->resize(size());
                recordErrorOverlay->raise();
                blink = recordErrorOverlay->color();
            }
        }
        setStyleState(recordButton, "state", state);
        recordAction->setProperty("state", state);
        recordButton->setEnabled(shown.playRecordsAllowed());
        recordAction->setEnabled(shown.playRecordsAllowed());
    } else {
        recordButton->setEnabled(false);
        recordAction->setEnabled(false);
    }
    return blink;
}

void RealTimeCell::updateStatus()
{
    // The signs need the controls, and a status change can arrive before they have been built.
    setupUi();
    const QColor blink = updateStatusSigns();
    blinkHeader(blink.isValid(), blink);
}

void RealTimeCell::updateHeader()
{
    // The base goes first. From here on the controls are used without a check, so they must exist
    // when it returns.
    ViewerCell::updateHeader();
    const OmCamera shown = camera();
    const bool valid = shown.isValid();

    const bool allowed = recordingsAllowed();
    playerModeButton->setEnabled(allowed);
    playerModeAction->setEnabled(allowed);
    modeButton->setEnabled(valid);
    streamModeMenuAction->setEnabled(valid);

    const QList<CameraOption> cameraOptions = shown.options();
    if (valid && !cameraOptions.isEmpty()) {
        // The order matters: the actions belong to the button's menu, and clear() deletes owned
        // actions that no other widget shows. Emptying the options menu first lets the second call
        // free them; the other way round they would pile up with each update.
        optionsMenu->clear();
        optionsButton->menu()->clear();
        for (const CameraOption &cameraOption : cameraOptions) {
            QAction *action = optionsButton->menu()->addAction(cameraOption.name);
            // onOptionTriggered() reads this id back as a number to tell the server which option
            // was chosen.
            action->setData(cameraOption.id);
            optionsMenu->addAction(action);
        }
        optionsButton->show();
        optionsButton->setProperty("visibled", true);
        optionsMenu->menuAction()->setVisible(true);
    } else {
        optionsButton->hide();
        optionsButton->setProperty("visibled", false);
        optionsMenu->menuAction()->setVisible(false);
    }

    const QColor blink = updateStatusSigns();

    const bool hideMenu = option(CellOption::HideMenu).toBool();
    // The stream mode can be chosen just for a cell in a group widget, and not when the cell's
    // option hides the menu.
    const bool modeShown = !hideMenu && inGroupWidget();
    modeButton->setVisible(modeShown);
    // The header's width allocation would show a button that has no place here.
    modeButton->setProperty("visibled", modeShown);
    streamModeMenuAction->setVisible(modeShown);
    alarmButton->setVisible(!hideMenu);
    recordButton->setVisible(!hideMenu);
    alarmAction->setVisible(!hideMenu);
    recordAction->setVisible(!hideMenu);
    // A cell with a host has no player mode of its own.
    playerModeButton->setVisible(!hideMenu && !hostCell);
    playerModeAction->setVisible(!hideMenu && !hostCell);
    playerModeButton->setProperty("visibled", !hostCell);
    playerModeAction->setProperty("visibled", !hostCell);

    // A metadata camera cell is the camera's own metadata: it has nothing to switch to.
    autoSwitchButton->setVisible(hostCell && hostCell->type() != int(CellType::MetadataCam));
    // Needs a connection that offers the metadata and a cell that stands alone; inside a host the
    // button and the menu entry are both hidden.
    const bool metadata = !hostCell && offersMetadata();
    metadataButton->setVisible(metadata);
    metadataAction->setVisible(metadata);
    metadataButton->setProperty("visibled", metadata);

    blinkHeader(blink.isValid(), blink);
    updateModeButtonWidth();
    // Comes last, because the visibility marks and the measured width set above must be current
    // when the header is laid out.
    updateHeaderLayout();
}

// Applies a choice made for the whole group to this cell: 0 sets the aspect ratio, 2 the magnifier
// and 3 playback. Other numbers, and controls that don't exist yet, are ignored.
void RealTimeCell::applyGroupOption(int action, const QVariant &value)
{
    if (action == 0) {
        if (!aspectRatioMenu)
            return;
        const QList<QAction *> entries = aspectRatioMenu->actions();
        for (QAction *entry : entries) {
            if (entry->data().toInt() != value.toInt())
                continue;
            // setChecked() does not emit triggered(), so the change handler is called directly. A
            // ratio that is already chosen is left alone, which avoids needless work.
            if (!entry->isChecked()) {
                entry->setChecked(true);
                onAspectRatioChanged();
            }
            return;
        }
        return;
    }
    QAction *target = action == 2 ? magnifierAction : action == 3 ? playAction : nullptr;
    // The comparison makes repeated calls harmless: a control that already has the wanted state
    // sends no signal.
    if (!target || target->isChecked() == value.toBool())
        return;
    target->setChecked(value.toBool());
    // setChecked() emits toggled() but not triggered(). Emitting it here makes the handlers bound
    // to a click run as well.
    emit target->triggered(value.toBool());
}

void RealTimeCell::acquitAlarm()
{
    OmCameras *collection = rootCameras(context());
    // The alarm button and the menu entry both end here. An invalid camera or a lost connection
    // makes the click do nothing.
    if (collection && camera().isValid())
        collection->acquit(cameraRef());
}

void RealTimeCell::togglePlayback()
{
    if (!playAction)
        return;
    // The change itself already refreshes the cell through toggled(). The signal below, with the
    // new state, serves whoever listens for clicks.
    playAction->setChecked(!playAction->isChecked());
    emit playAction->triggered(playAction->isChecked());
}

void RealTimeCell::toggleForcedRecording()
{
    if (!rootCameras(context()) || !camera().isValid())
        return;
    // Stopping needs no confirmation; only starting a forced recording asks the user.
    if (camera().isRecordingForced()) {
        rootCameras(context())->forceRecording(cameraRef(), false);
        return;
    }
    // The question runs a nested event loop in which this cell can be deleted. The guard is tested
    // before any member is used, and the collection is fetched again afterwards.
    QPointer<RealTimeCell> self(this);
    const bool yes = askForcedRecording(this);
    // The cell may have been replaced, its camera or its server gone, while the question was open.
    if (!yes || !self || !rootCameras(context()) || !camera().isValid())
        return;
    rootCameras(context())->forceRecording(cameraRef(), true);
}

void RealTimeCell::toggleForcedRecordingOfGroup()
{
    // Collects the group's real-time cells and leaves out empty slots and other cell types.
    // Without a group widget or a grid the list is empty.
    const auto realTimeCells = [this] {
        QList<QPointer<RealTimeCell>> cells;
        const CellSlots *grid = inGroupWidget() ? cellSlots() : nullptr;
        for (int i = 0; grid && i < grid->slotCount(); ++i) {
            if (auto *cell = qobject_cast<RealTimeCell *>(grid->cellIn(i)))
                cells << cell;
        }
        return cells;
    };
    if (!inGroupWidget())
        return;
    const QList<QPointer<RealTimeCell>> cells = realTimeCells();
    const int forced = int(std::count_if(cells.begin(), cells.end(),
                                         [](const QPointer<RealTimeCell> &cell) { return cell->camera().isRecordingForced(); }));
    // Starts when fewer than half of the cells are forced, else stops. With four cells, one forced
    // gives 2 < 4 and starts, while two give 4 < 4 and stop. An empty group gives 0 < 0, so
    // nothing is asked or sent.
    const bool start = 2 * forced < cells.size();

    QPointer<RealTimeCell> self(this);
    // One question covers the whole group, and stopping goes ahead without it.
    if (start && !askForcedRecording(this))
        return;
    // The mosaic may have changed while the question was open: only the cells still in it count.
    if (!self || !self->inGroupWidget())
        return;
    OmCameras *collection = rootCameras(context());
    if (!collection)
        return;
    // The cells are gathered again because the list from before the question may be out of date.
    // The direction is kept from then, and cells already in the wanted state get no command.
    for (const QPointer<RealTimeCell> &cell : realTimeCells()) {
        const OmCamera shown = cell->camera();
        if (shown.isValid() && shown.isRecordingForced() != start)
            collection->forceRecording(cell->cameraRef(), start);
    }
}

void RealTimeCell::changeCamera(int dir)
{
    OmCameras *collection = rootCameras(context());
    if (!collection)
        return;
    QList<OmCamera> list = collection->values();
    // Cameras that are not valid are never chosen; leaving them out keeps the order well defined.
    list.erase(std::remove_if(list.begin(), list.end(), [](const OmCamera &c) { return !c.isValid(); }), list.end());
    // A stable sort leaves cameras of the same name in the collection's order, so stepping back
    // and forth passes them consistently.
    std::stable_sort(list.begin(), list.end(), [](const OmCamera &a, const OmCamera &b) { return a.name() < b.name(); });
    const int current = int(list.indexOf(camera()));
    // The camera shown can be missing from the list, for instance when it is not valid. There is
    // then no place to step from and the cell stays as it is.
    if (current < 0)
        return;
    const int count = int(list.size());
    int candidate = current;
    // Each other position is visited once; ignored cameras are passed over.
    for (int visited = 1; visited < count; ++visited) {
        // Adding the count keeps the remainder from going negative: with five cameras, a step of
        // -1 from position 0 gives (0 - 1 + 5) % 5 = 4. This holds for the steps of -1 and 1 used
        // by the joystick.
        candidate = (candidate + dir + count) % count;
        if (list.at(candidate).isIgnored())
            continue;
        setCamera(list.at(candidate).ref());
        refresh();
        return;
    }
}

void RealTimeCell::triggerCommand(OmCommandRef commandRef)
{
    OmConnection *root = context() ? context()->connection() : nullptr;
    // A connection may have no commands, so both pointers are tested. The second argument is left
    // empty.
    if (OmCommands *commands = root ? root->commands() : nullptr)
        commands->trigger(commandRef, {});
}

void RealTimeCell::triggerOption(int option)
{
    if (OmCameras *collection = rootCameras(context()))
        collection->triggerOption(cameraRef(), option);
}

void RealTimeCell::onOptionTriggered(QAction *action)
{
    // The id was stored in the action by updateHeader(). The option is sent for the camera shown
    // at the time of the click.
    if (OmCameras *collection = rootCameras(context()))
        collection->triggerOption(cameraRef(), action->data().toInt());
}

// The branches exclude each other and nothing follows them, which matters after switchType(), when
// the cell may be gone. Keys not handled here go to the base.
void RealTimeCell::handleShortcut(const QKeySequence &keys)
{
    if (keys == QKeySequence(Qt::Key_P)) {
        switchType(int(CellType::Records));
    } else if (keys == QKeySequence(Qt::Key_R)) {
        toggleForcedRecording();
    } else if (keys == QKeySequence(Qt::SHIFT | Qt::Key_R)) {
        toggleForcedRecordingOfGroup();
    } else if (keys == QKeySequence(Qt::Key_L)) {
        switchType(int(CellType::Live));
    } else if (keys == QKeySequence(Qt::CTRL | Qt::Key_L)) {
        togglePlayback();
    } else {
        ViewerCell::handleShortcut(keys);
    }
}

void RealTimeCell::joystickButtonPressed(int button)
{
    // Read before the switch, as a copy, for the actions that carry a value: a camera, a command
    // or an option number.
    const QVariant data = joystickData(button);
    switch (joystickAction(button)) {
    case 2:
        changeCamera(-1);
        break;
    case 3:
        changeCamera(1);
        break;
    case 4:
        switchType(int(CellType::Live));
        break;
    case 5:
        switchType(int(CellType::Alarm));
        break;
    case 6:
        switchType(int(CellType::Replay));
        break;
    case 7:
        togglePlayback();
        break;
    case 8:
        toggleForcedRecording();
        break;
    case 9:
        toggleForcedRecordingOfGroup();
        break;
    case 10:
        switchType(int(CellType::Records));
        break;
    case 11: {
        const OmCameraRef ref = data.value<OmCameraRef>();
        // The assignment can name a camera that no longer exists; the button then does nothing.
        if (isKnownCamera(ref))
            setCamera(ref);
        break;
    }
    case 12:
        triggerCommand(data.value<OmCommandRef>());
        break;
    case 13:
        // Shifts the stored number into the negative range: 0 is sent as -1 and 4 as -5. The extra
        // one keeps 0 from staying 0.
        triggerOption(-(data.toInt() + 1));
        break;
    default:
        ViewerCell::joystickButtonPressed(button);
        break;
    }
}

void RealTimeCell::resizeEvent(QResizeEvent *event)
{
    ViewerCell::resizeEvent(event);
    // A resize can come before setupUi() has made the overlay, so it is touched only once the cell
    // has its layout.
    if (hasLayout())
        recordErrorOverlay->resize(size());
}

// Points the viewer at the server's stream in the given mode, or at a snapshot while playback is
// off. Without a valid camera or a collection, and while the cell is hidden, the viewer is stopped
// instead and keeps no stream running unseen.
void RealTimeCell::playServerStream(int mode)
{
    ViewerMap *shown = viewer();
    OmCameras *collection = cameras();
    if (!shown)
        return;
    if (!camera().isValid() || !collection) {
        shown->stop();
        return;
    }
    const QString url = isPlaybackEnabled() ? collection->streamUrl(cameraRef(), mode, 0) : collection->snapshotUrl();
    if (isHidden()) {
        shown->stop();
        return;
    }
    const OmConnection *node = collection->connection();
    // Cookie, credentials and time offset go in before the URL, so the viewer has them when it
    // gets the address. Without a connection they are empty and the offset is -1.
    shown->setCookie(node ? node->sessionCookie() : QString());
    shown->setCredentials(node ? node->userName() : QString(), node ? node->password() : QString(),
                          node ? node->serverTimeOffset() : -1);
    shown->setUrl(url);
}

void RealTimeCell::separateMenuEntries(QMenu *menu)
{
    // Each separator goes before a named action, so the order of the calls doesn't matter. The
    // actions must already be in this menu, because Qt appends a separator at the end when its
    // anchor is not found.
    menu->insertSeparator(alarmAction);
    menu->insertSeparator(magnifierAction);
    menu->insertSeparator(streamModeMenuAction);
}
