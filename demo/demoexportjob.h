#pragma once

#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>

// One export's file, cut by ffmpeg in a process of its own so that the server goes on serving
// while it runs: the progress in percent as ffmpeg reports the time it has written, then the end
// with an empty error text on success.
class DemoExportJob : public QObject
{
    Q_OBJECT

public:
    // `arguments` make `lengthMs` of video into the file at `path`.
    DemoExportJob(const QStringList &arguments, const QString &path, qint64 lengthMs,
                  QObject *parent = nullptr);
    ~DemoExportJob() override;

    void start();
    bool isRunning() const;
    const QString &path() const { return m_path; }

signals:
    void progressed(int p100);
    void finished(const QString &error);

private:
    void onOutput();
    void onFinished(int exitCode, QProcess::ExitStatus status);

    QStringList m_arguments;
    QString m_path;
    qint64 m_lengthMs = 0;
    QProcess *m_process = nullptr;
    QByteArray m_buffer;
    int m_p100 = 0;
};
