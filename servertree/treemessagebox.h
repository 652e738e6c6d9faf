#pragma once

#include <QIcon>
#include <QMessageBox>
#include <QString>

#include <functional>

class QWidget;

// The message boxes of the server tree and its dialogs. Tests install a handler that records the
// box and gives the answer instead of running it modally.
class TreeMessageBox
{
public:
    using Handler = std::function<QMessageBox::StandardButton(QMessageBox::Icon icon, const QString &title,
                                                              const QString &text)>;

    // A Yes/No question; true only for an explicit Yes.
    static bool ask(QWidget *parent, const QString &title, const QString &text, const QIcon &windowIcon = QIcon());
    // A box with a single OK button. The text is shown as plain text: it may come from a server.
    static void warning(QWidget *parent, const QString &title, const QString &text);
    static void critical(QWidget *parent, const QString &title, const QString &text);

    // An empty handler shows the boxes again.
    static void setHandler(const Handler &handler);

private:
    static QMessageBox::StandardButton show(QMessageBox::Icon icon, QWidget *parent, const QString &title,
                                            const QString &text, QMessageBox::StandardButtons buttons,
                                            const QIcon &windowIcon = QIcon());
};
