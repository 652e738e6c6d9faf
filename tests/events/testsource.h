#pragma once

#include "connection/omconnection.h"
#include "events/metadatasource.h"

#include <QPointer>

// The cell side of the metadata lists and of the device-event interface, as a test sets it.
class TestSource : public MetadataSource
{
public:
    OmConnection *connection() const override { return m_connection; }
    QString sourceId() const override { return m_sourceId; }
    OmServer server() const override { return m_server; }
    bool usesEventIds() const override { return m_usesEventIds; }

    QPointer<OmConnection> m_connection;
    QString m_sourceId = QStringLiteral("dev-1");
    OmServer m_server;
    bool m_usesEventIds = true;
};
