/*
 * Plays back a fixed body with either an HTTP status or a network error, without any network. The
 * outcome is set in the constructor, and the signals follow from the event loop.
 */
#pragma once

#include <QNetworkReply>
#include <QTimer>

// A finished-on-the-next-turn reply with a canned status, body or network error.
class CannedReply : public QNetworkReply
{
    Q_OBJECT

public:
    CannedReply(const QUrl &url, int status, const QByteArray &body,
              NetworkError error = NoError, QObject *parent = nullptr)
        : QNetworkReply(parent), m_body(body)
    {
        setUrl(url);
        setOperation(QNetworkAccessManager::GetOperation);
        open(ReadOnly | Unbuffered);
        if (error != NoError)
            setError(error, QStringLiteral("canned failure"));
        else
            setAttribute(QNetworkRequest::HttpStatusCodeAttribute, status);
        // The delay lets the caller connect to finished after receiving the reply. With this as
        // the context, deleting the reply first cancels the call. setFinished comes before the
        // signal so that slots see isFinished() as true.
        QTimer::singleShot(0, this, [this, error] {
            if (error != NoError)
                emit errorOccurred(error);
            setFinished(true);
            emit finished();
        });
    }

    void abort() override {}
    qint64 bytesAvailable() const override { return m_body.size() - m_offset + QIODevice::bytesAvailable(); }
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        const qint64 n = qMin(maxSize, qint64(m_body.size()) - m_offset);
        memcpy(data, m_body.constData() + m_offset, size_t(n));
        m_offset += n;
        return n;
    }

private:
    QByteArray m_body;
    qint64 m_offset = 0;
};
