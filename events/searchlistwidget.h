#pragma once

#include "events/listwidget.h"
#include "events/searchcriterion.h"

#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QPointer>

class QNetworkReply;
class QPushButton;

// The history table of a metadata cell: the source's events matching the search criteria, a
// page at a time on both sides of the timeline cursor inside the chosen interval, older ones
// below, newer ones above. Without a cursor it only counts the matching events. Progress goes
// out as a text, the times of the loaded events as timeline marks.
class SearchListWidget : public ListWidget
{
    Q_OBJECT

public:
    static constexpr int PageSize = 10;
    // A held button stops loading once the table holds this many events.
    static constexpr int MaxRows = 10000;

    SearchListWidget(MetadataSource *cell, QWidget *parent = nullptr);
    ~SearchListWidget() override;

    // Stores the criteria and empties the list.
    void setCriteria(const QList<SearchCriterion> &criteria);
    QList<SearchCriterion> criteria() const { return m_criteria; }
    void setCursorTime(const QDateTime &time) { cursorTime = time; }
    void setInterval(const QDateTime &begin, const QDateTime &end);
    // The cell's display state: 3 history, 4 search criteria, 5 results, 6 results around the
    // cursor; it words the texts.
    void setMode(int mode) { m_mode = mode; }
    void setSingleSelection();
    // Pages on both sides of the cursor, or the counts without one.
    void reload();
    // Loads the next older page when there is one.
    bool fetchOlder();

    QPushButton *beforeButton() const { return m_before.button; }
    QPushButton *afterButton() const { return m_after.button; }
    QList<QDateTime> metadataTimes() const { return m_metadataTimes; }

public slots:
    void fetch(bool before, bool recursive);
    void fetch(bool before) { fetch(before, false); }

signals:
    void searchInfo(QString text);
    void metadataEvents(QList<QDateTime> metadataEvents);

private:
    struct Side
    {
        QPushButton *button = nullptr;
        QPointer<QNetworkReply> reply;
        QJsonValue paging;
        // The paging of the pending request.
        QJsonObject sent;
        int total = 0;
        int loaded = 0;
    };
    struct Count
    {
        QPointer<QNetworkReply> reply;
        int value = -1;
    };

    QNetworkReply *send(const QDateTime &lower, const QDateTime &upper, bool descOrder,
                        const QJsonObject &paging);
    void requestCount(bool inInterval);
    void onCountFinished(bool inInterval, QNetworkReply *reply);
    void onFetchFinished(bool before, QNetworkReply *reply, bool recursive);
    void endSide(Side &side);
    void showProgress();
    // Forgets a pending reply so that its end is not taken for an answer, then aborts it.
    static void drop(QPointer<QNetworkReply> &reply);

    QList<SearchCriterion> m_criteria;
    Side m_before;
    Side m_after;
    // The after side's first page is asked again at most once per search.
    bool m_afterRefetched = false;
    QDateTime cursorTime;
    QDateTime intervalBegin;
    QDateTime intervalEnd;
    QList<QDateTime> m_metadataTimes;
    Count m_intervalCount;
    Count m_totalCount;
    int m_mode = 3;
};
