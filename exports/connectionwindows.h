#pragma once

#include <QHash>
#include <QPair>
#include <QPointer>

class OmConnection;

// The per-server windows of one kind, at most one per connection (and flag): keyed by the
// connection's address, with guarded pointers that tell a dead connection or a closed window,
// so that neither a destroyed connection nor a new one at the same address finds a stale window.
template<class Window>
class ConnectionWindows
{
public:
    Window *find(OmConnection *connection, int flag = 0)
    {
        prune();
        const auto it = m_entries.constFind(key(connection, flag));
        return it != m_entries.cend() && it->connection == connection ? it->window.data() : nullptr;
    }

    void insert(OmConnection *connection, Window *window, int flag = 0)
    {
        prune();
        m_entries.insert(key(connection, flag), Entry{connection, window});
    }

private:
    struct Entry
    {
        QPointer<OmConnection> connection;
        QPointer<Window> window;
    };

    static QPair<quintptr, int> key(OmConnection *connection, int flag)
    {
        return qMakePair(quintptr(connection), flag);
    }

    void prune()
    {
        for (auto it = m_entries.begin(); it != m_entries.end();) {
            if (!it->connection || !it->window)
                it = m_entries.erase(it);
            else
                ++it;
        }
    }

    QHash<QPair<quintptr, int>, Entry> m_entries;
};
