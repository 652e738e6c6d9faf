/*
 * Builds and runs one row for a protected recording: a label with camera, type and interval,
 * buttons to play and release it, and a similar line for each of its periods. Labels named "drag"
 * carry an index property, -1 for the whole recording or else the period's position, which
 * dragPayload() turns back into an interval. Mouse moves come from the widget itself or, through
 * eventFilter(), from a label, and meet in handleMouseMove(). A release asks the operator first,
 * then disables the row until the answer arrives.
 */
#include "exports/protectswindowitem.h"

#include "connection/omconnection.h"
#include "core/utils.h"
#include "exports/glyphbutton.h"
#include "exports/rowdrag.h"
#include "exports/rowplayback.h"
#include "exports/rowtext.h"
#include "model/exports/omprotects.h"
#include "model/omcameras.h"

#include <QDragEnterEvent>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPointer>
#include <QToolButton>

namespace {

constexpr ushort playGlyph = 0x97;
constexpr ushort deprotectGlyph = 0x93;
// Administration or sequences protection.
constexpr int releasePermissions = 1 | 8;
const char indexProperty[] = "index";

} // namespace

ProtectsWindowItem::ProtectsWindowItem(const OmVideo &video, QWidget *parent)
    : QWidget(parent), m_video(video)
{
    setupUi();
}

OmCamera ProtectsWindowItem::camera() const
{
    OmConnection *connection = m_video.connection();
    OmCameras *cameras = connection ? connection->cameras() : nullptr;
    return cameras ? cameras->get(m_video.parameter(QStringLiteral("cameraId")).toInt(), -1)
                   : OmCamera();
}

QDateTime ProtectsWindowItem::from() const
{
    return m_video.parameter(QStringLiteral("from")).toDateTime();
}

QDateTime ProtectsWindowItem::to() const
{
    return m_video.parameter(QStringLiteral("to")).toDateTime();
}

bool ProtectsWindowItem::mayRelease() const
{
    const OmConnection *connection = m_video.connection();
    // Either bit is enough: the mask is 9, so permissions of 8 give 8 and allow the release, while
    // permissions of 6 give 0 and do not.
    return connection && (connection->permissions() & releasePermissions);
}

void ProtectsWindowItem::setupUi()
{
    QString cameraName = tr("(unknown)");
    if (m_video.connection())
        cameraName = camera().name();
    const QString typeText = m_video.parameter(QStringLiteral("type")).toChar() == QLatin1Char('a')
        ? tr("Alarm recording sequence")
        : tr("Regular recording sequence");

    infoLabel = new QLabel(this);
    infoLabel->setObjectName(QStringLiteral("drag"));
    infoLabel->setTextFormat(Qt::RichText);
    // The label renders rich text, so a camera name holding < or & has to be escaped or it would
    // be read as markup. Passing the three texts to one arg() call replaces the markers in a
    // single pass, which leaves a "%2" inside a name alone.
    infoLabel->setText(QStringLiteral("<b>%1</b>%2%3")
                           .arg(RowText::escaped(cameraName), RowText::line(typeText),
                                RowText::line(Utils::dateRangeText(m_video.from(), m_video.to()))));
    infoLabel->setProperty(indexProperty, -1);
    infoLabel->installEventFilter(this);

    QToolButton *playButton = GlyphButton::create(this, playGlyph, 13, tr("Play"), "play");
    connect(playButton, &QToolButton::clicked, this, [this] { play(from(), to()); });
    deprotectButton = GlyphButton::create(this, deprotectGlyph, 13, tr("deprotect"), "deprotect");
    // Decided once, when the row is built; a later change of permissions does not show or hide the
    // button.
    deprotectButton->setVisible(mayRelease());
    connect(deprotectButton, &QToolButton::clicked, this, &ProtectsWindowItem::deprotect);

    // The grid has to be installed as the widget's layout before addPeriodRow() runs, because that
    // method fetches it through layout().
    auto *grid = new QGridLayout(this);
    grid->addWidget(infoLabel, 0, 0);
    grid->addWidget(playButton, 0, 1);
    grid->addWidget(deprotectButton, 0, 2);
    for (QWidget *widget : std::initializer_list<QWidget *>{infoLabel, playButton, deprotectButton})
        Utils::setScaledFont(widget, 11);

    if (!m_video.periods().isEmpty()) {
        auto *comments = new QLabel(tr("Comments"), this);
        Utils::setScaledFont(comments, 11);
        grid->addWidget(comments, 1, 0);
        // Rows are appended in the order of the periods, so an index means the same entry in
        // m_periodRows and in m_video.periods(); deprotectPeriod() relies on this.
        for (int i = 0; i < m_video.periods().size(); ++i)
            addPeriodRow(i);
    }
    // Without tracking, the widget would get mouse moves only while a button is held down.
    setMouseTracking(true);
    setAcceptDrops(true);
}

void ProtectsWindowItem::addPeriodRow(int index)
{
    const OmVideo::Period period = m_video.periods().at(index);
    auto *grid = static_cast<QGridLayout *>(layout());
    PeriodRow row;
    row.label = new QLabel(this);
    row.label->setObjectName(QStringLiteral("drag"));
    row.label->setTextFormat(Qt::RichText);
    row.label->setText(QStringLiteral("%1 :<br>  %2")
                           .arg(RowText::escaped(Utils::dateRangeText(period.from(), period.to())),
                                RowText::escaped(period.comment)));
    row.label->setProperty(indexProperty, index);
    row.label->installEventFilter(this);
    QToolButton *playButton =
        GlyphButton::create(this, playGlyph, 13, tr("Play"), "playPeriod");
    // Playing needs only the two times, so the period is captured by value; the release button
    // captures the index instead, because it must find its row again to hide it.
    connect(playButton, &QToolButton::clicked, this, [this, period] {
        play(period.fromTime, period.toTime);
    });
    row.deprotectButton =
        GlyphButton::create(this, deprotectGlyph, 13, tr("deprotect"), "deprotectPeriod");
    row.deprotectButton->setVisible(mayRelease());
    connect(row.deprotectButton, &QToolButton::clicked, this,
            [this, index] { deprotectPeriod(index); });
    // Grid row 0 holds the recording and row 1 the comments heading, so period 0 lands on row 2
    // and period 3 on row 5.
    grid->addWidget(row.label, index + 2, 0);
    grid->addWidget(playButton, index + 2, 1);
    grid->addWidget(row.deprotectButton, index + 2, 2);
    for (QWidget *widget : std::initializer_list<QWidget *>{row.label, playButton,
                                                            row.deprotectButton})
        Utils::setScaledFont(widget, 11);
    m_periodRows.append(row);
}

QString ProtectsWindowItem::infoText() const
{
    return infoLabel->text();
}

bool ProtectsWindowItem::matchesComment(const QString &text) const
{
    if (text.isEmpty()
        || m_video.parameter(QStringLiteral("comment")).toString().contains(text,
                                                                             Qt::CaseInsensitive))
        return true;
    for (const OmVideo::Period &period : m_video.periods()) {
        if (period.comment.contains(text, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

bool ProtectsWindowItem::confirmRelease(const QString &question)
{
    // Once released, the recording may be overwritten: there is no undoing it.
    return QMessageBox::question(this, tr("deprotect"), question,
                                 QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel)
        == QMessageBox::Ok;
}

void ProtectsWindowItem::deprotect()
{
    // Tested before the question, so that the operator is not asked about a release that can't be
    // sent.
    if (!m_video.connection() || !m_video.connection()->protects())
        return;
    if (!confirmRelease(tr("The recording will no longer be protected and may be overwritten. "
                           "Remove its protection?")))
        return;
    // The connection may have gone while the question was open.
    OmProtects *protects = m_video.connection() ? m_video.connection()->protects() : nullptr;
    if (!protects)
        return;
    // A disabled row takes no clicks, so the same removal can't be requested twice while the
    // answer is pending.
    setEnabled(false);
    protects->remove(m_video, this, [this](const QString &error) {
        if (error.isEmpty()) {
            // Hiding alone would not last, since a change of the filter may show rows again;
            // ProtectsWindow::rowMatches() reads this flag to keep the row out.
            m_released = true;
            hide();
            return;
        }
        setEnabled(true);
        QMessageBox::warning(this, tr("Error"), error, QMessageBox::Ok);
    });
}

void ProtectsWindowItem::deprotectPeriod(int index)
{
    if (!m_video.connection() || !m_video.connection()->protects())
        return;
    if (!confirmRelease(tr("This period will no longer be protected and may be overwritten. "
                           "Remove its protection?")))
        return;
    // Fetched anew, because the message box runs its own event loop, in which the connection can
    // disappear.
    OmProtects *protects = m_video.connection() ? m_video.connection()->protects() : nullptr;
    if (!protects)
        return;
    setEnabled(false);
    protects->removeComment(m_video.periods().at(index), this, [this, index](const QString &error) {
        setEnabled(true);
        if (!error.isEmpty()) {
            QMessageBox::warning(this, tr("Error"), error, QMessageBox::Ok);
            return;
        }
        // The entry is hidden but kept in the list: taking it out would shift the positions that
        // the other rows' buttons and labels hold.
        m_periodRows.at(index).label->hide();
        m_periodRows.at(index).deprotectButton->hide();
    });
}

void ProtectsWindowItem::play(const QDateTime &start, const QDateTime &end)
{
    if (OmConnection *connection = m_video.connection())
        RowPlayback::open(connection, camera(), start, end);
}

void ProtectsWindowItem::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    // Kept in the item's coordinates, the same ones handleMouseMove() converts to, so that
    // RowDrag::follow() gets two comparable points.
    pressPos = event->position().toPoint();
    const auto *under = qobject_cast<QLabel *>(childAt(pressPos));
    setCursor(under && under->objectName() == QLatin1String("drag") ? RowDrag::closedHand()
                                                                    : QCursor(Qt::ArrowCursor));
}

bool ProtectsWindowItem::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseMove) {
        if (auto *label = qobject_cast<QLabel *>(watched))
            handleMouseMove(static_cast<QMouseEvent *>(event), label);
    }
    // False lets the label go on to handle the event itself; the row only looks at it.
    return false;
}

void ProtectsWindowItem::mouseMoveEvent(QMouseEvent *event)
{
    // The null label says that the position is already in the item's coordinates and that the
    // label below the cursor has yet to be found.
    handleMouseMove(event, nullptr);
}

void ProtectsWindowItem::handleMouseMove(QMouseEvent *event, QLabel *under)
{
    const OmCamera recorded = camera();
    // Without a known camera there is nothing a drag could carry, so the move gets the default
    // handling.
    if (!m_video.connection() || !recorded.isValid()) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    // Positions of a label's own events are the label's: the item's are wanted.
    const QPoint pos = under ? under->mapTo(this, event->position().toPoint())
                             : event->position().toPoint();
    if (!under)
        under = qobject_cast<QLabel *>(childAt(pos));
    // The comments heading is a QLabel too, but it lacks this name and so counts as no label.
    if (under && under->objectName() != QLatin1String("drag"))
        under = nullptr;
    // A true answer has to come with a label, because the drag started next reads its index
    // property.
    if (!RowDrag::follow(this, under, pressPos, pos, event->buttons()))
        return;
    RowDrag::start(this, under, dragPayload(under->property(indexProperty).toInt()));
}

QByteArray ProtectsWindowItem::dragPayload(int index) const
{
    const OmCamera recorded = camera();
    if (!recorded.isValid())
        return QByteArray();
    // With two periods, 0 and 1 select a period, while -1 and 2 fail the test and give the
    // interval of the whole recording.
    if (index >= 0 && index < m_video.periods().size()) {
        const OmVideo::Period &period = m_video.periods().at(index);
        return RowDrag::payload(recorded, period.fromTime, period.toTime);
    }
    return RowDrag::payload(recorded, from(), to());
}

void ProtectsWindowItem::dragEnterEvent(QDragEnterEvent *event)
{
    RowDrag::acceptOwn(this, event);
}
