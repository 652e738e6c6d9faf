#pragma once

#include "profiles/servers/omserver.h"

#include <QTreeWidgetItem>

// One row of the profile form's server list: a whole saved server, edited column by column.
class PEDServerListItem : public QTreeWidgetItem
{
public:
    explicit PEDServerListItem(const OmServer &server);

    OmServer server() const { return m_server; }

    QVariant data(int column, int role) const override;
    void setData(int column, int role, const QVariant &value) override;

private:
    OmServer m_server;
};
