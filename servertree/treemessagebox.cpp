/*
 * Sends the server tree's message boxes through show(), which either runs a modal box or passes
 * the call to the installed handler.
 */
#include "servertree/treemessagebox.h"

namespace {

// Created on the first call, so a handler can be installed at any point of start-up.
TreeMessageBox::Handler &handler()
{
    static TreeMessageBox::Handler installed;
    return installed;
}

} // namespace

bool TreeMessageBox::ask(QWidget *parent, const QString &title, const QString &text, const QIcon &windowIcon)
{
    // Closing the box without choosing Yes counts as a refusal.
    return show(QMessageBox::Question, parent, title, text, QMessageBox::Yes | QMessageBox::No, windowIcon)
        == QMessageBox::Yes;
}

void TreeMessageBox::warning(QWidget *parent, const QString &title, const QString &text)
{
    show(QMessageBox::Warning, parent, title, text, QMessageBox::Ok);
}

void TreeMessageBox::critical(QWidget *parent, const QString &title, const QString &text)
{
    show(QMessageBox::Critical, parent, title, text, QMessageBox::Ok);
}

void TreeMessageBox::setHandler(const Handler &fresh)
{
    handler() = fresh;
}

QMessageBox::StandardButton TreeMessageBox::show(QMessageBox::Icon icon, QWidget *parent, const QString &title,
                                                 const QString &text, QMessageBox::StandardButtons buttons,
                                                 const QIcon &windowIcon)
{
    // A handler sees neither the parent, the buttons nor the window icon, so it must itself return
    // a button that makes sense for the question.
    if (handler())
        return handler()(icon, title, text);
    QMessageBox box(icon, title, text, buttons, parent);
    box.setTextFormat(Qt::PlainText);
    if (!windowIcon.isNull())
        box.setWindowIcon(windowIcon);
    return QMessageBox::StandardButton(box.exec());
}
