/*
 * Builds the pane of one server and connects its parts to each other, to the profile and to the
 * resource logger. Requests from the tree and the console arrive in open, which fills the frame or
 * asks for a new window. The collapse buttons go through setters that schedule a save, while
 * restoreState sets the parts directly. Once the connection has groupings, a timer keeps
 * refreshing the folder bar, and the count the bar reports decides whether its strip is offered.
 * Without a context the tree, the bar and the console stay null, which is why much of the code
 * tests them.
 */
#include "servertree/serverwidget.h"

#include "connection/omconnection.h"
#include "core/appstate.h"
#include "core/utils.h"
#include "events/eventwidget.h"
#include "mosaic/groupwidgetwrapper.h"
#include "profiles/profilesettings.h"
#include "servertree/selectionsbar.h"
#include "servertree/servertree.h"
#include "session/clientshell.h"
#include "session/context.h"
#include "session/windowopener.h"

#include <QDataStream>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// In pixels. It limits the strips and is also their entry in the sizes that applyServerSizes gives
// the splitters, so both uses change together.
constexpr int StripThickness = 10;
constexpr int GlyphPixels = 13;
constexpr int StatusFontPixels = 11;
constexpr int SelectionPollMs = 5000;
// The highest version that stateFromLegacy turns away: 0x1FFFF gives an empty state, 0x20000 is
// read.
constexpr quint32 LegacyStateVersion = 0x1FFFF;

// Chevrons of the glyph font, each pointing the way its part moves on a click.
const QChar ChevronLeft(0x8D);
const QChar ChevronRight(0x8E);
const QChar ChevronUp(0xA2);
const QChar ChevronDown(0xA3);

void scheduleSave()
{
    // Without a shell there is nobody to save, and the call does nothing.
    if (ClientShell *shell = ClientShell::instance())
        shell->scheduleSave();
}

QPushButton *newCollapseButton(QWidget *parent, const QString &toolTip, QChar glyph)
{
    auto *button = new QPushButton(glyph, parent);
    button->setObjectName(QStringLiteral("collapseBtn"));
    button->setStyleSheet(QStringLiteral("border:none;"));
    // The chevron codes have their meaning in this font only; in another one the button would show
    // a different character or none.
    button->setFont(AppState::iconFont(GlyphPixels));
    button->setToolTip(toolTip);
    return button;
}

// A strip across the pane that carries one collapse button in its middle.
QWidget *newHorizontalStrip(QWidget *parent, QPushButton *button)
{
    auto *strip = new QWidget(parent);
    auto *layout = new QVBoxLayout(strip);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    strip->setMaximumHeight(StripThickness);
    button->setFixedWidth(100);
    button->setMaximumHeight(StripThickness);
    layout->addWidget(button, 0, Qt::AlignCenter);
    return strip;
}

// "Memory(available/total)" and "GPU(available/total)": left out while the available figure is
// unknown; red and bold once no more than a tenth is left.
QString availableText(const QString &pattern, int available, int total)
{
    if (available <= 0)
        return QString();
    // Multiplying avoids a division, so a total of 0 does no harm and counts as plenty. With a
    // total of 8000, 900 available is white, 700 is red and bold.
    const bool plenty = double(available) > 0.1 * double(total);
    // Each arg call fills the lowest numbered place left, so the colour goes to %2, the available
    // figure to %3 and the total to %4. A translated pattern has to keep these numbers.
    const QString text = pattern.arg(plenty ? QStringLiteral("white") : QStringLiteral("red"))
                             .arg(available)
                             .arg(total);
    return plenty ? text : QStringLiteral("<b>%1</b>").arg(text);
}

} // namespace

// The order of the steps matters. The tree must exist before buildFrame, which connects it to the
// frame, and the status label before connectProfile, which shows or hides it. The bar, the
// selection strip and the horizontal splitter must exist before buildLayout places them, and both
// splitters must be filled before applyServerSizes.
ServerWidget::ServerWidget(const QSharedPointer<Context> &context, QWidget *parent)
    : QWidget(parent), m_context(context)
{
    if (m_context) {
        m_tree = new ServerTree(m_context, this);
        // The tool row may be squeezed: the tree keeps no small window (an alarm pop-up) from
        // its size.
        m_tree->setMinimumWidth(1);
        connect(m_tree, &ServerTree::openRequested, this, &ServerWidget::open);
        connect(m_tree, &ServerTree::editGroupContent, this, &ServerWidget::editGroup);
    }

    buildFrame();

    if (m_context) {
        m_bar = new SelectionsBar(m_context, this);
        // An explicit hide keeps the layout from showing the bar when it is added later.
        m_bar->hide();
    }

    QWidget *eventStrip = buildEventStrip();

    m_status = new QLabel(this);
    m_status->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_status->setTextFormat(Qt::RichText);
    if (ClientShell *shell = ClientShell::instance())
        m_logger = shell->resourceLogger();
    // The logger emits on its own thread: the line is written on the GUI thread.
    if (m_logger)
        m_loggerConnection = connect(m_logger.data(), &SystemRessourcesLogger::newValues, this,
                                     &ServerWidget::updateResourceStatus, Qt::QueuedConnection);
    connectProfile();

    m_vSplitter = new QSplitter(Qt::Vertical, this);
    m_vSplitter->addWidget(m_frame);
    m_vSplitter->addWidget(eventStrip);
    // Adding the console here gives the vertical order frame, strip, console, status line, on
    // which the list of sizes in applyServerSizes relies.
    if (m_context) {
        m_eventWidget = new EventWidget(m_context, m_vSplitter);
        m_vSplitter->addWidget(m_eventWidget);
        connect(m_eventWidget, &EventWidget::openRequested, this, &ServerWidget::open);
    }
    m_vSplitter->addWidget(m_status);
    for (int i = 0; i < m_vSplitter->count(); ++i) {
        // Only the frame, at index 0, can be dragged down to nothing, and it alone has a stretch
        // factor, so extra height goes to it.
        m_vSplitter->setCollapsible(i, i == 0);
        m_vSplitter->setStretchFactor(i, i == 0 ? 1 : 0);
    }

    QWidget *treeStrip = buildTreeStrip();
    m_hSplitter = new QSplitter(Qt::Horizontal, this);
    if (m_tree)
        m_hSplitter->addWidget(m_tree);
    m_hSplitter->addWidget(treeStrip);
    m_hSplitter->addWidget(m_vSplitter);
    for (int i = 0; i < m_hSplitter->count(); ++i) {
        m_hSplitter->setCollapsible(i, false);
        // The last part, the mosaic side, takes the extra width, while the tree and its strip tend
        // to keep theirs.
        m_hSplitter->setStretchFactor(i, i == m_hSplitter->count() - 1 ? 1 : 0);
    }
    // A sunken line in the handle between the tree's strip and the mosaic side.
    if (QSplitterHandle *handle = m_hSplitter->handle(m_hSplitter->count() - 1)) {
        auto *lineLayout = new QHBoxLayout(handle);
        lineLayout->setContentsMargins(0, 0, 0, 0);
        lineLayout->setSpacing(0);
        auto *line = new QFrame(handle);
        line->setFrameShape(QFrame::VLine);
        line->setFrameShadow(QFrame::Sunken);
        lineLayout->addWidget(line);
    }

    m_selectionStrip = buildSelectionStrip();
    buildLayout();
    // The bar and the tree are both made only with a context, so a non-null bar means that m_tree
    // can be used untested.
    if (m_bar) {
        connect(m_bar, &SelectionsBar::selectionChanged, m_tree, &ServerTree::showSelection);
        connect(m_bar, &SelectionsBar::selectionCount, this, &ServerWidget::onSelectionCount);
    }

    // The timer is only prepared here; activateSelections starts it once there are groupings to
    // show.
    m_selectionTimer = new QTimer(this);
    m_selectionTimer->setInterval(SelectionPollMs);
    connect(m_selectionTimer, &QTimer::timeout, this, &ServerWidget::onSelectionTimer);
    if (m_context)
        followSelections();

    applyServerSizes();
}

ServerWidget::~ServerWidget()
{
    // A handle stays empty when there was no logger or no profile, and disconnecting an empty one
    // does nothing.
    disconnect(m_loggerConnection);
    disconnect(m_memoryInfoConnection);
    disconnect(m_fontConnection);
    m_context.reset();
}

void ServerWidget::buildFrame()
{
    m_frame = new GroupWidgetWrapper(m_context, this);
    // The frame's requests take the same setter as the collapse button, so they are saved too.
    connect(m_frame, &GroupWidgetWrapper::hideTreeRequested, this, [this] { setTreeVisible(false); });
    connect(m_frame, &GroupWidgetWrapper::showTreeRequested, this, [this] { setTreeVisible(true); });
    connect(m_frame, &GroupWidgetWrapper::contentChanged, this, &ServerWidget::contentChanged);
    connect(m_frame, &GroupWidgetWrapper::contentChanged, this, &ServerWidget::updateEmptyCellCount);
    // Turning to another page of the frame also renews the count handed to the tree, even when no
    // content change is reported.
    connect(m_frame->pages(), &QStackedLayout::currentChanged, this, &ServerWidget::updateEmptyCellCount);
    connect(m_frame, &GroupWidgetWrapper::closeTabRequested, this, &ServerWidget::closeTabRequested);
    if (m_tree)
        connect(m_tree, &ServerTree::addCamToScene, m_frame, &GroupWidgetWrapper::addCamerasToScene);
}

GroupWidgetPlaceHolder *ServerWidget::placeHolder() const
{
    return m_frame->placeHolder();
}

GroupWidget *ServerWidget::groupWidget() const
{
    return m_frame->groupWidget();
}

EditGroupWidget *ServerWidget::editor() const
{
    return m_frame->editor();
}

QWidget *ServerWidget::buildEventStrip()
{
    m_eventButton = newCollapseButton(this, tr("Show/hide Alarms Console"), ChevronDown);
    m_eventStrip = newHorizontalStrip(this, m_eventButton);
    // The glyph is renewed after the toggle, because updateButtonGlyphs reads the hidden flags the
    // setter has just changed. The other two collapse buttons follow the same order.
    connect(m_eventButton, &QPushButton::clicked, this, [this] {
        setEventWidgetVisible(!isEventWidgetVisible());
        updateButtonGlyphs();
    });
    return m_eventStrip;
}

QWidget *ServerWidget::buildTreeStrip()
{
    m_treeButton = newCollapseButton(this, tr("Show/hide left side Menu (object Menu)"), ChevronLeft);
    m_treeButton->setMinimumHeight(100);
    m_treeButton->setMaximumWidth(StripThickness);
    m_treeStrip = new QWidget(this);
    auto *layout = new QHBoxLayout(m_treeStrip);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_treeStrip->setMaximumWidth(StripThickness);
    layout->addWidget(m_treeButton);
    connect(m_treeButton, &QPushButton::clicked, this, [this] {
        setTreeVisible(!isTreeVisible());
        updateButtonGlyphs();
    });
    return m_treeStrip;
}

QWidget *ServerWidget::buildSelectionStrip()
{
    m_selectionButton = newCollapseButton(this, tr("Show/hide Groups Menu"), ChevronDown);
    QWidget *strip = newHorizontalStrip(this, m_selectionButton);
    // Hidden explicitly before it joins the layout, so it stays away until onSelectionCount
    // reports at least one grouping.
    strip->hide();
    connect(m_selectionButton, &QPushButton::clicked, this, [this] {
        setSelectionBarVisible(!isSelectionBarVisible());
        updateButtonGlyphs();
    });
    return strip;
}

void ServerWidget::buildLayout()
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    if (m_bar)
        column->addWidget(m_bar, 0);
    column->addWidget(m_selectionStrip, 0);
    column->addWidget(m_hSplitter, 1);
}

// The tree and the console write their sizes into the server record as the operator drags them.
void ServerWidget::applyServerSizes()
{
    if (!m_context)
        return;
    const int eventsHeight = m_context->server().eventsHeight();
    // One size each for frame, strip, console and status line; the console is there because the
    // context is. A stored height of 0 or less leaves the splitter's own division in place.
    if (eventsHeight > 0)
        m_vSplitter->setSizes({m_frame->height(), StripThickness, eventsHeight, m_status->sizeHint().height()});
    const int treeWidth = m_context->server().treeWidth();
    // The sizes stand for tree, strip and mosaic side, so the tree must be the first part of the
    // splitter.
    if (treeWidth > 0)
        m_hSplitter->setSizes({treeWidth, StripThickness, m_vSplitter->width()});
}

void ServerWidget::connectProfile()
{
    ProfileSettings *profile = ProfileSettings::current();
    if (profile)
        m_memoryInfoConnection = connect(profile, &ProfileSettings::showMemoryInfoChanged, this,
                                         &ServerWidget::updateStatusVisibility);
    updateStatusVisibility();
    // The call is bound to the pane, so nothing runs if the pane is destroyed within this second.
    QTimer::singleShot(1000, this, [this] { Utils::setScaledFont(m_status, StatusFontPixels); });
    if (profile)
        m_fontConnection = connect(profile, &ProfileSettings::fontSizeChanged, this,
                                   [this] { Utils::setScaledFont(m_status, StatusFontPixels); });
}

void ServerWidget::updateStatusVisibility()
{
    const ProfileSettings *profile = ProfileSettings::current();
    // Without a profile the line is hidden.
    m_status->setVisible(profile && profile->valueAs<bool>(ProfileSettings::ShowMemoryInfo));
}

bool ServerWidget::isTreeVisible() const
{
    // isVisibleTo ignores whether the pane itself is on screen. A missing tree counts as not
    // visible.
    return m_tree && m_tree->isVisibleTo(this);
}

bool ServerWidget::isEventWidgetVisible() const
{
    return m_eventWidget && m_eventWidget->isVisibleTo(this);
}

bool ServerWidget::isSelectionBarVisible() const
{
    return m_bar && m_bar->isVisibleTo(this);
}

void ServerWidget::setTreeVisible(bool visible)
{
    if (m_tree)
        m_tree->setVisible(visible);
    scheduleSave();
}

void ServerWidget::setEventWidgetVisible(bool visible)
{
    if (m_eventWidget)
        m_eventWidget->setVisible(visible);
    scheduleSave();
}

void ServerWidget::setSelectionBarVisible(bool visible)
{
    if (m_bar)
        m_bar->setVisible(visible);
    scheduleSave();
}

// Reads the parts' own hidden flags, which do not change when the whole pane goes to the
// background. A hidden tree gives the right chevron, a hidden console the up one, and a hidden or
// missing bar the down one.
void ServerWidget::updateButtonGlyphs()
{
    m_treeButton->setText(m_tree && m_tree->isHidden() ? ChevronRight : ChevronLeft);
    m_eventButton->setText(m_eventWidget && m_eventWidget->isHidden() ? ChevronUp : ChevronDown);
    m_selectionButton->setText(!m_bar || m_bar->isHidden() ? ChevronDown : ChevronUp);
}

void ServerWidget::setContent(const GroupContent &content)
{
    m_frame->setContent(content);
    // The pane emits the signal itself, besides what the frame reports through the connection made
    // in buildFrame, so a listener may hear of one change twice.
    emit contentChanged();
}

void ServerWidget::editGroup(const OmGroup &group)
{
    m_frame->editGroup(group);
}

void ServerWidget::open(const GroupContent &content, bool inNewWindow)
{
    if (!inNewWindow) {
        // This bypasses the pane's setContent, so the change is reported only by the frame's own
        // signal.
        m_frame->setContent(content);
        return;
    }
    // Without a context there is no server record to hand over, so the request is dropped, as it
    // is when no opener exists.
    if (WindowOpener *opener = m_context ? WindowOpener::instance() : nullptr)
        opener->open(m_context->server(), content, newWindowGeometry(content));
}

QRect ServerWidget::newWindowGeometry(const GroupContent &content)
{
    // On a 1920x1080 screen at the origin, the small window lands at (640, 360) and the large one
    // at (320, 180). A content without cells counts as large, and without a screen the window
    // stays at (0, 0).
    QRect geometry = content.layout().count() == 1 ? QRect(0, 0, 640, 360) : QRect(0, 0, 1280, 720);
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        geometry.moveCenter(screen->geometry().center());
    return geometry;
}

void ServerWidget::updateEmptyCellCount()
{
    if (m_tree)
        m_tree->setEmptyCellCount(m_frame->emptyCellCount());
}

void ServerWidget::setActive(bool active)
{
    m_frame->setActive(active);
}

GroupContent ServerWidget::content() const
{
    return m_frame->content();
}

QString ServerWidget::contentTitle() const
{
    return m_frame->title();
}

// Connections are asked for once each: the first connection of the context, then that
// connection's groupings. Each handler cuts its own connection at its first call.
void ServerWidget::followSelections()
{
    // The handle is known only after connect returns, but the lambda is copied before that.
    // Sharing it through a pointer lets the lambda see the value filled in afterwards.
    auto once = QSharedPointer<QMetaObject::Connection>::create();
    *once = connect(m_context.data(), &Context::connectionChanged, this, [this, once] {
        disconnect(*once);
        if (OmConnection *connection = m_context->connection())
            watchSelections(connection);
    });
    // A connection may be older than the pane, so it is looked up directly as well as awaited.
    if (OmConnection *connection = m_context->connection())
        watchSelections(connection);
}

// Groupings that exist already are used at once, others are awaited; both ways end in
// activateSelections.
void ServerWidget::watchSelections(OmConnection *connection)
{
    if (connection->hasSelections()) {
        activateSelections();
        return;
    }
    auto once = QSharedPointer<QMetaObject::Connection>::create();
    *once = connect(connection, &OmConnection::selectionsCreated, this, [this, once] {
        disconnect(*once);
        activateSelections();
    });
}

// Needs the bar, and so a context: the only way here starts in followSelections, which the
// constructor calls just when it has one. Starting a timer that already runs merely restarts its
// interval.
void ServerWidget::activateSelections()
{
    m_selectionTimer->start();
    m_bar->refresh();
}

void ServerWidget::onSelectionTimer()
{
    const OmConnection *connection = m_context ? m_context->connection() : nullptr;
    // A connection implies a context here and thus a bar, so the refresh needs no test.
    if (connection && connection->hasSelections()) {
        m_bar->refresh();
        return;
    }
    // The timer is left running, so groupings that come back are noticed at a later tick, at most
    // about five seconds on.
    m_selectionStrip->hide();
    if (m_bar)
        m_bar->hide();
}

void ServerWidget::onSelectionCount(int count)
{
    // The count comes from the bar's signal, so the bar and the tree both exist here.
    m_tree->setGroupingsAvailable(count > 0);
    if (count == 0) {
        // Hidden directly and not through setSelectionBarVisible, since losing the groupings is no
        // choice of the operator and should not ask for a save.
        m_bar->hide();
        m_selectionStrip->hide();
        return;
    }
    // Only the strip with its button appears. The bar keeps the state it had, such as hidden since
    // construction, until the button or a restored state changes it.
    m_selectionStrip->show();
    updateButtonGlyphs();
}

QString ServerWidget::resourceText(const SystemRessourcesLogger::Figures &figures)
{
    // One decimal, so a load of 12.5 reads "CPU=12.5 %". The lone percent sign at the end is no
    // place marker and stays.
    const QString cpuText = tr("CPU=%1 %").arg(figures.cpuLoad, 2, 'f', 1);
    const QString processText = tr("om-client:%1 MB").arg(figures.processMemory);
    // An unknown memory or GPU figure gives an empty text here, and the line then keeps just the
    // spaces around it.
    const QString memoryText = availableText(tr("<font color='%2'>Memory(available/total):%3/%4 MB</font>"),
                                             figures.memAvailable, figures.memTotal);
    const QString gpuText = availableText(tr("<font color='%2'>GPU(available/total):%3/%4</font>"),
                                          figures.gpuAvailable, figures.gpuTotal);
    // One substitution: the figures' texts hold '%' signs of their own.
    return QStringLiteral("%1&nbsp;&nbsp;&nbsp;%2&nbsp;&nbsp;&nbsp;%3&nbsp;&nbsp;&nbsp;%4")
        .arg(processText, memoryText, gpuText, cpuText);
}

void ServerWidget::updateResourceStatus(bool ok)
{
    // The logger pointer is guarded: a queued call can arrive after the logger is gone, and it
    // then empties the line instead of using a dead object.
    if (!ok || !m_logger) {
        m_status->clear();
        return;
    }
    // One copy of the six figures, taken under the logger's lock.
    m_status->setText(resourceText(m_logger->figures()));
}

// Asks isHidden and not isVisible, because a pane in a background tab is invisible as a whole and
// its parts would be saved as collapsed.
QJsonValue ServerWidget::saveState() const
{
    return QJsonObject({{QStringLiteral("treeHidden"), m_tree ? m_tree->isHidden() : false},
                        {QStringLiteral("eventHidden"), m_eventWidget ? m_eventWidget->isHidden() : false},
                        {QStringLiteral("selectionBarHidden"), m_bar ? m_bar->isHidden() : true},
                        {QStringLiteral("group"), m_frame->saveState()}});
}

void ServerWidget::restoreState(const QJsonValue &state)
{
    // A value that is no object becomes an empty one, and its missing flags then leave the tree
    // and the console shown.
    const QJsonObject object = state.toObject();
    if (m_tree)
        m_tree->setHidden(object.value(QStringLiteral("treeHidden")).toBool(false));
    if (m_eventWidget)
        m_eventWidget->setHidden(object.value(QStringLiteral("eventHidden")).toBool(false));
    if (m_bar)
        m_bar->setHidden(object.value(QStringLiteral("selectionBarHidden")).toBool(false));
    m_frame->restoreState(object.value(QStringLiteral("group")));
    // The flags were set without the button handlers, so the glyphs have to be renewed here.
    updateButtonGlyphs();
}

QJsonValue ServerWidget::stateFromLegacy(const QByteArray &bytes)
{
    QDataStream stream(bytes);
    quint32 version = 0;
    stream >> version;
    // Empty or too short data fails the status test and gives an empty state, as does a version
    // that is too low.
    if (stream.status() != QDataStream::Ok || version <= LegacyStateVersion)
        return QJsonObject();
    // The leading number reads the same under every stream version, so the format can be fixed
    // after it, for the fields that follow.
    stream.setVersion(QDataStream::Qt_5_0);
    bool treeHidden = false;
    bool eventHidden = false;
    QByteArray group;
    QByteArray splitter;
    // The fields must be read in the order they were written. If the data ends early, the
    // remaining flags come out false and the remaining arrays empty.
    stream >> treeHidden >> eventHidden >> group >> splitter;
    // The old splitter geometry is kept as it came and never applied.
    return QJsonObject({{QStringLiteral("treeHidden"), treeHidden},
                        {QStringLiteral("eventHidden"), eventHidden},
                        {QStringLiteral("group"), GroupWidgetWrapper::stateFromLegacy(group)},
                        {QStringLiteral("hsplitter"), QString::fromLatin1(splitter.toBase64())}});
}
