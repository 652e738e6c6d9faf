/*
 * Joins a camera picture, an event panel and a detail page, and moves them together between real
 * time and history. The history and search buttons drive a state machine whose states decide which
 * panel widgets show and what the history list searches. The type of cell in the camera slot, live
 * or recordings, tells the rest of the code which side it is on. Selecting an event shows its
 * details and moves the video; in the other direction, the playback time of the recordings can
 * move the selection from event to event. `setupUi` has to run before most other methods, since it
 * creates the widgets they use.
 */
#include "events/metadatacell.h"

#include "cells/cellfactory.h"
#include "cells/livecell.h"
#include "cells/viewermap.h"
#include "connection/omconnection.h"
#include "core/appstate.h"
#include "core/utils.h"
#include "events/detailsview.h"
#include "events/deviceeventinterface.h"
#include "events/eventcolumnsettings.h"
#include "events/livelistwidget.h"
#include "events/searchdialog.h"
#include "events/searchlistwidget.h"
#include "events/threedotlabel.h"
#include "model/layout.h"
#include "model/omcameraref.h"
#include "model/omcameras.h"
#include "mosaic/grouplayout.h"
#include "mosaic/grouplayoutitem.h"
#include "profiles/profilesettings.h"
#include "records/popup.h"
#include "records/recordsmetadatacell.h"
#include "session/clientshell.h"
#include "session/connectionwatch.h"
#include "session/context.h"

#include <QAuthenticator>
#include <QCheckBox>
#include <QDebug>
#include <QDialogButtonBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QJsonDocument>
#include <QLabel>
#include <QMessageBox>
#include <QMimeData>
#include <QNetworkReply>
#include <QPushButton>
#include <QResizeEvent>
#include <QSignalBlocker>
#include <QSignalTransition>
#include <QSpinBox>
#include <QSplitter>
#include <QState>
#include <QStateMachine>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QUrlQuery>
#include <QVBoxLayout>
#include <QWebEngineHttpRequest>

namespace {

// Code points for the font of `AppState::iconFont`; a button showing one needs that font, or it
// displays an unrelated character.
const QChar HistoryGlyph(0x00A7);
const QChar RealTimeGlyph(0x00A8);
const QChar ExportGlyph(0x00A6);
const QChar LiveGlyph(0x0091);
const QChar ColumnsGlyph(0x0086);
const QChar DetailShownGlyph(0x00A3);
const QChar DetailHiddenGlyph(0x00A2);
const QChar PanelShownGlyph(0x008E);
const QChar PanelHiddenGlyph(0x008D);

constexpr int CameraPaneHeight = 400;
constexpr qint64 HourSecs = 3600;
constexpr qint64 DaySecs = 86400;
const QString NoticeDateFormat = QStringLiteral("dd/MM/yyyy hh:mm:ss");
// Doubles as the mark for "no event shown": `onDetailsAuthenticationRequired` does not retry a
// page with this address.
const QUrl HomeUrl(QStringLiteral("about:home"));

QVariant profileValue(int key, const QVariant &fallback)
{
    ProfileSettings *profile = ProfileSettings::current();
    return profile ? profile->value(key, fallback) : fallback;
}

bool askThirtyDayNotice(QWidget *parent)
{
    QMessageBox box(QMessageBox::Information, MetadataCell::tr("Information"),
                    MetadataCell::tr("The default Timeline interval selected for your search is 30 days. If you "
                                     "save metadata beyond 30 days, you must extend the interval."),
                    QMessageBox::Ok, parent);
    auto *check = new QCheckBox(MetadataCell::tr("Do not display this message for 24 hours."), &box);
    box.setCheckBox(check);
    box.exec();
    return check->isChecked();
}

QString askPdfFile(QWidget *parent)
{
    return QFileDialog::getSaveFileName(parent, MetadataCell::tr("Save File"), QString(), QStringLiteral("*.pdf"));
}

void showWarning(QWidget *parent, const QString &text)
{
    QMessageBox::warning(parent, MetadataCell::tr("Export"), text);
}

bool askReplaceFile(QWidget *parent, const QString &path)
{
    return QMessageBox::question(parent, MetadataCell::tr("Export"),
                                 MetadataCell::tr("%1 already exists.\nDo you want to replace it?").arg(path))
        == QMessageBox::Yes;
}

// One set shared by all metadata cells, created on first use with the real dialogs.
MetadataCell::Prompts &prompts()
{
    static MetadataCell::Prompts current{askThirtyDayNotice, askPdfFile, showWarning, askReplaceFile};
    return current;
}

QToolButton *glyphButton(QWidget *parent, const QString &objectName, QChar glyph, const QString &toolTip)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(objectName);
    button->setFont(AppState::iconFont(13));
    button->setText(glyph);
    button->setToolTip(toolTip);
    return button;
}

} // namespace

// An empty member brings back the built-in dialog, so passing a default-made `Prompts` resets all
// four and none is ever left uncallable.
void MetadataCell::setPrompts(const Prompts &replacement)
{
    Prompts &current = prompts();
    current.thirtyDayNotice = replacement.thirtyDayNotice ? replacement.thirtyDayNotice : askThirtyDayNotice;
    current.pdfFile = replacement.pdfFile ? replacement.pdfFile : askPdfFile;
    current.warning = replacement.warning ? replacement.warning : showWarning;
    current.replaceFile = replacement.replaceFile ? replacement.replaceFile : askReplaceFile;
}

// The widgets are not built here. `setupUi` ends with the virtual `startFeed`, which from this
// constructor would not reach the derived class.
MetadataCell::MetadataCell(const QSharedPointer<Context> &context, QWidget *parent)
    : Cell(context, parent)
    , m_connectionWatch(new ConnectionWatch(this))
{
    m_events = new DeviceEventInterface(this, this);
    // What the feed carries (a session cookie, credentials) belongs to the connection that went:
    // binding again stops it and opens it on the new one.
    connect(m_connectionWatch, &ConnectionWatch::bindingLost, this, &MetadataCell::bindAgain);
}

MetadataCell::~MetadataCell()
{
    QObject::disconnect(pendingBinding);
    QObject::disconnect(m_pendingSeek);
    // The reply is disconnected before `abort`, because aborting emits `finished` and would call
    // `onSearchCriteriaReply` on a cell that is being destroyed.
    if (m_criteriaReply) {
        m_criteriaReply->disconnect(this);
        m_criteriaReply->abort();
        m_criteriaReply->deleteLater();
    }
    // The machine must not react to the widgets going away.
    if (m_machine)
        m_machine->stop();
}

// Derived cells call this at each binding and restore, so it relies on `Cell::setupUi` returning
// true only the first time; a second true would build a second set of widgets.
bool MetadataCell::setupUi()
{
    if (!Cell::setupUi())
        return false;

    // The header of the event panel.
    auto *eventsLabel = new QLabel(tr("<b>Events</b>"), this);
    m_liveButton = glyphButton(this, QStringLiteral("live"), LiveGlyph,
                               tr("Automatically switch to the most recent event"));
    m_liveButton->setCheckable(true);
    m_liveButton->setChecked(true);
    // Without a profile the fallback of 1 selects the dark icons.
    const bool dark = profileValue(ProfileSettings::InterfaceDisplayMode, 1).toInt() != 0;
    m_readBackwardButton = new QToolButton(this);
    m_readBackwardButton->setIcon(QIcon(dark ? QStringLiteral(":/images/ic_player_playback_dark.svg")
                                             : QStringLiteral(":/images/ic_player_playback.svg")));
    m_readBackwardButton->setCheckable(true);
    m_readBackwardButton->setToolTip(tr("Read event by event, backward"));
    // Raised by `onRecordsTimeChanged` once playback has been inside the selected event's replay
    // window. Backward reading does not step to the older event before that.
    m_readBackwardButton->setProperty("checkTime", false);
    m_readForwardButton = new QToolButton(this);
    m_readForwardButton->setIcon(QIcon(dark ? QStringLiteral(":/images/ic_player_playforw_dark.svg")
                                            : QStringLiteral(":/images/ic_player_playforw.svg")));
    m_readForwardButton->setCheckable(true);
    m_readForwardButton->setToolTip(tr("Read event by event, forward"));
    m_exportButton = glyphButton(this, QStringLiteral("search"), ExportGlyph, tr("Export selected events"));
    m_historyButton = glyphButton(this, QStringLiteral("search"), HistoryGlyph, tr("Connector history"));
    for (QToolButton *button : {m_exportButton, m_historyButton}) {
        QFont font = AppState::iconFont(11);
        font.setWeight(QFont::Bold);
        button->setFont(font);
    }
    // Export belongs to the history: `toggleHistory` shows the button on the way in and hides it
    // on the way back.
    m_exportButton->hide();
    auto *header = new QHBoxLayout;
    header->setContentsMargins(0, 0, 0, 0);
    header->setSpacing(0);
    header->addWidget(eventsLabel);
    header->addWidget(m_liveButton);
    header->addStretch(1);
    header->addWidget(m_readBackwardButton);
    header->addWidget(m_readForwardButton);
    header->addStretch(1);
    header->addWidget(m_exportButton);
    header->addWidget(m_historyButton);
    connect(m_readBackwardButton, &QToolButton::toggled, this, &MetadataCell::onReadBackwardToggled);
    connect(m_readForwardButton, &QToolButton::toggled, this, &MetadataCell::onReadForwardToggled);

    m_eventPanel = new QWidget(this);
    m_searchModeButton = new QPushButton(tr("Search Mode"), this);

    // The lists.
    m_liveList = new LiveListWidget(this, m_eventPanel);
    m_historyList = new SearchListWidget(this, m_eventPanel);
    m_historyList->hide();
    m_liveList->setAutoScroll(true);
    connect(m_liveButton, &QToolButton::toggled, m_liveList, &ListWidget::setAutoScroll);
    // Both lists report their current event to the same handler, which tells real time from
    // history by the camera cell and not by the sender.
    for (ListWidget *list : {static_cast<ListWidget *>(m_liveList), static_cast<ListWidget *>(m_historyList)})
        connect(list, &ListWidget::currentEventChanged, this, &MetadataCell::onCurrentEventChanged);
    connect(m_historyList, &ListWidget::selectedItems, m_events, &DeviceEventInterface::showSelectedEventsDetails);
    connect(m_events, &DeviceEventInterface::exportEnabledChanged, m_exportButton, &QToolButton::setEnabled);
    connect(m_events, &DeviceEventInterface::singleSelectionRequired, this, &MetadataCell::setHistorySingleSelection);
    connect(this, &MetadataCell::pushEvent, m_liveList, &LiveListWidget::addEvent);

    m_searchDialog = new SearchDialog(m_eventPanel);
    // Turns the dialog into an ordinary child widget, so that it takes its place in the panel
    // layout and does not open as a window.
    m_searchDialog->setWindowFlags(Qt::Widget);
    connect(m_searchDialog, &SearchDialog::accepted, this, &MetadataCell::runSearch);
    m_events->setLists(m_liveList, m_historyList);
    m_events->setSearchDialog(m_searchDialog);

    m_cursorHint = new QLabel(tr("You must place the Cursor at the desired location on the Timeline to display "
                                 "the metadata around that moment."),
                              m_eventPanel);
    m_cursorHint->setObjectName(QStringLiteral("setcursor"));
    m_cursorHint->setWordWrap(true);
    m_searchInfoLabel = new QLabel(m_eventPanel);
    m_searchInfoLabel->setObjectName(QStringLiteral("infoSearch"));
    m_searchInfoLabel->setWordWrap(true);
    connect(m_historyList, &SearchListWidget::searchInfo, m_searchInfoLabel, &QLabel::setText);
    // The times found by a search become marks on the timeline. The list outlives the recordings
    // cell, so the cell is looked up at each signal.
    connect(m_historyList, &SearchListWidget::metadataEvents, this, [this](const QList<QDateTime> &times) {
        if (RecordsMetadataCell *records = recordsCell())
            records->setTimelineMarks(times);
    });

    m_replayRow = new QWidget(m_eventPanel);
    auto *replayLabel = new ThreeDotLabel(tr("Set the replay time of an event (seconds) :"), m_replayRow);
    m_replaySpin = new QSpinBox(m_replayRow);
    m_replaySpin->setMinimum(1);
    // Four seconds of replay means two before the event and two after it; see `halfReplayTime`.
    m_replaySpin->setValue(4);
    auto *replayLayout = new QHBoxLayout(m_replayRow);
    replayLayout->setContentsMargins(0, 0, 0, 0);
    replayLayout->addWidget(replayLabel, 2);
    replayLayout->addWidget(m_replaySpin, 1);

    m_modifyIntervalRow = new QWidget(m_eventPanel);
    m_modifyIntervalButton = new QPushButton(tr("Modify search time interval"), m_modifyIntervalRow);
    auto *modifyLayout = new QHBoxLayout(m_modifyIntervalRow);
    modifyLayout->setContentsMargins(0, 0, 0, 0);
    modifyLayout->addWidget(m_modifyIntervalButton);
    modifyLayout->addStretch();

    // The columns button and the pop-up that holds the column settings.
    m_columnsButton = glyphButton(m_eventPanel, QStringLiteral("columns"), ColumnsGlyph, QString());
    m_columnsPopup = new Popup(this);
    auto *popupLayout = new QVBoxLayout(m_columnsPopup);
    auto *popupButtons = new QDialogButtonBox(m_columnsPopup);
    popupButtons->addButton(tr("Validate"), QDialogButtonBox::AcceptRole);
    popupButtons->addButton(tr("Close"), QDialogButtonBox::RejectRole);
    connect(popupButtons, &QDialogButtonBox::accepted, m_columnsPopup, &QDialog::accept);
    connect(popupButtons, &QDialogButtonBox::rejected, m_columnsPopup, &QDialog::reject);
    popupLayout->addWidget(popupButtons);
    // Both lists keep the same columns, stored per source.
    m_columns = new EventColumnSettings(this, m_liveList, m_historyList, this);
    m_columns->setContext(context().data());
    m_columns->setColumnsPopup(m_columnsPopup);
    connect(m_columnsButton, &QToolButton::clicked, this, [this] { m_columns->chooseColumns(m_columnsButton); });

    const std::initializer_list<std::pair<QWidget *, int>> baseSizes{
        {eventsLabel, 11},  {m_readBackwardButton, 11}, {m_readForwardButton, 11},
        {m_exportButton, 13}, {m_historyButton, 13},     {replayLabel, 11},
        {m_replaySpin, 11}, {m_cursorHint, 11},          {m_searchInfoLabel, 11}};
    for (const auto &[widget, size] : baseSizes)
        addScaledFont(widget, size);
    // The cell is the timer's context object, so nothing is called if it is destroyed within the
    // 100 ms.
    QTimer::singleShot(100, this, [this] { applyFontSizes(); });

    auto *panelLayout = new QVBoxLayout(m_eventPanel);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    panelLayout->setSpacing(0);
    panelLayout->addLayout(header);
    panelLayout->addWidget(m_columnsButton);
    panelLayout->addWidget(m_liveList, 1);
    panelLayout->addWidget(m_modifyIntervalRow);
    panelLayout->addWidget(m_searchDialog);
    panelLayout->addWidget(m_searchInfoLabel);
    panelLayout->addWidget(m_cursorHint);
    panelLayout->addWidget(m_replayRow);
    panelLayout->addWidget(m_historyList, 1);
    m_eventPanel->setAutoFillBackground(true);
    // The panel's resizes reach `eventFilter`, which is how a width chosen with the splitter gets
    // stored.
    m_eventPanel->installEventFilter(this);
    m_eventPanel->setProperty("firstResizeDone", false);

    // The camera pane with its one slot, a live cell first.
    auto *cameraPane = new QWidget(this);
    m_cameraLayout = new GroupLayout(cameraPane);
    m_cameraLayout->setContentsMargins(0, 0, 0, 0);
    // A layout of one slot, number 0. `cameraCell` reads that slot, and switching the cell's type
    // changes what it finds there.
    m_cameraLayout->setOmLayout(Layout(QList<QList<int>>{{0}}));
    m_cameraLayout->item(0)->setWidget(new LiveCell(context(), cameraPane), true);
    cameraPane->resize(cameraPane->width(), CameraPaneHeight);

    m_detailView = new DetailsView(this);
    m_detailView->load(QUrl());
    m_events->setDetailView(m_detailView);
    connect(m_detailView, &DetailsView::authenticationRequired, this, &MetadataCell::onDetailsAuthenticationRequired);
    connect(m_detailView, &DetailsView::pdfPrintingFinished, this, &MetadataCell::onPdfPrintingFinished);
    connect(m_exportButton, &QToolButton::clicked, this, &MetadataCell::exportSelectedEvents);

    // The collapse bars of the detail view and of the event panel.
    auto collapseButton = [this](QChar glyph) {
        auto *button = new QPushButton(glyph, this);
        button->setObjectName(QStringLiteral("collapseBtn"));
        button->setStyleSheet(QStringLiteral("border:none;"));
        button->setFont(AppState::iconFont(13));
        return button;
    };
    m_detailCollapse = collapseButton(DetailShownGlyph);
    m_detailCollapse->setFixedWidth(100);
    m_detailCollapse->setMaximumHeight(10);
    auto *detailBar = new QWidget(this);
    detailBar->setMaximumHeight(10);
    auto *detailBarLayout = new QHBoxLayout(detailBar);
    detailBarLayout->setContentsMargins(0, 0, 0, 0);
    detailBarLayout->addWidget(m_detailCollapse, 0, Qt::AlignCenter);
    connect(m_detailCollapse, &QPushButton::clicked, this, [this] {
        // `isHidden` tells whether this view itself was hidden. `isVisible` would also be false
        // while a parent is hidden, and the click would then do the wrong thing.
        m_detailView->setVisible(m_detailView->isHidden());
        m_detailCollapse->setText(m_detailView->isHidden() ? DetailHiddenGlyph : DetailShownGlyph);
    });
    m_panelCollapse = collapseButton(PanelShownGlyph);
    m_panelCollapse->setMinimumHeight(100);
    m_panelCollapse->setMaximumWidth(10);
    auto *panelBar = new QWidget(this);
    panelBar->setMaximumWidth(10);
    auto *panelBarLayout = new QVBoxLayout(panelBar);
    panelBarLayout->setContentsMargins(0, 0, 0, 0);
    panelBarLayout->addWidget(m_panelCollapse, 0, Qt::AlignCenter);
    connect(m_panelCollapse, &QPushButton::clicked, this, [this] {
        m_eventPanel->setVisible(m_eventPanel->isHidden());
        m_panelCollapse->setText(m_eventPanel->isHidden() ? PanelHiddenGlyph : PanelShownGlyph);
    });

    m_verticalSplitter = new QSplitter(Qt::Vertical, this);
    m_verticalSplitter->addWidget(cameraPane);
    m_verticalSplitter->addWidget(detailBar);
    m_verticalSplitter->addWidget(m_detailView);
    // Spare height goes to the detail view at index 2, while the camera pane keeps its height.
    // Index 1 is the collapse bar. In the horizontal splitter below, spare width goes to the
    // camera side at index 0.
    m_verticalSplitter->setStretchFactor(0, 0);
    m_verticalSplitter->setStretchFactor(2, 1);
    m_horizontalSplitter = new QSplitter(Qt::Horizontal, this);
    m_horizontalSplitter->addWidget(m_verticalSplitter);
    m_horizontalSplitter->addWidget(panelBar);
    m_horizontalSplitter->addWidget(m_eventPanel);
    m_horizontalSplitter->setStretchFactor(0, 1);
    m_horizontalSplitter->setStretchFactor(1, 0);
    for (QSplitter *splitter : {m_verticalSplitter, m_horizontalSplitter})
        connect(splitter, &QSplitter::splitterMoved, this, [] {
            if (ClientShell *shell = ClientShell::instance())
                shell->scheduleSave();
        });

    contentLayout()->addWidget(m_horizontalSplitter);
    contentWidget()->setAutoFillBackground(false);
    // The click switches the camera cell before the machine enters the next state.
    connect(m_historyButton, &QToolButton::clicked, this, &MetadataCell::toggleHistory);
    // Comes after the buttons and the dialog have been created, since the transitions are bound to
    // those objects.
    buildStates();
    setFocusable(true);
    headerCentreLayout->addWidget(m_searchModeButton);
    headerLayout()->setStretchFactor(headerCentreLayout, 1);
    connect(m_cameraLayout, &GroupLayout::contentChanged, this, &MetadataCell::onCameraCellChanged);

    m_seekTimeout = new QTimer(this);
    m_seekTimeout->setSingleShot(true);
    connect(m_seekTimeout, &QTimer::timeout, this, &MetadataCell::releaseSeek);

    // Last, so that a derived class finds the whole interface in place when it creates its feed.
    startFeed();
    return true;
}

// Makes a state that, on entry, shows or hides the panel widgets and then runs the entry method of
// its mode. `shown` is matched to `widgets` by position and needs an entry for each of the eleven
// widgets. An empty `searchModeText` leaves the button's text as it was.
QState *MetadataCell::addState(int state, const QList<int> &shown, const QString &searchModeText)
{
    auto *entered = new QState(m_machine);
    connect(entered, &QState::entered, this, [this, state, shown, searchModeText] {
        const QList<QWidget *> widgets{m_liveButton,         m_searchDialog,    m_liveList,
                                       m_historyList,        m_readBackwardButton, m_readForwardButton,
                                       m_replayRow,          m_searchModeButton, m_cursorHint,
                                       m_searchInfoLabel,    m_modifyIntervalRow};
        for (int n = 0; n < widgets.size(); ++n)
            widgets.at(n)->setVisible(shown.at(n) != 0);
        if (!searchModeText.isEmpty())
            m_searchModeButton->setText(searchModeText);
        // `m_displayState` is not set once for all states up here, because `enterHistory` and
        // `enterSearchCriteria` first read the state being left.
        switch (state) {
        case RealTime:
            m_displayState = RealTime;
            break;
        case History:
            enterHistory();
            break;
        case SearchCriteria:
            enterSearchCriteria();
            break;
        case SearchResults:
            enterSearchResults();
            break;
        case SearchAroundCursor:
            enterSearchAroundCursor();
            break;
        }
    });
    return entered;
}

// The paths are: real time to history and back with the history button; history to criteria and
// back with the search button; criteria to results when the search is accepted; results to a
// search around the cursor when the cursor moves; from there back to criteria with the interval
// button. The history button leads to real time from all four history states.
void MetadataCell::buildStates()
{
    m_machine = new QStateMachine(this);
    const QString searchMode = tr("Search Mode");
    const QString backToHistory = tr("Back to History mode");
    // liveButton, searchDialog, liveList, historyList, reading buttons (2), replayRow,
    // searchModeButton, cursorHint, searchInfoLabel, modifyIntervalRow.
    QState *realTime = addState(RealTime, {1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0}, QString());
    QState *history = addState(History, {0, 0, 0, 1, 1, 1, 1, 1, 0, 1, 0}, searchMode);
    QState *criteria = addState(SearchCriteria, {0, 1, 0, 1, 0, 0, 1, 1, 0, 1, 0}, backToHistory);
    QState *results = addState(SearchResults, {0, 1, 0, 1, 0, 0, 1, 1, 1, 1, 0}, backToHistory);
    QState *around = addState(SearchAroundCursor, {0, 1, 0, 1, 1, 1, 1, 1, 1, 1, 1}, backToHistory);

    realTime->addTransition(m_historyButton, &QToolButton::clicked, history);
    for (QState *state : {history, criteria, results, around})
        state->addTransition(m_historyButton, &QToolButton::clicked, realTime);
    history->addTransition(m_searchModeButton, &QPushButton::clicked, criteria);
    for (QState *state : {criteria, results, around})
        state->addTransition(m_searchModeButton, &QPushButton::clicked, history);
    criteria->addTransition(m_searchDialog, &SearchDialog::accepted, results);
    // A cursor move changes the state from the results only. In the criteria state the same signal
    // still starts `searchAroundCursor`, but the panel stays as it is.
    results->addTransition(this, &MetadataCell::sigCursorMoved, around);
    around->addTransition(m_modifyIntervalButton, &QPushButton::clicked, criteria);

    m_machine->setInitialState(realTime);
    m_machine->start();
}

void MetadataCell::setRecordsDisplayMode(int mode)
{
    if (RecordsMetadataCell *records = recordsCell())
        records->setDisplayMode(mode);
}

// Clears the criteria and the dialog rows, so the history starts unfiltered. Coming from real
// time, the first search is left to `onCameraCellChanged`, for which `toggleHistory` raised
// `needsInitialHistorySearch`.
void MetadataCell::enterHistory()
{
    const int previous = m_displayState;
    m_displayState = History;
    m_historyList->setCriteria({});
    m_searchDialog->clearRows();
    m_historyList->setMode(History);
    setRecordsDisplayMode(History);
    RecordsMetadataCell *records = recordsCell();
    if (!records || previous <= 0)
        return;
    // Back from a search: the last hour, the cursor half an hour back.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // At 12:00 the timeline then runs from 11:00 to 12:00 with the cursor at 11:30, and the search
    // that follows is centred on 11:30.
    records->setInterval(now.addSecs(-HourSecs), now, now.addSecs(-HourSecs / 2));
    searchAroundCursor(now.addSecs(-HourSecs / 2));
    m_detailView->load(HomeUrl);
}

// Starts a fresh search over the last 30 days. The old state is read before it is overwritten, so
// the notice can appear when coming from the history but not when returning from a search with the
// interval button.
void MetadataCell::enterSearchCriteria()
{
    if (m_displayState == History)
        showThirtyDayNoticeIfDue();
    // Set before the timeline interval changes: `onRecordsIntervalChanged` chooses between a plain
    // search and one around the cursor by this value.
    m_displayState = SearchCriteria;
    m_searchInfoLabel->clear();
    setRecordsDisplayMode(SearchCriteria);
    m_historyList->setMode(SearchCriteria);
    m_historyList->setCursorTime(QDateTime());
    const QDateTime now = QDateTime::currentDateTimeUtc();
    if (RecordsMetadataCell *records = recordsCell())
        records->setInterval(now.addDays(-30), now, now.addDays(-31));
    // The list gets the interval directly as well, so the search below does not depend on a
    // recordings cell being there.
    m_historyList->setInterval(now.addDays(-30), now);
    m_historyList->setCriteria({});
    m_searchDialog->clearRows();
    m_detailView->load(HomeUrl);
    runSearch();
}

// Starts no search of its own: the same `accepted` signal that leads here is also connected to
// `runSearch`.
void MetadataCell::enterSearchResults()
{
    m_displayState = SearchResults;
    setRecordsDisplayMode(SearchResults);
    m_historyList->setMode(SearchResults);
    m_historyList->setCursorTime(QDateTime());
    m_detailView->load(HomeUrl);
}

// Only the modes change here. The search comes from `searchAroundCursor`, which is connected to
// the same cursor movement.
void MetadataCell::enterSearchAroundCursor()
{
    m_displayState = SearchAroundCursor;
    setRecordsDisplayMode(SearchAroundCursor);
    m_historyList->setMode(SearchAroundCursor);
}

// The stored time is that of the last tick in the box. Ticked on Monday at 10:00, the notice stays
// away on Tuesday at 09:59 and returns at 10:00, when the full 86400 seconds have passed. A stored
// text that does not parse as a date also keeps it away.
void MetadataCell::showThirtyDayNoticeIfDue()
{
    ProfileSettings *profile = ProfileSettings::current();
    const QString last = profile ? profile->value(ProfileSettings::DateLastDisplayMessageMetadataHistory).toString()
                                 : QString();
    if (!last.isEmpty()) {
        const QDateTime declined = QDateTime::fromString(last, NoticeDateFormat);
        if (!declined.isValid() || declined.secsTo(QDateTime::currentDateTime()) < DaySecs)
            return;
    }
    // The notice is shown before the profile is tested, so without a profile it still appears, but
    // a tick in the box is not remembered.
    if (prompts().thirtyDayNotice(this) && profile)
        profile->setValue(ProfileSettings::DateLastDisplayMessageMetadataHistory,
                          QDateTime::currentDateTime().toString(NoticeDateFormat));
}

// Goes by the cell now in the camera slot, not by `m_displayState`, because it runs before the
// state machine has moved on.
void MetadataCell::toggleHistory()
{
    CameraCell *camera = cameraCell();
    if (recordsCell()) {
        // Before the switch, while the recordings cell is still there to be told to stop playing.
        stopEventReading();
        if (camera)
            camera->switchType(int(CellType::Live));
        m_historyButton->setToolTip(tr("Connector history"));
        m_historyButton->setText(HistoryGlyph);
        m_exportButton->hide();
        return;
    }
    // Raised before the type is switched, as the switch can report the new cell to
    // `onCameraCellChanged`, which consumes the flag.
    needsInitialHistorySearch = true;
    if (camera)
        camera->switchType(int(CellType::RecordsMetadata));
    m_historyButton->setToolTip(tr("Connector real-time"));
    m_historyButton->setText(RealTimeGlyph);
    m_exportButton->show();
    // Disabled until an event is selected; `onCurrentEventChanged` and the event interface enable
    // it.
    m_exportButton->setEnabled(false);
}

// Null before `setupUi`, and also when slot 0 holds something other than a camera cell. `liveCell`
// and `recordsCell` build on it, so they too can be null at any time.
CameraCell *MetadataCell::cameraCell() const
{
    return m_cameraLayout ? qobject_cast<CameraCell *>(m_cameraLayout->widgetAt(0)) : nullptr;
}

LiveCell *MetadataCell::liveCell() const
{
    return qobject_cast<LiveCell *>(cameraCell());
}

RecordsMetadataCell *MetadataCell::recordsCell() const
{
    return qobject_cast<RecordsMetadataCell *>(cameraCell());
}

OmCameraRef MetadataCell::cameraRef() const
{
    CameraCell *camera = cameraCell();
    return camera ? camera->cameraRef() : OmCameraRef();
}

// Falls back to the history list, which is null until `setupUi` has run.
ListWidget *MetadataCell::currentList() const
{
    if (m_liveList && !m_liveList->isHidden())
        return m_liveList;
    return m_historyList;
}

// Whole seconds, rounded down: 4 gives 2, 5 gives 2, and 1 gives 0, which leaves no replay margin
// at all.
int MetadataCell::halfReplayTime() const
{
    return m_replaySpin ? m_replaySpin->value() / 2 : 0;
}

void MetadataCell::setHistorySingleSelection()
{
    if (m_historyList)
        m_historyList->setSingleSelection();
}

void MetadataCell::setCameraRef(const OmCameraRef &ref)
{
    if (CameraCell *camera = cameraCell())
        camera->setCamera(ref);
}

void MetadataCell::loadLabels()
{
    m_events->loadLabels();
}

void MetadataCell::loadCategories()
{
    m_events->loadCategories();
}

void MetadataCell::probeMultiEventPage()
{
    m_events->probeMultiEventPage();
}

// Restarts from nothing for the current source: a request still under way is dropped, and the
// dialog, its fields and the columns of both lists are reset. The dialog stays disabled until the
// answer arrives, and remains so if there is no connection to ask.
void MetadataCell::loadSearchCriteria()
{
    if (m_criteriaReply) {
        m_criteriaReply->disconnect(this);
        m_criteriaReply->abort();
        m_criteriaReply->deleteLater();
        m_criteriaReply = nullptr;
    }
    m_searchDialog->setEnabled(false);
    m_searchDialog->setSearchFields({});
    m_liveList->resetColumns();
    m_historyList->resetColumns();
    OmConnection *source = connection();
    if (!source)
        return;
    QUrl url;
    // The id is encoded by hand and the path set in tolerant mode, which keeps the escapes. An id
    // "a/b" becomes "a%2Fb" and stays one path segment; the default mode would encode the percent
    // sign a second time.
    url.setPath(QStringLiteral("/api/v1.1/devices/%1/proxy/events/search/criteria")
                    .arg(QString::fromLatin1(QUrl::toPercentEncoding(sourceId()))),
                QUrl::TolerantMode);
    url.setQuery(source->authQuery());
    m_criteriaReply = source->get(url);
    if (m_criteriaReply)
        connect(m_criteriaReply, &QNetworkReply::finished, this, &MetadataCell::onSearchCriteriaReply);
}

// The member is cleared first, so that a new request does not try to abort a finished reply. There
// is no separate error branch: whatever the body yields is read and the dialog is enabled again.
void MetadataCell::onSearchCriteriaReply()
{
    QNetworkReply *reply = m_criteriaReply;
    m_criteriaReply = nullptr;
    if (!reply)
        return;
    reply->deleteLater();
    QList<QPair<QString, QString>> labels;
    const QList<SearchField> fields = SearchDialog::readSearchFields(jsonObject(reply->readAll()), &labels);
    for (const auto &[key, label] : qAsConst(labels)) {
        m_liveList->setColumnLabel(key, label);
        m_historyList->setColumnLabel(key, label);
    }
    m_searchDialog->setEnabled(true);
    m_searchDialog->setSearchFields(fields);
    // After the labels, so that the columns are loaded into lists that already know their names.
    // `loadSearchCriteria` had reset them.
    m_columns->load();
    emit searchCriteriaReceived();
}

void MetadataCell::clearDetails()
{
    if (m_detailView)
        m_detailView->load(HomeUrl);
}

// Uses the criteria as the dialog holds them and keeps the interval already set on the list. Both
// interval and mode therefore have to be right before this is called.
void MetadataCell::runSearch()
{
    m_detailView->load(HomeUrl);
    m_historyList->setCriteria(m_searchDialog->criteria());
    m_historyList->reload();
}

// Answers a login request by reloading the page with fresh credentials in its address, rather than
// by filling in `auth`. For a page with `eventid=42`, the new query is the connection's current
// one plus `eventid=42`; other items of the old query are dropped.
void MetadataCell::onDetailsAuthenticationRequired(const QUrl &requestUrl, QAuthenticator *auth)
{
    const QUrl shown = m_detailView->url();
    OmConnection *source = connection();
    if (shown.isEmpty() || shown == HomeUrl || !source) {
        m_detailView->load(HomeUrl);
        return;
    }
    const QUrlQuery old(shown);
    QUrlQuery query = source->authQuery();
    // These items identify the event. Which ones apply depends on how the source addresses its
    // events.
    const QStringList kept = usesEventIds() ? QStringList{QStringLiteral("eventid")}
                                            : QStringList{QStringLiteral("timestamp"), QStringLiteral("type")};
    for (const QString &key : kept)
        if (old.hasQueryItem(key))
            query.addQueryItem(key, old.queryItemValue(key, QUrl::FullyDecoded));
    QUrl url = shown;
    url.setQuery(query);
    // Asked once more with the credentials; a page that still refuses stays as it is.
    if (url == m_authRetriedUrl) {
        if (auth)
            *auth = QAuthenticator();
        qWarning("The event page %s still asks for credentials", qPrintable(requestUrl.path()));
        return;
    }
    m_authRetriedUrl = url;
    QWebEngineHttpRequest request(url);
    request.setHeader("Accept-Language", AppState::language().toLatin1());
    m_detailView->load(request);
}

// "report" becomes "report.pdf", while "REPORT.PDF" is kept as typed. An empty path means the
// dialog was cancelled. Printing ends later, in `onPdfPrintingFinished`, which tells the user
// about failures only.
void MetadataCell::exportSelectedEvents()
{
    QString path = prompts().pdfFile(this);
    if (path.isEmpty())
        return;
    if (!path.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive)) {
        path += QLatin1String(".pdf");
        // The dialog checked the name as typed, not the file that is written.
        if (QFileInfo::exists(path) && !prompts().replaceFile(this, path))
            return;
    }
    m_detailView->printToPdf(path);
}

void MetadataCell::onPdfPrintingFinished(const QString &path, bool success)
{
    qDebug() << "pdfPrintingFinished " << path << success;
    if (!success)
        prompts().warning(this, tr("The events could not be exported to %1.").arg(path));
}

void MetadataCell::handleShortcut(const QKeySequence &keys)
{
    if (CameraCell *camera = cameraCell())
        camera->handleShortcut(keys);
}

void MetadataCell::joystickAxesMoved(int x, int y, int z)
{
    if (CameraCell *camera = cameraCell())
        camera->joystickAxesMoved(x, y, z);
}

void MetadataCell::joystickButtonPressed(int button)
{
    if (CameraCell *camera = cameraCell())
        camera->joystickButtonPressed(button);
}

void MetadataCell::updateBackground()
{
    Cell::updateBackground();
    auto *viewerCell = qobject_cast<ViewerCell *>(cameraCell());
    if (viewerCell && viewerCell->viewer())
        viewerCell->viewer()->setBackgroundColor(backgroundColor().name());
}

// Fills `ref` even when it returns false, so callers should use it only after a true result. A
// camera is accepted when its root is the server of this cell's context; without a context nothing
// is.
bool MetadataCell::acceptsCameraDrag(const QMimeData *data, OmCameraRef *ref) const
{
    *ref = OmCameraRef::fromByteArray(data->data(QLatin1String(OmCameraRef::mimeType)));
    return context() && ref->rootId() == context()->server().id();
}

void MetadataCell::dragEnterEvent(QDragEnterEvent *event)
{
    if (!event->mimeData()->hasFormat(QLatin1String(OmCameraRef::mimeType))) {
        Cell::dragEnterEvent(event);
        return;
    }
    OmCameraRef ref;
    if (acceptsCameraDrag(event->mimeData(), &ref))
        event->acceptProposedAction();
    else
        event->ignore();
}

// Repeats the check made on drag entry, as it needs the reference again anyway, and binds before
// accepting the action.
void MetadataCell::dropEvent(QDropEvent *event)
{
    if (!event->mimeData()->hasFormat(QLatin1String(OmCameraRef::mimeType))) {
        Cell::dropEvent(event);
        return;
    }
    OmCameraRef ref;
    if (!acceptsCameraDrag(event->mimeData(), &ref)) {
        event->ignore();
        return;
    }
    setCameraRef(ref);
    event->acceptProposedAction();
}

// Following the recordings timeline.

void MetadataCell::onCameraCellChanged()
{
    // Runs when the camera slot changes, whether it got another kind of cell or another camera. A
    // recordings cell is tied to the history list here; a live cell needs only its host.
    if (RecordsMetadataCell *records = recordsCell()) {
        records->setHostCell(this);
        if (needsInitialHistorySearch) {
            // The first search after `toggleHistory` takes its interval and cursor from the new
            // timeline. The flag then falls, so that later camera changes do not search again from
            // here.
            m_historyList->setInterval(records->beginTime(), records->endTime());
            searchAroundCursor(records->cursorTime());
            needsInitialHistorySearch = false;
        }
        // A camera change of the same recordings cell comes here again: its signals are wired
        // once.
        if (m_wiredRecords == records)
            return;
        m_wiredRecords = records;
        // Slots run in the order they were connected: the state machine hears of the move before
        // the search starts.
        connect(records, &RecordsCell::cursorMoved, this, &MetadataCell::sigCursorMoved);
        connect(records, &RecordsCell::cursorMoved, this, &MetadataCell::searchAroundCursor);
        connect(records, &RecordsCell::intervalChanged, this, &MetadataCell::onRecordsIntervalChanged);
        connect(records, &RecordsCell::currentTimeChanged, this, &MetadataCell::onRecordsTimeChanged);
        return;
    }
    if (LiveCell *live = liveCell())
        live->setHostCell(this);
}

// Searches the timeline's whole interval with the dialog's present rows, centred on `cursor`.
// `buildCriteria` comes before `criteria()` so that edits not yet accepted count too.
void MetadataCell::searchAroundCursor(const QDateTime &cursor)
{
    RecordsMetadataCell *records = recordsCell();
    if (!records)
        return;
    m_historyList->setInterval(records->beginTime(), records->endTime());
    m_searchDialog->buildCriteria();
    const QList<SearchCriterion> criteria = m_searchDialog->criteria();
    // Unchecking a pressed button emits `toggled`, and `onReadToggled` then stops the playback.
    // Moving the cursor by hand therefore ends event reading.
    m_readBackwardButton->setChecked(false);
    m_readForwardButton->setChecked(false);
    m_historyList->setCriteria(criteria);
    m_historyList->setCursorTime(cursor);
    m_historyList->reload();
    m_detailView->load(HomeUrl);
}

// While criteria or results are shown, the new interval limits a plain search and the cursor is
// ignored. In the other states the search is made around `current`.
void MetadataCell::onRecordsIntervalChanged(const QDateTime &begin, const QDateTime &end, const QDateTime &current)
{
    if (m_displayState != SearchCriteria && m_displayState != SearchResults) {
        searchAroundCursor(current);
        return;
    }
    m_historyList->setInterval(begin, end);
    m_searchDialog->buildCriteria();
    m_historyList->setCriteria(m_searchDialog->criteria());
    m_historyList->reload();
    m_detailView->load(HomeUrl);
}

// A null reference stands for "not a camera of this connection", and callers then leave the
// picture alone. Ids of zero or below are refused without a lookup.
OmCameraRef MetadataCell::knownCamera(int cameraId) const
{
    OmConnection *source = connection();
    OmCameras *cameras = source ? source->cameras() : nullptr;
    if (cameraId <= 0 || !cameras || !cameras->contains(cameraId, -1))
        return {};
    return OmCameraRef(cameras->get(cameraId, -1));
}

// Follows a selected event with the details and the video. `onReadToggled` also calls it directly,
// to start reading at an event that is already selected.
void MetadataCell::onCurrentEventChanged(const Event &event)
{
    if (event.isNull())
        return;
    m_events->showEventDetails(event);
    if (recordsCell()) {
        m_exportButton->setEnabled(true);
        const bool reading = m_readBackwardButton->isChecked() || m_readForwardButton->isChecked();
        // While reading, playback starts half the replay time early: with 4 seconds set, an event
        // at 10:00:10 is played from 10:00:08. A plain selection goes to the event's own time.
        goToEvent(event.time().addSecs(reading ? -halfReplayTime() : 0), event.cameraId());
        return;
    }
    LiveCell *live = liveCell();
    if (!live || !live->isAutoSwitchEnabled() || live->cameraRef().cameraId() == event.cameraId())
        return;
    // An event without a camera of this server leaves the video as it is.
    const OmCameraRef camera = knownCamera(event.cameraId());
    if (!camera.isNull())
        live->setCamera(camera);
}

// Brings the recordings to a moment of a camera. With the right camera loaded it seeks at once;
// after a change of camera or cell type it has to wait until loading ends. An unknown camera id
// changes nothing but the time.
void MetadataCell::goToEvent(const QDateTime &time, int cameraId)
{
    QDateTime begin;
    QDateTime end;
    RecordsMetadataCell *records = recordsCell();
    bool created = false;
    if (records) {
        begin = records->beginTime();
        end = records->endTime();
    } else {
        CameraCell *camera = cameraCell();
        if (!camera || !camera->switchType(int(CellType::RecordsMetadata)))
            return;
        records = recordsCell();
        if (!records)
            return;
        created = true;
    }
    bool cameraChanged = false;
    if (cameraId != records->cameraRef().cameraId()) {
        const OmCameraRef camera = knownCamera(cameraId);
        if (!camera.isNull()) {
            records->setCamera(camera);
            cameraChanged = true;
        }
    }
    if (!cameraChanged && !created) {
        seek(time.addSecs(playerOffset()), begin, end);
        return;
    }
    // `time` is passed without the player offset, because `waitForLoad` adds it when it seeks;
    // adding it here too would count it twice. A newly made cell has no interval worth keeping, so
    // invalid dates are passed.
    waitForLoad(time, created ? QDateTime() : begin, created ? QDateTime() : end);
}

void MetadataCell::seek(const QDateTime &target, const QDateTime &begin, const QDateTime &end)
{
    RecordsMetadataCell *records = recordsCell();
    if (!records)
        return;
    // The interval is kept only if the target lies strictly inside it. Otherwise, also on an exact
    // edge or with invalid dates, it becomes an hour to each side: a target of 14:00 gives 13:00
    // to 15:00.
    if (begin.isValid() && end.isValid() && begin < target && target < end)
        records->goToRecord(begin, end, target);
    else
        records->goToRecord(target.addSecs(-HourSecs), target.addSecs(HourSecs), target);
}

// Waits in two steps held in `m_pendingSeek`: first for loading to end, then for playback to come
// near the target. While it is set, `onRecordsTimeChanged` does nothing, so times from before the
// jump cannot move the selection.
void MetadataCell::waitForLoad(const QDateTime &time, const QDateTime &begin, const QDateTime &end)
{
    RecordsMetadataCell *records = recordsCell();
    QObject::disconnect(m_pendingSeek);
    m_pendingSeek = connect(records, &RecordsCell::isLoadingChanged, this, [this, time, begin, end](bool loading) {
        RecordsMetadataCell *records = recordsCell();
        if (loading || !records)
            return;
        records->setAutoJump(false);
        const QDateTime target = time.addSecs(playerOffset());
        seek(target, begin, end);
        if (m_readBackwardButton->isChecked() || m_readForwardButton->isChecked())
            records->playForward(true);
        // The loading wait is removed before the arrival wait takes its place; left connected, it
        // would seek again after each later load.
        QObject::disconnect(m_pendingSeek);
        m_pendingSeek = connect(records, &RecordsCell::currentTimeChanged, this, [this, target](const QDateTime &current) {
            // Arrived when close to the target, before it or just past it (a key frame after it);
            // the time-out lets reading go on otherwise.
            if (qAbs(current.secsTo(target)) <= ArrivalWindowSecs)
                releaseSeek();
        });
    });
    // Started once for both steps, so the limit covers the loading and the arrival together.
    m_seekTimeout->start(SeekTimeoutMs);
}

// An empty handle is what lets `onRecordsTimeChanged` work again. Called on arrival and by the
// time-out, whichever comes first.
void MetadataCell::releaseSeek()
{
    QObject::disconnect(m_pendingSeek);
    m_pendingSeek = {};
    if (m_seekTimeout)
        m_seekTimeout->stop();
}

void MetadataCell::onReadBackwardToggled(bool on)
{
    onReadToggled(true, on);
}

void MetadataCell::onReadForwardToggled(bool on)
{
    onReadToggled(false, on);
}

// Keeps the two reading buttons exclusive. The other button's signals are blocked while it is
// unchecked, or its own `toggled` would come back here as an "off".
void MetadataCell::onReadToggled(bool backward, bool on)
{
    QToolButton *other = backward ? m_readForwardButton : m_readBackwardButton;
    const QSignalBlocker blocker(other);
    if (!on) {
        if (!other->isChecked())
            stopEventReading();
        return;
    }
    if (other->isChecked())
        other->setChecked(false);
    const Event event = currentList()->currentEvent();
    if (event.isNull()) {
        // With no event selected there is nowhere to start, so the button just pressed is released
        // again.
        stopEventReading();
        return;
    }
    if (RecordsMetadataCell *records = recordsCell()) {
        // The pressed button is already checked here, so this seek includes the lead of half the
        // replay time.
        onCurrentEventChanged(event);
        records->playForward(true);
    }
}

// Safe to repeat when nothing is being read. The buttons are released with their signals blocked,
// since `toggled` would lead through `onReadToggled` back to this method.
void MetadataCell::stopEventReading()
{
    if (!m_readBackwardButton)
        return;
    m_readBackwardButton->setProperty("checkTime", false);
    if (RecordsMetadataCell *records = recordsCell())
        records->playForward(false);
    for (QToolButton *button : {m_readBackwardButton, m_readForwardButton}) {
        const QSignalBlocker blocker(button);
        button->setChecked(false);
    }
}

// Moves the selection along with playback. Newer events are above, so forward reading goes to `row
// - 1` and backward reading to `row + 1`. With 4 seconds of replay, half is 2, and an event at
// 10:00:10 is held until the time passes 10:00:12.
void MetadataCell::onRecordsTimeChanged(const QDateTime &current)
{
    if (m_pendingSeek)
        return;
    RecordsMetadataCell *records = recordsCell();
    if (!records)
        return;
    records->setAutoJump(false);
    const bool forward = m_readForwardButton->isChecked();
    const bool backward = m_readBackwardButton->isChecked();
    ListWidget *list = currentList();
    const Event event = list->currentEvent();
    if ((!forward && !backward) || event.isNull())
        return;
    const int half = halfReplayTime();
    const int row = list->table()->currentRow();
    const QDateTime time = event.time();
    // With the list's signals blocked, `onCurrentEventChanged` is not called: the row moves but
    // the video plays on without a seek, and the detail page stays.
    auto selectSilently = [list](int row) {
        const QSignalBlocker blocker(list);
        list->selectRow(row);
    };

    // Inside the second half of the window. If the next event is at 10:00:13 on the same camera,
    // its own replay begins at 10:00:11, so from then on it is selected without interrupting
    // playback.
    if (time < current && current <= time.addSecs(half)) {
        m_readBackwardButton->setProperty("checkTime", true);
        if (row <= 0 || !forward)
            return;
        const Event next = list->eventAt(row - 1);
        if (next.cameraId() == event.cameraId() && current >= next.time().addSecs(-half))
            selectSilently(row - 1);
        return;
    }
    // Still in the lead-in or just at the event: nothing to do until the window has passed.
    if (time.addSecs(half) >= current)
        return;
    if (forward) {
        if (row <= 0) {
            stopEventReading();
            return;
        }
        const Event next = list->eventAt(row - 1);
        // At 10:00:13, a next event of the same camera at 10:00:16 is close enough to let playback
        // run on (16 - 2 - 1 = 13). One at 10:00:20, or on another camera, is selected normally,
        // which seeks to it.
        if (next.cameraId() == event.cameraId() && current >= next.time().addSecs(-half - 1))
            selectSilently(row - 1);
        else
            list->selectRow(row - 1);
        return;
    }
    // After a step back, the player may still report the newer event's time, which lies past the
    // older event's window. Without this test each such report would skip another row.
    if (!m_readBackwardButton->property("checkTime").toBool())
        return;
    // At the oldest row, older events are requested. While that succeeds the flag stays raised, so
    // a later time report takes the step once the rows are there; otherwise reading ends.
    if (row + 1 == list->table()->rowCount()) {
        if (m_historyList->isHidden() || !m_historyList->fetchOlder())
            stopEventReading();
        return;
    }
    if (row >= 0) {
        list->selectRow(row + 1);
        m_readBackwardButton->setProperty("checkTime", false);
    }
}

// Applied once per binding: `MetadataCamCell::setCameraRef` lowers `firstResizeDone` and then
// refreshes. Nothing happens without a stored width, and the flag then stays down.
void MetadataCell::applyStoredPanelWidth()
{
    if (!keepsPanelWidth() || !eventPanel() || eventPanel()->property("firstResizeDone").toBool() || !context())
        return;
    const int stored = context()->server().metadataInfo(sourceId()).widthEventWidget;
    if (stored <= 0)
        return;
    // Raised before the resize, because the resize comes back through `eventFilter` to
    // `storePanelWidth`, which looks at this flag.
    eventPanel()->setProperty("firstResizeDone", true);
    if (isVisible())
        horizontalSplitter()->setSizes({width() - stored - CollapseBarWidth, CollapseBarWidth, stored});
    else
        eventPanel()->resize(stored, eventPanel()->height());
}

// Only observes the panel: the event is passed on, so the resize itself takes place as usual.
bool MetadataCell::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == eventPanel() && event->type() == QEvent::Resize)
        storePanelWidth(static_cast<QResizeEvent *>(event)->size().width());
    return Cell::eventFilter(watched, event);
}

// Called for each resize of the panel, many times during a drag, so an unchanged width returns
// before anything is saved. A source with no stored width takes the first one the layout gives it.
void MetadataCell::storePanelWidth(int width)
{
    if (!context() || !keepsPanelWidth() || width <= 0)
        return;
    // A reference, so the change lands in the context's own server record, which is what gets
    // saved.
    OmServer &record = context()->server();
    OmMetadataInfo info = record.metadataInfo(sourceId());
    // The layout's first sizes come before the stored width is applied: they do not replace it.
    if (info.widthEventWidget > 0 && !eventPanel()->property("firstResizeDone").toBool())
        return;
    if (info.widthEventWidget == width)
        return;
    info.id = sourceId();
    info.widthEventWidget = width;
    record.setMetadataInfo(info);
    // Kept at once; written to the saved servers once the drag has come to rest.
    context()->saveServerSoon();
}

// The splitter states are binary, hence the base64 text for JSON. Before `setupUi` there are no
// splitters and the keys are left out.
void MetadataCell::saveSplitters(QJsonObject &state) const
{
    if (!horizontalSplitter())
        return;
    state.insert(QStringLiteral("hSplitter"), QString::fromLatin1(horizontalSplitter()->saveState().toBase64()));
    state.insert(QStringLiteral("vSplitter"), QString::fromLatin1(verticalSplitter()->saveState().toBase64()));
}

// Needs `setupUi` to have run, as the splitters are used without a test. A missing key gives an
// empty array, which `QSplitter` refuses, keeping its present sizes.
void MetadataCell::restoreSplitters(const QJsonObject &state)
{
    horizontalSplitter()->restoreState(
        QByteArray::fromBase64(state.value(QStringLiteral("hSplitter")).toString().toLatin1()));
    verticalSplitter()->restoreState(
        QByteArray::fromBase64(state.value(QStringLiteral("vSplitter")).toString().toLatin1()));
}
