#pragma once

#include "cells/cell.h"
#include "model/omdatetimeref.h"

#include <QDateTime>
#include <QFont>

class QLabel;
class QTimer;
class QTimeZone;

// A clock: the server's date and time, in the format of an entry of the profile's date-time
// list, in large white text fitted to the cell's width and refreshed every second. The cell is
// bound to the entry by reference and waits for the server connection and for the entry to be
// listed by the connection's date-times collection, then follows the collection's updates of it.
class DateTimeCell : public Cell
{
    Q_OBJECT

public:
    DateTimeCell(const QSharedPointer<Context> &context, QWidget *parent);
    ~DateTimeCell() override;

    int type() const override { return int(CellType::DateTime); }
    void refresh() override;
    QJsonValue saveState() const override;
    void restoreState(const QJsonValue &state) override;
    bool setupUi() override;

    void setDateTime(const OmDateTimeRef &ref);
    const OmDateTimeRef &dateTimeRef() const { return m_dateTimeRef; }
    QString format() const { return m_format; }
    QString text() const;
    QFont textFont() const;
    // True while the cell waits for the connection or for its entry to be listed.
    bool isWaiting() const { return bool(m_waitConnection); }

    // Sizes the text's font to the cell (build, resize and load, not every tick).
    void fitText();

    // The text shown at utcNow by a server in that time zone whose clock runs offsetMs behind the
    // local one (local minus server).
    static QString clockText(const QString &format, const QDateTime &utcNow, const QTimeZone &zone, qint64 offsetMs);
    // The pixel size of the "Times" font that fits the format's longest line, as the time now
    // writes it, into width: the height, then 10, 20, ... less while it is too wide and above 10.
    // 0 for a height of 10 or less (the font is left alone).
    static int fittedPixelSize(const QString &format, int height, int width, const QDateTime &localNow);

    static constexpr int TickMs = 1000;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void loadEntry();

    QLabel *m_label = nullptr;
    OmDateTimeRef m_dateTimeRef;
    QString m_format;
    QMetaObject::Connection m_waitConnection;
    // Loads the entry again on its edits; one per cell, replaced at each binding.
    QMetaObject::Connection m_followConnection;
    QTimer *m_tickTimer = nullptr;
};
