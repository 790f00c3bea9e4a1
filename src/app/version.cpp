/*
 * Builds the dotted version string from the four build-time numbers, and the main window's title
 * from it.
 */
#include "app/version.h"

#include "app/version_numbers.h"

namespace lumbra {

QString runningVersion()
{
    return QStringLiteral("%1.%2.%3.%4")
        .arg(LUMBRA_VERSION_MAJOR)
        .arg(LUMBRA_VERSION_MINOR)
        .arg(LUMBRA_VERSION_RELEASE)
        .arg(LUMBRA_VERSION_BUILD);
}

QString mainWindowTitle()
{
    return QStringLiteral("Gestion financière de KORVO ") + runningVersion();
}

}  // namespace lumbra
