#pragma once

#include "cells/cell.h"
#include "model/omcameraref.h"

class OmConnection;
class QTimer;
class QWheelEvent;
class WebView;

// Shows the server's administration page of one camera, logged in with the session of the
// connection to the camera's node. It waits for the connection and for the node, and loads the
// page once per binding; its zoom lasts as long as the view.
class WebsiteEditCamCell : public Cell
{
    Q_OBJECT

public:
    WebsiteEditCamCell(const QSharedPointer<Context> &context, QWidget *parent);
    ~WebsiteEditCamCell() override;

    int type() const override { return int(CellType::WebsiteEditCam); }
    QJsonValue saveState() const override;
    void restoreState(const QJsonValue &state) override;
    bool setupUi() override;
    void handleShortcut(const QKeySequence &keys) override;

    void setCamera(const OmCameraRef &ref);
    const OmCameraRef &cameraRef() const { return m_cameraRef; }
    WebView *view() const { return m_view; }
    // True while the cell waits for the connection or for the camera's node.
    bool isWaiting() const { return bool(m_waitConnection); }

    // The camera's administration page on a server: the port is always written, 80 for "http"
    // and 443 otherwise when the server's address has none.
    static QUrl pageUrl(const QUrl &serverUrl, int cameraId);

    static constexpr int LoadDelayMs = 100;

protected:
    void wheelEvent(QWheelEvent *event) override;

private:
    void loadPage();
    void zoomBy(int step);

    WebView *m_view = nullptr;
    OmCameraRef m_cameraRef;
    QMetaObject::Connection m_waitConnection;
    QTimer *m_loadTimer = nullptr;
};
