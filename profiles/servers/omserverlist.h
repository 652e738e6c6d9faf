#pragma once

#include "profiles/servers/omserver.h"

#include <QJsonValue>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QUrl>
#include <QUuid>

// The saved servers of a profile, in the order the profile keeps them.
class OmServerList : public QList<OmServer>
{
public:
    OmServerList() = default;
    OmServerList(const QList<OmServer> &servers) : QList<OmServer>(servers) {}
    OmServerList(std::initializer_list<OmServer> servers) : QList<OmServer>(servers) {}
};

QJsonValue serverListToJson(const OmServerList &list);
OmServerList serverListFromJson(const QJsonValue &value);

int indexOfServerId(const OmServerList &list, const QUuid &id);
bool containsServerId(const OmServerList &list, const QUuid &id);
// A copy of the entry, or a default record when there is none.
OmServer serverValueById(const OmServerList &list, const QUuid &id);
// The entry itself; the identifier must be one of the list's.
OmServer &serverById(OmServerList &list, const QUuid &id);

int indexOfServerName(const OmServerList &list, const QString &name);
bool containsServerName(const OmServerList &list, const QString &name);
OmServer serverByName(const OmServerList &list, const QString &name);
int removeServerByName(OmServerList &list, const QString &name);

// Exact host and port (-1 for none on both sides) of the URLs as they stand.
OmServer findServerByHost(const OmServerList &list, const QUrl &url);
OmServer findServerByHostAndUser(const OmServerList &list, const QUrl &url, const QString &user);

QDataStream &operator<<(QDataStream &stream, const OmServerList &list);
QDataStream &operator>>(QDataStream &stream, OmServerList &list);

void registerOmServerListMetaType();

Q_DECLARE_METATYPE(OmServerList)
