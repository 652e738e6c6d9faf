/*
 * Ties one server record to at most one held connection and passes changes between them, the
 * profile and the listeners. setServer fixes the server and drops the connection when its address
 * changes; withConnection makes a creator on demand, and onConnectionCreated adopts and announces
 * what it yields. Certificate questions run a nested event loop, so objects dropped meanwhile wait
 * in the shared TrustQuestions until the last question ends. Record changes reach the saved list
 * directly or through a single-shot timer. Camera alarms end in onShowPopup, which keeps one tab
 * per camera key.
 */
#include "session/context.h"

#include "connection/omconnection.h"
#include "connection/omconnectioncreator.h"
#include "model/celltype.h"
#include "model/groupcontent.h"
#include "model/omcamera.h"
#include "model/omcameras.h"
#include "profiles/entries/omregexp.h"
#include "profiles/profilesettings.h"
#include "profiles/servers/omserverlist.h"
#include "session/clientshell.h"
#include "session/popupsoundplayer.h"
#include "session/servermessagewindow.h"
#include "session/sslerrorsdialog.h"
#include "session/windowopener.h"

#include <QDebug>
#include <QGuiApplication>
#include <QNetworkReply>
#include <QScreen>
#include <QSslConfiguration>

#include <utility>

namespace {

ProfileSettings *profile()
{
    return ProfileSettings::current();
}

// Without a current profile a flag reads as false, so neither pop-ups nor messages appear then.
bool profileFlag(int key)
{
    const ProfileSettings *settings = profile();
    return settings && settings->valueAs<bool>(key);
}

} // namespace

Context::Context(QObject *parent) : QObject(parent), m_trustQuestions(new TrustQuestions)
{
    m_saveServerTimer.setSingleShot(true);
    m_saveServerTimer.setInterval(SaveServerDelayMs);
    connect(&m_saveServerTimer, &QTimer::timeout, this, &Context::saveRecordInProfile);
}

Context::~Context()
{
    // A change still waiting for its write is not lost with the last tab of the server.
    if (m_saveServerTimer.isActive())
        saveRecordInProfile();
    if (m_trustQuestions->open == 0)
        return;
    // A certificate question of this context is still open: what its reply belongs to outlives
    // the context until the question ends.
    dropConnection();
    // Without a parent they escape the QObject destructor; endTrustQuestion, which holds the same
    // shared list, deletes them later.
    for (const QPointer<QObject> &object : std::as_const(m_trustQuestions->retired)) {
        if (object)
            object->setParent(nullptr);
    }
}

void Context::retire(QObject *object)
{
    if (!object)
        return;
    if (m_trustQuestions->open > 0)
        m_trustQuestions->retired.append(object);
    else
        object->deleteLater();
}

// Works on the shared questions alone, since the context may be gone when a dialog returns.
// Questions can overlap: with two open, the first to end lowers the count to 1 and deletes
// nothing, the second reaches 0 and empties the list.
void Context::endTrustQuestion(const QSharedPointer<TrustQuestions> &questions)
{
    if (--questions->open > 0)
        return;
    for (const QPointer<QObject> &object : std::as_const(questions->retired)) {
        if (object)
            object->deleteLater();
    }
    questions->retired.clear();
}

// Runs fn at once when a connection is held, otherwise when the creator reports one.
// onConnectionCreated is connected to that signal first, so m_connection is already set when a
// waiting fn runs. A drop of the creator discards the callbacks still waiting on it.
void Context::withConnection(const std::function<void(OmConnection *)> &fn)
{
    if (m_connection) {
        fn(m_connection);
        return;
    }
    if (!m_creator) {
        m_creator = new OmConnectionCreator(m_server, this);
        // Direct, because a reply's certificate errors can only be waived before its signal
        // returns to the event loop.
        connect(m_creator, &OmConnectionCreator::sslErrors, this,
                [this](QNetworkReply *reply, QList<QSslError> errors) { onSslErrors(reply, errors, m_server.name()); },
                Qt::DirectConnection);
        m_creator->create();
        connect(m_creator, &OmConnectionCreator::created, this, &Context::onConnectionCreated, Qt::DirectConnection);
    }
    connect(m_creator, &OmConnectionCreator::created, m_creator, fn, Qt::DirectConnection);
}

void Context::connectNow()
{
    if (m_connection) {
        QMetaObject::invokeMethod(m_connection, "connectToServer");
        return;
    }
    // The empty callback only makes sure that a creator exists; create() is then called on it even
    // when it was already there from an earlier request.
    withConnection([](OmConnection *) {});
    m_creator->create();
}

void Context::adoptConnection(OmConnection *connection)
{
    dropConnection();
    if (connection)
        onConnectionCreated(connection);
}

// Signals are cut before the objects are retired, so that a dropped one no longer reports here.
// Nothing is emitted: the callers announce the change.
void Context::dropConnection()
{
    // Deleted once control is back in the event loop, or once the last certificate question
    // has ended: the connection or the creator may be the sender of the signal being handled.
    // Aborting the probe deletes its reply, which may be the one waiting for an answer; the
    // question then aborts it itself once it has ended.
    if (m_creator) {
        m_creator->disconnect();
        if (m_trustQuestions->open == 0)
            m_creator->abort();
        retire(m_creator);
        m_creator = nullptr;
    }
    if (m_connection) {
        m_connection->disconnect(this);
        retire(m_connection);
        m_connection = nullptr;
    }
}

// The first record fixes the identity; later ones with another id are ignored. A new name alone
// keeps the connection and emits only serverChanged, while a new URL drops it and emits
// connectionChanged(nullptr) first. configurePopups comes last because a drop loses the pop-up
// hook, and it also starts the creator for the new address.
void Context::setServer(const OmServer &server)
{
    if (!m_server.isNull()) {
        if (server.id() != m_server.id())
            return;
        if (server == m_server)
            return;
    }
    const bool urlChanged = server.url() != m_server.url();
    m_server = server;
    if (urlChanged) {
        dropConnection();
        emit connectionChanged(nullptr);
    }
    emit serverChanged(m_server);
    configurePopups();
}

void Context::updateServer(const OmServer &server, const QString &oldName)
{
    ProfileSettings *settings = profile();
    OmServerList servers = settings ? settings->valueAs<OmServerList>(ProfileSettings::Servers) : OmServerList();
    setServer(server);
    if (!settings || !containsServerName(servers, oldName))
        return;
    // The entry of this server is replaced where it stands; another saved server that happens
    // to bear the same name stays. A server that has no saved entry changes nothing there.
    const int index = indexOfServerId(servers, server.id());
    if (index < 0)
        return;
    servers[index] = server;
    settings->setValue(ProfileSettings::Servers, QVariant::fromValue(servers));
}

QObject *Context::model(const QString &className) const
{
    return m_models.value(className);
}

// The run-time class name is the key, so a second model of the same class is refused and the first
// one stays.
bool Context::registerModel(QObject *model)
{
    if (!model)
        return false;
    const QString name = QString::fromLatin1(model->metaObject()->className());
    if (m_models.contains(name))
        return false;
    m_models.insert(name, model);
    return true;
}

bool Context::unregisterModel(QObject *model)
{
    if (!model)
        return false;
    return m_models.remove(QString::fromLatin1(model->metaObject()->className())) > 0;
}

void Context::pruneCameraInfos(OmConnection *connection)
{
    if (!connection)
        return;
    QList<int> ids;
    if (const OmCameras *cameras = connection->cameras()) {
        for (const OmCamera &camera : cameras->values())
            ids.append(camera.id());
    }
    if (!m_server.pruneCameraInfos(connection->nodeId(), ids))
        return;
    if (ProfileSettings *settings = profile()) {
        // This server's saved entry alone, where it stands: another saved server that bears the
        // same name keeps its settings.
        OmServerList servers = settings->valueAs<OmServerList>(ProfileSettings::Servers);
        const int index = indexOfServerId(servers, m_server.id());
        if (index >= 0) {
            // The saved entry is pruned itself instead of being replaced by m_server, so other
            // changes not yet saved are not written along with it.
            servers[index].pruneCameraInfos(connection->nodeId(), ids);
            settings->setValue(ProfileSettings::Servers, QVariant::fromValue(servers));
        }
    }
    emit serverChanged(m_server);
}

void Context::onConnectionCreated(OmConnection *connection)
{
    m_connection = connection;
    connection->setParent(this);
    connection->setTrustedCertificates(m_server.sslCertificates(), m_server.name());
    connect(connection, &OmConnection::sslErrors, this, &Context::onSslErrors);
    connect(connection, &OmConnection::showMessage, this, &Context::onShowMessage);
    // Listeners hear of the connection before connectToServer runs, so they can hook its signals
    // before it starts. The trusted certificates are set earlier for the same reason.
    emit connectionChanged(connection);
    connect(connection, &OmConnection::regexpChanged, this, &Context::onRegexpChanged);
    connection->connectToServer();
}

void Context::onRegexpChanged(const OmRegExp &regexp)
{
    if (regexp == m_server.regExp())
        return;
    m_server.setRegExp(regexp);
    emit serverChanged(m_server);
}

// Writes the record over its saved entry, or moves it to the end when m_saveAtEnd was set: with A,
// B, C saved, B gives A, C, B. The flag is used up by the attempt, even when nothing needs
// writing. A plain save falls back on the name when no entry has the id; a server found neither
// way is not added.
void Context::saveRecordInProfile()
{
    ProfileSettings *settings = profile();
    if (!settings)
        return;
    const bool toEnd = std::exchange(m_saveAtEnd, false);
    OmServerList servers = settings->valueAs<OmServerList>(ProfileSettings::Servers);
    int index = indexOfServerId(servers, m_server.id());
    if (index < 0 && !toEnd)
        index = indexOfServerName(servers, m_server.name());
    if (index < 0)
        return;
    // Compared as saved: equality of records leaves out some saved values (the console height).
    const bool unchanged = servers.at(index).toJson() == m_server.toJson();
    if (unchanged && (!toEnd || index == servers.size() - 1))
        return;
    if (toEnd) {
        servers.removeAt(index);
        servers.append(m_server);
    } else {
        servers[index] = m_server;
    }
    settings->setValue(ProfileSettings::Servers, QVariant::fromValue(servers));
    if (ClientShell *shell = ClientShell::instance())
        shell->scheduleSave();
}

// Each call restarts the timer, so a burst of changes ends in one write.
void Context::saveServerSoon()
{
    m_saveServerTimer.start();
}

// The flag stays set until the write, so a later saveServerSoon delays the move to the end but
// does not cancel it.
void Context::saveServerAtEndSoon()
{
    m_saveAtEnd = true;
    m_saveServerTimer.start();
}

void Context::onSslErrors(QNetworkReply *reply, QList<QSslError> errors, QString serverName)
{
    if (!reply)
        return;
    const QSslConfiguration configuration = reply->sslConfiguration();
    const QList<QSslCertificate> peerChain = configuration.peerCertificateChain();
    // The whole chain must equal the one stored for this server name; a renewed certificate
    // therefore asks again.
    if (peerChain == m_server.certificatesFor(serverName)) {
        reply->ignoreSslErrors();
        return;
    }

    // The question runs a nested event loop, during which the reply may go away, and the
    // context may be destroyed or move to another address: then nothing is trusted.
    const QPointer<QNetworkReply> guardedReply(reply);
    // From here on members may be used only after self has been checked; the questions are held by
    // a local shared pointer for that reason.
    const QPointer<Context> self(this);
    const QSharedPointer<TrustQuestions> questions = m_trustQuestions;
    const QUrl askedUrl = m_server.url();
    ++questions->open;
    bool accepted = false;
    {
        SslErrorsDialog dialog(serverName, configuration, errors);
        accepted = dialog.exec() == QMessageBox::Yes;
    }
    endTrustQuestion(questions);
    if (!guardedReply)
        return;
    // The order matters: self is tested before m_server is read. An answer given for one address
    // is not applied to another.
    if (!accepted || !self || m_server.url() != askedUrl) {
        guardedReply->abort();
        return;
    }
    m_server.setCertificatesFor(peerChain, serverName);
    if (m_connection)
        m_connection->setTrustedCertificates(peerChain, serverName);
    // A listener may destroy the context or the reply, hence the second check before either is
    // used again.
    emit serverChanged(m_server);
    if (!self || !guardedReply)
        return;
    saveRecordInProfile();
    guardedReply->ignoreSslErrors();
}

// Camera ids repeat from one server to another, so the server's uuid goes in front: camera 7 gives
// "{uuid}-7".
QString Context::popupKey(const OmCamera &camera)
{
    const QUuid id = camera.connection() ? camera.connection()->server().id() : QUuid();
    return QStringLiteral("%1-%2").arg(id.toString(QUuid::WithBraces)).arg(camera.id());
}

void Context::configurePopups()
{
    withConnection([this](OmConnection *connection) {
        // Unique, because setServer comes here again for the same connection, for instance after a
        // new name; a second hook would handle each alarm twice.
        connect(connection, &OmConnection::showPopup, this, &Context::onShowPopup, Qt::UniqueConnection);
    });
}

void Context::playPopupSound(const OmCamera &camera)
{
    PopupSoundPlayer *player = PopupSoundPlayer::current();
    if (camera.popupSoundUrl().isEmpty() || !camera.connection()) {
        player->playBuiltInSound(nullptr);
        return;
    }
    QUrl url = camera.connection()->server().url();
    // Keeps the server's scheme, host and port and replaces the rest. In decoded mode a percent
    // sign in the path stands for itself.
    url.setPath(camera.popupSoundUrl(), QUrl::DecodedMode);
    url.setQuery(QString());
    url.setFragment(QString());
    player->playServerSound(url, this);
}

void Context::onPopupSoundError()
{
    qDebug() << "error lauch popup sound server => launch local popup sound";
    PopupSoundPlayer::current()->playBuiltInSound(this);
}

void Context::showPopupInTab(QWidget *tab, const OmCamera &camera)
{
    if (WindowOpener *opener = WindowOpener::instance())
        opener->showInTab(tab, GroupContent::fromCamera(camera, int(CellType::Live)));
}

// The silence check precedes the sound, so a suspended camera is mute as well. The camera's own
// tab is used again if it has one; otherwise the profile chooses between taking over a tab, adding
// one to a pop-up window and opening a window of its own.
void Context::onShowPopup(const OmCamera &camera)
{
    if (!profileFlag(ProfileSettings::PopupsEnabled))
        return;
    const int nodeId = camera.connection() ? camera.connection()->nodeId() : 0;
    const QDateTime silencedUntil = m_server.cameraInfo(nodeId, camera.id()).startActivatePopup;
    if (silencedUntil.isValid() && silencedUntil >= QDateTime::currentDateTime())
        return;
    if (!profileFlag(ProfileSettings::PopupsSoundDisabled))
        playPopupSound(camera);
    WindowOpener *opener = WindowOpener::instance();
    if (!opener)
        return;

    const QString key = popupKey(camera);
    // Tabs closed meanwhile (they belong to no window until they are deleted) are forgotten.
    const auto popupTabs = m_popupTabs;
    // The loop runs over a copy because forgetPopupTab removes entries from m_popupTabs.
    for (auto it = popupTabs.cbegin(); it != popupTabs.cend(); ++it) {
        if (!opener->windowOf(it.value()))
            forgetPopupTab(it.value(), it.key());
    }
    if (QWidget *tab = m_popupTabs.value(key)) {
        QWidget *window = opener->windowOf(tab);
        if (!window)
            return;
        showPopupInTab(tab, camera);
        window->show();
        window->activateWindow();
        return;
    }

    if (profileFlag(ProfileSettings::PopupsInSameWindow) && !m_popupTabs.isEmpty()) {
        // The map is sorted by key, so this is the tab whose key sorts last, not necessarily the
        // newest.
        const QString lastKey = m_popupTabs.lastKey();
        QWidget *tab = m_popupTabs.last();
        QWidget *window = opener->windowOf(tab);
        if (!window)
            return;
        if (profileFlag(ProfileSettings::PopupsInSameTab)) {
            // The tab changes camera: its old key and hooks go before the new ones are set, since
            // forgetPopupTab removes all hooks of the tab, whatever their key.
            forgetPopupTab(tab, lastKey);
            m_popupTabs.insert(key, tab);
            showPopupInTab(tab, camera);
            hookPopupTab(tab, key);
            window->show();
            window->activateWindow();
        } else {
            openPopupTab(window, key, camera);
            window->activateWindow();
        }
        return;
    }

    QWidget *window = opener->windowOf(openPopupTab(nullptr, key, camera));
    if (!window)
        return;
    placePopupWindow(window);
    window->activateWindow();
}

QWidget *Context::openPopupTab(QWidget *window, const QString &key, const OmCamera &camera)
{
    WindowOpener *opener = WindowOpener::instance();
    QWidget *tab = opener ? opener->addTab(window, m_server, GroupContent::fromCamera(camera, int(CellType::Live)))
                          : nullptr;
    if (!tab)
        return nullptr;
    m_popupTabs.insert(key, tab);
    hookPopupTab(tab, key);
    return tab;
}

void Context::hookPopupTab(QWidget *tab, const QString &key)
{
    // Bound to this context, so that a tab outliving it calls nothing.
    QList<QMetaObject::Connection> &hooks = m_popupHooks[tab];
    if (WindowOpener *opener = WindowOpener::instance())
        hooks.append(opener->onCloseRequested(tab, this, [this, tab, key] { forgetPopupTab(tab, key); }));
    hooks.append(connect(tab, &QObject::destroyed, this, [this, tab, key] { forgetPopupTab(tab, key); },
                         Qt::DirectConnection));
}

// Uses the tab only as an address, as it may already be in its destructor. The entry goes only
// while the key still leads to this tab; one that another tab has taken over stays.
void Context::forgetPopupTab(QWidget *tab, const QString &key)
{
    const auto hooks = m_popupHooks.find(tab);
    if (hooks != m_popupHooks.end()) {
        for (const QMetaObject::Connection &hook : std::as_const(hooks.value()))
            disconnect(hook);
        m_popupHooks.erase(hooks);
    }
    if (m_popupTabs.value(key) == tab)
        m_popupTabs.remove(key);
}

void Context::placePopupWindow(QWidget *window)
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect available = screen->availableGeometry();
    window->setGeometry(QRect(0, 0, available.width() / 4, available.height() / 4));
    // Windows step left by 50 pixels from the bottom right corner, and the sixth starts over: n
    // runs 0 to 4, so the offsets are 0, 50, 100, 150, 200, then 0.
    const int n = m_popupWindowCount;
    m_popupWindowCount = n == 4 ? 0 : n + 1;
    // Read back because the window may be larger than the quarter asked for if its minimum size
    // demands it; the corner is then placed by the real size.
    QRect geometry = window->geometry();
    geometry.moveRight(available.right() - 50 * n);
    geometry.moveBottom(available.bottom());
    window->setGeometry(geometry);
}

void Context::onShowMessage(QString from, QString message)
{
    if (!profileFlag(ProfileSettings::MessagesEnabled))
        return;
    // One window per server gathers its messages, however many it sends.
    if (!m_messageWindow)
        m_messageWindow = new ServerMessageWindow;
    // All four texts go into one arg call, which replaces in a single pass: a "%2" inside the
    // sender's text is left as it is.
    m_messageWindow->addMessage(tr("From : %1\nServer : %2(%3)\n\n%4")
                                    .arg(from, m_server.name(), m_server.url().host(QUrl::FullyDecoded), message));
}
