#pragma once

#include "connection/playerconnection.h"
#include "core/backoff.h"
#include "model/omcameraref.h"

#include <QTcpSocket>
#include <QTimer>

// The playback channel over a TCP connection to the server's playback port: NUL-terminated
// Latin-1 command lines out, lines ended by NUL or line feed back.
class LegacyPlayerConnection : public PlayerConnection
{
    Q_OBJECT

public:
    // Bursts of changes closer than this are sent as one command.
    static constexpr int CoalesceDelayMs = 10;
    // A peer that never ends a line must not grow the receive buffer without bound.
    static constexpr int MaxLineLength = 1024 * 1024;

    LegacyPlayerConnection(OmConnection *connection, QObject *parent = nullptr);
    ~LegacyPlayerConnection() override;

    bool isOpen() const override;
    bool isReady() const override;
    QAbstractSocket::SocketState state() const override;
    QAbstractSocket::SocketError error() const override;
    QString errorString() const override;

    void playForward() override;
    void playNext() override;
    void playBackward() override;
    void playPrevious() override;
    void stop() override;
    void goTo(const QDateTime &time) override;
    void goToStart() override;
    void goToEnd() override;
    bool isSynchronized() const override;
    void setSynchronized(bool synchronized) override;
    double syncSpeed() const override;
    void setSyncSpeed(double speed) override;
    int barLength() const override;
    void setBarLength(int length) override;
    OmCamera camera() const override;
    const OmCameraRef &cameraRef() const override;
    void setCameraRef(const OmCameraRef &ref) override;
    void setInterval(const QDateTime &start, const QDateTime &end, const QDateTime &current) override;
    void setSpan(int interval) override;
    void setBarType(int type) override;
    PlayerBar &bar(int type) override;
    int recordFreq() const override;
    int freq() const override;
    void setFreq(int freq) override;
    int step() const override;
    void setStep(int step) override;
    const QString &mask() const override;
    void setMask(const QString &mask) override;
    QString streamUrl() const override;
    void parseStatus(const QString &status) override;
    void closeStream() override;
    void setAutoJump(bool autoJump) override;

    int playerId() const { return m_playerId; }
    const QTimer *reconnectionTimer() const { return m_reconnectTimer; }
    const Backoff &backoff() const { return m_backoff; }
    bool isMillisecond() const { return m_millisecond; }

    // The command words of a span value; empty for values without a span word.
    static QByteArray spanCommand(int interval, int utcOffsetSeconds);
    // The speed written the way the player reads it: 6 significant digits, no trailing zeros.
    static QByteArray syncSpeedText(double speed);

public slots:
    void connectToServer() override;
    void disconnectFromServer() override;
    virtual void _onConnected();
    virtual void _onDisconnected();
    void _onReadyRead();
    QString _recvLine();
    virtual void _send(const QByteArray &data);
    void _send(const QString &data);
    void _send(const char *data);
    void _sendSync();
    void _sendInit();
    void _sendFreq();
    void _sendStep();
    void _sendGoto(qlonglong t);
    void _sendGoto();

protected:
    // One answer line of the server, whatever the transport.
    void handleAnswer(const QString &line);
    QString logPrefix() const;
    // A lost or failed channel meant to be open is opened again after the back-off's next wait;
    // while its server's session is being tried again it waits for that session instead.
    void scheduleReconnect();
    // Keeps the camera and its name: the log names the camera even once the connection is gone.
    void keepCameraRef(const OmCameraRef &ref);

    bool m_ready = false;
    bool m_reconnect = false;
    QTimer *m_reconnectTimer = nullptr;
    // The waits between openings; they start again from the first once the stream plays.
    Backoff m_backoff{Backoff::Stream};
    OmCameraRef m_cameraRef;
    QString m_cameraName;
    int m_playerId = 0;

private:
    void onSocketError(QAbstractSocket::SocketError error);
    // The reconnection's time has come, or the server's session is back: the channel opens now
    // unless that session is still away.
    void reopen();
    bool isSessionAway() const;
    void handleBarAnswer(int type, const QString &line);
    void onLoaded();
    void onInitApplied();
    // 1 playing forward, -1 backward, 0 stopped.
    int playingState() const;

    QTcpSocket m_socket;
    QString m_buffer;
    bool m_discardingLine = false;
    QTimer *m_initTimer = nullptr;
    QTimer *m_freqTimer = nullptr;
    QTimer *m_stepTimer = nullptr;
    QTimer *m_syncTimer = nullptr;
    QTimer *m_gotoTimer = nullptr;
    bool m_synchronized = false;
    PlayerBar m_bars[3];
    PlayerBar m_outOfRangeBar;
    int m_recordFreq = 0;
    int m_freq = 0;
    int m_step = 1;
    double m_syncSpeed = 1.0;
    QString m_mask;
    bool m_millisecond = false;
};
