/*
 * Declares a leaf row that stores a device reference and not the device, which is looked up again
 * for the roles that need it.
 */
#pragma once

#include "model/omdevice.h"
#include "model/omdeviceref.h"
#include "servertree/servertreeitem.h"

// The row of one metadata device (connector), dragged by its reference.
class ServerTreeItemDevice : public ServerTreeItem
{
public:
    ServerTreeItemDevice(const QSharedPointer<Context> &context, const OmDeviceRef &ref,
                         const QString &selectionId);

    bool isContainer() const override { return false; }
    int type() const override { return DeviceType; }
    QVariant data(int role = Qt::UserRole + 1) const override;

    OmDeviceRef deviceRef() const { return m_ref; }
    // Gives a default device when there is no master connection or no device collection.
    OmDevice device() const;

private:
    OmDeviceRef m_ref;
};
