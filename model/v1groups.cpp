/*
 * Fetches the group list of a server and turns its JSON into groups. fetch sends the request;
 * onFetchFinished takes the finished body and hands it, with a copied Source, to the reader, whose
 * result goes to takeList. parse runs the same static read directly, without held groups. read
 * builds each group with its layout and levels, and readElement makes one cell item from one level
 * element.
 */
#include "model/v1groups.h"

#include "connection/omconnection.h"
#include "model/celloption.h"
#include "model/celltype.h"
#include "model/jsonelementreader.h"
#include "model/omcameraref.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QNetworkReply>
#include <QUrl>

namespace {

constexpr int FilePrefixLength = 7; // "videos:"

// A quality of 3 or more gives stream 0, 2 gives 1, and 1 or less gives 2. A missing quality reads
// as 0 and so gives 2 as well.
int streamIndex(int quality)
{
    if (quality <= 1)
        return 2;
    return quality == 2 ? 1 : 0;
}

} // namespace

V1Groups::V1Groups(OmConnection *connection, QObject *parent)
    : OmGroups(connection, parent),
      m_reader([this](const GroupListReader::Result &result) { takeList(result, "group"); })
{
}

QString V1Groups::apiPath() const
{
    return QStringLiteral("/api/v1/groups");
}

void V1Groups::fetch()
{
    // Read element by element: bounded by what it holds (JsonElementReader).
    m_pending.send(connection(), QUrl(apiPath()), this, &V1Groups::onFetchFinished,
                   ServerReply::MaxListAnswerBytes);
}

bool V1Groups::parse(const QByteArray &body, OmGroupMap &groups) const
{
    return read(body, source(), {}, groups);
}

V1Groups::Source V1Groups::source() const
{
    Source source;
    // Only the ListSource part is assigned here; the URL follows, and stays empty without a
    // connection.
    static_cast<ListSource &>(source) = ListSource::of(connection());
    if (OmConnection *con = connection())
        source.serverUrl = con->server().url();
    return source;
}

bool V1Groups::read(const QByteArray &body, const Source &source, const OmGroupMap &held,
                    OmGroupMap &groups, QString *refusal)
{
    return JsonElementReader::read(body, QLatin1StringView("groups"), [&](const QJsonValue &groupValue) {
        // An entry that is not an object reads as an empty one, so its fields take their defaults:
        // 0, false or empty, and 10 for the level duration.
        const QJsonObject object = groupValue.toObject();
        OmGroup group(source.connection);
        group.setRows(object.value("rows").toInt());
        group.setCols(object.value("cols").toInt());
        group.setId(object.value("id").toInt());
        group.setName(object.value("name").toString());
        group.setDisplayCode(object.value("displayCode").toInt());
        group.setPushMode(object.value("pushMode").toBool());
        group.setFullScreen(object.value("fullScreen").toBool());
        group.setDefaultLevelDuration(object.value("defaultLevelDuration").toInt(10));
        group.setComments(object.value("comments").toString());
        group.setStayOnTop(object.value("stayOnTop").toBool());
        group.setLayout(readLayout(group.cols(), group.rows(), object.value("layout").toArray()));
        const bool pushMode = group.pushMode();
        group.setLevels(readLevels(object.value("levels").toArray(), [&source, pushMode](const QJsonObject &element) {
            return readElement(element, pushMode, source);
        }));
        insertKeepingHeld(held, groups, group.id(), group);
        return true;
    }, refusal);
}

LevelItem V1Groups::readElement(const QJsonObject &element, bool pushMode, const Source &source)
{
    // When the source is a node, its own id is used and the element's serverId is ignored.
    const int node = source.isNode ? source.nodeId : element.value("serverId").toInt();
    const QVariant camera = QVariant::fromValue(
        OmCameraRef(source.rootId, node, element.value("cameraId").toInt()));
    const QString url = element.value("url").toString();
    LevelItem item;
    // The server says what to show and the option what to hide, so a missing showMenu hides the
    // menu.
    item.setOption(CellOption::HideMenu, !element.value("showMenu").toBool());
    const QChar type = readCameraElement(element, camera, int(pushMode ? CellType::Group : CellType::Live), item);
    if (type == QLatin1Char('c')) {
        item.setOption(CellOption::Stream, streamIndex(element.value("quality").toInt()));
        item.setOption(CellOption::KeepRatio, element.value("keepRatio").toBool());
    } else if (type == QLatin1Char('f') && url.startsWith(QLatin1String("videos:"))) {
        item.setPos(element.value("position").toInt());
        item.setOption(CellOption::Type, int(CellType::Video));
        item.setOption(CellOption::KeepRatio, element.value("keepRatio").toBool());
        // The url "videos:door.mp4" becomes the path /flash/videos/door.mp4 on the server's URL.
        // The user info is dropped so that no credentials stay in the cell's content, and
        // DecodedMode takes a percent sign in the file name literally.
        QUrl file = source.serverUrl;
        file.setUserInfo(QString());
        file.setPath(QStringLiteral("/flash/videos/") + url.mid(FilePrefixLength), QUrl::DecodedMode);
        item.setOption(CellOption::Content, file);
    }
    return item;
}

void V1Groups::onFetchFinished()
{
    // A failed answer is no answer: the groups held stay as they are.
    QByteArray body;
    if (!m_pending.finishBody(connection(), "group", body))
        return;
    // The source is copied into the closure here, so that the reading need not ask the connection
    // from a worker thread.
    readList(
        m_reader, body,
        [source = source()](const QByteArray &answer, const OmGroupMap &kept, OmGroupMap &fresh,
                            QString &refusal) { return read(answer, source, kept, fresh, &refusal); });
}
