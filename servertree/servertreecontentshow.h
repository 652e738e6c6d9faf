#pragma once

#include "servertree/xxxtreecontentshow.h"

// The server tree by server: the server's shared rows. A camera or a mosaic of this server
// dropped on a wall screen's row is shown on that screen.
class ServerTreeContentShow : public XXXTreeContentShow
{
    Q_OBJECT

public:
    ServerTreeContentShow(const QSharedPointer<Context> &context, QWidget *parent = nullptr);
    ~ServerTreeContentShow() override;

    QMenu *prepareMenu(ServerTreeItem *item) override;

protected:
    void buildModel() override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
};
