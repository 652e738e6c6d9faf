#pragma once

#include "events/devicecell.h"

#include <functional>

class OmViewer;

// The device cell of the first metadata interface: a hidden viewer plays the device's metadata
// stream without decoding pictures, and each event packet becomes a row of the live list.
class V1DeviceCell : public DeviceCell
{
    Q_OBJECT

public:
    // Makes the hidden viewer; tests install one that records what it is asked.
    using ViewerMaker = std::function<OmViewer *(int decoderType, QWidget *parent)>;
    static void setViewerMaker(const ViewerMaker &maker);

    V1DeviceCell(const QSharedPointer<Context> &context, QWidget *parent);

    int type() const override { return int(CellType::V1Device); }
    OmViewer *viewer() const { return m_viewer; }
    // The address of the device's metadata stream; empty without a bound device.
    QString feedUrl() const;

    void onMetadata(char type, const QString &text);

protected:
    void startFeed() override;
    void stopFeed() override;
    void openFeed() override;

private:
    OmViewer *m_viewer = nullptr;
    // The feed's connection logging in again (after an outage or a new password) opens a new
    // session, which the feed takes up.
    QMetaObject::Connection m_loginHook;
};
