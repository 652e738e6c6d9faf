#pragma once

#include <QStringList>

#include <functional>

// Starts a program as a detached process: the profile switch starts the client again. Tests
// put a recorder in place of the real start.
class DetachedStart
{
public:
    using Starter = std::function<bool(const QString &program, const QStringList &arguments)>;

    static bool start(const QString &program, const QStringList &arguments);
    // An empty starter starts processes for real again.
    static void setStarter(const Starter &starter);
};
