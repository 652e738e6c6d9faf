// The cells of a shown 2 x 2 mosaic across changes of their server's connection. A wrong password
// saved in the server's settings: the context drops its connection, every stream stops and says
// so over its last picture, and the new connection lists no camera. The password set back: the
// next connection lists the cameras and every cell plays its camera again with the new session,
// without the mosaic being opened again. A lost session stops the streams the same way, and its
// return starts them.
#include "cells/cellslots.h"
#include "cells/viewercell.h"
#include "cells/viewermap.h"
#include "cellsuites.h"
#include "model/celloption.h"
#include "model/groupcontent.h"
#include "model/layout.h"
#include "model/level.h"
#include "mosaic/groupwidget.h"
#include "recordingviewer.h"
#include "testprofile.h"
#include "testserver.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTest>

#include <memory>

namespace {

constexpr int Cells = 4;
const QString StoppedText = QStringLiteral("Stream stopped: the connection to the server is lost.");

// Asked for the address it already has, the real viewer starts it again if it was stopped.
class RestartingViewer : public RecordingViewer
{
public:
    using RecordingViewer::RecordingViewer;
    void setUrl(const QString &url) override
    {
        if (url == this->url() && !url.isEmpty())
            start();
        RecordingViewer::setUrl(url);
    }
};

struct Mosaic
{
    explicit Mosaic(CellType type) : type(type)
    {
        ViewerMap::setViewerMaker([](int, QWidget *parent) { return new RestartingViewer(parent); });
        connect(QStringLiteral("first"), true);
        group = std::make_unique<GroupWidget>(server.context);
        group->resize(800, 600);
        group->setAttribute(Qt::WA_DontShowOnScreen);
        group->show();
    }
    ~Mosaic()
    {
        group.reset();
        ViewerMap::setViewerMaker({});
    }

    // A new connection of the server with that session, listing the cameras or not (a refused
    // login lists none).
    void connect(const QString &session, bool listing)
    {
        server.connect();
        server.connection->user = QStringLiteral("demo");
        server.connection->pass = session;
        server.connection->permissionBits = 4;
        if (!listing)
            return;
        for (int id = 1; id <= Cells; ++id)
            server.cameras->addCamera(server.cameras->camera(id, QStringLiteral("Camera %1").arg(id)));
    }
    void savePassword(const QString &password)
    {
        OmServer record = server.context->server();
        QUrl url = record.url();
        url.setUserName(QStringLiteral("demo"));
        url.setPassword(password);
        record.setUrl(url);
        server.context->updateServer(record, record.name());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    GroupContent content() const
    {
        GroupContent made = GroupContent::fromLayout(Layout(QList<QList<int>>{{0, 1}, {2, 3}}));
        made.setName(QStringLiteral("Front of site"));
        Level level;
        for (int slot = 0; slot < Cells; ++slot) {
            LevelItem item;
            item.setPos(slot);
            item.setOption(CellOption::Type, int(type));
            item.setOption(CellOption::Content,
                           QVariant::fromValue(OmCameraRef(server.context->server().id(), 0, slot + 1)));
            level.addItem(item);
        }
        made.setLevels({level});
        return made;
    }
    QList<ViewerCell *> cells() const
    {
        QList<ViewerCell *> found;
        for (int slot = 0; slot < Cells; ++slot) {
            if (auto *cell = qobject_cast<ViewerCell *>(group->cellAt(slot)))
                found << cell;
        }
        return found;
    }
    static RecordingViewer *viewerOf(ViewerCell *cell)
    {
        return cell->viewer() ? static_cast<RecordingViewer *>(cell->viewer()->omViewer()) : nullptr;
    }
    // The cells whose viewers were asked to play with that session since their logs were cleared.
    int cellsPlayingWith(const QString &session) const
    {
        int playing = 0;
        for (ViewerCell *cell : cells()) {
            const QStringList calls = viewerOf(cell)->calls;
            qsizetype credentials = -1;
            qsizetype stop = -1;
            qsizetype start = -1;
            for (qsizetype i = 0; i < calls.size(); ++i) {
                if (calls.at(i) == QStringLiteral("credentials demo %1 -1").arg(session))
                    credentials = i;
                else if (calls.at(i) == QStringLiteral("stop"))
                    stop = i;
                else if (calls.at(i) == QStringLiteral("start") || calls.at(i).startsWith(QStringLiteral("url fake://")))
                    start = i;
            }
            playing += credentials >= 0 && start > credentials && start > stop && !cell->isWaiting() ? 1 : 0;
        }
        return playing;
    }
    int cellsSayingStopped() const
    {
        int saying = 0;
        for (ViewerCell *cell : cells())
            saying += cell->viewer()->stoppedNotice() == StoppedText ? 1 : 0;
        return saying;
    }
    QString firstCalls() const
    {
        QStringList all;
        for (ViewerCell *cell : cells())
            all << QStringLiteral("%1 %2: ").arg(cell->cameraRef().cameraId()).arg(cell->isWaiting()) + viewerOf(cell)->calls.join(QStringLiteral(", "));
        return all.join(QStringLiteral("; "));
    }
    void clearLogs()
    {
        for (ViewerCell *cell : cells())
            viewerOf(cell)->calls.clear();
    }

    CellType type;
    TestProfile profile;
    TestServer server;
    std::unique_ptr<GroupWidget> group;
};

} // namespace

class TestRebinding : public QObject
{
    Q_OBJECT

private slots:
    void cellsPlayAgainOnTheRestoredConnection_data();
    void cellsPlayAgainOnTheRestoredConnection();
    void lostSessionStopsAndSaysSo_data();
    void lostSessionStopsAndSaysSo();
};

void TestRebinding::cellsPlayAgainOnTheRestoredConnection_data()
{
    QTest::addColumn<CellType>("type");
    QTest::newRow("live") << CellType::Live;
    QTest::newRow("alarm") << CellType::Alarm;
}

void TestRebinding::cellsPlayAgainOnTheRestoredConnection()
{
    QFETCH(CellType, type);
    Mosaic mosaic(type);
    mosaic.group->setContent(mosaic.content());
    QTRY_COMPARE(mosaic.cells().size(), Cells);
    QTRY_VERIFY2(mosaic.cellsPlayingWith(QStringLiteral("first")) == Cells, qPrintable(mosaic.firstCalls()));
    const QList<ViewerCell *> shown = mosaic.cells();
    const QList<QPointer<ViewerCell>> cells(shown.cbegin(), shown.cend());

    // A wrong password is saved: every stream stops and says so; the new connection's login is
    // refused and lists no camera.
    mosaic.savePassword(QStringLiteral("wrong"));
    QCOMPARE(mosaic.cellsSayingStopped(), Cells);
    mosaic.clearLogs();
    mosaic.connect(QStringLiteral("refused"), false);
    QCOMPARE(mosaic.cellsPlayingWith(QStringLiteral("refused")), 0);
    QCOMPARE(mosaic.cellsSayingStopped(), Cells);

    // The password is set back: the next connection lists the cameras and each cell plays its
    // own again, in its place, with the new session.
    mosaic.savePassword(QStringLiteral("demo"));
    mosaic.connect(QStringLiteral("restored"), true);
    QTRY_COMPARE(mosaic.cellsPlayingWith(QStringLiteral("restored")), Cells);
    QCOMPARE(mosaic.cellsSayingStopped(), 0);
    for (int slot = 0; slot < Cells; ++slot) {
        QCOMPARE(mosaic.group->cellAt(slot), cells.at(slot).data());
        QCOMPARE(cells.at(slot)->cameraRef().cameraId(), slot + 1);
    }
}

void TestRebinding::lostSessionStopsAndSaysSo_data()
{
    cellsPlayAgainOnTheRestoredConnection_data();
}

void TestRebinding::lostSessionStopsAndSaysSo()
{
    QFETCH(CellType, type);
    Mosaic mosaic(type);
    mosaic.group->setContent(mosaic.content());
    QTRY_COMPARE(mosaic.cellsPlayingWith(QStringLiteral("first")), Cells);

    mosaic.server.connection->emitDisconnected();
    QCOMPARE(mosaic.cellsSayingStopped(), Cells);
    mosaic.server.connection->emitConnected();
    QCOMPARE(mosaic.cellsSayingStopped(), 0);
}

CELL_SUITE(TestRebinding);
#include "tst_rebinding.moc"
