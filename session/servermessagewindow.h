#pragma once

#include <QStringList>
#include <QWidget>

class QScrollArea;
class QVBoxLayout;

// The one window that shows the text messages of one server, the newest on top: a server that
// sends many messages fills this window, not the desktop. Only the newest MaxMessages are kept.
// Each text is shown as the server sent it, as plain text. Deleted when closed; the next
// message then opens a new one.
class ServerMessageWindow : public QWidget
{
    Q_OBJECT

public:
    static constexpr int MaxMessages = 50;

    ServerMessageWindow();

    // Adds a message above the others and brings the window to the front without taking the
    // focus; the window is placed at the top-right corner of the screen, 150 pixels down, when it
    // first shows.
    void addMessage(const QString &text);
    // The texts shown, the newest first.
    QStringList messages() const;

private:
    void placeInCorner();
    void growToMessages();

    QScrollArea *m_scroll = nullptr;
    QVBoxLayout *m_list = nullptr;
};
