#pragma once

#include "exports/downloadjournal.h"
#include "model/exports/omvideo.h"

#include <QList>
#include <QWidget>

#include <functional>

class QVBoxLayout;

// The one window of the session's export jobs, newest first: each job asks what to do with
// its interval and where to put the files, then becomes a row that runs its generation,
// download and the archiving of the server's copy. Closing it only hides it.
class DownloadWindow : public QWidget
{
    Q_OBJECT

public:
    using DirectoryChooser = std::function<QString(QWidget *parent)>;

    static DownloadWindow *instance();
    // Deletes the window, its rows and their jobs, when it was ever created.
    static void destroyInstance();

    // Adds a job; false when the operator gave up in a dialog. An export the server already
    // has (a non-zero "id") skips the options and is never archived afterwards. The options and
    // the folder dialog open over the window of `asker` (where the export was asked for), over
    // this window when none is given.
    bool addVideo(const OmVideo &video, QWidget *asker = nullptr);
    void addItem(QWidget *item);
    QList<QWidget *> items() const { return m_items; }

    // Looks for the downloads that an earlier run left cut short (a crash, a kill): their partial
    // files are removed and the window shows what was cut. Shows the window only then.
    static void showLeftovers(const QString &journalFolder);

    // Shows the window in front. At its first showing it is placed beside the window it was
    // asked from (the largest shown window when none is given), where it covers that window the
    // least; a window the operator has seen stays where he left it.
    void present(QWidget *asker = nullptr);
    // Where a window of that outer size goes beside `asker` within `available`: its frame's
    // top-left corner. Beside it when there is room, else over its bottom-right corner, away
    // from the tree and the menus at the top left.
    static QPoint placement(const QRect &asker, const QSize &outer, const QRect &available);

    // The folder for a download, empty when the operator cancelled.
    static QString chooseDirectory(QWidget *parent);
    // Replaces the folder dialog; an empty function restores it.
    static void setDirectoryChooser(const DirectoryChooser &chooser);

private:
    DownloadWindow();
    // Rows that tell what an earlier run left cut short.
    void addLeftovers(const QList<DownloadJournal::Entry> &cut);

    QVBoxLayout *contentLayout = nullptr;
    QList<QWidget *> m_items;
    bool m_placed = false;
};
