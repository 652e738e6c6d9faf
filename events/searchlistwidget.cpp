/*
 * Loads the metadata events that match a set of criteria into the table, page by page on both
 * sides of a cursor time, or only counts them when there is no cursor. setCriteria clears the
 * previous search but asks nothing; reload then sends the requests with the interval and cursor in
 * force. Each side keeps its own paging, pending reply and totals, and its button, while checked,
 * chains one page to the next. A new request on a side first drops the one still pending, so that
 * a late answer cannot mix in. Both sides share the MaxRows cap.
 */
#include "events/searchlistwidget.h"

#include "connection/omconnection.h"
#include "connection/serverreply.h"
#include "core/utils.h"
#include "events/event.h"
#include "events/metadatasource.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkReply>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

QJsonObject criterion(const QString &name, const QString &comparator, const QJsonValue &value)
{
    return QJsonObject{{QStringLiteral("name"), name},
                       {QStringLiteral("comparator"), comparator},
                       {QStringLiteral("value"), value}};
}

QJsonObject limitOnly(int limit)
{
    return QJsonObject{{QStringLiteral("limit"), limit}};
}

} // namespace

SearchListWidget::SearchListWidget(MetadataSource *cell, QWidget *parent) : ListWidget(cell, parent)
{
    table()->setSelectionMode(QAbstractItemView::ExtendedSelection);
    setAutoScroll(false);
    setInsertAtTop(false);
    m_before.button = new QPushButton(tr("Load events that took place before the Timeline Cursor"), this);
    m_after.button = new QPushButton(tr("Load events that took place after the Timeline Cursor"), this);
    for (QPushButton *button : {m_before.button, m_after.button}) {
        button->setObjectName(QStringLiteral("loadmore"));
        button->setCheckable(true);
        button->setEnabled(false);
    }
    // The cast is unchecked: it relies on the base class having installed a QVBoxLayout. Later
    // events are loaded from above the table, earlier ones from below it.
    auto *box = static_cast<QVBoxLayout *>(layout());
    box->insertWidget(0, m_after.button);
    box->addWidget(m_before.button);
    // Unchecking ends a chain at its next answer.
    connect(m_before.button, &QPushButton::toggled, this, [this](bool on) {
        if (on)
            fetch(true, true);
    });
    connect(m_after.button, &QPushButton::toggled, this, [this](bool on) {
        if (on)
            fetch(false, true);
    });
}

SearchListWidget::~SearchListWidget()
{
    // Aborts what is still pending while the members used by the reply handlers exist.
    for (QPointer<QNetworkReply> *reply :
         {&m_before.reply, &m_after.reply, &m_intervalCount.reply, &m_totalCount.reply})
        drop(*reply);
}

void SearchListWidget::drop(QPointer<QNetworkReply> &reply)
{
    if (QNetworkReply *pending = reply.data()) {
        // The pointer is cleared and the signals are cut before the abort, because abort emits
        // finished at once and would run the handler of a request that no longer counts.
        reply = nullptr;
        pending->disconnect();
        pending->abort();
        pending->deleteLater();
    }
}

void SearchListWidget::setCriteria(const QList<SearchCriterion> &criteria)
{
    m_criteria = criteria;
    clear();
    for (Side *side : {&m_before, &m_after}) {
        drop(side->reply);
        // A null paging makes the next fetch ask for the first page.
        side->paging = QJsonValue();
        side->total = 0;
        side->loaded = 0;
        const QSignalBlocker blocker(side->button);
        side->button->setChecked(false);
        side->button->setEnabled(false);
    }
    m_afterRefetched = false;
    // fetch disables the table until its answer arrives. The replies dropped above will never
    // reach onFetchFinished, so it is enabled again here.
    table()->setEnabled(true);
    m_metadataTimes.clear();
    emit metadataEvents(m_metadataTimes);
}

void SearchListWidget::setInterval(const QDateTime &begin, const QDateTime &end)
{
    // Requests already sent keep their bounds; the new ones apply from the next request on.
    intervalBegin = begin;
    intervalEnd = end;
}

void SearchListWidget::setSingleSelection()
{
    table()->setSelectionMode(QAbstractItemView::SingleSelection);
}

// Starts the requests for the current criteria. Rows and paging are left as they are, so a search
// from the beginning needs setCriteria first.
void SearchListWidget::reload()
{
    for (Side *side : {&m_before, &m_after}) {
        const QSignalBlocker blocker(side->button);
        side->button->setChecked(false);
        side->button->setEnabled(false);
    }
    if (cursorTime.isValid()) {
        fetch(true, false);
        fetch(false, false);
        return;
    }
    // Both counts are marked unknown before either request goes out, so that the message waits for
    // two new answers.
    m_intervalCount.value = -1;
    m_totalCount.value = -1;
    requestCount(true);
    requestCount(false);
}

bool SearchListWidget::fetchOlder()
{
    // The enabled button doubles as the sign that an earlier page remains. A call while a page is
    // still loading drops that request and asks for the same page again.
    if (!m_before.button->isEnabled())
        return false;
    fetch(true, false);
    return true;
}

// Posts one search and returns its reply, or null when there is no cell or no connection. An
// invalid bound leaves that end open, which is how the total count covers all times.
QNetworkReply *SearchListWidget::send(const QDateTime &lower, const QDateTime &upper,
                                      bool descOrder, const QJsonObject &paging)
{
    OmConnection *connection = m_cell ? m_cell->connection() : nullptr;
    if (!connection)
        return nullptr;
    QJsonArray criteria;
    for (const SearchCriterion &stored : qAsConst(m_criteria))
        criteria.append(criterion(stored.name, stored.comparator, QJsonValue::fromVariant(stored.value)));
    // The lower bound is exclusive and the upper one inclusive. The two sides of the cursor
    // therefore share no event: one exactly at the cursor time belongs to the before side.
    if (lower.isValid())
        criteria.append(criterion(QStringLiteral("timestamp"), QStringLiteral(">"),
                                  lower.toString(Qt::ISODateWithMs)));
    if (upper.isValid())
        criteria.append(criterion(QStringLiteral("timestamp"), QStringLiteral("<="),
                                  upper.toString(Qt::ISODateWithMs)));
    const QJsonObject body{{QStringLiteral("criteria"), criteria},
                           {QStringLiteral("paging"), paging},
                           {QStringLiteral("descOrder"), descOrder}};
    QUrl url;
    // In decoded mode a percent sign in the source id is taken literally, not as the start of an
    // escape.
    url.setPath(QStringLiteral("/api/v1.1/devices/%1/proxy/events/search").arg(m_cell->sourceId()),
                QUrl::DecodedMode);
    url.setQuery(connection->authQuery());
    return connection->request(url, QStringLiteral("POST"),
                               QJsonDocument(body).toJson(QJsonDocument::Compact),
                               QStringLiteral("application/json"), nullptr, nullptr);
}

void SearchListWidget::requestCount(bool inInterval)
{
    Count &count = inInterval ? m_intervalCount : m_totalCount;
    drop(count.reply);
    // Only the total in the answer is used, so a page of one event is enough.
    QNetworkReply *reply = inInterval ? send(intervalBegin, intervalEnd, false, limitOnly(1))
                                      : send(QDateTime(), QDateTime(), false, limitOnly(1));
    if (!reply)
        return;
    count.reply = reply;
    connect(reply, &QNetworkReply::finished, this,
            [this, inInterval, reply] { onCountFinished(inInterval, reply); });
}

// Stores one of the two counts and reports once both are known, whichever comes first. After a
// failure the count stays at -1 and the combined message is not sent.
void SearchListWidget::onCountFinished(bool inInterval, QNetworkReply *reply)
{
    Count &count = inInterval ? m_intervalCount : m_totalCount;
    count.reply = nullptr;
    // The deletion waits for the event loop, so the reply can still be read below.
    reply->deleteLater();
    const ServerReply::Answer answer = ServerReply::read(reply);
    if (!answer.ok()) {
        // A count that failed is no count of 0.
        qWarning("metadata event count failed: %s", qPrintable(answer.error));
        emit searchInfo(tr("The search failed: %1").arg(answer.error));
        return;
    }
    count.value = jsonObject(answer.body).value(QLatin1String("total")).toInt();
    if (m_intervalCount.value < 0 || m_totalCount.value < 0)
        return;
    if (m_mode == 4) {
        emit searchInfo(tr("There are %1 metadata events in the selected interval (in total, there are %2 events).")
                            .arg(m_intervalCount.value)
                            .arg(m_totalCount.value));
    } else if (m_mode == 5) {
        // The first arg fills both places of %1, the second fills %2.
        emit searchInfo(tr("There are %1 results that match your search criteria. And among these %1 results, there are %2 results in the interval you selected.")
                            .arg(m_totalCount.value)
                            .arg(m_intervalCount.value));
    }
}

// Asks for the side's next page: before runs from the interval's begin to the cursor, newest
// first, after from the cursor to the interval's end, oldest first. When recursive is set, the
// answer may ask for the page that follows.
void SearchListWidget::fetch(bool before, bool recursive)
{
    Side &side = before ? m_before : m_after;
    drop(side.reply);
    QJsonObject paging = limitOnly(PageSize);
    if (!side.paging.isNull()) {
        paging = side.paging.toObject();
        // A paging without a positive limit gets the usual page size.
        if (paging.value(QLatin1String("limit")).toInt() <= 0)
            paging.insert(QStringLiteral("limit"), PageSize);
        side.paging = paging;
    }
    QNetworkReply *reply = before ? send(intervalBegin, cursorTime, true, paging)
                                  : send(cursorTime, intervalEnd, false, paging);
    if (!reply)
        return;
    side.reply = reply;
    // Kept to compare with the next page the server offers, so that a repeated page ends the side.
    side.sent = paging;
    connect(reply, &QNetworkReply::finished, this,
            [this, before, reply, recursive] { onFetchFinished(before, reply, recursive); });
    table()->setEnabled(false);
}

// Forgets the paging and releases the button without emitting toggled. The caller also disables
// the button, since a fetch with null paging would start again at the first page.
void SearchListWidget::endSide(Side &side)
{
    side.paging = QJsonValue();
    if (side.button->isChecked()) {
        const QSignalBlocker blocker(side.button);
        side.button->setChecked(false);
    }
}

void SearchListWidget::onFetchFinished(bool before, QNetworkReply *reply, bool recursive)
{
    Side &side = before ? m_before : m_after;
    side.reply = nullptr;
    reply->deleteLater();
    // Both sides may be loading at once; the table is usable again only when neither waits for an
    // answer.
    table()->setEnabled(!m_before.reply && !m_after.reply);
    const ServerReply::Answer answer = ServerReply::read(reply);
    if (!answer.ok()) {
        // The paging stays, so that the operator can try again; a chain stops here.
        qWarning("metadata event search failed: %s", qPrintable(answer.error));
        if (side.button->isChecked()) {
            const QSignalBlocker blocker(side.button);
            side.button->setChecked(false);
        }
        // A failed first page has no stored paging, so its button stays disabled.
        side.button->setEnabled(!side.paging.isNull());
        emit searchInfo(tr("The search failed: %1").arg(answer.error));
        return;
    }
    const QJsonObject object = jsonObject(answer.body);
    const QJsonArray events = object.value(QLatin1String("events")).toArray();
    const QJsonObject paging = object.value(QLatin1String("paging")).toObject();
    const int total = object.value(QLatin1String("total")).toInt();

    if (!before && m_after.loaded == 0 && !m_afterRefetched && paging.contains(QLatin1String("next"))) {
        const QJsonObject next = paging.value(QLatin1String("next")).toObject();
        if (next.value(QLatin1String("limit")).toInt() == next.value(QLatin1String("offset")).toInt()) {
            // The first page the server gave is its oldest: the latest ones are wanted first.
            m_afterRefetched = true;
            // With pages of 50 and 230 events, the first answer offers offset 50 and limit 50 as
            // next. It is discarded and offset 180 is asked instead, which gives events 180 to
            // 229. The flag set above keeps this from happening twice.
            m_after.paging = QJsonObject{{QStringLiteral("limit"), PageSize},
                                         {QStringLiteral("offset"), qMax(0, total - PageSize)}};
            fetch(false, false);
            return;
        }
    }

    side.total = total;
    setInsertAtTop(!before);
    // Before: newest first, each row below the others; after: oldest first, each on top.
    const bool desc = events.size() > 1
        && Event(events.last().toObject()).time() < Event(events.first().toObject()).time();
    // Works for either order the server may use. A before page of 10:05, 10:04 is read as it
    // stands and appended; an after page of 10:06, 10:07 is also read as it stands, and 10:07 ends
    // on top. Pages in the opposite order are read from the end.
    const bool forward = desc != !before;
    bool full = false;
    for (int n = 0; n < events.size(); ++n) {
        if (table()->rowCount() >= MaxRows) {
            full = true;
            break;
        }
        Event event(events.at(forward ? n : events.size() - 1 - n).toObject());
        applyTypeLabel(event);
        addEventRow(event);
        // Oldest first, also when the after side's later pages go back in time.
        m_metadataTimes.insert(std::upper_bound(m_metadataTimes.begin(), m_metadataTimes.end(),
                                                event.time()) - m_metadataTimes.begin(),
                               event.time());
        ++side.loaded;
    }

    bool more = false;
    // A page without events, or a next page that is the one just asked, would be asked forever.
    const bool stuck = events.isEmpty() || paging.value(QLatin1String("next")).toObject() == side.sent;
    if (stuck) {
        endSide(side);
    } else if (before) {
        if (paging.contains(QLatin1String("next"))) {
            m_before.paging = paging.value(QLatin1String("next"));
            more = true;
        } else {
            endSide(m_before);
        }
    } else if (m_after.loaded < m_after.total) {
        // The after side works backwards from its newest page. With pages of 50 and 230 events, 50
        // loaded leave 180, so offset 130 is next; when 30 remain, a limit of 30 without an offset
        // takes just those and none twice.
        const int remaining = m_after.total - m_after.loaded;
        m_after.paging = remaining <= PageSize
            ? QJsonObject{{QStringLiteral("limit"), remaining}}
            : QJsonObject{{QStringLiteral("offset"), remaining - PageSize},
                          {QStringLiteral("limit"), PageSize}};
        more = true;
    } else {
        endSide(m_after);
    }
    // The loop notices the cap only when another event is waiting, so a page that fills the table
    // exactly is caught here.
    full = full || table()->rowCount() >= MaxRows;
    if (full && more) {
        // Loading stops at the cap; the paging stays for no one to follow.
        more = false;
        endSide(side);
    }
    side.button->setEnabled(more);

    if (full)
        emit searchInfo(tr("The list holds its maximum of %1 events: narrow the search to see the others.")
                            .arg(MaxRows));
    else
        showProgress();
    emit metadataEvents(m_metadataTimes);
    // The button is looked at again for every page, so unchecking it ends the chain after the
    // current answer. At the cap more is false, which ends it too.
    if (recursive && more && side.button->isChecked())
        fetch(before, true);
}

// Adds up both sides. Until the second side has answered, the sums cover only the first, and its
// answer brings a new message.
void SearchListWidget::showProgress()
{
    const int loaded = m_after.loaded + m_before.loaded;
    const int total = m_before.total + m_after.total;
    if (total <= 0)
        emit searchInfo(tr("No results."));
    else if (m_mode == 3)
        emit searchInfo(tr("The search displays %1 results out of %2 total results returned.").arg(loaded).arg(total));
    else
        emit searchInfo(tr("You have loaded %1 results (as a reminder, there are %2 results in the interval you have chosen).")
                            .arg(loaded)
                            .arg(total));
}
