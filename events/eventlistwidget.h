#pragma once

#include "events/eventcriterion.h"
#include "events/searchfield.h"
#include "model/groupcontent.h"

#include <QDateTime>
#include <QJsonObject>
#include <QMap>
#include <QMetaObject>
#include <QPointer>
#include <QSharedPointer>
#include <QTimer>
#include <QWidget>

#include <ctime>
#include <optional>

class Context;
class EventFilterProxyModel;
class EventListItem;
class EventListModel;
class OmConnection;
class QNetworkReply;
class QPushButton;
class QStandardItem;
class QTreeEvent;

// The base of the two alarm lists of the console: the rows, their view and filter, the preview
// and details of the selected alarm, opening an alarm's camera, the fields the filter dialog may
// offer, and the paged reading of the server's alarm history.
class EventListWidget : public QWidget
{
    Q_OBJECT

public:
    static constexpr int DefaultPageSize = 20;

    EventListWidget(const QSharedPointer<Context> &context, QWidget *parent = nullptr);
    ~EventListWidget() override;

    QSize sizeHint() const override;

    virtual void applyCriteria(const QList<EventCriterion> &criteria) = 0;
    // One record of the alarm history of one connection becomes a row.
    virtual void addEvent(OmConnection *connection, const QJsonObject &record);
    virtual QModelIndex mapToSource(const QModelIndex &proxyIndex) const = 0;
    // Asks every connection of the tree for its next history page.
    virtual void loadMore();

    // The row of the first selected index, column 0; null when nothing is selected.
    EventListItem *selectedItem() const;
    void createCriterias();
    QList<SearchField> criterias() const { return m_criterias; }

    EventListModel *model() const { return m_model; }
    EventFilterProxyModel *proxy() const { return m_proxy; }
    QTreeEvent *view() const { return m_view; }
    QPushButton *loadMoreButton() const { return m_loadMoreButton; }

signals:
    void previewAlarm(int cameraId, time_t timestamp, int nodeId);
    void openRequested(GroupContent content, bool inNewWindow);
    void criteriasCreated();
    void showDetails(EventListItem *item);

protected:
    void leaveEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

    // One request per connection of the tree that is connected and has none pending; with
    // firstPagesOnly, only of those that have not asked their first page, or lost it.
    void loadHistory(int limit, const QDateTime &to, bool firstPagesOnly = false);
    // The first history page of each connection that has not had it yet.
    void loadFirstPages();
    // Gives each connection of the tree its history cursor; a node's new connection starts afresh.
    void trackHistoryConnections();
    // Forgets the history read so far and drops the requests still running: their answers
    // belong to an earlier search.
    void resetHistory();
    // Whether the first connection of the tree has received nothing and asked nothing yet.
    bool historyUnasked() const;

    // The six cells of a row, each carrying the time, the server and the camera.
    QList<QStandardItem *> newRow(const QStringList &texts, const QDateTime &alarmTime,
                                  const OmCameraRef &cameraRef) const;
    // The row of a history record, empty without a connection holding cameras.
    QList<QStandardItem *> historyRow(OmConnection *connection, const QJsonObject &record) const;
    // Whether a history record tells an alarm still going on that waits for its acknowledgement
    // by hand: an operator would acknowledge it with the row's button.
    static bool waitsForAcknowledgement(const QJsonObject &record);
    // The alarm time in the reporting server's zone with the profile's date format, to the second.
    static QString alarmTimeText(const QDateTime &alarmTime, const OmConnection *connection);
    // The texts of the state word ("0" ended, "1", "2" continued) and of the acknowledgement
    // word ("0" no record, "1" by hand, "2" automatic) of an alarm; empty for other words.
    static QString stateText(const QString &word);
    static QString acknowledgementText(const QString &word);
    // The acknowledgement cell of an alarm an operator has acknowledged.
    static QString acknowledgedText();
    // The acknowledgement cell of an alarm to acknowledge by hand that ended without it.
    static QString unacknowledgedText();
    // The column-0 item of the source row of a view index, null when it is no alarm cell.
    EventListItem *itemAt(const QModelIndex &proxyIndex) const;
    // Previews are asked only while the list is shown; the last one asked while it was hidden
    // (the alarm of another server's tab) is asked when it shows again.
    void emitPreview(int cameraId, time_t timestamp, int nodeId);

    QSharedPointer<Context> m_context;
    EventListModel *m_model = nullptr;
    QTreeEvent *m_view = nullptr;
    EventFilterProxyModel *m_proxy = nullptr;
    QPushButton *m_loadMoreButton = nullptr;
    QTimer m_previewTimer;
    QMetaObject::Connection m_previewConnection;
    QList<SearchField> m_criterias;
    QMap<QString, int> m_criteriaColumns;
    int m_pageSize = DefaultPageSize;
    QDateTime m_historyEnd;
    // Camera ids to ask per node id; empty means no restriction.
    QMap<int, QString> m_cameraFilter;

private:
    struct PreviewRequest
    {
        int cameraId;
        time_t timestamp;
        int nodeId;
    };

    // What the history of one node of the tree has given so far.
    struct HistoryCursor
    {
        QPointer<OmConnection> connection;
        int offset = 0;
        bool asked = false;
        QPointer<QNetworkReply> pending;
    };

    // The cursor of the connection's node; a new connection object of a node starts afresh.
    HistoryCursor &cursorFor(OmConnection *connection);
    void onHistoryReply(QNetworkReply *reply, int nodeId, int limit);
    void onSelectedIndex(const QModelIndex &proxyIndex);
    void openItem(EventListItem *item, bool inNewWindow);
    void dropPendingHistory();

    QMap<int, HistoryCursor> m_offsets;
    std::optional<PreviewRequest> m_withheldPreview;
};
