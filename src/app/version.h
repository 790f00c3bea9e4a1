#pragma once

#include <QString>

namespace lumbra {

/// The running version "major.minor.release.build", fixed by the build.
QString runningVersion();

/// "Gestion financière de KORVO " followed by the running version.
QString mainWindowTitle();

}  // namespace lumbra
