#pragma once

#include "exports/videosearchwindow.h"

// The exports a server keeps (or a whole cluster, from the server's menu), filtered by
// cameras, dates and comment; one row per export that is not archived. At most one window per
// connection; it closes when its connection goes away.
class ExportsWindow : public VideoSearchWindow
{
    Q_OBJECT

public:
    // Shows the connection's window, made when needed; nothing when no searched connection
    // offers exports.
    static void open(OmConnection *connection, bool includeNodes);

    ExportsWindow(OmConnection *connection, bool includeNodes);

private:
    bool searches(const OmConnection *member) const override;
    QNetworkReply *search(OmConnection *member, const QString &cameraIds, const QDateTime &from,
                          const QDateTime &to, const Found &found) override;
    QWidget *makeRow(const OmVideo &record) override;
    bool rowMatches(const QWidget *row, const QString &comment) const override;
    // The rows of a later search show whatever comment is typed, until it changes.
    bool filtersNewRows() const override { return false; }
};
