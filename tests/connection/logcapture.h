#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

// Collects every message while it lives.
class LogCapture
{
public:
    LogCapture() : m_previous(qInstallMessageHandler(handler)) { lines().clear(); }
    ~LogCapture() { qInstallMessageHandler(m_previous); }

    static QStringList &lines()
    {
        static QStringList all;
        return all;
    }
    static int count(const QString &text)
    {
        int n = 0;
        for (const QString &line : lines())
            n += line.contains(text) ? 1 : 0;
        return n;
    }

private:
    static void handler(QtMsgType, const QMessageLogContext &, const QString &text)
    {
        lines().append(text);
    }

    QtMessageHandler m_previous;
};
