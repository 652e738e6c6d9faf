#pragma once

#include "mosaic/viewcodecommand.h"

#include <QKeySequence>
#include <QObject>
#include <QStringList>

#include <functional>

class GroupWidget;
class OmCamera;
class OmConnection;
class OmGroup;
class QLabel;
class QWidget;

// The keyboard of a mosaic's host (the mosaic frame of a server pane, the passive screen window):
// the typed view-code commands with their two banners, the mosaic's own keys, the moves of the
// focus and the cell keys handed to the focused cell. The host says what differs: its extra
// keys, its help text, its connection, and where a camera or a server mosaic called up as the
// whole content goes.
class ViewCodeKeys : public QObject
{
    Q_OBJECT

public:
    struct Host
    {
        // Bound after Shift+O, before Ctrl+0 to Ctrl+9.
        QStringList extraKeys;
        QString helpText;
        std::function<OmConnection *()> connection;
        std::function<void(OmConnection *node, const OmCamera &camera)> showCamera;
        std::function<void(OmConnection *node, const OmGroup &group)> showGroup;
        // Escape with no command typed and no name overlay shown; none when empty.
        std::function<void()> escapeRest;
    };

    // Binds the keys as window shortcuts of the host widget, which also holds the banners.
    ViewCodeKeys(QWidget *host, GroupWidget *group, Host calls);

    // The keys routed to handleKey, in the order they are bound.
    static QStringList routedKeys(const QStringList &extraKeys = {});

    void handleKey(const QKeySequence &key);
    bool isCommandMode() const { return m_commandMode; }
    // Leaves command mode without running the command.
    void cancel();
    QLabel *commandLabel() const { return m_commandLabel; }
    QLabel *helpLabel() const { return m_helpLabel; }
    // Across the middle of the host, the help just under the command.
    void placeBanners();

private:
    void bindKeys();
    void enterCommand();
    void runCommand(const QString &text);
    void onEscape();
    void onSlash();
    void onAsterisk();

    QWidget *m_host;
    GroupWidget *m_group;
    Host m_calls;
    ViewCodeCommand m_command;
    bool m_commandMode = false;
    QLabel *m_commandLabel = nullptr;
    QLabel *m_helpLabel = nullptr;
};
