#pragma once

#include <QString>

namespace lumbra {

/// Settings of the program itself (not of a company), kept in "Lumbra.conf" in the
/// program's folder, or else in the user's configuration folder: the access code
/// of report-design mode and the like. Missing values take their defaults.
struct ProgramSettings {
    QString accessCode;

    /// Reads the settings file; a missing file gives the defaults.
    static ProgramSettings load(const QString &programDir);
};

/// Default access code of report-design mode.
inline constexpr const char *kDefaultAccessCode = "8157";

}  // namespace lumbra
