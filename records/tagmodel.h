#pragma once

#include <QDateTime>
#include <QMetaType>
#include <QPointer>
#include <QString>

class OmConnection;

// One alarm or snapshot of a played interval. The connection is the camera's; it is not owned
// and may be deleted while the tag lives (a changed server address), so it is guarded.
class TagModel
{
public:
    enum Type { Alarm = 1, Snapshot = 2 };

    explicit TagModel(OmConnection *connection = nullptr);

    // Null for the empty tag, which stands for "no tag" in the results of the searches, and
    // once the connection is gone.
    OmConnection *connection() const;

    int type = 0;
    QString url;
    QString text;
    QDateTime time;

private:
    QPointer<OmConnection> m_connection;
};

Q_DECLARE_METATYPE(TagModel)
