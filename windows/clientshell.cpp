/*
 * Keeps one shell pointer, null until setInstance() stores one.
 */
#include "clientshell.h"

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
