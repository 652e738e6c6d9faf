#include "mosaic/playerlink.h"

#include "connection/omconnection.h"
#include "mosaic/grouplayout.h"
#include "mosaic/grouplayoutitem.h"
#include "mosaic/groupwidget.h"
#include "records/recordscell.h"
#include "servertree/servertab.h"
#include "servertree/serverwidget.h"
#include "session/context.h"
#include "windows/mainwindow.h"

#include <QGuiApplication>
#include <QScreen>
#include <QStringList>
#include <QUrlQuery>

namespace {

constexpr qint64 HalfPeriodMs = 1800000;
constexpr qint64 ShortestPeriodMs = 10000;

int defaultedPort(const QUrl &url)
{
    return url.port(url.scheme() == QLatin1String("http") ? 80 : 443);
}

// A query item in milliseconds; -1 when absent, not a number or not a date the client shows.
qint64 milliseconds(const QUrlQuery &query, const QString &key)
{
    if (!query.hasQueryItem(key))
        return -1;
    bool ok = false;
    const qint64 value = query.queryItemValue(key).toLongLong(&ok, 10);
    if (!ok || !QDateTime::fromMSecsSinceEpoch(value, Qt::UTC).isValid())
        return -1;
    // Within the years the date widgets show, so that sums and differences cannot overflow.
    static const qint64 latest = QDateTime(QDate(9999, 12, 31), QTime(0, 0), Qt::UTC).toMSecsSinceEpoch();
    return value < -latest || value > latest ? -1 : value;
}

} // namespace

PlayerLink PlayerLink::parse(const QUrl &url, const QDateTime &now)
{
    PlayerLink link;
    const QString path = url.path();
    const QStringList parts = path.split(QLatin1Char('/'), Qt::KeepEmptyParts);
    if (!path.startsWith(QLatin1String("/player")) || parts.size() != 4)
        return link;
    link.m_valid = true;
    link.m_kind = parts.at(2);
    link.m_cameraId = parts.at(3).toInt();
    link.m_host = url.host();
    link.m_port = defaultedPort(url);

    const QUrlQuery query(url);
    const qint64 timestamp = milliseconds(query, QStringLiteral("timestamp"));
    qint64 start = milliseconds(query, QStringLiteral("start"));
    qint64 stop = milliseconds(query, QStringLiteral("stop"));
    qint64 t = 0;
    if (timestamp > 0)
        t = timestamp;
    else if (start >= 1 && stop >= 1 && stop - start > ShortestPeriodMs)
        t = start + (stop - start) / 2;
    else
        t = now.toMSecsSinceEpoch() - 3600 * 1000;
    if (start < 1 || start > t)
        start = t - HalfPeriodMs;
    if (stop < 1 || stop < t)
        stop = t + HalfPeriodMs;
    if (stop - start <= ShortestPeriodMs) {
        start = t - HalfPeriodMs;
        stop = t + HalfPeriodMs;
    }
    link.m_moment = t;
    link.m_start = start;
    link.m_stop = stop;
    return link;
}

OmConnection *PlayerLink::connectionOf(OmConnection *master) const
{
    if (!m_valid || !master)
        return nullptr;
    for (OmConnection *connection : master->connections()) {
        const QUrl url = connection->server().url();
        if (url.host() == m_host && defaultedPort(url) == m_port)
            return connection;
    }
    return nullptr;
}

void PlayerLink::open(const QSharedPointer<Context> &context, const QUrl &url)
{
    const PlayerLink link = parse(url);
    OmConnection *master = context ? context->connection() : nullptr;
    const OmConnection *node = link.connectionOf(master);
    if (!node)
        return;

    auto *window = new MainWindow;
    ServerTab *tab = window->serverTab(window->addServerTab(context->server()));
    ServerWidget *pane = tab ? tab->widget() : nullptr;
    if (pane) {
        pane->setTreeVisible(false);
        pane->setEventWidgetVisible(false);
        pane->setContent(GroupContent::fromLayout(Layout(QList<QList<int>>{{0}})));
    }
    const GroupWidget *group = tab ? tab->findChild<GroupWidget *>() : nullptr;
    GroupLayoutItem *slot = group ? group->groupLayout()->item(0) : nullptr;
    if (!slot) {
        window->close();
        return;
    }
    auto *cell = new RecordsCell(context, nullptr);
    slot->setWidget(cell, true);

    QRect geometry(0, 0, 640, 360);
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        geometry.moveCenter(screen->geometry().center());
    window->setGeometry(geometry);
    window->show();

    OmCameraRef ref(master->rootId(), node->nodeId(), link.cameraId());
    const QDateTime moment = QDateTime::fromMSecsSinceEpoch(link.moment(), Qt::UTC);
    ref.setHasTime(true);
    ref.setTime(moment);
    cell->setCamera(ref);
    cell->setInterval(QDateTime::fromMSecsSinceEpoch(link.start(), Qt::UTC),
                      QDateTime::fromMSecsSinceEpoch(link.stop(), Qt::UTC), moment);
    if (link.kind() == QLatin1String("alarm"))
        cell->setBar(AlarmBar);
}
