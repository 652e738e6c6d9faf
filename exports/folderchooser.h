#pragma once

#include <QString>

#include <functional>

class QWidget;

// The folder the operator picks for the snapshots' reports; a seam replaces the dialog.
class FolderChooser
{
public:
    using Chooser = std::function<QString(QWidget *parent)>;

    // Empty when the operator cancelled.
    static QString choose(QWidget *parent);
    // Replaces the folder dialog; an empty function restores it.
    static void setChooser(const Chooser &chooser);
};
