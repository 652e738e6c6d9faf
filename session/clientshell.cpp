/*
 * Keeps the registered shell in a plain pointer that owns nothing, so a shell must be replaced by
 * null here before it is destroyed, and gives the optional calls neutral answers for shells that
 * do not override them.
 */
#include "session/clientshell.h"

#include <QCoreApplication>

namespace {

ClientShell *theShell = nullptr;

} // namespace

ClientShell *ClientShell::instance()
{
    return theShell;
}

void ClientShell::setInstance(ClientShell *shell)
{
    theShell = shell;
}

QByteArray ClientShell::deskState(bool) const
{
    return QByteArray();
}

void ClientShell::restoreDesk(const QByteArray &)
{
}

bool ClientShell::isRestoringDesk() const
{
    return false;
}

bool ClientShell::restoreFromServer() const
{
    return false;
}

bool ClientShell::importConfig(const QString &)
{
    return false;
}

void ClientShell::restart()
{
    QCoreApplication::exit(1);
}

SystemRessourcesLogger *ClientShell::resourceLogger() const
{
    return nullptr;
}
