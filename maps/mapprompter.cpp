/*
 * Answers a map cell's questions with modal Qt dialogs, unless another prompter is installed.
 * Callers go through instance(), which picks the installed object or a shared default on each
 * call; the dialogs shown here block until the operator has answered.
 */
#include "maps/mapprompter.h"

#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>

namespace {
// Not owned: nothing here deletes it, so whoever installs a prompter keeps it alive until another
// or null replaces it.
MapPrompter *installed = nullptr;
}

MapPrompter *MapPrompter::instance()
{
    static MapPrompter dialogs;
    return installed ? installed : &dialogs;
}

void MapPrompter::setInstance(MapPrompter *prompter)
{
    installed = prompter;
}

MapPrompter::CloseAnswer MapPrompter::askSaveChanges(QWidget *parent)
{
    QMessageBox box(parent);
    box.setText(QObject::tr("Map has been modified."));
    box.setInformativeText(QObject::tr("Do you want to save your changes?"));
    QPushButton *save = box.addButton(QObject::tr("Save"), QMessageBox::AcceptRole);
    QPushButton *discard = box.addButton(QObject::tr("Discard"), QMessageBox::DestructiveRole);
    QPushButton *cancel = box.addButton(QObject::tr("Cancel"), QMessageBox::RejectRole);
    box.setDefaultButton(save);
    box.setEscapeButton(cancel);
    box.exec();
    if (box.clickedButton() == save)
        return Save;
    // Escape and closing the box count as the escape button, so a dismissed question discards
    // nothing.
    return box.clickedButton() == discard ? Discard : Cancel;
}

bool MapPrompter::askText(QWidget *parent, const QString &title, const QString &label, QString &text)
{
    bool ok = false;
    const QString answer = QInputDialog::getText(parent, title, label, QLineEdit::Normal, text, &ok);
    // Written only on acceptance, so a cancelled dialog leaves the caller's value; an accepted
    // empty entry still returns true.
    if (ok)
        text = answer;
    return ok;
}

bool MapPrompter::confirm(QWidget *parent, const QString &title, const QString &text)
{
    return QMessageBox::warning(parent, title, text, QMessageBox::Ok | QMessageBox::Cancel)
           == QMessageBox::Ok;
}

void MapPrompter::warn(QWidget *parent, const QString &title, const QString &text)
{
    QMessageBox::warning(parent, title, text, QMessageBox::Ok);
}

QString MapPrompter::openFile(QWidget *parent, const QString &caption, const QString &filter)
{
    return QFileDialog::getOpenFileName(parent, caption, QString(), filter);
}
