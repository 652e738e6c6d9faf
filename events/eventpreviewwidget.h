#pragma once

#include <QAbstractScrollArea>
#include <QMetaObject>
#include <QPointer>
#include <QSharedPointer>

#include <ctime>

class Context;
class ImageLabel;
class QNetworkReply;

// The picture the server recorded for the selected alarm, fetched from the node of its camera
// and shown scaled to the area; a placeholder text while there is none.
class EventPreviewWidget : public QAbstractScrollArea
{
    Q_OBJECT

public:
    EventPreviewWidget(const QSharedPointer<Context> &context, QWidget *parent = nullptr);
    ~EventPreviewWidget() override;

    QSize sizeHint() const override;
    ImageLabel *imageLabel() const { return m_imageLabel; }

public slots:
    // Camera -1 clears the preview. Only the latest request may change what is shown.
    void onPreviewAlarm(int cameraId, time_t timestamp, int nodeId);

private:
    void dropReply();
    void onReplyFinished(QNetworkReply *reply);
    void showPlaceholder();
    void applyFontSize();

    QSharedPointer<Context> m_context;
    ImageLabel *m_imageLabel = nullptr;
    QPointer<QNetworkReply> m_reply;
    QMetaObject::Connection m_fontConnection;
};
