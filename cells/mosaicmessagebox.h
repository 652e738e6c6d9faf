#pragma once

#include <QMessageBox>
#include <QString>

#include <functional>

class QWidget;

// The message boxes of the mosaics, each with only an OK button. Tests install a handler that
// records the box instead of running it modally. The mosaic editor's cells show them as well as
// the mosaics, so they sit with the cells.
class MosaicMessageBox
{
public:
    using Handler = std::function<void(QMessageBox::Icon icon, const QString &title, const QString &text)>;

    static void critical(QWidget *parent, const QString &title, const QString &text);
    static void information(QWidget *parent, const QString &title, const QString &text);
    static void warning(QWidget *parent, const QString &title, const QString &text);

    // An empty handler shows the boxes again.
    static void setHandler(const Handler &handler);

private:
    static void show(QMessageBox::Icon icon, QWidget *parent, const QString &title, const QString &text);
};
