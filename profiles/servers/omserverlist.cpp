/*
 * Converts server lists to and from JSON and binary streams, and looks servers up by id, name or
 * address. The lookups scan from the front and take the first match, so the list order decides
 * between duplicates. Apart from serverById(), they hand out copies, and a default server stands
 * for "not found"; since that one carries a new random id, callers should test it with isNull().
 */
#include "profiles/servers/omserverlist.h"

#include <QDataStream>
#include <QJsonArray>

QJsonValue serverListToJson(const OmServerList &list)
{
    QJsonArray array;
    for (const OmServer &server : list)
        array.append(server.toJson());
    return array;
}

OmServerList serverListFromJson(const QJsonValue &value)
{
    OmServerList list;
    const QJsonArray array = value.toArray();
    for (const QJsonValue &element : array) {
        // A new record for each element, because fromJson() leaves some fields untouched and they
        // would otherwise carry over from the previous server.
        OmServer server;
        server.fromJson(element);
        list.append(server);
    }
    return list;
}

int indexOfServerId(const OmServerList &list, const QUuid &id)
{
    for (int i = 0; i < list.size(); ++i) {
        if (list.at(i).id() == id)
            return i;
    }
    return -1;
}

bool containsServerId(const OmServerList &list, const QUuid &id)
{
    return indexOfServerId(list, id) >= 0;
}

OmServer serverValueById(const OmServerList &list, const QUuid &id)
{
    const int index = indexOfServerId(list, id);
    return index >= 0 ? list.at(index) : OmServer();
}

OmServer &serverById(OmServerList &list, const QUuid &id)
{
    const int index = indexOfServerId(list, id);
    if (index >= 0)
        return list[index];
    // Callers take the identifier from the list; a stray one gets a fresh record of its own,
    // so that nothing written through it lands in the list.
    static OmServer stray;
    // Reset on each miss, so nothing from an earlier one shows through. The record is shared: a
    // reference from one miss refers to the same object as that of the next.
    stray = OmServer();
    stray.setId(id);
    return stray;
}

int indexOfServerName(const OmServerList &list, const QString &name)
{
    for (int i = 0; i < list.size(); ++i) {
        if (list.at(i).name() == name)
            return i;
    }
    return -1;
}

bool containsServerName(const OmServerList &list, const QString &name)
{
    return indexOfServerName(list, name) >= 0;
}

OmServer serverByName(const OmServerList &list, const QString &name)
{
    const int index = indexOfServerName(list, name);
    return index >= 0 ? list.at(index) : OmServer();
}

// Removes all entries with the name, not just the first, and returns how many went.
int removeServerByName(OmServerList &list, const QString &name)
{
    return int(list.removeIf([&](const OmServer &server) { return server.name() == name; }));
}

namespace {

bool sameHostAndPort(const OmServer &server, const QUrl &url)
{
    return server.url().host(QUrl::FullyDecoded) == url.host(QUrl::FullyDecoded)
        && server.url().port() == url.port();
}

} // namespace

OmServer findServerByHost(const OmServerList &list, const QUrl &url)
{
    for (const OmServer &server : list) {
        if (sameHostAndPort(server, url))
            return server;
    }
    return {};
}

OmServer findServerByHostAndUser(const OmServerList &list, const QUrl &url, const QString &user)
{
    for (const OmServer &server : list) {
        if (sameHostAndPort(server, url) && server.url().userName(QUrl::FullyDecoded) == user)
            return server;
    }
    return {};
}

QDataStream &operator<<(QDataStream &stream, const OmServerList &list)
{
    stream << qint32(list.size());
    for (const OmServer &server : list)
        stream << server;
    return stream;
}

// The result is the complete list or an empty one: a failed entry discards those already read. A
// negative count gives an empty list.
QDataStream &operator>>(QDataStream &stream, OmServerList &list)
{
    list.clear();
    qint32 count = 0;
    stream >> count;
    // Nothing is reserved from the count: a damaged count ends at the first failed entry.
    for (qint32 i = 0; i < count && stream.status() == QDataStream::Ok; ++i) {
        OmServer server;
        stream >> server;
        if (stream.status() != QDataStream::Ok) {
            list.clear();
            break;
        }
        list.append(server);
    }
    return stream;
}

void registerOmServerListMetaType()
{
    qRegisterMetaType<OmServerList>("OmServerList");
}
