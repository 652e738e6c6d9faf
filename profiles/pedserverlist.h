#pragma once

#include "profiles/servers/omserverlist.h"

#include <QTreeWidget>

class QMenu;

// The servers of a profile being created or edited; a blank row at the end takes a new one.
class PEDServerList : public QTreeWidget
{
    Q_OBJECT

public:
    explicit PEDServerList(QWidget *parent = nullptr);

    void setServers(const OmServerList &servers);
    // The rows' servers, with empty user names and passwords replaced by the defaults.
    OmServerList servers(const QString &defaultUser, const QString &defaultPassword) const;
    // Appends the server unless one of the same name is listed.
    void addServer(const OmServer &server);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void refresh();
    void refreshLater();
    void deleteCurrentRow();

    QMenu *m_contextMenu = nullptr;
};
