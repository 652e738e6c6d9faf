/*
 * Builds the options dialog from pages and carries their changes into the profile when the
 * operator confirms. With a connection it holds just that server's joystick page; without one it
 * holds the general set of pages. addPage keeps the list on the left and the page stack in the
 * same order, and showPage relies on this to turn a row into a page. On OK, accept lets each page
 * apply itself, saves the profile once and closes with a result code that tells the caller about a
 * restart.
 */
#include "settingsdialog/settingsdialog.h"

#include "core/utils.h"
#include "profiles/profilesettings.h"
#include "settingsdialog/desksview.h"
#include "settingsdialog/generalview.h"
#include "settingsdialog/interfaceview.h"
#include "settingsdialog/joystickview.h"
#include "settingsdialog/serversview.h"
#include "settingsdialog/settingsdialogitem.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

SettingsDialog::SettingsDialog(OmConnection *connection, QWidget *parent) : QDialog(parent)
{
    setupUi();
    if (connection) {
        addPage(new JoystickView(connection, this));
        return;
    }
    addPage(new GeneralView(this));
    addPage(new JoystickView(nullptr, this));
    addPage(new DesksView(this));
    addPage(new InterfaceView(this));
    addPage(new ServersView(this));
}

void SettingsDialog::setupUi()
{
    const ProfileSettings *profile = ProfileSettings::current();
    // Factor for the fixed sizes below, 1.0 without a profile or a stored value. At 1.25 the icons
    // are 60 pixels, the list is 187 wide (187.5 cut off) and the minimum size is 800 by 493.
    const double s = profile ? profile->value(ProfileSettings::InterfaceFontSize, 1.0).toDouble() : 1.0;

    m_pageList = new QListWidget(this);
    m_pageList->setIconSize(QSize(int(48 * s), int(48 * s)));
    m_pageList->setFixedWidth(int(150 * s));
    m_pageList->setObjectName(QStringLiteral("settingslist"));
    connect(m_pageList, &QListWidget::currentItemChanged, this, &SettingsDialog::showPage);

    auto *scroll = new QScrollArea(this);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // Created without a parent because setWidget hands it over to the scroll area.
    m_pageStack = new QStackedWidget;
    scroll->setWidget(m_pageStack);

    auto *top = new QHBoxLayout;
    top->addWidget(m_pageList);
    top->addWidget(scroll);

    auto *reset = new QPushButton(tr("Reset settings"), this);
    reset->setEnabled(false);
    connect(reset, &QPushButton::clicked, this, &SettingsDialog::resetSettings);
    auto *ok = new QPushButton(tr("OK"), this);
    connect(ok, &QPushButton::clicked, this, &SettingsDialog::accept);
    ok->setFocus();
    auto *cancel = new QPushButton(tr("Cancel"), this);
    connect(cancel, &QPushButton::clicked, this, &SettingsDialog::reject);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(reset);
    bottom->addStretch();
    bottom->addWidget(ok);
    bottom->addWidget(cancel);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(bottom);

    setWindowTitle(tr("Options"));
    setMinimumSize(int(640 * s), int(395 * s));
    for (QWidget *widget : std::initializer_list<QWidget *>{m_pageList, scroll, reset, ok, cancel})
        Utils::setScaledFont(widget, 11);
    resize(1400, 900);
}

void SettingsDialog::addPage(SettingsDialogItem *page)
{
    // The page goes in before its list entry, so a row never exists without a page at the same
    // index.
    m_pageStack->addWidget(page);
    new QListWidgetItem(page->icon(), page->title(), m_pageList);
}

void SettingsDialog::showPage(QListWidgetItem *current)
{
    // The current item is null when the list has none, and there is no row to look up then.
    if (!current)
        return;
    current->setSelected(true);
    m_pageStack->setCurrentIndex(m_pageList->row(current));
}

void SettingsDialog::resetSettings()
{
}

void SettingsDialog::accept()
{
    bool restart = false;
    for (int i = 0; i < m_pageStack->count(); ++i) {
        // The unchecked cast holds because addPage puts nothing but SettingsDialogItem pages into
        // the stack; keep it that way.
        auto *page = static_cast<SettingsDialogItem *>(m_pageStack->widget(i));
        page->apply();
        // Asked after apply, and only until one page says yes; apply itself still runs for the
        // remaining pages.
        restart = restart || page->restartNeeded();
    }
    ProfileSettings *profile = ProfileSettings::current();
    const bool locked = profile && profile->file().holdsLock();
    if (profile)
        profile->save();
    if (profile && !locked) {
        // Without the lock nothing reaches the file: say so rather than let the operator believe
        // the changes were kept.
        QMessageBox::warning(this, tr("Options"),
                             tr("The profile is open in another instance of the client: the changes apply "
                                "until the client stops, but they will not be saved."));
    }
    // The result code answers whether to restart, not whether OK was pressed: Accepted needs both
    // a page that asks for it and the lock on the profile file. In the other cases the dialog
    // closes as Rejected even though the changes were applied. The base class is named because a
    // plain accept would call this method again.
    if (restart && locked)
        QDialog::accept();
    else
        QDialog::reject();
}
