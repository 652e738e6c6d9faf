#pragma once

#include <QString>
#include <QUrl>
#include <QUuid>

class OmServer;
class OmServerList;

// Writes the client's profile "Demo" into a home folder of its own, with the client's own
// profile classes: the demo servers with their credentials (enciphered as the client keeps them)
// and, for a profile without saved windows, one window that shows the v1.2 server and a mosaic.
// An existing profile keeps everything but the servers' addresses and credentials.
class DemoProfileWriter
{
public:
    struct Options
    {
        QString home;          // the HOME the client will run with
        QUrl url;              // the server, without credentials
        QUrl oldSiteUrl;       // the older server beside it, if any
        QString user;
        QString password;
        int groupId = 0;       // the mosaic the first window opens; 0 for none
        bool panelsHidden = false; // the first window shows the mosaic alone
    };

    static constexpr const char *ProfileName = "Demo";

    explicit DemoProfileWriter(const Options &options) : m_options(options) {}

    // Needs the application object; HOME must already be the chosen home.
    bool write(QString *error);

private:
    bool writeProfile(QString *error);
    // The saved server of that name, given the address and the credentials, added when missing.
    OmServer upsertServer(OmServerList &servers, const QString &name, const QUrl &address) const;
    QByteArray windowState(const QUuid &serverId) const;

    Options m_options;
};
