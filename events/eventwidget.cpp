/*
 * Builds the alarms console and routes between its parts. Both lists feed the same three targets:
 * the preview, the openRequested signal and the details page; accepted filter criteria decide
 * which of the two lists is shown. The state of the right side lives in the widgets themselves:
 * whether the preview is hidden, and the details view's hasData property, which loadDetails sets
 * and the show and hide steps read. A details page that wants credentials is asked a second time
 * at most, until the details of a row are requested anew.
 */
#include "events/eventwidget.h"

#include "connection/omconnection.h"
#include "core/appstate.h"
#include "events/detailsview.h"
#include "events/eventfilterdialog.h"
#include "events/eventlistitem.h"
#include "events/eventpreviewwidget.h"
#include "events/liveeventlistwidget.h"
#include "events/searcheventlistwidget.h"
#include "profiles/profilesettings.h"
#include "session/context.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QSplitter>
#include <QToolButton>
#include <QUrlQuery>
#include <QVBoxLayout>
#include <QWebEngineHttpRequest>

namespace {

const QChar CollapseGlyph(0x8E);
const QChar ExpandGlyph(0x8D);
const QChar FilterGlyph(0x90);
const QChar LiveGlyph(0x91);

double fontFactor()
{
    const ProfileSettings *settings = ProfileSettings::current();
    return settings ? settings->value(ProfileSettings::InterfaceFontSize, 1.0).toDouble() : 1.0;
}

void setPixelSize(QWidget *widget, int pixels)
{
    QFont font = widget->font();
    font.setPixelSize(pixels);
    widget->setFont(font);
}

QToolButton *glyphButton(const QString &name, QChar glyph, const QString &toolTip, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(name);
    // The icon font comes first: setPixelSize copies the button's current font, so only the size
    // changes and the glyph's family stays.
    button->setFont(AppState::iconFont(13));
    setPixelSize(button, int(13 * fontFactor()));
    button->setText(QString(glyph));
    button->setToolTip(toolTip);
    button->setCheckable(true);
    return button;
}

} // namespace

// The order matters: the splitter takes in the details view, the preview and the filter dialog,
// and the bar reads the live list's mode, so these widgets are made first.
EventWidget::EventWidget(const QSharedPointer<Context> &context, QWidget *parent)
    : QWidget(parent), m_context(context)
{
    m_liveList = new LiveEventListWidget(m_context, this);
    m_searchList = new SearchEventListWidget(m_context, this);
    m_preview = new EventPreviewWidget(m_context, this);
    m_filterDialog = new EventFilterDialog(this);
    m_detailsView = new DetailsView(this);
    m_detailsView->load(QUrl());
    connect(m_detailsView, &DetailsView::authenticationRequired, this, &EventWidget::refreshDetails);

    auto *lists = new QWidget(this);
    auto *listsLayout = new QHBoxLayout(lists);
    listsLayout->setContentsMargins(0, 0, 0, 0);
    listsLayout->addWidget(m_liveList);
    listsLayout->addWidget(m_searchList);
    m_searchList->hide();

    buildSplitter(lists, buildCollapseStrip());
    // Hidden explicitly, or showing the splitter would show it along with the other children.
    m_filterDialog->hide();
    QWidget *bar = buildConsoleBar();
    connect(m_filterDialog, &EventFilterDialog::accepted, this, &EventWidget::onFilterAccepted);
    connect(m_filterDialog, &EventFilterDialog::rejected, this, &EventWidget::onFilterRejected);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar, 0);
    layout->addWidget(m_splitter, 1);

    for (EventListWidget *list : {static_cast<EventListWidget *>(m_liveList),
                                  static_cast<EventListWidget *>(m_searchList)}) {
        connect(list, &EventListWidget::previewAlarm, m_preview, &EventPreviewWidget::onPreviewAlarm);
        connect(list, &EventListWidget::openRequested, this, &EventWidget::openRequested);
        connect(list, &EventListWidget::showDetails, this, &EventWidget::onShowDetails);
    }
    connect(m_liveList, &EventListWidget::criteriasCreated, this, &EventWidget::onCriteriasCreated);
    if (ProfileSettings *settings = ProfileSettings::current())
        m_fontConnection = connect(settings, &ProfileSettings::fontSizeChanged, this,
                                   &EventWidget::onFontSizeChanged);

    // Wired once the signals above are connected, so that nothing the list emits from here on is
    // missed.
    m_liveList->wireConnections();
    m_detailsView->hide();
}

EventWidget::~EventWidget()
{
    disconnect(m_fontConnection);
}

QWidget *EventWidget::buildCollapseStrip()
{
    auto *strip = new QWidget(this);
    auto *layout = new QHBoxLayout(strip);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    strip->setMaximumWidth(StripWidth);
    m_collapseButton = new QPushButton(strip);
    m_collapseButton->setObjectName(QStringLiteral("collapseBtn"));
    m_collapseButton->setStyleSheet(QStringLiteral("border:none;"));
    m_collapseButton->setFont(AppState::iconFont(13));
    m_collapseButton->setText(QString(CollapseGlyph));
    m_collapseButton->setMinimumHeight(100);
    m_collapseButton->setMaximumWidth(StripWidth);
    layout->addWidget(m_collapseButton);
    connect(m_collapseButton, &QPushButton::clicked, this, &EventWidget::onCollapseClicked);
    return strip;
}

// The position of a child here is its index everywhere else: splitterSizes returns its shares in
// this order, and handle(i) is the handle in front of child i. The strip's stretch factor 0 keeps
// it out of the sharing when the console grows.
void EventWidget::buildSplitter(QWidget *lists, QWidget *strip)
{
    m_splitter = new QSplitter(Qt::Horizontal, this);
    const QList<QPair<QWidget *, int>> children{
        {lists, 4}, {strip, 0}, {m_detailsView, 1}, {m_preview, 1}, {m_filterDialog, 3}};
    for (int i = 0; i < children.size(); ++i) {
        m_splitter->addWidget(children.at(i).first);
        m_splitter->setStretchFactor(i, children.at(i).second);
        m_splitter->setCollapsible(i, false);
    }
    // A thin sunken line in the handles before the details view and before the preview.
    for (int i : {2, 3}) {
        auto *handleLayout = new QHBoxLayout(m_splitter->handle(i));
        handleLayout->setSpacing(0);
        handleLayout->setContentsMargins(0, 0, 0, 0);
        auto *line = new QFrame(m_splitter->handle(i));
        line->setFrameShape(QFrame::VLine);
        line->setFrameShadow(QFrame::Sunken);
        handleLayout->addWidget(line);
    }
}

QWidget *EventWidget::buildConsoleBar()
{
    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("consolebar"));
    m_liveButton = glyphButton(QStringLiteral("live"), LiveGlyph, tr("Toggle Event Live Mode"), bar);
    // Set before the connection below, so the list's own mode is not sent back to it.
    m_liveButton->setChecked(m_liveList->liveMode());
    connect(m_liveButton, &QToolButton::toggled, this,
            [this](bool checked) { m_liveList->setLiveMode(checked); });
    m_title = new QLabel(tr("Alarms Console"), bar);
    m_title->setObjectName(QStringLiteral("consoleLabel"));
    m_title->setAlignment(Qt::AlignCenter);
    // As the list's button: a narrow console cuts the title rather than widening its window.
    m_title->setMinimumWidth(1);
    setPixelSize(m_title, int(11 * fontFactor()));
    m_filterButton = glyphButton(QStringLiteral("filter"), FilterGlyph, tr("Event filter"), bar);
    connect(m_filterButton, &QToolButton::clicked, this, &EventWidget::onFilterClicked);

    auto *layout = new QHBoxLayout(bar);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_liveButton);
    layout->addStretch(1);
    layout->addWidget(m_title);
    layout->addStretch(1);
    layout->addWidget(m_filterButton);
    return bar;
}

// The strip's width is taken off first and the rest is split by whole-number division: a width of
// 910 leaves 900 and gives 400, 10, 100, 100 and 300. Other widths may lose a few pixels to
// rounding. The filter dialog's third is counted even while it is hidden.
QList<int> EventWidget::splitterSizes(int width)
{
    const int w = width - StripWidth;
    return {(4 * w) / 9, StripWidth, w / 9, w / 9, w / 3};
}

void EventWidget::setSplitterSizes()
{
    m_splitter->setSizes(splitterSizes(width()));
}

// isHidden tells whether the preview itself was hidden; isVisible would also be false while the
// whole console is not shown, and the glyph would be wrong.
void EventWidget::updateCollapseText()
{
    m_collapseButton->setText(QString(m_preview->isHidden() ? ExpandGlyph : CollapseGlyph));
}

// An unset hasData reads as false, so the details view stays hidden until loadDetails has had a
// device alarm.
void EventWidget::showPreviewSide()
{
    m_filterDialog->hide();
    m_preview->show();
    m_detailsView->setVisible(m_detailsView->property("hasData").toBool());
}

// With details shown beside the preview both panes toggle together; without them only the preview
// does, since a details view that is hidden and has no data stays hidden.
void EventWidget::onCollapseClicked()
{
    m_preview->setVisible(m_preview->isHidden());
    updateCollapseText();
    if (!m_detailsView->isHidden())
        m_detailsView->hide();
    else if (m_detailsView->property("hasData").toBool())
        m_detailsView->show();
}

void EventWidget::onFilterClicked(bool checked)
{
    // Only accepted criteria change the button's state.
    m_filterButton->setChecked(!checked);
    if (!m_filterDialog->isHidden()) {
        showPreviewSide();
    } else {
        // Hiding leaves hasData alone, which is how showPreviewSide knows later whether to bring
        // the details back.
        m_preview->hide();
        m_detailsView->hide();
        m_filterDialog->show();
    }
    updateCollapseText();
    setSplitterSizes();
}

// One criterion named Date is enough to search the history: a date with a camera goes to the
// history list, a camera alone to the live list. An empty list also reaches the live list, as its
// new criteria, and unchecks the filter button.
void EventWidget::onFilterAccepted()
{
    const QList<EventCriterion> criteria = m_filterDialog->criteria();
    const bool dated = std::any_of(criteria.cbegin(), criteria.cend(), [](const EventCriterion &c) {
        return c.name == QLatin1String("Date");
    });
    if (dated) {
        m_searchList->show();
        m_liveList->hide();
        // Live mode belongs to the live list, so its button is out of use while the history is
        // shown.
        m_liveButton->setEnabled(false);
        m_searchList->applyCriteria(criteria);
    } else {
        m_searchList->hide();
        m_liveList->show();
        m_liveButton->setEnabled(true);
        m_liveList->applyCriteria(criteria);
    }
    m_filterButton->setChecked(!criteria.isEmpty());
    showPreviewSide();
    updateCollapseText();
    setSplitterSizes();
}

void EventWidget::onFilterRejected()
{
    showPreviewSide();
    updateCollapseText();
    setSplitterSizes();
}

void EventWidget::onCriteriasCreated()
{
    m_filterDialog->setSearchFields(m_liveList->criterias());
    m_searchList->createCriterias();
}

void EventWidget::onFontSizeChanged()
{
    const int pixels = int(11 * fontFactor());
    for (QWidget *widget : {static_cast<QWidget *>(m_title), static_cast<QWidget *>(m_liveButton),
                            static_cast<QWidget *>(m_filterButton)})
        setPixelSize(widget, pixels);
}

void EventWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const int height = event->size().height();
    // A resize in width alone ends here, so it asks for no save.
    if (height <= 0 || !m_context || m_context->server().eventsHeight() == height)
        return;
    // Kept at once; written to the saved servers once the drag has come to rest.
    m_context->server().setEventsHeight(height);
    m_context->saveServerSoon();
}

void EventWidget::onShowDetails(EventListItem *item)
{
    m_detailsRetried = false;
    loadDetails(item);
}

// The row is read again from the shown list instead of being kept from the first load, so no
// pointer to a row that may be gone is used. m_detailsRetried lets this happen once per
// onShowDetails; otherwise a server that keeps refusing would be asked endlessly.
void EventWidget::refreshDetails(const QUrl &requestUrl, QAuthenticator *auth)
{
    // The page is asked again with the connection's credentials; refused again, it stays as it is.
    if (auth)
        *auth = QAuthenticator();
    if (m_detailsRetried) {
        // Only the path is logged: the query holds what authQuery added for the node.
        qWarning("The alarm details page %s still asks for credentials",
                 qPrintable(requestUrl.path()));
        return;
    }
    m_detailsRetried = true;
    if (!m_liveList->isHidden())
        loadDetails(m_liveList->selectedItem());
    else if (!m_searchList->isHidden())
        loadDetails(m_searchList->selectedItem());
    else
        loadDetails(nullptr);
}

void EventWidget::loadDetails(EventListItem *item)
{
    const QString connectorId = item ? item->cameraRef().connectorId() : QString();
    if (connectorId.isEmpty()) {
        m_detailsView->setProperty("hasData", false);
        m_detailsView->hide();
        m_detailsView->load(QUrl(QStringLiteral("about:home")));
        return;
    }
    // The preview's state stands for the whole side: while it is hidden, by the strip or by the
    // open filter dialog, the page loads unseen and hasData lets it appear later.
    m_detailsView->setVisible(!m_preview->isHidden());
    m_detailsView->setProperty("hasData", true);

    const int nodeId = item->data(EventListItem::NodeIdRole).toInt();
    OmConnection *master = m_context ? m_context->connection() : nullptr;
    OmConnection *node = master ? master->nodeConnection(nodeId) : nullptr;
    if (!node) {
        m_detailsView->load(QUrl(QStringLiteral("about:home")));
        return;
    }
    const QUrl serverUrl = master->nodeServer(nodeId).url();
    QUrl url;
    url.setScheme(serverUrl.scheme());
    url.setHost(serverUrl.host());
    // A port in the server's address wins; without one, http gives 80 and every other scheme 443.
    url.setPort(serverUrl.port(serverUrl.scheme() == QLatin1String("http") ? 80 : 443));
    // The connector identifier comes from the control channel: it stays one path segment.
    url.setPath(QStringLiteral("/api/v1.1/devices/%1/proxy/events")
                    .arg(QString::fromLatin1(QUrl::toPercentEncoding(connectorId))),
                QUrl::TolerantMode);
    QUrlQuery query = node->authQuery();
    const QString eventId = item->data(EventListItem::EventIdRole).toString();
    // The identifier alone names the event; without it the time and the type are sent in its
    // place.
    if (!eventId.isEmpty()) {
        query.addQueryItem(QStringLiteral("eventid"), eventId);
    } else {
        // The stored whole seconds become local time with milliseconds: 1700000000 is
        // 2023-11-14T22:13:20.000 where the local zone is UTC.
        query.addQueryItem(
            QStringLiteral("timestamp"),
            QDateTime::fromSecsSinceEpoch(item->data(EventListItem::TimeRole).toLongLong())
                .toString(Qt::ISODateWithMs));
        query.addQueryItem(QStringLiteral("type"), item->data(EventListItem::TypeRole).toString());
    }
    url.setQuery(query);
    QWebEngineHttpRequest request(url);
    request.setHeader("Accept-Language", AppState::language().toLatin1());
    m_detailsView->load(request);
}
