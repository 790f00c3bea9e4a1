#pragma once

#include <QByteArray>
#include <QtGlobal>

namespace lumbra::test {

/// Before anything else in a test process: screens offscreen, and no disk sync for
/// the scratch databases and tables (the program reads LUMBRA_NO_SYNC at run time).
/// A value already in the environment wins, to run the tests with syncs on.
inline void prepareTestEnvironment()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("offscreen"));
    if (!qEnvironmentVariableIsSet("LUMBRA_NO_SYNC"))
        qputenv("LUMBRA_NO_SYNC", QByteArrayLiteral("1"));
}

}  // namespace lumbra::test
