#pragma once

#include <QMenu>

// The menu of cells and mosaic headers: a checkable entry toggles without closing the menu.
class OmMenu : public QMenu
{
    Q_OBJECT

public:
    explicit OmMenu(QWidget *parent = nullptr);
    OmMenu(const QString &title, QWidget *parent = nullptr);

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
};
