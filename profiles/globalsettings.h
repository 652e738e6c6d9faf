#pragma once

#include "core/settings.h"

class OmServer;

// The settings shared by every profile of the user, in the ini file "global": the servers ever
// added in any profile, by name and address only.
class GlobalSettings : public Settings
{
    Q_OBJECT

public:
    enum Key { Servers = 0 };
    Q_ENUM(Key)

    explicit GlobalSettings(QObject *parent = nullptr);
    // Binds the store to the file and loads it.
    explicit GlobalSettings(const QString &fileName, QObject *parent = nullptr);

    // The store of the running client, set by the application object; null in a lower layer's test.
    static GlobalSettings *instance();
    static void setInstance(GlobalSettings *settings);

    // Replaces the server list with the file's; a missing or unreadable file gives an empty list.
    bool load();
    // Rewrites the server part of the file; false while a configuration import runs or when the
    // file could not be written.
    bool save();

    // Puts the record at the front of the list.
    void addServer(const OmServer &server);
};
