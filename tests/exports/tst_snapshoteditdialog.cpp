/*
 * Runs the snapshot edit dialog against a fake HTTP server and checks both what the user sees and
 * what is sent: a POST that creates the snapshot, a GET for its picture and a PUT that carries the
 * comment. SnapshotServer prepares the routes and the connection; a ModalDriver holds the handlers
 * that act as the user on the windows to come, so they are queued before create() is called. The
 * handlers copy what they see into locals of the test, which compares them, and the requests the
 * server recorded, once driver.done() holds.
 */
#include "exportssuites.h"
#include "modaldriver.h"
#include "profilestoretest.h"
#include "serverfixture.h"

#include "core/appstate.h"
#include "exports/loadinganimation.h"
#include "exports/snapshoteditdialog.h"
#include "fakeauxroutes.h"
#include "fakecameras.h"
#include "model/omcameraref.h"
#include "model/v11snapshots.h"
#include "profiles/profilesettings.h"
#include "session/context.h"

#include <QBuffer>
#include <QImage>
#include <QJsonDocument>
#include <QLabel>
#include <QMessageBox>
#include <QTextEdit>
#include <QtTest>

namespace {

QByteArray pngBytes()
{
    QImage picture(16, 9, QImage::Format_RGB32);
    picture.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    return bytes;
}

// The camera and time are fixed here, so a dialog title built from this answer reads 10:00
// whatever time the test asked for.
QByteArray snapshotAnswer(int id, const QString &comment = "")
{
    QJsonObject object = FakeAuxRoutes::snapshot(id, 4, "2024-03-01T10:00:00.000Z");
    object.insert("comment", comment);
    return QJsonDocument(QJsonObject{{"snapshot", object}}).toJson();
}

// A body that is no JSON, or has no "snapshot", gives an empty object; its fields then read as 0
// or an empty string, and the comparison in the test reports it.
QJsonObject sentSnapshot(const FakeRequest &request)
{
    return QJsonDocument::fromJson(request.body).object().value("snapshot").toObject();
}

// A cluster whose master "Main" on a test server takes snapshots of its camera 4 "Gate"; the
// context owns the connection.
struct SnapshotServer
{
    // The server listens before its url() is handed to the connection. Id 31 ties the routes
    // together: the POST answers it, the PUT goes to its path and the picture is fetched under it.
    SnapshotServer() : routes(&server), context(new Context)
    {
        server.listen();
        master = new FakeConnection(ServerFixture::serverRecord());
        master->forwardTo(server.url());
        master->setAuthQuery(QUrlQuery("auth=t0k"));
        master->addNode("Annex", 2);
        master->addCamera(4, "Gate");
        snapshots = new V11Snapshots(master, master);
        master->setSnapshots(snapshots);
        context->adoptConnection(master);
        server.route("POST", FakeAuxRoutes::snapshotsPath(), 201, snapshotAnswer(31));
        server.route("PUT", FakeAuxRoutes::snapshotsPath() + "/31", 200, snapshotAnswer(31, "typed"));
        server.route("GET", "/snapshots/31.jpg", 200, pngBytes());
    }

    // The middle argument is the node: 0 finds the camera on the master itself, while the 9 used
    // in the last test matches no node.
    OmCameraRef camera() const { return OmCameraRef(master->rootId(), 0, 4); }
    QList<FakeRequest> posts() const { return withMethod("POST", FakeAuxRoutes::snapshotsPath()); }
    QList<FakeRequest> puts() const { return withMethod("PUT", FakeAuxRoutes::snapshotsPath() + "/31"); }

    // Requests are looked up by path, and one path can serve several methods, so the method has to
    // be compared as well.
    QList<FakeRequest> withMethod(const QByteArray &method, const QString &path) const
    {
        QList<FakeRequest> found;
        for (const FakeRequest &request : server.requests(path))
            if (request.method == method)
                found << request;
        return found;
    }

    // Declared first because routes takes its address; being destroyed last, it also outlives the
    // context and the connection that forwards to it.
    FakeHttpServer server;
    FakeAuxRoutes routes;
    QSharedPointer<Context> context;
    FakeConnection *master = nullptr;
    // Becomes null by itself when the service is deleted, which one test does while the dialog is
    // open.
    QPointer<V11Snapshots> snapshots;
};

} // namespace

class TestSnapshotEditDialog : public ProfileStoreTest
{
    Q_OBJECT

private slots:
    // A null time stands for live video, a valid one for a moment of a recording. The last row
    // joins two negative cases: the dialog is rejected and the picture cannot be decoded.
    void commentIsSentOnlyOnAccept_data()
    {
        QTest::addColumn<QDateTime>("time");
        QTest::addColumn<bool>("accept");
        QTest::addColumn<bool>("picture");
        QTest::newRow("live, accepted") << QDateTime() << true << true;
        QTest::newRow("recording, accepted") << at(9, 30) << true << true;
        QTest::newRow("live, closed, not a picture") << QDateTime() << false << false;
    }

    void commentIsSentOnlyOnAccept()
    {
        QFETCH(QDateTime, time);
        QFETCH(bool, accept);
        QFETCH(bool, picture);
        SnapshotServer fixture;
        // Replaces the fixture's PNG route. The status stays 200, so it is the content that keeps
        // the picture from showing.
        if (!picture)
            fixture.server.route("GET", "/snapshots/31.jpg", 200, "<html>not found</html>");
        bool shown = false;
        bool animated = false;
        QString title;
        ModalDriver driver;
        driver.then([&](QWidget *modal) {
            auto *dialog = qobject_cast<SnapshotEditDialog *>(modal);
            // A failing QVERIFY leaves the lambda and not the test, so the values gathered here
            // are compared outside.
            QVERIFY(dialog);
            QTest::qWaitFor([&] { return fixture.server.count("/snapshots/31.jpg") > 0; }, 3000);
            // With a real picture 3000 ms is an upper bound that is rarely used up. Without one
            // the wait has to run out in full, hence the short 300 ms.
            shown = QTest::qWaitFor([dialog] { return dialog->isImageShown(); }, picture ? 3000 : 300);
            animated = LoadingAnimation::isPlaying(dialog->findChild<QLabel *>("image"));
            title = dialog->windowTitle();
            // Typed in the rejected row too, so that a missing PUT there means the text was
            // discarded and not that there was none.
            dialog->findChild<QTextEdit *>("comment")->setPlainText("typed");
            if (accept)
                dialog->accept();
            else
                dialog->reject();
        });
        SnapshotEditDialog::create(fixture.context, fixture.camera(), time, nullptr);
        QTRY_VERIFY(driver.done());
        // Leaves time for an unwanted second POST, or a PUT after a reject, to arrive before the
        // requests are counted.
        QTest::qWait(100);

        QCOMPARE(fixture.posts().size(), 1);
        const QJsonObject created = sentSnapshot(fixture.posts().first());
        QCOMPARE(created.value("cameraId").toInt(), 4);
        // Live video leaves the time to the server.
        QCOMPARE(created.value("time").toString(),
                 time.isNull() ? QString() : time.toString(Qt::ISODateWithMs));
        QCOMPARE(shown, picture);
        QCOMPARE(animated, !picture);
        // Comes from the server's answer: the row that asks for 9:30 expects 10:00 as well.
        QCOMPARE(title, QString("01/03/2024 10:00 - Gate"));
        QTRY_COMPARE(fixture.puts().size(), accept ? 1 : 0);
        if (accept) {
            // The request is examined, since the canned answer says "typed" whatever was sent.
            const QJsonObject updated = sentSnapshot(fixture.puts().first());
            QCOMPARE(updated.value("id").toInt(), 31);
            QCOMPARE(updated.value("comment").toString(), QString("typed"));
        }
    }

    void creationFailureShowsTheRealError()
    {
        SnapshotServer fixture;
        fixture.server.route("POST", FakeAuxRoutes::snapshotsPath(), 500, "{\"error\":\"disk full\"}");
        auto *parent = new QWidget;
        QString text, detail;
        // Starts as something other than null, so that the null expected at the end can come only
        // from the handler having run.
        QWidget *boxParent = parent;
        ModalDriver driver;
        driver.then([&](QWidget *modal) {
            auto *box = qobject_cast<QMessageBox *>(modal);
            QVERIFY(box);
            text = box->text();
            detail = box->detailedText();
            boxParent = box->parentWidget();
            box->accept();
        });
        SnapshotEditDialog::create(fixture.context, fixture.camera(), parent);
        // The cell that asked is gone when the answer comes.
        delete parent;
        QTRY_VERIFY(driver.done());
        QCOMPARE(text, QString("faild to create snapshot (Request timeout). Retry again."));
        QCOMPARE(detail, QString("disk full"));
        QCOMPARE(boxParent, nullptr);
        QCOMPARE(fixture.puts().size(), 0);
    }

    // Three windows follow each other: the dialog is accepted, the first warning is answered with
    // Retry, the second with Cancel. That makes two PUTs, the first try and one retry.
    void failedCommentUpdateOffersARetry()
    {
        SnapshotServer fixture;
        fixture.server.route("PUT", FakeAuxRoutes::snapshotsPath() + "/31", 503, "{\"error\":\"busy\"}");
        QStringList warnings;
        ModalDriver driver;
        driver.then([](QWidget *modal) { static_cast<QDialog *>(modal)->accept(); });
        driver.then([&](QWidget *modal) {
            auto *box = static_cast<QMessageBox *>(modal);
            warnings << box->text();
            // Clicking the button makes the box report Retry; accept() would not tell which button
            // was chosen.
            box->button(QMessageBox::Retry)->click();
        });
        driver.then([&](QWidget *modal) {
            auto *box = static_cast<QMessageBox *>(modal);
            warnings << box->text();
            box->button(QMessageBox::Cancel)->click();
        });
        SnapshotEditDialog::create(fixture.context, fixture.camera(), nullptr);
        QTRY_VERIFY(driver.done());
        QTest::qWait(100);
        QCOMPARE(warnings.size(), 2);
        QVERIFY(warnings.first().contains("busy"));
        QCOMPARE(fixture.puts().size(), 2);
    }

    void noSnapshotServiceOrGoneServiceSendsNothing()
    {
        SnapshotServer fixture;
        // A camera of a node that does not exist.
        SnapshotEditDialog::create(fixture.context, OmCameraRef(fixture.master->rootId(), 9, 4), nullptr);
        // No signal tells that nothing was sent, so the test waits a fixed time and then counts
        // the requests of every path.
        QTest::qWait(100);
        QCOMPARE(fixture.server.requests().size(), 0);

        // The service goes while the dialog is open: no update is sent, nothing breaks.
        ModalDriver driver;
        driver.then([&fixture](QWidget *modal) {
            delete fixture.snapshots.data();
            static_cast<QDialog *>(modal)->accept();
        });
        SnapshotEditDialog::create(fixture.context, fixture.camera(), nullptr);
        QTRY_VERIFY(driver.done());
        QTest::qWait(100);
        // This POST created the snapshot before the service went away. The last case below must
        // leave the count at 1.
        QCOMPARE(fixture.posts().size(), 1);
        QCOMPARE(fixture.puts().size(), 0);

        fixture.master->setSnapshots(nullptr);
        SnapshotEditDialog::create(fixture.context, fixture.camera(), nullptr);
        QTest::qWait(100);
        QCOMPARE(fixture.posts().size(), 1);
    }
};

EXPORTS_SUITE(TestSnapshotEditDialog);

#include "tst_snapshoteditdialog.moc"
