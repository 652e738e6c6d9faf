#include "cells/datetimecell.h"

#include "connection/omconnection.h"
#include "model/omdatetimes.h"
#include "profiles/profilesettings.h"
#include "session/context.h"

#include <QCalendar>
#include <QFontMetrics>
#include <QJsonObject>
#include <QLabel>
#include <QTimeZone>
#include <QTimer>
#include <QVBoxLayout>

namespace {

const char FontFamily[] = "Times";

// The line of the format with the most characters (of the format, not of the text); the first
// of equally long lines.
QString referenceLine(const QString &format)
{
    QString longest;
    for (const QString &line : format.split(QLatin1Char('\n'))) {
        if (line.size() > longest.size())
            longest = line;
    }
    return longest;
}

} // namespace

DateTimeCell::DateTimeCell(const QSharedPointer<Context> &context, QWidget *parent)
    : Cell(context, parent), m_tickTimer(new QTimer(this))
{
    setRefreshOnResize(true);
    connect(m_tickTimer, &QTimer::timeout, this, [this] { refresh(); });
    m_tickTimer->start(TickMs);
}

DateTimeCell::~DateTimeCell()
{
    disconnect(m_waitConnection);
    disconnect(m_followConnection);
}

void DateTimeCell::setDateTime(const OmDateTimeRef &ref)
{
    OmConnection *connection = context() ? context()->connection() : nullptr;
    OmDateTimes *dateTimes = connection ? connection->dateTimes() : nullptr;
    setupUi();

    m_dateTimeRef = ref;
    disconnect(m_waitConnection);
    m_waitConnection = {};
    disconnect(m_followConnection);
    m_followConnection = {};

    if (!m_dateTimeRef.isNull()) {
        const auto bindAgain = [this] { setDateTime(m_dateTimeRef); };
        if (!connection) {
            // The context announces the connection once it holds it; its creator may not exist
            // yet or be replaced, so the cell does not wait on the creator.
            if (context())
                m_waitConnection = connect(context().data(), &Context::connectionChanged, this,
                                           [bindAgain](OmConnection *made) {
                                               if (made)
                                                   bindAgain();
                                           });
        } else if (dateTimes && dateTimes->contains(m_dateTimeRef)) {
            m_followConnection = connect(dateTimes, &OmDateTimes::updated, this,
                                         [this](const OmDateTimeMap &, const OmDateTimeMap &updated,
                                                const OmDateTimeMap &) {
                                             if (updated.contains(m_dateTimeRef.dateTimeId))
                                                 loadEntry();
                                         });
            loadEntry();
        } else if (dateTimes) {
            m_waitConnection = connect(dateTimes, &OmDateTimes::updated, this, bindAgain);
        }
    }
    setLoading(false);
}

void DateTimeCell::loadEntry()
{
    const ProfileSettings *profile = ProfileSettings::current();
    if (!profile)
        return;
    for (const OmDateTime &entry : profile->valueAs<OmDateTimeList>(ProfileSettings::DateTimes)) {
        if (entry.id != m_dateTimeRef.dateTimeId)
            continue;
        setTitle(entry.name);
        m_format = entry.format;
        fitText();
        refresh();
        return;
    }
}

QString DateTimeCell::clockText(const QString &format, const QDateTime &utcNow, const QTimeZone &zone, qint64 offsetMs)
{
    const QDateTime serverNow = utcNow.toTimeZone(zone.isValid() ? zone : QTimeZone::utc()).addMSecs(-offsetMs);
    // The Gregorian calendar with English names, whatever the language of the program.
    return serverNow.toString(format, QCalendar());
}

void DateTimeCell::refresh()
{
    Cell::refresh();
    OmConnection *connection = context() ? context()->connection() : nullptr;
    if (!m_label || m_format.isEmpty() || !connection)
        return;
    m_label->setText(clockText(m_format, QDateTime::currentDateTimeUtc(), connection->timeZone(),
                               connection->serverTimeOffset()));
}

int DateTimeCell::fittedPixelSize(const QString &format, int height, int width, const QDateTime &localNow)
{
    if (height < 11)
        return 0;
    const QString line = referenceLine(format);
    QFont font(QString::fromLatin1(FontFamily));
    font.setPixelSize(height);
    // Steps of 10 from the height; the last size tried may be 10 or less, never below 1.
    for (int step = 1; QFontMetrics(font).horizontalAdvance(localNow.toString(line, QCalendar())) > width
                       && font.pixelSize() > 10;
         ++step)
        font.setPixelSize(height - 10 * step);
    return font.pixelSize();
}

void DateTimeCell::fitText()
{
    if (!m_label)
        return;
    const int size = fittedPixelSize(m_format, height(), width(), QDateTime::currentDateTime());
    if (size <= 0)
        return;
    QFont font(QString::fromLatin1(FontFamily));
    font.setPixelSize(size);
    m_label->setFont(font);
}

QString DateTimeCell::text() const
{
    return m_label ? m_label->text() : QString();
}

QFont DateTimeCell::textFont() const
{
    return m_label ? m_label->font() : QFont();
}

void DateTimeCell::resizeEvent(QResizeEvent *event)
{
    Cell::resizeEvent(event);
    fitText();
}

QJsonValue DateTimeCell::saveState() const
{
    QJsonObject state = Cell::saveState().toObject();
    state.insert(QStringLiteral("dateTimeRef"), m_dateTimeRef.toJson());
    return state;
}

void DateTimeCell::restoreState(const QJsonValue &state)
{
    Cell::restoreState(state);
    // A missing member gives a null reference.
    OmDateTimeRef ref;
    ref.fromJson(state.toObject().value(QStringLiteral("dateTimeRef")));
    setDateTime(ref);
}

bool DateTimeCell::setupUi()
{
    if (!Cell::setupUi())
        return false;
    m_label = new QLabel(this);
    m_label->setAlignment(Qt::AlignCenter);
    // A format may hold "<" or "&": it is text, never markup.
    m_label->setTextFormat(Qt::PlainText);
    // The font is fitted to the cell: the label must not hold the cell at the text's size.
    m_label->setMinimumSize(1, 1);
    contentLayout()->addWidget(m_label, 0, Qt::AlignCenter);
    updateBackground();
    headerWidget()->hide();
    m_label->setStyleSheet(QStringLiteral("color:white;"));
    fitText();
    return true;
}
