#pragma once

#include <QStringList>

namespace lumbra::admin {

/// Runs the command named by arguments[1]; returns the process exit code.
int run(const QStringList &arguments);

}  // namespace lumbra::admin
