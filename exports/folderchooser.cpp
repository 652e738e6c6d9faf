/*
 * Asks for a folder through a replaceable function shared by the whole program, which starts out
 * as Qt's directory dialog.
 */
#include "exports/folderchooser.h"

#include <QFileDialog>

namespace {

QString askWithDialog(QWidget *parent)
{
    return QFileDialog::getExistingDirectory(parent, QString(), QString(),
                                             QFileDialog::ShowDirsOnly);
}

FolderChooser::Chooser &chooser()
{
    static FolderChooser::Chooser current = askWithDialog;
    return current;
}

} // namespace

QString FolderChooser::choose(QWidget *parent)
{
    return chooser()(parent);
}

void FolderChooser::setChooser(const Chooser &replacement)
{
    // Calling an empty std::function throws, so the dialog takes its place.
    chooser() = replacement ? replacement : Chooser(askWithDialog);
}
