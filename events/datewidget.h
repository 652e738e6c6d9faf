#pragma once

#include <QStringList>
#include <QWidget>

class QDateTimeEdit;

// The two dates of a date row of the event filter: from, then to; one day back by default.
class DateWidget : public QWidget
{
    Q_OBJECT

public:
    explicit DateWidget(QWidget *parent = nullptr);

    // Both dates as "yyyyMMddhhmmss", local time: from, then to.
    QStringList range() const;
    QDateTimeEdit *fromEdit() const { return m_from; }
    QDateTimeEdit *toEdit() const { return m_to; }

private:
    QDateTimeEdit *m_from = nullptr;
    QDateTimeEdit *m_to = nullptr;
};
