#pragma once

#include "exports/videosearchwindow.h"

// The recordings a server (or a whole cluster, from the server's menu) protects from being
// overwritten, filtered by cameras, dates and comment; one row per protected recording. At most
// one window per connection; it closes when its connection goes away.
class ProtectsWindow : public VideoSearchWindow
{
    Q_OBJECT

public:
    // Shows the connection's window, made when needed; nothing when no searched connection
    // offers protected recordings.
    static void open(OmConnection *connection, bool includeNodes);

    ProtectsWindow(OmConnection *connection, bool includeNodes);

private:
    bool searches(const OmConnection *member) const override;
    QNetworkReply *search(OmConnection *member, const QString &cameraIds, const QDateTime &from,
                          const QDateTime &to, const Found &found) override;
    QWidget *makeRow(const OmVideo &record) override;
    bool rowMatches(const QWidget *row, const QString &comment) const override;
    bool filtersNewRows() const override { return true; }
};
