#pragma once

#include "cells/viewercell.h"
#include "model/omcommandref.h"

#include <functional>

class BorderOverlay;
class MenuWithTooltips;
class QActionGroup;

// The base of the cells that show a camera now (live, alarm and replay streams): the header's
// alarm and recording signs with their blink, acknowledgement, forced recording of the cell or
// of the whole mosaic, the stream mode (which is the cell type), the "Play" switch, the way to
// the camera's recordings and metadata, the camera's options and the server's commands,
// stepping through the server's cameras, keys and joystick actions.
class RealTimeCell : public ViewerCell
{
    Q_OBJECT

public:
    RealTimeCell(const QSharedPointer<Context> &context, QWidget *parent);

    // Asks whether a forced recording should start; tests answer it themselves.
    using Question = std::function<bool(QWidget *cell)>;
    static void setForcedRecordingQuestion(const Question &question);

    virtual bool isPlaybackEnabled() const;
    bool isAutoSwitchEnabled() const;

    bool setupUi() override;
    QMenu *createMenu() override;
    void handleShortcut(const QKeySequence &keys) override;
    void joystickButtonPressed(int button) override;
    void setCamera(const OmCameraRef &ref) override;
    void updateHeader() override;
    void applyGroupOption(int action, const QVariant &value) override;
    void updateStatus() override;

public slots:
    void acquitAlarm();
    void togglePlayback();
    void toggleForcedRecording();
    void toggleForcedRecordingOfGroup();
    void changeCamera(int dir);
    void triggerCommand(OmCommandRef commandRef);
    void triggerOption(int option);
    void onOptionTriggered(QAction *action);

protected:
    void resizeEvent(QResizeEvent *event) override;
    // Plays the camera's stream of that mode (2 alarm, 3 replay), or the server's still picture
    // while "Play" is off; a cell without a valid camera, or hidden, plays nothing.
    void playServerStream(int mode);
    // The alarm and replay cells' menu: separators before the alarm entries, the magnifier and
    // the stream mode.
    void separateMenuEntries(QMenu *menu);

    QToolButton *modeButton = nullptr;
    QToolButton *optionsButton = nullptr;
    QToolButton *alarmButton = nullptr;
    QToolButton *recordButton = nullptr;
    QToolButton *playerModeButton = nullptr;
    QToolButton *metadataButton = nullptr;
    QAction *playAction = nullptr;
    BorderOverlay *recordErrorOverlay = nullptr;
    MenuWithTooltips *streamModeMenu = nullptr;
    QMenu *optionsMenu = nullptr;
    QAction *alarmAction = nullptr;
    QAction *recordAction = nullptr;
    QAction *playerModeAction = nullptr;
    QToolButton *autoSwitchButton = nullptr;
    QAction *streamModeMenuAction = nullptr;
    QAction *metadataAction = nullptr;
    // The device or metadata cell embedding this one; null in a mosaic. Not owned.
    Cell *hostCell = nullptr;

private:
    // The status signs; the colour the header blinks in (invalid: none).
    QColor updateStatusSigns();
    void updateModeButtonWidth();
    bool recordingsAllowed() const;
    bool offersMetadata() const;
    static bool askForcedRecording(QWidget *cell);

    QActionGroup *m_modeGroup = nullptr;
};
