#pragma once

#include "cells/cameracell.h"

#include <QDateTime>
#include <QList>
#include <QMetaObject>

#include <functional>
#include <memory>

class QAction;
class QActionGroup;
class QMenu;
class QTimer;
class QToolButton;
class StreamRetryGate;
class ViewerMap;

// The camera cell that shows video: one viewer wrapper configured from the cell's options, tied
// to the login state of the camera's server (a new session cookie, then a start, on every
// connection; a stop on every loss), the camera's states read from the viewer's status lines,
// and the texts drawn over the video (recording warning, focus corners, large title,
// information and key help). What the viewer plays is chosen by the subclasses.
class ViewerCell : public CameraCell
{
    Q_OBJECT

public:
    ViewerCell(const QSharedPointer<Context> &context, QWidget *parent);
    ~ViewerCell() override;

    // Opens the dialog that stores a snapshot of the camera on the server, at the moment or, when
    // it is invalid, at the present; the snapshots dialog registers it at start-up. Without one
    // the cell's snapshot entry does nothing.
    using SnapshotEditor = std::function<void(const QSharedPointer<Context> &context, const OmCameraRef &camera,
                                              const QDateTime &moment, QWidget *parent)>;
    static void setSnapshotEditor(const SnapshotEditor &editor);

    ViewerMap *viewer() const { return m_viewer; }
    // With a path, the viewer writes its picture there and snapshotSaved tells the outcome.
    void saveSnapshot(const QString &path, int mode);
    // The snapshot asked for at path is given up: the viewer writes nothing there any more.
    void cancelSnapshot(const QString &path);
    // Shows over the video for a while that the snapshot is saved at path, or why it is not.
    void showSnapshotResult(const QString &path, const QString &error);
    bool isMagnifierChecked() const;
    void toggleMagnifier();

    virtual void updateHeader();
    virtual void updateViewer();
    virtual bool infosVisible() const { return m_infosVisible; }
    virtual void setInfosVisible(bool on);
    virtual bool helpVisible() const { return m_helpVisible; }
    virtual void setHelpVisible(bool on);
    // An option chosen in the mosaic header for all its cells; the subclasses apply it.
    virtual void applyGroupOption(int key, const QVariant &value);
    virtual ViewerMap *createViewer();
    virtual void onViewerStatus(const QString &line);
    virtual void zoom(int steps);
    virtual QMenu *createAspectRatioMenu();
    virtual void updateStatus();

    bool switchType(int type) override;
    void refresh() override;
    void stop() override;
    bool setupUi() override;
    QMenu *createMenu() override;
    void movingGroupFocusChanged() override;
    void handleShortcut(const QKeySequence &keys) override;
    void updateBackground() override;
    void setCamera(const OmCameraRef &ref) override;

signals:
    void snapshotSaved(const QString &path, const QString &error);

public slots:
    void updateInfos();
    void updateHelp();
    void toggleInfos();
    void toggleInfosOfGroup();
    void changeColorSpace();
    void adjustContrast(int inc);
    void adjustBrightness(int inc);
    void onSnapshotTriggered();
    void onNewWindowTriggered();
    void onAspectRatioChanged();
    void onPipActionOfGroup();

protected:
    // True for a cell that plays a server mosaic's position, whose stream names the camera it
    // shows: the status lines then move the cell to that camera. Every other cell keeps the
    // camera it was given, whatever the stream reports.
    virtual bool followsStreamCamera() const { return false; }
    // The time a snapshot of the cell shows: a recordings cell's cursor; null for now.
    virtual QDateTime snapshotTime() const { return {}; }
    // The widget placed in the content area: the viewer, or what a subclass holds it in.
    virtual QWidget *viewerArea();
    // The viewer cells of the mosaic holding this cell; empty outside a mosaic.
    QList<ViewerCell *> viewerCellsOfGroup() const;
    void onBindingLost() override;

    QToolButton *snapshotButton = nullptr;
    QAction *magnifierAction = nullptr;
    QActionGroup *aspectRatioGroup = nullptr;
    QMenu *aspectRatioMenu = nullptr;
    QAction *snapshotAction = nullptr;

private:
    void applyCameraLine(const QStringList &words);
    void applyStatusLine(const QStringList &words);
    void drawLargeTitle();
    void clearOverlayLines();
    // The stream stops with its server's connection, and says so over its last picture until
    // the camera plays again.
    void stopWithConnection();
    static QString connectionLostText();

    ViewerMap *m_viewer = nullptr;
    QMetaObject::Connection m_cookieConnection;
    QMetaObject::Connection m_startConnection;
    QMetaObject::Connection m_stopConnection;
    QMetaObject::Connection m_lostConnection;
    QMetaObject::Connection m_retryConnection;
    // Holds the stream's attempts while the server's session is away.
    std::shared_ptr<StreamRetryGate> m_retryGate;
    bool m_infosVisible = false;
    QTimer *m_infoTimer = nullptr;
    QList<qulonglong> m_textIds;
    bool m_helpVisible = false;
    qulonglong m_snapshotNotice = 0;
    QTimer *m_snapshotNoticeTimer = nullptr;
};
