/*
 * Holds the one WindowOpener, which is not owned; null until set.
 */
#include "session/windowopener.h"

namespace {

WindowOpener *theOpener = nullptr;

} // namespace

WindowOpener *WindowOpener::instance()
{
    return theOpener;
}

void WindowOpener::setInstance(WindowOpener *opener)
{
    theOpener = opener;
}
