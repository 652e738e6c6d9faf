/*
 * Shows the tag at the playback cursor with its picture and text, and turns button clicks into
 * requests to move the cursor or to play. The owner feeds in the interval, the tags and the cursor
 * time; TagBar answers which tag is current, previous or next. A new current tag goes from
 * setCursorTime to showTag, which fetches the picture, and on to onPictureReply, which scales it
 * into the label. Clicks emit cursorMoved and playForwToggled and leave the stored cursor time
 * alone; it changes when setCursorTime is called.
 */
#include "records/tagtimeline.h"

#include "connection/omconnection.h"
#include "connection/serverreply.h"
#include "records/playbacksettings.h"
#include "records/tagbar.h"
#include "records/tagcount.h"

#include <QDebug>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMovie>
#include <QNetworkReply>
#include <QSignalBlocker>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Checkable, so that each click flips the state and emits toggled; the previous and next slots
// ignore the state and take a step on either flip.
QToolButton *tagButton(QWidget *parent, const QString &toolTip, const QIcon &icon)
{
    auto *button = new QToolButton(parent);
    button->setToolTip(toolTip);
    button->setIcon(icon);
    button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    button->setCheckable(true);
    button->setObjectName(QStringLiteral("play"));
    return button;
}

} // namespace

TagTimeLine::TagTimeLine(QWidget *parent)
    : QWidget(parent)
    , m_playIcon(PlaybackSettings::icon(QStringLiteral("ic_player_playforw_dark"),
                                        QStringLiteral("ic_player_playforw_dark_disabled")))
    , m_pauseIcon(PlaybackSettings::icon(QStringLiteral("ic_player_pause")))
{
    m_colors.insert(TagModel::Alarm, QColor(0xD0, 0x01, 0x1B));
    m_colors.insert(TagModel::Snapshot, QColor(0x9A, 0x16, 0xC1));

    m_bar = new TagBar(this);
    m_bar->setColors(m_colors);
    m_bar->setFixedHeight(30);

    m_row = new QWidget(this);
    m_pictureLabel = new QLabel(m_row);
    // Ignored in both directions, so that the pixmap's size has no say in the layout. Otherwise a
    // picture scaled to the label could in turn resize the label.
    m_pictureLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    m_pictureLabel->installEventFilter(this);
    m_textLabel = new QLabel(m_row);
    m_textLabel->setWordWrap(true);
    // Descriptions and comments come from the server: never read as markup.
    m_textLabel->setTextFormat(Qt::PlainText);

    m_previousButton = tagButton(m_row, tr("Previous Tag"),
                                 PlaybackSettings::icon(QStringLiteral("ic_player_prev_tag"),
                                                        QStringLiteral("ic_player_prev_tag_disabled")));
    m_playButton = tagButton(m_row, tr("Play Forward"), m_playIcon);
    m_nextButton = tagButton(m_row, tr("Next Tag"),
                             PlaybackSettings::icon(QStringLiteral("ic_player_next_tag"),
                                                    QStringLiteral("ic_player_next_tag_disabled")));
    m_filterButton = tagButton(m_row, tr("Filter"),
                               PlaybackSettings::icon(QStringLiteral("ic_player_filter_tag"),
                                                      QStringLiteral("ic_player_filter_tag_disabled")));
    m_filterButton->setPopupMode(QToolButton::InstantPopup);

    auto *menu = new QMenu(m_filterButton);
    m_alarmsAction = menu->addAction(tr("Alarms"));
    m_snapshotsAction = menu->addAction(tr("Snapshots"));
    for (QAction *action : {m_alarmsAction, m_snapshotsAction}) {
        action->setCheckable(true);
        action->setChecked(true);
        connect(action, &QAction::triggered, this, &TagTimeLine::onFilterTriggered);
    }
    m_filterButton->setMenu(menu);

    connect(m_previousButton, &QToolButton::toggled, this, &TagTimeLine::onPreviousToggled);
    connect(m_nextButton, &QToolButton::toggled, this, &TagTimeLine::onNextToggled);
    connect(m_playButton, &QToolButton::toggled, this, &TagTimeLine::onPlayToggled);
    m_previousButton->setEnabled(false);
    m_nextButton->setEnabled(false);

    auto *pictureColumn = new QVBoxLayout;
    pictureColumn->setSpacing(0);
    pictureColumn->setContentsMargins(0, 0, 0, 0);
    pictureColumn->addWidget(m_pictureLabel, 3);
    pictureColumn->addWidget(m_textLabel, 0);

    auto *rowLayout = new QHBoxLayout(m_row);
    rowLayout->setSpacing(2);
    rowLayout->setContentsMargins(3, 3, 3, 3);
    rowLayout->addLayout(pictureColumn, 9);
    rowLayout->addStretch();
    rowLayout->addWidget(m_previousButton, 1);
    rowLayout->addWidget(m_playButton, 1);
    rowLayout->addWidget(m_nextButton, 1);
    rowLayout->addStretch();
    rowLayout->addWidget(m_filterButton, 9, Qt::AlignRight | Qt::AlignTop);

    auto *panel = new QVBoxLayout(this);
    panel->setSpacing(0);
    panel->setContentsMargins(0, 0, 0, 0);
    panel->addWidget(m_row, 1);
    panel->addWidget(m_bar, 0);

    connect(m_bar, &TagBar::tagToShow, this, &TagTimeLine::showTag);
}

// Content ----------------------------------------------------------------------------------------

void TagTimeLine::setInterval(const QDateTime &begin, const QDateTime &end)
{
    m_bar->setInterval(begin, end);
}

void TagTimeLine::setTags(const QList<TagModel> &tags)
{
    m_bar->setTags(tags);
    m_row->show();
}

// Counts go to the bar alone; the picture and buttons stay hidden until setTags brings the row
// back.
void TagTimeLine::setTagCounts(const QList<TagCount> &counts)
{
    m_bar->setTagCounts(counts);
    m_row->hide();
}

void TagTimeLine::clearTags()
{
    m_bar->setTags(QList<TagModel>());
    m_row->hide();
}

// Tags are told apart by their time, so that the picture is fetched once per tag and not at every
// position. An empty tag from the bar leaves the last picture in place.
void TagTimeLine::setCursorTime(const QDateTime &time)
{
    m_cursorTime = time;
    const TagModel tag = m_bar->currentTag(time);
    if (tag.time.isValid() && tag.time != m_shownTag.time) {
        m_shownTag = tag;
        showTag(tag);
    }
}

// Picture ----------------------------------------------------------------------------------------

void TagTimeLine::showTag(const TagModel &tag)
{
    // Asked first: with no connection there is nothing to fetch from, and the picture and text on
    // show stay as they are.
    OmConnection *connection = tag.connection();
    if (!connection) {
        qDebug() << "Error tag.connection() == Q_NULLPTR";
        return;
    }
    m_textLabel->setText(tag.text);
    // Dropped at once, or showEvent during the load would put the old picture over the animation.
    m_picture = QPixmap();

    delete m_loading;
    m_loading = new QMovie(QStringLiteral(":/images/loading-anim"), "gif", m_pictureLabel);
    m_pictureLabel->setMovie(m_loading);
    m_loading->start();

    // Only the latest request may fill the label: a slower answer for an earlier tag would show
    // the wrong picture.
    const int request = ++m_pictureRequest;
    // The number has gone up before the abort, so an answer set off by the abort is already
    // outdated: with tag A as request 1 and tag B as 2, A's handler finds 1 against 2 and drops
    // out.
    if (m_reply)
        m_reply->abort();
    QNetworkReply *reply = connection->get(QUrl(tag.url));
    if (!reply)
        return;
    m_reply = reply;
    ServerReply::whenFinished(
        reply, this,
        [this, request](const ServerReply::Answer &answer) {
            if (request == m_pictureRequest)
                onPictureReply(answer);
        },
        200);
}

void TagTimeLine::onPictureReply(const ServerReply::Answer &answer)
{
    delete m_loading;
    if (answer.ok()) {
        // Data that is no image leaves the picture null, as showTag made it, and showScaledPicture
        // then empties the label.
        m_picture.loadFromData(answer.body);
        showScaledPicture();
    } else {
        m_pictureLabel->setPixmap(QPixmap());
        m_pictureLabel->setText(tr("No image"));
    }
}

void TagTimeLine::showScaledPicture()
{
    if (m_picture.isNull()) {
        m_pictureLabel->setPixmap(QPixmap());
        return;
    }
    // Scaled from the full picture each time, so that repeated resizes lose no detail. A 1920x1080
    // picture in a 400x300 label becomes 400x225.
    m_pictureLabel->setPixmap(m_picture.scaled(m_pictureLabel->size(), Qt::KeepAspectRatio, Qt::FastTransformation));
}

bool TagTimeLine::eventFilter(QObject *watched, QEvent *event)
{
    // The label has no pixmap while it shows the animation or the text, and neither may be
    // replaced here.
    if (watched == m_pictureLabel && event->type() == QEvent::Resize && !m_pictureLabel->pixmap().isNull()
        && !m_picture.isNull()) {
        showScaledPicture();
    }
    return QWidget::eventFilter(watched, event);
}

void TagTimeLine::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The delay gives the layout time to size the label, whose size the scaling reads.
    if (!m_picture.isNull())
        QTimer::singleShot(50, this, &TagTimeLine::showScaledPicture);
}

// Buttons ----------------------------------------------------------------------------------------

void TagTimeLine::onFilterTriggered()
{
    int mask = 0;
    if (m_alarmsAction->isChecked())
        mask |= TagModel::Alarm;
    if (m_snapshotsAction->isChecked())
        mask |= TagModel::Snapshot;
    m_bar->setFilter(mask);
}

// Only asks for the move: m_cursorTime changes when setCursorTime is called, and until then
// another click finds the same tag.
void TagTimeLine::onPreviousToggled()
{
    const TagModel tag = m_bar->previousTag(m_cursorTime);
    if (tag.time.isValid())
        emit cursorMoved(tag.time);
}

void TagTimeLine::onNextToggled()
{
    const TagModel tag = m_bar->nextTag(m_cursorTime);
    if (tag.time.isValid())
        emit cursorMoved(tag.time);
}

// Playing starts at the next tag, so the cursor is sent there first and the play request follows
// 50 ms later. Switching off is passed on at once.
void TagTimeLine::onPlayToggled(bool on)
{
    if (!on) {
        emit playForwToggled(false);
        return;
    }
    const TagModel tag = m_bar->nextTag(m_cursorTime);
    if (!tag.time.isValid())
        return;
    emit cursorMoved(tag.time);
    QTimer::singleShot(50, this, [this] { emit playForwToggled(true); });
}

void TagTimeLine::showPlayingForward()
{
    // Without the blocker, setChecked would run onPlayToggled, which would move the cursor to
    // another tag and ask for playback again.
    const QSignalBlocker blocker(m_playButton);
    m_playButton->setChecked(true);
    m_playButton->setIcon(m_pauseIcon);
    m_previousButton->setEnabled(true);
    m_nextButton->setEnabled(true);
}

void TagTimeLine::showStopped()
{
    const QSignalBlocker blocker(m_playButton);
    m_playButton->setChecked(false);
    m_playButton->setIcon(m_playIcon);
    m_previousButton->setEnabled(false);
    m_nextButton->setEnabled(false);
}

// The previous and next buttons are also set by the two methods above; the last call wins.
void TagTimeLine::setButtonsDisabled(bool disabled)
{
    m_previousButton->setDisabled(disabled);
    m_playButton->setDisabled(disabled);
    m_nextButton->setDisabled(disabled);
}
