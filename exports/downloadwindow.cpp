/*
 * Keeps the rows of the export jobs in one scrolled column and asks the questions a new job needs
 * before its row is built. addVideo collects the options and the folder, hands them to a
 * DownloadWindowItem that then runs the job by itself, and brings the window up through present().
 * A refused dialog leaves no row behind, because the row is created only after the last question.
 * The window is a single instance, built on first demand and held in a file-level pointer, and the
 * folder dialog sits behind a function that can be replaced.
 */
#include "exports/downloadwindow.h"

#include "core/utils.h"
#include "exports/downloadchooser.h"
#include "exports/downloadjournal.h"
#include "exports/downloadmanager.h"
#include "exports/downloadwindowitem.h"
#include "profiles/profilesettings.h"
#include "session/clientshell.h"

#include <QApplication>
#include <QDir>
#include <QScreen>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QScrollArea>
#include <QStandardPaths>
#include <QVBoxLayout>

namespace {

DownloadWindow *theInstance = nullptr;

QString askWithDialog(QWidget *parent)
{
    const ClientShell *shell = ClientShell::instance();
    const QString start = shell ? shell->exportDir()
                                : QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    return QFileDialog::getExistingDirectory(parent, DownloadWindow::tr("Download Directory"),
                                             QDir(start).absolutePath(),
                                             QFileDialog::ShowDirsOnly);
}

// Hands out a reference, so setDirectoryChooser can assign a new function to it. The static is
// built at the first call and so does not depend on the order in which globals are initialised.
DownloadWindow::DirectoryChooser &directoryChooser()
{
    static DownloadWindow::DirectoryChooser chooser = askWithDialog;
    return chooser;
}

double fontFactor()
{
    const ProfileSettings *settings = ProfileSettings::current();
    return settings ? settings->value(ProfileSettings::InterfaceFontSize, 1.0).toDouble() : 1.0;
}

} // namespace

DownloadWindow::DownloadWindow()
{
    setWindowTitle(tr("Downloads"));
    const double factor = fontFactor();
    setMinimumWidth(int(400 * factor));
    resize(int(450 * factor), int(450 * factor));
    Utils::setScaledFont(this, 11);

    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("content"));
    contentLayout = new QVBoxLayout(content);
    // With this direction the first thing added lies at the bottom. The stretch below is added
    // first and so takes up the free space under the rows, and each later row goes on top of the
    // older ones.
    contentLayout->setDirection(QBoxLayout::BottomToTop);
    contentLayout->setContentsMargins(0, 0, 0, 0);
    contentLayout->addStretch();

    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setWidget(content);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(scroll);
}

void DownloadWindow::addLeftovers(const QList<DownloadJournal::Entry> &cut)
{
    for (const DownloadJournal::Entry &entry : cut) {
        const QFileInfo reserved(entry.reserved);
        auto *row = new QLabel(tr("The download of %1 into %2 was cut short when the client ended, after %3. "
                                  "Its partial file was removed. The export was not archived on its server: "
                                  "download it again from the server's exported sequences.")
                                   .arg(reserved.fileName(), reserved.absolutePath(),
                                        Utils::sizeText(entry.partialSize)));
        row->setObjectName(QStringLiteral("cutDownload"));
        // A file or folder name may hold characters that look like markup; as plain text they are
        // shown as they are.
        row->setTextFormat(Qt::PlainText);
        row->setWordWrap(true);
        row->setFrameShape(QFrame::StyledPanel);
        row->setMargin(6);
        addItem(row);
    }
}

void DownloadWindow::showLeftovers(const QString &journalFolder)
{
    // Done before instance() is called, so that a start with nothing cut short neither creates nor
    // shows the window.
    const QList<DownloadJournal::Entry> cut = DownloadJournal::clearLeftovers(journalFolder);
    if (cut.isEmpty())
        return;
    DownloadWindow *window = instance();
    window->addLeftovers(cut);
    window->present();
}

// Tries the right of the asker, below it, its left and above it, in that order. For an asker of
// 800x600 at (0,0) and an outer size of 460x485, a 1920x1080 screen gives (800,0) at once. On
// 1024x768 all four places overlap the asker, and the corner fallback gives (799 - 483, 599 - 508)
// = (316,91).
QPoint DownloadWindow::placement(const QRect &asker, const QSize &outer, const QRect &available)
{
    // Pulls a corner back until the whole window lies in the available area. The + 1 is needed
    // because QRect::right() and bottom() name the last pixel inside, not the edge after it.
    const auto inside = [&](QPoint corner) {
        corner.setX(qBound(available.left(), corner.x(), available.right() + 1 - outer.width()));
        corner.setY(qBound(available.top(), corner.y(), available.bottom() + 1 - outer.height()));
        return corner;
    };
    const QList<QPoint> beside{inside(QPoint(asker.right() + 1, asker.top())),
                               inside(QPoint(asker.left(), asker.bottom() + 1)),
                               inside(QPoint(asker.left() - outer.width(), asker.top())),
                               inside(QPoint(asker.left(), asker.top() - outer.height()))};
    for (const QPoint &corner : beside) {
        // A place without enough room was pushed back over the asker by inside(), so an overlap
        // here means that this side is too narrow.
        if (!QRect(corner, outer).intersects(asker))
            return corner;
    }
    // A margin from the corner: the window manager may set the frame lower than asked (a title
    // bar counted twice, 20 pixels under openbox), which would push its bottom off the screen.
    constexpr int CornerMargin = 24;
    // Only the part of the asker that lies on the screen counts, so an asker hanging over the edge
    // does not draw the window out with it.
    const QRect shared = asker.intersected(available);
    return inside(shared.bottomRight() - QPoint(outer.width() - 1 + CornerMargin, outer.height() - 1 + CornerMargin));
}

void DownloadWindow::present(QWidget *asker)
{
    QWidget *beside = asker ? asker->window() : nullptr;
    if (!beside) {
        // Without an asker the largest visible window by area takes its place; this window itself
        // and minimized ones are passed over.
        for (QWidget *top : QApplication::topLevelWidgets()) {
            if (top != this && top->isVisible() && !top->isMinimized()
                && (!beside || top->width() * top->height() > beside->width() * beside->height()))
                beside = top;
        }
    }
    // The flag is set only when a place was really computed. If there is no window to stand
    // beside, the window manager chooses the position and a later call tries again.
    if (!m_placed && beside && beside != this && beside->isVisible() && beside->screen()) {
        // Before the first show the window manager has not framed this window: room is kept
        // for a title bar and borders of the usual size.
        const QMargins frame(5, 30, 5, 5);
        move(placement(beside->frameGeometry(), size().grownBy(frame), beside->screen()->availableGeometry()));
        m_placed = true;
    }
    show();
    // show() does nothing for a window that is already visible, so it has to be raised and
    // activated as well to come to the front.
    raise();
    activateWindow();
}

DownloadWindow *DownloadWindow::instance()
{
    if (!theInstance)
        theInstance = new DownloadWindow;
    return theInstance;
}

void DownloadWindow::destroyInstance()
{
    delete theInstance;
    // Cleared so that a later instance() builds a new window instead of returning the deleted one.
    theInstance = nullptr;
}

QString DownloadWindow::chooseDirectory(QWidget *parent)
{
    return directoryChooser()(parent);
}

void DownloadWindow::setDirectoryChooser(const DirectoryChooser &chooser)
{
    // An empty std::function throws when called, so it is swapped for the default dialog here and
    // chooseDirectory can call without a check.
    directoryChooser() = chooser ? chooser : DirectoryChooser(askWithDialog);
}

// Works for any widget, job row or notice. The layout makes the line and the item children of the
// scrolled content, which then owns them; m_items only lists the items, oldest first. As the
// column grows upwards, the line added first ends up under its item.
void DownloadWindow::addItem(QWidget *item)
{
    auto *line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    line->setLineWidth(1);
    contentLayout->addWidget(line);
    contentLayout->addWidget(item);
    m_items.append(item);
}

bool DownloadWindow::addVideo(const OmVideo &video, QWidget *asker)
{
    // This window, hidden or wherever the window manager put it, is no place for the questions
    // of an export asked from another window.
    QWidget *parent = asker ? asker->window() : this;
    // A copy, since the answers from the dialogs are written into its parameters while the
    // caller's video stays unchanged.
    OmVideo job = video;
    QString zipPassword;
    QString directory;
    bool archiveAfterDownload = true;
    // A missing or non-numeric id also reads as 0 and so counts as an export still to be
    // generated.
    if (job.parameter(QStringLiteral("id")).toInt() != 0) {
        archiveAfterDownload = false;
        directory = chooseDirectory(parent);
        if (directory.isEmpty())
            return false;
    } else {
        DownloadChooser chooser(job, parent);
        if (chooser.exec() != QDialog::Accepted)
            return false;
        if (chooser.isDiskCopy())
            job.setParameter(QStringLiteral("diskId"), chooser.diskId());
        job.setParameter(QStringLiteral("protected"), chooser.isProtected());
        const ProfileSettings *settings = ProfileSettings::current();
        const auto stored = [settings](int key, int fallback) {
            return qint64(settings ? settings->value(key, fallback).toInt() : fallback);
        };
        // Type 1 limits the files by size and type 2 by length, with 60 and 600 as the fallbacks;
        // other types set neither parameter.
        if (chooser.fileType() == 1)
            job.setParameter(QStringLiteral("maxSize"), stored(ProfileSettings::ExportSize, 60));
        else if (chooser.fileType() == 2)
            job.setParameter(QStringLiteral("maxLen"), stored(ProfileSettings::ExportLength, 600));
        job.setParameter(QStringLiteral("comment"), chooser.comment());
        // The password is never a job parameter: it stays in this process's memory.
        if (chooser.isZip())
            zipPassword = chooser.password();
        archiveAfterDownload = !chooser.isDuplicate();
        // A disk copy asks for no folder, so its row gets an empty one. That makes the row stop
        // after the generation instead of starting a download by itself.
        if (!chooser.isDiskCopy()) {
            directory = chooseDirectory(parent);
            if (directory.isEmpty())
                return false;
        }
    }
    auto *item = new DownloadWindowItem(job, directory, this);
    // Setting these after the constructor is early enough: the row's state machine enters its
    // first state only from the event loop, which does not run between these lines.
    item->downloadManager()->zipPassword = zipPassword;
    item->setArchiveAfterDownload(archiveAfterDownload);
    addItem(item);
    present(asker);
    return true;
}
