/*
 * Shows one warning box per file that could not be saved. Both failure handlers differ only in
 * their text and meet in tell(). m_failing remembers the failure even after the operator has
 * closed the box, which keeps further failures silent, while m_boxes tracks the box itself. A
 * successful save clears only the first, so an open box stays until it is closed.
 */
#include "app/savefailurenotice.h"

#include <QApplication>
#include <QMessageBox>

SaveFailureNotice::SaveFailureNotice(QObject *parent) : QObject(parent) {}

void SaveFailureNotice::onWriteFailed(const QString &fileName, const QString &reason)
{
    tell(fileName, tr("The settings could not be saved to the file %1: %2.\n\n"
                      "What was changed since (desks, servers, accepted certificates, "
                      "windows) is lost when the client ends. It tries again at the "
                      "next change.")
                       .arg(fileName, reason));
}

void SaveFailureNotice::onSharedFileWriteFailed(const QString &fileName, const QString &reason)
{
    tell(fileName, tr("The file %1 could not be saved: %2.\n\n"
                      "What was to be kept there (a profile's key or lock, the master password, the "
                      "list of servers, the downloads under way for a later start to clean up) is "
                      "not kept.")
                       .arg(fileName, reason));
}

void SaveFailureNotice::tell(const QString &fileName, const QString &text)
{
    if (m_failing.contains(fileName))
        return;
    m_failing.insert(fileName);
    // A file that was saved and then fails again while its first box is still open gets no second
    // one.
    if (box(fileName))
        return;
    // Shown and left: a modal loop here would stop the video and the alarms behind it.
    auto *notice = new QMessageBox(QMessageBox::Warning, tr("Settings not saved"), text,
                                   QMessageBox::Ok, QApplication::activeWindow());
    notice->setObjectName(QStringLiteral("saveFailureNotice"));
    notice->setWindowModality(Qt::NonModal);
    notice->setAttribute(Qt::WA_DeleteOnClose);
    m_boxes.insert(fileName, notice);
    notice->show();
}

void SaveFailureNotice::onWritten(const QString &fileName)
{
    m_failing.remove(fileName);
}

QMessageBox *SaveFailureNotice::box(const QString &fileName) const
{
    // A closed box deletes itself, which turns its QPointer null while the key stays in the hash.
    // A file never reported gives null as well.
    return m_boxes.value(fileName).data();
}
