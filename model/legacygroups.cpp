/*
 * Reads the camera groups of a Legacy server. fetch sends the request, onFetchFinished lets parse
 * cut the JSON out of its script wrapper and build a fresh map, and only a successful parse
 * replaces the held groups. readElement turns each element of a group's levels into an item.
 */
#include "model/legacygroups.h"

#include "connection/omconnection.h"
#include "model/celloption.h"
#include "model/celltype.h"
#include "model/jsonnumber.h"
#include "model/omcameraref.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>

namespace {

// The script around the list: a fixed prefix and suffix.
constexpr int WrapperHead = 54;
constexpr int WrapperTail = 10;

} // namespace

LegacyGroups::LegacyGroups(OmConnection *connection, QObject *parent) : OmGroups(connection, parent) {}

void LegacyGroups::fetch()
{
    m_pending.send(connection(), QUrl(QStringLiteral("/lib/js/query.php?req=grps&_id=0")),
                   this, &LegacyGroups::onFetchFinished);
}

bool LegacyGroups::parse(const QByteArray &body, OmGroupMap &groups) const
{
    // At least one byte must remain between prefix and suffix: 64 bytes are refused, while 100
    // leave the 36 from offset 54 on. The wrapper's text is not compared; a wrapper of another
    // length normally fails in the JSON parse.
    if (body.size() <= WrapperHead + WrapperTail)
        return false;
    const QByteArray inner = body.mid(WrapperHead, body.size() - WrapperHead - WrapperTail);
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(inner, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return false;
    const QJsonObject list = document.object();
    // The keys of the outer object are ignored and id_grp identifies the group, so of two entries
    // with the same id the later one stays. Numbers are truncated, 12.7 to 12, and an id sent as
    // text reads as 0.
    for (auto entry = list.begin(); entry != list.end(); ++entry) {
        const QJsonObject object = entry.value().toObject();
        OmGroup group(connection());
        group.setId(JsonNumber::truncated(object.value("id_grp")));
        group.setName(object.value("name").toString());
        group.setLayout(readLayout(JsonNumber::truncated(object.value("cols")),
                                   JsonNumber::truncated(object.value("rows")), object.value("layout").toArray()));
        group.setLevels(readLevels(object.value("levels").toArray(),
                                   [this](const QJsonObject &element) { return readElement(element); }));
        groups.insert(group.id(), group);
    }
    return true;
}

// The camera reference is built before the kind of element is known, and readCameraElement decides
// on its use. Only for kind 'c' is the ratio option set, to false when the field is missing.
// Without a connection the root id is null.
LevelItem LegacyGroups::readElement(const QJsonObject &element) const
{
    LevelItem item;
    const QUuid rootId = connection() ? connection()->rootId() : QUuid();
    const QVariant camera =
        QVariant::fromValue(OmCameraRef(rootId, element.value("id_srv").toInt(), element.value("id_elt").toInt()));
    if (readCameraElement(element, camera, int(CellType::Live), item) == QLatin1Char('c'))
        item.setOption(CellOption::KeepRatio, element.value("ratio").toBool());
    return item;
}

void LegacyGroups::onFetchFinished()
{
    // A failed or garbled answer is no answer: the groups held stay as they are.
    OmGroupMap fresh;
    // An empty but valid list counts as an answer and clears the held groups.
    if (m_pending.finish(connection(), "group", [&](const QByteArray &body) { return parse(body, fresh); }))
        replaceList(fresh);
}
