/*
 * Shows one export job as a row and drives it with a state machine through generation, download
 * and the opening of the folder. Entering a state starts or cancels work in one of the two
 * managers, and their finished signals come back as generated() and downloaded(), which move the
 * machine on. One button serves the whole row: its glyph and the effect of a click depend on the
 * state, and the code clicks it itself where no operator is needed. m_video and m_targetDir carry
 * the job from one state to the next.
 */
#include "exports/downloadwindowitem.h"

#include "connection/omconnection.h"
#include "core/appstate.h"
#include "core/utils.h"
#include "exports/downloadmanager.h"
#include "exports/downloadwindow.h"
#include "exports/generatemanager.h"
#include "model/exports/omexports.h"
#include "model/omcamera.h"
#include "model/omcameras.h"
#include "profiles/profilesettings.h"

#include <QDesktopServices>
#include <QDir>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QProgressBar>
#include <QState>
#include <QStateMachine>
#include <QToolButton>
#include <QUrl>

namespace {

// Glyphs of the icon font: a cross, a tray with an arrow up, a curved arrow to the right.
const QString crossGlyph = QString(QChar(0x81));
const QString trayGlyph = QString(QChar(0x85));
const QString folderGlyph = QString(QChar(0x92));

bool openWithDesktop(const QUrl &folder)
{
    return QDesktopServices::openUrl(folder);
}

// Shared by all rows. It returns a reference so that setFolderOpener can replace the stored
// function.
DownloadWindowItem::FolderOpener &folderOpener()
{
    static DownloadWindowItem::FolderOpener opener = openWithDesktop;
    return opener;
}

double fontFactor()
{
    const ProfileSettings *settings = ProfileSettings::current();
    return settings ? settings->value(ProfileSettings::InterfaceFontSize, 1.0).toDouble() : 1.0;
}

} // namespace

DownloadWindowItem::DownloadWindowItem(const OmVideo &video, const QString &targetDir,
                                       QWidget *parent)
    : QWidget(parent), m_video(video), m_targetDir(targetDir)
{
    // The order matters: the managers' handlers write to the labels and the progress bar, and the
    // state machine refers to the button and to both managers, so each step needs what the earlier
    // ones created.
    setupUi();
    m_generateManager = new GenerateManager(this);
    m_downloadManager = new DownloadManager(this);
    connectManagers();
    setupStateMachine();
}

void DownloadWindowItem::setFolderOpener(const FolderOpener &opener)
{
    // An empty function would throw when called, so it brings back the desktop's own opener.
    folderOpener() = opener ? opener : FolderOpener(openWithDesktop);
}

void DownloadWindowItem::setupUi()
{
    auto *grid = new QGridLayout(this);
    // Stays in place when the connection, its camera list or the camera itself is not there, so a
    // row can be built for a video whose server is gone.
    QString cameraName = tr("(unknown)");
    if (OmConnection *connection = m_video.connection()) {
        if (OmCameras *cameras = connection->cameras()) {
            const OmCamera camera =
                cameras->get(m_video.parameter(QStringLiteral("cameraId")).toInt(), -1);
            if (camera.isValid())
                cameraName = camera.name();
        }
    }
    auto *cameraLabel = new QLabel(cameraName, this);
    cameraLabel->setObjectName(QStringLiteral("camera"));
    cameraLabel->setTextFormat(Qt::PlainText);
    cameraLabel->setStyleSheet(QStringLiteral("font-weight: bold;"));
    grid->addWidget(cameraLabel, 0, 0);
    // Counts the rows, because the track label is optional. With it the interval, status,
    // protection and progress bar take rows 2 to 5, without it rows 1 to 4.
    int row = 1;
    // A missing type gives a null character, which matches neither letter, so no track label is
    // made.
    const QChar type = m_video.parameter(QStringLiteral("type")).toChar();
    if (type == QLatin1Char('r') || type == QLatin1Char('a')) {
        auto *trackLabel = new QLabel(type == QLatin1Char('r') ? tr("Regular") : tr("Alarm"), this);
        trackLabel->setObjectName(QStringLiteral("track"));
        grid->addWidget(trackLabel, row++, 0);
    }
    auto *intervalLabel = new QLabel(Utils::dateRangeText(m_video.from(), m_video.to()), this);
    intervalLabel->setObjectName(QStringLiteral("interval"));
    intervalLabel->setTextFormat(Qt::PlainText);
    grid->addWidget(intervalLabel, row++, 0);
    statusLabel = new QLabel(this);
    statusLabel->setObjectName(QStringLiteral("status"));
    statusLabel->setTextFormat(Qt::PlainText);
    statusLabel->setStyleSheet(QStringLiteral("color: grey;"));
    grid->addWidget(statusLabel, row++, 0);
    protectionLabel = new QLabel(this);
    protectionLabel->setObjectName(QStringLiteral("protection"));
    protectionLabel->setTextFormat(Qt::PlainText);
    protectionLabel->setWordWrap(true);
    protectionLabel->setStyleSheet(QStringLiteral("color: red;"));
    // Appears only when the server reports that the protection failed.
    protectionLabel->hide();
    grid->addWidget(protectionLabel, row++, 0, 1, 2);
    button = new QToolButton(this);
    button->setObjectName(QStringLiteral("button"));
    button->setFont(AppState::iconFont(int(13 * fontFactor())));
    grid->addWidget(button, 0, 1);
    progressBar = new QProgressBar(this);
    progressBar->setObjectName(QStringLiteral("progress"));
    progressBar->setTextVisible(false);
    // Percent, used first for the generation and then again for the download; the states set it
    // back to 0 as each begins.
    progressBar->setRange(0, 100);
    grid->addWidget(progressBar, row, 0, 1, 2);
    Utils::setScaledFont(cameraLabel, 11);
    Utils::setScaledFont(intervalLabel, 11);
    Utils::setScaledFont(statusLabel, 11);
    Utils::setScaledFont(protectionLabel, 11);
}

void DownloadWindowItem::connectManagers()
{
    // The generation is the server's work: its failure names the server.
    connect(m_generateManager, &GenerateManager::error, this, [this](const QString &message) {
        // The connection may be gone by the time the error arrives; the message is then shown
        // without a server name.
        const OmConnection *connection = m_video.connection();
        statusLabel->setText(connection ? tr("Error on %1: %2").arg(connection->server().name(), message)
                                        : tr("Error: %1").arg(message));
    });
    connect(m_generateManager, &GenerateManager::progress, this, [this](int p100) {
        statusLabel->setText(tr("Generating export: %1%").arg(p100));
        progressBar->setValue(p100);
    });
    connect(m_generateManager, &GenerateManager::cancelled, this,
            [this] { statusLabel->setText(tr("Canceled")); });
    // Must stay connected before generated() below: slots run in the order of their connection,
    // and the states that follow generated() read the size and the download data from m_video.
    connect(m_generateManager, &GenerateManager::finished, this,
            [this](const OmVideo &video) { m_video = video; });
    connect(m_generateManager, &GenerateManager::finished, this, &DownloadWindowItem::generated);
    // Kept in a label of its own, since the status text is overwritten by the next progress report
    // and the warning has to remain visible. The generation itself goes on.
    connect(m_generateManager, &GenerateManager::protectionFailed, this,
            [this](const QString &message) {
        protectionLabel->setText(tr("The sequence could not be protected: %1").arg(message));
        protectionLabel->show();
    });

    connect(m_downloadManager, &DownloadManager::error, this,
            [this](const QString &message) { statusLabel->setText(tr("Error: %1").arg(message)); });
    connect(m_downloadManager, &DownloadManager::progress, this,
            &DownloadWindowItem::onDownloadProgress);
    connect(m_downloadManager, &DownloadManager::cancelled, this,
            [this] { statusLabel->setText(tr("Canceled")); });
    // Connected ahead of downloaded(), so the archiving is requested before the machine leaves the
    // downloading state. Entering the downloaded state then replaces the plain status text with
    // one that includes the size.
    connect(m_downloadManager, &DownloadManager::finished, this,
            &DownloadWindowItem::onDownloadFinished);
    connect(m_downloadManager, &DownloadManager::finished, this, &DownloadWindowItem::downloaded);
}

// Builds the life of the row. The usual path with a known folder is generating, generated,
// downloading, downloaded, with no click by the operator. A click on the cross leads to a
// cancelled state, and the tray there starts the same step again.
void DownloadWindowItem::setupStateMachine()
{
    m_machine = new QStateMachine(this);
    auto *generating = new QState(m_machine);
    auto *generatedState = new QState(m_machine);
    auto *downloading = new QState(m_machine);
    auto *downloadedState = new QState(m_machine);
    auto *openingFolder = new QState(m_machine);
    auto *generationCancelled = new QState(m_machine);
    auto *downloadCancelled = new QState(m_machine);

    // A state machine does not restore properties on leaving a state unless told to, so a state
    // that assigns none, like openingFolder, keeps the look of the one before it.
    generating->assignProperty(button, "text", crossGlyph);
    generating->assignProperty(progressBar, "visible", true);
    generating->assignProperty(progressBar, "value", 0);
    generatedState->assignProperty(button, "text", trayGlyph);
    generatedState->assignProperty(progressBar, "visible", false);
    downloading->assignProperty(button, "text", crossGlyph);
    downloading->assignProperty(progressBar, "visible", true);
    downloading->assignProperty(progressBar, "value", 0);
    downloadedState->assignProperty(button, "text", folderGlyph);
    downloadedState->assignProperty(progressBar, "visible", false);
    generationCancelled->assignProperty(button, "text", trayGlyph);
    generationCancelled->assignProperty(progressBar, "visible", false);
    downloadCancelled->assignProperty(button, "text", trayGlyph);
    downloadCancelled->assignProperty(progressBar, "visible", false);

    connect(generating, &QState::entered, this, [this] {
        // An export that is already complete, such as one taken from the server's list, skips the
        // generation. The signal sent from inside the entry handler is taken up by the machine as
        // its next event.
        if (m_video.parameter(QStringLiteral("p100")).toInt() >= 100)
            emit generated();
        else
            m_generateManager->generate(m_video);
    });
    connect(generatedState, &QState::entered, this, [this] {
        // With a folder known the click stands in for the operator and starts the download at
        // once. Without one the row shows the size and waits for a click on the tray.
        if (!m_targetDir.isEmpty())
            button->click();
        else
            showFinishedSize();
    });
    connect(downloading, &QState::entered, this, [this] {
        if (m_targetDir.isEmpty()) {
            // The folder dialog runs an event loop of its own, in which this row can be deleted
            // along with its window. The guarded pointer tells so afterwards, before a member is
            // touched.
            QPointer<DownloadWindowItem> self = this;
            const QString chosen = DownloadWindow::chooseDirectory(window());
            if (!self)
                return;
            m_targetDir = chosen;
        }
        // The operator gave up in the folder dialog: the click moves on to the cancelled state. As
        // m_targetDir is still empty, the next click on the tray asks for the folder again.
        if (m_targetDir.isEmpty())
            button->click();
        else
            m_downloadManager->download(m_video, m_targetDir);
    });
    connect(downloadedState, &QState::entered, this, &DownloadWindowItem::showFinishedSize);
    connect(openingFolder, &QState::entered, this,
            [this] {
                // The opener reports whether the desktop took the request; only a refusal leads to
                // the message, which names the folder so that it can be found by hand.
                if (folderOpener()(QUrl::fromLocalFile(m_targetDir)))
                    return;
                // Not modal: the state machine goes on to Downloaded meanwhile.
                auto *box = new QMessageBox(QMessageBox::Warning, tr("Error"),
                                            tr("No application of this desktop opens folders; the download is in %1.")
                                                .arg(QDir::toNativeSeparators(m_targetDir)),
                                            QMessageBox::Ok, this);
                box->setObjectName(QStringLiteral("folderFailure"));
                // open() returns at once and nobody keeps the pointer, so the box has to delete
                // itself when closed.
                box->setAttribute(Qt::WA_DeleteOnClose);
                box->open();
            });
    // Cancelling hangs on the entry of the state, so a click by the operator and one made by the
    // code take the same way.
    connect(generationCancelled, &QState::entered, m_generateManager, &GenerateManager::cancel);
    connect(downloadCancelled, &QState::entered, m_downloadManager, &DownloadManager::cancel);

    generating->addTransition(this, &DownloadWindowItem::generated, generatedState);
    generating->addTransition(button, &QToolButton::clicked, generationCancelled);
    // The same click signal is used in several states; only the transitions of the current state
    // react to it, which is what gives the button its changing meaning.
    generatedState->addTransition(button, &QToolButton::clicked, downloading);
    downloading->addTransition(this, &DownloadWindowItem::downloaded, downloadedState);
    downloading->addTransition(button, &QToolButton::clicked, downloadCancelled);
    downloadedState->addTransition(button, &QToolButton::clicked, openingFolder);
    // Has no signal to wait for, so the machine passes through openingFolder and is back in the
    // downloaded state after the opener has run. The folder button can then be used again.
    openingFolder->addTransition(downloadedState);
    generationCancelled->addTransition(button, &QToolButton::clicked, generating);
    downloadCancelled->addTransition(button, &QToolButton::clicked, downloading);

    m_machine->setInitialState(generating);
    // Comes last, when the states, their handlers and their transitions are all in place.
    m_machine->start();
}

// Gives at most two units and drops the rest: 1:05:30 becomes 1 hour and 5 minutes, 0:02:45
// becomes 2 minutes, and 0:00:40 stays 40 seconds. A full hour leaves out the zero minutes.
QString DownloadWindowItem::remainingText(const QTime &remaining)
{
    if (remaining.hour() > 0) {
        QString text = tr("%n hour(s)", "hour", remaining.hour());
        if (remaining.minute() > 0)
            text += QLatin1Char(' ') + tr("%n minute(s)", "minute", remaining.minute());
        return text;
    }
    if (remaining.minute() > 0)
        return tr("%n minute(s)", "minute", remaining.minute());
    return tr("%n second(s)", "second", remaining.second());
}

void DownloadWindowItem::onDownloadProgress(const QTime &remaining, qlonglong received,
                                            qlonglong total)
{
    const QString sizes = tr("%1 over %2").arg(Utils::sizeText(received), Utils::sizeText(total));
    statusLabel->setText(tr("Remaining time: %1 - %2").arg(remainingText(remaining), sizes));
    // An unknown or zero total leaves the bar where it is and avoids a division by zero. The
    // product is computed in 64 bits and narrowed only as a percentage: 30 MB of 120 MB gives 25.
    if (total > 0)
        progressBar->setValue(int(received * 100 / total));
}

// Takes the size from the video's parameters and not from the bytes received, so it also serves a
// row whose export is generated but not downloaded. A missing size counts as 0.
void DownloadWindowItem::showFinishedSize()
{
    statusLabel->setText(QStringLiteral("Finished - %1")
                             .arg(Utils::sizeText(m_video.parameter(QStringLiteral("size")).toLongLong())));
}

void DownloadWindowItem::onDownloadFinished()
{
    statusLabel->setText(tr("Finished"));
    // Off for an export the server already had and for a duplicate, as set by
    // DownloadWindow::addVideo; the server's copy then stays as it is.
    if (!m_archiveAfterDownload)
        return;
    // Asked for only now, because the server may have stopped offering exports during the
    // download. The files are already on disk at this point, so only the archiving is given up.
    OmExports *exports = m_video.exports();
    if (!exports) {
        QMessageBox::warning(this, tr("Error"),
                             tr("The export could not be archived: the server offers no exports now."),
                             QMessageBox::Ok);
        return;
    }
    // The answer comes through the callback; an empty text means success and shows nothing.
    exports->archive(m_video, this, [this](const QString &error) {
        if (!error.isEmpty())
            QMessageBox::warning(this, tr("Error"), error, QMessageBox::Ok);
    });
}
