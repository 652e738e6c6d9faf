#pragma once

#include <QMenu>

// A menu that shows the tooltips of its actions.
class MenuWithTooltips : public QMenu
{
    Q_OBJECT

public:
    explicit MenuWithTooltips(QWidget *parent = nullptr);
    MenuWithTooltips(const QString &title, QWidget *parent = nullptr);

protected:
    bool event(QEvent *event) override;
};
