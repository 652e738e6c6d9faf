/*
 * Shows one snapshot as a row with its text, thumbnail, buttons and tick box, and fetches its
 * report on demand. The thumbnail is requested at construction, the report when it is first shown
 * or saved, into a file in a private temporary folder. fetchReport and endFetch carry the fetch
 * from one state to the next and finish with the downloaded signal, on which the waiting step
 * copies or opens the file. Callers of saveReportTo learn the outcome from its return value or,
 * after a fetch, from reportSaved. Moving the mouse over the row can start a drag that carries the
 * camera and the snapshot's time.
 */
#include "exports/snapshotswindowitem.h"

#include "cells/onhoverbutton.h"
#include "connection/omconnection.h"
#include "connection/serverreply.h"
#include "core/utils.h"
#include "exports/folderchooser.h"
#include "exports/glyphbutton.h"
#include "exports/loadinganimation.h"
#include "exports/rowdrag.h"
#include "exports/rowplayback.h"
#include "exports/rowtext.h"
#include "exports/windowsettings.h"
#include "model/omcamera.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QDir>
#include <QDragEnterEvent>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QToolButton>

#include <algorithm>

namespace {

constexpr int commentLength = 42;

// Reports wait in a folder of this process that only its user can enter, under names nobody
// else can place beforehand.
QString privateFolder()
{
    // Made on the first call and shared by the rows; QTemporaryDir deletes it with its contents
    // when the process ends normally. If it cannot be made, the empty path leads fetchReport to
    // report an error.
    static QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/omclient-reports-XXXXXX"));
    return folder.isValid() ? folder.path() : QString();
}

// Only documents and pictures go to the desktop's handler, never a program or a launcher the
// server could have named.
bool isReportType(const QString &fileName)
{
    static const QStringList types{QStringLiteral("pdf"), QStringLiteral("html"),
                                   QStringLiteral("htm"), QStringLiteral("txt"),
                                   QStringLiteral("jpg"), QStringLiteral("jpeg"),
                                   QStringLiteral("png")};
    // The part after the last dot decides, in any case: "a.PDF" passes, "a.pdf.sh" counts as "sh"
    // and does not.
    return types.contains(QFileInfo(fileName).suffix().toLower());
}

bool openWithDesktop(const QUrl &report)
{
    return QDesktopServices::openUrl(report);
}

// Returned by reference so that setReportOpener can replace it; the one opener serves all rows.
SnapshotsWindowItem::ReportOpener &reportOpener()
{
    static SnapshotsWindowItem::ReportOpener opener = openWithDesktop;
    return opener;
}

// Keeps a name from adding folders to a path it becomes part of: "a/b\c" gives "a_b_c". The text
// is taken by value, so the caller's string stays as it was.
QString withoutSeparators(QString text)
{
    return text.replace(QLatin1Char('/'), QLatin1Char('_')).replace(QLatin1Char('\\'), QLatin1Char('_'));
}

} // namespace

SnapshotsWindowItem::SnapshotsWindowItem(const OmSnapshot &snapshot, QWidget *parent)
    : QWidget(parent), m_snapshot(snapshot), m_connection(snapshot.connection())
{
    setupUi();
}

// Removes the file from the disk. The QFile object is a child of the row and is still alive here,
// as children are deleted later, by the QObject base.
SnapshotsWindowItem::~SnapshotsWindowItem()
{
    if (reportFile)
        reportFile->remove();
}

void SnapshotsWindowItem::setupUi()
{
    const double f = WindowSettings::fontFactor();
    // Without a connection the camera stays invalid and the row shows "(unknown)"; the time then
    // comes from time() instead of localTime().
    const OmCamera camera = hasConnection() ? m_snapshot.camera() : OmCamera();
    const QString cameraName = camera.isValid() ? camera.name() : tr("(unknown)");
    const QString comment = m_snapshot.comment();
    // Cut first, so that no escape sequence is cut in half.
    QString commentText = tr("<i>No comment.</i>");
    // A comment of 42 characters is shown whole, and from 43 on the dots tell that something is
    // left out.
    if (!comment.isEmpty()) {
        commentText = RowText::escaped(RowText::cut(comment, commentLength));
        if (comment.size() > commentLength)
            commentText += QStringLiteral("...");
    }
    const QDateTime time = hasConnection() ? m_snapshot.localTime() : m_snapshot.time();

    imageLabel = new OnHoverButton(this);
    imageLabel->setObjectName(QStringLiteral("image"));
    textLabel = new QLabel(this);
    textLabel->setObjectName(QStringLiteral("text"));
    textLabel->setTextFormat(Qt::RichText);
    // The three values go in with one arg() call: in a chain of calls, a "%2" typed in a comment
    // or camera name would be taken for a place to fill. The name and the comment are escaped
    // because the label reads rich text.
    textLabel->setText(QStringLiteral("<b>%1</b><br/>%2<br>%3")
                           .arg(RowText::escaped(cameraName),
                                time.toString(WindowSettings::dateFormat() + QStringLiteral(" hh:mm")),
                                commentText));
    // Lets eventFilter see the mouse moves over the text, from which a drag can start.
    textLabel->installEventFilter(this);

    QToolButton *openButton = GlyphButton::create(this, 0x97, 13, tr("Play"), "openRecording");
    QToolButton *downloadButton =
        GlyphButton::create(this, 0x85, 18, tr("Download report"), "downloadReport");
    QToolButton *showButton = GlyphButton::create(this, 0x8C, 18, tr("Show report"), "showReport");
    connect(openButton, &QToolButton::clicked, this, &SnapshotsWindowItem::openRecording);
    connect(downloadButton, &QToolButton::clicked, this, &SnapshotsWindowItem::downloadReport);
    connect(showButton, &QToolButton::clicked, this, &SnapshotsWindowItem::showReport);

    checkBox = new QCheckBox(this);
    checkBox->setObjectName(QStringLiteral("check"));
    checkBox->setLayoutDirection(Qt::RightToLeft);

    auto *layout = new QHBoxLayout(this);
    layout->addWidget(textLabel, 1);
    for (QToolButton *button : {openButton, downloadButton, showButton}) {
        // Sizes follow the font factor: at 1.5 the 30 pixel buttons become 45.
        button->setFixedSize(int(30 * f), int(30 * f));
        layout->addWidget(button);
    }
    checkBox->setFixedSize(int(20 * f), int(20 * f));
    layout->addWidget(checkBox);
    imageLabel->setFixedSize(int(50 * f), int(50 * f));
    layout->addWidget(imageLabel);
    for (QWidget *widget : std::initializer_list<QWidget *>{textLabel, openButton, downloadButton,
                                                            showButton, checkBox})
        Utils::setScaledFont(widget, 11);

    // With no picture yet this starts the loading animation, which the answer to fetchImage
    // replaces.
    updateImage();
    fetchImage();
    setAttribute(Qt::WA_MouseTracking);
    // Without this Qt sends the row no drag events, and dragEnterEvent would not run.
    setAcceptDrops(true);
}

QString SnapshotsWindowItem::labelText() const
{
    return textLabel->text();
}

bool SnapshotsWindowItem::isChecked() const
{
    return checkBox->checkState() == Qt::Checked;
}

void SnapshotsWindowItem::setChecked(bool checked)
{
    checkBox->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

// Searches the whole comment, so a match may lie beyond the part the row shows.
bool SnapshotsWindowItem::matches(const QString &text) const
{
    return m_snapshot.comment().contains(text, Qt::CaseInsensitive);
}

void SnapshotsWindowItem::fetchImage()
{
    if (!hasConnection())
        return;
    const QUrl url = m_snapshot.imageUrl();
    // The query authenticates the link: it stays out of the log.
    qDebug("snapshot thumbnail %s", qPrintable(url.toString(QUrl::RemoveQuery)));
    QNetworkReply *reply = m_connection->get(url);
    if (!reply)
        return;
    ServerReply::whenFinished(reply, this, [this](const ServerReply::Answer &answer) {
        // What cannot be shown keeps the animation.
        if (answer.ok())
            image = QPixmap::fromImage(QImage::fromData(answer.body));
        updateImage();
    });
}

void SnapshotsWindowItem::updateImage()
{
    if (image.isNull()) {
        LoadingAnimation::play(imageLabel);
        return;
    }
    LoadingAnimation::stop(imageLabel);
    // The thumbnail keeps the row's height and the picture's shape: its width follows the
    // picture, up to twice the height, and a wider picture is scaled into it whole.
    const int height = imageLabel->height();
    // At height 50 the picture must fit into 100 x 50: one of 1600 x 900 becomes 88 x 50, one of
    // 4000 x 1000 becomes 100 x 25 and is centred in the label. A very narrow picture can round to
    // width 0, which the lower bound of 1 catches below.
    const QSize fitted = image.size().scaled(2 * height, height, Qt::KeepAspectRatio);
    imageLabel->setFixedSize(std::max(1, fitted.width()), height);
    imageLabel->setAlignment(Qt::AlignCenter);
    imageLabel->setPixmap(image.scaled(fitted, Qt::KeepAspectRatio, Qt::FastTransformation));
    auto *enlarged = new QLabel(this);
    // The popup's picture fits into five times the thumbnail's width and three times its height:
    // for the 88 x 50 thumbnail that is 440 x 150, and the 1600 x 900 picture becomes 266 x 150.
    enlarged->setPixmap(image.scaled(imageLabel->width() * 5, height * 3, Qt::KeepAspectRatio, Qt::FastTransformation));
    // Read before the new popup takes its place, as the old one is deleted here afterwards.
    QWidget *previous = imageLabel->popupWidget();
    imageLabel->setPopupWidget(enlarged);
    if (previous && previous != enlarged)
        previous->deleteLater();
}

// Joins server, camera, time and the report's own file name. Server "A", camera "B/1" and report
// "/x/7.pdf" give "A_B_1_", fourteen digits of time, then "_7.pdf". The same name is used for the
// temporary file and for the copy in the user's folder.
QString SnapshotsWindowItem::reportFileName() const
{
    const QString server = hasConnection() ? m_connection->server().name() : QString();
    const QString camera = hasConnection() ? m_snapshot.camera().name() : QString();
    const QString time = (hasConnection() ? m_snapshot.localTime() : m_snapshot.time())
                             .toString(QStringLiteral("yyyyMMddhhmmss"));
    const QString name = QFileInfo(m_snapshot.reportPath()).fileName();
    return withoutSeparators(server) + QLatin1Char('_') + withoutSeparators(camera)
        + QLatin1Char('_') + time + QLatin1Char('_') + withoutSeparators(name);
}

// Empty until the fetch has succeeded, so that no caller gets the path of a half-written file.
QString SnapshotsWindowItem::reportPath() const
{
    return m_reportState == Fetched && reportFile ? reportFile->fileName() : QString();
}

// Starts a fetch unless one is running or has succeeded; after a failure it starts again. A call
// during a fetch shares its downloaded signal, but a call after success emits none, so callers
// that wait for the signal must check for Fetched first.
void SnapshotsWindowItem::fetchReport()
{
    if (m_reportState == Fetching || m_reportState == Fetched)
        return;
    m_reportState = Fetching;
    m_reportError.clear();
    if (!hasConnection()) {
        endFetch(tr("The server of this snapshot is no longer connected."));
        return;
    }
    const QString folder = privateFolder();
    delete reportFile;
    reportFile = folder.isEmpty() ? nullptr : new QFile(folder + QLatin1Char('/') + reportFileName(), this);
    // The file is opened before the request goes out, so a disk error ends the fetch without
    // asking the server.
    if (!reportFile || !reportFile->open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        endFetch(reportFile ? reportFile->errorString() : tr("No temporary folder for the report."));
        return;
    }
    const QUrl url = m_snapshot.reportUrl();
    qDebug("snapshot report %s", qPrintable(url.toString(QUrl::RemoveQuery)));
    QNetworkReply *reply = m_connection->get(url);
    if (!reply) {
        endFetch(ServerReply::notSentText());
        return;
    }
    ServerReply::whenFinished(reply, this, [this](const ServerReply::Answer &answer) {
        // An error page is no report.
        if (!answer.ok()) {
            endFetch(answer.error);
            return;
        }
        // A short write, as on a full disk, counts as a failure, and endFetch then removes the
        // partial file.
        if (answer.body.isEmpty() || reportFile->write(answer.body) != answer.body.size()) {
            endFetch(answer.body.isEmpty() ? tr("The server sent an empty report.")
                                           : reportFile->errorString());
            return;
        }
        // Closing writes out what is still buffered, before the listeners of downloaded copy or
        // open the file by its name.
        reportFile->close();
        endFetch(QString());
    });
}

// Every fetch that gets past the first check in fetchReport ends here. An empty error means
// success; any other text is kept for the messages shown to the user.
void SnapshotsWindowItem::endFetch(const QString &error)
{
    m_reportError = error;
    if (error.isEmpty()) {
        m_reportState = Fetched;
    } else {
        // Nothing is kept of a failed fetch, so that a later one starts afresh.
        m_reportState = FetchFailed;
        if (reportFile) {
            reportFile->close();
            reportFile->remove();
            delete reportFile;
            reportFile = nullptr;
        }
        qWarning("snapshot %d report: %s", m_snapshot.id(), qPrintable(error));
    }
    // Always from the event loop, so that callers see one order of events.
    QMetaObject::invokeMethod(this, &SnapshotsWindowItem::downloaded, Qt::QueuedConnection);
}

// Leaves an existing file of that name untouched and reports Skipped. A report that is not fetched
// or is empty gives Failed, as does a copy that does not succeed.
SnapshotsWindowItem::ReportCopy SnapshotsWindowItem::copyReportTo(const QString &folder) const
{
    if (m_reportState != Fetched || !reportFile)
        return Failed;
    const QString target = QDir(folder).filePath(QFileInfo(reportFile->fileName()).fileName());
    if (QFileInfo::exists(target))
        return Skipped;
    return reportFile->size() > 0 && QFile::copy(reportFile->fileName(), target) ? Copied : Failed;
}

// When started comes back true, the result is Pending and the outcome follows in reportSaved.
// Otherwise the returned value is the outcome and no signal is sent.
SnapshotsWindowItem::ReportCopy SnapshotsWindowItem::saveReportTo(const QString &folder,
                                                                  bool *started)
{
    if (started)
        *started = false;
    if (folder.isEmpty() || !QDir(folder).exists())
        return Failed;
    if (m_reportState == Fetched)
        return copyReportTo(folder);
    if (started)
        *started = true;
    // Connected before the fetch and for one signal, so that a later fetch does not copy into this
    // folder again. After a failed fetch copyReportTo finds no report and the signal carries
    // Failed.
    connect(this, &SnapshotsWindowItem::downloaded, this,
            [this, folder] { emit reportSaved(copyReportTo(folder)); }, Qt::SingleShotConnection);
    fetchReport();
    return Pending;
}

void SnapshotsWindowItem::downloadReport()
{
    const QString folder = FolderChooser::choose(this);
    if (folder.isEmpty())
        return;
    // Tells of a failure or a skipped file; a successful copy stays silent. The error text is
    // empty when the fetch worked and the copy did not, hence the substitute.
    const auto tell = [this](ReportCopy result) {
        if (result == Failed)
            QMessageBox::warning(this, tr("Download report"),
                                 tr("The report could not be saved: %1")
                                     .arg(m_reportError.isEmpty() ? tr("it could not be copied.")
                                                                  : m_reportError),
                                 QMessageBox::Ok);
        else if (result == Skipped)
            QMessageBox::information(this, tr("Download report"),
                                     tr("A file of that name is already in the folder; it is "
                                        "left as it is."),
                                     QMessageBox::Ok);
    };
    bool started = false;
    const ReportCopy result = saveReportTo(folder, &started);
    // Connecting after saveReportTo is early enough: endFetch queues downloaded, so reportSaved
    // cannot come before control is back in the event loop.
    if (started)
        connect(this, &SnapshotsWindowItem::reportSaved, this, tell, Qt::SingleShotConnection);
    else
        tell(result);
}

void SnapshotsWindowItem::showReport()
{
    // A fetched report is opened directly, since fetchReport would return without the signal
    // waited for below.
    if (m_reportState == Fetched) {
        openReport();
        return;
    }
    connect(this, &SnapshotsWindowItem::downloaded, this, &SnapshotsWindowItem::openReport,
            Qt::SingleShotConnection);
    fetchReport();
}

// The state is checked first because reportFile is null after a failed fetch. The type is checked
// before the file goes to the opener.
void SnapshotsWindowItem::openReport()
{
    if (m_reportState != Fetched) {
        QMessageBox::warning(this, tr("Show report"),
                             tr("The report could not be fetched: %1").arg(m_reportError),
                             QMessageBox::Ok);
        return;
    }
    if (!isReportType(reportFile->fileName())) {
        QMessageBox::warning(this, tr("Show report"),
                             tr("The report is of a type that is not opened: %1")
                                 .arg(QFileInfo(reportFile->fileName()).suffix()),
                             QMessageBox::Ok);
        return;
    }
    if (!reportOpener()(QUrl::fromLocalFile(reportFile->fileName()))) {
        QMessageBox::warning(this, tr("Show report"),
                             tr("No application of this desktop opens %1 files, so the report cannot be "
                                "shown; tick its box and click \"Download\" to save it into a folder.")
                                 .arg(QFileInfo(reportFile->fileName()).suffix().toUpper()),
                             QMessageBox::Ok);
    }
}

// An empty opener brings back the desktop's own handler.
void SnapshotsWindowItem::setReportOpener(const ReportOpener &opener)
{
    reportOpener() = opener ? opener : ReportOpener(openWithDesktop);
}

void SnapshotsWindowItem::openRecording()
{
    if (!hasConnection())
        return;
    const OmCamera camera = m_snapshot.camera();
    RowPlayback::open(m_connection, camera, m_snapshot.time(), m_snapshot.time());
}

void SnapshotsWindowItem::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    // Kept in the row's coordinates as the starting point that handleMouseMove gives to
    // RowDrag::follow.
    pressPos = event->position().toPoint();
    setCursor(qobject_cast<QLabel *>(childAt(pressPos)) ? RowDrag::closedHand()
                                                         : QCursor(Qt::ArrowCursor));
}

// Only listens: returning false lets the label handle the event as well.
bool SnapshotsWindowItem::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == textLabel && event->type() == QEvent::MouseMove)
        handleMouseMove(static_cast<QMouseEvent *>(event), textLabel);
    return false;
}

void SnapshotsWindowItem::mouseMoveEvent(QMouseEvent *event)
{
    handleMouseMove(event, nullptr);
}

// Starts a drag once RowDrag::follow agrees; without a valid camera there is nothing to drag. For
// a label at (10, 5), its point (3, 4) becomes (13, 9) in the row, which makes it comparable with
// pressPos.
void SnapshotsWindowItem::handleMouseMove(QMouseEvent *event, QLabel *under)
{
    const OmCamera camera = hasConnection() ? m_snapshot.camera() : OmCamera();
    if (!camera.isValid()) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    // Positions of the label's own events are the label's: the item's are wanted.
    const QPoint pos = under ? under->mapTo(this, event->position().toPoint())
                             : event->position().toPoint();
    if (!under)
        under = qobject_cast<QLabel *>(childAt(pos));
    if (!RowDrag::follow(this, under, pressPos, pos, event->buttons()))
        return;
    // The snapshot's time travels with the camera reference, so that the receiver of the drop can
    // tell the moment as well as the camera.
    OmCameraRef ref = camera.ref();
    ref.setHasTime(true);
    ref.setTime(m_snapshot.time());
    RowDrag::start(this, under, ref.toByteArray());
}

void SnapshotsWindowItem::dragEnterEvent(QDragEnterEvent *event)
{
    RowDrag::acceptOwn(this, event);
}
