/*
 * Tests how a Context gets, keeps and drops its connection to a server, and what it does with the
 * events that arrive over it. A local HTTP server answers the probe that a connection creator
 * sends, after which the context holds a connection and runs the work that waited for it. Pop-ups
 * and messages are then raised by emitting the connection's signals, and the tests look at the
 * windows, tabs and sounds that result. Server records are also written back to the profile, where
 * they are found by identifier and not by name. The profile, the sound player and the context
 * factory are global, so tests that install a profile or player take it out again at the end.
 */
#include "tst_app.h"

#include "app/app.h"
#include "connection/omconnection.h"
#include "connection/omconnectioncreator.h"
#include "fakecertificate.h"
#include "localserver/fakehttpserver.h"
#include "model/groupcontent.h"
#include "model/omcamera.h"
#include "model/omcameras.h"
#include "profiles/profilesettings.h"
#include "profiles/servers/omcamerainfo.h"
#include "profiles/servers/omserverlist.h"
#include "servertree/servertab.h"
#include "servertree/serverwidget.h"
#include "session/context.h"
#include "session/contextfactory.h"
#include "session/popupsoundplayer.h"
#include "testcameras.h"
#include "windows/mainwindow.h"

#include <QDeadlineTimer>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <memory>

namespace {

// A new record has an identifier of its own, while a copy keeps that of its source. The tests rely
// on this: an edited copy is the same server, and a second record of the same name is another one.
OmServer record(const QString &name, const QUrl &url)
{
    OmServer server;
    server.setName(name);
    server.setUrl(url);
    return server;
}

// Answers the generation probe so that the creator builds a v1.1 connection.
void routeProbe(FakeHttpServer &server)
{
    // The creator chooses the generation from the keys under "versions"; an empty object there
    // ends in UnexpectedReply, as a later test shows.
    server.route("GET", QStringLiteral("/api/"), 200, R"({"versions":{"v1.1":{}}})");
}

// Records the sounds that would play.
class RecordingSoundPlayer : public PopupSoundPlayer
{
public:
    // Both lists of calls are kept apart, so a test can tell a camera's own sound from the
    // built-in one without playing anything.
    QList<QUrl> serverSounds;
    int builtInSounds = 0;
    void playServerSound(const QUrl &url, Context *) override { serverSounds.append(url); }
    void playBuiltInSound(QObject *) override { ++builtInSounds; }
};

// Presses a button of the next modal message box as soon as it shows, after running
// beforeAnswer while the box waits; gives up after five seconds, so that a box that never comes
// leaves no helper behind for later tests.
void answerNextMessageBox(QMessageBox::StandardButton button, bool *shown,
                          const std::function<void()> &beforeAnswer = {},
                          QDeadlineTimer deadline = QDeadlineTimer(5000))
{
    // The box blocks its caller in an event loop of its own, so the answer has to come from a
    // timer set beforehand. While no box is active, the helper sets itself again every 10 ms.
    QTimer::singleShot(10, [button, shown, beforeAnswer, deadline] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box) {
            // The first deadline is passed on, so the five seconds cover all the tries together
            // and do not start anew with each one.
            if (!deadline.hasExpired())
                answerNextMessageBox(button, shown, beforeAnswer, deadline);
            return;
        }
        *shown = true;
        // The box is still open during this call, so whatever it deletes or changes happens while
        // the code that asked is waiting for the answer.
        if (beforeAnswer)
            beforeAnswer();
        box->button(button)->click();
    });
}

// A camera collection that lists fixed camera ids.
class FixedCameras : public OmCameras
{
public:
    FixedCameras(OmConnection *connection, const QList<int> &ids) : OmCameras(connection, connection)
    {
        for (int id : ids) {
            OmCamera camera(connection);
            camera.setId(id);
            // The ids go straight into the container of the base class, and fetch() does nothing,
            // so the list stays as given and no request is made.
            held.insert(id, camera);
        }
    }
    void fetch() override {}
};

// Works on its own copy of the record and returns it, so calls can be nested to fill several
// nodes: the inner call can set cameras 1, 2 and 3 on node 0 and the outer one camera 9 on node 5.
OmServer withCameraInfos(OmServer server, int nodeId, const QList<int> &cameraIds)
{
    for (int id : cameraIds)
        server.setCameraInfo(nodeId, OmCameraInfo(id));
    return server;
}

QList<int> cameraInfoIds(const OmServer &server, int nodeId)
{
    QList<int> ids;
    // A node without entries gives an empty list here, so the caller needs no check of its own.
    for (const OmCameraInfo &info : server.cameraInfos().value(nodeId))
        ids.append(info.cameraId);
    return ids;
}

// A context with its connection created against the test server, and a profile holding it.
struct PopupFixture
{
    // The fixture holds the server and the sound player by value, so both exist for as long as the
    // context that uses them.
    FakeHttpServer http;
    RecordingSoundPlayer sounds;
    QSharedPointer<Context> context;
    ProfileSettings *profile = nullptr;
    TestCameras *cameras = nullptr;

    // Returns false instead of using QVERIFY, which would leave only this method; the tests wrap
    // the call in QVERIFY and stop there. The route, the player and the profile must be in place
    // before the server is set, because setting it already starts the probe.
    bool setUp()
    {
        if (!http.listen())
            return false;
        routeProbe(http);
        PopupSoundPlayer::setCurrent(&sounds);
        profile = new ProfileSettings;
        App::instance()->setProfileSettings(profile);
        profile->setValue(ProfileSettings::PopupsEnabled, true);
        // The context the server's tabs share, as the client's own contexts are.
        const OmServer server = record(QStringLiteral("Site"), http.url(QStringLiteral("u"), QStringLiteral("p")));
        // Taken from the factory under the server's identifier, so a tab opened for this server
        // gets the same context and not a second one with its own connection.
        context = ContextFactory::instance()->context(server.id());
        context->setServer(server);
        // No work is queued here: the connection comes from the probe that the pop-up handling
        // starts by itself.
        if (!QTest::qWaitFor([this] { return context->connection() != nullptr; }, 5000))
            return false;
        // The cameras that raise pop-ups are those the server lists.
        cameras = new TestCameras(context->connection());
        context->connection()->setCameras(cameras);
        return true;
    }

    ~PopupFixture()
    {
        // The global pointer is cleared first, because the player it points to is a member and
        // dies with the fixture. The context is released while the profile is still set. This also
        // runs after a setUp() that failed, when the context may still be null.
        PopupSoundPlayer::setCurrent(nullptr);
        context.reset();
        App::instance()->setProfileSettings(nullptr);
    }

    OmCamera camera(int id, const QString &sound = QString())
    {
        OmCamera camera(context->connection());
        camera.setId(id);
        camera.setName(QStringLiteral("Camera %1").arg(id));
        camera.setPopupSoundUrl(sound);
        // The camera must be in the list of the connection as well as in the signal. Asking twice
        // for the same id adds it again, as the test for a repeated pop-up does.
        cameras->addCamera(camera);
        return camera;
    }

    // Stands in for a server that reports a pop-up. The tests check windows and sounds right after
    // this call, without waiting.
    void popup(const OmCamera &camera) { emit context->connection()->showPopup(camera); }
};

QList<MainWindow *> windows()
{
    return App::instance()->mainWindows();
}

} // namespace

void clearQuitRequest()
{
    // A quit requested earlier would make the loop of a message box return at once, before it
    // could be answered. Running the application loop once and leaving it clears that request. The
    // timer must be set before exec(), which would otherwise not return.
    QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();
}

void TestApp::contextSetServerRules()
{
    FakeHttpServer http;
    QVERIFY(http.listen());
    routeProbe(http);

    Context context;
    QStringList events;
    // Both signals write into one list, so the comparisons check their order as well as their
    // number.
    connect(&context, &Context::connectionChanged, &context,
            [&events](OmConnection *c) { events.append(c ? QStringLiteral("connection") : QStringLiteral("no connection")); });
    connect(&context, &Context::serverChanged, &context,
            [&events](const OmServer &s) { events.append(QStringLiteral("server ") + s.name()); });

    const OmServer first = record(QStringLiteral("A"), http.url());
    context.setServer(first);
    // Even the first server is announced with a null connection before the record itself, although
    // there was no connection to lose.
    QCOMPARE(events, QStringList({"no connection", "server A"}));

    events.clear();
    // An equal record causes no signal at all.
    context.setServer(first);
    OmServer other = record(QStringLiteral("B"), http.url());
    context.setServer(other); // another identifier: ignored
    QCOMPARE(events, QStringList());
    QCOMPARE(context.server().name(), QStringLiteral("A"));

    QVERIFY(QTest::qWaitFor([&] { return context.connection() != nullptr; }, 5000));
    // Guarded pointers turn null on deletion, so the end of the test can check that the old
    // objects are really gone.
    const QPointer<OmConnection> connection = context.connection();
    const QPointer<OmConnectionCreator> creator = context.connectionCreator();
    QVERIFY(connection);
    events.clear();

    OmServer renamed = first;
    // A new name leaves the address alone, so the record is announced but the connection is kept.
    renamed.setName(QStringLiteral("A2"));
    context.setServer(renamed);
    QCOMPARE(events, QStringList({"server A2"}));
    QCOMPARE(context.connection(), connection.data());

    events.clear();
    OmServer moved = renamed;
    // Host and port stay the same and only the user and password differ, yet this counts as a new
    // address: the connection is dropped, and that is announced before the record.
    moved.setUrl(http.url(QStringLiteral("other"), QStringLiteral("pw")));
    context.setServer(moved);
    QCOMPARE(events, QStringList({"no connection", "server A2"}));
    QVERIFY(!context.connection());
    // The pop-up hook starts a probe of the new address at once.
    QVERIFY(context.connectionCreator() != creator.data());
    // The old objects may be deleted only once events have run, so these two checks wait.
    QTRY_VERIFY(!connection);
    QTRY_VERIFY(!creator);
}

void TestApp::contextQueuedWorkRunsInOrder()
{
    FakeHttpServer http;
    QVERIFY(http.listen());
    routeProbe(http);
    Context context;
    context.setServer(record(QStringLiteral("A"), http.url()));

    QStringList events;
    // The null announcement that comes with a new server is left out, so the list holds the
    // arrival of the connection and the queued work.
    connect(&context, &Context::connectionChanged, &context, [&events](OmConnection *c) {
        if (c)
            events.append(QStringLiteral("connectionChanged"));
    });
    for (int i = 1; i <= 3; ++i) {
        context.withConnection([&events, i](OmConnection *c) {
            // The state shows whether the connection was already started when the function ran.
            // "idle" would mean that queued work came before the start.
            events.append(QStringLiteral("fn%1 %2").arg(i).arg(c->state() == OmConnection::Unconnected ? "idle" : "started"));
        });
    }
    QVERIFY(context.connectionCreator());
    // Four events are due: one signal and three functions. The signal must come first, so
    // listeners know the connection before queued work uses it.
    QTRY_COMPARE(events.size(), 4);
    QCOMPARE(events, QStringList({"connectionChanged", "fn1 started", "fn2 started", "fn3 started"}));
    // The three requests and the pop-up handling share a single probe.
    QCOMPARE(http.count(QStringLiteral("/api/")), 1);
    QCOMPARE(context.connection()->parent(), &context);

    bool immediate = false;
    // With a connection in place the function runs before withConnection returns, so no waiting is
    // needed before the check.
    context.withConnection([&immediate](OmConnection *) { immediate = true; });
    QVERIFY(immediate);
}

void TestApp::contextConnectNowAfterUnexpectedReply()
{
    FakeHttpServer http;
    QVERIFY(http.listen());
    // A probe answer that names no generation the creator knows.
    http.route("GET", QStringLiteral("/api/"), 200, R"({"versions":{}})");
    Context context;
    context.setServer(record(QStringLiteral("A"), http.url()));
    QVERIFY(context.connectionCreator());
    // The creator stays after its failure and keeps the error, which is what the context goes by
    // when more work is queued.
    QTRY_COMPARE(context.connectionCreator()->error(), OmConnectionCreator::UnexpectedReply);
    QCOMPARE(http.count(QStringLiteral("/api/")), 1);

    // The server now answers, but asking for the connection alone does not probe again.
    http.removeRoutes("GET", QStringLiteral("/api/"));
    routeProbe(http);
    bool ran = false;
    context.withConnection([&ran](OmConnection *) { ran = true; });
    // Gives a probe that should not happen enough time to reach the server before the requests are
    // counted.
    QTest::qWait(200);
    QCOMPARE(http.count(QStringLiteral("/api/")), 1);
    QVERIFY(!context.connection());

    // The operator's "Connect" does, and the waiting work runs with the new connection.
    context.connectNow();
    // The count goes from 1 to 2: connectNow() sends one new probe, and the function queued after
    // the failure runs without being queued again.
    QTRY_VERIFY(context.connection());
    QCOMPARE(http.count(QStringLiteral("/api/")), 2);
    QVERIFY(ran);
}

void TestApp::contextCertificateTrust()
{
    // This test depends on message boxes that stay open until they are answered.
    clearQuitRequest();
    const FakeCertificate certificate = FakeCertificate::generate();
    FakeHttpServer http;
    QVERIFY(http.listen(certificate.certificate, certificate.key));
    routeProbe(http);

    auto *profile = new ProfileSettings;
    App::instance()->setProfileSettings(profile);
    const OmServer saved = record(QStringLiteral("Secure"), http.url());
    // The server stands second in the list, so the later check at index 1 shows that the right
    // entry was changed and the order was kept.
    profile->setValue(ProfileSettings::Servers, QVariant::fromValue(OmServerList({record(QStringLiteral("Other"), QUrl(QStringLiteral("http://o"))), saved})));

    // Refused: nothing stored, no connection.
    {
        Context context;
        context.setServer(saved);
        bool shown = false;
        answerNextMessageBox(QMessageBox::No, &shown);
        // The empty function only asks for a connection, which leads to the probe and so to the
        // question.
        context.withConnection([](OmConnection *) {});
        QTRY_VERIFY(shown);
        // Leaves time for the refusal to take effect, so that a connection wrongly made after it
        // would be seen.
        QTest::qWait(50);
        QVERIFY(!context.connection());
        QVERIFY(context.server().sslCertificates().isEmpty());
    }

    // Accepted: stored with the record and in the profile's entry of that name.
    OmServer trusted;
    {
        Context context;
        context.setServer(saved);
        QSignalSpy changed(&context, &Context::serverChanged);
        bool shown = false;
        answerNextMessageBox(QMessageBox::Yes, &shown);
        context.withConnection([](OmConnection *) {});
        QTRY_VERIFY(context.connection());
        QVERIFY(shown);
        QCOMPARE(context.server().sslCertificates(), QList<QSslCertificate>({certificate.certificate}));
        // The certificate belongs to the record itself; no entry for a subserver may be made along
        // with it.
        QVERIFY(context.server().pccSubservers().isEmpty());
        // Accepting changes the record once, so one signal is expected even though the profile is
        // written as well.
        QCOMPARE(changed.count(), 1);
        const OmServerList servers = profile->valueAs<OmServerList>(ProfileSettings::Servers);
        QCOMPARE(servers.size(), 2);
        QCOMPARE(servers.at(1).sslCertificates(), QList<QSslCertificate>({certificate.certificate}));
        // Carries the stored certificate over to the next block, whose context is new and knows
        // the chain only from this record.
        trusted = context.server();
    }

    // The same chain again: no question.
    {
        Context context;
        context.setServer(trusted);
        bool shown = false;
        // The helper would answer No, so a question asked by mistake would show twice: in the flag
        // and in the missing connection.
        answerNextMessageBox(QMessageBox::No, &shown);
        context.withConnection([](OmConnection *) {});
        QTRY_VERIFY(context.connection());
        QVERIFY(!shown);
    }
    App::instance()->setProfileSettings(nullptr);
}

void TestApp::contextTrustQuestionOutlived_data()
{
    QTest::addColumn<bool>("destroyContext");
    // The row chooses what happens while the question is open: the context goes away, or it stays
    // and gets another server address.
    QTest::newRow("context destroyed") << true;
    QTest::newRow("address changed") << false;
}

void TestApp::contextTrustQuestionOutlived()
{
    QFETCH(bool, destroyContext);
    clearQuitRequest();
    const FakeCertificate certificate = FakeCertificate::generate();
    FakeHttpServer http;
    QVERIFY(http.listen(certificate.certificate, certificate.key));
    routeProbe(http);
    auto *profile = new ProfileSettings;
    App::instance()->setProfileSettings(profile);
    const OmServer saved = record(QStringLiteral("Secure"), http.url());
    profile->setValue(ProfileSettings::Servers, QVariant::fromValue(OmServerList({saved})));

    // Created on the heap and watched by a guarded pointer, because one row deletes it in the
    // middle of the question.
    QPointer<Context> context = new Context;
    context->setServer(saved);
    bool ran = false;
    context->withConnection([&ran](OmConnection *) { ran = true; });
    const QPointer<OmConnectionCreator> creator = context->connectionCreator();
    QVERIFY(creator);

    // The operator accepts only after the context was destroyed or moved to another address.
    // The creator, whose reply waits below the question, must not be deleted before it ends.
    bool shown = false;
    bool creatorKeptWhileAsking = false;
    answerNextMessageBox(QMessageBox::Yes, &shown, [&] {
        if (destroyContext) {
            delete context.data();
        } else {
            OmServer moved = context->server();
            moved.setUrl(QUrl(QStringLiteral("https://127.0.0.1:1/")));
            context->setServer(moved);
        }
        // Carries out postponed deletions now. A creator that had been marked for deletion while
        // its reply was still on the stack would vanish here, and the flag below would be false.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        creatorKeptWhileAsking = !creator.isNull();
    });
    QTRY_VERIFY(shown);
    QVERIFY(creatorKeptWhileAsking);
    // Checks both rows at once: the context must be gone in the first and alive in the second.
    QVERIFY(context.isNull() == destroyContext);
    QTRY_VERIFY(!creator); // deleted once the question has ended
    // A Yes that comes too late has no effect: the waiting function does not run, and the
    // certificate reaches neither the context nor the profile.
    QVERIFY(!ran);
    if (context)
        QVERIFY(context->server().sslCertificates().isEmpty());
    QVERIFY(profile->valueAs<OmServerList>(ProfileSettings::Servers).first().sslCertificates().isEmpty());
    // Does nothing in the row where the context is already gone, since deleting a null pointer is
    // allowed.
    delete context.data();
    App::instance()->setProfileSettings(nullptr);
}

void TestApp::contextUpdateServerAndModels()
{
    auto *profile = new ProfileSettings;
    App::instance()->setProfileSettings(profile);
    const OmServer a = record(QStringLiteral("A"), QUrl(QStringLiteral("http://127.0.0.11")));
    const OmServer b = record(QStringLiteral("B"), QUrl(QStringLiteral("http://127.0.0.13")));
    profile->setValue(ProfileSettings::Servers, QVariant::fromValue(OmServerList({a, b})));

    Context context;
    context.setServer(a);
    OmServer edited = a;
    edited.setName(QStringLiteral("A renamed"));
    // The second argument is the name under which the record was saved, which here differs from
    // its new one.
    context.updateServer(edited, QStringLiteral("A"));
    // Replaced in its place.
    OmServerList servers = profile->valueAs<OmServerList>(ProfileSettings::Servers);
    QCOMPARE(servers.size(), 2);
    QCOMPARE(servers.at(0).name(), QStringLiteral("A renamed"));
    QCOMPARE(servers.at(1).name(), QStringLiteral("B"));
    QCOMPARE(context.server().name(), QStringLiteral("A renamed"));

    OmServer again = edited;
    again.setName(QStringLiteral("A third"));
    // No saved entry has this name, so the list stays as it was, while the context still takes
    // over the record.
    context.updateServer(again, QStringLiteral("not saved"));
    servers = profile->valueAs<OmServerList>(ProfileSettings::Servers);
    QCOMPARE(servers.at(0).name(), QStringLiteral("A renamed"));
    QCOMPARE(context.server().name(), QStringLiteral("A third"));

    // Two saved servers of one name: editing one keeps the other.
    const OmServer twin = record(QStringLiteral("A renamed"), QUrl(QStringLiteral("http://twin")));
    profile->setValue(ProfileSettings::Servers, QVariant::fromValue(OmServerList({edited, b, twin})));
    // A copy of the first entry, so it shares its identifier, while its old name fits the first
    // and the third entry. The identifier decides: index 0 gets the new address and index 2 is
    // still the twin.
    OmServer fourth = edited;
    fourth.setUrl(QUrl(QStringLiteral("http://127.0.0.12")));
    context.updateServer(fourth, QStringLiteral("A renamed"));
    servers = profile->valueAs<OmServerList>(ProfileSettings::Servers);
    QCOMPARE(servers.size(), 3);
    QCOMPARE(servers.at(0).url(), QUrl(QStringLiteral("http://127.0.0.12")));
    QCOMPARE(servers.at(2).id(), twin.id());
    App::instance()->setProfileSettings(nullptr);

    QObject first;
    QObject second;
    QLabel label;
    QVERIFY(!context.registerModel(nullptr));
    // Models are kept under their class name, one for each name. The second QObject is therefore
    // refused, while the QLabel gets a place of its own.
    QVERIFY(context.registerModel(&first));
    QVERIFY(!context.registerModel(&second));
    QVERIFY(context.registerModel(&label));
    QCOMPARE(context.model(QStringLiteral("QObject")), &first);
    QCOMPARE(context.model(QStringLiteral("QLabel")), &label);
    QVERIFY(context.unregisterModel(&second)); // by class name, not by pointer
    QVERIFY(!context.model(QStringLiteral("QObject")));
    // The line above already emptied the place for QObject, so there is nothing left to remove,
    // although this object is the one that was registered.
    QVERIFY(!context.unregisterModel(&first));
    QVERIFY(!context.unregisterModel(nullptr));
}

void TestApp::contextPruneCameraInfos()
{
    auto *profile = new ProfileSettings;
    App::instance()->setProfileSettings(profile);
    // Node 0 has settings for cameras 1, 2 and 3, and node 5 has them for camera 9. The unsaved
    // record below has cameras 1 and 2 on node 0 and no entry in the profile.
    const OmServer saved = withCameraInfos(withCameraInfos(record(QStringLiteral("A"), QUrl(QStringLiteral("http://127.0.0.11"))), 0, {1, 2, 3}), 5, {9});
    const OmServer b = record(QStringLiteral("B"), QUrl(QStringLiteral("http://127.0.0.13")));
    profile->setValue(ProfileSettings::Servers, QVariant::fromValue(OmServerList({saved, b})));
    const OmServer unsaved = withCameraInfos(record(QStringLiteral("Unsaved"), QUrl(QStringLiteral("http://127.0.0.14"))), 0, {1, 2});

    for (const OmServer &server : {saved, unsaved}) {
        Context context;
        context.setServer(server);
        QSignalSpy changed(&context, &Context::serverChanged);
        // Built directly for a known generation, so no server has to answer a probe. It has no
        // parent; the unique_ptr deletes it.
        std::unique_ptr<OmConnection> connection(OmConnectionCreator::newConnection(QStringLiteral("v1.1"), server, nullptr));
        connection->setCameras(new FixedCameras(connection.get(), {1, 3}));

        // A null connection changes nothing: the single signal counted below comes from the second
        // call.
        context.pruneCameraInfos(nullptr);
        context.pruneCameraInfos(connection.get());
        QList<int> kept = cameraInfoIds(server, 0);
        // Works out the expected ids from the cameras that exist, 1 and 3: the saved record goes
        // from 1, 2, 3 to 1, 3, and the unsaved one from 1, 2 to 1.
        kept.removeIf([](int id) { return id != 1 && id != 3; });
        QCOMPARE(cameraInfoIds(context.server(), 0), kept);
        // Camera 9 is not in the list of the connection either, but its settings belong to node 5
        // and so stay.
        QCOMPARE(cameraInfoIds(context.server(), 5), cameraInfoIds(server, 5)); // other nodes untouched
        QCOMPARE(changed.count(), 1);

        // Nothing left to drop: no signal, the saved list is not rewritten.
        const OmServerList before = profile->valueAs<OmServerList>(ProfileSettings::Servers);
        context.pruneCameraInfos(connection.get());
        QCOMPARE(changed.count(), 1);
        QCOMPARE(profile->valueAs<OmServerList>(ProfileSettings::Servers), before);
    }

    // The saved entry was pruned where it stands; the unsaved record changed nothing there.
    const OmServerList servers = profile->valueAs<OmServerList>(ProfileSettings::Servers);
    QCOMPARE(servers.size(), 2);
    QCOMPARE(servers.at(0).name(), QStringLiteral("A"));
    QCOMPARE(servers.at(1).name(), QStringLiteral("B"));
    QCOMPARE(cameraInfoIds(servers.at(0), 0), QList<int>({1, 3}));
    QCOMPARE(cameraInfoIds(servers.at(0), 5), QList<int>({9}));
    App::instance()->setProfileSettings(nullptr);
}

void TestApp::savedNamesakesKeptApart()
{
    auto *profile = new ProfileSettings;
    App::instance()->setProfileSettings(profile);
    // Three saved servers, the first and the last of one name, each with camera settings.
    const OmServer first = withCameraInfos(record(QStringLiteral("Site"), QUrl(QStringLiteral("http://127.0.0.21"))), 0, {1, 2});
    const OmServer other = withCameraInfos(record(QStringLiteral("Depot"), QUrl(QStringLiteral("http://127.0.0.22"))), 0, {1, 2});
    const OmServer twin = withCameraInfos(record(QStringLiteral("Site"), QUrl(QStringLiteral("http://127.0.0.23"))), 0, {1, 2});
    // Reads the profile anew at each call, so the comparisons see what is stored at that moment.
    const auto saved = [profile] { return profile->valueAs<OmServerList>(ProfileSettings::Servers); };

    // Pruning the camera settings of the twin.
    profile->setValue(ProfileSettings::Servers, QVariant::fromValue(OmServerList({first, other, twin})));
    {
        Context context;
        context.setServer(twin);
        std::unique_ptr<OmConnection> connection(OmConnectionCreator::newConnection(QStringLiteral("v1.1"), twin, nullptr));
        // Only camera 2 exists, so the settings for camera 1 have to go from the twin and from no
        // other entry.
        connection->setCameras(new FixedCameras(connection.get(), {2}));
        context.pruneCameraInfos(connection.get());
        // The whole list is compared, so the first entry of the same name must still have its
        // settings for both cameras.
        QCOMPARE(saved(), OmServerList({first, other, context.server()}));
        QCOMPARE(cameraInfoIds(saved().at(2), 0), QList<int>({2}));
    }

    // Removing the first.
    const OmServer prunedTwin = saved().at(2);
    App::instance()->removeServer(first);
    QCOMPARE(saved(), OmServerList({other, prunedTwin}));
    // A record that is not saved removes nothing, whatever its name.
    OmServer stranger = record(QStringLiteral("Site"), QUrl(QStringLiteral("http://127.0.0.24")));
    App::instance()->removeServer(stranger);
    QCOMPARE(saved(), OmServerList({other, prunedTwin}));

    // Renaming: the twin in its place; a record that is not saved writes nothing.
    profile->setValue(ProfileSettings::Servers, QVariant::fromValue(OmServerList({first, other, twin})));
    // A copy of the twin keeps its identifier, so the update finds the third entry although "Site"
    // also fits the first.
    OmServer renamed = twin;
    renamed.setName(QStringLiteral("Annex"));
    {
        Context context;
        context.setServer(twin);
        context.updateServer(renamed, QStringLiteral("Site"));
        QCOMPARE(saved(), OmServerList({first, other, renamed}));
    }
    {
        Context context;
        context.setServer(stranger);
        stranger.setName(QStringLiteral("Elsewhere"));
        // The old name matches a saved entry, but the identifier matches none, so the profile is
        // not written.
        context.updateServer(stranger, QStringLiteral("Site"));
        QCOMPARE(saved(), OmServerList({first, other, renamed}));
    }
    App::instance()->setProfileSettings(nullptr);
}

void TestApp::contextFactorySharesContexts()
{
    ContextFactory *factory = ContextFactory::instance();
    const QUuid id = QUuid::createUuid();
    QObject first;
    QObject second;
    // The factory is given these only as addresses to tell tabs apart. The objects behind them are
    // plain QObjects, so registering and unregistering must not call anything of ServerTab.
    auto *tab1 = reinterpret_cast<ServerTab *>(&first);
    auto *tab2 = reinterpret_cast<ServerTab *>(&second);

    // A null identifier gives no context and leaves no entry behind.
    QVERIFY(!factory->context(QUuid()));
    QVERIFY(!factory->contains(QUuid()));

    const QSharedPointer<Context> shared = factory->context(id);
    QCOMPARE(factory->context(id), shared);
    factory->registerTab(id, tab1);
    factory->registerTab(id, tab2);
    // Watches the context without keeping it alive, which shows later when the last shared pointer
    // is gone.
    QPointer<Context> guard = shared.data();

    factory->unregisterTab(id, tab1);
    // The second tab is still registered, so the entry must remain.
    QVERIFY(factory->contains(id));
    // The application object leaves debug lines out of the log; this one is looked for.
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=true"));
    // The test fails if this message does not come, so it also checks that the unknown identifier
    // is noticed.
    QTest::ignoreMessage(QtDebugMsg, "error server id");
    // The identifier is unknown, but the tab is still found and taken off the server where it was
    // registered. It was the last one there, so that entry goes as well.
    factory->unregisterTab(QUuid::createUuid(), tab2);
    QVERIFY(!factory->contains(id));
    QVERIFY(guard); // a holder keeps it alive

    const QSharedPointer<Context> fresh = factory->context(id);
    // The old context is still alive in "shared", but the factory has let go of it, so the same
    // identifier now leads to a new one.
    QVERIFY(fresh != shared);
    QSharedPointer<Context> holder = shared;
    // Dropping one of two holders leaves the context alive; it is destroyed with the last one, two
    // lines further down.
    holder.reset();
    QVERIFY(guard);
    const_cast<QSharedPointer<Context> &>(shared).reset();
    QVERIFY(!guard);
    factory->unregisterTab(id, tab1 /* never registered */);
}

void TestApp::popupsFollowTheProfile_data()
{
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("soundDisabled");
    QTest::addColumn<int>("silencedSeconds"); // 0: not silenced
    QTest::addColumn<int>("windows");
    QTest::addColumn<int>("sounds");

    QTest::newRow("disabled") << false << false << 0 << 0 << 0;
    QTest::newRow("enabled") << true << false << 0 << 1 << 1;
    QTest::newRow("without sound") << true << true << 0 << 1 << 0;
    // Positive seconds put the end of the silence an hour ahead, and the negative value in the
    // next row puts it an hour back, where it no longer counts.
    QTest::newRow("silenced camera") << true << false << 3600 << 0 << 0;
    QTest::newRow("silence over") << true << false << -3600 << 1 << 1;
}

void TestApp::popupsFollowTheProfile()
{
    QFETCH(bool, enabled);
    QFETCH(bool, soundDisabled);
    QFETCH(int, silencedSeconds);
    QFETCH(int, windows);
    QFETCH(int, sounds);

    PopupFixture fixture;
    QVERIFY(fixture.setUp());
    // The fixture has switched pop-ups on, so the row's own value must be set after it.
    fixture.profile->setValue(ProfileSettings::PopupsEnabled, enabled);
    fixture.profile->setValue(ProfileSettings::PopupsSoundDisabled, soundDisabled);
    if (silencedSeconds) {
        OmServer server = fixture.context->server();
        OmCameraInfo info(5);
        info.startActivatePopup = QDateTime::currentDateTime().addSecs(silencedSeconds);
        // Stored under the node of this connection, because settings under another node would not
        // apply to its cameras.
        server.setCameraInfo(fixture.context->connection()->nodeId(), info);
        fixture.context->setServer(server);
    }
    fixture.popup(fixture.camera(5));
    // The qualified name is needed because the local variable "windows" hides the function. The
    // camera has no sound of its own, so the built-in one is counted below.
    QCOMPARE(::windows().size(), windows);
    QCOMPARE(fixture.sounds.builtInSounds, sounds);
    if (windows) {
        ServerTab *tab = ::windows().first()->currentServerTab();
        QVERIFY(tab);
        // A tab opened for a pop-up shows the camera alone, without the tree or the event list.
        QVERIFY(!tab->widget()->isTreeVisible());
        QVERIFY(!tab->widget()->isEventWidgetVisible());
        QCOMPARE(tab->widget()->content().levels().first().itemAt(0).option(0).toInt(), 1);
        QCOMPARE(tab->widget()->content().cameraRef().cameraId(), 5);
    }
}

void TestApp::popupSameCameraReusesItsTab()
{
    PopupFixture fixture;
    QVERIFY(fixture.setUp());
    fixture.popup(fixture.camera(1, QStringLiteral("/sounds/alarm 1.mp3")));
    fixture.popup(fixture.camera(1, QStringLiteral("/sounds/alarm 1.mp3")));
    QCOMPARE(::windows().size(), 1);
    // The window is reused, but each of the two requests plays its sound.
    QCOMPARE(fixture.sounds.serverSounds.size(), 2);
    const QUrl sound = fixture.sounds.serverSounds.first();
    // The camera names only a path. The address and the user come from the server record, and the
    // space in the name must survive the joining.
    QCOMPARE(sound.path(), QStringLiteral("/sounds/alarm 1.mp3"));
    QCOMPARE(sound.host(), QStringLiteral("127.0.0.1"));
    QCOMPARE(sound.userName(), QStringLiteral("u"));

    // A closed tab is forgotten: the next request opens a new window.
    MainWindow *window = ::windows().first();
    window->closeTabsOfServer(fixture.context->server());
    fixture.popup(fixture.camera(1));
    // The first window is still counted after its tab was closed, so two means that one new window
    // was opened.
    QCOMPARE(::windows().size(), 2);
}

void TestApp::popupSameWindowAndTab()
{
    PopupFixture fixture;
    QVERIFY(fixture.setUp());
    fixture.profile->setValue(ProfileSettings::PopupsInSameWindow, true);
    fixture.profile->setValue(ProfileSettings::PopupsInSameTab, true);
    fixture.popup(fixture.camera(1));
    // With both settings on, the second camera takes over the tab of the first: there is still no
    // tab at index 1, and tab 0 shows camera 2.
    fixture.popup(fixture.camera(2));
    QCOMPARE(::windows().size(), 1);
    MainWindow *window = ::windows().first();
    QVERIFY(window->serverTab(0));
    QVERIFY(!window->serverTab(1));
    QCOMPARE(window->serverTab(0)->widget()->content().cameraRef().cameraId(), 2);
    fixture.popup(fixture.camera(1));
    QCOMPARE(::windows().size(), 1);
    QVERIFY(!window->serverTab(1));
    QCOMPARE(window->serverTab(0)->widget()->content().cameraRef().cameraId(), 1);

    // Same window, new tab: the window keeps its place.
    fixture.profile->setValue(ProfileSettings::PopupsInSameTab, false);
    // Noted before the next pop-up, since a new pop-up window would be placed in the corner, while
    // a reused one must not be moved.
    const QRect before = window->geometry();
    fixture.popup(fixture.camera(3));
    QCOMPARE(::windows().size(), 1);
    QVERIFY(window->serverTab(1));
    QCOMPARE(window->currentServerTab(), window->serverTab(1));
    QCOMPARE(window->geometry(), before);
}

void TestApp::popupWindowsStackInTheCorner()
{
    PopupFixture fixture;
    QVERIFY(fixture.setUp());
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    QList<int> offsets;
    for (int camera = 1; camera <= 6; ++camera) {
        // The new window is found by comparing the lists from before and after the request, so the
        // test does not depend on their order.
        const QList<MainWindow *> before = ::windows();
        fixture.popup(fixture.camera(camera));
        MainWindow *window = nullptr;
        for (MainWindow *candidate : ::windows()) {
            if (!before.contains(candidate))
                window = candidate;
        }
        QVERIFY(window);
        QCOMPARE(window->geometry().size(), QSize(available.width() / 4, available.height() / 4));
        QCOMPARE(window->geometry().bottom(), available.bottom());
        // The distance from the right edge grows by 50 with each window up to 200 and then starts
        // again, so six windows are needed to see the sixth return to 0.
        offsets.append(available.right() - window->geometry().right());
    }
    QCOMPARE(offsets, QList<int>({0, 50, 100, 150, 200, 0}));
}

void TestApp::popupHandlerAttachedOnce()
{
    PopupFixture fixture;
    QVERIFY(fixture.setUp());
    // Each new name is a real change of the record on a connection that stays. If the handler were
    // attached again each time, one request would play several sounds.
    for (int i = 0; i < 3; ++i) {
        OmServer server = fixture.context->server();
        server.setName(QStringLiteral("Site %1").arg(i));
        fixture.context->setServer(server);
    }
    fixture.popup(fixture.camera(4));
    QCOMPARE(fixture.sounds.builtInSounds, 1);
    QCOMPARE(::windows().size(), 1);

    // A server sound that fails falls back to the built-in one.
    fixture.context->onPopupSoundError();
    QCOMPARE(fixture.sounds.builtInSounds, 2);
}

void TestApp::serverMessageWindow()
{
    PopupFixture fixture;
    QVERIFY(fixture.setUp());
    // The new profile has messages switched off, so this one must not open a window.
    emit fixture.context->connection()->showMessage(QStringLiteral("ops"), QStringLiteral("hidden"));
    QVERIFY(!QApplication::topLevelWidgets().contains(nullptr));
    int labels = 0;
    for (QWidget *widget : QApplication::topLevelWidgets())
        labels += widget->isVisible() && widget->findChild<QLabel *>() ? 1 : 0;
    QCOMPARE(labels, 0);

    fixture.profile->setValue(ProfileSettings::MessagesEnabled, true);
    // Markup in the sender and in the text must be shown as typed, so the label has to be set to
    // plain text.
    emit fixture.context->connection()->showMessage(QStringLiteral("<b>ops</b>"), QStringLiteral("Disk <i>full</i>"));
    QWidget *window = nullptr;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        // Main windows can hold labels too, so they are left out of the search.
        if (widget->isVisible() && widget->findChild<QLabel *>() && !qobject_cast<MainWindow *>(widget))
            window = widget;
    }
    QVERIFY(window);
    auto *label = window->findChild<QLabel *>();
    QCOMPARE(label->textFormat(), Qt::PlainText);
    QCOMPARE(label->text(), QStringLiteral("From : <b>ops</b>\nServer : Site(127.0.0.1)\n\nDisk <i>full</i>"));
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    QCOMPARE(window->geometry().right(), available.right());
    QCOMPARE(window->geometry().top(), available.top() + 150);
    QVERIFY(window->testAttribute(Qt::WA_DeleteOnClose));
    window->close();
}

namespace {

// The visible message windows: top-level windows other than main windows that hold labels, each
// with its labels' texts in the order they are laid out, top first.
QList<QPair<QWidget *, QStringList>> messageWindows()
{
    QList<QPair<QWidget *, QStringList>> found;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (!widget->isVisible() || qobject_cast<MainWindow *>(widget))
            continue;
        QList<QLabel *> labels = widget->findChildren<QLabel *>();
        if (labels.isEmpty())
            continue;
        // Children are returned in the order they were added, which need not be the order on
        // screen. Their height within the window decides instead.
        std::sort(labels.begin(), labels.end(), [widget](const QLabel *a, const QLabel *b) {
            return a->mapTo(widget, QPoint()).y() < b->mapTo(widget, QPoint()).y();
        });
        QStringList texts;
        for (const QLabel *label : std::as_const(labels))
            texts.append(label->text());
        found.append({widget, texts});
    }
    return found;
}

} // namespace

void TestApp::serverMessagesShareOneWindow()
{
    PopupFixture fixture;
    QVERIFY(fixture.setUp());
    fixture.profile->setValue(ProfileSettings::MessagesEnabled, true);
    const auto shown = [](int n) {
        return QStringLiteral("From : ops\nServer : Site(127.0.0.1)\n\nline %1").arg(n);
    };
    // A server that repeats its message fills one window, the newest on top.
    for (int n = 1; n <= 3; ++n)
        emit fixture.context->connection()->showMessage(QStringLiteral("ops"), QStringLiteral("line %1").arg(n));
    // Lets the layout place the labels, since messageWindows() sorts them by position.
    QApplication::processEvents();
    auto windows = messageWindows();
    QCOMPARE(windows.size(), 1);
    QCOMPARE(windows.first().second, QStringList({shown(3), shown(2), shown(1)}));
    QWidget *window = windows.first().first;
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    QCOMPARE(window->geometry().right(), available.right());
    QCOMPARE(window->geometry().top(), available.top() + 150);

    // A flood keeps the newest fifty.
    for (int n = 4; n <= 80; ++n)
        emit fixture.context->connection()->showMessage(QStringLiteral("ops"), QStringLiteral("line %1").arg(n));
    QApplication::processEvents();
    windows = messageWindows();
    QCOMPARE(windows.size(), 1);
    QCOMPARE(windows.first().second.size(), 50);
    QCOMPARE(windows.first().second.first(), shown(80));
    QCOMPARE(windows.first().second.last(), shown(31));
    // The window stops growing at half of the available height; the one extra pixel allows for
    // rounding.
    QVERIFY(window->height() <= available.height() / 2 + 1);

    // Closed, the next message opens a fresh window in the corner.
    const QPointer<QWidget> closed = window;
    window->close();
    QTRY_VERIFY(!closed);
    emit fixture.context->connection()->showMessage(QStringLiteral("ops"), QStringLiteral("line 81"));
    windows = messageWindows();
    QCOMPARE(windows.size(), 1);
    QCOMPARE(windows.first().second, QStringList({shown(81)}));
    QCOMPARE(windows.first().first->geometry().top(), available.top() + 150);
    windows.first().first->close();
}

void TestApp::serverMessagesLeaveTheFocus()
{
    PopupFixture fixture;
    QVERIFY(fixture.setUp());
    fixture.profile->setValue(ProfileSettings::MessagesEnabled, true);
    // The operator types in a window of the client.
    QWidget typing;
    auto *field = new QLineEdit(&typing);
    typing.show();
    typing.activateWindow();
    field->setFocus();
    QVERIFY(QTest::qWaitForWindowActive(&typing));
    // Focus and activation come from the window system with a delay, so both are awaited before
    // the first message; otherwise the later checks could fail for that reason alone.
    QTRY_COMPARE(QApplication::focusWidget(), field);

    // A server that repeats its line: each message shows, none takes the keyboard.
    for (int n = 1; n <= 3; ++n) {
        emit fixture.context->connection()->showMessage(QStringLiteral("ops"), QStringLiteral("line %1").arg(n));
        const auto windows = messageWindows();
        QCOMPARE(windows.size(), 1);
        // A window that is not yet on screen could not have taken the focus, so the check must
        // wait until it is exposed.
        QVERIFY(QTest::qWaitForWindowExposed(windows.first().first));
        // What the window system did with the window is known once it answered a round trip.
        QGuiApplication::sync();
        QApplication::processEvents();
        QCOMPARE(QApplication::activeWindow(), &typing);
        QCOMPARE(QApplication::focusWidget(), field);
    }
    // Three labels in one window show that the messages did arrive while the focus stayed where it
    // was.
    QCOMPARE(messageWindows().first().second.size(), 3);
    messageWindows().first().first->close();
}
