/*
 * Lays out two date-time editors side by side and gives their values as fixed-format text. The
 * profile's date pattern shapes what the user sees, while range() has its own pattern, so a change
 * of the setting leaves the returned text as it was. The two values are not compared: a start
 * after the end is passed on as it stands.
 */
#include "events/datewidget.h"

#include "core/utils.h"
#include "profiles/profilesettings.h"

#include <QDateTimeEdit>
#include <QHBoxLayout>
#include <QLabel>

DateWidget::DateWidget(QWidget *parent) : QWidget(parent)
{
    const ProfileSettings *settings = ProfileSettings::current();
    // The parentheses make the time part follow the stored pattern as well as the default one.
    const QString format = (settings ? settings->value(ProfileSettings::DateFormat,
                                                       QStringLiteral("dd/MM/yyyy"))
                                           .toString()
                                     : QStringLiteral("dd/MM/yyyy"))
                           + QStringLiteral(" hh:mm");
    const QDateTime now = QDateTime::currentDateTime();
    auto *fromLabel = new QLabel(tr("From"), this);
    auto *toLabel = new QLabel(tr("To"), this);
    m_from = new QDateTimeEdit(now.addDays(-1), this);
    m_to = new QDateTimeEdit(now, this);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    for (QDateTimeEdit *edit : {m_from, m_to}) {
        edit->setDisplayFormat(format);
        edit->setCalendarPopup(true);
    }
    for (QWidget *widget : {static_cast<QWidget *>(fromLabel), static_cast<QWidget *>(m_from),
                            static_cast<QWidget *>(toLabel), static_cast<QWidget *>(m_to)}) {
        layout->addWidget(widget, 0, Qt::AlignTop);
        Utils::setScaledFont(widget, 11);
    }
}

QStringList DateWidget::range() const
{
    const QString format = QStringLiteral("yyyyMMddhhmmss");
    // 14:07:09 on 5 March 2024 gives "20240305140709".
    return {m_from->dateTime().toString(format), m_to->dateTime().toString(format)};
}
