/*
 * Every box goes through show(), which either passes it to one handler shared by the whole process
 * or runs it modally.
 */
#include "cells/mosaicmessagebox.h"

namespace {

MosaicMessageBox::Handler &handler()
{
    // Built on first use, so setHandler() works even during static initialisation elsewhere.
    static MosaicMessageBox::Handler current;
    return current;
}

} // namespace

void MosaicMessageBox::critical(QWidget *parent, const QString &title, const QString &text)
{
    show(QMessageBox::Critical, parent, title, text);
}

void MosaicMessageBox::information(QWidget *parent, const QString &title, const QString &text)
{
    show(QMessageBox::Information, parent, title, text);
}

void MosaicMessageBox::warning(QWidget *parent, const QString &title, const QString &text)
{
    show(QMessageBox::Warning, parent, title, text);
}

void MosaicMessageBox::setHandler(const Handler &next)
{
    handler() = next;
}

void MosaicMessageBox::show(QMessageBox::Icon icon, QWidget *parent, const QString &title, const QString &text)
{
    if (handler()) {
        handler()(icon, title, text);
        return;
    }
    // exec() runs a nested event loop, so the caller goes on after the box is closed.
    QMessageBox box(icon, title, text, QMessageBox::Ok, parent);
    box.exec();
}
