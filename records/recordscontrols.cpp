/*
 * Runs the control bar of a recordings player: a timeline with its cursor, the play, step and
 * speed buttons, and a popup to choose the interval. The bar does not drive a player itself; it
 * sends requests as signals, and the show and set methods then bring its buttons and times up to
 * date. Bars form a chain through m_master: followControls relays a master's requests down to its
 * follower, while times, intervals and marks pass up from the follower. In display mode 1 the bar
 * is a shared one with a clock of its own, the cursor animation, which may be held for followers
 * or wait for their first pictures. The buttons sit in groups that give way one after another when
 * the bar is too narrow.
 */
#include "records/recordscontrols.h"

#include "core/appstate.h"
#include "core/utils.h"
#include "model/omcameraref.h"
#include "profiles/profilesettings.h"
#include "records/intervaldialog.h"
#include "records/playbacksettings.h"
#include "records/popup.h"
#include "records/syncdrift.h"
#include "records/timeline.h"

#include <QAction>
#include <QActionGroup>
#include <QComboBox>
#include <QCoreApplication>
#include <QDebug>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFontMetrics>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPointer>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QSlider>
#include <QSpacerItem>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>
#include <utility>

namespace {

// The position of x20: above it a step of "All" is not offered.
constexpr double StepAllSpeedLimit = 20.0;
// The least width of a low bar's timeline beside its buttons, before the interface font scale.
constexpr int LowTimelineWidth = 120;

// Seconds on each side of the cursor, in the order of the interval list from "1 min" to "24 hr".
// onIntervalChosen reads the entry at the choice less one: "15 min" is choice 3, so entry 2, which
// gives 450 s on each side and 900 s in all. A new length needs its label at the matching place.
const int intervalHalfWidths[] = {30, 150, 450, 900, 1800, 5400, 10800, 21600, 43200};

// The cursor animation moves through instants; the value is always a UTC time.
QVariant interpolateDateTime(const QDateTime &start, const QDateTime &end, qreal progress)
{
    // Milliseconds since the epoch fit a double exactly for dates like these, so what is lost is
    // at most a fraction of a millisecond. At progress 0.25 between 10:00 and 11:00 the result is
    // 10:15.
    const qint64 from = start.toMSecsSinceEpoch();
    const double ms = double(from) + double(end.toMSecsSinceEpoch() - from) * progress;
    return QDateTime::fromMSecsSinceEpoch(qint64(ms), Qt::UTC);
}

void registerDateTimeInterpolator()
{
    // Qt's animations have no interpolator of their own for QDateTime; without this one the cursor
    // would not glide from the start value to the end value.
    qRegisterAnimationInterpolator<QDateTime>(interpolateDateTime);
}

// Works in whole seconds and drops a half: 10 and 13 give 11. The dichotomic search therefore
// comes to an end instead of halving for ever.
QDateTime midpoint(qint64 a, qint64 b)
{
    return QDateTime::fromSecsSinceEpoch((a + b) / 2, Qt::UTC);
}

// A plain square of 10 by 10 pixels, which marks each bar kind with its colour in the play mode
// menus.
QIcon colourIcon(const QColor &colour)
{
    QPixmap pixmap(10, 10);
    pixmap.fill(colour);
    return QIcon(pixmap);
}

// Takes the family alone from the widget; the size is the default font's until applyFontSizes
// scales the registered widgets.
QFont boldFont(const QWidget *widget)
{
    QFont font;
    font.setFamily(widget->font().family());
    font.setWeight(QFont::Bold);
    return font;
}

} // namespace

// Runs when the application object is created, hence before a bar can be built, since widgets need
// that object.
Q_COREAPP_STARTUP_FUNCTION(registerDateTimeInterpolator)

const QList<double> &RecordsControls::speedTable()
{
    // The speed slider's values are positions in this list: 9 is x1, 25 is x20 and 32, the last
    // one, is x150. The speeds must stay in ascending order, because onSpeedSlider tells a move up
    // from a move down by comparing them. Both 1.0 and StepAllSpeedLimit must stay in the list, as
    // their positions are looked up with indexOf.
    static const QList<double> table = {0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9, 1.0, 1.25,
                                        1.5, 1.5, 1.75, 2,   2.5, 3,   4,   5,   6,   7,   8,
                                        9,   10,  15,  20,  25,  30,  35,  40,  60,  100, 150};
    return table;
}

QString RecordsControls::speedText(double speed)
{
    // QString::number writes no trailing zeros, so 2.0 reads "x2" and 1.75 reads "x1.75".
    return QStringLiteral("x%1").arg(QString::number(speed));
}

const QStringList &RecordsControls::intervalLabels()
{
    // The position in the list is the choice that onIntervalChosen works with, so the order must
    // not change by itself. The empty first entry is the resting state to which the list returns
    // after a choice. The texts are translated once, at the first call, and keep that language
    // afterwards.
    static const QStringList labels = {
        QString(),
        QCoreApplication::translate("RecordsControls", "1 min"),
        QCoreApplication::translate("RecordsControls", "5 min"),
        QCoreApplication::translate("RecordsControls", "15 min"),
        QCoreApplication::translate("RecordsControls", "30 min"),
        QCoreApplication::translate("RecordsControls", "1 hr"),
        QCoreApplication::translate("RecordsControls", "3 hr"),
        QCoreApplication::translate("RecordsControls", "6 hr"),
        QCoreApplication::translate("RecordsControls", "12 hr"),
        QCoreApplication::translate("RecordsControls", "24 hr"),
        QCoreApplication::translate("RecordsControls", "Current day"),
        QCoreApplication::translate("RecordsControls", "All"),
    };
    return labels;
}

// Construction -----------------------------------------------------------------------------------

RecordsControls::RecordsControls(QWidget *parent)
    : QWidget(parent)
{
    m_timeline = new Timeline(this);
    // The animation writes the timeline's property by its name, so renaming cursorTime there would
    // stop the shared bar's clock without a compile error.
    m_cursorAnimation = new QPropertyAnimation(m_timeline, "cursorTime", this);
    m_cursorAnimation->setEasingCurve(QEasingCurve::Linear);
    // Puts a limit on the wait for the followers' first pictures: when it runs out, startClock
    // lets the shared bar play without those still missing.
    m_startWait = new QTimer(this);
    m_startWait->setSingleShot(true);
    connect(m_startWait, &QTimer::timeout, this, &RecordsControls::startClock);

    // The bar kinds come first, because buildButtons fills both play mode menus with their
    // actions.
    buildBarActions();
    buildButtons();
    buildPopup();

    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(0);
    layout->setContentsMargins(5, 0, 5, 0);
    // The timeline above the rows of buttons, or beside them in a low bar.
    m_rows = new QBoxLayout(QBoxLayout::TopToBottom);
    m_rows->setSpacing(0);
    m_rows->addWidget(m_timeline, 1);
    m_rows->addWidget(m_buttonsRow);
    m_rows->addWidget(m_secondRow);
    layout->addLayout(m_rows);
    m_line = new QFrame(this);
    m_line->setFrameShape(QFrame::HLine);
    m_line->setFrameShadow(QFrame::Sunken);
    layout->addWidget(m_line);

    connect(m_timeline, &Timeline::intervalChangedByUser, this, &RecordsControls::intervalTimeChanged);
    connect(m_timeline, &Timeline::pointerMovedByUser, this, &RecordsControls::pointerMoved);
    connect(m_timeline, &Timeline::timeLineIsMoving, this, &RecordsControls::timeLineIsMoving);
    connect(m_timeline, &Timeline::cursorMovedByUser, this, &RecordsControls::onCursorMovedByUser);
    // The animation finishes only by reaching its end; a stop() on the way does not emit this
    // signal. So the buttons fall back to stopped when the clock has run to the end of the
    // interval, and not when it is restarted from another place.
    connect(m_cursorAnimation, &QAbstractAnimation::finished, this, &RecordsControls::showStopped);

    connect(m_prevFrameButton, &QToolButton::clicked, this, &RecordsControls::playPrevClicked);
    connect(m_nextFrameButton, &QToolButton::clicked, this, &RecordsControls::playNextClicked);
    // The request goes out before the bar's own slot runs, and this order matters: slots are
    // called in the order of their connections. A follower that receives the request can call
    // awaitFirstPicture at once, and onPlayBackToggled then finds m_awaited filled and leaves the
    // clock standing. The forward button below relies on the same order.
    connect(m_playBackButton, &QToolButton::toggled, this, &RecordsControls::playBackToggled);
    connect(m_playBackButton, &QToolButton::toggled, this, &RecordsControls::onPlayBackToggled);
    connect(m_playForwButton, &QToolButton::toggled, this, &RecordsControls::playForwToggled);
    connect(m_playForwButton, &QToolButton::toggled, this, &RecordsControls::onPlayForwToggled);
    connect(m_back5Button, &QToolButton::clicked, this, &RecordsControls::onBack5Seconds);
    connect(m_dichoButton, &QToolButton::toggled, this, &RecordsControls::onDichotomicToggled);
    connect(m_searchBeforeButton, &QToolButton::clicked, this, &RecordsControls::onSearchBefore);
    connect(m_searchAfterButton, &QToolButton::clicked, this, &RecordsControls::onSearchAfter);
    connect(m_prevIntervalButton, &QToolButton::clicked, this, &RecordsControls::onPreviousInterval);
    connect(m_nextIntervalButton, &QToolButton::clicked, this, &RecordsControls::onNextInterval);
    connect(m_beginButton, &QToolButton::clicked, this, [this] { onIntervalButton(m_beginButton); });
    connect(m_endButton, &QToolButton::clicked, this, [this] { onIntervalButton(m_endButton); });

    connect(m_stepSlider, &QSlider::valueChanged, this, &RecordsControls::onStepSlider);
    connect(m_speedSlider, &QSlider::valueChanged, this, &RecordsControls::onSpeedSlider);
    connect(m_stepButton, &QToolButton::clicked, this, [this] { m_stepSlider->setValue(0); });
    // A click on the speed text goes back to x1 through the slider, so that onSpeedSlider does the
    // rest; the step button does the same with "All".
    connect(m_speedButton, &QToolButton::clicked, this,
            [this] { m_speedSlider->setValue(int(speedTable().indexOf(1.0))); });

    // The group's triggered signal comes from the operator's choice or from trigger(), not from
    // setChecked(). setCurrentBar can therefore check an action without passing here, and sends
    // the change itself.
    connect(m_barGroup, &QActionGroup::triggered, this, [this] {
        emit currentBarChanged(currentBar());
        updatePlayModeButtons();
    });
    connect(m_settingsButton, &QToolButton::clicked, this, [this] {
        m_popup->anchorTo(m_settingsButton);
        m_popup->exec();
    });
    connect(m_intervalCombo, &QComboBox::currentTextChanged, this, &RecordsControls::onIntervalChosen);
    connect(m_postIndexingButton, &QPushButton::clicked, this, &RecordsControls::postIndexingClicked);

    // Without a profile the bar keeps the sizes and settings it was built with.
    if (ProfileSettings *profile = PlaybackSettings::profile()) {
        m_fontConnection = connect(profile, &ProfileSettings::fontSizeChanged, this, &RecordsControls::onFontSizeChanged);
        m_dichoSettingConnection = connect(profile, &ProfileSettings::displayDichotomousSearchTimeLineChanged, this,
                                           &RecordsControls::applyDichotomicSetting);
    }

    m_secondRow->hide();
    // The bar keeps the height its rows need; the picture above it takes what is left.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setAutoFillBackground(true);
    setAcceptDrops(true);
    for (QWidget *widget : std::initializer_list<QWidget *>{
             m_beginButton, m_endButton, m_prevFrameButton, m_playBackButton, m_settingsButton, m_playModeButton,
             m_secondPlayModeButton, m_back5Button, m_playForwButton, m_nextFrameButton, m_dichoButton,
             m_searchBeforeButton, m_searchAfterButton, m_intervalCombo, m_stepButton, m_stepSlider, m_speedButton,
             m_speedSlider, m_line, m_postIndexingButton, m_playModeMenu, m_secondPlayModeMenu})
        registerFont(widget);
    // Sizes first: fitSpeedAndStepButtons measures texts in the buttons' fonts, and would fix
    // widths for the wrong size if it ran earlier.
    applyFontSizes();
    fitSpeedAndStepButtons();
    setFocusPolicy(Qt::StrongFocus);
    applyDichotomicSetting();
    updatePlayModeButtons();
}

RecordsControls::~RecordsControls()
{
    // A master bar that waits for this one plays on without it.
    followControls(nullptr);
    disconnect(m_fontConnection);
    disconnect(m_dichoSettingConnection);
    // A layout deletes the items it holds, but a spacer that was taken out belongs to nobody.
    // Deleting it in both cases would free it twice, and in neither case would leak it.
    if (!m_dichoSpacerInLayout)
        delete m_dichoSpacer;
}

void RecordsControls::buildBarActions()
{
    // One exclusive group serves both play mode menus: a kind chosen in one is checked in the
    // other, and checking one kind unchecks the previous.
    m_barGroup = new QActionGroup(this);
    m_barGroup->setExclusive(true);
    m_alarmsAction = m_barGroup->addAction(colourIcon(QColor(0xD0, 0x01, 0x1B)), tr("Alarms"));
    m_regularAction = m_barGroup->addAction(colourIcon(QColor(0x7E, 0xD3, 0x21)), tr("Regular"));
    m_indexAction = m_barGroup->addAction(colourIcon(QColor(0x00, 0xB7, 0xFF)), tr("Indexations"));
    for (QAction *action : m_barGroup->actions())
        action->setCheckable(true);
    m_regularAction->setChecked(true);
}

// Makes a button of the first row. The icon is also kept in m_normalIcons, from which the play
// buttons get theirs back after a wait or pause icon. The name becomes the object name, and
// setLowRoom finds the buttons to restyle by the name "play".
QToolButton *RecordsControls::addButton(const QString &name, const QString &toolTip, const QIcon &icon)
{
    auto *button = new QToolButton(m_buttonsRow);
    if (!name.isEmpty())
        button->setObjectName(name);
    button->setToolTip(toolTip);
    if (!icon.isNull()) {
        button->setIcon(icon);
        button->setToolButtonStyle(Qt::ToolButtonIconOnly);
        m_normalIcons.insert(button, icon);
    }
    return button;
}

// Creates the widgets of both rows, but leaves their signals to the constructor, so the values
// given to the sliders here do not set off onSpeedSlider or onStepSlider.
void RecordsControls::buildButtons()
{
    using PlaybackSettings::icon;
    using PlaybackSettings::themedIcon;
    const bool dark = PlaybackSettings::darkIcons();
    const QString play = QStringLiteral("play");

    m_buttonsRow = new QWidget(this);
    m_beginButton = addButton(QString(), QString(), QIcon());
    m_endButton = addButton(QString(), QString(), QIcon());
    m_prevIntervalButton = addButton(play, tr("Previous Interval"),
                                     icon(QStringLiteral("ic_player_prev_interval"),
                                          QStringLiteral("ic_player_prev_interval_disabled")));
    m_prevFrameButton = addButton(play, tr("Previous Frame"), themedIcon(QStringLiteral("ic_player_prev")));
    m_playBackButton = addButton(play, tr("Play Backward"), themedIcon(QStringLiteral("ic_player_playback")));
    m_playBackButton->setCheckable(true);
    m_settingsButton = addButton(QStringLiteral("settings"), QString(), QIcon());
    m_settingsButton->setText(QStringLiteral("\u0086"));
    m_settingsButton->setFont(AppState::iconFont(13));

    m_playModeMenu = new QMenu(this);
    m_playModeMenu->addActions(m_barGroup->actions());
    m_playModeButton = addButton(QStringLiteral("playmode"), tr("Play Mode"), QIcon());
    m_playModeButton->setFont(boldFont(this));
    m_playModeButton->setMenu(m_playModeMenu);
    m_playModeButton->setPopupMode(QToolButton::InstantPopup);

    m_speedButton = addButton(QString(), QString(), QIcon());
    m_speedButton->setFont(boldFont(this));
    m_speedButton->setText(QStringLiteral("x1"));
    m_stepButton = addButton(QString(), QString(), QIcon());
    m_stepButton->setFont(boldFont(this));
    m_stepButton->setText(tr("All"));
    m_back5Button = addButton(play, tr("Go back in time 5 seconds"),
                              icon(dark ? QStringLiteral("ic_player_5s_dark") : QStringLiteral("ic_player_5s")));
    m_playForwButton = addButton(play, tr("Play Forward"), themedIcon(QStringLiteral("ic_player_playforw")));
    m_playForwButton->setCheckable(true);
    m_nextFrameButton = addButton(play, tr("Next Frame"), themedIcon(QStringLiteral("ic_player_next")));
    m_nextIntervalButton = addButton(play, tr("Next Interval"),
                                     icon(QStringLiteral("ic_player_next_interval"),
                                          QStringLiteral("ic_player_next_interval_disabled")));
    m_dichoButton = addButton(QString(), tr("Toggle Dichotomic Search Mode"), themedIcon(QStringLiteral("ic_dicho")));
    m_dichoButton->setCheckable(true);
    m_searchBeforeButton = addButton(QString(), tr("Search Before"), themedIcon(QStringLiteral("ic_dicho_before")));
    m_searchBeforeButton->setEnabled(false);
    m_searchAfterButton = addButton(QString(), tr("Search After"), themedIcon(QStringLiteral("ic_dicho_after")));
    m_searchAfterButton->setEnabled(false);

    m_speedSlider = new QSlider(Qt::Horizontal, m_buttonsRow);
    m_speedSlider->setMinimumWidth(50);
    // The bar starts with step "All", so the slider ends at position 25, x20. onSpeedSlider and
    // onStepSlider widen it to the whole table and narrow it again.
    const int limit = int(speedTable().indexOf(StepAllSpeedLimit));
    m_speedSlider->setRange(0, limit);
    m_speedSlider->setValue(int(speedTable().indexOf(1.0)));
    m_stepSlider = new QSlider(Qt::Horizontal, m_buttonsRow);
    m_stepSlider->setMinimumWidth(50);
    // 0 plays all pictures; 1 to 8 show as "+1I" to "+8I".
    m_stepSlider->setRange(0, 8);
    m_speedSlider->setToolTip(tr("Play speed"));
    m_stepSlider->setToolTip(tr("Pictures played: all of them, or one in N (+NI)"));

    m_speedStepBox = new QWidget(m_buttonsRow);
    auto *box = new QVBoxLayout(m_speedStepBox);
    // Kept as a box layout so that setLowRoom can turn it: speed above step in a normal bar, side
    // by side in a low one.
    m_speedStepLayout = box;
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);
    auto *speedRow = new QWidget(m_speedStepBox);
    m_speedRow = speedRow;
    auto *speedLayout = new QHBoxLayout(speedRow);
    speedLayout->setContentsMargins(0, 0, 0, 0);
    speedLayout->addWidget(m_speedButton, 0, Qt::AlignLeft);
    speedLayout->addWidget(m_speedSlider, 0, Qt::AlignLeft);
    m_stepRow = new QWidget(m_speedStepBox);
    auto *stepLayout = new QHBoxLayout(m_stepRow);
    stepLayout->setContentsMargins(0, 0, 0, 0);
    stepLayout->addWidget(m_stepButton, 0, Qt::AlignLeft);
    stepLayout->addWidget(m_stepSlider, 0, Qt::AlignLeft);
    box->addWidget(speedRow, 1, Qt::AlignLeft);
    box->addWidget(m_stepRow, 1, Qt::AlignLeft);

    m_buttonsLayout = new QHBoxLayout(m_buttonsRow);
    m_buttonsLayout->setSpacing(2);
    m_buttonsLayout->setContentsMargins(3, 3, 3, 3);
    m_buttonsLayout->addWidget(m_beginButton);
    m_buttonsLayout->addStretch();
    for (QWidget *widget : std::initializer_list<QWidget *>{
             m_prevIntervalButton, m_prevFrameButton, m_playBackButton, m_settingsButton, m_playModeButton,
             m_speedStepBox, m_back5Button, m_playForwButton, m_nextFrameButton, m_nextIntervalButton,
             m_searchBeforeButton, m_dichoButton, m_searchAfterButton})
        m_buttonsLayout->addWidget(widget);
    m_buttonsLayout->addStretch();
    m_buttonsLayout->addWidget(m_endButton);
    // Starts outside the layout. showGroupsFrom puts it in while the dichotomic buttons show and
    // takes it out when they go, and the destructor has to know which of the two holds.
    m_dichoSpacer = new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum);
    // The interval's ends go first: the timeline's scale and the picture's date show the times.
    // Play backward and forward never give way.
    m_givingWay = {{m_beginButton, m_endButton},
                   {m_back5Button},
                   {m_prevIntervalButton, m_nextIntervalButton},
                   {m_dichoButton, m_searchBeforeButton, m_searchAfterButton},
                   {m_settingsButton},
                   {m_stepRow},
                   {m_speedStepBox},
                   {m_playModeButton},
                   {m_prevFrameButton, m_nextFrameButton}};

    // Display mode 2 hides the first row and shows this one, which is why it needs a play mode
    // button and menu of its own over the same actions.
    m_secondRow = new QWidget(this);
    m_secondPlayModeMenu = new QMenu(this);
    m_secondPlayModeMenu->addActions(m_barGroup->actions());
    m_secondPlayModeButton = new QToolButton(m_secondRow);
    m_secondPlayModeButton->setObjectName(QStringLiteral("playmode"));
    m_secondPlayModeButton->setToolTip(tr("Play Mode"));
    m_secondPlayModeButton->setFont(boldFont(this));
    m_secondPlayModeButton->setMenu(m_secondPlayModeMenu);
    m_secondPlayModeButton->setPopupMode(QToolButton::InstantPopup);
    auto *second = new QHBoxLayout(m_secondRow);
    second->setSpacing(2);
    second->setContentsMargins(3, 3, 3, 3);
    second->addStretch();
    second->addWidget(m_secondPlayModeButton);
    second->addStretch();
}

void RecordsControls::buildPopup()
{
    m_popup = new Popup(this);
    auto *intervalLabel = new QLabel(tr("<b>Interval</b>"), m_popup);
    intervalLabel->setAlignment(Qt::AlignCenter);
    m_intervalCombo = new QComboBox(m_popup);
    m_intervalCombo->addItems(intervalLabels());

    m_postIndexingSection = new QWidget(m_popup);
    auto *grid = new QGridLayout(m_postIndexingSection);
    auto *indexingLabel = new QLabel(tr("<b>Indexations</b>"), m_postIndexingSection);
    indexingLabel->setAlignment(Qt::AlignCenter);
    grid->addWidget(indexingLabel, 0, 0, 1, 2);
    m_postIndexingButton = new QPushButton(tr("Start\npost-indexing"), m_postIndexingSection);
    m_postIndexingButton->setObjectName(QStringLiteral("doublebtn"));
    m_postIndexingButton->setCheckable(true);
    grid->addWidget(m_postIndexingButton, 1, 0);

    auto *layout = new QVBoxLayout(m_popup);
    layout->addWidget(intervalLabel);
    layout->addWidget(m_intervalCombo);
    layout->addSpacing(14);
    layout->addWidget(m_postIndexingSection);
    registerFont(intervalLabel);
    registerFont(indexingLabel);
}

void RecordsControls::registerFont(QWidget *widget)
{
    // The unscaled size, the same for each registered widget. applyFontSizes starts from it at
    // each change, so that repeated scalings do not add up.
    m_fontRegistry.insert(widget, 11);
}

void RecordsControls::applyFontSizes()
{
    for (auto it = m_fontRegistry.cbegin(); it != m_fontRegistry.cend(); ++it)
        Utils::setScaledFont(it.key(), it.value());
}

void RecordsControls::onFontSizeChanged()
{
    // Fonts, then the fixed widths measured with them, then the groups that fit: each step reads
    // what the one before has set.
    applyFontSizes();
    fitSpeedAndStepButtons();
    applyRoom();
}

// Narrow bar ------------------------------------------------------------------------------------

void RecordsControls::want(QWidget *widget, bool wanted)
{
    // Notes the wish alone. Whether the widget shows is settled by the next applyRoom, which also
    // weighs the width; a widget never noted here counts as wanted.
    m_wanted.insert(widget, wanted);
}

void RecordsControls::setLowRoom(bool low)
{
    if (m_lowRoom == low)
        return;
    m_lowRoom = low;
    m_timeline->setLowRoom(low);
    // The style sheets give a low bar's play buttons no more height than its compact timeline.
    setProperty("lowRoom", low);
    // Qt does not apply a style sheet afresh when a property used in its selectors changes. Taking
    // the style off each button and putting it on again makes the lowRoom rules count.
    for (QToolButton *button : findChildren<QToolButton *>(QStringLiteral("play"))) {
        button->style()->unpolish(button);
        button->style()->polish(button);
    }
    // Beside the buttons the timeline asks for no width of its own and takes what is left; rowRoom
    // sets aside its least width.
    m_timeline->setSizePolicy(low ? QSizePolicy::Ignored : QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_rows->setDirection(low ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    m_speedStepLayout->setDirection(low ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    // Beside the timeline the rows need no room above and below their buttons.
    const int rowMargin = low ? 0 : 3;
    for (QWidget *row : {m_buttonsRow, m_secondRow})
        row->layout()->setContentsMargins(3, rowMargin, 3, rowMargin);
    // Display mode 2 keeps the line hidden whatever the height.
    if (m_displayMode != 2)
        m_line->setVisible(!low);
    m_secondRow->updateGeometry();
    applyRoom();
}

// The width the buttons row may take: the bar's, less the low bar's timeline beside it.
int RecordsControls::rowRoom() const
{
    // A bar 800 wide in normal height leaves 800 - 5 - 5 = 790 for the row. In a low bar the
    // scaled least width of the timeline goes off as well, so with 120 for it 670 remain.
    const QMargins margins = layout()->contentsMargins();
    const int timeline = m_lowRoom ? PlaybackSettings::scaled(LowTimelineWidth) : 0;
    return width() - margins.left() - margins.right() - timeline;
}

// The groups before `first` give way; the others show what their mode and settings want.
void RecordsControls::showGroupsFrom(int first)
{
    for (int group = 0; group < m_givingWay.size(); ++group) {
        for (QWidget *widget : m_givingWay.at(group)) {
            const bool visible = group >= first && m_wanted.value(widget, true);
            // isHidden() tells the widget's own flag, which is valid before the bar itself is on
            // screen; isVisible() would be false then for each of them. The comparison leaves out
            // widgets that already stand as they should.
            if (widget->isHidden() == visible)
                widget->setVisible(visible);
        }
    }
    // The spacer goes in just before the first dichotomic button and sets these buttons apart from
    // the play buttons. Putting it in hands it to the layout and removing it hands it back, so
    // m_dichoSpacerInLayout must change with each of the two.
    const bool dicho = !m_dichoButton->isHidden();
    if (dicho && !m_dichoSpacerInLayout) {
        m_buttonsLayout->insertItem(m_buttonsLayout->indexOf(m_searchBeforeButton), m_dichoSpacer);
        m_dichoSpacerInLayout = true;
    } else if (!dicho && m_dichoSpacerInLayout) {
        m_buttonsLayout->removeItem(m_dichoSpacer);
        m_dichoSpacerInLayout = false;
    }
    // The layouts above cache what the rows asked for before.
    m_speedStepLayout->invalidate();
    m_buttonsLayout->invalidate();
    m_speedStepBox->updateGeometry();
    m_buttonsRow->updateGeometry();
}

// The row needs what its layout asks for with the shown buttons whole: the groups give way in
// their order until the rest fits, so that nothing is drawn cut or over its neighbour.
void RecordsControls::applyRoom()
{
    // Tries again from the full row each time, so groups come back as soon as there is room. With
    // 500 to spend and rows of 620, 520 and 480 after none, one and two groups have gone, it stops
    // at 2: the interval's ends and the 5 seconds button are hidden. If nothing fits it stops once
    // the list is used up, with the play buttons left.
    const int room = rowRoom();
    int first = 0;
    for (;; ++first) {
        showGroupsFrom(first);
        if (first == m_givingWay.size() || m_buttonsLayout->sizeHint().width() <= room)
            break;
    }
    // sizeHint needs this to know which groups it must add back.
    m_shownFrom = first;
    updateGeometry();
}

// An end's width with a date and a time in the interval's format.
int RecordsControls::endsRoom() const
{
    // The sample has two digits in each field, so the result does not hang on the moment being
    // shown. With a hint of 100 for a text of 80 the padding is 20, and a sample of 120 then asks
    // for 140. A longer text, such as one with seconds, keeps its own larger hint.
    const QString dateFormat =
        PlaybackSettings::value(ProfileSettings::DateFormat, QStringLiteral("dd/MM/yyyy")).toString();
    const QString sample = Utils::formatDateTime(QDateTime(QDate(2000, 12, 28), QTime(20, 58)),
                                                 dateFormat + QStringLiteral(" - hh:mm"));
    const QFontMetrics metrics(m_beginButton->font());
    const int hint = m_beginButton->sizeHint().width();
    // The button's padding around its text, as its size hint counts it.
    const int chrome = hint - metrics.horizontalAdvance(m_beginButton->text());
    return std::max(hint, chrome + metrics.horizontalAdvance(sample));
}

QSize RecordsControls::minimumSizeHint() const
{
    QSize hint = QWidget::minimumSizeHint();
    const QMargins margins = layout()->contentsMargins();
    const QMargins row = m_buttonsLayout->contentsMargins();
    const int timeline = m_lowRoom ? PlaybackSettings::scaled(LowTimelineWidth) : 0;
    // Room for the two play buttons, the gap between them and the margins. The layout's own
    // minimum would count each button shown at the moment, and the bar could then not be made
    // narrow enough for a group to give way.
    const int least = margins.left() + margins.right() + row.left() + row.right() + timeline
                      + m_playBackButton->sizeHint().width() + m_buttonsLayout->spacing()
                      + m_playForwButton->sizeHint().width();
    hint.setWidth(std::min(hint.width(), least));
    return hint;
}

QSize RecordsControls::sizeHint() const
{
    QSize hint = QWidget::sizeHint();
    // With the first row hidden, as in display mode 2, no group has given way and the layout's
    // hint holds.
    if (m_buttonsRow->isHidden())
        return hint;
    const int spacing = m_buttonsLayout->spacing();
    // What a group that gave way would take back; the step row widens only a low bar's box.
    const auto room = [this, spacing](const QWidget *widget) {
        if (widget == m_beginButton || widget == m_endButton)
            return endsRoom() + spacing;
        if (widget == m_stepRow)
            return m_lowRoom ? m_stepRow->sizeHint().width() : 0;
        if (widget == m_speedStepBox)
            return spacing + (m_lowRoom ? m_speedRow->sizeHint().width()
                                        : std::max(m_speedRow->sizeHint().width(), m_stepRow->sizeHint().width()));
        return widget->sizeHint().width() + spacing;
    };
    // Starts from the row as it stands and adds what is missing, so that the answer does not
    // shrink when groups give way. If the row asks for 480 with two groups gone, ends of 140 and a
    // 5 seconds button of 30 bring it to 480 + 2 x 142 + 32 = 796.
    int row = m_buttonsLayout->sizeHint().width();
    for (int group = 0; group < m_givingWay.size(); ++group) {
        for (QWidget *widget : m_givingWay.at(group)) {
            if (!m_wanted.value(widget, true))
                continue;
            if (group < m_shownFrom)
                row += room(widget);
            else if (widget == m_beginButton || widget == m_endButton)
                row += endsRoom() - widget->sizeHint().width();
        }
    }
    const QMargins margins = layout()->contentsMargins();
    const int timeline = m_lowRoom ? PlaybackSettings::scaled(LowTimelineWidth) : 0;
    hint.setWidth(std::max(hint.width(), row + margins.left() + margins.right() + timeline));
    return hint;
}

// The speed and step buttons keep one width whatever they show: the scaled 34 px, widened to
// the longest of their texts, so that "x1.75" or "+8I" is never cut at its sides.
void RecordsControls::fitSpeedAndStepButtons()
{
    QStringList speeds;
    for (double speed : speedTable())
        speeds << speedText(speed);
    QStringList steps{tr("All")};
    for (int step = 1; step <= m_stepSlider->maximum(); ++step)
        steps << tr("+%1I").arg(step);
    for (const auto &[button, texts] : {std::pair{m_speedButton, speeds}, std::pair{m_stepButton, steps}}) {
        // Each text is put on the button itself, so that its style and font count in the measure,
        // and the shown text is put back afterwards. Starting from the scaled 34 keeps short texts
        // from making the button narrower.
        const QString shown = button->text();
        const int spaces = 2 * button->fontMetrics().horizontalAdvance(QLatin1Char(' '));
        int width = PlaybackSettings::scaled(34);
        // Each text's hint, without the spaces a tool button's hint adds on each side of its text.
        for (const QString &text : texts) {
            button->setText(text);
            width = std::max(width, button->sizeHint().width() - spaces);
        }
        button->setText(shown);
        button->setFixedWidth(width);
    }
}

QToolButton *RecordsControls::button(const QString &name) const
{
    const QMap<QString, QToolButton *> buttons = {
        {QStringLiteral("begin"), m_beginButton},
        {QStringLiteral("end"), m_endButton},
        {QStringLiteral("prevInterval"), m_prevIntervalButton},
        {QStringLiteral("prevFrame"), m_prevFrameButton},
        {QStringLiteral("playBack"), m_playBackButton},
        {QStringLiteral("settings"), m_settingsButton},
        {QStringLiteral("playMode"), m_playModeButton},
        {QStringLiteral("secondPlayMode"), m_secondPlayModeButton},
        {QStringLiteral("speed"), m_speedButton},
        {QStringLiteral("step"), m_stepButton},
        {QStringLiteral("back5"), m_back5Button},
        {QStringLiteral("playForw"), m_playForwButton},
        {QStringLiteral("nextFrame"), m_nextFrameButton},
        {QStringLiteral("nextInterval"), m_nextIntervalButton},
        {QStringLiteral("dicho"), m_dichoButton},
        {QStringLiteral("searchBefore"), m_searchBeforeButton},
        {QStringLiteral("searchAfter"), m_searchAfterButton},
    };
    // An unknown name gives a null pointer.
    return buttons.value(name);
}

// Display modes ----------------------------------------------------------------------------------

void RecordsControls::setDisplayMode(int mode)
{
    // Modes 0 to 2 choose what is visible: the whole bar, the shared bar of a mosaic, or the
    // second row alone. Modes 3 to 6 leave visibility as it is and settle which buttons are
    // enabled.
    m_displayMode = mode;
    m_timeline->setDisplayMode(mode);

    switch (mode) {
    case 0:
        for (QWidget *widget : std::initializer_list<QWidget *>{m_buttonsRow, m_postIndexingSection})
            widget->show();
        m_line->setVisible(!m_lowRoom);
        // Put through want and applyRoom rather than shown directly, or a narrow bar would show
        // buttons that have to give way.
        for (QWidget *widget : std::initializer_list<QWidget *>{m_stepRow, m_prevFrameButton, m_nextFrameButton,
                                                                 m_playModeButton})
            want(widget, true);
        m_secondRow->hide();
        applyRoom();
        return;
    case 1:
        m_buttonsRow->show();
        m_line->setVisible(!m_lowRoom);
        for (QWidget *widget : std::initializer_list<QWidget *>{m_postIndexingSection, m_secondRow})
            widget->hide();
        // One picture at a time, the step and the play mode are not offered on the shared bar;
        // each follower has a play mode button in its second row.
        for (QWidget *widget : std::initializer_list<QWidget *>{m_stepRow, m_prevFrameButton, m_nextFrameButton,
                                                                 m_playModeButton})
            want(widget, false);
        applyRoom();
        return;
    case 2:
        m_secondRow->show();
        m_buttonsRow->hide();
        m_line->hide();
        return;
    default:
        break;
    }
    // Other values are remembered and passed to the timeline, but change no button.
    if (mode < 3 || mode > 6)
        return;

    const QList<QWidget *> all = {m_prevIntervalButton, m_prevFrameButton, m_playBackButton, m_settingsButton,
                                  m_playModeButton, m_speedStepBox, m_back5Button, m_playForwButton,
                                  m_nextFrameButton, m_nextIntervalButton, m_beginButton, m_endButton,
                                  m_dichoButton, m_searchBeforeButton, m_searchAfterButton};
    QList<QWidget *> enabled;
    switch (mode) {
    case 3:
        enabled = all;
        break;
    case 4:
        enabled = {m_beginButton, m_endButton};
        break;
    case 5:
        enabled = {m_beginButton, m_endButton, m_settingsButton};
        break;
    case 6:
        // Playing and searching stay possible, while the buttons that change the interval or open
        // the settings are off. autoPassing likewise keeps the interval in place in this mode.
        enabled = {m_prevFrameButton, m_playBackButton, m_playModeButton, m_speedStepBox, m_back5Button,
                   m_playForwButton, m_nextFrameButton, m_dichoButton, m_searchBeforeButton, m_searchAfterButton};
        break;
    }
    for (QWidget *widget : all)
        widget->setEnabled(enabled.contains(widget));
}

// Interval and cursor ----------------------------------------------------------------------------

QDateTime RecordsControls::beginTime() const
{
    return m_timeline->begTime();
}

QDateTime RecordsControls::endTime() const
{
    return m_timeline->endTime();
}

QDateTime RecordsControls::cursorTime() const
{
    return m_timeline->cursorTime();
}

QDateTime RecordsControls::pointerTime() const
{
    return m_timeline->pointerTime();
}

void RecordsControls::setInterval(const QDateTime &begin, const QDateTime &end)
{
    // Taken over before the texts are made, since the choice between UTC and the local zone
    // decides how the ends read.
    if (m_master)
        m_timeline->setUtc(m_master->isUtc());
    m_timeline->setInterval(begin, end);

    // A length of up to 60 s shows seconds, because both ends could otherwise read the same
    // minute. "1 min" gives hh:mm:ss, "5 min" gives hh:mm.
    const qint64 length = begin.secsTo(end);
    const QString dateFormat =
        PlaybackSettings::value(ProfileSettings::DateFormat, QStringLiteral("dd/MM/yyyy")).toString();
    const bool utc = m_timeline->isUtc();
    QString timeFormat = length < 61 ? QStringLiteral("hh:mm:ss") : QStringLiteral("hh:mm");
    if (utc)
        timeFormat += QStringLiteral(" UTC");
    const QString format = QStringLiteral("%1 - %2").arg(dateFormat, timeFormat);
    const auto text = [&](const QDateTime &time) {
        return Utils::formatDateTime(utc ? time.toUTC() : time.toTimeZone(m_timeline->timeZone()), format);
    };
    m_beginButton->setText(text(begin));
    m_endButton->setText(text(end));
    // The new texts may be wider or narrower than the old ones, so the groups have to be fitted
    // again.
    applyRoom();

    // Passes the interval up the chain. No signal is emitted on the way, so the master does not
    // send it back down and the calls end at the top bar.
    if (m_master)
        m_master->setInterval(begin, end);
}

bool RecordsControls::autoPassing() const
{
    // On unless the profile says otherwise. Modes 3 and 6 stay within their interval.
    return PlaybackSettings::value(ProfileSettings::AutoPassIntervalPlayer, true).toBool() && m_displayMode != 3
           && m_displayMode != 6;
}

void RecordsControls::setCursorTime(const QDateTime &time)
{
    // Carries a player's time up the chain, and each bar may end the walk. Moving on to the
    // neighbouring interval is left to the top bar, so that one request goes out and not one for
    // each bar.
    for (RecordsControls *bar = this; bar; bar = bar->m_master) {
        if (!bar->m_master && bar->autoPassing()) {
            const qint64 length = bar->beginTime().secsTo(bar->endTime());
            // Playing forward from 10:00 to 11:00, a time of 11:00 asks for 11:00 to 12:00. secsTo
            // cuts to whole seconds, so this already happens within the last second before the
            // end. The shared bar also restarts its clock towards the new end.
            if (bar->isPlayingForward() && time.secsTo(bar->endTime()) <= 0) {
                emit bar->intervalTimeChanged(time, bar->endTime().addSecs(length));
                if (bar->m_displayMode == 1)
                    bar->animateCursor(time, bar->endTime().addSecs(length));
            } else if (bar->isPlayingBackward() && bar->beginTime().secsTo(time) <= 0) {
                // Playing backward through 10:00 to 11:00, a time of 10:00 asks for 9:00 to
                // 10:00:01. The added second puts the time inside the new interval and not on its
                // very end.
                emit bar->intervalTimeChanged(bar->beginTime().addSecs(-length), time.addSecs(1));
                if (bar->m_displayMode == 1)
                    bar->animateCursor(time, bar->beginTime().addSecs(-length));
            }
        }
        // A running clock is the authority for the shared bar, and a held bar must stand where it
        // is; reports from the players move neither. Callers that do want to move a bar with a
        // running clock stop the clock first, as onBack5Seconds does.
        if (bar->isCursorAnimationRunning() || bar->isHeld())
            return;
        // The shared bar of a mosaic stands where the operator put it while it is paused: each
        // cell reports the picture it shows, which may lie elsewhere (past a gap of its camera).
        if (bar != this && !bar->m_master)
            return;
        bar->m_timeline->setCursorTime(time);
    }
}

void RecordsControls::onCursorMovedByUser(const QDateTime &time)
{
    // The clock would carry the cursor on from its old course, so it is restarted from the place
    // the operator chose towards the same end of the interval.
    if (!m_master && m_displayMode == 1 && isCursorAnimationRunning()) {
        if (isPlayingForward())
            animateCursor(time, endTime());
        else if (isPlayingBackward())
            animateCursor(time, beginTime());
    }
    emit cursorMoved(time, true);
}

bool RecordsControls::isCursorAnimationRunning() const
{
    return m_cursorAnimation->state() == QAbstractAnimation::Running;
}

void RecordsControls::animateCursor(const QDateTime &from, const QDateTime &to)
{
    m_cursorAnimation->stop();
    m_cursorAnimation->setStartValue(from);
    m_cursorAnimation->setEndValue(to);
    // Real time for the distance at the current speed: 30 minutes at x2 are 1,800,000 / 2 =
    // 900,000 ms, a quarter of an hour. The distance is taken without its sign, so playing
    // backward uses the same sum.
    m_cursorAnimation->setDuration(int(double(qAbs(from.msecsTo(to))) / m_speed));
    // The same animation object is used again for each play, so it must not delete itself when it
    // stops.
    m_cursorAnimation->start(QAbstractAnimation::KeepWhenStopped);
}

void RecordsControls::stopCursorAnimation()
{
    m_cursorAnimation->stop();
}

// Interval choice, previous and next interval, interval dialog ------------------------------------

void RecordsControls::onIntervalChosen()
{
    const int choice = m_intervalCombo->currentIndex();
    // Stops at the empty entry, which also covers the call caused by the reset at the end of this
    // method.
    if (choice <= NoInterval || choice > AllRecords)
        return;
    const QDateTime cursor = cursorTime();
    if (choice == AllRecords) {
        // The bar does not know where the recordings begin and end, so this goes out as a choice
        // without times.
        emit intervalChanged(AllRecords);
    } else if (choice == CurrentDay) {
        // The day the operator sees: the cursor's date in the shown zone.
        const bool utc = m_timeline->isUtc();
        const QTimeZone zone = utc ? QTimeZone::utc() : m_timeline->timeZone();
        const QDate day = utc ? cursor.toUTC().date() : cursor.toTimeZone(zone).date();
        // Both midnights are built in the shown zone and then converted, so a day on which the
        // clocks change comes out as 23 or 25 hours. Adding 24 hours to the first one would miss
        // the next midnight.
        emit intervalTimeChanged(QDateTime(day, QTime(0, 0), zone).toUTC(),
                                 QDateTime(day.addDays(1), QTime(0, 0), zone).toUTC());
    } else {
        // "1 hr" is choice 5, entry 4, 1800 s: a cursor at 12:00 asks for 11:30 to 12:30.
        const int half = intervalHalfWidths[choice - 1];
        emit intervalTimeChanged(cursor.addSecs(-half), cursor.addSecs(half));
    }
    // Back to the empty entry, so that the same length can be chosen again: the list signals
    // nothing when its text stays the same.
    m_intervalCombo->setCurrentIndex(NoInterval);
}

void RecordsControls::onPreviousInterval()
{
    const qint64 length = beginTime().secsTo(endTime());
    // Only a play running against the move is asked to stop. The signal is sent without touching
    // the button, which changes when the player's state is shown. From 10:00 to 11:00 the request
    // is then 9:00 to 10:00.
    if (isPlayingForward())
        emit playForwToggled(false);
    emit intervalTimeChanged(beginTime().addSecs(-length), beginTime());
}

void RecordsControls::onNextInterval()
{
    const qint64 length = beginTime().secsTo(endTime());
    // The mirror of onPreviousInterval: here a backward play is asked to stop, and 10:00 to 11:00
    // becomes 11:00 to 12:00.
    if (isPlayingBackward())
        emit playBackToggled(false);
    emit intervalTimeChanged(endTime(), endTime().addSecs(length));
}

void RecordsControls::onIntervalButton(QToolButton *button)
{
    // The bar may go with its cell while the dialog is open (a mosaic changing level, a server's
    // order): its child dialog then goes with it, and nothing of the bar is touched afterwards.
    const QPointer<IntervalDialog> dialog(new IntervalDialog(this));
    dialog->anchorTo(button);
    dialog->setTimeZone(m_timeline->timeZone());
    dialog->setUtc(m_timeline->isUtc());
    dialog->setBegin(beginTime());
    dialog->setEnd(endTime());
    const int result = dialog->exec();
    if (!dialog)
        return;
    // The answers are copied out before the dialog is deleted, and used only if it was accepted.
    const bool isUtc = dialog->isUtc();
    const QDateTime begin = dialog->begin();
    const QDateTime end = dialog->end();
    delete dialog;
    if (result != QDialog::Accepted)
        return;
    m_timeline->setUtc(isUtc);
    // With the same two ends the operator can have changed no more than the UTC choice: the texts
    // are written again and no request goes out.
    if (begin == beginTime() && end == endTime()) {
        setInterval(begin, end);
    } else if (!(cursorTime() < begin) && !(cursorTime() > end)) {
        emit intervalTimeChanged(begin, end);
    } else {
        // The cursor lies outside the new interval, so the request names a position too. With a
        // cursor at 8:00 and an interval from 10:00 to 12:00 it is 11:00. A cursor exactly on an
        // end counts as inside and keeps its place.
        const qint64 middle = (begin.toMSecsSinceEpoch() + end.toMSecsSinceEpoch()) / 2;
        emit intervalTimeChangedEx(begin, end, QDateTime::fromMSecsSinceEpoch(middle, Qt::UTC));
    }
}

// Play buttons -----------------------------------------------------------------------------------

bool RecordsControls::isPlayingForward() const
{
    return m_playForwButton->isChecked();
}

bool RecordsControls::isPlayingBackward() const
{
    return m_playBackButton->isChecked();
}

// Follows each change of the button, whether it comes from a click, a shortcut or one of the show
// methods; those block the bar's signals, but not the button's. The request itself has left just
// before through playBackToggled.
void RecordsControls::onPlayBackToggled(bool on)
{
    // The operator's play or pause ends any wait for followers.
    m_holders.clear();
    if (!on) {
        // A pause also ends the wait for first pictures; otherwise the timer could fire later for
        // a play that is over.
        m_awaited.clear();
        m_startWait->stop();
    }
    if (on) {
        // Followers told to play with it may hold its clock until their first pictures come.
        if (m_displayMode == 1 && m_awaited.isEmpty())
            animateCursor(cursorTime(), beginTime());
        // Shown from the request until showPlayingBackward confirms the play and puts the pause
        // icon there.
        m_playBackButton->setIcon(PlaybackSettings::icon(QStringLiteral("ic_player_playback_dark_wait")));
    } else {
        // A shared bar hears no stop of its players: the pause shows as the operator gives it.
        m_playBackButton->setIcon(m_normalIcons.value(m_playBackButton));
        if (m_displayMode == 1)
            stopCursorAnimation();
    }
}

// The same as onPlayBackToggled in the other direction: here the clock runs to the end of the
// interval.
void RecordsControls::onPlayForwToggled(bool on)
{
    m_holders.clear();
    if (!on) {
        m_awaited.clear();
        m_startWait->stop();
    }
    if (on) {
        // Followers told to play with it may hold its clock until their first pictures come.
        if (m_displayMode == 1 && m_awaited.isEmpty())
            animateCursor(cursorTime(), endTime());
        m_playForwButton->setIcon(PlaybackSettings::icon(QStringLiteral("ic_player_playforw_dark_wait")));
    } else {
        // A shared bar hears no stop of its players: the pause shows as the operator gives it.
        m_playForwButton->setIcon(m_normalIcons.value(m_playForwButton));
        if (m_displayMode == 1)
            stopCursorAnimation();
    }
}

// A player's play shows on its own bar, and on the bars up the chain only where it confirms a
// play asked there: a shared bar that the operator paused stays paused. Its players' reports of
// the play, sent before its stop reached them, would otherwise show it playing while every cell
// stands still, and its next click would send a stop.
void RecordsControls::showPlayingForward()
{
    for (RecordsControls *bar = this; bar; bar = bar->m_master) {
        if (bar != this && !bar->isPlayingForward())
            continue;
        // Blocks the bar's signals, so that showing a state does not send a new play request. The
        // buttons' own signals still reach onPlayBackToggled and onPlayForwToggled.
        const QSignalBlocker blocker(bar);
        bar->m_playBackButton->setChecked(false);
        bar->m_playForwButton->setChecked(true);
        // After setChecked, because the slot it sets off puts the wait icon on the button.
        bar->m_playForwButton->setIcon(PlaybackSettings::icon(QStringLiteral("ic_player_pause")));
        bar->m_playBackButton->setIcon(bar->m_normalIcons.value(bar->m_playBackButton));
    }
}

void RecordsControls::showPlayingBackward()
{
    for (RecordsControls *bar = this; bar; bar = bar->m_master) {
        if (bar != this && !bar->isPlayingBackward())
            continue;
        const QSignalBlocker blocker(bar);
        bar->m_playBackButton->setChecked(true);
        bar->m_playForwButton->setChecked(false);
        bar->m_playForwButton->setIcon(bar->m_normalIcons.value(bar->m_playForwButton));
        bar->m_playBackButton->setIcon(PlaybackSettings::icon(QStringLiteral("ic_player_pause")));
    }
}

void RecordsControls::showStopped()
{
    // Unlike playing, a stop is not shown up the chain: one player stopping on its own (at the
    // end of its camera's recordings) leaves the shared bar playing the others; the shared bar
    // stops with the operator, or at its own end.
    const QSignalBlocker blocker(this);
    // Unchecking a button runs its toggled slot, which drops the holders and the awaited followers
    // and stops the clock of a shared bar.
    m_playBackButton->setChecked(false);
    m_playForwButton->setChecked(false);
    m_playBackButton->setIcon(m_normalIcons.value(m_playBackButton));
    m_playForwButton->setIcon(m_normalIcons.value(m_playForwButton));
}

void RecordsControls::setPlaybackDisabled(bool disabled)
{
    for (QWidget *widget : std::initializer_list<QWidget *>{m_prevFrameButton, m_playBackButton, m_playForwButton,
                                                             m_nextFrameButton, m_dichoButton, m_searchBeforeButton,
                                                             m_searchAfterButton})
        widget->setDisabled(disabled);
    // Display mode 6 turns these buttons off for good, so enabling playback again must not bring
    // them back.
    const bool keepDisabled = m_displayMode == 6;
    m_prevIntervalButton->setDisabled(disabled || keepDisabled);
    m_settingsButton->setDisabled(disabled || keepDisabled);
}

void RecordsControls::onBack5Seconds()
{
    // During backward play the cursor is moving to earlier times by itself, so the button does
    // nothing.
    if (isPlayingBackward())
        return;
    const bool animated = m_displayMode == 1 && isPlayingForward() && isCursorAnimationRunning();
    // A running clock has to stop first, since setCursorTime leaves such a bar alone. It starts
    // again below from the new place.
    if (animated)
        stopCursorAnimation();
    setCursorTime(cursorTime().addSecs(-5));
    // The time is read back from the timeline rather than computed again: setCursorTime leaves the
    // cursor alone on a held bar, and the request must then name the place where the bar stands.
    emit cursorMoved(m_timeline->cursorTime(), false);
    if (animated)
        animateCursor(cursorTime(), endTime());
}

// Step and speed ---------------------------------------------------------------------------------

void RecordsControls::onStepSlider()
{
    // The old step is needed below: leaving "All" is what opens the speeds above x20.
    const int previous = m_step;
    m_step = m_stepSlider->value();
    emit stepChanged(m_step);
    m_stepButton->setText(m_step == 0 ? tr("All") : tr("+%1I").arg(m_step));
    const int limit = int(speedTable().indexOf(StepAllSpeedLimit));
    if (m_step != 0) {
        // From position 25 as the last one, the slider now reaches 32, x150.
        if (previous == 0)
            m_speedSlider->setRange(0, int(speedTable().size()) - 1);
    } else if (m_speedSlider->value() >= limit) {
        // Going back to "All" at x60 brings the speed down to x20 through the slider, and
        // onSpeedSlider sends the new speed. Below x20 the speed stays and only the slider's range
        // gets shorter.
        m_speedSlider->setValue(limit);
    } else {
        m_speedSlider->setRange(0, limit);
    }
}

void RecordsControls::onSpeedSlider()
{
    const QList<double> &table = speedTable();
    const int limit = int(table.indexOf(StepAllSpeedLimit));
    const double old = m_speed;
    const int position = m_speedSlider->value();
    // Keeps speed and step in agreement while the slider moves. Going up, reaching x20 opens the
    // rest of the range, and the next position, x25, leaves "All" for "+1I". Going down, arriving
    // at x20 returns to "All", and position 24, x15, shortens the range again.
    if (table.at(position) > old) {
        if (position == limit && m_speedSlider->maximum() == limit) {
            m_speedSlider->setRange(0, int(table.size()) - 1);
        } else if (position > limit && old <= StepAllSpeedLimit) {
            {
                // The slot is called by hand just after, so the slider's signal is blocked to
                // avoid a second call.
                const QSignalBlocker blocker(m_stepSlider);
                m_stepSlider->setValue(1);
            }
            onStepSlider();
        }
    } else if (table.at(position) < old) {
        if (position == limit)
            m_stepSlider->setValue(0);
        if (m_speedSlider->value() == limit - 1 && m_speedSlider->maximum() > limit)
            m_speedSlider->setRange(0, limit);
    }

    // Read from the slider once more, since the steps above work on its range and on the step
    // slider tied to it.
    m_speed = table.at(m_speedSlider->value());
    if (m_displayMode == 0) {
        // A bar with its own player sends a picture rate: 25 a second at x0.5 give 12, the
        // fraction being cut. The shared bar sends the speed itself, as the rates of its cameras
        // may differ.
        m_freq = int(m_recordFreq * m_speed);
        emit freqChanged(m_freq);
    } else if (m_displayMode == 1) {
        // The duration was worked out with the old speed, so the clock starts again from where it
        // has got to, with the same end.
        if (isCursorAnimationRunning())
            animateCursor(m_cursorAnimation->currentValue().toDateTime(), m_cursorAnimation->endValue().toDateTime());
        emit speedChanged(m_speed);
    }
    m_speedButton->setText(speedText(m_speed));
}

void RecordsControls::setRecordFreq(int recordFreq)
{
    m_recordFreq = recordFreq;
    // The new rate has to reach the player although neither slider has moved, so both slots are
    // run by hand: they send the step, and the frequency in mode 0.
    onStepSlider();
    onSpeedSlider();
}

// Dichotomic search ------------------------------------------------------------------------------

void RecordsControls::onDichotomicToggled(bool on)
{
    // Takes off the warning colour that showDichotomicProgress may have left from an earlier
    // search.
    m_dichoButton->setStyleSheet(QStringLiteral("background: transparent;"));
    m_searchBeforeButton->setEnabled(on);
    m_searchAfterButton->setEnabled(on);
    if (!on)
        return;
    // The search starts with the whole interval and the cursor at its middle: 10:00 to 11:00 puts
    // it at 10:30. Each press of a search button then keeps one of the halves.
    m_dichoLower = beginTime();
    m_dichoUpper = endTime();
    const QDateTime middle = midpoint(m_dichoLower.toSecsSinceEpoch(), m_dichoUpper.toSecsSinceEpoch());
    setCursorTime(middle);
    emit cursorMoved(middle, true);
}

void RecordsControls::onSearchBefore()
{
    // The cursor becomes the new upper bound and moves to the middle of what is left. From 10:00
    // to 10:30 it goes to 10:15, with 900 s remaining. It is read from the timeline, so a cursor
    // moved by hand in between is taken into account.
    const qint64 cursor = cursorTime().toSecsSinceEpoch();
    const qint64 lower = m_dichoLower.toSecsSinceEpoch();
    // Less than a second is left below the cursor, or it stands before the lower bound: there is
    // nothing to halve.
    if (!(lower < cursor))
        return;
    m_dichoUpper = cursorTime();
    const QDateTime middle = midpoint(cursor, lower);
    setCursorTime(middle);
    emit cursorMoved(middle, true);
    showDichotomicProgress(middle.toSecsSinceEpoch() - lower);
}

void RecordsControls::onSearchAfter()
{
    // The mirror of onSearchBefore: the cursor becomes the lower bound, and the part up to the
    // upper bound is halved.
    const qint64 cursor = cursorTime().toSecsSinceEpoch();
    const qint64 upper = m_dichoUpper.toSecsSinceEpoch();
    if (!(cursor < upper))
        return;
    m_dichoLower = cursorTime();
    const QDateTime middle = midpoint(cursor, upper);
    setCursorTime(middle);
    emit cursorMoved(middle, true);
    showDichotomicProgress(upper - middle.toSecsSinceEpoch());
}

// Takes the seconds between the cursor and the bound it was moved towards. For an hour searched
// with "Search Before" they run 900, 450, 225, 112, 56, 28, 14, 7, 3: yellow at the seventh press,
// orange at the eighth, red at the ninth.
void RecordsControls::showDichotomicProgress(qint64 remaining)
{
    if (remaining <= 5) {
        m_dichoButton->setStyleSheet(QStringLiteral("background-color: red"));
        // The place is found closely enough to watch: checking the button sends the play request.
        // Two seconds later the search mode is switched off, which also clears the colour and
        // disables the search buttons.
        m_playForwButton->setChecked(true);
        QTimer::singleShot(2000, this, [this] { m_dichoButton->setChecked(false); });
    } else if (remaining <= 10) {
        m_dichoButton->setStyleSheet(QStringLiteral("background-color: orange"));
    } else if (remaining <= 20) {
        m_dichoButton->setStyleSheet(QStringLiteral("background-color: yellow;"));
    }
}

void RecordsControls::setDichotomicSearchVisible(bool visible)
{
    // The three buttons go together; applyRoom then puts in or takes out the spacer before them.
    for (QWidget *button : {m_dichoButton, m_searchBeforeButton, m_searchAfterButton})
        want(button, visible);
    applyRoom();
}

void RecordsControls::applyDichotomicSetting()
{
    setDichotomicSearchVisible(
        PlaybackSettings::value(ProfileSettings::DisplayDichotomousSearchTimeLine, false).toBool());
}

// Post-indexing ----------------------------------------------------------------------------------

void RecordsControls::setIndexingStatus(int status)
{
    // 0 means the indexing has started, 2 that it is done and 3 that it was cancelled; other
    // values bring the button back to its first state. Setting the check mark here sends no
    // request, as postIndexingClicked hangs on the button's clicked signal.
    switch (status) {
    case 0:
        m_postIndexingButton->setChecked(true);
        setIndexingProgress(0);
        break;
    case 2:
    case 3:
        // The result stays readable for three seconds, during which the button cannot be pressed.
        // Then it returns to its first state and the popup closes.
        m_postIndexingButton->setEnabled(false);
        m_postIndexingButton->setText(status == 2 ? tr("Post-indexing done") : tr("Post-indexing cancelled"));
        QTimer::singleShot(3000, this, [this] {
            m_postIndexingButton->setChecked(false);
            m_postIndexingButton->setText(tr("Start\npost-indexing"));
            m_postIndexingButton->setEnabled(true);
            m_popup->accept();
        });
        break;
    default:
        m_postIndexingButton->setChecked(false);
        m_postIndexingButton->setText(tr("Start\npost-indexing"));
        break;
    }
}

void RecordsControls::setIndexingProgress(double progress)
{
    // While indexing runs, the same button offers to cancel it and shows how far it has got.
    m_postIndexingButton->setText(tr("Cancel indexing\n(%1%)").arg(QString::number(progress)));
}

// Following a master -----------------------------------------------------------------------------

RecordsControls *RecordsControls::top()
{
    // A bar without a master is its own top.
    RecordsControls *bar = this;
    while (bar->m_master)
        bar = bar->m_master;
    return bar;
}

void RecordsControls::followControls(RecordsControls *master)
{
    // Drops the links to the old master before making new ones, so that following a second time
    // does not deliver each request twice. A null master leaves the bar on its own.
    for (const QMetaObject::Connection &connection : qAsConst(m_masterConnections))
        disconnect(connection);
    m_masterConnections.clear();
    // Disconnected first: the bar it leaves may ask its followers to play on.
    const QPointer<RecordsControls> left = m_master;
    m_master = master;
    if (left && left != master)
        left->releaseFor(this);
    if (!master)
        return;

    m_masterConnections << connect(master, &RecordsControls::cursorMoved, this,
                                   [this](const QDateTime &time, bool withUser) {
                                       // The follower's timeline is moved first, so that a
                                       // receiver of the repeated signal finds the bar already at
                                       // the new time.
                                       setCursorTime(time);
                                       emit cursorMoved(time, withUser);
                                   });
    m_masterConnections << connect(master, &RecordsControls::pointerMoved, this, [this](const QDateTime &time) {
        for (RecordsControls *bar = this; bar; bar = bar->m_master)
            bar->m_timeline->setPointerTime(time);
    });
    m_masterConnections << connect(master, &RecordsControls::intervalTimeChanged, this,
                                   [this](const QDateTime &begin, const QDateTime &end) {
                                       // setInterval also passes the interval back up to the
                                       // master's timeline; the master's own signal is a request
                                       // and does not change its times.
                                       setInterval(begin, end);
                                       emit intervalTimeChanged(begin, end);
                                   });
    m_masterConnections << connect(master, &RecordsControls::intervalTimeChangedEx, this,
                                   [this](const QDateTime &begin, const QDateTime &end, const QDateTime &current) {
                                       setInterval(begin, end);
                                       emit intervalTimeChangedEx(begin, end, current);
                                   });
    m_masterConnections << connect(master, &RecordsControls::intervalChanged, this, &RecordsControls::intervalChanged);
    // The bar kind chosen on the master is the follower's own too, so that its buttons read it.
    m_masterConnections << connect(master, &RecordsControls::currentBarChanged, this, &RecordsControls::setCurrentBar);
    m_masterConnections << connect(master, &RecordsControls::playBackToggled, this, &RecordsControls::playBackToggled);
    m_masterConnections << connect(master, &RecordsControls::playForwToggled, this, &RecordsControls::playForwToggled);
    m_masterConnections << connect(master, &RecordsControls::playPrevClicked, this, &RecordsControls::playPrevClicked);
    m_masterConnections << connect(master, &RecordsControls::playNextClicked, this, &RecordsControls::playNextClicked);
    m_masterConnections << connect(master, &RecordsControls::speedChanged, this, &RecordsControls::speedChanged);
    m_masterConnections << connect(master, &RecordsControls::showRecord, this, &RecordsControls::showRecord);
}

bool RecordsControls::isHeld() const
{
    // A holder counts while it exists and still follows this bar; one that was destroyed or moved
    // to another master cannot keep the clock standing.
    return std::any_of(m_holders.cbegin(), m_holders.cend(),
                       [this](const QPointer<RecordsControls> &holder) { return holder && holder->m_master == this; });
}

void RecordsControls::holdFor(RecordsControls *follower)
{
    if (!follower || follower->m_master != this || m_holders.contains(follower))
        return;
    // Only a bar that plays holds: a paused one already stands where the pictures were.
    if (!isHeld() && !(isCursorAnimationRunning() && (isPlayingForward() || isPlayingBackward())))
        return;
    // The clock stops but the play button stays checked, and this difference tells a held bar from
    // a paused one. releaseFor reads it to start again.
    stopCursorAnimation();
    m_holders << follower;
}

void RecordsControls::awaitFirstPicture(RecordsControls *follower)
{
    if (!follower || follower->m_master != this || m_displayMode != 1 || !(isPlayingForward() || isPlayingBackward())
        || m_awaited.contains(follower))
        return;
    // A clock started now would run ahead of pictures that have not come yet. The button is
    // already checked when the request goes out, so a follower can call this from its play
    // request.
    stopCursorAnimation();
    m_awaited << follower;
    // Started for the first follower only: those that join later do not prolong the wait.
    if (!m_startWait->isActive())
        m_startWait->start(StartWaitMs);
}

void RecordsControls::firstPictureCame(RecordsControls *follower)
{
    // Zero means the follower was not awaited, or that the clock has already started without it; a
    // late picture then changes nothing.
    if (m_awaited.removeAll(follower) == 0)
        return;
    // The last picture starts the clock at once. After an earlier one the others get HoldMs at
    // most: the remaining time is cut down to it, and never lengthened.
    if (m_awaited.isEmpty())
        startClock();
    else if (m_startWait->remainingTime() > SyncDrift::HoldMs)
        m_startWait->start(int(SyncDrift::HoldMs));
}

void RecordsControls::startClock()
{
    // The list is emptied even if the clock does not start below, so pictures that arrive later
    // are no longer counted.
    m_awaited.clear();
    m_startWait->stop();
    if (isHeld() || isCursorAnimationRunning() || m_displayMode != 1 || !(isPlayingForward() || isPlayingBackward()))
        return;
    animateCursor(cursorTime(), isPlayingForward() ? endTime() : beginTime());
    qInfo().noquote() << QStringLiteral("The mosaic's bar plays from %1").arg(cursorTime().toMSecsSinceEpoch());
}

bool RecordsControls::releaseFor(RecordsControls *follower)
{
    // Read before the follower is taken off the list; afterwards it could not be told whether this
    // call ended the hold.
    const bool wasHeld = isHeld();
    m_holders.removeAll(follower);
    const bool playing = isPlayingForward() || isPlayingBackward();
    // True tells the follower that the bar is playing without a hold, so no play request will come
    // from here. In the other cases the bar is still held, is stopped, or sends the request to its
    // followers itself.
    if (!wasHeld)
        return playing && follower && follower->m_master == this;
    if (isHeld())
        return false;
    m_holders.clear();
    if (!playing)
        return false;
    // Every follower plays from where the bar held, at once.
    const bool forward = isPlayingForward();
    // Started before the request goes out: followers may answer it with awaitFirstPicture, which
    // stops the clock again until their pictures come. In the other order the clock would run in
    // spite of them.
    animateCursor(cursorTime(), forward ? endTime() : beginTime());
    if (forward)
        emit playForwToggled(true);
    else
        emit playBackToggled(true);
    return false;
}

// Bars -------------------------------------------------------------------------------------------

PlayerBar RecordsControls::bar(int index) const
{
    return m_timeline->bar(index);
}

void RecordsControls::setBar(int index, const PlayerBar &bar)
{
    m_timeline->setBar(index, bar);
    // What a follower shows is added to the marks of the bar above, and so on up to the top.
    if (m_master)
        m_master->mergeFollowerBar(index, bar);
}

void RecordsControls::mergeFollowerBar(int index, const PlayerBar &bar)
{
    // These are the three kinds of bar, and m_unionInterval is indexed with the number below.
    if (index < 0 || index > 2)
        return;
    // The union starts afresh for each new interval: the marks of the previous one would
    // otherwise be stretched over the new one.
    const QPair<QDateTime, QDateTime> shown(beginTime(), endTime());
    // Built at the timeline's present width, first from the marks gathered so far and then from
    // the new ones, so bars of differing lengths can be joined.
    PlayerBar merged(m_timeline->width());
    if (m_unionInterval[index] == shown)
        merged.scaledFrom(m_timeline->bar(index));
    m_unionInterval[index] = shown;
    merged.scaledFrom(bar);
    // Through setBar, so that a master which follows another bar passes the union on.
    setBar(index, merged);
}

BarType RecordsControls::currentBar() const
{
    if (m_alarmsAction->isChecked())
        return AlarmBar;
    if (m_indexAction->isChecked())
        return IndexBar;
    // The group always has one kind checked, from the regular one set at the start, so neither of
    // the others means this one.
    return RegularBar;
}

void RecordsControls::setCurrentBar(BarType bar)
{
    {
        // Keeps the change silent until the action and both buttons agree; the signal then goes
        // out once, even if the kind was already the current one.
        const QSignalBlocker blocker(this);
        if (bar == AlarmBar)
            m_alarmsAction->setChecked(true);
        else if (bar == IndexBar)
            m_indexAction->setChecked(true);
        else
            m_regularAction->setChecked(true);
        updatePlayModeButtons();
    }
    emit currentBarChanged(currentBar());
}

void RecordsControls::updatePlayModeButtons()
{
    // Both play mode buttons are kept alike, whichever row is showing, and the timeline learns
    // which of its bars is the current one.
    QString text = QStringLiteral("R");
    QString style = QStringLiteral("background-color: #7ED321");
    const BarType kind = currentBar();
    if (kind == AlarmBar) {
        text = QStringLiteral("A");
        style = QStringLiteral("background-color: #D0011B");
    } else if (kind == IndexBar) {
        text = QStringLiteral("I");
        style = QStringLiteral("background-color: #31C6CE");
    }
    for (QToolButton *button : {m_playModeButton, m_secondPlayModeButton}) {
        button->setText(text);
        button->setStyleSheet(style);
    }
    m_timeline->setCurrentBar(kind);
}

void RecordsControls::resetPlayback()
{
    // Holds belong to a play that is over. showStopped runs without signals, so followers hear
    // nothing of the reset.
    m_holders.clear();
    m_timeline->clearBars();
    showStopped();
}

bool RecordsControls::isUtc() const
{
    return m_timeline->isUtc();
}

void RecordsControls::setUtc(bool utc)
{
    m_timeline->setUtc(utc);
}

QTimeZone RecordsControls::timeZone() const
{
    return m_timeline->timeZone();
}

void RecordsControls::setTimeZone(const QTimeZone &zone)
{
    // Also given to the bars above: the shared bar shows its times in the zone that was set last
    // by one of its followers.
    for (RecordsControls *bar = this; bar; bar = bar->m_master)
        bar->m_timeline->setTimeZone(zone);
}

bool RecordsControls::isMetadataMode() const
{
    return m_timeline->isMetadataMode();
}

void RecordsControls::setMetadataMode(bool on)
{
    m_timeline->setMetadataMode(on);
    // The metadata timeline does not offer the index kind, so its entry goes from both menus,
    // which share the action.
    m_indexAction->setVisible(!on);
}

void RecordsControls::setTimelineMarks(const QList<QDateTime> &marks)
{
    m_timeline->setMarks(marks);
}

// Keys, mouse and drops --------------------------------------------------------------------------

void RecordsControls::handleShortcut(const QKeySequence &key)
{
    // Keys go to the top of the chain: in a synchronized mosaic the shared bar acts, and its
    // signals bring the request to each follower.
    RecordsControls *bar = top();
    const QList<double> &table = speedTable();
    if (key == QKeySequence(Qt::CTRL | Qt::Key_Left)) {
        // A click rather than setChecked: it turns a running play into a pause, and does nothing
        // on a disabled button.
        bar->m_playBackButton->click();
    } else if (key == QKeySequence(Qt::CTRL | Qt::Key_Right) || key == QKeySequence(Qt::Key_Space)) {
        bar->m_playForwButton->click();
    } else if (key == QKeySequence(Qt::CTRL | Qt::Key_Up)) {
        // The slider keeps the value within its range. With "All" at x15 one press gives x20 and
        // opens the range, and the next gives x25 with "+1I".
        bar->m_speedSlider->setValue(bar->m_speedSlider->value() + 1);
    } else if (key == QKeySequence(Qt::CTRL | Qt::Key_Down)) {
        bar->m_speedSlider->setValue(bar->m_speedSlider->value() - 1);
    } else if (key == QKeySequence(Qt::Key_0)) {
        bar->m_speedSlider->setValue(int(table.indexOf(1.0)));
        bar->m_stepSlider->setValue(0);
    } else if (key == QKeySequence(Qt::Key_Plus)) {
        bar->m_stepSlider->setValue(bar->m_stepSlider->value() + 1);
    } else if (key == QKeySequence(Qt::Key_Minus)) {
        bar->m_stepSlider->setValue(bar->m_stepSlider->value() - 1);
    } else if (key == QKeySequence(Qt::Key_A) || key == QKeySequence(Qt::Key_R) || key == QKeySequence(Qt::Key_E)) {
        QAction *action = key == QKeySequence(Qt::Key_A)   ? bar->m_alarmsAction
                          : key == QKeySequence(Qt::Key_R) ? bar->m_regularAction
                                                           : bar->m_indexAction;
        // Checking alone would not reach the group's triggered signal; trigger() sends the change
        // of kind.
        action->setChecked(true);
        action->trigger();
    } else if (key == QKeySequence(Qt::CTRL | Qt::Key_Space)) {
        bar->m_back5Button->click();
    }
}

void RecordsControls::keyPressEvent(QKeyEvent *event)
{
    // Shift counts only by itself, not with another modifier, and only on a bar without a master.
    // The event still goes on to the base class.
    if (event->key() == Qt::Key_Shift && event->modifiers() == Qt::ShiftModifier && !m_master) {
        qDebug() << "RecordsControls Shift key pressed alone!";
        m_timeline->handleShiftPress(event);
    }
    QWidget::keyPressEvent(event);
}

void RecordsControls::keyReleaseEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Shift && !m_master) {
        qDebug() << "RecordsControls Shift key released!";
        m_timeline->handleShiftRelease(event);
    }
    QWidget::keyReleaseEvent(event);
}

void RecordsControls::mousePressEvent(QMouseEvent *)
{
    // Presses on the bar itself stay here rather than reach the cell.
}

// Left empty for the same reason as the press: a handler that does not ignore the event keeps it
// from the parent widget.
void RecordsControls::mouseMoveEvent(QMouseEvent *)
{
}

void RecordsControls::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const bool wanted = PlaybackSettings::value(ProfileSettings::DisplayDichotomousSearchTimeLine, false).toBool();
    // At a font scale of 1 the search buttons need a bar at least 500 wide. This call is also what
    // refits the groups after a change of width, through applyRoom, so it has to run even when the
    // setting is off.
    setDichotomicSearchVisible(wanted && width() >= 200 * PlaybackSettings::fontScale() + 300);
}

bool RecordsControls::acceptsDrop(const QMimeData *mime) const
{
    const QString format = QString::fromLatin1(OmCameraRef::mimeType);
    // A camera reference without a moment is refused, since a bar can do no more with a drop than
    // go to its time.
    return mime && mime->hasFormat(format) && OmCameraRef::fromByteArray(mime->data(format)).hasTime();
}

void RecordsControls::dragEnterEvent(QDragEnterEvent *event)
{
    if (acceptsDrop(event->mimeData()))
        event->accept();
    else
        QWidget::dragEnterEvent(event);
}

void RecordsControls::dropEvent(QDropEvent *event)
{
    if (!acceptsDrop(event->mimeData())) {
        QWidget::dropEvent(event);
        return;
    }
    const OmCameraRef ref =
        OmCameraRef::fromByteArray(event->mimeData()->data(QString::fromLatin1(OmCameraRef::mimeType)));
    const QDateTime when = ref.time();
    // A record with a length is shown from 10 s before its start to its end: 12:00:00 with 40 s
    // gives 11:59:50 to 12:00:40. Without a length the hour on each side is shown, 11:00 to 13:00.
    // The position is the record's start in both cases.
    if (ref.duration() > 0)
        emit showRecord(when.addSecs(-10), when.addSecs(ref.duration()), when);
    else
        emit showRecord(when.addSecs(-3600), when.addSecs(3600), when);
    event->accept();
}
