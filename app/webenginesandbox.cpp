/*
 * Disables the web engine's sandbox through its environment variable when the effective user is
 * root, unless the environment already holds a choice, in which case it returns false.
 */
#include "app/webenginesandbox.h"

#include <QtGlobal>

#include <unistd.h>

namespace WebEngineSandbox {

bool prepare()
{
    if (::geteuid() != 0 || qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX")
        || qEnvironmentVariable("QTWEBENGINE_CHROMIUM_FLAGS").contains(QLatin1String("--no-sandbox")))
        return false;
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    qWarning("Running as root: the web engine cannot use its sandbox, web pages open without it.");
    return true;
}

} // namespace WebEngineSandbox
