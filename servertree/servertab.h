#pragma once

#include "profiles/servers/omserver.h"

#include <QJsonValue>
#include <QSharedPointer>
#include <QWidget>

class Context;
class ServerWidget;

// One tab of a main window: what the window asks of the tab that shows a server's panel. The
// window reads its caption, user and content title, saves and restores it, tells it about its
// own activation and reaches its context and pane through it.
class ServerTab : public QWidget
{
    Q_OBJECT

public:
    explicit ServerTab(QWidget *parent = nullptr) : QWidget(parent) {}

    virtual QJsonValue saveState() const = 0;
    // False when the tab cannot show the saved server; the window then discards it.
    virtual bool restoreState(const QJsonValue &state) = 0;
    virtual QString title() const = 0;
    virtual QString userName() const = 0;
    virtual QString contentTitle() const = 0;
    virtual ServerWidget *widget() const = 0;
    virtual OmServer server() const = 0;
    // Binds the tab to that server, once; later calls change nothing.
    virtual void setServer(const OmServer &server) = 0;
    // The main window that holds the tab (hides QWidget::window on purpose: the tab may sit in
    // a stack whose top level is another widget while it moves between windows).
    virtual QWidget *window() const = 0;
    virtual void setWindow(QWidget *window) = 0;
    virtual void setActive(bool active) = 0;
    virtual QSharedPointer<Context> context() const = 0;

    // A tab state of an older profile, in the binary form, as the JSON state a tab restores.
    // The server is kept by its identifier only, never as the record with its credentials.
    static QJsonValue stateFromLegacy(const QByteArray &bytes);

signals:
    void titleChanged();
    void contentTitleChanged();
    void closeTabRequested();
};
