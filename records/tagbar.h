#pragma once

#include "records/tagcount.h"
#include "records/tagmodel.h"

#include <QColor>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QTimer>
#include <QWidget>

// The thin strip under a records cell's video: each alarm or snapshot of the interval drawn as
// its capture window, or, for long intervals, the counts of each period. It finds the tag at,
// before or after a time, and announces the tag the mouse rests on.
class TagBar : public QWidget
{
    Q_OBJECT

public:
    explicit TagBar(QWidget *parent = nullptr);

    void setInterval(const QDateTime &begin, const QDateTime &end);
    void setTags(const QList<TagModel> &tags);
    void setTagCounts(const QList<TagCount> &counts);
    void setFilter(int mask);
    void applyFilter();
    void setColors(const QMap<int, QColor> &colors);

    TagModel currentTag(const QDateTime &time);
    TagModel previousTag(const QDateTime &time);
    TagModel nextTag(const QDateTime &time);
    void locate(const QDateTime &time, int &previous, int &current, int &next) const;

    qint64 spanMsecs() const;
    qint64 toPixels(qint64 ms) const;
    qint64 toMsecs(int px) const;

    int captureWindow() const { return m_captureWindow; }
    int filter() const { return m_filter; }
    const QList<TagModel> &tags() const { return m_tags; }
    const QList<TagCount> &counts() const { return m_counts; }
    int previousIndex() const { return m_previous; }
    int currentIndex() const { return m_current; }
    int nextIndex() const { return m_next; }

signals:
    void tagToShow(TagModel tag);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void updateCaptureWindow();
    void showTagUnderCursor();
    qint64 halfWindow() const { return m_captureWindow / 2; }
    bool isBefore(const QDateTime &time, int index) const;
    bool isAfter(const QDateTime &time, int index) const;
    bool isIn(const QDateTime &time, int index) const;
    TagModel tagAt(int index) const;
    void logIndices(bool found) const;

    QDateTime m_begin;
    QDateTime m_end;
    QList<TagModel> m_allTags;
    QList<TagModel> m_tags;
    QList<TagCount> m_counts;
    int m_filter = 3;
    QMap<int, QColor> m_colors;
    int m_captureWindow = 0;
    int m_previous = -1;
    int m_current = -1;
    int m_next = -1;
    QTimer m_hoverTimer;
};
