/*
 * Builds the page that edits the client's general settings and copies them between the current
 * profile and its widgets. setupUi() runs once from the constructor: it creates the widgets, fills
 * them through the small read helpers and connects those that depend on each other. The operator's
 * changes stay in the widgets until apply() writes them with store(). Some values take another
 * form on screen than in the profile, so setupUi() and apply() convert in opposite directions and
 * must be changed together. The decoding choice is also bounded by what the hardware probes
 * report, which apply() takes into account before writing it.
 */
#include "settingsdialog/generalview.h"

#include "core/utils.h"
#include "hwdecoder/omviewer.h"
#include "profiles/omdesklist.h"
#include "profiles/profilesettings.h"
#include "session/clientshell.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace {

// Gives the default when there is no current profile, so the page can still be built.
QVariant stored(int key, const QVariant &defaultValue = QVariant())
{
    const ProfileSettings *profile = ProfileSettings::current();
    return profile ? profile->value(key, defaultValue) : defaultValue;
}

// Without a current profile the flag reads as false.
bool storedFlag(int key)
{
    const ProfileSettings *profile = ProfileSettings::current();
    return profile && profile->valueAs<bool>(key);
}

// Without a current profile the value is dropped silently, so apply() needs no check of its own.
void store(int key, const QVariant &value)
{
    if (ProfileSettings *profile = ProfileSettings::current())
        profile->setValue(key, value);
}

// An empty path stays empty: QDir takes an empty path for the current directory, which would then
// show up as if it had been chosen.
QString absoluteFolder(const QString &path)
{
    return path.isEmpty() ? QString() : QDir(path).absolutePath();
}

// The decoding choice shown for the stored one, as far as this machine allows it.
int shownViewerType(int stored)
{
    // The tests run downwards so that one fall-back can lead to the next: a stored 2 becomes 1
    // without CUDA, then 0 if OpenGL is not usable either. A stored 0 is never raised.
    int shown = stored;
    if (shown == 2 && !OmViewer::isCudaUsable())
        shown = 1;
    if (shown == 1 && !OmViewer::isOpenGLUsable())
        shown = 0;
    return shown;
}

} // namespace

GeneralView::GeneralView(QWidget *parent)
    : SettingsDialogItem(pageIcon(QStringLiteral(":/images/ic_settings_general.svg"),
                                  QStringLiteral(":/images/ic_settings_general_dark.svg")),
                         tr("General"), parent)
{
    setupUi();
}

// Stored values go into the widgets before the signals are connected, so loading them triggers no
// handler; states that depend on other widgets are therefore also set by hand. Widgets are
// collected in scaled for the font pass at the end, and a new one must be added there to get the
// same font.
void GeneralView::setupUi()
{
    // The cast is unchecked: the base class must already have installed a QVBoxLayout.
    auto *page = static_cast<QVBoxLayout *>(layout());
    QList<QWidget *> scaled;

    // Start-up desk.
    auto *deskRow = new QHBoxLayout;
    auto *deskLabel = new QLabel(tr("Startup state: "), this);
    startupDeskCombo = new QComboBox(this);
    // This row carries no id and stands for having no start-up desk. apply() relies on it being at
    // index 0.
    startupDeskCombo->addItem(tr("Restore the last session"), QVariant());
    const ProfileSettings *profile = ProfileSettings::current();
    const OmDeskList desks = profile ? profile->valueAs<OmDeskList>(ProfileSettings::Desks) : OmDeskList();
    for (const OmDesk &desk : desks)
        startupDeskCombo->addItem(desk.name, desk.id);
    const QString defaultDesk = desks.deskById(stored(ProfileSettings::DefaultDeskId).toUuid()).name;
    // Starts after the first row, which is not a desk. With no match the combo stays on that first
    // row.
    for (int i = 1; i < startupDeskCombo->count(); ++i) {
        if (startupDeskCombo->itemText(i) == defaultDesk) {
            startupDeskCombo->setCurrentIndex(i);
            break;
        }
    }
    deskRow->addWidget(deskLabel);
    deskRow->addWidget(startupDeskCombo);
    deskRow->addStretch();
    page->addLayout(deskRow);
    scaled << deskLabel << startupDeskCombo;

    // Decoding.
    auto *streams = new QGroupBox(tr("Streams Settings"), this);
    auto *streamsLayout = new QVBoxLayout(streams);
    cpuDecodingRadio = new QRadioButton(tr("CPU decoding && rendering"), streams);
    openGlRenderingRadio = new QRadioButton(tr("CPU decoding && GPU OpenGL rendering"), streams);
    nvidiaDecodingRadio = new QRadioButton(tr("GPU NVidia decoding && GPU OpenGL rendering"), streams);
    auto *decoding = new QButtonGroup(streams);
    for (QRadioButton *radio : {cpuDecodingRadio, openGlRenderingRadio, nvidiaDecodingRadio}) {
        decoding->addButton(radio);
        streamsLayout->addWidget(radio);
        scaled << radio;
    }
    // A mode this machine cannot run stays visible but cannot be picked.
    openGlRenderingRadio->setEnabled(OmViewer::isOpenGLUsable());
    nvidiaDecodingRadio->setEnabled(OmViewer::isCudaUsable());
    if (!OmViewer::isCudaUsable() && OmViewer::isCudaDriverTooOld()) {
        auto *driver = new QLabel(tr("You must update NVIDIA driver"), streams);
        QPalette palette = driver->palette();
        palette.setBrush(QPalette::All, QPalette::WindowText, QBrush(Qt::red));
        driver->setPalette(palette);
        streamsLayout->addWidget(driver);
        scaled << driver;
    }
    // Remembered so that apply() can tell a real change from a fall-back. With 2 stored, no CUDA
    // and working OpenGL, 1 is shown and kept here.
    m_shownViewerType = shownViewerType(stored(ProfileSettings::ViewerType, 0).toInt());
    if (m_shownViewerType == 0)
        cpuDecodingRadio->setChecked(true);
    else if (m_shownViewerType == 1)
        openGlRenderingRadio->setChecked(true);
    else if (m_shownViewerType == 2)
        nvidiaDecodingRadio->setChecked(true);
    page->addWidget(streams);
    scaled << streams;

    // Alarms.
    auto *alarms = new QGroupBox(tr("Alarms Settings"), this);
    auto *alarmsLayout = new QVBoxLayout(alarms);
    popupsCheck = new QCheckBox(
        tr("Activate alarm popups (if alarms concern different cameras, several popups will open)"), alarms);
    popupsSameWindowCheck = new QCheckBox(tr("Alarms open in the same single popup, but in separate tabs"), alarms);
    popupsSameTabCheck = new QCheckBox(tr("Alarms open in the same single popup, and in the same tab"), alarms);
    popupSoundCheck = new QCheckBox(tr("Ring out when a popup is opened"), alarms);
    messagesCheck = new QCheckBox(tr("Enable message reception"), alarms);
    cellsBlinkingCheck = new QCheckBox(tr("Make cells blink on alarms"), alarms);
    for (QCheckBox *box : {popupsCheck, popupsSameWindowCheck, popupsSameTabCheck, popupSoundCheck,
                           messagesCheck, cellsBlinkingCheck}) {
        alarmsLayout->addWidget(box);
        scaled << box;
    }
    const bool popups = storedFlag(ProfileSettings::PopupsEnabled);
    const bool sameWindow = storedFlag(ProfileSettings::PopupsInSameWindow);
    popupsCheck->setChecked(popups);
    popupsSameWindowCheck->setChecked(sameWindow);
    popupsSameTabCheck->setChecked(storedFlag(ProfileSettings::PopupsInSameTab));
    // The profile holds the opposite sense: a false flag shows as a ticked box, and apply()
    // negates it again.
    popupSoundCheck->setChecked(!storedFlag(ProfileSettings::PopupsSoundDisabled));
    messagesCheck->setChecked(storedFlag(ProfileSettings::MessagesEnabled));
    cellsBlinkingCheck->setChecked(storedFlag(ProfileSettings::CellsBlinking));
    // The handlers below are not connected yet, so the first enabled states are worked out here by
    // the same rules.
    popupsSameWindowCheck->setEnabled(popups);
    popupSoundCheck->setEnabled(popups);
    popupsSameTabCheck->setEnabled(popups && sameWindow);
    // Turning pop-ups off only greys the dependent boxes and keeps their ticks, so turning them on
    // again brings the former choice back. The same-tab box also needs the single-window one to be
    // ticked.
    connect(popupsCheck, &QCheckBox::toggled, this, [this](bool on) {
        popupsSameWindowCheck->setEnabled(on);
        popupSoundCheck->setEnabled(on);
        popupsSameTabCheck->setEnabled(on && popupsSameWindowCheck->isChecked());
    });
    // This box can be clicked only while pop-ups are on, so its own state is enough here.
    // Unticking it also clears the same-tab choice, which has no meaning without the single
    // window.
    connect(popupsSameWindowCheck, &QCheckBox::toggled, this, [this](bool on) {
        popupsSameTabCheck->setEnabled(on);
        if (!on)
            popupsSameTabCheck->setChecked(false);
    });
    page->addWidget(alarms);
    scaled << alarms;

    // List capacities.
    auto *limits = new QGroupBox(tr("Alarms/Events Limits Settings"), this);
    auto *limitsLayout = new QFormLayout(limits);
    const auto spin = [&](QWidget *parent, int minimum, int maximum, int value) {
        auto *box = new QSpinBox(parent);
        // The range comes first: a QSpinBox stops at 99 by default, so setting 1000 before it
        // would leave 99. Values outside the range are clamped, 5 becoming 10 in a box from 10 to
        // 10000.
        box->setRange(minimum, maximum);
        box->setValue(value);
        scaled << box;
        return box;
    };
    alarmsCapacitySpin = spin(limits, 10, 10000, stored(ProfileSettings::CapacityAlarmesLive, 1000).toInt());
    eventsCapacitySpin = spin(limits, 10, 10000, stored(ProfileSettings::CapacityEventsLive, 1000).toInt());
    eventsDelaySpin = spin(limits, 10, 10000, stored(ProfileSettings::DelayMinBetweenTwoEvnt, 500).toInt());
    limitsLayout->addRow(tr("Alarms live list capacity:"), alarmsCapacitySpin);
    limitsLayout->addRow(tr("Events live list capacity:"), eventsCapacitySpin);
    limitsLayout->addRow(tr("Minimum delay Between two events(ms):"), eventsDelaySpin);
    page->addWidget(limits);
    scaled << limits;

    // Automatic restart.
    autoRestartGroup = new QGroupBox(tr("Automatic Restart Settings"), this);
    // The check box in the title is the on/off switch; Qt disables the widgets inside while it is
    // unticked.
    autoRestartGroup->setCheckable(true);
    autoRestartGroup->setChecked(storedFlag(ProfileSettings::AutoRebootEnabled));
    auto *restartLayout = new QFormLayout(autoRestartGroup);
    firstRestartEdit = new QTimeEdit(autoRestartGroup);
    firstRestartEdit->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    const QTime beginning = stored(ProfileSettings::AutoRebootBeginning).toTime();
    // With no stored time the QTime is invalid, and midnight is shown instead.
    firstRestartEdit->setTime(beginning.isValid() ? beginning : QTime(0, 0));
    // With nothing stored the value is 0, which the range raises to 1 hour.
    restartIntervalSpin = spin(autoRestartGroup, 1, 24, stored(ProfileSettings::AutoRebootInterval).toInt());
    restartLabel = new QLabel(autoRestartGroup);
    restartLabel->setTextFormat(Qt::RichText);
    restartLayout->addRow(tr("Hour of the first restart:"), firstRestartEdit);
    restartLayout->addRow(tr("Hours between every restart:"), restartIntervalSpin);
    restartLayout->addRow(restartLabel);
    connect(firstRestartEdit, &QTimeEdit::timeChanged, this, &GeneralView::updateRestartLabel);
    // The overload is named because valueChanged also has a QString form in Qt 5.
    connect(restartIntervalSpin, qOverload<int>(&QSpinBox::valueChanged), this, &GeneralView::updateRestartLabel);
    // The values were set before the connections, so the first text has to be produced here.
    updateRestartLabel();
    page->addWidget(autoRestartGroup);
    scaled << autoRestartGroup << firstRestartEdit << restartLabel;

    // Reconnection after refused credentials.
    auto *reconnection = new QGroupBox(tr("Automatic reconnection if credentials are invalid"), this);
    auto *reconnectionLayout = new QFormLayout(reconnection);
    // Stored in milliseconds and shown in whole seconds: the default 60000 gives 60. The division
    // drops the remainder, so 1500 shows as 1, and a value below 1000 is raised to 1 by the range.
    reconnectionDelaySpin =
        spin(reconnection, 1, 36000, stored(ProfileSettings::ReconnectionDelay, 60000).toInt() / 1000);
    reconnectionLayout->addRow(tr("Delay, in seconds, for automatic reconnection"), reconnectionDelaySpin);
    page->addWidget(reconnection);
    scaled << reconnection;

    // Resource logging.
    auto *system = new QGroupBox(tr("Client computer system information"), this);
    auto *systemLayout = new QVBoxLayout(system);
    advancedLogsCheck = new QCheckBox(tr("Enable advanced log files"), system);
    resourcesStatusCheck = new QCheckBox(tr("Display real-time status of OM-Client system resources"), system);
    advancedLogsCheck->setChecked(stored(ProfileSettings::SaveMemoryLog, false).toBool());
    resourcesStatusCheck->setChecked(stored(ProfileSettings::ShowMemoryInfo, false).toBool());
    systemLayout->addWidget(advancedLogsCheck);
    systemLayout->addWidget(resourcesStatusCheck);
    page->addWidget(system);
    scaled << system << advancedLogsCheck << resourcesStatusCheck;

    // Folders.
    ClientShell *shell = ClientShell::instance();
    auto *folders = new QGridLayout;
    // Without a shell both folder fields start empty.
    picturesPathEdit = new QLineEdit(absoluteFolder(shell ? shell->picturesDir() : QString()), this);
    videoPathEdit = new QLineEdit(absoluteFolder(shell ? shell->exportDir() : QString()), this);
    const struct
    {
        QString label;
        QLineEdit *edit;
        QString caption;
    } rows[] = {{tr("Pictures path :"), picturesPathEdit, tr("Select Pictures Folder")},
                {tr("Video path :"), videoPathEdit, tr("Select Video Folder")}};
    for (int row = 0; row < 2; ++row) {
        QLineEdit *edit = rows[row].edit;
        // Typing is blocked, so the operator can change a path only through the folder dialog
        // below.
        edit->setReadOnly(true);
        auto *label = new QLabel(rows[row].label, this);
        auto *browse = new QPushButton(tr("Browse..."), this);
        const QString caption = rows[row].caption;
        // The handler runs after this function has returned, so it takes copies of the pointer and
        // the caption instead of referring to the local rows array.
        connect(browse, &QPushButton::clicked, this, [this, edit, caption] {
            const QString chosen = QFileDialog::getExistingDirectory(this, caption, edit->text(),
                                                                     QFileDialog::ShowDirsOnly);
            // A cancelled dialog returns an empty string, and the former folder stays.
            if (!chosen.isEmpty())
                edit->setText(chosen);
        });
        folders->addWidget(label, row, 0);
        folders->addWidget(edit, row, 1);
        folders->addWidget(browse, row, 2);
        scaled << label << edit << browse;
    }
    page->addLayout(folders);
    page->addStretch();
    page->addStretch();

    // Comes last, when the list is complete.
    for (QWidget *widget : std::as_const(scaled))
        Utils::setScaledFont(widget, 11);
}

// Reads both restart widgets at each call, so it serves the two signals and the first display
// alike. An interval of 6 and a time of 02:00:00 read as every 6 hour(s) from 02:00:00.
void GeneralView::updateRestartLabel()
{
    restartLabel->setText(tr("Your %1 will be restarted every <b>%2 hour(s)</b> from <b>%3</b>.")
                              .arg(QCoreApplication::applicationName())
                              .arg(restartIntervalSpin->value())
                              .arg(firstRestartEdit->time().toString(QStringLiteral("HH:mm:ss"))));
}

// Most values are stored whether they changed or not; the decoding choice and the restart schedule
// are written only under the conditions below.
void GeneralView::apply()
{
    const int chosen = openGlRenderingRadio->isChecked() ? 1 : nvidiaDecodingRadio->isChecked() ? 2 : 0;
    const int storedType = stored(ProfileSettings::ViewerType, 0).toInt();
    // Only a choice the operator changed counts: the shown one may be a fall-back of this machine.
    const bool changed = chosen != m_shownViewerType;
    // With 2 stored, 1 shown as a fall-back and nothing touched, there is no change and the 2
    // survives. Picking CPU gives 0, which differs from both and raises the flag. Once that 0 is
    // stored, a second apply() finds the same value and does not raise it.
    setRestartNeeded(changed && chosen != storedType);

    const int desk = startupDeskCombo->currentIndex();
    // The first row, or no row at all, is saved as an empty value; the others save the desk id
    // that addItem() put under Qt::UserRole.
    store(ProfileSettings::DefaultDeskId, desk <= 0 ? QVariant() : startupDeskCombo->itemData(desk, Qt::UserRole));
    if (changed)
        store(ProfileSettings::ViewerType, chosen);

    if (autoRestartGroup->isChecked()) {
        store(ProfileSettings::AutoRebootEnabled, true);
        store(ProfileSettings::AutoRebootBeginning, firstRestartEdit->time());
        store(ProfileSettings::AutoRebootInterval, restartIntervalSpin->value());
    } else {
        // Only the switch is written, so the stored time and interval are kept for when it is
        // turned on again.
        store(ProfileSettings::AutoRebootEnabled, false);
    }

    store(ProfileSettings::PopupsEnabled, popupsCheck->isChecked());
    store(ProfileSettings::MessagesEnabled, messagesCheck->isChecked());
    store(ProfileSettings::PopupsInSameWindow, popupsSameWindowCheck->isChecked());
    store(ProfileSettings::CellsBlinking, cellsBlinkingCheck->isChecked());
    store(ProfileSettings::PopupsSoundDisabled, !popupSoundCheck->isChecked());
    store(ProfileSettings::PopupsInSameTab, popupsSameTabCheck->isChecked());

    store(ProfileSettings::Pictures, picturesPathEdit->text());
    store(ProfileSettings::ExportDefaultFolder, videoPathEdit->text());

    store(ProfileSettings::CapacityAlarmesLive, alarmsCapacitySpin->value());
    store(ProfileSettings::CapacityEventsLive, eventsCapacitySpin->value());
    store(ProfileSettings::DelayMinBetweenTwoEvnt, eventsDelaySpin->value());

    store(ProfileSettings::SaveMemoryLog, advancedLogsCheck->isChecked());
    store(ProfileSettings::ShowMemoryInfo, resourcesStatusCheck->isChecked());

    // Back to milliseconds: 60 becomes 60000. The upper bound of 36000 seconds gives 36000000,
    // well within an int.
    store(ProfileSettings::ReconnectionDelay, reconnectionDelaySpin->value() * 1000);
}
