#pragma once

#include "cells/jumperstyle.h"
#include "cells/realtimecell.h"
#include "model/groupcontent.h"
#include "model/guardtour.h"
#include "model/preset.h"
#include "profiles/servers/omcamerainfo.h"

#include <QList>

class OmCamera;
class OmMapRef;
class PresetGuardList;
class QActionGroup;
class QGridLayout;
class QKeyEvent;
class QSlider;
class QTimer;

// The live video of one camera: the stream quality chosen by the size of the mosaic (the best
// one while enlarged), the sound remembered in the cell's state, the preset and guard-tour panel
// beside the video, and the focus of a host cell when it is embedded in one.
class LiveCell : public RealTimeCell
{
    Q_OBJECT

public:
    LiveCell(const QSharedPointer<Context> &context, QWidget *parent);
    ~LiveCell() override;

    int type() const override { return int(CellType::Live); }
    QJsonValue saveState() const override;
    void restoreState(const QJsonValue &state) override;
    bool omFocus() const override;
    void setOmFocus(bool focus) override;
    bool setupUi() override;
    QMenu *createMenu() override;
    void handleShortcut(const QKeySequence &keys) override;
    void toggleEnlarged() override;
    ViewerCell *snapshotShooter(QDateTime *moment) override;
    void setCamera(const OmCameraRef &ref) override;
    void updateHeader() override;
    void updateViewer() override;
    void applyGroupOption(int action, const QVariant &value) override;

    virtual void setHostCell(Cell *host);
    // What the viewer plays: the live stream of the chosen quality, or the server's still
    // picture while "Play" is off; empty without a valid camera.
    virtual QString streamUrl() const;
    virtual void onStreamChanged();

    // Sets the stream option, when it is not set yet, from the mosaic's size and the camera's
    // streams; the mosaic calls it for every live position it fills.
    void chooseDefaultStream(const OmCameraRef &ref);
    void toggleAudio();

    // Pan-tilt-zoom steering: speeds from -100 to 100, the tilt positive downwards here and
    // negated on the wire; at most one command of each kind per tick, only for a change.
    void setPanTiltSpeed(int x, int y);
    void setZoomSpeed(int z);
    void sendPtzSpeeds();
    void stopPtzMovements();
    void centreOn(int index, int x, int y);
    void onAreaSelected(int index, int x1, int y1, int x2, int y2);
    void onMouseMoved(int index, int x, int y);
    void onMouseUp(int index, int x, int y);
    void zoom(int steps) override;
    void joystickAxesMoved(int x, int y, int z) override;
    virtual void absoluteZoom();
    virtual void absolutePanTilt();
    void queryPtzPosition();
    void syncSlidersFromCamera();
    // The camera is valid and can be steered in at least one way.
    bool isSteerable() const;

    // The camera's objects over the video (only with a map linked to the camera); while they
    // show, they take the mouse and nothing steers the camera.
    void setObjectsVisible(bool on);
    bool objectsShown() const;
    // Hands the objects to a map cell that takes this cell's slot.
    void editObjects();

    static constexpr int PtzTickMs = 250;
    static constexpr int PtzStopMs = 500;
    // A held arrow key crosses a slider's range in this many repeats.
    static constexpr int ArrowRepeatsPerRange = 40;
    // Option 1 when set, else the standard definition.
    int streamIndex() const;

    QToolButton *streamButtonWidget() const { return streamButton; }
    QToolButton *audioButtonWidget() const { return audioButton; }
    QAction *audioMenuAction() const { return audioAction; }
    QActionGroup *streamActions() const { return streamGroup; }
    QMenu *streamSubmenu() const { return streamMenu; }
    PresetGuardList *presets() const { return presetPanel; }
    QToolButton *ptzButtonWidget() const { return ptzButton; }
    QMenu *ptzSubmenu() const { return ptzMenu; }
    QToolButton *objectsButtonWidget() const { return objectsButton; }
    QToolButton *editObjectsButtonWidget() const { return editObjectsButton; }
    QAction *objectsMenuAction() const { return objectsAction; }
    QAction *editObjectsMenuAction() const { return editObjectsAction; }
    QAction *zoomOut() const { return zoomOutAction; }
    QAction *continuousMove() const { return continuousMoveAction; }
    QAction *continuousZoom() const { return continuousZoomAction; }
    QAction *showHorizontal() const { return showHorizontalAction; }
    QAction *showVertical() const { return showVerticalAction; }
    QAction *showZoom() const { return showZoomAction; }
    QMenu *ptzControls() const { return ptzControlsSubmenu; }
    QWidget *horizontalControls() const { return horizontalPanel; }
    QWidget *verticalControls() const { return verticalPanel; }
    QWidget *zoomControls() const { return zoomPanel; }
    QSlider *horizontalControl() const { return horizontalSlider; }
    QSlider *verticalControl() const { return verticalSlider; }
    QSlider *zoomControl() const { return zoomSlider; }
    bool isInCentreMode() const { return centreMode; }
    int currentPanSpeed() const { return panSpeed; }
    int currentTiltSpeed() const { return tiltSpeed; }
    int currentZoomSpeed() const { return zoomSpeed; }

    static constexpr int AudioRestoreDelayMs = 1000;

protected:
    QWidget *viewerArea() override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;

    QToolButton *ptzButton = nullptr;
    QMenu *ptzButtonMenu = nullptr;
    QAction *zoomOutAction = nullptr;
    QAction *continuousMoveAction = nullptr;
    QAction *continuousZoomAction = nullptr;
    QAction *showHorizontalAction = nullptr;
    QAction *showVerticalAction = nullptr;
    QAction *showZoomAction = nullptr;
    QMenu *ptzControlsMenu = nullptr;
    QMenu *ptzMenu = nullptr;
    QMenu *ptzControlsSubmenu = nullptr;
    bool panTiltActive = false;
    int panSpeed = 0;
    int tiltSpeed = 0;
    bool panTiltPending = false;
    bool zoomActive = false;
    int zoomSpeed = 0;
    bool zoomPending = false;
    QTimer *ptzTimer = nullptr;
    QTimer *ptzStopTimer = nullptr;
    bool centreMode = false;
    QSlider *verticalSlider = nullptr;
    QSlider *horizontalSlider = nullptr;
    QSlider *zoomSlider = nullptr;
    QWidget *verticalPanel = nullptr;
    QWidget *horizontalPanel = nullptr;
    QWidget *zoomPanel = nullptr;

    QToolButton *objectsButton = nullptr;
    QToolButton *editObjectsButton = nullptr;
    QAction *objectsAction = nullptr;
    QAction *editObjectsAction = nullptr;
    QToolButton *audioButton = nullptr;
    QAction *audioAction = nullptr;
    QActionGroup *streamGroup = nullptr;
    QMenu *streamMenu = nullptr;
    QToolButton *streamButton = nullptr;
    PresetGuardList *presetPanel = nullptr;
    // The viewer with what stands around it: the grid of the video and its side panels.
    QWidget *videoArea = nullptr;
    QGridLayout *videoGrid = nullptr;

private:
    QSlider *createPtzSlider(Qt::Orientation orientation);
    QWidget *createSliderPanel(QSlider *slider, Qt::Orientation orientation, QChar raise, const QString &lowerText);
    void applyCameraSettings();
    void updatePtzHeader();
    void updateMouseMode();
    OmCameraInfo cameraInfo() const;
    // Writes the camera's settings into the server record when they changed.
    void storeCameraInfo(const OmCameraInfo &info);
    void stepSlider(QSlider *slider, int step);
    // Says over the picture that the camera's server reports it disconnected, and plays it
    // again as soon as the server reports it back.
    void followCameraStatus();
    // What an arrow key moves a slider by: 1 for a press, a share of the range for each repeat.
    static int arrowStep(const QSlider *slider, const QKeyEvent *event);
    void keyPadMove(int key);
    void keyZoom(int direction);
    void drawDirectionArrow(int x, int y, int duration);
    void drawCentreRectangle(int x, int y, int duration);
    void drawCentreCross(int x, int y, bool red);
    void drawZoomIndicator(int z);
    void clearZoomIndicator() { drawZoomIndicator(0); }
    void connectPresetPanel();
    // The overlay and its two controls shown or hidden, the slider panels locked with them.
    void showObjects(bool on);
    // The PTZ button and menu of a steerable camera locked while the objects show.
    void lockPtzForObjects(bool on);
    void updateObjectsHeader();
    void onObjectsOpenRequested(const GroupContent &content, bool inNewWindow);
    void onObjectsCameraInCell(const OmCameraRef &ref);
    void onObjectsMapInCell(const OmMapRef &ref);
    void onObjectsOpenCams(const OmCamera &camera, const OmCameraRef &ref, bool inNewWindow);
    void showCameraLater(const OmCameraRef &ref);

    // The camera's streams of the quality choice (0 HD, 1 SD, 2 LD); empty without a camera.
    QList<int> offeredStreams() const;
    QActionGroup *createStreamActions();
    // Rebuilds the stream actions only when the camera offers other streams; else updates the
    // check marks from option 1.
    void updateStreamActions();
    void setAudioState(const QString &state);
    void restoreAudio();

    int streamBeforeEnlarge = -1;
    QString savedAudioState;
    QMetaObject::Connection cameraUpdatesConnection;
    QMetaObject::Connection imageRectConnection;
    QMetaObject::Connection cameraReturnConnection;
    // The streams the current actions were built for; null while none were built.
    QList<int> m_builtStreams;
    bool m_streamsBuilt = false;
    QTimer *m_audioRestoreTimer = nullptr;
    JumperStyle sliderStyle;
    // The camera whose position was asked last: an older answer is dropped.
    OmCameraRef m_positionAsked;
    // The preset panel's content as last filled: it is filled again only when it changed.
    QList<Preset> m_shownPresets;
    QList<GuardTour> m_shownTours;
    QString m_shownActiveTour;
    OmCameraInfo m_shownInfo;
    bool m_panelFilled = false;
    // The dark picture says that the server reports the camera disconnected.
    bool m_cameraAwaySaid = false;
};
