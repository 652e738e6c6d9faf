#pragma once

#include "connection/omconnection.h"
#include "connection/omconnectioncreator.h"
#include "profiles/servers/omserver.h"

#include <QList>
#include <QMap>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QSharedPointer>
#include <QSslError>
#include <QString>
#include <QTimer>

#include <functional>

class OmCamera;
class OmConnection;
class OmConnectionCreator;
class OmRegExp;
class QNetworkReply;
class QWidget;
class ServerMessageWindow;

// Everything of one saved server that the windows share: the record, the connection created on
// first demand, certificate trust, shared view models, alarm pop-ups and server messages.
class Context : public QObject
{
    Q_OBJECT

public:
    explicit Context(QObject *parent = nullptr);
    ~Context() override;

    const OmServer &server() const { return m_server; }
    OmServer &server() { return m_server; }
    OmConnection *connection() const { return m_connection; }
    OmConnectionCreator *connectionCreator() const { return m_creator; }

    // Runs fn with the connection now, or once it has been created; queued functions run in
    // order and are dropped with the creator.
    void withConnection(const std::function<void(OmConnection *)> &fn);
    // The operator's "Connect": the connection connects; without one, the generation probe starts
    // again even when it has ended for good (an unexpected answer, a refused chain), which
    // withConnection alone leaves as it is.
    void connectNow();
    // Takes over a connection made elsewhere instead of probing the server (a test's stand-in
    // connection), as if the creator had just made it; the previous one is dropped.
    void adoptConnection(OmConnection *connection);

    // Installs a new version of the record; a record of another server is ignored.
    void setServer(const OmServer &server);
    // Installs the record and moves it to the end of the profile's saved servers, replacing the
    // entries named oldName.
    void updateServer(const OmServer &server, const QString &oldName);

    // Stores the record in the profile's saved servers, in its place, once changes have come to
    // rest: a splitter drag or a column resize writes once, not at every step. The profile is
    // written only when the record differs from the saved entry.
    void saveServerSoon();
    // As saveServerSoon, and the saved entry then moves to the end of the saved servers (as the
    // event lists' column settings have it). Only the entry of this record's identifier moves: an
    // entry that merely shares its name stays where it is.
    void saveServerAtEndSoon();
    static constexpr int SaveServerDelayMs = 500;

    QObject *model(const QString &className) const;
    bool registerModel(QObject *model);
    bool unregisterModel(QObject *model);

    // Drops the per-camera settings of the connection's node whose cameras it no longer lists,
    // in the record and in the profile's saved servers.
    void pruneCameraInfos(OmConnection *connection);

    void configurePopups();
    void forgetPopupTab(QWidget *tab, const QString &key);
    // "{server id}-camera id" of the camera's own connection.
    static QString popupKey(const OmCamera &camera);

signals:
    void serverChanged(OmServer server);
    void connectionChanged(OmConnection *connection);

public slots:
    void onShowPopup(const OmCamera &camera);
    void onPopupSoundError();
    void onShowMessage(QString from, QString message);

private slots:
    void onConnectionCreated(OmConnection *connection);
    void onSslErrors(QNetworkReply *reply, QList<QSslError> errors, QString serverName);
    void onRegexpChanged(const OmRegExp &regexp);

private:
    // Certificate questions still open: each runs a nested event loop below which a reply waits.
    // The creator or connection owning that reply may not be deleted before the question ends,
    // even by the destruction of the context, so they are retired here until then.
    struct TrustQuestions
    {
        int open = 0;
        QList<QPointer<QObject>> retired;
    };
    static void endTrustQuestion(const QSharedPointer<TrustQuestions> &questions);
    void retire(QObject *object);
    void dropConnection();
    void saveRecordInProfile();
    void playPopupSound(const OmCamera &camera);
    // The pop-ups' tabs and windows are made by the WindowOpener; a window of null is a new one.
    void showPopupInTab(QWidget *tab, const OmCamera &camera);
    QWidget *openPopupTab(QWidget *window, const QString &key, const OmCamera &camera);
    void hookPopupTab(QWidget *tab, const QString &key);
    void placePopupWindow(QWidget *window);

    OmServer m_server;
    QPointer<OmConnection> m_connection;
    QPointer<OmConnectionCreator> m_creator;
    QMap<QString, QObject *> m_models;
    QMap<QString, QWidget *> m_popupTabs;
    QMap<QWidget *, QList<QMetaObject::Connection>> m_popupHooks;
    int m_popupWindowCount = 0;
    QPointer<ServerMessageWindow> m_messageWindow;
    QSharedPointer<TrustQuestions> m_trustQuestions;
    QTimer m_saveServerTimer;
    bool m_saveAtEnd = false;
};
