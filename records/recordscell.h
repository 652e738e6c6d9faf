#pragma once

#include "cells/viewercell.h"
#include "connection/indexconnection.h"
#include "connection/playerconnection.h"
#include "records/syncdrift.h"

#include <QDateTime>
#include <QPointer>

class GroupContent;
class OmCamera;
class OmMapRef;
class QLabel;
class QTimer;
class QPushButton;
class QSplitter;
class QToolButton;
class RecordsControls;
class StatusOverlay;
class TagFeeds;
class TagTimeLine;

// The cell that plays a camera's recordings: the server's playback channel for the camera,
// driven from the control bar under the video and its timeline, with the status overlay over
// the video, the tag toolbar under it, the index-search mask drawn on the picture and, in a
// mosaic played in sync, the controls following the mosaic's master bar.
class RecordsCell : public ViewerCell
{
    Q_OBJECT

public:
    // The bars of the timeline have this many slots.
    static constexpr int BarLength = 2000;
    // Below this height (at the interface font size) the timeline drops its bands.
    static constexpr int LowCellHeight = 300;

    RecordsCell(const QSharedPointer<Context> &context, QWidget *parent);
    ~RecordsCell() override;

    int type() const override { return int(CellType::Records); }
    void setCamera(const OmCameraRef &ref) override;

    void setInterval(const QDateTime &begin, const QDateTime &end, const QDateTime &current);
    // Moves the position only when the open channel already shows the record's start and
    // moment; otherwise shows the record's interval at that moment.
    void goToRecord(const QDateTime &begin, const QDateTime &end, const QDateTime &when);
    QDateTime cursorTime() const;
    // The picture at the cursor; none before the cursor has a time.
    ViewerCell *snapshotShooter(QDateTime *moment) override;
    QDateTime beginTime() const;
    QDateTime endTime() const;
    void playForward(bool on);
    void playBackward(bool on);
    void setAutoJump(bool autoJump);
    void setSynchronized(bool on);
    bool isSynchronized() const;
    void followControls(RecordsControls *master);
    // In a synchronized mosaic, the cell keeps a recorded moment of its own and says so.
    void setPlaysApart(bool apart);
    bool playsApart() const { return m_playsApart; }
    // A synchronized cell goes where the mosaic's bar stands and plays or pauses as it does; a
    // player whose channel is not open yet does so once it is.
    void takeBarState();
    void setBar(BarType bar);
    virtual bool autoPassInterval() const;
    virtual bool isMetadataCell() const;

    bool setupUi() override;
    QMenu *createMenu() override;
    void updateHeader() override;
    void handleShortcut(const QKeySequence &keys) override;
    void joystickButtonPressed(int button) override;
    void applyGroupOption(int key, const QVariant &value) override;
    ViewerMap *createViewer() override;
    // The viewer's status lines go to the player, which reads the position from them.
    void onViewerStatus(const QString &) override {}
    void zoom(int steps) override;
    QJsonValue saveState() const override;
    void restoreState(const QJsonValue &state) override;

    // Fetches the alarms and snapshots of the played interval for the tag toolbar.
    void refreshTags(const QDateTime &begin, const QDateTime &end);
    TagFeeds *tagFeeds() const { return m_tagFeeds; }

    void updateExportActions();
    void exportSequence();
    void onPostIndexingClicked();
    void showCameraObjects(bool show);
    // Puts a map cell editing the camera's objects in this cell's place in the mosaic.
    void editCameraObjects();
    // Requests of the camera's objects shown over the video.
    void onOpenRequested(const GroupContent &content, bool inNewWindow);
    void onCameraInCell(const OmCameraRef &ref);
    void onMapInCell(const OmMapRef &ref);
    void onOpenCams(const OmCamera &camera, const OmCameraRef &ref, bool inNewWindow);

    RecordsControls *controls() const { return m_controls; }
    PlayerConnection *player() const { return m_player; }
    IndexConnection *indexConnection() const { return m_indexConnection; }
    StatusOverlay *statusOverlay() const { return m_statusOverlay; }
    TagTimeLine *tagTimeLine() const { return m_tagTimeLine; }
    QSplitter *splitter() const { return m_splitter; }
    QPushButton *collapseButton() const { return m_collapseButton; }
    QToolButton *liveButton() const { return m_liveButton; }
    QToolButton *exportButton() const { return m_exportButton; }
    QToolButton *metadataButton() const { return m_metadataButton; }
    QToolButton *objectsButton() const { return m_objectsButton; }
    QToolButton *editObjectsButton() const { return m_editObjectsButton; }
    QLabel *objectsWarning() const { return m_objectsWarning; }
    QAction *liveAction() const { return m_liveAction; }
    QAction *metadataAction() const { return m_metadataAction; }
    QAction *exportAction() const { return m_exportAction; }
    QAction *objectsAction() const { return m_objectsAction; }
    QAction *editObjectsAction() const { return m_editObjectsAction; }

    // The room in which the bar shows its buttons, the interval's ends and its time scale whole:
    // a window opened for the player asks for it.
    QSize sizeHint() const override;

signals:
    void cursorMoved(QDateTime cursorTime);
    void intervalChanged(QDateTime begTime, QDateTime endTime, QDateTime currentTime);
    void currentTimeChanged(QDateTime cursorTime);
    void isLoadingChanged(bool loading);

protected:
    // The playback channel goes with the connection: the new one takes up what this one did.
    void onBindingLost() override;
    virtual void onPlayingChanged();
    void onPlayerError();
    // The last play request came from the control bar rather than the tag toolbar.
    bool startedFromControls() const { return m_startedFromControls; }
    QDateTime snapshotTime() const override { return cursorTime(); }
    QWidget *viewerArea() override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void showCameraLater(const OmCameraRef &ref);
    void buildHeaderButtons();
    void buildActions();
    void connectControls();
    void createPlayer(const OmCameraRef &ref, int tagHeight);
    void setupIndexConnection();
    void onStreamUrl(const QString &url);
    void onPlayerInterval(const QDateTime &begin, const QDateTime &end);
    void onPlayerTime(const QDateTime &time);
    // A synchronized cell that drifted from the bar while it plays is held onto it by its
    // display, or goes back to the bar's time.
    void keepInStep(const QDateTime &time);
    // Each picture shows that many ms after it came, -1: as the display would (SyncDrift's hold).
    void holdPictures(int milliseconds);
    // The shared bar's clock waits for this cell's first picture of a play or a seek.
    void awaitFirstPicture(RecordsControls *master);
    // The cell's camera recorded nothing at the bar's time: it says so and waits, standing still
    // where its recordings go on, until the bar comes near there.
    void waitForRecording(qint64 recordedFrom, qint64 bar, int direction, double speed);
    void stopWaiting();
    // Plays again with the shared bar, as it plays.
    void joinTheBar();
    // The channel went while it was open (the connection went, the server stopped): what the
    // cell did is taken up again once a channel has applied its first interval.
    void noteChannelLost();
    void onInitApplied();
    // A channel that has just opened stands still, whatever its player said before it went.
    void takeBarState(bool standsStill);
    void onBarData(BarType type, const PlayerBar &bar);
    void onCurrentBarChanged(BarType bar);
    void onControlsPlay(bool on, bool forward);
    void play(bool on, bool forward);
    void toggleTags();
    void setTagsShown(bool shown);
    void placeOverlay(int controlsHeight, int tagsHeight);
    void placeOverlayNow();
    void fitToRoom();
    bool showsOwnStrip() const;
    void storeTagHeight(int height);
    void setMaskEditing(bool on, bool remember);
    bool isMaskChanged() const;
    void sendMask();
    void clearMask();
    // Editing the mask as wanted, unless the camera's objects show.
    bool maskEditingAllowed() const;
    QTimeZone zone() const;
    int cellsInMosaic() const;

    bool m_maskEditingWanted = false;
    // The profile shows the tag toolbar, which synchronized playback holds back until it ends.
    bool m_tagsHeldBack = false;
    QString m_lastMask;
    bool m_startedFromControls = true;
    // What the cell takes up once its channel has applied an interval: nothing, the playing
    // state it had when the channel went, or the state of the mosaic's bar.
    enum class TakeUp { Nothing, OwnState, BarState };
    TakeUp m_takeUp = TakeUp::Nothing;
    // 1 forward, -1 backward, 0 paused.
    int m_resumeDirection = 0;
    bool m_playerReady = false;
    bool m_playsApart = false;
    SyncDrift m_drift;
    // What the display was last told by holdPictures.
    int m_pictureHoldMs = -1;
    bool m_awaitsFirstPicture = false;
    QLabel *m_nothingRecorded = nullptr;
    QTimer *m_joinTimer = nullptr;
    QPointer<PlayerConnection> m_player;
    QPointer<IndexConnection> m_indexConnection;
    RecordsControls *m_controls = nullptr;
    StatusOverlay *m_statusOverlay = nullptr;
    TagTimeLine *m_tagTimeLine = nullptr;
    TagFeeds *m_tagFeeds = nullptr;
    QSplitter *m_splitter = nullptr;
    QPushButton *m_collapseButton = nullptr;
    QWidget *m_collapseStrip = nullptr;
    QToolButton *m_liveButton = nullptr;
    QToolButton *m_exportButton = nullptr;
    QToolButton *m_metadataButton = nullptr;
    QToolButton *m_objectsButton = nullptr;
    QToolButton *m_editObjectsButton = nullptr;
    QLabel *m_objectsWarning = nullptr;
    // Why no recording is shown while the playback channel cannot be opened.
    QLabel *m_playerError = nullptr;
    QLabel *m_apartNotice = nullptr;
    QAction *m_liveAction = nullptr;
    QAction *m_metadataAction = nullptr;
    QAction *m_exportAction = nullptr;
    QAction *m_objectsAction = nullptr;
    QAction *m_editObjectsAction = nullptr;
};
