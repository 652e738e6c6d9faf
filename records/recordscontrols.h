#pragma once

#include "connection/playerbar.h"
#include "connection/playerconnection.h"

#include <QDateTime>
#include <QHash>
#include <QIcon>
#include <QKeySequence>
#include <QList>
#include <QMap>
#include <QMetaObject>
#include <QPair>
#include <QPointer>
#include <QTimeZone>
#include <QWidget>

class Popup;
class QAction;
class QActionGroup;
class QBoxLayout;
class QComboBox;
class QFrame;
class QHBoxLayout;
class QLabel;
class QMenu;
class QMimeData;
class QPropertyAnimation;
class QPushButton;
class QSlider;
class QSpacerItem;
class QToolButton;
class Timeline;

// The playback control bar around the records timeline: play both ways, frame steps, previous
// and next interval, back five seconds, speed and step, bar kind, dichotomic search, a settings
// pop-up (interval choice, post-indexing) and the interval dialog. It never talks to the server:
// it emits requests and shows what its owner feeds back. A bar can follow a master bar (a
// mosaic played in sync): the master's requests then reach the follower's owner through it.
class RecordsControls : public QWidget
{
    Q_OBJECT

public:
    static const QList<double> &speedTable();
    // The speed button's text of a speed: "x" and the speed in its shortest decimal form.
    static QString speedText(double speed);
    static const QStringList &intervalLabels();

    explicit RecordsControls(QWidget *parent = nullptr);
    ~RecordsControls() override;

    virtual void applyFontSizes();
    // The room the bar asks for: its buttons and the interval's ends whole, the ends with room
    // for a date and a time before the first interval gives them their texts.
    QSize sizeHint() const override;
    // A bar narrows down to its play buttons: the rest gives way in a narrow bar.
    QSize minimumSizeHint() const override;
    // A bar of a low cell: its timeline without bands, beside its buttons in one row.
    void setLowRoom(bool low);
    bool isLowRoom() const { return m_lowRoom; }

    int displayMode() const { return m_displayMode; }
    void setDisplayMode(int mode);

    QDateTime beginTime() const;
    QDateTime endTime() const;
    QDateTime cursorTime() const;
    QDateTime pointerTime() const;
    void setInterval(const QDateTime &begin, const QDateTime &end);
    void setCursorTime(const QDateTime &time);

    PlayerBar bar(int index) const;
    void setBar(int index, const PlayerBar &bar);
    BarType currentBar() const;
    void setCurrentBar(BarType bar);
    void resetPlayback();

    void showStopped();
    void showPlayingForward();
    void showPlayingBackward();
    void setPlaybackDisabled(bool disabled);
    bool isPlayingForward() const;
    bool isPlayingBackward() const;

    int step() const { return m_step; }
    int freq() const { return m_freq; }
    double speed() const { return m_speed; }
    int recordFreq() const { return m_recordFreq; }
    void setRecordFreq(int recordFreq);

    bool isUtc() const;
    void setUtc(bool utc);
    QTimeZone timeZone() const;
    void setTimeZone(const QTimeZone &zone);

    RecordsControls *master() const { return m_master; }
    void followControls(RecordsControls *master);
    // A master bar that plays holds its cursor while a follower has lost its playback channel,
    // so that it keeps the position of what was shown. A follower back on its channel releases
    // it: true when the bar plays on and the follower is to play along by itself; once the last
    // one is back the bar plays on and asks every follower to play, and the answer is false.
    void holdFor(RecordsControls *follower);
    bool releaseFor(RecordsControls *follower);
    bool isHeld() const;
    // A master bar told to play, or sent elsewhere while it plays, waits for the first pictures
    // of the followers that were sent with it: its clock starts once they have come, so that the
    // cells start as one, those whose pictures came first holding them. A quiet server sends
    // them within a few tenths of a second, one busy starting every player of a mosaic at once
    // within a few seconds: the bar waits StartWaitMs at most for the first, and from then on as
    // long as a cell's display holds its pictures (SyncDrift::HoldMs).
    static constexpr int StartWaitMs = 5000;
    void awaitFirstPicture(RecordsControls *follower);
    void firstPictureCame(RecordsControls *follower);
    bool awaitsFirstPictures() const { return !m_awaited.isEmpty(); }

    void setIndexingStatus(int status);
    void setIndexingProgress(double progress);
    void handleShortcut(const QKeySequence &key);
    bool isMetadataMode() const;
    void setMetadataMode(bool on);
    void setTimelineMarks(const QList<QDateTime> &marks);

    Timeline *timeline() const { return m_timeline; }
    QWidget *buttonsRow() const { return m_buttonsRow; }
    QWidget *secondRow() const { return m_secondRow; }
    Popup *settingsPopup() const { return m_popup; }
    QComboBox *intervalCombo() const { return m_intervalCombo; }
    QPushButton *postIndexingButton() const { return m_postIndexingButton; }
    QSlider *speedSlider() const { return m_speedSlider; }
    QSlider *stepSlider() const { return m_stepSlider; }
    QToolButton *button(const QString &name) const;
    bool isCursorAnimationRunning() const;

signals:
    void cursorMoved(QDateTime cursorTime, bool withUser = true);
    void pointerMoved(QDateTime pointerTime);
    void intervalTimeChanged(QDateTime begTime, QDateTime endTime);
    void intervalTimeChangedEx(QDateTime begTime, QDateTime endTime, QDateTime currentTime);
    void intervalChanged(PlayerInterval interval);
    void currentBarChanged(BarType bar);
    void playBackToggled(bool on);
    void playForwToggled(bool on);
    void playPrevClicked();
    void playNextClicked();
    void freqChanged(int freq);
    void stepChanged(int step);
    void speedChanged(double speed);
    void postIndexingClicked();
    void showRecord(QDateTime begin, QDateTime end, QDateTime when);
    void timeLineIsMoving();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void buildButtons();
    void buildPopup();
    void buildBarActions();
    QToolButton *addButton(const QString &name, const QString &toolTip, const QIcon &icon);
    void registerFont(QWidget *widget);

    RecordsControls *top();
    bool autoPassing() const;
    void animateCursor(const QDateTime &from, const QDateTime &to);
    void stopCursorAnimation();
    void onCursorMovedByUser(const QDateTime &time);
    void onIntervalChosen();
    void onPreviousInterval();
    void onNextInterval();
    void onIntervalButton(QToolButton *button);
    void onPlayBackToggled(bool on);
    void onPlayForwToggled(bool on);
    // The clock of a bar that waited for its followers' first pictures starts.
    void startClock();
    void onBack5Seconds();
    void onStepSlider();
    void onSpeedSlider();
    void onDichotomicToggled(bool on);
    void onSearchBefore();
    void onSearchAfter();
    void showDichotomicProgress(qint64 remaining);
    void setDichotomicSearchVisible(bool visible);
    void applyDichotomicSetting();
    void updatePlayModeButtons();
    void mergeFollowerBar(int index, const PlayerBar &bar);
    bool acceptsDrop(const QMimeData *mime) const;
    void onFontSizeChanged();
    void want(QWidget *widget, bool wanted);
    void applyRoom();
    void showGroupsFrom(int first);
    int rowRoom() const;
    int endsRoom() const;
    void fitSpeedAndStepButtons();

    Timeline *m_timeline = nullptr;
    QWidget *m_buttonsRow = nullptr;
    QHBoxLayout *m_buttonsLayout = nullptr;
    QWidget *m_secondRow = nullptr;
    QFrame *m_line = nullptr;
    QBoxLayout *m_rows = nullptr;
    QWidget *m_speedStepBox = nullptr;
    QBoxLayout *m_speedStepLayout = nullptr;
    QWidget *m_speedRow = nullptr;
    QWidget *m_stepRow = nullptr;
    // What gives way in a narrow bar, first to last; what the display mode or the settings
    // leave out is only shown when they want it.
    QList<QList<QWidget *>> m_givingWay;
    QHash<QWidget *, bool> m_wanted;
    int m_shownFrom = 0;
    bool m_lowRoom = false;
    QToolButton *m_beginButton = nullptr;
    QToolButton *m_endButton = nullptr;
    QToolButton *m_prevIntervalButton = nullptr;
    QToolButton *m_prevFrameButton = nullptr;
    QToolButton *m_playBackButton = nullptr;
    QToolButton *m_settingsButton = nullptr;
    QToolButton *m_playModeButton = nullptr;
    QToolButton *m_secondPlayModeButton = nullptr;
    QToolButton *m_speedButton = nullptr;
    QToolButton *m_stepButton = nullptr;
    QToolButton *m_back5Button = nullptr;
    QToolButton *m_playForwButton = nullptr;
    QToolButton *m_nextFrameButton = nullptr;
    QToolButton *m_nextIntervalButton = nullptr;
    QToolButton *m_dichoButton = nullptr;
    QToolButton *m_searchBeforeButton = nullptr;
    QToolButton *m_searchAfterButton = nullptr;
    QSlider *m_speedSlider = nullptr;
    QSlider *m_stepSlider = nullptr;
    QSpacerItem *m_dichoSpacer = nullptr;
    bool m_dichoSpacerInLayout = false;

    Popup *m_popup = nullptr;
    QComboBox *m_intervalCombo = nullptr;
    QWidget *m_postIndexingSection = nullptr;
    QPushButton *m_postIndexingButton = nullptr;

    QActionGroup *m_barGroup = nullptr;
    QAction *m_alarmsAction = nullptr;
    QAction *m_regularAction = nullptr;
    QAction *m_indexAction = nullptr;
    QMenu *m_playModeMenu = nullptr;
    QMenu *m_secondPlayModeMenu = nullptr;

    double m_speed = 1.0;
    int m_step = 1;
    int m_freq = 0;
    int m_recordFreq = 0;
    int m_displayMode = 0;
    QPointer<RecordsControls> m_master;
    QList<QMetaObject::Connection> m_masterConnections;
    // The followers that lost their channel while this master bar played.
    QList<QPointer<RecordsControls>> m_holders;
    // The followers whose first pictures the bar waits for before its clock starts.
    QList<QPointer<RecordsControls>> m_awaited;
    QTimer *m_startWait = nullptr;
    // The interval for which a master bar's union of its followers' bars was started, per bar.
    QPair<QDateTime, QDateTime> m_unionInterval[3];
    QDateTime m_dichoLower;
    QDateTime m_dichoUpper;
    QMap<QWidget *, int> m_fontRegistry;
    QMetaObject::Connection m_fontConnection;
    QMetaObject::Connection m_dichoSettingConnection;
    QMap<QToolButton *, QIcon> m_normalIcons;
    QPropertyAnimation *m_cursorAnimation = nullptr;
};
