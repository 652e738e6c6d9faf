#include "app/savefailurenotice.h"

#include <QApplication>
#include <QMessageBox>

SaveFailureNotice::SaveFailureNotice(QObject *parent) : QObject(parent) {}

void SaveFailureNotice::onWriteFailed(const QString &fileName, const QString &reason)
{
    if (m_failing.contains(fileName))
        return;
    m_failing.insert(fileName);
    if (box(fileName))
        return;
    // Shown and left: a modal loop here would stop the video and the alarms behind it.
    auto *notice = new QMessageBox(QMessageBox::Warning, tr("Settings not saved"),
                                   tr("The settings could not be saved to the file %1: %2.\n\n"
                                      "What was changed since (desks, servers, accepted certificates, "
                                      "windows) is lost when the client ends. It tries again at the "
                                      "next change.")
                                       .arg(fileName, reason),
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
    return m_boxes.value(fileName).data();
}
