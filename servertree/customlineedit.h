#pragma once

#include <QLineEdit>

// The search line of the server tree and of the grouping editor: it tells when Escape is
// released in it.
class CustomLineEdit : public QLineEdit
{
    Q_OBJECT

public:
    explicit CustomLineEdit(QWidget *parent = nullptr);

signals:
    void escape();

protected:
    void keyReleaseEvent(QKeyEvent *event) override;
};
