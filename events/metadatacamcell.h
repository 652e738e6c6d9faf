#pragma once

#include "events/metadatacell.h"
#include "model/omcameraref.h"

class EventFeedSocket;
class QTimer;

// The metadata cell of one camera: the camera's own events beside its picture. The embedded
// camera cell shows the camera; the real-time events come on a WebSocket opened on the camera's
// stream address (servers of the v1.2 generation only). The cell binds once the connection, the
// camera's node and the camera are there, and keeps the camera and its splitters in its state and
// the width of its event panel per camera in the server's record.
class MetadataCamCell : public MetadataCell
{
    Q_OBJECT

public:
    // A reference with a time turns the cell to its history this long after binding.
    static constexpr int HistoryDelayMs = 1000;
    // The collapse bar between the camera side and the event panel.

    MetadataCamCell(const QSharedPointer<Context> &context, QWidget *parent);
    ~MetadataCamCell() override;

    // Makes the cell known to the cell factory under its type number, bound by camera references.
    static void registerCellType();

    int type() const override { return int(CellType::MetadataCam); }
    void refresh() override;
    QJsonValue saveState() const override;
    void restoreState(const QJsonValue &state) override;

    void setCameraRef(const OmCameraRef &ref) override;
    OmConnection *connection() const override;
    int playerOffset() const override { return 0; }
    QString sourceId() const override;
    OmServer server() const override;

    // True while the cell waits for the connection, the node or the camera.
    bool isWaiting() const { return bool(pendingBinding); }
    EventFeedSocket *feed() const { return m_feed; }
    // The address of the camera's event socket; empty without a bound camera of a v1.2 server.
    QString feedUrl() const;

protected:
    void startFeed() override;
    void stopFeed() override;
    void openFeed() override;
    bool keepsPanelWidth() const override;
    void dropEvent(QDropEvent *event) override;
    void bindAgain() override;

private:
    void onEventReceived(Event event);
    void turnToHistory();

    // The camera asked for, held also while the cell waits for it.
    OmCameraRef m_wantedRef;
    EventFeedSocket *m_feed = nullptr;
    QTimer *m_historyTimer = nullptr;
};
