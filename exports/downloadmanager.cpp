/*
 * Fetches an export's file, or the files of a split export one after another, into a folder and
 * tells the outcome by finished, cancelled or error. A job goes from Refreshing to Transferring
 * when a request is sent, and to Finishing when the reply ends; a split export returns to
 * Transferring for its next file. Bytes go to a partial file that takes its reserved name only
 * after the checks in onFinished, and then come the prompts for a name and the packing. m_failure
 * holds a failure found here, which sets an abort made by this class apart from a cancel. The
 * phase and m_job together let late answers be ignored.
 */
#include "exports/downloadmanager.h"

#include "connection/omconnection.h"
#include "connection/serverreply.h"
#include "core/atomicfilewriter.h"
#include "core/utils.h"
#include "exports/downloadfilename.h"
#include "exports/downloadjournal.h"
#include "exports/zippacker.h"
#include "model/exports/omexports.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QInputDialog>
#include <QJsonArray>
#include <QLineEdit>
#include <QNetworkReply>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QUrlQuery>

#include <cerrno>
#include <cstring>
#include <limits>
#include <unistd.h>

namespace {

// 100 MiB (100 * 1024 * 1024), the most that the reply holds unread in memory when the disk is
// slower than the network.
constexpr qint64 readBufferSize = 104857600;
// An error page is kept only to read the server's messages out of it.
constexpr qint64 errorBodyLimit = 65536;
// 24 * 3600 * 1000 - 1, or 23:59:59.999, the largest time that a QTime can hold.
constexpr qint64 lastMsOfDay = 86399999;

// Room the window manager takes from a title bar for its icon and buttons.
constexpr int titleBarButtons = 120;

QString askWithDialog(const QString &title, const QString &label, const QString &text, bool *ok)
{
    const std::unique_ptr<QInputDialog> dialog = DownloadManager::nameDialog(title, label, text);
    const bool accepted = dialog->exec() == QDialog::Accepted;
    if (ok)
        *ok = accepted;
    return accepted ? dialog->textValue() : QString();
}

// One prompt shared by all managers of the process, and the dialog until setNamePrompt changes it.
DownloadManager::NamePrompt &namePrompt()
{
    static DownloadManager::NamePrompt prompt = askWithDialog;
    return prompt;
}

// A reply without a status, as when no connection was made, passes here, so callers that decide on
// the outcome also look at the reply's error.
bool isHttpSuccess(const QNetworkReply *reply)
{
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    return !status.isValid() || (status.toInt() >= 200 && status.toInt() <= 299);
}

} // namespace

DownloadManager::DownloadManager(QObject *parent) : QObject(parent) {}

std::unique_ptr<QInputDialog> DownloadManager::nameDialog(const QString &title, const QString &label,
                                                          const QString &text)
{
    auto dialog = std::make_unique<QInputDialog>(nullptr, Qt::Dialog);
    dialog->setWindowTitle(title);
    dialog->setLabelText(label);
    dialog->setTextValue(text);
    // The whole name shows in the field, up to most of the screen's width, and the title whole
    // in the title bar.
    const QScreen *screen = QGuiApplication::primaryScreen();
    // On a screen with 1920 usable pixels this is 1440; 1000 stands in when no screen is known.
    const int widest = screen ? screen->availableGeometry().width() * 3 / 4 : 1000;
    if (auto *field = dialog->findChild<QLineEdit *>()) {
        // The two extra letters leave room for the field's frame and cursor beside the text.
        const int name = field->fontMetrics().horizontalAdvance(text + QStringLiteral("MM"));
        field->setMinimumWidth(qMin(widest, name));
    }
    dialog->setMinimumWidth(qMin(widest, dialog->fontMetrics().horizontalAdvance(title) + titleBarButtons));
    return dialog;
}

DownloadManager::~DownloadManager()
{
    // The transfer stops with its owner; nothing is said to the server.
    if (reply) {
        // Disconnected before the abort, which emits finished and would otherwise run onFinished
        // on an object being destroyed.
        disconnect(reply, nullptr, this, nullptr);
        reply->abort();
        reply->deleteLater();
        reply = nullptr;
    }
    // In the Finishing phase the files may already be complete, for instance while a name prompt
    // is open, so they are left in the folder.
    if (m_phase == Transferring || m_phase == Refreshing) {
        discardPartial();
        removeDownloadedFiles();
    }
}

void DownloadManager::setNamePrompt(const NamePrompt &prompt)
{
    // An empty function brings the dialog back.
    namePrompt() = prompt ? prompt : NamePrompt(askWithDialog);
}

DownloadManager::Estimate DownloadManager::estimate(qint64 elapsedMs, qint64 received,
                                                    qint64 total, int fileIndex, int fileCount)
{
    Estimate result;
    // Qt gives a total of -1 when the server announced no size; no estimate is possible then, and
    // dividing by zero bytes received is ruled out too.
    if (received <= 0 || total <= 0)
        return result;
    // The other files are taken to be as large as the current one. With index 1 of 4 files, 50 of
    // 100 bytes received and 3000 ms elapsed, this gives 150 of 400 bytes, 250 left, and 3000 *
    // 250 / 150 = 5000 ms.
    if (fileCount > 0) {
        received = total * fileIndex + received;
        total = total * fileCount;
    }
    const qint64 left = qMax<qint64>(0, total - received);
    qint64 ms = 0;
    // Tests by division whether elapsedMs * left would overflow, and shows the longest time
    // instead.
    if (elapsedMs > 0 && left > std::numeric_limits<qint64>::max() / elapsedMs)
        ms = lastMsOfDay;
    else
        ms = elapsedMs * left / received;
    result.valid = true;
    result.remaining = QTime::fromMSecsSinceStartOfDay(int(qBound<qint64>(0, ms, lastMsOfDay)));
    result.received = received;
    result.total = total;
    return result;
}

QStringList DownloadManager::files() const
{
    return video.parameter(QStringLiteral("files")).toStringList();
}

// False only while another job runs. In the other cases the result is true, even for a job that
// cannot start, and its outcome comes later by signal.
bool DownloadManager::download(const OmVideo &job, const QString &folder)
{
    if (isBusy())
        return false;
    fileIndex = 0;
    video = job;
    targetDir = folder;
    downloadedFiles.clear();
    buffer.clear();
    m_failure.clear();
    // Each job gets its own number, so that an answer meant for an earlier one is recognised and
    // dropped.
    const quint64 stamp = ++m_job;
    m_phase = Refreshing;
    // Started once for the whole job, because the estimate of a split export counts the bytes of
    // its earlier files too.
    elapsed.start();

    if (!video.connection()) {
        failLater(tr("The export's server is no longer known."));
        return true;
    }
    if (!QFileInfo(folder).isDir()) {
        failLater(tr("The folder %1 does not exist.").arg(folder));
        return true;
    }
    if (!video.parameter(QStringLiteral("multiple")).toBool()) {
        if (video.parameter(QStringLiteral("downloadPath")).toString().isEmpty()) {
            failLater(tr("The export has no file to download."));
            return true;
        }
        // A null name means a single file: the request then carries no fileName item.
        sendRequest(QString());
        return true;
    }
    OmExports *exports = video.exports();
    if (!exports) {
        failLater(tr("The server no longer offers exports."));
        return true;
    }
    // A split export's list of files is read afresh before its files are fetched.
    exports->get(video, this, [this, stamp](const OmVideo &current, const QString &failure) {
        // The job may have been cancelled, or another begun, while the list was on its way.
        if (stamp != m_job || m_phase != Refreshing)
            return;
        if (!failure.isEmpty()) {
            fail(failure);
            return;
        }
        // files() reads from video, so from here on it gives the fresh list.
        video = current;
        if (files().isEmpty()) {
            fail(tr("No record exist"));
            return;
        }
        downloadNextFile();
    });
    return true;
}

void DownloadManager::cancel()
{
    switch (m_phase) {
    case Idle:
    // The transfer is over by now and the file is being saved, named or packed, so there is
    // nothing left to abort.
    case Finishing:
        return;
    case Refreshing:
        // Makes the pending list request or delayed failure stale; without it, a download started
        // right after this one could receive its answer.
        ++m_job;
        becomeIdle();
        emit cancelled();
        return;
    case Transferring:
        // Nothing is emitted here: the abort leads to onFinished, which cleans up and emits
        // cancelled.
        if (reply)
            reply->abort();
        return;
    }
}

void DownloadManager::downloadNextFile()
{
    // One file at a time. The previous reply has to be released before this call, or the job would
    // stop here.
    if (reply)
        return;
    const QStringList names = files();
    if (fileIndex >= names.size())
        return;
    sendRequest(names.at(fileIndex));
}

void DownloadManager::sendRequest(const QString &fileName)
{
    OmConnection *connection = video.connection();
    if (!connection) {
        fail(tr("The export's server is no longer known."));
        return;
    }
    QUrl url = connection->server().url();
    // Any user name and password in the server's address are dropped; the query set below carries
    // the authentication.
    url.setUserInfo(QString());
    // The path is taken as plain text, so a "%" or "?" in it is encoded and cannot start a query.
    url.setPath(video.parameter(QStringLiteral("downloadPath")).toString(), QUrl::DecodedMode);
    url.setQuery(connection->authQuery());
    // Percent-encoded whole, so that a file name cannot add query items.
    if (!fileName.isNull())
        appendQueryItem(url, QStringLiteral("fileName"), fileName);
    reply = connection->request(url, QStringLiteral("GET"), QByteArray(), QString(), nullptr,
                                nullptr);
    if (!reply) {
        fail(ServerReply::notSentText());
        return;
    }
    // The export goes into its file as it comes, whatever its size.
    ServerReply::unbound(reply);
    m_phase = Transferring;
    // Counted per file, because onFinished compares it with the size announced for that reply.
    m_written = 0;
    reply->setReadBufferSize(readBufferSize);
    connect(reply, &QNetworkReply::readyRead, this, &DownloadManager::onReadyRead);
    connect(reply, &QNetworkReply::downloadProgress, this, &DownloadManager::onProgress);
    connect(reply, &QNetworkReply::finished, this, &DownloadManager::onFinished);
}

void DownloadManager::onReadyRead()
{
    // Once a failure is noted, data that still arrives is ignored while the reply winds down.
    if (!reply || !m_failure.isEmpty())
        return;
    if (!isHttpSuccess(reply)) {
        // An error page is never written to the export's file.
        buffer += reply->read(qMax<qint64>(0, errorBodyLimit - buffer.size()));
        // The rest is read and dropped, since unread data would fill the bounded read buffer and
        // hold up the end of the reply.
        reply->readAll();
        return;
    }
    // The file is made at the first bytes, when the headers with its name are there. A reply
    // without a body therefore creates no file, which onFinished relies on.
    if (!saveFile.isOpen()) {
        const QString header = QString::fromUtf8(reply->rawHeader("Content-Disposition"));
        QString reason;
        if (!openDestination(Utils::attachmentFileName(header), &reason)) {
            // Set before the abort, so that onFinished reports this failure and does not take the
            // abort for the operator's cancel.
            m_failure = tr("The file could not be created in %1: %2").arg(targetDir, reason);
            reply->abort();
            return;
        }
    }
    buffer = reply->readAll();
    // A short write, as on a full disk, counts as a failure just as an error does.
    if (saveFile.write(buffer) != buffer.size()) {
        m_failure = tr("%1 could not be written: %2").arg(m_reserved, saveFile.errorString());
        reply->abort();
        return;
    }
    m_written += buffer.size();
}

// The name comes from the reply's header, else from the last part of its address, else it is a
// fixed one; each is cleaned before it is judged empty.
bool DownloadManager::openDestination(const QString &name, QString *error)
{
    if (saveFile.isOpen())
        return true;
    QString bare = DownloadFileName::clean(name);
    if (bare.isEmpty())
        bare = DownloadFileName::fromUrl(reply ? reply->url() : QUrl());
    if (bare.isEmpty())
        bare = QStringLiteral("omcl-video-download");
    // The name is taken now: every row of the Downloads window runs at once.
    const QString path = DownloadFileName::reserve(targetDir, bare, error);
    if (path.isEmpty()) {
        qWarning("Error opening download destination file '%s': %s", qPrintable(bare),
                 qPrintable(*error));
        return false;
    }
    // Set before the partial file is opened, because discardPartial does nothing without it and
    // the reservation would stay behind if the opening failed.
    m_reserved = path;
    if (!DownloadFileName::openPartial(saveFile, path, error)) {
        qWarning("Error opening download destination file '%s': %s", qPrintable(path),
                 qPrintable(*error));
        discardPartial();
        return false;
    }
    // Found by the next start when this one ends before the download does.
    DownloadJournal::instance().add(m_reserved, saveFile.fileName());
    return true;
}

void DownloadManager::onProgress(qlonglong bytesReceived, qlonglong bytesTotal)
{
    const bool multiple = video.parameter(QStringLiteral("multiple")).toBool();
    // A count of 0 makes estimate use the figures of the single file as they are.
    const Estimate figures = estimate(elapsed.isValid() ? elapsed.elapsed() : 0, bytesReceived,
                                      bytesTotal, fileIndex, multiple ? int(files().size()) : 0);
    if (figures.valid)
        emit progress(figures.remaining, figures.received, figures.total);
}

// Looks for the closest cause first: a failure noted here, then the last message in the server's
// error body, then the HTTP reason, then the network error. It needs the reply and the buffer, so
// it has to run before fail releases them.
QString DownloadManager::failureText() const
{
    if (!m_failure.isEmpty())
        return m_failure;
    QString message;
    for (const QJsonValue &entry : jsonObject(buffer).value(QLatin1String("errors")).toArray()) {
        const QJsonValue text = entry.toObject().value(QLatin1String("message"));
        if (text.isString())
            message = text.toString();
    }
    if (!message.isEmpty())
        return message;
    // The network layer can report no error for a status outside 200 to 299, such as a redirect
    // that was not followed.
    if (reply->error() == QNetworkReply::NoError && !isHttpSuccess(reply)) {
        const QString reason =
            reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
        return reason.isEmpty() ? tr("Unknown error") : reason;
    }
    message = ServerReply::errorText(reply, buffer);
    return message.isEmpty() ? tr("Unknown error") : message;
}

void DownloadManager::onFinished()
{
    // Ignores the end of a reply that is no longer the current one.
    if (!reply || sender() != reply)
        return;
    // Set first, so that a cancel arriving from here on does nothing.
    m_phase = Finishing;
    // Bytes may still wait in the reply when it ends. They are written before the outcome is
    // judged, and a failed write sets m_failure for the test below.
    if (reply->error() == QNetworkReply::NoError && m_failure.isEmpty() && reply->bytesAvailable() > 0) {
        onReadyRead();
        if (!reply)
            return;
    }
    const bool failed = reply->error() != QNetworkReply::NoError || !isHttpSuccess(reply)
                        || !m_failure.isEmpty();
    if (failed) {
        // Without a noted failure, a cancelled reply is the result of cancel(). The files of a
        // split export that were already saved go as well.
        if (m_failure.isEmpty() && reply->error() == QNetworkReply::OperationCanceledError) {
            discardPartial();
            removeDownloadedFiles();
            releaseReply();
            becomeIdle();
            emit cancelled();
            return;
        }
        const QString message = failureText();
        // The address's query carries the authentication.
        qWarning("Error downloading '%s': %s", qPrintable(ServerReply::shownUrl(reply->url())),
                 qPrintable(ServerReply::networkErrorText(reply)));
        fail(message);
        return;
    }
    if (!saveFile.isOpen()) {
        fail(tr("The server sent an empty file."));
        return;
    }
    const QVariant announced = reply->header(QNetworkRequest::ContentLengthHeader);
    // Catches a connection that closed early without an error. A reply that announced no length
    // cannot be checked this way.
    if (announced.isValid() && announced.toLongLong() != m_written) {
        fail(tr("The download of %1 was cut short: %2 of %3 bytes.")
                 .arg(QFileInfo(m_reserved).fileName())
                 .arg(m_written)
                 .arg(announced.toLongLong()));
        return;
    }
    // A full disk shows when the last bytes are flushed; the file is on the disk before it takes
    // its name, so that a finished download survives a power cut.
    if (!saveFile.flush()) {
        fail(tr("%1 could not be saved: %2").arg(m_reserved, saveFile.errorString()));
        return;
    }
    // flush only hands Qt's buffer to the system, so it comes before this call; the handle is
    // valid only until close.
    if (::fsync(saveFile.handle()) != 0) {
        fail(tr("%1 could not be saved: %2").arg(m_reserved, QString::fromLocal8Bit(std::strerror(errno))));
        return;
    }
    saveFile.close();
    // Closing can fail on its own, so the error is read once more before the file gets its name.
    if (saveFile.error() != QFileDevice::NoError) {
        fail(tr("%1 could not be saved: %2").arg(m_reserved, saveFile.errorString()));
        return;
    }
    QString reason;
    const QString saved = DownloadFileName::place(saveFile, m_reserved, &reason);
    if (saved.isEmpty()) {
        fail(tr("%1 could not be saved: %2").arg(m_reserved, reason));
        return;
    }
    AtomicFileWriter::syncFolderOf(saved);
    // Removed only after the file has its name. Should the process end in between, the next start
    // finds no partial file for the entry and leaves the saved one alone.
    DownloadJournal::instance().remove(m_reserved);
    // From here the file belongs to the operator: with no reserved path, discardPartial returns at
    // once.
    m_reserved.clear();
    saveFile.setFileName(QString());
    // Has to come before finishMultiple, because downloadNextFile does nothing while a reply is
    // set.
    releaseReply();
    if (video.parameter(QStringLiteral("multiple")).toBool())
        finishMultiple(saved);
    else
        finishSingle(saved);
}

// The download is already saved under a free name, so the prompt can only rename it, and asks
// again until a rename works or the operator gives up.
void DownloadManager::finishSingle(const QString &saved)
{
    QPointer<DownloadManager> self = this;
    QString path = saved;
    QString label = tr("File Name :");
    QString proposed = QFileInfo(path).fileName();
    for (;;) {
        bool ok = false;
        const QString typed = namePrompt()(tr("Change File Name"), label, proposed, &ok);
        // The prompt ran an event loop: the manager may be gone.
        if (!self)
            return;
        const QString bare = DownloadFileName::clean(typed);
        // A dismissed prompt, an empty name or the same name keeps the file as it is.
        if (!ok || bare.isEmpty() || bare == QFileInfo(path).fileName())
            break;
        const QString target = QDir(targetDir).absoluteFilePath(bare);
        QFile file(path);
        // The link test covers a dangling link, which exists() does not see.
        if (!QFileInfo::exists(target) && !QFileInfo(target).isSymLink() && file.rename(target)) {
            path = target;
            break;
        }
        // The name of a file that is not the download's is never taken over.
        label = tr("The file could not be renamed to \"%1\": %2\nFile Name :")
                    .arg(bare, QFileInfo::exists(target) ? tr("a file of that name exists")
                                                         : file.errorString());
        proposed = bare;
    }
    if (!zipPassword.isEmpty()) {
        // The file's whole name is kept: "cam.mkv" goes into "cam.mkv.zip", or "cam-1.mkv.zip"
        // when that is taken.
        const QString archive = DownloadFileName::freePath(targetDir, QFileInfo(path).fileName(),
                                                           QStringLiteral(".zip"));
        // On failure packInto has already ended the job and emitted the error, so nothing more may
        // be emitted here.
        if (!packInto({path}, archive))
            return;
    }
    // Idle comes before the signal, so that a slot can start the next download at once.
    becomeIdle();
    emit finished();
}

// Remembers each saved file, so that a later failure or cancel can remove the whole set and the
// packing can take it. With 3 files, indexes 0 and 1 lead to another request and index 2 ends the
// job.
void DownloadManager::finishMultiple(const QString &saved)
{
    if (!downloadedFiles.contains(saved))
        downloadedFiles.append(saved);
    const int count = int(files().size());
    if (fileIndex < count - 1) {
        ++fileIndex;
        downloadNextFile();
        return;
    }
    if (!zipPassword.isEmpty()) {
        QPointer<DownloadManager> self = this;
        bool ok = false;
        const QString typed = namePrompt()(tr("Change File Name"), tr("Zip File Name :"),
                                           QStringLiteral("%1.zip").arg(QFileInfo(saved).baseName()),
                                           &ok);
        // As in finishSingle, the manager may have been destroyed while the prompt was open.
        if (!self)
            return;
        const QString bare = DownloadFileName::clean(typed);
        // A dismissed prompt or an empty name skips the packing: the files stay unpacked and the
        // job still ends with finished.
        if (ok && !bare.isEmpty()) {
            const QString archive = DownloadFileName::freePath(targetDir, bare);
            if (!packInto(downloadedFiles, archive))
                return;
        }
    }
    // Only the list is emptied; the files stay in the folder, out of reach of
    // removeDownloadedFiles.
    downloadedFiles.clear();
    becomeIdle();
    emit finished();
}

bool DownloadManager::packInto(const QStringList &saved, const QString &archivePath)
{
    QString reason;
    if (archivePath.isEmpty())
        reason = tr("No free name for the archive in %1.").arg(targetDir);
    else if (ZipPacker::pack(saved, archivePath, zipPassword, &reason)) {
        // The plain files go only after the archive was written.
        for (const QString &file : saved)
            QFile::remove(file);
        zipPassword.clear();
        return true;
    }
    // The downloaded files stay as they are: the server's copy must not be archived on the
    // belief that the archive exists.
    qWarning("Error packing the download: %s", qPrintable(reason));
    downloadedFiles.clear();
    becomeIdle();
    emit error(tr("The archive could not be written: %1. The downloaded files are kept.").arg(reason));
    return false;
}

// Ends the job from whatever point it reached. The message is taken as finished text, because the
// reply and its buffer are gone before it is emitted. For a split export the files saved earlier
// are deleted too.
void DownloadManager::fail(const QString &message)
{
    discardPartial();
    removeDownloadedFiles();
    releaseReply();
    becomeIdle();
    emit error(message);
}

void DownloadManager::failLater(const QString &message)
{
    // Answered from the event loop, as every other end of a download is.
    const quint64 stamp = m_job;
    QTimer::singleShot(0, this, [this, stamp, message] {
        // A cancel or a new job in the meantime has changed the number or the phase, and the
        // message is dropped.
        if (stamp == m_job && m_phase == Refreshing)
            fail(message);
    });
}

void DownloadManager::releaseReply()
{
    if (reply) {
        // Deleted later and not at once, because this can run inside a slot that the reply itself
        // called.
        reply->deleteLater();
        reply = nullptr;
    }
    buffer.clear();
}

void DownloadManager::discardPartial()
{
    if (m_reserved.isEmpty())
        return;
    // Only what this download made goes: the partial bytes and the still empty reservation.
    if (!saveFile.fileName().isEmpty()) {
        saveFile.close();
        saveFile.remove();
        saveFile.setFileName(QString());
    }
    // A reserved path that holds bytes by now is another's file and stays.
    if (DownloadFileName::isReservation(m_reserved))
        QFile::remove(m_reserved);
    DownloadJournal::instance().remove(m_reserved);
    m_reserved.clear();
}

void DownloadManager::removeDownloadedFiles()
{
    for (const QString &file : qAsConst(downloadedFiles))
        QFile::remove(file);
    downloadedFiles.clear();
}

void DownloadManager::becomeIdle()
{
    // Emits nothing and deletes nothing; the callers clean up first and emit their signal
    // afterwards.
    m_phase = Idle;
    m_failure.clear();
    m_written = 0;
}
