/*
 * Draws a bar letter and a timestamp as two translucent labels over the parent widget. The caller
 * pushes both values in through setBarType() and setDateTime(). The date format is read at
 * construction and again when the profile signals a change, and a timestamp is rendered with the
 * format held at that moment.
 */
#include "records/statusoverlay.h"

#include "core/utils.h"
#include "profiles/profilesettings.h"
#include "records/cursortimeformat.h"
#include "records/playbacksettings.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

StatusOverlay::StatusOverlay(QWidget *parent)
    : QWidget(parent)
    , m_badge(new QLabel(this))
    , m_date(new QLabel(this))
    , m_locale(PlaybackSettings::dateLocale())
{
    m_badge->setAutoFillBackground(true);
    m_date->setAutoFillBackground(true);
    m_date->setStyleSheet(QStringLiteral("background: rgba(255, 165, 0, 153);color: #FFFFFF;"));

    auto *row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(m_badge);
    row->addWidget(m_date);
    row->addStretch();
    // The stretches take up the spare room: those on both sides centre the pair of labels, the one
    // above pushes it down.
    auto *column = new QVBoxLayout(this);
    column->addStretch();
    column->addLayout(row);

    setPalette(QPalette(Qt::transparent));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    Utils::setScaledFont(m_badge, 16);
    Utils::setScaledFont(m_date, 16);

    updateFormat();
    if (ProfileSettings *profile = PlaybackSettings::profile())
        connect(profile, &ProfileSettings::dateFormatCursorTimeLineChanged, this, &StatusOverlay::updateFormat);
}

// Any type other than 1 or 2 gets the R badge, so an unexpected value still shows a letter.
void StatusOverlay::setBarType(int type)
{
    QString text = QStringLiteral(" R ");
    QString colour = QStringLiteral("rgba(126,211,33,153)");
    if (type == 1) {
        text = QStringLiteral(" A ");
        colour = QStringLiteral("rgba(208,1,18,153)");
    } else if (type == 2) {
        text = QStringLiteral(" I ");
        colour = QStringLiteral("rgba(0,241,252,153)");
    }
    m_badge->setText(text);
    m_badge->setStyleSheet(QStringLiteral("background: %1;color: #FFFFFF;").arg(colour));
    Utils::setScaledFont(m_badge, 16);
}

void StatusOverlay::setDateTime(const QDateTime &time, bool utc, const QTimeZone &zone)
{
    // With utc set the zone is ignored: 12:00 at two hours ahead of UTC shows as 10:00 with the
    // suffix.
    if (utc)
        m_date->setText(m_locale.toString(time.toUTC(), m_format + QStringLiteral(" UTC")));
    else
        m_date->setText(m_locale.toString(time.toTimeZone(zone), m_format));
}

// Replaces the stored format only; text already on the label keeps its old form until the next
// setDateTime().
void StatusOverlay::updateFormat()
{
    m_format = CursorTimeFormat::pointer();
}
