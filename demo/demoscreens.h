#pragma once

#include <QList>
#include <QObject>
#include <QString>

class DemoControlServer;
class FakeHttpServer;
struct FakeReply;
struct FakeRequest;

// The monitor wall of the demo server and what each of its screens shows. An operator's client
// assigns a camera or a mosaic with "PUT /api/v1/screens/<id>"; every logged-in client then
// learns the change from a "screen-updated" line, and the wall's own sessions (a passive screen
// window joined with "screen <number> <session>") from a "show" line, so the screen follows.
class DemoScreens : public QObject
{
    Q_OBJECT

public:
    DemoScreens(FakeHttpServer *http, DemoControlServer *control, QObject *parent = nullptr);

private:
    struct Screen
    {
        int id = 0;
        QString name;
        int displayCode = 0;
        int serverId = 0;
        int cameraId = 0;
        int groupId = 0;
    };

    FakeReply list() const;
    FakeReply assign(const FakeRequest &request);
    // "show camera <server> <camera>", "show group <group>" or "show none".
    static QString showLine(const Screen &screen);
    Screen *find(int id);

    DemoControlServer *m_control;
    QList<Screen> m_screens;
};
