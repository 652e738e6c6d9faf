#pragma once

#include "events/metadatacell.h"
#include "model/omdevice.h"
#include "model/omdeviceref.h"

// The metadata cell of one device of a server: it binds the device reference once the
// connection, the device's node and the device itself are there, waiting for each in turn behind
// the spinner; titles itself after the device; keeps the device, the embedded camera and the
// splitters in its state, and the width of its event panel per device in the server's record.
// The subclasses run the real-time feed of their server generation.
class DeviceCell : public MetadataCell
{
    Q_OBJECT

public:
    // The cell the context's server takes: the second interface on a v1.2 server announcing a
    // metadata version above 1, the first one otherwise (also without a connection yet).
    static DeviceCell *create(const QSharedPointer<Context> &context, QWidget *parent);
    static int cellTypeFor(const QSharedPointer<Context> &context);
    // Makes the device cells known to the cell factory, with the rule that picks their type.
    static void registerCellTypes();

    DeviceCell(const QSharedPointer<Context> &context, QWidget *parent);
    ~DeviceCell() override;

    void setDevice(const OmDeviceRef &ref);
    OmDeviceRef deviceRef() const { return m_deviceRef; }
    OmDevice device() const;
    // True while the cell waits for the connection, the node or the device.
    bool isWaiting() const { return bool(pendingBinding); }

    OmConnection *connection() const override;
    int playerOffset() const override;
    QString sourceId() const override;
    OmServer server() const override;
    bool usesEventIds() const override;

    void refresh() override;
    // The camera cell beside the device's events takes the picture.
    ViewerCell *snapshotShooter(QDateTime *moment) override;
    QJsonValue saveState() const override;
    void restoreState(const QJsonValue &state) override;

protected:
    bool keepsPanelWidth() const override;
    void bindAgain() override;

private:

    OmDeviceRef m_deviceRef;
};
