#pragma once

#include <QWidget>

// The single window listing the downloads of the session.
class DownloadWindow : public QWidget
{
    Q_OBJECT

public:
    static DownloadWindow *instance();
    // Deletes the window when it was ever created.
    static void destroyInstance();

private:
    DownloadWindow();
};
