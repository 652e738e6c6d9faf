/*
 * Draws one export as a label with a line of buttons, and turns clicks and drags into calls on the
 * export's connection. setupUi() reads the record into the name, type, range and comment fields,
 * from which both it and showArchived() build the label. Server actions fetch the exports object
 * at the moment of the click and do nothing when it is null; their answers come back through
 * lambdas that update the buttons or warn. Moves over the label and over the row meet in
 * handleMouseMove(), which works in row coordinates.
 */
#include "exports/exportswindowitem.h"

#include "connection/omconnection.h"
#include "core/utils.h"
#include "exports/downloadwindow.h"
#include "exports/exportsinfo.h"
#include "exports/glyphbutton.h"
#include "exports/rowdrag.h"
#include "exports/rowplayback.h"
#include "exports/rowtext.h"
#include "model/exports/omexports.h"
#include "model/omcameras.h"

#include <QDragEnterEvent>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QToolButton>

ExportsWindowItem::ExportsWindowItem(const OmVideo &video, QWidget *parent)
    : QWidget(parent), m_video(video)
{
    setupUi();
}

void ExportsWindowItem::setupUi()
{
    // Three outcomes: the placeholder stays when the connection is gone, the name is empty when
    // the connection has no camera list, and otherwise it is what the looked-up camera reports.
    cameraName = tr("(unknown)");
    if (OmConnection *connection = m_video.connection()) {
        if (OmCameras *cameras = connection->cameras()) {
            m_camera = cameras->get(m_video.parameter(QStringLiteral("cameraId")).toInt(), -1);
            cameraName = m_camera.name();
        } else {
            cameraName.clear();
        }
    }
    rangeText = Utils::dateRangeText(m_video.from(), m_video.to());
    m_comment = m_video.parameter(QStringLiteral("comment")).toString();
    // With a type other than these two letters the text stays empty and its line is left out of
    // the label.
    const QChar type = m_video.parameter(QStringLiteral("type")).toChar();
    if (type == QLatin1Char('r'))
        typeText = tr("Regular");
    else if (type == QLatin1Char('a'))
        typeText = tr("Alarm");

    label = new QLabel(this);
    label->setObjectName(QStringLiteral("label"));
    label->setTextFormat(Qt::RichText);
    downloadButton = GlyphButton::create(this, 0x85, 13, tr("Download"), "download");
    cleanButton = GlyphButton::create(this, 0x93, 13, tr("Clean file"), "clean");
    generateMd5Button = GlyphButton::create(this, 0x86, 13, tr("Generate MD5Sum"), "generateMd5");
    showMd5Button = GlyphButton::create(this, 0x8C, 13, tr("Show MD5Sum"), "showMd5");
    QToolButton *playButton = GlyphButton::create(this, 0x97, 13, tr("Play"), "play");
    connect(downloadButton, &QToolButton::clicked, this, &ExportsWindowItem::download);
    connect(cleanButton, &QToolButton::clicked, this, &ExportsWindowItem::archive);
    connect(generateMd5Button, &QToolButton::clicked, this, &ExportsWindowItem::md5sum);
    connect(showMd5Button, &QToolButton::clicked, this, &ExportsWindowItem::showMd5Sum);
    connect(playButton, &QToolButton::clicked, this, &ExportsWindowItem::play);

    auto *grid = new QGridLayout(this);
    const QList<QWidget *> row{label, showMd5Button, generateMd5Button, playButton, downloadButton,
                               cleanButton};
    for (int column = 0; column < row.size(); ++column) {
        grid->addWidget(row.at(column), 0, column);
        Utils::setScaledFont(row.at(column), 11);
    }

    if (m_video.parameter(QStringLiteral("archived")).toInt() != 0) {
        showArchived();
    } else {
        const int p100 = m_video.parameter(QStringLiteral("p100")).toInt();
        const int p100Sum = m_video.parameter(QStringLiteral("p100Sum")).toInt();
        QString text = QStringLiteral("<b>%1</b>").arg(RowText::escaped(cameraName));
        // A missing p100 converts to 0 and counts as unfinished. At 40 the label says 40% and
        // neither Download nor Clean can be clicked; at 100 both stay enabled.
        if (p100 <= 99) {
            text += tr("<br/>In progress %1%").arg(p100);
            downloadButton->setEnabled(false);
            cleanButton->setEnabled(false);
        }
        if (!typeText.isEmpty())
            text += RowText::line(typeText);
        if (!rangeText.isEmpty())
            text += RowText::line(rangeText);
        if (!m_comment.isEmpty())
            text += RowText::line(m_comment);
        // Generate and Show are not left enabled together here: a p100Sum of 100 leaves only Show,
        // 0 leaves only Generate, and 35 disables both while the label shows the figure.
        if (p100Sum >= 100) {
            generateMd5Button->setEnabled(false);
        } else {
            showMd5Button->setEnabled(false);
            if (p100Sum > 0) {
                text += QStringLiteral("<br/>Md5 In Progess %1").arg(p100Sum);
                generateMd5Button->setEnabled(false);
            }
        }
        label->setText(text);
    }
    // Moves delivered to the label reach handleMouseMove() through this filter.
    label->installEventFilter(this);
    setAttribute(Qt::WA_MouseTracking);
    setAcceptDrops(true);
}

QString ExportsWindowItem::labelText() const
{
    return label->text();
}

// Serves both a record already archived when the row is made and one archived from the row later.
// Rebuilding the label from the stored fields drops any checksum progress line.
void ExportsWindowItem::showArchived()
{
    QString text = QStringLiteral("<b>%1</b>").arg(RowText::escaped(cameraName));
    if (!typeText.isEmpty())
        text += RowText::line(typeText);
    text += RowText::line(QStringLiteral("%1 - %2").arg(tr("Cleaned file"), rangeText));
    if (!m_comment.isEmpty())
        text += RowText::line(m_comment);
    label->setText(text);
    // Play is not in this list and stays enabled.
    for (QToolButton *button : {downloadButton, cleanButton, generateMd5Button, showMd5Button})
        button->setEnabled(false);
}

void ExportsWindowItem::warn(const QString &error)
{
    QMessageBox::warning(this, tr("Error"), error, QMessageBox::Ok);
}

void ExportsWindowItem::download()
{
    DownloadWindow::instance()->addVideo(m_video, this);
}

void ExportsWindowItem::archive()
{
    OmExports *exports = m_video.exports();
    if (!exports)
        return;
    // Cleaning removes the file from the server for good.
    if (QMessageBox::question(this, tr("Clean file"),
                              tr("The exported file will be removed from the server. Clean it?"),
                              QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel)
        != QMessageBox::Ok)
        return;
    // The question box runs its own event loop, during which the connection can go away, so the
    // pointer taken before it may be stale and is fetched again.
    exports = m_video.exports();
    if (!exports)
        return;
    exports->archive(m_video, this, [this](const QString &error) {
        if (error.isEmpty())
            showArchived();
        else
            warn(error);
    });
}

void ExportsWindowItem::md5sum()
{
    OmExports *exports = m_video.exports();
    if (!exports)
        return;
    // Disabled before the request goes out, so a second click cannot send another. Success leaves
    // it disabled and enables Show; an error restores it for a new try.
    generateMd5Button->setEnabled(false);
    exports->md5sum(m_video, this, [this](const QString &error) {
        if (error.isEmpty()) {
            showMd5Button->setEnabled(true);
            return;
        }
        warn(error);
        generateMd5Button->setEnabled(true);
    });
}

void ExportsWindowItem::showMd5Sum()
{
    OmExports *exports = m_video.exports();
    if (!exports)
        return;
    // The row's record may predate the checksums, so the current one is fetched first. It then
    // replaces m_video for later clicks and drags, while the label keeps its text.
    exports->get(m_video, this, [this](const OmVideo &current, const QString &error) {
        if (!error.isEmpty()) {
            warn(error);
            return;
        }
        m_video = current;
        const int p100Sum = m_video.parameter(QStringLiteral("p100Sum")).toInt();
        if (p100Sum < 100) {
            // An unfinished table would read as the whole list of checksums.
            QMessageBox::information(this, tr("Show MD5Sum"),
                                     tr("The checksums are still being computed: %1%.").arg(p100Sum),
                                     QMessageBox::Ok);
            return;
        }
        // The dialog lives on the stack while exec() runs; having no parent, it is not deleted
        // along with the row if the row goes meanwhile.
        ExportsInfo info(m_video, cameraName, nullptr);
        info.exec();
    });
}

void ExportsWindowItem::play()
{
    OmConnection *connection = m_video.connection();
    if (!connection)
        return;
    RowPlayback::open(connection, m_camera, m_video.parameter(QStringLiteral("from")).toDateTime(),
                      m_video.parameter(QStringLiteral("to")).toDateTime());
}

void ExportsWindowItem::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    // Kept in row coordinates, as the start point that handleMouseMove() passes to
    // RowDrag::follow().
    pressPos = event->position().toPoint();
    setCursor(qobject_cast<QLabel *>(childAt(pressPos)) ? RowDrag::closedHand()
                                                         : QCursor(Qt::ArrowCursor));
}

bool ExportsWindowItem::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == label && event->type() == QEvent::MouseMove)
        handleMouseMove(static_cast<QMouseEvent *>(event), label);
    return false;
}

void ExportsWindowItem::mouseMoveEvent(QMouseEvent *event)
{
    handleMouseMove(event, nullptr);
}

void ExportsWindowItem::handleMouseMove(QMouseEvent *event, QLabel *under)
{
    OmConnection *connection = m_video.connection();
    if (!connection)
        return;
    OmCameras *cameras = connection->cameras();
    const OmCamera camera = cameras
        ? cameras->get(m_video.parameter(QStringLiteral("cameraId")).toInt(), -1)
        : OmCamera();
    // The camera is looked up at each move instead of taken from m_camera, so a drag needs a
    // camera that is valid in the list now.
    if (!camera.isValid()) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    // Positions of the label's own events are the label's: the item's are wanted.
    const QPoint pos = under ? under->mapTo(this, event->position().toPoint())
                             : event->position().toPoint();
    // The row's own moves come without a label, so the one at this point is looked for; over a
    // button or a gap the result stays null.
    if (!under)
        under = qobject_cast<QLabel *>(childAt(pos));
    // Both points must be in row coordinates to be comparable: a move at (5, 4) in a label placed
    // at (9, 9) was mapped to (14, 13).
    if (!RowDrag::follow(this, under, pressPos, pos, event->buttons()))
        return;
    RowDrag::start(this, under,
                   RowDrag::payload(camera, m_video.parameter(QStringLiteral("from")).toDateTime(),
                                    m_video.parameter(QStringLiteral("to")).toDateTime()));
}

void ExportsWindowItem::dragEnterEvent(QDragEnterEvent *event)
{
    RowDrag::acceptOwn(this, event);
}
