/*
 * Holds what each screen of the wall shows and passes changes on. The constructor fills m_screens
 * from the catalogue, then registers the list route, an assignment route per screen and the
 * callback that tells a wall session the content of its screen. An assignment checks the form,
 * changes the entry in m_screens and then pushes lines to the clients and the wall, so later lists
 * and new sessions report the same state as the pushed lines.
 */
#include "demoscreens.h"

#include "democatalogue.h"
#include "democontrolserver.h"
#include "localserver/fakehttpserver.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>
#include <QUrl>

namespace {

FakeReply json(int status, const QJsonObject &object)
{
    FakeReply reply;
    reply.status = status;
    reply.body = QJsonDocument(object).toJson(QJsonDocument::Compact);
    return reply;
}

// The pairs of a form body ("screen[cameraId]=6&..."), names and values percent-decoded.
QHash<QString, QString> formPairs(const QByteArray &body)
{
    // A name given twice keeps its last value, since inserting replaces the earlier one.
    QHash<QString, QString> pairs;
    for (const QByteArray &pair : body.split('&')) {
        const int equals = pair.indexOf('=');
        // Skips a pair without "=" and one with an empty name.
        if (equals <= 0)
            continue;
        // "+" becomes a space before the percent-decoding, so an encoded plus, "%2B", still comes
        // out as a plus.
        const auto decode = [](QByteArray text) { return QUrl::fromPercentEncoding(text.replace('+', ' ')); };
        pairs.insert(decode(pair.left(equals)), decode(pair.mid(equals + 1)));
    }
    return pairs;
}

// A form value that must be a whole number of 0 or more; -1 when it is not.
int formNumber(const QHash<QString, QString> &pairs, const QString &name)
{
    // A missing name counts as 0, which stands for no content; an empty or non-numeric value fails
    // the conversion and gives -1, so the caller can refuse it.
    bool ok = false;
    const int value = pairs.value(name, QStringLiteral("0")).toInt(&ok);
    return ok && value >= 0 ? value : -1;
}

bool isCamera(int id)
{
    for (const DemoCatalogue::Camera &camera : DemoCatalogue::cameras()) {
        if (camera.id == id)
            return true;
    }
    return false;
}

bool isGroup(int id)
{
    for (const DemoCatalogue::Group &group : DemoCatalogue::groups()) {
        if (group.id == id)
            return true;
    }
    return false;
}

} // namespace

DemoScreens::DemoScreens(FakeHttpServer *http, DemoControlServer *control, QObject *parent)
    : QObject(parent), m_control(control)
{
    for (const QJsonValue &value : DemoCatalogue::screenEntries()) {
        const QJsonObject entry = value.toObject();
        m_screens.append({entry.value("id").toInt(), entry.value("name").toString(), entry.value("displayCode").toInt(),
                          entry.value("serverId").toInt(), entry.value("cameraId").toInt(),
                          entry.value("groupId").toInt()});
    }
    http->route("GET", QStringLiteral("/api/v1/screens"), [this](const FakeRequest &) { return list(); });
    // One route per screen id, all with the same handler: assign finds its screen again from the
    // end of the path.
    for (const Screen &screen : qAsConst(m_screens)) {
        http->route("PUT", QStringLiteral("/api/v1/screens/%1").arg(screen.id),
                    [this](const FakeRequest &request) { return assign(request); });
    }
    // A wall session learns at once what its screen shows; later changes come as they happen.
    m_control->setScreenShow([this](int screenId) {
        const Screen *screen = find(screenId);
        return screen ? showLine(*screen) : QStringLiteral("show none");
    });
}

// The pointer leads into m_screens, so a change made through it changes the stored screen. It
// holds as long as the list keeps its elements, which is the case after the constructor. Null for
// an unknown id.
DemoScreens::Screen *DemoScreens::find(int id)
{
    for (Screen &screen : m_screens) {
        if (screen.id == id)
            return &screen;
    }
    return nullptr;
}

FakeReply DemoScreens::list() const
{
    QJsonArray entries;
    for (const Screen &screen : m_screens) {
        QJsonObject entry{{"id", screen.id}, {"name", screen.name}, {"serverId", screen.serverId},
                          {"displayCode", screen.displayCode}};
        // An id of 0 means no content here and goes out as a JSON null, so a client can't take it
        // for a camera or group numbered 0.
        entry.insert("cameraId", screen.cameraId > 0 ? QJsonValue(screen.cameraId) : QJsonValue());
        entry.insert("groupId", screen.groupId > 0 ? QJsonValue(screen.groupId) : QJsonValue());
        entries.append(entry);
    }
    return json(200, {{"screens", entries}});
}

FakeReply DemoScreens::assign(const FakeRequest &request)
{
    // "/api/v1/screens/<id>", the body "screen[serverId]=…&screen[cameraId]=…&screen[groupId]=…"
    Screen *screen = find(request.path.section(QLatin1Char('/'), -1).toInt());
    const QHash<QString, QString> pairs = formPairs(request.body);
    const int serverId = formNumber(pairs, QStringLiteral("screen[serverId]"));
    const int cameraId = formNumber(pairs, QStringLiteral("screen[cameraId]"));
    const int groupId = formNumber(pairs, QStringLiteral("screen[groupId]"));
    // The checks come before the first change, so a refused request leaves the screen as it was. A
    // request with both ids 0 passes them and clears the screen.
    if (!screen)
        return json(404, {{"error", "No such screen"}});
    // The demo is one server: node 0 only, and one content at a time.
    if (serverId != 0 || cameraId < 0 || groupId < 0 || (cameraId > 0 && groupId > 0)
        || (cameraId > 0 && !isCamera(cameraId)) || (groupId > 0 && !isGroup(groupId)))
        return json(400, {{"error", "The screen can show one camera or one mosaic of this server"}});
    // Repeating the present assignment succeeds here, before the log line and the pushes.
    if (screen->cameraId == cameraId && screen->groupId == groupId)
        return json(200, QJsonObject());
    screen->serverId = 0;
    screen->cameraId = cameraId;
    screen->groupId = groupId;
    QTextStream(stdout) << "screens: \"" << screen->name << "\" shows "
                        << (cameraId > 0   ? QStringLiteral("camera %1").arg(cameraId)
                            : groupId > 0 ? QStringLiteral("mosaic %1").arg(groupId)
                                          : QStringLiteral("nothing"))
                        << Qt::endl;
    if (cameraId > 0)
        m_control->push(QStringLiteral("screen-updated %1 camera 0 %2").arg(screen->id).arg(cameraId));
    else if (groupId > 0)
        m_control->push(QStringLiteral("screen-updated %1 group %2").arg(screen->id).arg(groupId));
    // Only on a change: the wall takes the same "show" line twice in a row for a faulty channel.
    m_control->pushToScreen(screen->id, showLine(*screen));
    return json(200, QJsonObject());
}

// Both a new wall session and a later change get their line from here, so the two have the same
// form. The camera is looked at first, though assign lets no more than one of the two ids be set.
QString DemoScreens::showLine(const Screen &screen)
{
    if (screen.cameraId > 0)
        return QStringLiteral("show camera %1 %2").arg(screen.serverId).arg(screen.cameraId);
    if (screen.groupId > 0)
        return QStringLiteral("show group %1").arg(screen.groupId);
    return QStringLiteral("show none");
}
