#pragma once

#include "records/popup.h"

#include <QDateTime>
#include <QTimeZone>

class QCalendarWidget;
class QCheckBox;
class QPushButton;
class QTimeEdit;

// The calendar pop-up in which the operator chooses the beginning and the end of the shown
// interval, read in UTC or in the camera's zone. An end that is not after the beginning
// cannot be validated.
class IntervalDialog : public Popup
{
    Q_OBJECT

public:
    explicit IntervalDialog(QWidget *parent = nullptr);

    QTimeZone timeZone() const { return m_zone; }
    void setTimeZone(const QTimeZone &zone);
    bool isUtc() const;
    void setUtc(bool utc);
    void setBegin(const QDateTime &time);
    void setEnd(const QDateTime &time);
    // After an accepted run, the chosen bounds in UTC.
    QDateTime begin() const { return m_begin; }
    QDateTime end() const { return m_end; }

    QCalendarWidget *beginCalendar() const { return m_beginCalendar; }
    QCalendarWidget *endCalendar() const { return m_endCalendar; }
    QTimeEdit *beginTimeEdit() const { return m_beginTime; }
    QTimeEdit *endTimeEdit() const { return m_endTime; }
    QPushButton *validateButton() const { return m_validate; }

public slots:
    void accept() override;

private:
    QDateTime fieldTime(QCalendarWidget *calendar, QTimeEdit *edit) const;
    void showBound(const QDateTime &time, QCalendarWidget *calendar, QTimeEdit *edit);
    QTimeZone shownZone() const;
    void updateValidate();

    QDateTime m_begin;
    QDateTime m_end;
    QTimeZone m_zone;
    QCalendarWidget *m_beginCalendar = nullptr;
    QCalendarWidget *m_endCalendar = nullptr;
    QTimeEdit *m_beginTime = nullptr;
    QTimeEdit *m_endTime = nullptr;
    QCheckBox *m_utc = nullptr;
    QPushButton *m_validate = nullptr;
};
