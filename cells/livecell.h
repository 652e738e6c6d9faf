#pragma once

#include "realtimecell.h"

#include <QList>

class PresetGuardList;
class QActionGroup;
class QGridLayout;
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

    int type() const override { return 1; }
    QJsonValue saveState() const override;
    void restoreState(const QJsonValue &state) override;
    bool omFocus() const override;
    void setOmFocus(bool focus) override;
    bool setupUi() override;
    QMenu *createMenu() override;
    void handleShortcut(const QKeySequence &keys) override;
    void toggleEnlarged() override;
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
    // Option 1 when set, else the standard definition.
    int streamIndex() const;

    QToolButton *streamButtonWidget() const { return streamButton; }
    QToolButton *audioButtonWidget() const { return audioButton; }
    QAction *audioMenuAction() const { return audioAction; }
    QActionGroup *streamActions() const { return streamGroup; }
    QMenu *streamSubmenu() const { return streamMenu; }
    PresetGuardList *presets() const { return presetPanel; }

    static constexpr int AudioRestoreDelayMs = 1000;

protected:
    QWidget *viewerArea() override;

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
    // The streams the current actions were built for; null while none were built.
    QList<int> m_builtStreams;
    bool m_streamsBuilt = false;
    QTimer *m_audioRestoreTimer = nullptr;
};
