/*
 * Asks what to do with a recorded sequence and checks the answers before it closes. The
 * constructor creates the widgets, arranges them and asks the server for its disks, whose answer
 * arrives in onDisks. The toggle handlers keep the Validate button in step with the choices.
 * accept then goes one of two ways: with "Do not export" it requests the protection itself and
 * waits for onProtected, otherwise it checks the interval and the zip password, stores the split
 * value and closes, and the choices are read through the getters.
 */
#include "exports/downloadchooser.h"

#include "connection/omconnection.h"
#include "core/utils.h"
#include "exports/windowsettings.h"
#include "model/exports/omdisk.h"
#include "model/exports/omexports.h"
#include "model/exports/omprotects.h"
#include "model/omcamera.h"
#include "model/omcameras.h"
#include "profiles/profilesettings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// The server's clock is known to the second: an end within that of its present time passes.
constexpr qint64 ServerClockSlackMs = 1000;

// Reads a split value from the current profile; the fallback serves both a missing profile and a
// value not stored yet.
int storedSplit(int key, int fallback)
{
    const ProfileSettings *settings = ProfileSettings::current();
    return settings ? settings->value(key, fallback).toInt() : fallback;
}

} // namespace

DownloadChooser::DownloadChooser(const OmVideo &video, QWidget *parent)
    : QDialog(parent), m_video(video)
{
    // The order matters: buildLayout places the widgets made here and creates m_fileTypeGroup,
    // which the end of the constructor shows or hides.
    buildWidgets();
    buildLayout();
    setWindowFlags(windowFlags() | Qt::MSWindowsFixedSizeDialogHint);
    Utils::setScaledFont(this, 11);

    OmConnection *connection = m_video.connection();
    const int cameraId = m_video.parameter(QStringLiteral("cameraId")).toInt();
    // Without an exports object no disks are asked for, and the disk choice stays disabled as
    // buildWidgets left it.
    if (OmExports *exports = m_video.exports())
        exports->disks(this, [this](const OmDiskList &disks, const QString &error) {
            onDisks(disks, error);
        });
    // The protect box starts disabled and is opened only when the connection can protect and lists
    // this camera as one that allows it. Otherwise it cannot be ticked, and "Do not export" leaves
    // nothing to validate.
    if (connection && connection->protects() && connection->cameras()) {
        for (const OmCamera &camera : connection->cameras()->values()) {
            if (camera.id() == cameraId && camera.protectAllowed()) {
                m_protect->setEnabled(true);
                break;
            }
        }
    }
    // The group's hidden state is more than looks: fileType() answers 0, a single file, when it is
    // hidden.
    m_fileTypeGroup->setVisible(connection && connection->offers(OmConnection::ExportsMultifiles));
}

void DownloadChooser::buildWidgets()
{
    OmConnection *connection = m_video.connection();
    QString cameraName = tr("(unknown)");
    if (connection && connection->cameras()) {
        const OmCamera camera = connection->cameras()->get(
            m_video.parameter(QStringLiteral("cameraId")).toInt(), -1);
        if (camera.isValid())
            cameraName = camera.name();
    }
    m_cameraLabel = new QLabel(cameraName, this);
    // The server's names are shown as they are, never read as markup.
    m_cameraLabel->setTextFormat(Qt::PlainText);
    m_cameraLabel->setStyleSheet(QStringLiteral("font-weight: bold;"));
    // Only the type 'r' is worded as the regular track; any other value, a missing one included,
    // is worded as the alarms track.
    const bool regular = m_video.parameter(QStringLiteral("type")).toChar() == QLatin1Char('r');
    m_trackLabel = new QLabel(
        regular ? tr("The track selected for Export/Protection is <u><b>the Regular Recordings track</b></u>")
                : tr("The track selected for Export/Protection is <u><b>the Alarms Recordings track</b></u>"),
        this);
    // The tags make this label rich text, so the inserted dates are escaped to show as plain
    // characters.
    m_intervalLabel = new QLabel(tr("The selected time interval is: <u><b>%1</b></u>")
                                     .arg(Utils::dateRangeText(m_video.from(), m_video.to())
                                              .toHtmlEscaped()),
                                 this);
    m_noExport = new QRadioButton(tr("Do not export"), this);
    m_noExport->setObjectName(QStringLiteral("noExport"));
    m_mkv = new QRadioButton(tr("mkv"), this);
    m_mkv->setObjectName(QStringLiteral("mkv"));
    // Set before the signals are connected below, so no handler runs for this starting choice;
    // Validate starts enabled, which suits it.
    m_mkv->setChecked(true);
    m_zip = new QRadioButton(tr("zip (Protected by password)"), this);
    m_zip->setObjectName(QStringLiteral("zip"));
    m_disk = new QRadioButton(tr("Copy the sequence on a disk connected to the server:"), this);
    m_disk->setObjectName(QStringLiteral("disk"));
    m_disk->setEnabled(false);
    m_disks = new QComboBox(this);
    m_disks->setObjectName(QStringLiteral("disks"));
    m_disks->setEnabled(false);
    m_protect = new QCheckBox(tr("Protect the sequence"), this);
    m_protect->setObjectName(QStringLiteral("protect"));
    m_protect->setEnabled(false);
    m_duplicate = new QCheckBox(tr("Save a duplicate of the exported sequence on the DE-Zezura"), this);
    m_duplicate->setObjectName(QStringLiteral("duplicate"));
    m_formatLabel = new QLabel(tr("Download sequence on format :"), this);
    m_password = new QLineEdit(this);
    m_password->setObjectName(QStringLiteral("password"));
    m_password->setPlaceholderText(tr("Please type your password"));
    m_password->setEchoMode(QLineEdit::Password);
    m_password->hide();
    m_confirmation = new QLineEdit(this);
    m_confirmation->setObjectName(QStringLiteral("confirmation"));
    m_confirmation->setPlaceholderText(tr("Confirm password"));
    m_confirmation->setEchoMode(QLineEdit::Password);
    m_confirmation->hide();
    m_errorLabel = new QLabel(this);
    m_errorLabel->setObjectName(QStringLiteral("error"));
    QPalette red = m_errorLabel->palette();
    // The colour is set for each group, so the message stays red when the window is inactive or
    // the label disabled.
    for (int group = 0; group < QPalette::NColorGroups; ++group)
        red.setColor(QPalette::ColorGroup(group), QPalette::WindowText, Qt::red);
    m_errorLabel->setPalette(red);
    m_errorLabel->setWordWrap(true);
    m_errorLabel->hide();
    m_fileType = new QComboBox(this);
    m_fileType->setObjectName(QStringLiteral("fileType"));
    // The number stored with each entry, not its translated text or position, is what fileType()
    // and onExportType read: 0 for one file, 1 for a fixed size, 2 for a fixed duration.
    m_fileType->addItem(tr("Mono-file"), 0);
    m_fileType->addItem(tr("Multi-files Fixed size"), 1);
    m_fileType->addItem(tr("Multi-files Fixed duration"), 2);
    m_splitValue = new QSpinBox(this);
    m_splitValue->setObjectName(QStringLiteral("splitValue"));
    // The spin box clamps what it is given, stored profile values included: 0 becomes 1 and 50000
    // becomes 36000.
    m_splitValue->setRange(1, 36000);
    m_splitValue->hide();
    m_unitLabel = new QLabel(this);
    m_unitLabel->setObjectName(QStringLiteral("unit"));
    m_unitLabel->hide();
    m_comment = new QLineEdit(this);
    m_comment->setObjectName(QStringLiteral("comment"));
    m_buttons = new QDialogButtonBox(this);
    m_validate = m_buttons->addButton(tr("Validate"), QDialogButtonBox::AcceptRole);
    m_validate->setObjectName(QStringLiteral("validate"));
    m_buttons->addButton(tr("Cancel"), QDialogButtonBox::RejectRole)
        ->setObjectName(QStringLiteral("cancel"));

    connect(m_zip, &QRadioButton::toggled, this, &DownloadChooser::onZipToggled);
    connect(m_noExport, &QRadioButton::toggled, this, &DownloadChooser::onNoExportToggled);
    connect(m_protect, &QCheckBox::toggled, this, &DownloadChooser::onProtectToggled);
    // Connected after the entries are added, because the first addItem moves the index from -1 to
    // 0. An earlier connection would run onExportType before m_splitValue and m_unitLabel exist.
    connect(m_fileType, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &DownloadChooser::onExportType);
    connect(m_buttons, &QDialogButtonBox::accepted, this, &DownloadChooser::accept);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &DownloadChooser::reject);
}

void DownloadChooser::buildLayout()
{
    auto *layout = new QVBoxLayout(this);

    auto *description = new QFrame(this);
    description->setObjectName(QStringLiteral("desc"));
    description->setAutoFillBackground(true);
    description->setFrameShape(QFrame::Box);
    description->setFrameShadow(QFrame::Sunken);
    auto *descriptionLayout = new QVBoxLayout(description);
    descriptionLayout->addWidget(m_cameraLabel);
    descriptionLayout->addWidget(m_trackLabel);
    descriptionLayout->addWidget(m_intervalLabel);
    layout->addWidget(description);

    auto *protection = new QGroupBox(tr("Sequence protection"), this);
    auto *protectionLayout = new QVBoxLayout(protection);
    protectionLayout->addWidget(m_protect);
    layout->addWidget(protection);

    auto *what = new QGroupBox(tr("What do you want to do with the sequence?"), this);
    // The layout makes the group box the parent of the radio buttons placed in it. As siblings
    // under one parent they exclude each other, so a button moved to another parent would no
    // longer take part.
    auto *grid = new QGridLayout(what);
    grid->addWidget(m_noExport, 0, 0, 1, 2);
    grid->addWidget(m_formatLabel, 1, 0, 1, 2);
    grid->addWidget(m_mkv, 2, 0);
    grid->addWidget(m_zip, 2, 1);
    grid->addWidget(m_password, 3, 0);
    grid->addWidget(m_confirmation, 3, 1);
    // The message spans rows 4 and 5 over both columns, which is why the disk choice starts at row
    // 6.
    grid->addWidget(m_errorLabel, 4, 0, 2, 2);
    grid->addWidget(m_disk, 6, 0, 1, 2);
    grid->addWidget(m_disks, 7, 0, 1, 2);
    layout->addWidget(what);

    layout->addWidget(m_duplicate);

    m_fileTypeGroup = new QGroupBox(tr("File type"), this);
    m_fileTypeGroup->setObjectName(QStringLiteral("fileTypeGroup"));
    auto *typeGrid = new QGridLayout(m_fileTypeGroup);
    typeGrid->addWidget(new QLabel(tr("Type"), m_fileTypeGroup), 0, 0);
    typeGrid->addWidget(m_fileType, 0, 1);
    typeGrid->addWidget(m_splitValue, 0, 2);
    typeGrid->addWidget(m_unitLabel, 0, 3);
    typeGrid->setColumnStretch(0, 1);
    typeGrid->setColumnStretch(1, 4);
    typeGrid->setColumnStretch(2, 1);
    typeGrid->setColumnStretch(3, 1);
    layout->addWidget(m_fileTypeGroup);

    auto *commentRow = new QHBoxLayout;
    commentRow->addWidget(new QLabel(tr("Comment :"), this));
    commentRow->addWidget(m_comment);
    layout->addLayout(commentRow);
    layout->addStretch();
    layout->addWidget(m_buttons);
}

bool DownloadChooser::isDiskCopy() const
{
    return m_disk->isChecked();
}

QString DownloadChooser::diskId() const
{
    // The combo box can have a current disk while another format is chosen, so its id is given out
    // only for a disk copy.
    return m_disk->isChecked() ? m_disks->currentData().toString() : QString();
}

bool DownloadChooser::isZip() const
{
    return m_zip->isChecked();
}

QString DownloadChooser::password() const
{
    // Hiding the field does not clear it: a password typed before leaving the zip choice is still
    // returned, so ask isZip() first.
    return m_password->text();
}

QString DownloadChooser::comment() const
{
    return m_comment->text();
}

bool DownloadChooser::isProtected() const
{
    return m_protect->isChecked();
}

bool DownloadChooser::isDuplicate() const
{
    return m_duplicate->isChecked();
}

int DownloadChooser::fileType() const
{
    // isHidden() tells only whether the group itself was hidden, so the chosen type can still be
    // read after the dialog has closed; isVisible() would then be false. "Do not export" disables
    // the group without hiding it and does not change this answer.
    return m_fileTypeGroup->isHidden() ? 0 : m_fileType->currentData().toInt();
}

// Needs at least 8 characters with an uppercase letter, a lowercase letter and a special character
// among them; digits count for the length only. "Abcdefg!" passes through A, b and !, while
// "Abcdefg1" has no special character and fails.
bool DownloadChooser::isPasswordStrong(const QString &password)
{
    if (password.size() < 8)
        return false;
    // Searched as plain characters, not as a pattern, so the square brackets count as special
    // characters too.
    static const QString specials = QStringLiteral("[!@#$%^&()_+]");
    bool upper = false;
    bool lower = false;
    bool special = false;
    for (const QChar c : password) {
        if (upper && lower && special)
            break;
        if (!upper && c.isUpper())
            upper = true;
        else if (!lower && c.isLower())
            lower = true;
        else if (!special && specials.contains(c))
            special = true;
    }
    return upper && lower && special;
}

// Shows the split value and its unit for the chosen type. Each change of type loads the stored
// value again, so a number typed before it is lost unless accept had stored it. With nothing
// stored, type 1 shows 60 and type 2 shows 600.
void DownloadChooser::onExportType()
{
    const int type = m_fileType->currentData().toInt();
    if (type == 0) {
        m_splitValue->hide();
        m_unitLabel->hide();
        return;
    }
    m_splitValue->show();
    m_unitLabel->show();
    if (type == 1) {
        m_unitLabel->setText(tr("Mo"));
        m_splitValue->setValue(storedSplit(ProfileSettings::ExportSize, 60));
    } else {
        m_unitLabel->setText(tr("s"));
        m_splitValue->setValue(storedSplit(ProfileSettings::ExportLength, 600));
    }
}

void DownloadChooser::onZipToggled(bool checked)
{
    m_password->setVisible(checked);
    m_confirmation->setVisible(checked);
    // The message may be about a password that no longer matters, so changing to or from zip
    // clears it.
    m_errorLabel->hide();
}

void DownloadChooser::onNoExportToggled(bool checked)
{
    if (checked) {
        // Without an export the only work left is the protection, so Validate needs the protect
        // box ticked. In both branches it stays off while a protection request is pending.
        m_validate->setEnabled(m_protect->isChecked() && !m_protecting);
        m_fileTypeGroup->setEnabled(false);
    } else {
        m_validate->setEnabled(!m_protecting);
        m_fileTypeGroup->setEnabled(true);
    }
}

void DownloadChooser::onProtectToggled(bool checked)
{
    // Ticking the box must not enable Validate while a request is pending; onProtected works out
    // the button's state from the boxes once the answer is there.
    if (m_protecting)
        return;
    if (checked)
        m_validate->setEnabled(true);
    else if (m_noExport->isChecked())
        m_validate->setEnabled(false);
}

void DownloadChooser::onDisks(const OmDiskList &disks, const QString &error)
{
    // The id travels as the entry's data, and diskId() returns it from there.
    for (const OmDisk &disk : disks)
        m_disks->addItem(disk.name + QStringLiteral(" (%1)").arg(Utils::sizeText(disk.totalSpace)),
                         disk.id);
    m_disk->setEnabled(!disks.isEmpty());
    m_disks->setEnabled(!disks.isEmpty());
    // A server whose disks could not be read is not one without disks.
    if (!error.isEmpty())
        m_disks->setPlaceholderText(tr("The disks of %1 could not be read: %2").arg(serverName(), error));
}

QString DownloadChooser::serverName() const
{
    const OmConnection *connection = m_video.connection();
    return connection ? connection->server().name() : tr("(unknown)");
}

bool DownloadChooser::passwordChecked()
{
    // Equality is tested first, so two different entries are reported as a mismatch even when both
    // are weak.
    if (m_password->text() != m_confirmation->text()) {
        m_errorLabel->setText(tr("Password mismatch"));
        m_errorLabel->show();
    } else if (isPasswordStrong(m_password->text())) {
        m_errorLabel->hide();
    } else {
        m_errorLabel->setText(
            tr("password must have minimum 8 characters and contain uppercase, lowercase and special character"));
        m_errorLabel->show();
    }
    // The label carries the result: only the branch for a strong password hides it. Hiding also
    // removes a message left by an earlier interval check.
    return m_errorLabel->isHidden();
}

// The server exports only what it has recorded, up to its present time: an interval that is
// empty or reaches past that is refused here, before anything is asked of the server.
bool DownloadChooser::intervalChecked()
{
    const QDateTime from = m_video.parameter(QStringLiteral("from")).toDateTime();
    const QDateTime to = m_video.parameter(QStringLiteral("to")).toDateTime();
    const OmConnection *connection = m_video.connection();
    // An offset of -1 stands for an unknown one and counts as 0, which leaves this computer's
    // clock as the measure.
    const qint64 offset = connection && connection->serverTimeOffset() != -1 ? connection->serverTimeOffset() : 0;
    // The offset is this computer's time minus the server's. With 12:00:10 here and an offset of
    // 10000 ms the server is at 12:00:00, so an interval may end up to 12:00:01 with the slack.
    const QDateTime serverNow = QDateTime::currentDateTimeUtc().addMSecs(-offset);
    QString problem;
    // Equal times count as empty too. This comes first because the comparison with the server's
    // time needs a valid end.
    if (!from.isValid() || !to.isValid() || to <= from) {
        problem = tr("The selected interval is empty: it must begin before it ends.");
    } else if (to > serverNow.addMSecs(ServerClockSlackMs)) {
        // Both times as the interval above shows them, in the server's time zone.
        const QString format = WindowSettings::dateFormat() + QStringLiteral(" HH:mm:ss");
        const QDateTime shownNow = connection ? serverNow.toTimeZone(connection->timeZone()) : serverNow;
        problem = tr("The selected interval ends at %1, in the future: the server has recorded up to %2.")
                      .arg(Utils::formatDateTime(m_video.to(), format), Utils::formatDateTime(shownNow, format));
    }
    if (problem.isEmpty())
        return true;
    m_errorLabel->setText(problem);
    m_errorLabel->show();
    // The reason takes lines of its own: the dialog grows to show them whole.
    adjustSize();
    return false;
}

// Validate lands here. The protection branch never reaches QDialog::accept(): the dialog stays
// open until the answer comes. The export branch closes it only after its checks pass; a failed
// check leaves it open with the reason shown.
void DownloadChooser::accept()
{
    if (m_noExport->isChecked()) {
        if (!m_protect->isChecked() || m_protecting)
            return;
        // Only the protection takes the comment from the video here; for an export it is read
        // through comment().
        m_video.setParameter(QStringLiteral("comment"), m_comment->text());
        OmConnection *connection = m_video.connection();
        OmProtects *protects = connection ? connection->protects() : nullptr;
        if (!protects)
            return;
        // One protection at a time: a second click must not protect twice.
        m_protecting = true;
        m_validate->setEnabled(false);
        protects->create(m_video, this, [this](const OmVideo &, const QString &error) {
            onProtected(error);
        });
        return;
    }
    if (!intervalChecked())
        return;
    // The password is checked for a zip only, so text left in the hidden fields cannot block
    // another format.
    if (m_zip->isChecked() && !passwordChecked())
        return;
    // Stored after the checks, so a refused attempt does not change the profile. Each type has its
    // own key, and a single file stores nothing.
    if (ProfileSettings *settings = ProfileSettings::current()) {
        if (fileType() == 1)
            settings->setValue(ProfileSettings::ExportSize, m_splitValue->value());
        else if (fileType() == 2)
            settings->setValue(ProfileSettings::ExportLength, m_splitValue->value());
    }
    QDialog::accept();
}

void DownloadChooser::onProtected(const QString &error)
{
    // Cleared on success and failure alike; left set, it would keep accept and the toggle handlers
    // from allowing another try.
    m_protecting = false;
    if (error.isEmpty()) {
        QMessageBox::information(this, tr("Protection"), tr("Protection achieved with success."),
                                 QMessageBox::Ok);
        // The work is done and there is nothing to export, so the dialog closes with the Rejected
        // result, the same as after Cancel.
        reject();
        return;
    }
    QMessageBox box(QMessageBox::Critical, tr("Protection"), tr("Error protecting sequence."),
                    QMessageBox::Ok, this);
    box.setInformativeText(tr("The protection on %1 failed: %2").arg(serverName(), error));
    box.exec();
    // The choices may have changed during the wait, so the button is set from their present state:
    // it stays off only when "Do not export" is chosen and the protect box is not ticked.
    m_validate->setEnabled(m_protect->isChecked() || !m_noExport->isChecked());
}
