/*
 * Lets the operator pick two bounds, each with a calendar and a time field precise to the minute,
 * read in UTC or in the zone given by setTimeZone. The setters keep a bound and display it through
 * showBound, and fieldTime goes the other way, from the fields to UTC. Each edit runs
 * updateValidate, which enables the button for a usable interval, and accept repeats that test
 * before it overwrites the kept bounds. Set the zone and the UTC box before the bounds: changing
 * them later leaves the shown digits alone and only changes how they are read.
 */
#include "records/intervaldialog.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimeEdit>
#include <QVBoxLayout>

IntervalDialog::IntervalDialog(QWidget *parent)
    : Popup(parent)
{
    auto *beginLabel = new QLabel(QCoreApplication::translate("IntervalDialogPrivate", "Beginning:"), this);
    auto *endLabel = new QLabel(QCoreApplication::translate("IntervalDialogPrivate", "End:"), this);
    QFont bold = beginLabel->font();
    bold.setWeight(QFont::Bold);
    bold.setPointSize(12);
    beginLabel->setFont(bold);
    endLabel->setFont(bold);

    m_beginCalendar = new QCalendarWidget(this);
    m_endCalendar = new QCalendarWidget(this);
    m_beginTime = new QTimeEdit(this);
    m_endTime = new QTimeEdit(this);
    m_beginTime->setDisplayFormat(QStringLiteral("hh:mm"));
    m_endTime->setDisplayFormat(QStringLiteral("hh:mm"));
    m_utc = new QCheckBox(tr("UTC"), this);

    auto *buttons = new QDialogButtonBox(this);
    m_validate = buttons->addButton(QObject::tr("Validate"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QObject::tr("Close"), QDialogButtonBox::RejectRole);

    auto *beginColumn = new QVBoxLayout;
    beginColumn->addWidget(beginLabel);
    beginColumn->addWidget(m_beginCalendar);
    beginColumn->addWidget(m_beginTime);
    auto *line = new QFrame(this);
    line->setFrameShape(QFrame::VLine);
    line->setFrameShadow(QFrame::Sunken);
    auto *endColumn = new QVBoxLayout;
    endColumn->addWidget(endLabel);
    endColumn->addWidget(m_endCalendar);
    endColumn->addWidget(m_endTime);
    auto *block = new QHBoxLayout;
    block->addLayout(beginColumn);
    block->addWidget(line);
    block->addLayout(endColumn);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_utc, 0, Qt::AlignRight);
    layout->addLayout(block);
    layout->addWidget(buttons);

    connect(buttons, &QDialogButtonBox::accepted, this, &IntervalDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &IntervalDialog::reject);
    // Each calendar limits the other: 10 March picked as the beginning keeps the end from going
    // before 10 March. Equal days remain possible, so the times still have to be compared.
    connect(m_beginCalendar, &QCalendarWidget::selectionChanged, this,
            [this] { m_endCalendar->setMinimumDate(m_beginCalendar->selectedDate()); });
    connect(m_endCalendar, &QCalendarWidget::selectionChanged, this,
            [this] { m_beginCalendar->setMaximumDate(m_endCalendar->selectedDate()); });
    for (QCalendarWidget *calendar : {m_beginCalendar, m_endCalendar})
        connect(calendar, &QCalendarWidget::selectionChanged, this, &IntervalDialog::updateValidate);
    for (QTimeEdit *edit : {m_beginTime, m_endTime})
        connect(edit, &QTimeEdit::timeChanged, this, &IntervalDialog::updateValidate);
    // The same digits can lie a different distance apart in UTC and in a zone that changes its
    // clock between them, so the button is judged again.
    connect(m_utc, &QCheckBox::toggled, this, &IntervalDialog::updateValidate);
}

void IntervalDialog::setTimeZone(const QTimeZone &zone)
{
    m_zone = zone;
    updateValidate();
}

bool IntervalDialog::isUtc() const
{
    return m_utc->isChecked();
}

void IntervalDialog::setUtc(bool utc)
{
    m_utc->setChecked(utc);
}

QTimeZone IntervalDialog::shownZone() const
{
    // A zone this machine does not know reads as UTC rather than as nothing.
    return m_zone.isValid() ? m_zone : QTimeZone::utc();
}

void IntervalDialog::showBound(const QDateTime &time, QCalendarWidget *calendar, QTimeEdit *edit)
{
    // In a zone two hours ahead, a bound of 10:00 UTC is displayed as 12:00, and around midnight
    // the calendar day may change with it.
    const QDateTime shown = isUtc() ? time.toUTC() : time.toTimeZone(shownZone());
    calendar->setSelectedDate(shown.date());
    edit->setTime(shown.time());
}

void IntervalDialog::setBegin(const QDateTime &time)
{
    m_begin = time;
    showBound(time, m_beginCalendar, m_beginTime);
}

void IntervalDialog::setEnd(const QDateTime &time)
{
    m_end = time;
    showBound(time, m_endCalendar, m_endTime);
}

QDateTime IntervalDialog::fieldTime(QCalendarWidget *calendar, QTimeEdit *edit) const
{
    // The edit may still hold seconds that its display hides, so only the hour and minute are
    // read: a bound set to 10:15:42 comes back as 10:15:00.
    const QTime time(edit->time().hour(), edit->time().minute());
    if (isUtc())
        return QDateTime(calendar->selectedDate(), time, Qt::UTC);
    return QDateTime(calendar->selectedDate(), time, shownZone()).toUTC();
}

void IntervalDialog::updateValidate()
{
    const QDateTime begin = fieldTime(m_beginCalendar, m_beginTime);
    const QDateTime end = fieldTime(m_endCalendar, m_endTime);
    // The fields hold whole minutes: 10:15 to 10:15 gives 0 seconds and disables the button, 10:15
    // to 10:16 gives 60 and enables it.
    m_validate->setEnabled(begin.isValid() && end.isValid() && begin.secsTo(end) >= 1);
}

void IntervalDialog::accept()
{
    const QDateTime begin = fieldTime(m_beginCalendar, m_beginTime);
    const QDateTime end = fieldTime(m_endCalendar, m_endTime);
    // The player would be asked for an interval that the timeline refuses.
    if (!begin.isValid() || !end.isValid() || begin.secsTo(end) < 1)
        return;
    // The bounds change only here and in the setters, so a rejected run leaves begin() and end()
    // as the caller set them.
    m_begin = begin;
    m_end = end;
    QDialog::accept();
}
