#pragma once

#include "profiles/servers/omserver.h"
#include "profiles/servers/omserverlist.h"
#include "testprofile.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <functional>

// A profile holding saved servers, and the application shell that keeps the main windows.
struct ProfileWithServers
{
    explicit ProfileWithServers(const QStringList &names)
    {
        for (const QString &name : names) {
            OmServer server;
            server.setName(name);
            server.setUrl(QUrl(QStringLiteral("http://admin:secret@127.0.0.1:9/")));
            servers.append(server);
        }
        profile.set(ProfileSettings::Servers, QVariant::fromValue(servers));
    }

    OmServer server(int index) const { return servers.at(index); }

    TestProfile profile;
    OmServerList servers;
};

// Runs fn on the next modal widget once it is up (a dialog the code under test runs with exec).
inline void whenModal(const std::function<void(QWidget *)> &fn)
{
    auto *timer = new QTimer;
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, fn] {
        if (QWidget *modal = QApplication::activeModalWidget()) {
            timer->stop();
            timer->deleteLater();
            fn(modal);
        }
    });
    timer->start();
}
