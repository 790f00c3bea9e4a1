// Test main for screen tests: one QApplication on the stack for the whole run, so
// that it is destroyed before the static objects it relies on.

#include "support/test_environment.h"

#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    lumbra::test::prepareTestEnvironment();
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
