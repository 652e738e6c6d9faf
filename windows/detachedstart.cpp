/*
 * Sends each start request to the function held by starter(), or to QProcess while that is empty,
 * and returns whether the start succeeded.
 */
#include "windows/detachedstart.h"

#include <QProcess>

namespace {

DetachedStart::Starter &starter()
{
    static DetachedStart::Starter theStarter;
    return theStarter;
}

} // namespace

bool DetachedStart::start(const QString &program, const QStringList &arguments)
{
    if (starter())
        return starter()(program, arguments);
    return QProcess::startDetached(program, arguments);
}

void DetachedStart::setStarter(const Starter &replacement)
{
    starter() = replacement;
}
