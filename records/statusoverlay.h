#pragma once

#include <QDateTime>
#include <QLocale>
#include <QTimeZone>
#include <QWidget>

class QLabel;

// Shown over a records cell's video: a badge with the letter of the played bar and the date and
// time of the playback cursor, centred at the bottom. Mouse events pass through to the cell.
class StatusOverlay : public QWidget
{
    Q_OBJECT

public:
    explicit StatusOverlay(QWidget *parent = nullptr);

    void setBarType(int type);
    void setDateTime(const QDateTime &time, bool utc, const QTimeZone &zone);
    void updateFormat();

    QString format() const { return m_format; }
    QLabel *badge() const { return m_badge; }
    QLabel *dateLabel() const { return m_date; }

private:
    QLabel *m_badge = nullptr;
    QLabel *m_date = nullptr;
    QString m_format;
    QLocale m_locale;
};
