#pragma once

#include "servertree/servertab.h"

#include <QPointer>

class QVBoxLayout;

// The tab of a main window that shows one saved server's panel. It binds itself once to the
// server's shared context and registers with the context registry, so that the server's
// pop-ups find the tab and its window.
class ServerWidgetTab : public ServerTab
{
    Q_OBJECT

public:
    explicit ServerWidgetTab(QWidget *parent = nullptr);
    ~ServerWidgetTab() override;

    // A tab without server, to be restored.
    static ServerWidgetTab *create(QWidget *parent = nullptr);
    static ServerWidgetTab *createForServer(const OmServer &server, QWidget *parent = nullptr);

    QJsonValue saveState() const override;
    bool restoreState(const QJsonValue &state) override;
    QString title() const override;
    QString userName() const override;
    QString contentTitle() const override;
    ServerWidget *widget() const override { return m_serverWidget; }
    OmServer server() const override;
    void setServer(const OmServer &server) override;
    QWidget *window() const override { return m_window; }
    void setWindow(QWidget *window) override { m_window = window; }
    void setActive(bool active) override;
    QSharedPointer<Context> context() const override { return m_context; }

private:
    QSharedPointer<Context> m_context;
    ServerWidget *m_serverWidget = nullptr;
    QPointer<QWidget> m_window;
    QVBoxLayout *m_layout = nullptr;
};
