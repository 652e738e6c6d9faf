#pragma once

#include "model/groupcontent.h"

#include <QFrame>
#include <QMap>
#include <QMetaObject>
#include <QPoint>
#include <QSharedPointer>
#include <QVariant>

class Context;
class LevelTimeoutBar;
class OmConnection;
class QAction;
class QLabel;
class QMenu;
class QMimeData;
class QTabBar;
class QToolButton;

// The bar above a mosaic: its title, one tab per level with the automatic cycle and its
// countdown, the padlock of a server mosaic, the save button of a local one, and the commands
// that act on every cell at once. It changes no cell itself: every command leaves as a signal.
class GroupHeader : public QFrame
{
    Q_OBJECT

public:
    GroupHeader(const QSharedPointer<Context> &context, QWidget *parent = nullptr);
    ~GroupHeader() override;

    void setContent(const GroupContent &content);
    void setTitle(const QString &title);
    // Shows the padlock closed or open without announcing it.
    void setLocked(bool locked);

    int currentLevelIndex() const;
    void setCurrentLevelIndex(int index);
    void setCycleEnabled(bool on);
    bool isCycleEnabled() const { return m_cycle; }
    void restartLevelTimer();
    void nextLevel();

    virtual void applyFontSizes();

    // What a drag of the header carries: the server mosaic, else the camera, else nothing (null).
    QMimeData *dragMimeData() const;

    // The controls the mosaic view shows and hides with its synchronized mode.
    QToolButton *synchronizedButton() const { return m_synchronizedButton; }
    QToolButton *liveButton() const { return m_liveButton; }
    // Stream mode, recording and acknowledgement, shown for mosaics of several cells.
    QList<QToolButton *> groupCommandButtons() const;
    QAction *cameraObjectsAction() const { return m_cameraObjectsAction; }
    QTabBar *levelTabs() const { return m_tabs; }
    LevelTimeoutBar *timeoutBar() const { return m_bar; }

signals:
    void levelIndexChanged(int index);
    void recordingsRequested();
    void realTimeRequested();
    void fullScreenRequested(bool set);
    void closeTriggered();
    void groupLiveStream();
    void groupAlarmStream();
    void groupReplayStream();
    void groupStartForceRecord();
    void groupStopForceRecord();
    void groupAcquitAlarm();
    // Declared for the mosaic view, which forwards it; no control of the header emits it.
    void closeTabRequested();
    void actionGroupMenu(int action, QVariant actionValue);
    void saveMosaic();
    void lock(bool lock);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void setupUi();
    QToolButton *glyphButton(ushort glyph, const QString &toolTip);
    QMenu *buildMosaicMenu();
    QAction *addMenuEntry(QMenu *menu, const QString &text, int action, const QVariant &value);
    void watchConnection(OmConnection *connection);
    void onConnected();
    void onDisconnected();
    void showPadlock(bool locked);
    void setCycleControlsEnabled(bool enabled);

    QSharedPointer<Context> m_context;
    GroupContent m_content;
    bool m_cycle = true;
    QPoint m_pressPoint;
    QMap<QWidget *, int> m_fontBases;
    QMetaObject::Connection m_fontConnection;
    QMetaObject::Connection m_connectedConnection;
    QMetaObject::Connection m_disconnectedConnection;

    QLabel *m_title = nullptr;
    QToolButton *m_padlock = nullptr;
    QToolButton *m_cycleButton = nullptr;
    QToolButton *m_saveButton = nullptr;
    QTabBar *m_tabs = nullptr;
    QToolButton *m_menuButton = nullptr;
    QToolButton *m_acquitButton = nullptr;
    QToolButton *m_recordButton = nullptr;
    QToolButton *m_modeButton = nullptr;
    QToolButton *m_synchronizedButton = nullptr;
    QToolButton *m_liveButton = nullptr;
    QToolButton *m_fullScreenButton = nullptr;
    QToolButton *m_windowedButton = nullptr;
    QToolButton *m_closeButton = nullptr;
    QAction *m_cameraObjectsAction = nullptr;
    LevelTimeoutBar *m_bar = nullptr;
};
