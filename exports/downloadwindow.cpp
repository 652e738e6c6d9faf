#include "downloadwindow.h"

namespace {
DownloadWindow *theInstance = nullptr;
}

DownloadWindow::DownloadWindow() = default;

DownloadWindow *DownloadWindow::instance()
{
    if (!theInstance)
        theInstance = new DownloadWindow;
    return theInstance;
}

void DownloadWindow::destroyInstance()
{
    delete theInstance;
    theInstance = nullptr;
}
