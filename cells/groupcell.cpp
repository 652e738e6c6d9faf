/*
 * A cell that addresses its stream by group id and position and leaves the choice of camera to the
 * server. Live cameras and stream qualities go out as override requests, after which the cell
 * keeps its own camera reference; recordings take the way of LiveCell. camera(), hasCamera() and
 * streamUrl() share one rule: with a filled camera list, a position without a known camera still
 * plays. setCamera() keeps that rule by holding back identifier 0 until the node's camera list has
 * entries. Group id and position must be set before a camera is restored, since streamUrl() is
 * built from them.
 */
#include "cells/groupcell.h"

#include "connection/omconnection.h"
#include "model/celloption.h"
#include "model/omcameras.h"
#include "session/context.h"

#include <QAction>
#include <QActionGroup>
#include <QDebug>
#include <QNetworkReply>
#include <QToolButton>
#include <QUrl>
#include <QUrlQuery>

GroupCell::GroupCell(const QSharedPointer<Context> &context, QWidget *parent) : LiveCell(context, parent)
{
}

Cell *GroupCell::clone(QWidget *parent)
{
    // The position first: the restored camera plays at once.
    auto *copy = new GroupCell(context(), parent);
    copy->setGroupId(m_groupId);
    copy->setGroupPosition(m_groupPosition);
    copy->setupUi();
    copy->restoreState(saveState());
    return copy;
}

Cell *GroupCell::openCamera(const OmCameraRef &ref)
{
    // Recordings are shown here; live video of another camera is the server's to compose.
    if (ref.hasTime())
        return LiveCell::openCamera(ref);
    override(ref);
    return this;
}

OmCamera GroupCell::camera() const
{
    const OmCameras *collection = cameras();
    if (!collection || collection->count() == 0)
        return OmCamera();
    if (cameraRef().cameraId() != 0 && collection->contains(cameraRef()))
        return collection->get(cameraRef());
    // A position whose camera the server has not named yet.
    OmCamera unnamed(connection());
    unnamed.setId(0);
    return unnamed;
}

bool GroupCell::hasCamera() const
{
    const OmCamera shown = camera();
    // Identifier 0 marks a position not named yet and has to pass here, or streamUrl() would stay
    // empty and the position could not play.
    return shown.isValid() || shown.id() == 0;
}

QString GroupCell::streamUrl() const
{
    const OmCameras *collection = cameras();
    if (!collection || !hasCamera())
        return QString();
    return collection->liveViewGroupUrl(cameraRef(), m_groupId, m_groupPosition);
}

void GroupCell::setCamera(const OmCameraRef &ref)
{
    // A positive identifier needs no list here; 0 goes on to the checks below.
    if (ref.cameraId() > 0) {
        LiveCell::setCamera(ref);
        return;
    }
    OmConnection *root = context() ? context()->connection() : nullptr;
    OmConnection *node = root ? root->nodeConnection(ref.nodeId()) : nullptr;
    OmCameras *collection = node ? node->cameras() : nullptr;
    if (collection && collection->count() > 0) {
        LiveCell::setCamera(ref);
        return;
    }
    // Without a camera the position is settled only against the server's camera list.
    const auto again = [this, ref] { setCamera(ref); };
    // Each wait leads back into setCamera(), which may wait again for the next thing: first the
    // connection, then the node, then its cameras. Without a context, or on a node without a
    // camera list, the handle stays empty and is passed on as such.
    QMetaObject::Connection wait;
    if (!root) {
        if (context())
            wait = connect(context().data(), &Context::connectionChanged, this, again);
    } else if (!node) {
        wait = connect(root, &OmConnection::nodesAdded, this, again);
    } else if (collection) {
        wait = connect(collection, &OmCameras::updated, this, again);
    }
    waitFor(ref, wait);
}

void GroupCell::onStreamChanged()
{
    QAction *checked = streamGroup ? streamGroup->checkedAction() : nullptr;
    if (!checked)
        return;
    streamButton->setText(checked->text());
    // Stored before override() runs, because override() reads this option to pick the stream.
    setOption(CellOption::Stream, checked->data().toInt());
    // The server switches the position's stream; the viewer keeps playing the same address.
    override(cameraRef());
}

void GroupCell::override(const OmCameraRef &ref)
{
    OmCameras *collection = cameras();
    if (!collection)
        return;
    const OmCamera target = collection->get(ref);
    if (!target.isValid())
        return;
    const int wanted = hasOption(CellOption::Stream) ? option(CellOption::Stream).toInt() : 1;
    int streamId = target.streamId(0);
    // With quality 2 wanted on a camera that has streams 0 and 1, the test fails and the loop
    // settles on index 0. A camera with none of the three keeps the id of streamId(0).
    if (wanted < 3 && target.hasStream(wanted)) {
        streamId = target.streamId(wanted);
    } else {
        for (int index = 0; index < 3; ++index) {
            if (target.hasStream(index)) {
                streamId = target.streamId(index);
                break;
            }
        }
    }
    QUrl url;
    url.setPath(QStringLiteral("/api/v1.2/groups/%1/override").arg(m_groupId));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("position"), QString::number(m_groupPosition));
    query.addQueryItem(QStringLiteral("cameraId"), QString::number(ref.cameraId()));
    query.addQueryItem(QStringLiteral("streamId"), QString::number(streamId));
    url.setQuery(query);
    qDebug().noquote() << QStringLiteral("GroupCell::override ==> ") + url.toString();
    OmConnection *root = context() ? context()->connection() : nullptr;
    QNetworkReply *reply = root ? root->request(url, QStringLiteral("get"), QByteArray(), QString(), nullptr, nullptr)
                                : nullptr;
    // The outcome shows in the position's stream; the answer is only released.
    if (reply)
        connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
}
