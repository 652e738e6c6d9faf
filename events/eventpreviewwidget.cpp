/*
 * Shows the server's picture of one alarm at a time. A preview request first drops the one still
 * running, then looks up the node's connection under the master connection and asks it for the
 * image; the answer reaches the label if its reply is still the one in m_reply. That member is the
 * shared state: it is set when a request starts and cleared when the request ends or is dropped.
 */
#include "events/eventpreviewwidget.h"

#include "connection/omconnection.h"
#include "connection/serverreply.h"
#include "events/imagelabel.h"
#include "profiles/profilesettings.h"
#include "session/context.h"

#include <QNetworkReply>
#include <QVBoxLayout>

EventPreviewWidget::EventPreviewWidget(const QSharedPointer<Context> &context, QWidget *parent)
    : QAbstractScrollArea(parent), m_context(context)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_imageLabel = new ImageLabel(this);
    m_imageLabel->setAlignment(Qt::AlignCenter);
    // The picture follows the area, smaller as well as larger: its size sets no minimum.
    m_imageLabel->setMinimumSize(1, 1);
    m_imageLabel->setText(tr("(alarm preview)"));
    layout->addWidget(m_imageLabel, 1);
    applyFontSize();
    setFrameStyle(0);
    setMinimumSize(10, 10);
    setStyleSheet(QStringLiteral("background-color:#474747;"));
    // Without a profile the 11 pixel font set above stays.
    if (ProfileSettings *settings = ProfileSettings::current())
        m_fontConnection = connect(settings, &ProfileSettings::fontSizeChanged, this,
                                   &EventPreviewWidget::applyFontSize);
}

EventPreviewWidget::~EventPreviewWidget()
{
    dropReply();
    disconnect(m_fontConnection);
}

QSize EventPreviewWidget::sizeHint() const
{
    return QSize(200, 200);
}

void EventPreviewWidget::applyFontSize()
{
    const ProfileSettings *settings = ProfileSettings::current();
    const double factor =
        settings ? settings->value(ProfileSettings::InterfaceFontSize, 1.0).toDouble() : 1.0;
    QFont font = m_imageLabel->font();
    // The fraction is cut off: a factor of 1.5 gives 16 pixels, not 16.5.
    font.setPixelSize(int(11 * factor));
    m_imageLabel->setFont(font);
}

void EventPreviewWidget::dropReply()
{
    if (!m_reply)
        return;
    // Disconnected first: aborting emits finished, and the old answer must not be shown.
    m_reply->disconnect(this);
    if (m_reply->isRunning())
        m_reply->abort();
    m_reply->deleteLater();
    m_reply = nullptr;
}

void EventPreviewWidget::showPlaceholder()
{
    // The null picture is stored so that a later resize does not scale the old one back over the
    // text.
    m_imageLabel->setImage(QPixmap());
    m_imageLabel->setText(tr("(alarm preview)"));
}

void EventPreviewWidget::onPreviewAlarm(int cameraId, time_t timestamp, int nodeId)
{
    // Dropped before the checks below, so an earlier answer cannot arrive after the preview has
    // been cleared or the alarm's node was not found.
    dropReply();
    if (cameraId == -1) {
        showPlaceholder();
        return;
    }
    OmConnection *master = m_context ? m_context->connection() : nullptr;
    if (!master)
        return;
    OmConnection *node = nullptr;
    for (OmConnection *connection : master->connections()) {
        if (connection->nodeId() == nodeId) {
            node = connection;
            break;
        }
    }
    if (!node)
        return;
    QUrl url;
    url.setPath(QStringLiteral("/api/v1.1/cameras/%1/alarmimage/%2")
                    .arg(cameraId)
                    .arg(qint64(timestamp)));
    QNetworkReply *reply = node->get(url);
    if (!reply)
        return;
    m_reply = reply;
    connect(reply, &QNetworkReply::finished, this, [this, reply] { onReplyFinished(reply); });
}

void EventPreviewWidget::onReplyFinished(QNetworkReply *reply)
{
    // Deletion waits for the event loop, so the body can still be read below; a reply that is no
    // longer current is released here too.
    reply->deleteLater();
    if (reply != m_reply)
        return;
    m_reply = nullptr;
    const ServerReply::Answer answer = ServerReply::read(reply, 200);
    if (!answer.ok()) {
        showPlaceholder();
        return;
    }
    QPixmap image;
    // An answer that is no picture leaves the picture shown, and the one kept for rescaling.
    if (image.loadFromData(answer.body))
        m_imageLabel->setImage(image);
}
