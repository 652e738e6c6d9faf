/*
 * Asks for a desk name and a full screen choice, and hands both back without saving anything.
 * getDesk is the usual way in: it builds the dialog from the existing names, runs it and reads the
 * fields after OK. The refusal in accept and the name returned by getDesk both rest on deskName,
 * so the text that was checked is the text that is used.
 */
#include "windows/deskdialog.h"

#include "core/utils.h"
#include "profiles/omdesk.h"
#include "profiles/omdesklist.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QDialogButtonBox>
#include <QLabel>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QSpacerItem>
#include <QVBoxLayout>

DeskDialog::DeskDialog(const QStringList &names, QWidget *parent) : QDialog(parent)
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("DeskDialog"));
    resize(250, 206);
    setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    setModal(true);
    setWindowTitle(tr("New desk"));

    auto *layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    // The fixed size constraint makes the dialog follow its layout's size hint, so the user cannot
    // resize it and the size given above does not last.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    auto *description = new QLabel(this);
    description->setObjectName(QStringLiteral("description"));
    description->setWordWrap(true);
    description->setText(tr("Please enter the name of your desk bellow. If you choose an existing name then the "
                            "new desk will replace the existing one."));
    layout->addWidget(description);
    layout->addItem(new QSpacerItem(20, 20, QSizePolicy::Minimum, QSizePolicy::Expanding));

    auto *nameLabel = new QLabel(this);
    nameLabel->setObjectName(QStringLiteral("nameLabel"));
    QFont bold = nameLabel->font();
    bold.setWeight(QFont::Bold);
    nameLabel->setFont(bold);
    nameLabel->setText(tr("Desk name:"));
    layout->addWidget(nameLabel);

    m_nameInput = new QComboBox(this);
    m_nameInput->setObjectName(QStringLiteral("nameInput"));
    // The combo box has a line edit, and with it a completer, only once it is editable, so this
    // must come before the completer is used.
    m_nameInput->setEditable(true);
    // Names compare exactly: "night" typed beside "Night" stays a new desk, never completed or
    // matched to the existing one.
    m_nameInput->completer()->setCaseSensitivity(Qt::CaseSensitive);
    // Letters, digits and underscores of any script, blanks, hyphens and apostrophes.
    m_nameInput->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("^[\\w\\s\\-']*$"), QRegularExpression::UseUnicodePropertiesOption),
        m_nameInput));
    layout->addWidget(m_nameInput);

    m_fullScreenMode = new QCheckBox(this);
    m_fullScreenMode->setObjectName(QStringLiteral("fullScreenMode"));
    m_fullScreenMode->setText(tr("Full screen mode"));
    layout->addWidget(m_fullScreenMode);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal, this);
    buttons->setObjectName(QStringLiteral("buttonBox"));
    connect(buttons, &QDialogButtonBox::accepted, this, &DeskDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &DeskDialog::reject);
    layout->addWidget(buttons);

    QMetaObject::connectSlotsByName(this);
    for (QWidget *widget : {static_cast<QWidget *>(description), static_cast<QWidget *>(nameLabel),
                            static_cast<QWidget *>(m_nameInput), static_cast<QWidget *>(m_fullScreenMode)})
        Utils::setScaledFont(widget, 11);
    setNames(names);
}

void DeskDialog::setNames(const QStringList &names)
{
    m_nameInput->clear();
    // The blank first row becomes the current one, so the field opens empty and OK is refused
    // until a name is typed or picked.
    m_nameInput->addItem(QString());
    m_nameInput->addItems(names);
}

QString DeskDialog::deskName() const
{
    // For example, "  Night   shift " becomes "Night shift", and a name made of blanks alone
    // becomes empty, which accept refuses.
    return m_nameInput->currentText().simplified();
}

bool DeskDialog::isFullScreen() const
{
    return m_fullScreenMode->isChecked();
}

void DeskDialog::accept()
{
    if (deskName().isEmpty()) {
        m_nameInput->setFocus(Qt::OtherFocusReason);
        return;
    }
    QDialog::accept();
}

bool DeskDialog::getDesk(const OmDeskList &desks, OmDesk &desk, bool &fullScreen, QWidget *parent)
{
    DeskDialog dialog(desks.names(), parent);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    const QString name = dialog.deskName();
    desk = desks.deskByName(name);
    // The name is set whether or not the desk existed, so a new desk carries it too. The list is
    // const and stays unchanged; storing the result is left to the caller.
    desk.name = name;
    fullScreen = dialog.isFullScreen();
    return true;
}
