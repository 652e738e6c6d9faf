/*
 * Collects a name and a display format for a date-time entry and adds it to the current profile.
 * The data of the chosen format item drives everything: a filled string is a preset, while an
 * empty one marks the custom item, which shows the text line and makes validate() and
 * chosenFormat() read it. accept() runs the check, the store and then the closing, in that order.
 */
#include "servertree/datetimedialog.h"

#include "profiles/entries/omdatetime.h"
#include "profiles/profilesettings.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>

DateTimeDialog::DateTimeDialog(QWidget *parent) : WidgetEntryDialog("DateTimeDialog", parent)
{
    setWindowTitle(tr("DateTime"));
    buildForm(tr("Name:"), tr("Format:"), "formatLabel");
    m_format = new QComboBox(this);
    m_format->setObjectName(QStringLiteral("formatInput"));
    m_custom = new QLineEdit(this);
    m_custom->setObjectName(QStringLiteral("customInput"));
    m_hostLayout->addWidget(m_format);
    m_hostLayout->addWidget(m_custom);
    m_format->addItem(tr("date + time (ddd dd MMMM - HH:mm:ss)"), QStringLiteral("ddd dd MMMM - HH:mm:ss"));
    m_format->addItem(tr("date (dd MM yyyy)"), QStringLiteral("dd MM yyyy"));
    m_format->addItem(tr("time (HH:mm:ss)"), QStringLiteral("HH:mm:ss"));
    m_format->addItem(tr("custom"), QString());
    // Hidden by hand, because index 0 is already current before the connection below exists.
    m_custom->hide();
    m_format->setCurrentIndex(0);
    connect(m_format, &QComboBox::currentIndexChanged, this,
            [this] { m_custom->setVisible(m_format->currentData().toString().isEmpty()); });
    finishForm(133);
}

QString DateTimeDialog::customFormat(const QString &typed)
{
    // Trimming comes before the replacement, so an N at either end survives as a line break: "
    // HH:mmN " gives "HH:mm" and a line break.
    return typed.trimmed().replace(QLatin1Char('N'), QLatin1Char('\n'));
}

QString DateTimeDialog::chosenFormat() const
{
    const QString preset = m_format->currentData().toString();
    return preset.isEmpty() ? customFormat(m_custom->text()) : preset;
}

bool DateTimeDialog::validate()
{
    if (m_name->text().trimmed().isEmpty())
        return refuse(m_name);
    if (m_format->currentData().toString().isEmpty() && m_custom->text().trimmed().isEmpty())
        return refuse(m_custom);
    return true;
}

void DateTimeDialog::accept()
{
    if (!validate())
        return;
    ProfileSettings *settings = ProfileSettings::current();
    // Without a current profile the dialog stays open and nothing is stored.
    if (!settings)
        return;
    OmDateTime dateTime;
    dateTime.name = m_name->text();
    dateTime.format = chosenFormat();
    settings->addDateTime(dateTime);
    WidgetEntryDialog::accept();
}
