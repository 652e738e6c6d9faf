/*
 * Declares the panel whose setters take in the interval, the tags and the cursor time and whose
 * two signals ask the owner to move the cursor or to play. A time enters through setCursorTime, is
 * matched to a tag by the bar and leads to one picture request at a time. The picture is kept in
 * full size, apart from the scaled copy on the label.
 */
#pragma once

#include "connection/serverreply.h"
#include "records/tagmodel.h"

#include <QColor>
#include <QDateTime>
#include <QIcon>
#include <QMap>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

class QLabel;
class QMovie;
class QNetworkReply;
class QToolButton;
class TagBar;
class TagCount;

// The panel under a records cell's video: the current tag's picture and text, buttons to the
// previous and next tag and to play from the next one, a type filter, and the tag strip.
class TagTimeLine : public QWidget
{
    Q_OBJECT

public:
    explicit TagTimeLine(QWidget *parent = nullptr);

    void setInterval(const QDateTime &begin, const QDateTime &end);
    void setTags(const QList<TagModel> &tags);
    void setTagCounts(const QList<TagCount> &counts);
    void clearTags();
    void setCursorTime(const QDateTime &time);
    void showTag(const TagModel &tag);
    void showPlayingForward();
    void showStopped();
    void setButtonsDisabled(bool disabled);

    // The panel keeps these widgets; callers may use them but not delete them.
    TagBar *bar() const { return m_bar; }
    QWidget *toolbarRow() const { return m_row; }
    QLabel *pictureLabel() const { return m_pictureLabel; }
    QLabel *textLabel() const { return m_textLabel; }
    QToolButton *previousButton() const { return m_previousButton; }
    QToolButton *playButton() const { return m_playButton; }
    QToolButton *nextButton() const { return m_nextButton; }
    QToolButton *filterButton() const { return m_filterButton; }

signals:
    // A request with the time of the tag to go to; the panel's own cursor time has not changed
    // yet.
    void cursorMoved(QDateTime cursorTime);
    void playForwToggled(bool on);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void onPictureReply(const ServerReply::Answer &answer);
    void onFilterTriggered();
    void onPreviousToggled();
    void onNextToggled();
    void onPlayToggled(bool on);
    void showScaledPicture();

    TagBar *m_bar = nullptr;
    QWidget *m_row = nullptr;
    QLabel *m_pictureLabel = nullptr;
    QLabel *m_textLabel = nullptr;
    QToolButton *m_previousButton = nullptr;
    QToolButton *m_playButton = nullptr;
    QToolButton *m_nextButton = nullptr;
    QToolButton *m_filterButton = nullptr;
    QAction *m_alarmsAction = nullptr;
    QAction *m_snapshotsAction = nullptr;
    QPixmap m_picture;
    QMap<int, QColor> m_colors;
    QDateTime m_cursorTime;
    // The last tag found under the cursor; its time is compared so that the same tag is not loaded
    // again.
    TagModel m_shownTag;
    QIcon m_playIcon;
    QIcon m_pauseIcon;
    // The latest picture request, aborted when another tag is shown.
    QPointer<QNetworkReply> m_reply;
    // Goes up with each request; an answer carrying an older number is dropped.
    int m_pictureRequest = 0;
    QPointer<QMovie> m_loading;
};
