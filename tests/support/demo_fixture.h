#pragma once

#include "demo/demo_installation.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

namespace lumbra::test {

/// A demo installation made once per test run, to read (not to change): the one the
/// CTest fixture "demo_installation" builds before the tests that need it, else, when
/// a test program runs alone, one made once for the process.
inline QString sharedDemoInstallation()
{
    const QString fixture = QString::fromUtf8(LUMBRA_DEMO_FIXTURE_DIR);
    if (QFileInfo(QDir(fixture).filePath(QStringLiteral("KorvoAppPath.ini"))).isFile())
        return fixture;
    static QTemporaryDir own;
    static const bool made = [] {
        demo::createDemoInstallation(own.path());
        return true;
    }();
    return made ? own.path() : QString();
}

}  // namespace lumbra::test
