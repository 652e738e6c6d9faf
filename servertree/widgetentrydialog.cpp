/*
 * Builds the frame of the entry dialogs in two steps around the derived class's own fields.
 * buildForm() creates the rows, the derived class then fills m_hostLayout, and finishForm() scales
 * what it finds. The order matters: a field added after finishForm() keeps its unscaled font.
 */
#include "servertree/widgetentrydialog.h"

#include "core/utils.h"
#include "profiles/profilesettings.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

WidgetEntryDialog::WidgetEntryDialog(const char *formName, QWidget *parent) : QDialog(parent)
{
    setObjectName(QString::fromLatin1(formName));
}

double WidgetEntryDialog::scale()
{
    const ProfileSettings *settings = ProfileSettings::current();
    return settings ? settings->value(ProfileSettings::InterfaceFontSize, 1.0).toDouble() : 1.0;
}

void WidgetEntryDialog::buildForm(const QString &nameText, const QString &secondText, const char *secondName)
{
    m_layout = new QVBoxLayout(this);
    m_layout->setObjectName(QStringLiteral("verticalLayout"));
    QMargins margins = m_layout->contentsMargins();
    margins.setTop(9);
    m_layout->setContentsMargins(margins);

    m_nameLabel = new QLabel(nameText, this);
    m_nameLabel->setObjectName(QStringLiteral("nameLabel"));
    QFont bold = m_nameLabel->font();
    bold.setBold(true);
    m_nameLabel->setFont(bold);
    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("name"));
    m_secondLabel = new QLabel(secondText, this);
    m_secondLabel->setObjectName(QString::fromLatin1(secondName));
    m_secondLabel->setStyleSheet(QStringLiteral("font-weight: bold;"));
    // Made without a parent; addLayout() below hands it to the main layout.
    m_hostLayout = new QHBoxLayout;
    m_hostLayout->setObjectName(QStringLiteral("hostLayout"));
    m_buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal, this);
    m_buttons->setObjectName(QStringLiteral("buttonBox"));
    // QDialog::accept is virtual, so the connection runs the derived class's override and its
    // validation before anything closes.
    connect(m_buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    m_layout->addWidget(m_nameLabel);
    m_layout->addWidget(m_name);
    m_layout->addWidget(m_secondLabel);
    m_layout->addLayout(m_hostLayout);
    m_layout->addWidget(m_buttons);
}

void WidgetEntryDialog::finishForm(int height)
{
    QList<QWidget *> scaled{m_nameLabel, m_name, m_secondLabel};
    for (int i = 0; i < m_hostLayout->count(); ++i) {
        // Spacers and nested layouts have no widget and are skipped.
        if (QWidget *field = m_hostLayout->itemAt(i)->widget())
            scaled.append(field);
    }
    for (QAbstractButton *button : m_buttons->buttons())
        scaled.append(button);
    for (QWidget *widget : std::as_const(scaled))
        Utils::setScaledFont(widget, 11);
    // Just the width follows the scale: at 1.5 it is int(520.5), so 520 pixels, while the height
    // stays as given.
    resize(int(347 * scale()), height);
}

// Returning false lets a validation set the focus and fail in one statement.
bool WidgetEntryDialog::refuse(QWidget *field)
{
    field->setFocus(Qt::OtherFocusReason);
    return false;
}
